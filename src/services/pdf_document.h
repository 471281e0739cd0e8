#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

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

class PdfDocument {
 public:
  // The opened document, or null when the file cannot be read as a PDF; Reason (when given) then
  // says what failed, in words for the writer.
  static std::unique_ptr<PdfDocument> open(const QString& Path, QString* Reason = nullptr);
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
