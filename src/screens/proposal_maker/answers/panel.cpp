/*
 * Draws a searchable list of saved answers in two groups, one for the section in hand and a
 * collapsible one for the rest. The panel does no searching, inserting or editing itself: it emits
 * signals, and its owner answers by calling render_snippets with the lists to show. Each call
 * stores the lists and the section name, then rebuilds the rows from them, so the stored copies
 * are what a toggle of the second group redraws. A click in a row travels as an id from the row's
 * signal to the panel's signal of the same name.
 */
#include "screens/proposal_maker/answers/panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/font_manager.h"
#include "widgets/font_manager_widgets.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "utils/text.h"
#include "widgets/accessibility.h"

namespace qz {

namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }
QString pal(const char* Key) { return widgets_common::PALETTE().at(u8(Key)); }
// Turns a font tier into a CSS length, so a tier of size 12 gives "12px". The number is fixed in
// the style string when the widget is built; list rows read it afresh at the next render, while
// the search field and manage link keep what build_ui gave them.
QString px(const char* Tier) { return QString::number(FontManager::size(u8(Tier))) + QStringLiteral("px"); }

}  // namespace

namespace answer_panel {

// Takes its texts and id from Snippet at construction and keeps no link to it, so a changed answer
// shows up only when the list is rendered again. A snippet without an Id gets 0, and both signals
// then carry that 0.
SnippetRow::SnippetRow(const AnswerSnippet& Snippet, QWidget* Parent)
    : QFrame(Parent), snippet_id_(int(Snippet.Id.value_or(0))) {
  setObjectName(u8(ROW_OBJECT_NAME));
  // The selector goes by object name because QLabel is itself a QFrame: a bare "QFrame" rule would
  // draw the bottom border under the labels inside the row as well. The name must be set before
  // this line reads it back.
  setStyleSheet(QStringLiteral("QFrame#") + objectName() + QStringLiteral("{border-bottom:1px solid ") +
                pal("border") + QStringLiteral(";}"));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(2, 6, 2, 6);
  Layout->setSpacing(3);

  label_label = new QLabel(Snippet.Label, this);
  // Answer text is free input, and QLabel's default format detection would render something like
  // "<b>" as markup instead of showing it as typed.
  label_label->setTextFormat(Qt::PlainText);
  label_label->setWordWrap(true);
  label_label->setStyleSheet(QStringLiteral("font-size:") + px("medium") + QStringLiteral(";font-weight:600;color:") +
                             pal("text") + QStringLiteral(";"));
  Layout->addWidget(label_label);

  preview_label = new QLabel(Snippet.preview_text(), this);
  preview_label->setTextFormat(Qt::PlainText);
  preview_label->setWordWrap(true);
  preview_label->setStyleSheet(QStringLiteral("font-size:") + px("small") + QStringLiteral(";color:") +
                               pal("muted") + QStringLiteral(";"));
  Layout->addWidget(preview_label);

  auto* Actions = new QHBoxLayout();
  Actions->setSpacing(6);
  insert_button = new QPushButton(QStringLiteral("Insert"), this);
  insert_button->setCursor(Qt::PointingHandCursor);
  insert_button->setStyleSheet(QStringLiteral("QPushButton{background:") + pal("accent") +
                               QStringLiteral(";color:white;border:none;border-radius:3px;padding:3px 11px;font-size:") +
                               px("small") + QStringLiteral(";}QPushButton:hover{background:") +
                               theme::COLORS().at(QStringLiteral("accent_hover")) + QStringLiteral(";}"));
  // The label is part of the accessible name because every row has the same "Insert" caption,
  // which alone would not tell a screen reader user which answer it belongs to.
  accessibility::name_control(insert_button, QStringLiteral("Insert answer ") + Snippet.Label,
                              QStringLiteral("Copies this saved answer into the proposal at the cursor"));
  edit_button = new QPushButton(QStringLiteral("Edit"), this);
  edit_button->setCursor(Qt::PointingHandCursor);
  edit_button->setStyleSheet(QStringLiteral("QPushButton{background:white;color:") + pal("text") +
                             QStringLiteral(";border:1px solid ") + pal("border") +
                             QStringLiteral(";border-radius:3px;padding:3px 11px;font-size:") + px("small") +
                             QStringLiteral(";}QPushButton:hover{background:") +
                             theme::COLORS().at(QStringLiteral("surface_alt")) + QStringLiteral(";}"));
  accessibility::name_control(edit_button, QStringLiteral("Edit answer ") + Snippet.Label,
                              QStringLiteral("Opens this answer in the Answer Library"));
  count_label = new QLabel(QStringLiteral("used ") + QString::number(Snippet.UsedCount) + QChar(0x00D7), this);
  count_label->setStyleSheet(QStringLiteral("font-size:") + px("small") + QStringLiteral(";color:") +
                             pal("muted") + QStringLiteral(";"));
  Actions->addWidget(insert_button);
  Actions->addWidget(edit_button);
  Actions->addStretch(1);
  Actions->addWidget(count_label);
  Layout->addLayout(Actions);

  qz::connect(insert_button, &QPushButton::clicked, this, [this] { Q_EMIT InsertRequested(snippet_id_); });
  qz::connect(edit_button, &QPushButton::clicked, this, [this] { Q_EMIT EditRequested(snippet_id_); });
}

// Plain text again, since the heading may contain a section name; wrapping lets a long name fold
// within the narrow list.
GroupHeading::GroupHeading(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setStyleSheet(QStringLiteral("font-size:") + px("small") + QStringLiteral(";font-weight:600;color:") +
                pal("muted") + QStringLiteral(";background:") + pal("chip") +
                QStringLiteral(";padding:5px 6px;"));
  font_manager::apply_small_caps_label(this);
}

}  // namespace answer_panel

AnswerPanel::AnswerPanel(QWidget* Parent) : QWidget(Parent) { build_ui(); }

void AnswerPanel::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(6);

  search_field = new QLineEdit(this);
  search_field->setPlaceholderText(u8(answer_panel::SEARCH_PLACEHOLDER));
  search_field->setClearButtonEnabled(true);
  search_field->setStyleSheet(QStringLiteral("font-size:") + px("small") + QStringLiteral(";padding:4px 6px;"));
  accessibility::name_control(search_field, QStringLiteral("Search answers"),
                              QStringLiteral("Filters saved answers by label, tag or text"));
  // Fires on each change, including the clear button, and passes the text as it stands in the
  // field. search_text() is the stripped form.
  qz::connect(search_field, &QLineEdit::textChanged, this, [this](const QString& Text) { Q_EMIT SearchChanged(Text); });
  Layout->addWidget(search_field);

  scroll_area = new QScrollArea(this);
  // Lets the container follow the viewport's width, so that word-wrapped labels fold to fit; with
  // the horizontal bar off, wider content could not be scrolled into view.
  scroll_area->setWidgetResizable(true);
  scroll_area->setFrameShape(QFrame::NoFrame);
  scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_area->setStyleSheet(QStringLiteral("QScrollArea{border:none;background:transparent;}"));
  Layout->addWidget(scroll_area, 1);

  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it.
  list_container = new QWidget();
  list_container->setObjectName(QStringLiteral("AnswerListContainer"));
  list_container->setStyleSheet(QStringLiteral("QWidget#AnswerListContainer{background:") + pal("panel") +
                                QStringLiteral(";}"));
  list_layout = new QVBoxLayout(list_container);
  list_layout->setContentsMargins(0, 0, 0, 0);
  list_layout->setSpacing(0);
  // This stretch stays the last item for the panel's lifetime. It pushes rows to the top, and both
  // clear_rows and add count on it being there.
  list_layout->addStretch(1);
  scroll_area->setWidget(list_container);

  manage_button = new QPushButton(u8(answer_panel::MANAGE_LINK_LABEL), this);
  manage_button->setCursor(Qt::PointingHandCursor);
  manage_button->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;color:") + pal("accent") +
                               QStringLiteral(";font-size:") + px("small") +
                               QStringLiteral(";text-decoration:underline;padding:4px 2px;}"));
  accessibility::name_control(manage_button, QStringLiteral("Manage Answer Library"),
                              QStringLiteral("Opens the full Answer Library to search, edit and delete answers"));
  qz::connect(manage_button, &QPushButton::clicked, this, [this] { Q_EMIT ManageRequested(); });
  Layout->addWidget(manage_button);
}

QString AnswerPanel::search_text() const { return text::strip(search_field->text()); }

// Only stores the name; nothing is redrawn here. The next render_snippets call replaces it with
// its own SectionName, whereas a toggle before that draws with the name stored here.
void AnswerPanel::set_section_label(const QString& SectionName) {
  section_name_ = SectionName.isEmpty() ? u8(answer_snippet::ANY_SECTION_LABEL) : SectionName;
}

// A late refresh while the screen is torn down may find the list's widgets gone already.
bool AnswerPanel::is_alive() const { return !list_container.isNull() && list_layout != nullptr; }

// Takes items from the front until the closing stretch is left: with four rows and the stretch,
// count is 5 and four items go.
void AnswerPanel::clear_rows() {
  // Deferred: a rebuild often runs inside the click of a button it removes.
  while (list_layout->count() > 1) {
    QLayoutItem* Item = list_layout->takeAt(0);
    if (QWidget* W = Item->widget()) {
      // Taking an item out of the layout leaves its widget a visible child of the container.
      // Detaching it hides it at once, before the deferred deletion takes place.
      W->setParent(nullptr);
      W->deleteLater();
    }
    // takeAt passes ownership of the layout item to the caller; deleting the item does not delete
    // the widget it held.
    delete Item;
  }
}

// Inserts just above the closing stretch: index 0 in an empty list, index 2 when two widgets
// precede it. The layout also makes the widget a child of list_container, which is why callers
// create theirs without a parent.
void AnswerPanel::add(QWidget* Widget) { list_layout->insertWidget(list_layout->count() - 1, Widget); }

void AnswerPanel::add_snippet_rows(const std::vector<AnswerSnippet>& Snippets) {
  for (const AnswerSnippet& Snippet : Snippets) {
    auto* Row = new answer_panel::SnippetRow(Snippet);
    qz::connect(Row, &answer_panel::SnippetRow::InsertRequested, this,
                [this](int Id) { Q_EMIT InsertRequested(Id); });
    qz::connect(Row, &answer_panel::SnippetRow::EditRequested, this, [this](int Id) { Q_EMIT EditRequested(Id); });
    add(Row);
  }
}

void AnswerPanel::add_message(const QString& Text, bool IsTitle) {
  auto* Message = new QLabel(Text);
  Message->setWordWrap(true);
  Message->setStyleSheet(QStringLiteral("font-size:") + px(IsTitle ? "medium" : "small") +
                         QStringLiteral(";font-weight:") + (IsTitle ? QStringLiteral("600") : QStringLiteral("400")) +
                         QStringLiteral(";color:") + pal("muted") + QStringLiteral(";padding:8px 4px;"));
  add(Message);
}

// Rebuilds the whole list from the two groups. With both empty it shows just the two empty-state
// messages; otherwise the first heading appears even if Matching is empty, followed by the second
// group when Others has entries.
void AnswerPanel::render_snippets(const std::vector<AnswerSnippet>& Matching, const std::vector<AnswerSnippet>& Others,
                                  const QString& SectionName) {
  if (!is_alive()) return;
  // Copies first: the caller may pass the panel's own stored lists (the toggle does).
  std::vector<AnswerSnippet> NewMatching = Matching;
  std::vector<AnswerSnippet> NewOthers = Others;
  matching_ = std::move(NewMatching);
  others_ = std::move(NewOthers);
  section_name_ = SectionName;
  clear_rows();
  // clear_rows has just scheduled the old button for deletion, so the pointer is dropped here; it
  // stays null on the early returns below, when no toggle is drawn.
  other_toggle_ = nullptr;
  if (matching_.empty() && others_.empty()) {
    add_message(u8(answer_panel::EMPTY_TITLE), true);
    add_message(u8(answer_panel::EMPTY_BODY));
    return;
  }
  add(new answer_panel::GroupHeading(section_name_.isEmpty()
                                         ? u8(answer_panel::NO_SECTION_HEADING)
                                         : u8(answer_panel::MATCHING_HEADING) + QStringLiteral(" \u2014 ") +
                                               section_name_));
  // The "no match" text needs a named section. Without one, NO_SECTION_HEADING stands alone above
  // the other answers.
  if (!matching_.empty())
    add_snippet_rows(matching_);
  else if (!section_name_.isEmpty())
    add_message(u8(answer_panel::NO_MATCH_BODY));
  if (others_.empty()) return;

  QString Heading = u8(answer_panel::OTHER_HEADING_TEMPLATE);
  // The count covers the full group whether or not it is open, so seven other answers put "7" in
  // place of {Count} even while collapsed.
  Heading.replace(QStringLiteral("{Count}"), QString::number(others_.size()));
  auto* Toggle = new QPushButton((other_expanded_ ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8")) +
                                 QLatin1Char(' ') + Heading);
  Toggle->setCursor(Qt::PointingHandCursor);
  Toggle->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;font-size:") + px("small") +
                        QStringLiteral(";font-weight:600;color:") + pal("muted") + QStringLiteral(";background:") +
                        pal("chip") + QStringLiteral(";padding:5px 6px;}"));
  font_manager::apply_small_caps_label(Toggle);
  accessibility::name_control(Toggle, QStringLiteral("Other answers"),
                              QStringLiteral("Shows saved answers that do not belong to this section"));
  qz::connect(Toggle, &QPushButton::clicked, this, [this] { toggle_others(); });
  add(Toggle);
  other_toggle_ = Toggle;
  // Rows of a collapsed group are not created at all, so opening it takes a new render rather than
  // a change of visibility.
  if (other_expanded_) add_snippet_rows(others_);
}

// The flag lives outside the render, so the group stays open or closed when a search or section
// change brings new lists. The clicked button is itself replaced, which is how its arrow changes.
void AnswerPanel::toggle_others() {
  other_expanded_ = !other_expanded_;
  render_snippets(matching_, others_, section_name_);
}

}  // namespace qz
