// The recurring pieces of the preference panes, the row widgets of their repeating lists and the
// per-section rule matrix. Every style sheet is written once, when its widget is made.

#include "models/proposal.h"
#include "screens/ngo_profile/dialogs_ai_preferences.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "utils/text.h"
#include "widgets/choice_field.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qz {

namespace ngo_profile_dialogs {

using namespace detail;

// Every dropdown of the panes takes its labels from the one OPTION_LABELS() table. Code that reads
// a choice back uses currentData(), as SectionRuleMatrix::to_model does, so changing a label does
// not change what is stored.
ChoiceField* combo(const QStringList& Options, const QString& Current, const QString& InheritLabel) {
  return choice_field::make_choice_field(Options, Current, OPTION_LABELS(), InheritLabel, true);
}

// The spin box is returned without a parent; the layout it is added to gives it one, and with that
// an owner.
QSpinBox* spin(int Minimum, int Maximum, int Value, int Step, const QString& SpecialZero) {
  auto* Spin = new QSpinBox();
  Spin->setRange(Minimum, Maximum);
  Spin->setSingleStep(Step);
  // The text replaces the number only in the display: value() still returns the minimum, so a box
  // that reads "(default)" gives 0.
  if (!SpecialZero.isEmpty()) Spin->setSpecialValueText(SpecialZero);
  // The value has to come after the range. A new QSpinBox runs from 0 to 99, so setting 500 before
  // a range of 0 to 2000 would leave 99 in the box.
  Spin->setValue(Value);
  return Spin;
}

// Content belongs to the scroll area and Fields to Content, so the caller has only Scroll to place
// and may go on adding to Fields.
std::pair<QScrollArea*, QVBoxLayout*> pane(const QString& Title, const QString& Description) {
  auto* Content = new QWidget();
  auto* Fields = new QVBoxLayout(Content);
  Fields->setContentsMargins(4, 0, 4, 0);
  Fields->setSpacing(10);
  Fields->addWidget(heading_label(Title));
  if (!Description.isEmpty()) Fields->addWidget(small_caption(Description));
  auto* Scroll = new QScrollArea();
  // Lets the content follow the width of the viewport, so that captions and notes wrap to it.
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  // Qt wants the layout in place on the content before setWidget(); a layout installed later would
  // leave the content invisible.
  Scroll->setWidget(Content);
  Scroll->setAccessibleName(Title);
  return {Scroll, Fields};
}

QLabel* locked_note(const QString& Text) {
  auto* Note = new QLabel(QStringLiteral("🔒 ") + Text);
  // Plain text shows characters such as < and & as they are; by default QLabel guesses whether a
  // text is rich text.
  Note->setTextFormat(Qt::PlainText);
  Note->setWordWrap(true);
  Note->setStyleSheet(QStringLiteral("color:") + colour("accent_alt") + QStringLiteral("; font-size:") + small_px() +
                      QStringLiteral("px; border:1px dashed ") + palette_colour("border") +
                      QStringLiteral("; border-radius:4px; padding:8px;"));
  return Note;
}

QWidget* row(std::initializer_list<QWidget*> Widgets) {
  auto* Box = new QWidget();
  auto* Layout = new QHBoxLayout(Box);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(8);
  // Adding a widget also makes Box its parent, so the widgets passed in are destroyed together
  // with Box.
  for (QWidget* Each : Widgets) Layout->addWidget(Each, 1);
  return Box;
}

QWidget* stacked(std::initializer_list<QWidget*> Widgets) {
  auto* Box = new QWidget();
  auto* Layout = new QVBoxLayout(Box);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(4);
  for (QWidget* Each : Widgets) Layout->addWidget(Each);
  return Box;
}

QTextEdit* readonly_monospace() {
  auto* View = new QTextEdit();
  View->setReadOnly(true);
  // Tab moves on to the next control, so the keyboard focus does not stop at a view that cannot be
  // edited.
  View->setTabChangesFocus(true);
  View->setStyleSheet(QStringLiteral("font-family:monospace; font-size:") + small_px() + QStringLiteral("px;"));
  return View;
}

// Feeds both the rows of the rule matrix and the section choice of the preview, so a section
// picked there is one a rule can be set for. A section with sub-sections A and B adds A and B but
// not its own name.
QStringList section_names_for_rules() {
  QStringList Names;
  for (const SectionDefinition& Section : proposal::STANDARD_SECTIONS()) {
    if (!Section.SubSections.isEmpty()) Names << Section.SubSections;
    else Names << Section.Name;
  }
  return Names;
}

}  // namespace ngo_profile_dialogs

namespace {

using ngo_profile_dialogs::detail::line_edit;
using ngo_profile_dialogs::detail::small_px;
using text::strip;

// Installs the layout on Owner as well as creating it. Qt accepts one layout per widget, so call
// it once for each row widget.
QHBoxLayout* bare_row(QWidget* Owner) {
  auto* Layout = new QHBoxLayout(Owner);
  Layout->setContentsMargins(0, 0, 0, 0);
  return Layout;
}

QLabel* plain_label(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setTextFormat(Qt::PlainText);
  return Label;
}

}  // namespace

// Both inputs have stretch 1 and the arrow has none, so the inputs share what the arrow leaves.
BannedTermRowWidget::BannedTermRowWidget(const BannedTerm& Banned, QWidget* Parent) : QWidget(Parent) {
  QHBoxLayout* Layout = bare_row(this);
  phrase_input = line_edit(Banned.Phrase, QStringLiteral("beneficiaries"));
  replacement_input = line_edit(Banned.Replacement, QStringLiteral("replace with \"participants\" (optional)"));
  Layout->addWidget(phrase_input, 1);
  Layout->addWidget(plain_label(QStringLiteral("→")));
  Layout->addWidget(replacement_input, 1);
}

// Nothing is filtered here: a row left blank gives a term with two empty strings.
BannedTerm BannedTermRowWidget::to_model() const {
  return {strip(phrase_input->text()), strip(replacement_input->text())};
}

GlossaryRowWidget::GlossaryRowWidget(const GlossaryEntry& Entry, QWidget* Parent) : QWidget(Parent) {
  QHBoxLayout* Layout = bare_row(this);
  acronym_input = line_edit(Entry.Acronym, QStringLiteral("FLN"));
  // A fixed width lines the acronyms up from row to row and leaves the rest of the row to the
  // expansion.
  acronym_input->setFixedWidth(90);
  expansion_input = line_edit(Entry.Expansion, QStringLiteral("Foundational Literacy and Numeracy"));
  Layout->addWidget(acronym_input);
  Layout->addWidget(plain_label(QStringLiteral("=")));
  Layout->addWidget(expansion_input, 1);
}

GlossaryEntry GlossaryRowWidget::to_model() const {
  return {strip(acronym_input->text()), strip(expansion_input->text())};
}

ProgrammeRowWidget::ProgrammeRowWidget(const FlagshipProgramme& Programme, QWidget* Parent) : QWidget(Parent) {
  QHBoxLayout* Layout = bare_row(this);
  name_input = line_edit(Programme.Name, QStringLiteral("Remedial Learning Centres"));
  description_input = line_edit(Programme.Description, QStringLiteral("one line: what it does, where"));
  Layout->addWidget(name_input, 1);
  // Stretch 2 against 1: of 600 px to share, the name gets about 200 and the description about
  // 400.
  Layout->addWidget(description_input, 2);
}

FlagshipProgramme ProgrammeRowWidget::to_model() const {
  return {strip(name_input->text()), strip(description_input->text())};
}

ProofPointRowWidget::ProofPointRowWidget(const ProofPoint& Point, QWidget* Parent) : QWidget(Parent) {
  QHBoxLayout* Layout = bare_row(this);
  claim_input = line_edit(Point.Claim, QStringLiteral("children enrolled since 2016"));
  figure_input = line_edit(Point.Figure, QStringLiteral("12,400"));
  figure_input->setFixedWidth(120);
  Layout->addWidget(claim_input, 1);
  Layout->addWidget(figure_input);
}

// The figure stays text and is not parsed, so "12,400" keeps its comma and words are accepted too.
ProofPoint ProofPointRowWidget::to_model() const {
  return {strip(claim_input->text()), strip(figure_input->text())};
}

// Grid row 0 holds the headings and the sections follow from row 1, with the name in column 0 and
// the four cells in columns 1 to 4.
SectionRuleMatrix::SectionRuleMatrix(const AIWritingPreferences& Preferences, QWidget* Parent) : QWidget(Parent) {
  using namespace ngo_profile_dialogs;
  auto* Grid = new QGridLayout(this);
  Grid->setContentsMargins(0, 0, 0, 0);
  Grid->setHorizontalSpacing(8);
  Grid->setVerticalSpacing(4);
  const QString HeadingStyle = QStringLiteral("color:") + detail::palette_colour("muted") + QStringLiteral("; font-size:") +
                               small_px() + QStringLiteral("px; font-weight:600;");
  const QString NameStyle = QStringLiteral("font-size:") + small_px() + QStringLiteral("px;");
  const QStringList Headings = {QStringLiteral("Section"), QStringLiteral("Shape"), QStringLiteral("Min words"),
                                QStringLiteral("Tone"), QStringLiteral("Creativity")};
  for (int Column = 0; Column < Headings.size(); ++Column) {
    QLabel* Heading = plain_label(Headings[Column]);
    Heading->setStyleSheet(HeadingStyle);
    Grid->addWidget(Heading, 0, Column);
  }
  const QString Inherit = QStringLiteral("(default)");
  int R = 1;
  for (const QString& Name : section_names_for_rules()) {
    const SectionRule Rule = Preferences.rule_for(Name);
    QLabel* NameLabel = plain_label(Name);
    NameLabel->setStyleSheet(NameStyle);
    // The initialiser is positional and must follow the field order of Row. For the minimum words
    // 0 means "not set" and shows as "(default)"; the range ends at 2000, so a stored 2500 would
    // come up as 2000.
    Row Entry{Name, combo(ngo_profile::AI_SECTION_SHAPES(), Rule.Shape, Inherit), spin(0, 2000, Rule.MinWords, 10, Inherit),
              combo(ngo_profile::AI_TONES(), Rule.Tone, Inherit),
              combo(ngo_profile::AI_CREATIVITY_LEVELS(), Rule.Creativity, Inherit)};
    // The visible headings are separate labels that are not tied to the cells, so each cell
    // carries its section and column in its accessible name.
    Entry.ShapeCombo->setAccessibleName(Name + QStringLiteral(" shape"));
    Entry.MinWordsSpin->setAccessibleName(Name + QStringLiteral(" minimum words"));
    Entry.ToneCombo->setAccessibleName(Name + QStringLiteral(" tone"));
    Entry.CreativityCombo->setAccessibleName(Name + QStringLiteral(" creativity"));
    Grid->addWidget(NameLabel, R, 0);
    Grid->addWidget(Entry.ShapeCombo, R, 1);
    Grid->addWidget(Entry.MinWordsSpin, R, 2);
    Grid->addWidget(Entry.ToneCombo, R, 3);
    Grid->addWidget(Entry.CreativityCombo, R, 4);
    // The row keeps plain pointers. The grid has made this widget the parent of the cells, so they
    // stay valid as long as the matrix lives.
    rows_ << Entry;
    ++R;
  }
  // Column 5 holds no widget; it takes the spare width, which keeps the cells together on the
  // left.
  Grid->setColumnStretch(5, 1);
}

// Only sections that have a row can come back, in row order.
QList<SectionRule> SectionRuleMatrix::to_model() const {
  QList<SectionRule> Rules;
  for (const Row& Each : rows_) {
    SectionRule Rule{Each.Name, Each.ShapeCombo->currentData(), Each.MinWordsSpin->value(), Each.ToneCombo->currentData(),
                     Each.CreativityCombo->currentData()};
    // One set cell is enough to keep the row, and the others stay empty in the rule. A minimum of
    // 150 alone gives the name, 150 and three empty strings; a row with all four on "(default)"
    // gives nothing.
    if (!Rule.Shape.isEmpty() || Rule.MinWords != 0 || !Rule.Tone.isEmpty() || !Rule.Creativity.isEmpty()) Rules << Rule;
  }
  return Rules;
}

// Connects nothing itself: each entry waits for its Connect to be called. These are the same four
// cells to_model() reads, so a new cell has to be added in both places or its edits will not be
// announced.
std::vector<ChangeSignal> SectionRuleMatrix::change_signals() const {
  using ngo_profile_dialogs::change_signal;
  std::vector<ChangeSignal> Signals;
  for (const Row& Each : rows_) {
    Signals.push_back(change_signal(Each.ShapeCombo, &ChoiceField::Changed));
    Signals.push_back(change_signal(Each.MinWordsSpin, &QSpinBox::valueChanged));
    Signals.push_back(change_signal(Each.ToneCombo, &ChoiceField::Changed));
    Signals.push_back(change_signal(Each.CreativityCombo, &ChoiceField::Changed));
  }
  return Signals;
}

}  // namespace qz
