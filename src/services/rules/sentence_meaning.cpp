/*
 * Decides whether two sentences make the same claim and removes repeats from a text. A comparison
 * checks word counts, figures and stemmed-word share before it reaches a virtual model step, which
 * the base class answers with false. The embedding subclass fills a cache in prepare() and reads
 * it while comparing, so a pair without cached vectors is settled by the word rules alone. The
 * cache and the baseline totals share one lock; availability is a separate atomic flag.
 */
#include "services/rules/sentence_meaning.h"
#include "core/crash_logger.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "services/rules/house_rules.h"
#include "utils/regex.h"

namespace qz::sentence_meaning {

namespace {

// The first match wins in stem(), so a longer ending must stand before any shorter one it ends
// with: "ings" before "s", "edly" before "ly", "ies" before "es".
const QStringList& suffixes() {
  static const QStringList List{QStringLiteral("ations"), QStringLiteral("ation"), QStringLiteral("ings"),
                                QStringLiteral("ing"),    QStringLiteral("edly"),  QStringLiteral("ies"),
                                QStringLiteral("ied"),    QStringLiteral("ed"),    QStringLiteral("es"),
                                QStringLiteral("ly"),     QStringLiteral("s")};
  return List;
}

bool is_digits(const QString& Word) {
  return !Word.isEmpty() && std::all_of(Word.cbegin(), Word.cend(), [](QChar C) { return C.isDigit(); });
}

}  // namespace

QSet<QString> stemmed_words(const QString& Sentence) {
  QSet<QString> Words;
  // Digit-only words are left out because figures_in() compares numbers separately; a sentence of
  // numbers alone gives an empty set.
  for (const QString& Word : proposal_house_rules::content_words(Sentence))
    if (!is_digits(Word)) Words.insert(detail::stem(Word));
  return Words;
}

QSet<QString> figures_in(const QString& Sentence) {
  // The decimal part needs a digit after the point, so "1,200.50" is one figure while the full
  // stop in "in 2020." stays out. A trailing comma is matched but removed below.
  static const QRegularExpression Number = regex::make(QStringLiteral("\\d[\\d,]*(?:\\.\\d+)?"));
  QSet<QString> Figures;
  for (auto It = Number.globalMatch(Sentence); It.hasNext();) Figures.insert(It.next().captured(0).remove(u','));
  return Figures;
}

namespace detail {

QString stem(const QString& Word) {
  if (Word.size() <= 4 || is_digits(Word)) return Word;
  for (const QString& Suffix : suffixes()) {
    // At least three letters must remain: "trainings" becomes "train", but "bring" would shrink to
    // "br" and is kept whole.
    if (!Word.endsWith(Suffix) || Word.size() - Suffix.size() < 3) continue;
    QString Base = Word.chopped(Suffix.size());
    // Restores the singular or base form, so "families" becomes "family" and meets that word in
    // the other sentence.
    if (Suffix == u"ies" || Suffix == u"ied") Base += u'y';
    return Base;
  }
  return Word;
}

double overlap(const QSet<QString>& A, const QSet<QString>& B) {
  if (A.isEmpty() || B.isEmpty()) return 0.0;
  // intersect() and unite() change the set they are called on, hence the temporary copies.
  const qsizetype Both = QSet<QString>(A).intersect(B).size();
  const qsizetype Either = QSet<QString>(A).unite(B).size();
  return double(Both) / double(Either);
}

bool is_checkable(const QString& Sentence) {
  return proposal_house_rules::content_words(Sentence).size() >= proposal_house_rules::MIN_DUPLICATE_WORDS;
}

QString key(const QString& Sentence) {
  static const QRegularExpression Run = regex::make(QStringLiteral("[a-z0-9]+"));
  QStringList Runs;
  for (auto It = Run.globalMatch(Sentence.toLower()); It.hasNext();) Runs << It.next().captured(0);
  // The space between runs keeps word boundaries in the hash, so "a b" and "ab" get different
  // keys, while sentences differing only in case or punctuation share one.
  return QString::fromLatin1(QCryptographicHash::hash(Runs.join(u' ').toUtf8(), QCryptographicHash::Sha1).toHex());
}

Vector normalise(const Vector& Values) {
  double Squares = 0.0;
  for (const double Value : Values) Squares += Value * Value;
  const double Length = std::sqrt(Squares);
  // A vector holding an infinity or NaN has no usable direction: it would compare as NaN and
  // slip past the threshold test.
  if (Length == 0.0 || !std::isfinite(Length)) return {};
  Vector Unit;
  Unit.reserve(Values.size());
  for (const double Value : Values) Unit.push_back(Value / Length);
  return Unit;
}

// For the unit vectors that normalise() returns, this is the cosine.
double dot(const Vector& A, const Vector& B) {
  if (A.size() != B.size()) return 0.0;
  double Sum = 0.0;
  for (std::size_t I = 0; I < A.size(); ++I) Sum += A[I] * B[I];
  return Sum;
}

}  // namespace detail
}  // namespace qz::sentence_meaning

namespace qz {

using namespace sentence_meaning;

void MeaningChecker::prepare(const QStringList&) {}

bool MeaningChecker::is_same_meaning(const QString& Sentence, const QString& Other) const {
  if (!detail::is_checkable(Sentence) || !detail::is_checkable(Other)) return false;
  const QSet<QString> FiguresA = figures_in(Sentence);
  // Figures compare as sets of text: "1,200" equals "1200", but "1200.0" does not. A figure found
  // in just one sentence also ends the comparison here.
  if (FiguresA != figures_in(Other)) return false;
  const double Shared = detail::overlap(stemmed_words(Sentence), stemmed_words(Other));
  if (Shared >= proposal_house_rules::NEAR_DUPLICATE_SHARE) return true;
  // Matching figures lower the bar: with 1200 in both sentences, 5 common stems out of 10 give 0.5
  // and pass. Two sentences without figures also have equal sets, hence the emptiness test.
  if (!FiguresA.isEmpty() && Shared >= SAME_FIGURES_SHARE) return true;
  return is_same_by_model(Sentence, Other, Shared);
}

bool MeaningChecker::is_same_by_model(const QString&, const QString&, double) const { return false; }

std::pair<QString, QStringList> MeaningChecker::drop_repeats(const QString& Text, const QStringList& Earlier) const {
  QStringList Seen;
  for (const QString& Block : Earlier) Seen << proposal_house_rules::split_sentences(Block);
  QStringList Lines;
  QStringList Removed;
  for (const QString& Line : Text.split(u'\n')) {
    const QStringList Sentences = proposal_house_rules::split_sentences(Line);
    QStringList Kept;
    for (const QString& Sentence : Sentences) {
      // Seen holds the sentences of Earlier plus those kept so far, so the first wording of a
      // claim stays and later ones go.
      const bool Repeats = std::any_of(Seen.cbegin(), Seen.cend(),
                                       [&](const QString& Other) { return is_same_meaning(Sentence, Other); });
      if (Repeats) {
        Removed << Sentence;
      } else {
        Kept << Sentence;
        Seen << Sentence;
      }
    }
    // When a whole line repeats, its first sentence is put back and taken off the removed list. It
    // is certain to be in that list, since nothing of the line was kept.
    if (!Sentences.isEmpty() && Kept.isEmpty()) {
      Kept << Sentences.first();
      Removed.removeAt(Removed.indexOf(Sentences.first()));
    }
    // A blank line has no sentences and passes through unchanged, which preserves the line count.
    Lines << (Sentences.isEmpty() ? Line : Kept.join(u' '));
  }
  return {Lines.join(u'\n'), Removed};
}

EmbeddingMeaningChecker::EmbeddingMeaningChecker(EmbedFn EmbedOperation) : embed_(std::move(EmbedOperation)) {}

void EmbeddingMeaningChecker::prepare(const QStringList& Sentences) {
  if (!IsAvailable.load()) return;
  QStringList Missing;
  {
    const std::lock_guard<std::mutex> Guard(lock_);
    QSet<QString> Taken;
    for (const QString& Sentence : Sentences) {
      // Skips sentences that is_same_meaning() would reject before the model step, so no request
      // is spent on them.
      if (Taken.contains(Sentence) || !detail::is_checkable(Sentence) || cache_.contains(detail::key(Sentence)))
        continue;
      Taken.insert(Sentence);
      Missing << Sentence;
    }
  }
  if (Missing.isEmpty()) return;

  std::optional<std::vector<Vector>> Reply;
  try {
    if (embed_) Reply = embed_(Missing);
  } catch (...) {
    log_current_exception(QStringLiteral("EmbeddingMeaningChecker::prepare"));
    // A failing model leaves the lexical rule in charge; the failure itself is the provider's
    // to log.
    Reply.reset();
  }
  // Vectors are matched to sentences by position, so a reply of another size is unusable. Vectors
  // cached earlier still serve comparisons after the flag drops.
  if (!Reply || Reply->empty() || qsizetype(Reply->size()) != Missing.size()) {
    IsAvailable.store(false);
    return;
  }
  std::vector<Vector> Unit;
  Unit.reserve(Reply->size());
  for (const Vector& Values : *Reply) Unit.push_back(detail::normalise(Values));

  const std::lock_guard<std::mutex> Guard(lock_);
  // Emptying before the insert keeps the current batch: 3990 cached and 20 new leave just the 20.
  // The baseline totals survive.
  if (cache_.size() + Missing.size() > MAX_CACHE) cache_.clear();
  for (qsizetype I = 0; I < Missing.size(); ++I)
    if (!Unit[std::size_t(I)].empty()) cache_.insert(detail::key(Missing[I]), Unit[std::size_t(I)]);
  update_baseline(Unit);
}

// Takes the non-recursive lock itself, so a caller must not already hold it.
double EmbeddingMeaningChecker::Baseline() const {
  const std::lock_guard<std::mutex> Guard(lock_);
  return baseline_count_ == 0 ? 0.0 : baseline_sum_ / double(baseline_count_);
}

void EmbeddingMeaningChecker::update_baseline(const std::vector<Vector>& Vectors) {
  std::vector<const Vector*> Usable;
  for (const Vector& V : Vectors)
    if (!V.empty() && Usable.size() < std::size_t(BASELINE_VECTORS)) Usable.push_back(&V);
  // Each unordered pair counts once, so 40 vectors add 780 cosines and a single vector adds none.
  // Vectors of different batches are not paired.
  for (std::size_t I = 0; I < Usable.size(); ++I)
    for (std::size_t J = I + 1; J < Usable.size(); ++J) {
      baseline_sum_ += detail::dot(*Usable[I], *Usable[J]);
      ++baseline_count_;
    }
}

bool EmbeddingMeaningChecker::is_same_by_model(const QString& Sentence, const QString& Other, double Shared) const {
  Vector A;
  Vector B;
  {
    // The vectors are copied out because another thread's prepare() may empty the cache, and the
    // scope ends before Baseline() locks again.
    const std::lock_guard<std::mutex> Guard(lock_);
    A = cache_.value(detail::key(Sentence));
    B = cache_.value(detail::key(Other));
  }
  if (A.empty() || B.empty()) return false;
  const double Cosine = detail::dot(A, B);
  // A baseline of 0.5 leaves the floor of 0.92 in force; one of 0.9 raises the bar to 0.96. Above
  // 0.91 the bar passes STRICT_COSINE, and the shared-word test no longer comes into play.
  const double Threshold = std::max(SAME_MEANING_COSINE, Baseline() + SAME_MEANING_MARGIN);
  if (Cosine < Threshold) return false;
  if (Cosine >= STRICT_COSINE) return true;
  return Shared >= MIN_SHARED_WORDS;
}

std::shared_ptr<MeaningChecker> MeaningCheckerFactory::create(const EmbedFn& Embed) {
  if (!Embed) return std::make_shared<LexicalMeaningChecker>();
  return std::make_shared<EmbeddingMeaningChecker>(Embed);
}

}  // namespace qz
