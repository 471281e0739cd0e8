#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

namespace qz {
class LocaleService;
}

// A single-line amount field bound to the configured currency. Every text it shows and every
// number it reads comes from the locale service: the formatted amount while idle, the bare
// number while it has the focus, and an example amount in the configured currency as its
// placeholder. Text without a number is kept verbatim as the value. It never converts: after a
// currency change the same number is shown under the new currency.
namespace qz::currency_input {

inline constexpr double PLACEHOLDER_SAMPLE_AMOUNT = 50000.0;

}  // namespace qz::currency_input

namespace qz {

class CurrencyInput : public QLineEdit {
  Q_OBJECT

 public:
  explicit CurrencyInput(QWidget* Parent = nullptr,
                         double SampleAmount = currency_input::PLACEHOLDER_SAMPLE_AMOUNT);

  // The committed number; none when the field is empty or holds text without a number.
  std::optional<double> amount() const { return amount_; }
  // The configured currency, in which the amount is expressed; callers store it beside it.
  QString currency_code() const;
  // The formatted amount whatever the focus, else the committed free text (possibly empty).
  QString display_text() const;

  // These three change the value at once and emit nothing.
  void set_amount(std::optional<double> Value);
  // Stored or extracted text: blank empties the field, text with a number becomes that amount,
  // other text is kept as free text.
  void set_text_value(const QString& Text);
  void clear_value();

 Q_SIGNALS:
  // The committed amount changed through the user's editing (Return, Enter, leaving the field).
  void AmountChanged();

 protected:
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  void apply_placeholder();
  void render();
  void commit();
  void on_editing_finished();
  void on_currency_changed();

  LocaleService& locale_;
  double sample_amount_;
  std::optional<double> amount_;
  QString unparsed_text_;
  bool is_editing_ = false;
};

}  // namespace qz
