#pragma once

#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

// The one reader of PDF files: every module that looks inside a PDF goes through this adapter.
// So far: opening a file, its page count, the size of a page and the text of a page. A document
// is used on the thread that opened it.
namespace qz {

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

 private:
  struct Impl;
  explicit PdfDocument(std::unique_ptr<Impl> State);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qz
