#pragma once

#include "services/export/base.h"

namespace qz {

// The plain export copy's text without formatting, for an e-mail: one line per paragraph, each
// picture as U+FFFC.
class TxtExporter : public NamedExporter {
 public:
  static constexpr FormatTexts TEXTS{"txt", "TXT", ".txt", "Text Files (*.txt)", "Email"};
  TxtExporter() : NamedExporter(TEXTS) {}
  void export_(const Proposal& Record, const QString& FilePath) const override;
};

}  // namespace qz
