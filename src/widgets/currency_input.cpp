/*
 * Keeps an amount field's committed value in two members, a number or the free text that held
 * none, and derives the shown text from them. Setters and commit() fill at most one of the two,
 * then render() picks the wording: the bare number while is_editing_ is set, the formatted amount
 * otherwise. Typing reaches the value only through commit(), which runs on editingFinished and on
 * focus loss.
 */
#include "widgets/currency_input.h"

#include "widgets/font_manager_widgets.h"
#include "core/font_manager.h"
#include "core/guarded.h"
#include "core/locale_service.h"
#include "core/qt_connect.h"
#include "utils/text.h"

#include <QFocusEvent>

namespace qz {

CurrencyInput::CurrencyInput(QWidget* Parent, double SampleAmount)
    : QLineEdit(Parent), locale_(LocaleService::instance()), sample_amount_(SampleAmount) {
  setClearButtonEnabled(true);
  font_manager::apply_tabular_figures(this);
  apply_placeholder();
  qz::connect(this, &QLineEdit::editingFinished, this, &CurrencyInput::on_editing_finished);
  // The service outlives every field; with the field as context the connection ends with it.
  qz::connect(&locale_, &LocaleService::CurrencyChanged, this, &CurrencyInput::on_currency_changed);
}

QString CurrencyInput::currency_code() const { return locale_.currency_code(); }

// Reads the committed value, so text still being typed is not included.
QString CurrencyInput::display_text() const {
  return amount_ ? locale_.format_currency(*amount_) : unparsed_text_;
}

void CurrencyInput::set_amount(std::optional<double> Value) {
  amount_ = Value;
  unparsed_text_.clear();
  render();
}

void CurrencyInput::set_text_value(const QString& Text) {
  const QString Trimmed = text::strip(Text);
  if (Trimmed.isEmpty()) {
    clear_value();
    return;
  }
  amount_ = locale_.parse_currency(Trimmed);
  unparsed_text_ = amount_ ? QString() : Trimmed;
  render();
}

void CurrencyInput::clear_value() {
  amount_.reset();
  unparsed_text_.clear();
  render();
}

void CurrencyInput::apply_placeholder() { setPlaceholderText(locale_.sample_amount_hint(sample_amount_)); }

void CurrencyInput::render() {
  QString Shown;
  if (amount_) {
    Shown = is_editing_ ? locale_.format_amount_for_editing(*amount_) : locale_.format_currency(*amount_);
  } else {
    Shown = unparsed_text_;
  }
  // Written only on a change, so cursor, selection and undo history survive a no-op render.
  if (Shown != text()) setText(Shown);
}

void CurrencyInput::commit() {
  const QString Text = text::strip(text());
  const std::optional<double> Previous = amount_;
  if (Text.isEmpty()) {
    amount_.reset();
    unparsed_text_.clear();
  } else {
    amount_ = locale_.parse_currency(Text);
    unparsed_text_ = amount_ ? QString() : Text;
  }
  // Compares numbers only: going from one free text to another leaves both sides empty and emits
  // nothing, while 5 to free text does emit.
  if (amount_ != Previous) Q_EMIT AmountChanged();
}

void CurrencyInput::on_editing_finished() {
  commit();
  // Return ends editing with the focus still here, so the bare number stays on show.
  if (!hasFocus()) is_editing_ = false;
  render();
}

void CurrencyInput::on_currency_changed() {
  apply_placeholder();
  render();
}

void CurrencyInput::focusInEvent(QFocusEvent* Event) {
  is_editing_ = true;
  guarded(QStringLiteral("amount field focus"), [this] { render(); });
  QLineEdit::focusInEvent(Event);
  // Comes after render(), because setText() would drop the selection.
  selectAll();
}

void CurrencyInput::focusOutEvent(QFocusEvent* Event) {
  // A commit that fails leaves the typed text on screen rather than rendering over it.
  guarded(QStringLiteral("amount field focus"), [this] {
    commit();
    is_editing_ = false;
    render();
  });
  // Repeated outside the guarded block, since a commit() that throws skips the reset in there.
  is_editing_ = false;
  QLineEdit::focusOutEvent(Event);
}

}  // namespace qz
