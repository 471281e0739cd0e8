/*
 * Draws rows_ as cards and redraws them when the filter, the sort or the list changes. render_rows
 * takes the cards out of the layout, sorts and filters the rows, and place_cards puts the cards
 * back, making those that are missing. row_cards_ keeps cards by fund id, also while the filter
 * hides them, so typing rarely builds a widget. Each card carries a signature of what it shows, by
 * which an arriving list finds the outdated ones. The layout's last item is a stretch, and cards
 * go in front of it.
 */
#include "screens/funder_finder/funder_finder_screen.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/elided_label.h"
#include "widgets/motion.h"
#include "widgets/tooltip_text.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace qz {

using funder_finder_screen::fill;

namespace {

QString color(const char* Token) { return theme::COLORS()[QString::fromLatin1(Token)]; }

// A text member of the record; missing, null and any other type count as empty.
QString record_text(const json_text::Json& Record, const char* Key) {
  if (!Record.is_object()) return {};
  const auto It = Record.find(Key);
  if (It == Record.end() || !It->is_string()) return {};
  return QString::fromStdString(It->get<std::string>());
}

// A kind without a label gives an empty text, which matches no query.
QString kind_label_or_empty(const QString& Kind) { return fund_catalog::kind_label(Kind).value_or(QString()); }

// Query must come stripped and casefolded, as render_rows prepares it, since only the fields are
// folded here. A part of a word is enough: "edu" finds a description with "Education". An empty
// query lets every row pass.
bool passes(const FundIntake& Row, const QString& Query) {
  if (Query.isEmpty()) return true;
  for (const QString& Field : {Row.Fund.FundName(), record_text(Row.Record, "description"), Row.Fund.FunderName(),
                               kind_label_or_empty(Row.Fund.Kind())}) {
    if (text::casefold(Field).contains(Query)) return true;
  }
  return false;
}

// Everything a card shows, in one string: a card whose row still gives the same one is kept.
QString signature_of(const FundIntake& Row, const QString& Title, const QString& Who, const QString& Preview) {
  const FundCall& Fund = Row.Fund;
  // The null character keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise
  // join to the same string. Whatever else make_row comes to show must be added here, or a card
  // with old content would be kept.
  return QStringList{Title, Who, Preview, Fund.FundName(), Fund.DetailUrl(),
                     Row.GrantCallId ? QString::number(*Row.GrantCallId) : QString(),
                     Row.IsReading ? QStringLiteral("reading") : QString()}
      .join(QChar(0));
}

// Takes a widget off the list without destroying it on the spot: the click being delivered may
// belong to it. Hidden and out of the layout, it has left the list at once; taking it off its
// parent as well would restyle its whole tree (a third of a redraw's time) for nothing.
void retire(QWidget* Widget) {
  Widget->hide();
  Widget->deleteLater();
}

}  // namespace

void FunderFinderScreen::render_rows(bool IsArriving) {
  // Every redraw reuses the cards it has; a fresh list (IsArriving) first drops those whose row
  // no longer reads the same, so each card still pictures its row as it is now.
  if (rows_.empty()) {
    clear_rows();
  } else {
    take_rows_out();
    if (IsArriving) drop_changed_cards();
  }
  // With no rows the count label is left as it is; there is nothing to count or to filter.
  if (rows_.empty()) return;
  // Stripped first, so a filter of blanks counts as no filter.
  const QString Query = text::casefold(text::strip(filter_input_->text()));
  // A sorted copy; rows_ keeps its order. Visible holds pointers into this vector, so it must stay
  // alive and unchanged until place_cards returns.
  const std::vector<FundIntake> Ordered = funder_match::sort_funds(rows_, sort_->currentData().toString());
  std::vector<const FundIntake*> Visible;
  for (const FundIntake& Row : Ordered) {
    if (passes(Row, Query)) Visible.push_back(&Row);
  }
  const QString Total = QString::number(rows_.size());
  // With a filter both numbers are given: 3 matches among 12 rows read "3 of 12 funds", and
  // without one the label says "12 funds".
  if (!Query.isEmpty()) {
    count_label_->setText(fill(tr("{shown} of {total} funds"),
                              {{QStringLiteral("{shown}"), QString::number(Visible.size())}, {QStringLiteral("{total}"), Total}}));
  } else if (rows_.size() == 1) {
    count_label_->setText(tr("1 fund"));
  } else {
    count_label_->setText(fill(tr("{count} funds"), {{QStringLiteral("{count}"), Total}}));
  }
  if (Visible.empty()) {
    // Quotes the text as typed, not the casefolded Query.
    auto* None = new QLabel(fill(tr("No funds match \"{text}\"."), {{QStringLiteral("{text}"), text::strip(filter_input_->text())}}));
    None->setTextFormat(Qt::PlainText);
    None->setWordWrap(true);
    None->setFont(FontManager::create_font(QStringLiteral("medium")));
    None->setStyleSheet(QStringLiteral("color:") + color("text") + QStringLiteral(";"));
    // Index 0 is in front of the stretch. The label is not in row_cards_, so the next redraw's
    // take_rows_out retires it.
    list_layout_->insertWidget(0, None);
    // The cards are out of the layout but still visible children of the host, and would be painted
    // over the message if not hidden.
    hide_unplaced_cards();
    return;
  }
  place_cards(Visible, IsArriving);
  hide_unplaced_cards();
}

void FunderFinderScreen::place_cards(const std::vector<const FundIntake*>& Visible, bool IsArriving) {
  // One repaint for the whole list, not one per card.
  list_host_->setUpdatesEnabled(false);
  // Used as a scope guard, not as an owner: its deleter turns painting back on however the method
  // is left, by an exception too, and does not delete the host.
  const std::unique_ptr<QWidget, void (*)(QWidget*)> Resume(list_host_, [](QWidget* Host) { Host->setUpdatesEnabled(true); });
  // Measured when the first missing card is made and then reused; a redraw that finds all its
  // cards measures nothing.
  std::optional<int> RowHeight;
  std::vector<QWidget*> Cards;
  Cards.reserve(Visible.size());
  for (size_t P = 0; P < Visible.size(); ++P) {
    // Counted by place in the filtered list, not in rows_, so the stripes stay regular: places 0,
    // 1 and 2 give plain, alternate, plain.
    const bool IsAlternate = P % 2 == 1;
    // Makes an empty entry for an id seen for the first time, which the reference fills below. A
    // QPointer turns null when its card is destroyed, so a dead card is simply made anew.
    QPointer<QFrame>& Kept = row_cards_[Visible[P]->Fund.Id()];
    QFrame* Card = Kept.data();
    // A second row with the same id gets a card of its own, one the next redraw drops.
    const bool IsPlaced = Card != nullptr && list_layout_->indexOf(Card) >= 0;
    if (Card == nullptr || IsPlaced) {
      if (!RowHeight) RowHeight = row_height();
      Card = make_row(*Visible[P], IsAlternate);
      Card->setFixedHeight(*RowHeight);
      if (!IsPlaced) Kept = Card;
    } else {
      // A fade still running from the list's last arrival ends here; a new one may follow.
      MotionFactory::settle(Card);
      // Qt does not apply the [alternate="true"] rule again when the property changes, so the
      // style is taken off and put on. Doing it just for changed cards keeps a redraw cheap.
      if (Card->property("alternate").toBool() != IsAlternate) {
        Card->setProperty("alternate", IsAlternate);
        Card->style()->unpolish(Card);
        Card->style()->polish(Card);
      }
      if (Card->isHidden()) Card->show();
    }
    // The stretch sits at count() - 1: with two cards placed the count is 3, so the third goes in
    // at 2 and the stretch moves to 3.
    list_layout_->insertWidget(list_layout_->count() - 1, Card);
    Cards.push_back(Card);
  }
  if (IsArriving) MotionFactory::stagger_in(Cards);
}

void FunderFinderScreen::clear_rows() {
  // Stops at one item, the trailing stretch.
  while (list_layout_->count() > 1) {
    QLayoutItem* Item = list_layout_->takeAt(0);
    // A layout item does not own its widget, so the widget is retired and the item deleted
    // separately.
    if (QWidget* Widget = Item->widget()) retire(Widget);
    delete Item;
  }
  // The cards the filter had hidden go the same way.
  for (auto& [Id, Card] : row_cards_) {
    // Cards that were in the layout come by a second time here, which does no harm: hide and
    // deleteLater may both be repeated.
    if (Card) retire(Card);
  }
  row_cards_.clear();
}

// Hides cards that found no place and keeps them, so clearing the filter brings them back without
// building them again. The stretch adds a null to the set, which no card matches.
void FunderFinderScreen::hide_unplaced_cards() {
  QSet<const QWidget*> Placed;
  for (int I = 0; I < list_layout_->count(); ++I) Placed.insert(list_layout_->itemAt(I)->widget());
  for (const auto& [Id, Card] : row_cards_) {
    if (Card && !Placed.contains(Card.data()) && !Card->isHidden()) Card->hide();
  }
}

// Has to use the same three lines as make_row. If the two differed, no stored signature would
// match and each arriving list would rebuild its cards.
QString FunderFinderScreen::card_signature(const FundIntake& Row) const {
  return signature_of(Row, title_line(Row), who_line(Row), preview(Row));
}

void FunderFinderScreen::drop_changed_cards() {
  std::map<QString, QString> Signatures;
  for (const FundIntake& Row : rows_) Signatures.try_emplace(Row.Fund.Id(), card_signature(Row));
  for (auto It = row_cards_.begin(); It != row_cards_.end();) {
    const auto Now = Signatures.find(It->first);
    QFrame* Card = It->second.data();
    // A card stays if it still exists, its fund is still listed and it would read the same. When a
    // row gains call id 7, its signature changes from an empty field to "7", so the card is
    // rebuilt with "Open in Call Intake".
    if (Card != nullptr && Now != Signatures.end() && Card->property("signature").toString() == Now->second) {
      ++It;
      continue;
    }
    if (Card != nullptr) retire(Card);
    // Erasing gives the next iterator, so the loop moves on without using the one just removed.
    It = row_cards_.erase(It);
  }
}

// The cards keep their parent and stay in row_cards_; they merely lose their place until
// place_cards gives them a new one.
void FunderFinderScreen::take_rows_out() {
  QSet<const QWidget*> Kept;
  for (const auto& [Id, Card] : row_cards_) Kept.insert(Card.data());
  while (list_layout_->count() > 1) {
    QLayoutItem* Item = list_layout_->takeAt(0);
    QWidget* Widget = Item->widget();
    delete Item;
    // A card stays for the next placing; anything else (the no-match line) goes.
    if (Widget != nullptr && !Kept.contains(Widget)) retire(Widget);
  }
}

// One height for all cards, whatever their text, as the labels shorten to a line. The second line
// is as tall as the larger of text and button: with a title of 18, a detail of 14 and a button of
// 28, the content takes 18 + ROW_LINE_GAP + 28, plus the padding above and below.
int FunderFinderScreen::row_height() const {
  const int Title = QFontMetrics(FontManager::create_font(QStringLiteral("medium"), true)).height();
  const int Detail = QFontMetrics(FontManager::create_font(QStringLiteral("small"))).height();
  // A real button is measured, so its style counts. It has no parent and is never shown, so it
  // must be deleted here.
  QPushButton* Probe = widgets_common::make_button(tr("Add to Call Intake"), QStringLiteral("secondary"));
  const int ButtonHeight = Probe->sizeHint().height();
  Probe->deleteLater();
  return 2 * ROW_PADDING_V + Title + ROW_LINE_GAP + std::max(Detail, ButtonHeight);
}

QString FunderFinderScreen::title_line(const FundIntake& Row) const {
  const QString Opened = funder_match::format_call_date(record_text(Row.Record, "opened_on"));
  const QString Listed = funder_match::format_call_date(record_text(Row.Record, "listed_on"));
  const QString Deadline = funder_match::format_call_date(record_text(Row.Record, "deadline"));
  QString Opening;
  // The opening date comes first, then the date of listing, then a dash. format_call_date giving
  // an empty text counts as no date, so a fund with none ends in "Opened — - Apply by —".
  if (!Opened.isEmpty()) {
    Opening = fill(tr("Opened {date}"), {{QStringLiteral("{date}"), Opened}});
  } else if (!Listed.isEmpty()) {
    Opening = fill(tr("Listed {date}"), {{QStringLiteral("{date}"), Listed}});
  } else {
    Opening = tr("Opened —");
  }
  const QString Closing =
      Deadline.isEmpty() ? tr("Apply by —") : fill(tr("Apply by {date}"), {{QStringLiteral("{date}"), Deadline}});
  return Row.Fund.FundName() + QStringLiteral(" - ") + Opening + QStringLiteral(" - ") + Closing;
}

// A kind without a label is shown by its raw name, and empty parts are left out with their
// separator: without a duration the line runs kind, funder, "via" source.
QString FunderFinderScreen::who_line(const FundIntake& Row) const {
  QStringList Parts{fund_catalog::kind_label(Row.Fund.Kind()).value_or(Row.Fund.Kind())};
  if (!Row.Fund.FunderName().isEmpty()) Parts << Row.Fund.FunderName();
  const QString Duration = text::strip(record_text(Row.Record, "duration"));
  if (!Duration.isEmpty()) Parts << Duration;
  if (!Row.Fund.SourceName().isEmpty()) Parts << fill(tr("via {source}"), {{QStringLiteral("{source}"), Row.Fund.SourceName()}});
  return Parts.join(QStringLiteral(" · "));
}

QString FunderFinderScreen::preview(const FundIntake& Row) const {
  QString Text = record_text(Row.Record, "description");
  if (Text.isEmpty()) Text = Row.Fund.Summary();
  Text = text::strip(Text);
  // A text of 320 code points stays whole; one of 321 is cut at 317, loses trailing blanks and
  // gets the ellipsis, so it ends at 318 or fewer.
  if (text::code_point_length(Text) > 320) Text = text::rstrip(text::cut(Text, 317)) + QStringLiteral("…");
  return Text;
}

// The card comes back without a parent; inserting it into the list's layout gives it one. Its
// object names and properties must agree with the selectors in build_ui, from which it takes its
// look.
QFrame* FunderFinderScreen::make_row(const FundIntake& Row, bool IsAlternate) {
  using widgets_common::make_sheetless_button;
  const FundCall& Fund = Row.Fund;
  auto* Card = new QFrame;
  Card->setObjectName(QStringLiteral("FundRow"));
  Card->setAttribute(Qt::WA_StyledBackground, true);
  // The look comes from the list's one sheet (row_sheet): one sheet parsed per redraw, not one per card.
  Card->setProperty("alternate", IsAlternate);
  const QString Title = title_line(Row);
  const QString WhoText = who_line(Row);
  const QString Preview = preview(Row);
  // Signed from the lines made here rather than working them out a second time.
  Card->setProperty("signature", signature_of(Row, Title, WhoText, Preview));
  if (!Preview.isEmpty()) Card->setToolTip(tooltip_text::from_plain(Preview));
  auto* Lines = new QVBoxLayout(Card);
  Lines->setContentsMargins(ROW_PADDING_H, ROW_PADDING_V, ROW_PADDING_H, ROW_PADDING_V);
  Lines->setSpacing(ROW_LINE_GAP);

  auto* TitleLabel = new ElidedLabel(Title, Card);
  TitleLabel->setTextFormat(Qt::PlainText);
  TitleLabel->setFont(FontManager::create_font(QStringLiteral("medium"), true));
  TitleLabel->setObjectName(QStringLiteral("FundRowTitle"));
  // The drawn title may be shortened; a screen reader still gets the whole line.
  TitleLabel->setAccessibleName(Title);
  Lines->addWidget(TitleLabel);

  auto* Detail = new QHBoxLayout;
  Detail->setSpacing(12);
  auto* Who = new ElidedLabel(WhoText, Card);
  Who->setTextFormat(Qt::PlainText);
  Who->setFont(FontManager::create_font(QStringLiteral("small")));
  Who->setObjectName(QStringLiteral("FundRowWho"));
  // The stretch makes this label give way when space is short, while the buttons keep their width.
  Detail->addWidget(Who, 1);

  const std::vector<std::pair<QString, QString>> Name{{QStringLiteral("{name}"), Fund.FundName()}};
  QString Caption = funder_finder_screen::detail_label(Fund.DetailUrl()) + QStringLiteral(" ↗");
  // A single & in a button's text marks a shortcut key and is not drawn; doubled, "R&D" shows as
  // written.
  Caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
  QPushButton* Website = make_sheetless_button(Caption, QStringLiteral("link"));
  Website->setProperty("FunderId", Fund.Id());
  Website->setProperty("FunderAction", QStringLiteral("website"));
  Website->setAccessibleName(fill(tr("Open {name} details"), Name));
  Website->setToolTip(tooltip_text::from_plain(Fund.DetailUrl()));
  Website->setEnabled(funder_finder_screen::is_http_url(Fund.DetailUrl()));
  // Copied for the click handler: Row belongs to render_rows' sorted copy, which is gone by the
  // time of a click.
  const QString Url = Fund.DetailUrl();
  qz::connect(Website, &QPushButton::clicked, this, [this, Url] { on_website_clicked(Url); });
  Detail->addWidget(Website);

  QString IntakeCaption = tr("Add to Call Intake");
  QString IntakeTip = tr("Reads the call page, then adds it as a draft call");
  bool IsIntakeEnabled = true;
  // Same precedence as in add_to_call_intake: an existing call wins over a read under way, so the
  // caption tells what the click will do.
  if (Row.GrantCallId) {
    IntakeCaption = tr("Open in Call Intake");
    IntakeTip = tr("Open this call");
  } else if (Row.IsReading) {
    IntakeCaption = tr("Reading…");
    IntakeTip = tr("Reading this call page…");
    IsIntakeEnabled = false;
  }
  QPushButton* Intake = make_sheetless_button(IntakeCaption, QStringLiteral("secondary"));
  Intake->setToolTip(tooltip_text::from_plain(IntakeTip));
  Intake->setEnabled(IsIntakeEnabled);
  Intake->setProperty("FunderId", Fund.Id());
  Intake->setProperty("FunderAction", QStringLiteral("intake"));
  Intake->setAccessibleName(fill(tr("Call Intake for {name}"), Name));
  // The handler holds the id rather than the row, and add_to_call_intake looks up the row as it
  // stands then.
  const QString Id = Fund.Id();
  qz::connect(Intake, &QPushButton::clicked, this, [this, Id] { add_to_call_intake(Id); });
  Detail->addWidget(Intake);
  Lines->addLayout(Detail);
  return Card;
}

// Checks the address again for itself, so it does not depend on the button having been disabled.
void FunderFinderScreen::on_website_clicked(const QString& Url) {
  if (funder_finder_screen::is_http_url(Url)) open_url_(Url);
}

}  // namespace qz
