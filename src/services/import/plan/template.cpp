/*
 * Recognises what kind of document was imported and turns a donor's form into requirements per
 * section and plan actions. Patterns for labels, placeholders, instructions and limits feed both
 * the block roles and the classification score. label_block_roles must run before
 * extract_section_requirements, format_from and apply_template_plan, because those read the
 * TemplateRole it writes on each body item. Classification reads the text itself and needs no
 * roles. The requirements then steer apply_template_plan, while complete_outline and
 * missing_standard_sections compare the headings found with the sections a proposal is expected to
 * have.
 */
#include "services/import/plan/template.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "models/proposal.h"
#include "services/import/plan/matcher.h"
#include "services/import/plan/plan.h"
#include "services/import/readers/proposal_import.h"
#include "services/document/proposal_sections.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_template {
namespace {

// The patterns are written with "\s" for readability; the program's white-space class stands in
// for it, so that every module agrees on what white space is.
// "%ws%" stands for the bare members, for use inside a larger class.
QRegularExpression compile(QString Pattern, QRegularExpression::PatternOptions Options = {}) {
  Pattern = regex::with_ws(std::move(Pattern));
  Pattern.replace(QStringLiteral("%ws%"), regex::WS_CHARS.toString());
  return regex::make(Pattern, Options);
}

using text::word_count;

// Searches anywhere in the text, so a pattern that must hold at the start or the end has to carry
// its own anchor.
bool contains(const QRegularExpression& Re, const QString& Text) { return Re.match(Text).hasMatch(); }

// Counts matches that do not overlap: one long run of underscores is one placeholder, however long
// it is.
int count_matches(const QRegularExpression& Re, const QString& Text) {
  int Count = 0;
  for (auto It = Re.globalMatch(Text); It.hasNext(); It.next()) ++Count;
  return Count;
}

// The value of a run of decimal digits of any script; commas between groups are skipped.
int digits_value(const QString& Digits) {
  // The loop stops once the value passes 100,000,000. At most one more digit has been added by
  // then, so the result stays near 1,000,000,009 and fits an int.
  long long Value = 0;
  for (const QChar C : Digits) {
    if (C == u',') continue;
    Value = Value * 10 + C.digitValue();
    if (Value > 100000000) break;
  }
  return int(Value);
}

// Commas pass as digits, so "2,000" is a number and "words" is not. parse_limit relies on this to
// tell a number group from a unit group.
bool is_digits(const QString& Text) {
  if (Text.isEmpty()) return false;
  return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C == u',' || C.digitValue() >= 0; });
}

}  // namespace

const QRegularExpression& LABEL_FIELD_PATTERN() {
  // Matches a short label, a colon (plain or full-width) and then nothing but an optional blank:
  // "Name of NGO: ____" fits, "Address: 12 Main Road" does not, because an answer follows the
  // colon. As with the other patterns here, the static is compiled on the first call and shared
  // afterwards.
  static const QRegularExpression Pattern = compile(QStringLiteral(
      "^\\s*([A-Za-z][\\w /&().,'-]{1,60}?)\\s*[:\uFF1A]\\s*(?:_{2,}|\\.{3,}|\u2026+|\\[.*\\])?\\s*$"));
  return Pattern;
}

const QRegularExpression& PLACEHOLDER_PATTERN() {
  // A bracketed text counts when it opens with one of the listed words, so "[insert date]" matches
  // and "[see annex 2]" does not; curly braces match with any short content. Rules need at least
  // four underscores, six dots or two ellipsis characters, which keeps an ordinary "..." in prose
  // from counting.
  static const QRegularExpression Pattern = compile(
      QStringLiteral("\\[(?:insert|enter|add|type|name|date|amount|organi[sz]ation|project|ngo|your)[^\\]]{0,60}\\]"
                     "|<(?:insert|enter|add|type|name|date|amount|organi[sz]ation|project|ngo|your)[^>]{0,60}>"
                     "|\\{[^{}]{1,40}\\}|_{4,}|\\.{6,}|\u2026{2,}"
                     "|\\b(?:click|tap) (?:or tap )?here to enter text\\b|\\btype here\\b"
                     "|\\benter (?:text|details|name|date) here\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

const QRegularExpression& INSTRUCTION_PATTERN() {
  // The verbs count only at the start of the text, after an optional bracket and "please":
  // "Describe your approach" is an instruction, "We describe our approach" is not. The "should
  // include" and "must cover" forms count anywhere.
  static const QRegularExpression Pattern = compile(
      QStringLiteral("^\\s*(?:\\(?\\s*)?(?:please\\s+)?(?:describe|provide|explain|list|attach|mention|give|state|"
                     "include|outline|specify|indicate|elaborate|enumerate|summari[sz]e|justify|detail|share)\\b"
                     "|\\bshould (?:include|cover|mention|describe|address)\\b|\\bmust (?:include|cover|describe)\\b"
                     "|^\\s*(?:guidance|note|instructions?|hint|tip)\\s*[:\uFF1A-]"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

const QRegularExpression& LIMIT_PATTERN() {
  // A number of up to five digits, or one grouped by commas in threes ("2,000", "12,500").
#define QZ_LIMIT_NUMBER "(\\d{1,3}(?:,\\d{3}){1,2}(?!\\d)|\\d{1,5})"
  // Three alternatives, each with its own number and unit group: a leading phrase ("up to 500
  // words", groups 1 and 2), brackets ("(500 words max)", groups 3 and 4) and a trailing word
  // ("500 words limit", groups 5 and 6). parse_limit walks groups 1 to 6, so a new capturing group
  // here means changing that loop too.
  static const QRegularExpression Pattern = compile(
      QStringLiteral("\\b(?:not\\s+(?:more\\s+than|exceeding(?:\\s+than)?)|no\\s+more\\s+than|maximum(?:\\s+of)?|"
                     "max\\.?|up\\s+to|within|limit(?:ed)?\\s+to|not\\s+to\\s+exceed|in\\s+(?:about|around))\\s*"
                     QZ_LIMIT_NUMBER "\\s*(words?|characters?|chars?|pages?|lines?|sentences?)\\b"
                     "|\\(" QZ_LIMIT_NUMBER "\\s*(words?|characters?|chars?|pages?)\\s*(?:max(?:imum)?|limit)?\\)"
                     "|\\b" QZ_LIMIT_NUMBER "\\s*(words?|characters?|chars?|pages?)\\s*(?:max(?:imum)?|limit)\\b"),
      QRegularExpression::CaseInsensitiveOption);
#undef QZ_LIMIT_NUMBER
  return Pattern;
}

// True for a label with an empty blank after it, with at most eight words before the colon; a
// longer line ending in a colon is more likely a sentence that introduces something.
bool is_label_field(const QString& Text) {
  if (!regex::match_at_start(LABEL_FIELD_PATTERN(), Text)) return false;
  // Looks for the plain colon only. With a full-width colon the whole text is counted, blank
  // included.
  const qsizetype Colon = Text.indexOf(u':');
  return text::split(Colon < 0 ? Text : Text.left(Colon)).size() <= 8;
}

// True when little is left once the placeholders are taken out. "Budget: [insert amount]" leaves
// "Budget", one word, and passes; a paragraph with one blank in it leaves more than six words and
// stays ordinary text.
bool is_placeholder_text(const QString& Text) {
  const QString Stripped = text::strip(Text);
  if (Stripped.isEmpty() || !PLACEHOLDER_PATTERN().match(Stripped).hasMatch()) return false;
  const QString Rest = text::strip(regex::replace(PLACEHOLDER_PATTERN(), Stripped, QString()),
                                   QStringLiteral(" :-\u2013"));
  return text::split(Rest).size() <= 6;
}

// ---- Block roles

QString text(const BodyItem& Item) {
  // The item's own text wins; list entries are joined by spaces only when there is none. An item
  // with neither, such as a bare image, gives empty text.
  if (Item.Text) return *Item.Text;
  if (Item.ListItems && !Item.ListItems->isEmpty()) return Item.ListItems->join(u' ');
  return {};
}

// Text reads as guidance when it is italic, worded as an instruction, states a limit or is set in
// mid-grey. Empty text is never guidance, whatever its style.
bool is_guidance(const BodyItem& Item, const QString& Text) {
  if (Text.isEmpty()) return false;
  if (Item.IsItalic) return true;
  if (contains(INSTRUCTION_PATTERN(), Text) || contains(LIMIT_PATTERN(), Text)) return true;
  static const QRegularExpression Colour = regex::make(QStringLiteral("color:(#[0-9a-fA-F]{6})"));
  const QRegularExpressionMatch Found = Colour.match(Item.Style);
  if (!Found.hasMatch()) return false;
  // The capture keeps the "#", so the channel pairs start at 1, 3 and 5.
  const QString Hex = Found.captured(1);
  const int Red = Hex.mid(1, 2).toInt(nullptr, 16);
  const int Green = Hex.mid(3, 2).toInt(nullptr, 16);
  const int Blue = Hex.mid(5, 2).toInt(nullptr, 16);
  // Grey means neighbouring channels less than 18 apart, with red from 110 to 200. #808080 gives
  // 128 three times and passes; black (0) is too dark and #FF8080 fails on the gap of 127 between
  // red and green.
  return std::abs(Red - Green) < 18 && std::abs(Green - Blue) < 18 && Red >= 110 && Red <= 200;
}

// Writes one role per body item, in place, for the sections and the cover. The order of the tests
// decides ties: "Name: ____" fits both the label and the placeholder test and becomes a label
// field, which apply_template_plan needs in order to fill it from the profile. Images get an empty
// role, and whatever fits no test counts as an answer.
void label_block_roles(SourceOutline& Outline) {
  std::vector<OutlineNode*> Nodes = import_outline::walk(Outline.Sections);
  if (Outline.Cover) Nodes.push_back(&*Outline.Cover);
  for (OutlineNode* Node : Nodes) {
    for (BodyItem& Item : Node->Body) {
      const QString Text = text(Item);
      if (Item.Kind == u"table")
        Item.TemplateRole = QString::fromLatin1(Item.Shell && Item.Shell->IsEmptyGrid ? ROLE_EMPTY_TABLE : ROLE_ANSWER);
      else if (Item.Kind == u"image")
        Item.TemplateRole.clear();
      else if (is_label_field(Text))
        Item.TemplateRole = QString::fromLatin1(ROLE_LABEL_FIELD);
      else if (is_placeholder_text(Text) || (Item.IsFormField && text::strip(Text).isEmpty()))
        Item.TemplateRole = QString::fromLatin1(ROLE_PLACEHOLDER);
      else if (is_guidance(Item, Text))
        Item.TemplateRole = QString::fromLatin1(ROLE_GUIDANCE);
      else
        Item.TemplateRole = QString::fromLatin1(ROLE_ANSWER);
    }
  }
}

// ---- Classification

const std::vector<std::pair<QString, QString>>& SCENARIO_LABELS() {
  static const std::vector<std::pair<QString, QString>> Labels{
      {QStringLiteral("proposal"), QStringLiteral("An existing proposal \u2014 rewrite it for my organisation")},
      {QStringLiteral("template"), QStringLiteral("A donor's proposal template \u2014 fill it in")},
      {QStringLiteral("outline"), QStringLiteral("Section headings only \u2014 write the complete proposal")}};
  return Labels;
}

const std::vector<std::pair<QString, QString>>& SCENARIO_SHORT_LABELS() {
  static const std::vector<std::pair<QString, QString>> Labels{
      {QStringLiteral("proposal"), QStringLiteral("an existing proposal")},
      {QStringLiteral("template"), QStringLiteral("a donor's template")},
      {QStringLiteral("outline"), QStringLiteral("a headings-only outline")}};
  return Labels;
}

// An unknown kind gives empty text.
QString scenario_short_label(const QString& Kind) {
  for (const auto& [Key, Label] : SCENARIO_SHORT_LABELS())
    if (Key == Kind) return Label;
  return {};
}

const QRegularExpression& QUESTION_HEADING_PATTERN() {
  // Fits a heading that ends in a question mark, or that opens with a question or instruction word
  // after an optional number, such as "2.1 How will you measure results".
  static const QRegularExpression Pattern =
      compile(QStringLiteral("\\?\\s*$|^\\s*(?:\\d+(?:\\.\\d+)*\\.?\\s*)?"
                             "(?:what|how|why|who|where|when|which|describe|explain|provide|list)\\b"),
              QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

namespace {
const QRegularExpression& NUMBERING() {
  // The dot after the last part stays outside group 1, so "2. Goals" captures "2" and "2.1 Goals"
  // captures "2.1". promote_short_lines_to_headings counts the dots in the capture to get the
  // level.
  static const QRegularExpression Pattern = compile(QStringLiteral("^\\s*(\\d{1,2}(?:\\.\\d{1,2}){0,3})\\.?\\s+\\S"));
  return Pattern;
}
}  // namespace

// A name that is not held gives 0, the same as a signal that was counted and not found.
int Classification::signal(const QString& Name) const {
  for (const auto& [Key, Value] : Signals)
    if (Key == Name) return Value;
  return 0;
}

// Counts the signals, weighs them into a score and picks the kind in order: outline, template,
// unclear, proposal. The cover is left out; only the sections are walked.
Classification classify_import_document(const SourceOutline& Outline,
                                        const std::vector<proposal_import::FormField>& FormFields) {
  const std::vector<const OutlineNode*> All = import_outline::walk(Outline.Sections);
  std::vector<const OutlineNode*> Nodes;
  std::vector<const BodyItem*> Items;
  for (const OutlineNode* Node : All) {
    // Nodes without a heading are left out of the heading counts and the median, but their body
    // items still count towards the signals and the total words.
    if (!Node->Heading.isEmpty()) Nodes.push_back(Node);
    for (const BodyItem& Item : Node->Body) Items.push_back(&Item);
  }
  int FormCount = 0;
  // A signature field does not count as a sign of a form to fill in.
  for (const auto& Field : FormFields)
    if (Field.Kind != u"signature") ++FormCount;
  int Placeholders = 0, LabelFields = 0, Instructions = 0, Limits = 0, Guidance = 0, Questions = 0;
  int EmptyTables = 0, Tables = 0;
  for (const OutlineNode* Node : Nodes) {
    if (contains(QUESTION_HEADING_PATTERN(), Node->Heading)) ++Questions;
    if (contains(LIMIT_PATTERN(), Node->Heading)) ++Limits;
  }
  long long TotalWords = 0;
  for (const BodyItem* Item : Items) {
    // Table words go into the total before the table branch skips the text patterns, so blanks
    // inside a table do not count as placeholders.
    TotalWords += Item->Words;
    if (Item->Kind == u"table") {
      ++Tables;
      if (Item->Shell && Item->Shell->IsEmptyGrid) ++EmptyTables;
      continue;
    }
    const QString Text = text(*Item);
    Placeholders += count_matches(PLACEHOLDER_PATTERN(), Text);
    if (is_label_field(Text)) ++LabelFields;
    if (contains(INSTRUCTION_PATTERN(), Text)) ++Instructions;
    Limits += count_matches(LIMIT_PATTERN(), Text);
    // Counts italics alone, so it is narrower than is_guidance, which also accepts grey text,
    // instructions and limits.
    if (Item->IsItalic && !Text.isEmpty()) ++Guidance;
  }
  std::vector<long long> BodyWords;
  for (const OutlineNode* Node : Nodes) {
    long long Sum = 0;
    for (const BodyItem& Item : Node->Body) Sum += Item.Words;
    BodyWords.push_back(Sum);
  }
  // Without any heading the median becomes 0. This keeps the index below valid, and it also earns
  // the point for a median under 40.
  if (BodyWords.empty()) BodyWords.push_back(0);
  std::sort(BodyWords.begin(), BodyWords.end());
  const std::size_t Mid = BodyWords.size() / 2;
  // The median keeps one long section from hiding many empty ones: bodies of 0, 2, 6 and 900 words
  // give (2 + 6) / 2 = 4, still under the outline limit of 5.
  const double MedianBody = BodyWords.size() % 2 ? double(BodyWords[Mid])
                                                 : (double(BodyWords[Mid - 1]) + double(BodyWords[Mid])) / 2.0;
  const int Headings = int(Nodes.size());

  Classification Result;
  Result.Signals = {{QStringLiteral("form_fields"), FormCount},
                    {QStringLiteral("placeholders"), Placeholders},
                    {QStringLiteral("label_fields"), LabelFields},
                    {QStringLiteral("instructions"), Instructions},
                    {QStringLiteral("limits"), Limits},
                    {QStringLiteral("guidance_styled"), Guidance},
                    {QStringLiteral("question_headings"), Questions},
                    {QStringLiteral("headings"), Headings},
                    {QStringLiteral("empty_tables"), EmptyTables},
                    {QStringLiteral("tables"), Tables},
                    {QStringLiteral("median_body_words"), int(MedianBody)}};
  // Each count is capped, so thirty blanks weigh no more than four. One form field, two label
  // fields, one limit and a median of 12 give 3 + 4 + 2 + 1 = 10, which makes a template with
  // confidence 0.55 + 10 / 40 = 0.80.
  const int Score = 3 * std::min(FormCount, 3) + 2 * std::min(Placeholders, 4) + 2 * std::min(LabelFields, 4) +
                    2 * std::min(Instructions, 4) + 2 * std::min(Limits, 4) + std::min(Guidance, 3) +
                    std::min(Questions, 3) + (MedianBody < 40 ? 1 : 0) + std::min(EmptyTables, 2);
  const int Present = FormCount + Placeholders + LabelFields + Instructions + Limits;
  const auto Num = [](long long V) { return QString::number(V); };
  // Tested before the score, since bare headings phrased as questions earn points too. A single
  // form field, placeholder, label field, instruction or limit rules the outline out.
  if (Headings >= 3 && MedianBody < 5 && Present == 0) {
    Result.Kind = QString::fromLatin1(KIND_OUTLINE);
    Result.Confidence = TotalWords <= 20 ? 0.9 : 0.75;
    Result.Description = u"looks like an outline: " + Num(Headings) + u" headings, almost no text";
  } else if (Score >= 8) {
    Result.Kind = QString::fromLatin1(KIND_TEMPLATE);
    // Starts at 0.75 for a score of 8 and reaches the cap of 0.95 at a score of 16.
    Result.Confidence = std::min(0.95, 0.55 + Score / 40.0);
    QStringList Parts;
    if (Questions != 0 || Headings != 0) Parts << Num(Headings) + u" questions";
    if (Limits != 0) Parts << Num(Limits) + u" word limits";
    const int Blanks = Placeholders + LabelFields + FormCount;
    if (Blanks != 0) Parts << Num(Blanks) + u" blank fields";
    Result.Description = u"looks like one: " + Parts.join(QStringLiteral(", "));
  } else if (Score >= 4) {
    // Scores of 6 and 7 lean to the template, 4 and 5 to the proposal; both get the same low
    // confidence.
    Result.Kind = QString::fromLatin1(Score >= 6 ? KIND_TEMPLATE : KIND_PROPOSAL);
    Result.Confidence = 0.45;
    Result.Description = QStringLiteral("closest match \u2014 few clear signals either way");
  } else {
    Result.Kind = QString::fromLatin1(KIND_PROPOSAL);
    // Few signals in a short text prove little, so under 300 words the confidence drops to 0.6.
    Result.Confidence = TotalWords >= 300 ? 0.85 : 0.6;
    Result.Description =
        u"looks like a completed proposal: " + numbers::group_int(TotalWords) + u" words of text";
  }
  return Result;
}

Classification classify_import_document(const SourceOutline& Outline) {
  return classify_import_document(Outline, std::vector<proposal_import::FormField>{});
}

// Turns a document of short plain lines into headings, or leaves it untouched and returns false.
// All lines are checked in a first pass before any block is changed, so a refusal leaves no
// half-converted list.
bool promote_short_lines_to_headings(std::vector<proposal_import::Block>& Blocks) {
  std::vector<proposal_import::Block*> TextBlocks;
  for (auto& Block : Blocks)
    if (Block.Kind == u"paragraph" || Block.Kind == u"bullet" || Block.Kind == u"number" || Block.Kind == u"heading")
      TextBlocks.push_back(&Block);
  // Empty paragraphs count towards the 40 as well.
  if (TextBlocks.empty() || TextBlocks.size() > 40) return false;
  // Three headings are enough structure; the document's own heading styles are then left to stand.
  if (std::count_if(TextBlocks.begin(), TextBlocks.end(), [](auto* B) { return B->Kind == u"heading"; }) >= 3)
    return false;
  int NonEmpty = 0;
  for (auto* Block : TextBlocks) {
    const QString Text = text::strip(Block->PlainText);
    if (Text.isEmpty()) continue;
    // One line that is long or ends like a sentence stops the whole conversion. A closing question
    // mark or colon is allowed, since questions and labels can be headings.
    if (word_count(Text) > 10 || Text.endsWith(u'.') || Text.endsWith(u'!') || Text.endsWith(u';')) return false;
    ++NonEmpty;
  }
  if (NonEmpty < 3) return false;
  for (auto* Block : TextBlocks) {
    const QString Text = text::strip(Block->PlainText);
    if (Text.isEmpty()) continue;
    Block->Kind = QStringLiteral("heading");
    // The number sets the level: "2.1.3 Budget" has two dots in the capture and becomes level 3. A
    // line without a number keeps the level it has, raised to at least 1.
    const QRegularExpressionMatch Numbered = regex::match(NUMBERING(), Text);
    if (Numbered.hasMatch())
      Block->Level = std::min(6, int(Numbered.captured(1).count(u'.')) + 1);
    else
      Block->Level = std::max(Block->Level, 1);
  }
  return true;
}

// ---- Requirements

const QRegularExpression& MANDATORY_PATTERN() {
  // A negated "not required" or "non-mandatory" does not mark the question.
  static const QRegularExpression Pattern =
      compile(QStringLiteral("\\*\\s*$|\\s\\*\\s|\\(\\s*\\*\\s*\\)|\\b(?:(?<!not )(?<!non-)(?:mandatory|required|"
                             "compulsory)|must be (?:filled|answered))\\b"),
              QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

namespace {

const QRegularExpression& SUB_ITEM_PATTERN() {
  // Group 1 is the marker, group 2 the text. The text ends where the next marker begins, and a
  // lookahead tests for that marker without consuming it, so the next match can start there: "a)
  // goals; b) methods" gives "goals" and "methods".
  static const QRegularExpression Pattern = compile(
      QStringLiteral("(?:^|[%ws%;,(])(?:\\(?([a-h]|[ivx]{1,4}|\\d{1,2})[.)])\\s+([^;()]+?)"
                     "(?=(?:[;,]?\\s*\\(?(?:[a-h]|[ivx]{1,4}|\\d{1,2})[.)]\\s)|[;.]|$)"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

const QRegularExpression& INCLUDE_LIST_PATTERN() {
  static const QRegularExpression Pattern = compile(
      QStringLiteral("(?:should|must|may|to)\\s+(?:include|cover|mention|address|describe|contain)\\s*:?\\s*(.+)$"),
      QRegularExpression::CaseInsensitiveOption);
  return Pattern;
}

// Brings the units to one plural form, so "Char" and "characters" compare equal. Units already in
// the plural are not in the table and come back in lower case.
QString unit_name(const QString& Unit) {
  const QString Lower = Unit.toLower();
  static const std::vector<std::pair<QString, QString>> Units{
      {QStringLiteral("word"), QStringLiteral("words")},       {QStringLiteral("character"), QStringLiteral("characters")},
      {QStringLiteral("char"), QStringLiteral("characters")},  {QStringLiteral("chars"), QStringLiteral("characters")},
      {QStringLiteral("page"), QStringLiteral("pages")},       {QStringLiteral("line"), QStringLiteral("lines")},
      {QStringLiteral("sentence"), QStringLiteral("sentences")}};
  for (const auto& [From, To] : Units)
    if (From == Lower) return To;
  return Lower;
}

const QString POINT_STRIP = QStringLiteral(" .;:");

}  // namespace

// Reads the first limit in the text: "up to 2,000 Words" gives ("words", 2000). Without a limit
// the result is an empty unit and 0, and the rest of the code takes 0 as no limit.
std::pair<QString, int> parse_limit(const QString& Text) {
  const QRegularExpressionMatch Found = LIMIT_PATTERN().match(Text);
  if (!Found.hasMatch()) return {QString(), 0};
  QString Number, Unit;
  bool HasNumber = false, HasUnit = false;
  // Only the groups of the alternative that matched hold text; the others are empty and skipped.
  for (int Group = 1; Group <= 6; ++Group) {
    const QString Part = Found.captured(Group);
    if (Part.isEmpty()) continue;
    if (is_digits(Part)) {
      if (!HasNumber) Number = Part, HasNumber = true;
    } else if (!HasUnit) {
      Unit = Part, HasUnit = true;
    }
  }
  return {unit_name(Unit), digits_value(Number)};
}

// Looks for marked sub-items first and for a phrase such as "should include" second. Either way at
// least two points are needed, as a single hit may be a stray number or an ordinary sentence.
QStringList parse_must_cover(const QString& Text) {
  const QString Normal = text::split(Text).join(u' ');
  QStringList Items;
  for (auto It = SUB_ITEM_PATTERN().globalMatch(Normal); It.hasNext();) {
    const QString Item = text::strip(It.next().captured(2), QStringLiteral(" ,;:."));
    const int Words = word_count(Item);
    if (Words >= 1 && Words <= 12) Items << Item;
  }
  if (Items.size() >= 2) return Items;
  const QRegularExpressionMatch Include = INCLUDE_LIST_PATTERN().match(Normal);
  if (!Include.hasMatch()) return {};
  static const QRegularExpression SentenceCut = compile(QStringLiteral("[.]\\s"));
  static const QRegularExpression Separator = compile(QStringLiteral(",|;|\\band\\b"));
  // Keeps the first sentence of the list: "goals, methods and budget. Use Arial." is cut to
  // "goals, methods and budget" and then gives three points.
  QString Piece = regex::split(SentenceCut, Include.captured(1), 1).value(0);
  // The limit has to go before the split, or the comma in "within 2,000 words" would break it into
  // two false points.
  Piece = regex::replace(LIMIT_PATTERN(), Piece, QString());
  QStringList Points;
  for (const QString& Part : regex::split(Separator, Piece)) {
    const QString Point = text::strip(Part, POINT_STRIP);
    const int Words = word_count(Point);
    if (!Point.isEmpty() && Words >= 1 && Words <= 10) Points << Point;
  }
  return Points.size() >= 2 ? Points : QStringList();
}

// The order sets the priority: an empty table wins over any wording, and "List and attach your
// policies" gives bullets, not an attachment. The table test needs the roles from
// label_block_roles.
QString format_from(const QString& Text, const OutlineNode& Node) {
  const QString Lower = Text.toLower();
  for (const BodyItem& Item : Node.Body)
    if (Item.Kind == u"table" && Item.TemplateRole == QLatin1String(ROLE_EMPTY_TABLE)) return QStringLiteral("table");
  static const QRegularExpression Bullets = compile(QStringLiteral("\\b(?:bullet|point[- ]wise|list)\\b"));
  static const QRegularExpression YesNo = compile(QStringLiteral("\\byes\\s*/\\s*no\\b"));
  static const QRegularExpression Attach = compile(QStringLiteral("\\battach\\b|\\bupload\\b|\\benclose\\b"));
  if (contains(Bullets, Lower)) return QStringLiteral("bullets");
  if (contains(YesNo, Lower)) return QStringLiteral("yes/no");
  if (contains(Attach, Lower)) return QStringLiteral("attachment");
  return QStringLiteral("narrative");
}

QString Requirement::limit_text() const {
  return LimitMax == 0 ? QString() : QString::number(LimitMax) + u' ' + LimitUnit;
}

// The key names are shared with from_json and must change in both places. HasAnswer is stored as
// "answer_present", and the limit as an object of its own with "unit" and "max".
json_text::Json Requirement::to_json() const {
  const auto Strings = [](const QStringList& List) {
    json_text::Json Array = json_text::Json::array();
    for (const QString& S : List) Array.push_back(S.toStdString());
    return Array;
  };
  json_text::Json Data = json_text::Json::object();
  Data["source_id"] = SourceId.toStdString();
  Data["question"] = Question.toStdString();
  Data["guidance"] = Guidance.toStdString();
  Data["must_cover"] = Strings(MustCover);
  json_text::Json Limit = json_text::Json::object();
  Limit["unit"] = LimitUnit.toStdString();
  Limit["max"] = LimitMax;
  Data["limit"] = Limit;
  Data["format"] = Format.toStdString();
  Data["is_mandatory"] = IsMandatory;
  Data["placeholders"] = Strings(Placeholders);
  Data["answer_present"] = HasAnswer;
  return Data;
}

// Members that are absent keep the defaults of a new Requirement, and data that is not an object
// gives just those defaults.
Requirement Requirement::from_json(const json_text::Json& Data) {
  namespace read = import_outline::read;
  const auto Member = [&Data](const char* Key) -> const json_text::Json* {
    if (!Data.is_object()) return nullptr;
    const auto It = Data.find(Key);
    return It == Data.end() ? nullptr : &*It;
  };
  Requirement R;
  if (const auto* V = Member("source_id")) R.SourceId = read::text(*V);
  if (const auto* V = Member("question")) R.Question = read::text(*V);
  if (const auto* V = Member("guidance")) R.Guidance = read::text(*V);
  if (const auto* V = Member("must_cover")) R.MustCover = read::texts(*V);
  if (const auto* V = Member("limit"); V && V->is_object()) {
    if (const auto It = V->find("unit"); It != V->end()) R.LimitUnit = read::text(*It);
    if (const auto It = V->find("max"); It != V->end()) {
      // Null and an empty string both mean no limit, and are settled here before the integer
      // reader is asked.
      const bool Zero = It->is_null() || (It->is_string() && It->get<std::string>().empty());
      R.LimitMax = Zero ? 0 : read::integer(*It);
    }
  }
  if (const auto* V = Member("format")) R.Format = read::text(*V);
  if (const auto* V = Member("is_mandatory")) R.IsMandatory = read::flag(*V);
  if (const auto* V = Member("placeholders")) R.Placeholders = read::texts(*V);
  if (const auto* V = Member("answer_present")) R.HasAnswer = read::flag(*V);
  return R;
}

// The pointer leads into All and holds only as long as All is not changed.
const Requirement* find_requirement(const Requirements& All, const QString& SourceId) {
  for (const auto& [Id, R] : All)
    if (Id == SourceId) return &R;
  return nullptr;
}

// Builds one requirement per section node, headings and guidance read together, in the order of
// the walk. Needs the block roles to be set.
Requirements extract_section_requirements(const SourceOutline& Outline) {
  Requirements Result;
  for (const OutlineNode* Node : import_outline::walk(Outline.Sections)) {
    QStringList GuidanceTexts;
    for (const BodyItem& Item : Node->Body)
      if (Item.TemplateRole == QLatin1String(ROLE_GUIDANCE)) GuidanceTexts << text(Item);
    const QString Guidance = GuidanceTexts.join(u' ');
    const QString Combined = Node->Heading + u' ' + Guidance;
    Requirement R;
    R.SourceId = Node->Id;
    R.Question = Node->Heading;
    R.Guidance = text::strip(Guidance);
    // The heading is searched too, since a limit often stands there, as in "Project summary (300
    // words)".
    std::tie(R.LimitUnit, R.LimitMax) = parse_limit(Combined);
    R.MustCover = parse_must_cover(Guidance);
    // Joining list entries with spaces loses their borders, so when the joined text gives no
    // points the entries themselves are taken. A single entry is enough here.
    if (R.MustCover.isEmpty()) {
      for (const BodyItem& Item : Node->Body) {
        if (Item.TemplateRole != QLatin1String(ROLE_GUIDANCE) || !Item.ListItems) continue;
        for (const QString& Entry : *Item.ListItems) {
          const int Words = word_count(Entry);
          if (Words >= 1 && Words <= 12) R.MustCover << text::strip(Entry, POINT_STRIP);
        }
      }
    }
    R.Format = format_from(Combined, *Node);
    // Heading and guidance are tested apart because the pattern looks for a star at the end of the
    // text; in the combined text the star of "Budget*" would no longer stand at the end.
    R.IsMandatory = contains(MANDATORY_PATTERN(), Node->Heading) || contains(MANDATORY_PATTERN(), Guidance);
    for (const BodyItem& Item : Node->Body) {
      if (Item.TemplateRole == QLatin1String(ROLE_PLACEHOLDER)) R.Placeholders << text(Item);
      // Under eight words an answer block is taken as a stray remark, not as an answer worth
      // keeping.
      if (Item.TemplateRole == QLatin1String(ROLE_ANSWER) && Item.Words >= 8) R.HasAnswer = true;
    }
    // A repeated id replaces the earlier entry in its place, so ids stay unique and
    // find_requirement has one result.
    const auto Existing = std::find_if(Result.begin(), Result.end(), [&](const auto& E) { return E.first == Node->Id; });
    if (Existing != Result.end())
      Existing->second = std::move(R);
    else
      Result.emplace_back(Node->Id, std::move(R));
  }
  return Result;
}

// ---- Template plan and outline completion

void apply_template_plan(ImportPlan& Plan, SourceOutline& Outline, const Requirements& All) {
  using namespace import_plan;
  std::vector<std::pair<QString, const OutlineNode*>> Index;
  for (const OutlineNode* Node : import_outline::walk(std::as_const(Outline.Sections)))
    Index.emplace_back(Node->Id, Node);
  // The first rule that fits decides: existing answer, pure form fields, attachment. Those three
  // end the item, so the limit and must-cover notes go only to items whose action was left as
  // planned. Notes are appended, and a second run on the same plan would repeat them.
  for (PlanItem& Item : Plan.Items) {
    const auto Found = std::find_if(Index.begin(), Index.end(), [&](const auto& E) { return E.first == Item.SourceId; });
    const Requirement* R = find_requirement(All, Item.SourceId);
    // An item whose source is not among the sections, or has no requirement, stays as it was.
    if (Found == Index.end() || !R) continue;
    QSet<QString> Roles;
    for (const BodyItem& Body : Found->second->Body) Roles.insert(Body.TemplateRole);
    if (R->HasAnswer) {
      Item.Action = QString::fromLatin1(ACTION_KEEP);
      Item.Marker = QString::fromLatin1(MARKER_FILLED);
      Item.Reason = QStringLiteral("Your existing answer is kept \u2014 polish it if you like");
      continue;
    }
    // An empty role comes from an image, so a logo beside the fields does not stop a form from
    // being filled. One guidance or answer block does.
    const bool OnlyFormRoles = std::all_of(Roles.begin(), Roles.end(), [](const QString& Role) {
      return Role.isEmpty() || Role == QLatin1String(ROLE_LABEL_FIELD) || Role == QLatin1String(ROLE_PLACEHOLDER);
    });
    // At least one label field is required, because a lone placeholder does not say which fact
    // belongs in it.
    if (!Roles.isEmpty() && OnlyFormRoles && Roles.contains(QString::fromLatin1(ROLE_LABEL_FIELD)) &&
        R->Guidance.isEmpty()) {
      Item.Action = QString::fromLatin1(ACTION_FILL_TEMPLATE);
      Item.Marker = QString::fromLatin1(MARKER_FILLED);
      Item.Reason = QStringLiteral("Form fields filled from your Profile");
      continue;
    }
    if (R->Format == u"attachment") {
      Item.Action = QString::fromLatin1(ACTION_FILL_TEMPLATE);
      Item.Marker = QString::fromLatin1(MARKER_REVIEW);
      Item.Reason = QStringLiteral("Attach the document the donor asks for");
      continue;
    }
    if (Item.Action == QLatin1String(ACTION_EMPTY) && R->IsMandatory)
      Item.Reason = QStringLiteral("Mandatory question \u2014 nothing in your profile to answer it from");
    if (R->LimitMax != 0) Item.Notes << u"Limit: " + R->limit_text();
    if (!R->MustCover.isEmpty()) Item.Notes << u"Must cover: " + R->MustCover.join(QStringLiteral("; "));
  }
}

namespace {

const QRegularExpression& NUMBER_PREFIX() {
  // Takes plain top-level numbers only: "3. Goals" gives "3" and ".", "3 Goals" gives "3" and an
  // empty separator, and "3.2 Goals" does not fit.
  static const QRegularExpression Pattern = compile(QStringLiteral("^\\s*(\\d{1,2})(\\.?)\\s+"));
  return Pattern;
}

// Collects the section keys the headings stand for. Only a settled match with a key that is not
// empty counts; any weaker result leaves the section absent. Without Matches each heading goes to
// the matcher directly.
QSet<QString> present_keys(const SourceOutline& Outline, HeadingMatches* Matches) {
  QSet<QString> Keys;
  for (const OutlineNode* Node : import_outline::walk(Outline.Sections)) {
    const Match Found = Matches != nullptr ? Matches->of(Node->Normalized) : import_matcher::match_heading(Node->Normalized);
    if (Found.Status == QLatin1String(import_matcher::MATCHED) && Found.Key && !Found.Key->isEmpty())
      Keys.insert(*Found.Key);
  }
  return Keys;
}

OutlineNode added_node(const char* Id, const QString& Heading, const char* Normalized) {
  OutlineNode Node;
  Node.Id = QString::fromLatin1(Id);
  Node.Heading = Heading;
  Node.Normalized = QString::fromLatin1(Normalized);
  Node.Level = 1;
  Node.IsAdded = true;
  return Node;
}

}  // namespace

// Adds a cover letter at the front and annexures at the end when no heading stands for them, and
// returns the plain names of what it added.
QStringList complete_outline(SourceOutline& Outline, HeadingMatches* Matches) {
  const QSet<QString> Present = present_keys(Outline, Matches);
  int TopHeadings = 0;
  std::vector<int> Numbers;
  QString Separator = QStringLiteral(".");
  bool SeparatorSeen = false;
  QString FirstSeparator;
  for (const OutlineNode& Node : Outline.Sections) {
    if (Node.Heading.isEmpty()) continue;
    ++TopHeadings;
    const QRegularExpressionMatch Found = regex::match(NUMBER_PREFIX(), Node.Heading);
    if (!Found.hasMatch()) continue;
    Numbers.push_back(digits_value(Found.captured(1)));
    if (!SeparatorSeen) FirstSeparator = Found.captured(2), SeparatorSeen = true;
  }
  // Numbering counts when at least two top headings, and at least half of them rounded down, carry
  // a number: with seven headings three are enough. One heading such as "5 Year Plan" does not
  // make a numbered document.
  const bool IsNumbered = int(Numbers.size()) >= std::max(2, TopHeadings / 2);
  if (IsNumbered) Separator = FirstSeparator;
  QStringList Added;
  if (!Present.contains(QStringLiteral("cover letter"))) {
    Outline.Sections.insert(Outline.Sections.begin(), added_node("a1", QStringLiteral("Cover Letter"), "cover letter"));
    Added << QStringLiteral("Cover Letter");
  }
  if (!Present.contains(QStringLiteral("annexures"))) {
    QString Heading = QStringLiteral("Annexures");
    // Continues from the highest number, not from the count, so gaps cause no clash: "1.", "2."
    // and "4." lead to "5. Annexures". The separator follows the first numbered heading.
    if (IsNumbered && !Numbers.empty())
      Heading = QString::number(*std::max_element(Numbers.begin(), Numbers.end()) + 1) + Separator + u" Annexures";
    Outline.Sections.push_back(added_node("a2", Heading, "annexures"));
    Added << QStringLiteral("Annexures");
  }
  return Added;
}

QStringList missing_standard_sections(const SourceOutline& Outline, HeadingMatches* Matches) {
  const QSet<QString> Present = present_keys(Outline, Matches);
  // A heading that reads exactly as a standard section's key stands for it even when the
  // matcher's registry has no row for that section ("Conclusion").
  QSet<QString> Written;
  for (const OutlineNode* Node : import_outline::walk(Outline.Sections)) Written.insert(Node->Normalized);
  QStringList Missing;
  for (const SectionDefinition& Definition : proposal::STANDARD_SECTIONS()) {
    QString Key = proposal_sections::normalize_heading_text(Definition.Name);
    // These two are left to complete_outline, which adds them itself.
    if (Key == u"cover letter" || Key == u"annexures") continue;
    // Normalising the name turns "&" into a space, while the registry's key is "m&e"; without this
    // step the section would be reported missing even when it was matched.
    if (Key == u"m e") Key = QStringLiteral("m&e");
    if (!Present.contains(Key) && !Written.contains(Key)) Missing << Definition.Name;
  }
  return Missing;
}

}  // namespace qz::import_template
