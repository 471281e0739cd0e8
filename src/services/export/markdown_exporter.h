#pragma once

#include "services/export/base.h"

namespace qz {

// The plain export copy as Markdown in the GitHub dialect, for documentation and repositories.
class MarkdownExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"md", "Markdown", ".md", "Markdown Files (*.md)", "GitHub/Documentation"};
  MarkdownExporter() : NamedExporter(TEXTS) {}
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz
