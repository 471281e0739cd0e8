#pragma once

// The page rules' breaks and picture sizes on the editor's document, and those a pass over its
// whole text leaves on a copy laid out on the same sheet: after any edit the two are the same.

#include "screens/proposal_maker/editor/editor.h"
#include "services/document/anchor_keys.h"
#include "services/document/clone.h"
#include "services/document/print_layout.h"
#include "support/page_rule_state.h"

#include <QString>
#include <QTextDocument>

#include <memory>
#include <utility>
#include <vector>

namespace qz::test {

using PageRuleMarks = std::vector<std::pair<int, QString>>;

inline std::pair<PageRuleMarks, PageRuleMarks> marks_and_those_of_a_whole_pass(ProposalEditor& Editor) {
  QTextDocument& Document = *Editor.document();
  PageRuleMarks Now = page_rule_marks(Document);
  const std::unique_ptr<QTextDocument> Copy(document_clone::clone_document(Document));
  anchor_keys::apply_reading_settings(*Copy, anchor_keys::reading_settings(Document));
  print_layout::clear_computed_layout(*Copy);
  ProposalEditor::lay_out_pages_apart(*Copy, Editor.pages_apart());
  return {std::move(Now), page_rule_marks(*Copy)};
}

}  // namespace qz::test
