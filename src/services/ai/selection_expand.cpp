/*
 * Lengthens a passage by collecting new sentences until a word target is met. expand_passage()
 * asks the model in a bounded loop: build_expand_prompt() writes the request, clean() flattens the
 * reply and accept() filters it sentence by sentence. Whatever is still missing comes from
 * top_up(), which does not need the model. Both sources compare sentences with the passage through
 * key(), so case and punctuation do not hide a repeat. The limit on mentions of the organisation's
 * name comes last, so that it covers sentences from either source.
 */
#include "services/ai/selection_expand.h"
#include "core/crash_logger.h"

#include "services/import/checks/output_check.h"
#include "services/rules/house_rules.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qz::selection_expand {
namespace {

// Has no closing full stop, because build_expand_prompt() adds one after the joined notes.
const QString& FAILED_NOTE() {
  static const QString Note =
      QStringLiteral("it added no usable new sentences (only the given facts, complete sentences, no repetition)");
  return Note;
}

// A lead-in a reply may open with, up to its colon; only at the very start of the reply.
const QRegularExpression& META() {
  // The colon is required and must come within 80 characters on the same line. "Sure, here is the
  // continuation: We train" loses everything up to "We", while "Sure progress was made." stays
  // whole.
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("^") + regex::WS +
          QStringLiteral("*(?:sure|certainly|of course|here(?:'s| is| are)|below is|continuation|expanded)[^\\n:]{0,80}:") +
          regex::WS + QStringLiteral("*"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

QString joined(const QStringList& Sentences) { return Sentences.join(u' '); }

// The first entry with the name wins. A missing key and an empty value both give an empty string,
// which the callers treat as nothing to use.
QString fact(const FactMap& Facts, const QString& Key) {
  for (const auto& [Name, Value] : Facts) {
    if (Name == Key) return Value;
  }
  return {};
}

QSet<QString> keys_of(const QString& Passage, const QStringList& Have) {
  QSet<QString> Seen;
  for (const QString& Sentence : detail::sentences(Passage)) Seen.insert(detail::key(Sentence));
  for (const QString& Sentence : Have) Seen.insert(detail::key(Sentence));
  return Seen;
}

// Looks at the last character alone, so a sentence that closes with a quotation mark after its
// full stop does not pass.
bool ends_sentence(const QString& Sentence) {
  static const QRegularExpression End = regex::make(QStringLiteral("[.!?]$"));
  return End.match(Sentence).hasMatch();
}

}  // namespace

const QStringList& PROFILE_PROSE_FIELDS() {
  static const QStringList Fields{"Mission",       "ApproachDescription", "Vision",     "ProblemContext",
                                  "TheoryOfChange", "FlagshipProgrammes", "TrackRecord", "ProofPoints",
                                  "SuccessStories", "Sustainability"};
  return Fields;
}

// top_up() adds these as they stand, so a new one needs its own end mark and must hold true for
// any organisation.
const QStringList& NEUTRAL_SENTENCES() {
  static const QStringList Sentences{
      "Each activity is planned together with the people it is meant to serve, so that the work responds to needs "
      "they have named themselves.",
      "Progress is reviewed at regular intervals, and what is learned is used to adjust the next steps rather than to "
      "repeat what has not worked.",
      "Local volunteers and community leaders are involved from the start, which builds trust and makes the results "
      "easier to sustain once the project ends.",
      "Particular care is taken to reach households that are usually left out, including women, older people and "
      "families living furthest from services.",
      "Simple records are kept for every activity, so that the team can show what was done, for whom, and with what "
      "result.",
      "The approach builds on practices that communities already know and trust, adding new knowledge only where it "
      "clearly helps.",
      "Partnerships with local institutions are used wherever possible, so that existing services are strengthened "
      "instead of duplicated.",
      "Training is practical and repeated over time, because skills that are used regularly are the ones that remain "
      "after the project.",
      "Feedback from participants is collected openly and acted upon, and changes made in response are shared back "
      "with them.",
      "Resources are used carefully, with spending linked directly to activities that the community can see and "
      "verify.",
      "Risks are discussed openly with the team and the community, and simple steps are agreed in advance to reduce "
      "them.",
      "The work is designed so that the community can carry it forward, with responsibilities handed over step by "
      "step.",
      "Clear roles are agreed for staff, volunteers and partners, so that every task has someone accountable for it.",
      "Lessons from each phase are written down and discussed, so that the next phase starts from what has already "
      "been learned.",
      "Communication with families is regular and in their own language, which keeps participation high throughout "
      "the project.",
      "Where problems arise, the team responds quickly and transparently, keeping participants informed at every "
      "stage."};
  return Sentences;
}

int word_count(const QString& Text) {
  // A hyphen separates words, so "step-by-step" counts as three; "don't" with a straight
  // apostrophe counts as one.
  static const QRegularExpression Word = regex::make(QStringLiteral("[A-Za-z0-9\u00C0-\u024F']+"));
  int Count = 0;
  QRegularExpressionMatchIterator It = Word.globalMatch(Text);
  while (It.hasNext()) {
    It.next();
    ++Count;
  }
  return Count;
}

std::pair<QString, QString> build_expand_prompt(const QString& Passage, const FactMap& Facts, const QStringList& Failed) {
  const QString System = QStringLiteral(
      "You are an experienced grant writer. You continue a passage from a funding proposal. Write only NEW sentences "
      "that follow on from it naturally, in the same voice and tense. Use only the facts given; never invent numbers, "
      "dates, names or places. Plain prose, one paragraph, no headings, no lists, no introduction.");
  QStringList Lines{QStringLiteral("Passage:\n") + text::strip(Passage), QString()};
  QStringList Shown;
  for (const auto& [Name, Value] : Facts) {
    if (Value.isEmpty()) continue;
    // Empty values were skipped above, so they do not use up the twelve places.
    if (Shown.size() == 12) break;
    Shown << QStringLiteral("- ") + Name + QStringLiteral(": ") + Value;
  }
  if (!Shown.isEmpty()) Lines << QStringLiteral("Facts you may use:") << Shown << QString();
  // Asking for 140 words when the default target is 100 leaves room for accept() to drop about 40
  // without another call.
  Lines << QStringLiteral("Write at least ") + QString::number(EXPAND_ASK_WORDS) +
               QStringLiteral(" words of new sentences that deepen this passage (how, why, for whom, what changes). "
                              "Do not repeat the passage.");
  if (!Failed.isEmpty()) {
    Lines << QStringLiteral("Your previous answer failed these checks \u2014 fix them: ") + Failed.join(QStringLiteral("; ")) +
                 QStringLiteral(".");
  }
  return {System, Lines.join(u'\n')};
}

namespace detail {

QStringList sentences(const QString& Text) {
  // The lookbehind leaves the end mark with its sentence: "We train. They teach!" gives "We
  // train." and "They teach!". A figure such as 3.5 stays whole because no white space follows its
  // point.
  static const QRegularExpression Break = regex::make(QStringLiteral("(?<=[.!?])") + regex::WS + QStringLiteral("+"));
  QStringList Pieces;
  for (const QString& Piece : regex::split(Break, Text)) {
    const QString Trimmed = text::strip(Piece);
    if (!Trimmed.isEmpty()) Pieces << Trimmed;
  }
  return Pieces;
}

QString key(const QString& Sentence) {
  // "Clean water, for ALL!" gives "clean water for all". A sentence without such letters or digits
  // gives an empty key, which accept() rejects.
  static const QRegularExpression Run = regex::make(QStringLiteral("[a-z0-9]+"));
  QStringList Runs;
  QRegularExpressionMatchIterator It = Run.globalMatch(Sentence.toLower());
  while (It.hasNext()) Runs << It.next().captured(0);
  return Runs.join(u' ');
}

QString clean(const QString& Raw) {
  static const QRegularExpression Marks =
      regex::make(QStringLiteral("^#{1,6}") + regex::WS + QStringLiteral("*|\\*\\*|__"), QRegularExpression::MultilineOption);
  // The backticks go first because META() matches only at the very start of the text.
  QString Text = text::strip(text::strip(text::strip(Raw), QStringLiteral("`")));
  Text = regex::replace(META(), Text, QString(), 1);
  // Heading marks are recognised at line starts, so this has to run before the lines are collapsed
  // into one paragraph.
  Text = regex::replace(Marks, Text, QString());
  Text = text::collapse(Text);
  return text::strip(text::strip(text::strip(Text), QStringLiteral("\"\u201C\u201D")));
}

// A sentence must pass every test in the loop or it is dropped whole; the rest of the reply is
// still considered. An empty result tells expand_passage() that the attempt brought nothing.
QStringList accept(const QString& Candidate, const QString& Passage, const QStringList& Have,
                   const std::optional<AllowedFacts>& Allowed) {
  namespace rules = proposal_house_rules;
  QSet<QString> Seen = keys_of(Passage, Have);
  const QStringList Previous = sentences(Passage) + Have;
  QStringList Kept;
  const QStringList Unusable{import_output_check::P_META.toString(), import_output_check::P_PLACEHOLDER.toString(),
                             import_output_check::P_LANGUAGE.toString()};
  for (QString Sentence : sentences(rules::strip_plan_labels(Candidate))) {
    if (rules::grant_meta_in(Sentence)) continue;
    const auto repeats = [&Sentence](const QStringList& Others) {
      for (const QString& Other : Others) {
        if (rules::is_near_duplicate(Sentence, Other)) return true;
      }
      return false;
    };
    // Kept is compared as well, so a reply cannot repeat itself.
    if (repeats(Previous) || repeats(Kept)) continue;
    // A reply that breaks off in mid-sentence loses its unfinished end here.
    if (!ends_sentence(Sentence)) continue;
    const QStringList Problems = import_output_check::output_problems(Sentence, QStringLiteral("line"));
    // Other problems the check reports do not count against a sentence; these three do.
    if (std::any_of(Unusable.begin(), Unusable.end(), [&Problems](const QString& P) { return Problems.contains(P); })) {
      continue;
    }
    if (Allowed) {
      const FactCheckResult Checked = import_fact_check::fact_check(Sentence, *Allowed);
      // If the fact check removed anything, the whole sentence goes, and no shortened remainder is
      // kept.
      if (!Checked.Removed.isEmpty() || Checked.Text.isEmpty()) continue;
      Sentence = Checked.Text;
    }
    // The key is taken after the fact check, because the checked text replaces the sentence and
    // may now equal one already seen.
    const QString Key = key(Sentence);
    if (Key.isEmpty() || Seen.contains(Key)) continue;
    Seen.insert(Key);
    Kept << Sentence;
  }
  return Kept;
}

// Sentences are added whole, so the count may pass Needed. With no profile prose, nothing seen and
// Needed at 30, the first two neutral sentences (24 and 25 words) are added and the walk stops at
// 49. If the pool runs out first, the result is shorter than asked.
QStringList top_up(const QString& Passage, const QStringList& Have, const FactMap& Facts, int Needed) {
  const QSet<QString> Seen = keys_of(Passage, Have);
  QStringList Pool;
  for (const QString& Field : PROFILE_PROSE_FIELDS()) {
    for (const QString& Sentence : sentences(fact(Facts, Field))) {
      if (word_count(Sentence) < 6) continue;
      // Only the last piece of a field can lack an end mark, since sentences() splits after one.
      // The added full stop does not affect the comparison below, as key() ignores punctuation.
      Pool << (ends_sentence(Sentence) ? Sentence : Sentence + QStringLiteral("."));
    }
  }
  Pool << NEUTRAL_SENTENCES();
  QStringList Walk;
  for (const QString& Sentence : Pool) {
    if (!Seen.contains(key(Sentence))) Walk << Sentence;
  }
  // Sentences already in the passage or the addition come back only when nothing fresh is left.
  Walk << Pool;
  QStringList Added;
  int Count = 0;
  for (const QString& Sentence : Walk) {
    if (Count >= Needed) break;
    // Walk holds the fresh sentences twice, once filtered and once within the full pool; this
    // skips the second copy.
    if (Added.contains(Sentence)) continue;
    Added << Sentence;
    Count += word_count(Sentence);
  }
  return Added;
}

}  // namespace detail

QString expand_passage(const QString& Passage, const Complete& CompleteFn, const FactMap& Facts,
                       const std::optional<AllowedFacts>& Allowed, int MinNewWords) {
  const QString Own = text::rstrip(Passage);
  const FactMap OwnFacts = Facts;
  QStringList Added;
  QStringList Failed;
  if (CompleteFn) {
    for (int Attempt = 0; Attempt < MAX_MODEL_ATTEMPTS; ++Attempt) {
      // With a target of 100, replies that yield 60 and then 45 words end the loop at 105, before
      // a third call.
      if (word_count(joined(Added)) >= MinNewWords) break;
      // The model sees the sentences accepted so far, so that its next reply follows on from them.
      const QString Shown = Added.isEmpty() ? Own : Own + QStringLiteral(" ") + joined(Added);
      const auto [System, User] = build_expand_prompt(Shown, OwnFacts, Failed);
      std::optional<QString> Reply;
      try {
        Reply = CompleteFn(System, User, EXPAND_NUM_PREDICT, EXPAND_TEMPERATURE);
      } catch (...) {
        log_current_exception(QStringLiteral("selection_expand: expand_passage"));
        // A failing model is no reply: the top-up supplies the words.
        Reply.reset();
      }
      // No reply ends the loop at once, and what was accepted earlier is kept. A reply with no
      // usable sentence only costs an attempt and puts the note into the next prompt.
      if (!Reply) break;
      const QStringList New = detail::accept(detail::clean(*Reply), Own, Added, Allowed);
      if (New.isEmpty()) Failed = QStringList{FAILED_NOTE()};
      Added << New;
    }
  }
  // Zero or negative once the model has supplied enough; 60 accepted words against a target of 100
  // leave 40 for top_up().
  const int Missing = MinNewWords - word_count(joined(Added));
  if (Missing > 0) Added << detail::top_up(Own, Added, OwnFacts, Missing);
  QString Addition = joined(Added);
  const QString Name = fact(OwnFacts, QStringLiteral("NGOName"));
  if (!Name.isEmpty()) {
    // The name is counted in the writer's passage but limited in the addition alone, so the
    // passage itself stays as written.
    const bool IsAlreadyNamed = proposal_house_rules::count_name_mentions(Own, Name) > 0;
    Addition = proposal_house_rules::limit_name_mentions(Addition, Name, proposal_house_rules::VOICE_WE.toString(),
                                                         IsAlreadyNamed)
                   .first;
  }
  // An empty passage gets no joining blank, so the result does not start with one.
  return Own.isEmpty() ? Addition : Own + QStringLiteral(" ") + Addition;
}

}  // namespace qz::selection_expand
