#pragma once

#include "errors.h"
#include "services/document/picture_fit.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextFormat>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextCursor;
class QTextDocument;

namespace qz {

struct ThemeDefinition;
class VisualReads;
class VisualStore;

// A stored visual record cannot be read: a value of the wrong type where a list or a seed
// belongs.
QZ_DECLARE_ERROR(VisualDataError, Error);
// No renderer draws the record's kind.
QZ_DECLARE_ERROR(VisualKindError, Error);

// The data one picture is drawn from, and the content of its sidecar. Figures stay text and
// become numbers only when drawn (document_visuals::parse_number).
struct VisualSpec {
  QString Kind{};
  QString Title{};
  QStringList Series{};
  QList<QStringList> Rows{};
  bool IsSample = false;
  std::int64_t Seed = 0;
  QString PhotoPath{};
  // The currency of the figures when they are amounts (a budget's, a call's ceiling); empty for
  // counts and for amounts of the organisation's own currency. It decides how the chart writes
  // its figures short (lakh and crore, or thousands and millions).
  QString CurrencyCode{};

  // The headers of the record's data table: the kind's columns, and for "bar" and "line" one
  // column per series after them. A new list every call.
  QStringList columns() const;

  // The record stored as an object with the seven field names as keys. Missing keys take their
  // defaults and other keys are ignored; a value that cannot be converted (a seed that is no
  // whole number, a list that is a number, a boolean or null) throws VisualDataError.
  static VisualSpec from_dict(const nlohmann::ordered_json& Data);

  bool operator==(const VisualSpec&) const = default;
};

// The drawing of one kind of visual. Renderers are stateless; a new one is made for every call.
class VisualRenderer {
 public:
  static constexpr QLatin1String Kind{""};

  virtual ~VisualRenderer() = default;
  // The picture's own height in logical pixels, without the sample strip.
  virtual int height(const VisualSpec& Spec) const;
  // Draws the picture inside Rect; the painter is already scaled to logical pixels.
  virtual void draw(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme) const;

  // Draws the record's title row, when it has a title, and gives the rectangle left below it.
  // The title's font and pen stay set on the painter.
  static QRectF title_area(QPainter& Painter, const QRectF& Rect, const VisualSpec& Spec, const ThemeDefinition& Theme);
};

// The one place that maps a visual kind to its renderer.
class VisualRendererFactory {
 public:
  VisualRendererFactory() = delete;
  // A new renderer for Kind (exact match); throws VisualKindError "Unknown visual kind: <Kind>".
  static std::unique_ptr<VisualRenderer> create(const QString& Kind);
  // The fourteen kinds in table order, "art_cover" first and "photo" last.
  static QStringList kinds();
};

// The visual under a double-click: the position of its picture's character, its id and the
// revision the document shows.
namespace document_visuals {
struct VisualHit {
  int Position = 0;
  QString VisualId;
  int Revision = 0;
  bool operator==(const VisualHit&) const = default;
};
}  // namespace document_visuals

}  // namespace qz

// Charts, infographics and pictures of a proposal document: drawn from VisualSpec records in the
// document theme, kept as revision PNGs by the VisualStore and placed in the document as image
// characters named by the PNG's file URI.
namespace qz::document_visuals {

inline constexpr int VISUAL_WIDTH_PX = 580;
inline constexpr QStringView SAMPLE_TAG_TEXT = u"Sample data \u00b7 double-click to edit";

// Kind key to label, all fourteen kinds, "kpi" first.
const std::vector<std::pair<QString, QString>>& KIND_LABELS();
// Kind key to the headers of its data table, the eleven data kinds only.
const std::vector<std::pair<QString, QStringList>>& KIND_COLUMNS();
// The keys of KIND_COLUMNS in their order: the kinds whose rows can be edited as a table.
const QStringList& EDITABLE_KINDS();

// The first number in Text ("₹ 4,50,000" gives 450000, "1.2 lakh" 1.2, "२०" 20); commas are
// thousands separators; no number gives 0. Never fails; a run of digits too long for a double
// gives an infinity.
double parse_number(const QString& Text);

// The logical height of the finished picture: the renderer's height plus the sample strip when
// the record holds sample figures. Throws VisualKindError for an unknown kind.
int visual_height(const VisualSpec& Spec);
// The finished picture, 3 image pixels per logical pixel, on white.
QImage render_image(const VisualSpec& Spec, const ThemeDefinition& Theme);

// The visual an image name stands for: (id, revision) when its file name is a revision PNG.
std::optional<std::pair<QString, int>> parse_visual_source(const QString& Source);
// One centred paragraph holding the picture at its display size.
QString visual_image_html(const QString& ImagePath, const VisualSpec& Spec);
// The image name visual_image_html gives the picture at ImagePath: its file URI.
QString image_source(const QString& ImagePath);
// Picture in the form a pixmap of it takes on screen: premultiplied alpha, or plain RGB when every
// pixel is opaque. Made on the thread that drew it, so that provide_pictures neither scans,
// converts nor copies it on the interface thread.
QImage in_shown_form(QImage Picture);
// Hands Document pictures already in memory, by the image names its HTML uses, so that laying
// out and painting them never reads their files back from disk. GUI thread only.
void provide_pictures(QTextDocument& Document, const std::vector<std::pair<QString, QImage>>& Pictures);
// Every image of the document as (position, image name), in document order, tables included.
std::vector<std::pair<int, QString>> image_positions(const QTextDocument& Document);
// The visual whose picture sits right after Position, else the one right before it.
std::optional<VisualHit> visual_at(const QTextDocument& Document, int Position);
// Points the image at Position to NewImagePath at Spec's size, as one format change (one undo
// step, or part of the caller's open edit block on Cursor).
void replace_visual_image(QTextDocument& Document, int Position, const QString& NewImagePath, const VisualSpec& Spec,
                          QTextCursor* Cursor = nullptr);
// Redraws every visual of the document in Theme, one undo step; gives how many were redrawn.
int rerender_document_visuals(QTextDocument& Document, const ThemeDefinition& Theme, const VisualStore* Store = nullptr);
// How many images of the document are visuals whose stored record holds sample figures; it only
// reads the store.
int count_sample_visuals(const QTextDocument& Document, const VisualReads* Store = nullptr);

}  // namespace qz::document_visuals
