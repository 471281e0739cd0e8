/*
 * Builds the dialog for a proposal's running header, footer and page-number switch. The
 * constructor copies the proposal's values into widgets, and from then on those widgets are the
 * only state: the three getters read them live, so a caller asks after the dialog closes and while
 * it still exists. Both text fields come from one helper that enforces the length limit, and the
 * token legend is built from the proposal model's own list.
 */
#include "screens/proposal_maker/dialogs/header_footer.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

namespace header_footer {

const char* const HEADER_PLACEHOLDER = "e.g. {title} \u2014 {donor}";
const char* const FOOTER_PLACEHOLDER = "e.g. Orvessa Foundation \u00B7 Confidential";

QString tokens_text() {
  QStringList Entries;
  for (const auto& [Token, Meaning] : proposal::HEADER_FOOTER_TOKENS()) Entries << Token + QStringLiteral(" = ") + Meaning;
  return QStringLiteral("Tokens: ") + Entries.join(QStringLiteral(" \u00B7 "));
}

}  // namespace header_footer

namespace {

using namespace header_footer;

// A text field of at most MAX_HEADER_FOOTER_CHARS code points. QLineEdit's own limit counts
// UTF-16 units and could split an emoji, so the field is cut here, by code points, on every
// edit and when it is filled.
QLineEdit* limited_field(const QString& Text, const char* Placeholder, QWidget* Parent) {
  // The first text is cut before the handler below is connected, so filling the field doesn't run
  // it.
  auto* Field = new QLineEdit(text::cut(Text, MAX_HEADER_FOOTER_CHARS), Parent);
  Field->setPlaceholderText(QString::fromUtf8(Placeholder));
  qz::connect(Field, &QLineEdit::textChanged, Field, [Field](const QString& Now) {
    // Ends the recursion too: setText below emits textChanged again, and that second pass finds
    // the cut text within the limit. With 199 letters and one emoji the text is 201 UTF-16 units
    // but 200 code points, so it stays whole.
    if (text::code_point_length(Now) <= MAX_HEADER_FOOTER_CHARS) return;
    // Read before setText, which moves the caret to the end. Caret and size both count UTF-16
    // units: in 203 plain letters cut to 200, a caret at 203 lands at 200 and one at 5 stays
    // there.
    const int Caret = Field->cursorPosition();
    Field->setText(text::cut(Now, MAX_HEADER_FOOTER_CHARS));
    Field->setCursorPosition(std::min(Caret, int(Field->text().size())));
  });
  return Field;
}

}  // namespace

HeaderFooterDialog::HeaderFooterDialog(const Proposal& ProposalModel, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("\U0001F4D1 Header & Footer"));
  setMinimumWidth(460);
  auto* Layout = new QVBoxLayout(this);
  const QString MutedSmall = QStringLiteral("color:") + widgets_common::PALETTE().at(QStringLiteral("muted")) +
                             QStringLiteral("; font-size:") +
                             QString::number(font_manager::FONTS().at(QStringLiteral("small"))) + QStringLiteral("px;");
  auto* HintLabel = new QLabel(
      QStringLiteral("Printed on every page of the exported proposal. Leave a field empty to print nothing there."), this);
  HintLabel->setWordWrap(true);
  HintLabel->setStyleSheet(MutedSmall);
  Layout->addWidget(HintLabel);
  Layout->addWidget(new QLabel(QStringLiteral("Header text"), this));
  header_input = limited_field(ProposalModel.HeaderText, HEADER_PLACEHOLDER, this);
  Layout->addWidget(header_input);
  Layout->addWidget(new QLabel(QStringLiteral("Footer text"), this));
  footer_input = limited_field(ProposalModel.FooterText, FOOTER_PLACEHOLDER, this);
  Layout->addWidget(footer_input);
  page_numbers_checkbox = new QCheckBox(QStringLiteral("Show page numbers (\"Page 2 of 9\") in the footer"), this);
  page_numbers_checkbox->setChecked(ProposalModel.ShowPageNumbers);
  Layout->addWidget(page_numbers_checkbox);
  auto* TokenLabel = new QLabel(tokens_text(), this);
  TokenLabel->setWordWrap(true);
  TokenLabel->setStyleSheet(MutedSmall);
  Layout->addWidget(TokenLabel);
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  QPushButton* Cancel = widgets_common::make_button(QStringLiteral("Cancel"), QStringLiteral("ghost"));
  Cancel->setParent(this);
  // Save and Cancel differ only in the dialog's result code; neither touches the proposal, so the
  // caller must check for Accepted before using the fields.
  qz::connect(Cancel, &QPushButton::clicked, this, [this] { reject(); });
  QPushButton* Save = widgets_common::make_button(QStringLiteral("Save"), QStringLiteral("primary"));
  Save->setParent(this);
  qz::connect(Save, &QPushButton::clicked, this, [this] { accept(); });
  Buttons->addWidget(Cancel);
  Buttons->addWidget(Save);
  Layout->addLayout(Buttons);
}

// Stripping happens on reading, not while typing, so a blank between words can be typed normally;
// a field holding only blanks comes back empty.
QString HeaderFooterDialog::header_text() const { return text::strip(header_input->text()); }
QString HeaderFooterDialog::footer_text() const { return text::strip(footer_input->text()); }
bool HeaderFooterDialog::show_page_numbers() const { return page_numbers_checkbox->isChecked(); }

}  // namespace qz
