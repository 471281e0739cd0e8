#pragma once

#include "models/proposal.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace qz {

namespace header_footer {

// The most each of the two texts holds, in code points.
inline constexpr int MAX_HEADER_FOOTER_CHARS = 200;
extern const char* const HEADER_PLACEHOLDER;
extern const char* const FOOTER_PLACEHOLDER;

// "Tokens: " and every documented token with its meaning, in order, separated by " · ".
QString tokens_text();

}  // namespace header_footer

// Edits the running header, the running footer and the page-number switch of a proposal. It
// shows the values it was given and hands back what was left in its fields; only the caller
// changes the record.
class HeaderFooterDialog : public QDialog {
  Q_OBJECT
 public:
  explicit HeaderFooterDialog(const Proposal& ProposalModel, QWidget* Parent = nullptr);

  // The fields' texts without leading or trailing white space.
  QString header_text() const;
  QString footer_text() const;
  bool show_page_numbers() const;

  QLineEdit* header_input = nullptr;
  QLineEdit* footer_input = nullptr;
  QCheckBox* page_numbers_checkbox = nullptr;
};

}  // namespace qz
