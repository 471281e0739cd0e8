#pragma once

#include "services/import/readers/pdf_layout_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <vector>

// Tiny PDFs written as text, one content stream per page, with the cross-reference table
// computed. Every page has the font /F1 (Helvetica), the 2 x 2 RGB picture /Im1, the one-bit
// pictures /Im2 and /Im3 and the spot colour space /CS1 (a red separation).
namespace qz::test {

// The rows of a one-bit picture, a set bit white: long enough for whole bytes and a few bits more.
inline constexpr int ONE_BIT_WIDTH = 19;
inline constexpr int ONE_BIT_HEIGHT = 3;
inline QByteArray ONE_BIT_PICTURE() { return QByteArray::fromHex("a53ce0ff00400ff0a0"); }

// The bytes a data: address carries in base64.
inline QByteArray data_uri_bytes(const QString& Uri) {
  return QByteArray::fromBase64(Uri.mid(Uri.indexOf(u',') + 1).toLatin1());
}

// A PDF written object by object, numbered from 1 in the order added; finish() adds the
// cross-reference table and the trailer, whose root is object 1.
struct TextPdf {
  QByteArray Out = "%PDF-1.4\n";
  QList<qsizetype> Offsets;

  void add(const QByteArray& Object) {
    Offsets.append(Out.size());
    Out += QByteArray::number(Offsets.size()) + " 0 obj\n" + Object + "\nendobj\n";
  }
  QByteArray finish() {
    const qsizetype Xref = Out.size();
    Out += "xref\n0 " + QByteArray::number(Offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype O : Offsets) Out += QByteArray::number(O).rightJustified(10, '0') + " 00000 n \n";
    Out += "trailer\n<< /Size " + QByteArray::number(Offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(Xref) + "\n%%EOF\n";
    return Out;
  }
};

inline QByteArray make_layout_pdf(const QList<QByteArray>& Contents, const QByteArray& MediaBox = "[0 0 595 842]") {
  TextPdf Pdf;
  const int N = int(Contents.size());
  QByteArray Kids;
  for (int I = 0; I < N; ++I) Kids += QByteArray::number(8 + 2 * I) + " 0 R ";
  Pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  Pdf.add("<< /Type /Pages /Kids [" + Kids + "] /Count " + QByteArray::number(N) + " >>");
  Pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const QByteArray Pixels = QByteArray::fromHex("ff000000ff000000ffffffff");
  Pdf.add("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
      QByteArray::number(Pixels.size()) + " >>\nstream\n" + Pixels + "\nendstream");
  Pdf.add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] /N 1 >>");
  // /Im2 is ONE_BIT_PICTURE as stored, /Im3 the same bits drawn through an inverting Decode array.
  for (const QByteArray& Decode : {QByteArray(), QByteArray(" /Decode [1 0]")})
    Pdf.add("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(ONE_BIT_WIDTH) + " /Height " +
        QByteArray::number(ONE_BIT_HEIGHT) + " /ColorSpace /DeviceGray /BitsPerComponent 1" + Decode + " /Length " +
        QByteArray::number(ONE_BIT_PICTURE().size()) + " >>\nstream\n" + ONE_BIT_PICTURE() + "\nendstream");
  for (int I = 0; I < N; ++I) {
    Pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox " + MediaBox +
        " /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 4 0 R /Im2 6 0 R /Im3 7 0 R >> "
        "/ColorSpace << /CS1 [/Separation /Spot /DeviceRGB 5 0 R] >> >> "
        "/Contents " + QByteArray::number(9 + 2 * I) + " 0 R >>");
    Pdf.add("<< /Length " + QByteArray::number(Contents[I].size()) + " >>\nstream\n" + Contents[I] + "\nendstream");
  }
  return Pdf.finish();
}

// A picture for pictures_pdf: the entries of its image dictionary but its type and length, and
// the bytes its stream stores.
struct TestPicture {
  QByteArray Entries;
  QByteArray Coded;
};

// A PDF whose pages each draw every one of Pictures, as /P0, /P1, ..., 40 points a side in a row
// from the left; page N draws them in an order turned N places, the same picture objects on every page.
inline QByteArray pictures_pdf(const std::vector<TestPicture>& Pictures, int Pages = 1) {
  TextPdf Pdf;
  const int Count = int(Pictures.size());
  const int FirstPage = 3 + Count;
  QByteArray Kids, Resources;
  for (int I = 0; I < Pages; ++I) Kids += QByteArray::number(FirstPage + 2 * I) + " 0 R ";
  for (int I = 0; I < Count; ++I) Resources += "/P" + QByteArray::number(I) + " " + QByteArray::number(3 + I) + " 0 R ";
  Pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
  Pdf.add("<< /Type /Pages /Kids [" + Kids + "] /Count " + QByteArray::number(Pages) + " >>");
  for (const TestPicture& P : Pictures)
    Pdf.add("<< /Type /XObject /Subtype /Image " + P.Entries + " /Length " + QByteArray::number(P.Coded.size()) +
            " >>\nstream\n" + P.Coded + "\nendstream");
  for (int Page = 0; Page < Pages; ++Page) {
    QByteArray Content;
    for (int K = 0; K < Count; ++K) {
      const int I = (K + Page) % Count;
      Content += "q 40 0 0 40 " + QByteArray::number(20 + 50 * I) + " 600 cm /P" + QByteArray::number(I) + " Do Q ";
    }
    Pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << " + Resources +
            ">> >> /Contents " + QByteArray::number(FirstPage + 2 * Page + 1) + " 0 R >>");
    Pdf.add("<< /Length " + QByteArray::number(Content.size()) + " >>\nstream\n" + Content + "\nendstream");
  }
  return Pdf.finish();
}

// One picture of each way the reader reads pictures: grey and RGB samples, one-bit samples, a
// palette, CMYK, colour-keyed RGB and grey (decoded with alpha), fax-coded rows whole and cut
// short, JPEG data, and a stream of PNG rows whole and a row short. Their names (P0, P1, ...)
// are their places here.
inline std::vector<TestPicture> picture_kinds() {
  QByteArray Jpeg;
  {
    QImage Photo(24, 16, QImage::Format_RGB32);
    for (int Y = 0; Y < Photo.height(); ++Y)
      for (int X = 0; X < Photo.width(); ++X) Photo.setPixel(X, Y, qRgb(X * 10, Y * 15, 128));
    QBuffer Out(&Jpeg);
    Out.open(QIODevice::WriteOnly);
    Photo.save(&Out, "JPEG", 90);
  }
  const QByteArray Fax = QByteArray::fromHex("31f8c0040040");  // 16 x 3, two-dimensional coding
  return {
      {"/Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", QByteArray::fromHex("00407f80c0ff")},
      {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", QByteArray::fromHex("ff000000ff000000ffffffff")},
      {"/Width " + QByteArray::number(ONE_BIT_WIDTH) + " /Height " + QByteArray::number(ONE_BIT_HEIGHT) +
           " /ColorSpace /DeviceGray /BitsPerComponent 1",
       ONE_BIT_PICTURE()},
      {"/Width 4 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <ff000000ff00>] /BitsPerComponent 8",
       QByteArray::fromHex("00010100")},
      {"/Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8", QByteArray::fromHex("ff0000000000ff80")},
      {"/Width 3 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 0 0 0 0 0]",
       QByteArray::fromHex("000000ff00000ac81e")},
      {"/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [128 128]", QByteArray::fromHex("8032ff")},
      {"/Width 16 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 16 /Rows 3 >>",
       Fax},
      {"/Width 16 /Height 6 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 16 /Rows 6 >>",
       Fax},
      {"/Width 24 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", Jpeg},
      {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
       "/DecodeParms << /Predictor 15 /Colors 3 /Columns 2 >>",
       qCompress(QByteArray::fromHex("00ff000000ff00" "000000ff808080")).mid(4)},
      {"/Width 2 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
       "/DecodeParms << /Predictor 15 /Colors 3 /Columns 2 >>",
       qCompress(QByteArray::fromHex("00ff000000ff00" "000000ff808080")).mid(4)},
  };
}

// A layout run and a line of runs for the reconstruction's unit tables.
inline PdfRun run(const QString& Text, double X, double Y = 700, double Size = 10, bool Bold = false) {
  PdfRun R{Text};
  R.X = X, R.Y = Y, R.PointSize = Size;
  if (Bold) R.set_face({.IsBold = true});
  return R;
}

inline PdfLine line(std::vector<PdfRun> Runs) {
  PdfLine L;
  L.Y = Runs.empty() ? 0.0 : Runs.front().Y;
  L.Runs = std::move(Runs);
  return L;
}

}  // namespace qz::test
