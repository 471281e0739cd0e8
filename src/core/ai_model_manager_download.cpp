// The model's one-time download through the local server's streamed pull, its removal, and
// its unload.
#include "core/ai_model_manager.h"

#include "core/background_task.h"
#include "core/guarded.h"
#include "core/ollama_server_process.h"
#include "core/qt_connect.h"
#include "utils/text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>

#include "core/curl_transfer.h"

#include <algorithm>

namespace qz {
namespace {

// What the two libcurl callbacks share during one pull. It lives on run()'s stack, so it must
// outlast the transfer. Worker is borrowed, and Pending holds the bytes received since the last
// line end.
struct PullTransfer {
  ModelDownloadWorker* Worker = nullptr;
  QByteArray Pending;
  bool Stopped = false;  // a line ended the pull: the rest is not read
};

// libcurl cuts the stream at arbitrary places, so bytes are collected until a line end arrives. If
// one call brings a whole line and half of the next, the first goes to handle_line and the half
// waits in Pending for the next call. Runs on the worker's thread, inside perform.
size_t on_pull_body(char* Data, size_t Size, size_t Count, void* User) {
  auto* T = static_cast<PullTransfer*>(User);
  const size_t Bytes = Size * Count;
  T->Pending.append(Data, static_cast<qsizetype>(Bytes));
  qsizetype End = 0;
  while ((End = T->Pending.indexOf('\n')) >= 0) {
    const QByteArray Line = T->Pending.left(End);
    T->Pending.remove(0, End + 1);
    if (!T->Worker->handle_line(Line)) {
      T->Stopped = true;
      // Any count other than the one received makes libcurl stop with a write error. run() does
      // not report that error, because handle_line has already sent Finished and set has_ended_.
      return 0;  // ends the transfer
    }
  }
  return Bytes;
}

// A non-zero return makes libcurl abort the transfer. The four byte counts are ignored, since
// progress comes from the server's own lines.
int on_pull_progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Called even while nothing arrives, so a cancel ends a stalled pull.
  return static_cast<PullTransfer*>(User)->Worker->is_cancelled() ? 1 : 0;
}

// The short word for the error log only; the user's message is built separately in run().
// "http_error" can occur because run() sets CURLOPT_FAILONERROR.
QString curl_kind(CURLcode Code) {
  switch (Code) {
    case CURLE_COULDNT_CONNECT:
      return QStringLiteral("refused");
    case CURLE_OPERATION_TIMEDOUT:
      return QStringLiteral("timeout");
    case CURLE_HTTP_RETURNED_ERROR:
      return QStringLiteral("http_error");
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return QStringLiteral("connection_lost");
    default:
      return QStringLiteral("network");
  }
}

// Text as a JSON string literal, quotes and escapes included.
QByteArray json_string(const QString& Text) {
  // Lets Qt do the escaping by writing an object with one member and cutting the wrapper off:
  // {"n":"abc"} loses its first 5 characters and the closing brace, leaving "abc" with its quotes.
  // This depends on the compact format and on the one-letter key; a longer key needs a larger
  // offset.
  const QByteArray Wrapped = QJsonDocument(QJsonObject{{QStringLiteral("n"), Text}}).toJson(QJsonDocument::Compact);
  return Wrapped.mid(5).chopped(1);  // {"n": ... }
}

// A field that is missing or not a number counts as 0, which emit_progress takes as "no size
// given".
qint64 as_bytes(const QVariant& Value) {
  bool Ok = false;
  const qint64 N = Value.toLongLong(&Ok);
  return Ok ? N : 0;
}

}  // namespace

ModelDownloadWorker::ModelDownloadWorker(const QString& ModelTag, const QString& BaseUrl, QObject* Parent)
    : QThread(Parent), model_tag_(ModelTag), base_url_(BaseUrl) {}

void ModelDownloadWorker::emit_progress(const QVariantMap& Chunk) {
  const QString Status = ai_model_manager::hide_vendor_names(text::strip(Chunk.value(QStringLiteral("status")).toString()));
  const QString Digest = Chunk.value(QStringLiteral("digest")).toString();
  const qint64 Total = as_bytes(Chunk.value(QStringLiteral("total")));
  const qint64 Completed = as_bytes(Chunk.value(QStringLiteral("completed")));
  // Keyed by digest, so a repeated report replaces the layer's earlier figures instead of adding
  // to them. A line without a digest or size, such as a plain status, leaves the layers alone and
  // sends the last totals again with its new text.
  if (!Digest.isEmpty() && Total != 0) layers_[Digest] = {Completed, Total};
  qint64 AllTotal = 0;
  qint64 AllDone = 0;
  for (const auto& [Key, Pair] : layers_) {
    AllDone += Pair.first;
    AllTotal += Pair.second;
  }
  // The total covers only the layers seen so far, so the percentage can fall: 300 of 400 bytes is
  // 75, and once a second layer of 600 is announced, 300 of 1000 is 30. Before the first layer the
  // total is 0, and the test avoids dividing by it.
  const int Percent = AllTotal != 0 ? static_cast<int>(AllDone * 100 / AllTotal) : 0;
  Q_EMIT ProgressChanged(std::min(Percent, 100), double(AllDone) / 1048576.0, double(AllTotal) / 1048576.0, Status);
}

// Whoever returns false here has already emitted Finished and set has_ended_, so the caller must
// stop and emit nothing more. Junk returns true: blank lines, broken UTF-8 and bad JSON are passed
// over and the pull goes on.
bool ModelDownloadWorker::handle_line(const QByteArray& Line) {
  // Tested before the line is read, so after a cancel neither further progress nor a server error
  // gets out.
  if (is_cancelled()) {
    has_ended_ = true;
    Q_EMIT Finished(false, QStringLiteral("cancelled"));
    return false;
  }
  if (Line.trimmed().isEmpty()) return true;
  QStringDecoder Decoder(QStringDecoder::Utf8);
  const QString Text = Decoder.decode(Line);
  if (Decoder.hasError()) return true;
  QJsonParseError Error{};
  const QJsonDocument Document = QJsonDocument::fromJson(Text.toUtf8(), &Error);
  // A line that is not an object does not come from the server: skipped like junk.
  if (Error.error != QJsonParseError::NoError || !Document.isObject()) return true;
  const QVariantMap Chunk = Document.object().toVariantMap();
  const QString ServerError = Chunk.value(QStringLiteral("error")).toString();
  if (!ServerError.isEmpty()) {
    ai_model_manager::log_ai_error(QStringLiteral("download_chunk_error"));
    has_ended_ = true;
    Q_EMIT Finished(false, ServerError);
    return false;
  }
  emit_progress(Chunk);
  return true;
}

// Each path through the transfer emits Finished once. The tests after perform therefore go in a
// fixed order: already reported, cancelled, complete, failed.
void ModelDownloadWorker::run() {
  guarded(QStringLiteral("model download"), [this] {
    curl_transfer::global_init();
    curl_transfer::Handles H;
    CURL* E = H.Easy;
    if (E == nullptr || H.Multi == nullptr) {
      ai_model_manager::log_ai_error(QStringLiteral("download_failed:network"));
      Q_EMIT Finished(false, QStringLiteral("The download could not be started."));
      return;
    }
    // Members in this order: "name", then "stream".
    const QByteArray Payload = QByteArray("{\"name\":") + json_string(model_tag_) + ",\"stream\":true}";
    const QByteArray Url = (base_url_ + QStringLiteral("/api/pull")).toUtf8();
    // Declared outside the callbacks because libcurl keeps only its address, in WRITEDATA and
    // XFERINFODATA.
    PullTransfer T{this, {}, false};
    // libcurl does not copy a header list, so it is kept in H, beside the handles that use it, and
    // not in a temporary.
    H.HeaderList = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(E, CURLOPT_URL, Url.constData());
    curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(E, CURLOPT_NOPROXY, "*");
    // Only connecting has a time limit. The transfer as a whole gets none, because a pull may
    // rightly take many minutes; a stalled one is ended by cancelling.
    curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    // Turns a status of 400 or above into CURLE_HTTP_RETURNED_ERROR, so an error page is not read
    // as progress lines. The status itself is fetched after the transfer for the message.
    curl_easy_setopt(E, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(E, CURLOPT_HTTPHEADER, H.HeaderList);
    // The size must be set before COPYPOSTFIELDS, which uses it to know how much to copy;
    // otherwise libcurl measures the text up to its first zero byte.
    curl_easy_setopt(E, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Payload.size()));
    curl_easy_setopt(E, CURLOPT_COPYPOSTFIELDS, Payload.constData());
    curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &on_pull_body);
    curl_easy_setopt(E, CURLOPT_WRITEDATA, &T);
    curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, &on_pull_progress);
    curl_easy_setopt(E, CURLOPT_XFERINFODATA, &T);
    // Progress calls are off by default in libcurl. Without this line on_pull_progress would not
    // run and could not end a stalled pull.
    curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L);
    // Waits of a fraction of a second between steps: a cancel ends the pull at once, also while
    // it is still connecting.
    const CURLcode Result = curl_transfer::perform(H);
    long Status = 0;
    curl_easy_getinfo(E, CURLINFO_RESPONSE_CODE, &Status);
    // An end that handle_line reported shows up here as a write error; going on would send a
    // second Finished.
    if (has_ended_) return;
    // Comes before the result is looked at: a cancel makes the transfer fail with an abort code,
    // which would otherwise be logged and shown as a lost connection.
    if (is_cancelled()) {
      Q_EMIT Finished(false, QStringLiteral("cancelled"));
      return;
    }
    if (Result == CURLE_OK) {
      if (!T.Pending.isEmpty() && !handle_line(T.Pending)) return;  // a last line without its line end
      Q_EMIT Finished(true, QString());
      return;
    }
    ai_model_manager::log_ai_error(QStringLiteral("download_failed:") + curl_kind(Result));
    const QString Message = Result == CURLE_HTTP_RETURNED_ERROR
                                ? QStringLiteral("The server answered the download with status ") + QString::number(Status) +
                                      QStringLiteral(".")
                                : QStringLiteral("The connection to the local AI service failed part-way (") +
                                      QString::fromUtf8(curl_easy_strerror(Result)) + QStringLiteral(").");
    Q_EMIT Finished(false, Message);
  });
}

ModelDownloadWorker* AiModelManager::start_download() {
  // Held from the check to the start, so two calls at once cannot each create a worker; the second
  // gets the first one's.
  std::lock_guard Lock(server_mutex_);
  if (download_worker_ != nullptr && download_worker_->isRunning()) return download_worker_;
  if (download_worker_ != nullptr) download_worker_->deleteLater();
  set_diagnosis({});
  // Set before the worker starts. A pull that fails at once sets its own state from the worker's
  // thread, and DOWNLOADING written after that would hide the outcome.
  set_state(AiModelState::DOWNLOADING);
  auto* Worker = new ModelDownloadWorker(model_tag(), ai_model_manager::server_settings().BaseUrl);
  qz::connect(
      Worker, &ModelDownloadWorker::ProgressChanged, this,
      [this](int Percent, double Done, double Total, const QString& Status) {
        Q_EMIT DownloadProgressChanged(Percent, Done, Total, Status);
      },
      Qt::DirectConnection);
  // The outcome is handled on the worker's own thread: it runs a readiness check, which can
  // take seconds and must not hold up the interface.
  qz::connect(
      Worker, &ModelDownloadWorker::Finished, this,
      [this](bool Success, const QString& Message) { on_download_finished(Success, Message); }, Qt::DirectConnection);
  download_worker_ = Worker;
  // The quit cancels and joins it with every other worker.
  background::track(Worker);
  Worker->start();
  return Worker;
}

void AiModelManager::cancel_download() {
  if (download_worker_ != nullptr) download_worker_->cancel();
}

// Runs on the worker's thread. Success here means only that the stream ended without an error, so
// the model list is asked before READY is set.
void AiModelManager::on_download_finished(bool Success, const QString& ErrorMessage) {
  // A late outcome after the quit starts nothing.
  if (is_shut_down_.load()) return;
  if (!Success && ErrorMessage == QLatin1String("cancelled")) {
    // Nothing is wrong after a cancel, so no failure is recorded; the check replaces DOWNLOADING
    // with whatever state now holds.
    ensure_ready();
    return;
  }
  if (!Success) {
    ai_model_manager::log_ai_error(QStringLiteral("download_failed"));
    ensure_ready();
    // A cause found by the fresh check, such as a full disk, says more than the general download
    // failure and is kept. The general one is recorded only when the check finds nothing in the
    // way.
    if (diagnosis().IsProblem()) return;
    fail(AiModelState::DOWNLOAD_AVAILABLE, ai_model_manager::download_failed_diagnosis(ErrorMessage));
    return;
  }
  if (model_present()) {
    // Despite its name, fail() is used here to record the success: the new state together with an
    // empty diagnosis.
    fail(AiModelState::READY, AiDiagnosis{});
    return;
  }
  ai_model_manager::log_ai_error(QStringLiteral("download_verification_failed"));
  {
    std::lock_guard Lock(server_mutex_);
    delete_model_blobs();
  }
  fail(AiModelState::DOWNLOAD_AVAILABLE, ai_model_manager::download_verification_failed_diagnosis());
}

// Call with server_mutex_ held, as both callers do; it does not lock for itself. With the default
// of 15 s (15000 ms) for starting and again for finishing, plus 1 s after a kill, it can block for
// about 31 s.
void AiModelManager::delete_model_blobs() {
  const int TimeoutMs = static_cast<int>(ai_model_manager::server_settings().RemoveTimeoutS * 1000);
  QProcess Process;
  Process.setStandardOutputFile(QProcess::nullDevice());
  Process.setStandardErrorFile(QProcess::nullDevice());
  Process.start(QStringLiteral("ollama"), {QStringLiteral("rm"), model_tag()});
  if (!Process.waitForStarted(TimeoutMs)) {
    ai_model_manager::log_ai_error(QStringLiteral("remove_failed:") +
                                   (Process.error() == QProcess::FailedToStart ? QStringLiteral("not_found")
                                                                               : QStringLiteral("os_error")));
    return;
  }
  if (!Process.waitForFinished(TimeoutMs)) {
    Process.kill();
    // Waits for the killed process to be gone, so that the QProcess is not destroyed while its
    // child still runs.
    Process.waitForFinished(1000);
    ai_model_manager::log_ai_error(QStringLiteral("remove_failed:timeout"));
  }
}

void AiModelManager::remove_model() noexcept {
  try {
    {
      std::lock_guard Lock(server_mutex_);
      delete_model_blobs();
    }
    // Outside the lock's block, because the check can itself start a server, a step the same
    // non-recursive mutex serialises.
    ensure_ready();
  } catch (...) {
    log_current_exception(QStringLiteral("AiModelManager::remove_model"));
    ai_model_manager::log_ai_error(QStringLiteral("remove_failed:os_error"));
  }
}

void AiModelManager::unload_model(double TimeoutS) noexcept {
  try {
    // A generate request without a prompt and with keep_alive 0 makes the server drop the model at
    // once. For the small model the body is {"model":"qwen2.5:0.5b","keep_alive":0}. The reply is
    // ignored, and TimeoutS limits how long the caller is held up.
    ai_model_manager::loopback_request(ai_model_manager::server_settings().BaseUrl + QStringLiteral("/api/generate"),
                                       TimeoutS, QByteArray("{\"model\":") + json_string(model_tag()) + ",\"keep_alive\":0}");
  } catch (...) {
    log_current_exception(QStringLiteral("AiModelManager::unload_model"));
    // Best effort: a server that does not take the request keeps the model until its idle end.
  }
}

}  // namespace qz
