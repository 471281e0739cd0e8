#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qz {
struct TrustStoreStatus;
class OllamaServerProcess;
}

// The local writing assistant: its fixed facts, the reachability checks the first-run wizard
// shows, and the one process-wide model manager, which releases what it holds at quit.
namespace qz::ai_model_manager {

// The name under which the local AI writing assistant is shown to the user, also the name of
// any model without a profile of its own.
inline constexpr const char* AI_ASSISTANT_PUBLIC_NAME = "Quillora Verbanel";
inline constexpr const char* AI_ENGINE_PUBLIC_NAME = "Quillora Verbanel engine";

// The local model server's download page, offered when the server is not installed.
inline constexpr const char* OLLAMA_INSTALL_URL = "https://ollama.com/download";
// Root address of the local model server: plain HTTP on the loopback interface.
inline constexpr const char* OLLAMA_HOST = "http://127.0.0.1:11434";
// The model registry's HTTPS root; its answer decides whether the first download can start.
inline constexpr const char* INTERNET_CHECK_HOST = "https://registry.ollama.ai/";
inline constexpr double INTERNET_CHECK_TIMEOUT_S = 4;
inline constexpr double SERVER_CHECK_TIMEOUT_S = 2;

// ---- Model profiles and the model choice ----

// One writing model's fixed facts.
struct ModelProfile {
  QString Tag;
  QString Label;           // its entry in the settings screen's model choice
  int DownloadMb = 0;      // shown before a download or a removal
  int ResidentMb = 0;      // informational
  double SpeedFactor = 1;  // multiplies a writing request's time-out
  int FreeRamFloorMb = 0;  // free memory below which no batch runs on this model
  QString PublicName;      // the only name the user sees
};

inline constexpr const char* MODEL_TAG_SMALL = "qwen2.5:0.5b";
inline constexpr const char* MODEL_TAG_LARGE = "qwen2.5:1.5b";
inline constexpr int LARGE_MODEL_MIN_TOTAL_RAM_MB = 6144;
inline constexpr const char* MODEL_CHOICE_AUTO = "auto";
inline constexpr const char* MODEL_CHOICE_LARGE = "1.5b";
inline constexpr const char* MODEL_CHOICE_SMALL = "0.5b";
const QStringList& MODEL_CHOICES();
// The two profiles, small model first (the order in which vendor names are replaced).
const std::vector<ModelProfile>& MODEL_PROFILES();

// Known memory of at least LARGE_MODEL_MIN_TOTAL_RAM_MB; unknown memory never qualifies.
bool can_run_large_model(std::optional<qint64> TotalRamMb);
// "0.5b" gives the small model; any other choice the large one when the memory allows it.
QString resolve_model_tag(const QString& Choice, std::optional<qint64> TotalRamMb);
// The stored "ai_model_choice", read afresh: "auto" when it cannot be read or is not exactly
// one of MODEL_CHOICES. Never throws.
QString configured_model_choice();
// The tag's profile; a tag without one gets the small model's.
ModelProfile model_profile(const QString& Tag);
QString public_model_name(const QString& Tag);
// Text with the vendor's model names replaced by their public names; the rest is kept as is.
QString hide_vendor_names(const QString& Text);
// The tag this computer uses, from the choice and the total memory at first use, then fixed
// for the run.
const QString& MODEL_TAG();

// ---- Machine resource probes and memory policy (MB are 1,048,576 bytes) ----

inline constexpr int LOW_MEMORY_FLOOR_MB = 2200;
inline constexpr int REDUCED_CTX_CEILING_MB = 3500;
// (lowest total memory, import slots), tried in this order.
inline constexpr std::pair<int, int> PARALLEL_SLOTS_BY_TOTAL_RAM_MB[] = {{12288, 3}, {8192, 2}};
inline constexpr int MIN_FREE_DISK_MB = 1500;
// A well-known public HTTPS site, probed only to tell being offline from a blocked registry.
inline constexpr const char* CONNECTIVITY_CHECK_HOST = "https://www.wikipedia.org/";
// The model store, "ai_model" in the data folder; composed without touching the disk.
QString MODEL_DATA_DIR();

// The two addresses the first download's connectivity check probes. Settings: a deployment
// behind its own mirror changes them, and so does a check run against a local server.
struct CheckHosts {
  QString Registry = QString::fromLatin1(INTERNET_CHECK_HOST);
  QString Public = QString::fromLatin1(CONNECTIVITY_CHECK_HOST);
};
CheckHosts check_hosts();
void set_check_hosts(const CheckHosts& Hosts);

// The request settings tier that the free memory allows.
struct RamProfile {
  int NumCtx;
  bool UnloadImmediatelyAfterBatch;
};
RamProfile ram_profile_for(std::optional<qint64> AvailableMb);
// How many sections an import may have with the model at once: 1 to 3.
int parallel_slots(std::optional<qint64> TotalRamMb, std::optional<qint64> AvailableMb);

// Each measures afresh and gives nothing when the figure cannot be had. Never throw.
std::optional<qint64> total_ram_mb();
std::optional<qint64> available_ram_mb();
// Free space on the drive holding MODEL_DATA_DIR, which is created first.
std::optional<qint64> free_disk_mb();
bool has_sufficient_disk(qint64 MinimumMb = MIN_FREE_DISK_MB);

// Where the three machine readings come from. An empty member measures the machine itself;
// a set one replaces that reading (a machine of another size, a full disk).
struct MachineReadings {
  std::function<std::optional<qint64>()> TotalRamMb;
  std::function<std::optional<qint64>()> AvailableRamMb;
  std::function<std::optional<qint64>()> FreeDiskMb;
};
void set_machine_readings(MachineReadings Readings);

// The readings' parsers, one per source. Each gives nothing for text it cannot read.
// "/proc/meminfo": the first line beginning with Key ("MemTotal:"), its kilobytes in MB.
std::optional<qint64> meminfo_mb(const QString& Text, const QString& Key);
// vm_stat's free and inactive pages in MB; 0 without either line.
std::optional<qint64> vm_stat_available_mb(const QString& Text);
// wmic's "FreePhysicalMemory=" kilobytes in MB.
std::optional<qint64> wmic_free_mb(const QString& Text);

// One plain-HTTP request to the local server, never through a proxy (a proxy cannot reach
// this machine's loopback). The status and the whole body, or nothing when the request fails
// or takes longer than TimeoutS. Never throws.
struct LoopbackReply {
  int Status = 0;
  QByteArray Body;
};
std::optional<LoopbackReply> loopback_request(const QString& Url, double TimeoutS, const QByteArray& JsonBody = {});

// ---- The AI error log ----

// "ai_errors.log" in the data folder's "logs".
QString LOG_FILE();
// Appends "[%Y-%m-%d %H:%M:%S] " + ErrorCode as one line. Best effort: a file-system failure
// loses that entry and nothing else. Any thread; never throws.
void log_ai_error(const QString& ErrorCode) noexcept;


// GET Url through the HTTPS opener: (true, "") for a success status, otherwise false with a
// reason from a closed vocabulary: "timeout", "dns", "tls", "refused", "unreachable",
// "network", or "http_" and the status ("http_403"). Never throws; the body is never read.
std::pair<bool, QString> probe_host(const QString& Url, double TimeoutSeconds = INTERNET_CHECK_TIMEOUT_S);
// probe_host of INTERNET_CHECK_HOST; blocks for at most about 4 s.
bool is_internet_reachable();
// Whether a GET of the server's root answers with status 200 exactly; any failure is false.
// Blocks for at most about TimeoutSeconds.
// The configured server address (server_settings().BaseUrl).
bool is_server_responding();
bool is_server_responding(const QString& BaseUrl, double TimeoutSeconds = SERVER_CHECK_TIMEOUT_S);

}  // namespace qz::ai_model_manager

namespace qz {

// Why the local model is not ready, in plain words; the empty record means no problem.
struct AiDiagnosis {
  QString Code;
  QString Headline;
  QString Detail;
  QStringList Causes;
  QString NextStep;

  bool IsProblem() const { return !Code.isEmpty(); }
  // The copyable block: headline, detail, "- " causes, next step, "(code: ...)".
  QString as_text() const;
};

namespace ai_model_manager {
inline constexpr double SERVER_START_TIMEOUT_S = 10;
inline constexpr double SERVER_POLL_INTERVAL_S = 0.5;
inline constexpr double TAGS_TIMEOUT_S = 5;
// "server.pid" in the model folder: the server this application started.
QString SERVER_PID_FILE();

// Where the local model server is reached and how long the manager waits for it. Settings: a
// machine whose server listens elsewhere changes the address, and a check run against a
// stand-in shortens the waits.
struct ServerSettings {
  QString BaseUrl = QString::fromLatin1(OLLAMA_HOST);
  double StartTimeoutS = SERVER_START_TIMEOUT_S;
  double PollIntervalS = SERVER_POLL_INTERVAL_S;
  double TagsTimeoutS = TAGS_TIMEOUT_S;
  double RemoveTimeoutS = 15;  // the model-removal command
};
ServerSettings server_settings();
void set_server_settings(const ServerSettings& Settings);

const QStringList& CERTIFICATE_DIAGNOSIS_CODES();
// The diagnoses the readiness check and the download build, texts fixed.
AiDiagnosis ollama_not_installed_diagnosis();
AiDiagnosis server_unreachable_diagnosis();
AiDiagnosis low_memory_diagnosis(std::optional<qint64> AvailableMb);
AiDiagnosis insufficient_disk_diagnosis(std::optional<qint64> FreeMb);
AiDiagnosis download_failed_diagnosis(const QString& ServerMessage);
AiDiagnosis download_verification_failed_diagnosis();
// Replaces the trust-store reading the certificate diagnosis asks; empty restores the machine's.
void set_trust_store_reader(std::function<TrustStoreStatus()> Reader);
}  // namespace ai_model_manager

// How far the local writing model is from being usable, in the order a first run meets them.
enum class AiModelState {
  NOT_CHECKED,
  OLLAMA_NOT_INSTALLED,
  UNAVAILABLE,
  LOW_MEMORY,
  DOWNLOAD_AVAILABLE,
  NEEDS_INTERNET_FOR_FIRST_DOWNLOAD,
  INSUFFICIENT_DISK,
  DOWNLOADING,
  READY,
};

namespace ai_model_manager {
// The state's text value ("not_checked", "ready", ...): what StateChanged carries.
QString state_value(AiModelState State);
// Every member, in declaration order.
const std::vector<AiModelState>& ALL_STATES();
}  // namespace ai_model_manager

namespace ai_model_manager {
inline constexpr double UNLOAD_TIMEOUT_S = 2;
}  // namespace ai_model_manager

// One streamed pull of a model from the local server, on its own thread. Ends with exactly one
// Finished: success after a complete stream, "cancelled" after cancel(), the server's error
// text after an error object, or the transfer's own failure.
// A thread of its own rather than a one-shot task: it reports progress all through a pull of
// minutes, and the manager cancels, joins and deletes it itself.
class ModelDownloadWorker : public QThread {
  Q_OBJECT
 public:
  explicit ModelDownloadWorker(const QString& ModelTag, const QString& BaseUrl, QObject* Parent = nullptr);
  // Any thread; returns at once. Even a stalled transfer ends soon after. The thread's stop
  // request (the quit, its owner's end) counts as a cancel too.
  void cancel() { is_cancelled_.store(true); }
  bool is_cancelled() const { return is_cancelled_.load() || isInterruptionRequested(); }
  // One parsed progress object to one ProgressChanged, over the layers announced so far.
  void emit_progress(const QVariantMap& Chunk);
  // The stream's lines as they arrive; false ends the pull.
  bool handle_line(const QByteArray& Line);

 Q_SIGNALS:
  void ProgressChanged(int Percent, double DoneMb, double TotalMb, const QString& Status);
  void Finished(bool Success, const QString& Message);

 protected:
  void run() override;

 private:
  QString model_tag_;
  QString base_url_;
  std::atomic<bool> is_cancelled_{false};
  std::map<QString, std::pair<qint64, qint64>> layers_;  // digest -> (completed, total) bytes
  bool has_ended_ = false;
};

// The one process-wide object that knows whether the local writing model can be used and
// what the application holds of it (a download, a loaded model, a server it started itself).
class AiModelManager : public QObject {
  Q_OBJECT
 public:
  // The one manager, created by the first call from whichever thread and then living on the
  // application's thread.
  static AiModelManager* instance();
  // The quit hook: the manager's shutdown() when it exists; never creates one just to
  // release it. Safe to call any number of times, also at process exit; never throws.
  static void shutdown_shared_instance() noexcept;
  static bool has_shared_instance();

  // Cancels a running download, unloads the model and stops a server the application started
  // itself. The second call does nothing; never throws.
  void shutdown() noexcept;
  bool is_shut_down() const { return is_shut_down_.load(); }

  AiModelState state() const { return state_.load(); }
  QString model_tag() const;
  ai_model_manager::ModelProfile profile() const;
  // Why the last check or download did not reach READY; empty when nothing is in the way.
  AiDiagnosis diagnosis() const;

  // Finds out whether the model can be used now: finds, adopts or starts the application's
  // server, checks memory, the installed models, the registry and the disk, and records one
  // state with its diagnosis (StateChanged once per call). Blocks for up to tens of seconds,
  // so it runs on a worker thread; never throws.
  AiModelState ensure_ready() noexcept;
  // Switches to the other profile's tag (state NOT_CHECKED, no signal); anything else is ignored.
  void set_model_tag(const QString& Tag);
  bool is_tag_installed(const QString& Tag);
  // Free memory unknown or at least LOW_MEMORY_FLOOR_MB.
  bool is_ram_still_sufficient() const;
  ai_model_manager::RamProfile current_ram_profile() const;
  int parallel_slots() const;
  // One attempt per run to start the server again and wait for it.
  bool try_restart_server() noexcept;

  // Starts the one-time download of the current tag, or gives the worker already running.
  ModelDownloadWorker* start_download();
  // Asks a running download to stop; the outcome arrives through its Finished.
  void cancel_download();
  // Deletes the model from the server's store, then checks readiness again. Blocks.
  void remove_model() noexcept;
  // Asks the server to drop the model from memory now. Best effort; never throws.
  void unload_model(double TimeoutS = ai_model_manager::UNLOAD_TIMEOUT_S) noexcept;

  // The configured model choice, asked afresh at each use.
  static QString choice();
  // Why the registry did not answer with RegistryReason: offline, blocked, or a certificate
  // problem (which never reads as an outage). Probes the public site once.
  static AiDiagnosis connectivity_diagnosis(const QString& RegistryReason);
  // No certificate authorities at all, or a certificate that was not trusted.
  static AiDiagnosis certificate_diagnosis(bool CanStillTry = false);

 Q_SIGNALS:
  // The state's text value, each time a state is set (also when it did not change); queued to
  // receivers on other threads.
  void StateChanged(const QString& StateValue);
  void DownloadProgressChanged(int Percent, double DoneMb, double TotalMb, const QString& Status);

 public:
  explicit AiModelManager(const QString& ModelTag = QString());
  ~AiModelManager() override;

 private:
  void set_state(AiModelState NewState);
  void fail(AiModelState NewState, AiDiagnosis Diagnosis);
  void set_diagnosis(AiDiagnosis Diagnosis);
  void adopt_orphaned_server_once();
  bool spawn_server();
  bool wait_for_server() const;
  // The decoded model list's names, or nothing when it cannot be read as an object.
  std::optional<QStringList> fetch_tags() const;
  bool model_present() const;
  std::optional<QString> installed_fallback_tag() const;
  void on_download_finished(bool Success, const QString& ErrorMessage);
  void delete_model_blobs();

  std::atomic<bool> is_shut_down_{false};
  std::atomic<AiModelState> state_{AiModelState::NOT_CHECKED};
  std::atomic<bool> restart_attempted_{false};
  std::atomic<bool> has_checked_orphan_{false};
  // Serialises every step that starts, adopts, removes or stops: two checks on two threads
  // must never start two servers.
  std::mutex server_mutex_;
  std::unique_ptr<OllamaServerProcess> server_;
  // The current or last worker. One still running at quit is left, never destroyed under it.
  ModelDownloadWorker* download_worker_ = nullptr;
  // Guards the tag and the diagnosis, which is replaced whole, never edited in place.
  mutable std::mutex data_mutex_;
  QString model_tag_;
  std::shared_ptr<const AiDiagnosis> diagnosis_;
};

}  // namespace qz
