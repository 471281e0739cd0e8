#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;

namespace qz::recovery_code_dialog {

inline constexpr char COPY_LABEL[] = "Copy";
inline constexpr char COPIED_LABEL[] = "Copied \u2713";
inline constexpr int COPIED_FEEDBACK_MS = 2000;
inline constexpr int RECOVERY_CODE_GROUP_SIZE = 4;
inline constexpr int RECOVERY_CODE_GROUPS_PER_ROW = 3;
inline constexpr int RECOVERY_CODE_LETTER_SPACING_PERCENT = 112;
inline constexpr char FILE_NAME[] = "Quillora-recovery-code.txt";

// The code trimmed and cut into groups of four code points (the last may be shorter).
QStringList groups(const QString& Code);
// One line: the groups joined by "-".
QString group_recovery_code(const QString& Code);
// On screen: three groups a row, rows joined by a line feed.
QString recovery_code_rows(const QString& Code);
// The text of the saved file, with the platform's line endings.
QByteArray file_text(const QString& DisplayCode);

}  // namespace qz::recovery_code_dialog

namespace qz {

// Shows a new account's recovery code once, with Copy and Save; leaving before either asks.
// The code stays in memory only, and goes to the clipboard or a file only when asked.
class RecoveryCodeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit RecoveryCodeDialog(const QString& RecoveryCode, QWidget* Parent = nullptr);

  void done(int Result) override;
  void reject() override;

  bool is_code_kept() const { return is_code_kept_; }
  QPushButton* copy_button() const { return copy_button_; }
  QPushButton* save_button() const { return save_button_; }
  QLabel* result_label() const { return result_label_; }
  QLabel* code_label() const { return code_label_; }
  QTimer* copy_reset_timer() const { return copy_reset_timer_; }

 private:
  void on_copy_clicked();
  void on_save_clicked();
  void restore_copy_label();
  void show_result(const QString& Message);
  bool is_leaving_without_saving_confirmed();

  QString recovery_code_;
  QString display_code_;
  bool is_code_kept_ = false;
  QPushButton* copy_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* continue_button_ = nullptr;
  QLabel* result_label_ = nullptr;
  QLabel* code_label_ = nullptr;
  QTimer* copy_reset_timer_ = nullptr;
};

}  // namespace qz
