/*
 * Gives the JSON, Markdown and PDF formats their key, label, purpose, extension and filter; none
 * of them overrides export_, so a call reaches the default in Exporter, which throws
 * ExportUnavailableError with the label in its text.
 */
#include "services/exporters/formats.h"

namespace qz::exporters {

JsonExporter::JsonExporter()
    : UnavailableExporter({QStringLiteral("json"), QStringLiteral("JSON"), QStringLiteral("API integration"),
                           QStringLiteral(".json"), QStringLiteral("JSON Files (*.json)")}) {}

MarkdownExporter::MarkdownExporter()
    : UnavailableExporter({QStringLiteral("md"), QStringLiteral("Markdown"), QStringLiteral("GitHub/Documentation"),
                           QStringLiteral(".md"), QStringLiteral("Markdown Files (*.md)")}) {}

PdfExporter::PdfExporter()
    : UnavailableExporter({QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("Final signed copy"),
                           QStringLiteral(".pdf"), QStringLiteral("PDF Files (*.pdf)")}) {}

}  // namespace qz::exporters
