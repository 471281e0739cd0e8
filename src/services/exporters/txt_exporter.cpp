/*
 * Turns the proposal's stored HTML into plain text by loading it into a QTextDocument, which drops
 * the markup, then passes the UTF-8 bytes to atomic_file::write.
 */
#include <QTextDocument>

#include "core/atomic_file.h"
#include "services/exporters/formats.h"

namespace qz::exporters {

TxtExporter::TxtExporter()
    : NamedExporter({QStringLiteral("txt"), QStringLiteral("TXT"), QStringLiteral("Email"), QStringLiteral(".txt"),
                     QStringLiteral("Text Files (*.txt)")}) {}

void TxtExporter::export_(const Proposal& Record, const QString& FilePath) const {
  QTextDocument Document;
  Document.setHtml(Record.ContentHtml);
  atomic_file::write(FilePath, Document.toPlainText().toUtf8());
}

}  // namespace qz::exporters
