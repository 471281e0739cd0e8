#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <utility>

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

 private:
  AiModelManager() = default;

  std::atomic<bool> IsShutDown{false};
};

}  // namespace qz
