/*
 * Brings a local Ollama server and its model to a usable state and records the outcome as a state
 * plus a diagnosis. The main path is ensure_ready(): executable, server, memory, model, and only
 * when the model is missing the registry and the disk. The free functions do the HTTP probes and
 * keep the process-wide server settings behind a mutex. server_mutex_ serialises starting and
 * stopping the server, while data_mutex_ guards the tag and the diagnosis. A call to
 * ensure_ready() or try_restart_server() that begins after shutdown() has set is_shut_down_ starts
 * no server.
 */
#include "core/ai_model_manager.h"
#include "core/crash_logger.h"

#include <QStandardPaths>

#include "errors.h"
#include "core/background_task.h"
#include "core/loopback_http.h"
#include "core/ollama_server_process.h"
#include "core/secure_http.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStringDecoder>


#include <algorithm>

#include <atomic>
#include <chrono>
#include <thread>

namespace qz::ai_model_manager {
namespace {

// The reason of a failed connection, in the words the readiness diagnosis keys its texts on.
QString classify_connection_failure(const UrlError& Failure) {
  // Uses what() when the error carries no reason, and lower-cases the text so that letter case
  // does not matter. The first match wins: "SSL handshake timed out" gives "timeout", not "tls".
  const QString Text = (Failure.reason().isEmpty() ? QString::fromUtf8(Failure.what()) : Failure.reason()).toLower();
  const auto Has = [&Text](const char* Part) { return Text.contains(QLatin1String(Part)); };
  if (dynamic_cast<const UrlTimeoutError*>(&Failure) != nullptr || Has("timed out")) return QStringLiteral("timeout");
  // Resolvers word the same failure differently: "name or service not known" is glibc's text,
  // "nodename nor servname" that of macOS.
  if (Has("name or service not known") || Has("nodename nor servname") || Has("getaddrinfo") || Has("name resolution")) {
    return QStringLiteral("dns");
  }
  if (Has("certificate") || Has("ssl")) return QStringLiteral("tls");
  if (Has("refused")) return QStringLiteral("refused");
  if (Has("unreachable") || Has("no route")) return QStringLiteral("unreachable");
  return QStringLiteral("network");
}

}  // namespace

// An HttpError counts as a failure too, with its code kept in the reason: 503 comes back as
// {false, "http_503"}. The reason is empty on success.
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
    log_current_exception(QStringLiteral("ai_model_manager: probe_host"));
    return {false, QStringLiteral("timeout")};  // dropped or stalled while the answer was awaited
  }
}

bool is_internet_reachable() { return probe_host(QString::fromLatin1(INTERNET_CHECK_HOST)).first; }

bool is_server_responding() { return is_server_responding(server_settings().BaseUrl); }

bool is_server_responding(const QString& BaseUrl, double TimeoutSeconds) {
  const auto Reply = loopback_request(BaseUrl, TimeoutSeconds);
  return Reply.has_value() && Reply->Status == 200;
}

// A reply of whatever status is returned, so callers check Status themselves; nullopt means that
// the exchange ended without a reply.
std::optional<LoopbackReply> loopback_request(const QString& Url, double TimeoutS, const QByteArray& JsonBody) {
  loopback_http::Outcome Outcome = loopback_http::exchange(Url, TimeoutS, JsonBody);
  if (Outcome.End != loopback_http::Ending::REPLY) return std::nullopt;
  return LoopbackReply{Outcome.Status, std::move(Outcome.Body)};
}

namespace {
// The mutex and the settings are function-local statics, built on first use, so a call made during
// another file's static initialisation still finds them constructed.
std::mutex& server_settings_mutex() {
  static std::mutex Mutex;
  return Mutex;
}
ServerSettings& stored_server_settings() {
  static ServerSettings Settings;
  return Settings;
}
}  // namespace

// Returns a copy, so the caller works on one consistent snapshot after the lock is released, even
// if set_server_settings() runs meanwhile.
ServerSettings server_settings() {
  std::lock_guard Lock(server_settings_mutex());
  return stored_server_settings();
}

void set_server_settings(const ServerSettings& Settings) {
  std::lock_guard Lock(server_settings_mutex());
  stored_server_settings() = Settings;
}

QString SERVER_PID_FILE() { return QDir(MODEL_DATA_DIR()).filePath(QStringLiteral("server.pid")); }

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
    // A QObject belongs to the thread that created it, and the first caller may be a worker.
    // moveToThread() has to be called from the object's current thread, which holds here because
    // it was created just above.
    if (App != nullptr && Created->thread() != App->thread()) Created->moveToThread(App->thread());
    // Published after the move, so shutdown_shared_instance() cannot reach a manager that is still
    // being set up.
    SharedInstance.store(Created);
    return Created;
  }();
  return Manager;
}

bool AiModelManager::has_shared_instance() { return SharedInstance.load() != nullptr; }

void AiModelManager::shutdown_shared_instance() noexcept {
  if (AiModelManager* Current = SharedInstance.load()) Current->shutdown();
}

// The order matters: the worker is joined first, then the model is unloaded while the server can
// still answer, and the server is stopped last. A second call returns at once, even if the first
// is still at work.
void AiModelManager::shutdown() noexcept {
  if (is_shut_down_.exchange(true)) return;
  try {
    if (download_worker_ != nullptr && download_worker_->isRunning()) {
      // The cancel ends the transfer within a fraction of a second; its late outcome starts
      // nothing. Joined, so no pull outlives the quit.
      download_worker_->cancel();
      download_worker_->wait();
    }
    if (ai_model_manager::is_server_responding()) unload_model();
    // Waits for a server start in progress to finish, then stops that server. A start that gets
    // the lock later finds is_shut_down_ set and gives up, so none follows the stop.
    std::lock_guard Lock(server_mutex_);
    if (server_) server_->stop();
  } catch (const std::bad_alloc&) {
    ai_model_manager::log_ai_error(QStringLiteral("shutdown_error:out_of_memory"));
  } catch (...) {
    log_current_exception(QStringLiteral("AiModelManager::shutdown"));
    ai_model_manager::log_ai_error(QStringLiteral("shutdown_error:unexpected"));
  }
}

// An empty ModelTag selects MODEL_TAG(). diagnosis_ starts out pointing at an empty diagnosis, so
// diagnosis() can dereference it without a null check.
AiModelManager::AiModelManager(const QString& ModelTag)
    : model_tag_(ModelTag.isEmpty() ? ai_model_manager::MODEL_TAG() : ModelTag),
      diagnosis_(std::make_shared<const AiDiagnosis>()) {
  server_ = std::make_unique<OllamaServerProcess>(ai_model_manager::SERVER_PID_FILE(),
                                                 [](const QString& Code) { ai_model_manager::log_ai_error(Code); });
}

AiModelManager::~AiModelManager() {
  // A worker still running reports to this manager: it is cancelled and joined first.
  is_shut_down_.store(true);
  if (download_worker_ != nullptr && download_worker_->isRunning()) {
    download_worker_->cancel();
    download_worker_->wait();
  }
  delete download_worker_;
}

QString AiModelManager::model_tag() const {
  std::lock_guard Lock(data_mutex_);
  return model_tag_;
}

ai_model_manager::ModelProfile AiModelManager::profile() const { return ai_model_manager::model_profile(model_tag()); }

AiDiagnosis AiModelManager::diagnosis() const {
  std::lock_guard Lock(data_mutex_);
  return *diagnosis_;
}

// The new object is built before the lock is taken, so the lock covers only the pointer swap. A
// stored diagnosis is const: it is replaced whole, not altered in place.
void AiModelManager::set_diagnosis(AiDiagnosis NewDiagnosis) {
  auto Stored = std::make_shared<const AiDiagnosis>(std::move(NewDiagnosis));
  std::lock_guard Lock(data_mutex_);
  diagnosis_ = std::move(Stored);
}

// Stores before emitting, so a slot that reads the state sees the new value.
void AiModelManager::set_state(AiModelState NewState) {
  state_.store(NewState);
  Q_EMIT StateChanged(ai_model_manager::state_value(NewState));
}

// The diagnosis goes in first: a slot run by StateChanged then finds the reason that belongs to
// the new state.
void AiModelManager::fail(AiModelState NewState, AiDiagnosis NewDiagnosis) {
  set_diagnosis(std::move(NewDiagnosis));
  set_state(NewState);
}

// An unknown tag is ignored, and the current tag leaves the state alone. A real change resets the
// state to NOT_CHECKED, because the earlier result was about another model; no StateChanged is
// emitted for it.
void AiModelManager::set_model_tag(const QString& Tag) {
  const auto& Profiles = ai_model_manager::MODEL_PROFILES();
  const bool IsKnown = std::any_of(Profiles.begin(), Profiles.end(), [&Tag](const auto& P) { return P.Tag == Tag; });
  std::lock_guard Lock(data_mutex_);
  if (!IsKnown || Tag == model_tag_) return;
  model_tag_ = Tag;
  state_.store(AiModelState::NOT_CHECKED);
}

// Memory that cannot be measured counts as sufficient, so such a machine is not turned away.
// Exactly LOW_MEMORY_FLOOR_MB free also passes.
bool AiModelManager::is_ram_still_sufficient() const {
  const auto Free = ai_model_manager::available_ram_mb();
  return !Free.has_value() || *Free >= ai_model_manager::LOW_MEMORY_FLOOR_MB;
}

ai_model_manager::RamProfile AiModelManager::current_ram_profile() const {
  return ai_model_manager::ram_profile_for(ai_model_manager::available_ram_mb());
}

int AiModelManager::parallel_slots() const {
  return ai_model_manager::parallel_slots(ai_model_manager::total_ram_mb(), ai_model_manager::available_ram_mb());
}

// The flag is set before the attempt, so a failed adoption is not tried again by the next
// ensure_ready().
void AiModelManager::adopt_orphaned_server_once() {
  if (has_checked_orphan_.exchange(true)) return;
  server_->adopt_orphan();
}

// Both callers hold server_mutex_ around this. False means that the model folder could not be
// created or the spawn failed; true does not yet mean that the server answers, which is what
// wait_for_server() finds out.
bool AiModelManager::spawn_server() {
  const QString Folder = ai_model_manager::MODEL_DATA_DIR();
  if (!QDir().mkpath(Folder)) return false;
  OllamaServerProcess::Environment Env;
  const QProcessEnvironment Own = QProcessEnvironment::systemEnvironment();
  for (const QString& Name : Own.keys()) Env[Name] = Own.value(Name);
  // Set after the inherited variables are copied, so these three win: an OLLAMA_MODELS from the
  // user's own environment is replaced by this application's model folder.
  Env[QStringLiteral("OLLAMA_MODELS")] = QDir::toNativeSeparators(Folder);
  Env[QStringLiteral("OLLAMA_MAX_LOADED_MODELS")] = QStringLiteral("1");
  Env[QStringLiteral("OLLAMA_NUM_PARALLEL")] = QString::number(parallel_slots());
  return server_->spawn(Env);
}

// Measures with the steady clock, so a change of the system time neither shortens nor stretches
// the wait.
bool AiModelManager::wait_for_server() const {
  using Clock = std::chrono::steady_clock;
  const ai_model_manager::ServerSettings Settings = ai_model_manager::server_settings();
  const auto Deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Settings.StartTimeoutS));
  while (Clock::now() < Deadline) {
    if (ai_model_manager::is_server_responding(Settings.BaseUrl)) return true;
    // A worker asked to stop does not sit out the start time-out.
    if (background::is_cancel_requested()) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(Settings.PollIntervalS));
  }
  // One last probe catches a server that came up during the final sleep. With a StartTimeoutS of 0
  // the loop body does not run and this is the only probe.
  return ai_model_manager::is_server_responding(Settings.BaseUrl);
}

// nullopt means the list could not be read; an empty list means the server answered but named no
// model. Malformed entries are skipped: {"models":[{"name":"a:1"},{"name":5},"x"]} gives just
// "a:1", and a missing "models" gives an empty list.
std::optional<QStringList> AiModelManager::fetch_tags() const {
  const ai_model_manager::ServerSettings Settings = ai_model_manager::server_settings();
  try {
    const auto Reply = ai_model_manager::loopback_request(Settings.BaseUrl + QStringLiteral("/api/tags"), Settings.TagsTimeoutS);
    if (!Reply || Reply->Status < 200 || Reply->Status >= 300) return std::nullopt;
    const QByteArray& Body = Reply->Body;
    QStringDecoder Decoder(QStringDecoder::Utf8);
    const QString Text = Decoder.decode(Body);
    // Invalid UTF-8 rejects the whole reply; otherwise replacement characters could end up inside
    // a model name.
    if (Decoder.hasError()) return std::nullopt;
    QJsonParseError Error{};
    const QJsonDocument Document = QJsonDocument::fromJson(Text.toUtf8(), &Error);
    if (Error.error != QJsonParseError::NoError || !Document.isObject()) return std::nullopt;
    QStringList Names;
    for (const QJsonValue& Entry : Document.object().value(QStringLiteral("models")).toArray()) {
      if (!Entry.isObject()) continue;
      const QJsonValue Name = Entry.toObject().value(QStringLiteral("name"));
      if (Name.isString()) Names << Name.toString();
    }
    return Names;
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("AiModelManager::fetch_tags"));
    return std::nullopt;
  }
}

// The tag must match exactly, including the part after the colon. False covers both a missing
// model and a list that could not be read.
bool AiModelManager::model_present() const {
  const auto Names = fetch_tags();
  return Names.has_value() && Names->contains(model_tag());
}

bool AiModelManager::is_tag_installed(const QString& Tag) {
  const auto Names = fetch_tags();
  return Names.has_value() && Names->contains(Tag);
}

// Offers the small model only under the automatic choice, so a model chosen explicitly is not
// swapped for another. If the small model is itself the current tag, there is nothing to fall back
// to.
std::optional<QString> AiModelManager::installed_fallback_tag() const {
  if (choice() != QLatin1String(ai_model_manager::MODEL_CHOICE_AUTO)) return std::nullopt;
  const auto Names = fetch_tags();
  if (!Names || Names->isEmpty()) return std::nullopt;
  const QString Small = QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL);
  if (model_tag() != Small && Names->contains(Small)) return Small;
  return std::nullopt;
}

// Blocks while the server starts and while hosts are probed. The old diagnosis is cleared first,
// so READY does not carry the reason of an earlier failure.
AiModelState AiModelManager::ensure_ready() noexcept {
  using namespace ai_model_manager;
  try {
    if (is_shut_down_.load()) return state_.load();
    set_diagnosis({});
    if (QStandardPaths::findExecutable(QStringLiteral("ollama")).isEmpty()) {
      fail(AiModelState::OLLAMA_NOT_INSTALLED, ollama_not_installed_diagnosis());
      return state_.load();
    }
    {
      std::lock_guard Lock(server_mutex_);
      // Asked again under the lock: shutdown() may have run while this thread waited for it, and a
      // server spawned now would outlive the quit.
      if (is_shut_down_.load()) return state_.load();
      adopt_orphaned_server_once();
      // A server that already answers is used as it is; only silence leads to a spawn.
      if (!is_server_responding()) {
        if (!spawn_server() || !wait_for_server()) {
          log_ai_error(QStringLiteral("server_unreachable"));
          fail(AiModelState::UNAVAILABLE, server_unreachable_diagnosis());
          return state_.load();
        }
      }
    }
    // Comes before the model lookup, so too little memory gives LOW_MEMORY even when the model is
    // installed.
    if (!is_ram_still_sufficient()) {
      fail(AiModelState::LOW_MEMORY, low_memory_diagnosis(available_ram_mb()));
      return state_.load();
    }
    if (model_present()) {
      set_state(AiModelState::READY);
      return state_.load();
    }
    if (const auto Fallback = installed_fallback_tag()) {
      log_ai_error(QStringLiteral("model_fallback:") + *Fallback);
      {
        std::lock_guard Lock(data_mutex_);
        // Written directly, since set_model_tag() would reset the state to NOT_CHECKED. From here
        // on model_tag() and profile() describe the small model.
        model_tag_ = *Fallback;
      }
      set_state(AiModelState::READY);
      return state_.load();
    }
    // Reached only without a usable installed model, so one that is present becomes READY with no
    // internet connection.
    const auto [Reachable, Reason] = probe_host(check_hosts().Registry);
    std::optional<AiDiagnosis> Connectivity;
    if (!Reachable) {
      Connectivity = connectivity_diagnosis(Reason);
      // A certificate problem does not end the check: its diagnosis is kept and handed on with
      // DOWNLOAD_AVAILABLE if the disk has room. Other connection failures stop here.
      if (!CERTIFICATE_DIAGNOSIS_CODES().contains(Connectivity->Code)) {
        fail(AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD, *Connectivity);
        return state_.load();
      }
    }
    const auto FreeMb = free_disk_mb();
    if (!has_sufficient_disk()) {
      fail(AiModelState::INSUFFICIENT_DISK, insufficient_disk_diagnosis(FreeMb));
      return state_.load();
    }
    // Despite its name, fail() is used here just to store state and diagnosis together; the
    // diagnosis is empty when the registry was reached.
    fail(AiModelState::DOWNLOAD_AVAILABLE, Connectivity.value_or(AiDiagnosis{}));
  } catch (...) {
    log_current_exception(QStringLiteral("AiModelManager::ensure_ready"));
    // Every step reports its own failures as values; anything else still ends in a state.
    fail(AiModelState::UNAVAILABLE, ai_model_manager::server_unreachable_diagnosis());
  }
  return state_.load();
}

// The first call uses up the attempt, even if it fails or meets a shutdown; later calls return
// false while the flag stays set. It leaves the state untouched, so the caller learns the result
// from the return value alone.
bool AiModelManager::try_restart_server() noexcept {
  if (restart_attempted_.exchange(true)) return false;
  try {
    std::lock_guard Lock(server_mutex_);
    if (is_shut_down_.load()) return false;
    return spawn_server() && wait_for_server();
  } catch (...) {
    log_current_exception(QStringLiteral("AiModelManager::try_restart_server"));
    return false;
  }
}

}  // namespace qz

namespace qz::ai_model_manager {

// Nothing ties this list to the enum, so a new state has to be added here by hand as well as in
// state_value().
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

// These strings are what StateChanged carries. The switch has no default, which lets the compiler
// warn about an enumerator without a case.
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
  // Reached only by a value outside the listed enumerators, such as one cast from an integer.
  return QStringLiteral("not_checked");
}

}  // namespace qz::ai_model_manager
