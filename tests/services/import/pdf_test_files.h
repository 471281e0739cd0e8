#pragma once

#include "services/import/readers/pdf_layout_reader.h"

#include <QByteArray>
#include <QList>
#include <QString>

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
