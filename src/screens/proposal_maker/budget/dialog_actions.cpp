/*
 * Runs the budget dialog's controls: choosing a template, typing the grant total, adding and
 * removing rows and section tabs, and resetting. Handlers change the one shared budget_ first and
 * then refresh the tables and the footer from it. A total edit spans several calls: the first
 * keystroke stores the old numbers in total_edit_anchor_, each rescale starts again from them, and
 * committing or cancelling clears them. Actions that replace the rows wholesale end that edit
 * first.
 */
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <unordered_map>

#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/budget/dialog.h"
#include "screens/proposal_maker/budget/panel.h"
#include "utils/numbers.h"
#include "utils/text.h"
#include "widgets/prompter.h"

namespace qz {

using namespace budget_dialog;

namespace {

QString palette_color(const char* Key) { return widgets_common::PALETTE().at(QString::fromLatin1(Key)); }

}  // namespace

// ---- Template chooser -----------------------------------------------------------------------

void BudgetEditorDialog::on_template_activated(int Index) {
  // An anchor left open would let a later restore put the old total back over the template's
  // budget. This ends the edit even if the question below is declined.
  cancel_total_edit();
  const QVariant TemplateId = template_combo->itemData(Index);
  std::optional<BudgetTemplate> Template;
  // An entry without item data leaves Template empty, and the empty value is passed on as the
  // choice.
  if (TemplateId.isValid()) {
    for (const BudgetTemplate& Candidate : templates_)
      if (Candidate.Id && *Candidate.Id == TemplateId.toLongLong()) {
        Template = Candidate;
        break;
      }
  }
  if (budget::has_hand_edited_rows(budget_)) {
    const QMessageBox::StandardButton Answer = prompter::current().question_with_default(
        this, QStringLiteral("Apply template?"), QStringLiteral("Applying a template replaces the current budget."),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    // Any answer but Yes leaves the budget alone. The combo box already shows the new pick by now,
    // so its selection has to be set again.
    if (Answer != QMessageBox::Yes) {
      select_applied_template();
      return;
    }
  }
  budget::apply_template_to_budget(budget_, Template, decimals_);
  // The tabs come before the footer, because the footer reads the model of the tab on show.
  rebuild_tabs();
  refresh_footer();
}

// ---- Grant total ----------------------------------------------------------------------------

QString BudgetEditorDialog::plain_total_text() const {
  QString Text = numbers::format_fixed(budget_.TotalAmount.to_double(), std::max(decimals_, 0));
  // Zeros are cut only behind a decimal point: "1000.50" becomes "1000.5" and "1000.00" becomes
  // "1000". Without this test a currency with no decimals would turn "1000" into "1".
  if (Text.contains(u'.')) {
    while (Text.endsWith(u'0')) Text.chop(1);
    if (Text.endsWith(u'.')) Text.chop(1);
  }
  return Text;
}

void BudgetEditorDialog::on_total_typed() {
  // Only the first keystroke of an edit takes the snapshot. Later ones must not, since a live
  // rescale may have changed the rows by then.
  if (!total_edit_anchor_) {
    TotalAnchor Anchor{budget_.TotalAmount, {}};
    for (const BudgetLinePtr& Line : budget_.Lines) Anchor.AnchorLines.push_back({Line, Line->Amount, Line->Percent});
    total_edit_anchor_ = std::move(Anchor);
  }
  // Starting a running timer restarts it, so each keystroke pushes the timeout back.
  total_rescale_timer_->start();
}

bool BudgetEditorDialog::restore_total_anchor() {
  if (!total_edit_anchor_) return false;
  budget_.TotalAmount = total_edit_anchor_->AnchorTotal;
  // Rows are matched by record address, not position, so the restore still works if rows were
  // added or removed meanwhile. The map points into the anchor, which must stay set while it is in
  // use.
  std::unordered_map<const ProposalBudgetLine*, const AnchorLine*> Saved;
  for (const AnchorLine& Entry : total_edit_anchor_->AnchorLines) Saved[Entry.Line.get()] = &Entry;
  for (const BudgetLinePtr& Line : budget_.Lines) {
    const auto Found = Saved.find(Line.get());
    // A row added after the snapshot has no saved numbers and keeps its own.
    if (Found == Saved.end()) continue;
    Line->Amount = Found->second->Amount;
    Line->Percent = Found->second->Percent;
  }
  return true;
}

bool BudgetEditorDialog::apply_typed_total() {
  const std::optional<double> Amount = budget_panel::parse_amount(total_input->text());
  // Unreadable text changes nothing here; false lets on_total_edited decide to roll back.
  if (!Amount) return false;
  // Typing 5000 may pass through 5, 50 and 500. Going back to the anchor before each rescale keeps
  // the rounding done for 5 out of the result for 5000.
  restore_total_anchor();
  budget::rescale_to_total(budget_, *Amount, decimals_);
  refresh_all_rows();
  refresh_footer();
  return true;
}

void BudgetEditorDialog::refresh_all_rows() {
  for (BudgetTableModel* Model : models_) {
    const int Rows = Model->rowCount();
    // An empty table is skipped, as it has no last row to end the range on.
    if (Rows > 0) Q_EMIT Model->dataChanged(Model->index(0, 0), Model->index(Rows - 1, COLUMN_COUNT - 1));
  }
}

// Forgets the starting numbers without restoring them: amounts already rescaled stay.
void BudgetEditorDialog::cancel_total_edit() {
  total_rescale_timer_->stop();
  total_edit_anchor_.reset();
}

void BudgetEditorDialog::on_total_edited() {
  // A pending rescale must not fire after the edit has been settled.
  total_rescale_timer_->stop();
  // With no edit open the box holds the total the dialog wrote itself; reading it back by the
  // typing rule would take the decimals of a three-decimal currency ("1000.125") for grouping.
  if (total_edit_anchor_ && !apply_typed_total() && restore_total_anchor()) {
    // Reached when the final text is unreadable: earlier live rescales have been undone in the
    // records, so the views must show the old numbers again.
    refresh_all_rows();
    refresh_footer();
  }
  total_edit_anchor_.reset();
  // After Enter the box still has focus and keeps the plain, editable number; once focus is gone
  // it shows the currency format.
  if (total_input->hasFocus()) {
    total_input->setText(plain_total_text());
    total_input->selectAll();
  } else {
    total_input->setText(locale_.format_currency(budget_.TotalAmount.to_double()));
  }
}

void BudgetEditorDialog::select_total_text() {
  if (total_input->hasFocus()) total_input->selectAll();
}

bool BudgetEditorDialog::eventFilter(QObject* Watched, QEvent* Event) {
  guarded(QStringLiteral("budget total focus"), [&] {
    // The filter sees a focus-out before the box does. With an edit open, replacing the text here
    // would lose what was typed before it is read.
    if (Watched != total_input || total_edit_anchor_) return;
    if (Event->type() == QEvent::FocusIn) {
      total_input->setText(plain_total_text());
      QPointer<QLineEdit> Box = total_input;
      // Selecting waits until the current event is handled, because the mouse press that gave
      // focus would otherwise place the cursor and clear the selection.
      QTimer::singleShot(0, this, [this, Box] {
        guarded(QStringLiteral("budget total select"), [&] {
          if (Box) select_total_text();
        });
      });
    } else if (Event->type() == QEvent::FocusOut) {
      // The box does not report a focus-out after an untouched focus-in: the formatted total
      // goes back here.
      total_input->setText(locale_.format_currency(budget_.TotalAmount.to_double()));
    }
  });
  return QDialog::eventFilter(Watched, Event);
}

void BudgetEditorDialog::keyPressEvent(QKeyEvent* Event) {
  guarded(QStringLiteral("budget editor key"), [&] {
    // Enter in the total box commits the total (through editingFinished) and never presses Save.
    const bool IsEnter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (IsEnter && total_input->hasFocus()) {
      Event->accept();
      return;
    }
    QDialog::keyPressEvent(Event);
  });
}

// ---- Footer, caption and hint ---------------------------------------------------------------

QString BudgetEditorDialog::current_section_tab() const {
  const BudgetTableModel* Model = current_model();
  return Model ? Model->section_tab() : QString::fromUtf8(budget::DEFAULT_SECTION_TAB);
}

void BudgetEditorDialog::refresh_footer() {
  if (!footer_label) return;
  const QString Tab = current_section_tab();
  const auto Money = [this](qz::Money Amount) { return locale_.format_currency(Amount.to_double()); };
  QString Summary = QStringLiteral("Allocated ") + Money(budget_.allocated_amount(Tab)) + QStringLiteral(" (") +
                    percent_text(budget_.allocated_percent(Tab)) + QStringLiteral("%)");
  const qz::Money Unallocated = budget_.unallocated_amount(Tab);
  const char* Key = "warn";
  // Over-allocation is tested first. With 1250 allocated of 1000 the remainder is -250, shown as
  // "Over by" its absolute value.
  if (budget_.is_over_allocated(Tab)) {
    Summary += QStringLiteral("   Over by ") + Money(Unallocated.abs());
  } else if (budget_.is_fully_allocated(Tab)) {
    // Within a hair of the total: the remainder is shown as a zero amount, written like the others.
    Summary += QStringLiteral("   Unallocated ") + Money(qz::Money{}) + QStringLiteral("   ✓");
    Key = "ok";
  } else {
    Summary += QStringLiteral("   Unallocated ") + Money(Unallocated);
  }
  footer_label->setText(Summary);
  footer_label->setStyleSheet(QStringLiteral("color:") + palette_color(Key) + QStringLiteral("; font-weight:600;"));
  if (current_model() && chart)
    chart->set_lines(budget_.top_level_lines(Tab), budget_.TotalAmount, budget_.unallocated_percent(Tab));
  refresh_remaining_label(Tab);
}

// The second value is a palette key, which refresh_remaining_label looks up, not a colour.
std::pair<QString, QString> BudgetEditorDialog::remaining_text_and_color(const QString& SectionTab) const {
  // Without a positive total a percentage has no base, so this case comes before the others.
  if (budget_.TotalAmount <= qz::Money{}) return {QStringLiteral("Set a Total grant to see what's left"), "muted"};
  if (budget_.is_over_allocated(SectionTab))
    return {QStringLiteral("Over-allocated by ") + percent_text(std::abs(budget_.unallocated_percent(SectionTab))) +
                u'%',
            "warn"};
  if (budget_.is_fully_allocated(SectionTab)) return {QStringLiteral("0% left · fully allocated ✓"), "ok"};
  return {percent_text(budget_.unallocated_percent(SectionTab)) + QStringLiteral("% of total grant left to allocate"),
          "warn"};
}

void BudgetEditorDialog::refresh_remaining_label(const QString& SectionTab) {
  if (!remaining_label) return;
  const auto [Text, Key] = remaining_text_and_color(SectionTab);
  remaining_label->setText(Text);
  remaining_label->setStyleSheet(QStringLiteral("color:") + widgets_common::PALETTE().at(Key) +
                                 QStringLiteral("; font-size:") +
                                 QString::number(font_manager::FONTS().at(QStringLiteral("small"))) +
                                 QStringLiteral("px; font-weight:600;"));
}

void BudgetEditorDialog::show_inline_hint(const QString& Message) {
  hint_label->setText(Message);
  hint_label->show();
}

// ---- Rows, section tabs and reset -----------------------------------------------------------

void BudgetEditorDialog::on_add_category() {
  BudgetTableModel* Model = current_model();
  if (!Model) return;
  focus_row(Model->add_category());
  refresh_footer();
}

std::optional<int> BudgetEditorDialog::selected_row(const char* Hint) {
  const QTableView* View = current_view();
  if (!current_model() || !View || !View->currentIndex().isValid()) {
    show_inline_hint(QString::fromUtf8(Hint));
    return std::nullopt;
  }
  return View->currentIndex().row();
}

void BudgetEditorDialog::on_add_subcategory() {
  const std::optional<int> Row = selected_row(NO_SUBCATEGORY_PARENT_HINT);
  if (!Row) return;
  // A returned row implies that a current model exists, so the pointer needs no second test.
  focus_row(current_model()->add_subcategory(*Row));
  refresh_footer();
}

void BudgetEditorDialog::on_remove_row() {
  const std::optional<int> Row = selected_row(NO_ROW_TO_REMOVE_HINT);
  if (!Row) return;
  current_model()->remove_row(*Row);
  refresh_footer();
}

void BudgetEditorDialog::on_add_section_tab() {
  const std::optional<QString> Typed =
      prompter::current().get_text(this, QStringLiteral("Add section tab"), QStringLiteral("Section name:"));
  if (!Typed) return;
  const QString Name = text::strip(*Typed);
  if (Name.isEmpty()) return;
  // The name is compared after stripping, so " Year 1 " counts as a duplicate of "Year 1".
  if (budget_.section_tabs().contains(Name)) {
    show_inline_hint(QStringLiteral("A section tab named \"") + Name + QStringLiteral("\" already exists."));
    return;
  }
  // The section is created only through this first line carrying its name, so a new tab opens with
  // one row.
  append_line(budget_, QString::fromUtf8(NEW_CATEGORY_NAME), Name);
  rebuild_tabs();
  tabs->setCurrentIndex(tabs->count() - 1);
  refresh_footer();
}

void BudgetEditorDialog::on_reset() {
  // The template is looked up by the name stored in the budget. If none matches, the empty value
  // is applied. Unlike choosing a template, this asks no question.
  std::optional<BudgetTemplate> Template;
  for (const BudgetTemplate& Candidate : templates_)
    if (Candidate.Name == budget_.SourceTemplateName) {
      Template = Candidate;
      break;
    }
  cancel_total_edit();
  budget::apply_template_to_budget(budget_, Template, decimals_);
  rebuild_tabs();
  refresh_footer();
}

}  // namespace qz
