#pragma once

#include "services/docx/package.h"
#include "services/docx/xml_element.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The Word document object model: a WordprocessingML package opened (or made from our own
// default template) with views on its body, paragraphs, runs, tables, styles, numbering,
// sections and core properties. Views are small handles that stay valid while their Document
// lives; they read the XML directly, so a change made through one is seen by all.
namespace qz::docx {

struct DocumentData;
class Document;
class Style;

// A setting that is on, off, or not set at this level.
enum class Toggle { Unset, On, Off };

// Twentieths of a point (twips) and English Metric Units: 1 inch = 1440 twips = 914400 EMU.
inline constexpr long long EMU_PER_INCH = 914400;
inline constexpr long long EMU_PER_TWIP = 635;
inline constexpr long long twips_to_emu(long long Twips) { return Twips * EMU_PER_TWIP; }
// A picture width in screen pixels at 96 per inch as EMU, truncated (480 px gives 4572000).
long long pixels_to_emu(double Pixels);
// Centimetres as whole twips, rounded half to even.
long long cm_to_twips(double Centimetres);

// The run properties of a run or a style (`w:rPr`), which may be absent.
class CharacterFormat {
 public:
  CharacterFormat() = default;
  explicit CharacterFormat(Element RPr) : element_(RPr) {}
  Element element() const { return element_; }
  Toggle bold() const;
  Toggle italic() const;
  // Off for `w:val` "none", on for every kind of underline, unset when absent.
  Toggle underline() const;
  // `w:sz` in half-points, as points; DocxValueError when it is not a number.
  std::optional<double> size_pt() const;
  // The `w:ascii` font of `w:rFonts` (theme fonts are not resolved).
  std::optional<QString> font_ascii() const;
  // The six hex digits of `w:color` `w:val`; none for "auto" or no colour.
  std::optional<QString> color_rgb() const;
  std::optional<QString> style_id() const;

 private:
  Element element_;
};

struct LineSpacing {
  bool IsMultiple = true;  // a multiple of single spacing ("auto" rule), else a height in points
  double Value = 0.0;
};

// The paragraph properties of a paragraph or a style (`w:pPr`), which may be absent. Values that
// cannot be read raise DocxValueError.
class ParagraphFormat {
 public:
  ParagraphFormat() = default;
  explicit ParagraphFormat(Element PPr) : element_(PPr) {}
  Element element() const { return element_; }
  // `w:line` / 240 for the "auto" rule (or none), `w:line` / 20 points for "exact"/"atLeast".
  std::optional<LineSpacing> line_spacing() const;
  std::optional<double> space_before_pt() const;
  std::optional<double> space_after_pt() const;
  // The `w:jc` value as written ("center", "both", ...).
  std::optional<QString> alignment() const;
  std::optional<QString> style_id() const;
  std::optional<int> outline_level() const;
  Toggle page_break_before() const;
  // The paragraph's own numbering (`w:numPr`): its `w:numId` and `w:ilvl` as written.
  std::optional<QString> numbering_id() const;
  std::optional<QString> numbering_level() const;

 private:
  Element element_;
};

class Style {
 public:
  Style() = default;
  Style(const DocumentData* Data, Element E) : data_(Data), element_(E) {}
  Element element() const { return element_; }
  bool operator==(const Style& Other) const { return element_ == Other.element_; }
  QString id() const;
  // The name as Word shows it: the built-in lower-case names ("heading 1", "header") read as
  // "Heading 1", "Header"; none when the style has no name.
  std::optional<QString> name() const;
  // "paragraph", "character", "table" or "numbering".
  QString type() const;
  bool is_default() const;
  // The style `w:basedOn` names; none when it names none or an id the document lacks.
  std::optional<Style> base() const;
  ParagraphFormat paragraph_format() const;
  CharacterFormat character_format() const;

 private:
  const DocumentData* data_ = nullptr;
  Element element_;
};

// The style, then its base, then that style's base, each style once (a loop ends the walk).
std::vector<Style> style_chain(const std::optional<Style>& First);

enum class BreakKind { TextWrapping, Page, Column };

class Run {
 public:
  Run() = default;
  Run(DocumentData* Data, Element E) : data_(Data), element_(E) {}
  Element element() const { return element_; }
  // `w:t` text, `w:tab`/`w:ptab` as a tab, a text-wrapping `w:br` and `w:cr` as a line feed,
  // `w:noBreakHyphen` as "-"; page and column breaks, field instructions and deleted text
  // give nothing.
  QString text() const;
  CharacterFormat format() const;
  // The character style `w:rStyle` names, else the document's default character style.
  std::optional<Style> style() const;

  // Writing. `set_text` replaces the run's content: a tab becomes `w:tab`, a line feed or
  // carriage return `w:br`, everything else `w:t`. `add_text` appends one `w:t` holding Text
  // unchanged (tabs stay characters), with xml:space "preserve" when it starts or ends with
  // white space.
  void set_text(const QString& Text) const;
  void add_text(const QString& Text) const;
  void add_tab() const;
  void add_break(BreakKind Kind = BreakKind::TextWrapping) const;
  void set_bold(Toggle Value) const;
  void set_italic(Toggle Value) const;
  void set_underline(Toggle Value) const;
  // `w:rFonts` with `w:ascii` and `w:hAnsi`.
  void set_font_family(const QString& Family) const;
  // `w:sz` (and `w:szCs`) in half-points, rounded half to even.
  void set_size_pt(double Points) const;
  // Six hex digits; DocxValueError for anything else.
  void set_color_rgb(const QString& Hex) const;
  void set_style(const QString& StyleName) const;
  // Adds an inline picture, WidthPx wide at 96 pixels per inch (truncated to whole EMU), its
  // height HeightPx where given with a width, else from the picture's own proportions; WidthPx 0
  // keeps the picture's natural size. DocxPictureError when the bytes are not a picture.
  void add_picture(const QByteArray& Bytes, double WidthPx = 0.0, double HeightPx = 0.0) const;

 private:
  CharacterFormat ensure_properties() const;
  DocumentData* data_ = nullptr;
  Element element_;
};

class Paragraph {
 public:
  Paragraph() = default;
  Paragraph(DocumentData* Data, Element E) : data_(Data), element_(E) {}
  Element element() const { return element_; }
  // The text of the direct `w:r` children and of the runs directly inside `w:hyperlink`
  // children; runs inside content controls, simple fields and tracked-change wrappers are not
  // part of it.
  QString text() const;
  // The direct `w:r` children (runs inside hyperlinks are not among them).
  std::vector<Run> runs() const;
  // The runs whose text `text()` reads, in document order: the direct `w:r` children and the
  // runs directly inside `w:hyperlink` children.
  std::vector<Run> text_runs() const;
  ParagraphFormat format() const;
  // The paragraph style `w:pStyle` names; when it names none, an unknown id or a style that is
  // not a paragraph style, the document's default paragraph style (the last one marked
  // default), or none.
  std::optional<Style> style() const;
  QString style_name() const;

  // Writing.
  Run add_run(const QString& Text = {}) const;
  // DocxStyleMissingError when the document has no paragraph style of that name.
  void set_style(const QString& StyleName) const;
  void set_alignment(const QString& Jc) const;
  void set_page_break_before(bool On) const;

 private:
  DocumentData* data_ = nullptr;
  Element element_;
};

class Table;

class Cell {
 public:
  Cell() = default;
  Cell(DocumentData* Data, Element E) : data_(Data), element_(E) {}
  Element element() const { return element_; }
  bool operator==(const Cell& Other) const { return element_ == Other.element_; }
  // The direct `w:p` children.
  std::vector<Paragraph> paragraphs() const;
  // The paragraphs' texts joined with line feeds.
  QString text() const;
  int grid_span() const;
  // The `w:vMerge` value: none when the cell is not merged, "restart" or "continue".
  std::optional<QString> vertical_merge() const;
  // Replaces the cell's content with one paragraph holding one run of Text (cell properties
  // stay).
  void set_text(const QString& Text) const;

 private:
  DocumentData* data_ = nullptr;
  Element element_;
};

class Row {
 public:
  Row() = default;
  Row(DocumentData* Data, Element Tbl, Element Tr) : data_(Data), table_(Tbl), element_(Tr) {}
  Element element() const { return element_; }
  // One cell per layout-grid column: a cell spanning n columns is listed n times, and a cell
  // that continues a vertical merge is listed as the cell that starts the merge.
  std::vector<Cell> cells() const;

 private:
  DocumentData* data_ = nullptr;
  Element table_;
  Element element_;
};

class Table {
 public:
  Table() = default;
  Table(DocumentData* Data, Element E) : data_(Data), element_(E) {}
  Element element() const { return element_; }
  std::vector<Row> rows() const;
  // Every row's grid cells (as Row::cells), worked out in one pass.
  std::vector<std::vector<Cell>> grid() const;
  // `w:tblGrid` column widths in twips, none where a column states none.
  std::vector<std::optional<long long>> column_widths_twips() const;
  int column_count() const;

  // Writing.
  void set_style(const QString& StyleName) const;
  // The `w:tblGrid` column widths, one per grid column (DocxValueError for another count or a
  // negative width); every cell already written is made as wide as the columns it covers.
  void set_column_widths_twips(const std::vector<long long>& Widths) const;
  // A new row at the end with one empty cell (one empty paragraph) per grid column.
  Row add_row() const;
  Cell cell(int RowIndex, int ColumnIndex) const;
  // Makes the area of RowSpan rows and ColumnSpan grid columns whose top left place is (RowIndex,
  // ColumnIndex) one cell and returns it: in each row of the area one cell stays, spanning the
  // columns (`w:gridSpan`) and as wide as they are together; with more than one row the top one
  // starts a vertical merge (`w:vMerge` "restart") and those below continue it, each left with
  // one empty paragraph. What the other cells held moves into the merged cell after its own
  // content. DocxValueError, with the table unchanged, when the area leaves the table, cuts
  // through a cell that spans columns, or holds a cell of a vertical merge.
  Cell merge(int RowIndex, int ColumnIndex, int RowSpan, int ColumnSpan) const;

 private:
  DocumentData* data_ = nullptr;
  Element element_;
};

// A header or footer part (`w:hdr` / `w:ftr`).
class HeaderFooter {
 public:
  HeaderFooter() = default;
  HeaderFooter(DocumentData* Data, Element Root, QString PartName) : data_(Data), element_(Root), part_(std::move(PartName)) {}
  Element element() const { return element_; }
  QString part_name() const { return part_; }
  std::vector<Paragraph> paragraphs() const;
  Paragraph add_paragraph(const QString& Text = {}) const;

 private:
  DocumentData* data_ = nullptr;
  Element element_;
  QString part_;
};

enum class HeaderFooterKind { Default, First, Even };

class Section {
 public:
  Section() = default;
  Section(DocumentData* Data, Element SectPr) : data_(Data), element_(SectPr) {}
  Element element() const { return element_; }
  std::optional<long long> page_width_twips() const;
  std::optional<long long> page_height_twips() const;
  std::optional<QString> orientation() const;
  std::optional<long long> top_margin_twips() const;
  std::optional<long long> bottom_margin_twips() const;
  std::optional<long long> left_margin_twips() const;
  std::optional<long long> right_margin_twips() const;
  std::optional<long long> header_distance_twips() const;
  bool has_title_page() const;
  std::optional<long long> page_number_start() const;
  // The relationship id of the section's own header/footer reference of that kind.
  std::optional<QString> header_reference(HeaderFooterKind Kind = HeaderFooterKind::Default) const;
  std::optional<QString> footer_reference(HeaderFooterKind Kind = HeaderFooterKind::Default) const;
  // The section's own header/footer of that kind; none when it has no reference of that kind
  // (a header inherited from an earlier section is not followed).
  std::optional<HeaderFooter> header(HeaderFooterKind Kind = HeaderFooterKind::Default) const;
  std::optional<HeaderFooter> footer(HeaderFooterKind Kind = HeaderFooterKind::Default) const;

  // Writing.
  void set_margins_twips(long long Top, long long Bottom, long long Left, long long Right) const;
  void set_title_page(bool On) const;
  // The section's header/footer of that kind, made (a part with one empty paragraph and its
  // reference) when missing.
  HeaderFooter ensure_header(HeaderFooterKind Kind = HeaderFooterKind::Default) const;
  HeaderFooter ensure_footer(HeaderFooterKind Kind = HeaderFooterKind::Default) const;

 private:
  std::optional<long long> twips(QStringView Child, QStringView Attribute) const;
  std::optional<HeaderFooter> part_for(bool IsHeader, HeaderFooterKind Kind) const;
  HeaderFooter ensure(bool IsHeader, HeaderFooterKind Kind) const;
  DocumentData* data_ = nullptr;
  Element element_;
};

struct NumberingLevel {
  int Level = 0;        // `w:ilvl`
  QString Format;       // `w:numFmt` `w:val` ("decimal", "bullet", ...), empty when none
  QString Text;         // `w:lvlText` `w:val`
  std::optional<long long> Start;
  Element Source;
};

// The numbering definitions (word/numbering.xml).
class Numbering {
 public:
  Numbering() = default;
  explicit Numbering(Element Root) : root_(Root) {}
  Element root() const { return root_; }
  // The abstract definition id a `w:num` points at; none when the id is unknown.
  std::optional<QString> abstract_id(const QString& NumId) const;
  // The levels of an abstract definition, in document order.
  std::vector<NumberingLevel> levels(const QString& AbstractId) const;
  // The level a paragraph numbered (NumId, Level) shows: a `w:lvlOverride` with its own
  // `w:lvl` first, else the abstract definition's level.
  std::optional<NumberingLevel> level(const QString& NumId, int Level) const;

 private:
  Element root_;
};

struct CoreProperties {
  QString Title;
  QString Subject;
  QString Creator;
  QString Keywords;
  QString Description;
  QString LastModifiedBy;
  QString Revision;
  QString Category;
  QString Created;   // W3CDTF text as stored
  QString Modified;
};

// A part the main document relates to.
struct RelatedPart {
  QString Name;  // "/word/media/image1.png"
  QByteArray Bytes;
  QString ContentType;
};

class Document {
 public:
  // Both throw DocxOpenError (a readable message naming the file). The default limits are the
  // caps for a file from outside the program.
  static Document open(const QString& Path, const PackageLimits& Limits = {});
  static Document open_bytes(const QByteArray& Bytes, const QString& ShownName, const PackageLimits& Limits = {});
  // A new, empty document made from the program's own default template: Normal, Title,
  // Heading 1-6, List Bullet, List Number, Table Grid, Header and Footer styles, numbering for
  // the two lists, one A4 section.
  static Document create();

  Document(Document&& Other) noexcept;
  Document& operator=(Document&& Other) noexcept;
  ~Document();

  const Package& package() const;
  QString main_part_name() const;
  Element root() const;
  Element body() const;

  // Relationships of the main document part. `related_part` gives none for an unknown id, an
  // external target (never opened) or a part the package lacks.
  std::optional<Relationship> relationship(const QString& Id) const;
  std::optional<RelatedPart> related_part(const QString& Id) const;

  Paragraph paragraph(Element P) const;
  Table table(Element Tbl) const;
  // The body's direct paragraphs and tables.
  std::vector<Paragraph> paragraphs() const;
  std::vector<Table> tables() const;

  std::vector<Style> styles() const;
  // By the name Word shows ("Heading 1"); the built-in lower-case spelling is found as well.
  std::optional<Style> style_by_name(const QString& Name) const;
  // The last style of that type marked `w:default`.
  std::optional<Style> default_style(const QString& Type) const;
  // `w:docDefaults`: the document-wide paragraph and run properties.
  ParagraphFormat default_paragraph_format() const;
  CharacterFormat default_character_format() const;

  // The numbering definitions; DocxPartMissingError when the document has none.
  Element numbering_root() const;
  Numbering numbering() const;

  // In document order: each paragraph's `w:sectPr`, then the body's own.
  std::vector<Section> sections() const;

  CoreProperties core_properties() const;
  void set_core_properties(const CoreProperties& Properties);

  // Writing at the end of the body (before its final section properties). StyleName empty
  // means the default paragraph style; Level 0 is "Title", 1-6 "Heading n".
  Paragraph add_paragraph(const QString& Text = {}, const QString& StyleName = {});
  Paragraph add_heading(const QString& Text, int Level);
  // A table with Rows rows and Cols columns sharing text_width_twips() equally, every cell
  // holding one empty paragraph.
  Table add_table(int Rows, int Cols);
  // The width between the margins of the last section, where the next table goes; the A4
  // width less one-inch margins when the section states no page width.
  long long text_width_twips() const;

  QByteArray to_bytes() const;
  // Writes beside Path and renames into place; OsError or DocxWriteError on failure.
  void save(const QString& Path) const;

 private:
  Document();
  std::unique_ptr<DocumentData> d_;
};

namespace detail {
// How many times a paragraph's own properties (`w:pPr`) were looked up on this thread: each
// lookup walks the paragraph's children. Read by tests.
qint64 paragraph_property_lookups();
}  // namespace detail

}  // namespace qz::docx
