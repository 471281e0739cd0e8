// The PDF importer: a PDF carries only positioned glyphs, so the document is rebuilt from the
// layout reader's pages: running header and footer, reading order, paragraphs re-flowed from
// visual lines, headings levelled against the document's own sizes, list items, contents rows,
// tables, picture rows and rules, page breaks and large gaps, margins and form fields.
#include "services/import/readers/proposal_import.h"
#include "core/background_task.h"
#include "core/crash_logger.h"

#include "services/document/imported_fonts.h"
#include "services/import/readers/file_types.h"
#include "services/import/readers/pdf_document.h"
#include "services/import/readers/rounded_size.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

namespace qz::proposal_import::detail {
namespace {

namespace plr = pdf_layout_reader;

// Round and square bullet glyphs count even when the text follows directly, but a hyphen, asterisk
// or dash needs white space after it. That keeps "-5 degrees" out of the lists while "- five
// degrees" goes in. A marker with nothing after it does not match.
const QRegularExpression& bullet_line_pattern() {
  static const QRegularExpression Re = regex::make(
      regex::with_ws(QStringLiteral("^\\s*(?:[\u2022\u00B7\u2023\u25AA\u25E6]\\s*|[-*\u2013\u2014]\\s+)(\\S.*)$")));
  return Re;
}

// The marker must be followed by white space, a capital or an opening bracket, so "3. Scope" and
// "3.Scope" match while "3.5 metres" does not. Two digits at most keeps a sentence that opens with
// a year, such as "2019. ", from becoming a list item.
const QRegularExpression& numbered_line_pattern() {
  static const QRegularExpression Re = regex::make(regex::with_ws(QStringLiteral("^\\s*(\\d{1,2})[.)](?=\\s|[A-Z(])\\s*(\\S.*)$")));
  return Re;
}

// Accepts "7", "Page 3 of 12", "3/12" and "3 | 12", but also a bare year such as "2024". That is
// why extract_running_lines applies it to lines at the page edges alone, while pdf_heading_level
// uses it to refuse a heading.
const QRegularExpression& page_number_line_pattern() {
  static const QRegularExpression Re =
      regex::make(regex::with_ws(QStringLiteral("^\\s*(?:page\\s*)?\\d{1,4}\\s*(?:/|of|\\|)?\\s*\\d{0,4}\\s*$")),
                  QRegularExpression::CaseInsensitiveOption);
  return Re;
}

const QRegularExpression& digits_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("\\d+"));
  return Re;
}

// A colon is left out here on purpose of the heading test: "Deliverables:" may still be a heading,
// while text that ends in a full stop, question or exclamation mark is taken as a sentence.
// Closing quotes and brackets after the mark are allowed for.
const QRegularExpression& heading_stop_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[.!?][\"'\u201D\u2019)\\]]*$"));
  return Re;
}

// Differs from the heading stop by the colon. A heading that ends in one is complete, so a
// lower-case line below it is not taken as its wrapped second half.
const QRegularExpression& sentence_end_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[.!?:][\"'\u201D\u2019)\\]]*$"));
  return Re;
}

// Matches a line that holds a marker and nothing else, such as "•", "3.", "(a)" or "b)".
// merge_orphan_markers uses it to find markers drawn apart from their text.
const QRegularExpression& marker_only_pattern() {
  static const QRegularExpression Re = regex::make(
      regex::with_ws(QStringLiteral("^\\s*(?:[\u2022\u00B7\u2023\u25AA\u25E6\u2013\u2014-]|\\(?\\d{1,2}[.)]|\\(?[a-zA-Z][.)])\\s*$")));
  return Re;
}

// The character before the hyphen is captured because the two cases differ: flush_paragraph
// removes the hyphen after a letter and keeps it after a digit.
const QRegularExpression& hyphen_break_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(\\w)-$"));
  return Re;
}

const QRegularExpression& near_white_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("#?([0-9a-fA-F]{6})"));
  return Re;
}

using text::is_blank;

// Takes its own copy, since sorting would disturb the caller's order. An even count averages the
// middle pair, so 10, 11, 12 and 20 give 11.5, a value that need not occur in the input. An empty
// list gives 0, which the callers read as "not known".
double median(std::vector<double> Values) {
  if (Values.empty()) return 0.0;
  std::sort(Values.begin(), Values.end());
  const std::size_t N = Values.size();
  return N % 2 == 1 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2.0;
}

// Adds the estimated run widths to the line's left edge without looking at where the later runs
// start. Gaps between runs are therefore not counted, and the result is an estimate for the
// centring tests.
double line_right(const PdfLine& Line) {
  double Right = Line.X();
  for (const PdfRun& R : Line.Runs) Right += R.EstimatedWidth();
  return Right;
}

// A surrogate pair is joined first, so lower-case letters outside the basic plane are judged as
// whole characters. Digits, punctuation and an empty text count as not lower case.
bool starts_lower(const QString& Text) {
  if (Text.isEmpty()) return false;
  const char32_t C = Text.at(0).isHighSurrogate() && Text.size() > 1 ? QChar::surrogateToUcs4(Text.at(0), Text.at(1))
                                                                      : char32_t(Text.at(0).unicode());
  return QChar::isLower(C);
}

// A face key that could break out of the quoted family it is written into gets no placeholder.
bool is_safe_face_key(const QString& Key) {
  for (const QChar C : Key)
    if (C == u'\'' || C == u'"' || C == u';' || C == u'\\' || C == u'{' || C == u'}' || C == u'<' || C == u'>' ||
        C.category() == QChar::Other_Control)
      return false;
  return true;
}

}  // namespace

// ---- runs and faces

namespace {

// The clean-up changes only text that holds white space or a ligature; a producer that draws
// every glyph on its own gives tens of thousands of runs with neither.
QString cleaned(const QString& Text) {
  // One hit is enough to send the whole text through clean_text. The code points U+FB00 to U+FB06
  // are the Latin ligatures, such as the single glyphs for "fi" and "fl".
  for (const QChar C : Text)
    if (text::is_space(C) || (C.unicode() >= 0xFB00 && C.unicode() <= 0xFB06)) return clean_text(Text);
  return Text;
}

// What face_of works out for one pair of family and font key. Stack is the list of families to
// write out, and IsEmbedded tells whether it begins with a placeholder for a font carried by the
// PDF.
struct Face {
  QString Family;
  QString Stack;
  bool IsEmbedded = false;
};

// The face a run asks for depends only on its family and font key: worked out once per pair.
const Face& face_of(const QString& FontFamily, const QString& FontKey) {
  // The cache belongs to the thread, so it needs no lock. The returned reference points into the
  // hash, and a later insert may move or clear the entries: callers must copy what they need
  // before they ask for another face.
  thread_local QHash<QString, Face> Faces;
  // Runs side by side are mostly drawn in one font: the face of the run before is tried first.
  thread_local QString LastFamily, LastKey;
  // Last points into Faces as well. It stays valid because both paths past this shortcut end in
  // Remember, which sets it again after an insert or a clear.
  thread_local const Face* Last = nullptr;
  if (Last != nullptr && FontFamily == LastFamily && FontKey == LastKey) return *Last;
  const auto Remember = [&](const Face& F) -> const Face& {
    LastFamily = FontFamily, LastKey = FontKey, Last = &F;
    return F;
  };
  // The zero character keeps the two parts apart. Without it, family "Ab" with key "c" and family
  // "A" with key "bc" would share one entry.
  const QString Key = FontFamily + QChar(0) + FontKey;
  if (const auto It = Faces.constFind(Key); It != Faces.cend()) return Remember(*It);
  Face F;
  F.Family = clean_font_name(FontFamily);
  const QString Lookalike = plr::font_stack(F.Family);
  QString Placeholder;
  if (!FontKey.isEmpty() && is_safe_face_key(imported_fonts::normalize_font_key(FontKey)))
    Placeholder = imported_fonts::font_placeholder(FontKey);
  // The placeholder leads and the lookalike follows as its fallback. When one of the two is empty
  // the other stands alone, so no stray comma is written.
  F.Stack = !Placeholder.isEmpty() && !Lookalike.isEmpty() ? Placeholder + QStringLiteral(", ") + Lookalike
            : !Placeholder.isEmpty()                        ? Placeholder
                                                            : Lookalike;
  F.IsEmbedded = !Placeholder.isEmpty();
  // Keeps the cache from growing without end. The clear has to come before the insert below, or it
  // would destroy the entry whose reference is being returned.
  if (Faces.size() > 4096) Faces.clear();
  return Remember(*Faces.insert(Key, F));
}

}  // namespace

// Carries a reader run over to the importer's form: text cleaned, size rounded, face looked up.
// The fields of F are copied before another lookup can happen, as the reference from face_of
// demands.
Run pdf_run(const PdfRun& R) {
  const Face& F = face_of(R.FontFamily(), R.FontKey());
  Run Out;
  Out.Text = cleaned(R.Text);
  Out.FontFamily = F.Family;
  Out.FontStack = F.Stack;
  thread_local import_rounding::RoundedSize Sizes{1};
  Out.PointSize = Sizes.of(R.PointSize);
  Out.Color = R.Color();
  Out.IsBold = R.IsBold();
  Out.IsItalic = R.IsItalic();
  Out.IsEmbeddedFace = F.IsEmbedded;
  return Out;
}

// Runs with no text are dropped, but runs of white space stay because they may hold the space
// between two words. A line of empty runs gives an empty list, which flush_paragraph tests for.
std::vector<Run> pdf_runs(const PdfLine& Line) {
  std::vector<Run> Out;
  Out.reserve(Line.Runs.size());
  for (const PdfRun& R : Line.Runs)
    if (!R.Text.isEmpty()) Out.push_back(pdf_run(R));
  return Out;
}

std::vector<std::pair<QString, QString>> font_character_samples(const std::vector<PdfPageLayout>& Pages) {
  // A vector rather than a map, so that fonts come out in the order they first appear. Keys that
  // normalise to the same text share one set, and the set removes duplicates and sorts the
  // characters by code point.
  std::vector<std::pair<QString, std::set<char32_t>>> Sets;
  // A document has a handful of fonts and thousands of runs: each font's key is worked out once.
  QHash<QString, QString> Keys;
  for (const PdfPageLayout& Page : Pages)
    for (const PdfLine& Line : Page.Lines)
      for (const PdfRun& R : Line.Runs) {
        const QString& FontKey = R.FontKey();
        if (FontKey.isEmpty()) continue;
        auto Known = Keys.constFind(FontKey);
        if (Known == Keys.cend()) Known = Keys.insert(FontKey, imported_fonts::normalize_font_key(FontKey));
        const QString& Key = *Known;
        auto It = std::find_if(Sets.begin(), Sets.end(), [&](const auto& E) { return E.first == Key; });
        if (It == Sets.end()) It = Sets.insert(Sets.end(), {Key, {}});
        // The limit is tested before a run is added, not within it. A set of 199 characters that
        // meets a run with 10 new ones ends at 209, and later runs in that font are then skipped.
        if (It->second.size() >= 200) continue;
        for (const char32_t C : R.Text.toUcs4())
          if (!text::is_space(C)) It->second.insert(C);
      }
  std::vector<std::pair<QString, QString>> Out;
  for (const auto& [Key, Chars] : Sets) {
    QString Sample;
    for (const char32_t C : Chars) Sample += QString::fromUcs4(&C, 1);
    Out.emplace_back(Key, Sample);
  }
  return Out;
}

// ---- re-flow and alignment

namespace {
// While one page walk runs, the left margin of its current page is worked out once.
thread_local bool MarginMemoActive = false;
// Switches the margin memo on for one walk. Being a destructor's work, the switch-off also happens
// when the walk is left by an exception, such as a cancelled import.
struct MarginMemoScope {
  MarginMemoScope() { MarginMemoActive = true; }
  ~MarginMemoScope() { MarginMemoActive = false; }
};
}  // namespace

double page_left_margin(const PdfPageLayout& Page) {
  // Asked for every paragraph and heading of a page: during a page walk the answer for the
  // page's current line list is kept until the list changes.
  thread_local const PdfPageLayout* Memo = nullptr;
  thread_local const PdfLine* MemoLines = nullptr;
  thread_local std::size_t MemoCount = 0;
  thread_local double MemoValue = 0.0;
  // The memo is recognised by the page's address, its line buffer and its line count. Changing a
  // line's position in place during a walk alters none of these, so lines must be settled before
  // the first margin of a page is asked for.
  if (MarginMemoActive && Memo == &Page && MemoLines == Page.Lines.data() && MemoCount == Page.Lines.size()) return MemoValue;
  // An optional rather than 0 as the start, because 0 is a possible position and would win every
  // comparison against positive ones. Blank lines are passed over, and a page without visible text
  // gets a margin of 0.
  std::optional<double> Least;
  for (const PdfLine& L : Page.Lines) {
    const bool Visible = std::any_of(L.Runs.begin(), L.Runs.end(), [](const PdfRun& R) { return !is_blank(R.Text); });
    if (Visible) Least = Least ? std::min(*Least, L.X()) : L.X();
  }
  // Outside a walk no page is remembered, so the next call works the margin out afresh from
  // whatever the lines then are.
  Memo = MarginMemoActive ? &Page : nullptr;
  MemoLines = Page.Lines.data(), MemoCount = Page.Lines.size(), MemoValue = Least.value_or(0.0);
  return MemoValue;
}

// The distance between the middle of the line and the middle of the page. On a page 612 points
// wide, a line from 200 to 400 has its middle at 300, so the offset is 6. An unknown page width or
// a line without width gives no answer.
std::optional<double> line_centre_offset(const PdfLine& Line, const PdfPageLayout& Page) {
  const double Left = Line.X(), Right = line_right(Line);
  if (Page.Width == 0.0 || Right <= Left) return std::nullopt;
  return std::abs((Left + Right) / 2.0 - Page.Width / 2.0);
}

// Two tests together. Each line's middle must lie within a tenth of the page width from the page's
// middle, and at least one line must start more than 24 points inside the left margin. The second
// is needed because justified body text that fills the page is centred too, but has no such
// indent.
bool is_centred_group(const std::vector<PdfLine>& Paragraph, const PdfPageLayout& Page) {
  for (const PdfLine& L : Paragraph) {
    const auto Offset = line_centre_offset(L, Page);
    if (!Offset || *Offset > Page.Width * 0.1) return false;
  }
  const double Margin = page_left_margin(Page);
  return std::any_of(Paragraph.begin(), Paragraph.end(), [&](const PdfLine& L) { return L.X() - Margin > 24.0; });
}

// The single-line counterpart of is_centred_group, with a tighter limit of 6 percent. On a page
// 600 wide with a margin of 72, a line from 220 to 380 is indented by 148 with its middle at 300,
// so it is centred; one from 72 to 528 has no indent and is not. An empty string means no
// alignment was found.
QString pdf_alignment(const PdfLine& Line, const PdfPageLayout& Page) {
  if (Page.Width == 0.0) return {};
  const double Left = Line.X(), Right = line_right(Line);
  if (Right <= Left) return {};
  const double Centre = (Left + Right) / 2.0, Indent = Left - page_left_margin(Page);
  return Indent > 24.0 && std::abs(Centre - Page.Width / 2.0) < Page.Width * 0.06 ? QStringLiteral("center") : QString();
}

// The median distance between baselines divided by the median text size. Baselines at 700, 686 and
// 672 with 10 point text give 14 / 10 = 1.4. The medians keep one odd gap from deciding, lines on
// the same baseline are left out, and a ratio outside 0.8 to 3.0 gives 0, the same as for a single
// line.
double pdf_line_height(const std::vector<PdfLine>& Paragraph) {
  if (Paragraph.size() < 2) return 0.0;
  std::vector<double> Gaps, Sizes;
  for (std::size_t I = 1; I < Paragraph.size(); ++I) {
    const double Gap = std::abs(Paragraph[I - 1].Y - Paragraph[I].Y);
    if (Gap != 0.0) Gaps.push_back(Gap);
  }
  for (const PdfLine& L : Paragraph)
    if (L.PointSize() != 0.0) Sizes.push_back(L.PointSize());
  const double Size = median(Sizes);
  if (Gaps.empty() || Size == 0.0) return 0.0;
  const double Ratio = median(Gaps) / Size;
  return Ratio >= 0.8 && Ratio <= 3.0 ? numbers::round_half_even(Ratio, 2) : 0.0;
}

// Counted in code points of the stripped text, the same measure consume_line uses for the line it
// compares with this median.
double median_line_length(const std::vector<const PdfLine*>& Lines) {
  std::vector<double> Counts;
  for (const PdfLine* L : Lines) {
    const QString T = text::strip(L->Text());
    if (!T.isEmpty()) Counts.push_back(double(text::code_point_length(T)));
  }
  return median(Counts);
}

// Writes the gathered lines out as blocks. It leaves Paragraph as it is and returns an empty list
// on every path: the caller has to assign that result, or return an empty list itself, or the same
// lines would be written twice.
std::vector<PdfLine> flush_paragraph(std::vector<Block>& Blocks, std::vector<PdfLine>& Paragraph, const PdfPageLayout* Page) {
  if (Paragraph.empty()) return {};
  // Centred lines become a block each, so a title page keeps its line breaks. A single line takes
  // the path below instead, where pdf_alignment judges it by the tighter limit.
  if (Page != nullptr && Paragraph.size() > 1 && is_centred_group(Paragraph, *Page)) {
    for (const PdfLine& L : Paragraph) {
      const std::vector<Run> Runs = pdf_runs(L);
      if (Runs.empty()) continue;
      Block B = text_block(QStringLiteral("paragraph"), Runs, 0, QStringLiteral("center"));
      if (!B.PlainText.isEmpty()) Blocks.push_back(std::move(B));
    }
    return {};
  }
  std::vector<Run> Runs;
  for (const PdfLine& L : Paragraph) {
    std::vector<Run> LineRuns = pdf_runs(L);
    if (LineRuns.empty()) continue;
    if (!Runs.empty()) {
      Run& P = Runs.back();
      // Trailing white space is taken off for the test, so a hyphen followed by a space still
      // counts as a line-end break. After a match the next line's runs follow without a space:
      // "inter-" and "national" become "international".
      const QString T = text::rstrip(P.Text);
      const QRegularExpressionMatch M = hyphen_break_pattern().match(T);
      if (M.hasMatch()) {
        // A word broken at a line end heals; a hyphen after a digit is a range ("2019-2020") and stays.
        if (M.captured(1).at(0).isDigit()) P.Text = T;
        else P.Text = T.left(T.size() - 1);
      } else if (!P.Text.endsWith(u' ')) {
        P.Text += u' ';
      }
    }
    for (Run& R : LineRuns) Runs.push_back(std::move(R));
  }
  // The first line alone decides the alignment. The group as a whole has already failed the
  // centring test, holds just one line, or has no page to be measured against.
  const QString Align = Page != nullptr ? pdf_alignment(Paragraph.front(), *Page) : QString();
  Block B = text_block(QStringLiteral("paragraph"), Runs, 0, Align);
  B.LineHeight = pdf_line_height(Paragraph);
  if (!B.PlainText.isEmpty()) Blocks.push_back(std::move(B));
  return {};
}

// ---- headings, wrapped headings and orphan markers

double body_point_size(const std::vector<PdfPageLayout>& Pages) {
  // Each visible line counts once whatever its length, so this is the size of the typical line.
  // Without visible lines it is 0, which turns off the headings found by size.
  std::vector<double> Sizes;
  for (const PdfPageLayout& P : Pages)
    for (const PdfLine& L : P.Lines)
      if (!L.IsBlank()) Sizes.push_back(L.PointSize());
  return median(Sizes);
}

// Maps large sizes to levels. The most frequent size among short, large lines becomes level 1
// together with whatever is larger; smaller ones count up from 2. If 24 points occurs once, 16
// eight times, 13 five times and 12 three times, then 24 and 16 are level 1, 13 is level 2 and 12
// is level 3. This way one big cover title does not push the real headings down.
std::map<double, int> heading_size_levels(const std::vector<PdfPageLayout>& Pages, double BodySize) {
  std::map<double, int> Levels;
  if (BodySize == 0.0) return Levels;
  std::map<double, int> Counts;
  for (const PdfPageLayout& P : Pages)
    for (const PdfLine& L : P.Lines) {
      const QString T = text::strip(L.Text());
      if (T.isEmpty() || text::split(T).size() > HEADING_MAX_WORDS) continue;
      // Sizes are grouped to a tenth of a point, so 15.98 and 16.02 count as one. Lookups in the
      // resulting map must round the same way, because its keys are compared exactly.
      if (L.PointSize() >= BodySize * PDF_HEADING_SIZE_RATIO) ++Counts[numbers::round_half_even(L.PointSize(), 1)];
    }
  if (Counts.empty()) return Levels;
  double Primary = 0.0;
  int Best = -1;
  for (const auto& [Size, Count] : Counts)  // ascending: a tie keeps the smaller size
    if (Count > Best) Primary = Size, Best = Count;
  // Walking from the largest size down makes the level rise as the text shrinks. More than five
  // sizes below the primary one share level 6.
  int Next = 2;
  for (auto It = Counts.rbegin(); It != Counts.rend(); ++It) {
    if (It->first >= Primary) Levels[It->first] = 1;
    else Levels[It->first] = std::min(6, Next++);
  }
  return Levels;
}

// The refusals come first, then the sources of a level from strongest to weakest: a standard
// heading text, the numbering, the size, and last bold type. No value means the line is treated as
// a list item or as body text.
std::optional<int> pdf_heading_level(const PdfLine& Line, const QString& Text, double BodySize,
                                     const std::map<double, int>& HeadingLevels) {
  const QStringList Words = text::split(Text);
  if (Words.isEmpty() || Words.size() > HEADING_MAX_WORDS) return std::nullopt;
  // A line with several columns is a row of something, not a heading, however large or bold it is.
  if (Line.column_starts().size() > 1) return std::nullopt;
  if (regex::match_at_start(page_number_line_pattern(), Text)) return std::nullopt;
  const std::optional<int> Numbered = numbering_depth(Text);
  // Numbering outweighs the closing mark, so a numbered question can be a heading while an
  // unnumbered sentence cannot.
  if (heading_stop_pattern().match(Text).hasMatch() && !Numbered) return std::nullopt;
  if (const auto Standard = standard_heading_level(Text)) return Standard;
  if (Numbered) return Numbered;
  // The map is searched by the rounded size, but the limit is tested on the exact one. With a
  // limit of 11.98, a line of 11.96 rounds to the key 12.0 that a larger line may have made, and
  // it must not pass on that account.
  const auto Level = HeadingLevels.find(numbers::round_half_even(Line.PointSize(), 1));
  if (Level != HeadingLevels.end() && BodySize != 0.0 && Line.PointSize() >= BodySize * PDF_HEADING_SIZE_RATIO) {
    // Large text that starts in lower case or holds a comma or an at sign reads like a tagline, an
    // address or a contact line. It is refused here outright, so being bold does not bring it
    // back. The wrapped second line of a heading is caught later by heading_continuation_level.
    if (starts_lower(Text) || Text.contains(u',') || Text.contains(u'@')) return std::nullopt;
    return Level->second;
  }
  // Bold type alone gives level 2 at whatever size the line has. A bold figure on its own is more
  // likely an amount or a number than a title, so it is left out.
  if (Line.IsAllBold()) {
    const bool DigitsOnly = std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.isDigit(); });
    if (!DigitsOnly) return 2;
  }
  return std::nullopt;
}

// Recovers the second line of a wrapped heading, which pdf_heading_level refuses when it starts in
// lower case: "Scope of work and" followed by "delivery terms". It needs the heading to be the
// last block with no paragraph open in between. The same level is returned so that
// merge_wrapped_headings can join the two.
std::optional<int> heading_continuation_level(const std::vector<Block>& Blocks, const std::vector<PdfLine>& Paragraph,
                                              const PdfLine& Line, const QString& Text) {
  if (!Paragraph.empty() || Blocks.empty() || !starts_lower(Text)) return std::nullopt;
  const Block& Previous = Blocks.back();
  if (Previous.Kind != QLatin1String("heading") || sentence_end_pattern().match(Previous.PlainText).hasMatch())
    return std::nullopt;
  // Both sides must be produced the same way for the comparison to hold: the style text of the
  // line's dominant look against the style stored in the heading block.
  if (css_for(dominant_appearance(pdf_runs(Line))) != Previous.Style) return std::nullopt;
  return Previous.Level;
}

// Joins a heading to the one before it when level and style agree and the text runs on in lower
// case. The comparison is made with the last block written, so a heading wrapped over three lines
// collapses in one pass. The joined block keeps the first one's gap, page break and source page.
std::vector<Block> merge_wrapped_headings(const std::vector<Block>& Blocks) {
  std::vector<Block> Out;
  for (const Block& B : Blocks) {
    if (!Out.empty()) {
      Block& P = Out.back();
      if (P.Kind == QLatin1String("heading") && B.Kind == QLatin1String("heading") && P.Level == B.Level &&
          P.Style == B.Style && starts_lower(B.PlainText) && !sentence_end_pattern().match(P.PlainText).hasMatch()) {
        P.Html += u' ' + B.Html;
        P.PlainText += u' ' + B.PlainText;
        continue;
      }
    }
    Out.push_back(B);
  }
  return Out;
}

// Some PDFs draw a bullet or number as a line of its own. It is held back and put in front of the
// next line, so "•" and "First point" become "• First point" and the list patterns can match. A
// marker is held for just one line: a second marker replaces it, and one at the end of the page is
// dropped.
std::vector<PdfLine> merge_orphan_markers(std::vector<PdfLine> Lines) {
  std::vector<PdfLine> Out;
  Out.reserve(Lines.size());
  std::optional<PdfLine> Pending;
  // The lines move across: a page's runs are never copied on their way.
  for (PdfLine& L : Lines) {
    if (regex::match_at_start(marker_only_pattern(), text::strip(L.Text()))) {
      Pending = std::move(L);
      continue;
    }
    PdfLine Copy = std::move(L);
    if (Pending && !Copy.Runs.empty()) {
      // The marker copies the following run to take over its font, size and weight, so the line's
      // look does not change. Text and position come from the marker's own line, which moves the
      // start of the line out to where the marker stood.
      PdfRun Marker = Copy.Runs.front();
      Marker.Text = text::strip(Pending->Text()) + u' ';
      Marker.X = Pending->X();
      Copy.Runs.insert(Copy.Runs.begin(), Marker);
    }
    Pending.reset();
    Out.push_back(std::move(Copy));
  }
  return Out;
}

// ---- contents rows and tables across pages

std::optional<Block> leader_block(const PdfLine& Line) {
  // Recognises a contents row: exactly two columns, the second opening with a run of one to four
  // digits, as in "Introduction" and "12". The second member of a column start is used as an index
  // into the line's runs.
  const auto Starts = Line.column_starts();
  if (Starts.size() != 2) return std::nullopt;
  const std::size_t TailIndex = Starts[1].second;
  const QString Number = text::strip(Line.Runs[TailIndex].Text);
  if (Number.isEmpty() || text::code_point_length(Number) > 4) return std::nullopt;
  for (const char32_t C : Number.toUcs4())
    if (!QChar::isDigit(C)) return std::nullopt;
  std::vector<Run> LeftRuns;
  bool Visible = false;
  for (std::size_t I = 0; I < Line.Runs.size(); ++I) {
    if (I == TailIndex) continue;
    if (!is_blank(Line.Runs[I].Text)) Visible = true;
    if (!Line.Runs[I].Text.isEmpty()) LeftRuns.push_back(pdf_run(Line.Runs[I]));
  }
  // Without visible text on the left this is just a number, such as a page number, and must go on
  // to the other tests.
  if (!Visible) return std::nullopt;
  const std::vector<Run> RightRuns{pdf_run(Line.Runs[TailIndex])};
  // Both cells are written against the look of the left text, because the block has one style and
  // the page number has to be expressed relative to it too.
  const Appearance Dominant = dominant_appearance(LeftRuns);
  Block B;
  B.Kind = QStringLiteral("table");
  B.TableStyle = QStringLiteral("leader");
  B.Style = css_for(Dominant);
  B.Rows = {QStringList{runs_to_html(LeftRuns, Dominant), runs_to_html(RightRuns, Dominant)}};
  B.PlainText = text::strip(Line.Text());
  return B;
}

// Joins neighbouring contents rows of one style into a single table. A row that begins a page is
// kept apart so its page break survives, hence this has to run after the walk has set
// PageBreakBefore.
std::vector<Block> merge_leader_rows(const std::vector<Block>& Blocks) {
  std::vector<Block> Merged;
  const auto IsLeader = [](const Block& B) { return B.Kind == QLatin1String("table") && B.TableStyle == QLatin1String("leader"); };
  for (const Block& B : Blocks) {
    if (!Merged.empty() && IsLeader(B) && IsLeader(Merged.back()) && Merged.back().Style == B.Style && !B.PageBreakBefore) {
      Block& P = Merged.back();
      P.Rows.insert(P.Rows.end(), B.Rows.begin(), B.Rows.end());
      P.PlainText += u'\n' + B.PlainText;
      continue;
    }
    Merged.push_back(B);
  }
  return Merged;
}

// Continues a table from the page before when both have the same style and the same column edges.
// A table over three pages is joined step by step, since the grown table is still the last block
// when the third page arrives. Contents rows have an empty ColumnKey and are left alone. The
// result tells the caller not to set a page break.
bool joined_across_page(std::vector<Block>& Blocks, std::size_t PageStart) {
  if (PageStart == 0 || PageStart >= Blocks.size()) return false;
  Block& Previous = Blocks[PageStart - 1];
  const Block& First = Blocks[PageStart];
  if (Previous.Kind != QLatin1String("table") || First.Kind != QLatin1String("table")) return false;
  if (Previous.TableStyle != First.TableStyle) return false;
  if (Previous.ColumnKey.isEmpty() || Previous.ColumnKey != First.ColumnKey) return false;
  // The rows are copied before the erase, because First refers to the very block that is erased.
  Previous.Rows.insert(Previous.Rows.end(), First.Rows.begin(), First.Rows.end());
  Blocks.erase(Blocks.begin() + std::ptrdiff_t(PageStart));
  return true;
}

// ---- pictures, rules and tables

std::vector<std::vector<PdfImage>> image_rows(const std::vector<PdfImage>& Images) {
  // Groups pictures that stand side by side. They are taken from the top down, and each joins the
  // first row it overlaps enough in height, or starts a new one.
  std::vector<PdfImage> Ordered = Images;
  std::stable_sort(Ordered.begin(), Ordered.end(), [](const PdfImage& A, const PdfImage& B) {
    if (A.Top() != B.Top()) return A.Top() > B.Top();
    return A.X < B.X;
  });
  std::vector<std::vector<PdfImage>> Rows;
  for (const PdfImage& P : Ordered) {
    bool Joined = false;
    for (auto& Row : Rows) {
      // The band is the strip that the pictures of the row have in common: the lowest top and the
      // highest bottom. Measuring against it keeps a staircase of pictures from being chained into
      // one row. With a band from 700 down to 600, a picture from 660 to 560 overlaps by 60;
      // divided by the shorter height of 100, that is 0.6.
      double BandTop = Row[0].Top(), BandBottom = Row[0].Y, Smallest = Row[0].Height;
      for (const PdfImage& M : Row)
        BandTop = std::min(BandTop, M.Top()), BandBottom = std::max(BandBottom, M.Y), Smallest = std::min(Smallest, M.Height);
      const double Overlap = std::min(BandTop, P.Top()) - std::max(BandBottom, P.Y);
      const double Shorter = std::min(P.Height, Smallest);
      if (Shorter != 0.0 && Overlap / Shorter >= IMAGE_ROW_OVERLAP) {
        Row.push_back(P);
        Joined = true;
        break;
      }
    }
    if (!Joined) Rows.push_back({P});
  }
  // Pictures joined the row by height, so a taller one on the right may have come first. This puts
  // them back in reading order.
  for (auto& Row : Rows)
    std::stable_sort(Row.begin(), Row.end(), [](const PdfImage& A, const PdfImage& B) { return A.X < B.X; });
  return Rows;
}

namespace {
// Converts points, 72 to the inch, to pixels at 96 to the inch: 36 points give 48 pixels.
int px(double Points) { return int(numbers::round_half_even(Points / 72.0 * 96.0)); }
}  // namespace

// Builds one block for a row of pictures. Images and ImageSizes grow together and share an index,
// and the single-picture fields repeat the values of the first one. An empty row leaves them
// unset.
Block pdf_image_block(const std::vector<PdfImage>& Row) {
  Block B;
  B.Kind = QStringLiteral("image");
  double RowTop = 0.0;
  for (std::size_t I = 0; I < Row.size(); ++I) RowTop = I == 0 ? Row[I].Top() : std::max(RowTop, Row[I].Top());
  for (const PdfImage& P : Row) {
    int Width = px(P.Width);
    if (Width == 0) Width = DEFAULT_IMAGE_WIDTH_PX;
    Width = std::max(24, std::min(Width, MAX_IMAGE_WIDTH_PX));
    B.Images.emplace_back(P.DataUri, Width);
    // The height follows from the limited width, so a picture that was scaled down keeps its
    // proportions: 144 by 72 points at 192 pixels wide gives 192 * 0.5 = 96. Without a width there
    // is no ratio to take, and 0.66 stands in.
    const double Ratio = P.Width == 0.0 ? 0.66 : P.Height / P.Width;
    const int Height = std::max(24, int(numbers::round_half_even(Width * Ratio)));
    // How far the picture hangs below the highest top in the row. One that starts 12 points lower
    // gets 16 pixels, which keeps uneven pictures in place.
    const int Drop = std::max(0, px(RowTop - P.Top()));
    B.ImageSizes.emplace_back(Width, Height, Drop);
  }
  if (!Row.empty()) {
    B.ImageUri = Row.front().DataUri;
    B.ImageWidthPx = B.Images.front().second;
    B.ImageHeightPx = std::get<1>(B.ImageSizes.front());
  }
  return B;
}

Block pdf_rule_block(const PdfRule& Rule, const PdfPageLayout& Page) {
  Block B;
  B.Kind = QStringLiteral("rule");
  // Takes the right margin to be as wide as the left. On a page of 612 with a margin of 72 the
  // text is 468 wide, so a rule of 234 gets 50 percent. When the width is unknown or nothing is
  // left between the margins, the rule gets 100 percent.
  const double TextWidth = Page.Width == 0.0 ? 0.0 : Page.Width - 2.0 * page_left_margin(Page);
  B.RuleWidthPercent = TextWidth > 0.0 ? Rule.Width() / TextWidth * 100.0 : 100.0;
  B.RuleThicknessPx = std::max(2, px(Rule.Thickness));
  B.RuleColor = Rule.Color.isEmpty() ? QStringLiteral("#000000") : Rule.Color;
  return B;
}

// Turns a detected table into a block. A cell holds whole lines, whose runs are joined into one
// piece of HTML with that cell's own dominant look as the base.
Block pdf_table_block(const PdfTable& Table) {
  Block B;
  B.Kind = QStringLiteral("table");
  for (const PdfTable::Row& Row : Table.Rows) {
    QStringList Cells;
    for (const PdfTable::Cell& Cell : Row) {
      std::vector<Run> Runs;
      for (std::size_t I = 0; I < Cell.size(); ++I) {
        // The line break inside a cell becomes a space, unless the text already ends in one, so
        // the last word of one line does not stick to the first word of the next.
        if (I > 0 && !Runs.empty() && !Runs.back().Text.endsWith(u' ')) Runs.back().Text += u' ';
        for (Run& R : pdf_runs(Cell[I])) Runs.push_back(std::move(R));
      }
      Cells.append(runs_to_html(Runs, dominant_appearance(Runs)));
    }
    B.Rows.push_back(Cells);
  }
  QStringList Key;
  // Edges are written in whole points, so small differences between pages do not matter when
  // joined_across_page compares the keys. Edges at 72.2, 200.1 and 540.3 give "72|200|540".
  for (const double E : Table.ColumnEdges) Key.append(numbers::format_fixed(E, 0));
  B.ColumnKey = Key.join(u'|');
  std::vector<double> Widths;
  for (std::size_t I = 1; I < Table.ColumnEdges.size(); ++I) Widths.push_back(Table.ColumnEdges[I] - Table.ColumnEdges[I - 1]);
  double Sum = 0.0;
  for (const double W : Widths) Sum += W;
  // One edge encloses no column, and a sum of 0 could not be divided into shares. In both cases
  // the column widths stay empty.
  if (Table.ColumnEdges.size() >= 2 && Sum > 0.0) B.ColumnWidths = percentages(Widths);
  B.HasHeaderRow = Table.HasHeaderRow;
  B.ColumnAligns = Table.ColumnAligns;
  return B;
}

// Tells whether the table already holds this line, so the walk does not write its text a second
// time. Only the start of the line is tested sideways: one that begins in the table and runs past
// its right edge still counts as inside.
bool line_inside_table(const PdfLine& Line, const PdfTable& Table) {
  if (Table.ColumnEdges.empty()) return false;
  // Y is the baseline, so the middle of the letters is estimated a third of the size above it:
  // 503.5 for 10 point text at 500. Testing the baseline itself would lose lines that sit close to
  // a border.
  const double X = Line.X(), Centre = Line.Y + 0.35 * Line.PointSize();
  return Table.ColumnEdges.front() - 2.0 <= X && X <= Table.ColumnEdges.back() && Table.Bottom - 2.0 <= Centre &&
         Centre <= Table.Top + 2.0;
}

// ---- running header and footer

bool is_near_white(const QString& Color) {
  // Each of the three channels must reach 240, so F5F5F5 is near white and FFFFEE is not, since EE
  // is 238. A colour that is not six hex digits counts as visible, and so does an empty one, which
  // pdf_rule_block draws in black.
  const QRegularExpressionMatch M = regex::fullmatch(near_white_pattern(), text::strip(Color));
  if (!M.hasMatch()) return false;
  const QString Hex = M.captured(1);
  for (int I = 0; I < 3; ++I)
    if (Hex.mid(I * 2, 2).toInt(nullptr, 16) < 240) return false;
  return true;
}

// Picks the lines that could be a running header or footer: the two highest and two lowest visible
// ones, plus those within the edge strips. The returned pointers lead into Page.Lines and hold
// until that list is changed.
std::pair<std::vector<const PdfLine*>, std::vector<const PdfLine*>> page_edge_lines(const PdfPageLayout& Page) {
  std::vector<const PdfLine*> Ordered;
  for (const PdfLine& L : Page.Lines)
    if (!L.IsBlank()) Ordered.push_back(&L);
  std::stable_sort(Ordered.begin(), Ordered.end(), [](const PdfLine* A, const PdfLine* B) { return A->Y > B->Y; });
  if (Ordered.empty()) return {};
  const double Height = Page.Height == 0.0 ? 842.0 : Page.Height;
  const double Edge = Height * RUNNING_LINE_EDGE_SHARE;
  std::vector<const PdfLine*> Top, Bottom;
  // Keeps a line from landing in both lists, with the top going first. On a page of three lines
  // two are top and one is bottom; a single line is top.
  std::unordered_set<const PdfLine*> Taken;
  for (std::size_t I = 0; I < Ordered.size(); ++I)
    if (I < 2 || Ordered[I]->Y >= Height - Edge) Top.push_back(Ordered[I]), Taken.insert(Ordered[I]);
  const std::size_t First = Ordered.size() >= 2 ? Ordered.size() - 2 : 0;
  for (std::size_t I = First; I < Ordered.size(); ++I)
    if (!Taken.count(Ordered[I])) Bottom.push_back(Ordered[I]), Taken.insert(Ordered[I]);
  for (const PdfLine* L : Ordered)
    if (L->Y <= Edge && !Taken.count(L)) Bottom.push_back(L), Taken.insert(L);
  return {Top, Bottom};
}

// Builds one text out of lines that differ in their numbers. "Offer 2024 - 3" and "Offer 2024 - 4"
// give "Offer 2024 - {page}": the first number is the same throughout and stays, the second varies
// and becomes the token. The list must not be empty, as its first line serves as the pattern.
QString page_token_template(const std::vector<const PdfLine*>& Lines) {
  QStringList Texts;
  for (const PdfLine* L : Lines) Texts.append(text::strip(L->Text()));
  const QString& Reference = Texts.front();
  std::vector<std::vector<QRegularExpressionMatch>> Numbers;
  // Only places that every line has are compared. Lines grouped under one key can still differ in
  // their count of numbers, because a "#" in the text looks the same in the key as a replaced
  // number.
  std::size_t Fewest = SIZE_MAX;
  for (const QString& T : Texts) {
    std::vector<QRegularExpressionMatch> Runs;
    auto It = digits_pattern().globalMatch(T);
    while (It.hasNext()) Runs.push_back(It.next());
    Fewest = std::min(Fewest, Runs.size());
    Numbers.push_back(std::move(Runs));
  }
  std::set<std::size_t> Varying;
  for (std::size_t P = 0; P < Fewest; ++P)
    for (const auto& Runs : Numbers)
      if (Runs[P].captured(0) != Numbers[0][P].captured(0)) Varying.insert(P);
  QString Template;
  qsizetype At = 0;
  for (std::size_t P = 0; P < Numbers[0].size(); ++P) {
    const QRegularExpressionMatch& M = Numbers[0][P];
    Template += Reference.mid(At, M.capturedStart(0) - At);
    Template += Varying.count(P) ? QStringLiteral("{page}") : M.captured(0);
    At = M.capturedEnd(0);
  }
  Template += Reference.mid(At);
  const PdfLine& FirstLine = *Lines.front();
  const auto Starts = FirstLine.column_starts();
  // A first line with two columns gets a tab between its left and right parts, provided the right
  // text is found unchanged in the template. "Offer 7" with "Confidential" at the right gives
  // "Offer {page}", a tab and "Confidential". A match at position 0 would leave no left part, so
  // it is ignored.
  if (Starts.size() == 2) {
    const QString Right = text::strip(FirstLine.Runs[Starts[1].second].Text);
    const qsizetype Found = Right.isEmpty() ? -1 : Template.indexOf(Right);
    if (Found > 0) return text::strip(Template.left(Found)) + u'\t' + text::strip(Template.mid(Found));
  }
  return text::strip(Template);
}

namespace {

using Groups = std::vector<std::pair<QString, std::vector<const PdfLine*>>>;

// Numbers are blanked so that "Page 3 of 12" and "Page 4 of 12" both give "Page # of #" and count
// as one repeated line.
QString group_key(const PdfLine& L) { return regex::replace(digits_pattern(), text::strip(L.Text()), QStringLiteral("#")); }

// Finds the groups that repeat often enough, and returns their joined text together with the lines
// they consist of, so the caller can remove them. A key made up of slashes, bars and spaces is
// skipped, whereas a lone page number has the key "#" and passes.
std::pair<QString, std::vector<const PdfLine*>> running_template(const Groups& G, int Threshold) {
  std::vector<const std::pair<QString, std::vector<const PdfLine*>>*> Running;
  for (const auto& Entry : G) {
    const bool Meaningful = std::any_of(Entry.first.begin(), Entry.first.end(),
                                        [](QChar C) { return C != u'/' && C != u'|' && C != u' '; });
    if (int(Entry.second.size()) >= Threshold && Meaningful) Running.push_back(&Entry);
  }
  if (Running.empty()) return {};
  // Groups are in the order they were first met. Sorting by the height of their first line makes a
  // header of two lines read from top to bottom.
  std::stable_sort(Running.begin(), Running.end(),
                   [](const auto* A, const auto* B) { return A->second.front()->Y > B->second.front()->Y; });
  QStringList Templates;
  std::vector<const PdfLine*> Used;
  for (const auto* Entry : Running) {
    Used.insert(Used.end(), Entry->second.begin(), Entry->second.end());
    const QString T = page_token_template(Entry->second);
    if (!T.isEmpty()) Templates.append(T);
  }
  return {text::strip(Templates.join(QStringLiteral("  "))), Used};
}

// The search is linear to keep the groups in order of first appearance. That also makes the first
// line of a group the one from the earliest page, which running_template sorts by.
void add_to_group(Groups& G, const PdfLine* L) {
  const QString Key = group_key(*L);
  auto It = std::find_if(G.begin(), G.end(), [&](const auto& E) { return E.first == Key; });
  if (It == G.end()) G.push_back({Key, {L}});
  else It->second.push_back(L);
}

}  // namespace

// Removes rules that repeat in the same place. Positions are rounded to steps of 3 points in
// height and 6 sideways to absorb small shifts: heights of 60.2 and 60.9 both give step 20. Both
// passes must use the same key.
void drop_running_rules(std::vector<PdfPageLayout>& Pages, int Threshold) {
  const auto KeyOf = [](const PdfRule& R) {
    return std::make_tuple(numbers::round_half_even(R.Y / 3.0), numbers::round_half_even(R.X0 / 6.0),
                           numbers::round_half_even(R.X1 / 6.0));
  };
  std::map<std::tuple<double, double, double>, int> Counts;
  for (const PdfPageLayout& P : Pages)
    for (const PdfRule& R : P.Rules) ++Counts[KeyOf(R)];
  const bool Any = std::any_of(Counts.begin(), Counts.end(), [&](const auto& E) { return E.second >= Threshold; });
  if (!Any) return;
  for (PdfPageLayout& P : Pages) {
    std::vector<PdfRule> Kept;
    for (const PdfRule& R : P.Rules)
      if (Counts[KeyOf(R)] < Threshold) Kept.push_back(R);
    P.Rules = std::move(Kept);
  }
}

// Takes the repeated edge lines out of the pages and returns them as header and footer text.
// Groups, templates and positions are read through pointers into the pages, so that work has to be
// finished before lines are moved. Documents with fewer than RUNNING_LINE_MIN_PAGES pages are left
// untouched.
PageFurniture extract_running_lines(std::vector<PdfPageLayout>& Pages) {
  if (int(Pages.size()) < RUNNING_LINE_MIN_PAGES) return {};
  Groups TopGroups, BottomGroups;
  std::unordered_set<const PdfLine*> EdgeLines;
  for (const PdfPageLayout& P : Pages) {
    const auto [Top, Bottom] = page_edge_lines(P);
    for (const PdfLine* L : Top) EdgeLines.insert(L), add_to_group(TopGroups, L);
    for (const PdfLine* L : Bottom) EdgeLines.insert(L), add_to_group(BottomGroups, L);
  }
  // The share of pages is rounded down, and the minimum then keeps a short document from calling a
  // line repeated after one or two appearances.
  const int Threshold = std::max(RUNNING_LINE_MIN_PAGES, int(double(Pages.size()) * RUNNING_LINE_PAGE_SHARE));
  const auto [HeaderText, HeaderLines] = running_template(TopGroups, Threshold);
  const auto [FooterText, FooterLines] = running_template(BottomGroups, Threshold);
  drop_running_rules(Pages, Threshold);
  PageFurniture F;
  // The header reaches up to the highest baseline plus the text size, the footer down to the
  // lowest baseline. pdf_margins turns both into distances from the page edge.
  for (const PdfLine* L : HeaderLines) F.HeaderTopPt = std::max(F.HeaderTopPt, L->Y + L->PointSize());
  // The first footer line sets the value outright. A minimum that started from an unset 0 would
  // stay at 0.
  for (std::size_t I = 0; I < FooterLines.size(); ++I)
    F.FooterBottomPt = I == 0 ? FooterLines[I]->Y : std::min(F.FooterBottomPt, FooterLines[I]->Y);
  std::unordered_set<const PdfLine*> Repeated(HeaderLines.begin(), HeaderLines.end());
  Repeated.insert(FooterLines.begin(), FooterLines.end());
  for (PdfPageLayout& P : Pages) {
    // The lines that go are found first, by their place; the kept ones then move up in order, so
    // no line's runs are copied. Nothing holds a pointer to a line past this point.
    std::vector<char> Drops(P.Lines.size(), 0);
    for (std::size_t I = 0; I < P.Lines.size(); ++I) {
      const PdfLine& L = P.Lines[I];
      // Besides the repeated lines, a page number at the edge goes even when its form is too rare
      // to form a group. The test is limited to edge lines, so a figure such as "2024" standing
      // alone in the body is kept.
      Drops[I] = Repeated.count(&L) ||
                 (EdgeLines.count(&L) && regex::match_at_start(page_number_line_pattern(), text::strip(L.Text())));
    }
    std::size_t Kept = 0;
    for (std::size_t I = 0; I < P.Lines.size(); ++I) {
      if (Drops[I]) continue;
      if (Kept != I) P.Lines[Kept] = std::move(P.Lines[I]);
      ++Kept;
    }
    P.Lines.erase(P.Lines.begin() + std::ptrdiff_t(Kept), P.Lines.end());
  }
  if (HeaderText.isEmpty() && FooterText.isEmpty()) return {};
  F.HeaderText = HeaderText;
  F.FooterText = FooterText;
  F.ShowPageNumbers = false;
  return F;
}

// ---- margins

std::optional<double> sane_margin(double Value) {
  // Values outside 0.5 to 6 cm are more likely a misread line than a margin, and give no value
  // rather than a clipped one.
  if (Value < 0.5 || Value > 6.0) return std::nullopt;
  return numbers::round_half_even(Value, 2);
}

// Takes the most frequent line start as the left margin, not the leftmost, so a few outdented
// lines do not decide it. Starts are rounded to whole points to be countable, and a tie keeps the
// one met first. A start at 72 points gives 2.54 cm.
std::optional<PdfMargins> pdf_margins(const std::vector<PdfPageLayout>& Pages, const PageFurniture& Furniture) {
  std::vector<std::pair<double, int>> Counts;
  for (const PdfPageLayout& P : Pages)
    for (const PdfLine& L : P.Lines) {
      if (L.IsBlank()) continue;
      const double X = numbers::round_half_even(L.X());
      auto It = std::find_if(Counts.begin(), Counts.end(), [&](const auto& E) { return E.first == X; });
      if (It == Counts.end()) Counts.emplace_back(X, 1);
      else ++It->second;
    }
  if (Counts.empty()) return std::nullopt;
  double Left = 0.0;
  int Best = 0;
  for (const auto& [X, N] : Counts)
    if (N > Best) Left = X, Best = N;
  const double LeftCm = numbers::round_half_even(Left / POINTS_PER_CM, 2);
  // An unlikely left margin discards the whole result, whereas the top and bottom ones below can
  // be missing on their own.
  if (LeftCm < 0.5 || LeftCm > 6.0) return std::nullopt;
  double Height = 0.0;
  for (const PdfPageLayout& P : Pages)
    if (P.Height != 0.0) {
      Height = P.Height;
      break;
    }
  PdfMargins M;
  // The right edge of ragged text says little about the margin, so the left value is used for both
  // sides.
  M.MarginLeftCm = M.MarginRightCm = LeftCm;
  // Heights run upwards from the bottom of the page, so the top margin is the page height less the
  // header's top. With a height of 842 and a top at 806, the 36 points left over are 1.27 cm.
  if (Height != 0.0 && Furniture.HeaderTopPt != 0.0) M.MarginTopCm = sane_margin((Height - Furniture.HeaderTopPt) / POINTS_PER_CM);
  if (Furniture.FooterBottomPt != 0.0) M.MarginBottomCm = sane_margin(Furniture.FooterBottomPt / POINTS_PER_CM);
  return M;
}

// ---- the page walk

namespace {

// One item on the page, whatever its kind. Type tells which payload is set. Tables, lines and
// rules are pointed to and must stay where they are while the list is in use; picture rows are
// held by value because the list they come from lasts just for one loop.
struct Element {
  double Position = 0.0;
  enum Kind { Table, Line, Images, Rule } Type = Line;
  const PdfTable* TablePayload = nullptr;
  const PdfLine* LinePayload = nullptr;
  std::vector<PdfImage> ImagesPayload;
  const PdfRule* RulePayload = nullptr;
};

// Returns top and bottom, with larger numbers higher on the page. A line reaches from its baseline
// up by its text size, and a rule has no height. A picture row must hold at least one picture.
std::pair<double, double> element_extent(const Element& E) {
  switch (E.Type) {
    case Element::Table: return {E.TablePayload->Top, E.TablePayload->Bottom};
    case Element::Images: {
      double Top = E.ImagesPayload.front().Top(), Bottom = E.ImagesPayload.front().Y;
      for (const PdfImage& I : E.ImagesPayload) Top = std::max(Top, I.Top()), Bottom = std::min(Bottom, I.Y);
      return {Top, Bottom};
    }
    case Element::Rule: return {E.RulePayload->Y, E.RulePayload->Y};
    case Element::Line: break;
  }
  return {E.LinePayload->Y + E.LinePayload->PointSize(), E.LinePayload->Y};
}

using Pending = std::optional<std::pair<std::size_t, double>>;

// The gap is noted with the index of the block it belongs above, which often does not exist yet
// because its lines are still being gathered. Until then the note is handed back unchanged. A gap
// of 40 noted at 5 blocks waits until the sixth block is pushed and then sets its SpaceBeforePt.
Pending apply_gap(std::vector<Block>& Blocks, const Pending& P) {
  if (!P) return std::nullopt;
  if (Blocks.size() <= P->first) return P;
  Block& B = Blocks[P->first];
  B.SpaceBeforePt = std::max(B.SpaceBeforePt, numbers::round_half_even(P->second, 1));
  return std::nullopt;
}

// Decides what one line becomes and returns the new state of the open paragraph, which the caller
// must store. Contents rows, headings and list items close the open paragraph first, so blocks
// stay in reading order.
std::vector<PdfLine> consume_line(std::vector<Block>& Blocks, std::vector<PdfLine>& Paragraph, const PdfLine& Line,
                                  double BodySize, const std::map<double, int>& HeadingLevels, double MedianLength,
                                  const PdfPageLayout& Page) {
  const QString Text = text::strip(clean_text(Line.Text()));
  // A line without text does not end the paragraph; the lines around it still flow together.
  if (Text.isEmpty()) return std::move(Paragraph);
  if (auto Leader = leader_block(Line)) {
    flush_paragraph(Blocks, Paragraph, &Page);
    Blocks.push_back(std::move(*Leader));
    return {};
  }
  const bool Bullet = regex::match(bullet_line_pattern(), Text).hasMatch();
  const bool Numbered = regex::match(numbered_line_pattern(), Text).hasMatch();
  // Headings are tested before list items, because "1. Introduction" fits both. A numbered line
  // becomes a list item only when the heading test refuses it.
  std::optional<int> Level = pdf_heading_level(Line, Text, BodySize, HeadingLevels);
  if (!Level) Level = heading_continuation_level(Blocks, Paragraph, Line, Text);
  if (Level) {
    flush_paragraph(Blocks, Paragraph, &Page);
    Blocks.push_back(text_block(QStringLiteral("heading"), pdf_runs(Line), *Level, pdf_alignment(Line, Page)));
    return {};
  }
  if (Bullet || Numbered) {
    flush_paragraph(Blocks, Paragraph, &Page);
    Blocks.push_back(text_block(Numbered && !Bullet ? QStringLiteral("number") : QStringLiteral("bullet"),
                                strip_list_marker(pdf_runs(Line))));
    return {};
  }
  const bool Columns = Line.column_starts().size() > 1;
  if (!Paragraph.empty()) {
    const PdfLine& Last = Paragraph.back();
    // A change of weight, a size difference above 0.6 points or a line with columns starts a new
    // paragraph. Text of 10 and 10.5 points still flows together, 10 and 11 does not.
    if (Last.IsAllBold() != Line.IsAllBold() || std::abs(Last.PointSize() - Line.PointSize()) > 0.6 || Columns)
      Paragraph = flush_paragraph(Blocks, Paragraph, &Page);
  }
  Paragraph.push_back(Line);
  // A line clearly shorter than the page's median is taken as the last one of its paragraph. With
  // a median of 0 nothing counts as short. A line with columns is closed at once, so it stands
  // alone.
  if (double(text::code_point_length(Text)) < SHORT_LINE_RATIO * MedianLength || Columns)
    return flush_paragraph(Blocks, Paragraph, &Page);
  return std::move(Paragraph);
}

}  // namespace

std::vector<Block> pages_to_blocks(std::vector<PdfPageLayout>& Pages) {
  const MarginMemoScope Memo;
  // Body size and heading levels are measured over the whole document before the walk, so the same
  // size has the same level on each page. The running lines must already be gone, or they would be
  // counted here.
  const double BodySize = body_point_size(Pages);
  const std::map<double, int> HeadingLevels = heading_size_levels(Pages, BodySize);
  std::vector<Block> Blocks;
  std::vector<PdfLine> Paragraph;
  for (std::size_t Ordinal = 0; Ordinal < Pages.size(); ++Ordinal) {
    background::throw_if_cancel_requested();
    PdfPageLayout& Page = Pages[Ordinal];
    // Tables are detected on the lines as they were read. The markers are joined next, before
    // pointers to the lines are taken, because that step replaces the page's whole line list.
    const std::vector<PdfTable> Tables = plr::detect_tables(Page);
    Page.Lines = merge_orphan_markers(std::move(Page.Lines));
    std::vector<Element> Elements;
    for (const PdfTable& T : Tables) Elements.push_back(Element{T.Top, Element::Table, &T, nullptr, {}, nullptr});
    std::vector<const PdfLine*> FreeLines;
    for (const PdfLine& L : Page.Lines) {
      if (std::any_of(Tables.begin(), Tables.end(), [&](const PdfTable& T) { return line_inside_table(L, T); })) continue;
      Elements.push_back(Element{L.Y, Element::Line, nullptr, &L, {}, nullptr});
      FreeLines.push_back(&L);
    }
    for (std::vector<PdfImage>& Row : image_rows(Page.Images)) {
      // The row is placed by the highest middle among its pictures. It is worked out before the
      // row is moved into its element.
      double Centre = Row.front().Y + Row.front().Height / 2.0;
      for (const PdfImage& I : Row) Centre = std::max(Centre, I.Y + I.Height / 2.0);
      Elements.push_back(Element{Centre, Element::Images, nullptr, nullptr, std::move(Row), nullptr});
    }
    for (const PdfRule& R : Page.Rules) {
      // Rules within the height of a table, give or take the slack, are its borders and already
      // shown by the table. Near-white rules cannot be seen on the page and are left out too.
      const bool TableBorder = std::any_of(Tables.begin(), Tables.end(), [&](const PdfTable& T) {
        return T.Bottom - RULE_TABLE_SLACK_PT <= R.Y && R.Y <= T.Top + RULE_TABLE_SLACK_PT;
      });
      if (TableBorder || is_near_white(R.Color)) continue;
      Elements.push_back(Element{R.Y, Element::Rule, nullptr, nullptr, {}, &R});
    }
    // Larger positions are higher on the page, so descending order is reading order. At equal
    // positions the stable sort keeps the order of insertion: tables, lines, pictures, rules.
    std::stable_sort(Elements.begin(), Elements.end(), [](const Element& A, const Element& B) { return A.Position > B.Position; });
    const std::size_t PageStart = Blocks.size();
    // Based on the lines outside tables, since short cell texts would pull the median down and
    // make ordinary lines look long.
    const double MedianLength = median_line_length(FreeLines);
    std::optional<double> PreviousBottom;
    Pending Gap;
    for (const Element& E : Elements) {
      const auto [Top, Bottom] = element_extent(E);
      // The order of the three steps matters. The flush may create the block that an earlier gap
      // is waiting for, that gap is then applied, and only then is the new one noted with the
      // index of the block to come.
      if (PreviousBottom && *PreviousBottom - Top > LARGE_GAP_PT) {
        Paragraph = flush_paragraph(Blocks, Paragraph, &Page);
        Gap = apply_gap(Blocks, Gap);
        Gap = std::make_pair(Blocks.size(), *PreviousBottom - Top);
      }
      // Keeps the lowest point reached so far. When a short element stands beside a taller one,
      // its higher bottom must not make the space below look larger than it is.
      PreviousBottom = PreviousBottom ? std::min(*PreviousBottom, Bottom) : Bottom;
      switch (E.Type) {
        case Element::Table:
          Paragraph = flush_paragraph(Blocks, Paragraph, &Page);
          Blocks.push_back(pdf_table_block(*E.TablePayload));
          break;
        case Element::Images:
          Paragraph = flush_paragraph(Blocks, Paragraph, &Page);
          Blocks.push_back(pdf_image_block(E.ImagesPayload));
          break;
        case Element::Rule:
          Paragraph = flush_paragraph(Blocks, Paragraph, &Page);
          Blocks.push_back(pdf_rule_block(*E.RulePayload, Page));
          break;
        case Element::Line:
          Paragraph = consume_line(Blocks, Paragraph, *E.LinePayload, BodySize, HeadingLevels, MedianLength, Page);
          break;
      }
      Gap = apply_gap(Blocks, Gap);
    }
    // Paragraphs do not run across pages: what is open is closed here, which may also create the
    // block the last gap was waiting for.
    Paragraph = flush_paragraph(Blocks, Paragraph, &Page);
    apply_gap(Blocks, Gap);
    // Pages are numbered from 1. This comes before the join below, which may remove the page's
    // first block and shift the rest.
    for (std::size_t I = PageStart; I < Blocks.size(); ++I) Blocks[I].SourcePage = int(Ordinal) + 1;
    // The first block of a later page starts a new page, unless it was a table that went into the
    // one before. A page without blocks leaves no break.
    if (Ordinal > 0 && Blocks.size() > PageStart && !joined_across_page(Blocks, PageStart))
      Blocks[PageStart].PageBreakBefore = true;
  }
  // Both merges need the finished list, since they compare neighbours across pages and the
  // contents rows depend on the page breaks just set.
  return merge_leader_rows(merge_wrapped_headings(Blocks));
}

// ---- form fields

std::vector<FormField> pdf_form_fields(const QString& FilePath) {
  // A missing entry falls back to its default, so an incomplete record still gives a field: empty
  // texts, a MaxLength of 0 and the kind "text".
  std::vector<FormField> Fields;
  for (const auto& Record : pdf_document::read_pdf_form_fields(FilePath)) {
    FormField F;
    F.Name = QString::fromStdString(Record.value("Name", std::string()));
    F.Label = QString::fromStdString(Record.value("Label", std::string()));
    F.Value = QString::fromStdString(Record.value("Value", std::string()));
    F.Placeholder = QString::fromStdString(Record.value("Placeholder", std::string()));
    F.MaxLength = Record.value("MaxLength", 0);
    F.Kind = QString::fromStdString(Record.value("Kind", std::string("text")));
    F.Source = QStringLiteral("pdf");
    Fields.push_back(std::move(F));
  }
  return Fields;
}

}  // namespace qz::proposal_import::detail

namespace qz {

// The cheap refusals come first, then the rebuilding, then the fonts. Steps that read the pages
// must stand before the layout is released near the end.
ImportedProposal PdfProposalImporter::load() {
  using namespace proposal_import;
  using namespace proposal_import::detail;
  const QString Path = QString::fromStdString(FilePath.string());
  pdf_layout_reader::LayoutResult Layout;
  try {
    // A document without a line of text is refused below: its pictures are never read. One past
    // the word limit is refused at the page that passes it, the pages after it never read.
    Layout = pdf_layout_reader::read_pdf_layout(Path, pdf_layout_reader::MAX_TOTAL_IMAGE_BYTES,
                                                std::numeric_limits<int>::max(), pdf_layout_reader::TextlessPictures::Skip,
                                                size_limit().Words);
  } catch (const PdfLayoutError& E) {
    // The reader's message serves as a code here: "encrypted" has to match exactly to get the
    // advice about the password. The original error stays nested in the new one in both cases.
    if (E.message() == QLatin1String("encrypted"))
      std::throw_with_nested(ProposalImportError(
          QStringLiteral("That PDF is password-protected. Open it, save an unprotected copy, and import that.")));
    std::throw_with_nested(ProposalImportError(QStringLiteral("This PDF could not be read (") + E.message() + QStringLiteral(").")));
  }
  std::vector<PdfPageLayout>& Pages = Layout.Pages;
  const QString FileName = QFileInfo(Path).fileName();
  if (Layout.IsPastWordLimit)
    throw ImportTooLargeError(FileName, import_size::Reached{Layout.Words, 0, 0, int(Pages.size()), Layout.PageCount},
                              size_limit());
  // This is also true for a document without pages, which gets the same message.
  if (std::all_of(Pages.begin(), Pages.end(), [](const PdfPageLayout& P) { return P.Lines.empty(); }))
    throw ProposalImportError(QStringLiteral(
        "No text could be read from that PDF. Scanned PDFs are images of text, so they have to be OCR'd before they can "
        "be imported."));
  // The samples are taken before the running lines leave the pages; they are kept only for the
  // faces that are saved below.
  std::vector<std::pair<QString, QString>> Samples =
      Layout.Fonts.empty() ? std::vector<std::pair<QString, QString>>{} : font_character_samples(Pages);
  const PageFurniture Furniture = extract_running_lines(Pages);
  std::vector<Block> Blocks = pages_to_blocks(Pages);
  drop_leading_empty(Blocks);
  // Paragraphs exist only once the lines are joined: counted before the faces are saved and the
  // HTML is written, which is the import's largest moment.
  if (const ParagraphCount Counted = count_paragraphs(Blocks);
      Counted.WithText > size_limit().Paragraphs || Counted.All > size_limit().AllParagraphs)
    throw ImportTooLargeError(
        FileName, import_size::Reached{Layout.Words, Counted.WithText, Counted.All, int(Pages.size()), Layout.PageCount},
        size_limit());
  std::vector<std::pair<QString, QString>> EmbeddedFonts;
  try {
    imported_fonts::FontPrograms Programs;
    for (auto& [Key, Program] : Layout.Fonts) Programs.emplace_back(Key, imported_fonts::FontProgram{Program.first, Program.second});
    for (const auto& [Name, Saved] : imported_fonts::save_font_programs(Programs)) {
      // The key is normalised the same way as in font_character_samples, so a face and its sample
      // can be matched. When two names give one key, the later family replaces the earlier.
      const QString FaceKey = imported_fonts::normalize_font_key(Name);
      const QString Family = clean_font_name(std::get<0>(pdf_layout_reader::font_family_and_style(Name)));
      auto It = std::find_if(EmbeddedFonts.begin(), EmbeddedFonts.end(), [&](const auto& E) { return E.first == FaceKey; });
      if (It == EmbeddedFonts.end()) EmbeddedFonts.emplace_back(FaceKey, Family);
      else It->second = Family;
    }
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("PdfProposalImporter::load"));
    EmbeddedFonts.clear();  // the faces are an extra: the import goes on without them
  }
  // Samples belong to saved faces. When none were saved, or saving failed and the list was
  // cleared, they have no use.
  if (EmbeddedFonts.empty()) Samples.clear();
  QStringList Warnings = Layout.Warnings;
  Warnings.prepend(QStringLiteral(
      "A PDF has no headings of its own, so section headings were detected from the layout. Fonts, sizes, colours, "
      "pictures, tables and page breaks were kept as they are — check the Sections checklist and fix anything that was "
      "missed."));
  // The first heading in reading order becomes the title; without a heading it stays empty.
  QString Title;
  for (const Block& B : Blocks)
    if (B.Kind == QLatin1String("heading")) {
      Title = B.PlainText;
      break;
    }
  ResultFields Fields;
  copy_group<SourceFurniture>(Fields, Furniture);
  Fields.EmbeddedFontFamilies = EmbeddedFonts;
  Fields.EmbeddedFontSamples = Samples;
  // The margins still need the lines of the pages, and the header and footer positions found
  // earlier. Without a usable left margin the four fields keep their defaults.
  if (const auto Margins = pdf_margins(Pages, Furniture)) {
    Fields.MarginLeftCm = Margins->MarginLeftCm;
    Fields.MarginRightCm = Margins->MarginRightCm;
    Fields.MarginTopCm = Margins->MarginTopCm;
    Fields.MarginBottomCm = Margins->MarginBottomCm;
  }
  // The pages and the font programs have given all they hold: they go before the result is
  // written, which is the import's largest moment.
  Layout = {};
  // From here on Pages must not be read: it refers to the list inside the layout that was just
  // emptied. The blocks are handed over as well, which is why the title was copied out before.
  ImportedProposal Result = build_result(std::move(Blocks), Title, FilePath, Warnings, Fields);
  Result.FileKind = import_file_types::KIND_PDF.toString();
  Result.FormFields = pdf_form_fields(Path);
  Result.ReadablePath = Path;
  return Result;
}

}  // namespace qz
