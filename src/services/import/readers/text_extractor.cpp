/*
 * Turns a .docx or .pdf file into one plain string and refuses other extensions with an error.
 * extract_text picks the reader by the lower-cased extension without looking at the content. Both
 * readers gather their pieces in a list and join them with line feeds, and both ask between pieces
 * whether the task was cancelled. A cancelled task therefore leaves by an exception, and no
 * partial text is returned.
 */
#include "services/import/readers/text_extractor.h"

#include "core/background_task.h"
#include "services/docx/document.h"
#include "services/import/readers/pdf_document.h"
#include "utils/text.h"

#include <QFileInfo>
#include <QStringList>

namespace qz::document_text_extractor {
namespace {

// The last extension in lower case with its dot; empty for a name without a dot (a leading or
// final dot starts none).
QString extension_of(const QString& Path) {
  const QString Name = QFileInfo(Path).fileName();
  const qsizetype Dot = Name.lastIndexOf(QChar(u'.'));
  // "call.v2.PDF" gives ".pdf"; ".docx" (dot at 0) and "call." (dot last) give an empty text,
  // which extract_text then rejects as unsupported.
  return Dot > 0 && Dot < Name.size() - 1 ? Name.mid(Dot).toLower() : QString();
}

QString extract_from_docx(const QString& FilePath) { return docx_text(docx::Document::open(FilePath)); }

QString extract_from_pdf(const QString& FilePath) {
  QString Reason;
  const std::unique_ptr<PdfDocument> Document = PdfDocument::open(FilePath, &Reason);
  if (!Document) throw PdfReadError(Reason);
  if (Document->needs_password())
    throw PdfReadError(QStringLiteral("\"%1\" is password-protected. Open it, save an unprotected copy, and import that.")
                           .arg(QFileInfo(FilePath).fileName()));
  QStringList Pages;
  for (int I = 0; I < Document->page_count(); ++I) {
    // Read on a worker: a closed window stops the reading between two pages.
    background::throw_if_cancel_requested();
    // A page without text still adds an entry, so it shows as an empty line in the result.
    Pages.append(Document->page_text(I));
  }
  return Pages.join(QChar(u'\n'));
}

}  // namespace

QString docx_text(const docx::Document& Document) {
  QStringList Kept;
  for (const docx::Paragraph& P : Document.paragraphs()) {
    background::throw_if_cancel_requested();
    const QString Text = P.text();
    // The strip here only decides whether the paragraph is blank; the text kept has its own outer
    // spaces, while table cells are kept trimmed.
    if (!text::strip(Text).isEmpty()) Kept.append(Text);
  }
  for (const docx::Table& T : Document.tables())
    for (const std::vector<docx::Cell>& Row : T.grid())
      for (const docx::Cell& Cell : Row) {
        const QString Text = text::strip(Cell.text());
        if (!Text.isEmpty()) Kept.append(Text);
      }
  return Kept.join(QChar(u'\n'));
}

QString extract_text(const QString& FilePath) {
  const QString Extension = extension_of(FilePath);
  if (Extension == u".docx") return extract_from_docx(FilePath);
  if (Extension == u".pdf") return extract_from_pdf(FilePath);
  if (Extension == u".doc")
    throw UnsupportedDocumentError(QStringLiteral(
        "Legacy .doc files are not supported. Please save the file as .docx or .pdf, or use Paste & Auto-fill instead."));
  throw UnsupportedDocumentError(QStringLiteral("Unsupported file type: ") + Extension);
}

}  // namespace qz::document_text_extractor
