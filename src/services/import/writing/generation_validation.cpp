/*
 * Cleans a generated draft, takes out what breaks the rules and records why, so that drafts can be
 * scored against each other and asked for again. Hard entries stand for breaches such as
 * unsupported facts, foreign names or copied text, Soft entries for shape and style, and
 * IsDiscarded for a draft that must not be used. Lists take a path of their own, while running
 * text is cut down step by step in a local copy that goes back into Result near the end. The style
 * checks then read that final text, so they describe what is left, not what was written.
 */
#include "services/import/writing/generation.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "services/ai/content_guard.h"
#include "services/import/checks/output_check.h"
#include "services/rules/house_rules.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_generation {
namespace {

namespace fc = import_fact_check;
namespace oc = import_output_check;

const QRegularExpression& PREAMBLE() {
  // Anchored to the start and ended by the first colon, which must come within 100 characters on
  // the same line. "Sure, here is the paragraph: We train staff." becomes "We train staff."
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("^") + regex::WS + QStringLiteral("*(?:sure|certainly|of course|here(?:'s| is| are)|below is)[^\\n:]{0,100}:") +
          regex::WS + QStringLiteral("*"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

const QRegularExpression& MARKDOWN() {
  // Multiline mode lets the heading and quote marks match at the start of any line, while ** and
  // __ go wherever they stand. A leading "- " is left alone, because the list path still needs its
  // items.
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("^#{1,6}") + regex::WS + QStringLiteral("*|\\*\\*|__|^>") + regex::WS + QStringLiteral("*"),
                  QRegularExpression::MultilineOption);
  return Pattern;
}

const QSet<QString>& COVER_STOP() {
  static const QSet<QString> Words{QStringLiteral("a"),    QStringLiteral("an"), QStringLiteral("and"), QStringLiteral("current"), QStringLiteral("existing"), QStringLiteral("for"), QStringLiteral("in"),
                                   QStringLiteral("of"),   QStringLiteral("on"), QStringLiteral("or"),  QStringLiteral("the"),     QStringLiteral("to"),       QStringLiteral("with")};
  return Words;
}

// has_unusable_output looks entries up by their exact text, so both writing and lookup have to
// build them here.
QString output_entry(const QString& Problem) { return SOFT_OUTPUT.toString() + u": " + Problem; }

void add_unique(QStringList& List, const QString& Entry) {
  if (!List.contains(Entry)) List << Entry;
}

void check_list(Validation& Result, const AllowedFacts& Allowed, const ValidationOptions& Options) {
  const QStringList Items = list_items_from(Result.Text);
  // Counts the items as written, before the fact and name checks drop some, so the entry is about
  // the reply and not about later removals.
  if (Options.ExpectedItems != 0 && Items.size() != Options.ExpectedItems)
    Result.Soft << SOFT_FORMAT.toString() + u": " + QString::number(Options.ExpectedItems) + u" items";
  QStringList Kept;
  for (const QString& Item : Items) {
    const FactCheckResult Checked = fc::fact_check(Item, Allowed);
    const QStringList Foreign = fc::foreign_terms_in(Checked.Text, Options.ForeignNames, &Allowed);
    if (!Checked.Removed.isEmpty()) {
      Result.Hard << HARD_FACT.toString();
      Result.Removed << Checked.Removed;
    }
    if (!Foreign.isEmpty()) {
      // One foreign name costs the whole item, unlike running text, which loses just the sentences
      // concerned. Hard gains an entry per failing item, so a list with three bad items scores
      // worse than one with a single bad item.
      Result.Hard << HARD_FOREIGN.toString();
      Result.Removed << Item;
    } else if (!Checked.Text.isEmpty()) {
      Kept << Checked.Text;
    }
  }
  QStringList Lines;
  for (const QString& Item : Kept) Lines << QStringLiteral("- ") + Item;
  Result.Text = Lines.join(u'\n');
  if (Kept.isEmpty()) {
    Result.IsDiscarded = true;
    return;
  }
  for (const QString& Item : Kept) {
    // Items are checked one at a time, but a problem shared by several bullets adds a single Soft
    // entry.
    for (const QString& Problem : oc::output_problems(Item, QStringLiteral("bullet"))) add_unique(Result.Soft, output_entry(Problem));
  }
}

void check_pattern(Validation& Result, const ParagraphPattern& Pattern) {
  const QString& Text = Result.Text;
  const qsizetype Words = text::split(Text).size();
  // Sources under 20 words set no length target, as a few words either way would be a large share
  // of them.
  if (Pattern.Words >= 20 &&
      std::abs(double(Words) - double(Pattern.Words)) > LENGTH_TOLERANCE * double(Pattern.Words))
    Result.Soft << SOFT_LENGTH.toString() + u": about " + QString::number(Pattern.Words) + u" words";
  const qsizetype Sentences = import_outline::split_sentences(Text).size();
  // One sentence more or less is accepted: for a plan of 4, 3 to 5 pass and 6 is reported. Zero
  // means no plan.
  if (Pattern.Sentences != 0 && std::abs(Sentences - qsizetype(Pattern.Sentences)) > 1)
    Result.Soft << SOFT_LENGTH.toString() + u": " + QString::number(Pattern.Sentences) + u" sentences";
  if (!follows_sentence_plan(Text, Pattern.SentencePlan)) Result.Soft << SOFT_PLAN.toString();
  if (!Pattern.Connectives.isEmpty()) {
    // Every occurrence counts, so a connective repeated beyond the source's use fails.
    QStringList Found;
    for (const QString& Word : import_outline::connective_occurrences(Text)) {
      if (Pattern.Connectives.contains(Word)) Found << Word;
    }
    QStringList Expected;
    for (const QString& Word : Pattern.Connectives) {
      if (Found.contains(Word)) Expected << Word;
    }
    // Expected holds the source's connectives that occur in the text, in source order. For the
    // source "however, therefore", a text with "therefore, however" differs from it. If the source
    // repeats a word that the text uses once, the lists differ too, and is_subsequence decides.
    if (!Found.isEmpty() && Found != Expected && !is_subsequence(Found, Pattern.Connectives))
      Result.Soft << SOFT_CONNECTIVES.toString();
  }
  const QString Stance = import_outline::classify_stance(Text);
  const QString Source = Pattern.Stance;
  // The branches exclude each other, so at most one stance entry is added. Hedging is reported
  // even when the source was tentative itself; for an urgent source, the missing urgency is
  // reported instead.
  if (Source == u"urgent" && Stance != u"urgent") {
    Result.Soft << SOFT_STANCE.toString() + u": urgent";
  } else if ((Source == u"neutral" || Source == u"assertive" || Source == u"tentative") && Stance == u"urgent") {
    Result.Soft << SOFT_STANCE.toString() + u": calm";
  } else if (Stance == u"tentative") {
    Result.Soft << SOFT_STANCE.toString() + u": confident, no hedging";
  }
  if (Pattern.Voice == u"we" || Pattern.Voice == u"third-person") {
    const QString Voice = import_outline::classify_voice(Text);
    // Impersonal text passes for either voice, since it contradicts neither.
    if (Voice != Pattern.Voice && Voice != u"impersonal") Result.Soft << SOFT_VOICE.toString() + u": " + Pattern.Voice;
  }
}

}  // namespace

QString clean_draft(const QString& Raw) {
  // Backticks go first because the preamble pattern is anchored to the start. Quotes go after the
  // preamble, since a reply such as 'Here is the text: "We train staff."' shows its opening quote
  // only then.
  QString Text = text::strip(text::strip(Raw), QStringLiteral("`"));
  Text = regex::replace(PREAMBLE(), Text, QString(), 1);
  Text = regex::replace(MARKDOWN(), Text, QString());
  Text = text::strip(text::strip(text::strip(Text), QStringLiteral("\"\u201C\u201D")));
  Text = proposal_house_rules::strip_plan_labels(Text);
  Text = proposal_house_rules::drop_grant_meta(Text);
  Text = proposal_house_rules::drop_repeated_sentences(Text);
  return text::strip(Text);
}

// Compares the first five letters of words, so that other endings still match. "Training for local
// teachers" gives three content words and needs two hits; "We train teachers" has "train" and
// "teach", so it passes. A point without content words counts as covered.
bool covers(const QString& Text, const QString& Point) {
  static const QRegularExpression Word = regex::make(QStringLiteral("[a-z]{3,}"));
  QStringList Content;
  auto Matches = Word.globalMatch(Point.toLower());
  while (Matches.hasNext()) {
    const QString W = Matches.next().captured(0);
    if (!COVER_STOP().contains(W)) Content << W;
  }
  if (Content.isEmpty()) return true;
  const QString Lowered = Text.toLower();
  qsizetype Hits = 0;
  for (const QString& W : Content) {
    if (Lowered.contains(W.left(5))) ++Hits;
  }
  return Hits >= std::max<qsizetype>(1, (Content.size() + 1) / 2);
}

std::tuple<int, int, int> Validation::Score() const {
  // Tuples compare from left to right and lower is better: any usable draft beats a discarded one,
  // and a single Hard entry outweighs any number of Soft ones.
  return {IsDiscarded ? 1 : 0, int(Hard.size()), int(Soft.size())};
}

QString fact_check_paragraphs(const QString& Text, const AllowedFacts& Allowed, Validation& Result) {
  QStringList Kept;
  for (const QString& Piece : paragraph_pieces(Text)) {
    const FactCheckResult Checked = fc::fact_check(text::collapse(Piece), Allowed);
    if (!Checked.Removed.isEmpty()) add_unique(Result.Hard, HARD_FACT.toString());
    Result.Removed << Checked.Removed;
    // A paragraph that loses all its text is left out, so no empty gap remains between its
    // neighbours.
    if (!Checked.Text.isEmpty()) Kept << Checked.Text;
  }
  return Kept.join(QStringLiteral("\n\n"));
}

void add_output_problems(Validation& Result, const QString& Kind) {
  for (const QString& Problem : oc::output_problems(Result.Text, Kind)) add_unique(Result.Soft, output_entry(Problem));
}

bool has_unusable_output(const Validation& Result) {
  for (const QStringView Problem : oc::UNUSABLE_PROBLEMS) {
    if (Result.Soft.contains(output_entry(Problem.toString()))) return true;
  }
  return false;
}

Validation validate_generated_paragraph(const QString& Draft, const std::optional<ParagraphPattern>& Pattern,
                                        const AllowedFacts& Allowed, const ValidationOptions& Options) {
  Validation Result{clean_draft(Draft)};
  if (Result.Text.isEmpty()) {
    Result.IsDiscarded = true;
    Result.Hard << HARD_EMPTY.toString();
    return Result;
  }
  // Result.Text still holds the draft on this return, so callers have to test IsDiscarded and not
  // just look for empty text.
  if (!ai_content_guard::check_text(Result.Text).IsSafe) {
    Result.IsDiscarded = true;
    Result.Hard << HARD_SAFETY.toString();
    return Result;
  }
  // Lists leave here: the source-copy, limit and must-cover steps below apply to running text
  // alone.
  if (Options.Kind == u"bullet" || Options.Kind == u"number") {
    check_list(Result, Allowed, Options);
    return Result;
  }

  QString Text = Result.Text;
  if (!Options.AllowParagraphs) {
    if (has_blank_line(Text)) {
      const QStringList Pieces = paragraph_pieces(Text);
      if (Pieces.size() > 1) {
        // The extra break is a Hard entry, yet the pieces are joined with spaces, so the text
        // stays usable if no later attempt does better.
        Result.Hard << HARD_PARAGRAPH.toString();
        QStringList Joined;
        for (const QString& Piece : Pieces) Joined << text::collapse(Piece);
        Text = Joined.join(u' ');
      }
    } else {
      Text = text::collapse(Text);
    }
  }

  const FactCheckResult Whole = fc::fact_check(Text, Allowed);
  if (!Whole.Removed.isEmpty()) {
    Result.Hard << HARD_FACT.toString();
    Result.Removed << Whole.Removed;
  }
  if (Options.AllowParagraphs) {
    // The paragraph-wise check's removals repeat the whole-text check's; only its kept text is new.
    Validation Scratch{QString()};
    Text = fact_check_paragraphs(Text, Allowed, Scratch);
  } else {
    Text = Whole.Text;
  }

  // Sentences are removed paragraph by paragraph, so an answer keeps its paragraph breaks.
  const auto EachParagraph = [&Options](const QString& Whole, const auto& Remove) {
    if (!Options.AllowParagraphs) return Remove(Whole);
    QStringList Kept;
    for (const QString& Piece : paragraph_pieces(Whole)) {
      const QString Left = Remove(Piece);
      if (!text::is_blank(Left)) Kept << Left;
    }
    return Kept.join(QStringLiteral("\n\n"));
  };

  const QStringList Foreign = fc::foreign_terms_in(Text, Options.ForeignNames, &Allowed);
  if (!Foreign.isEmpty()) {
    Result.Hard << HARD_FOREIGN.toString();
    Text = EachParagraph(Text, [&](const QString& Piece) {
      auto [Kept, Removed] = fc::remove_sentences_with(Piece, Foreign);
      Result.Removed << Removed;
      return Kept;
    });
  }

  // The whole text is tested before its sentences. If no sentence matches by itself, nothing is
  // cut, but the Hard entry stays and still calls for another attempt.
  if (Options.SourceHashes && !Options.SourceHashes->isEmpty() && fc::copies_source(Text, *Options.SourceHashes)) {
    Result.Hard << HARD_COPY.toString();
    Text = EachParagraph(Text, [&](const QString& Piece) {
      QStringList Kept;
      for (const QString& Sentence : import_outline::split_sentences(Piece)) {
        if (fc::copies_source(Sentence, *Options.SourceHashes)) {
          Result.Removed << Sentence;
        } else {
          Kept << Sentence;
        }
      }
      return Kept.join(u' ');
    });
  }

  // Trimming follows the removals, so sentences already taken out don't use up the limit. Zero
  // means no limit.
  if (Options.LimitMax != 0) {
    auto [Trimmed, WasTrimmed] = trim_to_limit(Text, Options.LimitUnit, Options.LimitMax);
    Text = Trimmed;
    Result.WasTrimmed = WasTrimmed;
    if (WasTrimmed) Result.Hard << HARD_LIMIT.toString();
  }

  Result.Text = text::strip(Text);
  // The steps above can remove everything. HARD_EMPTY is not added here; it marks a draft that was
  // empty after cleaning.
  if (Result.Text.isEmpty()) {
    Result.IsDiscarded = true;
    return Result;
  }
  // A pattern describes one paragraph, so its counts don't fit an answer that may have several.
  if (Pattern && !Options.AllowParagraphs) check_pattern(Result, *Pattern);
  for (const QString& Point : Options.MustCover) {
    if (!covers(Result.Text, Point)) {
      Result.Soft << SOFT_MUST_COVER.toString() + u" \u2014 missing: " + Point;
      // Stops at the first uncovered point, so several gaps weigh no more in the score than one.
      break;
    }
  }
  add_output_problems(Result, QStringLiteral("paragraph"));
  return Result;
}

}  // namespace qz::import_generation
