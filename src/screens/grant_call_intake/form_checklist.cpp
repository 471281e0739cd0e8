// The requirements checklist: one judged card per line of the Requirements box.
#include "screens/grant_call_intake/form.h"

#include "core/crash_logger.h"
#include "core/qt_connect.h"
#include "repositories/ngo_profile_repository.h"
#include "screens/grant_call_intake/requirement_card.h"
#include "services/calls/extractor.h"
#include "services/calls/sdg_mapping.h"
#include "widgets/card_grid.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QLabel>
#include <QFontMetrics>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>

namespace qz {
using namespace grant_call_form;
using json_text::Json;

namespace {
// Turns the lines of the Requirements box into judged checklist cards. refresh_checklist() splits
// the text into points, judges each against the profile, deadline and date from
// eligibility_context(), and stores the results as JSON items in checklist_items_.
// render_checklist() draws those items, reusing cards whose content is unchanged, and
// refresh_checklist_summary() counts them. Ticks live in confirmed_keys_, keyed by the point's
// text, so they outlast a rebuild of the items. A filter change only redraws, while a tick updates
// the items and the summary without redrawing.
QString field(const Json& Item, const char* Key) {
  const auto Found = Item.find(Key);
  return Found != Item.end() && Found->is_string() ? QString::fromStdString(Found->get<std::string>()) : QString();
}
// A missing or non-boolean value counts as not confirmed, so an incomplete item never throws here.
bool confirmed(const Json& Item) {
  const auto Found = Item.find("IsConfirmed");
  return Found != Item.end() && Found->is_boolean() && Found->get<bool>();
}
}  // namespace

// Starting a running timer restarts it, so a burst of edits leads to one refresh after the last
// edit instead of one per keystroke.
void GrantCallForm::schedule_checklist_refresh() { key_points_timer_->start(); }

// Only updates ngo_profile_; the caller must run refresh_checklist() afterwards for the cards to
// follow.
void GrantCallForm::load_ngo_profile() {
  try {
    ngo_profile_ = profile_repository_->get_by_organization(organization_id_);
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("Reading the organisation profile for Call Intake failed"), Error);
    // Dropping the old profile keeps later verdicts from resting on data that could not be read
    // again.
    ngo_profile_.reset();
  }
}

void GrantCallForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The base class has handled the event by now; only the refresh is skipped while a call is being
  // loaded into the fields.
  if (is_loading_) return;
  guarded(QStringLiteral("GrantCallForm::showEvent"), [this] {
    // Read again on each show, so a profile edited elsewhere since then is used. It has to come
    // before the refresh, which judges with ngo_profile_.
    load_ngo_profile();
    refresh_checklist();
  });
}

EligibilityContext GrantCallForm::eligibility_context() const {
  EligibilityContext Context;
  Context.Profile = ngo_profile_;
  // Only the deadline is filled in, taken from the date field and not from the stored call, so the
  // verdicts follow edits that are not saved yet.
  GrantCall Call;
  Call.Deadline = deadline();
  Context.GrantCall_ = Call;
  Context.Today = grant_call_form::today();
  return Context;
}

// Rebuilds every item from the current text; nothing is carried over from the old items except
// ticks, which come back through confirmed_keys_.
void GrantCallForm::refresh_checklist() {
  if (is_destroyed_) return;
  const EligibilityContext Context = eligibility_context();
  std::vector<Json> Items;
  for (const ChecklistPoint& Point : grant_call_extractor::generate_checklist(key_points_text_edit->toPlainText())) {
    const EligibilityVerdict Verdict = eligibility_check::evaluate_requirement(Point.Text, Context);
    // A tick counts only where the check itself reached no verdict. If a ticked point becomes met
    // or not met, the verdict wins, but its key stays in confirmed_keys_, so the tick returns
    // should the verdict go back to unknown.
    const bool IsConfirmed = Verdict.Status == eligibility_check::STATUS_UNKNOWN &&
                             confirmed_keys_.contains(eligibility_check::checklist_key(Point.Text));
    Json Item = Json::object();
    Item["Text"] = Point.Text.toStdString();
    Item["Category"] = Point.Category.toStdString();
    Item["Status"] = Verdict.Status.toStdString();
    Item["Reason"] = Verdict.Reason.toStdString();
    Item["IsConfirmed"] = IsConfirmed;
    Items.push_back(std::move(Item));
  }
  checklist_items_ = std::move(Items);
  render_checklist();
}

void GrantCallForm::render_checklist() {
  QMap<QString, int> Counts;
  // Counted over all items before filtering, so the chips show full totals whichever category is
  // chosen.
  for (const Json& Item : checklist_items_) Counts[field(Item, "Category")] += 1;
  for (auto It = checklist_filter_buttons.begin(); It != checklist_filter_buttons.end(); ++It) {
    const int Count = It.key() == u"All" ? int(checklist_items_.size()) : Counts.value(It.key());
    QPushButton* Chip = It.value();
    Chip->setText(It.key() + QStringLiteral(" (") + QString::number(Count) + QStringLiteral(")"));
    // A chosen chip turns bold, and bold is wider: the chip keeps room for its bold text, its
    // 12 px side padding and its border, so the closing bracket is never cut.
    Chip->ensurePolished();
    // Measured from the polished font, since a style sheet may change it. If the bold text is 90
    // px wide, the chip gets at least 90 + 24 + 4 = 118 px.
    QFont Bold = Chip->font();
    Bold.setBold(true);
    Chip->setMinimumWidth(QFontMetrics(Bold).horizontalAdvance(Chip->text()) + 2 * 12 + 2 * 2);
  }
  QList<QWidget*> Cards;
  QHash<QString, QList<QPointer<RequirementCard>>> Shown;
  for (const Json& Item : checklist_items_) {
    const QString Category = field(Item, "Category");
    if (active_filter_category_ != u"All" && Category != active_filter_category_) continue;
    const QString Text = field(Item, "Text");
    const QString Status = field(Item, "Status");
    const bool IsConfirmed = confirmed(Item);
    // The separator is a control character that ordinary text does not hold, so "ab" + "c" and "a"
    // + "bc" give different signatures.
    const QString Signature = QStringList{Text, Category, Status, field(Item, "Reason"),
                                          IsConfirmed ? QStringLiteral("1") : QStringLiteral("0")}
                                  .join(QChar(0x1F));
    RequirementCard* Card = nullptr;
    // Two identical lines share one signature, which is why each entry is a list. takeFirst()
    // hands out a card once, so the same widget never enters the grid twice.
    QList<QPointer<RequirementCard>>& Kept = checklist_cards_[Signature];
    while (Card == nullptr && !Kept.isEmpty()) {
      const QPointer<RequirementCard> Candidate = Kept.takeFirst();
      // A card ticked since it was built no longer says what its signature says.
      if (Candidate && Candidate->is_confirmed() == IsConfirmed) Card = Candidate.data();
    }
    if (Card == nullptr) {
      Card = new RequirementCard(eligibility_check::checklist_key(Text), Text, Category, CATEGORY_COLORS().value(Category),
                                 Status.isEmpty() ? eligibility_check::STATUS_UNKNOWN.toString() : Status,
                                 field(Item, "Reason"), IsConfirmed, sdg_mapping::sdgs_for_requirement(Text));
      // Connected only when a card is built. A reused card still has its connection, and a second
      // one would run the handler twice for each tick.
      qz::connect(Card, &RequirementCard::ConfirmationToggled, this,
                  [this](const QString& Key, bool IsConfirmed) { on_requirement_confirmation_toggled(Key, IsConfirmed); });
    }
    Shown[Signature].append(Card);
    Cards.append(Card);
  }
  // Only the cards shown this time are remembered, so points hidden by a filter get new cards when
  // they come back.
  checklist_cards_ = std::move(Shown);
  // Hidden while the cards go in, the grid lays them out and polishes them once instead of per card.
  const bool WasVisible = checklist_card_grid->isVisible();
  // Hidden and shown again only if it was visible, so a render in a hidden form does not change
  // the grid's own state.
  if (WasVisible) checklist_card_grid->hide();
  checklist_card_grid->set_cards(Cards);
  if (WasVisible) checklist_card_grid->show();
  // Follows the whole list and not the filter: a category without points shows an empty grid but
  // not this label.
  checklist_empty_label->setVisible(checklist_items_.empty());
  refresh_checklist_summary();
}

// Counts all items regardless of the filter. With two met, one not met, one unknown but ticked and
// one unknown, it shows 3 met, 1 not met and 1 to check.
void GrantCallForm::refresh_checklist_summary() {
  int Met = 0;
  int NotMet = 0;
  for (const Json& Item : checklist_items_) {
    const QString Status = field(Item, "Status");
    if (Status == eligibility_check::STATUS_MET || confirmed(Item))
      ++Met;
    else if (Status == eligibility_check::STATUS_NOT_MET)
      ++NotMet;
  }
  // Taken as the remainder, so the three numbers add up to the list size even if an item has no
  // status.
  const int ToCheck = int(checklist_items_.size()) - Met - NotMet;
  checklist_summary_label->setText(QStringLiteral("\u2714 ") + QString::number(Met) +
                                   QStringLiteral(" met   \u00B7   \u2716 ") + QString::number(NotMet) +
                                   QStringLiteral(" not met   \u00B7   ? ") + QString::number(ToCheck) +
                                   QStringLiteral(" to check"));
  checklist_summary_label->setVisible(!checklist_items_.empty());
}

void GrantCallForm::on_filter_changed(QAbstractButton* Button) {
  // The chip's caption carries a count, such as "Budget (3)", so the plain category is read from a
  // property instead.
  active_filter_category_ = Button->property("CategoryKey").toString();
  render_checklist();
}

void GrantCallForm::on_requirement_confirmation_toggled(const QString& Key, bool IsConfirmed) {
  if (is_destroyed_) return;
  if (IsConfirmed)
    confirmed_keys_.insert(Key);
  else
    confirmed_keys_.remove(Key);
  // The items are updated in place, every unknown one with this key included, so the summary is
  // right without rebuilding the card that sent the signal.
  for (Json& Item : checklist_items_)
    if (eligibility_check::checklist_key(field(Item, "Text")) == Key &&
        field(Item, "Status") == eligibility_check::STATUS_UNKNOWN)
      Item["IsConfirmed"] = IsConfirmed;
  refresh_checklist_summary();
  recompute_dirty();
}

}  // namespace qz
