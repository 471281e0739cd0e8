#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "utils/json_text.h"

// The one reader of PDF files: every module that looks inside a PDF goes through this adapter.
// So far: opening a file, whether it needs a password, its page count, the size of a page, the text of a page, and the fields
// of its interactive form, read and filled. A document is used on the thread that opened it.
namespace qz {

// One line of a page's text with its box in PDF points, origin at the page's top-left corner.
struct PdfTextLine {
  QString Text;
  QRectF Box;
};

// One terminal field of a PDF's interactive form, as the file holds it. Type, value and maximum
// length are inherited from the field's parents where the field itself has none.
struct PdfFormField {
  // The fully qualified name: the /T of the field and its parents joined by ".".
  QString Name;
  // /TU, empty when none.
  QString Tooltip;
  // /V as text: a string as its text, a name without its slash, a number in decimal, anything
  // else as the file writes it; empty when there is none or it is null.
  QString Value;
  // /MaxLen; 0 when none or not a number.
  int MaxLength = 0;
  // /FT without its slash ("Tx", "Btn", "Ch", "Sig"), empty when none.
  QString FieldType;
  bool operator==(const PdfFormField&) const = default;
};

// One operand of a content-stream operator: a number, or a name written with its leading "/"
// (a pattern's name, the picture of a Do).
struct PdfOperand {
  bool IsNumber = false;
  double Number = 0.0;
  QString Text;
};

// A transformation matrix a, b, c, d, e, f.
using PdfMatrix = std::array<double, 6>;

// The text one text-showing operator drew: its characters (a space where the glyphs leave a
// word-sized gap), the origin of its first glyph and its type size, both in the content's own
// space, and the /BaseFont key of the font it was drawn in (empty when the font has none).
// EndX is the x where the last glyph's advance ends and SpaceWidth the width of the font's
// space at this size, both in the content's own space; SpaceWidth is 0 when the font draws no
// space of its own.
struct PdfShownText {
  QString Text;
  double X = 0.0;
  double Y = 0.0;
  double PointSize = 0.0;
  QString BaseFont;
  double EndX = 0.0;
  double SpaceWidth = 0.0;
};

// What one page walk reports, in content-stream order. Each call returns false to stop the walk,
// which then fails.
class PdfContentSink {
 public:
  virtual ~PdfContentSink() = default;
  // Before the operator takes effect: its name, its operands and the CTM in force. Colour
  // operators in a space other than grey, RGB or CMYK arrive as their three RGB values.
  virtual bool on_operator(const QString& Name, const std::vector<PdfOperand>& Operands, const PdfMatrix& Cm) = 0;
  // Once per text-showing operator that drew at least one character.
  virtual bool on_text(const PdfShownText& Text) = 0;
};

// A picture resource of a page as an encoded file: "<resource name>.jpg" for JPEG data as the
// file stores it, "<resource name>.png" for any other picture, decoded and written as PNG.
// StoredBytes is the length of the picture's stream in the file: what it weighs whatever the
// encoding it is given here.
struct PdfPicture {
  QString Name;
  QByteArray Data;
  qsizetype StoredBytes = 0;
};

// A picture resource of a page before it is read: its path from the page ("Fm1/Im2", no
// extension), the number and generation of its object, its PdfPicture::StoredBytes, and the
// picture itself for one the reader could not name by an object number, read at once.
struct PdfPictureRef {
  QString Name;
  int Number = 0;
  int Generation = 0;
  qsizetype StoredBytes = 0;
  std::optional<PdfPicture> Read;
};

// A picture read out of the file whose writing as a file of its kind may be left to do: plain
// work on bytes copied out of the reader (the PNG of its decoded samples, a fax scan's rows
// decoded from its coded bytes and written as a one-bit PNG, or a stream of PNG rows checked and
// wrapped as a PNG). Any thread may finish it, one thread at a time; it holds nothing of the
// document it came from.
class PdfPictureWork {
 public:
  // What is left, as the reader keeps it.
  struct Job;
  PdfPictureWork();
  PdfPictureWork(std::optional<PdfPicture> Written, std::unique_ptr<Job> Left);
  PdfPictureWork(PdfPictureWork&&) noexcept;
  PdfPictureWork& operator=(PdfPictureWork&&) noexcept;
  ~PdfPictureWork();

  // Whether writing is left to do; false for a picture written already or one that cannot be read.
  bool is_pending() const;
  // The picture written, once; none when it cannot be read. None with *NeedsReader set when the
  // reader must read it itself on the document's thread after all (read_picture): a fax scan
  // whose rows run short is padded by its decoder, a stream whose rows are not exactly the
  // picture's is decoded, a picture whose PNG could not be written is written by the reader's
  // own writer.
  std::optional<PdfPicture> finish(bool* NeedsReader = nullptr);

 private:
  std::unique_ptr<Job> job_;
  std::optional<PdfPicture> written_;
};

// One embedded font program: the /BaseFont key, the program's bytes, and ".ttf", ".otf" or ".pfb".
struct PdfFontProgram {
  QString Key;
  QByteArray Data;
  QString Extension;
};

class PdfDocument {
 public:
  static constexpr long long MAX_PICTURE_PIXELS = 40'000'000;
  static constexpr long long MAX_FONT_PROGRAM_BYTES = 8'388'608;

  // The opened document, or null when the file cannot be read as a PDF; Reason (when given) then
  // says what failed, in words for the writer.
  static std::unique_ptr<PdfDocument> open(const QString& Path, QString* Reason = nullptr);
  // The same, with ReaderError set to the PDF reader's own text of why the file did not open.
  static std::unique_ptr<PdfDocument> open(const QString& Path, QString* Reason, QString* ReaderError);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Whether a file needs a password to open: false when it is not encrypted or opens with the
  // empty password (it only restricts permissions), true when the empty password is refused or
  // the attempt fails, none when the file cannot be read as a PDF at all. The file is read as a
  // PDF whatever its name.
  static std::optional<bool> needs_password(const QString& Path);

  // True when this document's pages cannot be read without a password.
  bool needs_password() const;
  int page_count() const;
  // Tries the empty password; false when the reader refuses it.
  bool authenticate_empty_password();
  // Width and height of the media box of page Index, none when it cannot be read.
  std::optional<QSizeF> media_box_size(int Index) const;
  // Walks the content of page Index once, reporting to Sink. Positions are in the content's own
  // space (no page rotation, no y-flip, no media-box offset). False, with Error set to the
  // reader's text, when the walk failed or the sink stopped it.
  bool walk_page(int Index, PdfContentSink& Sink, QString* Error = nullptr) const;
  // The picture resources of page Index, in resource order; false in *IsRead when the list
  // could not be read. A picture that cannot be read or has more than MAX_PICTURE_PIXELS is left out.
  // With Only, just the pictures whose resource name (the last part of their path) it holds.
  // A picture object met before, on this page or another, comes back as it was read then.
  std::vector<PdfPicture> page_pictures(int Index, bool* IsRead = nullptr, const QSet<QString>* Only = nullptr) const;
  // The picture resources of page Index as page_pictures lists them, none of them read yet; empty
  // when the list cannot be read.
  std::vector<PdfPictureRef> page_picture_refs(int Index, const QSet<QString>* Only = nullptr) const;
  // The picture Ref names, read as page_pictures reads it (once per object for the document);
  // none when it cannot be read or is too large.
  std::optional<PdfPicture> read_picture(const PdfPictureRef& Ref) const;
  // The same picture with its writing left in the work returned when there is any: here only
  // what needs the document is done (finding and decoding it). Finished, it holds the bytes
  // read_picture gives. What is begun here is not kept for read_picture.
  PdfPictureWork begin_picture(const PdfPictureRef& Ref) const;
  // How many pictures page_pictures, read_picture and finished work have read out of files in
  // this process, each decoded and written as PNG or passed through as JPEG; it only grows.
  static long long pictures_read();
  // How many of those were decoded into a pixmap of a byte a sample on their way; a one-bit fax
  // scan is read as its packed rows instead. It only grows.
  static long long pixmaps_decoded();
  // The font programs named in each page's font resources, first found first; a font that
  // cannot be read, or a program larger than MAX_FONT_PROGRAM_BYTES, is passed over.
  std::vector<PdfFontProgram> embedded_font_programs() const;
  // Width and height of page Index (from 0) in PDF points; empty for a page that cannot be read.
  QSizeF page_size_pt(int Index) const;
  // The text of page Index in reading order, one line of text per line, blocks separated by a
  // line break; empty for a page that cannot be read.
  QString page_text(int Index) const;
  // The text lines of page Index in reading order with their boxes; empty for a page that cannot
  // be read.
  std::vector<PdfTextLine> page_lines(int Index) const;

  // Every terminal field of the interactive form in the order of the form's field tree; empty
  // when the document has no form. None, with Reason set, when the document is no PDF or its form
  // cannot be read.
  std::optional<std::vector<PdfFormField>> form_fields(QString* Reason = nullptr) const;
  // The (/T, /MaxLen) of the form's top-level fields that carry both, in array order; the walk
  // stops quietly at the first entry it cannot read.
  std::vector<std::pair<QString, int>> top_level_max_lengths() const;

  // Sets the /V of every field named in Values (name -> text) to its text, page by page (a page
  // whose widgets cannot be read is left as it is), sets NeedAppearances on the form so that a
  // viewer draws each field from its value, and writes the whole document to OutputPath. No
  // appearance stream is generated and nothing else changes. The opened document itself is
  // changed in memory. False, with Reason set, when the document is no PDF or cannot be written.
  bool fill_form_to(const std::vector<std::pair<QString, QString>>& Values, const QString& OutputPath,
                    QString* Reason = nullptr);

 private:
  struct Impl;
  explicit PdfDocument(std::unique_ptr<Impl> State);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qz

namespace qz::pdf_document {

// The form-field records of the PDF at FilePath, one object per field in form order, with the
// members "Name", "Label" (the tooltip, else the name), "Value", "Placeholder" (always empty),
// "MaxLength" (the field's own or inherited /MaxLen, else the /MaxLen that the form's top-level
// field array gives the same name, else 0), "Kind" ("text", "checkbox", "choice", "signature";
// "text" for any other type) and "Source" ("pdf"). An empty array when the file has no form or
// cannot be read; never raises.
json_text::Json read_pdf_form_fields(const QString& FilePath);

}  // namespace qz::pdf_document
