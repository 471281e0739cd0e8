#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Whether two sentences make the same claim: stemmed words and figures first (different figures
// are never the same claim), then, when the local model can embed, the cosine of the two
// sentence embeddings. Comparisons never wait on the model; only prepare() does.
namespace qz::sentence_meaning {

// A sentence embedding; one per text.
using Vector = std::vector<double>;
// The embedding operation of the text provider: the texts in, one vector per text out, or
// nothing when it cannot embed. It may block for a request to the model server and may throw.
using EmbedFn = std::function<std::optional<std::vector<Vector>>(const QStringList& Texts)>;

// Same figures and at least this stemmed-word share make the same claim.
inline constexpr double SAME_FIGURES_SHARE = 0.45;
// The floor of the embedding threshold.
inline constexpr double SAME_MEANING_COSINE = 0.92;
// How far above the document's typical unrelated cosine a match must sit.
inline constexpr double SAME_MEANING_MARGIN = 0.06;
// A cosine this high needs no shared vocabulary.
inline constexpr double STRICT_COSINE = 0.97;
// The least stemmed-word share the embedding rule asks for below STRICT_COSINE.
inline constexpr double MIN_SHARED_WORDS = 0.2;
// The most sentence vectors an embedding checker keeps; past it the cache is emptied whole.
inline constexpr int MAX_CACHE = 4000;
// The first vectors of a batch that feed the baseline.
inline constexpr int BASELINE_VECTORS = 40;

// The content words without the digit-only ones, stemmed.
QSet<QString> stemmed_words(const QString& Sentence);
// The figures of the sentence with their commas removed ("1,200" gives "1200").
QSet<QString> figures_in(const QString& Sentence);

namespace detail {
QString stem(const QString& Word);
// Intersection over union; 0 when either set is empty.
double overlap(const QSet<QString>& A, const QSet<QString>& B);
// At least MIN_DUPLICATE_WORDS content words.
bool is_checkable(const QString& Sentence);
// SHA-1 hex of the lower-cased sentence's [a-z0-9] runs joined by spaces.
QString key(const QString& Sentence);
// Unit length, or empty when the vector has no length (all zeros, empty, not finite).
Vector normalise(const Vector& Values);
// 0.0 for vectors of different lengths.
double dot(const Vector& A, const Vector& B);
}  // namespace detail
}  // namespace qz::sentence_meaning

namespace qz {

// The lexical decision procedure and the line-aware repeat remover. Holds no state; subclasses
// add the model step.
class MeaningChecker {
 public:
  virtual ~MeaningChecker() = default;

  // Fetches what later comparisons of these sentences need; may block on the network, so it
  // runs on a worker thread. Does nothing here.
  virtual void prepare(const QStringList& Sentences);

  bool is_same_meaning(const QString& Sentence, const QString& Other) const;

  // Every sentence of Text that repeats an earlier one (of Text or of Earlier) removed, without
  // ever emptying a line; returns the text and the removed sentences.
  std::pair<QString, QStringList> drop_repeats(const QString& Text, const QStringList& Earlier = {}) const;

 protected:
  // The last, model-based step; Shared is the stemmed-word share already computed.
  virtual bool is_same_by_model(const QString& Sentence, const QString& Other, double Shared) const;
};

// The stemmed-word and figures rules only.
class LexicalMeaningChecker : public MeaningChecker {};

// Adds the embedding cosine for paraphrases. prepare() may run on several worker threads while
// comparisons run on the GUI thread; the cache and the baseline are guarded by one lock, never
// held during the embed call.
class EmbeddingMeaningChecker : public MeaningChecker {
 public:
  explicit EmbeddingMeaningChecker(sentence_meaning::EmbedFn EmbedOperation);

  void prepare(const QStringList& Sentences) override;

  // The mean cosine of the pairs counted so far (0.0 before any).
  double Baseline() const;

  // False for good after the first failed batch.
  std::atomic<bool> IsAvailable{true};

 protected:
  bool is_same_by_model(const QString& Sentence, const QString& Other, double Shared) const override;

 private:
  // Called with the lock held.
  void update_baseline(const std::vector<sentence_meaning::Vector>& Vectors);

  sentence_meaning::EmbedFn embed_;
  mutable std::mutex lock_;
  QHash<QString, sentence_meaning::Vector> cache_;
  double baseline_sum_ = 0.0;
  long long baseline_count_ = 0;
};

class MeaningCheckerFactory {
 public:
  // A new lexical checker without Embed, a new embedding checker with it.
  static std::shared_ptr<MeaningChecker> create(const sentence_meaning::EmbedFn& Embed = {});
};

}  // namespace qz
