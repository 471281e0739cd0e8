// The Word (.docx) importer: the body walked in document order into blocks, with each run's
// appearance through the style chain, headings and lists, spacing, pictures, tables, form fields,
// header, footer and margins.
#include "services/import/readers/proposal_import.h"

#include "core/background_task.h"

#include "services/docx/body_walk.h"
#include "services/docx/document.h"
#include "services/docx/docx_errors.h"
#include "services/import/readers/pdf_layout_reader.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>

namespace qz::proposal_import {
namespace {

using docx::Element;
using docx::Toggle;

// Group 1 is the text after the marker. True bullet signs need no space behind them, but a hyphen,
// asterisk or dash does, so "-5 degrees" is not taken for a list item while "- five" is.
const QRegularExpression& BULLET_LINE_PATTERN() {
  static const QRegularExpression Re = regex::make(
      regex::with_ws(QStringLiteral("^\\s*(?:[\u2022\u00B7\u2023\u25AA\u25E6]\\s*|[-*\u2013\u2014]\\s+)(\\S.*)$")));
  return Re;
}

// Group 2 is the text after the number. The lookahead wants a space, a capital or "(" behind the
// point: "3.Scope" and "3) scope" match, "3.5 metres" does not. Two digits at most keep a year
// such as "2024." out.
const QRegularExpression& NUMBERED_LINE_PATTERN() {
  static const QRegularExpression Re = regex::make(regex::with_ws(QStringLiteral("^\\s*(\\d{1,2})[.)](?=\\s|[A-Z(])\\s*(\\S.*)$")));
  return Re;
}

// Group 1 is the level. "Heading 7" and deeper do not match, so docx_heading_level goes on to the
// outline level for them.
const QRegularExpression& DOCX_HEADING_STYLE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(regex::with_ws(QStringLiteral("^heading\\s*([1-6])$")), QRegularExpression::CaseInsensitiveOption);
  return Re;
}

// A sentence end may be followed by closing quotes or brackets, so "(see below.)" counts as one
// and "Scope:" does not.
const QRegularExpression& HEADING_STOP_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[.!?][\"'\u201D\u2019)\\]]*$"));
  return Re;
}

// Matches capitals only, so callers upper-case the instructions first. The word boundaries keep
// NUMPAGES and PAGEREF from counting as PAGE.
const QRegularExpression& PAGE_FIELD_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("\\bPAGE\\b"));
  return Re;
}

// The total is the document's page count, or, in a proposal exported with a cover, the page of
// the bookmark its export sets at the end of the body (the cover is page 0 there, so that page is
// the count of the pages after the cover).
const QRegularExpression& PAGES_FIELD_PATTERN() {
  // Callers pass upper-cased instructions, and the bookmark's name has small letters in it:
  // without the case-insensitive option it would not be found.
  static const QRegularExpression Re = regex::make(QStringLiteral("\\bNUMPAGES\\b|\\bPAGEREF\\s+_ProposalEnd\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
  return Re;
}

// Reads sizes in points written without a space, so "font-size:11.5pt" gives "11.5". The class
// also lets through digits and points that form no number; pt_from_style deals with those.
const QRegularExpression& FONT_SIZE_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("font-size:([\\d.]+)pt"));
  return Re;
}

// The file's colours carry no "#", and the word "auto" can stand in place of one; the anchors turn
// that away along with longer or shorter values.
const QRegularExpression& HEX_COLOR_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("^[0-9A-Fa-f]{6}$"));
  return Re;
}

// Where a paragraph's runs look for what they do not say themselves: the character properties of
// the paragraph style's chain, then those of "Normal" (null when the document has no such style).
// Read once for the paragraph, not once for each of its runs: a lookup walks the paragraph's
// children, so a paragraph of many runs would cost the square of their number.
struct ParagraphSources {
  // Kept in the order style_chain gives, which is the order of precedence in inherited and
  // run_color.
  std::vector<docx::CharacterFormat> StyleChain;
  // Stays a format without an element when the style is missing; inherited checks for that before
  // it reads.
  docx::CharacterFormat Normal;
};

// Called by docx_runs at the first run that has text, and the result serves the rest of that
// paragraph.
ParagraphSources paragraph_sources(const docx::Paragraph& P, const docx::Document& D) {
  ParagraphSources Out;
  for (const docx::Style& S : docx::style_chain(P.style())) Out.StyleChain.push_back(S.character_format());
  if (const std::optional<docx::Style> Normal = D.style_by_name(QStringLiteral("Normal"))) Out.Normal = Normal->character_format();
  return Out;
}

// A run's own properties, its character style's chain, then its paragraph style's chain.
std::vector<docx::CharacterFormat> run_sources(const docx::Run& R, const ParagraphSources& P) {
  // The order is the precedence: inherited and run_color stop at the first entry with a usable
  // value, so the run's own format has to come first.
  std::vector<docx::CharacterFormat> Out{R.format()};
  for (const docx::Style& S : docx::style_chain(R.style())) Out.push_back(S.character_format());
  Out.insert(Out.end(), P.StyleChain.begin(), P.StyleChain.end());
  return Out;
}

// The first value a source gives, trying the run's sources and finally "Normal". A source whose
// value cannot be read is skipped.
template <typename Fn>
auto inherited(const std::vector<docx::CharacterFormat>& RunSources, const ParagraphSources& P, Fn&& Read)
    -> decltype(Read(docx::CharacterFormat())) {
  const auto Value = [&](const docx::CharacterFormat& F) -> decltype(Read(docx::CharacterFormat())) {
    if (F.element().is_null()) return {};
    try {
      return Read(F);
    } catch (const docx::DocxValueError&) {
      // An unreadable value counts as not given, so the search moves on to the next source instead
      // of failing the whole paragraph.
      return {};
    }
  };
  // The test is whether a value is there, not whether it is true. An explicit "not bold" on a run
  // is a found false and ends the search, so it overrides a bold style.
  for (const docx::CharacterFormat& F : RunSources)
    if (auto Found = Value(F)) return Found;
  return Value(P.Normal);
}

// Keeps "not said" apart from "off": Unset lets inherited look further, while any other state but
// On becomes a firm false.
std::optional<bool> toggle_value(Toggle T) {
  if (T == Toggle::Unset) return std::nullopt;
  return T == Toggle::On;
}

// The colour of the first of the run's sources that gives one ("Normal" is not asked).
QString run_color(const std::vector<docx::CharacterFormat>& RunSources) {
  for (const docx::CharacterFormat& F : RunSources) {
    const std::optional<QString> Rgb = F.color_rgb();
    // Only six hex digits are a colour: anything else would land unchecked in a style attribute.
    if (!Rgb || !regex::full_match(HEX_COLOR_PATTERN(), *Rgb)) continue;
    // Black is returned as the empty default colour, and it still ends the search: a run set to
    // 000000 in a paragraph whose style says FF0000 comes out in the default colour, not in red.
    const QString Value = u'#' + Rgb->toLower();
    return Value == QLatin1String("#000000") ? QString() : Value;
  }
  return {};
}

// The text one child of a run adds, as the paragraph text reads it.
QString run_child_text(const Element& C) {
  // Elements outside the main Word namespace add no text, even when their local name is "t".
  if (C.namespace_uri() != docx::ns::W) return {};
  const QString L = C.local_name();
  if (L == QLatin1String("t")) return C.text();
  if (L == QLatin1String("tab") || L == QLatin1String("ptab")) return QStringLiteral("\t");
  if (L == QLatin1String("br")) {
    const QString Type = C.attribute(u"w:type").value_or(QString());
    // Only a line break becomes a newline. A break with no type is one too; page and column breaks
    // add nothing to the text.
    return Type.isEmpty() || Type == QLatin1String("textWrapping") ? QStringLiteral("\n") : QString();
  }
  if (L == QLatin1String("cr")) return QStringLiteral("\n");
  if (L == QLatin1String("noBreakHyphen")) return QStringLiteral("-");
  return {};
}

// With both present the wording and order are fixed, whatever order the fields came in. An empty
// result means there is no page field, and callers test for that.
QString page_token(bool HasPage, bool HasPages) {
  if (HasPage && HasPages) return QStringLiteral("{page} of {pages}");
  if (HasPage) return QStringLiteral("{page}");
  if (HasPages) return QStringLiteral("{pages}");
  return {};
}

// The token of one field's upper-cased instructions; empty for any other field.
QString field_token(const QString& Instructions) {
  const QString Upper = Instructions.toUpper();
  const bool HasPage = PAGE_FIELD_PATTERN().match(Upper).hasMatch();
  const bool HasPages = PAGES_FIELD_PATTERN().match(Upper).hasMatch();
  return page_token(HasPage, HasPages);
}

// The texts of the paragraphs become one line: "Offer", a blank one and "Page {page}" give "Offer
// Page {page}". A part that is absent or cannot be queried gives an empty text rather than an
// error.
QString header_part_text(const std::optional<docx::HeaderFooter>& Part) {
  if (!Part) return {};
  try {
    QStringList Lines;
    for (const docx::Paragraph& P : Part->paragraphs()) {
      const QString Text = text::strip(detail::paragraph_text_with_fields(P));
      if (!Text.isEmpty()) Lines.append(Text);
    }
    return text::strip(Lines.join(u' '));
  } catch (const docx::XmlQueryError&) {
    return {};
  }
}

// An id that the numbering part does not define is shown as a bullet.
QString numbering_kind(const std::vector<std::pair<int, QString>>& Formats, int Id) {
  for (const auto& [Key, Kind] : Formats)
    if (Key == Id) return Kind;
  return QStringLiteral("bullet");
}

}  // namespace
}  // namespace qz::proposal_import

namespace qz::proposal_import::detail {

QString clean_font_name(const QString& Name) {
  QString Out;
  for (const QChar C : Name) {
    if (C == u'"' || C == u'\'' || C == u';' || C == u'\\' || C == u'{' || C == u'}' || C == u'<' || C == u'>') continue;
    // Control and invisible format characters go as well, as they would make two names that look
    // alike differ.
    if (C.category() == QChar::Other_Control || C.category() == QChar::Other_Format) continue;
    Out += C;
  }
  // Stripped last, because a dropped quote can leave a space at either end: "' Arial'" becomes
  // "Arial".
  return text::strip(Out);
}

std::pair<bool, bool> docx_page_break_flags(const Element& ParagraphElement) {
  // The first flag is a break set in the document, the second one that Word noted when it last
  // laid out the pages. load counts pages by either but forces a new page only for the first.
  const docx::PageBreakFlags F = docx::docx_page_break_flags(ParagraphElement);
  return {F.IsExplicit, F.IsRendered};
}

// Tag and Alias stand in for each other: Name prefers the tag, Label the alias, so a control that
// has just one of them still gets both. Kind, Source and MaxLength keep the defaults of FormField.
std::vector<FormField> docx_content_controls(const Element& Body) {
  std::vector<FormField> Out;
  for (const docx::ContentControl& C : docx::docx_content_controls(Body)) {
    FormField F;
    F.Name = C.Tag.isEmpty() ? C.Alias : C.Tag;
    F.Label = C.Alias.isEmpty() ? C.Tag : C.Alias;
    const QString Text = text::strip(C.Text);
    // While a control shows its placeholder, its text is the prompt and not an answer, so it goes
    // to Placeholder and Value stays empty.
    F.Value = C.IsShowingPlaceholder ? QString() : Text;
    F.Placeholder = C.IsShowingPlaceholder ? Text : QString();
    Out.push_back(std::move(F));
  }
  return Out;
}

// A list id leads to its format in two steps: w:num names an abstract definition, and that
// definition holds the levels. The abstract ones are therefore collected first, then each w:num is
// resolved against them. A document without a numbering part gives an empty list.
std::vector<std::pair<int, QString>> docx_numbering_formats(const docx::Document& Document) {
  std::vector<std::pair<int, QString>> Out;
  Element Root;
  try {
    Root = Document.numbering_root();
  } catch (const docx::DocxPartMissingError&) {
    return Out;
  }
  if (Root.is_null()) return Out;
  std::vector<std::pair<std::optional<QString>, QString>> Abstract;
  // A repeated id replaces the earlier entry, so the lookup further down meets one entry for each
  // id.
  const auto SetAbstract = [&](const std::optional<QString>& Id, const QString& Kind) {
    for (auto& [Key, Value] : Abstract)
      if (Key == Id) {
        Value = Kind;
        return;
      }
    Abstract.emplace_back(Id, Kind);
  };
  for (const Element& A : Root.children(u"w:abstractNum")) {
    // The first level listed decides for the whole list; the formats of the other levels are not
    // read.
    const Element Level = A.first_child(u"w:lvl");
    const QString Format = Level.first_child(u"w:numFmt").attribute(u"w:val").value_or(QString());
    // A format that is missing or "none" counts as a bullet. Everything else, such as "decimal" or
    // "lowerRoman", is a number.
    const bool IsBullet = Format.isEmpty() || Format == QLatin1String("bullet") || Format == QLatin1String("none");
    SetAbstract(A.attribute(u"w:abstractNumId"), IsBullet ? QStringLiteral("bullet") : QStringLiteral("number"));
  }
  for (const Element& N : Root.children(u"w:num")) {
    const std::optional<QString> NumId = N.attribute(u"w:numId");
    if (!NumId) continue;
    const std::optional<QString> AbstractId = N.first_child(u"w:abstractNumId").attribute(u"w:val");
    // Stands when the abstract definition named here is not among those collected.
    QString Kind = QStringLiteral("bullet");
    for (const auto& [Key, Value] : Abstract)
      if (Key == AbstractId) Kind = Value;
    const std::optional<long long> Id = text::parse_int(*NumId);
    if (!Id) break;  // stop here and keep what was read
    // The last w:num with an id wins but keeps the place of the first, so the ids in Out stay
    // unique.
    bool Replaced = false;
    for (auto& [Key, Value] : Out)
      if (Key == int(*Id)) {
        Value = Kind;
        Replaced = true;
      }
    if (!Replaced) Out.emplace_back(int(*Id), Kind);
  }
  return Out;
}

// Three sources in order: the name of a list style, the numbering id set on the paragraph itself,
// then the "List Paragraph" style, which counts as a bullet when there is no id. An empty result
// means no list.
QString docx_list_kind(const docx::Paragraph& Paragraph, const std::vector<std::pair<int, QString>>& NumberingFormats) {
  const QString StyleName = text::strip(Paragraph.style_name()).toLower();
  if (StyleName.startsWith(QLatin1String("list bullet"))) return QStringLiteral("bullet");
  if (StyleName.startsWith(QLatin1String("list number"))) return QStringLiteral("number");
  QStringList Ids;
  try {
    Ids = Paragraph.element().xpath_strings(QStringLiteral("./w:pPr/w:numPr/w:numId/@w:val"));
  } catch (const docx::XmlQueryError&) {
    Ids.clear();
  }
  if (Ids.isEmpty()) return StyleName.startsWith(QLatin1String("list paragraph")) ? QStringLiteral("bullet") : QString();
  const std::optional<long long> Id = text::parse_int(Ids.first());
  // An id is there, so this is a list item; it is just not known which kind.
  if (!Id) return QStringLiteral("bullet");
  return numbering_kind(NumberingFormats, int(*Id));
}

// A marker can be spread over several runs, so it is looked for in their joined text and then cut
// off the front run by run. For "1", ". " and "Scope" the text starts at 3: the first run gives up
// 1 character, the second 2, and "Scope" remains with its own look.
std::vector<Run> strip_list_marker(const std::vector<Run>& Runs) {
  std::vector<Run> Copies = Runs;
  QString Text;
  for (const Run& R : Copies) Text += R.Text;
  // -1 means that no marker was found; the runs then go back unchanged.
  qsizetype Drop = -1;
  if (const QRegularExpressionMatch M = regex::match(BULLET_LINE_PATTERN(), Text); M.hasMatch())
    Drop = M.capturedStart(1);
  else if (const QRegularExpressionMatch N = regex::match(NUMBERED_LINE_PATTERN(), Text); N.hasMatch())
    Drop = N.capturedStart(2);
  if (Drop < 0) return Copies;
  for (Run& R : Copies) {
    if (Drop <= 0) break;
    const qsizetype Taken = std::min(Drop, R.Text.size());
    R.Text.remove(0, Taken);
    Drop -= Taken;
  }
  // Runs used up by the marker are dropped, along with any that were empty before.
  std::vector<Run> Out;
  for (Run& R : Copies)
    if (!R.Text.isEmpty()) Out.push_back(std::move(R));
  return Out;
}

// Looks at the bold set on the runs themselves, not at what a style gives them. Runs of blanks do
// not count, and one visible run that is not bold settles the answer. With no visible run at all
// the answer is true.
bool docx_row_is_bold(const docx::Row& Row) {
  for (const docx::Cell& C : Row.cells())
    for (const docx::Paragraph& P : C.paragraphs())
      for (const docx::Run& R : P.text_runs())
        if (!text::strip(R.text()).isEmpty() && R.format().bold() != Toggle::On) return false;
  return true;
}

// 0.0 means that the style names no size. Digits that do not parse raise DocxValueError, which
// apply_docx_spacing catches.
double pt_from_style(const QString& Style) {
  const QRegularExpressionMatch M = FONT_SIZE_PATTERN().match(Style);
  if (!M.hasMatch()) return 0.0;
  const std::optional<double> Size = text::parse_decimal(M.captured(1));
  if (!Size) throw docx::DocxValueError(QStringLiteral("'%1' is not a font size").arg(M.captured(1)));
  return *Size;
}

// The block must already carry its Style: a line spacing in points is turned into a multiple by
// the font size written there.
void apply_docx_spacing(Block& B, const docx::Paragraph& Paragraph) {
  try {
    const std::optional<docx::Style> First = Paragraph.style();
    const std::vector<docx::Style> Chain = docx::style_chain(First);
    // Asks the paragraph first and then its style chain, and stops at the first value present, so
    // a spacing of 0 set on the paragraph overrides that of its style.
    const auto Lookup = [&](auto Read) {
      auto Value = Read(Paragraph.format());
      for (size_t I = 0; !Value && I < Chain.size(); ++I) Value = Read(Chain[I].paragraph_format());
      return Value;
    };
    const std::optional<docx::LineSpacing> Line = Lookup([](const docx::ParagraphFormat& F) { return F.line_spacing(); });
    if (Line && Line->IsMultiple) {
      // A multiple is already what LineHeight holds, so it is only rounded: 1.15 stays 1.15.
      B.LineHeight = numbers::round_half_even(Line->Value, 2);
    } else if (Line && Line->Value > 0.0) {
      // A spacing in points is divided by the font size: 18 pt on 12 pt text is a line height of
      // 1.5. Without a known size LineHeight stays as it was, which also avoids dividing by zero.
      const double Size = pt_from_style(B.Style);
      if (Size != 0.0) B.LineHeight = numbers::round_half_even(Line->Value / Size, 2);
    }
    // Both values are read before either is stored, so an unreadable one leaves the two as they
    // were. A line height stored above stays.
    const std::optional<double> Before = Lookup([](const docx::ParagraphFormat& F) { return F.space_before_pt(); });
    const std::optional<double> After = Lookup([](const docx::ParagraphFormat& F) { return F.space_after_pt(); });
    B.SpaceBeforePt = numbers::round_half_even(Before.value_or(0.0), 1);
    B.SpaceAfterPt = numbers::round_half_even(After.value_or(0.0), 1);
  } catch (const docx::DocxValueError&) {
    // A spacing value the file does not write readably leaves the block's spacing as it was.
  }
}

// 0 means that the width is not known: no extent around the picture, or one that does not parse.
int blip_width_px(const Element& Blip) {
  QStringList Values;
  try {
    Values = Blip.xpath_strings(QStringLiteral("ancestor::*/wp:extent/@cx"));
  } catch (const docx::XmlQueryError&) {
    return 0;
  }
  if (Values.isEmpty()) return 0;
  const std::optional<long long> Emu = text::parse_int(Values.first());
  if (!Emu) return 0;
  // There are 914400 EMU to an inch and 96 pixels: 1905000 EMU give 200 px. An extent of 8 inches
  // would be 768 px and is held to MAX_IMAGE_WIDTH_PX, 620.
  const long long Pixels = numbers::round_to_int(double(*Emu) / 914400.0 * 96.0);
  return int(std::max<long long>(0, std::min<long long>(Pixels, MAX_IMAGE_WIDTH_PX)));
}

// Pairs of data URI and pixel width, in document order. A picture that cannot be resolved is
// passed over, so one bad reference does not cost the paragraph its others.
std::vector<std::pair<QString, int>> paragraph_images(const docx::Paragraph& Paragraph, const docx::Document& Document,
                                                      QStringList& Warnings) {
  std::vector<std::pair<QString, int>> Out;
  std::vector<Element> Blips;
  try {
    Blips = Paragraph.element().xpath(QStringLiteral(".//a:blip"));
  } catch (const docx::XmlQueryError&) {
    return Out;
  }
  for (const Element& Blip : Blips) {
    const QString Embed = Blip.attribute(u"r:embed").value_or(QString());
    // A picture that is only linked has no embedded part to read.
    if (Embed.isEmpty()) continue;
    const std::optional<docx::RelatedPart> Part = Document.related_part(Embed);
    if (!Part) continue;
    // image_data_uri is given a name to go by; a part without one is treated as a PNG.
    const QString Name = Part->Name.isEmpty() ? QStringLiteral(".png") : Part->Name;
    const auto [Uri, Bytes] = pdf_layout_reader::image_data_uri(Part->Bytes, Name, Warnings);
    if (Uri.isEmpty()) continue;
    Out.emplace_back(Uri, blip_width_px(Blip));
  }
  return Out;
}

// The import has one page set-up, so the margins of the first section stand for the whole
// document.
std::optional<DocxMargins> docx_margins(const docx::Document& Document) {
  std::vector<docx::Section> Sections;
  try {
    Sections = Document.sections();
  } catch (const docx::XmlQueryError&) {
    return std::nullopt;
  }
  if (Sections.empty()) return std::nullopt;
  const docx::Section& S = Sections.front();
  // Each margin is read inside its own guard, so a bad one is left out and the other three still
  // count. A twip is 1/1440 inch: 1134 twips give 1134 x 2.54 / 1440 = 2.0 cm.
  const auto Cm = [](auto Read) -> std::optional<double> {
    try {
      if (const std::optional<long long> Twips = Read()) return numbers::round_half_even(double(*Twips) * 2.54 / 1440.0, 2);
    } catch (const docx::DocxValueError&) {
      // A margin that is not a length is one the source does not say.
    }
    return std::nullopt;
  };
  DocxMargins M;
  M.MarginTopCm = Cm([&] { return S.top_margin_twips(); });
  M.MarginBottomCm = Cm([&] { return S.bottom_margin_twips(); });
  M.MarginLeftCm = Cm([&] { return S.left_margin_twips(); });
  M.MarginRightCm = Cm([&] { return S.right_margin_twips(); });
  return M;
}

// Takes the first section's header and footer, with page fields already turned into tokens by
// paragraph_text_with_fields. A query that fails gives the same empty result as a document without
// either.
Furniture docx_header_footer(const docx::Document& Document) {
  try {
    const std::vector<docx::Section> Sections = Document.sections();
    if (Sections.empty()) return {};
    const QString Header = header_part_text(Sections.front().header());
    const QString Footer = header_part_text(Sections.front().footer());
    if (Header.isEmpty() && Footer.isEmpty()) return {};
    return {Header, Footer, false};
  } catch (const docx::XmlQueryError&) {
    return {};
  }
}

// Works in two stages. All field instructions of the paragraph are first searched together, and
// without a page field the plain text is returned at once. Otherwise the runs are walked to put
// each token where its field stands, with Token, made from the whole paragraph, as the fallback.
QString paragraph_text_with_fields(const docx::Paragraph& Paragraph) {
  const QString Text = text::strip(clean_text(Paragraph.text()));
  QString Instructions;
  try {
    // Upper-cased because PAGE_FIELD_PATTERN matches capitals only.
    Instructions = Paragraph.element().xpath_strings(QStringLiteral(".//w:instrText/text()")).join(u' ').toUpper();
  } catch (const docx::XmlQueryError&) {
    Instructions.clear();
  }
  const QString Token = page_token(PAGE_FIELD_PATTERN().match(Instructions).hasMatch(),
                                   PAGES_FIELD_PATTERN().match(Instructions).hasMatch());
  if (Token.isEmpty()) return Text;

  // Each page field's token goes where the field stands, in place of the page number Word last
  // printed there, so "Page 1 of 12" reads "Page {page} of {pages}".
  std::vector<Element> Runs;
  // Takes the paragraph's own runs and those directly inside its hyperlinks, in order. The
  // instruction search above reaches deeper, so it can know of a field that this walk does not
  // meet.
  for (const Element& C : Paragraph.element().children()) {
    if (C.is(u"w:r")) Runs.push_back(C);
    else if (C.is(u"w:hyperlink"))
      for (const Element& R : C.children(u"w:r")) Runs.push_back(R);
  }
  // A complex field runs from "begin" over its instructions to "separate", then over its last
  // printed result to "end". InResult is set once "separate" has been passed.
  struct Field {
    QString Instructions;
    bool InResult = false;
  };
  // Fields can nest, so the open ones form a stack with the innermost at the back.
  std::vector<Field> Open;
  // Inline collects the text with the tokens in it, Outside the same text without them. Outside is
  // what shows whether the paragraph says anything besides its page fields.
  QString Inline;
  QString Outside;
  bool PlacedToken = false;
  // True inside the result of a page field, at any depth, so the old page number is dropped. The
  // results of other fields, such as a date, are kept as text.
  const auto Dropping = [&] {
    return std::any_of(Open.begin(), Open.end(), [](const Field& F) { return F.InResult && !field_token(F.Instructions).isEmpty(); });
  };
  for (const Element& R : Runs) {
    for (const Element& C : R.children()) {
      if (C.is(u"w:fldChar")) {
        const QString Type = C.attribute(u"w:fldCharType").value_or(QString());
        if (Type == QLatin1String("begin")) {
          Open.push_back({});
        } else if (Type == QLatin1String("separate")) {
          if (!Open.empty()) Open.back().InResult = true;
        } else if (Type == QLatin1String("end") && !Open.empty()) {
          // The field is taken off the stack before Dropping is asked; otherwise its own result
          // would suppress its own token. A page field inside the result of another page field
          // still adds nothing.
          const Field Closed = Open.back();
          Open.pop_back();
          const QString FieldToken = field_token(Closed.Instructions);
          if (!FieldToken.isEmpty() && !Dropping()) {
            Inline += FieldToken;
            PlacedToken = true;
          }
        }
      } else if (C.is(u"w:instrText")) {
        // Instructions can be split over several elements and runs, so they are gathered here and
        // judged only when the field ends.
        if (!Open.empty()) Open.back().Instructions += u' ' + C.text();
      } else if (!Dropping()) {
        const QString Piece = run_child_text(C);
        Inline += Piece;
        Outside += Piece;
      }
    }
  }
  const QString Shown = text::strip(clean_text(Outside));
  // A paragraph of page fields alone, or fields this walk cannot place: the token after the text.
  if (Shown.isEmpty()) return Token;
  // No token was placed though the paragraph has a page field, so it goes behind the text: "Offer"
  // becomes "Offer {page}".
  if (!PlacedToken) return Text.isEmpty() ? Token : Text + u' ' + Token;
  return text::strip(clean_text(Inline));
}

// The paragraph's own setting comes before that of its style. Word's "both" is justified text;
// left, any other value and no value give an empty string, which leaves the block without an
// alignment.
QString docx_alignment(const docx::Paragraph& Paragraph) {
  std::optional<QString> Value = Paragraph.format().alignment();
  if (!Value)
    if (const std::optional<docx::Style> S = Paragraph.style()) Value = S->paragraph_format().alignment();
  if (Value == QStringLiteral("center")) return QStringLiteral("center");
  if (Value == QStringLiteral("right")) return QStringLiteral("right");
  if (Value == QStringLiteral("both")) return QStringLiteral("justify");
  return {};
}

std::vector<Run> docx_runs(const docx::Paragraph& Paragraph, const docx::Document& Document) {
  std::vector<Run> Out;
  // Filled at the first run that has text, so a paragraph without any does no style lookups.
  std::optional<ParagraphSources> FromParagraph;
  // A hyperlink's runs are read with the others, in their place: a link inside a sentence is part
  // of its text.
  for (const docx::Run& R : Paragraph.text_runs()) {
    const QString Raw = R.text();
    if (Raw.isEmpty()) continue;
    if (!FromParagraph) FromParagraph = paragraph_sources(Paragraph, Document);
    const std::vector<docx::CharacterFormat> Sources = run_sources(R, *FromParagraph);
    const std::optional<double> Size = inherited(Sources, *FromParagraph, [](const docx::CharacterFormat& F) { return F.size_pt(); });
    // The name is cleaned before font_stack builds on it, since both end up in a style attribute.
    const QString Family = clean_font_name(
        inherited(Sources, *FromParagraph, [](const docx::CharacterFormat& F) { return F.font_ascii(); }).value_or(QString()));
    Run Made;
    Made.Text = clean_text(Raw);
    Made.FontFamily = Family;
    Made.FontStack = pdf_layout_reader::font_stack(Family);
    // 0.0 stands for a size that no source gives.
    Made.PointSize = Size.value_or(0.0);
    Made.Color = run_color(Sources);
    // No source saying anything means not bold; the same goes for italic and underline below.
    Made.IsBold =
        inherited(Sources, *FromParagraph, [](const docx::CharacterFormat& F) { return toggle_value(F.bold()); }).value_or(false);
    Made.IsItalic =
        inherited(Sources, *FromParagraph, [](const docx::CharacterFormat& F) { return toggle_value(F.italic()); }).value_or(false);
    Made.IsUnderline =
        inherited(Sources, *FromParagraph, [](const docx::CharacterFormat& F) { return toggle_value(F.underline()); })
            .value_or(false);
    Out.push_back(std::move(Made));
  }
  // The paragraph may have text although none of its runs gave any. It is then kept as one run
  // without a look of its own, rather than lost.
  if (Out.empty()) {
    const QString Whole = text::strip(Paragraph.text());
    if (!Whole.isEmpty()) Out.push_back(Run{.Text = clean_text(Whole)});
  }
  return Out;
}

// The style name is asked first, then the outline level set on the paragraph. nullopt leaves it to
// paragraph_blocks to judge by the look of the text.
std::optional<int> docx_heading_level(const docx::Paragraph& Paragraph) {
  const QString StyleName = text::strip(Paragraph.style_name());
  if (const QRegularExpressionMatch M = regex::fullmatch(DOCX_HEADING_STYLE_PATTERN(), StyleName); M.hasMatch())
    return M.captured(1).toInt();
  if (StyleName.toLower() == QLatin1String("title")) return 1;
  if (StyleName.toLower() == QLatin1String("subtitle")) return 2;
  try {
    const QStringList Levels = Paragraph.element().xpath_strings(QStringLiteral("./w:pPr/w:outlineLvl/@w:val"));
    if (Levels.isEmpty()) return std::nullopt;
    const std::optional<long long> Level = text::parse_int(Levels.first());
    // Level 9 is how Word marks body text: no outline level at all.
    if (!Level || *Level == 9) return std::nullopt;
    // Outline levels count from 0 and headings from 1, and HTML has six of them: 0 becomes 1, and
    // both 5 and 7 become 6.
    return int(std::min<long long>(6, *Level + 1));
  } catch (const docx::XmlQueryError&) {
    return std::nullopt;
  }
}

// Judges paragraphs that no style or outline level marks as headings. The text must be short and
// must not end like a sentence; then either all its visible runs are bold, or it is in capitals
// and names a standard section.
bool looks_like_heading_run(const docx::Paragraph& Paragraph, const QString& Text) {
  if (text::split(Text).size() > HEADING_MAX_WORDS) return false;
  if (HEADING_STOP_PATTERN().match(Text).hasMatch()) return false;
  // Blank runs are left out, as an unformatted space between bold words would otherwise spoil the
  // test.
  std::vector<docx::Run> Visible;
  for (const docx::Run& R : Paragraph.text_runs())
    if (!text::strip(R.text()).isEmpty()) Visible.push_back(R);
  if (Visible.empty()) return false;
  if (std::all_of(Visible.begin(), Visible.end(), [](const docx::Run& R) { return R.format().bold() == Toggle::On; })) return true;
  // Text without a single letter that has case, such as "2024", has no small letters either, and
  // must not pass as being in capitals.
  bool HasCased = false;
  for (const char32_t C : Text.toUcs4()) {
    if (!text::is_cased(C)) continue;
    HasCased = true;
    if (QChar::isLower(C) || QChar::isTitleCase(C)) return false;
  }
  return HasCased && standard_heading_level(Text).has_value();
}

// Gives the paragraph's pictures first and then at most one text block: a heading, a list item or
// a plain paragraph. load puts a page break on the first block returned, so this order also
// decides where the break lands.
std::vector<Block> paragraph_blocks(const docx::Paragraph& Paragraph, const docx::Document& Document,
                                    const std::vector<std::pair<int, QString>>& NumberingFormats, QStringList& Warnings) {
  std::vector<Block> Out;
  for (const auto& [Uri, Width] : paragraph_images(Paragraph, Document, Warnings)) {
    Block Picture;
    Picture.Kind = QStringLiteral("image");
    Picture.ImageUri = Uri;
    Picture.ImageWidthPx = Width;
    Out.push_back(std::move(Picture));
  }
  const QString Text = text::strip(Paragraph.text());
  // A paragraph that holds only pictures ends here, without an empty text block behind them.
  if (Text.isEmpty()) return Out;
  const std::vector<Run> Runs = docx_runs(Paragraph, Document);
  const QString Align = docx_alignment(Paragraph);
  std::optional<int> SourceLevel = docx_heading_level(Paragraph);
  // A heading known only by its look has no level in the source, so it enters
  // resolve_heading_level as a 2.
  if (!SourceLevel && looks_like_heading_run(Paragraph, Text)) SourceLevel = 2;
  if (SourceLevel) {
    Out.push_back(text_block(QStringLiteral("heading"), Runs, resolve_heading_level(Text, SourceLevel), Align));
    return Out;
  }
  QString ListKind = docx_list_kind(Paragraph, NumberingFormats);
  // A bullet typed by hand makes a list item too. A typed number does not: "1. Scope" outside a
  // Word list stays a paragraph and keeps its number.
  if (ListKind.isEmpty() && regex::match(BULLET_LINE_PATTERN(), Text).hasMatch()) ListKind = QStringLiteral("bullet");
  if (!ListKind.isEmpty())
    Out.push_back(text_block(ListKind, strip_list_marker(Runs), 0, Align));
  else
    Out.push_back(text_block(QStringLiteral("paragraph"), Runs, 0, Align));
  return Out;
}

// In Grid a merged cell is repeated at every place it covers, so its reach is found by comparing
// neighbours. The result has the shape of Grid: a cell's first place holds its size and the others
// hold 0 by 0.
std::vector<std::vector<CellSpan>> cell_spans(const std::vector<std::vector<docx::Cell>>& Grid) {
  std::vector<std::vector<CellSpan>> Spans(Grid.size());
  for (size_t R = 0; R < Grid.size(); ++R) Spans[R].resize(Grid[R].size());
  // Zero columns mark a place that an earlier cell has taken. This relies on a new CellSpan not
  // starting at zero columns.
  const auto Covered = [&](size_t R, size_t C) { return Spans[R][C].Columns == 0; };
  // Rows can differ in length, so the column is checked against its own row before the cell there
  // is read.
  const auto Holds = [&](size_t R, size_t C, const docx::Cell& Cell) {
    return C < Grid[R].size() && Grid[R][C] == Cell && !Covered(R, C);
  };
  bool IsMerged = false;
  for (size_t R = 0; R < Grid.size(); ++R)
    for (size_t C = 0; C < Grid[R].size(); ++C) {
      if (Covered(R, C)) continue;
      const docx::Cell& Cell = Grid[R][C];
      // The cell reaches as far right as its places go in this row, and down over the rows that
      // hold it in all of those columns: always a rectangle, so the places it covers never
      // overlap another cell's.
      size_t Width = 1;
      while (Holds(R, C + Width, Cell)) ++Width;
      size_t Height = 1;
      for (; R + Height < Grid.size(); ++Height) {
        bool IsWhole = true;
        for (size_t K = C; IsWhole && K < C + Width; ++K) IsWhole = Holds(R + Height, K, Cell);
        if (!IsWhole) break;
      }
      // The whole rectangle is marked as covered first and the size then written over its first
      // corner; the other way round the size would be lost. A cell of 2 columns and 2 rows leaves
      // {2, 2} and three {0, 0}.
      for (size_t Down = 0; Down < Height; ++Down)
        for (size_t K = C; K < C + Width; ++K) Spans[R + Down][K] = CellSpan{0, 0};
      Spans[R][C] = CellSpan{int(Width), int(Height)};
      IsMerged = IsMerged || Width > 1 || Height > 1;
    }
  // Empty spans tell the renderer that this is a plain table, as Block::CellSpans lays down.
  if (!IsMerged) Spans.clear();
  return Spans;
}

Block table_block(const docx::Table& Table, const docx::Document& Document) {
  Block B;
  B.Kind = QStringLiteral("table");
  // A merged cell is listed once per grid column it covers (and in every row it spans down);
  // its text goes into the first of those places only, so nothing prints twice.
  QSet<const void*> Seen;
  const std::vector<std::vector<docx::Cell>> Grid = Table.grid();
  for (const std::vector<docx::Cell>& GridRow : Grid) {
    QStringList Row;
    for (const docx::Cell& C : GridRow) {
      if (Seen.contains(C.element().node())) {
        // The empty entry keeps the place, so the columns of Rows still line up with CellSpans and
        // ColumnWidths.
        Row.append(QString());
        continue;
      }
      Seen.insert(C.element().node());
      // All paragraphs of the cell flow into one list of runs, so a single dominant appearance is
      // found for the cell as a whole.
      std::vector<Run> CellRuns;
      // Paragraphs of a table nested in the cell, or of a content control around its content,
      // are read too: a layout table of tables would otherwise import as empty cells.
      std::vector<docx::Paragraph> Paragraphs;
      for (const Element& E : C.element().xpath(QStringLiteral("./w:p | ./w:tbl//w:p | ./w:sdt//w:p")))
        Paragraphs.push_back(Document.paragraph(E));
      for (const docx::Paragraph& P : Paragraphs) {
        // A space keeps the words of two paragraphs apart: "Unit" and "price" read "Unit price".
        // None is added ahead of a blank paragraph or at the start of the cell.
        if (!CellRuns.empty() && !text::strip(P.text()).isEmpty()) CellRuns.push_back(Run{.Text = QStringLiteral(" ")});
        for (Run& R : docx_runs(P, Document)) CellRuns.push_back(std::move(R));
      }
      Row.append(runs_to_html(CellRuns, dominant_appearance(CellRuns)));
    }
    B.Rows.push_back(Row);
  }
  B.CellSpans = cell_spans(Grid);
  if (!B.Rows.empty()) {
    const std::vector<docx::Row> Rows = Table.rows();
    // Word's own header-row mark is not asked; a first row in bold is what counts as a header.
    B.HasHeaderRow = !Rows.empty() && docx_row_is_bold(Rows.front());
  }
  std::vector<double> Widths;
  try {
    for (const std::optional<long long>& W : Table.column_widths_twips()) {
      // Percentages of only some columns would land on the wrong columns: all or none.
      if (!W) {
        Widths.clear();
        break;
      }
      Widths.push_back(double(docx::twips_to_emu(*W)));
    }
  } catch (const docx::DocxValueError&) {
    Widths.clear();
  }
  B.ColumnWidths = percentages(Widths);
  return B;
}

// The title in the document's properties wins, then the text of the first heading of any level.
// With neither the result is empty.
QString title(const docx::Document& Document, const std::vector<Block>& Blocks) {
  const QString Core = text::strip(Document.core_properties().Title);
  if (!Core.isEmpty()) return Core;
  for (const Block& B : Blocks)
    if (B.Kind == QLatin1String("heading")) return B.PlainText;
  return {};
}

}  // namespace qz::proposal_import::detail

namespace qz {

// Opens the file under the import's limits, turns the body into blocks in order, then adds what
// belongs to the whole document: form fields, furniture, margins and title. It fails with a
// ProposalImportError when the file cannot be opened or gives no blocks.
ImportedProposal DocxProposalImporter::load() {
  using namespace proposal_import;
  using namespace proposal_import::detail;
  const QString Path = QString::fromStdString(FilePath.string());
  // An optional lets the document be opened inside the try block and used after it.
  std::optional<docx::Document> Opened;
  docx::PackageLimits Limits;  // the caps for a file from outside
  Limits.MaxWords = size_limit().Words;
  Limits.MaxParagraphs = size_limit().Paragraphs;
  Limits.MaxAllParagraphs = size_limit().AllParagraphs;
  try {
    Opened.emplace(docx::Document::open(Path, Limits));
  } catch (const docx::DocxSizeLimitError& E) {
    // Counted while the file was read, before a single block is made, so that a file past the
    // limit is refused at once and without laying its body out in memory.
    throw ImportTooLargeError(QFileInfo(Path).fileName(),
                              import_size::Reached{E.words(), E.paragraphs(), E.all_paragraphs()}, size_limit());
  } catch (const std::exception& E) {
    // The size refusal has its own handler ahead of this one, as the first that fits is taken. A
    // DocxOpenError brings its own reason and other errors get a general one; the cause stays
    // nested inside the new error.
    const auto* Refused = dynamic_cast<const docx::DocxOpenError*>(&E);
    const QString Reason = Refused ? Refused->reason() : QStringLiteral("it is not a Word document, or it is damaged");
    std::throw_with_nested(ProposalImportError(QStringLiteral("This Word file could not be read (") + Reason +
                                               QStringLiteral("). If it was saved by an older version of Word, open it "
                                                              "and re-save it as .docx.")));
  }
  const docx::Document& Document = *Opened;
  const Element Body = Document.body();
  QStringList Warnings;
  const std::vector<std::pair<int, QString>> NumberingFormats = docx_numbering_formats(Document);
  std::vector<Block> Blocks;
  int PageNumber = 1;
  for (const docx::BodyItem& Item : docx::docx_body_children(Body)) {
    // Checked at each item of the body, so a cancelled import stops within a long document and not
    // only at its end.
    background::throw_if_cancel_requested();
    const QString Tag = Item.Child.local_name();
    if (Tag == QLatin1String("p")) {
      const docx::Paragraph Paragraph = Document.paragraph(Item.Child);
      const auto [IsExplicit, IsRendered] = detail::docx_page_break_flags(Item.Child);
      // A break ahead of the first block does not count, so the content always starts on page 1. A
      // paragraph with both kinds of break moves the count by one, not two.
      if ((IsExplicit || IsRendered) && !Blocks.empty()) ++PageNumber;
      std::vector<Block> NewBlocks = paragraph_blocks(Paragraph, Document, NumberingFormats, Warnings);
      for (Block& B : NewBlocks) {
        B.SourcePage = PageNumber;
        B.IsFormField = Item.IsInControl;
        // Headings, list items and pictures are left without the source's spacing.
        if (B.Kind == QLatin1String("paragraph")) apply_docx_spacing(B, Paragraph);
      }
      // Breaks that Word merely noted at its last layout raise the page number but force nothing,
      // since the text may well flow differently in the editor.
      if (!NewBlocks.empty() && IsExplicit) NewBlocks.front().PageBreakBefore = true;
      for (Block& B : NewBlocks) Blocks.push_back(std::move(B));
    } else if (Tag == QLatin1String("tbl")) {
      Block TableBlock = table_block(Document.table(Item.Child), Document);
      TableBlock.SourcePage = PageNumber;
      TableBlock.IsFormField = Item.IsInControl;
      Blocks.push_back(std::move(TableBlock));
    }
  }
  std::vector<FormField> FormFields = detail::docx_content_controls(Body);
  // Done before the check for emptiness and before the title is looked up, so both work on the
  // blocks that are really kept.
  drop_leading_empty(Blocks);
  if (Blocks.empty())
    throw ProposalImportError(QStringLiteral(
        "That Word file has no readable text in it. If the content is a scanned image, it has to be typed or OCR'd before it "
        "can be imported."));
  const Furniture F = docx_header_footer(Document);
  ResultFields Fields;
  copy_group<SourceFurniture>(Fields, F);
  // Without a readable first section the margin fields keep the defaults of ResultFields.
  if (const std::optional<DocxMargins> M = docx_margins(Document)) copy_group<SourceMargins>(Fields, *M);
  // Blocks is copied and not moved: title reads it within the same call, and the order in which
  // arguments are evaluated is not fixed.
  ImportedProposal Result = build_result(Blocks, title(Document, Blocks), FilePath, Warnings, Fields);
  Result.FileKind = import_file_types::KIND_DOCX.toString();
  Result.FormFields = std::move(FormFields);
  // The source file itself is what was read, so no temporary folder has to be kept alive for it.
  Result.ReadablePath = Path;
  return Result;
}

}  // namespace qz
