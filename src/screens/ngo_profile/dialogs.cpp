/*
 * Provides the common frame of the profile card editors, the small widgets their forms are put
 * together from, and the lookup that turns a CardDialog kind into a dialog. A caller asks
 * make_card_dialog() for an editor; Save runs validate() and closes the dialog only when nothing
 * objects, after which card_dialog_values() reads the result. Two pieces of state outlive the
 * dialogs: the replaceable clock behind today() and the table of registered factories, which is
 * consulted before the built-in one. Date fields start from that clock when a profile has no date,
 * so replacing it changes what newly built editors show.
 */
#include "screens/ngo_profile/dialogs.h"

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "models/ngo_profile.h"
#include "screens/ngo_profile/dialogs_ai_preferences.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/choice_field.h"
#include "widgets/prompter.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace qz {

BaseCardDialog::BaseCardDialog(const QString& Title, const QString& UsedInText, QWidget* Parent) : QDialog(Parent) {
  using namespace ngo_profile_dialogs::detail;
  setWindowTitle(Title);
  setMinimumWidth(520);
  resize(560, 640);
  auto* Root = new QVBoxLayout(this);
  Root->addWidget(heading_label(Title));
  auto* Scroll = new QScrollArea();
  // Lets the page follow the width of the viewport and fill its height; without this the page
  // would keep its own size and the stretch below the form would have no spare height to take.
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  // The form wraps and shares out its width; it never scrolls sideways.
  Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* Page = new QWidget();
  page_layout_ = new QVBoxLayout(Page);
  page_layout_->setContentsMargins(0, 0, 0, 0);
  page_layout_->setSpacing(0);
  auto* Form = new QWidget();
  form_layout = new QVBoxLayout(Form);
  form_layout->setSpacing(10);
  // The form must stay item 0 of page_layout_ and the stretch item 1, because
  // give_spare_height_to_form() addresses both by index.
  page_layout_->addWidget(Form);
  // The height the form has no use for stays below it: captions, rows and one-line fields keep
  // their natural height at the top instead of being spread over the dialog.
  page_layout_->addStretch(1);
  Scroll->setWidget(Page);
  Root->addWidget(Scroll, 1);
  if (!UsedInText.isEmpty()) {
    Root->addWidget(used_in_note(UsedInText));
  }
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  cancel_button = widgets_common::make_button(QStringLiteral("✖ Cancel"), QStringLiteral("ghost"));
  save_button = widgets_common::make_button(QStringLiteral("💾 Save"), QStringLiteral("primary"));
  Buttons->addWidget(cancel_button);
  Buttons->addWidget(save_button);
  Root->addLayout(Buttons);
  qz::connect(cancel_button, &QPushButton::clicked, this, [this] { reject(); }, QStringLiteral("BaseCardDialog.cancel"));
  // Save does not accept directly: on_save_clicked() stands between, so a subclass blocks closing
  // by overriding validate().
  qz::connect(save_button, &QPushButton::clicked, this, [this] { on_save_clicked(); },
              QStringLiteral("BaseCardDialog.save"));
}

// Both lines start empty and stacked; resizeEvent() calls rearrange() when the row has to change
// between one line and two.
WrappingRowWidget::WrappingRowWidget(QWidget* Parent) : QWidget(Parent) {
  auto* Lines = new QVBoxLayout(this);
  Lines->setContentsMargins(0, 0, 0, 0);
  Lines->setSpacing(4);
  // The row's narrowest is its wrapped form (minimumSizeHint), not one line of everything.
  Lines->setSizeConstraint(QLayout::SetNoConstraint);
  first_line_ = new QHBoxLayout();
  second_line_ = new QHBoxLayout();
  Lines->addLayout(first_line_);
  Lines->addLayout(second_line_);
}

void WrappingRowWidget::resizeEvent(QResizeEvent* Event) {
  guarded(QStringLiteral("wrapping row resize"), [&] {
    QWidget::resizeEvent(Event);
    const bool Wrapped = width() < one_line_width();
    // Rearranges only when the state flips. With a one-line width of 400, shrinking from 410 to
    // 390 wraps once, 380 changes nothing, and exactly 400 still counts as one line.
    if (Wrapped == is_wrapped_) return;
    // Stored before rearrange(), so that a resize set off by moving the widgets finds the new
    // state and returns instead of rearranging again.
    is_wrapped_ = Wrapped;
    rearrange(Wrapped);
  });
}

void BaseCardDialog::keyPressEvent(QKeyEvent* Event) {
  guarded(QStringLiteral("BaseCardDialog.keyPressEvent"), [&] {
    // The Enter key of the number pad arrives with KeypadModifier, so both forms are caught. Enter
    // with Ctrl, Shift or Alt goes on to QDialog, as do other keys such as Escape.
    if (Event->modifiers() == Qt::NoModifier || Event->modifiers() == Qt::KeypadModifier) {
      if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        if (auto* Focused = qobject_cast<QPushButton*>(focusWidget())) Focused->click();
        // Accepted even when no button has focus: passing the key on would let QDialog press its
        // default button and close the form while someone is typing.
        Event->accept();
        return;
      }
    }
    QDialog::keyPressEvent(Event);
  });
}

// Swaps the stretch factors set up by the constructor: the form (item 0) now takes the spare
// height and the empty item below it (item 1) takes none. It has a visible effect only if
// something inside the form can grow.
void BaseCardDialog::give_spare_height_to_form() {
  page_layout_->setStretch(0, 1);
  page_layout_->setStretch(1, 0);
}

void BaseCardDialog::on_save_clicked() {
  // validate() is const and runs on each click, so it should judge the fields as they stand at
  // that moment. After a warning the entries are untouched and Save can be pressed again.
  const std::optional<QString> Message = validate();
  if (Message && !Message->isEmpty()) {
    prompter::current().warning(this, QStringLiteral("Check your entries"), *Message);
    return;
  }
  accept();
}

}  // namespace qz

namespace qz::ngo_profile_dialogs {

namespace detail {

QDateEdit* make_date_edit(const QDate& Shown) {
  auto* Edit = new QDateEdit();
  // The month abbreviation reads the same on every system.
  Edit->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
  // Needed before on_date_touched() is used on the field: QDateEdit hands out a calendar widget
  // only while its calendar popup is enabled.
  Edit->setCalendarPopup(true);
  Edit->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
  // Set before a caller can connect anything, so the initial date is not reported as a change. 5
  // March 2024 shows as "05 Mar 2024".
  Edit->setDate(Shown);
  return Edit;
}

// Listens to two signals because dateChanged stays silent when the picked day equals the one
// shown. If a missing date is displayed as today and the user clicks today in the calendar, only
// clicked reports it. Picking a different day can fire both, so Mark must tolerate being called
// more than once. The connections end when Context is destroyed.
void on_date_touched(QDateEdit* Edit, QObject* Context, std::function<void()> Mark) {
  qz::connect(Edit, &QDateEdit::dateChanged, Context, [Mark] { Mark(); }, QStringLiteral("date.changed"));
  if (QCalendarWidget* Calendar = Edit->calendarWidget()) {
    qz::connect(Calendar, &QCalendarWidget::clicked, Context, [Mark] { Mark(); }, QStringLiteral("date.picked"));
  }
}

QLineEdit* line_edit(const QString& Text, const QString& Placeholder) {
  auto* Edit = new QLineEdit(Text);
  if (!Placeholder.isEmpty()) Edit->setPlaceholderText(Placeholder);
  // A new QLineEdit puts its cursor at the end of the text; moving it to the start makes a text
  // longer than the field show its beginning.
  Edit->setCursorPosition(0);
  return Edit;
}

namespace {

// The width Edit needs to show its placeholder whole: the text's advance in the field's font, the
// margins QLineEdit keeps on each side of its text line, and the frame, padding and border its
// style draws around it.
int placeholder_width(const QLineEdit& Edit) {
  constexpr int LINE_MARGIN_PX = 2;  // QLineEdit's own margin on either side of its text line
  const QMargins Text = Edit.textMargins();
  // Rounded up so that a fractional advance is not cut off: 120.3 becomes 121.
  const int Advance = int(std::ceil(QFontMetricsF(Edit.font()).horizontalAdvance(Edit.placeholderText())));
  QStyleOptionFrame Option;
  // The option is filled the way QLineEdit describes itself to its style, so the style adds the
  // same frame and padding here as when it draws the field.
  Option.initFrom(&Edit);
  Option.rect = Edit.contentsRect();
  Option.lineWidth = Edit.hasFrame() ? Edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, &Edit) : 0;
  Option.midLineWidth = 0;
  Option.state |= QStyle::State_Sunken;
  Option.features = QStyleOptionFrame::None;
  // An advance of 121 without text margins gives 121 + 2 * 2 = 125 before the style adds its own
  // share.
  const QSize Contents(Advance + 2 * LINE_MARGIN_PX + Text.left() + Text.right(), Edit.fontMetrics().height());
  return Edit.style()->sizeFromContents(QStyle::CT_LineEdit, &Option, Contents, &Edit).width();
}

// Fits its field again whenever the field takes its style or a new font.
class PlaceholderFit : public QObject {
 public:
  // The field is the parent, so this object lives exactly as long as the field it points to and
  // needs no other owner. It fits once immediately, then again on the watched events.
  PlaceholderFit(QLineEdit* Edit, int Width) : QObject(Edit), edit_(Edit), width_(Width) {
    Edit->installEventFilter(this);
    fit();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type Kind = Event->type();
    if (Watched == edit_ && (Kind == QEvent::Polish || Kind == QEvent::FontChange || Kind == QEvent::StyleChange))
      guarded(QStringLiteral("fitting a field to its placeholder"), [this] { fit(); });
    // Only observes: returning false lets the field handle the event itself.
    return false;
  }

 private:
  void fit() {
    // Width is a lower limit. With 200 asked for, a placeholder needing 160 leaves the field at
    // 200, while one needing 230 widens it to 230.
    const int Wanted = std::max(width_, placeholder_width(*edit_));
    // Skips the call when both limits already match, which spares the layout needless work on
    // repeated events.
    if (edit_->minimumWidth() != Wanted || edit_->maximumWidth() != Wanted) edit_->setFixedWidth(Wanted);
  }

  QLineEdit* edit_;
  int width_;
};

}  // namespace

// Set the placeholder before calling this: a later change of the text is not among the watched
// events and would not refit the field. The new object is owned by Edit.
void fit_width_to_placeholder(QLineEdit* Edit, int Width) { new PlaceholderFit(Edit, Width); }

QString small_px() { return QString::number(font_manager::FONTS().at(QStringLiteral("small"))); }

QLabel* heading_label(const QString& Text) {
  auto* Heading = new QLabel(Text);
  // Plain text keeps characters such as "<" in a title from being read as markup, which QLabel
  // would otherwise detect by itself.
  Heading->setTextFormat(Qt::PlainText);
  Heading->setStyleSheet(QStringLiteral("font-size:") + QString::number(font_manager::FONTS().at(QStringLiteral("medium"))) +
                         QStringLiteral("px; font-weight:600;"));
  return Heading;
}

QLabel* used_in_note(const QString& UsedInText) {
  auto* Note = new QLabel(QStringLiteral("✨ used in: ") + UsedInText);
  Note->setObjectName(QStringLiteral("UsedInNote"));
  Note->setTextFormat(Qt::PlainText);
  Note->setWordWrap(true);
  Note->setStyleSheet(QStringLiteral("color:") + colour("accent_alt") + QStringLiteral("; font-size:") + small_px() +
                      QStringLiteral("px; margin-top:6px;"));
  return Note;
}

QLabel* small_caption(const QString& Text) {
  auto* Caption = new QLabel(Text);
  Caption->setTextFormat(Qt::PlainText);
  Caption->setWordWrap(true);
  Caption->setStyleSheet(QStringLiteral("color:") + palette_colour("muted") + QStringLiteral("; font-size:") + small_px() +
                         QStringLiteral("px;"));
  return Caption;
}
// Tokens here come from the theme's table, while palette_colour() looks in the palette of the
// common widgets; the two sets of keys are separate lookups.
QString colour(const char* Token) { return theme::COLORS().at(QString::fromLatin1(Token)); }
QString palette_colour(const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); }

QString file_name_of(const QString& Path) {
  // "docs/a.pdf" has its last slash at 4, so the result starts at 5: "a.pdf". A path without a
  // slash comes back whole, one ending in a slash gives an empty name, and a backslash is not a
  // separator.
  const qsizetype Slash = Path.lastIndexOf(u'/');
  return Slash < 0 ? Path : Path.mid(Slash + 1);
}

}  // namespace detail

// An invalid date stays invalid, since its parts are all zero and make no valid date.
QDate qdate_to_date(const QDate& QDateValue) { return QDate(QDateValue.year(), QDateValue.month(), QDateValue.day()); }

QDate date_to_qdate(const std::optional<QDate>& DateValue) {
  // An invalid date is treated like a missing one. The returned date does not reveal which case
  // applied, so a caller that must keep "no date" has to track that separately.
  if (DateValue && DateValue->isValid()) return *DateValue;
  return today();
}

QWidget* wrap_layout(QLayout* Layout) {
  auto* Widget = new QWidget();
  // The new widget takes ownership of the layout and becomes the parent of the widgets in it, so
  // Layout must not already be installed on another widget.
  Widget->setLayout(Layout);
  return Widget;
}

QWidget* table_with_button(QWidget* Table, QPushButton* Button) {
  auto* Box = new QWidget();
  auto* Layout = new QVBoxLayout(Box);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(Table);
  Layout->addWidget(Button);
  return Box;
}

// The new box takes Widget over as its child. An accessible name the field already has is kept,
// and a blank caption sets none.
QWidget* labeled(const QString& LabelText, QWidget* Widget) {
  auto* Box = new QWidget();
  auto* Layout = new QVBoxLayout(Box);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(2);
  auto* Caption = new QLabel(LabelText);
  Caption->setTextFormat(Qt::PlainText);
  Caption->setStyleSheet(QStringLiteral("color:") + detail::palette_colour("muted") + QStringLiteral("; font-size:") +
                         detail::small_px() + QStringLiteral("px;"));
  // The caption stays one line high right above its field, and a box around a field that
  // cannot grow never grows either: the height a form has to spare goes elsewhere instead of
  // opening a gap between a caption and its field.
  Caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  Layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  Layout->addWidget(Caption);
  Layout->addWidget(Widget);
  // The caption sits above the field, not in a form row: the field is named after it here.
  if (Widget->accessibleName().isEmpty() && !text::strip(LabelText).isEmpty()) Widget->setAccessibleName(text::strip(LabelText));
  return Box;
}

const QHash<QString, QString>& OPTION_LABELS() {
  // The keys are the option values themselves, including the trailing space; a value without it
  // would not find its label.
  static const QHash<QString, QString> Labels = {{QStringLiteral("- "), QStringLiteral("-  dash")},
                                                 {QStringLiteral("• "), QStringLiteral("•  bullet")},
                                                 {QStringLiteral("1. "), QStringLiteral("1.  numbered")}};
  return Labels;
}

ChoiceField* choice(const QStringList& Options, const QString& Current) {
  return choice_field::make_choice_field(Options, Current, OPTION_LABELS());
}

namespace {

// Kept inside a function so that it is created on first use, whatever the order in which other
// static objects start up. An empty function means the system clock.
std::function<QDate()>& clock() {
  static std::function<QDate()> Clock;
  return Clock;
}

// Holds only the factories put in by register_card_dialog(); the built-in ones stay in their own
// constant table and so can always come back.
std::map<CardDialog, CardDialogFactory>& factories() {
  static std::map<CardDialog, CardDialogFactory> Factories;
  return Factories;
}

template <class Dialog>
CardDialogFactory builtin() {
  // An editor used here needs a constructor taking the profile and the parent widget, in that
  // order.
  return [](const NGOProfile& Profile, QWidget* Parent) { return std::make_unique<Dialog>(Profile, Parent); };
}

const std::map<CardDialog, CardDialogFactory>& builtin_factories() {
  // A new CardDialog value needs an entry here as well as a case in dialog_class_name(); without
  // the entry, has_card_dialog() is false for it unless a factory is registered.
  static const std::map<CardDialog, CardDialogFactory> Factories = {
      {CardDialog::FocusSdgs, builtin<FocusSdgsDialog>()},
      {CardDialog::LegalCompliance, builtin<LegalComplianceDialog>()},
      {CardDialog::ContactIdentity, builtin<ContactIdentityDialog>()},
      {CardDialog::Geography, builtin<GeographyDialog>()},
      {CardDialog::Team, builtin<TeamDialog>()},
      {CardDialog::Financials, builtin<FinancialsDialog>()},
      {CardDialog::ImpactStories, builtin<ImpactStoriesDialog>()},
      {CardDialog::Gallery, builtin<GalleryDialog>()},
      {CardDialog::CoverPage, builtin<CoverPageDialog>()},
      {CardDialog::HistoryApproach, builtin<HistoryApproachDialog>()},
      {CardDialog::Recognition, builtin<RecognitionDialog>()},
      {CardDialog::AIPreferences, builtin<AIPreferencesDialog>()},
  };
  return Factories;
}

const CardDialogFactory* factory_of(CardDialog Kind) {
  // Registered factories win over built-in ones. The returned pointer refers into the map, so use
  // it at once: erasing that kind's registration would leave it dangling.
  if (const auto Found = factories().find(Kind); Found != factories().end()) return &Found->second;
  if (const auto Found = builtin_factories().find(Kind); Found != builtin_factories().end()) return &Found->second;
  return nullptr;
}

}  // namespace

QDate today() { return clock() ? clock()() : QDate::currentDate(); }
void set_clock(std::function<QDate()> Clock) { clock() = std::move(Clock); }

QString dialog_class_name(CardDialog Kind) {
  switch (Kind) {
    case CardDialog::FocusSdgs: return QStringLiteral("FocusSdgsDialog");
    case CardDialog::LegalCompliance: return QStringLiteral("LegalComplianceDialog");
    case CardDialog::ContactIdentity: return QStringLiteral("ContactIdentityDialog");
    case CardDialog::Geography: return QStringLiteral("GeographyDialog");
    case CardDialog::Team: return QStringLiteral("TeamDialog");
    case CardDialog::Financials: return QStringLiteral("FinancialsDialog");
    case CardDialog::ImpactStories: return QStringLiteral("ImpactStoriesDialog");
    case CardDialog::Gallery: return QStringLiteral("GalleryDialog");
    case CardDialog::CoverPage: return QStringLiteral("CoverPageDialog");
    case CardDialog::HistoryApproach: return QStringLiteral("HistoryApproachDialog");
    case CardDialog::Recognition: return QStringLiteral("RecognitionDialog");
    case CardDialog::AIPreferences: return QStringLiteral("AIPreferencesDialog");
  }
  // Reached only for a value outside the enumeration; the switch has no default, which lets a
  // compiler warn about an enumerator that was left out.
  return {};
}

std::unique_ptr<QDialog> make_card_dialog(CardDialog Kind, const NGOProfile& Profile, QWidget* Parent) {
  const CardDialogFactory* Factory = factory_of(Kind);
  // If the factory hands Parent to the dialog, Parent would delete it too, so the returned pointer
  // has to be destroyed before Parent is.
  return Factory != nullptr ? (*Factory)(Profile, Parent) : nullptr;
}

json_text::Json card_dialog_values(const QDialog& Dialog) {
  // QDialog and CardDialogValues are unrelated bases, so the cast crosses between them at run time
  // and gives null when the dialog does not implement the second.
  const auto* Editor = dynamic_cast<const CardDialogValues*>(&Dialog);
  if (Editor == nullptr) throw std::logic_error(std::string("the dialog is no card editor: ") + Dialog.metaObject()->className());
  return Editor->get_values();
}

bool has_card_dialog(CardDialog Kind) { return factory_of(Kind) != nullptr; }

void register_card_dialog(CardDialog Kind, CardDialogFactory Factory) {
  // Registering a kind again replaces its earlier factory; clearing a kind that has none
  // registered does nothing.
  if (Factory) factories()[Kind] = std::move(Factory);
  else factories().erase(Kind);
}

}  // namespace qz::ngo_profile_dialogs
