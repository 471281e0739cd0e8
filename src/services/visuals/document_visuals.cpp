// Visuals inside a proposal document: one image character whose name is the file URI of one
// revision PNG of the visual store.

#include "services/visuals/detail.h"

#include "core/crash_logger.h"
#include "models/proposal.h"
#include "services/document/edit_block.h"
#include "services/visuals/store.h"
#include "utils/html.h"
#include "utils/regex.h"

#include <algorithm>

#include <QFileInfo>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace qz::document_visuals {

namespace {

// Ties the pictures in a QTextDocument to records of the visual store through the image name. A
// picture's path becomes a file URI in the HTML and in replaced formats, and parsing that name
// later gives back the visual's id and revision. Hit testing, redrawing and the sample count look
// at image characters, parse their names and pass over those that do not fit. No separate list of
// placed visuals is kept here, so the document itself records which revision it shows.
QString local_path(const QString& Source) {
  if (!Source.startsWith(QLatin1String("file:"))) return Source;
  const QString Path = QUrl(Source).toLocalFile();
  return Path.isEmpty() ? Source : Path;
}

// The file URI of the picture's absolute path, symbolic links resolved.
QString file_uri(const QString& ImagePath) {
  const QFileInfo Info(ImagePath);
  // Qt gives an empty canonical path for a file that does not exist, so the plain absolute path
  // stands in then.
  QString Absolute = Info.canonicalFilePath();
  if (Absolute.isEmpty()) Absolute = Info.absoluteFilePath();
  return QUrl::fromLocalFile(Absolute).toString(QUrl::FullyEncoded);
}

QString kind_label(const QString& Kind) {
  for (const auto& [Key, Label] : KIND_LABELS()) {
    if (Key == Kind) return Label;
  }
  return QStringLiteral("Visual");
}

}  // namespace

std::optional<std::pair<QString, int>> parse_visual_source(const QString& Source) {
  // Anchored to a whole file name: "/a/qzv-0123456789ab-7.png" gives id "0123456789ab" and
  // revision 7, while "my-qzv-0123456789ab-7.png" does not match.
  static const QRegularExpression Pattern = regex::make(QStringLiteral(R"((?:^|[\\/])qzv-([0-9a-f]{12})-(\d+)\.png$)"));
  const QRegularExpressionMatch Match = Pattern.match(local_path(Source));
  if (!Match.hasMatch()) return std::nullopt;
  bool IsNumber = false;
  // The pattern allows any number of digits, but toInt fails above 2147483647; such a name counts
  // as no visual instead of as revision 0.
  const int Revision = Match.captured(2).toInt(&IsNumber);
  if (!IsNumber) return std::nullopt;
  return std::make_pair(Match.captured(1), Revision);
}

QString image_source(const QString& ImagePath) { return file_uri(ImagePath); }

QImage in_shown_form(QImage Picture) {
  if (Picture.isNull()) return Picture;
  QImage Shown = std::move(Picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int Y = 0; Y < Shown.height(); ++Y) {
    const auto* Line = reinterpret_cast<const QRgb*>(Shown.constScanLine(Y));
    // One pixel that is not fully opaque settles it: the picture keeps its premultiplied alpha
    // format and the remaining rows are not scanned.
    if (!std::all_of(Line, Line + Shown.width(), [](QRgb Pixel) { return qAlpha(Pixel) == 255; })) return Shown;
  }
  // Opaque premultiplied pixels are plain RGB pixels bit for bit.
  Shown.reinterpretAsFormat(QImage::Format_RGB32);
  return Shown;
}

void provide_pictures(QTextDocument& Document, const std::vector<std::pair<QString, QImage>>& Pictures) {
  for (const auto& [Name, Picture] : Pictures) {
    if (Name.isEmpty() || Picture.isNull()) continue;
    // Under the URL the layout asks for, and as the pixmap it would make of the file, so that it
    // neither reads the file nor converts the picture again on every layout.
    Document.addResource(QTextDocument::ImageResource, QUrl::fromEncoded(Name.toUtf8()), QPixmap::fromImage(Picture));
  }
}

QString visual_image_html(const QString& ImagePath, const VisualSpec& Spec) {
  // Throws VisualKindError for an unknown kind. The size attributes are logical pixels; the PNG
  // holds three image pixels for each, so without them a picture would be laid out 1740 wide
  // instead of 580.
  const int Height = visual_height(Spec);
  return QStringLiteral("<p align=\"center\" style=\"margin-top:6px; margin-bottom:10px;\"><img src=\"") +
         html::escape(file_uri(ImagePath)) + QStringLiteral("\" width=\"") + QString::number(VISUAL_WIDTH_PX) +
         QStringLiteral("\" height=\"") + QString::number(Height) + QStringLiteral("\" alt=\"") +
         html::escape(kind_label(Spec.Kind)) + QStringLiteral("\"></p>");
}

std::vector<std::pair<int, QString>> image_positions(const QTextDocument& Document) {
  std::vector<std::pair<int, QString>> Images;
  for (QTextBlock Block = Document.firstBlock(); Block.isValid(); Block = Block.next()) {
    for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || !Fragment.charFormat().isImageFormat()) continue;
      // A fragment of several characters in one image format holds one image per character.
      const QString Name = Fragment.charFormat().toImageFormat().name();
      for (int I = 0; I < Fragment.length(); ++I) Images.emplace_back(Fragment.position() + I, Name);
    }
  }
  return Images;
}

std::optional<VisualHit> visual_at(const QTextDocument& Document, int Position) {
  // A cursor position lies between two characters. For a picture at 10, position 10 finds it with
  // the first candidate and position 11 with the second.
  for (const int Candidate : {Position, Position - 1}) {
    if (Candidate < 0) continue;
    // QTextCursor accepts only a non-const document; this cursor just moves and reads, so the
    // document stays unchanged.
    QTextCursor Cursor(const_cast<QTextDocument*>(&Document));
    Cursor.setPosition(Candidate);
    // charFormat describes the character before the cursor, so the cursor must step over the
    // candidate first. At the end of the document there is nothing to step over.
    if (!Cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor)) continue;
    const QTextCharFormat Format = Cursor.charFormat();
    if (!Format.isImageFormat()) continue;
    if (const auto Parsed = parse_visual_source(Format.toImageFormat().name())) {
      return VisualHit{Candidate, Parsed->first, Parsed->second};
    }
  }
  return std::nullopt;
}

void replace_visual_image(QTextDocument& Document, int Position, const QString& NewImagePath, const VisualSpec& Spec,
                          QTextCursor* Cursor) {
  // Worked out before the document is touched, so an unknown kind throws and leaves the old
  // picture in place.
  const int Height = visual_height(Spec);
  QTextCursor Own(&Document);
  // Working on the caller's cursor makes the change part of its open edit block; that cursor is
  // left with the picture selected.
  QTextCursor& Use = Cursor != nullptr ? *Cursor : Own;
  Use.setPosition(Position);
  Use.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  // Starting from the present format keeps the properties that are not overwritten below.
  QTextImageFormat Format = Use.charFormat().toImageFormat();
  Format.setName(file_uri(NewImagePath));
  Format.setWidth(VISUAL_WIDTH_PX);
  Format.setHeight(Height);
  Use.setCharFormat(Format);
}

int rerender_document_visuals(QTextDocument& Document, const ThemeDefinition& Theme, const VisualStore* Store) {
  const VisualStore Default;
  const VisualStore& Use = Store != nullptr ? *Store : Default;
  int Count = 0;
  QTextCursor Cursor(&Document);
  const EditBlockGuard Block(Cursor);
  // The positions are collected before the first change and stay valid throughout, since changing
  // a format neither adds nor removes characters.
  for (const auto& [Position, Name] : image_positions(Document)) {
    const auto Parsed = parse_visual_source(Name);
    if (!Parsed) continue;
    // A visual without a stored record keeps its old picture and is not counted. An exception from
    // load or render is not caught here and ends the loop.
    const std::optional<VisualSpec> Spec = Use.load(Parsed->first);
    if (!Spec) continue;
    const auto [Id, ImagePath] = Use.render(*Spec, Theme, Parsed->first);
    replace_visual_image(Document, Position, ImagePath, *Spec, &Cursor);
    ++Count;
  }
  return Count;
}

int count_sample_visuals(const QTextDocument& Document, const VisualReads* Store) {
  const VisualReads Default;
  const VisualReads& Use = Store != nullptr ? *Store : Default;
  int Count = 0;
  // Counts images, not records: a sample visual placed twice adds two.
  for (const auto& [Position, Name] : image_positions(Document)) {
    const auto Parsed = parse_visual_source(Name);
    if (!Parsed) continue;
    // One sidecar that cannot be read must not stop the export check: that visual is skipped.
    try {
      const std::optional<VisualSpec> Spec = Use.load(Parsed->first);
      if (Spec && Spec->IsSample) ++Count;
    } catch (const std::exception& E) {
      log_exception(QStringLiteral("sample visual count, visual ") + Parsed->first, E);
    }
  }
  return Count;
}

}  // namespace qz::document_visuals
