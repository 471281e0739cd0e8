#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "errors.h"
#include "services/import/readers/pdf_document.h"

// The PDF layout reader: every page of a PDF read in one walk into positioned text lines with
// their fonts, sizes and colours, the pictures drawn on it, its drawn rules and shaded boxes, the
// font programs the file embeds, and the tables rebuilt from boxes and from aligned text columns.
// It renders nothing and recognises no text in pictures. Positions are PDF points in the page
// content's own space: x to the right, y upwards, text on its baseline. Runs on the import
// worker thread. Its picture and font-name services are shared with the Word import, so that
// fonts and pictures reach the editor in one form whatever the source.
namespace qz {

// The font and colour a run is drawn in. A page draws thousands of runs in a handful of these:
// runs drawn alike share one.
struct PdfRunFace {
  QString FontFamily{};
  QString FontKey{};  // the /BaseFont as the font dictionary gives it, "/" included
  bool IsBold = false;
  bool IsItalic = false;
  QString Color{};  // "#rrggbb"; empty for black or no known colour
  bool operator==(const PdfRunFace&) const = default;
};

// One stretch of text drawn with one font, size and colour: one text-showing operator.
struct PdfRun {
  QString Text;
  double X = 0.0;
  double Y = 0.0;
  double PointSize = 0.0;
  // Null for the plain face: no family, no font key, black, neither bold nor italic.
  std::shared_ptr<const PdfRunFace> Face{};
  // Where the advance of the last glyph ends (0 when not measured) and the width of the
  // font's space at this size (0 when the font draws none).
  double EndX = 0.0;
  double SpaceWidth = 0.0;

  const PdfRunFace& face() const;
  const QString& FontFamily() const { return face().FontFamily; }
  const QString& FontKey() const { return face().FontKey; }
  bool IsBold() const { return face().IsBold; }
  bool IsItalic() const { return face().IsItalic; }
  const QString& Color() const { return face().Color; }
  // Gives this run a face of its own.
  void set_face(PdfRunFace Face);
  double EstimatedWidth() const;
};

// One visual line (not a paragraph).
struct PdfLine {
  int PageIndex = 0;
  std::vector<PdfRun> Runs{};
  double Y = 0.0;

  QString Text() const;
  // Whether Text() would be blank, found without joining the runs.
  bool IsBlank() const;
  double X() const;
  double PointSize() const;
  QString FontFamily() const;
  bool IsAllBold() const;
  // The x of every run that begins a column, with the index of that run in Runs.
  std::vector<std::pair<double, std::size_t>> column_starts() const;
};

struct PdfImage {
  int PageIndex = 0;
  QString Name{};
  double X = 0.0;
  double Y = 0.0;
  double Width = 0.0;
  double Height = 0.0;
  QString DataUri{};
  // The length of the picture's stream in the file (PdfPicture::StoredBytes).
  qsizetype StoredBytes = 0;

  double Top() const { return Y + Height; }
};

struct PdfRect {
  double X0 = 0.0;
  double Y0 = 0.0;
  double X1 = 0.0;
  double Y1 = 0.0;

  double Width() const { return X1 - X0; }
  double Height() const { return Y1 - Y0; }
};

struct PdfRule {
  int PageIndex = 0;
  double X0 = 0.0;
  double X1 = 0.0;
  double Y = 0.0;
  double Thickness = 1.0;
  QString Color = QStringLiteral("#000000");

  double Width() const { return X1 - X0; }
};

// A rebuilt table; a cell is a list of lines made from runs of the page's lines.
struct PdfTable {
  using Cell = std::vector<PdfLine>;
  using Row = std::vector<Cell>;
  int PageIndex = 0;
  std::vector<Row> Rows{};
  double Top = 0.0;
  double Bottom = 0.0;
  std::vector<double> ColumnEdges{};
  bool HasHeaderRow = false;
  QStringList ColumnAligns{};
};

struct PdfPageLayout {
  int Index = 0;
  double Width = 0.0;
  double Height = 0.0;
  std::vector<PdfLine> Lines{};
  std::vector<PdfImage> Images{};
  std::vector<PdfRect> Rects{};
  std::vector<PdfRule> Rules{};
};

// The PDF cannot be read at all: "encrypted", or the PDF reader's own text.
QZ_DECLARE_ERROR(PdfLayoutError, Error);

}  // namespace qz

namespace qz::pdf_layout_reader {

// Embedded font programs by /BaseFont key: (program bytes, ".ttf" / ".otf" / ".pfb"), first found first.
using EmbeddedFonts = std::vector<std::pair<QString, std::pair<QByteArray, QString>>>;

struct LayoutResult {
  std::vector<PdfPageLayout> Pages;
  QStringList Warnings;
  EmbeddedFonts Fonts;
  // The words of the pages read (runs of non-white-space on each line) and the pages the file
  // has. With a word limit, a reading that passed it stopped at the page that did: IsPastWordLimit
  // is set and Pages, with neither pictures nor fonts, holds the pages read so far.
  qint64 Words = 0;
  int PageCount = 0;
  bool IsPastWordLimit = false;
};

// A picture with more bytes than this is re-encoded smaller.
inline constexpr qsizetype MAX_EMBEDDED_IMAGE_BYTES = 409600;
inline constexpr int REENCODE_MAX_PIXELS = 1400;
inline constexpr int REENCODE_JPEG_QUALITY = 82;
inline constexpr qsizetype MAX_TOTAL_IMAGE_BYTES = 12582912;
inline constexpr double MIN_IMAGE_POINTS = 18.0;
inline constexpr double COLUMN_GAP_EM = 1.6;
// Between two runs on a line, a gap wider than this share of the font's space separates words.
inline constexpr double WORD_GAP_SPACE_SHARE = 0.5;
// The space width assumed, in ems, for a font that draws no space of its own.
inline constexpr double DEFAULT_SPACE_EM = 0.25;
inline constexpr double AVERAGE_GLYPH_WIDTH_EM = 0.5;
inline constexpr double EDGE_TOLERANCE = 2.0;
inline constexpr double MIN_CELL_WIDTH = 16.0;
inline constexpr double MIN_CELL_HEIGHT = 7.0;
inline constexpr double TABLE_ROW_JOIN_GAP = 34.0;
inline constexpr double MAX_EXTENSION_REACH = 60.0;
inline constexpr double MAX_RULE_THICKNESS = 8.0;
// The colour of a page where nothing is drawn.
inline constexpr const char* PAGE_COLOR = "#ffffff";
// How many of the boxes filled before a box are looked through for what lies beneath it.
inline constexpr std::size_t MAX_BOXES_BENEATH = 4096;
inline constexpr double MIN_RULE_WIDTH = 40.0;
inline constexpr int MIN_UNSHADED_TABLE_ROWS = 3;
inline constexpr int MIN_UNSHADED_TABLE_COLUMNS = 3;
inline constexpr double COLUMN_MATCH_TOLERANCE = 14.0;
inline constexpr double MIN_STROKED_RULE_SHARE = 0.15;
// Past this many operators and text pieces a page is not read further.
inline constexpr int MAX_PAGE_EVENTS = 200000;
inline constexpr const char* PAGE_SKIPPED_WARNING = "Part of the PDF could not be read and was skipped.";
inline constexpr const char* PICTURE_BUDGET_WARNING = "Some pictures were left out to keep the proposal a workable size.";
// No picture larger than this is decoded: its pixels alone would take gigabytes.
inline constexpr qint64 MAX_DECODE_PIXELS = 40'000'000;

inline constexpr const char* SERIF_FALLBACK = "'Times New Roman', Georgia, serif";
inline constexpr const char* SANS_FALLBACK = "'Helvetica Neue', Arial, sans-serif";
inline constexpr const char* PICTURE_TOO_LARGE_WARNING = "Some pictures were too large to import and were left out.";

// A CSS font-family list for Family that ends in a serif or sans-serif fallback; empty for an
// empty family.
QString font_stack(const QString& Family);

// The picture as a "data:<type>;base64,<payload>" URI and the payload's byte count. A picture
// heavier than MAX_EMBEDDED_IMAGE_BYTES is re-encoded; when that fails the warning is recorded
// and the pair is empty and 0.
std::pair<QString, qsizetype> image_data_uri(const QByteArray& Data, const QString& Name, QStringList& Warnings);

// Whether read_pdf_layout reads the pictures of a document none of whose pages holds a line of
// text (a scan): a reader that refuses such a document has no use for them.
enum class TextlessPictures { Read, Skip };

// Reads every page of the PDF at FilePath, or only its first MaxPages. Throws PdfLayoutError
// when the file cannot be opened ("encrypted" when the empty password does not open it). With
// TextlessPictures::Skip, a document without a line of text comes back without its pictures,
// none of them read. With MaxWords (0 = no limit), the reading stops at the page whose words
// pass it, and the pages after it are never read (LayoutResult::IsPastWordLimit).
LayoutResult read_pdf_layout(const QString& FilePath, qsizetype TotalImageBudget = MAX_TOTAL_IMAGE_BYTES,
                             int MaxPages = std::numeric_limits<int>::max(),
                             TextlessPictures Textless = TextlessPictures::Read, qint64 MaxWords = 0);

// The page's tables, top of the page first.
std::vector<PdfTable> detect_tables(const PdfPageLayout& Layout);

EmbeddedFonts extract_embedded_fonts(const PdfDocument& Reader);

// (family, is bold, is italic) of a PDF base-font name.
std::tuple<QString, bool, bool> font_family_and_style(const QString& BaseFont);

namespace detail {
// ---- fonts and colours
QString color_from_operands(const std::vector<PdfOperand>& Operands);
// ---- pictures
// One picture of a page: its encoded bytes, its file name ("Im1.png") and PdfPicture::StoredBytes.
struct PagePicture {
  QByteArray Data;
  QString Name;
  qsizetype StoredBytes = 0;
  bool operator==(const PagePicture&) const = default;
};
using PagePictures = std::map<QString, PagePicture>;
// The page's pictures by resource name.
PagePictures page_image_data(const PdfDocument& Reader, int PageIndex, const QSet<QString>* Only = nullptr);
// Of pictures that cover one another, the one whose stream weighs most in the file is kept: a
// backing picture (a plain box behind a photograph) holds little.
std::vector<PdfImage> drop_backing_images(const std::vector<PdfImage>& Images);
// ---- the page pass
// A picture a page draws: its resource name and the CTM it is drawn with.
struct PdfPlacement {
  QString Resource;
  PdfMatrix Matrix{};
};
// The short texts and the faces of a document's runs, one copy each: a producer that draws
// every glyph on its own gives tens of thousands of runs of one character drawn from a few
// hundred, in a few faces.
class RunPool {
 public:
  static constexpr qsizetype MAX_POOLED_TEXT = 2;
  // Text itself, or for a short one the pool's copy of it.
  QString shared(const QString& Text);
  // The one face of the runs drawn in the font of that /BaseFont key and in that colour.
  std::shared_ptr<const PdfRunFace> face(const QString& BaseFont, const QString& Color);

 private:
  QSet<QString> texts_;
  std::map<std::pair<QString, QString>, std::shared_ptr<const PdfRunFace>> faces_;
  // Pieces side by side are mostly drawn alike: the face given last is tried first.
  std::shared_ptr<const PdfRunFace> last_;
  QString last_base_font_, last_color_;
};
// Puts a space between the runs of Line that a word-sized gap separates, and none between the
// letters of one word drawn piece by piece, even when the letters are spaced out evenly.
void space_words(PdfLine& Line);
// One page's text pieces into its lines, in drawing order: a piece on the current baseline to
// the right of the line's last run joins the line, a blank piece joins that run; a picture
// drawn after a line feed closes the line. A closed line that holds only blanks is dropped.
class LineBuilder {
 public:
  LineBuilder(PdfPageLayout& Layout, RunPool& Pool);
  void add(PdfRun&& Run);
  // A piece held a line feed.
  void line_break() { pending_break_ = true; }
  // A picture is drawn.
  void picture();
  // Closes the current line into the page's lines.
  void close();

 private:
  PdfPageLayout& layout_;
  RunPool& pool_;
  std::optional<PdfLine> current_;
  bool pending_break_ = false;
};
// ---- rules and boxes
std::pair<double, double> point(const std::vector<PdfOperand>& Operands, const PdfMatrix& Cm);
PdfRect rect_from_box(double X, double Y, double Width, double Height, const PdfMatrix& Cm);
std::optional<PdfRect> rect_from_path(const std::vector<std::pair<double, double>>& Path);
std::optional<PdfRule> stroked_rule(const std::vector<std::pair<double, double>>& Path, double LineWidth,
                                    const QString& Stroke, const QString& Color, const PdfPageLayout& Layout);
bool is_cell_sized(const PdfRect& Rect, const PdfPageLayout& Layout);
bool is_rule_shaped(const PdfRect& Rect, const PdfPageLayout& Layout);
// A filled box and its colour ("#rrggbb", black as "#000000").
struct PaintedBox {
  PdfRect Box;
  QString Color;
};
// A box filled in Color shows against the boxes filled before it (Beneath, in drawing order)
// and the white page: false when all that lies under it has its colour.
bool shows_on(const PdfRect& Box, const QString& Color, const std::vector<PaintedBox>& Beneath);
// ---- tables from shaded boxes
std::vector<double> merge_edges(std::vector<double> Values, double Tolerance = EDGE_TOLERANCE);
std::vector<std::vector<PdfRect>> cluster_rects(const std::vector<PdfRect>& Rects);
std::optional<PdfTable> table_from_cluster(const std::vector<PdfRect>& Cluster, const PdfPageLayout& Layout);
double body_point_size(const PdfPageLayout& Layout, double Left, double Right, double Bottom, double Top);
std::optional<std::pair<double, double>> extension_band(const PdfPageLayout& Layout, double Left, double Right,
                                                        const std::vector<double>& ColumnEdges, double Edge,
                                                        double MedianRowHeight, double BodySize, bool Above);
std::optional<int> band_index(const std::vector<std::pair<double, double>>& Bands, double Value);
int column_index(const std::vector<double>& ColumnEdges, double X);
// ---- tables from text columns
std::vector<PdfTable> tables_from_columns(const PdfPageLayout& Layout, const std::vector<PdfTable>& Existing);
bool line_within(const PdfLine& Line, const PdfTable& Table);
bool same_columns(const PdfLine& First, const PdfLine& Second);
std::optional<PdfTable> table_from_lines(const std::vector<const PdfLine*>& Lines, const PdfPageLayout& Layout);
QString column_alignment(const std::vector<double>& Lefts, const std::vector<double>& Rights);
bool row_is_header(const PdfTable::Row& Row);

QString content_type_for(const QString& Name);
// The re-encoded bytes and their content type; both empty on failure (the warning recorded).
std::pair<QByteArray, QString> reencode_smaller(const QByteArray& Data, QStringList& Warnings);
// Appends Message unless Warnings already holds it.
void warn(QStringList& Warnings, const QString& Message);
}  // namespace detail

}  // namespace qz::pdf_layout_reader
