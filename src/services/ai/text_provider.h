#pragma once

#include "errors.h"
#include "models/grant_call.h"
#include "services/ai/budgets.h"
#include "models/ngo_profile.h"
#include "utils/json_text.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QRegularExpression;

namespace qz {
class AiModelManager;
enum class AiModelState;
struct AppConfig;
}

// The writing engine's door: the one interface every screen asks for generated text through, and
// the local-model provider's road to the model server (plain HTTP on the loopback interface).
namespace qz::ai_text_provider {

inline constexpr const char* OLLAMA_CHAT_URL = "http://127.0.0.1:11434/api/chat";
inline constexpr const char* OLLAMA_EMBED_URL = "http://127.0.0.1:11434/api/embed";
inline constexpr const char* OLLAMA_LEGACY_EMBED_URL = "http://127.0.0.1:11434/api/embeddings";
inline constexpr double SECTION_TIMEOUT_S = 150;
inline constexpr int SECTION_NUM_PREDICT = 900;
inline constexpr double EMBED_TIMEOUT_S = 20;
inline constexpr double DEFAULT_TEMPERATURE = 0.3;
inline constexpr double REGENERATE_TEMPERATURE = 0.6;
// Added to the intent's temperature on a regenerate.
inline constexpr double REGENERATE_NUDGE = 0.15;
inline constexpr int SEED_MIN = 1;
inline constexpr int SEED_MAX = 2000000000;
// The keep-alive of every request made through the chat with failure handling.
inline constexpr const char* CHAT_KEEP_ALIVE = "5m";
// Creativity intent to temperature, in the order the preferences preview lists them.
const std::vector<std::pair<QString, double>>& CREATIVITY_TEMPERATURES();

// A section draft: the longest cleaned reply before it is cut back to a sentence end, the
// shortest acceptable draft or continuation, and the continuations asked for at most.
inline constexpr int MAX_OUTPUT_CHARS = 6000;
inline constexpr int MIN_VALID_OUTPUT_CHARS = 20;
inline constexpr int MAX_CONTINUATION_ATTEMPTS = 2;
inline constexpr int CONTINUATION_NUM_PREDICT = 600;
// A selection rewrite: the passage lengths sent to the model (the shortest is also the shortest
// acceptable reply), its token limit and temperature floor, and the accepted reply-to-passage
// length ratios (both inclusive).
inline constexpr int MIN_REWRITE_INPUT_CHARS = 12;
inline constexpr int MAX_REWRITE_INPUT_CHARS = 4000;
inline constexpr int REWRITE_NUM_PREDICT = 700;
inline constexpr double REWRITE_TEMPERATURE = 0.4;
inline constexpr double REWRITE_MIN_LENGTH_RATIO = 0.4;
inline constexpr double REWRITE_MAX_LENGTH_RATIO = 2.5;
// The writer's choice for a section the model could not write.
inline constexpr const char* ON_FAILURE_LEAVE_PREFIX = "Leave";
// The request that drops the model from memory at the end of a batch: a blocked GUI thread
// waits for it, so it gets the model manager's short unload time-out, never the chat time-out.
inline constexpr int UNLOAD_NUM_CTX = 1024;

// Where the model server is reached and how long a request may wait. Settings: the model server
// of a test listens on a port of its own and answers within milliseconds. The model manager is
// the process's one manager unless another is given.
struct Transport {
  QString BaseUrl = QStringLiteral("http://127.0.0.1:11434");
  double SectionTimeoutS = SECTION_TIMEOUT_S;
  double EmbedTimeoutS = EMBED_TIMEOUT_S;
  AiModelManager* Manager = nullptr;
};
Transport transport();
void set_transport(const Transport& Settings);
// The three endpoints on the transport's base address ("<base>/api/chat", "/api/embed",
// "/api/embeddings"); by default OLLAMA_CHAT_URL, OLLAMA_EMBED_URL and OLLAMA_LEGACY_EMBED_URL.
QString chat_url();
QString embed_url();
QString legacy_embed_url();

// The kinds of a failed request to the model server, each with one fixed word in the AI error
// log ("chat_failed:timeout", "embed_failed:timeout").
enum class RequestFailure {
  CONNECTION,   // refused, unreachable, or the time-out ran out while connecting
  HTTP_STATUS,  // the server answered with an error status
  TIMEOUT,      // the time-out ran out while waiting for the reply
  BAD_JSON,     // the reply is not valid JSON
  BAD_UTF8,     // the reply is not valid UTF-8
  DROPPED,      // the connection was dropped while the reply was read
  IO,           // any other input or output failure
};
QString failure_word(RequestFailure Kind);

struct RequestError {
  RequestFailure Kind = RequestFailure::IO;
  bool IsRefused = false;  // a connection failure the server's machine refused
  int Status = 0;          // with HTTP_STATUS
};

// The reply of one request, or why there is none.
template <typename T>
using RequestResult = std::variant<T, RequestError>;

// A reply that parsed but does not have the shape of the server's answers (an array where an
// object belongs). Not a transport failure: it reaches the caller, which treats it as no reply.
QZ_DECLARE_ERROR(ModelReplyError, Error);

// One text's vector, numbers exactly as the server returned them.
using Embedding = std::vector<double>;

// Every number of Text (digits, then any groups of "." or "," and digits), commas removed,
// sorted: two texts state the same figures when their fingerprints are equal.
QStringList numeric_fingerprint(const QString& Text);

}  // namespace qz::ai_text_provider

namespace qz {

// A completion function: system prompt, user prompt, token limit and temperature in; the reply
// text out, or absent when there is no usable reply. It blocks until the model has answered and
// may also fail with an error, which its callers count as an absent reply.
using Complete = std::function<std::optional<QString>(const QString& System, const QString& User, int NumPredict,
                                                      double Temperature)>;

// The one interface for generated text. Every operation blocks its caller.
class AiTextProvider {
 public:
  virtual ~AiTextProvider() = default;

  // The finished section body. Earlier holds the texts already written in the same document
  // (the other sections); a sentence of the draft that repeats one of them is dropped.
  virtual QString generate_section(const QString& SectionName, const NGOProfile& NgoProfile,
                                   const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate = false,
                                   const QString& SkillText = QString(), const QStringList& Earlier = {}) = 0;
  // The deterministic wording pass; never calls a model.
  virtual QString polish(const QString& Text,
                         const std::optional<AIWritingPreferences>& Preferences = std::nullopt) = 0;
  // Mode: "rewrite", "paraphrase" or "tone:" and a tone name.
  virtual QString rewrite(const QString& Text, const QString& Mode = QStringLiteral("rewrite"),
                          const std::optional<AIWritingPreferences>& Preferences = std::nullopt) = 0;
  // Called when a generation batch ends. The failure of what it sent, or nothing.
  [[nodiscard]] virtual std::optional<ai_text_provider::RequestError> end_batch() { return std::nullopt; }
  // Called once before the first section of a batch.
  virtual void warm_up() {}
  // One raw model call; absent when no model can serve it.
  virtual std::optional<QString> complete(const QString& SystemPrompt, const QString& UserPrompt, int NumPredict,
                                          double Temperature = ai_text_provider::DEFAULT_TEMPERATURE) {
    (void)SystemPrompt, (void)UserPrompt, (void)NumPredict, (void)Temperature;
    return std::nullopt;
  }
  // One vector per text, in order; absent when this provider cannot embed.
  virtual std::optional<std::vector<ai_text_provider::Embedding>> embed(const QStringList& Texts) {
    (void)Texts;
    return std::nullopt;
  }
  // How many section drafts so far came back as the offline draft in place of the model's,
  // because the model could not serve or its reply was thrown away. A provider that never asks a
  // model counts none: its drafts are offline by choice.
  virtual int offline_stand_ins() const { return 0; }
};

// The deterministic provider that never contacts the model server: the templated offline
// draft, the wording polish and the phrase-table rewrite. The fallback of every model path.
// Errors of the drafter or the formatter reach the caller.
class OfflineTextProvider : public AiTextProvider {
 public:
  // The regenerate flag and the skill text are accepted and ignored: offline text is the same
  // every time.
  QString generate_section(const QString& SectionName, const NGOProfile& NgoProfile,
                           const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate = false,
                           const QString& SkillText = QString(), const QStringList& Earlier = {}) override;
  QString polish(const QString& Text, const std::optional<AIWritingPreferences>& Preferences = std::nullopt) override;
  QString rewrite(const QString& Text, const QString& Mode = QStringLiteral("rewrite"),
                  const std::optional<AIWritingPreferences>& Preferences = std::nullopt) override;

 private:
  QString generate_section_text(const QString& SectionName, const NGOProfile& NgoProfile,
                                const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                                const QString& SkillText) const;
};

// The provider that writes through the local model server. It keeps only its model tag, so one
// provider may serve several threads at once.
class QwenTextProvider : public AiTextProvider {
 public:
  explicit QwenTextProvider(const QString& ModelTag) : model_tag_(ModelTag) {}
  const QString& model_tag() const { return model_tag_; }

  // The model's draft, cleaned, checked, extended to the section's minimum, formatted and put
  // through the house rules; the offline draft (or the empty text when the writer chose to leave
  // failed sections empty) when the model cannot serve or its reply is rejected.
  QString generate_section(const QString& SectionName, const NGOProfile& NgoProfile,
                           const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate = false,
                           const QString& SkillText = QString(), const QStringList& Earlier = {}) override;
  // The wording polish alone; never calls the model.
  QString polish(const QString& Text, const std::optional<AIWritingPreferences>& Preferences = std::nullopt) override;
  // The model's rewrite when it passes the length, content and figure checks; otherwise the
  // offline rewrite of the trimmed passage.
  QString rewrite(const QString& Text, const QString& Mode = QStringLiteral("rewrite"),
                  const std::optional<AIWritingPreferences>& Preferences = std::nullopt) override;
  // On a machine whose memory profile asks for it, drops the model from the server's memory.
  // Runs on the GUI thread, so the request waits at most UNLOAD_TIMEOUT_S. Returns the failure
  // of that request, or nothing.
  [[nodiscard]] std::optional<ai_text_provider::RequestError> end_batch() override;
  // A one-token request that loads the model before a batch; any failure of it is swallowed.
  void warm_up() override;
  // The model's reply as received; absent without a usable reply or when the content guard
  // refuses it. Never offline text.
  std::optional<QString> complete(const QString& SystemPrompt, const QString& UserPrompt, int NumPredict,
                                  double Temperature = ai_text_provider::DEFAULT_TEMPERATURE) override;
  // Batched, with the older one-text endpoint as the fallback; absent on any failure. Never throws.
  std::optional<std::vector<ai_text_provider::Embedding>> embed(const QStringList& Texts) override;
  int offline_stand_ins() const override { return offline_stand_ins_.load(); }


  // The temperature of a request: the preferences' creativity for the section (or the default,
  // warmer on a regenerate), at least Floor, rounded half to even to two places.
  static double resolve_temperature(const std::optional<AIWritingPreferences>& Preferences,
                                    const QString& SectionName, bool IsRegenerate, double Floor = 0.0);
  // A locked seed (0 sent as 1), a fresh random one for a regenerate, otherwise none.
  static std::optional<qint64> resolve_seed(const std::optional<AIWritingPreferences>& Preferences,
                                            bool IsRegenerate);

 protected:
  using KeepAlive = std::variant<QString, int>;

  // A model reply made into section text: fences and surrounding blanks gone, cut at a sentence
  // end past MAX_OUTPUT_CHARS, polished, the closing removed, formatted. Possibly empty.
  static QString postprocess(const std::optional<QString>& RawText, const QString& SectionName = QString(),
                             const std::optional<AIWritingPreferences>& Preferences = std::nullopt,
                             bool IsContinuation = false);
  // A rewrite reply cleaned of fences, headings marks, a chatty preamble and one pair of
  // surrounding quotation marks; never re-paragraphed.
  static QString postprocess_rewrite(const QString& RawText);

  // One chat request with its reply's message content (absent when the reply has none), or the
  // failure of the request. Not counted in flight; logs nothing. A reply of the wrong shape
  // throws ModelReplyError. TimeoutS absent: the chat time-out, scaled by the model's speed and
  // the requests in flight.
  ai_text_provider::RequestResult<std::optional<QString>> send_chat_request(
      const QString& SystemPrompt, const QString& UserPrompt, int NumCtx, const KeepAlive& KeepAlive,
      int NumPredict, bool IsRegenerate = false,
      const std::optional<AIWritingPreferences>& Preferences = std::nullopt, const QString& SectionName = QString(),
      double TemperatureFloor = 0.0, std::optional<double> TimeoutS = std::nullopt) const;

  // One chat request counted in flight, with one restart of a server that refused the
  // connection. A failed request is logged as "chat_failed:<kind>" and gives absent. A reply of
  // the wrong shape throws ModelReplyError.
  std::optional<QString> chat(const QString& SystemPrompt, const QString& UserPrompt, bool AllowRestart = true,
                              int NumPredict = ai_text_provider::SECTION_NUM_PREDICT, bool IsRegenerate = false,
                              const std::optional<AIWritingPreferences>& Preferences = std::nullopt,
                              const QString& SectionName = QString(), double TemperatureFloor = 0.0) const;

  // Payload posted to Url within the embedding time-out, the reply parsed. Not counted in flight;
  // never restarts the server; logs nothing.
  static ai_text_provider::RequestResult<json_text::Json> post_json(const QString& Url, const json_text::Json& Payload);

  // The token allocation of a section's system prompt for the current memory profile; a
  // squeezed one is logged.
  PromptBudget budget(const AIWritingPreferences& Preferences, bool HasSkill = false) const;

 private:
  QString generate_section_text(const QString& SectionName, const NGOProfile& NgoProfile,
                                const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                                const QString& SkillText, const QStringList& Earlier) const;
  QString on_failure(const QString& SectionName, const NGOProfile& NgoProfile,
                     const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                     const QStringList& Earlier) const;
  QString extend_to_minimum(const QString& Text, const QString& SectionName, const NGOProfile& NgoProfile,
                            const QString& SystemPrompt) const;

  QString model_tag_;
  // Made here and never changed, so the provider stays safe to share between threads.
  mutable OfflineTextProvider fallback_;
  mutable std::atomic<int> offline_stand_ins_{0};
};

// The one place that decides where generated text comes from. Nothing is cached: each call
// reads the preferences and runs the model manager's readiness check afresh, so it blocks for
// as long as that check takes.
class AiTextProviderFactory {
 public:
  // With the stored preferences, loaded now; what every caller in the program uses.
  static std::unique_ptr<AiTextProvider> create();
  static std::unique_ptr<AiTextProvider> create(const AppConfig& Config);
};

// The last pass of every provider's section text: the closing sweep, the contact placeholders
// filled from the profile, the house rules in the "we" voice (sentences that repeat one of
// Earlier dropped too). Blank text comes back unchanged; when a step fails, the text as the last
// completed step left it.
QString with_house_rules(const QString& Text, const NGOProfile& NgoProfile, const QString& SectionName = QString(),
                         const QStringList& Earlier = {});

}  // namespace qz

namespace qz::ai_text_provider::detail {

// The count of chat requests in flight, read under its lock.
int requests_in_flight();

// Counts one chat request in flight for as long as it lives.
class InFlight {
 public:
  InFlight();
  ~InFlight();
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

// The larger of 1 and Processors - 1; an unknown count (0) counts as 2.
int num_thread_for(unsigned Processors);
// The base time-out scaled by the model's speed and by the requests in flight (at least 1).
double chat_timeout_s(double SectionTimeoutS, double SpeedFactor, int InFlight);
// The model manager the requests consult.
AiModelManager& manager();

// The readiness check the factory asks; empty restores the manager's own ensure_ready().
// Settings: a check of the factory's decisions drives every state without a server.
void set_readiness_check(std::function<AiModelState(AiModelManager&)> Check);

// "^```[a-zA-Z]*\n?|```$": a code fence opening the whole text or closing it.
const QRegularExpression& markdown_fence_pattern();
// Text longer than MaxChars code points cut to them and then back to its last ".", "!" or "?",
// unless there is none after the first character.
QString cut_to_sentence_end(const QString& Text, int MaxChars);

}  // namespace qz::ai_text_provider::detail
