#include "core/unsaved_work.h"

#include "core/crash_logger.h"

#include <QObject>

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

QStringList save_all_pending_work(const QList<QObject*>& Screens) {
  QStringList NotSaved;
  for (QObject* Screen : Screens) {
    auto* Saver = dynamic_cast<SavesPendingWork*>(Screen);
    if (Saver == nullptr) continue;
    const QString ClassName = screen_class_name(Screen);
    const QString Context = QStringLiteral("save_pending_changes:") + ClassName;
    // Asked after the failure: the name may say which of the screen's records was not saved.
    const auto Lost = [&] {
      QString Name;
      try {
        Name = Saver->unsaved_work_name();
      } catch (const std::exception& E) {
        log_exception(Context, E);
      } catch (...) {
        log_exception(Context, QStringLiteral("unknown error"));
      }
      return Name.isEmpty() ? QStringLiteral("changes in ") + QString(ClassName).remove(QStringLiteral("Screen")) : Name;
    };
    try {
      NotSaved.append(Saver->save_pending_changes());
    } catch (const std::exception& E) {
      log_exception(Context, E);
      NotSaved.append(Lost());
    } catch (...) {
      log_exception(Context, QStringLiteral("unknown error"));
      NotSaved.append(Lost());
    }
  }
  return NotSaved;
}

}  // namespace qz::unsaved_work
