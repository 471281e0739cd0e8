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
  const QList<uint> Points = QStringView(text::strip(Code)).toUcs4();
  QStringList Groups;
  for (qsizetype I = 0; I < Points.size(); I += RECOVERY_CODE_GROUP_SIZE) {
    const QList<uint> Piece = Points.mid(I, RECOVERY_CODE_GROUP_SIZE);
    Groups << QString::fromUcs4(reinterpret_cast<const char32_t*>(Piece.constData()), Piece.size());
  }
  return Groups;
}

QString group_recovery_code(const QString& Code) { return groups(Code).join(u'-'); }

QString recovery_code_rows(const QString& Code) {
  const QStringList Groups = groups(Code);
  QStringList Rows;
  for (qsizetype I = 0; I < Groups.size(); I += RECOVERY_CODE_GROUPS_PER_ROW)
    Rows << Groups.mid(I, RECOVERY_CODE_GROUPS_PER_ROW).join(u'-');
  return Rows.join(u'\n');
}

QByteArray file_text(const QString& DisplayCode) {
#ifdef Q_OS_WIN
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

RecoveryCodeDialog::RecoveryCodeDialog(const QString& Code, QWidget* Parent)
    : QDialog(Parent), RecoveryCode(Code), DisplayCode(group_recovery_code(Code)) {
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

  CodeLabel = new QLabel(recovery_code_rows(Code));
  QFont CodeFont = FontManager::create_font(QStringLiteral("large"), true);
  CodeFont.setLetterSpacing(QFont::PercentageSpacing, RECOVERY_CODE_LETTER_SPACING_PERCENT);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  CodeFont.setFeature(QFont::Tag("tnum"), 1);
#endif
  CodeLabel->setFont(CodeFont);
  CodeLabel->setStyleSheet(QStringLiteral("background:") + Palette.at(QStringLiteral("panel")) +
                           QStringLiteral("; border:1px solid ") + Palette.at(QStringLiteral("border")) +
                           QStringLiteral("; border-radius:6px; padding:14px;"));
  CodeLabel->setAlignment(Qt::AlignCenter);
  CodeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  CodeLabel->setAccessibleName(QStringLiteral("Recovery code"));
  QStringList Spelled;
  for (const char32_t C : QStringView(Code).toUcs4()) Spelled << QString::fromUcs4(&C, 1);
  CodeLabel->setAccessibleDescription(Spelled.join(u' '));
  Layout->addWidget(CodeLabel);

  auto* Buttons = new QHBoxLayout;
  CopyButton = new QPushButton(QString::fromUtf8(COPY_LABEL));
  CopyButton->setAccessibleName(QStringLiteral("Copy the recovery code"));
  stable_width::reserve_width_for(CopyButton, {QString::fromUtf8(COPY_LABEL), QString::fromUtf8(COPIED_LABEL)});
  qz::connect(CopyButton, &QPushButton::clicked, this, [this] { on_copy_clicked(); }, QStringLiteral("recovery_copy"));
  SaveButton = new QPushButton(QStringLiteral("Save as .txt"));
  SaveButton->setAccessibleName(QStringLiteral("Save the recovery code as a text file"));
  qz::connect(SaveButton, &QPushButton::clicked, this, [this] { on_save_clicked(); }, QStringLiteral("recovery_save"));
  Buttons->addWidget(CopyButton);
  Buttons->addWidget(SaveButton);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);

  ResultLabel = new QLabel;
  ResultLabel->setFont(FontManager::create_font(QStringLiteral("small")));
  ResultLabel->setWordWrap(true);
  ResultLabel->setStyleSheet(QStringLiteral("color:") + Palette.at(QStringLiteral("muted")) + u';');
  ResultLabel->hide();
  Layout->addWidget(ResultLabel);

  ContinueButton = new QPushButton(QStringLiteral("I've saved it \u2014 Continue"));
  qz::connect(ContinueButton, &QPushButton::clicked, this, [this] { accept(); }, QStringLiteral("recovery_continue"));
  Layout->addWidget(ContinueButton);

  CopyResetTimer = new QTimer(this);
  CopyResetTimer->setSingleShot(true);
  CopyResetTimer->setInterval(COPIED_FEEDBACK_MS);
  qz::connect(CopyResetTimer, &QTimer::timeout, this, [this] { restore_copy_label(); },
              QStringLiteral("recovery_copy_restore"));
}

void RecoveryCodeDialog::done(int Result) {
  CopyResetTimer->stop();
  QDialog::done(Result);
}

void RecoveryCodeDialog::reject() {
  if (IsCodeKept || is_leaving_without_saving_confirmed()) QDialog::reject();
}

void RecoveryCodeDialog::on_copy_clicked() {
  QApplication::clipboard()->setText(DisplayCode);
  IsCodeKept = true;
  CopyButton->setText(QString::fromUtf8(COPIED_LABEL));
  CopyResetTimer->start();
  show_result(QStringLiteral("Copied. Paste it somewhere safe, like a password manager."));
}

void RecoveryCodeDialog::restore_copy_label() {
  if (CopyButton != nullptr) CopyButton->setText(QString::fromUtf8(COPY_LABEL));
}

void RecoveryCodeDialog::show_result(const QString& Message) {
  ResultLabel->setText(Message);
  ResultLabel->setAccessibleName(Message);
  ResultLabel->show();
  // The wrapped texts ask for height by width, which a top-level layout does not pass on by
  // itself: grow the dialog so the new line takes no room from the code.
  if (QLayout* Layout = layout()) {
    Layout->activate();
    resize(width(), std::max(height(), Layout->totalHeightForWidth(width())));
  }
}

void RecoveryCodeDialog::on_save_clicked() {
  const QString Path = prompter::current().get_save_file_name(
      this, QStringLiteral("Save recovery code"), QDir(QDir::homePath()).filePath(QString::fromLatin1(FILE_NAME)),
      QStringLiteral("Text files (*.txt)"));
  if (Path.isEmpty()) return;
  // Written whole or not at all, and readable by the owner only: it opens the account.
  QSaveFile File(Path);
  QString Problem;
  if (!File.open(QIODevice::WriteOnly)) {
    Problem = File.errorString();
  } else {
    File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray Bytes = file_text(DisplayCode);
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
  QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  IsCodeKept = true;
  show_result(QStringLiteral("Saved to ") + Path);
}

bool RecoveryCodeDialog::is_leaving_without_saving_confirmed() {
  Prompter::Box Box;
  Box.Icon = QMessageBox::Warning;
  Box.Title = QStringLiteral("Continue without saving?");
  Box.Text = QStringLiteral("Continue without saving your recovery code?");
  Box.Buttons = {{QStringLiteral("Go back"), QMessageBox::RejectRole},
                 {QStringLiteral("Continue without saving"), QMessageBox::DestructiveRole}};
  Box.DefaultIndex = 0;
  Box.EscapeIndex = 0;
  return prompter::current().ask(this, Box) == 1;
}

}  // namespace qz
