/*
 * Walks each sentence from left to right and replaces the matches of one name. name_pattern builds
 * the expression with the groups "the", "name" and "poss"; limit_name_mentions passes the first
 * match to first_spelling and later ones to we_form, which also returns where to resume. The word
 * lists decide whether a mention is a possessive, a subject or an object. The named flag runs
 * through all lines of a call and is returned, so it can be passed on to the next text.
 */
#include "services/rules/house_rules.h"

#include <QHash>

#include "utils/regex.h"
#include "utils/text.h"

// The organisation is named once per section, in its profile spelling; every later mention
// becomes "we"/"our" with the verb made to agree, or "the organisation"/"its" in the third person.
namespace qz::proposal_house_rules {

namespace {

QString ws() { return regex::WS.toString(); }

const QRegularExpression& leading_the() {
  static const QRegularExpression Re =
      regex::make("the" + ws() + "+", QRegularExpression::CaseInsensitiveOption);
  return Re;
}

QString collapse_words(const QString& Name) { return text::split(Name).join(u' '); }

// The part of the name that must appear in the text: "The Orvessa Foundation." gives "Orvessa
// Foundation". The article is left to an optional group in name_pattern.
QString name_core(const QString& Name) {
  QString Core = collapse_words(Name);
  const QRegularExpressionMatch The = regex::match(leading_the(), Core);
  if (The.hasMatch()) Core = Core.mid(The.capturedEnd(0));
  return text::strip(Core, QStringLiteral(" .,'\""));
}

// Keeps the article and punctuation of the profile name, unlike name_core, because this is the
// spelling that gets written out.
QString display_name(const QString& Name) { return text::strip(collapse_words(Name)); }

// Looked up before the suffix rules in base_verb, which would cut "has" to "ha".
const QHash<QString, QString>& irregular() {
  static const QHash<QString, QString> Pairs{{"is", "are"}, {"has", "have"}, {"does", "do"}, {"was", "were"}};
  return Pairs;
}

const QSet<QString>& unchanged() {
  static const QSet<QString> Words{"can", "could", "had", "may", "might", "must", "shall", "should", "will", "would"};
  return Words;
}

// A closed list, because a plural noun ends in "s" just as these verbs do. Entries must be lower
// case and in the third person singular, and a new one must come out right from the suffix rules
// in base_verb.
const QSet<QString>& verbs() {
  static const QSet<QString> Words{
      "addresses",   "advocates",   "aims",        "anticipates", "applies",     "approaches",  "aspires",
      "believes",    "brings",      "builds",      "collaborates", "combines",   "commits",     "conducts",
      "connects",    "continues",   "coordinates", "creates",     "dedicates",   "delivers",    "designs",
      "develops",    "draws",       "educates",    "employs",     "empowers",    "enables",     "endeavors",
      "endeavours",  "engages",     "ensures",     "envisages",   "envisions",   "equips",      "establishes",
      "expects",     "facilitates", "focuses",     "focusses",    "follows",     "grows",       "helps",
      "holds",       "hopes",       "implements",  "intends",     "invests",     "knows",       "leads",
      "looks",       "maintains",   "manages",     "measures",    "mobilises",   "mobilizes",   "monitors",
      "needs",       "offers",      "operates",    "organises",   "organizes",   "owns",        "partners",
      "plans",       "plants",      "prioritises", "prioritizes", "promotes",    "proposes",    "provides",
      "pursues",     "reaches",     "recognises",  "recognizes",  "relies",      "remains",     "reports",
      "requests",    "runs",        "seeks",       "sees",        "serves",      "shares",      "specialises",
      "specializes", "strengthens", "strives",     "supports",    "tackles",     "targets",     "teaches",
      "tracks",      "trains",      "understands", "uses",        "values",      "wants",       "works"};
  return Words;
}

// A name right before one of these nouns acts as a possessive without an apostrophe: "Orvessa
// Foundation staff" becomes "our staff".
const QSet<QString>& org_nouns() {
  static const QSet<QString> Words{
      "approach",  "beneficiaries", "board",    "center",     "centers",      "centre",        "centres",
      "efforts",   "experience",    "facilitators", "field",  "founder",      "founders",      "initiative",
      "initiatives", "intervention", "interventions", "leadership", "members", "model",         "network",
      "office",    "offices",       "partners", "presence",   "program",      "programme",     "programmes",
      "programs",  "project",       "projects", "staff",      "team",         "teams",         "track",
      "trainers",  "volunteer",     "volunteers", "work",     "workers"};
  return Words;
}

// After one of these words a repeat mention is an object ("funding for us"), never "we".
const QRegularExpression& preposition_end() {
  // Written in lower case without the caseless option, so the text tested must be lower-cased and
  // free of trailing white space, as we_form prepares it.
  static const QRegularExpression Re = regex::make(
      QStringLiteral("\\b(?:at|by|with|from|of|for|to|in|about|on|between|within|across|through|and|or|than|like|"
                     "under|over|via|among|amongst|towards|toward|into|upon)\\z"));
  return Re;
}

// The word right after the name, as a possible noun: one space, lower-case ASCII letters only.
const QRegularExpression& noun_after() {
  // The look-ahead refuses a word that goes on with a hyphen or apostrophe, so "team-led" is not
  // read as "team".
  static const QRegularExpression Re = regex::make(QStringLiteral(" (?<word>[a-z]+)(?![\\w\\-'\u2019])"));
  return Re;
}

// The word right after the name, as a possible verb: any white space, ASCII letters of either case.
const QRegularExpression& word_after() {
  static const QRegularExpression Re = regex::make(ws() + "+(?<word>[A-Za-z]+)(?!\\w)");
  return Re;
}

// Everything a sentence may begin with before its first word: quotes, brackets, dashes,
// bullets and list numbers.
bool is_start_only(const QString& Out) {
  // An empty string counts as a start, and so does a list number such as "2. ".
  static const QString StartChars = QStringLiteral(" \"\u201C'()-\u2013\u2014\u2022*0123456789.");
  for (const QChar C : Out)
    if (!StartChars.contains(C)) return false;
  return true;
}

// Turns a verb that follows a singular name into the form that follows "we". No value means the
// word isn't known as a verb, and the caller then avoids "we".
std::optional<QString> base_verb(const QString& Word) {
  const QString Lower = Word.toLower();
  if (irregular().contains(Lower)) return irregular().value(Lower);
  // Past forms are the same for both subjects. The length test keeps four-letter words such as
  // "need" from passing as past forms.
  if (unchanged().contains(Lower) || (Lower.endsWith(QStringLiteral("ed")) && Lower.size() > 4)) return Lower;
  if (!verbs().contains(Lower)) return std::nullopt;
  // The suffix rules below would leave "focuse" and "focusse".
  if (Lower == u"focuses" || Lower == u"focusses") return QStringLiteral("focus");
  if (Lower.endsWith(QStringLiteral("ies"))) return Lower.chopped(3) + u'y';
  if (Lower.endsWith(QStringLiteral("es"))) {
    const QString Stem = Lower.chopped(2);
    // "es" is dropped only after these endings: "reaches" gives "reach", while "provides" falls
    // through, loses just its "s" and gives "provide".
    for (const char* End : {"ss", "sh", "ch", "x", "zz", "o"})
      if (Stem.endsWith(QLatin1String(End))) return Stem;
  }
  return Lower.chopped(1);
}

QString first_spelling(const QRegularExpressionMatch& Match, const QString& Display, bool IsStart) {
  QString Bare = Display;
  const QRegularExpressionMatch The = regex::match(leading_the(), Display);
  if (The.hasMatch()) Bare = Display.mid(The.capturedEnd(0));
  const QString Poss = Match.captured(u"poss");
  // The article is written if either the profile or the text has it. With the profile name "The
  // Orvessa Trust", a mention "Orvessa Trust's" inside a sentence becomes "the Orvessa Trust's".
  if (Bare != Display || !Match.captured(u"the").isEmpty())
    return (IsStart ? QStringLiteral("The ") : QStringLiteral("the ")) + Bare + Poss;
  return Display + Poss;
}

// Returns the replacement and the position in Sentence where copying resumes: after the name, or
// after the verb when that was rewritten too. Resuming at the name in the second case would write
// the verb twice.
std::pair<QString, qsizetype> we_form(const QString& Sentence, const QRegularExpressionMatch& Match, bool IsStart,
                                      const QString& Voice) {
  const qsizetype End = Match.capturedEnd(0);
  bool IsPossessive = !Match.captured(u"poss").isEmpty();
  if (!IsPossessive) {
    const QRegularExpressionMatch Noun = regex::match(noun_after(), Sentence, End);
    IsPossessive = Noun.hasMatch() && org_nouns().contains(Noun.captured(u"word"));
  }
  // "The organisation" is singular like the name, so the verb after it needs no change and is not
  // consumed.
  if (Voice == VOICE_THIRD) {
    const QString Form = IsPossessive ? QStringLiteral("its") : QStringLiteral("the organisation");
    return {IsStart ? text::upper_first(Form) : Form, End};
  }
  if (IsPossessive) return {IsStart ? QStringLiteral("Our") : QStringLiteral("our"), End};

  const QRegularExpressionMatch Next = regex::match(word_after(), Sentence, End);
  const std::optional<QString> Verb = Next.hasMatch() ? base_verb(Next.captured(u"word")) : std::nullopt;
  // "Orvessa Foundation provides training" becomes "We provide training". When no known verb
  // follows directly, "Our organisation" keeps the sentence grammatical, as the later verb stays
  // singular.
  if (IsStart) {
    if (Verb) return {QStringLiteral("We ") + *Verb, Next.capturedEnd(0)};
    return {QStringLiteral("Our organisation"), End};
  }
  const QString Before = text::rstrip(Sentence.left(Match.capturedStart(0))).toLower();
  // In "funding for Orvessa Foundation supports schools" the name follows a preposition, so it
  // becomes "our organisation" and "supports" is left as it is.
  if (Verb && !preposition_end().match(Before).hasMatch()) return {QStringLiteral("we ") + *Verb, Next.capturedEnd(0)};
  return {QStringLiteral("our organisation"), End};
}

QString leading_space(const QString& Line) {
  qsizetype At = 0;
  while (At < Line.size() && text::is_space(Line[At])) ++At;
  return Line.left(At);
}

}  // namespace

std::optional<QRegularExpression> name_pattern(const QString& Name) {
  const QString Core = name_core(Name);
  if (text::code_point_length(Core) < 3) return std::nullopt;
  QStringList Words;
  // Words are escaped one by one and joined by a white-space pattern, so punctuation in a name is
  // literal and uneven spacing still matches.
  for (const QString& Word : text::split(Core)) Words << QRegularExpression::escape(Word);
  // No word character or hyphen on either side: "Orvessa Foundation-led" and a plural are no
  // mentions.
  return regex::make("(?<![\\w\\-])(?<the>the" + ws() + "+)?(?<name>" + Words.join(ws() + "+") +
                         ")(?<poss>['\u2019]s\\b|['\u2019](?!\\w))?(?![\\w\\-])",
                     QRegularExpression::CaseInsensitiveOption);
}

int count_name_mentions(const QString& Text, const QString& Name) {
  const std::optional<QRegularExpression> Pattern = name_pattern(Name);
  // A name too short for a pattern also counts 0, so zero doesn't prove that the name is absent.
  if (!Pattern) return 0;
  int Count = 0;
  auto It = Pattern->globalMatch(Text);
  while (It.hasNext()) {
    It.next();
    ++Count;
  }
  return Count;
}

std::pair<QString, bool> limit_name_mentions(const QString& Text, const QString& Name, const QString& Voice,
                                             bool IsAlreadyNamed) {
  const std::optional<QRegularExpression> Pattern = name_pattern(Name);
  if (!Pattern || Text.isEmpty()) return {Text, IsAlreadyNamed};
  const QString Display = display_name(Name);
  bool IsNamed = IsAlreadyNamed;

  QStringList Lines = Text.split(u'\n');
  for (QString& Line : Lines) {
    // A line without a mention keeps its exact spacing; the others are split and joined again
    // below.
    if (!Pattern->match(Line).hasMatch()) continue;
    QStringList Treated;
    for (const QString& Sentence : split_sentences(text::strip(Line))) {
      QString Out;
      qsizetype Pos = 0;
      // Pos moves past the whole match each time, so the loop ends and replaced text is never
      // searched again.
      for (;;) {
        // Searching from Pos still lets the look-behind see the character before it.
        const QRegularExpressionMatch M = Pattern->match(Sentence, Pos);
        if (!M.hasMatch()) break;
        Out += QStringView(Sentence).mid(Pos, M.capturedStart(0) - Pos);
        // Judged on the output so far, so a mention after an opening quote or list number still
        // gets a capital.
        const bool IsStart = is_start_only(Out);
        if (!IsNamed) {
          // Stays set for the remaining lines: "Orvessa Foundation trains nurses. Orvessa
          // Foundation's team visits." becomes "Orvessa Foundation trains nurses. Our team
          // visits."
          IsNamed = true;
          Out += first_spelling(M, Display, IsStart);
          Pos = M.capturedEnd(0);
        } else {
          const auto [Replacement, Continue] = we_form(Sentence, M, IsStart, Voice);
          Out += Replacement;
          Pos = Continue;
        }
      }
      Out += QStringView(Sentence).mid(Pos);
      Treated << Out;
    }
    // The line was stripped before splitting, so its indentation is put back here; trailing white
    // space is not.
    Line = leading_space(Line) + Treated.join(u' ');
  }
  return {Lines.join(u'\n'), IsNamed};
}

}  // namespace qz::proposal_house_rules
