#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <utility>
#include <vector>

// The local writing assistant: its fixed facts, the reachability checks the first-run wizard
// shows, and the one process-wide model manager, which releases what it holds at quit.
namespace qz::ai_model_manager {

// The name under which the local AI writing assistant is shown to the user.
inline constexpr const char* AI_ASSISTANT_PUBLIC_NAME = "Quillora Verbanel";

// Root address of the local model server: plain HTTP on the loopback interface.
inline constexpr const char* OLLAMA_HOST = "http://127.0.0.1:11434";
// The model registry's HTTPS root; its answer decides whether the first download can start.
inline constexpr const char* INTERNET_CHECK_HOST = "https://registry.ollama.ai/";
inline constexpr double INTERNET_CHECK_TIMEOUT_S = 4;
inline constexpr double SERVER_CHECK_TIMEOUT_S = 2;

// GET Url through the HTTPS opener: (true, "") for a success status, otherwise false with a
// reason from a closed vocabulary: "timeout", "dns", "tls", "refused", "unreachable",
// "network", or "http_" and the status ("http_403"). Never throws; the body is never read.
std::pair<bool, QString> probe_host(const QString& Url, double TimeoutSeconds = INTERNET_CHECK_TIMEOUT_S);
// probe_host of INTERNET_CHECK_HOST; blocks for at most about 4 s.
bool is_internet_reachable();
// Whether a GET of the server's root answers with status 200 exactly; any failure is false.
// Blocks for at most about TimeoutSeconds.
bool is_server_responding();
bool is_server_responding(const QString& BaseUrl, double TimeoutSeconds = SERVER_CHECK_TIMEOUT_S);

}  // namespace qz::ai_model_manager

namespace qz {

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
  bool is_shut_down() const { return IsShutDown.load(); }

  AiModelState state() const { return State.load(); }
  // Finds out whether the model can be used now and records the answer. Without the model
  // server's program on PATH the state is OLLAMA_NOT_INSTALLED; otherwise, until the server
  // client is built, UNAVAILABLE. Runs on a worker thread; never throws.
  void ensure_ready() noexcept;

 Q_SIGNALS:
  // The new state's text value, whenever the state changes; delivered on the receiver's thread.
  void StateChanged(const QString& StateValue);

 private:
  AiModelManager() = default;

  void set_state(AiModelState NewState);
  std::atomic<bool> IsShutDown{false};
  std::atomic<AiModelState> State{AiModelState::NOT_CHECKED};
};

}  // namespace qz
