#include "services/import/readers/pdf_layout_reader.h"

#include "core/background_task.h"
#include "core/worker_pool.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace qz::pdf_layout_reader {
namespace {

const QStringList& serif_hints() {
  static const QStringList Hints{QStringLiteral("times"),   QStringLiteral("georgia"),     QStringLiteral("garamond"),
                                 QStringLiteral("roman"),   QStringLiteral("serif"),       QStringLiteral("book"),
                                 QStringLiteral("minion"),  QStringLiteral("cambria"),     QStringLiteral("palatino"),
                                 QStringLiteral("baskerville"), QStringLiteral("caslon"), QStringLiteral("didot"),
                                 QStringLiteral("merriweather")};
  return Hints;
}

}  // namespace

QString font_stack(const QString& Family) {
  if (Family.isEmpty()) return {};
  const QString Lowered = Family.toLower();
  bool IsSerif = false;
  for (const QString& Hint : serif_hints())
    if (Lowered.contains(Hint)) {
      IsSerif = true;
      break;
    }
  const QString Fallback = QString::fromLatin1(IsSerif ? SERIF_FALLBACK : SANS_FALLBACK);
  if (Fallback.toLower().contains(Lowered)) return Fallback;
  return u'\'' + Family + QStringLiteral("', ") + Fallback;
}

namespace detail {

void warn(QStringList& Warnings, const QString& Message) {
  if (!Warnings.contains(Message)) Warnings.append(Message);
}

QString content_type_for(const QString& Name) {
  const qsizetype Slash = std::max(Name.lastIndexOf(u'/'), Name.lastIndexOf(u'\\'));
  const QString Last = Slash < 0 ? Name : Name.mid(Slash + 1);
  const qsizetype Dot = Last.lastIndexOf(u'.');
  if (Dot <= 0 || Dot == Last.size() - 1) return QStringLiteral("image/png");
  const QString Ext = Last.mid(Dot).toLower();
  if (Ext == QLatin1String(".png")) return QStringLiteral("image/png");
  if (Ext == QLatin1String(".jpg") || Ext == QLatin1String(".jpeg")) return QStringLiteral("image/jpeg");
  if (Ext == QLatin1String(".gif")) return QStringLiteral("image/gif");
  if (Ext == QLatin1String(".bmp")) return QStringLiteral("image/bmp");
  if (Ext == QLatin1String(".tif") || Ext == QLatin1String(".tiff")) return QStringLiteral("image/tiff");
  if (Ext == QLatin1String(".webp")) return QStringLiteral("image/webp");
  return QStringLiteral("image/png");
}

std::pair<QByteArray, QString> reencode_smaller(const QByteArray& Data, QStringList& Warnings) {
  const auto Fail = [&]() -> std::pair<QByteArray, QString> {
    warn(Warnings, QString::fromLatin1(PICTURE_TOO_LARGE_WARNING));
    return {};
  };
  QBuffer Source;
  Source.setData(Data);
  Source.open(QIODevice::ReadOnly);
  QImageReader Reader(&Source);
  const QSize Declared = Reader.size();
  // A picture whose header claims more pixels than we decode is refused before any pixel is read.
  if (!Declared.isValid() || qint64(Declared.width()) * qint64(Declared.height()) > MAX_DECODE_PIXELS) return Fail();
  QImage Image;
  if (!Reader.read(&Image) || Image.isNull()) return Fail();
  // A palette picture counts as transparent, so a logo keeps its transparency.
  const bool KeepsAlpha = Image.hasAlphaChannel() || Image.colorCount() > 0;
  if (Image.width() > REENCODE_MAX_PIXELS || Image.height() > REENCODE_MAX_PIXELS)
    Image = Image.scaled(REENCODE_MAX_PIXELS, REENCODE_MAX_PIXELS, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (Image.isNull()) return Fail();
  QByteArray Out;
  QBuffer Target(&Out);
  Target.open(QIODevice::WriteOnly);
  if (KeepsAlpha) {
    QImageWriter Writer(&Target, "png");
    Writer.setOptimizedWrite(true);
    if (!Writer.write(Image.convertToFormat(QImage::Format_RGBA8888)) || Out.isEmpty()) return Fail();
    return {Out, QStringLiteral("image/png")};
  }
  QImageWriter Writer(&Target, "jpeg");
  Writer.setQuality(REENCODE_JPEG_QUALITY);
  Writer.setOptimizedWrite(true);
  if (!Writer.write(Image.convertToFormat(QImage::Format_RGB888)) || Out.isEmpty()) return Fail();
  return {Out, QStringLiteral("image/jpeg")};
}

}  // namespace detail

std::pair<QString, qsizetype> image_data_uri(const QByteArray& Data, const QString& Name, QStringList& Warnings) {
  QString ContentType = detail::content_type_for(Name);
  QByteArray Payload = Data;
  if (Data.size() > MAX_EMBEDDED_IMAGE_BYTES) {
    auto [Bytes, Type] = detail::reencode_smaller(Data, Warnings);
    if (Bytes.isEmpty()) return {QString(), 0};
    Payload = std::move(Bytes);
    ContentType = std::move(Type);
  }
  return {QStringLiteral("data:%1;base64,%2").arg(ContentType, QString::fromLatin1(Payload.toBase64())), Payload.size()};
}

}  // namespace qz::pdf_layout_reader

// ---- Records, fonts, colours, the page pass, rules and boxes, and the two table methods.

#include "services/import/readers/rounded_size.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QHash>

#include <chrono>
#include <deque>
#include <future>
#include <set>
#include <unordered_set>

namespace qz {

using pdf_layout_reader::AVERAGE_GLYPH_WIDTH_EM;
using pdf_layout_reader::COLUMN_GAP_EM;

namespace {
using text::is_blank;
}  // namespace

const PdfRunFace& PdfRun::face() const {
  static const PdfRunFace Plain;
  return Face ? *Face : Plain;
}

void PdfRun::set_face(PdfRunFace NewFace) { Face = std::make_shared<const PdfRunFace>(std::move(NewFace)); }

double PdfRun::EstimatedWidth() const { return double(text::code_point_length(Text)) * PointSize * AVERAGE_GLYPH_WIDTH_EM; }

QString PdfLine::Text() const {
  // A line of a producer that draws each glyph on its own has a run per glyph: one allocation.
  qsizetype Length = 0;
  for (const PdfRun& R : Runs) Length += R.Text.size();
  QString Out;
  Out.reserve(Length);
  for (const PdfRun& R : Runs) Out += R.Text;
  return Out;
}

bool PdfLine::IsBlank() const {
  // No blank character lies outside the basic plane, so no run boundary splits one.
  return std::all_of(Runs.begin(), Runs.end(), [](const PdfRun& R) { return is_blank(R.Text); });
}

double PdfLine::X() const {
  if (Runs.empty()) return 0.0;
  double Least = Runs.front().X;
  for (const PdfRun& R : Runs) Least = std::min(Least, R.X);
  return Least;
}

double PdfLine::PointSize() const {
  // Most lines are drawn in one size: its rounding is the answer, with nothing to weigh.
  if (Runs.empty()) return 0.0;
  if (std::all_of(Runs.begin() + 1, Runs.end(), [&](const PdfRun& R) { return R.PointSize == Runs.front().PointSize; }))
    return numbers::round_half_even(Runs.front().PointSize, 1);
  std::vector<std::pair<double, qsizetype>> Totals;
  import_rounding::RoundedSize Sizes{1};
  for (const PdfRun& R : Runs) {
    const double Size = Sizes.of(R.PointSize);
    auto It = std::find_if(Totals.begin(), Totals.end(), [&](const auto& T) { return T.first == Size; });
    if (It == Totals.end()) Totals.emplace_back(Size, text::code_point_length(R.Text));
    else It->second += text::code_point_length(R.Text);
  }
  double Best = 0.0;
  qsizetype BestTotal = -1;
  for (const auto& [Size, Total] : Totals)
    if (Total > BestTotal) {
      Best = Size;
      BestTotal = Total;
    }
  return Best;
}

QString PdfLine::FontFamily() const { return Runs.empty() ? QString() : Runs.front().FontFamily(); }

bool PdfLine::IsAllBold() const {
  bool Any = false;
  for (const PdfRun& R : Runs) {
    if (is_blank(R.Text)) continue;
    if (!R.IsBold()) return false;
    Any = true;
  }
  return Any;
}

std::vector<std::pair<double, std::size_t>> PdfLine::column_starts() const {
  std::vector<std::pair<double, std::size_t>> Starts;
  const PdfRun* Previous = nullptr;
  for (std::size_t I = 0; I < Runs.size(); ++I) {
    const PdfRun& R = Runs[I];
    if (is_blank(R.Text)) continue;
    if (Previous == nullptr) {
      Starts.emplace_back(R.X, I);
    } else {
      const double Gap = R.X - (Previous->X + Previous->EstimatedWidth());
      if (Gap > COLUMN_GAP_EM * std::max(R.PointSize, 1.0)) Starts.emplace_back(R.X, I);
    }
    Previous = &R;
  }
  return Starts;
}

}  // namespace qz

namespace qz::pdf_layout_reader {
namespace {

const QRegularExpression& subset_prefix_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("^[A-Z]{6}\\+"));
  return Re;
}

const QRegularExpression& camel_boundary_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(?<=[a-z0-9])(?=[A-Z])"));
  return Re;
}

double to_channel(double V) { return std::clamp(numbers::round_half_even(V * 255.0), 0.0, 255.0); }

}  // namespace

std::tuple<QString, bool, bool> font_family_and_style(const QString& BaseFont) {
  QString Name = text::strip(BaseFont);
  while (Name.startsWith(u'/')) Name.remove(0, 1);
  if (Name.isEmpty()) return {QString(), false, false};
  if (regex::match_at_start(subset_prefix_pattern(), Name)) Name = Name.mid(7);
  const QString Lowered = Name.toLower();
  bool IsBold = false, IsItalic = false;
  for (const char* W : {"bold", "black", "heavy", "semibold", "demibold", "extrabold", "ultrabold"})
    if (Lowered.contains(QLatin1String(W))) IsBold = true;
  for (const char* W : {"italic", "oblique"})
    if (Lowered.contains(QLatin1String(W))) IsItalic = true;
  QString Head = Name.section(u'-', 0, 0);
  Head = Head.section(u',', 0, 0);
  for (bool Changed = true; Changed;) {
    Changed = false;
    for (const char* Suffix : {"PSMT", "PSTM", "MT", "PS", "Std", "Pro", "LT", "Regular"}) {
      const QLatin1String S(Suffix);
      if (Head.size() > S.size() && Head.endsWith(S)) {
        Head.chop(S.size());
        Changed = true;
      }
    }
  }
  QString Family = regex::replace(camel_boundary_pattern(), Head, QStringLiteral(" "));
  Family.replace(u'_', u' ');
  Family = text::strip(Family);
  if (Family.isEmpty()) Family = Name;
  return {Family, IsBold, IsItalic};
}

namespace detail {

QString color_from_operands(const std::vector<PdfOperand>& Operands) {
  std::vector<double> V;
  for (const PdfOperand& O : Operands) {
    if (!O.IsNumber) return {};
    V.push_back(O.Number);
  }
  double R = 0, G = 0, B = 0;
  if (V.size() == 1) {
    R = G = B = V[0];
  } else if (V.size() == 3) {
    R = V[0], G = V[1], B = V[2];
  } else if (V.size() == 4) {
    R = 1.0 - std::min(1.0, V[0] + V[3]);
    G = 1.0 - std::min(1.0, V[1] + V[3]);
    B = 1.0 - std::min(1.0, V[2] + V[3]);
  } else {
    return {};
  }
  if (!std::isfinite(R) || !std::isfinite(G) || !std::isfinite(B)) return {};
  const int Rc = int(to_channel(R)), Gc = int(to_channel(G)), Bc = int(to_channel(B));
  if (Rc == 0 && Gc == 0 && Bc == 0) return {};
  return QString::asprintf("#%02x%02x%02x", Rc, Gc, Bc);
}

PagePictures page_image_data(const PdfDocument& Reader, int PageIndex, const QSet<QString>* Only) {
  PagePictures Map;
  bool IsRead = false;
  for (PdfPicture& P : Reader.page_pictures(PageIndex, &IsRead, Only)) {
    const QString Name = P.Name.mid(P.Name.lastIndexOf(u'/') + 1);
    const qsizetype Dot = Name.lastIndexOf(u'.');
    const QString Key = Dot > 0 && Dot < Name.size() - 1 ? Name.left(Dot) : Name;
    Map[Key] = {std::move(P.Data), Name, P.StoredBytes};
  }
  return Map;
}

std::vector<PdfImage> drop_backing_images(const std::vector<PdfImage>& Images) {
  std::vector<PdfImage> Ordered = Images;
  std::stable_sort(Ordered.begin(), Ordered.end(),
                   [](const PdfImage& A, const PdfImage& B) { return A.StoredBytes > B.StoredBytes; });
  std::vector<PdfImage> Kept;
  for (const PdfImage& P : Ordered) {
    const double Area = P.Width * P.Height;
    bool Covered = false;
    for (const PdfImage& K : Kept) {
      const double OtherArea = K.Width * K.Height;
      const double Horizontal = std::max(0.0, std::min(P.X + P.Width, K.X + K.Width) - std::max(P.X, K.X));
      const double Vertical = std::max(0.0, std::min(P.Y + P.Height, K.Y + K.Height) - std::max(P.Y, K.Y));
      const double Smaller = std::min(Area, OtherArea);
      if (Smaller != 0.0 && Horizontal * Vertical / Smaller > 0.7) {
        Covered = true;
        break;
      }
    }
    if (!Covered) Kept.push_back(P);
  }
  std::stable_sort(Kept.begin(), Kept.end(), [](const PdfImage& A, const PdfImage& B) {
    if (A.Y != B.Y) return A.Y > B.Y;
    return A.X < B.X;
  });
  return Kept;
}

// ---- rules and boxes

std::pair<double, double> point(const std::vector<PdfOperand>& Operands, const PdfMatrix& Cm) {
  if (Operands.size() < 2 || !Operands[0].IsNumber || !Operands[1].IsNumber) return {0.0, 0.0};
  return {Operands[0].Number * Cm[0] + Cm[4], Operands[1].Number * Cm[3] + Cm[5]};
}

PdfRect rect_from_box(double X, double Y, double Width, double Height, const PdfMatrix& Cm) {
  const double X0 = X * Cm[0] + Cm[4], Y0 = Y * Cm[3] + Cm[5];
  const double X1 = X0 + Width * Cm[0], Y1 = Y0 + Height * Cm[3];
  return PdfRect{std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1), std::max(Y0, Y1)};
}

std::optional<PdfRect> rect_from_path(const std::vector<std::pair<double, double>>& Path) {
  std::vector<std::pair<double, double>> P = Path;
  if (P.size() >= 5 && std::abs(P.back().first - P.front().first) < EDGE_TOLERANCE &&
      std::abs(P.back().second - P.front().second) < EDGE_TOLERANCE)
    P.pop_back();
  if (P.size() != 4) return std::nullopt;
  std::vector<double> Xs, Ys;
  for (const auto& [X, Y] : P) Xs.push_back(X), Ys.push_back(Y);
  std::sort(Xs.begin(), Xs.end());
  std::sort(Ys.begin(), Ys.end());
  if (Xs[1] - Xs[0] > EDGE_TOLERANCE || Xs[3] - Xs[2] > EDGE_TOLERANCE) return std::nullopt;
  if (Ys[1] - Ys[0] > EDGE_TOLERANCE || Ys[3] - Ys[2] > EDGE_TOLERANCE) return std::nullopt;
  return PdfRect{Xs[0], Ys[0], Xs[3], Ys[3]};
}

std::optional<PdfRule> stroked_rule(const std::vector<std::pair<double, double>>& Path, double LineWidth,
                                    const QString& Stroke, const QString& Color, const PdfPageLayout& Layout) {
  if (Path.size() != 2) return std::nullopt;
  const auto [X0, Y0] = Path[0];
  const auto [X1, Y1] = Path[1];
  if (std::abs(Y1 - Y0) > 1.0) return std::nullopt;
  if (Layout.Width == 0.0 || std::abs(X1 - X0) < Layout.Width * MIN_STROKED_RULE_SHARE) return std::nullopt;
  PdfRule Rule;
  Rule.PageIndex = Layout.Index;
  Rule.X0 = std::min(X0, X1);
  Rule.X1 = std::max(X0, X1);
  Rule.Y = (Y0 + Y1) / 2.0;
  Rule.Thickness = std::max(0.6, LineWidth == 0.0 ? 1.0 : LineWidth);
  Rule.Color = !Stroke.isEmpty() ? Stroke : !Color.isEmpty() ? Color : QStringLiteral("#000000");
  return Rule;
}

bool is_cell_sized(const PdfRect& Rect, const PdfPageLayout& Layout) {
  if (Rect.Width() < MIN_CELL_WIDTH || Rect.Height() < MIN_CELL_HEIGHT) return false;
  if (Layout.Width != 0.0 && Rect.Width() > 0.94 * Layout.Width) return false;
  if (Layout.Height != 0.0 && Rect.Height() > 0.5 * Layout.Height) return false;
  return true;
}

bool shows_on(const PdfRect& Box, const QString& Color, const std::vector<PaintedBox>& Beneath) {
  const auto Overlap = [](double Low0, double High0, double Low1, double High1) {
    return std::min(High0, High1) - std::max(Low0, Low1);
  };
  const auto Holds = [&Box](const PdfRect& Other) {
    return Other.X0 <= Box.X0 + EDGE_TOLERANCE && Box.X1 <= Other.X1 + EDGE_TOLERANCE &&
           Other.Y0 <= Box.Y0 + EDGE_TOLERANCE && Box.Y1 <= Other.Y1 + EDGE_TOLERANCE;
  };
  // The latest boxes lie on top: the first one found that holds the box decides, and a box of
  // another colour under any part of it makes it show. Past the limit it is taken to show, as
  // every filled box was before.
  const std::size_t Limit = std::min(Beneath.size(), MAX_BOXES_BENEATH);
  for (std::size_t I = 0; I < Limit; ++I) {
    const auto& [Other, OtherColor] = Beneath[Beneath.size() - 1 - I];
    if (Overlap(Box.X0, Box.X1, Other.X0, Other.X1) <= EDGE_TOLERANCE ||
        Overlap(Box.Y0, Box.Y1, Other.Y0, Other.Y1) <= EDGE_TOLERANCE)
      continue;
    if (OtherColor != Color) return true;
    if (Holds(Other)) return false;
  }
  return Beneath.size() > MAX_BOXES_BENEATH || Color != QLatin1String(PAGE_COLOR);
}

bool is_rule_shaped(const PdfRect& Rect, const PdfPageLayout& Layout) {
  if (Rect.Height() > MAX_RULE_THICKNESS || Rect.Width() < MIN_RULE_WIDTH) return false;
  if (Layout.Width != 0.0 && Rect.Width() > 0.98 * Layout.Width) return false;
  return true;
}

// ---- the page pass

namespace {
bool is_single_glyph(const QString& Text) { return text::code_point_length(Text) == 1 && !is_blank(Text); }
}  // namespace

void space_words(PdfLine& Line) {
  std::vector<PdfRun>& Runs = Line.Runs;
  // The gap after each run where no space is drawn and the run's end is known; none elsewhere.
  std::vector<std::optional<double>> Gaps(Runs.size());
  std::vector<double> LetterGaps;
  for (std::size_t I = 1; I < Runs.size(); ++I) {
    const PdfRun& Previous = Runs[I - 1];
    const PdfRun& Next = Runs[I];
    if (Previous.Text.isEmpty() || Next.Text.isEmpty() || Previous.EndX <= Previous.X) continue;
    if (Previous.Text.back().isSpace() || Next.Text.front().isSpace()) continue;
    Gaps[I] = Next.X - Previous.EndX;
    if (is_single_glyph(Previous.Text) && is_single_glyph(Next.Text)) LetterGaps.push_back(*Gaps[I]);
  }
  // Letters drawn one by one with extra spacing between them: the spacing most of their gaps
  // share belongs to every gap on the line, words are where a space's width comes on top.
  double Tracking = 0.0;
  if (LetterGaps.size() >= 3) {
    std::nth_element(LetterGaps.begin(), LetterGaps.begin() + std::ptrdiff_t(LetterGaps.size() / 2), LetterGaps.end());
    Tracking = std::max(0.0, LetterGaps[LetterGaps.size() / 2]);
  }
  for (std::size_t I = 1; I < Runs.size(); ++I) {
    if (!Gaps[I]) continue;
    const PdfRun& Previous = Runs[I - 1];
    const double Space = Previous.SpaceWidth > 0.0 ? Previous.SpaceWidth : DEFAULT_SPACE_EM * Previous.PointSize;
    if (*Gaps[I] - Tracking > WORD_GAP_SPACE_SHARE * Space) Runs[I - 1].Text += u' ';
  }
}

std::shared_ptr<const PdfRunFace> RunPool::face(const QString& BaseFont, const QString& Color) {
  if (!(last_ && last_base_font_ == BaseFont && last_color_ == Color)) {
    std::shared_ptr<const PdfRunFace>& Slot = faces_[{BaseFont, Color}];
    if (!Slot) {
      const auto [Family, IsBold, IsItalic] = font_family_and_style(BaseFont);
      Slot = std::make_shared<const PdfRunFace>(PdfRunFace{Family, BaseFont, IsBold, IsItalic, Color});
    }
    last_ = Slot, last_base_font_ = BaseFont, last_color_ = Color;
  }
  return last_;
}

QString RunPool::shared(const QString& Text) {
  if (Text.size() > MAX_POOLED_TEXT) return Text;
  if (const auto It = texts_.constFind(Text); It != texts_.cend()) return *It;
  // A copy of its own: the text handed in may share a buffer larger than itself.
  return *texts_.insert(QString(Text.constData(), Text.size()));
}

LineBuilder::LineBuilder(PdfPageLayout& Layout, RunPool& Pool) : layout_(Layout), pool_(Pool) {}

void LineBuilder::add(PdfRun&& Run) {
  if (current_) {
    const bool SameBaseline = std::abs(Run.Y - current_->Y) <= 1.0;
    const bool MovesRight = current_->Runs.empty() || Run.X >= current_->Runs.back().X;
    if (!(SameBaseline && MovesRight)) close();
  }
  pending_break_ = false;
  if (!current_) current_ = PdfLine{layout_.Index, {}, Run.Y};
  if (is_blank(Run.Text) && !current_->Runs.empty()) {
    current_->Runs.back().Text += Run.Text;
    current_->Runs.back().EndX = std::max(current_->Runs.back().EndX, Run.EndX);
  } else {
    current_->Runs.push_back(std::move(Run));
  }
}

void LineBuilder::picture() {
  if (!pending_break_) return;
  close();
  pending_break_ = false;
}

void LineBuilder::close() {
  if (current_ && !current_->IsBlank()) {
    space_words(*current_);
    // A text changed here (a space put after a word's last glyph) is the line's own copy; a
    // short one is shared like the glyphs themselves.
    for (PdfRun& R : current_->Runs)
      if (R.Text.size() <= RunPool::MAX_POOLED_TEXT && R.Text.isDetached()) R.Text = pool_.shared(R.Text);
    current_->Runs.shrink_to_fit();
    layout_.Lines.push_back(std::move(*current_));
  }
  current_.reset();
}

namespace {

// The two callbacks of one page, bound to its state.
class PagePass : public PdfContentSink {
 public:
  PagePass(PdfPageLayout& Layout, RunPool& Pool) : layout_(Layout), pool_(Pool), lines_(Layout, Pool) {}

  bool on_operator(const QString& Name, const std::vector<PdfOperand>& Operands, const PdfMatrix& Cm) override {
    if (++count_ > MAX_PAGE_EVENTS) return false;
    static const QSet<QString> Fill{"g", "rg", "k", "sc", "scn"}, StrokeOps{"G", "RG", "K", "SC", "SCN"},
        Fills{"f", "F", "f*", "b", "b*", "B", "B*"};
    if (Fill.contains(Name)) {
      color_ = color_from_operands(Operands);
    } else if (Name == u"q") {
      stack_.emplace_back(stroke_, line_width_, color_);
    } else if (Name == u"Q") {
      if (!stack_.empty()) {
        std::tie(stroke_, line_width_, color_) = stack_.back();
        stack_.pop_back();
      }
    } else if (StrokeOps.contains(Name)) {
      stroke_ = color_from_operands(Operands);
    } else if (Name == u"w") {
      if (!Operands.empty() && Operands[0].IsNumber)
        line_width_ = std::abs(Operands[0].Number) * std::abs(Cm[3] == 0.0 ? 1.0 : Cm[3]);
    } else if (Name == u"Do") {
      if (!Operands.empty()) {
        QString Resource = Operands[0].Text;
        while (Resource.startsWith(u'/')) Resource.remove(0, 1);
        Resource = Resource.mid(Resource.lastIndexOf(u'/') + 1);
        lines_.picture();
        placements_.push_back(PdfPlacement{Resource, Cm});
      }
    } else if (Name == u"m") {
      if (Operands.size() >= 2) {
        path_.clear();
        path_.push_back(point(Operands, Cm));
      }
    } else if (Name == u"l") {
      if (Operands.size() >= 2 && !path_.empty()) path_.push_back(point(Operands, Cm));
    } else if (Name == u"re") {
      if (Operands.size() >= 4 && std::all_of(Operands.begin(), Operands.begin() + 4, [](const PdfOperand& O) { return O.IsNumber; }))
        pending_rects_.push_back(rect_from_box(Operands[0].Number, Operands[1].Number, Operands[2].Number, Operands[3].Number, Cm));
    } else if (Fills.contains(Name)) {
      if (const auto Candidate = rect_from_path(path_)) pending_rects_.push_back(*Candidate);
      path_.clear();
      // Some producers paint a box of the page's colour behind every line of text: a box that
      // shows nothing against what lies beneath it is no cell shading. One whose outline is
      // drawn as well shows.
      const QString Painted = color_.isEmpty() ? QStringLiteral("#000000") : color_;
      const bool IsOutlined = Name.startsWith(u'b') || Name.startsWith(u'B');
      for (const PdfRect& R : pending_rects_) {
        if (is_cell_sized(R, layout_)) {
          if (IsOutlined || shows_on(R, Painted, filled_)) layout_.Rects.push_back(R);
        } else if (is_rule_shaped(R, layout_)) {
          PdfRule Rule;
          Rule.PageIndex = layout_.Index;
          Rule.X0 = R.X0;
          Rule.X1 = R.X1;
          Rule.Y = (R.Y0 + R.Y1) / 2.0;
          Rule.Thickness = std::max(0.6, R.Height());
          Rule.Color = color_.isEmpty() ? QStringLiteral("#000000") : color_;
          layout_.Rules.push_back(Rule);
        }
      }
      for (const PdfRect& R : pending_rects_) filled_.push_back(PaintedBox{R, Painted});
      pending_rects_.clear();
    } else if (Name == u"S" || Name == u"s") {
      if (const auto Rule = stroked_rule(path_, line_width_, stroke_, color_, layout_)) layout_.Rules.push_back(*Rule);
      path_.clear();
      pending_rects_.clear();
    } else if (Name == u"n") {
      path_.clear();
      pending_rects_.clear();
    }
    return true;
  }

  bool on_text(const PdfShownText& Shown) override {
    if (++count_ > MAX_PAGE_EVENTS) return false;
    if (Shown.Text.isEmpty()) return true;
    QString Text;
    if (Shown.Text.contains(u'\n')) {
      lines_.line_break();
      Text = Shown.Text;
      Text.remove(u'\n');
      if (Text.isEmpty()) return true;
    }
    if (!std::isfinite(Shown.X) || !std::isfinite(Shown.Y) || !std::isfinite(Shown.PointSize)) return true;
    // A glyph drawn on its own is one of a few hundred texts: they share one copy each.
    Text = pool_.shared(Text.isNull() ? Shown.Text : Text);
    // A document names few fonts and colours and shows many pieces: each font's name is parsed
    // once, and the pieces drawn alike share one face.
    PdfRun Run{std::move(Text), Shown.X, Shown.Y, sizes_.of(Shown.PointSize), pool_.face(Shown.BaseFont, color_), Shown.EndX,
               Shown.SpaceWidth};
    lines_.add(std::move(Run));
    return true;
  }

  PdfPageLayout& layout_;
  RunPool& pool_;
  LineBuilder lines_;
  std::vector<PdfPlacement> placements_;
  QString color_, stroke_;
  double line_width_ = 1.0;
  std::vector<std::tuple<QString, double, QString>> stack_;
  std::vector<std::pair<double, double>> path_;
  std::vector<PdfRect> pending_rects_;
  // Every box filled so far on the page, in drawing order.
  std::vector<PaintedBox> filled_;
  int count_ = 0;
  import_rounding::RoundedSize sizes_{2};
};

// What placing a picture takes from its reading: its data URI (empty when image_data_uri left
// it out), the bytes charged for it, what making the URI warned, in order, and its stored bytes.
struct PictureUri {
  QString Uri;
  qsizetype Cost = 0;
  QStringList Warnings;
  qsizetype StoredBytes = 0;
};

// How the reading of one picture ended.
struct ReadOutcome {
  bool IsRead = false;
  // Its worker left it to the document's own reading (PdfPictureWork::finish).
  bool NeedsReader = false;
  PictureUri Made;
};


PictureUri uri_of(const PdfPicture& Picture) {
  PictureUri Made;
  const QString Name = Picture.Name.mid(Picture.Name.lastIndexOf(u'/') + 1);
  std::tie(Made.Uri, Made.Cost) = image_data_uri(Picture.Data, Name, Made.Warnings);
  Made.StoredBytes = Picture.StoredBytes;
  return Made;
}

ReadOutcome outcome_of(const std::optional<PdfPicture>& Picture) {
  return Picture ? ReadOutcome{true, false, uri_of(*Picture)} : ReadOutcome{};
}

// What the picture Ref is expected to be charged until its charge is known: what its file
// stores of it (at least a byte), the measure the budget itself weighs pictures by.
qsizetype expected_cost(const PdfPictureRef& Ref) {
  return std::max<qsizetype>(1, Ref.Read ? Ref.Read->Data.size() : Ref.StoredBytes);
}

// The pictures of a whole document, read and placed page by page in page order. Reading a
// picture (decoding it through the document) happens on the import thread; writing its file and
// its data URI on the pool's workers, while the import thread walks the next pages. A page's
// pictures are placed, in drawing order, once all of them are written (at the end for those
// still on a worker), each charged against the picture budget as one thread placing them one
// after another would, so the result is the same whatever the workers' pace. Pictures are read
// ahead of their placing only while the budget is expected to hold until their turn and only a
// few at a time (each holds its decoded pixels until it is written): past the budget, no picture
// is read but those already under way when it ran out. A picture object is read once for the
// document, however many pages draw it.
class DocumentPictures {
 public:
  DocumentPictures(const PdfDocument& Reader, std::vector<PdfPageLayout>& Pages, QStringList& Warnings,
                   qsizetype TotalImageBudget)
      : reader_(Reader), pages_(Pages), warnings_(Warnings), budget_(TotalImageBudget) {}

  // Page Index was walked (or its walk failed) with the placements given.
  void add(int Index, bool IsWalked, std::vector<PdfPlacement> Placements) {
    Page Added;
    Added.Index = Index;
    Added.IsWalked = IsWalked;
    Added.Placements = std::move(Placements);
    waiting_.push_back(std::move(Added));
    if (is_reading_) list(waiting_.back());
  }

  // From now on the pictures are read: those of the pages added so far are listed and read ahead.
  void start_reading() {
    if (is_reading_) return;
    is_reading_ = true;
    for (Page& Each : waiting_) list(Each);
    read_ahead();
  }
  bool is_reading() const { return is_reading_; }

  // Begins what can be read ahead, then places the waiting pages whose pictures are all
  // written, in page order, without waiting for a worker: unless the budget holds the reading
  // ahead back, then the first page is placed all the same, to go on.
  void place_ready() {
    if (!is_reading_) return;
    read_ahead();
    while (!waiting_.empty() && (is_written(waiting_.front()) || is_held_back_)) place_first();
  }
  // Places every waiting page, waiting for its pictures.
  void place_all() {
    if (!is_reading_) return;
    read_ahead();
    while (!waiting_.empty()) place_first();
  }

  // The pictures are never read: only the pages whose walk failed say so.
  void skip_all() {
    for (const Page& Each : waiting_)
      if (!Each.IsWalked) warn(warnings_, QString::fromLatin1(PAGE_SKIPPED_WARNING));
    waiting_.clear();
  }

 private:
  // The reading of one picture object: begun on this thread, finished on a worker.
  struct Reading {
    std::future<ReadOutcome> Pending;
    std::optional<ReadOutcome> Outcome;
    PdfPictureRef Ref;
  };
  using ReadingPtr = std::shared_ptr<Reading>;

  struct Page {
    int Index = 0;
    bool IsWalked = false;
    std::vector<PdfPlacement> Placements;
    bool IsListed = false;
    // The page's pictures by resource name, in resource order.
    std::map<QString, std::vector<PdfPictureRef>> Listed;
    // The resources the page charges, in the order of their first placement that is kept.
    std::vector<QString> Charges;
    // The reading tried first for a resource (of its last listed picture), once begun.
    std::map<QString, ReadingPtr> Ahead;
    // The reading that gave a resource's picture, null when none of its pictures can be read.
    std::map<QString, ReadingPtr> Chosen;
  };

  void place_first() {
    background::throw_if_cancel_requested();
    place(waiting_.front());
    waiting_.pop_front();
    next_ = 0;
    read_ahead();
  }

  // Whether every picture the page charges has been read and written.
  bool is_written(const Page& On) const {
    for (const QString& Resource : On.Charges) {
      const auto Begun = On.Ahead.find(Resource);
      if (Begun == On.Ahead.end() || !is_over(*Begun->second)) return false;
    }
    return true;
  }

  void list(Page& Each) {
    if (Each.IsListed || !Each.IsWalked) return;
    Each.IsListed = true;
    // Only the pictures the page draws at a size that is kept are decoded and encoded.
    QSet<QString> Placed;
    for (const PdfPlacement& E : Each.Placements)
      if (is_kept_size(E)) Placed.insert(E.Resource);
    if (Placed.isEmpty()) return;
    for (PdfPictureRef& Ref : reader_.page_picture_refs(Each.Index, &Placed)) {
      const QString Key = Ref.Name.mid(Ref.Name.lastIndexOf(u'/') + 1);
      Each.Listed[Key].push_back(std::move(Ref));
    }
    QSet<QString> Charged;
    for (const PdfPlacement& E : Each.Placements)
      if (is_kept_size(E) && Each.Listed.count(E.Resource) != 0 && !Charged.contains(E.Resource)) {
        Charged.insert(E.Resource);
        Each.Charges.push_back(E.Resource);
      }
  }

  static bool is_kept_size(const PdfPlacement& E) {
    return !(std::abs(E.Matrix[0]) < MIN_IMAGE_POINTS || std::abs(E.Matrix[3]) < MIN_IMAGE_POINTS);
  }

  // The reading of Ref: the one begun before for its object, else one begun now.
  ReadingPtr begin(const PdfPictureRef& Ref) {
    if (Ref.Number > 0)
      if (const auto Known = by_object_.find(Ref.Number); Known != by_object_.end()) return Known->second;
    auto Made = std::make_shared<Reading>();
    Made->Ref = Ref;
    // What needs the document is done here; the rest, down to the data URI, on a worker.
    Made->Pending = workers_.run([Work = reader_.begin_picture(Ref)]() mutable {
      bool NeedsReader = false;
      ReadOutcome Ended = outcome_of(Work.finish(&NeedsReader));
      Ended.NeedsReader = NeedsReader;
      return Ended;
    });
    if (Ref.Number > 0) by_object_.emplace(Ref.Number, Made);
    return Made;
  }

  static bool is_over(const Reading& Of) {
    return Of.Outcome || Of.Pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // How the reading ended, waited for: while it is under way, each worker that finishes another
  // picture is given the next one to read. A picture its worker left to the reader is read here.
  const ReadOutcome& outcome(Reading& Of) {
    while (!is_over(Of)) {
      const unsigned long long Finished = workers_.finished();
      read_ahead();
      if (!is_over(Of)) workers_.wait_past(Finished);
    }
    if (!Of.Outcome) {
      ReadOutcome Got = Of.Pending.get();
      if (Got.NeedsReader) Got = outcome_of(reader_.read_picture(Of.Ref));
      Of.Outcome = std::move(Got);
    }
    return *Of.Outcome;
  }

  // The finished reading that gives Resource's picture on the page: of two listed under one
  // resource name, the later one that can be read. Null when none can be.
  Reading* chosen(Page& On, const QString& Resource) {
    if (const auto Known = On.Chosen.find(Resource); Known != On.Chosen.end()) return Known->second.get();
    ReadingPtr& Slot = On.Chosen[Resource];
    const auto Found = On.Listed.find(Resource);
    if (Found == On.Listed.end()) return nullptr;
    for (auto Ref = Found->second.rbegin(); Ref != Found->second.rend() && !Slot; ++Ref) {
      ReadingPtr Tried = Ref == Found->second.rbegin() ? ahead(On, Resource) : begin(*Ref);
      if (outcome(*Tried).IsRead) Slot = std::move(Tried);
    }
    return Slot.get();
  }

  ReadingPtr ahead(Page& On, const QString& Resource) {
    ReadingPtr& Slot = On.Ahead[Resource];
    if (!Slot) Slot = begin(On.Listed.at(Resource).back());
    return Slot;
  }

  // What Resource is expected to be charged on the page: exactly, once its reading has ended.
  qsizetype expected(Page& On, const QString& Resource) {
    if (const auto Known = On.Ahead.find(Resource); Known != On.Ahead.end() && is_over(*Known->second)) {
      const ReadOutcome& Ended = outcome(*Known->second);
      if (Ended.IsRead) return Ended.Made.Uri.isEmpty() ? 0 : Ended.Made.Cost;
    }
    qsizetype Most = 0;
    for (const PdfPictureRef& Ref : On.Listed.at(Resource)) Most = std::max(Most, expected_cost(Ref));
    return Most;
  }

  // Begins the readings of the pictures to charge, in order from the next one, while the bytes
  // used so far and those the pictures before are expected to be charged stay within the
  // budget, and while fewer than MAX_UNDER_WAY readings are under way.
  void read_ahead() {
    is_held_back_ = false;
    if (!is_reading_) return;
    under_way_.erase(std::remove_if(under_way_.begin(), under_way_.end(), [](const ReadingPtr& R) { return is_over(*R); }),
                   under_way_.end());
    qsizetype Expected = used_;
    for (std::size_t P = 0; P < waiting_.size(); ++P) {
      Page& On = waiting_[P];
      for (std::size_t C = P == 0 ? next_ : 0; C < On.Charges.size(); ++C) {
        if (Expected >= budget_) {
          is_held_back_ = true;
          return;
        }
        const QString& Resource = On.Charges[C];
        if (On.Ahead.count(Resource) == 0) {
          if (under_way_.size() >= MAX_UNDER_WAY) return;
          const ReadingPtr Begun = ahead(On, Resource);
          if (!is_over(*Begun) && std::find(under_way_.begin(), under_way_.end(), Begun) == under_way_.end())
            under_way_.push_back(Begun);
        }
        Expected += expected(On, Resource);
      }
    }
  }

  void place(Page& On) {
    PdfPageLayout& Layout = pages_[std::size_t(On.Index)];
    if (!On.IsWalked) {
      warn(warnings_, QString::fromLatin1(PAGE_SKIPPED_WARNING));
      return;
    }
    const QString BudgetWarning = QString::fromLatin1(PICTURE_BUDGET_WARNING);
    // The data URI and stored bytes of each picture placed so far on the page.
    std::map<QString, std::pair<QString, qsizetype>> Seen;
    for (const PdfPlacement& E : On.Placements) {
      const PdfMatrix& M = E.Matrix;
      if (!is_kept_size(E) || On.Listed.count(E.Resource) == 0) continue;
      if (used_ >= budget_) {
        // Only a picture that can be read is one left out; whether it can is asked once.
        if (!warnings_.contains(BudgetWarning) && chosen(On, E.Resource) != nullptr) warn(warnings_, BudgetWarning);
        continue;
      }
      QString Uri;
      qsizetype StoredBytes = 0;
      if (const auto It = Seen.find(E.Resource); It != Seen.end()) {
        std::tie(Uri, StoredBytes) = It->second;
      } else {
        if (next_ < On.Charges.size() && On.Charges[next_] == E.Resource) ++next_;
        Reading* Read = chosen(On, E.Resource);
        if (Read == nullptr) continue;
        const PictureUri& Made = Read->Outcome->Made;
        for (const QString& Warning : Made.Warnings) warn(warnings_, Warning);
        if (Made.Uri.isEmpty()) continue;
        Uri = Made.Uri;
        StoredBytes = Made.StoredBytes;
        Seen[E.Resource] = {Uri, StoredBytes};
        used_ += Made.Cost;
        read_ahead();
      }
      PdfImage Image;
      Image.PageIndex = On.Index;
      Image.Name = E.Resource;
      Image.X = std::min(M[4], M[4] + M[0]);
      Image.Y = std::min(M[5], M[5] + M[3]);
      Image.Width = std::abs(M[0]);
      Image.Height = std::abs(M[3]);
      Image.DataUri = Uri;
      Image.StoredBytes = StoredBytes;
      Layout.Images.push_back(std::move(Image));
    }
    Layout.Images = drop_backing_images(Layout.Images);
  }

  const PdfDocument& reader_;
  std::vector<PdfPageLayout>& pages_;
  QStringList& warnings_;
  const qsizetype budget_;
  qsizetype used_ = 0;
  bool is_reading_ = false;
  std::deque<Page> waiting_;
  // The next of the first waiting page's charges that is not placed yet.
  std::size_t next_ = 0;
  // Readings begun ahead whose workers have not finished: each holds a picture's pixels.
  static constexpr std::size_t MAX_UNDER_WAY = 6;
  std::vector<ReadingPtr> under_way_;
  // Whether the budget stopped the last reading ahead.
  bool is_held_back_ = false;
  std::map<int, ReadingPtr> by_object_;
  // Last, so that it ends first: its workers are done before the readings they fill go.
  worker_pool::Pool workers_;
};

}  // namespace
}  // namespace detail

EmbeddedFonts extract_embedded_fonts(const PdfDocument& Reader) {
  EmbeddedFonts Fonts;
  for (PdfFontProgram& P : Reader.embedded_font_programs())
    Fonts.emplace_back(P.Key, std::make_pair(std::move(P.Data), P.Extension));
  return Fonts;
}

LayoutResult read_pdf_layout(const QString& FilePath, qsizetype TotalImageBudget, int MaxPages,
                             TextlessPictures Textless, qint64 MaxWords) {
  LayoutResult Result;
  QString ReaderError;
  std::unique_ptr<PdfDocument> Reader = PdfDocument::open(FilePath, nullptr, &ReaderError);
  if (!Reader) throw PdfLayoutError(ReaderError.isEmpty() ? QStringLiteral("the file cannot be opened") : ReaderError);
  // The reader has already tried the empty password when it needs one; a refusal is the failed attempt.
  if (Reader->needs_password() && !Reader->authenticate_empty_password())
    throw PdfLayoutError(QStringLiteral("encrypted"));
  detail::RunPool Pool;
  Result.PageCount = Reader->page_count();
  const int PageCount = std::min(Result.PageCount, MaxPages);
  Result.Pages.reserve(std::size_t(std::max(PageCount, 0)));
  detail::DocumentPictures Pictures(*Reader, Result.Pages, Result.Warnings, TotalImageBudget);
  if (Textless == TextlessPictures::Read) Pictures.start_reading();
  for (int PageIndex = 0; PageIndex < PageCount; ++PageIndex) {
    background::throw_if_cancel_requested();
    PdfPageLayout Layout;
    Layout.Index = PageIndex;
    if (const auto Size = Reader->media_box_size(PageIndex)) {
      Layout.Width = Size->width();
      Layout.Height = Size->height();
    } else {
      Layout.Width = 595.0;
      Layout.Height = 842.0;
    }
    detail::PagePass Pass(Layout, Pool);
    const bool IsWalked = Reader->walk_page(PageIndex, Pass);
    // A page that could not be read keeps its boxes and rules but none of its text or pictures.
    if (IsWalked) Pass.lines_.close();
    else Layout.Lines.clear();
    const bool HasText = !Layout.Lines.empty();
    for (const PdfLine& Line : Layout.Lines) Result.Words += text::word_count(Line.Text());
    Result.Pages.push_back(std::move(Layout));
    if (MaxWords > 0 && Result.Words > MaxWords) {
      // The document is refused for its length: the pictures read ahead are dropped unplaced.
      Result.IsPastWordLimit = true;
      Pictures.skip_all();
      return Result;
    }
    Pictures.add(PageIndex, IsWalked, IsWalked ? std::move(Pass.placements_) : std::vector<detail::PdfPlacement>{});
    // The first line of text decides that the document is kept, and so that its pictures count.
    if (HasText) Pictures.start_reading();
    // The pictures are written while the next pages are walked.
    Pictures.place_ready();
  }
  if (Pictures.is_reading()) Pictures.place_all();
  else Pictures.skip_all();
  Result.Fonts = extract_embedded_fonts(*Reader);
  return Result;
}

}  // namespace qz::pdf_layout_reader

// ---- Tables from shaded cell boxes and from aligned text columns.
namespace qz::pdf_layout_reader {
namespace detail {

std::vector<double> merge_edges(std::vector<double> Values, double Tolerance) {
  std::sort(Values.begin(), Values.end());
  std::vector<double> Out;
  for (const double V : Values)
    if (Out.empty() || V > Out.back() + Tolerance) Out.push_back(V);
  return Out;
}

std::vector<std::vector<PdfRect>> cluster_rects(const std::vector<PdfRect>& Rects) {
  std::vector<PdfRect> Ordered = Rects;
  std::stable_sort(Ordered.begin(), Ordered.end(), [](const PdfRect& A, const PdfRect& B) {
    if (A.Y1 != B.Y1) return A.Y1 > B.Y1;
    return A.X0 < B.X0;
  });
  std::vector<std::vector<PdfRect>> Clusters;
  for (const PdfRect& R : Ordered) {
    bool Joined = false;
    for (auto& C : Clusters) {
      double Left = C[0].X0, Right = C[0].X1, Bottom = C[0].Y0, Top = C[0].Y1;
      for (const PdfRect& M : C) {
        Left = std::min(Left, M.X0), Right = std::max(Right, M.X1);
        Bottom = std::min(Bottom, M.Y0), Top = std::max(Top, M.Y1);
      }
      const bool Horizontal = R.X0 < Right + EDGE_TOLERANCE && R.X1 > Left - EDGE_TOLERANCE;
      const bool Vertical = R.Y1 > Bottom - TABLE_ROW_JOIN_GAP && R.Y0 < Top + TABLE_ROW_JOIN_GAP;
      if (Horizontal && Vertical) {
        C.push_back(R);
        Joined = true;
        break;
      }
    }
    if (!Joined) Clusters.push_back({R});
  }
  std::vector<std::vector<PdfRect>> Out;
  for (auto& C : Clusters)
    if (C.size() >= 2) Out.push_back(std::move(C));
  return Out;
}

namespace {
double reference_height(const PdfLine& Line) { return Line.Y + 0.35 * Line.PointSize(); }
}  // namespace

double body_point_size(const PdfPageLayout& Layout, double Left, double Right, double Bottom, double Top) {
  std::vector<double> Sizes;
  for (const PdfLine& L : Layout.Lines) {
    const double X = L.X();
    if (Left - EDGE_TOLERANCE <= X && X <= Right && Bottom <= L.Y && L.Y <= Top) Sizes.push_back(L.PointSize());
  }
  if (Sizes.empty()) return 0.0;
  std::sort(Sizes.begin(), Sizes.end());
  return Sizes[Sizes.size() / 2];
}

std::optional<int> band_index(const std::vector<std::pair<double, double>>& Bands, double Value) {
  for (std::size_t I = 0; I < Bands.size(); ++I)
    if (Bands[I].first - EDGE_TOLERANCE <= Value && Value < Bands[I].second + EDGE_TOLERANCE) return int(I);
  return std::nullopt;
}

int column_index(const std::vector<double>& ColumnEdges, double X) {
  const int Last = int(ColumnEdges.size()) - 2;
  for (int I = 0; I <= Last; ++I)
    if (X < ColumnEdges[std::size_t(I) + 1] - EDGE_TOLERANCE) return I;
  return std::max(Last, 0);
}

std::optional<std::pair<double, double>> extension_band(const PdfPageLayout& Layout, double Left, double Right,
                                                        const std::vector<double>& ColumnEdges, double Edge,
                                                        double MedianRowHeight, double BodySize, bool Above) {
  const double Reach = std::min(MAX_EXTENSION_REACH, 2.5 * std::max(MedianRowHeight, 10.0));
  const double Low = Above ? Edge : Edge - Reach, High = Above ? Edge + Reach : Edge;
  std::vector<const PdfLine*> Candidates;
  for (const PdfLine& L : Layout.Lines) {
    const double X = L.X(), H = reference_height(L);
    if (!(Left - EDGE_TOLERANCE <= X && X <= Right)) continue;
    if (!(Low - EDGE_TOLERANCE < H && H <= High + EDGE_TOLERANCE)) continue;
    if (BodySize != 0.0 && L.PointSize() > BodySize + 0.75) continue;
    Candidates.push_back(&L);
  }
  if (Candidates.empty()) return std::nullopt;
  std::set<int> Columns;
  for (const PdfLine* L : Candidates)
    for (const PdfRun& R : L->Runs)
      if (!is_blank(R.Text)) Columns.insert(column_index(ColumnEdges, R.X));
  if (Columns.size() < 2) return std::nullopt;
  if (Above) {
    double Highest = Candidates[0]->Y + Candidates[0]->PointSize();
    for (const PdfLine* L : Candidates) Highest = std::max(Highest, L->Y + L->PointSize());
    return std::make_pair(Edge, Highest + EDGE_TOLERANCE);
  }
  double Lowest = Candidates[0]->Y;
  for (const PdfLine* L : Candidates) Lowest = std::min(Lowest, L->Y);
  return std::make_pair(Lowest - EDGE_TOLERANCE, Edge);
}

std::optional<PdfTable> table_from_cluster(const std::vector<PdfRect>& Cluster, const PdfPageLayout& Layout) {
  std::vector<double> Xs, Ys;
  for (const PdfRect& R : Cluster) Xs.push_back(R.X0), Xs.push_back(R.X1), Ys.push_back(R.Y0), Ys.push_back(R.Y1);
  const std::vector<double> ColumnEdges = merge_edges(Xs);
  if (ColumnEdges.size() < 3) return std::nullopt;
  const double Left = ColumnEdges.front(), Right = ColumnEdges.back();
  const std::vector<double> RowEdges = merge_edges(Ys);
  if (RowEdges.size() < 2) return std::nullopt;
  std::vector<double> Heights;
  for (std::size_t I = 1; I < RowEdges.size(); ++I) Heights.push_back(RowEdges[I] - RowEdges[I - 1]);
  std::sort(Heights.begin(), Heights.end());
  const double MedianRowHeight = Heights[Heights.size() / 2];
  std::vector<std::pair<double, double>> Bands;
  for (std::size_t I = RowEdges.size() - 1; I >= 1; --I) Bands.emplace_back(RowEdges[I - 1], RowEdges[I]);
  const double BodySize = body_point_size(Layout, Left, Right, RowEdges.front(), RowEdges.back());
  const auto Header = extension_band(Layout, Left, Right, ColumnEdges, RowEdges.back(), MedianRowHeight, BodySize, true);
  if (Header) Bands.insert(Bands.begin(), *Header);
  const auto Footer = extension_band(Layout, Left, Right, ColumnEdges, RowEdges.front(), MedianRowHeight, BodySize, false);
  if (Footer) Bands.push_back(*Footer);
  std::vector<PdfTable::Row> Rows(Bands.size(), PdfTable::Row(ColumnEdges.size() - 1));
  for (const PdfLine& L : Layout.Lines) {
    const double X = L.X();
    if (!(Left - EDGE_TOLERANCE <= X && X <= Right)) continue;
    const auto RowIndex = band_index(Bands, reference_height(L));
    if (!RowIndex) continue;
    for (const PdfRun& R : L.Runs) {
      if (is_blank(R.Text)) continue;
      PdfTable::Cell& Cell = Rows[std::size_t(*RowIndex)][std::size_t(column_index(ColumnEdges, R.X))];
      if (!Cell.empty() && std::abs(Cell.back().Y - L.Y) < 1.0) Cell.back().Runs.push_back(R);
      else Cell.push_back(PdfLine{Layout.Index, {R}, L.Y});
    }
  }
  std::vector<PdfTable::Row> Kept;
  for (auto& Row : Rows)
    if (std::any_of(Row.begin(), Row.end(), [](const PdfTable::Cell& C) { return !C.empty(); })) Kept.push_back(std::move(Row));
  if (Kept.size() < 2) return std::nullopt;
  PdfTable Table;
  Table.PageIndex = Layout.Index;
  Table.HasHeaderRow = Header ? true : row_is_header(Kept.front());
  Table.Rows = std::move(Kept);
  Table.Top = Bands.front().second;
  Table.Bottom = Bands.back().first;
  Table.ColumnEdges = ColumnEdges;
  return Table;
}

bool line_within(const PdfLine& Line, const PdfTable& Table) {
  if (Table.ColumnEdges.empty()) return false;
  const double X = Line.X();
  return Table.ColumnEdges.front() - EDGE_TOLERANCE <= X && X <= Table.ColumnEdges.back() &&
         Table.Bottom - EDGE_TOLERANCE <= Line.Y && Line.Y <= Table.Top + EDGE_TOLERANCE;
}

bool same_columns(const PdfLine& First, const PdfLine& Second) {
  const double Gap = First.Y - Second.Y;
  if (!(0.0 < Gap && Gap < 3.0 * std::max(First.PointSize(), 8.0))) return false;
  const auto A = First.column_starts(), B = Second.column_starts();
  if (A.size() != B.size() || A.empty()) return false;
  return std::abs(A[0].first - B[0].first) <= COLUMN_MATCH_TOLERANCE;
}

QString column_alignment(const std::vector<double>& Lefts, const std::vector<double>& Rights) {
  if (Lefts.size() < 2 || Rights.size() < 2) return {};
  const auto Spread = [](const std::vector<double>& V) {
    const auto [Lo, Hi] = std::minmax_element(V.begin(), V.end());
    return *Hi - *Lo;
  };
  const double LeftSpread = Spread(Lefts), RightSpread = Spread(Rights);
  if (RightSpread + COLUMN_MATCH_TOLERANCE < LeftSpread) return QStringLiteral("right");
  if (LeftSpread > COLUMN_MATCH_TOLERANCE && std::abs(LeftSpread - RightSpread) < COLUMN_MATCH_TOLERANCE)
    return QStringLiteral("center");
  return {};
}

bool row_is_header(const PdfTable::Row& Row) {
  int NonEmpty = 0, Bold = 0;
  for (const PdfTable::Cell& Cell : Row) {
    if (Cell.empty()) continue;
    ++NonEmpty;
    if (std::all_of(Cell.begin(), Cell.end(), [](const PdfLine& L) { return L.IsAllBold(); })) ++Bold;
  }
  if (NonEmpty == 0) return false;
  return Bold >= std::max(2, int(0.7 * NonEmpty));
}

std::optional<PdfTable> table_from_lines(const std::vector<const PdfLine*>& Lines, const PdfPageLayout& Layout) {
  if (int(Lines.size()) < MIN_UNSHADED_TABLE_ROWS) return std::nullopt;
  const std::size_t ColumnCount = Lines.front()->column_starts().size();
  if (int(ColumnCount) < MIN_UNSHADED_TABLE_COLUMNS) return std::nullopt;
  std::vector<std::vector<double>> Lefts(ColumnCount), Rights(ColumnCount);
  PdfTable Table;
  Table.PageIndex = Layout.Index;
  for (const PdfLine* Line : Lines) {
    const auto Starts = Line->column_starts();
    PdfTable::Row Row(ColumnCount);
    std::size_t Column = 0;
    for (std::size_t I = 0; I < Line->Runs.size(); ++I) {
      const PdfRun& R = Line->Runs[I];
      if (is_blank(R.Text)) continue;
      for (std::size_t S = 0; S < Starts.size(); ++S)
        if (Starts[S].second == I) Column = std::min(S, ColumnCount - 1);
      PdfTable::Cell& Cell = Row[Column];
      if (Cell.empty()) Cell.push_back(PdfLine{Layout.Index, {R}, R.Y});
      else Cell.front().Runs.push_back(R);
    }
    for (std::size_t C = 0; C < ColumnCount; ++C) {
      if (Row[C].empty()) continue;
      const PdfLine& CellLine = Row[C].front();
      double Width = 0.0;
      for (const PdfRun& R : CellLine.Runs) Width += R.EstimatedWidth();
      Lefts[C].push_back(CellLine.X());
      Rights[C].push_back(CellLine.X() + Width);
    }
    Table.Rows.push_back(std::move(Row));
  }
  double RightEdge = -1e300;
  bool AnyRight = false;
  for (std::size_t C = 0; C < ColumnCount; ++C) {
    if (!Lefts[C].empty()) Table.ColumnEdges.push_back(*std::min_element(Lefts[C].begin(), Lefts[C].end()));
    for (const double R : Rights[C]) RightEdge = std::max(RightEdge, R), AnyRight = true;
  }
  if (AnyRight) Table.ColumnEdges.push_back(RightEdge);
  std::sort(Table.ColumnEdges.begin(), Table.ColumnEdges.end());
  Table.Top = Lines.front()->Y + Lines.front()->PointSize();
  Table.Bottom = Lines.back()->Y - 2.0;
  Table.HasHeaderRow = row_is_header(Table.Rows.front());
  for (std::size_t C = 0; C < ColumnCount; ++C) Table.ColumnAligns.append(column_alignment(Lefts[C], Rights[C]));
  return Table;
}

std::vector<PdfTable> tables_from_columns(const PdfPageLayout& Layout, const std::vector<PdfTable>& Existing) {
  std::vector<const PdfLine*> Candidates;
  for (const PdfLine& L : Layout.Lines) {
    if (std::any_of(Existing.begin(), Existing.end(), [&](const PdfTable& T) { return line_within(L, T); })) continue;
    if (int(L.column_starts().size()) < MIN_UNSHADED_TABLE_COLUMNS) continue;
    Candidates.push_back(&L);
  }
  std::stable_sort(Candidates.begin(), Candidates.end(), [](const PdfLine* A, const PdfLine* B) { return A->Y > B->Y; });
  std::vector<PdfTable> Tables;
  std::vector<const PdfLine*> Group;
  const auto Close = [&] {
    if (auto T = table_from_lines(Group, Layout)) Tables.push_back(std::move(*T));
  };
  for (const PdfLine* Line : Candidates) {
    if (!Group.empty() && same_columns(*Group.back(), *Line)) {
      Group.push_back(Line);
    } else {
      Close();
      Group = {Line};
    }
  }
  Close();
  return Tables;
}

}  // namespace detail

std::vector<PdfTable> detect_tables(const PdfPageLayout& Layout) {
  std::vector<PdfTable> Tables;
  for (const auto& Cluster : detail::cluster_rects(Layout.Rects))
    if (auto T = detail::table_from_cluster(Cluster, Layout)) Tables.push_back(std::move(*T));
  std::vector<PdfTable> FromColumns = detail::tables_from_columns(Layout, Tables);
  for (PdfTable& T : FromColumns) Tables.push_back(std::move(T));
  std::stable_sort(Tables.begin(), Tables.end(), [](const PdfTable& A, const PdfTable& B) { return A.Top > B.Top; });
  return Tables;
}

}  // namespace qz::pdf_layout_reader
