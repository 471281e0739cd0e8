#pragma once

#include "errors.h"

#include <QString>
#include <QStringView>

// The plain text of a funder's call document (a Word document in the DOCX format or a PDF),
// read locally. The format comes from the file's extension alone.
namespace qz {

// A file of a kind the call intake does not read; the message is meant for the user.
QZ_DECLARE_ERROR(UnsupportedDocumentError, UserError);
// A PDF whose text cannot be read (damaged, or it needs a password); the message says which.
QZ_DECLARE_ERROR(PdfReadError, UserError);

namespace docx {
class Document;
}

namespace document_text_extractor {

inline constexpr QStringView SUPPORTED_EXTENSIONS[] = {u".docx", u".pdf"};

// The document's text: the body's paragraphs that are not blank, then the trimmed text of every
// table cell, one per line; for a PDF the pages' texts, one line feed between pages. Raises
// UnsupportedDocumentError for another extension; the readers' own errors pass unchanged.
QString extract_text(const QString& FilePath);

// The text extract_text gives for an opened Word document.
QString docx_text(const docx::Document& Document);

}  // namespace document_text_extractor
}  // namespace qz
