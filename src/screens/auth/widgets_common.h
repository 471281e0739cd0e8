#pragma once

#include "core/auth_service.h"
#include "core/background_task.h"
#include "core/theme.h"
#include "core/crash_logger.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The sign-in pages' own frame and small vocabulary of controls, the background runner of
// their blocking account calls and the password-strength rule. GUI thread only, but for the
// call that run_in_background runs on its own thread.
namespace qz::auth_widgets {

inline constexpr int FIELD_MIN_HEIGHT_PX = 32;
inline constexpr int PRIMARY_BUTTON_HEIGHT_PX = 40;
inline constexpr int PAGE_MARGIN_PX = 32;
inline constexpr int GROUP_SPACING_PX = 16;
inline constexpr int RELATED_SPACING_PX = 8;
inline constexpr int NARROW_FORM_MAX_WIDTH_PX = 400;
inline constexpr int WIDE_FORM_MAX_WIDTH_PX = 560;
inline constexpr char PASSWORD_HINT[] = "At least 8 characters, with a letter and a number.";
// How long quitting waits for background calls still running.
inline constexpr int QUIT_WAIT_MS = 2000;

// bg, panel, border, text, muted, danger, ok, warn: read from the theme once, at first use.
const ColorTable& PALETTE();

using auth_service::EMAIL_PATTERN;
using auth_service::is_valid_email;

// 0 (too weak to submit) to 3 (strong); lengths in code points.
int password_strength(const QString& Password);

QVBoxLayout* build_auth_page(QWidget* Owner, const QString& ObjectName, int MaxWidth);
QLabel* make_heading(const QString& Text);
QLabel* make_muted_label(const QString& Text, const QString& Tier = QStringLiteral("small"), bool IsWrapped = true);
QLabel* make_field_label(const QString& Text);
QLineEdit* make_line_edit(const QString& AccessibleName, const QString& Placeholder = {}, bool IsPassword = false);
QWidget* labelled_field(const QString& LabelText, QWidget* Field, const QList<QWidget*>& BelowWidgets = {},
                        QWidget* LabelTrailing = nullptr);
QWidget* field_with_trailing(QWidget* Field, QWidget* Trailing);
QHBoxLayout* make_link_row(const QString& LeadText, QPushButton* Link);

// The account service the sign-in screens use: the process-wide one unless a test put another
// in place (nullptr brings the process-wide one back).
AuthService& account_service();
void set_account_service(AuthService* Service);

// Runs a modal dialog of the sign-in screens and gives its result; tests put their own runner
// in place (an empty function brings back QDialog::exec).
int run_modal(QDialog& Dialog);
void set_modal_runner(std::function<int(QDialog&)> Runner);

struct BackgroundCall {
  QPointer<QThread> Thread;
};

namespace detail {
BackgroundCall start(QObject* Parent, std::function<void()> Call, std::function<void()> Deliver);
}

// Runs Callable on a new worker (background::detail::make_task) and hands its result to
// OnFinished on the GUI thread, always after this returns: none when Callable threw, and the
// exception is then logged. The worker belongs to the application, not to Parent: a page or dialog
// that goes mid-call lets the request reach the account server, destroys no running thread, and
// its late result reaches nothing. The quit cancels and joins it.
template <class T>
BackgroundCall run_in_background(QObject* Parent, std::function<T()> Callable,
                                 std::function<void(std::optional<T>)> OnFinished) {
  auto Result = std::make_shared<background::Handover<T>>();
  return detail::start(
      Parent,
      [Result, Callable = std::move(Callable)] {
        try {
          Result->put(Callable());
        } catch (...) {
          log_current_exception(QStringLiteral("widgets_common: run_in_background"));
        }
      },
      [Result, OnFinished = std::move(OnFinished)] { OnFinished(Result->take()); });
}

// Background calls still running.
int running_calls();
// Waits at most TimeoutMs for the running calls to end; true when none is left.
bool wait_for_running_calls(int TimeoutMs = QUIT_WAIT_MS);

}  // namespace qz::auth_widgets
