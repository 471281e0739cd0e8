/*
 * Builds one JSON object from the proposal's stored fields and its export copy, whose blocks
 * become the elements of "content" in the order of the walk.
 */
#include "services/export/json_exporter.h"

#include <QTextDocument>

#include "services/document/proposal_document.h"
#include "utils/json_text.h"
#include "utils/text.h"

namespace qz {

void JsonExporter::export_(const Proposal& Record, const QString& FilePath) const {
  const std::unique_ptr<QTextDocument> Copy = build_document(Record);
  json_text::Json Content = json_text::Json::array();
  for (const DocumentBlock& Block : proposal_document::walk_document_blocks(*Copy)) {
    json_text::Json Element = json_text::Json::object();
    // toStdString yields UTF-8, the encoding JSON text uses.
    Element["type"] = Block.Kind.toStdString();
    // A table element has "rows" and neither "text" nor "heading_level", so a reader must look at
    // "type" first.
    if (Block.Kind == QLatin1String(proposal_document::KIND_TABLE)) {
      json_text::Json Rows = json_text::Json::array();
      for (const QStringList& Row : Block.TableRows) {
        json_text::Json Cells = json_text::Json::array();
        for (const QString& Cell : Row) Cells.push_back(Cell.toStdString());
        Rows.push_back(std::move(Cells));
      }
      // Moved, because Rows is not used again and a copy would duplicate every cell.
      Element["rows"] = std::move(Rows);
    } else {
      Element["heading_level"] = Block.HeadingLevel;
      Element["text"] = Block.Text.toStdString();
    }
    Content.push_back(std::move(Element));
  }
  json_text::Json Payload = json_text::Json::object();
  Payload["title"] = Record.Title.toStdString();
  Payload["donor_name"] = Record.DonorName.toStdString();
  Payload["status"] = Record.Status.toStdString();
  Payload["theme"] = Record.ThemeName.toStdString();
  // Counted over the whole copy, so words in headings and table cells are included.
  Payload["word_count"] = text::split(Copy->toPlainText()).size();
  Payload["content"] = std::move(Content);
  exporters::write_text_file(FilePath,
                             json_text::dumps_q(Payload, json_text::Layout::indented(2).with_ensure_ascii(false)));
}

}  // namespace qz
