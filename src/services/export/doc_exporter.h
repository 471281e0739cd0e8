#pragma once

#include "services/export/base.h"

namespace qz {

// The Word package under a ".doc" name, for older Word versions: the DOCX writer's package.
class DocExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"doc", "DOC", ".doc", "Word 97-2003 Documents (*.doc)", "Legacy compatibility"};
  DocExporter() : NamedExporter(TEXTS) {}
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz
