#pragma once

#include "services/export/base.h"

namespace qz {

// The proposal as one JSON object for other programs: "title", "donor_name", "status", "theme"
// (all as stored), "word_count" of the plain export copy's text, and "content", the copy's
// top-level headings, paragraphs and tables in order.
class JsonExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"json", "JSON", ".json", "JSON Files (*.json)", "API integration"};
  JsonExporter() : NamedExporter(TEXTS) {}
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz
