/*
 * Lets the user search, read, create, edit, copy and delete an organisation's stored answers, and
 * optionally pick one for a proposal. reload queries the repository into snippets_, then refills
 * the filters and the list; selecting a row copies its answer into current_, which render_detail
 * shows. is_editing_ decides whether the fields or the list are usable, and while it is set a list
 * change does not replace current_. An answer without an Id is a draft that has not been stored.
 * Saving and deleting go to the repository first, and the dialog's state changes after they
 * succeed.
 */
#include "screens/proposal_maker/answers/library_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/crash_logger.h"
#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/store_failure.h"
#include "repositories/answer_repository.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/document/answer_keys.h"
#include "widgets/store_failure_box.h"
#include "utils/text.h"
#include "widgets/accessibility.h"
#include "widgets/feedback.h"
#include "widgets/hairline_splitter.h"
#include "widgets/prompter.h"

namespace qz {

namespace ald = answer_library_dialog;

namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }
QString pal(const char* Key) { return widgets_common::PALETTE().at(u8(Key)); }
// Turns a font tier into a style sheet length, so a size of 12 becomes "12px".
QString px(const char* Tier) { return QString::number(FontManager::size(u8(Tier))) + QStringLiteral("px"); }
QString caption_style() { return QStringLiteral("color:") + pal("muted") + QStringLiteral(";font-size:") + px("small") + QStringLiteral(";"); }

// The label is returned without a parent; the layout it is added to provides one.
QLabel* caption(const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setStyleSheet(caption_style());
  return Label;
}

QPushButton* button(const QString& Text, const char* Kind, const char* Name, const char* Description) {
  QPushButton* B = widgets_common::make_button(Text, u8(Kind));
  accessibility::name_control(B, u8(Name), u8(Description));
  return B;
}

}  // namespace

// The repository is held for the dialog's lifetime and so must outlive it. When both
// CreateWithHtml and SelectSnippetId are given, creating wins.
AnswerLibraryDialog::AnswerLibraryDialog(const AnswerRepository& Repository, const QString& OrganizationId,
                                         QWidget* Parent, bool CanInsert, const QString& SectionName,
                                         const QString& CreateWithHtml, std::optional<qint64> SelectSnippetId)
    : QDialog(Parent),
      repository_(Repository),
      organization_id_(OrganizationId),
      can_insert_(CanInsert),
      default_section_name_(SectionName) {
  setWindowTitle(QStringLiteral("Answer Library"));
  setMinimumSize(ald::MIN_DIALOG_WIDTH, ald::MIN_DIALOG_HEIGHT);
  // The order matters: reload fills widgets made by build_ui, and both begin_create and
  // select_snippet_id need the section items and list rows that reload puts in.
  build_ui();
  reload();
  if (!CreateWithHtml.isEmpty())
    begin_create(CreateWithHtml);
  else if (SelectSnippetId && select_snippet_id(*SelectSnippetId))
    begin_edit();
}

// ---- structure -------------------------------------------------------------------------------

void AnswerLibraryDialog::build_ui() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(12, 12, 12, 12);
  Layout->setSpacing(9);
  Layout->addLayout(build_filter_row());
  QSplitter* Splitter = hairline_splitter::make_splitter(Qt::Horizontal);
  Splitter->addWidget(build_list_pane());
  Splitter->addWidget(build_detail_pane());
  Splitter->setStretchFactor(0, ald::LIST_STRETCH);
  Splitter->setStretchFactor(1, ald::DETAIL_STRETCH);
  // Neither pane can be dragged down to nothing, so the list and the detail stay reachable.
  Splitter->setCollapsible(0, false);
  Splitter->setCollapsible(1, false);
  Layout->addWidget(Splitter, 1);
  Layout->addLayout(build_footer());
}

QHBoxLayout* AnswerLibraryDialog::build_filter_row() {
  auto* Row = new QHBoxLayout();
  Row->setSpacing(8);
  search_field = new QLineEdit();
  search_field->setPlaceholderText(u8(ald::SEARCH_PLACEHOLDER));
  search_field->setClearButtonEnabled(true);
  accessibility::name_control(search_field, QStringLiteral("Search answers"),
                              QStringLiteral("Filters the library by label, tag or answer text"));
  Row->addWidget(search_field, 1);
  Row->addWidget(caption(QStringLiteral("Section")));
  section_filter = new QComboBox();
  accessibility::name_control(section_filter, QStringLiteral("Section filter"),
                              QStringLiteral("Shows only answers saved for one section"));
  Row->addWidget(section_filter);
  Row->addWidget(caption(QStringLiteral("Tag")));
  tag_filter = new QComboBox();
  accessibility::name_control(tag_filter, QStringLiteral("Tag filter"),
                              QStringLiteral("Shows only answers carrying one tag"));
  Row->addWidget(tag_filter);
  // The combos are left empty here and filled by the first reload. Adding items at this point
  // would emit an index change and run reload before the list and detail widgets exist.
  qz::connect(search_field, &QLineEdit::textChanged, this, [this] { reload(); });
  qz::connect(section_filter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { reload(); });
  qz::connect(tag_filter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { reload(); });
  return Row;
}

QWidget* AnswerLibraryDialog::build_list_pane() {
  auto* Pane = new QWidget();
  auto* Layout = new QVBoxLayout(Pane);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(5);
  count_label = new QLabel();
  count_label->setStyleSheet(caption_style() + QStringLiteral("font-weight:600;"));
  Layout->addWidget(count_label);
  snippet_list = new QListWidget();
  snippet_list->setWordWrap(true);
  snippet_list->setStyleSheet(QStringLiteral("font-size:") + px("small") + QStringLiteral(";"));
  accessibility::name_control(snippet_list, QStringLiteral("Saved answers"),
                              QStringLiteral("The organisation's reusable answers"));
  Layout->addWidget(snippet_list, 1);
  new_button = button(QStringLiteral("\uFF0B New answer"), "secondary", "New answer",
                      "Adds a new reusable answer to the library");
  Layout->addWidget(new_button);
  // Keyboard moves, clicks and setCurrentRow all arrive through this signal, so selecting in code
  // updates the detail pane the same way as a click.
  qz::connect(snippet_list, &QListWidget::currentItemChanged, this,
              [this](QListWidgetItem* Current, QListWidgetItem*) { on_selection_changed(Current); });
  qz::connect(new_button, &QPushButton::clicked, this, [this] { begin_create(QString()); });
  return Pane;
}

QWidget* AnswerLibraryDialog::build_detail_pane() {
  auto* Pane = new QWidget();
  auto* Layout = new QVBoxLayout(Pane);
  Layout->setContentsMargins(10, 0, 0, 0);
  Layout->setSpacing(7);
  title_label = new QLabel(u8(ald::EMPTY_DETAIL_TEXT));
  // Labels are typed by the user, so they are shown literally and any markup in them is not
  // interpreted.
  title_label->setTextFormat(Qt::PlainText);
  title_label->setWordWrap(true);
  title_label->setStyleSheet(QStringLiteral("font-size:") + px("large") + QStringLiteral(";font-weight:600;color:") +
                             pal("text") + QStringLiteral(";"));
  Layout->addWidget(title_label);
  label_field = new QLineEdit();
  label_field->setPlaceholderText(QStringLiteral("Label, e.g. About our organisation (short)"));
  accessibility::name_control(label_field, QStringLiteral("Answer label"),
                              QStringLiteral("What this answer is called in the list"));
  Layout->addWidget(label_field);

  auto* Meta = new QHBoxLayout();
  Meta->setSpacing(7);
  Meta->addWidget(caption(QStringLiteral("Section")));
  section_field = new QComboBox();
  // Editable so that a section without stored answers can be typed in. The text and the current
  // index can then disagree, which chosen_section_key resolves.
  section_field->setEditable(true);
  accessibility::name_control(
      section_field, QStringLiteral("Answer section"),
      QStringLiteral("Which proposal section this answer is offered in; Any section offers it everywhere"));
  Meta->addWidget(section_field, 1);
  Meta->addWidget(caption(QStringLiteral("Tags")));
  tags_field = new QLineEdit();
  tags_field->setPlaceholderText(QStringLiteral("comma, separated"));
  accessibility::name_control(tags_field, QStringLiteral("Answer tags"),
                              QStringLiteral("Comma-separated labels used by the tag filter"));
  Meta->addWidget(tags_field, 1);
  Layout->addLayout(Meta);

  stamp_label = new QLabel();
  stamp_label->setStyleSheet(caption_style());
  Layout->addWidget(stamp_label);
  body_edit = new QTextEdit();
  body_edit->setAcceptRichText(true);
  accessibility::name_control(body_edit, QStringLiteral("Answer text"),
                              QStringLiteral("The paragraph inserted into a proposal"));
  Layout->addWidget(body_edit, 1);

  auto* Actions = new QHBoxLayout();
  Actions->setSpacing(7);
  edit_button = button(QStringLiteral("\u270F Edit"), "ghost", "Edit answer", "Makes this answer editable");
  duplicate_button = button(QStringLiteral("\U0001F4CB Duplicate"), "ghost", "Duplicate answer",
                            "Creates a copy of this answer to adapt");
  delete_button = button(QStringLiteral("\U0001F5D1 Delete"), "ghost", "Delete answer",
                         "Removes this answer from the library");
  save_button = button(QStringLiteral("Save answer"), "primary", "Save answer", "Stores this answer in the library");
  cancel_edit_button = button(QStringLiteral("Cancel"), "ghost", "Cancel editing", "Discards changes to this answer");
  Actions->addWidget(edit_button);
  Actions->addWidget(duplicate_button);
  Actions->addWidget(delete_button);
  Actions->addStretch(1);
  Actions->addWidget(save_button);
  Actions->addWidget(cancel_edit_button);
  Layout->addLayout(Actions);
  qz::connect(edit_button, &QPushButton::clicked, this, [this] { begin_edit(); });
  qz::connect(duplicate_button, &QPushButton::clicked, this, [this] { on_duplicate(); });
  qz::connect(delete_button, &QPushButton::clicked, this, [this] { on_delete(); });
  qz::connect(save_button, &QPushButton::clicked, this, [this] { on_save(); });
  qz::connect(cancel_edit_button, &QPushButton::clicked, this, [this] { cancel_edit(); });
  return Pane;
}

QHBoxLayout* AnswerLibraryDialog::build_footer() {
  auto* Row = new QHBoxLayout();
  Row->addStretch(1);
  button_box = new QDialogButtonBox(QDialogButtonBox::Close);
  qz::connect(button_box, &QDialogButtonBox::rejected, this, [this] { reject(); });
  insert_button = button(QStringLiteral("\u21B5 Insert into proposal"), "primary", "Insert into proposal",
                         "Copies the selected answer into the proposal at the cursor");
  // The button exists even when inserting is not offered, so the dialog must own it and keep it
  // hidden. Otherwise it would have no parent, and showing it would open a window of its own.
  insert_button->setParent(this);
  insert_button->setVisible(false);
  if (can_insert_) {
    button_box->addButton(insert_button, QDialogButtonBox::AcceptRole);
    insert_button->setVisible(true);
  }
  // The box's accepted signal is not used: on_insert decides whether there is something to insert
  // and closes the dialog itself.
  qz::connect(insert_button, &QPushButton::clicked, this, [this] { on_insert(); });
  Row->addWidget(button_box);
  return Row;
}

// ---- filters and reload ----------------------------------------------------------------------

void AnswerLibraryDialog::reload() {
  // A search of nothing but blanks counts as no search and is passed on as an absent value, not as
  // an empty string.
  const QString SearchText = text::strip(search_field->text());
  const std::optional<QString> SectionKey = selected_filter_value(section_filter);
  const std::optional<QString> Tag = selected_filter_value(tag_filter);
  snippets_ = repository_.list_snippets(organization_id_,
                                        SearchText.isEmpty() ? std::nullopt : std::optional<QString>(SearchText),
                                        SectionKey, Tag);
  // snippets_ is replaced before this point because the list rows, and the selection that follows,
  // are taken from it.
  refresh_filters();
  refresh_list();
}

std::optional<QString> AnswerLibraryDialog::selected_filter_value(const QComboBox* Combo) {
  // Index 0 is the entry for no restriction, and before the first fill the combo is empty; both
  // mean no filter. The absent value is distinct from an empty string, which section_display
  // treats as the key for any section.
  if (Combo->count() == 0 || Combo->currentIndex() <= 0) return std::nullopt;
  return Combo->currentData().toString();
}

// Rebuilds the two filters and the section field from the keys and tags now in the repository,
// keeping each current choice where its entry still exists.
void AnswerLibraryDialog::refresh_filters() {
  const QStringList Keys = repository_.section_keys(organization_id_);
  const QStringList Tags = repository_.all_tags(organization_id_);
  const auto Refill = [](QComboBox* Combo, const QStringList& Values, QString (*Display)(const QString&)) {
    // Read before clear, which would lose it. The first entry has no data, so it is remembered as
    // invalid and leads back to index 0.
    const QVariant Remembered = Combo->currentData();
    // Both filter combos call reload when their index changes. Without the blocker, refilling them
    // from within reload would start it again.
    const QSignalBlocker Block(Combo);
    Combo->clear();
    Combo->addItem(u8(ald::ALL_FILTER_LABEL));
    for (const QString& Value : Values) Combo->addItem(Display(Value), Value);
    const int Found = Remembered.isValid() ? Combo->findData(Remembered) : -1;
    Combo->setCurrentIndex(Found > 0 ? Found : 0);
  };
  // The key is stored as item data and its readable form as text, so the filter compares keys
  // whatever the display looks like. Tags are shown unchanged.
  Refill(section_filter, Keys, &AnswerLibraryDialog::section_display);
  Refill(tag_filter, Tags, [](const QString& Tag) { return Tag; });

  const QString RememberedText = section_field->currentText();
  const QSignalBlocker Block(section_field);
  section_field->clear();
  // Added first, so index 0 is a valid fallback for begin_create when a section key has no item.
  section_field->addItem(u8(answer_snippet::ANY_SECTION_LABEL), u8(answer_snippet::ANY_SECTION_KEY));
  for (const QString& Key : repository_.section_keys(organization_id_)) section_field->addItem(section_display(Key), Key);
  // The section the dialog was opened for is offered even if no stored answer uses it yet. The
  // exact, case-sensitive search keeps it from being listed twice.
  if (!default_section_name_.isEmpty() && section_field->findText(default_section_name_, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
    section_field->addItem(default_section_name_, answer_snippet::section_key_for(default_section_name_));
  // Nothing was shown before the first fill, so there is no text to bring back.
  if (RememberedText.isEmpty()) return;
  // While an answer is created or edited the writer's section choice must survive a search or
  // a filter change: the item with that text becomes current again, not the first one.
  const int Same = is_editing_ ? section_field->findText(RememberedText, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
  if (Same >= 0)
    section_field->setCurrentIndex(Same);
  else
    section_field->setCurrentText(RememberedText);
}

// ---- list, selection, detail -----------------------------------------------------------------

QString AnswerLibraryDialog::section_display(const QString& Key) {
  // An empty key stands for any section and gets that label; other keys are shown in title case.
  if (Key.isEmpty()) return u8(answer_snippet::ANY_SECTION_LABEL);
  return text::title_case(Key);
}

void AnswerLibraryDialog::refresh_list() {
  // The answer to select again after the list is rebuilt (-1: none; stored ids are never negative).
  const qint64 RememberedId = current_ && current_->Id ? *current_->Id : -1;
  {
    // Covers clearing and refilling only. The selection further down has to happen after this
    // scope ends, or on_selection_changed would not run and the detail pane would keep showing the
    // previous answer.
    const QSignalBlocker Block(snippet_list);
    snippet_list->clear();
    for (const AnswerSnippet& S : snippets_) {
      const QString Text = S.Label + QLatin1Char('\n') + S.preview_text(ald::LIST_PREVIEW_CHAR_LIMIT) +
                           QLatin1Char('\n') + section_display(S.SectionKey) + QStringLiteral(" \u00B7 used ") +
                           QString::number(S.UsedCount) + QStringLiteral(" times");
      auto* Item = new QListWidgetItem(Text, snippet_list);
      // The id travels with the row, so a selection is resolved by id and does not depend on the
      // row matching a position in snippets_.
      Item->setData(ald::SNIPPET_ID_ROLE, QVariant::fromValue<qlonglong>(S.Id.value_or(0)));
    }
  }
  const int Total = repository_.count(organization_id_);
  const int Shown = snippet_list->count();
  // With 3 of 12 answers listed the text is "3 OF 12 ANSWERS"; with all 12 listed it is "12
  // ANSWERS".
  const QString Count = Shown != Total ? QString::number(Shown) + QStringLiteral(" OF ") + QString::number(Total)
                                       : QString::number(Total);
  count_label->setText(Count + QStringLiteral(" ANSWERS"));
  // The rebuilt list has no current row, so selecting one here emits the change signal and loads
  // the fresh copy from snippets_ into current_, unless an edit is in progress.
  if (RememberedId >= 0 && select_snippet_id(RememberedId)) return;
  if (snippet_list->count() > 0) {
    snippet_list->setCurrentRow(0);
    return;
  }
  // An answer being created or edited stays the current one, its fields as typed, even when a
  // search lists nothing, so Save still has it.
  if (is_editing_) return;
  current_.reset();
  render_detail();
}

// Returns false and leaves the selection alone if the id is not among the listed rows, for example
// because a filter hides it.
bool AnswerLibraryDialog::select_snippet_id(qint64 SnippetId) {
  for (int I = 0; I < snippet_list->count(); ++I) {
    if (snippet_list->item(I)->data(ald::SNIPPET_ID_ROLE).toLongLong() == SnippetId) {
      snippet_list->setCurrentRow(I);
      return true;
    }
  }
  return false;
}

void AnswerLibraryDialog::on_selection_changed(QListWidgetItem* Current) {
  // A rebuild of the list during a search selects a row as well. Ignoring it here keeps the draft
  // and the typed fields from being replaced.
  if (is_editing_) return;
  current_.reset();
  if (Current != nullptr) {
    const qint64 Id = Current->data(ald::SNIPPET_ID_ROLE).toLongLong();
    for (const AnswerSnippet& S : snippets_)
      if (S.Id && *S.Id == Id) {
        // A copy, so current_ stays valid when the next reload replaces snippets_.
        current_ = S;
        break;
      }
  }
  render_detail();
}

void AnswerLibraryDialog::show_section_key(const QString& Key) {
  // A key without an item is shown as text only, which leaves the index on an earlier item;
  // chosen_section_key allows for that.
  const int Index = section_field->findData(Key);
  if (Index >= 0)
    section_field->setCurrentIndex(Index);
  else
    section_field->setCurrentText(section_display(Key));
}

// Overwrites the fields from current_, so it must not be called while there are typed changes to
// keep. begin_edit calls apply_mode directly for that reason.
void AnswerLibraryDialog::render_detail() {
  if (!current_) {
    if (!is_editing_) {
      title_label->setText(u8(ald::EMPTY_DETAIL_TEXT));
      label_field->clear();
      tags_field->clear();
      body_edit->clear();
      stamp_label->clear();
    }
    apply_mode();
    return;
  }
  title_label->setText(current_->Label.isEmpty() ? QStringLiteral("New answer") : current_->Label);
  label_field->setText(current_->Label);
  tags_field->setText(answer_snippet::tags_to_text(current_->Tags));
  body_edit->setHtml(current_->BodyHtml);
  show_section_key(current_->SectionKey);
  // A draft has no stamps or use count yet, so its line stays empty. Of each stamp the first ten
  // characters are shown.
  stamp_label->setText(current_->Id ? QStringLiteral("Created ") + current_->CreatedAt.left(10) +
                                          QStringLiteral(" \u00B7 Updated ") + current_->UpdatedAt.left(10) +
                                          QStringLiteral(" \u00B7 used ") + QString::number(current_->UsedCount) +
                                          QStringLiteral(" times")
                                    : QString());
  apply_mode();
}

// Derives every button and field state from is_editing_ and current_. Call it after changing
// either one; it does not touch the contents of the fields.
void AnswerLibraryDialog::apply_mode() {
  const bool HasCurrent = current_.has_value();
  // Deleting and inserting need a stored answer, while editing and duplicating need just a current
  // one.
  const bool IsStored = HasCurrent && current_->Id.has_value();
  for (QWidget* Field : {static_cast<QWidget*>(label_field), static_cast<QWidget*>(tags_field),
                         static_cast<QWidget*>(section_field), static_cast<QWidget*>(body_edit)})
    Field->setEnabled(is_editing_);
  label_field->setReadOnly(!is_editing_);
  body_edit->setReadOnly(!is_editing_);
  save_button->setVisible(is_editing_);
  cancel_edit_button->setVisible(is_editing_);
  edit_button->setVisible(!is_editing_ && HasCurrent);
  duplicate_button->setVisible(!is_editing_ && HasCurrent);
  delete_button->setVisible(!is_editing_ && IsStored);
  new_button->setEnabled(!is_editing_);
  // Locked during an edit so that the user cannot move to another answer with changes pending. The
  // search and filters stay usable, which is why the refresh methods check is_editing_.
  snippet_list->setEnabled(!is_editing_);
  // Without permission to insert, the button keeps the hidden state build_footer gave it.
  if (can_insert_) insert_button->setVisible(!is_editing_ && IsStored);
}

// ---- modes and actions -----------------------------------------------------------------------

void AnswerLibraryDialog::begin_create(const QString& BodyHtml) {
  // The draft gets no Id. That absence is what later makes cancel_edit drop it and keeps on_delete
  // and on_insert from acting on it.
  AnswerSnippet New;
  New.OrganizationId = organization_id_;
  New.SectionKey = answer_snippet::section_key_for(default_section_name_);
  New.BodyHtml = BodyHtml;
  current_ = New;
  is_editing_ = true;
  title_label->setText(QStringLiteral("New answer"));
  label_field->clear();
  tags_field->clear();
  body_edit->setHtml(BodyHtml);
  stamp_label->clear();
  // Preselects the section the dialog was opened for, or the any-section item at index 0 if its
  // key has no item.
  const int Index = section_field->findData(New.SectionKey);
  section_field->setCurrentIndex(Index >= 0 ? Index : 0);
  apply_mode();
  label_field->setFocus(Qt::OtherFocusReason);
}

// Works on the fields as render_detail filled them; current_ stays unchanged until the save
// succeeds, so cancelling can restore them from it.
void AnswerLibraryDialog::begin_edit() {
  if (!current_) return;
  is_editing_ = true;
  apply_mode();
  label_field->setFocus(Qt::OtherFocusReason);
}

void AnswerLibraryDialog::cancel_edit() {
  // Cleared first, because render_detail, apply_mode and the selection handler all behave
  // differently during an edit.
  is_editing_ = false;
  // A stored answer stays current and is shown again as it was; a draft has nothing to go back to.
  if (current_ && !current_->Id) current_.reset();
  render_detail();
  // The list's current row did not change while the draft was open, so selecting it again would
  // emit nothing. Rebuilding the list drops the current row, and selecting the first one then
  // loads it.
  if (!current_) refresh_list();
}

// The section typed or chosen: an item's key only while the field shows that item's own text,
// since typing a new name (or showing the text of a key that is no item) leaves the index on
// the previous item.
QString AnswerLibraryDialog::chosen_section_key() const {
  const int Index = section_field->currentIndex();
  const QString Text = section_field->currentText();
  // If the item "Budget" is current and the user types "Budget plan", the index still points to
  // "Budget". The texts differ, so the key is derived from "Budget plan" below.
  if (Index >= 0 && section_field->itemText(Index) == Text) {
    const QVariant Data = section_field->itemData(Index);
    if (Data.isValid()) return Data.toString();
  }
  return answer_snippet::section_key_for(Text);
}

// Validates, stores, then leaves the edit mode. Every early return keeps is_editing_ and the typed
// fields, so the user can correct the input and save again.
void AnswerLibraryDialog::on_save() {
  if (!current_) return;
  const QString Label = text::strip(label_field->text());
  if (Label.isEmpty()) {
    feedback::show_toast(this, QStringLiteral("Give the answer a label so you can find it again."),
                         QStringLiteral("warning"));
    label_field->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Checked on the plain text, because the HTML of an empty editor still contains markup and would
  // never be empty.
  if (text::strip(body_edit->toPlainText()).isEmpty()) {
    feedback::show_toast(this, QStringLiteral("An answer needs some text."), QStringLiteral("warning"));
    body_edit->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Changes go into a copy that starts from current_, which keeps the Id and the values that have
  // no field. A failed save thus leaves current_ as it was.
  AnswerSnippet Edited = *current_;
  Edited.Label = Label;
  Edited.BodyHtml = body_edit->toHtml();
  Edited.Tags = answer_snippet::tags_from_text(tags_field->text());
  Edited.SectionKey = chosen_section_key();
  try {
    store_failure::briefly([&] { repository_.save(Edited); });
  } catch (const AnswerNotFoundError& E) {
    // Deleted elsewhere meanwhile: the writer keeps the fields to copy the text from.
    feedback::show_toast(this, E.message(), QStringLiteral("warning"));
    return;
  } catch (const db::DbError& E) {
    // The fields keep what was typed: Save stores it once the database takes it.
    say_store_failure(QStringLiteral("Answer Not Saved"), QStringLiteral("The answer could not be saved in"), E);
    return;
  }
  current_ = Edited;
  // Has to come before reload: while it is set, on_selection_changed ignores the row that reload
  // selects.
  is_editing_ = false;
  reload();
  // The Id is read without a check, so save must have filled it in for a new answer. If the
  // filters hide the saved answer, the row chosen by reload stays selected.
  select_snippet_id(*Edited.Id);
  Q_EMIT SnippetsChanged();
  feedback::show_toast(this, QStringLiteral("Saved \u201C") + Label + QStringLiteral("\u201D"),
                       QStringLiteral("success"));
}

void AnswerLibraryDialog::on_duplicate() {
  if (!current_) return;
  // Copied first because begin_create replaces current_ with the new draft.
  const AnswerSnippet Source = *current_;
  begin_create(Source.BodyHtml);
  // Set after begin_create, which clears these fields. Nothing is stored until the user saves, and
  // cancelling discards the copy.
  label_field->setText(Source.Label + QStringLiteral(" (copy)"));
  tags_field->setText(answer_snippet::tags_to_text(Source.Tags));
}

void AnswerLibraryDialog::on_delete() {
  if (!current_ || !current_->Id) return;
  QString Body = u8(ald::DELETE_CONFIRM_BODY);
  Body.replace(QStringLiteral("{Label}"), current_->Label);
  // Cancel is the default answer, so pressing Enter at once does not delete anything; any reply
  // but Yes ends here.
  const QMessageBox::StandardButton Answer = prompter::current().question_with_default(
      this, u8(ald::DELETE_CONFIRM_TITLE), Body, QMessageBox::Cancel | QMessageBox::Yes, QMessageBox::Cancel);
  if (Answer != QMessageBox::Yes) return;
  // Kept for the closing message, since current_ is reset before it is shown.
  const QString Label = current_->Label;
  try {
    store_failure::briefly([&] { repository_.delete_(*current_->Id); });
  } catch (const db::DbError& E) {
    say_store_failure(QStringLiteral("Answer Not Deleted"), QStringLiteral("The answer could not be deleted in"), E);
    return;
  }
  // Reset before reload, so that refresh_list does not look for the deleted id and goes to the
  // first row, or to the empty detail if no answer is left.
  current_.reset();
  reload();
  Q_EMIT SnippetsChanged();
  feedback::show_toast(this, QStringLiteral("Deleted \u201C") + Label + QStringLiteral("\u201D"), QStringLiteral("info"));
}

// WhatFailed is an unfinished sentence: both callers end it with "in". Call this before any state
// has changed, because the message says that nothing was.
void AnswerLibraryDialog::say_store_failure(const QString& Title, const QString& WhatFailed, const db::DbError& Error) {
  store_failure::warn(this, QStringLiteral("answer library"), Title, WhatFailed, Error,
                      QStringLiteral("Nothing was changed; try again once that is done."), repository_.DbPath);
}

void AnswerLibraryDialog::on_insert() {
  if (!current_ || !current_->Id) return;
  // Set before accept, so code that reacts to the dialog closing already finds the chosen answer
  // here. It is a copy and does not depend on the dialog's later state.
  inserted_snippet = current_;
  accept();
}

}  // namespace qz
