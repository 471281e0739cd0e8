/*
 * Writes the proposal's stored HTML to the chosen path as UTF-8 through atomic_file::write, with
 * no conversion, and supplies the format's menu and file-dialog texts.
 */
#include "core/atomic_file.h"
#include "services/exporters/formats.h"

namespace qz::exporters {

HtmlExporter::HtmlExporter()
    : NamedExporter({QStringLiteral("html"), QStringLiteral("HTML"), QStringLiteral("Website proposal"),
                     QStringLiteral(".html"), QStringLiteral("HTML Files (*.html)")}) {}

void HtmlExporter::export_(const Proposal& Record, const QString& FilePath) const {
  atomic_file::write(FilePath, Record.ContentHtml.toUtf8());
}

}  // namespace qz::exporters
