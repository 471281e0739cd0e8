#include "views/already_open.h"

#include "constants.h"
#include "errors.h"
#include "widgets/prompter.h"

namespace qz::already_open {

QString title() { return QString::fromUtf8(constants::APP_DISPLAY_NAME) + QStringLiteral(" Is Already Open"); }

QString message(const QString& DataDirPath) {
  const QString App = QString::fromUtf8(constants::APP_DISPLAY_NAME);
  return App + QStringLiteral(" is already open for this account's data folder (") + shown_path(DataDirPath) +
         QStringLiteral("). Switch to the ") + App +
         QStringLiteral(" window that is open, or close it first and then start ") + App +
         QStringLiteral(" again. This copy closes without changing anything.");
}

int report_already_open(const QString& DataDirPath) {
  Prompter::Box Box;
  Box.Icon = QMessageBox::Information;
  Box.Title = title();
  Box.Text = message(DataDirPath);
  Box.IsPlainText = true;
  Box.Buttons = {{QStringLiteral("OK"), QMessageBox::AcceptRole, QMessageBox::Ok}};
  Box.DefaultIndex = 0;
  Box.EscapeIndex = 0;
  prompter::current().ask(nullptr, Box);
  return 1;
}

}  // namespace qz::already_open
