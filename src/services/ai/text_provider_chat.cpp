/*
 * Sends chat and embedding requests to the model server as JSON and turns each way an exchange can
 * end into either a value or a RequestError. A chat call enters the in-flight count, builds and
 * posts the body, and has the reply checked in stages: ending, status, UTF-8, JSON, then message
 * shape. Only after leaving the count does it deal with a failure, by one restart and retry or by
 * a log line. Embedding posts share the reply checks but neither count nor log. Transport settings
 * and the in-flight count are shared between threads, each behind its own lock.
 */
#include "services/ai/text_provider.h"

#include "core/ai_model_manager.h"
#include "core/loopback_http.h"
#include "utils/numbers.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <mutex>
#include <thread>

namespace qz::ai_text_provider {
namespace {

std::mutex& transport_mutex() {
  static std::mutex Mutex;
  return Mutex;
}
// Hands out a reference to the shared settings, so a caller must hold transport_mutex() for as
// long as it uses it.
Transport& stored_transport() {
  static Transport Settings;
  return Settings;
}

// The count of chat requests in flight, shared by every thread that talks to the model server;
// the lock guards the count alone and is never held across a request.
std::mutex InFlightLock;
int InFlightCount = 0;

RequestError error_of(RequestFailure Kind, bool IsRefused = false, int Status = 0) {
  return RequestError{Kind, IsRefused, Status};
}

// The reply read whole, decoded as UTF-8 and parsed as JSON, or the failure of the exchange.
RequestResult<json_text::Json> read_reply(const loopback_http::Outcome& Outcome) {
  // Only REPLY goes on to the checks below; the other endings carry no usable status or body.
  switch (Outcome.End) {
    case loopback_http::Ending::REPLY:
      break;
    case loopback_http::Ending::CONNECT_FAILED:
      return error_of(RequestFailure::CONNECTION, Outcome.IsRefused);
    case loopback_http::Ending::TIMED_OUT:
      return error_of(RequestFailure::TIMEOUT);
    case loopback_http::Ending::DROPPED:
      return error_of(RequestFailure::DROPPED);
    case loopback_http::Ending::IO_FAILED:
      return error_of(RequestFailure::IO);
  }
  // Tested before the body, so an error page that is not JSON is reported as HTTP_STATUS with its
  // code and not as BAD_JSON.
  if (Outcome.Status < 200 || Outcome.Status > 299) return error_of(RequestFailure::HTTP_STATUS, false, Outcome.Status);
  // Stateless makes a sequence cut off at the end of the body an error; otherwise the decoder
  // would keep it and wait for more bytes.
  QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() returns a lazy object that does its work when converted to a QString. Decoded is
  // therefore needed for hasError() to mean anything, although its text is not used.
  const QString Decoded = Decoder.decode(Outcome.Body);
  if (Decoder.hasError()) return error_of(RequestFailure::BAD_UTF8);
  (void)Decoded;
  std::optional<json_text::Json> Parsed = json_text::loads(Outcome.Body);
  if (!Parsed) return error_of(RequestFailure::BAD_JSON);
  return std::move(*Parsed);
}

QByteArray body_bytes(const json_text::Json& Payload) {
  return QByteArray::fromStdString(json_text::dumps(Payload, json_text::Layout::compact()));
}

// message.content of a chat reply; absent without either. A reply of another shape is no
// answer of the server's and reaches the caller as an error.
std::optional<QString> message_content(const json_text::Json& Reply) {
  if (!Reply.is_object()) throw ModelReplyError(QStringLiteral("The model server's chat reply is not an object."));
  const auto Message = Reply.find("message");
  // Missing or null means no answer, a wrong type is an error, at both levels:
  // {"message":{"content":null}} gives absent, {"message":[]} throws.
  if (Message == Reply.end() || Message->is_null()) return std::nullopt;
  if (!Message->is_object()) throw ModelReplyError(QStringLiteral("The model server's chat message is not an object."));
  const auto Content = Message->find("content");
  if (Content == Message->end() || Content->is_null()) return std::nullopt;
  if (!Content->is_string()) throw ModelReplyError(QStringLiteral("The model server's chat content is not text."));
  return QString::fromStdString(Content->get<std::string>());
}

json_text::Json chat_message(const char* Role, const QString& Content) {
  json_text::Json Message = json_text::Json::object();
  Message["role"] = Role;
  Message["content"] = Content;
  return Message;
}

}  // namespace

// The names are matched exactly against the creativity intent in resolve_temperature; an intent
// not listed here gets DEFAULT_TEMPERATURE.
const std::vector<std::pair<QString, double>>& CREATIVITY_TEMPERATURES() {
  static const std::vector<std::pair<QString, double>> Table{
      {QStringLiteral("Low"), 0.3}, {QStringLiteral("Medium"), 0.45}, {QStringLiteral("High"), 0.6}};
  return Table;
}

// Returns a copy made under the lock, so a caller keeps one consistent set of settings while
// another thread replaces them.
Transport transport() {
  std::lock_guard Lock(transport_mutex());
  return stored_transport();
}

void set_transport(const Transport& Settings) {
  std::lock_guard Lock(transport_mutex());
  stored_transport() = Settings;
}

QString chat_url() { return transport().BaseUrl + QStringLiteral("/api/chat"); }
QString embed_url() { return transport().BaseUrl + QStringLiteral("/api/embed"); }
QString legacy_embed_url() { return transport().BaseUrl + QStringLiteral("/api/embeddings"); }

QString failure_word(RequestFailure Kind) {
  switch (Kind) {
    case RequestFailure::CONNECTION:
      return QStringLiteral("connection");
    case RequestFailure::HTTP_STATUS:
      return QStringLiteral("http_status");
    case RequestFailure::TIMEOUT:
      return QStringLiteral("timeout");
    case RequestFailure::BAD_JSON:
      return QStringLiteral("bad_json");
    case RequestFailure::BAD_UTF8:
      return QStringLiteral("bad_utf8");
    case RequestFailure::DROPPED:
      return QStringLiteral("dropped");
    case RequestFailure::IO:
      break;
  }
  // Serves IO and any value outside the enumeration.
  return QStringLiteral("io_error");
}

}  // namespace qz::ai_text_provider

namespace qz::ai_text_provider::detail {

int requests_in_flight() {
  std::lock_guard Lock(InFlightLock);
  return InFlightCount;
}

InFlight::InFlight() {
  std::lock_guard Lock(InFlightLock);
  ++InFlightCount;
}

InFlight::~InFlight() {
  std::lock_guard Lock(InFlightLock);
  InFlightCount = std::max(0, InFlightCount - 1);
}

// Examples: 8 processors give 7 threads, 1 gives 1, and an unknown count gives 1. The cap of 1 <<
// 20 keeps the conversion to int in range.
int num_thread_for(unsigned Processors) {
  const int Count = Processors == 0 ? 2 : static_cast<int>(std::min(Processors, 1u << 20));
  return std::max(1, Count - 1);
}

// Example: 150 s with a speed factor of 2 and 3 requests in flight waits 900 s. A count of 0 is
// taken as 1, so it can't reduce the wait to nothing.
double chat_timeout_s(double SectionTimeoutS, double SpeedFactor, int InFlight) {
  return SectionTimeoutS * SpeedFactor * std::max(1, InFlight);
}

// The given manager is not owned here and must outlive the requests that use it.
AiModelManager& manager() {
  AiModelManager* Given = transport().Manager;
  return Given != nullptr ? *Given : *AiModelManager::instance();
}

}  // namespace qz::ai_text_provider::detail

namespace qz {

using namespace ai_text_provider;

// A regenerate adds 0.15 to the intent's value but never goes below 0.6: Low gives 0.6 (from
// 0.45), High gives 0.75. The floor is applied last, so it also lifts a value the preferences
// chose, for example 0.3 to 0.4.
double QwenTextProvider::resolve_temperature(const std::optional<AIWritingPreferences>& Preferences,
                                             const QString& SectionName, bool IsRegenerate, double Floor) {
  double Temperature = IsRegenerate ? REGENERATE_TEMPERATURE : DEFAULT_TEMPERATURE;
  if (Preferences) {
    const QString Intent = SectionName.isEmpty() ? Preferences->Creativity : Preferences->creativity_for(SectionName);
    // Drops the regenerate value set above, because the nudge is added later. Without this an
    // unknown intent would regenerate at 0.75 in place of 0.6.
    Temperature = DEFAULT_TEMPERATURE;
    for (const auto& [Name, Value] : CREATIVITY_TEMPERATURES()) {
      if (Name == Intent) Temperature = Value;
    }
    if (IsRegenerate) Temperature = std::max(REGENERATE_TEMPERATURE, Temperature + REGENERATE_NUDGE);
  }
  return numbers::round_half_even(std::max(Temperature, Floor), 2);
}

// The lock is tested first, so a regenerate with a locked seed repeats that seed and can differ
// only through its temperature. The upper bound of bounded() is exclusive, hence SEED_MAX + 1,
// which still fits an int.
std::optional<qint64> QwenTextProvider::resolve_seed(const std::optional<AIWritingPreferences>& Preferences,
                                                     bool IsRegenerate) {
  if (Preferences && Preferences->LockSeed) return Preferences->Seed != 0 ? Preferences->Seed : 1;
  // The global generator is safe to share between threads.
  if (IsRegenerate) return QRandomGenerator::global()->bounded(SEED_MIN, SEED_MAX + 1);
  return std::nullopt;
}

RequestResult<std::optional<QString>> QwenTextProvider::send_chat_request(
    const QString& SystemPrompt, const QString& UserPrompt, int NumCtx, const KeepAlive& KeepAlive, int NumPredict,
    bool IsRegenerate, const std::optional<AIWritingPreferences>& Preferences, const QString& SectionName,
    double TemperatureFloor, std::optional<double> TimeoutS) const {
  json_text::Json Options = json_text::Json::object();
  Options["temperature"] = resolve_temperature(Preferences, SectionName, IsRegenerate, TemperatureFloor);
  Options["num_predict"] = NumPredict;
  Options["num_ctx"] = NumCtx;
  // hardware_concurrency() may return 0 when the count is unknown; num_thread_for allows for that.
  Options["num_thread"] = detail::num_thread_for(std::thread::hardware_concurrency());
  if (const std::optional<qint64> Seed = resolve_seed(Preferences, IsRegenerate)) Options["seed"] = *Seed;

  json_text::Json Body = json_text::Json::object();
  Body["model"] = model_tag_;
  // The reply must come as one JSON object, since read_reply parses the body whole; a streamed one
  // would be a series of objects.
  Body["stream"] = false;
  Body["messages"] = json_text::Json::array();
  Body["messages"].push_back(chat_message("system", SystemPrompt));
  Body["messages"].push_back(chat_message("user", UserPrompt));
  Body["options"] = std::move(Options);
  // The alternative held decides the JSON type sent, a string such as "5m" or a number.
  if (const QString* Text = std::get_if<QString>(&KeepAlive)) {
    Body["keep_alive"] = *Text;
  } else {
    Body["keep_alive"] = std::get<int>(KeepAlive);
  }

  // One snapshot for both the address and the time-out, so a set_transport() in between can't mix
  // two settings.
  const Transport Settings = transport();
  // The count is read now, so a request made through chat() counts itself.
  const double WaitS = TimeoutS ? *TimeoutS
                                : detail::chat_timeout_s(Settings.SectionTimeoutS, detail::manager().profile().SpeedFactor,
                                                         detail::requests_in_flight());
  // Not streamed: the wait for the first byte of the reply covers the whole generation.
  const loopback_http::Outcome Outcome = loopback_http::exchange(
      Settings.BaseUrl + QStringLiteral("/api/chat"), WaitS, body_bytes(Body), loopback_http::TimeoutScope::EACH_WAIT);
  RequestResult<json_text::Json> Reply = read_reply(Outcome);
  // Transport failures are returned as values; a reply of the wrong shape leaves through the
  // exception of message_content.
  if (const RequestError* Failure = std::get_if<RequestError>(&Reply)) return *Failure;
  return message_content(std::get<json_text::Json>(Reply));
}

std::optional<QString> QwenTextProvider::chat(const QString& SystemPrompt, const QString& UserPrompt, bool AllowRestart,
                                              int NumPredict, bool IsRegenerate,
                                              const std::optional<AIWritingPreferences>& Preferences,
                                              const QString& SectionName, double TemperatureFloor) const {
  AiModelManager& Manager = detail::manager();
  const int NumCtx = Manager.current_ram_profile().NumCtx;
  RequestResult<std::optional<QString>> Result = RequestError{};
  {
    // Left before the failure is handled, also when the reply's shape throws.
    const detail::InFlight Counted;
    Result = send_chat_request(SystemPrompt, UserPrompt, NumCtx, QString::fromLatin1(CHAT_KEEP_ALIVE), NumPredict,
                               IsRegenerate, Preferences, SectionName, TemperatureFloor);
  }
  // A reply without content also returns here, as absent and with nothing logged.
  if (std::optional<QString>* Content = std::get_if<std::optional<QString>>(&Result)) return std::move(*Content);
  const RequestError Failure = std::get<RequestError>(Result);
  // A refused connection may be a crashed server: the manager restarts it once per run.
  const bool IsRefused = Failure.Kind == RequestFailure::CONNECTION && Failure.IsRefused;
  // The order matters: the manager is asked to restart only after a refusal and only when a
  // restart is still allowed, so a time-out never triggers one.
  if (AllowRestart && IsRefused && Manager.try_restart_server()) {
    // Passing false ends the recursion after one retry. The first attempt has already left the
    // in-flight count, so the retry's time-out is not lengthened by it.
    return chat(SystemPrompt, UserPrompt, false, NumPredict, IsRegenerate, Preferences, SectionName, TemperatureFloor);
  }
  ai_model_manager::log_ai_error(QStringLiteral("chat_failed:") + failure_word(Failure.Kind));
  return std::nullopt;
}

// The wait is the plain embedding time-out, not scaled by model speed or load. Any valid JSON
// counts as success, so the caller must check the shape itself.
RequestResult<json_text::Json> QwenTextProvider::post_json(const QString& Url, const json_text::Json& Payload) {
  const loopback_http::Outcome Outcome =
      loopback_http::exchange(Url, transport().EmbedTimeoutS, body_bytes(Payload), loopback_http::TimeoutScope::EACH_WAIT);
  return read_reply(Outcome);
}

}  // namespace qz
