/*
 * Offers the document themes as cards and passes a theme's typography on to a document. The
 * constructor builds the cards from THEMES(), and an Apply button leads to on_apply_clicked, which
 * stores the name and closes the dialog as accepted. The dialog itself changes no document: the
 * choice stays readable through selected_theme_name and keep_source_formatting, and
 * apply_theme_to_document is a separate step.
 */
#include "screens/proposal_maker/dialogs/theme.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/document/body_typography.h"
#include "services/document/print_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qz {

namespace {

// Ends with a semicolon so that a caller can append further declarations, as the footer does with
// its margin.
QString hint_style() {
  return QStringLiteral("color:") + widgets_common::PALETTE().at(QStringLiteral("muted")) +
         QStringLiteral("; font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("small"))) +
         QStringLiteral("px;");
}

// A file name shown as a check box's text: a single "&" would be taken for a mnemonic.
QString literal_text(const QString& Text) {
  QString Doubled = Text;
  // "Health & Care" becomes "Health && Care", which the check box shows as "Health & Care" again.
  Doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return Doubled;
}

}  // namespace

// The body size does not come from the theme: BODY_POINT_SIZE is passed whichever theme is
// applied.
void apply_theme_to_document(QTextDocument& Document, const ThemeDefinition& Theme) {
  body_typography::apply_theme_typography(Document, Theme, print_layout::BODY_POINT_SIZE);
}

// The selected name starts as the current theme, so a dismissed dialog still reports that one;
// only the dialog's result tells a dismissal from a choice.
ThemePickerDialog::ThemePickerDialog(const QString& CurrentThemeName, QWidget* Parent, bool PreserveSourceFormatting,
                                     const QString& ImportedFrom)
    : QDialog(Parent), selected_theme_name_(CurrentThemeName) {
  setWindowTitle(QString::fromUtf8("\U0001F3A8 Template Themes"));
  setMinimumWidth(320);
  auto* Layout = new QVBoxLayout(this);
  auto* Hint = new QLabel(QStringLiteral("Applies to whole document: header & description fonts \u00B7 header/footer "
                                         "design \u00B7 index (TOC) page design"),
                          this);
  Hint->setWordWrap(true);
  Hint->setStyleSheet(hint_style());
  Layout->addWidget(Hint);
  // The current theme is found by exact name. If no theme has that name, no card is marked and
  // each one offers Apply.
  for (const auto& [Name, Theme] : proposal::THEMES()) Layout->addWidget(build_theme_card(Name, Theme, Name == CurrentThemeName));
  // Without an import name the box is never created, and its null pointer is what
  // keep_source_formatting reads as "not asked".
  if (!ImportedFrom.isEmpty()) {
    keep_source_checkbox_ =
        new QCheckBox(QStringLiteral("Keep the fonts and colours from ") + literal_text(ImportedFrom), this);
    keep_source_checkbox_->setChecked(PreserveSourceFormatting);
    keep_source_checkbox_->setToolTip(
        QStringLiteral("On: the imported document keeps its own fonts, sizes and colours, and the theme sets only "
                       "margins, header/footer and TOC design.\nOff: the theme's fonts are used throughout, like a "
                       "proposal written here."));
    Layout->addWidget(keep_source_checkbox_);
  }
  auto* Footer = new QLabel(QStringLiteral("Applying a theme re-styles ALL pages \u2014 including inserted cover, "
                                           "gallery, TOC and annexure pages. Text content is never changed."),
                            this);
  Footer->setWordWrap(true);
  Footer->setStyleSheet(hint_style() + QStringLiteral(" margin-top:6px;"));
  Layout->addWidget(Footer);
}

QWidget* ThemePickerDialog::build_theme_card(const QString& Name, const ThemeDefinition& Theme, bool IsApplied) {
  auto* Card = new QWidget(this);
  // The rule names the card itself: unscoped, it would frame and pad every label inside it too.
  Card->setObjectName(QStringLiteral("themeCard"));
  const QString Background = theme::COLORS().at(IsApplied ? QStringLiteral("accent_soft") : QStringLiteral("surface"));
  const QString Border = theme::COLORS().at(IsApplied ? QStringLiteral("accent") : QStringLiteral("border"));
  Card->setStyleSheet(QStringLiteral("QWidget#themeCard { background:") + Background +
                      QStringLiteral("; border:1px solid ") + Border +
                      QStringLiteral("; border-radius:5px; padding:6px; }"));
  auto* Layout = new QVBoxLayout(Card);
  auto* TitleRow = new QHBoxLayout();
  auto* Title = new QLabel(Name + (IsApplied ? QStringLiteral(" \u2714 applied") : QString()), Card);
  // The quotes hold a family name with spaces, such as Times New Roman, together as one value.
  Title->setStyleSheet(QStringLiteral("font-family:'") + Theme.HeaderFontFamily + QStringLiteral("'; font-weight:bold;"));
  TitleRow->addWidget(Title);
  TitleRow->addStretch(1);
  if (!IsApplied) {
    QPushButton* Apply = widgets_common::make_button(QStringLiteral("Apply"), QStringLiteral("secondary"));
    // The button is made without a parent; from here the card owns it and deletes it.
    Apply->setParent(Card);
    // The card's own name, copied: the button never looks its theme up later.
    const QString Key = Name;
    qz::connect(Apply, &QPushButton::clicked, this, [this, Key] { on_apply_clicked(Key); });
    TitleRow->addWidget(Apply);
  }
  Layout->addLayout(TitleRow);
  auto* Description = new QLabel(Theme.HeaderFooterDescription + QStringLiteral(" \u00B7 ") + Theme.TocDescription, Card);
  Description->setWordWrap(true);
  Description->setStyleSheet(hint_style());
  Layout->addWidget(Description);
  return Card;
}

// Three answers: no value when there is no box, otherwise true or false as ticked. A caller must
// test for a value first, since an optional holding false still counts as set.
std::optional<bool> ThemePickerDialog::keep_source_formatting() const {
  if (keep_source_checkbox_ == nullptr) return std::nullopt;
  return keep_source_checkbox_->isChecked();
}

void ThemePickerDialog::on_apply_clicked(const QString& Name) {
  // Stored before accept(), so that whatever runs on acceptance already reads the new name.
  selected_theme_name_ = Name;
  accept();
}

}  // namespace qz
