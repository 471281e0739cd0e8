#pragma once

#include "errors.h"

namespace qz::docx {

// A Word file that cannot be opened. The message names the file, says in plain words that it is
// not a Word document or is damaged (or why else it was refused) and what to do next; `reason()`
// is the short middle part alone, for callers that build a sentence of their own around it.
class DocxOpenError : public UserError {
 public:
  DocxOpenError(const QString& Message, const QString& Reason) : UserError(Message), reason_(Reason) {}
  const QString& reason() const noexcept { return reason_; }
  QString kind() const override { return QStringLiteral("DocxOpenError"); }

 private:
  QString reason_;
};

// A Word document with more words or paragraphs than the opener allows (PackageLimits::MaxWords,
// MaxParagraphs, MaxAllParagraphs): refused while its main part was read, before its body was
// read into memory. `words()`, `paragraphs()` (those that hold a word) and `all_paragraphs()`
// are what was counted when the reading stopped, one of them past its limit.
class DocxSizeLimitError : public DocxOpenError {
 public:
  DocxSizeLimitError(const QString& Message, const QString& Reason, qint64 Words, qint64 Paragraphs, qint64 AllParagraphs)
      : DocxOpenError(Message, Reason), words_(Words), paragraphs_(Paragraphs), all_paragraphs_(AllParagraphs) {}
  qint64 words() const noexcept { return words_; }
  qint64 paragraphs() const noexcept { return paragraphs_; }
  qint64 all_paragraphs() const noexcept { return all_paragraphs_; }
  QString kind() const override { return QStringLiteral("DocxSizeLimitError"); }

 private:
  qint64 words_;
  qint64 paragraphs_;
  qint64 all_paragraphs_;
};

// The open error for ShownName (a path or file name, shown with the home folder as "~") with a
// Reason such as "it is not a Word document, or it is damaged".
DocxOpenError make_open_error(const QString& ShownName, const QString& Reason);

// Text that XML 1.0 cannot hold (a control character other than tab, line feed and carriage
// return, a lone surrogate, U+FFFE or U+FFFF): callers strip such characters before writing.
QZ_DECLARE_ERROR(XmlTextError, Error);
// An XPath expression that does not evaluate, or that gives a value of the wrong kind.
QZ_DECLARE_ERROR(XmlQueryError, Error);
// An XML part that is not well-formed.
QZ_DECLARE_ERROR(XmlParseError, Error);
// An XML part with a document type declaration, where none is allowed.
QZ_DECLARE_ERROR(XmlDoctypeError, XmlParseError);
// A WordprocessingML value that cannot be read as the number or length it must be.
QZ_DECLARE_ERROR(DocxValueError, Error);
// A part the document does not have (for instance no numbering definitions).
QZ_DECLARE_ERROR(DocxPartMissingError, Error);
// No style of the name asked for.
QZ_DECLARE_ERROR(DocxStyleMissingError, Error);
// A picture whose bytes are not an image the document can hold.
QZ_DECLARE_ERROR(DocxPictureError, Error);
// The package could not be assembled for writing.
QZ_DECLARE_ERROR(DocxWriteError, Error);

}  // namespace qz::docx
