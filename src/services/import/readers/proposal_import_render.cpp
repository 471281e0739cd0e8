// The block renderer, the run-level HTML shared by both importers, the import result and the
// heading-level rules that need no document.
#include "services/import/readers/proposal_import.h"

#include "models/proposal.h"
#include "services/document/proposal_sections.h"
#include "services/document/proposal_text_format.h"
#include "services/import/readers/rounded_size.h"
#include "utils/html.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <algorithm>
#include <cmath>

namespace qz::proposal_import {
namespace {

using proposal_text_format::HEADING_STYLE;
using proposal_text_format::LIST_ITEM_STYLE;
using proposal_text_format::LIST_STYLE;
using proposal_text_format::PARAGRAPH_STYLE;

// Group 1 is the number without its closing dot, which numbering_depth counts on: "2.3. Scope"
// gives "2.3". White space and some text have to follow, so a bare "3" is no match, and each part
// has at most two digits, so a line that opens with a year such as "2024 budget" is no match
// either.
const QRegularExpression& SECTION_NUMBER_PATTERN() {
  static const QRegularExpression Re = regex::make(regex::with_ws(QStringLiteral("^\\s*(\\d{1,2}(?:\\.\\d{1,2})*)\\.?\\s+(\\S.*)$")));
  return Re;
}

// Meant for table cells, whose rows hold HTML rather than plain text. The callers put a space in
// place of each tag, so that words parted only by a tag are not joined into one.
const QRegularExpression& TAG_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("<[^>]+>"));
  return Re;
}

// The number of code points Text holds once stripped, found without a stripped copy.
qsizetype stripped_code_points(const QString& Text) {
  const QStringView S(Text);
  qsizetype Begin = 0, End = S.size();
  while (Begin < End && text::is_space(S[Begin])) ++Begin;
  while (End > Begin && text::is_space(S[End - 1])) --End;
  qsizetype Count = 0;
  for (qsizetype I = Begin; I < End; ++Count)
    I += QChar::isHighSurrogate(S[I].unicode()) && I + 1 < End && QChar::isLowSurrogate(S[I + 1].unicode()) ? 2 : 1;
  return Count;
}

// Appends escape(Text) to Out without a copy of its own.
void append_escaped(QString& Out, const QString& Text) {
  for (const QChar Char : Text) {
    // Quotes stay as they are, which is enough for text between tags but not for an attribute
    // value.
    switch (Char.unicode()) {
      case u'&': Out += QLatin1String("&amp;"); break;
      case u'<': Out += QLatin1String("&lt;"); break;
      case u'>': Out += QLatin1String("&gt;"); break;
      default: Out += Char; break;
    }
  }
}

// Run::appearance() == A, without making the appearance.
bool has_appearance(const Run& R, const Appearance& A, double RoundedSize) {
  // RoundedSize has to be R.PointSize rounded as Run::appearance() rounds it. Only then does the
  // exact comparison of doubles hold, since equal sizes have gone through the same rounding.
  return RoundedSize == A.Size && R.Color == A.Color && (R.FontStack.isEmpty() ? R.FontFamily : R.FontStack) == A.Family;
}

QString align_attribute(const Block& B) {
  if (B.Align.isEmpty()) return {};
  return QStringLiteral(" align=\"") + B.Align + u'"';
}

// Writes a row of pictures as one centred paragraph. A block with an empty Images list is drawn
// from its single ImageUri and ImageWidthPx instead.
QString images_html(const Block& B) {
  // A copy, because the loop below fills in missing widths and the block itself is const.
  std::vector<std::pair<QString, int>> Pictures = B.Images;
  if (Pictures.empty()) Pictures.emplace_back(B.ImageUri, B.ImageWidthPx);
  long long Total = 0;
  for (auto& [Uri, Width] : Pictures) {
    if (Width == 0) Width = DEFAULT_IMAGE_WIDTH_PX;
    Total += Width;
  }
  // The whole row shrinks by one factor and is never enlarged: pictures that add up to twice the
  // limit are each written at half width, while a row that fits keeps its widths.
  const double Scale = Total != 0 ? std::min(1.0, double(MAX_IMAGE_ROW_WIDTH_PX) / double(Total)) : 1.0;
  QString Out = QStringLiteral("<p align=\"center\">");
  for (const auto& [Uri, Width] : Pictures) {
    // Cutting off the fraction keeps rounding from adding pixels to a scaled row. The lower bound
    // of 24 applies to unscaled pictures too, so one that is 10 wide is written as 24.
    const long long W = std::max<long long>(24, static_cast<long long>(std::trunc(double(Width) * Scale)));
    Out += QStringLiteral("<img src=\"") + Uri + QStringLiteral("\" width=\"") + QString::number(W) + QStringLiteral("\">");
  }
  return Out + QStringLiteral("</p>");
}

// Draws the rule as a table of one coloured cell. Thickness is at least 2 px and width is held to
// 5 to 100 percent, so a thickness of 0 still gives a visible line.
QString rule_html(const Block& B) {
  const int H = std::max(2, B.RuleThicknessPx);
  const double P = std::max(5.0, std::min(100.0, B.RuleWidthPercent));
  // The empty paragraph in the cell has a font size and line height below the rule's own height,
  // so that a line of normal text does not stretch the cell. A thickness of 10 gives 8, and 2
  // gives 1.6, rounded to 2.
  const long long F = std::max<long long>(1, numbers::round_to_int(double(H) / 1.25));
  const QString K = B.RuleColor.isEmpty() ? QStringLiteral("#000000") : B.RuleColor;
  return QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"") +
         QString::number(numbers::round_to_int(P)) + QStringLiteral("%\"><tr><td bgcolor=\"") + K +
         QStringLiteral("\" height=\"") + QString::number(H) + QStringLiteral("\"><p style=\"font-size:") +
         QString::number(F) + QStringLiteral("px; line-height:") + QString::number(F) +
         QStringLiteral("px; margin:0px;\"></p></td></tr></table>");
}

// Each row becomes a left cell of 90 percent and a right cell of 10 percent. Entries after the
// second are not written, and missing ones become empty cells, so short rows are allowed. The
// block's Style is repeated on every cell, after the paragraph style.
QString leader_table_html(const Block& B) {
  QString Out = QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">");
  const QString CellStyle = PARAGRAPH_STYLE() + B.Style;
  for (const QStringList& Row : B.Rows) {
    const QString Left = Row.isEmpty() ? QString() : Row.at(0);
    const QString Right = Row.size() < 2 ? QString() : Row.at(1);
    Out += QStringLiteral("<tr><td align=\"left\" width=\"90%\" style=\"") + CellStyle + QStringLiteral("\">") + Left +
           QStringLiteral("</td><td align=\"right\" width=\"10%\" style=\"") + CellStyle + QStringLiteral("\">") + Right +
           QStringLiteral("</td></tr>");
  }
  return Out + QStringLiteral("</table>");
}

QString width_attribute(double Percent) {
  return QStringLiteral(" width=\"") + QString::number(numbers::round_to_int(Percent)) + QStringLiteral("%\"");
}

// The width, in percent, each cell of a table with merged cells carries. The rich text takes a
// column's width from the first cell, row by row, that covers it and carries one, and shares a
// merged cell's width out evenly over those of its columns that have none yet. So each column's
// width stands on the first cell that covers that column alone; a column no cell covers alone gets
// its width from the first merged cell over it whose columns still open have no cell of their own
// either: that cell carries their widths together, and so is as wide as they are.
std::vector<std::vector<std::optional<double>>> merged_cell_widths(const std::vector<std::vector<CellSpan>>& Spans,
                                                                   const std::vector<double>& Widths) {
  // The number of widths decides how many columns there are. With no widths at all, every entry of
  // the result stays unset.
  const size_t Columns = Widths.size();
  std::vector<bool> HasOwnCell(Columns, false);
  // This pass has to cover all rows before any width is handed out: a merged cell in the first row
  // must already know that a lower row has a cell of its own for one of its columns.
  for (const std::vector<CellSpan>& Row : Spans)
    for (size_t K = 0; K < Row.size() && K < Columns; ++K)
      if (Row[K].Columns == 1 && Row[K].Rows > 0) HasOwnCell[K] = true;
  // Marks the columns whose width some cell already carries, so that each column's width is handed
  // out once, to the first cell in row order that qualifies.
  std::vector<bool> IsGiven(Columns, false);
  std::vector<std::vector<std::optional<double>>> Out(Spans.size());
  for (size_t R = 0; R < Spans.size(); ++R) {
    Out[R].resize(Spans[R].size());
    for (size_t K = 0; K < Spans[R].size(); ++K) {
      const CellSpan& Span = Spans[R][K];
      // K is a grid column, not a count of the cells written. Entries with a span of zero are
      // places covered by another cell, and a span that runs past the last known width gets none.
      if (Span.Columns <= 0 || Span.Rows <= 0 || K + size_t(Span.Columns) > Columns) continue;
      std::vector<size_t> Open;
      for (size_t I = K; I < K + size_t(Span.Columns); ++I)
        if (!IsGiven[I]) Open.push_back(I);
      if (Open.empty()) continue;
      // A column that some cell covers alone takes its width from that cell, never from a merged
      // one: the merged cell's width would reach that column first.
      if (Span.Columns > 1 && std::any_of(Open.begin(), Open.end(), [&](size_t I) { return HasOwnCell[I]; })) continue;
      double Sum = 0.0;
      for (const size_t I : Open) {
        Sum += Widths[I];
        IsGiven[I] = true;
      }
      // The factor makes up for the shares that fall on columns already given. With widths 20, 30
      // and 50, a cell over the first two columns carries 50. A later cell over the last two has
      // only the third open, so it carries 50 / 1 * 2 = 100, and its half share is the 50 that
      // column needs.
      Out[R][K] = Sum / double(Open.size()) * double(Span.Columns);
    }
  }
  return Out;
}

// A table with merged cells: each cell once, with the columns and rows it covers, so that it is
// as wide as those columns together.
QString merged_table_html(const Block& B) {
  QString Out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">");
  const std::vector<std::vector<std::optional<QString>>> Attributes = merged_cell_attributes(B.CellSpans, B.ColumnWidths);
  for (size_t R = 0; R < B.Rows.size(); ++R) {
    Out += QStringLiteral("<tr>");
    const QString C = (R == 0 && B.HasHeaderRow) ? QStringLiteral("th") : QStringLiteral("td");
    const QStringList& Row = B.Rows[R];
    for (qsizetype K = 0; K < Row.size(); ++K) {
      // Rows or cells beyond the span data are not dropped; they are written as ordinary cells
      // without span or width.
      const bool IsKnown = R < Attributes.size() && size_t(K) < Attributes[R].size();
      // An unset entry is a place that a merged cell already covers. Writing a cell there as well
      // would push the rest of the row to the right.
      if (IsKnown && !Attributes[R][size_t(K)]) continue;
      QString A = K < B.ColumnAligns.size() ? B.ColumnAligns.at(K) : QString();
      if (A.isEmpty()) A = QStringLiteral("left");
      // An empty cell gets a non-breaking space so that it still holds a line of text. Cell
      // content is already HTML and is not escaped here.
      const QString Content = Row.at(K).isEmpty() ? QStringLiteral("&nbsp;") : Row.at(K);
      Out += u'<' + C + QStringLiteral(" align=\"") + A + u'"' + (IsKnown ? *Attributes[R][size_t(K)] : QString()) + u'>' +
             Content + QStringLiteral("</") + C + u'>';
    }
    Out += QStringLiteral("</tr>");
  }
  return Out + QStringLiteral("</table>");
}

QString table_html(const Block& B) {
  // Span data alone decides the path; without it each entry of a row is one cell and the spans
  // need no working out.
  if (!B.CellSpans.empty()) return merged_table_html(B);
  QString Out = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">");
  for (size_t R = 0; R < B.Rows.size(); ++R) {
    Out += QStringLiteral("<tr>");
    const QString C = (R == 0 && B.HasHeaderRow) ? QStringLiteral("th") : QStringLiteral("td");
    const QStringList& Row = B.Rows[R];
    for (qsizetype K = 0; K < Row.size(); ++K) {
      QString Width;
      // Widths go on the first row only, since one cell per column is enough to set the column's
      // width. Columns past the end of ColumnWidths get no attribute.
      if (R == 0 && size_t(K) < B.ColumnWidths.size()) Width = width_attribute(B.ColumnWidths[size_t(K)]);
      QString A = K < B.ColumnAligns.size() ? B.ColumnAligns.at(K) : QString();
      if (A.isEmpty()) A = QStringLiteral("left");
      const QString Content = Row.at(K).isEmpty() ? QStringLiteral("&nbsp;") : Row.at(K);
      Out += u'<' + C + QStringLiteral(" align=\"") + A + u'"' + Width + u'>' + Content + QStringLiteral("</") + C + u'>';
    }
    Out += QStringLiteral("</tr>");
  }
  return Out + QStringLiteral("</table>");
}

}  // namespace

// The result has the shape of Spans. An unset entry means no cell may be written there, while an
// empty string means a plain cell with nothing to add, so callers have to tell the two apart. A
// cell over two columns and one row with a width of 40 gets a colspan of 2 and a width of 40%.
std::vector<std::vector<std::optional<QString>>> merged_cell_attributes(const std::vector<std::vector<CellSpan>>& Spans,
                                                                       const std::vector<double>& Widths) {
  const std::vector<std::vector<std::optional<double>>> Given = merged_cell_widths(Spans, Widths);
  std::vector<std::vector<std::optional<QString>>> Out(Spans.size());
  for (size_t R = 0; R < Spans.size(); ++R) {
    Out[R].resize(Spans[R].size());
    for (size_t K = 0; K < Spans[R].size(); ++K) {
      const CellSpan& Span = Spans[R][K];
      if (Span.Columns <= 0 || Span.Rows <= 0) continue;
      QString Text;
      if (Span.Columns > 1) Text += QStringLiteral(" colspan=\"") + QString::number(Span.Columns) + u'"';
      if (Span.Rows > 1) Text += QStringLiteral(" rowspan=\"") + QString::number(Span.Rows) + u'"';
      if (Given[R][K]) Text += width_attribute(*Given[R][K]);
      Out[R][K] = Text;
    }
  }
  return Out;
}

Appearance Run::appearance() const {
  return {FontStack.isEmpty() ? FontFamily : FontStack, numbers::round_half_even(PointSize, 1), Color};
}

// Built on the first call and kept for the rest of the run, in the order of the section
// definitions.
const QStringList& STANDARD_SECTION_NAMES() {
  static const QStringList Names = [] {
    QStringList Out;
    for (const SectionDefinition& S : proposal::STANDARD_SECTIONS()) Out.append(S.Name);
    return Out;
  }();
  return Names;
}

// The subsections of all sections in one flat list; which section a name belongs to is not kept.
const QStringList& STANDARD_SUBSECTION_NAMES() {
  static const QStringList Names = [] {
    QStringList Out;
    for (const SectionDefinition& S : proposal::STANDARD_SECTIONS()) Out.append(S.SubSections);
    return Out;
  }();
  return Names;
}

// Turns the blocks into HTML in document order. The result is never empty: when nothing is
// written, a single empty styled paragraph is returned.
QString blocks_to_html(const std::vector<Block>& Blocks) {
  QString Out;
  size_t I = 0;
  while (I < Blocks.size()) {
    const Block& B = Blocks[I];
    // Headings and paragraphs carry the page break in their own style. Lists, tables, rules and
    // images get a separate break element in front instead.
    const QString Break = B.PageBreakBefore ? QString::fromLatin1(PAGE_BREAK_STYLE) : QString();
    if (B.Kind == QLatin1String("bullet") || B.Kind == QLatin1String("number")) {
      if (!Break.isEmpty()) Out += QString::fromLatin1(PAGE_BREAK_DIV);
      const QString T = B.Kind == QLatin1String("bullet") ? QStringLiteral("ul") : QStringLiteral("ol");
      QString Items;
      size_t J = I;
      // Neighbouring blocks of the same kind become items of one list, so a numbered list does not
      // start again at each item. J starts at I, so at least one block is taken and the outer loop
      // moves on.
      for (; J < Blocks.size() && Blocks[J].Kind == B.Kind; ++J)
        Items += QStringLiteral("<li style=\"") + LIST_ITEM_STYLE() + Blocks[J].Style + QStringLiteral("\">") + Blocks[J].Html +
                 QStringLiteral("</li>");
      Out += u'<' + T + QStringLiteral(" style=\"") + LIST_STYLE() + QStringLiteral("\">") + Items + QStringLiteral("</") + T + u'>';
      I = J;
      continue;
    }
    if (B.Kind == QLatin1String("heading")) {
      const QString L = QString::number(std::clamp(B.Level, 1, 6));
      // The block's own style comes after the shared heading style, so its declarations win where
      // both set the same property.
      Out += QStringLiteral("<h") + L + QStringLiteral(" style=\"") + Break + HEADING_STYLE() + B.Style + u'"' + align_attribute(B) +
             u'>' + B.Html + QStringLiteral("</h") + L + u'>';
    } else if (B.Kind == QLatin1String("table")) {
      if (!Break.isEmpty()) Out += QString::fromLatin1(PAGE_BREAK_DIV);
      Out += B.TableStyle == QLatin1String("leader") ? leader_table_html(B) : table_html(B);
    } else if (B.Kind == QLatin1String("rule")) {
      if (!Break.isEmpty()) Out += QString::fromLatin1(PAGE_BREAK_DIV);
      Out += rule_html(B);
    } else if (B.Kind == QLatin1String("image")) {
      if (!Break.isEmpty()) Out += QString::fromLatin1(PAGE_BREAK_DIV);
      Out += images_html(B);
    } else if (!B.Html.isEmpty()) {
      // Every kind not named above ends up here as a paragraph. One without HTML writes nothing.
      Out += QStringLiteral("<p style=\"") + Break + PARAGRAPH_STYLE() + B.Style + u'"' + align_attribute(B) + u'>' + B.Html +
             QStringLiteral("</p>");
    }
    ++I;
  }
  if (Out.isEmpty()) return QStringLiteral("<p style=\"") + PARAGRAPH_STYLE() + QStringLiteral("\"></p>");
  return Out;
}

}  // namespace qz::proposal_import

namespace qz {

// Words and headings are shown even at zero, tables and images only when there are some: 850
// words, 5 headings, 1 table and no image give "850 words · 5 headings · 1 table".
QString ImportedProposal::summary_text() const {
  QStringList Parts{numbers::group_int(WordCount) + QStringLiteral(" words"),
                    QString::number(HeadingTexts.size()) + QStringLiteral(" headings")};
  if (TableCount != 0) Parts.append(QString::number(TableCount) + QStringLiteral(" table") + (TableCount == 1 ? "" : "s"));
  if (ImageCount != 0) Parts.append(QString::number(ImageCount) + QStringLiteral(" image") + (ImageCount == 1 ? "" : "s"));
  return Parts.join(QStringLiteral(" \u00B7 "));
}

}  // namespace qz

namespace qz::proposal_import::detail {

// append_escaped writes the same result by hand, so a change to the escaping has to be made in
// both.
QString escape(const QString& Text) { return html::escape(Text, false); }

// Leaves out what is not set: an empty family, a size of 0 or an empty colour adds nothing. With
// all three unset the result is empty, which runs_to_html takes as a sign to write no span.
QString css_for(const Appearance& A) {
  QString Out;
  if (!A.Family.isEmpty()) Out += QStringLiteral("font-family:") + A.Family + u';';
  if (A.Size != 0.0) Out += QStringLiteral("font-size:") + numbers::format_g(A.Size, 6) + QStringLiteral("pt;");
  if (!A.Color.isEmpty()) Out += QStringLiteral("color:") + A.Color + u';';
  return Out;
}

// Finds the look that covers the most characters, so that a block can carry it once and only the
// differing runs need a span. With 40 characters at 11 pt and 5 at 14 pt the result is the 11 pt
// look. Blank runs have no say, and if all are blank the result is a default Appearance.
Appearance dominant_appearance(const std::vector<Run>& Runs) {
  std::vector<std::pair<Appearance, qsizetype>> Weights;
  // Rounded as Run::appearance() rounds its size.
  import_rounding::RoundedSize Sizes{1};
  // Runs side by side mostly look alike: the look of the run before is tried first.
  std::size_t Last = 0;
  for (const Run& R : Runs) {
    if (text::is_blank(R.Text)) continue;
    const double Size = Sizes.of(R.PointSize);
    // The size test comes first because Weights is still empty at the first run that has text.
    if (Last >= Weights.size() || !has_appearance(R, Weights[Last].first, Size)) {
      const auto It = std::find_if(Weights.begin(), Weights.end(), [&](const auto& W) { return has_appearance(R, W.first, Size); });
      Last = std::size_t(It - Weights.begin());
      // A failed search leaves Last equal to the size, which is the index of the entry added here,
      // so the line below can use it either way.
      if (Last == Weights.size()) Weights.emplace_back(R.appearance(), 0);
    }
    Weights[Last].second += text::code_point_length(R.Text);
  }
  if (Weights.empty()) return {};
  auto Best = Weights.begin();
  // The strict comparison means that on a tie the look seen first wins.
  for (auto It = Weights.begin(); It != Weights.end(); ++It)
    if (It->second > Best->second) Best = It;
  return Best->first;
}

// Dominant has to be the look the enclosing block carries as its style, because a run that matches
// it is written without any style of its own.
QString runs_to_html(const std::vector<Run>& Runs, const Appearance& Dominant) {
  QString Out;
  // Rounded as Run::appearance() rounds its size.
  import_rounding::RoundedSize Sizes{1};
  // Each run is written straight into the text, its tags around it, outermost first.
  for (const Run& R : Runs) {
    if (R.Text.isEmpty()) continue;
    // A run in an embedded face gets neither bold nor italic tags, whatever its flags say.
    // text_block still counts its italic flag.
    const bool Bold = R.IsBold && !R.IsEmbeddedFace, Italic = R.IsItalic && !R.IsEmbeddedFace;
    QString Css;
    // A blank run gets no span, as its font would not show, but it keeps its underline.
    if (!text::is_blank(R.Text) && !has_appearance(R, Dominant, Sizes.of(R.PointSize))) Css = css_for(R.appearance());
    if (!Css.isEmpty()) Out += QStringLiteral("<span style=\"") + Css + QStringLiteral("\">");
    if (R.IsUnderline) Out += QStringLiteral("<u>");
    if (Italic) Out += QStringLiteral("<i>");
    if (Bold) Out += QStringLiteral("<b>");
    append_escaped(Out, R.Text);
    if (Bold) Out += QStringLiteral("</b>");
    if (Italic) Out += QStringLiteral("</i>");
    if (R.IsUnderline) Out += QStringLiteral("</u>");
    if (!Css.isEmpty()) Out += QStringLiteral("</span>");
  }
  return text::strip(Out);
}

// Builds a block from its runs. The same Dominant goes into both Html and Style; if the two
// differed, runs without a span would show the wrong look.
Block text_block(const QString& Kind, const std::vector<Run>& Runs, int Level, const QString& Align) {
  const Appearance Dominant = dominant_appearance(Runs);
  qsizetype TextChars = 0;
  qsizetype ItalicChars = 0;
  QString Plain;
  qsizetype Length = 0;
  for (const Run& R : Runs) Length += R.Text.size();
  Plain.reserve(Length);
  for (const Run& R : Runs) {
    // Each run is measured without the white space at its ends, so spaces between runs do not
    // weigh in the share of italics.
    const qsizetype N = stripped_code_points(R.Text);
    TextChars += N;
    if (R.IsItalic) ItalicChars += N;
    Plain += R.Text;
  }
  Block B;
  B.Kind = Kind;
  B.Html = runs_to_html(Runs, Dominant);
  B.PlainText = text::strip(Plain);
  B.Level = Level;
  B.Style = css_for(Dominant);
  B.Align = Align;
  // The share is taken over characters, not runs: 6 italic characters out of 10 are just enough.
  // The first test avoids a division by zero when there is no text.
  B.IsItalic = TextChars > 0 && double(ItalicChars) / double(TextChars) >= 0.6;
  return B;
}

ImportedProposal build_result(std::vector<Block> Blocks, const QString& Title, const std::filesystem::path& FilePath,
                              const QStringList& Warnings, const ResultFields& Fields) {
  ImportedProposal R;
  for (const Block& B : Blocks)
    if (B.Kind == QLatin1String("heading")) R.HeadingTexts.append(B.PlainText);
  // Reads R.HeadingTexts, so it can run only after the loop above. It adds the standard name
  // rather than the heading as written, in the order of the standard list, and the break keeps a
  // name from being added again for a second matching heading.
  const auto Recognise = [&](const QStringList& Names) {
    for (const QString& Name : Names)
      for (const QString& Heading : R.HeadingTexts)
        if (proposal_sections::is_same_section(Heading, Name)) {
          R.RecognizedSectionNames.append(Name);
          break;
        }
  };
  Recognise(STANDARD_SECTION_NAMES());
  Recognise(STANDARD_SUBSECTION_NAMES());
  R.Title = Title;
  R.ContentHtml = blocks_to_html(Blocks);
  R.SourceFileName = QString::fromStdString(FilePath.filename().string());
  int Pages = 0;
  for (const Block& B : Blocks) {
    if (B.Kind == QLatin1String("paragraph")) ++R.ParagraphCount;
    // Leader tables are laid out as tables but do not count as such in the result.
    if (B.Kind == QLatin1String("table") && B.TableStyle != QLatin1String("leader")) ++R.TableCount;
    // An image block with an empty list still counts as one picture, matching the fallback in
    // images_html.
    if (B.Kind == QLatin1String("image")) R.ImageCount += std::max<int>(1, int(B.Images.size()));
    Pages = std::max(Pages, B.SourcePage);
  }
  R.WordCount = count_words(Blocks);
  R.Warnings = Warnings;
  R.SourcePageCount = Blocks.empty() ? 1 : Pages;
  // The blocks are moved away here, so everything that reads them, such as blocks_to_html and
  // count_words, has to come before this line.
  R.Blocks = std::move(Blocks);
  copy_group<SourcePageSettings>(R, Fields);
  R.EmbeddedFontFamilies = Fields.EmbeddedFontFamilies;
  R.EmbeddedFontSamples = Fields.EmbeddedFontSamples;
  return R;
}

int count_words(const std::vector<Block>& Blocks) {
  qsizetype Total = 0;
  for (const Block& B : Blocks) {
    if (B.Kind == QLatin1String("table")) {
      // A table's words are taken from its cells, not from PlainText. Leader tables are included,
      // unlike in TableCount.
      for (const QStringList& Row : B.Rows)
        for (const QString& Cell : Row) Total += text::split(regex::replace(TAG_PATTERN(), Cell, QStringLiteral(" "))).size();
    } else {
      Total += text::split(B.PlainText).size();
    }
  }
  return int(Total);
}

// Each table cell counts as one paragraph, and so does each block that is not a table. A table of
// 2 by 3 cells with one cell empty, plus one paragraph of text, gives 7 in All and 6 in WithText.
ParagraphCount count_paragraphs(const std::vector<Block>& Blocks) {
  ParagraphCount Total;
  const auto add = [&Total](const QString& PlainText) {
    ++Total.All;
    if (!text::split(PlainText).isEmpty()) ++Total.WithText;
  };
  for (const Block& B : Blocks) {
    if (B.Kind != QLatin1String("table")) {
      add(B.PlainText);
      continue;
    }
    for (const QStringList& Row : B.Rows)
      for (const QString& Cell : Row) add(regex::replace(TAG_PATTERN(), Cell, QStringLiteral(" ")));
  }
  return Total;
}

std::vector<double> percentages(const std::vector<double>& Widths) {
  double Total = 0.0;
  for (double W : Widths) Total += W;
  // Written as a negated comparison so that a total that is not a number is caught along with zero
  // and negative ones. The empty result means that no widths are known.
  if (Widths.empty() || !(Total > 0.0)) return {};
  std::vector<double> Out;
  Out.reserve(Widths.size());
  // Narrow columns are raised to 4 percent and the others are not lowered to match, so the sum can
  // pass 100: widths of 1 and 99 give 4 and 99.
  for (double W : Widths) Out.push_back(std::max(4.0, W / Total * 100.0));
  return Out;
}

// Changes the list in place and returns the same one. It stops at the first block that has text or
// is not a paragraph, so an image or a table at the top stays. A list of nothing but empty
// paragraphs ends up empty.
std::vector<Block>& drop_leading_empty(std::vector<Block>& Blocks) {
  auto It = Blocks.begin();
  while (It != Blocks.end() && It->Kind == QLatin1String("paragraph") && text::strip(It->PlainText).isEmpty()) ++It;
  Blocks.erase(Blocks.begin(), It);
  return Blocks;
}

// The same test as is_same_section against each standard name, with the text's keys worked out once.
std::optional<int> standard_heading_level(const QString& Text) {
  // The text's keys are made once and met against the standard names' keys, made once per run:
  // the same answers as naming each pair to is_same_section, without normalising every name
  // again for every line asked about.
  const QSet<QString> Keys = proposal_sections::section_keys(Text);
  if (Keys.isEmpty()) return std::nullopt;
  // Meeting any one name's keys is meeting the keys of all the names together: one set a level.
  static const std::pair<QSet<QString>, QSet<QString>> Standard = [] {
    std::pair<QSet<QString>, QSet<QString>> Out;
    for (const QString& Name : STANDARD_SECTION_NAMES()) Out.first.unite(proposal_sections::section_keys(Name));
    for (const QString& Name : STANDARD_SUBSECTION_NAMES()) Out.second.unite(proposal_sections::section_keys(Name));
    return Out;
  }();
  // Sections are tested first, so a text that meets both sets gets level 1.
  if (Keys.intersects(Standard.first)) return 1;
  if (Keys.intersects(Standard.second)) return 2;
  return std::nullopt;
}

std::optional<int> numbering_depth(const QString& Text) {
  const QRegularExpressionMatch M = regex::match(SECTION_NUMBER_PATTERN(), Text);
  if (!M.hasMatch()) return std::nullopt;
  // The depth is the number of dots plus one, at most 6: "2.3.1 Scope" gives 3. In "1. Intro" the
  // dot lies outside the group, so the depth is 1.
  return std::min<int>(6, int(M.captured(1).count(u'.')) + 1);
}

// A standard name decides first, then the numbering, and the level from the source only when
// neither applies. A heading "3.2 Delivery" that meets no standard name gets 2 even if the source
// says 1.
int resolve_heading_level(const QString& Text, std::optional<int> SourceLevel) {
  if (const std::optional<int> Standard = standard_heading_level(Text)) return *Standard;
  if (const std::optional<int> Numbered = numbering_depth(Text)) return *Numbered;
  // A missing level and a level of 0 both count as 1. The line below holds other values to 1 to 6,
  // so 9 becomes 6 and -2 becomes 1.
  const int Source = SourceLevel.value_or(0) == 0 ? 1 : *SourceLevel;
  return std::min(6, std::max(1, Source));
}

}  // namespace qz::proposal_import::detail
