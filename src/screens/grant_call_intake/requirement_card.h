#pragma once

#include <QFrame>
#include <QMap>
#include <QString>
#include <QStringList>

#include <tuple>

class QCheckBox;
class QLabel;
class QResizeEvent;

namespace qz::requirement_card {

inline constexpr int CARD_BORDER_PX = 1;
inline constexpr int CARD_RADIUS_PX = 10;
inline constexpr auto CONFIRMED_STATUS_WORD = u"\u2714 Confirmed";
inline constexpr auto CONFIRMED_REASON = u"Confirmed by you.";
inline constexpr auto CONFIRM_CHECKBOX_TEXT = u"We meet this";

QString BRICK_RED();
QString BRICK_RED_SOFT();

// Border colour, chip background and status word of one verdict.
struct CardState {
  QString Border;
  QString Soft;
  QString Word;
};
// "met", "not_met" and "unknown" to their looks.
const QMap<QString, CardState>& CARD_STATES();
// A ticked unknown point looks met; an unknown status gets the unknown look.
CardState card_state(const QString& Status, bool IsConfirmed);

}  // namespace qz::requirement_card

namespace qz {

// One point of a call's requirements checklist, bordered by its verdict; only unknown points
// carry the "We meet this" box.
class RequirementCard : public QFrame {
  Q_OBJECT
 public:
  RequirementCard(const QString& Key, const QString& Text, const QString& Category, const QString& CategoryColor,
                  const QString& Status, const QString& Reason, bool IsConfirmed, const QStringList& SdgLabels = {},
                  QWidget* Parent = nullptr);

  QString key() const { return key_; }
  QString status() const { return status_; }
  bool is_confirmed() const;
  QString border_color() const;

  QLabel* category_label = nullptr;
  QLabel* status_label = nullptr;
  QLabel* text_label = nullptr;
  QLabel* reason_label = nullptr;
  QCheckBox* confirm_checkbox = nullptr;
  QStringList sdg_tags;

 Q_SIGNALS:
  void ConfirmationToggled(const QString& Key, bool IsConfirmed);

 protected:
  // Wrapped texts claim the height their width needs; the scrolling column lays out by size
  // hints alone and would otherwise clip a second line.
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void on_confirm_toggled(bool IsChecked);
  void apply_state(bool IsConfirmed);

  // Holds the category, the goal tags and the status chip.
  QWidget* top_row_ = nullptr;
  QString key_;
  QString status_;
  QString reason_;
  QString text_;
};

}  // namespace qz
