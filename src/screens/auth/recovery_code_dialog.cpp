/*
 * Shows a recovery code in a modal dialog and tracks whether the user has kept a copy of it. The
 * code is cut into groups that are joined in two ways: rows for the label, and a single line for
 * the clipboard and the file. A finished copy or save sets is_code_kept_, and reject() then closes
 * without a question. The Continue button takes the accept() path, which does not ask.
 */
#include "screens/auth/recovery_code_dialog.h"

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "screens/auth/widgets_common.h"
#include "utils/text.h"
#include "widgets/prompter.h"
#include "widgets/stable_width.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDevice>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStringView>
#include <QTimer>
#include <QVBoxLayout>

namespace qz::recovery_code_dialog {

QStringList groups(const QString& Code) {
  // Working in code points rather than UTF-16 units keeps a surrogate pair from being split
  // between two groups.
  const QList<uint> Points = QStringView(text::strip(Code)).toUcs4();
  QStringList Groups;
  // mid() stops at the end of the list, so ten code points give groups of 4, 4 and 2, and an empty
  // code gives no groups.
  for (qsizetype I = 0; I < Points.size(); I += RECOVERY_CODE_GROUP_SIZE) {
    const QList<uint> Piece = Points.mid(I, RECOVERY_CODE_GROUP_SIZE);
    // The size is passed because the list has no terminating zero. The cast bridges the uint
    // values of toUcs4() and the char32_t that fromUcs4() takes.
    Groups << QString::fromUcs4(reinterpret_cast<const char32_t*>(Piece.constData()), Piece.size());
  }
  return Groups;
}

// "ABCDEFGHIJ" becomes "ABCD-EFGH-IJ".
QString group_recovery_code(const QString& Code) { return groups(Code).join(u'-'); }

QString recovery_code_rows(const QString& Code) {
  const QStringList Groups = groups(Code);
  QStringList Rows;
  // Twenty characters make five groups, so the first row holds three and the second two. The line
  // feed stands in place of the dash at a row break.
  for (qsizetype I = 0; I < Groups.size(); I += RECOVERY_CODE_GROUPS_PER_ROW)
    Rows << Groups.mid(I, RECOVERY_CODE_GROUPS_PER_ROW).join(u'-');
  return Rows.join(u'\n');
}

QByteArray file_text(const QString& DisplayCode) {
#ifdef Q_OS_WIN
  // The line ending is spelled out because the file is opened without QIODevice::Text, so Qt does
  // not translate it on writing.
  const QString End = QStringLiteral("\r\n");
#else
  const QString End = QStringLiteral("\n");
#endif
  const QString Text = QStringLiteral("Quillora recovery code") + End +
                       QStringLiteral("Keep this somewhere safe \u2014 it is the only way back into your data if you "
                                      "forget your password and have no internet.") +
                       End + End + DisplayCode + End;
  return Text.toUtf8();
}

}  // namespace qz::recovery_code_dialog

namespace qz {

using namespace recovery_code_dialog;

// The label gets the row form while display_code_ keeps the single-line form, so copying and
// saving do not depend on how the code is laid out on screen.
RecoveryCodeDialog::RecoveryCodeDialog(const QString& Code, QWidget* Parent)
    : QDialog(Parent), recovery_code_(Code), display_code_(group_recovery_code(Code)) {
  setWindowTitle(QStringLiteral("Save your recovery code"));
  setMinimumWidth(420);
  setModal(true);
  const ColorTable& Palette = auth_widgets::PALETTE();
  auto* Layout = new QVBoxLayout(this);

  auto* Warning = new QLabel(QStringLiteral("Save this \u2014 it is the only way back into your data if you forget "
                                            "your password and have no internet."));
  Warning->setFont(FontManager::create_font(QStringLiteral("medium"), true));
  Warning->setWordWrap(true);
  Warning->setStyleSheet(QStringLiteral("color:") + Palette.at(QStringLiteral("danger")) + u';');
  Layout->addWidget(Warning);

  code_label_ = new QLabel(recovery_code_rows(Code));
  QFont CodeFont = FontManager::create_font(QStringLiteral("large"), true);
  // 100 percent is normal spacing, so 112 adds 12 percent of a character's width after it.
  CodeFont.setLetterSpacing(QFont::PercentageSpacing, RECOVERY_CODE_LETTER_SPACING_PERCENT);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  // Tabular figures give digits one common width where the font offers them, which keeps the rows
  // aligned. The version check is needed because QFont::setFeature arrived with Qt 6.7.
  CodeFont.setFeature(QFont::Tag("tnum"), 1);
#endif
  code_label_->setFont(CodeFont);
  code_label_->setStyleSheet(QStringLiteral("background:") + Palette.at(QStringLiteral("panel")) +
                           QStringLiteral("; border:1px solid ") + Palette.at(QStringLiteral("border")) +
                           QStringLiteral("; border-radius:6px; padding:14px;"));
  code_label_->setAlignment(Qt::AlignCenter);
  code_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  code_label_->setAccessibleName(QStringLiteral("Recovery code"));
  QStringList Spelled;
  // Putting a space between code points lets a screen reader spell the code instead of reading it
  // as words: "AB12" is described as "A B 1 2".
  for (const char32_t C : QStringView(Code).toUcs4()) Spelled << QString::fromUcs4(&C, 1);
  code_label_->setAccessibleDescription(Spelled.join(u' '));
  Layout->addWidget(code_label_);

  auto* Buttons = new QHBoxLayout;
  copy_button_ = new QPushButton(QString::fromUtf8(COPY_LABEL));
  copy_button_->setAccessibleName(QStringLiteral("Copy the recovery code"));
  // Both captions the button switches between are listed here, so a new caption has to be added to
  // this list too.
  stable_width::reserve_width_for(copy_button_, {QString::fromUtf8(COPY_LABEL), QString::fromUtf8(COPIED_LABEL)});
  qz::connect(copy_button_, &QPushButton::clicked, this, [this] { on_copy_clicked(); }, QStringLiteral("recovery_copy"));
  save_button_ = new QPushButton(QStringLiteral("Save as .txt"));
  save_button_->setAccessibleName(QStringLiteral("Save the recovery code as a text file"));
  qz::connect(save_button_, &QPushButton::clicked, this, [this] { on_save_clicked(); }, QStringLiteral("recovery_save"));
  Buttons->addWidget(copy_button_);
  Buttons->addWidget(save_button_);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);

  result_label_ = new QLabel;
  result_label_->setFont(FontManager::create_font(QStringLiteral("small")));
  result_label_->setWordWrap(true);
  result_label_->setStyleSheet(QStringLiteral("color:") + Palette.at(QStringLiteral("muted")) + u';');
  result_label_->hide();
  Layout->addWidget(result_label_);

  continue_button_ = new QPushButton(QStringLiteral("I've saved it \u2014 Continue"));
  qz::connect(continue_button_, &QPushButton::clicked, this, [this] { accept(); }, QStringLiteral("recovery_continue"));
  Layout->addWidget(continue_button_);

  copy_reset_timer_ = new QTimer(this);
  copy_reset_timer_->setSingleShot(true);
  copy_reset_timer_->setInterval(COPIED_FEEDBACK_MS);
  qz::connect(copy_reset_timer_, &QTimer::timeout, this, [this] { restore_copy_label(); },
              QStringLiteral("recovery_copy_restore"));
}

// accept() and QDialog::reject() both end here, so one stop() covers either way of closing and the
// label is not restored on a closed dialog.
void RecoveryCodeDialog::done(int Result) {
  copy_reset_timer_->stop();
  QDialog::done(Result);
}

// Escape and the window's close button arrive here. Returning without calling the base class keeps
// the dialog open, and the question is skipped once the code has been kept.
void RecoveryCodeDialog::reject() {
  if (is_code_kept_ || is_leaving_without_saving_confirmed()) QDialog::reject();
}

void RecoveryCodeDialog::on_copy_clicked() {
  QApplication::clipboard()->setText(display_code_);
  is_code_kept_ = true;
  copy_button_->setText(QString::fromUtf8(COPIED_LABEL));
  // Starting a running timer restarts it, so a second click after 1.5 s keeps the "Copied" caption
  // until 3.5 s after the first.
  copy_reset_timer_->start();
  show_result(QStringLiteral("Copied. Paste it somewhere safe, like a password manager."));
}

void RecoveryCodeDialog::restore_copy_label() {
  if (copy_button_ != nullptr) copy_button_->setText(QString::fromUtf8(COPY_LABEL));
}

void RecoveryCodeDialog::show_result(const QString& Message) {
  result_label_->setText(Message);
  result_label_->setAccessibleName(Message);
  result_label_->show();
  // The wrapped texts ask for height by width, which a top-level layout does not pass on by
  // itself: grow the dialog so the new line takes no room from the code.
  if (QLayout* Layout = layout()) {
    // activate() makes the layout count the label just shown before its height is asked for. The
    // maximum lets the dialog grow but not shrink: a needed height of 340 raises 300 to 340 and
    // leaves 400 alone.
    Layout->activate();
    resize(width(), std::max(height(), Layout->totalHeightForWidth(width())));
  }
}

void RecoveryCodeDialog::on_save_clicked() {
  const QString Path = prompter::current().get_save_file_name(
      this, QStringLiteral("Save recovery code"), QDir(QDir::homePath()).filePath(QString::fromLatin1(FILE_NAME)),
      QStringLiteral("Text files (*.txt)"));
  // A cancelled file choice leaves is_code_kept_ as it was, so closing may still ask.
  if (Path.isEmpty()) return;
  // Written whole or not at all, and readable by the owner only: it opens the account.
  QSaveFile File(Path);
  QString Problem;
  if (!File.open(QIODevice::WriteOnly)) {
    Problem = File.errorString();
  } else {
    // The permissions are narrowed before the first byte of the code is written.
    File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray Bytes = file_text(display_code_);
    // commit() runs only after a complete write, and only commit() replaces the target. A short
    // write or a return of -1 therefore leaves a file already at that path unchanged.
    if (File.write(Bytes) != Bytes.size() || !File.commit()) Problem = File.errorString();
  }
  if (!Problem.isEmpty()) {
    File.cancelWriting();
    Prompter::Box Box;
    Box.Icon = QMessageBox::Warning;
    Box.Title = QStringLiteral("Couldn't save the file");
    Box.Text = QStringLiteral("Couldn't save the recovery code there.");
    Box.InformativeText = QStringLiteral("Choose another folder, or use Copy and paste the code somewhere safe.");
    Box.DetailedText = Problem;
    Box.Buttons = {{QString(), QMessageBox::AcceptRole, QMessageBox::Ok}};
    prompter::current().ask(this, Box);
    return;
  }
  // Applied again under the final name, now that commit() has put the file there.
  QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  is_code_kept_ = true;
  show_result(QStringLiteral("Saved to ") + Path);
}

bool RecoveryCodeDialog::is_leaving_without_saving_confirmed() {
  Prompter::Box Box;
  Box.Icon = QMessageBox::Warning;
  Box.Title = QStringLiteral("Continue without saving?");
  Box.Text = QStringLiteral("Continue without saving your recovery code?");
  // The answer is the position in this list, with 0 for going back and 1 for leaving. Reordering
  // the entries means changing DefaultIndex, EscapeIndex and the comparison below as well.
  Box.Buttons = {{QStringLiteral("Go back"), QMessageBox::RejectRole},
                 {QStringLiteral("Continue without saving"), QMessageBox::DestructiveRole}};
  Box.DefaultIndex = 0;
  Box.EscapeIndex = 0;
  return prompter::current().ask(this, Box) == 1;
}

}  // namespace qz
