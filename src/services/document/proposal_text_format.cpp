#include "services/document/proposal_text_format.h"

#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>
#include <QRegularExpressionMatchIterator>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace qz::proposal_text_format {
namespace {

// Most words a whole-line bold title (and a bold run-in title) may have to count as a heading;
// a longer bold line is an emphasised sentence.
constexpr qsizetype HEADING_MAX_WORDS = 14;
// Most words of a standalone line (an address line, a name, a title with its subtitle).
constexpr qsizetype STANDALONE_LINE_WORD_LIMIT = 8;

QString ws() { return regex::WS.toString(); }

// Compiled once; regex::make compiles at once (it checks the pattern), so concurrent matching
// afterwards only reads the expression.
const QRegularExpression& NUMBERED_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^(\\d{1,2})[.)]") + ws() + QStringLiteral("+(.*)$"));
  return Re;
}

// The marker class holds exactly hyphen-minus, asterisk, U+2022, U+2013 and U+2014.
const QRegularExpression& BULLET_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^[-*\\x{2022}\\x{2013}\\x{2014}]") + ws() + QStringLiteral("+(.*)$"));
  return Re;
}

// The lazy group leaves white space and closing "#" characters at the end outside the title.
const QRegularExpression& MARKDOWN_HEADING_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^#{1,6}") + ws() + QStringLiteral("*(.+?)") + ws() + QStringLiteral("*#*$"));
  return Re;
}

const QRegularExpression& BOLD_ONLY_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^\\*\\*") + ws() + QStringLiteral("*([^*\\n]+?)") + ws() +
                  QStringLiteral("*\\*\\*") + ws() + QStringLiteral("*[:.]?$"));
  return Re;
}

// A paragraph closes as soon as it holds this many sentences, or its sentences this many words.
constexpr qsizetype PARAGRAPH_SENTENCE_TARGET = 4;
constexpr qsizetype PARAGRAPH_WORD_TARGET = 85;
// A last paragraph with fewer words joins the paragraph before it.
constexpr qsizetype ORPHAN_PARAGRAPH_WORD_LIMIT = 25;
// Fewest markers, and fewest finished items, for an inline enumeration to become a list; also
// the default fewest children of a nested sub-list.
constexpr int MIN_INLINE_LIST_ITEMS = 2;
// The deepest list level; levels are 0, 1 and 2.
constexpr int MAX_LIST_DEPTH = 2;

// At the start of a text: "**", a title of 1 to 120 characters, "**", an optional ":" or ".",
// then white space that more text follows.
const QRegularExpression& BOLD_RUN_IN_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^\\*\\*") + ws() + QStringLiteral("*([^*\\n]{1,120}?)") + ws() +
                  QStringLiteral("*\\*\\*") + ws() + QStringLiteral("*[:.]?") + ws() + QStringLiteral("+(?=") +
                  regex::NOT_WS.toString() + QStringLiteral(")"));
  return Re;
}

// Stops, any closing quotes and brackets, then the white space that makes them a boundary.
const QRegularExpression& SENTENCE_BOUNDARY_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("[.!?]+[\"'\\x{201D}\\x{2019})\\]]*") + ws() + QStringLiteral("+"));
  return Re;
}

// What an inline item's text may begin with: a word character, "(", a quote, "[", "*" or "_".
QString inline_item_start() { return QStringLiteral("(?=[\\w(\"'\\x{201C}\\x{2018}\\[*_])"); }

// "1. " or "2) " at the start of the text or after white space, ";", ":" or ",".
const QRegularExpression& INLINE_NUMBER_PATTERN() {
  static const QRegularExpression Re = regex::make(
      QStringLiteral("(?:(?<=^)|(?<=[") + regex::WS_CHARS.toString() + QStringLiteral(";:,]))(\\d{1,2})[.)]") + ws() +
      QStringLiteral("+") + inline_item_start());
  return Re;
}

// "(a) " to "(h) ", lower case only, after the same characters as a number.
const QRegularExpression& INLINE_LETTER_PATTERN() {
  static const QRegularExpression Re = regex::make(
      QStringLiteral("(?:(?<=^)|(?<=[") + regex::WS_CHARS.toString() + QStringLiteral(";:,]))\\(([a-h])\\)") + ws() +
      QStringLiteral("+") + inline_item_start());
  return Re;
}

// A spaced hyphen-minus, "*", U+2022 or en dash U+2013 at the start or after white space. The
// em dash is punctuation here.
const QRegularExpression& INLINE_BULLET_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("(?:(?<=^)|(?<=") + ws() + QStringLiteral("))[-*\\x{2022}\\x{2013}]") + ws() +
                  QStringLiteral("+") + inline_item_start());
  return Re;
}

// Words after which a full stop never ends a sentence, written without their final stop.
// There is deliberately no entry for the month May.
const QSet<QString>& ABBREVIATIONS() {
  static const QSet<QString> Words = {
      QStringLiteral("approx"), QStringLiteral("apr"),  QStringLiteral("aug"),  QStringLiteral("co"),
      QStringLiteral("dec"),    QStringLiteral("dept"), QStringLiteral("dr"),   QStringLiteral("e.g"),
      QStringLiteral("eg"),     QStringLiteral("est"),  QStringLiteral("etc"),  QStringLiteral("feb"),
      QStringLiteral("govt"),   QStringLiteral("i.e"),  QStringLiteral("ie"),   QStringLiteral("inc"),
      QStringLiteral("inr"),    QStringLiteral("jan"),  QStringLiteral("jul"),  QStringLiteral("jun"),
      QStringLiteral("ltd"),    QStringLiteral("mar"),  QStringLiteral("mr"),   QStringLiteral("mrs"),
      QStringLiteral("ms"),     QStringLiteral("no"),   QStringLiteral("nos"),  QStringLiteral("nov"),
      QStringLiteral("oct"),    QStringLiteral("prof"), QStringLiteral("pvt"),  QStringLiteral("rs"),
      QStringLiteral("sep"),    QStringLiteral("sept"), QStringLiteral("sh"),   QStringLiteral("shri"),
      QStringLiteral("smt"),    QStringLiteral("st"),   QStringLiteral("usd"),  QStringLiteral("viz"),
      QStringLiteral("vs"),
  };
  return Words;
}

// A line of three or more of one of "-", "*", "_" with optional white space around; "^" and "$"
// at every line.
const QRegularExpression& MARKDOWN_RULE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^") + ws() + QStringLiteral("*([-*_])\\1{2,}") + ws() + QStringLiteral("*$"),
                  QRegularExpression::MultilineOption);
  return Re;
}

// Two or more blank lines (with whatever white space they hold, up to the next visible character).
const QRegularExpression& MULTI_BLANK_LINE_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("\\n") + ws() + QStringLiteral("*\\n") + ws() +
                                                   QStringLiteral("*(?:\\n") + ws() + QStringLiteral("*)+"));
  return Re;
}

// A blank line: where text is cut into blocks.
const QRegularExpression& BLOCK_SEPARATOR_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("\\n") + ws() + QStringLiteral("*\\n"));
  return Re;
}

const QRegularExpression& MULTI_SPACE_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[ \\t]{2,}"));
  return Re;
}

const QRegularExpression& NOT_COMPARABLE_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[^a-z0-9]+"));
  return Re;
}

// Lists opened at depth 1 or 2.
const QString& NESTED_LIST_STYLE() {
  static const QString Style = QStringLiteral("margin-top:2px; margin-bottom:2px;");
  return Style;
}

const QString LIST_ITEM_CLOSE = QStringLiteral("</li>");

const QRegularExpression& BOLD_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("\\*\\*(.+?)\\*\\*"), QRegularExpression::DotMatchesEverythingOption);
  return Re;
}

// A single asterisk opens only where no word character or asterisk stands before it and no white
// space after it, and closes the other way round: "2 * 3 * 4" and "file*name*part" stay as they are.
const QRegularExpression& ITALIC_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("(?<![\\w*])\\*(?!") + ws() + QStringLiteral(")(.+?)(?<!") + ws() +
                      QStringLiteral(")\\*(?![\\w*])"),
                  QRegularExpression::DotMatchesEverythingOption);
  return Re;
}

qsizetype word_count(const QString& Text) { return text::split(Text).size(); }

bool has_visible_character(const QString& Text) {
  return std::any_of(Text.begin(), Text.end(), [](QChar C) { return !text::is_space(C); });
}

// The number of leading characters of Line that are in Chars.
int leading_count(const QString& Line, QStringView Chars) {
  int Count = 0;
  while (Count < Line.size() && Chars.contains(Line[Count])) ++Count;
  return Count;
}

std::vector<QRegularExpressionMatch> all_matches(const QRegularExpression& Re, const QString& Text) {
  std::vector<QRegularExpressionMatch> Matches;
  for (auto It = Re.globalMatch(Text); It.hasNext();) Matches.push_back(It.next());
  return Matches;
}

// The text after match I up to the next match (or the end), stripped, with any run of ";" and
// "," at its end removed.
QString text_after(const QString& Text, const std::vector<QRegularExpressionMatch>& Matches, size_t I) {
  const qsizetype From = Matches[I].capturedEnd();
  const qsizetype To = I + 1 < Matches.size() ? Matches[I + 1].capturedStart() : Text.size();
  return text::rstrip(text::strip(Text.mid(From, To - From)), QStringLiteral(";,"));
}

// The numbers of an inline enumeration count up by one from 0 or 1 ("01" is 1).
bool is_ascending(const std::vector<QRegularExpressionMatch>& Matches) {
  std::optional<long long> Previous;
  for (const QRegularExpressionMatch& M : Matches) {
    const auto Number = text::parse_int(M.captured(1));
    if (!Number) return false;
    if (Previous ? *Number != *Previous + 1 : (*Number != 0 && *Number != 1)) return false;
    Previous = Number;
  }
  return true;
}

bool is_digits(const QString& Text) {
  if (Text.isEmpty()) return false;
  for (char32_t C : Text.toUcs4())
    if (QChar::digitValue(C) < 0) return false;
  return true;
}

}  // namespace

const QString& BULLET_MARKER() {
  static const QString Marker = QStringLiteral("\u2022");
  return Marker;
}

const QString& INDENT_UNIT() {
  static const QString Unit = QStringLiteral("  ");
  return Unit;
}

QString format_section_text(const QString& RawText, const QString& SectionName) {
  QString Text = RawText;
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text.replace(u'\r', u'\n');
  Text = text::strip(Text);
  if (Text.isEmpty()) return QStringLiteral("");
  // A rule's place becomes an empty line, so the lines around it always land in different blocks.
  Text = regex::replace(MARKDOWN_RULE_PATTERN(), Text, QString());
  Text = regex::replace(MULTI_BLANK_LINE_PATTERN(), Text, QStringLiteral("\n\n"));
  QStringList Paragraphs;
  for (const QString& Block : regex::split(BLOCK_SEPARATOR_PATTERN(), Text))
    Paragraphs.append(stages::format_block(Block));
  Paragraphs = stages::drop_echoed_heading(stages::merge_adjacent_lists(Paragraphs), SectionName);
  QStringList Kept;
  for (const QString& Paragraph : Paragraphs)
    if (has_visible_character(Paragraph)) Kept.append(Paragraph);
  return text::strip(Kept.join(QStringLiteral("\n\n")));
}

namespace {

// One non-blank line of a block as the renderer reads it.
struct LineToken {
  enum class Kind { Heading, Number, Bullet, Prose };
  Kind TokenKind = Kind::Prose;
  int Depth = 0;  // of a list line; 0 otherwise
  QString Text;   // without marker, heading markers or surrounding white space
  bool is_list() const { return TokenKind == Kind::Number || TokenKind == Kind::Bullet; }
};

LineToken line_token(const QString& Line) {
  // Only spaces carry depth; a tab counts for nothing and ends the count.
  const int Depth = std::min(leading_count(Line, u" ") / int(INDENT_UNIT().size()), MAX_LIST_DEPTH);
  const QString Body = text::strip(Line);
  if (const auto Parts = stages::list_parts(Body))
    return {Parts->IsNumbered ? LineToken::Kind::Number : LineToken::Kind::Bullet, Depth, Parts->ItemText};
  if (const auto Heading = stages::heading_text(Body)) return {LineToken::Kind::Heading, 0, *Heading};
  return {LineToken::Kind::Prose, 0, Body};
}

QString element(const QString& Tag, const QString& Style, const QString& Content) {
  return u'<' + Tag + QStringLiteral(" style=\"") + Style + QStringLiteral("\">") + Content + QStringLiteral("</") +
         Tag + u'>';
}

// Escaped first, then bold, then italics from the asterisks bold left over.
QString inline_html(const QString& Text) {
  const QString Bold = regex::replace(BOLD_PATTERN(), html::escape(Text), [](const QRegularExpressionMatch& M) -> QString {
    return QStringLiteral("<b>") + M.captured(1) + QStringLiteral("</b>");
  });
  return regex::replace(ITALIC_PATTERN(), Bold, [](const QRegularExpressionMatch& M) -> QString {
    return QStringLiteral("<i>") + M.captured(1) + QStringLiteral("</i>");
  });
}

// One list from the token at Start, whose depth is Depth, and the index of the first token it did
// not take. A deeper item nests into the item before it however many levels deeper it is; a
// shallower one, a change of flavour at this depth or a non-list line ends the list. Every call
// takes its first token, and the recursion goes at most MAX_LIST_DEPTH levels deep.
std::pair<QString, size_t> build_list_html(const std::vector<LineToken>& Tokens, size_t Start, int Depth) {
  const bool IsOrdered = Tokens[Start].TokenKind == LineToken::Kind::Number;
  QStringList ItemsHtml;
  size_t Index = Start;
  while (Index < Tokens.size()) {
    const LineToken& Token = Tokens[Index];
    if (!Token.is_list() || Token.Depth < Depth) break;
    if (Token.Depth > Depth) {
      auto [ChildHtml, Next] = build_list_html(Tokens, Index, Token.Depth);
      if (ItemsHtml.isEmpty())
        ItemsHtml.append(ChildHtml);
      else
        ItemsHtml.back() = ItemsHtml.back().chopped(LIST_ITEM_CLOSE.size()) + ChildHtml + LIST_ITEM_CLOSE;
      Index = Next;
      continue;
    }
    if ((Token.TokenKind == LineToken::Kind::Number) != IsOrdered) break;
    ItemsHtml.append(element(QStringLiteral("li"), LIST_ITEM_STYLE(), inline_html(Token.Text)));
    ++Index;
  }
  // No start attribute: every ordered list, nested ones included, counts from 1.
  return {element(IsOrdered ? QStringLiteral("ol") : QStringLiteral("ul"), Depth == 0 ? LIST_STYLE() : NESTED_LIST_STYLE(),
                  ItemsHtml.join(QString())),
          Index};
}

// The HTML parts of one block's non-blank lines. Consecutive prose lines stay one paragraph with
// line breaks between them; a heading or a list between them splits it.
QStringList render_lines(const QStringList& Lines) {
  std::vector<LineToken> Tokens;
  for (const QString& Line : Lines) Tokens.push_back(line_token(Line));
  QStringList HtmlParts;
  QStringList ProseRun;
  auto flush_prose = [&] {
    if (ProseRun.isEmpty()) return;
    QStringList Inline;
    for (const QString& Line : ProseRun) Inline.append(inline_html(Line));
    HtmlParts.append(element(QStringLiteral("p"), PARAGRAPH_STYLE(), Inline.join(QStringLiteral("<br>"))));
    ProseRun.clear();
  };
  size_t Index = 0;
  while (Index < Tokens.size()) {
    const LineToken& Token = Tokens[Index];
    if (Token.is_list()) {
      flush_prose();
      auto [ListHtml, Next] = build_list_html(Tokens, Index, Token.Depth);
      HtmlParts.append(ListHtml);
      Index = Next;
    } else if (Token.TokenKind == LineToken::Kind::Heading) {
      flush_prose();
      HtmlParts.append(element(QStringLiteral("p"), HEADING_STYLE(),
                               QStringLiteral("<b>") + inline_html(Token.Text) + QStringLiteral("</b>")));
      ++Index;
    } else {
      ProseRun.append(Token.Text);
      ++Index;
    }
  }
  flush_prose();
  return HtmlParts;
}

}  // namespace

QString plain_text_to_html(const QString& Text) {
  const QString Empty = QStringLiteral("<p></p>");
  QStringList HtmlParts;
  // A block keeps the leading spaces of its first line: only the first line of the whole text
  // loses its indentation.
  for (const QString& Block : regex::split(BLOCK_SEPARATOR_PATTERN(), text::strip(Text))) {
    QStringList Lines;
    for (const QString& Line : Block.split(u'\n'))
      if (has_visible_character(Line)) Lines.append(Line);
    if (!Lines.isEmpty()) HtmlParts.append(render_lines(Lines));
  }
  const QString Html = HtmlParts.join(QString());
  return Html.isEmpty() ? Empty : Html;
}

QString build_body_html(const QString& Text, const QString& SectionName) {
  return plain_text_to_html(format_section_text(Text, SectionName));
}

std::vector<std::pair<qsizetype, qsizetype>> find_placeholders(const QString& Text) {
  std::vector<std::pair<qsizetype, qsizetype>> Spans;
  // Match positions are UTF-16 units; a surrogate pair before a position counts once.
  qsizetype Unit = 0;
  qsizetype CodePoint = 0;
  auto code_point_at = [&](qsizetype Target) {
    for (; Unit < Target; ++Unit)
      if (!(Text[Unit].isLowSurrogate() && Unit > 0 && Text[Unit - 1].isHighSurrogate())) ++CodePoint;
    return CodePoint;
  };
  for (auto It = PLACEHOLDER_PATTERN().globalMatch(Text); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    const qsizetype Start = code_point_at(M.capturedStart());
    Spans.emplace_back(Start, code_point_at(M.capturedEnd()));
  }
  return Spans;
}

const QString& PARAGRAPH_STYLE() {
  static const QString Style = QStringLiteral("margin-top:0px; margin-bottom:10px; line-height:140%;");
  return Style;
}

const QString& HEADING_STYLE() {
  static const QString Style = QStringLiteral("margin-top:6px; margin-bottom:6px; line-height:140%;");
  return Style;
}

const QString& LIST_STYLE() {
  static const QString Style = QStringLiteral("margin-top:0px; margin-bottom:10px;");
  return Style;
}

const QString& LIST_ITEM_STYLE() {
  static const QString Style = QStringLiteral("margin-top:0px; margin-bottom:4px; line-height:140%;");
  return Style;
}

const QString& AI_BANNER_PREFIX() {
  static const QString Prefix = QStringLiteral("\u26A1 AI-generated");
  return Prefix;
}

const QStringList& EDITOR_ONLY_PREFIXES() {
  static const QStringList Prefixes = {AI_BANNER_PREFIX(), TEMPLATE_GUIDE_PREFIX()};
  return Prefixes;
}

const QRegularExpression& PLACEHOLDER_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("\\[[^\\[\\]\\n]{1,80}\\]"));
  return Re;
}

const QString& PLACEHOLDER_COLOR() {
  static const QString Color = QStringLiteral("#c62828");
  return Color;
}

namespace stages {

std::optional<ListParts> list_parts(const QString& Line) {
  const QString Stripped = text::strip(Line);
  // The numbered form goes first: "1." would otherwise never be tried against a bullet.
  if (const auto M = regex::match(NUMBERED_LINE_PATTERN(), Stripped); M.hasMatch())
    return ListParts{true, text::strip(M.captured(2))};
  if (const auto M = regex::match(BULLET_LINE_PATTERN(), Stripped); M.hasMatch())
    return ListParts{false, text::strip(M.captured(1))};
  return std::nullopt;
}

bool is_list_line(const QString& Line) { return list_parts(Line).has_value(); }

QString strip_emphasis(const QString& Text) {
  QString Out = Text;
  Out.remove(QStringLiteral("**"));
  return text::strip(Out);
}

std::optional<QString> heading_text(const QString& Line) {
  const QString Stripped = text::strip(Line);
  // List lines are never headings, whatever they contain.
  if (Stripped.isEmpty() || is_list_line(Stripped)) return std::nullopt;
  const QString Colon = QStringLiteral(":");
  if (const auto M = regex::match(MARKDOWN_HEADING_LINE_PATTERN(), Stripped); M.hasMatch()) {
    // A markdown heading that comes out empty is no heading; the bold rule is not tried.
    const QString Title = text::strip(text::rstrip(strip_emphasis(M.captured(1)), Colon));
    if (Title.isEmpty()) return std::nullopt;
    return Title;
  }
  if (const auto M = regex::match(BOLD_ONLY_LINE_PATTERN(), Stripped);
      M.hasMatch() && word_count(M.captured(1)) <= HEADING_MAX_WORDS) {
    const QString Title = text::strip(text::rstrip(M.captured(1), Colon));
    if (Title.isEmpty()) return std::nullopt;
    return Title;
  }
  return std::nullopt;
}

bool is_standalone_line(const QString& Line) {
  const qsizetype Words = word_count(Line);
  if (Words < 1 || Words > STANDALONE_LINE_WORD_LIMIT) return false;
  // Closing quotation marks and brackets are not looked through.
  const QChar Last = Line.back();
  return Last != u'.' && Last != u'!' && Last != u'?';
}

QStringList format_prose(const QString& Text) {
  QStringList Paragraphs;
  QString Rest = Text;
  if (const auto M = regex::match(BOLD_RUN_IN_PATTERN(), Rest);
      M.hasMatch() && word_count(M.captured(1)) <= HEADING_MAX_WORDS) {
    // The title keeps what stood between its "**" pairs; a ":" or "." after them is dropped.
    Paragraphs.append(QStringLiteral("**") + M.captured(1) + QStringLiteral("**"));
    Rest = text::strip(Rest.mid(M.capturedEnd()));
  }
  for (const QString& Segment : split_inline_lists(Rest)) {
    if (is_list_line(text::strip(Segment.section(u'\n', 0, 0)))) {
      Paragraphs.append(Segment);
      continue;
    }
    Paragraphs.append(group_into_paragraphs(split_sentences(Segment)));
  }
  return Paragraphs;
}

QStringList split_sentences(const QString& Text) {
  QStringList Sentences;
  qsizetype Start = 0;
  for (auto It = SENTENCE_BOUNDARY_PATTERN().globalMatch(Text); It.hasNext();) {
    const QRegularExpressionMatch M = It.next();
    const QString Candidate = text::strip(Text.mid(Start, M.capturedEnd() - Start));
    // A skipped boundary leaves Start where it was: the next candidate contains this one.
    if (ends_mid_sentence(Candidate)) continue;
    Sentences.append(Candidate);
    Start = M.capturedEnd();
  }
  const QString Tail = text::strip(Text.mid(Start));
  if (!Tail.isEmpty()) Sentences.append(Tail);
  return Sentences;
}

bool ends_mid_sentence(const QString& Candidate) {
  // Only the last word is read: a candidate grows with every boundary skipped before it.
  const QString Trimmed = text::rstrip(Candidate);
  qsizetype WordStart = Trimmed.size();
  while (WordStart > 0 && !text::is_space(Trimmed[WordStart - 1])) --WordStart;
  const QString LastWord = Trimmed.mid(WordStart);
  if (LastWord.isEmpty()) return false;
  const QString Bare = text::rstrip(LastWord, QStringLiteral(".\"'\u201D\u2019)]")).toLower();
  if (Bare.isEmpty()) return false;
  // "Rs. 12,00,000", "approx. 40 villages".
  if (ABBREVIATIONS().contains(Bare)) return true;
  // An initial before a surname, or "Phase A.".
  if (text::code_point_length(Bare) == 1 && QChar::isLetter(Bare.toUcs4().front())) return true;
  // A plain number before the stop never ends a sentence.
  return is_digits(Bare);
}

QStringList group_into_paragraphs(const QStringList& Sentences) {
  QStringList Paragraphs;
  QStringList Current;
  qsizetype CurrentWords = 0;
  for (const QString& Sentence : Sentences) {
    Current.append(Sentence);
    CurrentWords += word_count(Sentence);
    if (Current.size() >= PARAGRAPH_SENTENCE_TARGET || CurrentWords >= PARAGRAPH_WORD_TARGET) {
      Paragraphs.append(Current.join(u' '));
      Current.clear();
      CurrentWords = 0;
    }
  }
  if (Current.isEmpty()) return Paragraphs;
  const QString Remainder = Current.join(u' ');
  // A short remainder joins the paragraph before it, never stands alone after one.
  if (!Paragraphs.isEmpty() && word_count(Remainder) < ORPHAN_PARAGRAPH_WORD_LIMIT)
    Paragraphs.back() += u' ' + Remainder;
  else
    Paragraphs.append(Remainder);
  return Paragraphs;
}

QStringList split_inline_lists(const QString& Text) {
  struct Kind {
    const QRegularExpression& Pattern;
    bool IsNumbered;
  };
  const std::array<Kind, 3> Kinds = {{{INLINE_NUMBER_PATTERN(), true},
                                      {INLINE_LETTER_PATTERN(), false},
                                      {INLINE_BULLET_PATTERN(), false}}};
  for (const Kind& K : Kinds) {
    const auto Matches = all_matches(K.Pattern, Text);
    if (Matches.size() < size_t(MIN_INLINE_LIST_ITEMS)) continue;
    if (K.IsNumbered && !is_ascending(Matches)) continue;
    const QString Lead = text::strip(Text.left(Matches.front().capturedStart()));
    QString Trailing;
    QStringList RawItems;
    for (size_t I = 0; I < Matches.size(); ++I) RawItems.append(text_after(Text, Matches, I));
    // Once one item of a numbered list carries a real sub-list, a single dash after a lead in
    // any other item of it opens a sub-list too; otherwise a lone spaced dash is punctuation.
    bool HasNesting = false;
    if (K.IsNumbered)
      for (const QString& Raw : RawItems)
        if (!extract_nested_items(Raw).second.isEmpty()) HasNesting = true;
    const int MinimumChildren = HasNesting ? 1 : MIN_INLINE_LIST_ITEMS;
    std::vector<ListItem> Items;
    for (qsizetype I = 0; I < RawItems.size(); ++I) {
      QString ItemText = RawItems[I];
      QStringList Children;
      if (K.IsNumbered) std::tie(ItemText, Children) = extract_nested_items(RawItems[I], MinimumChildren);
      if (I == RawItems.size() - 1) {
        // The sentences after the first of the last item are prose after the list.
        if (!Children.isEmpty())
          std::tie(Children.back(), Trailing) = split_trailing_prose(Children.back());
        else
          std::tie(ItemText, Trailing) = split_trailing_prose(ItemText);
      }
      if (ItemText.isEmpty()) continue;
      Items.push_back({0, K.IsNumbered, ItemText});
      for (const QString& Child : Children)
        if (!Child.isEmpty()) Items.push_back({int(INDENT_UNIT().size()), false, Child});
    }
    if (Items.size() < size_t(MIN_INLINE_LIST_ITEMS)) continue;
    QStringList Segments;
    if (!Lead.isEmpty()) Segments.append(Lead);
    Segments.append(render_list_block(Items));
    if (!Trailing.isEmpty()) Segments.append(Trailing);
    return Segments;
  }
  return {Text};
}

std::pair<QString, QStringList> extract_nested_items(const QString& ItemText, int MinimumChildren) {
  const auto Matches = all_matches(INLINE_BULLET_PATTERN(), ItemText);
  if (Matches.empty() || qsizetype(Matches.size()) < MinimumChildren) return {ItemText, {}};
  const QString Lead =
      text::rstrip(text::strip(ItemText.left(Matches.front().capturedStart())), QStringLiteral(":;,"));
  // An item that begins with a dash has no lead to hang children from.
  if (Lead.isEmpty()) return {ItemText, {}};
  QStringList Children;
  for (size_t I = 0; I < Matches.size(); ++I) {
    const QString Child = text_after(ItemText, Matches, I);
    if (!Child.isEmpty()) Children.append(Child);
  }
  if (Children.size() < MinimumChildren) return {ItemText, {}};
  return {Lead, Children};
}

std::pair<QString, QString> split_trailing_prose(const QString& ItemText) {
  const QStringList Sentences = split_sentences(ItemText);
  if (Sentences.size() <= 1) return {ItemText, QString()};
  return {text::strip(Sentences.front()), text::strip(Sentences.mid(1).join(u' '))};
}

QString render_list_block(const std::vector<ListItem>& Items) {
  // Depth is relative to the block: the smallest indent present is depth 0.
  std::set<int> DistinctIndents;
  for (const ListItem& Item : Items) DistinctIndents.insert(Item.Indent);
  std::map<int, int> DepthByIndent;
  int Rank = 0;
  for (int Indent : DistinctIndents) DepthByIndent[Indent] = std::min(Rank++, MAX_LIST_DEPTH);
  std::array<int, MAX_LIST_DEPTH + 1> Counters{};
  QStringList Lines;
  for (const ListItem& Item : Items) {
    const int Depth = DepthByIndent[Item.Indent];
    for (int Deeper = Depth + 1; Deeper <= MAX_LIST_DEPTH; ++Deeper) Counters[Deeper] = 0;
    QString Marker;
    if (Item.IsNumbered) {
      Marker = QString::number(++Counters[Depth]) + u'.';
    } else {
      Counters[Depth] = 0;
      Marker = BULLET_MARKER();
    }
    Lines.append(text::rstrip(INDENT_UNIT().repeated(Depth) + Marker + u' ' + Item.ItemText));
  }
  return Lines.join(u'\n');
}

QStringList format_block(const QString& RawBlock) {
  struct Line {
    QString Text;  // stripped, runs of spaces and tabs made one space
    int Indent;    // leading spaces and tabs of the raw line, a tab counting one
  };
  std::vector<Line> Lines;
  for (const QString& Raw : RawBlock.split(u'\n'))
    if (has_visible_character(Raw))
      Lines.push_back({regex::replace(MULTI_SPACE_PATTERN(), text::strip(Raw), QStringLiteral(" ")),
                       leading_count(Raw, u" \t")});
  if (Lines.empty()) return {};
  const bool HasStructure = std::any_of(Lines.begin(), Lines.end(), [](const Line& L) {
    return is_list_line(L.Text) || heading_text(L.Text).has_value();
  });
  // Short unpunctuated lines (an address, a list of names, a title and subtitle) keep their breaks.
  if (!HasStructure &&
      std::all_of(Lines.begin(), Lines.end(), [](const Line& L) { return is_standalone_line(L.Text); })) {
    QStringList Group;
    for (const Line& L : Lines) Group.append(L.Text);
    return {Group.join(u'\n')};
  }
  QStringList Paragraphs;
  QStringList ProseRun;
  std::vector<ListItem> ListRun;
  auto flush_prose = [&] {
    if (ProseRun.isEmpty()) return;
    Paragraphs.append(format_prose(ProseRun.join(u' ')));
    ProseRun.clear();
  };
  auto flush_list = [&] {
    if (ListRun.empty()) return;
    Paragraphs.append(render_list_block(ListRun));
    ListRun.clear();
  };
  for (const Line& L : Lines) {
    if (const auto Heading = heading_text(L.Text)) {
      flush_list();
      flush_prose();
      Paragraphs.append(QStringLiteral("**") + *Heading + QStringLiteral("**"));
    } else if (const auto Parts = list_parts(L.Text)) {
      flush_prose();
      ListRun.push_back({L.Indent, Parts->IsNumbered, Parts->ItemText});
    } else {
      flush_list();
      ProseRun.append(L.Text);
    }
  }
  flush_list();
  flush_prose();
  return Paragraphs;
}

QStringList merge_adjacent_lists(const QStringList& Paragraphs) {
  // A model puts a blank line between "1." and "2." as often as not; without the merge every part
  // would count from 1 again. A heading, prose or a change of flavour keeps two lists apart.
  QStringList Merged;
  for (const QString& Paragraph : Paragraphs) {
    if (!Merged.isEmpty() && is_list_paragraph(Paragraph) && is_list_paragraph(Merged.back()) &&
        list_flavour(Paragraph) == list_flavour(Merged.back())) {
      Merged.back() = renumber_list_paragraph(Merged.back() + u'\n' + Paragraph);
      continue;
    }
    Merged.append(Paragraph);
  }
  return Merged;
}

bool is_list_paragraph(const QString& Paragraph) {
  bool HasLine = false;
  for (const QString& Line : Paragraph.split(u'\n')) {
    if (!has_visible_character(Line)) continue;
    if (!is_list_line(text::strip(Line))) return false;
    HasLine = true;
  }
  return HasLine;
}

std::optional<bool> list_flavour(const QString& Paragraph) {
  for (const QString& Line : Paragraph.split(u'\n')) {
    if (!has_visible_character(Line) || Line.startsWith(INDENT_UNIT())) continue;
    if (const auto Parts = list_parts(Line)) return Parts->IsNumbered;
  }
  return std::nullopt;
}

QString renumber_list_paragraph(const QString& Paragraph) {
  std::vector<ListItem> Items;
  for (const QString& Line : Paragraph.split(u'\n')) {
    if (!has_visible_character(Line)) continue;
    if (const auto Parts = list_parts(text::strip(Line)))
      Items.push_back({leading_count(Line, u" "), Parts->IsNumbered, Parts->ItemText});
  }
  return render_list_block(Items);
}

QStringList drop_echoed_heading(const QStringList& Paragraphs, const QString& SectionName) {
  // The section's own heading already stands above the body; a repeat of it would be a duplicate.
  if (SectionName.isEmpty() || Paragraphs.isEmpty()) return Paragraphs;
  const auto Heading = heading_text(Paragraphs.front());
  if (!Heading || comparable(*Heading) != comparable(SectionName)) return Paragraphs;
  return Paragraphs.mid(1);
}

QString comparable(const QString& Text) {
  return regex::replace(NOT_COMPARABLE_PATTERN(), Text.toLower(), QString());
}

}  // namespace stages

}  // namespace qz::proposal_text_format
