#include "services/ai/text_provider.h"
#include "core/crash_logger.h"

#include "core/ai_model_manager.h"
#include "services/ai/content_guard.h"

namespace qz {

using namespace ai_text_provider;

namespace {

// The kind word of a reply that parsed as JSON but is not an object.
constexpr const char* NOT_OBJECT_WORD = "not_object";

void log_embed_failure(const QString& Detail) { ai_model_manager::log_ai_error(QStringLiteral("embed_failed:") + Detail); }

// An array of numbers as a vector; nothing for anything else.
std::optional<Embedding> vector_of(const json_text::Json& Value) {
  if (!Value.is_array()) return std::nullopt;
  Embedding Vector;
  Vector.reserve(Value.size());
  for (const json_text::Json& Number : Value) {
    if (!Number.is_number()) return std::nullopt;
    Vector.push_back(Number.get<double>());
  }
  return Vector;
}

// The batched reply's vectors when it holds exactly one array of numbers per text.
std::optional<std::vector<Embedding>> accepted_batch(const json_text::Json& Reply, qsizetype Count) {
  const auto Embeddings = Reply.find("embeddings");
  if (Embeddings == Reply.end() || !Embeddings->is_array() || Embeddings->size() != static_cast<std::size_t>(Count)) {
    return std::nullopt;
  }
  std::vector<Embedding> Vectors;
  Vectors.reserve(Embeddings->size());
  for (const json_text::Json& Element : *Embeddings) {
    std::optional<Embedding> Vector = vector_of(Element);
    if (!Vector) return std::nullopt;
    Vectors.push_back(std::move(*Vector));
  }
  return Vectors;
}

}  // namespace

std::optional<QString> QwenTextProvider::complete(const QString& SystemPrompt, const QString& UserPrompt, int NumPredict,
                                                  double Temperature) {
  // No preferences: the temperature sent is the larger of the default and the one asked.
  std::optional<QString> Reply = chat(SystemPrompt, UserPrompt, true, NumPredict, false, std::nullopt, QString(), Temperature);
  if (!Reply) return std::nullopt;
  if (!ai_content_guard::check_text(*Reply).IsSafe) {
    ai_model_manager::log_ai_error(QStringLiteral("guard_blocked_output:import"));
    return std::nullopt;
  }
  return Reply;
}

void QwenTextProvider::warm_up() {
  const int NumCtx = detail::manager().current_ram_profile().NumCtx;
  // Best effort: when the model cannot be loaded now, the first section pays the load time.
  (void)send_chat_request(QString(), QStringLiteral("Hi"), NumCtx, QString::fromLatin1(CHAT_KEEP_ALIVE), 1);
}

std::optional<RequestError> QwenTextProvider::end_batch() {
  // Worked out again now from the free memory.
  if (!detail::manager().current_ram_profile().UnloadImmediatelyAfterBatch) return std::nullopt;
  // keep_alive 0: the server drops the model as soon as it has answered.
  const auto Result = send_chat_request(QString(), QString(), UNLOAD_NUM_CTX, 0, 1, false, std::nullopt, QString(), 0.0,
                                        ai_model_manager::UNLOAD_TIMEOUT_S);
  if (const RequestError* Failure = std::get_if<RequestError>(&Result)) return *Failure;
  return std::nullopt;
}

std::optional<std::vector<Embedding>> QwenTextProvider::embed(const QStringList& Texts) {
  if (Texts.isEmpty()) return std::vector<Embedding>{};
  try {
    json_text::Json Batch = json_text::Json::object();
    Batch["model"] = model_tag_;
    Batch["input"] = json_text::Json::array();
    for (const QString& Text : Texts) Batch["input"].push_back(Text);
    Batch["keep_alive"] = CHAT_KEEP_ALIVE;
    const RequestResult<json_text::Json> Reply = post_json(embed_url(), Batch);
    if (const RequestError* Failure = std::get_if<RequestError>(&Reply)) {
      // 404: a server that does not know the batched endpoint; it may know the older one.
      if (Failure->Kind != RequestFailure::HTTP_STATUS || Failure->Status != 404) {
        log_embed_failure(Failure->Kind == RequestFailure::HTTP_STATUS ? QString::number(Failure->Status)
                                                                       : failure_word(Failure->Kind));
        return std::nullopt;
      }
    } else {
      const json_text::Json& Parsed = std::get<json_text::Json>(Reply);
      if (!Parsed.is_object()) {
        log_embed_failure(QString::fromLatin1(NOT_OBJECT_WORD));
        return std::nullopt;
      }
      if (std::optional<std::vector<Embedding>> Vectors = accepted_batch(Parsed, Texts.size())) return Vectors;
    }

    // One text per request, in order; the first failure ends it.
    std::vector<Embedding> Vectors;
    Vectors.reserve(static_cast<std::size_t>(Texts.size()));
    for (const QString& Text : Texts) {
      json_text::Json Single = json_text::Json::object();
      Single["model"] = model_tag_;
      Single["prompt"] = Text;
      const RequestResult<json_text::Json> One = post_json(legacy_embed_url(), Single);
      if (const RequestError* Failure = std::get_if<RequestError>(&One)) {
        log_embed_failure(failure_word(Failure->Kind));
        return std::nullopt;
      }
      const json_text::Json& Parsed = std::get<json_text::Json>(One);
      if (!Parsed.is_object()) {
        log_embed_failure(QString::fromLatin1(NOT_OBJECT_WORD));
        return std::nullopt;
      }
      const auto Embedding = Parsed.find("embedding");
      std::optional<ai_text_provider::Embedding> Vector =
          Embedding != Parsed.end() ? vector_of(*Embedding) : std::nullopt;
      if (!Vector || Vector->empty()) return std::nullopt;
      Vectors.push_back(std::move(*Vector));
    }
    return Vectors;
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("QwenTextProvider::embed"));
    // The meaning check reads absent as no vectors; it must never see an error from here.
    return std::nullopt;
  }
}

}  // namespace qz
