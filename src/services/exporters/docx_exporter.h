#pragma once

#include "services/exporters/base.h"

namespace qz {

// A Word document for client editing. Its writer is not in this build yet: export_ raises
// ExportUnavailableError "Export as DOCX is not available in this build yet."
class DocxExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"docx", "DOCX", ".docx", "Word Documents (*.docx)", "Client editing"};
  DocxExporter() : NamedExporter(TEXTS) {}
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz
