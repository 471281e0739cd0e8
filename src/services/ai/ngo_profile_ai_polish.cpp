#include "services/ai/ngo_profile_ai.h"

#include <QSet>

#include "utils/regex.h"
#include "utils/text.h"

// The line pass tidies what a model or a writer typed without touching the structure of the
// text; the preference passes then enforce in code what the organisation asked for, so that a
// small model which ignores an instruction still cannot break it.
namespace qz::ngo_profile_ai {

namespace {

const QString REDACTION = QStringLiteral("[redacted]");

const QRegularExpression& multi_space_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[ \\t]+"));
  return Re;
}

const QRegularExpression& list_marker_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(?:[-*\u2022\u2013\u2014]") + regex::WS +
                                                   QStringLiteral("+|\\d{1,2}[.)]") + regex::WS + QStringLiteral("+)"));
  return Re;
}

const QRegularExpression& multi_punctuation_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[!?]{2,}"));
  return Re;
}

// Root of three or more ASCII letters, then the "is"/"iz" that the preference decides, then an
// ending that holds no "i", so a word parses in at most one way.
const QRegularExpression& ise_ize_pattern() {
  static const QRegularExpression Re = regex::make(
      QStringLiteral("\\b(?<root>[A-Za-z]{3,})(?<middle>is|iz)(?<suffix>ations|ation|ers|er|ing|es|ed|e)\\b"));
  return Re;
}

// Words whose "-ise" is not the verb ending: never changed in either direction, nor any word
// built on their root.
const QSet<QString>& never_ize() {
  static const QSet<QString> Words{
      "advertise", "advise",     "analyse",     "apprise",   "arise",      "bruise",    "catalyse",
      "chastise",  "circumcise", "comprise",    "compromise", "concise",   "cruise",    "demise",
      "despise",   "devise",     "disguise",    "enfranchise", "enterprise", "excise",  "exercise",
      "expertise", "franchise",  "guise",       "improvise", "incise",     "likewise",  "merchandise",
      "noise",     "otherwise",  "paradise",    "paralyse",  "poise",      "praise",    "precise",
      "premise",   "prise",      "promise",     "raise",     "revise",     "rise",      "supervise",
      "surmise",   "surprise",   "televise",    "treatise",  "wise"};
  return Words;
}

// Matches Term literally as a whole word: no word character directly before or after it.
QRegularExpression whole_word(const QString& Term, QRegularExpression::PatternOptions Options) {
  return regex::make(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(Term) + QStringLiteral("(?!\\w)"),
                     Options);
}

QString leading_indent(const QString& Line) {
  QString Indent;
  for (const QChar C : Line) {
    if (C == u' ')
      Indent += u' ';
    else if (C == u'\t')
      Indent += QStringLiteral("  ");
    else
      break;
  }
  return Indent;
}

QString polish_line(const QString& Line) {
  const QString Indent = leading_indent(Line);
  QString Body = regex::replace(multi_space_pattern(), text::strip(Line), QStringLiteral(" "));
  if (Body.isEmpty()) return {};

  QString Marker;
  const QRegularExpressionMatch MarkerMatch = regex::match(list_marker_pattern(), Body);
  if (MarkerMatch.hasMatch()) {
    Marker = MarkerMatch.captured(0);
    Body = text::strip(Body.mid(MarkerMatch.capturedEnd(0)));
  }

  Body = regex::replace(multi_punctuation_pattern(), Body,
                        [](const QRegularExpressionMatch& M) -> QString { return M.captured(0).right(1); });

  QStringList Sentences;
  for (const QString& Piece : regex::split(sentence_split_pattern(), Body)) {
    const QString Sentence = text::strip(Piece);
    if (!Sentence.isEmpty()) Sentences << text::upper_first(Sentence);
  }
  Body = Sentences.join(u' ');

  if (detail::needs_terminal_stop(Body)) Body += u'.';
  return Indent + Marker + Body;
}

}  // namespace

QString apply_banned_terms(const QString& Text, const AIWritingPreferences& Preferences) {
  QString Out = Text;
  for (const BannedTerm& Entry : Preferences.BannedTerms) {
    const QString Phrase = text::strip(Entry.Phrase);
    if (Phrase.isEmpty()) continue;
    QString Replacement = text::strip(Entry.Replacement);
    // A blank preferred term deletes nothing: the phrase is rewritten in its own spelling.
    if (Replacement.isEmpty()) Replacement = Phrase;
    const QRegularExpression Re =
        regex::make(QRegularExpression::escape(Phrase), QRegularExpression::CaseInsensitiveOption);
    Out = regex::replace(Re, Out, Replacement);
  }
  return Out;
}

QString apply_glossary(const QString& Text, const AIWritingPreferences& Preferences) {
  QString Out = Text;
  for (const GlossaryEntry& Entry : Preferences.Glossary) {
    const QString Acronym = text::strip(Entry.Acronym);
    const QString Expansion = text::strip(Entry.Expansion);
    if (Acronym.isEmpty() || Expansion.isEmpty()) continue;
    // Spelled out anywhere already: the reader has the term, and a second run changes nothing.
    if (Out.toLower().contains(Expansion.toLower())) continue;
    Out = regex::replace(whole_word(Acronym, {}), Out,
                         Expansion + QStringLiteral(" (") + Acronym + QStringLiteral(")"), 1);
  }
  return Out;
}

QString apply_spelling(const QString& Text, const AIWritingPreferences& Preferences) {
  const QString Target = Preferences.Spelling.startsWith(QStringLiteral("-ize")) ? QStringLiteral("iz")
                                                                                  : QStringLiteral("is");
  const auto swap = [&Target](const QRegularExpressionMatch& M) -> QString {
    const QString Root = M.captured(u"root");
    if (never_ize().contains(Root.toLower() + QStringLiteral("ise"))) return M.captured(0);
    if (M.captured(u"middle") == Target) return M.captured(0);
    return Root + Target + M.captured(u"suffix");
  };
  return regex::replace(ise_ize_pattern(), Text, swap);
}

QString apply_do_not_mention(const QString& Text, const AIWritingPreferences& Preferences) {
  QString Out = Text;
  for (const QString& Entry : Preferences.DoNotMention) {
    const QString Name = text::strip(Entry);
    if (Name.isEmpty()) continue;
    Out = regex::replace(whole_word(Name, QRegularExpression::CaseInsensitiveOption), Out, REDACTION);
  }
  return Out;
}

QString polish_wording(const QString& Text, const std::optional<AIWritingPreferences>& Preferences) {
  if (Text.isEmpty()) return {};
  QString Unified = Text;
  Unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Unified.replace(u'\r', u'\n');

  QStringList Lines = Unified.split(u'\n');
  for (QString& Line : Lines) Line = polish_line(Line);
  QString Out = Lines.join(u'\n');

  qsizetype Start = 0;
  while (Start < Out.size() && Out[Start] == u'\n') ++Start;
  qsizetype End = Out.size();
  while (End > Start && Out[End - 1] == u'\n') --End;
  Out = Out.mid(Start, End - Start);

  if (Preferences) {
    Out = apply_banned_terms(Out, *Preferences);
    Out = apply_glossary(Out, *Preferences);
    Out = apply_spelling(Out, *Preferences);
    Out = apply_do_not_mention(Out, *Preferences);
  }
  return Out;
}

QStringList unapproved_figures(const QString& Text, const AIWritingPreferences& Preferences) {
  const QStringList Approved = Preferences.approved_figures();
  // An organisation that has not filled the list in must not have every draft flagged.
  if (Approved.isEmpty()) return {};

  static const QRegularExpression NotDigitOrPoint = regex::make(QStringLiteral("[^0-9.]"));
  QSet<QString> ApprovedForms;
  for (const QString& Figure : Approved) ApprovedForms.insert(regex::replace(NotDigitOrPoint, Figure, QString()));

  // A comma that no digit follows is punctuation; there is no word-boundary test, so the 19 of
  // COVID-19 is a figure too.
  static const QRegularExpression FigurePattern = regex::make(QStringLiteral("\\d(?:[\\d,]*\\d)?(?:\\.\\d+)?"));
  QStringList Result;
  auto It = FigurePattern.globalMatch(Text);
  while (It.hasNext()) {
    const QString Raw = It.next().captured(0);
    QString Digits = Raw;
    Digits.remove(u',');
    if (ApprovedForms.contains(Digits)) continue;
    const std::optional<double> Value = text::parse_decimal(Digits);
    if (!Value) continue;
    // Small counts and ordinals are prose, not statistics.
    if (*Value < 100) continue;
    const bool IsYear = *Value >= 1900 && *Value <= 2100 && !Raw.contains(u'.') && !Raw.contains(u',');
    if (IsYear) continue;
    if (!Result.contains(Raw)) Result << Raw;
  }
  return Result;
}

}  // namespace qz::ngo_profile_ai
