/*
 * Removes endings by testing phrase patterns against the start of lines and sentences.
 * strip_closing_anywhere sweeps the text block by block from the top, then hands the rest to
 * strip_trailing_closing, which works backwards from the last block until it meets something to
 * keep. Both return exempt text untouched and test the result with has_prose before they accept
 * it.
 */
#include "services/rules/house_rules.h"

#include "services/document/section_closing.h"
#include "utils/regex.h"
#include "utils/text.h"

// A proposal is one document: a section that is neither a letter nor the conclusion itself must
// not end like one. The sweeps take away closing headings, concluding sentences and courtesy
// lines, but never leave a section without prose.
namespace qz::proposal_house_rules {

namespace {

QString ws() { return regex::WS.toString(); }

QRegularExpression caseless(const QString& Pattern) {
  return regex::make(Pattern, QRegularExpression::CaseInsensitiveOption);
}

// The longest phrase is tried first, so "Closing remarks" is taken whole.
const QRegularExpression& closing_heading() {
  // Nothing anchors the end, so "Summary of needs" matches on its first word;
  // is_closing_heading_line must judge what follows. Heading marks, a number and "in" are optional
  // in front, so "## 4. Conclusion:" is matched whole.
  static const QRegularExpression Re = caseless(
      ws() + "*(?:#{1,6}" + ws() + "*|\\*\\*" + ws() + "*|__" + ws() + "*)?" + "(?:[0-9]{1,2}[.)]" + ws() + "*)?" +
      "(?:in" + ws() + "+)?" +
      "(?:concluding remarks|closing remarks|final thoughts|conclusions|in summary|way forward|to sum up|"
      "conclusion|summary|closing)" +
      ws() + "*(?:\\*\\*|__)?" + ws() + "*[:.\\-\u2013\u2014]?" + ws() + "*(?:\\*\\*|__)?");
  return Re;
}

const QRegularExpression& concluding_sentence() {
  // Broader than explicit_concluding, because it is tried only on sentences at the very end.
  // "Ultimately" counts only before a subject such as "this project".
  static const QRegularExpression Re = caseless(
      ws() +
      "*(?:in conclusion|to conclude|in summary|to summari[sz]e|to sum up|in closing|all in all|in short|"
      "ultimately, (?:this|our|the) (?:project|programme|program|section|proposal))\\b");
  return Re;
}

const QRegularExpression& courtesy_sentence() {
  static const QRegularExpression Re = caseless(
      ws() + "*(?:(?:thank you|thanks)\\b" + "|(?:we|i)" + ws() + "+(?:(?:would like to|wish to|want to)" + ws() +
      "+)?(?:(?:sincerely|warmly)" + ws() +
      "+)?(?:thank|look forward|are grateful|remain grateful|am grateful|appreciate|hope (?:that )?(?:you|this|the "
      "donor))" +
      "|together,? we can\\b" + "|with your (?:support|help|partnership),? (?:we can|we will)\\b)");
  return Re;
}

const QRegularExpression& soft_connective() {
  // The comma is required, so "Overall results" is left alone. The first group holds the leading
  // white space, which drop_closing_sentences puts back.
  static const QRegularExpression Re =
      caseless("(" + ws() + "*)(?:finally|overall|lastly|in the end)" + ws() + "*," + ws() + "*");
  return Re;
}

const QRegularExpression& explicit_concluding() {
  // Tried on sentences anywhere in the section, hence the required comma: "In summary, we ask"
  // goes but "In summary tables" stays.
  static const QRegularExpression Re = caseless(
      ws() + "*(?:in conclusion|to conclude|in summary|to summari[sz]e|to sum up|in closing|in sum)" + ws() + "*,");
  return Re;
}

const QRegularExpression& heading_line() {
  // The bold and underlined forms must fill the whole line; a bold lead-in followed by prose is no
  // heading.
  static const QRegularExpression Re =
      regex::make(ws() + "*(?:#{1,6}" + ws() + "+" + regex::NOT_WS.toString() + "|\\*\\*[^*]+\\*\\*" + ws() + "*:?" +
                  ws() + "*\\z|__[^_]+__" + ws() + "*:?" + ws() + "*\\z)");
  return Re;
}

const QRegularExpression& list_line() {
  // White space must follow the marker, which keeps "**Bold**" and "3.5 km" from passing as list
  // items.
  static const QRegularExpression Re =
      regex::make(ws() + "*(?:[-*\u2022\u00B7]|[0-9]{1,2}[.)])" + ws() + "+");
  return Re;
}

const QRegularExpression& block_break() {
  static const QRegularExpression Re = regex::make("\\n" + ws() + "*\\n");
  return Re;
}

bool is_blank(const QString& Line) { return text::strip(Line).isEmpty(); }

bool is_list_line(const QString& Line) { return regex::match_at_start(list_line(), Line); }
bool is_heading_line(const QString& Line) { return regex::match_at_start(heading_line(), Line); }

// Decides by what follows the matched words. "Conclusion" alone counts, and so does "Summary: we
// ask", through its colon. "Summary of needs" does not, unless the line opens with a heading mark.
bool is_closing_heading_line(const QString& Line) {
  const QRegularExpressionMatch M = regex::match(closing_heading(), Line);
  if (!M.hasMatch()) return false;
  if (is_blank(Line.mid(M.capturedEnd(0)))) return true;
  const QString Matched = text::rstrip(M.captured(0));
  if (Matched.endsWith(u':') || Matched.endsWith(QStringLiteral("**")) || Matched.endsWith(QStringLiteral("__")))
    return true;
  const QString Lead = text::lstrip(Line);
  return Lead.startsWith(u'#') || Lead.startsWith(u'*') || Lead.startsWith(u'_');
}

// Whether a bare closing heading stands alone, so that the block after it is its body.
bool is_bare_closing_heading(const QString& Line) {
  // Expects a line that is_closing_heading_line has accepted. Text after the heading, as in
  // "Conclusion: we ask", means the body is already on the line and the next block must stay.
  const QRegularExpressionMatch M = regex::match(closing_heading(), Line);
  static const QString Marks = QStringLiteral("*_:.-\u2013\u2014");
  for (const QChar C : Line.mid(M.capturedEnd(0)))
    if (!text::is_space(C) && !Marks.contains(C)) return false;
  return true;
}

// List items count as prose. A line that opens with a heading or bold mark does not, even when
// words follow the bold part.
bool has_prose(const QString& Text) {
  for (const QString& Line : Text.split(u'\n')) {
    if (is_blank(Line)) continue;
    const QString Lead = text::lstrip(Line);
    if (Lead.startsWith(u'#') || Lead.startsWith(QStringLiteral("**")) || Lead.startsWith(QStringLiteral("__")))
      continue;
    return true;
  }
  return false;
}

QString drop_closing_sentences(const QString& Block) {
  QStringList Sentences = split_sentences(Block);
  // Pops sentences until one is neither concluding nor courteous. An empty result tells the caller
  // to drop the line.
  while (!Sentences.isEmpty() && (regex::match_at_start(concluding_sentence(), Sentences.back()) ||
                                  regex::match_at_start(courtesy_sentence(), Sentences.back())))
    Sentences.removeLast();
  if (!Sentences.isEmpty()) {
    QString& Last = Sentences.back();
    const QRegularExpressionMatch M = regex::match(soft_connective(), Last);
    // Only the last surviving sentence loses its connective: "Finally, we train nurses." becomes
    // "We train nurses."
    if (M.hasMatch()) Last = M.captured(1) + Last.mid(M.capturedEnd(0));
    Last = text::upper_first(Last);
  }
  return Sentences.join(u' ');
}

QString drop_concluding_openers(const QString& Line) {
  const QStringList Sentences = split_sentences(Line);
  QStringList Kept;
  for (const QString& Sentence : Sentences)
    if (!regex::match_at_start(explicit_concluding(), Sentence)) Kept << Sentence;
  // Returning the line itself keeps its original spacing; joining would reduce each gap between
  // sentences to one space.
  if (Kept.size() == Sentences.size()) return Line;
  return Kept.join(u' ');
}

QStringList blocks_of(const QString& Text) { return regex::split(block_break(), text::strip(Text)); }

// Splitting gives at least one element even for an empty block, so callers may use front() and
// back() without a check.
QStringList lines_of(const QString& Block) { return text::strip(Block).split(u'\n'); }

bool is_exempt(const QString& Text, const QString& SectionName) {
  return is_blank(Text) || (!SectionName.isEmpty() && section_closing::allows_closing(SectionName));
}

}  // namespace

QString strip_trailing_closing(const QString& Text, const QString& SectionName, bool IsEmptyAllowed) {
  if (is_exempt(Text, SectionName)) return Text;
  QStringList Blocks = blocks_of(Text);
  // Each pass removes a block or a line, or leaves the loop. Given the blocks "We train nurses.",
  // "Conclusion" and "Thank you for reading.", the first pass drops the thanks, the second the
  // heading, and the third keeps the prose and stops.
  while (!Blocks.isEmpty()) {
    QStringList Lines = lines_of(Blocks.back());
    if (is_closing_heading_line(Lines.front())) {
      Blocks.removeLast();
      continue;
    }
    // List items are never cut, not even a thank-you item.
    if (is_list_line(Lines.back())) break;
    const QString Kept = drop_closing_sentences(Lines.back());
    if (!is_blank(Kept)) {
      Lines.back() = Kept;
      Blocks.back() = Lines.join(u'\n');
      break;
    }
    // The whole line was a closing, so the line above it becomes the end and is judged on the next
    // pass.
    Lines.removeLast();
    if (Lines.isEmpty())
      Blocks.removeLast();
    else
      Blocks.back() = Lines.join(u'\n');
  }
  QStringList NonBlank;
  for (const QString& Block : Blocks)
    if (!is_blank(Block)) NonBlank << Block;
  const QString Out = NonBlank.join(QStringLiteral("\n\n"));
  if (has_prose(Out)) return Out;
  // A section is never emptied behind the caller's back.
  return IsEmptyAllowed ? QString() : Text;
}

QString strip_closing_anywhere(const QString& Text, const QString& SectionName, bool IsEmptyAllowed) {
  if (is_exempt(Text, SectionName)) return Text;
  QStringList KeptBlocks;
  // Carries the verdict on a bare heading over to the next block.
  bool IsBodyAfterClosing = false;
  for (const QString& Block : blocks_of(Text)) {
    QStringList Lines = lines_of(Block);
    if (IsBodyAfterClosing) {
      // Cleared before the test, so at most one block is lost to each bare heading.
      IsBodyAfterClosing = false;
      // The paragraph or list under a bare closing heading goes with it; a new heading does not.
      if (!is_heading_line(Lines.front())) continue;
    }
    if (is_closing_heading_line(Lines.front())) {
      // A heading with more lines below it in its own block has its body there, so the following
      // block is not touched.
      IsBodyAfterClosing = Lines.size() == 1 && is_bare_closing_heading(Lines.front());
      continue;
    }
    QStringList KeptLines;
    for (const QString& Line : Lines) {
      if (is_blank(Line) || is_list_line(Line) || is_heading_line(Line)) {
        KeptLines << Line;
        continue;
      }
      const QString Kept = drop_concluding_openers(Line);
      if (!is_blank(Kept)) KeptLines << Kept;
    }
    bool HasText = false;
    for (const QString& Line : KeptLines)
      if (!is_blank(Line)) HasText = true;
    if (HasText) KeptBlocks << KeptLines.join(u'\n');
  }
  QString Out = text::strip(KeptBlocks.join(QStringLiteral("\n\n")));
  // If the second pass would leave no prose and emptying isn't allowed, it returns Out as it came,
  // so the work of the sweep is kept.
  if (has_prose(Out)) Out = strip_trailing_closing(Out, SectionName, IsEmptyAllowed);
  if (has_prose(Out)) return Out;
  return IsEmptyAllowed ? QString() : Text;
}

}  // namespace qz::proposal_house_rules
