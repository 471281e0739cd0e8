#include "core/unsaved_work.h"

#include "core/crash_logger.h"

#include <QObject>
#include <QVariant>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace qz::unsaved_work {

QString screen_class_name(const QObject* Screen) {
  // The dynamic C++ type, which a subclass without a meta-object of its own still names.
  const char* Mangled = typeid(*Screen).name();
  int Status = 0;
  char* Demangled = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
  const QString Full = QString::fromLatin1(Status == 0 && Demangled != nullptr ? Demangled : Mangled);
  std::free(Demangled);
  const qsizetype Cut = Full.lastIndexOf(QStringLiteral("::"));
  return Cut < 0 ? Full : Full.mid(Cut + 2);
}

namespace {

// What a screen's failed save is listed as when the screen names nothing itself.
QString fallback_name(const QObject* Screen) {
  // Read as a property: the core layer holds no widget, and a widget's title is one.
  const QString Title = Screen->property("windowTitle").toString().trimmed();
  return Title.isEmpty() ? QStringLiteral("unsaved changes") : QStringLiteral("changes in ") + Title;
}

}  // namespace

QStringList save_all_pending_work(const QList<QObject*>& Screens) {
  QStringList NotSaved;
  for (QObject* Screen : Screens) {
    auto* Saver = dynamic_cast<SavesPendingWork*>(Screen);
    if (Saver == nullptr) continue;
    const QString Context = QStringLiteral("save_pending_changes:") + screen_class_name(Screen);
    // Asked after the failure: the name may say which of the screen's records was not saved.
    const auto note_lost = [&] {
      QString Name;
      try {
        Name = Saver->unsaved_work_name();
      } catch (const std::exception& E) {
        log_exception(Context, E);
      } catch (...) {
        log_exception(Context, QStringLiteral("unknown error"));
      }
      if (!Name.isEmpty()) {
        NotSaved.append(Name);
        return;
      }
      // Two screens that both fall back would read as the same words twice.
      const QString Fallback = fallback_name(Screen);
      if (!NotSaved.contains(Fallback)) NotSaved.append(Fallback);
    };
    try {
      NotSaved.append(Saver->save_pending_changes());
    } catch (const std::exception& E) {
      log_exception(Context, E);
      note_lost();
    } catch (...) {
      log_exception(Context, QStringLiteral("unknown error"));
      note_lost();
    }
  }
  return NotSaved;
}

}  // namespace qz::unsaved_work
