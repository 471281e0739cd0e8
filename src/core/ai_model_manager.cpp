#include "core/ai_model_manager.h"

#include <QStandardPaths>

#include "errors.h"
#include "core/secure_http.h"

#include <QCoreApplication>

#include <atomic>

namespace qz::ai_model_manager {
namespace {

// The reason of a failed connection, in the words the readiness diagnosis keys its texts on.
QString classify_connection_failure(const UrlError& Failure) {
  const QString Text = (Failure.reason().isEmpty() ? QString::fromUtf8(Failure.what()) : Failure.reason()).toLower();
  const auto Has = [&Text](const char* Part) { return Text.contains(QLatin1String(Part)); };
  if (dynamic_cast<const UrlTimeoutError*>(&Failure) != nullptr || Has("timed out")) return QStringLiteral("timeout");
  if (Has("name or service not known") || Has("nodename nor servname") || Has("getaddrinfo") || Has("name resolution")) {
    return QStringLiteral("dns");
  }
  if (Has("certificate") || Has("ssl")) return QStringLiteral("tls");
  if (Has("refused")) return QStringLiteral("refused");
  if (Has("unreachable") || Has("no route")) return QStringLiteral("unreachable");
  return QStringLiteral("network");
}

}  // namespace

std::pair<bool, QString> probe_host(const QString& Url, double TimeoutSeconds) {
  try {
    HttpResponse Response = secure_http::urlopen(Url, TimeoutSeconds, 0);
    Response.close();
    return {true, QString()};
  } catch (const HttpError& Failure) {
    return {false, QStringLiteral("http_") + QString::number(Failure.code())};
  } catch (const UrlError& Failure) {
    return {false, classify_connection_failure(Failure)};
  } catch (const std::exception&) {
    return {false, QStringLiteral("timeout")};  // dropped or stalled while the answer was awaited
  }
}

bool is_internet_reachable() { return probe_host(QString::fromLatin1(INTERNET_CHECK_HOST)).first; }

bool is_server_responding() { return is_server_responding(QString::fromLatin1(OLLAMA_HOST)); }

bool is_server_responding(const QString& BaseUrl, double TimeoutSeconds) {
  try {
    HttpResponse Response = secure_http::urlopen(BaseUrl, TimeoutSeconds, 0);
    Response.close();
    return Response.status() == 200;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qz::ai_model_manager

namespace qz {
namespace {

// Set once the manager exists, so the quit hook can tell without creating one.
std::atomic<AiModelManager*> SharedInstance{nullptr};

}  // namespace

AiModelManager* AiModelManager::instance() {
  // Created once, whichever threads ask first; never destroyed, so the quit hook can still reach
  // it at process exit, after the static objects have gone.
  static AiModelManager* const Manager = [] {
    auto* Created = new AiModelManager();
    // Its signals are emitted from and queued to the GUI thread's event loop.
    QCoreApplication* App = QCoreApplication::instance();
    if (App != nullptr && Created->thread() != App->thread()) Created->moveToThread(App->thread());
    SharedInstance.store(Created);
    return Created;
  }();
  return Manager;
}

bool AiModelManager::has_shared_instance() { return SharedInstance.load() != nullptr; }

void AiModelManager::shutdown_shared_instance() noexcept {
  if (AiModelManager* Current = SharedInstance.load()) Current->shutdown();
}

void AiModelManager::shutdown() noexcept {
  if (IsShutDown.exchange(true)) return;
  // Nothing is downloaded, loaded or started by this application yet; the release of each
  // lands here with the part that acquires it.
}

void AiModelManager::set_state(AiModelState NewState) {
  if (State.exchange(NewState) != NewState) Q_EMIT StateChanged(ai_model_manager::state_value(NewState));
}

void AiModelManager::ensure_ready() noexcept {
  if (IsShutDown.load()) return;
  const bool IsInstalled = !QStandardPaths::findExecutable(QStringLiteral("ollama")).isEmpty();
  set_state(IsInstalled ? AiModelState::UNAVAILABLE : AiModelState::OLLAMA_NOT_INSTALLED);
}

}  // namespace qz

namespace qz::ai_model_manager {

const std::vector<AiModelState>& ALL_STATES() {
  static const std::vector<AiModelState> States{AiModelState::NOT_CHECKED,
                                                AiModelState::OLLAMA_NOT_INSTALLED,
                                                AiModelState::UNAVAILABLE,
                                                AiModelState::LOW_MEMORY,
                                                AiModelState::DOWNLOAD_AVAILABLE,
                                                AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD,
                                                AiModelState::INSUFFICIENT_DISK,
                                                AiModelState::DOWNLOADING,
                                                AiModelState::READY};
  return States;
}

QString state_value(AiModelState State) {
  switch (State) {
    case AiModelState::NOT_CHECKED:
      return QStringLiteral("not_checked");
    case AiModelState::OLLAMA_NOT_INSTALLED:
      return QStringLiteral("ollama_not_installed");
    case AiModelState::UNAVAILABLE:
      return QStringLiteral("unavailable");
    case AiModelState::LOW_MEMORY:
      return QStringLiteral("low_memory");
    case AiModelState::DOWNLOAD_AVAILABLE:
      return QStringLiteral("download_available");
    case AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD:
      return QStringLiteral("needs_internet_for_first_download");
    case AiModelState::INSUFFICIENT_DISK:
      return QStringLiteral("insufficient_disk");
    case AiModelState::DOWNLOADING:
      return QStringLiteral("downloading");
    case AiModelState::READY:
      return QStringLiteral("ready");
  }
  return QStringLiteral("not_checked");
}

}  // namespace qz::ai_model_manager
