#pragma once

#include "errors.h"
#include "services/import/readers/file_types.h"

#include <QString>
#include <QStringList>

#include "models/page_setup.h"
#include "services/import/readers/cell_span.h"
#include "services/import/readers/import_size.h"
#include "services/import/readers/pdf_layout_reader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

// The import of an existing proposal document: the records both importers produce (runs and
// blocks), the one renderer that turns blocks into the editor's HTML, the import result, and the
// Word (.docx) importer. Everything here runs on the import worker thread and touches no widget.
namespace qz::docx {
class Document;
class Paragraph;
class Table;
class Row;
class Cell;
class Style;
class Element;
}  // namespace qz::docx

namespace qz::proposal_import {

// The look a run is grouped by: family list (the font stack, else the family), point size
// rounded to one decimal, colour. Bold, italic and underline are not part of it.
struct Appearance {
  QString Family;
  double Size = 0.0;
  QString Color;
  bool operator==(const Appearance&) const = default;
};

// One stretch of text in one appearance, from either importer.
struct Run {
  QString Text{};
  QString FontFamily{};
  QString FontStack{};
  double PointSize = 0.0;
  QString Color{};  // "#rrggbb", empty for the default colour
  bool IsBold = false;
  bool IsItalic = false;
  bool IsUnderline = false;
  bool IsEmbeddedFace = false;

  Appearance appearance() const;
};

// One structural unit of an imported document on its way to HTML.
struct Block {
  QString Kind;  // "paragraph", "heading", "bullet", "number", "table", "rule", "image"
  QString Html;
  QString PlainText;
  int Level = 0;
  std::vector<QStringList> Rows;
  bool HasHeaderRow = false;
  std::vector<double> ColumnWidths;
  QStringList ColumnAligns;
  QString ImageUri;
  int ImageWidthPx = 0;
  std::vector<std::pair<QString, int>> Images;
  QString TableStyle;
  QString ColumnKey;
  QString RuleColor;
  int RuleThicknessPx = 0;
  double RuleWidthPercent = 100.0;
  bool PageBreakBefore = false;
  QString Style;
  QString Align;
  int SourcePage = 1;
  bool IsItalic = false;
  double LineHeight = 0.0;
  double SpaceBeforePt = 0.0;
  double SpaceAfterPt = 0.0;
  int ImageHeightPx = 0;
  std::vector<std::tuple<int, int, int>> ImageSizes;
  bool IsFormField = false;
  // A table's merged cells: for each place of Rows, how far the cell there reaches. Empty when no
  // cell of the table covers more than its own place.
  std::vector<std::vector<CellSpan>> CellSpans;
};

// The running header and footer of a PDF and where they sat (points above the page's bottom).
struct PageFurniture : SourceFurniture {
  double HeaderTopPt = 0.0;
  double FooterBottomPt = 0.0;
};

// One fillable field of the source, its seven keys in order.
struct FormField {
  QString Name;
  QString Label;
  QString Value;
  QString Placeholder;
  int MaxLength = 0;
  QString Kind = QStringLiteral("text");
  QString Source = QStringLiteral("docx");
  bool operator==(const FormField&) const = default;
};

inline constexpr int DEFAULT_IMAGE_WIDTH_PX = 420;
inline constexpr int MAX_IMAGE_WIDTH_PX = 620;
inline constexpr int MAX_IMAGE_ROW_WIDTH_PX = 620;
inline constexpr int HEADING_MAX_WORDS = 14;
inline constexpr const char* PAGE_BREAK_STYLE = "page-break-before:always;";
inline constexpr const char* PAGE_BREAK_DIV = "<div style=\"page-break-before:always;\"></div>";

// The names of the standard sections and of their sub-sections, in the standard order.
const QStringList& STANDARD_SECTION_NAMES();
const QStringList& STANDARD_SUBSECTION_NAMES();

// The editor HTML of a block sequence; an empty paragraph when nothing renders.
QString blocks_to_html(const std::vector<Block>& Blocks);

// For each place of a table with merged cells (Spans as a block's CellSpans, Widths its column
// widths), what its cell tag carries after the alignment: the columns and rows it covers and the
// width that lays the columns out as the source did; none for a place another cell covers.
std::vector<std::vector<std::optional<QString>>> merged_cell_attributes(const std::vector<std::vector<CellSpan>>& Spans,
                                                                       const std::vector<double>& Widths);

}  // namespace qz::proposal_import

namespace qz {

// An import that failed for a reason the writer can act on; the message is shown verbatim.
QZ_DECLARE_ERROR(ProposalImportError, UserError);
// A file of a kind the import cannot read.
QZ_DECLARE_ERROR(UnsupportedProposalFormatError, ProposalImportError);
// A document longer than the import takes in, refused by its reader at the limit. Its message
// names the file the reader read; message_for names it as the writer knows it (a legacy Word
// file rather than the copy it was converted to, a kept copy by the name it was imported under).
class ImportTooLargeError : public ProposalImportError {
 public:
  ImportTooLargeError(const QString& FileName, const import_size::Reached& Counted, const import_size::Limit& Bound)
      : ProposalImportError(import_size::refusal_text(Counted, Bound, FileName)), counted_(Counted), bound_(Bound) {}
  QString message_for(const QString& FileName) const { return import_size::refusal_text(counted_, bound_, FileName); }
  const import_size::Reached& counted() const noexcept { return counted_; }
  QString kind() const override { return QStringLiteral("ImportTooLargeError"); }

 private:
  import_size::Reached counted_;
  import_size::Limit bound_;
};

// The page set-up the source gave (HeaderText, FooterText, ShowPageNumbers, MarginTopCm..
// MarginRightCm) comes from SourcePageSettings.
struct ImportedProposal : SourcePageSettings {
  QString Title;
  QString ContentHtml;
  QString SourceFileName;
  QStringList HeadingTexts;
  QStringList RecognizedSectionNames;
  int ParagraphCount = 0;
  int TableCount = 0;
  int ImageCount = 0;
  int WordCount = 0;
  QStringList Warnings;
  bool PreserveSourceFormatting = true;
  std::vector<std::pair<QString, QString>> EmbeddedFontFamilies;
  std::vector<std::pair<QString, QString>> EmbeddedFontSamples;
  std::vector<proposal_import::Block> Blocks;
  int SourcePageCount = 0;
  QString FileKind;
  QString ConverterName;
  std::vector<proposal_import::FormField> FormFields;
  QString ReadablePath;
  // The temporary folder ReadablePath lies in when it is a converted copy of the user's file: the
  // copy stays readable while this result (or a copy of it) lives, and is removed with the last.
  std::shared_ptr<const TemporaryWorkFolder> ReadableCopyFolder;

  // "12,345 words · 7 headings · 2 tables · 1 image".
  QString summary_text() const;
};

// Reads one file into an import result.
class ProposalImporter {
 public:
  explicit ProposalImporter(std::filesystem::path FilePath) : FilePath(std::move(FilePath)) {}
  virtual ~ProposalImporter() = default;
  // Throws ProposalImportError with a message the writer can act on.
  virtual ImportedProposal load() = 0;

  // How long a document load() takes in; a longer one raises ImportTooLargeError, its reading
  // stopped at the limit.
  const import_size::Limit& size_limit() const noexcept { return size_limit_; }
  void set_size_limit(const import_size::Limit& Limit) { size_limit_ = Limit; }

  std::filesystem::path FilePath;

 private:
  import_size::Limit size_limit_;
};

// Word .docx files, read by walking the body's elements in document order.
class DocxProposalImporter : public ProposalImporter {
 public:
  using ProposalImporter::ProposalImporter;
  ImportedProposal load() override;
};

// Legacy Word 97-2003 files, and RTF or HTML saved under a .doc name: converted to .docx with the
// best converter on the machine, then read by the Word importer.
class DocProposalImporter : public ProposalImporter {
 public:
  using ProposalImporter::ProposalImporter;
  // Converters replaces the machine's conversion chain (tests hand in a converter of their own).
  DocProposalImporter(std::filesystem::path FilePath, DocConverterList Converters)
      : ProposalImporter(std::move(FilePath)), converters_(std::move(Converters)) {}
  ImportedProposal load() override;

  std::optional<DocConverterList> converters_;
};

// PDF files, rebuilt from the positioned layout of their pages: reading order, paragraphs,
// headings, lists, contents, tables, pictures, rules, running header and footer.
class PdfProposalImporter : public ProposalImporter {
 public:
  using ProposalImporter::ProposalImporter;
  ImportedProposal load() override;
};

// Picks the importer by the file's real kind (its first bytes), or by the extension of a path that
// does not exist yet. Throws UnsupportedProposalFormatError with the message to show.
class ProposalImporterFactory {
 public:
  static std::unique_ptr<ProposalImporter> create(const std::filesystem::path& FilePath);
};

// The one entry of every import: the factory's importer for the file, loaded once.
ImportedProposal import_proposal_document(const std::filesystem::path& FilePath);
ImportedProposal import_proposal_document(const QString& FilePath);

}  // namespace qz

// The import's inner steps, reachable for tests; nothing outside the import calls them.
namespace qz::proposal_import::detail {

// Result fields an importer knows beyond the blocks (the page furniture and, for a PDF, its
// embedded faces).
struct ResultFields : SourcePageSettings {
  std::vector<std::pair<QString, QString>> EmbeddedFontFamilies;
  std::vector<std::pair<QString, QString>> EmbeddedFontSamples;
};

// ---- renderer and run HTML
QString escape(const QString& Text);
QString css_for(const Appearance& A);
Appearance dominant_appearance(const std::vector<Run>& Runs);
QString runs_to_html(const std::vector<Run>& Runs, const Appearance& Dominant);
Block text_block(const QString& Kind, const std::vector<Run>& Runs, int Level = 0, const QString& Align = {});

// ---- result
ImportedProposal build_result(std::vector<Block> Blocks, const QString& Title, const std::filesystem::path& FilePath,
                              const QStringList& Warnings, const ResultFields& Fields = {});
int count_words(const std::vector<Block>& Blocks);
// The blocks' paragraphs: as a word processor counts them, each paragraph, heading and list item,
// and each table cell, that holds a word (WithText); and all of them, the empty ones and the
// pictures and rules besides (All).
struct ParagraphCount {
  qint64 WithText = 0;
  qint64 All = 0;
};
ParagraphCount count_paragraphs(const std::vector<Block>& Blocks);
std::vector<double> percentages(const std::vector<double>& Widths);
std::vector<Block>& drop_leading_empty(std::vector<Block>& Blocks);

// ---- heading levels
std::optional<int> standard_heading_level(const QString& Text);
std::optional<int> numbering_depth(const QString& Text);
int resolve_heading_level(const QString& Text, std::optional<int> SourceLevel);
std::optional<int> docx_heading_level(const docx::Paragraph& Paragraph);
bool looks_like_heading_run(const docx::Paragraph& Paragraph, const QString& Text);

// ---- text clean-up shared by both importers
QString clean_text(const QString& Text);
QString rejoin_split_words(const QString& Text);

// ---- DOCX readers
std::pair<bool, bool> docx_page_break_flags(const docx::Element& ParagraphElement);
std::vector<FormField> docx_content_controls(const docx::Element& Body);
std::vector<std::pair<int, QString>> docx_numbering_formats(const docx::Document& Document);
QString docx_list_kind(const docx::Paragraph& Paragraph, const std::vector<std::pair<int, QString>>& NumberingFormats);
std::vector<Run> strip_list_marker(const std::vector<Run>& Runs);
bool docx_row_is_bold(const docx::Row& Row);
void apply_docx_spacing(Block& B, const docx::Paragraph& Paragraph);
double pt_from_style(const QString& Style);
int blip_width_px(const docx::Element& Blip);
std::vector<std::pair<QString, int>> paragraph_images(const docx::Paragraph& Paragraph, const docx::Document& Document,
                                                      QStringList& Warnings);
using DocxMargins = SourceMargins;
// None when the document has no readable first section.
std::optional<DocxMargins> docx_margins(const docx::Document& Document);
using Furniture = SourceFurniture;
Furniture docx_header_footer(const docx::Document& Document);
QString paragraph_text_with_fields(const docx::Paragraph& Paragraph);
QString docx_alignment(const docx::Paragraph& Paragraph);
std::vector<Run> docx_runs(const docx::Paragraph& Paragraph, const docx::Document& Document);
// A font name as it may stand inside a style attribute: quotes, ";", "\", braces, angle
// brackets and control characters dropped, the rest stripped.
QString clean_font_name(const QString& Name);

std::vector<Block> paragraph_blocks(const docx::Paragraph& Paragraph, const docx::Document& Document,
                                    const std::vector<std::pair<int, QString>>& NumberingFormats, QStringList& Warnings);
// The spans of a table's grid (as docx::Table::grid lists it), or none when no cell is merged.
std::vector<std::vector<CellSpan>> cell_spans(const std::vector<std::vector<docx::Cell>>& Grid);
Block table_block(const docx::Table& Table, const docx::Document& Document);
QString title(const docx::Document& Document, const std::vector<Block>& Blocks);

// ---- PDF reconstruction
inline constexpr double PDF_HEADING_SIZE_RATIO = 1.12;
inline constexpr double SHORT_LINE_RATIO = 0.72;
inline constexpr double IMAGE_ROW_OVERLAP = 0.35;
inline constexpr double POINTS_PER_CM = 28.3465;
inline constexpr double LARGE_GAP_PT = 30.0;
inline constexpr double RULE_TABLE_SLACK_PT = 14.0;
inline constexpr double RUNNING_LINE_EDGE_SHARE = 0.12;
inline constexpr int RUNNING_LINE_MIN_PAGES = 2;
inline constexpr double RUNNING_LINE_PAGE_SHARE = 0.5;

Run pdf_run(const PdfRun& R);
std::vector<Run> pdf_runs(const PdfLine& Line);
std::vector<std::pair<QString, QString>> font_character_samples(const std::vector<PdfPageLayout>& Pages);

std::vector<PdfLine> flush_paragraph(std::vector<Block>& Blocks, std::vector<PdfLine>& Paragraph,
                                     const PdfPageLayout* Page = nullptr);
QString pdf_alignment(const PdfLine& Line, const PdfPageLayout& Page);
bool is_centred_group(const std::vector<PdfLine>& Paragraph, const PdfPageLayout& Page);
std::optional<double> line_centre_offset(const PdfLine& Line, const PdfPageLayout& Page);
double pdf_line_height(const std::vector<PdfLine>& Paragraph);
double page_left_margin(const PdfPageLayout& Page);
double median_line_length(const std::vector<const PdfLine*>& Lines);

double body_point_size(const std::vector<PdfPageLayout>& Pages);
std::map<double, int> heading_size_levels(const std::vector<PdfPageLayout>& Pages, double BodySize);
std::optional<int> pdf_heading_level(const PdfLine& Line, const QString& Text, double BodySize,
                                     const std::map<double, int>& HeadingLevels);
std::optional<int> heading_continuation_level(const std::vector<Block>& Blocks, const std::vector<PdfLine>& Paragraph,
                                              const PdfLine& Line, const QString& Text);
std::vector<Block> merge_wrapped_headings(const std::vector<Block>& Blocks);
std::vector<PdfLine> merge_orphan_markers(std::vector<PdfLine> Lines);

std::optional<Block> leader_block(const PdfLine& Line);
std::vector<Block> merge_leader_rows(const std::vector<Block>& Blocks);
bool joined_across_page(std::vector<Block>& Blocks, std::size_t PageStart);

std::vector<std::vector<PdfImage>> image_rows(const std::vector<PdfImage>& Images);
Block pdf_image_block(const std::vector<PdfImage>& Row);
Block pdf_rule_block(const PdfRule& Rule, const PdfPageLayout& Page);
Block pdf_table_block(const PdfTable& Table);
bool line_inside_table(const PdfLine& Line, const PdfTable& Table);

PageFurniture extract_running_lines(std::vector<PdfPageLayout>& Pages);
std::pair<std::vector<const PdfLine*>, std::vector<const PdfLine*>> page_edge_lines(const PdfPageLayout& Page);
QString page_token_template(const std::vector<const PdfLine*>& Lines);
void drop_running_rules(std::vector<PdfPageLayout>& Pages, int Threshold);
bool is_near_white(const QString& Color);

struct PdfMargins {
  double MarginLeftCm = 0.0;
  double MarginRightCm = 0.0;
  std::optional<double> MarginTopCm;
  std::optional<double> MarginBottomCm;
};
std::optional<double> sane_margin(double Value);
std::optional<PdfMargins> pdf_margins(const std::vector<PdfPageLayout>& Pages, const PageFurniture& Furniture);

std::vector<Block> pages_to_blocks(std::vector<PdfPageLayout>& Pages);
std::vector<FormField> pdf_form_fields(const QString& FilePath);

}  // namespace qz::proposal_import::detail
