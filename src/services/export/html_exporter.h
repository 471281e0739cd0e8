#pragma once

#include "services/export/base.h"

namespace qz {

// The plain export copy as the rich-text toolkit's complete HTML document, for a web page.
class HtmlExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"html", "HTML", ".html", "HTML Files (*.html)", "Website proposal"};
  HtmlExporter() : NamedExporter(TEXTS) {}
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz
