/*
 * Reads, edits and writes a Word document through light handles over XML trees. load() parses the
 * main part and the styles, numbering, headers and footers it refers to into DocumentData;
 * Document then hands out paragraphs, runs, tables, styles and sections that pair a pointer to
 * that data with an element. Getters read the element at the time of the call and setters change
 * the tree in place, so two handles to one element see each other's changes. The package keeps the
 * old bytes until to_bytes() or save() stores the trees. Handles must not outlive their Document.
 */
#include "services/docx/document.h"

#include "services/docx/default_template.h"
#include "services/docx/docx_errors.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <libxml/tree.h>

#include <cmath>
#include <map>
#include <set>

namespace qz::docx {

// The state behind one Document and its handles. The parsed trees are the live content, while Pkg
// has the bytes of these parts as last stored. StylesRoot and NumberingRoot point into trees owned
// by Xml and stay null when the main part refers to no such part.
struct DocumentData {
  Package Pkg = Package::create_empty();
  QString MainPart;
  // Parsed XML parts by lower-case name: (name as written, tree).
  std::map<QString, std::pair<QString, XmlDocument>> Xml;
  Element StylesRoot;
  Element NumberingRoot;
  QString CorePart;
  int NextDrawingId = 1;

  // Part names are matched without regard to case. The pointer stays valid while other parts are
  // added, as std::map does not move its nodes.
  XmlDocument* xml(const QString& Name) {
    const auto It = Xml.find(Name.toLower());
    return It == Xml.end() ? nullptr : &It->second.second;
  }
  Element main_root() {
    XmlDocument* D = xml(MainPart);
    return D ? D->root() : Element();
  }
  // The part that holds an element of one of the parsed trees.
  QString part_of(const Element& E) const {
    // Elements carry no part name, so the part is found by comparing the libxml2 document that
    // owns the node with that of each tree. A run in a header thus gives the header's part; an
    // element from no listed tree counts as the main part's.
    for (const auto& [Key, Entry] : Xml)
      if (E.node() && Entry.second.doc() == E.node()->doc) return Entry.first;
    return MainPart;
  }
  Element add_xml(const QString& Name, XmlDocument Doc) {
    auto& Entry = Xml[Name.toLower()];
    // The name as written is kept beside the lower-case key because to_bytes() and save() store
    // the part under it. Adding a name again replaces its tree, and handles into the old one must
    // no longer be used.
    Entry.first = Name;
    Entry.second = std::move(Doc);
    return Entry.second.root();
  }
};

namespace {

const QString WML = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");

// Gives nothing both for a missing element and for one without w:val. Where the two differ in
// meaning, as in toggle_of() and vertical_merge(), the caller tests the element first.
std::optional<QString> val(const Element& E) {
  if (E.is_null()) return std::nullopt;
  return E.attribute(u"w:val");
}

// A missing element is Unset, so the style decides. An element without a value is On; "0", "false"
// and "off" in any letter case are Off, and other values count as On.
Toggle toggle_of(const Element& E) {
  if (E.is_null()) return Toggle::Unset;
  const std::optional<QString> V = val(E);
  if (!V) return Toggle::On;
  const QString L = text::strip(*V).toLower();
  return (L == QLatin1String("0") || L == QLatin1String("false") || L == QLatin1String("off")) ? Toggle::Off : Toggle::On;
}

long long read_integer(const QString& Value, QStringView What) {
  if (const std::optional<long long> N = text::parse_int(Value)) return *N;
  throw DocxValueError(QStringLiteral("The value '%1' of %2 is not a whole number").arg(Value, What));
}

// A twips measure: a whole number, or a number with a unit (mm, cm, in, pt, pc, pi).
long long read_twips(const QString& Value, QStringView What) {
  if (const std::optional<long long> N = text::parse_int(Value)) return *N;
  // A bare whole number was already taken as twips above. Here the number may have a sign and
  // decimals, and its unit must follow directly.
  static const QRegularExpression UNIT = regex::make(QStringLiteral("^(-?[0-9]+(?:\\.[0-9]+)?)(mm|cm|in|pt|pc|pi)$"));
  const QRegularExpressionMatch M = regex::fullmatch(UNIT, text::strip(Value));
  if (!M.hasMatch()) throw DocxValueError(QStringLiteral("The value '%1' of %2 is not a length").arg(Value, What));
  const double Number = M.captured(1).toDouble();
  const QString Unit = M.captured(2);
  double Twips = 0.0;
  // One inch is 1440 twips, 72 points or 6 picas: "2.54cm" gives 1440, "12pt" gives 240 and "2pc"
  // gives 480.
  if (Unit == QLatin1String("mm")) Twips = Number / 25.4 * 1440.0;
  else if (Unit == QLatin1String("cm")) Twips = Number / 2.54 * 1440.0;
  else if (Unit == QLatin1String("in")) Twips = Number * 1440.0;
  else if (Unit == QLatin1String("pt")) Twips = Number * 20.0;
  else Twips = Number * 240.0;  // pica
  // Ties go to the even number: "0.125pt" is 2.5 twips and becomes 2.
  return static_cast<long long>(numbers::round_half_even(Twips, 0));
}

// Schema orders of the property elements we write, so that a child lands where Word expects it.
const std::vector<QStringView>& rpr_order() {
  // The schema defines the children of w:rPr as a sequence, and Word may reject a file that breaks
  // it. ensure_child() takes positions from this list, so a name must stand in its schema place,
  // including names that are not written here but can occur in a file.
  static const std::vector<QStringView> ORDER{
      u"rStyle", u"rFonts", u"b",      u"bCs",       u"i",       u"iCs",        u"caps",  u"smallCaps", u"strike",
      u"dstrike", u"outline", u"shadow", u"emboss",  u"imprint", u"noProof",    u"snapToGrid", u"vanish", u"webHidden",
      u"color",  u"spacing", u"w",      u"kern",      u"position", u"sz",       u"szCs",  u"highlight", u"u",
      u"effect", u"bdr",     u"shd",    u"fitText",   u"vertAlign", u"rtl",     u"cs",    u"em",        u"lang",
      u"eastAsianLayout", u"specVanish", u"oMath"};
  return ORDER;
}
const std::vector<QStringView>& ppr_order() {
  static const std::vector<QStringView> ORDER{
      u"pStyle", u"keepNext", u"keepLines", u"pageBreakBefore", u"framePr", u"widowControl", u"numPr",
      u"suppressLineNumbers", u"pBdr", u"shd", u"tabs", u"suppressAutoHyphens", u"kinsoku", u"wordWrap",
      u"overflowPunct", u"topLinePunct", u"autoSpaceDE", u"autoSpaceDN", u"bidi", u"adjustRightInd", u"snapToGrid",
      u"spacing", u"ind", u"contextualSpacing", u"mirrorIndents", u"suppressOverlap", u"jc", u"textDirection",
      u"textAlignment", u"textboxTightWrap", u"outlineLvl", u"divId", u"cnfStyle", u"rPr", u"sectPr", u"pPrChange"};
  return ORDER;
}
const std::vector<QStringView>& sectpr_order() {
  // ensure() places header and footer references itself, as a section can have several of one name
  // and ensure_child() would stop at the first.
  static const std::vector<QStringView> ORDER{
      u"headerReference", u"footerReference", u"footnotePr", u"endnotePr", u"type", u"pgSz", u"pgMar",
      u"paperSrc", u"pgBorders", u"lnNumType", u"pgNumType", u"cols", u"formProt", u"vAlign", u"noEndnote",
      u"titlePg", u"textDirection", u"bidi", u"rtlGutter", u"docGrid", u"printerSettings", u"sectPrChange"};
  return ORDER;
}

const std::vector<QStringView>& tcpr_order() {
  static const std::vector<QStringView> ORDER{
      u"cnfStyle", u"tcW", u"gridSpan", u"hMerge", u"vMerge", u"tcBorders", u"shd", u"noWrap", u"tcMar",
      u"textDirection", u"tcFitText", u"vAlign", u"hideMark", u"headers", u"cellIns", u"cellDel", u"cellMerge",
      u"tcPrChange"};
  return ORDER;
}

qsizetype rank_of(const std::vector<QStringView>& Order, const QString& Local) {
  // A name that is not listed gets the list's size, one past the last index, and so ranks behind
  // the known names.
  for (size_t I = 0; I < Order.size(); ++I)
    if (Order[I] == Local) return qsizetype(I);
  return qsizetype(Order.size());
}

// The first child w:<Local> of Parent, made in its schema position when missing.
Element ensure_child(const Element& Parent, QStringView Local, const std::vector<QStringView>& Order) {
  const QString Name = QString(QStringLiteral("w:") + Local);
  // An existing child is returned where it stands, even out of order, so a setter changes it and
  // makes no duplicate.
  if (Element Found = Parent.first_child(Name)) return Found;
  const qsizetype Rank = rank_of(Order, Local.toString());
  Element Made = Parent.create(Name);
  // The new child goes before the first w: child of higher rank, or last when there is none.
  // Adding w:b (rank 2) to properties with w:rFonts (1) and w:sz (23) puts it before w:sz.
  // Unlisted w: names rank highest, so known ones land before them; children of other namespaces
  // are stepped over.
  for (const Element& C : Parent.children())
    if (C.namespace_uri() == ns::W && rank_of(Order, C.local_name()) > Rank) {
      C.insert_before(Made);
      return Made;
    }
  Parent.append(Made);
  return Made;
}

Element ensure_first(const Element& Parent, QStringView Name) {
  if (Element Found = Parent.first_child(Name)) return Found;
  return Parent.prepend(Name);
}

// The built-in style names Word stores in lower case and shows capitalised.
QString shown_style_name(const QString& Stored) {
  // "heading 1" becomes "Heading 1" and "caption" becomes "Caption"; "heading 10" and names
  // outside the list come back unchanged.
  static const QRegularExpression HEADING = regex::make(QStringLiteral("^heading [1-9]$"));
  if (regex::full_match(HEADING, Stored) || Stored == QLatin1String("caption") || Stored == QLatin1String("header") ||
      Stored == QLatin1String("footer") || Stored == QLatin1String("title") || Stored == QLatin1String("subtitle") ||
      Stored == QLatin1String("normal"))
    return Stored.left(1).toUpper() + Stored.mid(1);
  return Stored;
}

// Turns a run's children into plain text in order. A w:br gives a line feed only when it is a line
// break, so page and column breaks leave no text, and a no-break hyphen becomes "-". Drawings,
// field codes and other children are passed over.
QString run_text_of(const Element& R) {
  QString Out;
  for (const Element& C : R.children()) {
    if (C.namespace_uri() != ns::W) continue;
    const QString L = C.local_name();
    if (L == QLatin1String("t")) {
      Out += C.text();
    } else if (L == QLatin1String("tab") || L == QLatin1String("ptab")) {
      Out += u'\t';
    } else if (L == QLatin1String("br")) {
      const QString Type = C.attribute(u"w:type").value_or(QString());
      if (Type.isEmpty() || Type == QLatin1String("textWrapping")) Out += u'\n';
    } else if (L == QLatin1String("cr")) {
      Out += u'\n';
    } else if (L == QLatin1String("noBreakHyphen")) {
      Out += u'-';
    }
  }
  return Out;
}

Element body_end_anchor(const Element& Body) {
  // New block content goes before the body's own section properties, which stay last.
  const std::vector<Element> Kids = Body.children();
  if (!Kids.empty() && Kids.back().is(u"w:sectPr")) return Kids.back();
  return {};
}

void append_block(const Element& Body, const Element& Block) {
  if (const Element Anchor = body_end_anchor(Body))
    Anchor.insert_before(Block);
  else
    Body.append(Block);
}

}  // namespace

// 9,525 EMU a pixel exactly: a whole number of pixels gives a whole number of EMU, with no rounding
// error for the truncation to take a unit off.
long long pixels_to_emu(double Pixels) { return static_cast<long long>(Pixels * double(EMU_PER_INCH / 96)); }

// 2.54 cm gives 1440; 21 cm is about 11905.5 and gives 11906, the width of an A4 page.
long long cm_to_twips(double Centimetres) {
  return static_cast<long long>(numbers::round_half_even(Centimetres / 2.54 * 1440.0, 0));
}

// ---- CharacterFormat

Toggle CharacterFormat::bold() const { return toggle_of(element_.first_child(u"w:b")); }
Toggle CharacterFormat::italic() const { return toggle_of(element_.first_child(u"w:i")); }

// Unlike bold and italic, an underline without a value is Unset, because w:val names the kind of
// line. "none" is an explicit Off that overrides a style; other kinds, such as "double", are On.
Toggle CharacterFormat::underline() const {
  const Element U = element_.first_child(u"w:u");
  if (U.is_null()) return Toggle::Unset;
  const std::optional<QString> V = val(U);
  if (!V) return Toggle::Unset;
  return *V == QLatin1String("none") ? Toggle::Off : Toggle::On;
}

std::optional<double> CharacterFormat::size_pt() const {
  // w:sz counts half-points, so "23" gives 11.5. A value that is not a whole number throws.
  const std::optional<QString> V = val(element_.first_child(u"w:sz"));
  if (!V) return std::nullopt;
  return double(read_integer(*V, u"w:sz")) / 2.0;
}

std::optional<QString> CharacterFormat::font_ascii() const {
  // Reads just the w:ascii slot; a font given in another slot or by theme gives nothing here.
  const Element F = element_.first_child(u"w:rFonts");
  if (F.is_null()) return std::nullopt;
  return F.attribute(u"w:ascii");
}

std::optional<QString> CharacterFormat::color_rgb() const {
  const std::optional<QString> V = val(element_.first_child(u"w:color"));
  if (!V || V->compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return std::nullopt;
  return *V;
}

std::optional<QString> CharacterFormat::style_id() const { return val(element_.first_child(u"w:rStyle")); }

// ---- ParagraphFormat

std::optional<LineSpacing> ParagraphFormat::line_spacing() const {
  const Element S = element_.first_child(u"w:spacing");
  const std::optional<QString> Line = S.attribute(u"w:line");
  if (!Line) return std::nullopt;
  // With the rule "auto", also assumed when none is given, w:line counts 240ths of a line: 360
  // means 1.5 lines. With "exact" or "atLeast" it is a length, so 360 means 18 pt, and the result
  // does not tell these two apart.
  const long long Value = read_twips(*Line, u"w:line");
  const QString Rule = S.attribute(u"w:lineRule").value_or(QStringLiteral("auto"));
  if (Rule == QLatin1String("auto")) return LineSpacing{true, double(Value) / 240.0};
  if (Rule == QLatin1String("exact") || Rule == QLatin1String("atLeast")) return LineSpacing{false, double(Value) / 20.0};
  throw DocxValueError(QStringLiteral("The line rule '%1' is not one Word writes").arg(Rule));
}

std::optional<double> ParagraphFormat::space_before_pt() const {
  const std::optional<QString> V = element_.first_child(u"w:spacing").attribute(u"w:before");
  if (!V) return std::nullopt;
  return double(read_twips(*V, u"w:before")) / 20.0;
}

std::optional<double> ParagraphFormat::space_after_pt() const {
  const std::optional<QString> V = element_.first_child(u"w:spacing").attribute(u"w:after");
  if (!V) return std::nullopt;
  return double(read_twips(*V, u"w:after")) / 20.0;
}

std::optional<QString> ParagraphFormat::alignment() const { return val(element_.first_child(u"w:jc")); }
std::optional<QString> ParagraphFormat::style_id() const { return val(element_.first_child(u"w:pStyle")); }

std::optional<int> ParagraphFormat::outline_level() const {
  const std::optional<QString> V = val(element_.first_child(u"w:outlineLvl"));
  if (!V) return std::nullopt;
  return int(read_integer(*V, u"w:outlineLvl"));
}

Toggle ParagraphFormat::page_break_before() const { return toggle_of(element_.first_child(u"w:pageBreakBefore")); }

std::optional<QString> ParagraphFormat::numbering_id() const {
  return val(element_.first_child(u"w:numPr").first_child(u"w:numId"));
}
std::optional<QString> ParagraphFormat::numbering_level() const {
  return val(element_.first_child(u"w:numPr").first_child(u"w:ilvl"));
}

// ---- Style

QString Style::id() const { return element_.attribute(u"w:styleId").value_or(QString()); }

std::optional<QString> Style::name() const {
  const std::optional<QString> V = val(element_.first_child(u"w:name"));
  if (!V) return std::nullopt;
  return shown_style_name(*V);
}

QString Style::type() const { return element_.attribute(u"w:type").value_or(QStringLiteral("paragraph")); }

bool Style::is_default() const {
  const std::optional<QString> V = element_.attribute(u"w:default");
  return V && (*V == QLatin1String("1") || *V == QLatin1String("true") || *V == QLatin1String("on"));
}

// Follows w:basedOn by id. A missing id, or one that no style has, ends the chain without an
// error.
std::optional<Style> Style::base() const {
  const std::optional<QString> Id = val(element_.first_child(u"w:basedOn"));
  if (!Id || !data_) return std::nullopt;
  for (const Element& S : data_->StylesRoot.children(u"w:style"))
    if (S.attribute(u"w:styleId") == *Id) return Style(data_, S);
  return std::nullopt;
}

ParagraphFormat Style::paragraph_format() const { return ParagraphFormat(element_.first_child(u"w:pPr")); }
CharacterFormat Style::character_format() const { return CharacterFormat(element_.first_child(u"w:rPr")); }

// Lists a style and those it is based on, nearest first, so the first entry that states a property
// decides it. Nodes already listed are remembered because a file can hold a loop: if A is based on
// B and B on A, the result is A, B instead of an endless walk.
std::vector<Style> style_chain(const std::optional<Style>& First) {
  std::vector<Style> Out;
  std::set<_xmlNode*> Seen;
  std::optional<Style> Current = First;
  while (Current && !Current->element().is_null() && !Seen.count(Current->element().node())) {
    Seen.insert(Current->element().node());
    Out.push_back(*Current);
    Current = Current->base();
  }
  return Out;
}

// ---- Run

QString Run::text() const { return run_text_of(element_); }
CharacterFormat Run::format() const { return CharacterFormat(element_.first_child(u"w:rPr")); }

std::optional<Style> Run::style() const {
  if (!data_) return std::nullopt;
  // The id counts only if it names a character style; otherwise the default character style
  // applies. If several are marked as default, the last one in the part is used.
  if (const std::optional<QString> Id = format().style_id())
    for (const Element& S : data_->StylesRoot.children(u"w:style"))
      if (S.attribute(u"w:styleId") == *Id && S.attribute(u"w:type").value_or(QString()) == QLatin1String("character"))
        return Style(data_, S);
  std::optional<Style> Default;
  for (const Element& S : data_->StylesRoot.children(u"w:style")) {
    const Style Candidate(data_, S);
    if (Candidate.type() == QLatin1String("character") && Candidate.is_default()) Default = Candidate;
  }
  return Default;
}

CharacterFormat Run::ensure_properties() const { return CharacterFormat(ensure_first(element_, u"w:rPr")); }

void Run::set_text(const QString& Text) const {
  // Checked before anything is removed, so a refused text leaves the run as it was.
  check_xml_text(Text);
  for (const Element& C : element_.children())
    if (!C.is(u"w:rPr")) C.remove();
  QString Pending;
  const auto Flush = [&] {
    // Nothing pending means no element, so neighbouring tabs or breaks get no empty w:t between
    // them.
    if (!Pending.isEmpty()) add_text(Pending);
    Pending.clear();
  };
  // Tabs and line ends become elements of their own. "a\tb\nc" gives w:t, w:tab, w:t, w:br, w:t,
  // which run_text_of() reads back as the same string.
  for (const QChar C : Text) {
    if (C == u'\t') {
      Flush();
      element_.append(u"w:tab");
    } else if (C == u'\n' || C == u'\r') {
      Flush();
      element_.append(u"w:br");
    } else {
      Pending += C;
    }
  }
  Flush();
}

void Run::add_text(const QString& Text) const {
  check_xml_text(Text);
  const Element T = element_.append(u"w:t");
  // Without xml:space="preserve" Word drops spaces at the start and end of w:t; single spaces
  // inside need no mark.
  if (!Text.isEmpty() && (text::is_space(Text.front()) || text::is_space(Text.back())))
    T.set_attribute(u"xml:space", QStringLiteral("preserve"));
  T.set_text(Text);
}

void Run::add_tab() const { element_.append(u"w:tab"); }

void Run::add_break(BreakKind Kind) const {
  const Element Br = element_.append(u"w:br");
  if (Kind == BreakKind::Page) Br.set_attribute(u"w:type", QStringLiteral("page"));
  if (Kind == BreakKind::Column) Br.set_attribute(u"w:type", QStringLiteral("column"));
}

namespace {
// Writes the states so that toggle_of() reads them back. Unset removes the element and leaves the
// choice to the style, and On is the bare element. Off must be written as "0", because with the
// element missing a bold style would show through.
void set_toggle(const CharacterFormat& F, QStringView Local, Toggle Value) {
  const Element Rpr = F.element();
  if (Value == Toggle::Unset) {
    if (Element E = Rpr.first_child(QString(QStringLiteral("w:") + Local))) E.remove();
    return;
  }
  const Element E = ensure_child(Rpr, Local, rpr_order());
  if (Value == Toggle::On)
    E.remove_attribute(u"w:val");
  else
    E.set_attribute(u"w:val", QStringLiteral("0"));
}
}  // namespace

void Run::set_bold(Toggle Value) const { set_toggle(ensure_properties(), u"b", Value); }
void Run::set_italic(Toggle Value) const { set_toggle(ensure_properties(), u"i", Value); }

void Run::set_underline(Toggle Value) const {
  const Element Rpr = ensure_properties().element();
  if (Value == Toggle::Unset) {
    if (Element E = Rpr.first_child(u"w:u")) E.remove();
    return;
  }
  // On needs a value, as underline() reads a bare w:u as Unset. It writes "single", which replaces
  // another kind of line already there.
  ensure_child(Rpr, u"u", rpr_order()).set_attribute(u"w:val", Value == Toggle::On ? QStringLiteral("single") : QStringLiteral("none"));
}

void Run::set_font_family(const QString& Family) const {
  const Element F = ensure_child(ensure_properties().element(), u"rFonts", rpr_order());
  // Only these two slots change; the East Asian and complex-script fonts keep what they had.
  F.set_attribute(u"w:ascii", Family);
  F.set_attribute(u"w:hAnsi", Family);
}

void Run::set_size_pt(double Points) const {
  const Element Rpr = ensure_properties().element();
  // Half-points, with ties to even: 11.5 pt is stored as 23, while 10.25 pt is 20.5 and becomes
  // 20. Complex scripts read their size from w:szCs, so it gets the same value.
  const QString Half = QString::number(static_cast<long long>(numbers::round_half_even(Points * 2.0, 0)));
  ensure_child(Rpr, u"sz", rpr_order()).set_attribute(u"w:val", Half);
  ensure_child(Rpr, u"szCs", rpr_order()).set_attribute(u"w:val", Half);
}

void Run::set_color_rgb(const QString& Hex) const {
  static const QRegularExpression HEX = regex::make(QStringLiteral("^[0-9A-Fa-f]{6}$"));
  if (!regex::full_match(HEX, Hex)) throw DocxValueError(QStringLiteral("'%1' is not a colour of six hex digits").arg(Hex));
  ensure_child(ensure_properties().element(), u"color", rpr_order()).set_attribute(u"w:val", Hex.toUpper());
}

// Takes the name as Style::name() shows it and stores the style's id, which is what w:rStyle
// refers to. The match is exact, whereas find_style() for paragraph and table styles also accepts
// the stored name or other letter case. The lookup comes before ensure_properties(), so an unknown
// name changes nothing.
void Run::set_style(const QString& StyleName) const {
  std::optional<Style> S;
  if (data_)
    for (const Element& E : data_->StylesRoot.children(u"w:style")) {
      const Style Candidate(data_, E);
      if (Candidate.type() == QLatin1String("character") && Candidate.name() == StyleName) S = Candidate;
    }
  if (!S) throw DocxStyleMissingError(QStringLiteral("No character style named '%1'").arg(StyleName));
  ensure_child(ensure_properties().element(), u"rStyle", rpr_order()).set_attribute(u"w:val", S->id());
}

// The picture is decoded, checked and sized before the first change to the package or the tree, so
// a refused picture leaves no trace.
void Run::add_picture(const QByteArray& Bytes, double WidthPx, double HeightPx) const {
  QBuffer Buffer;
  Buffer.setData(Bytes);
  Buffer.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buffer);
  // Asked before read(), while the buffer still stands at the start of the picture. The format
  // comes from the bytes, as there is no file name, and it decides the extension of the stored
  // part.
  const QByteArray Format = Reader.format().toLower();
  const QImage Image = Reader.read();
  if (Image.isNull() || Image.width() <= 0 || Image.height() <= 0)
    throw DocxPictureError(QStringLiteral("The picture could not be read"));
  QString Ext = QString::fromLatin1(Format);
  if (Ext == QLatin1String("jpeg")) Ext = QStringLiteral("jpg");
  if (media_content_type(Ext).isEmpty()) throw DocxPictureError(QStringLiteral("Pictures of type %1 are not stored").arg(Ext));

  long long Cx = 0;
  if (WidthPx > 0.0) {
    Cx = pixels_to_emu(WidthPx);
  } else {
    // Without a wanted width the picture's own resolution decides, or 96 dpi if it states none:
    // 192 pixels at 96 dpi are 2 inches, or 1,828,800 EMU.
    const double Dpi = Image.dotsPerMeterX() > 0 ? Image.dotsPerMeterX() * 0.0254 : 96.0;
    Cx = static_cast<long long>(double(Image.width()) / Dpi * double(EMU_PER_INCH));
  }
  // HeightPx counts only together with WidthPx; otherwise the height follows from the picture's
  // shape. A picture of 400 by 200 pixels set to a width of 100 gives 952,500 by 476,250 EMU.
  const long long Cy = WidthPx > 0.0 && HeightPx > 0.0
                          ? pixels_to_emu(HeightPx)
                          : static_cast<long long>(double(Cx) * double(Image.height()) / double(Image.width()));
  // A relationship id is valid only within the part that declares it, so the media must be tied to
  // the part this run is in: a picture in a header needs a relationship of the header, not of the
  // main part.
  const QString Part = data_->part_of(element_);
  const QString RelId = data_->Pkg.add_media(Part, Bytes, Ext);
  const int Id = data_->NextDrawingId++;
  const QString Name = QStringLiteral("Picture %1").arg(Id);

  const Element Inline = element_.append(u"w:drawing").append(u"wp:inline");
  for (const char16_t* A : {u"distT", u"distB", u"distL", u"distR"}) Inline.set_attribute(QStringView(A), QStringLiteral("0"));
  const Element Extent = Inline.append(u"wp:extent");
  Extent.set_attribute(u"cx", QString::number(Cx));
  Extent.set_attribute(u"cy", QString::number(Cy));
  const Element DocPr = Inline.append(u"wp:docPr");
  DocPr.set_attribute(u"id", QString::number(Id));
  DocPr.set_attribute(u"name", Name);
  Inline.append(u"wp:cNvGraphicFramePr").append(u"a:graphicFrameLocks").set_attribute(u"noChangeAspect", QStringLiteral("1"));
  const Element Data = Inline.append(u"a:graphic").append(u"a:graphicData");
  Data.set_attribute(u"uri", ns::PIC.toString());
  const Element Pic = Data.append(u"pic:pic");
  const Element NvPicPr = Pic.append(u"pic:nvPicPr");
  const Element CNvPr = NvPicPr.append(u"pic:cNvPr");
  CNvPr.set_attribute(u"id", QStringLiteral("0"));
  CNvPr.set_attribute(u"name", Name);
  NvPicPr.append(u"pic:cNvPicPr");
  const Element BlipFill = Pic.append(u"pic:blipFill");
  BlipFill.append(u"a:blip").set_attribute(u"r:embed", RelId);
  BlipFill.append(u"a:stretch").append(u"a:fillRect");
  const Element SpPr = Pic.append(u"pic:spPr");
  const Element Xfrm = SpPr.append(u"a:xfrm");
  const Element Off = Xfrm.append(u"a:off");
  Off.set_attribute(u"x", QStringLiteral("0"));
  Off.set_attribute(u"y", QStringLiteral("0"));
  const Element Ext2 = Xfrm.append(u"a:ext");
  // The same size as in wp:extent above; the two must change together.
  Ext2.set_attribute(u"cx", QString::number(Cx));
  Ext2.set_attribute(u"cy", QString::number(Cy));
  const Element Geom = SpPr.append(u"a:prstGeom");
  Geom.set_attribute(u"prst", QStringLiteral("rect"));
  Geom.append(u"a:avLst");
}

// ---- Paragraph

QString Paragraph::text() const {
  QString Out;
  // Takes runs directly in the paragraph and those directly in a hyperlink, in order. Runs inside
  // other wrappers, such as inline content controls or tracked insertions, are not read.
  for (const Element& C : element_.children()) {
    if (C.is(u"w:r")) {
      Out += run_text_of(C);
    } else if (C.is(u"w:hyperlink")) {
      for (const Element& R : C.children(u"w:r")) Out += run_text_of(R);
    }
  }
  return Out;
}

std::vector<Run> Paragraph::runs() const {
  std::vector<Run> Out;
  for (const Element& R : element_.children(u"w:r")) Out.emplace_back(data_, R);
  return Out;
}

// Walks the paragraph as text() does, so the texts of these runs joined in order equal text();
// runs() leaves out those in hyperlinks. Offsets into text() depend on the two walks staying
// alike.
std::vector<Run> Paragraph::text_runs() const {
  std::vector<Run> Out;
  for (const Element& C : element_.children()) {
    if (C.is(u"w:r")) {
      Out.emplace_back(data_, C);
    } else if (C.is(u"w:hyperlink")) {
      for (const Element& R : C.children(u"w:r")) Out.emplace_back(data_, R);
    }
  }
  return Out;
}

namespace {
thread_local qint64 ParagraphPropertyLookups = 0;
}  // namespace

qint64 detail::paragraph_property_lookups() { return ParagraphPropertyLookups; }

ParagraphFormat Paragraph::format() const {
  // The count is kept per thread and also rises for calls made through style() and style_name().
  // Each call searches the paragraph again, so code that reads several properties can keep the
  // returned format.
  ++ParagraphPropertyLookups;
  return ParagraphFormat(element_.first_child(u"w:pPr"));
}

std::optional<Style> Paragraph::style() const {
  if (!data_) return std::nullopt;
  // Only the first style with this id is looked at; if it is not a paragraph style the search
  // stops and the default applies.
  if (const std::optional<QString> Id = format().style_id())
    for (const Element& S : data_->StylesRoot.children(u"w:style"))
      if (S.attribute(u"w:styleId") == *Id) {
        const Style Found(data_, S);
        if (Found.type() == QLatin1String("paragraph")) return Found;
        break;
      }
  std::optional<Style> Default;
  for (const Element& S : data_->StylesRoot.children(u"w:style")) {
    const Style Candidate(data_, S);
    if (Candidate.type() == QLatin1String("paragraph") && Candidate.is_default()) Default = Candidate;
  }
  return Default;
}

QString Paragraph::style_name() const {
  const std::optional<Style> S = style();
  return S ? S->name().value_or(QString()) : QString();
}

Run Paragraph::add_run(const QString& Text) const {
  const Run R(data_, element_.append(u"w:r"));
  if (!Text.isEmpty()) R.set_text(Text);
  return R;
}

namespace {
std::optional<Style> find_style(const DocumentData* Data, const QString& Name, const QString& Type) {
  if (!Data) return std::nullopt;
  std::optional<Style> Found;
  for (const Element& E : Data->StylesRoot.children(u"w:style")) {
    const Style Candidate(Data, E);
    if (Candidate.type() != Type) continue;
    const std::optional<QString> N = Candidate.name();
    const std::optional<QString> Raw = val(E.first_child(u"w:name"));
    // An exact match with the shown or the stored name ends the search, so "Heading 1" and
    // "heading 1" both find the built-in style. A match in other letter case is only a second
    // choice, because an exact one may still follow.
    if ((N && *N == Name) || (Raw && *Raw == Name)) return Candidate;
    if (!Found && N && N->compare(Name, Qt::CaseInsensitive) == 0) Found = Candidate;
  }
  return Found;
}
}  // namespace

void Paragraph::set_style(const QString& StyleName) const {
  const std::optional<Style> S = find_style(data_, StyleName, QStringLiteral("paragraph"));
  if (!S) throw DocxStyleMissingError(QStringLiteral("No paragraph style named '%1'").arg(StyleName));
  const Element PPr = ensure_first(element_, u"w:pPr");
  // A paragraph without w:pStyle has the default style, so for that style the reference is removed
  // rather than written.
  if (S->is_default()) {
    if (Element P = PPr.first_child(u"w:pStyle")) P.remove();
    return;
  }
  ensure_child(PPr, u"pStyle", ppr_order()).set_attribute(u"w:val", S->id());
}

void Paragraph::set_alignment(const QString& Jc) const {
  const Element PPr = ensure_first(element_, u"w:pPr");
  // An empty value hands the alignment back to the style. Other values go into w:jc as given, so
  // the caller must pass one the schema knows.
  if (Jc.isEmpty()) {
    if (Element J = PPr.first_child(u"w:jc")) J.remove();
    return;
  }
  ensure_child(PPr, u"jc", ppr_order()).set_attribute(u"w:val", Jc);
}

void Paragraph::set_page_break_before(bool On) const {
  const Element PPr = ensure_first(element_, u"w:pPr");
  // Off removes the element and writes no "0", so a style that asks for the break still has its
  // way.
  if (!On) {
    if (Element B = PPr.first_child(u"w:pageBreakBefore")) B.remove();
    return;
  }
  ensure_child(PPr, u"pageBreakBefore", ppr_order());
}

// ---- Cells, rows and tables

std::vector<Paragraph> Cell::paragraphs() const {
  std::vector<Paragraph> Out;
  for (const Element& P : element_.children(u"w:p")) Out.emplace_back(data_, P);
  return Out;
}

QString Cell::text() const {
  QStringList Parts;
  for (const Paragraph& P : paragraphs()) Parts << P.text();
  return Parts.join(u'\n');
}

int Cell::grid_span() const {
  const std::optional<QString> V = val(element_.first_child(u"w:tcPr").first_child(u"w:gridSpan"));
  if (!V) return 1;
  // At least 1, because placed_cells() and table_grid() move on by this number: a 0 would put two
  // cells into one column.
  return std::max(1, int(read_integer(*V, u"w:gridSpan")));
}

// Nothing means the cell is in no vertical merge. An element without a value means "continue", a
// cell hidden under the one above.
std::optional<QString> Cell::vertical_merge() const {
  const Element M = element_.first_child(u"w:tcPr").first_child(u"w:vMerge");
  if (M.is_null()) return std::nullopt;
  return val(M).value_or(QStringLiteral("continue"));
}

void Cell::set_text(const QString& Text) const {
  check_xml_text(Text);
  // w:tcPr stays, so width and merge marks survive. A paragraph is added even for an empty text,
  // since a cell must hold at least one.
  for (const Element& C : element_.children())
    if (!C.is(u"w:tcPr")) C.remove();
  Paragraph P(data_, element_.append(u"w:p"));
  P.add_run(Text);
}

namespace {
// A content control or custom XML element around cells is opened one level, so a wrapped cell
// keeps its place in the row and the columns after it are counted right.
std::vector<Element> row_cells(const Element& Tr) {
  std::vector<Element> Out;
  for (const Element& C : Tr.children()) {
    if (C.is(u"w:tc")) {
      Out.push_back(C);
    } else if (C.is(u"w:sdt") || C.is(u"w:customXml")) {
      const Element Content = C.is(u"w:sdt") ? C.first_child(u"w:sdtContent") : C;
      for (const Element& Inner : Content.children(u"w:tc")) Out.push_back(Inner);
    }
  }
  return Out;
}

long long grid_before(const Element& Tr) {
  if (const std::optional<QString> V = val(Tr.first_child(u"w:trPr").first_child(u"w:gridBefore")))
    return std::max(0LL, read_integer(*V, u"w:gridBefore"));
  return 0;
}

// One cell of a row with the first grid column it stands in.
struct PlacedCell {
  Element Tc;
  long long Column = 0;
  int Span = 1;
};

// Adds up spans to find each cell's first grid column: with one free column in front and spans of
// 2 and 1, the cells stand at columns 1 and 3. merge() and the column widths work with these
// columns, not with the index of a cell in its row.
std::vector<PlacedCell> placed_cells(DocumentData* Data, const Element& Tr) {
  std::vector<PlacedCell> Out;
  long long Column = grid_before(Tr);
  for (const Element& Tc : row_cells(Tr)) {
    const int Span = Cell(Data, Tc).grid_span();
    Out.push_back({Tc, Column, Span});
    Column += Span;
  }
  return Out;
}

void set_cell_width(const Element& Tc, std::optional<long long> Twips) {
  const Element TcW = ensure_child(ensure_first(Tc, u"w:tcPr"), u"tcW", tcpr_order());
  TcW.set_attribute(u"w:w", QString::number(Twips.value_or(0)));
  TcW.set_attribute(u"w:type", Twips ? QStringLiteral("dxa") : QStringLiteral("auto"));
}

// The sum of the widths of Count columns from First; none when one of them states none.
std::optional<long long> columns_width(const std::vector<std::optional<long long>>& Widths, long long First, long long Count) {
  long long Sum = 0;
  for (long long I = First; I < First + Count; ++I) {
    // A column outside the grid counts as one without a width. With widths 1000, 2000 and 3000,
    // two columns from index 1 give 5000, and three give nothing.
    if (I < 0 || size_t(I) >= Widths.size() || !Widths[size_t(I)]) return std::nullopt;
    Sum += *Widths[size_t(I)];
  }
  return Sum;
}

// Whether a cell's child carries something a reader sees: a table, or a paragraph with more than
// its properties.
bool holds_content(const Element& Child) {
  if (Child.is(u"w:tcPr")) return false;
  if (!Child.is(u"w:p")) return true;
  for (const Element& C : Child.children())
    if (!C.is(u"w:pPr")) return true;
  return false;
}

// Builds rows in which a merged cell appears once for each grid position it covers, so that a cell
// can be looked up by position. A cell spanning two columns is there twice, as two handles to the
// same element.
std::vector<std::vector<Cell>> table_grid(DocumentData* Data, const Element& Tbl) {
  std::vector<std::vector<Cell>> Out;
  std::vector<std::optional<Cell>> Above;  // by grid column: the cell shown there in the row above
  for (const Element& Tr : Tbl.children(u"w:tr")) {
    std::vector<std::optional<Cell>> Slots;
    // Columns left free at the start hold empty slots, so the comparison with the row above stays
    // column by column.
    Slots.resize(size_t(grid_before(Tr)));
    for (const Element& Tc : row_cells(Tr)) {
      Cell C(Data, Tc);
      const std::optional<QString> Merge = C.vertical_merge();
      const int Span = C.grid_span();
      for (int I = 0; I < Span; ++I) {
        const size_t Col = Slots.size();
        // A cell that continues a vertical merge is shown as the cell above it. Above already
        // holds resolved cells, so in a merge of three rows the third also gets the top one. With
        // nothing above, the cell stands for itself.
        if (Merge && *Merge != QLatin1String("restart") && Col < Above.size() && Above[Col])
          Slots.push_back(Above[Col]);
        else
          Slots.push_back(C);
      }
    }
    std::vector<Cell> Cells;
    // Empty slots are dropped, so in a row with free leading columns an index counts from its
    // first cell, not from grid column 0.
    for (const std::optional<Cell>& S : Slots)
      if (S) Cells.push_back(*S);
    Out.push_back(Cells);
    Above = Slots;
  }
  return Out;
}
}  // namespace

// What a row shows can depend on the rows above it, so the whole grid is built and one entry
// picked out; Rows and Grid walk the same w:tr children and share an index. For a loop over many
// rows, Table::grid() does this work once.
std::vector<Cell> Row::cells() const {
  const std::vector<Element> Rows = table_.children(u"w:tr");
  const std::vector<std::vector<Cell>> Grid = table_grid(data_, table_);
  for (size_t I = 0; I < Rows.size(); ++I)
    if (Rows[I] == element_) return Grid[I];
  return {};
}

std::vector<Row> Table::rows() const {
  std::vector<Row> Out;
  for (const Element& Tr : element_.children(u"w:tr")) Out.emplace_back(data_, element_, Tr);
  return Out;
}

std::vector<std::vector<Cell>> Table::grid() const { return table_grid(data_, element_); }

std::vector<std::optional<long long>> Table::column_widths_twips() const {
  std::vector<std::optional<long long>> Out;
  for (const Element& Col : element_.first_child(u"w:tblGrid").children(u"w:gridCol")) {
    const std::optional<QString> W = Col.attribute(u"w:w");
    Out.push_back(W ? std::optional<long long>(read_twips(*W, u"w:gridCol")) : std::nullopt);
  }
  return Out;
}

int Table::column_count() const {
  // The declared grid goes first; without one, the widest row counts.
  const int Declared = int(element_.first_child(u"w:tblGrid").children(u"w:gridCol").size());
  if (Declared > 0) return Declared;
  int Widest = 0;
  for (const std::vector<Cell>& R : grid()) Widest = std::max(Widest, int(R.size()));
  return Widest;
}

void Table::set_style(const QString& StyleName) const {
  const std::optional<Style> S = find_style(data_, StyleName, QStringLiteral("table"));
  if (!S) throw DocxStyleMissingError(QStringLiteral("No table style named '%1'").arg(StyleName));
  ensure_first(ensure_first(element_, u"w:tblPr"), u"w:tblStyle").set_attribute(u"w:val", S->id());
}

void Table::set_column_widths_twips(const std::vector<long long>& Widths) const {
  // Count and signs are checked first, so refused widths change nothing.
  if (int(Widths.size()) != column_count())
    throw DocxValueError(QStringLiteral("The table has %1 grid columns, not %2").arg(column_count()).arg(Widths.size()));
  for (const long long W : Widths)
    if (W < 0) throw DocxValueError(QStringLiteral("A column width cannot be negative (%1)").arg(W));
  Element Grid = element_.first_child(u"w:tblGrid");
  if (!Grid) {
    if (const Element TblPr = element_.first_child(u"w:tblPr")) {
      Grid = element_.create(u"w:tblGrid");
      TblPr.insert_after(Grid);
    } else {
      Grid = element_.prepend(u"w:tblGrid");
    }
  }
  for (const Element& Col : Grid.children(u"w:gridCol")) Col.remove();
  for (const long long W : Widths) Grid.append(u"w:gridCol").set_attribute(u"w:w", QString::number(W));
  const std::vector<std::optional<long long>> Known(Widths.begin(), Widths.end());
  // Cell widths must agree with the new grid. A cell over several columns gets their sum, and one
  // that reaches past the grid gets "auto".
  for (const Element& Tr : element_.children(u"w:tr"))
    for (const PlacedCell& P : placed_cells(data_, Tr)) set_cell_width(P.Tc, columns_width(Known, P.Column, P.Span));
}

Row Table::add_row() const {
  const Element Tr = element_.append(u"w:tr");
  // The new row follows the grid, not the row above: one unspanned cell per w:gridCol, with that
  // column's width. The grid must therefore exist before rows are added.
  const std::vector<std::optional<long long>> Widths = column_widths_twips();
  for (const std::optional<long long>& W : Widths) {
    const Element Tc = Tr.append(u"w:tc");
    const Element TcW = Tc.append(u"w:tcPr").append(u"w:tcW");
    TcW.set_attribute(u"w:w", QString::number(W.value_or(0)));
    TcW.set_attribute(u"w:type", W ? QStringLiteral("dxa") : QStringLiteral("auto"));
    Tc.append(u"w:p");
  }
  return Row(data_, element_, Tr);
}

Cell Table::cell(int RowIndex, int ColumnIndex) const {
  const std::vector<std::vector<Cell>> Grid = grid();
  // Both indexes refer to grid(), so a merged cell can be reached through each position it covers.
  // Rows can differ in length, so the column is checked against its own row.
  if (RowIndex < 0 || size_t(RowIndex) >= Grid.size() || ColumnIndex < 0 || size_t(ColumnIndex) >= Grid[size_t(RowIndex)].size())
    throw DocxValueError(QStringLiteral("The table has no cell at row %1, column %2").arg(RowIndex).arg(ColumnIndex));
  return Grid[size_t(RowIndex)][size_t(ColumnIndex)];
}

// Merges an area counted in grid columns into its top-left cell: check the area and collect its
// cells by row, move their content to the top cell, remove the surplus cells, then write width,
// span and merge marks. For 2 by 2 plain cells each row keeps one cell with w:gridSpan 2; the
// upper has w:vMerge "restart" and the lower a bare w:vMerge.
Cell Table::merge(int RowIndex, int ColumnIndex, int RowSpan, int ColumnSpan) const {
  const std::vector<Element> Rows = element_.children(u"w:tr");
  // Added as long long, because the sum of two large int values could overflow before the check
  // below.
  const long long End = (long long)(ColumnIndex) + ColumnSpan;
  if (RowIndex < 0 || ColumnIndex < 0 || RowSpan < 1 || ColumnSpan < 1 || size_t(RowIndex) + size_t(RowSpan) > Rows.size() ||
      End > column_count())
    throw DocxValueError(QStringLiteral("The table has no area of %1 rows and %2 columns at row %3, column %4")
                             .arg(RowSpan)
                             .arg(ColumnSpan)
                             .arg(RowIndex)
                             .arg(ColumnIndex));
  // Every row of the area is checked before anything changes, so a refused merge leaves the
  // table as it was.
  std::vector<std::vector<Element>> Areas;
  for (int R = RowIndex; R < RowIndex + RowSpan; ++R) {
    std::vector<Element> InArea;
    // Covered is the column at which the next cell has to start; the cells must follow on without
    // a gap from ColumnIndex to End.
    long long Covered = ColumnIndex;
    for (const PlacedCell& P : placed_cells(data_, Rows[size_t(R)])) {
      if (P.Column + P.Span <= ColumnIndex || P.Column >= End) continue;
      // For an area of columns 1 and 2, a cell at column 0 with span 2 starts before Covered, and
      // one at column 2 with span 2 ends past End; both are refused, as is a cell already in a
      // vertical merge. A cell with a span that lies wholly inside the area is accepted.
      if (P.Column != Covered || P.Column + P.Span > End || Cell(data_, P.Tc).vertical_merge())
        throw DocxValueError(QStringLiteral("The area at row %1, column %2 cuts through a merged cell in row %3")
                                 .arg(RowIndex)
                                 .arg(ColumnIndex)
                                 .arg(R));
      InArea.push_back(P.Tc);
      Covered = P.Column + P.Span;
    }
    // Catches a row that ends too early, which the loop alone does not notice.
    if (Covered != End)
      throw DocxValueError(QStringLiteral("Row %1 has no cells for every column of the area at column %2").arg(R).arg(ColumnIndex));
    Areas.push_back(std::move(InArea));
  }
  const std::optional<long long> Width = columns_width(column_widths_twips(), ColumnIndex, ColumnSpan);
  // Both front() calls have an element: RowSpan is at least 1, and Covered can reach End only by
  // way of a cell.
  const Element Top = Areas.front().front();
  for (size_t K = 0; K < Areas.size(); ++K) {
    const Element Kept = Areas[K].front();
    // In the first row the loop starts at 1, as cell 0 is Top itself. Content is added row by row,
    // left to right, without empty paragraphs, so merging blank cells adds no blank lines. This
    // must come before the cells are removed.
    for (size_t I = K == 0 ? 1 : 0; I < Areas[K].size(); ++I)
      for (const Element& Child : Areas[K][I].children())
        if (holds_content(Child)) Top.append(Child);
    for (size_t I = 1; I < Areas[K].size(); ++I) Areas[K][I].remove();
    // The lower rows keep their first cell to hold the grid columns of the merge. Its content has
    // gone to Top, and it gets an empty paragraph because a cell may not be without one.
    if (K > 0) {
      for (const Element& Child : Kept.children())
        if (!Child.is(u"w:tcPr")) Child.remove();
      Kept.append(u"w:p");
    }
    const Element TcPr = ensure_first(Kept, u"w:tcPr");
    set_cell_width(Kept, Width);
    if (ColumnSpan > 1)
      ensure_child(TcPr, u"gridSpan", tcpr_order()).set_attribute(u"w:val", QString::number(ColumnSpan));
    else if (const Element Span = TcPr.first_child(u"w:gridSpan"))
      Span.remove();
    if (RowSpan > 1) {
      const Element Merge = ensure_child(TcPr, u"vMerge", tcpr_order());
      if (K == 0)
        Merge.set_attribute(u"w:val", QStringLiteral("restart"));
      else
        Merge.remove_attribute(u"w:val");
    }
  }
  // A cell ends with a paragraph; a table moved in last would leave it without one.
  Element Last;
  for (const Element& Child : Top.children()) Last = Child;
  if (!Last || !Last.is(u"w:p")) Top.append(u"w:p");
  return Cell(data_, Top);
}

// ---- Headers, footers and sections

std::vector<Paragraph> HeaderFooter::paragraphs() const {
  std::vector<Paragraph> Out;
  for (const Element& P : element_.children(u"w:p")) Out.emplace_back(data_, P);
  return Out;
}

Paragraph HeaderFooter::add_paragraph(const QString& Text) const {
  const Paragraph P(data_, element_.append(u"w:p"));
  if (!Text.isEmpty()) P.add_run(Text);
  return P;
}

std::optional<long long> Section::twips(QStringView Child, QStringView Attribute) const {
  const std::optional<QString> V = element_.first_child(Child).attribute(Attribute);
  if (!V) return std::nullopt;
  return read_twips(*V, Attribute);
}

std::optional<long long> Section::page_width_twips() const { return twips(u"w:pgSz", u"w:w"); }
std::optional<long long> Section::page_height_twips() const { return twips(u"w:pgSz", u"w:h"); }
std::optional<QString> Section::orientation() const { return element_.first_child(u"w:pgSz").attribute(u"w:orient"); }
std::optional<long long> Section::top_margin_twips() const { return twips(u"w:pgMar", u"w:top"); }
std::optional<long long> Section::bottom_margin_twips() const { return twips(u"w:pgMar", u"w:bottom"); }
std::optional<long long> Section::left_margin_twips() const { return twips(u"w:pgMar", u"w:left"); }
std::optional<long long> Section::right_margin_twips() const { return twips(u"w:pgMar", u"w:right"); }
std::optional<long long> Section::header_distance_twips() const { return twips(u"w:pgMar", u"w:header"); }
bool Section::has_title_page() const { return toggle_of(element_.first_child(u"w:titlePg")) == Toggle::On; }

std::optional<long long> Section::page_number_start() const {
  const std::optional<QString> V = element_.first_child(u"w:pgNumType").attribute(u"w:start");
  if (!V) return std::nullopt;
  return read_integer(*V, u"w:start");
}

namespace {
QString kind_name(HeaderFooterKind Kind) {
  switch (Kind) {
    case HeaderFooterKind::First: return QStringLiteral("first");
    case HeaderFooterKind::Even: return QStringLiteral("even");
    default: return QStringLiteral("default");
  }
}

std::optional<QString> reference(const Element& SectPr, QStringView Name, HeaderFooterKind Kind) {
  // A reference without w:type is the default one.
  for (const Element& R : SectPr.children(Name))
    if (R.attribute(u"w:type").value_or(QStringLiteral("default")) == kind_name(Kind)) return R.attribute(u"r:id");
  return std::nullopt;
}
}  // namespace

std::optional<QString> Section::header_reference(HeaderFooterKind Kind) const {
  return reference(element_, u"w:headerReference", Kind);
}
std::optional<QString> Section::footer_reference(HeaderFooterKind Kind) const {
  return reference(element_, u"w:footerReference", Kind);
}

// Goes from the reference id to the main part's relationship, from there to the part name and then
// to the parsed tree. A step that finds nothing ends the search with nothing.
std::optional<HeaderFooter> Section::part_for(bool IsHeader, HeaderFooterKind Kind) const {
  const std::optional<QString> Id = IsHeader ? header_reference(Kind) : footer_reference(Kind);
  if (!Id || !data_) return std::nullopt;
  const std::optional<Relationship> Rel = data_->Pkg.relationship(data_->MainPart, *Id);
  if (!Rel) return std::nullopt;
  const std::optional<QString> Name = data_->Pkg.resolve(data_->MainPart, *Rel);
  if (!Name) return std::nullopt;
  XmlDocument* Doc = data_->xml(*Name);
  if (!Doc) return std::nullopt;
  return HeaderFooter(data_, Doc->root(), *Name);
}

std::optional<HeaderFooter> Section::header(HeaderFooterKind Kind) const { return part_for(true, Kind); }
std::optional<HeaderFooter> Section::footer(HeaderFooterKind Kind) const { return part_for(false, Kind); }

void Section::set_margins_twips(long long Top, long long Bottom, long long Left, long long Right) const {
  const Element Mar = ensure_child(element_, u"pgMar", sectpr_order());
  Mar.set_attribute(u"w:top", QString::number(Top));
  Mar.set_attribute(u"w:bottom", QString::number(Bottom));
  Mar.set_attribute(u"w:left", QString::number(Left));
  Mar.set_attribute(u"w:right", QString::number(Right));
  // The four margins are overwritten, but these three are filled in only when missing. A[2] is the
  // first letter after "w:", so "g" picks out the gutter, which gets 0; header and footer get 708
  // twips, as in the default template.
  for (const char16_t* A : {u"w:header", u"w:footer", u"w:gutter"})
    if (!Mar.attribute(QStringView(A))) Mar.set_attribute(QStringView(A), A[2] == u'g' ? QStringLiteral("0") : QStringLiteral("708"));
}

void Section::set_title_page(bool On) const {
  if (!On) {
    if (Element T = element_.first_child(u"w:titlePg")) T.remove();
    return;
  }
  // Without w:val the element means on, so this also turns an existing "0" around.
  ensure_child(element_, u"titlePg", sectpr_order()).remove_attribute(u"w:val");
}

HeaderFooter Section::ensure(bool IsHeader, HeaderFooterKind Kind) const {
  if (std::optional<HeaderFooter> Existing = part_for(IsHeader, Kind)) return *Existing;
  const QString Stem = IsHeader ? QStringLiteral("header") : QStringLiteral("footer");
  int N = 1;
  // Takes the first free number: with header1.xml and header2.xml present, the new part is
  // header3.xml. The number says nothing about the kind or the section.
  while (data_->Pkg.has_part(QStringLiteral("/word/%1%2.xml").arg(Stem).arg(N)) ||
         data_->xml(QStringLiteral("/word/%1%2.xml").arg(Stem).arg(N)))
    ++N;
  const QString Name = QStringLiteral("/word/%1%2.xml").arg(Stem).arg(N);
  XmlDocument Doc = XmlDocument::create(IsHeader ? u"w:hdr" : u"w:ftr");
  Doc.declare(u"r");
  const Element Root = data_->add_xml(Name, std::move(Doc));
  // The empty bytes just register the part and its content type; the content comes from the tree
  // in to_bytes() or save().
  data_->Pkg.set_part(Name, QByteArray(), WML + Stem + QStringLiteral("+xml"));
  const QString RelId = data_->Pkg.add_relationship(data_->MainPart, IsHeader ? rel::HEADER : rel::FOOTER,
                                                    QStringLiteral("%1%2.xml").arg(Stem).arg(N));
  // A header or footer needs at least one paragraph. Its style is set only if the document has it,
  // since set_style() throws for a missing one.
  const Paragraph P(data_, Root.append(u"w:p"));
  if (find_style(data_, IsHeader ? QStringLiteral("Header") : QStringLiteral("Footer"), QStringLiteral("paragraph")))
    P.set_style(IsHeader ? QStringLiteral("Header") : QStringLiteral("Footer"));
  // References come first in the section properties, headers before footers.
  const Element Ref = element_.create(IsHeader ? u"w:headerReference" : u"w:footerReference");
  Ref.set_attribute(u"w:type", kind_name(Kind));
  Ref.set_attribute(u"r:id", RelId);
  // After ends as the last header reference, or for a footer as the last reference of either sort.
  // With none, the new reference goes to the front.
  Element After;
  for (const Element& C : element_.children())
    if (C.is(u"w:headerReference") || (!IsHeader && C.is(u"w:footerReference"))) After = C;
  if (After)
    After.insert_after(Ref);
  else if (const std::vector<Element> Kids = element_.children(); !Kids.empty())
    Kids.front().insert_before(Ref);
  else
    element_.append(Ref);
  return HeaderFooter(data_, Root, Name);
}

HeaderFooter Section::ensure_header(HeaderFooterKind Kind) const { return ensure(true, Kind); }
HeaderFooter Section::ensure_footer(HeaderFooterKind Kind) const { return ensure(false, Kind); }

// ---- Numbering

std::optional<QString> Numbering::abstract_id(const QString& NumId) const {
  std::optional<QString> Found;
  // No early return: if a number id occurs twice, the later w:num counts. levels() treats repeated
  // definitions the same way.
  for (const Element& Num : root_.children(u"w:num"))
    if (Num.attribute(u"w:numId") == NumId) Found = val(Num.first_child(u"w:abstractNumId"));
  return Found;
}

namespace {
NumberingLevel read_level(const Element& Lvl) {
  NumberingLevel L;
  L.Source = Lvl;
  L.Level = int(read_integer(Lvl.attribute(u"w:ilvl").value_or(QStringLiteral("0")), u"w:ilvl"));
  L.Format = val(Lvl.first_child(u"w:numFmt")).value_or(QString());
  L.Text = val(Lvl.first_child(u"w:lvlText")).value_or(QString());
  if (const std::optional<QString> S = val(Lvl.first_child(u"w:start"))) L.Start = read_integer(*S, u"w:start");
  return L;
}
}  // namespace

std::vector<NumberingLevel> Numbering::levels(const QString& AbstractId) const {
  std::vector<NumberingLevel> Out;
  for (const Element& A : root_.children(u"w:abstractNum"))
    if (A.attribute(u"w:abstractNumId") == AbstractId) {
      Out.clear();
      for (const Element& Lvl : A.children(u"w:lvl")) Out.push_back(read_level(Lvl));
    }
  return Out;
}

std::optional<NumberingLevel> Numbering::level(const QString& NumId, int Level) const {
  for (const Element& Num : root_.children(u"w:num")) {
    if (Num.attribute(u"w:numId") != NumId) continue;
    // A level redefined for this list alone goes before the shared definition. An override without
    // a w:lvl of its own is passed over, and the level then comes from the abstract definition.
    for (const Element& O : Num.children(u"w:lvlOverride"))
      if (O.attribute(u"w:ilvl") == QString::number(Level))
        if (const Element Lvl = O.first_child(u"w:lvl")) return read_level(Lvl);
  }
  const std::optional<QString> Abstract = abstract_id(NumId);
  if (!Abstract) return std::nullopt;
  for (const NumberingLevel& L : levels(*Abstract))
    if (L.Level == Level) return L;
  return std::nullopt;
}

// ---- Document

namespace {
const std::vector<std::pair<QStringView, QStringView>>& core_fields() {
  // Pairs an element of the core part with a key that core_field() maps to a struct member.
  // Reading and writing both loop over this table, so a new property needs an entry in both
  // places; missing elements are appended in this order.
  static const std::vector<std::pair<QStringView, QStringView>> FIELDS{
      {u"dc:title", u"Title"},           {u"dc:subject", u"Subject"},
      {u"dc:creator", u"Creator"},       {u"cp:keywords", u"Keywords"},
      {u"dc:description", u"Description"}, {u"cp:lastModifiedBy", u"LastModifiedBy"},
      {u"cp:revision", u"Revision"},     {u"cp:category", u"Category"},
      {u"dcterms:created", u"Created"},  {u"dcterms:modified", u"Modified"}};
  return FIELDS;
}

QString* core_field(CoreProperties& P, QStringView Key) {
  if (Key == u"Title") return &P.Title;
  if (Key == u"Subject") return &P.Subject;
  if (Key == u"Creator") return &P.Creator;
  if (Key == u"Keywords") return &P.Keywords;
  if (Key == u"Description") return &P.Description;
  if (Key == u"LastModifiedBy") return &P.LastModifiedBy;
  if (Key == u"Revision") return &P.Revision;
  if (Key == u"Category") return &P.Category;
  if (Key == u"Created") return &P.Created;
  // Any key not listed above ends here too, so a new one needs its own line before this.
  return &P.Modified;
}

const QString DOCTYPE_REFUSED = QStringLiteral("it holds a document type declaration, which Quillora does not open");

DocxSizeLimitError size_limit_error(const QString& ShownName, const TextCount& Counted, const TextCount& Max) {
  const QString Name = ShownName.isEmpty() ? QStringLiteral("the file") : shown_path(ShownName);
  const auto past = [](qint64 Count, qint64 Most) { return Most > 0 && Count > Most; };
  // A file over several limits gets one reason: words first, then paragraphs, then the count with
  // empty ones. The text names the limit, not the count, and a limit of 0 means none.
  const QString Reason =
      past(Counted.Words, Max.Words)
          ? QStringLiteral("it has more than %1 words").arg(numbers::group_int(Max.Words))
      : past(Counted.Paragraphs, Max.Paragraphs)
          ? QStringLiteral("it has more than %1 paragraphs").arg(numbers::group_int(Max.Paragraphs))
          : QStringLiteral("it has more than %1 paragraphs, empty ones included").arg(numbers::group_int(Max.AllParagraphs));
  return DocxSizeLimitError(
      QStringLiteral("Could not open %1 as a Word document: %2. Split it into smaller documents and open those.").arg(Name, Reason),
      Reason, Counted.Words, Counted.Paragraphs, Counted.AllParagraphs);
}

// Fills D from the package already in D.Pkg: finds the main part, counts its text against the
// limits, parses it and the parts it refers to, then reads the core properties and sets the next
// drawing id.
void load(DocumentData& D, const QString& ShownName, const PackageLimits& Limits) {
  const bool RefuseDoctype = Limits.RefuseDoctype;
  const QString Damaged = QStringLiteral("it is not a Word document, or it is damaged");
  std::optional<QString> Main = D.Pkg.related_part(QStringLiteral("/"), rel::OFFICE_DOCUMENT);
  // A second try with the relationship type of the Strict variant of the format.
  if (!Main)
    Main = D.Pkg.related_part(QStringLiteral("/"), u"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument");
  if (!Main || !D.Pkg.has_part(*Main)) throw make_open_error(ShownName, Damaged);
  D.MainPart = *Main;
  try {
    const QByteArray MainBytes = *D.Pkg.part(*Main);
    // Counted before the tree is built: the tree of a part takes ten times its size and more.
    const TextCount Max{Limits.MaxWords, Limits.MaxParagraphs, Limits.MaxAllParagraphs};
    if (Max != TextCount{}) {
      const TextCount Counted = count_text(MainBytes, Max, RefuseDoctype);
      const auto past = [](qint64 Count, qint64 Most) { return Most > 0 && Count > Most; };
      if (past(Counted.Words, Max.Words) || past(Counted.Paragraphs, Max.Paragraphs) ||
          past(Counted.AllParagraphs, Max.AllParagraphs))
        throw size_limit_error(ShownName, Counted, Max);
    }
    const Element Root = D.add_xml(*Main, XmlDocument::parse(MainBytes, RefuseDoctype));
    // body() and what builds on it count on a w:body, so a main part without one is refused here.
    if (!Root.is(u"w:document") || Root.first_child(u"w:body").is_null()) throw make_open_error(ShownName, Damaged);
    for (const Relationship& R : D.Pkg.relationships(*Main)) {
      if (R.IsExternal) continue;
      // These types become trees that can be edited; other related parts, such as media and
      // settings, stay as bytes in the package.
      const bool Wanted = R.Type == rel::STYLES || R.Type == rel::NUMBERING || R.Type == rel::HEADER || R.Type == rel::FOOTER;
      if (!Wanted) continue;
      const std::optional<QString> Name = D.Pkg.resolve(*Main, R);
      // Two relationships can lead to one part. Parsing it again would replace the tree under a
      // root that is already stored.
      if (!Name || D.xml(*Name)) continue;
      const std::optional<QByteArray> Bytes = D.Pkg.part(*Name);
      if (!Bytes) continue;
      const Element PartRoot = D.add_xml(*Name, XmlDocument::parse(*Bytes, RefuseDoctype));
      if (R.Type == rel::STYLES) D.StylesRoot = PartRoot;
      if (R.Type == rel::NUMBERING) D.NumberingRoot = PartRoot;
    }
  } catch (const XmlDoctypeError&) {
    throw make_open_error(ShownName, DOCTYPE_REFUSED);
  } catch (const XmlParseError&) {
    // Damage in the styles, the numbering, a header or a footer refuses the whole document, unlike
    // damage in the core properties below.
    throw make_open_error(ShownName, Damaged);
  }
  if (const std::optional<QString> Core = D.Pkg.related_part(QStringLiteral("/"), rel::CORE_PROPERTIES)) {
    if (const std::optional<QByteArray> Bytes = D.Pkg.part(*Core)) {
      try {
        D.add_xml(*Core, XmlDocument::parse(*Bytes, RefuseDoctype));
        // Set only after the parse has worked. While CorePart is empty, core_properties() gives
        // empty values and set_core_properties() builds a new part.
        D.CorePart = *Core;
      } catch (const XmlDoctypeError&) {
        throw make_open_error(ShownName, DOCTYPE_REFUSED);
      } catch (const XmlParseError&) {
        // Unreadable document properties leave the document without them.
      }
    }
  }
  // Drawing ids 3 and 7 make the next one 8. An id that is not a number reads as 0 and changes
  // nothing.
  for (const Element& Doc : D.main_root().descendants(u"wp:docPr"))
    D.NextDrawingId = std::max<int>(D.NextDrawingId, Doc.attribute(u"id").value_or(QString()).toInt() + 1);
}
}  // namespace

// DocumentData lives on the heap and handles point to it, not to the Document, so moving a
// Document does not disturb them.
Document::Document() : d_(std::make_unique<DocumentData>()) {}
Document::Document(Document&& Other) noexcept = default;
Document& Document::operator=(Document&& Other) noexcept = default;
// Defined here, where DocumentData is a complete type, which the unique_ptr needs to delete it.
Document::~Document() = default;

Document Document::open(const QString& Path, const PackageLimits& Limits) {
  Document Out;
  Out.d_->Pkg = Package::open_file(Path, Limits);
  load(*Out.d_, Path, Limits);
  return Out;
}

Document Document::open_bytes(const QByteArray& Bytes, const QString& ShownName, const PackageLimits& Limits) {
  Document Out;
  Out.d_->Pkg = Package::open_bytes(Bytes, ShownName, Limits);
  load(*Out.d_, ShownName, Limits);
  return Out;
}

Document Document::create() {
  Document Out;
  fill_default_template(Out.d_->Pkg);
  // The new package goes through the same loading as a file, which sets up the trees and roots the
  // handles rely on.
  load(*Out.d_, QStringLiteral("the default template"), PackageLimits::own_file());
  return Out;
}

const Package& Document::package() const { return d_->Pkg; }
QString Document::main_part_name() const { return d_->MainPart; }
Element Document::root() const { return d_->main_root(); }
Element Document::body() const { return root().first_child(u"w:body"); }

std::optional<Relationship> Document::relationship(const QString& Id) const { return d_->Pkg.relationship(d_->MainPart, Id); }

// Gives the bytes the package holds. For a parsed part, edits are not in them until to_bytes() or
// save() has stored the tree. An external target gives nothing.
std::optional<RelatedPart> Document::related_part(const QString& Id) const {
  const std::optional<Relationship> Rel = relationship(Id);
  if (!Rel || Rel->IsExternal) return std::nullopt;
  const std::optional<QString> Name = d_->Pkg.resolve(d_->MainPart, *Rel);
  if (!Name) return std::nullopt;
  const std::optional<QByteArray> Bytes = d_->Pkg.part(*Name);
  if (!Bytes) return std::nullopt;
  return RelatedPart{*Name, *Bytes, d_->Pkg.content_type(*Name)};
}

Paragraph Document::paragraph(Element P) const { return Paragraph(d_.get(), P); }
Table Document::table(Element Tbl) const { return Table(d_.get(), Tbl); }

std::vector<Paragraph> Document::paragraphs() const {
  std::vector<Paragraph> Out;
  // Only direct children of the body; paragraphs in tables and content controls are not among
  // them.
  for (const Element& P : body().children(u"w:p")) Out.emplace_back(d_.get(), P);
  return Out;
}

std::vector<Table> Document::tables() const {
  std::vector<Table> Out;
  for (const Element& T : body().children(u"w:tbl")) Out.emplace_back(d_.get(), T);
  return Out;
}

std::vector<Style> Document::styles() const {
  std::vector<Style> Out;
  for (const Element& S : d_->StylesRoot.children(u"w:style")) Out.emplace_back(d_.get(), S);
  return Out;
}

std::optional<Style> Document::style_by_name(const QString& Name) const {
  std::optional<Style> Loose;
  for (const Element& S : d_->StylesRoot.children(u"w:style")) {
    const Style Candidate(d_.get(), S);
    const std::optional<QString> Shown = Candidate.name();
    // Works as find_style() does, but over styles of any type.
    if (Shown == Name || val(S.first_child(u"w:name")) == Name) return Candidate;
    if (!Loose && Shown && Shown->compare(Name, Qt::CaseInsensitive) == 0) Loose = Candidate;
  }
  return Loose;
}

std::optional<Style> Document::default_style(const QString& Type) const {
  std::optional<Style> Found;
  for (const Style& S : styles())
    if (S.type() == Type && S.is_default()) Found = S;
  return Found;
}

ParagraphFormat Document::default_paragraph_format() const {
  return ParagraphFormat(d_->StylesRoot.first_child(u"w:docDefaults").first_child(u"w:pPrDefault").first_child(u"w:pPr"));
}

CharacterFormat Document::default_character_format() const {
  return CharacterFormat(d_->StylesRoot.first_child(u"w:docDefaults").first_child(u"w:rPrDefault").first_child(u"w:rPr"));
}

Element Document::numbering_root() const {
  if (d_->NumberingRoot.is_null()) throw DocxPartMissingError(QStringLiteral("The document has no numbering definitions"));
  return d_->NumberingRoot;
}

Numbering Document::numbering() const { return Numbering(numbering_root()); }

std::vector<Section> Document::sections() const {
  std::vector<Section> Out;
  // A section's properties stand in its last paragraph, except for the final section, whose
  // w:sectPr is a child of the body. The nodes come in document order, so back() is the final
  // section, as text_width_twips() expects.
  for (const Element& S : body().xpath(QStringLiteral("./w:p/w:pPr/w:sectPr | ./w:sectPr"))) Out.emplace_back(d_.get(), S);
  return Out;
}

CoreProperties Document::core_properties() const {
  CoreProperties Out;
  XmlDocument* Core = d_->CorePart.isEmpty() ? nullptr : d_->xml(d_->CorePart);
  if (!Core) return Out;
  for (const auto& [Name, Key] : core_fields())
    if (const Element E = Core->root().first_child(Name)) *core_field(Out, Key) = E.text();
  return Out;
}

void Document::set_core_properties(const CoreProperties& Properties) {
  // Also the case when loading found no readable properties. The new part needs its root
  // relationship, or a reader would not find it.
  if (d_->CorePart.isEmpty() || !d_->xml(d_->CorePart)) {
    d_->CorePart = QStringLiteral("/docProps/core.xml");
    XmlDocument Doc = XmlDocument::create(u"cp:coreProperties");
    for (const char16_t* P : {u"dc", u"dcterms", u"xsi"}) Doc.declare(QStringView(P));
    d_->add_xml(d_->CorePart, std::move(Doc));
    d_->Pkg.set_part(d_->CorePart, QByteArray(), QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml"));
    d_->Pkg.add_relationship(QStringLiteral("/"), rel::CORE_PROPERTIES, QStringLiteral("docProps/core.xml"));
  }
  const Element Root = d_->xml(d_->CorePart)->root();
  CoreProperties Copy = Properties;
  for (const auto& [Name, Key] : core_fields()) {
    const QString Value = *core_field(Copy, Key);
    Element E = Root.first_child(Name);
    // An empty value clears an existing element but makes no new one.
    if (Value.isEmpty()) {
      if (E) E.set_text(QString());
      continue;
    }
    if (!E) E = Root.append(Name);
    // The format requires this type mark on the two dates.
    if (Key == u"Created" || Key == u"Modified") E.set_attribute(u"xsi:type", QStringLiteral("dcterms:W3CDTF"));
    E.set_text(Value);
  }
}

Paragraph Document::add_paragraph(const QString& Text, const QString& StyleName) {
  std::optional<Style> S;
  if (!StyleName.isEmpty()) {
    S = find_style(d_.get(), StyleName, QStringLiteral("paragraph"));
    if (!S) throw DocxStyleMissingError(QStringLiteral("No paragraph style named '%1'").arg(StyleName));
  }
  // Style and text are checked before the paragraph is made, so a refusal leaves no half-built
  // paragraph in the body.
  check_xml_text(Text);
  const Element Body = body();
  const Element P = Body.create(u"w:p");
  append_block(Body, P);
  const Paragraph Out(d_.get(), P);
  if (S) Out.set_style(StyleName);
  if (!Text.isEmpty()) Out.add_run(Text);
  return Out;
}

// Level 0 is the title and the others ask for "Heading N". A level whose style the document lacks
// throws DocxStyleMissingError; the default template defines 1 to 6.
Paragraph Document::add_heading(const QString& Text, int Level) {
  if (Level < 0 || Level > 9) throw DocxValueError(QStringLiteral("A heading level runs from 0 to 9, not %1").arg(Level));
  return add_paragraph(Text, Level == 0 ? QStringLiteral("Title") : QStringLiteral("Heading %1").arg(Level));
}

long long Document::text_width_twips() const {
  const std::vector<Section> Sections = sections();
  if (!Sections.empty()) {
    const Section& Last = Sections.back();
    // For the default template this is 11906 - 1440 - 1440 = 9026, also the fallback when no page
    // width is stated. Missing margins count as 0.
    if (const auto W = Last.page_width_twips())
      return *W - Last.left_margin_twips().value_or(0) - Last.right_margin_twips().value_or(0);
  }
  return 9026;
}

Table Document::add_table(int Rows, int Cols) {
  if (Rows < 0 || Cols < 1) throw DocxValueError(QStringLiteral("A table needs at least one column"));
  const long long Width = text_width_twips();
  const Element Body = body();
  const Element Tbl = Body.create(u"w:tbl");
  append_block(Body, Tbl);
  const Element TblPr = Tbl.append(u"w:tblPr");
  const Element TblW = TblPr.append(u"w:tblW");
  TblW.set_attribute(u"w:w", QStringLiteral("0"));
  TblW.set_attribute(u"w:type", QStringLiteral("auto"));
  const Element Look = TblPr.append(u"w:tblLook");
  Look.set_attribute(u"w:val", QStringLiteral("04A0"));
  const Element Grid = Tbl.append(u"w:tblGrid");
  // Whole twips only: 9026 over 4 columns gives 2256 each and leaves 2 over. The grid must be
  // complete before the rows, because add_row() makes its cells from it.
  for (int C = 0; C < Cols; ++C) Grid.append(u"w:gridCol").set_attribute(u"w:w", QString::number(Width / Cols));
  const Table Out(d_.get(), Tbl);
  for (int R = 0; R < Rows; ++R) Out.add_row();
  return Out;
}

QByteArray Document::to_bytes() const {
  // Stores fresh bytes of each parsed tree in the package first, even though the method is const.
  // save() repeats this step, as edits live only in the trees until then.
  for (const auto& [Key, Entry] : d_->Xml) d_->Pkg.set_part(Entry.first, Entry.second.serialize());
  return d_->Pkg.to_bytes();
}

void Document::save(const QString& Path) const {
  for (const auto& [Key, Entry] : d_->Xml) d_->Pkg.set_part(Entry.first, Entry.second.serialize());
  d_->Pkg.save(Path);
}

}  // namespace qz::docx
