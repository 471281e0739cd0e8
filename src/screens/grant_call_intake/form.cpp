/*
 * Builds the grant call entry page, fills it from a stored record and turns its fields back into a
 * record for the repository. Whether there are unsaved changes is decided by comparing a snapshot
 * of the fields with a baseline, which is taken again after construction, load, reset and a
 * successful save. Single-line and chip fields trigger that comparison at once, while the two
 * large text boxes leave it to a debounce timer that also refreshes the checklist and the SDG
 * suggestion. Load and reset raise a flag that holds the comparison back while fields are half
 * filled. The widgets must exist before the signals are connected, and the baseline comes last.
 */
#include "screens/grant_call_intake/form.h"

#include "core/background_task.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "core/store_failure.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/card_grid.h"
#include "widgets/chip_field.h"
#include "widgets/currency_input.h"
#include "widgets/feedback.h"
#include "widgets/field_pair_row.h"
#include "widgets/hairline_splitter.h"
#include "widgets/prompter.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace qz::grant_call_form {
namespace {
// Holds the one replaceable source of the current date. The static starts out as an empty
// function, and returning it by reference lets the same accessor serve both reading and replacing
// it.
std::function<QDate()>& today_source() {
  static std::function<QDate()> Source;
  return Source;
}
}  // namespace

// An empty source means the system date, so passing an empty function to set_today_source brings
// the real clock back. With a source that returns 15 March 2026, the deadline calendar opens on
// March 2026.
QDate today() { return today_source() ? today_source()() : QDate::currentDate(); }
void set_today_source(std::function<QDate()> Source) { today_source() = std::move(Source); }

// These names are captions and lookup keys at once: the filter chips follow this order after
// "All", and CATEGORY_COLORS uses the same strings. A category added here gets its chip and its
// colour without further changes.
const QStringList& CHECKLIST_CATEGORIES() {
  static const QStringList Categories{QStringLiteral("Eligibility"), QStringLiteral("Budget"),
                                      QStringLiteral("Deadline"), QStringLiteral("Documents")};
  return Categories;
}

const QMap<QString, QString>& CATEGORY_COLORS() {
  // The table is filled on the first call and then kept, so the colours are those the theme gave
  // at that moment. Every category starts with the same muted text colour.
  static const QMap<QString, QString> Colors = [] {
    QMap<QString, QString> Table;
    for (const QString& Category : CHECKLIST_CATEGORIES()) Table.insert(Category, ThemeManager::color(QStringLiteral("text_muted")));
    return Table;
  }();
  return Colors;
}

}  // namespace qz::grant_call_form

namespace qz {
namespace {
using namespace grant_call_form;

QString c(const char* Token) { return ThemeManager::color(QString::fromLatin1(Token)); }
QString small_px() { return QString::number(font_manager::FONTS().at(QStringLiteral("small"))); }
QString muted_small_style() {
  return QStringLiteral("color:") + c("text_muted") + QStringLiteral("; font-size:") + small_px() + QStringLiteral("px;");
}
// The earliest date the field offers stands for "no deadline" (its special value text).
const QDate& NO_DEADLINE_DATE() {
  // Because this date stands for "none", the earliest real deadline the form can hold is 2 January
  // 2000. has_deadline, set_deadline and the field's minimum all have to use this same value.
  static const QDate Date(2000, 1, 1);
  return Date;
}

// A date field whose Tab leaves it while it shows "No deadline": with no sections to step through,
// the plain field would keep Tab for itself. With a date, Tab steps day, month, year, then leaves.
//
// Its calendar opens on today's month while it shows "No deadline": the date it holds then is the
// sentinel, whose month is of no use to pick a deadline in.
class DeadlineDateEdit : public QDateEdit {
 public:
  // After the calendar popup is switched on: the calendar exists from then on.
  void open_calendar_on_today_when_empty() {
    // calendarWidget() gives null while the calendar popup is switched off, and then no filter is
    // installed and the calendar would open on the sentinel's month.
    if (QCalendarWidget* Calendar = calendarWidget()) Calendar->installEventFilter(this);
  }

 protected:
  // Naming the QWidget version outright skips the section stepping that QDateEdit inherits, so a
  // single Tab or Shift+Tab leaves the empty field.
  bool focusNextPrevChild(bool Next) override {
    if (is_empty()) return QWidget::focusNextPrevChild(Next);
    return QDateEdit::focusNextPrevChild(Next);
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The popup has just been given the field's date, which turned the calendar to its month.
    if (Event->type() == QEvent::Show && Watched == calendarWidget() && is_empty()) {
      // today() may run a function handed in from outside, and Qt does not support exceptions
      // passing through its event delivery, hence the wrapper around this step.
      guarded(QStringLiteral("opening the deadline calendar on today's month"), [this] {
        const QDate Today = today();
        // This turns the visible page only and selects nothing. The field's date stays the
        // sentinel, so closing the popup without picking a day still leaves the call without a
        // deadline.
        calendarWidget()->setCurrentPage(Today.year(), Today.month());
      });
    }
    return QDateEdit::eventFilter(Watched, Event);
  }

 private:
  // Both halves are needed: the minimum date alone could be an ordinary date, and it reads as
  // empty only once a special value text has been set. build_details_form sets the two together.
  bool is_empty() const { return date() == minimumDate() && !specialValueText().isEmpty(); }
};
}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// repository_ must therefore be declared before profile_repository_, which reads its DbPath, and
// locale_ before authored_currency_code_. Repository must not be null when no profile repository
// is passed, since the path for the fallback one is taken from it. An empty organization id
// becomes the default organization.
GrantCallForm::GrantCallForm(std::shared_ptr<GrantCallRepository> Repository, const QString& OrganizationId,
                             QWidget* Parent, std::shared_ptr<NGOProfileRepository> ProfileRepository)
    : QWidget(Parent),
      repository_(std::move(Repository)),
      organization_id_(OrganizationId.isEmpty() ? QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID)
                                                : OrganizationId),
      locale_(LocaleService::instance()),
      authored_currency_code_(locale_.currency_code()),
      profile_repository_(ProfileRepository ? std::move(ProfileRepository)
                                            : std::make_shared<NGOProfileRepository>(repository_->DbPath)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  load_ngo_profile();
  // Created ahead of connect_signals, which attaches the refreshes to it. Being single-shot, it
  // fires once per start, so restarting it during a burst of typing leads to one refresh at the
  // end.
  key_points_timer_ = new QTimer(this);
  key_points_timer_->setSingleShot(true);
  key_points_timer_->setInterval(KEY_POINTS_DEBOUNCE_MS);
  // From here the order matters: connect_signals needs the widgets to connect to, and the
  // refreshes run on a finished page.
  build_ui();
  connect_signals();
  refresh_donor_suggestions();
  refresh_checklist();
  // Taken last, so that whatever the steps above put into the fields belongs to the starting state
  // and does not count as an edit.
  reset_baseline();
}

GrantCallForm::~GrantCallForm() {
  // Raised before anything is torn down, so that a handler still reached during the join sees it.
  // recompute_dirty and on_cancel_clicked both turn back on this flag.
  is_destroyed_ = true;
  // A file still being read is dropped: its worker is stopped and joined before the widgets go.
  background::cancel_and_join(this);
  if (key_points_timer_) key_points_timer_->stop();
}

// Makes a bordered panel with a coloured title band and hands back the frame, the layout for the
// caller's content and the subtitle label. The label is null when Subtitle is empty. ObjectName
// goes into style sheet selectors, so it must be a plain identifier without spaces;
// "detailsSection" also yields "detailsSectionHeader" for the band. The frame has no parent yet
// and belongs to whichever layout or splitter the caller adds it to.
std::tuple<QFrame*, QVBoxLayout*, QLabel*> GrantCallForm::make_section(const QString& ObjectName, const QString& Title,
                                                                       const QString& Subtitle) {
  auto* Frame = new QFrame;
  Frame->setObjectName(ObjectName);
  // The "#name" selector limits the border and background to this frame. Without it, the rule
  // would be inherited by every widget placed inside.
  Frame->setStyleSheet(QStringLiteral("#") + ObjectName + QStringLiteral("{background-color:") + c("surface") +
                       QStringLiteral("; border:1px solid ") + c("border") + QStringLiteral("; border-radius:") +
                       QString::number(stylesheet::RADIUS_POPUP) + QStringLiteral("px;}"));
  auto* Root = new QVBoxLayout(Frame);
  Root->setContentsMargins(0, 0, 0, 0);
  Root->setSpacing(0);
  auto* Band = new QFrame;
  const QString BandName = ObjectName + QStringLiteral("Header");
  Band->setObjectName(BandName);
  Band->setAttribute(Qt::WA_StyledBackground, true);
  // The band lies inside the frame's 1 px border, so its corners need a radius one pixel smaller
  // to follow the inner edge.
  Band->setStyleSheet(stylesheet::accent_band_stylesheet(BandName, stylesheet::RADIUS_POPUP - 1));
  auto* BandLayout = new QVBoxLayout(Band);
  BandLayout->setContentsMargins(SECTION_PADDING_PX, 10, SECTION_PADDING_PX, 10);
  BandLayout->setSpacing(2);
  auto* TitleLabel = new QLabel(Title);
  TitleLabel->setFont(FontManager::create_font(QStringLiteral("medium"), true));
  TitleLabel->setStyleSheet(QStringLiteral("color:") + c("text") + QStringLiteral(";"));
  TitleLabel->setAccessibleName(Title);
  BandLayout->addWidget(TitleLabel);
  QLabel* SubtitleLabel = nullptr;
  if (!Subtitle.isEmpty()) {
    SubtitleLabel = new QLabel(Subtitle);
    SubtitleLabel->setWordWrap(true);
    SubtitleLabel->setFont(FontManager::create_font(QStringLiteral("small")));
    SubtitleLabel->setStyleSheet(QStringLiteral("color:") + c("text_muted") + QStringLiteral(";"));
    BandLayout->addWidget(SubtitleLabel);
  }
  Root->addWidget(Band);
  auto* Body = new QVBoxLayout;
  Body->setContentsMargins(SECTION_PADDING_PX, SECTION_PADDING_PX, SECTION_PADDING_PX, SECTION_PADDING_PX);
  Body->setSpacing(SECTION_SPACING_PX);
  Root->addLayout(Body);
  return {Frame, Body, SubtitleLabel};
}

// No buddy is set here. A caller that wants the label tied to its field does that itself, as
// build_key_points_panel does, or gives the field an accessible name.
QLabel* GrantCallForm::make_field_label(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setStyleSheet(QStringLiteral("color:") + c("text") + QStringLiteral("; font-weight:600;"));
  return Label;
}

QFrame* GrantCallForm::build_import_toolbar() {
  auto [Frame, Body, Subtitle] = make_section(
      QStringLiteral("importSection"), QStringLiteral("Start from the funder's call"),
      QStringLiteral("Import the call document or paste its text \u2014 the details, funder's text and checklist below "
                     "fill in automatically. Everything is read on this computer; nothing is uploaded."));
  auto* Row = new QHBoxLayout;
  Row->setSpacing(8);
  import_file_button = widgets_common::make_button(QStringLiteral("Import document\u2026"), QStringLiteral("secondary"));
  import_file_button->setToolTip(QStringLiteral("Choose a .doc, .docx or .pdf grant call and fill this form from it"));
  paste_button = widgets_common::make_button(QStringLiteral("Paste text\u2026"), QStringLiteral("secondary"));
  paste_button->setToolTip(QStringLiteral("Paste the grant call's text and fill this form from it"));
  reextract_button = widgets_common::make_button(QStringLiteral("Re-extract"), QStringLiteral("ghost"));
  reextract_button->setToolTip(QStringLiteral("Read the last imported or pasted text again and refill the form"));
  import_status_label = new QLabel(QStringLiteral("No file imported yet \u2014 fully offline extraction."));
  import_status_label->setWordWrap(true);
  // Text with angle brackets in it is shown literally rather than read as markup.
  import_status_label->setTextFormat(Qt::PlainText);
  import_status_label->setFont(FontManager::create_font(QStringLiteral("small")));
  import_status_label->setStyleSheet(QStringLiteral("color:") + c("text_muted") + QStringLiteral(";"));
  // Ignoring the width hint keeps a long status line from widening the whole page. The label takes
  // what the buttons leave, through its stretch of 1, and wraps.
  import_status_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Row->addWidget(import_file_button);
  Row->addWidget(paste_button);
  Row->addWidget(reextract_button);
  Row->addSpacing(8);
  Row->addWidget(import_status_label, 1);
  Body->addLayout(Row);
  return Frame;
}

QWidget* GrantCallForm::build_form_splitter() {
  QSplitter* Splitter = hairline_splitter::make_splitter(Qt::Horizontal);
  Splitter->addWidget(build_details_form());
  Splitter->addWidget(build_key_points_panel());
  Splitter->setStretchFactor(0, 45);
  Splitter->setStretchFactor(1, 55);
  return Splitter;
}

QFrame* GrantCallForm::build_details_form() {
  auto [Frame, Body, Subtitle] =
      make_section(QStringLiteral("detailsSection"), QStringLiteral("Call details"),
                   QStringLiteral("Fields filled from an import are outlined in green \u2014 check them before you save."));
  auto* Holder = new QWidget;
  auto* Form = new QFormLayout(Holder);
  Form->setContentsMargins(0, 0, 0, 0);
  Form->setHorizontalSpacing(12);
  Form->setVerticalSpacing(SECTION_SPACING_PX);
  // Each label goes above its field, which leaves the field the full width of the narrow left-hand
  // column.
  Form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  Form->setLabelAlignment(Qt::AlignLeft);
  Form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  title_input = new QLineEdit;
  title_input->setPlaceholderText(QStringLiteral("e.g. WASH Systems Strengthening 2026"));
  // Its label sits in a two-field row, not a form row, so the name is given here.
  title_input->setAccessibleName(QStringLiteral("Grant call title"));
  title_error = new FieldError(title_input);
  donor_combo = new QComboBox;
  donor_combo->setEditable(true);
  donor_combo->setAccessibleName(QStringLiteral("Donor or funding agency"));
  // Pressing Enter on a typed name would otherwise append it to the drop-down list. The text still
  // counts as the donor, because saving reads currentText and not the selected entry.
  donor_combo->setInsertPolicy(QComboBox::NoInsert);
  // The line edit exists only once the combo box is editable, so setEditable has to come before
  // this.
  donor_combo->lineEdit()->setPlaceholderText(QStringLiteral("e.g. Water Futures Foundation"));
  donor_error = new FieldError(donor_combo);
  title_donor_row = new FieldPairRow(
      FieldColumn{make_field_label(QStringLiteral("Grant call title *")), title_input, {title_error}},
      FieldColumn{make_field_label(QStringLiteral("Donor or funding agency *")), donor_combo, {donor_error}});
  Form->addRow(title_donor_row);

  focus_areas_chip_field = new ChipField(QStringLiteral("Add focus area\u2026"));
  Form->addRow(make_field_label(QStringLiteral("Focus areas")), focus_areas_chip_field);

  max_funding_input = new CurrencyInput;
  // Starts empty because its text depends on the configured currency. apply_currency_label fills
  // it in, and needs the label to exist.
  max_funding_label = make_field_label(QString());
  apply_currency_label();
  auto* Deadline = new DeadlineDateEdit;
  deadline_date_edit = Deadline;
  deadline_date_edit->setCalendarPopup(true);
  // Month names in English whatever the system's language.
  deadline_date_edit->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
  deadline_date_edit->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
  // Qt shows the special value text only while the date equals the minimum, so the sentinel has to
  // be set as both minimum and current date. The popup was switched on above for the same chain of
  // reasons: open_calendar_on_today_when_empty finds no calendar without it.
  deadline_date_edit->setMinimumDate(NO_DEADLINE_DATE());
  deadline_date_edit->setSpecialValueText(QString::fromUtf16(NO_DEADLINE_TEXT));
  deadline_date_edit->setDate(NO_DEADLINE_DATE());
  Deadline->open_calendar_on_today_when_empty();
  deadline_clear_button_ = widgets_common::make_button(QStringLiteral("Clear"), QStringLiteral("ghost"));
  deadline_clear_button_->setToolTip(QStringLiteral("Remove the deadline: the call is open until further notice"));
  deadline_clear_button_->setAccessibleName(QStringLiteral("Clear the deadline"));
  funding_deadline_row = new FieldPairRow(FieldColumn{max_funding_label, max_funding_input, {}},
                                          FieldColumn{make_field_label(QStringLiteral("Deadline")), deadline_date_edit,
                                                      {deadline_clear_button_}});
  Form->addRow(funding_deadline_row);

  required_documents_chip_field = new ChipField(QStringLiteral("Add required document\u2026"));
  Form->addRow(make_field_label(QStringLiteral("Required documents")), required_documents_chip_field);
  Form->addRow(make_field_label(QStringLiteral("SDG alignment")), build_sdg_section());
  Body->addWidget(Holder);
  Body->addStretch(1);
  QWidget::setTabOrder(title_input, donor_combo);
  QWidget::setTabOrder(max_funding_input, deadline_date_edit);
  return Frame;
}

// Uses the configured currency, not the one a loaded amount was written in. With INR configured
// the label reads "Max funding (INR)" even for a call authored in USD; collect_grant_call deals
// with that difference when saving.
void GrantCallForm::apply_currency_label() {
  max_funding_label->setText(QStringLiteral("Max funding (") + locale_.currency_code() + QStringLiteral(")"));
}

QWidget* GrantCallForm::build_sdg_section() {
  auto* Section = new QWidget;
  Section->setObjectName(QStringLiteral("sdgSection"));
  auto* Layout = new QVBoxLayout(Section);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(8);
  auto* Row = new QHBoxLayout;
  sdg_status_label = new QLabel;
  sdg_status_label->setWordWrap(true);
  sdg_status_label->setStyleSheet(muted_small_style());
  sdg_resuggest_button = widgets_common::make_button(QStringLiteral("\u21BA Suggest again"), QStringLiteral("ghost"));
  sdg_resuggest_button->setCursor(Qt::PointingHandCursor);
  sdg_resuggest_button->setToolTip(QStringLiteral("Drop your changes and pick the SDGs from the call's text again"));
  sdg_resuggest_button->hide();
  Row->addWidget(sdg_status_label, 1);
  Row->addWidget(sdg_resuggest_button, 0, Qt::AlignTop);
  Layout->addLayout(Row);
  sdg_picker = new SdgPickerWidget;
  Layout->addWidget(sdg_picker);
  sdg_group_label = new QLabel;
  sdg_group_label->setWordWrap(true);
  sdg_group_label->setTextFormat(Qt::PlainText);
  sdg_group_label->setAccessibleName(QStringLiteral("SDG groups of the selected goals"));
  sdg_group_label->setStyleSheet(QStringLiteral("color:") + c("info") + QStringLiteral("; background-color:") +
                                 c("info_soft") + QStringLiteral("; border-radius:") +
                                 QString::number(stylesheet::RADIUS_INNER) +
                                 QStringLiteral("px; padding:6px 10px; font-size:") + small_px() + QStringLiteral("px;"));
  // Hidden while it has no text, since its padding and background would otherwise show as an empty
  // coloured strip.
  sdg_group_label->hide();
  Layout->addWidget(sdg_group_label);
  Layout->addStretch(1);
  // Runs only after every widget of this section has been created.
  refresh_sdg_status();
  return Section;
}

QFrame* GrantCallForm::build_key_points_panel() {
  auto [Frame, Body, Subtitle] =
      make_section(QStringLiteral("funderTextPanel"), QStringLiteral("Funder's text"),
                   QStringLiteral("Edit freely \u2014 the SDG suggestion and the checklist update as you type."));
  description_text_edit = new QTextEdit;
  // Pasted formatting is dropped on entry. Snapshots and saved records read toPlainText, so
  // styling would look kept on screen and be gone after a reload.
  description_text_edit->setAcceptRichText(false);
  // A plain field: Tab moves on to the next control and never lands in the text.
  description_text_edit->setTabChangesFocus(true);
  description_text_edit->setAccessibleName(QStringLiteral("Description"));
  description_text_edit->setPlaceholderText(QStringLiteral("What the call is for, in the funder's words."));
  description_text_edit->setMinimumHeight(widgets_common::PARAGRAPH_MIN_HEIGHT);
  QLabel* DescriptionCaption = make_field_label(QStringLiteral("Description"));
  DescriptionCaption->setBuddy(description_text_edit);
  Body->addWidget(DescriptionCaption);
  Body->addWidget(description_text_edit, 1);
  Body->addSpacing(4);
  // Created ahead of its caption and hint so that setBuddy has a target. It is set up and added
  // further down, below the description; the two boxes share the spare height equally through
  // their stretch of 1.
  key_points_text_edit = new QTextEdit;
  auto* Group = new QVBoxLayout;
  Group->setSpacing(2);
  QLabel* RequirementsCaption = make_field_label(QStringLiteral("Requirements"));
  RequirementsCaption->setBuddy(key_points_text_edit);
  auto* Hint = new QLabel(QStringLiteral("One requirement per line \u2014 each line becomes a checklist card below."));
  Hint->setWordWrap(true);
  Hint->setStyleSheet(muted_small_style());
  Group->addWidget(RequirementsCaption);
  Group->addWidget(Hint);
  Body->addLayout(Group);
  key_points_text_edit->setAcceptRichText(false);
  key_points_text_edit->setTabChangesFocus(true);
  key_points_text_edit->setAccessibleName(QStringLiteral("Requirements"));
  key_points_text_edit->setPlaceholderText(QStringLiteral("e.g. NGO must be at least 5 years old\nValid 12A and 80G registration"));
  key_points_text_edit->setMinimumHeight(widgets_common::PARAGRAPH_MIN_HEIGHT);
  Body->addWidget(key_points_text_edit, 1);
  return Frame;
}

QFrame* GrantCallForm::build_checklist_section() {
  auto [Frame, Body, Subtitle] = make_section(
      QStringLiteral("checklistSection"), QStringLiteral("Requirements checklist"),
      QStringLiteral("Each requirement is checked against your Profile. Green: you meet it \u00B7 Red: you don't yet "
                     "\u00B7 Grey: we can't tell \u2014 tick it if you meet it."));
  // Kept in a member so the hint can be changed later. make_section returns a label here because
  // the subtitle passed to it is not empty.
  checklist_hint_label = Subtitle;
  auto* Row = new QHBoxLayout;
  Row->setSpacing(6);
  // In an exclusive group, clicking the checked chip does not uncheck it, so once "All" is checked
  // below there is always exactly one active filter.
  filter_button_group_ = new QButtonGroup(this);
  filter_button_group_->setExclusive(true);
  const QString ChipStyle =
      QStringLiteral("QPushButton{background-color:") + c("surface") + QStringLiteral("; color:") + c("text") +
      QStringLiteral("; border:1px solid ") + c("border") + QStringLiteral("; border-radius:") +
      QString::number(FILTER_CHIP_RADIUS_PX) + QStringLiteral("px; padding:4px 12px; font-size:") + small_px() +
      QStringLiteral("px;}QPushButton:hover{background-color:") + c("surface_alt") + QStringLiteral("; border-color:") +
      c("border_strong") + QStringLiteral(";}QPushButton:checked{background-color:") + c("accent_soft") +
      QStringLiteral("; color:") + c("accent") + QStringLiteral("; border-color:") + c("accent") + QStringLiteral(";}");
  QStringList Keys{QStringLiteral("All")};
  Keys += CHECKLIST_CATEGORIES();
  for (const QString& Key : Keys) {
    auto* Chip = new QPushButton(Key);
    Chip->setCheckable(true);
    Chip->setCursor(Qt::PointingHandCursor);
    // The key travels with the chip as a property, so a handler given only the button can find its
    // category. checklist_filter_buttons goes the other way, from key to chip.
    Chip->setProperty("CategoryKey", Key);
    Chip->setStyleSheet(ChipStyle);
    filter_button_group_->addButton(Chip);
    checklist_filter_buttons.insert(Key, Chip);
    Row->addWidget(Chip);
  }
  // The lookup cannot give null, as "All" is the first key inserted by the loop above. Checking a
  // chip in code emits no buttonClicked, so this starts no filtering.
  checklist_filter_buttons.value(QStringLiteral("All"))->setChecked(true);
  Row->addStretch(1);
  checklist_summary_label = new QLabel;
  checklist_summary_label->setFont(FontManager::create_font(QStringLiteral("small"), true));
  checklist_summary_label->setStyleSheet(QStringLiteral("color:") + c("text_muted") + QStringLiteral(";"));
  Row->addWidget(checklist_summary_label);
  Body->addLayout(Row);
  checklist_empty_label =
      new QLabel(QStringLiteral("No requirements yet \u2014 import or paste the donor's call, or type requirements above."));
  checklist_empty_label->setWordWrap(true);
  checklist_empty_label->setAlignment(Qt::AlignCenter);
  checklist_empty_label->setStyleSheet(QStringLiteral("color:") + c("text_muted") + QStringLiteral("; background-color:") +
                                       c("surface_alt") + QStringLiteral("; border:1px dashed ") + c("border_strong") +
                                       QStringLiteral("; border-radius:") + QString::number(stylesheet::RADIUS_CONTROL) +
                                       QStringLiteral("px; padding:24px;"));
  Body->addWidget(checklist_empty_label);
  checklist_card_grid = new CardGrid;
  Body->addWidget(checklist_card_grid);
  return Frame;
}

QFrame* GrantCallForm::build_footer() {
  auto* Footer = new QFrame;
  Footer->setObjectName(QStringLiteral("callIntakeFooter"));
  Footer->setStyleSheet(QStringLiteral("#callIntakeFooter{background-color:") + c("surface") +
                        QStringLiteral("; border-top:1px solid ") + c("border") + QStringLiteral(";}"));
  auto* Row = new QHBoxLayout(Footer);
  Row->setContentsMargins(SECTION_GAP_PX, 12, SECTION_GAP_PX, 12);
  Row->setSpacing(8);
  cancel_button = widgets_common::make_button(QStringLiteral("Cancel"), QStringLiteral("ghost"));
  save_draft_button = widgets_common::make_button(QStringLiteral("Save draft"), QStringLiteral("secondary"));
  // A doubled ampersand shows as a single "&". On its own it would vanish from the caption and
  // mark a keyboard shortcut.
  save_and_use_button = widgets_common::make_button(QStringLiteral("Save && use in proposal \u2192"), QStringLiteral("primary"));
  for (QPushButton* Button : {cancel_button, save_draft_button, save_and_use_button}) Button->setCursor(Qt::PointingHandCursor);
  Row->addWidget(cancel_button);
  Row->addStretch(1);
  Row->addWidget(save_draft_button);
  Row->addWidget(save_and_use_button);
  return Footer;
}

// The widgets are made without a parent and get one as they are added to a layout, scroll area or
// splitter, which then owns them. The footer goes into the outer layout rather than the scrolled
// content, so its buttons stay visible however long the checklist grows.
void GrantCallForm::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  auto* Scroll = new QScrollArea;
  Scroll->setAccessibleName(QStringLiteral("Call Intake"));
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  auto* Content = new QWidget;
  Content->setObjectName(QStringLiteral("callIntakeContent"));
  Content->setStyleSheet(QStringLiteral("#callIntakeContent{background-color:") + c("window") + QStringLiteral(";}"));
  auto* Column = new QVBoxLayout(Content);
  Column->setContentsMargins(SECTION_GAP_PX, SECTION_GAP_PX, SECTION_GAP_PX, SECTION_GAP_PX);
  Column->setSpacing(SECTION_GAP_PX);
  currency_banner = new Banner(Content, QString(), QStringLiteral("info"), QString(), true);
  currency_banner->hide();
  Column->addWidget(currency_banner);
  Column->addWidget(build_import_toolbar());
  Column->addWidget(build_form_splitter(), 1);
  Column->addWidget(build_checklist_section());
  Scroll->setWidget(Content);
  Layout->addWidget(Scroll, 1);
  Layout->addWidget(build_footer());
}

void GrantCallForm::connect_signals() {
  qz::connect(import_file_button, &QPushButton::clicked, this, [this] { on_import_clicked(); });
  qz::connect(paste_button, &QPushButton::clicked, this, [this] { on_paste_clicked(); });
  qz::connect(reextract_button, &QPushButton::clicked, this, [this] { on_reextract_clicked(); });
  // The two text boxes have no direct link to recompute_dirty: comparing whole texts on each
  // keystroke is left to the timer. The dirty flag can therefore lag behind typing, which is why
  // has_unsaved_changes compares afresh.
  qz::connect(key_points_text_edit, &QTextEdit::textChanged, this, [this] { schedule_checklist_refresh(); });
  qz::connect(description_text_edit, &QTextEdit::textChanged, this, [this] { schedule_checklist_refresh(); });
  // Slots of one signal run in the order they were connected. The dirty check comes third so that
  // it already sees any SDGs the suggestion has just changed.
  qz::connect(key_points_timer_, &QTimer::timeout, this, [this] { refresh_checklist(); });
  qz::connect(key_points_timer_, &QTimer::timeout, this, [this] { refresh_sdg_suggestion(); });
  qz::connect(key_points_timer_, &QTimer::timeout, this, [this] { recompute_dirty(); });
  qz::connect(focus_areas_chip_field, &ChipField::ValuesChanged, this, [this] { schedule_checklist_refresh(); });
  qz::connect(sdg_picker, &SdgPickerWidget::ValuesChanged, this, [this] { on_sdg_values_changed(); });
  qz::connect(sdg_resuggest_button, &QPushButton::clicked, this, [this] { on_sdg_resuggest_clicked(); });
  // Listens for clicks and not for toggles, so one change of filter calls the handler once, though
  // two chips change state.
  qz::connect(filter_button_group_, &QButtonGroup::buttonClicked, this,
              [this](QAbstractButton* Button) { on_filter_changed(Button); });
  qz::connect(cancel_button, &QPushButton::clicked, this, [this] { on_cancel_clicked(); });
  qz::connect(save_draft_button, &QPushButton::clicked, this, [this] { on_save_draft_clicked(); });
  qz::connect(save_and_use_button, &QPushButton::clicked, this, [this] { on_save_and_use_clicked(); });
  qz::connect(title_input, &QLineEdit::textChanged, this, [this](const QString& Text) { on_title_text_changed(Text); });
  qz::connect(donor_combo, &QComboBox::currentTextChanged, this, [this] { recompute_dirty(); });
  qz::connect(focus_areas_chip_field, &ChipField::ValuesChanged, this, [this] { recompute_dirty(); });
  qz::connect(required_documents_chip_field, &ChipField::ValuesChanged, this, [this] { recompute_dirty(); });
  qz::connect(max_funding_input, &CurrencyInput::AmountChanged, this, [this] { recompute_dirty(); });
  qz::connect(deadline_date_edit, &QDateEdit::dateChanged, this, [this] { recompute_dirty(); });
  // The date is connected twice, here for the checklist and above for the dirty flag. The focus
  // areas are treated the same way.
  qz::connect(deadline_date_edit, &QDateEdit::dateChanged, this, [this] { schedule_checklist_refresh(); });
  qz::connect(deadline_clear_button_, &QPushButton::clicked, this, [this] { set_deadline(std::nullopt); });
  // The locale service is shared and not owned by the form. Passing this as context ends the
  // connection when the form is destroyed, so a later currency change does not call into a dead
  // object.
  qz::connect(&locale_, &LocaleService::CurrencyChanged, this, [this] { on_currency_changed(); });
}

// ---- deadline ----

bool GrantCallForm::has_deadline() const { return deadline_date_edit->date() != NO_DEADLINE_DATE(); }

// Callers get an empty optional instead of the sentinel, which keeps 1 January 2000 out of
// snapshots and saved records.
std::optional<QDate> GrantCallForm::deadline() const {
  if (!has_deadline()) return std::nullopt;
  return deadline_date_edit->date();
}

// An empty optional, an invalid date and a date up to the sentinel all end as "no deadline". For
// example, 31 December 1999 clears the field, while 2 January 2000 is kept.
void GrantCallForm::set_deadline(const std::optional<QDate>& Date) {
  deadline_date_edit->setDate(Date && Date->isValid() && *Date > NO_DEADLINE_DATE() ? *Date : NO_DEADLINE_DATE());
}

// ---- lifecycle ----

QString GrantCallForm::tab_title() const {
  const QString Title = text::strip(title_input->text());
  return Title.isEmpty() ? QString::fromUtf16(UNTITLED_CALL_LABEL) : Title;
}

// Compares now rather than trusting the stored flag, as text typed within the debounce time has
// not reached it yet. That is why this is not const, and it may emit DirtyChanged. While a load or
// reset is running, it returns the flag as it stood.
bool GrantCallForm::has_unsaved_changes() {
  recompute_dirty();
  return is_dirty_;
}

// Setting the title in code comes through here too, so TitleChanged is also sent during a load or
// reset, while recompute_dirty holds back. A title of spaces counts as untitled.
void GrantCallForm::on_title_text_changed(const QString& Text) {
  const QString Title = text::strip(Text);
  Q_EMIT TitleChanged(Title.isEmpty() ? QString::fromUtf16(UNTITLED_CALL_LABEL) : Title);
  recompute_dirty();
}

// Captures what counts as an edit. The arguments are matched by position and many share a type, so
// swapping two, say title and donor, would still compile. Funding is taken both as text and as
// amount, because text that yields no amount must count as well. A deadline of 31 March 2026
// becomes "2026-03-31" and none becomes an empty string. The organization and the authored
// currency are left out, so a change in those alone is no edit.
Snapshot GrantCallForm::snapshot() const {
  // Sorted so that two equal sets of ticks compare as equal lists, whatever order they were ticked
  // in.
  QStringList Confirmed(confirmed_keys_.begin(), confirmed_keys_.end());
  std::sort(Confirmed.begin(), Confirmed.end());
  const std::optional<QDate> Deadline = deadline();
  return Snapshot(text::strip(title_input->text()),
                  text::strip(donor_combo->currentText()),
                  focus_areas_chip_field->values(),
                  max_funding_input->display_text(),
                  max_funding_input->amount(),
                  Deadline ? Deadline->toString(Qt::ISODate) : QString(),
                  required_documents_chip_field->values(),
                  key_points_text_edit->toPlainText(),
                  Confirmed,
                  description_text_edit->toPlainText(),
                  sdg_picker->values(),
                  is_sdg_selection_manual_);
}

// Declares the present content to be the unchanged state. DirtyChanged goes out only if the form
// was dirty before.
void GrantCallForm::reset_baseline() {
  baseline_snapshot_ = snapshot();
  set_dirty(false);
}

// Does nothing during a load or reset, when half the fields still hold the previous call, nor
// during destruction. Without a baseline the form counts as changed. Undoing an edit by hand makes
// it unchanged again, since contents are compared and edits are not counted.
void GrantCallForm::recompute_dirty() {
  if (is_loading_ || is_destroyed_) return;
  set_dirty(!baseline_snapshot_ || snapshot() != *baseline_snapshot_);
}

void GrantCallForm::set_dirty(bool Dirty) {
  // The flag is recomputed on nearly every edit, so listeners are told only when it really flips.
  if (Dirty == is_dirty_) return;
  is_dirty_ = Dirty;
  Q_EMIT DirtyChanged(Dirty);
}

// Fills the form from a stored call in two stages: first the fields, with is_loading_ raised, then
// everything derived from them. The catch block lowers the flag before passing the exception on,
// since dirty tracking would otherwise stay off for the rest of the form's life.
void GrantCallForm::load(const GrantCall& Record) {
  is_loading_ = true;
  try {
    current_grant_call_id_ = Record.Id;
    // A record without an organization keeps the one the form already has.
    if (!Record.OrganizationId.isEmpty()) organization_id_ = Record.OrganizationId;
    title_input->setText(Record.Title);
    // setText leaves the cursor at the end, which would scroll a long title so that its beginning
    // is out of view.
    title_input->setCursorPosition(0);
    donor_combo->setCurrentText(Record.DonorName);
    focus_areas_chip_field->set_values(Record.FocusAreas);
    // The parsed amount wins. The free text is used only when there is none, so a wording such as
    // "up to half the project cost" survives a load and save.
    if (Record.MaxFundingAmount)
      max_funding_input->set_amount(Record.MaxFundingAmount);
    else
      max_funding_input->set_text_value(Record.MaxFunding);
    // A call stored without a currency code is taken to be in the configured one.
    // collect_grant_call leaves the code empty whenever there is no amount, so this is an ordinary
    // case.
    authored_currency_code_ = Record.MaxFundingCurrency.isEmpty() ? locale_.currency_code() : Record.MaxFundingCurrency;
    // A call without a deadline shows none, never a date it was not given.
    set_deadline(Record.Deadline);
    required_documents_chip_field->set_values(Record.RequiredDocuments);
    // Only the ticks are read back from the stored checklist, and they are matched by the text's
    // key rather than by position, so they do not depend on the order of the lines. The ticks of
    // the previous call have to go first.
    confirmed_keys_.clear();
    for (const json_text::Json& Entry : Record.Checklist) {
      if (!Entry.is_object()) continue;
      const auto Confirmed = Entry.find("IsConfirmed");
      // Checking the type before get matters, because reading a string or number as a boolean
      // throws and would abort the load. An entry with "IsConfirmed": true is kept; one with
      // false, with "yes" or without the field is passed over.
      if (Confirmed == Entry.end() || !Confirmed->is_boolean() || !Confirmed->get<bool>()) continue;
      const auto TextValue = Entry.find("Text");
      const QString Text = TextValue != Entry.end() && TextValue->is_string()
                               ? QString::fromStdString(TextValue->get<std::string>())
                               : QString();
      confirmed_keys_.insert(eligibility_check::checklist_key(Text));
    }
    key_points_text_edit->setPlainText(Record.KeyPoints);
    description_text_edit->setPlainText(Record.Description);
    is_sdg_selection_manual_ = Record.IsSdgSelectionManual;
    sdg_picker->set_values(Record.Sdgs);
    import_status_label->setText(QStringLiteral("Saved call \u2014 import or paste a document to re-extract its fields."));
  } catch (...) {
    is_loading_ = false;
    throw;
  }
  is_loading_ = false;
  load_ngo_profile();
  refresh_checklist();
  // Suggests goals only for a call that has none and whose selection was never made by hand.
  // Somebody who deliberately removed every goal has an empty list with the manual flag set, and
  // keeps it empty.
  if (Record.Sdgs.isEmpty() && !Record.IsSdgSelectionManual) refresh_sdg_suggestion();
  refresh_sdg_status();
  refresh_currency_banner();
  // Comes after the suggestion and the refreshes, so a freshly opened call is not shown as changed
  // because of goals the form picked itself.
  reset_baseline();
  Q_EMIT TitleChanged(tab_title());
}

// Returns the form to a new, empty call. The flag and the catch block work as in load; the state
// outside the widgets is cleared after the fields and before the refreshes.
void GrantCallForm::reset_form() {
  is_loading_ = true;
  try {
    title_input->clear();
    donor_combo->setCurrentText(QString());
    focus_areas_chip_field->set_values({});
    max_funding_input->clear_value();
    set_deadline(std::nullopt);
    required_documents_chip_field->set_values({});
    key_points_text_edit->clear();
    description_text_edit->clear();
    is_sdg_selection_manual_ = false;
    sdg_picker->set_values({});
    import_status_label->setText(QStringLiteral("No file imported yet \u2014 fully offline extraction."));
    // Removes any outline or tooltip these fields were given after they were built. build_ui sets
    // neither on them, so empty strings bring back the first look.
    for (QWidget* Widget : std::initializer_list<QWidget*>{title_input, donor_combo, max_funding_input,
                                                           deadline_date_edit, key_points_text_edit,
                                                           description_text_edit}) {
      Widget->setStyleSheet(QString());
      Widget->setToolTip(QString());
    }
  } catch (...) {
    is_loading_ = false;
    throw;
  }
  is_loading_ = false;
  last_raw_text_.reset();
  imported_file_name_.reset();
  confirmed_keys_.clear();
  // Forgetting the id is what makes this a new call: kept, it would go out with the next save and
  // point at the call loaded before.
  current_grant_call_id_.reset();
  authored_currency_code_ = locale_.currency_code();
  refresh_currency_banner();
  refresh_checklist();
  refresh_sdg_status();
  reset_baseline();
  Q_EMIT TitleChanged(tab_title());
}

// Asks before clearing when the title, requirements or description hold anything but white space;
// otherwise it resets straight away.
void GrantCallForm::on_cancel_clicked() {
  const bool HasContent = !text::strip(title_input->text()).isEmpty() ||
                          !text::strip(key_points_text_edit->toPlainText()).isEmpty() ||
                          !text::strip(description_text_edit->toPlainText()).isEmpty();
  if (HasContent) {
    // The question can run its own event loop, during which the form may be deleted. The guarded
    // pointer turns null in that case, and no member may be touched afterwards.
    QPointer<GrantCallForm> Self(this);
    const auto Answer = prompter::current().question(this, QStringLiteral("Discard Changes?"),
                                                     QStringLiteral("Discard all unsaved changes on this grant call?"),
                                                     QMessageBox::Yes | QMessageBox::No);
    // Self is tested first, as reading is_destroyed_ needs a live object. That flag covers the
    // stretch inside the destructor before the pointer is cleared. Closing the box without
    // choosing Yes keeps the content.
    if (!Self || Self->is_destroyed_ || Answer != QMessageBox::Yes) return;
  }
  reset_form();
}

// Builds the record from the widgets without checking or changing anything; save does the
// validation. The id is empty for a call that has not been stored yet.
GrantCall GrantCallForm::collect_grant_call(const QString& Status) const {
  GrantCall Call;
  Call.Id = current_grant_call_id_;
  Call.Title = text::strip(title_input->text());
  Call.DonorName = text::strip(donor_combo->currentText());
  Call.FocusAreas = focus_areas_chip_field->values();
  Call.MaxFundingAmount = max_funding_input->amount();
  Call.MaxFunding = max_funding_input->display_text();
  // An amount written in another currency than the configured one is never printed with the
  // configured symbol: its own code goes in front of the bare number.
  if (Call.MaxFundingAmount && !authored_currency_code_.isEmpty() && authored_currency_code_ != locale_.currency_code())
    Call.MaxFunding = authored_currency_code_ + QStringLiteral(" ") + locale_.format_amount_for_editing(*Call.MaxFundingAmount);
  // A code is stored only next to an amount. With INR configured and an amount of 50000 authored
  // in USD, the code is "USD" and the display text starts with "USD " instead of the INR symbol;
  // with free text only, the code stays empty.
  Call.MaxFundingCurrency = Call.MaxFundingAmount ? authored_currency_code_ : QString();
  Call.Deadline = deadline();
  Call.RequiredDocuments = required_documents_chip_field->values();
  Call.Description = description_text_edit->toPlainText();
  Call.KeyPoints = key_points_text_edit->toPlainText();
  Call.Sdgs = sdg_picker->values();
  Call.IsSdgSelectionManual = is_sdg_selection_manual_;
  // This is the list as of the last refresh, not one read from the text box now, so save has to
  // run a waiting refresh before calling this.
  Call.Checklist = checklist_items_;
  Call.Status = Status;
  Call.OrganizationId = organization_id_;
  return Call;
}

// Brings the derived data up to date, validates, then writes. A draft needs only a title, while
// the status "saved" needs a donor too. Returns false when a field is missing, with the message
// shown beside it. A failure of the store leaves as an exception, which save_from_footer turns
// into a warning.
bool GrantCallForm::save(const QString& Status, bool ShowToast) {
  // A refresh still waiting on the debounce would leave the stored checklist one edit behind.
  if (key_points_timer_->isActive()) {
    // Stopped first so that the same refreshes do not run a second time shortly after the save.
    key_points_timer_->stop();
    refresh_checklist();
    refresh_sdg_suggestion();
  }
  title_error->clear_error();
  donor_error->clear_error();
  // Both fields are checked before returning, so that two gaps are reported in one go. Spaces
  // alone count as missing.
  const bool TitleMissing = text::strip(title_input->text()).isEmpty();
  const bool DonorMissing = Status == u"saved" && text::strip(donor_combo->currentText()).isEmpty();
  if (DonorMissing) donor_error->show_for(QStringLiteral("Name the donor this call comes from."), !TitleMissing);
  if (TitleMissing) title_error->show_for(QStringLiteral("Give this call a title so you can find it later."));
  if (TitleMissing || DonorMissing) return false;
  // A database another program holds is waited for a moment only: the window keeps answering.
  const GrantCall Call = collect_grant_call(Status);
  // The returned id is kept so that the next save refers to the same call. If the store throws,
  // neither the id nor the baseline changes, and the edits still count as unsaved.
  current_grant_call_id_ = store_failure::briefly([&] { return repository_->save(Call); });
  refresh_donor_suggestions();
  // Moved ahead of the Saved signal, so a listener that asks about unsaved changes already gets no
  // for an answer.
  reset_baseline();
  Q_EMIT Saved(int(*current_grant_call_id_));
  if (ShowToast)
    feedback::show_toast(this, Status == u"draft" ? QStringLiteral("Saved as draft.") : QStringLiteral("Saved."),
                         QStringLiteral("success"));
  return true;
}

// The entry point for the footer buttons: exceptions derived from std::exception are logged, shown
// to the user and reported as false, so a click handler sees a single kind of failure. The fields
// are left as they were.
bool GrantCallForm::save_from_footer(const QString& Status, bool ShowToast) {
  try {
    return save(Status, ShowToast);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("Saving a grant call failed"), Error);
    prompter::current().warning(this, QStringLiteral("Save"), store_failure_text(Error));
    return false;
  }
}

// Names the call by its tab title, so the message matches what the user sees on the tab, and
// passes the database path along for the wording.
QString GrantCallForm::store_failure_text(const std::exception& Error) const {
  return store_failure::message(QStringLiteral("Couldn't save \u201C") + tab_title() + QStringLiteral("\u201D in"), Error,
                                QStringLiteral("What you entered is still here; save again once that is done."),
                                repository_->DbPath);
}

void GrantCallForm::on_save_draft_clicked() { save_from_footer(QStringLiteral("draft"), true); }

// Saves as "saved", which also demands a donor, and without a toast. The request to use the call
// goes out only after the write has succeeded.
void GrantCallForm::on_save_and_use_clicked() {
  QPointer<GrantCallForm> Self(this);
  // Self is tested after the save because a listener of Saved, or the event loop of the warning
  // box, may have deleted the form. The id can be dereferenced here, since a save that returns
  // true has just set it.
  if (save_from_footer(QStringLiteral("saved"), false) && Self) Q_EMIT UseInProposalRequested(int(*current_grant_call_id_));
}

}  // namespace qz
