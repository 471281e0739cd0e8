#include "services/import/writing/generation.h"

#include <QStringList>

#include "services/import/plan/outline.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_generation {
namespace {

// Any unit other than characters and sentences is counted in words, so trim_to_limit must turn
// away "pages" and "lines" before relying on this count.
qsizetype measure(const QString& Text, const QString& Unit) {
  if (Unit == QLatin1String("characters")) return text::code_point_length(Text);
  if (Unit == QLatin1String("sentences")) return import_outline::split_sentences(Text).size();
  return text::split(Text).size();
}

QString closed(const QString& Piece) { return text::rstrip(Piece, QStringLiteral(",;:")) + QLatin1Char('.'); }

// White space after the sign is required, so a line such as "-5 degrees" is no list item.
// list_items_from accepts more forms, numbers among them.
const QRegularExpression& LIST_MARKER() {
  static const QRegularExpression Pattern = regex::make(u"^[-*\u2022]" + regex::WS + u"+");
  return Pattern;
}

// The lines of a text every non-blank line of which is a list item; empty for any other text.
QStringList list_lines(const QString& Text) {
  QStringList Lines;
  for (const QString& Line : text::split_lines(Text)) {
    if (text::is_blank(Line)) continue;
    const QString Item = text::strip(Line);
    if (!regex::match(LIST_MARKER(), Item).hasMatch()) return {};
    Lines << Item;
  }
  return Lines;
}

}  // namespace

// The flag tells whether the text was cut. A limit of zero or less, an empty unit, and pages or
// lines, which can't be counted from the text, leave it as it was.
std::pair<QString, bool> trim_to_limit(const QString& Text, const QString& Unit, int Maximum) {
  if (Maximum <= 0 || Unit.isEmpty()) return {Text, false};
  if (Unit == QLatin1String("pages") || Unit == QLatin1String("lines") || measure(Text, Unit) <= Maximum)
    return {Text, false};

  if (const QStringList Items = list_lines(Text); !Items.isEmpty()) {
    // A list loses whole items from its end; only a first item too long by itself is cut.
    QStringList Kept = Items;
    while (Kept.size() > 1 && measure(Kept.join(u'\n'), Unit) > Maximum) Kept.removeLast();
    if (measure(Kept.join(u'\n'), Unit) <= Maximum) return {Kept.join(u'\n'), true};
    const QRegularExpressionMatch Marker = regex::match(LIST_MARKER(), Kept.first());
    const QString Lead = Marker.captured(0);
    // The marker uses up part of the limit: with 20 characters and the lead "- ", 18 remain for
    // the item's words. The recursion ends because it gets a shorter text. With no room left, the
    // item is cut as ordinary text below.
    const int Room = Maximum - int(measure(Lead, Unit));
    if (Room > 0) return {Lead + trim_to_limit(Kept.first().mid(Lead.size()), Unit, Room).first, true};
  }

  QStringList Kept;
  bool IsStopped = false;
  for (const QString& Paragraph : paragraph_pieces(Text)) {
    if (IsStopped) break;
    const QStringList Sentences = import_outline::split_sentences(Paragraph);
    QStringList Taken;
    for (const QString& Sentence : Sentences) {
      QStringList Candidate = Kept;
      Candidate << (QStringList(Taken) << Sentence).join(u' ');
      // The whole candidate is measured, so the blanks and empty lines between pieces count too.
      // The first sentence that doesn't fit ends the text: with a limit of 10 words and sentences
      // of 6, 5 and 2, only the first stays, since taking the third would leave a gap in the
      // argument.
      if (measure(Candidate.join(QStringLiteral("\n\n")), Unit) > Maximum) break;
      Taken << Sentence;
    }
    if (!Taken.isEmpty()) Kept << Taken.join(u' ');
    if (Taken.size() < Sentences.size()) IsStopped = true;
  }
  if (!Kept.isEmpty()) return {Kept.join(QStringLiteral("\n\n")), true};

  if (Unit == QLatin1String("characters")) {
    // Room is kept for the full stop that closed adds. With a limit of 10, "Clean water now" is
    // cut to "Clean wate", goes back to the blank and becomes "Clean."; a piece without a blank
    // gives up one character instead.
    QString Piece = text::cut(Text, Maximum);
    const qsizetype Blank = Piece.lastIndexOf(u' ');
    Piece = Blank >= 0 ? Piece.left(Blank) : text::cut(Text, Maximum - 1);
    return {closed(Piece), true};
  }
  return {closed(text::split(Text).mid(0, Maximum).join(u' ')), true};
}

}  // namespace qz::import_generation

namespace qz::import_generation {
namespace {

const QStringList& ALWAYS() {
  static const QStringList Fields{QStringLiteral("NGOName")};
  return Fields;
}

const QStringList& GRANT_TITLE_FIELDS() {
  static const QStringList Fields{QStringLiteral("GrantCall.Title")};
  return Fields;
}

// Role must match exactly; an unknown one gets an empty list, which makes facts_for_role fall back
// to all usable facts. The order of names here has no effect, as the result follows the order of
// the facts.
const QStringList& role_fields(const QString& Role) {
  static const std::vector<std::pair<QString, QStringList>> Table{
      {QStringLiteral("evidence"),
       {"ImpactMetrics", "ProofPoints", "FundingHistory", "SuccessStories", "AnnualBudget"}},
      {QStringLiteral("context"),
       {"Districts", "State", "Country", "Villages", "IsAspirationalDistrict", "Mission", "FocusAreas",
        "GrantCall.KeyPoints", "NGOName"}},
      {QStringLiteral("reasoning"),
       {"GrantCall.KeyPoints", "FocusAreas", "Districts", "State", "IsAspirationalDistrict", "Mission"}},
      {QStringLiteral("approach"), {"ApproachDescription", "FlagshipProgrammes", "TeamMembers", "Partnerships"}},
      {QStringLiteral("closing"), {"GrantCall.Title", "GrantCall.DonorName", "GrantCall.MaxFunding", "Mission", "NGOName"}},
      {QStringLiteral("call to action"), {"GrantCall.Title", "GrantCall.DonorName", "GrantCall.MaxFunding", "Mission"}},
  };
  static const QStringList None;
  for (const auto& [Name, Fields] : Table)
    if (Name == Role) return Fields;
  return None;
}

// Going back to the last semicolon keeps the entries of a joined list whole: with semicolons at
// positions 120 and 280, the first 280 characters remain.
QString clipped(const QString& Value) {
  if (text::code_point_length(Value) <= 300) return Value;
  const QString Piece = text::cut(Value, 300);
  const qsizetype Semicolon = Piece.lastIndexOf(u';');
  return Semicolon >= 0 ? Piece.left(Semicolon) : Piece;
}

}  // namespace

const QStringList& MISSION_FIELDS() {
  static const QStringList Fields{QStringLiteral("Mission"), QStringLiteral("Vision"), QStringLiteral("VisionValues")};
  return Fields;
}

// Entries must be in lower case, because facts_for_role lowers the section key before looking it
// up.
const QStringList& MISSION_SECTIONS() {
  static const QStringList Keys{QStringLiteral("executive summary"),      QStringLiteral("about the organisation"),
                                QStringLiteral("project overview"),       QStringLiteral("cover letter"),
                                QStringLiteral("introduction"),           QStringLiteral("organisation profile"),
                                QStringLiteral("track record")};
  return Keys;
}

// Section blocks come before the role's wishes: "closing" asks for GrantCall.Title, yet gets it
// only in a cover letter.
FactMap facts_for_role(const FactMap& Facts, const QString& Role, const std::optional<QString>& SectionKey) {
  const QString Key = SectionKey.value_or(QString()).toLower();
  const bool TitleAllowed = Key == u"cover letter";
  QStringList Blocked;
  if (!TitleAllowed) Blocked << GRANT_TITLE_FIELDS();
  if (!MISSION_SECTIONS().contains(Key)) Blocked << MISSION_FIELDS();
  FactMap Usable;
  for (const auto& Entry : Facts)
    if (!Blocked.contains(Entry.first)) Usable.push_back(Entry);
  // Also true when nothing is left at all. The mission fields then come back, while the grant
  // title stays barred outside a cover letter.
  const bool OnlyAlways =
      std::none_of(Usable.begin(), Usable.end(), [](const auto& E) { return !ALWAYS().contains(E.first); });
  if (OnlyAlways) {
    Usable.clear();
    for (const auto& Entry : Facts)
      if (TitleAllowed || !GRANT_TITLE_FIELDS().contains(Entry.first)) Usable.push_back(Entry);
  }
  const QStringList& Wanted = role_fields(Role);
  FactMap Picked;
  int AlwaysPresent = 0;
  for (const auto& Entry : Usable) {
    if (ALWAYS().contains(Entry.first)) ++AlwaysPresent;
    if (Wanted.contains(Entry.first) || ALWAYS().contains(Entry.first)) Picked.push_back(Entry);
  }
  // Picked holds all the ALWAYS entries, so it is larger than their count only if the role found
  // something of its own. With NGOName and AnnualBudget for "approach", both numbers are 1 and
  // both facts are used.
  if (int(Picked.size()) <= AlwaysPresent) Picked = Usable;
  FactMap Result;
  qsizetype Total = 0;
  for (const auto& [Field, Value] : Picked) {
    const QString Clip = clipped(Value);
    const qsizetype Length = text::code_point_length(Clip);
    // The first fact over the budget ends the list, even if a shorter one follows, so earlier
    // facts take precedence. Field names are not counted.
    if (Total + Length > FACT_PACK_MAX_CHARS) break;
    Result.emplace_back(Field, Clip);
    Total += Length;
  }
  return Result;
}

// The order is the order of preference in profile_fallback_text.
const QStringList& FALLBACK_FIELDS() {
  static const QStringList Fields{QStringLiteral("Mission"),        QStringLiteral("ApproachDescription"),
                                  QStringLiteral("Vision"),         QStringLiteral("VisionValues"),
                                  QStringLiteral("ProblemContext"), QStringLiteral("FlagshipProgrammes"),
                                  QStringLiteral("TheoryOfChange"), QStringLiteral("TrackRecord"),
                                  QStringLiteral("ProofPoints"),    QStringLiteral("SuccessStories")};
  return Fields;
}

QString FALLBACK_NOTE() {
  return QStringLiteral("the AI could not write this \u2014 your profile text is placed here; rewrite it");
}

QString profile_fallback_text(const FactMap& Facts) {
  QStringList Ordered;
  for (const QString& Field : FALLBACK_FIELDS())
    for (const auto& [Name, Value] : Facts)
      if (Name == Field && !Value.isEmpty()) {
        Ordered << Value;
        break;
      }
  for (const auto& [Name, Value] : Facts)
    if (!FALLBACK_FIELDS().contains(Name) && !Value.isEmpty()) Ordered << Value;
  static const QRegularExpression Closed = regex::make(QStringLiteral("[.!?]$"));
  QStringList Chosen;
  int Count = 0;
  for (const QString& Value : Ordered) {
    QString Text = text::split(Value).join(u' ');
    // Drops values too short to read as a sentence, such as a name or an amount, which the loop
    // over the remaining facts also lets in.
    if (text::split(Text).size() < 5) continue;
    if (!Closed.match(Text).hasMatch()) Text += u'.';
    Text = text::upper_first(Text);
    const int Words = int(text::split(Text).size());
    // The first passage is taken whatever its length, so a long one is not lost. A later one that
    // would pass the limit ends the text uncut.
    if (!Chosen.isEmpty() && Count + Words > FALLBACK_MAX_WORDS) break;
    Chosen << Text;
    Count += Words;
    if (Count >= FALLBACK_MAX_WORDS) break;
  }
  return Chosen.join(u' ');
}

}  // namespace qz::import_generation

namespace qz::import_generation {

// The marker is optional, and a number counts as one only before white space or the line's end:
// "3. Wells" gives "Wells", while "3.5 million" stays whole. A line with nothing but a marker
// gives no item.
QStringList list_items_from(const QString& Text) {
  static const QRegularExpression Marker = regex::make(u"^" + regex::WS + u"*(?:[-*\u2022\u00B7]|\\d{1,2}[.)](?=" +
                                                       regex::WS + u"|$))" + regex::WS + u"*");
  QStringList Items;
  for (const QString& Line : text::split_lines(Text)) {
    const QRegularExpressionMatch Found = regex::match(Marker, Line);
    const QString Item = text::strip(Found.hasMatch() ? Line.mid(Found.capturedEnd()) : Line);
    if (!Item.isEmpty()) Items << Item;
  }
  return Items;
}

bool is_subsequence(const QStringList& Needle, const QStringList& Haystack) {
  qsizetype Cursor = 0;
  for (const QString& Entry : Needle) {
    const qsizetype Found = Haystack.indexOf(Entry, Cursor);
    if (Found < 0) return false;
    // Moving past the match makes repeated entries need separate places in Haystack.
    Cursor = Found + 1;
  }
  return true;
}

// Compares the labels of the draft's sentences with the plan, leaving "context" and "claim" out of
// account. One missing step is tolerated, two are not, and the steps found must come in plan
// order.
bool follows_sentence_plan(const QString& Draft, const QStringList& Plan) {
  if (Plan.isEmpty()) return true;
  QStringList Labels;
  const QStringList Sentences = import_outline::split_sentences(Draft);
  for (int I = 0; I < Sentences.size(); ++I) Labels << import_outline::label_sentence(Sentences[I], I);
  QStringList Informative;
  for (const QString& Label : Plan)
    if (Label != u"context" && Label != u"claim") Informative << Label;
  if (Informative.isEmpty()) return true;
  // Each repeat of a step needs its own occurrence in the draft.
  QStringList Pool = Labels, Present;
  int Missing = 0;
  for (const QString& Step : Informative) {
    const qsizetype At = Pool.indexOf(Step);
    if (At < 0) {
      ++Missing;
    } else {
      // Used labels leave Pool, while Labels stays whole for the order check. For a plan X, X, Y
      // and a draft X, Y, one X is missing and Present becomes X, Y.
      Pool.removeAt(At);
      Present << Step;
    }
  }
  if (Missing > 1) return false;
  QStringList Ordered;
  for (const QString& Label : Labels)
    if (Present.contains(Label)) Ordered << Label;
  // Ordered may hold extra repeats, hence a subsequence test instead of equality: a draft Y, X, Y
  // still follows the plan X, Y.
  return Present.size() <= 1 || is_subsequence(Present, Ordered);
}

}  // namespace qz::import_generation
