/*
 * Finds the picture frame under a click in the text editor and fills it with a picture the writer
 * picks. frame_image_at gives a cursor that selects the one frame character, and
 * import_image_into_frame needs such a cursor, because it reads the frame's size from the
 * selection's format. The picked file is read, cropped, scaled and stored first and the document
 * is changed last, so a failure on the way leaves the frame as it was. Between calls only the
 * stored copies remain, and a later import of the same picture at the same size reuses them.
 */
#include "screens/proposal_maker/import/frames.h"
#include "screens/proposal_maker/editor/editor.h"
#include "core/crash_logger.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>

#include <cmath>

#include "errors.h"
#include "services/export/donor_template_exporter.h"
#include "services/document/frames.h"
#include "widgets/file_dialog_folder.h"
#include "widgets/prompter.h"

namespace qz::import_frames {

std::optional<QTextCursor> frame_image_at(QTextEdit* Editor, const QPoint& ViewportPoint) {
  if (Editor == nullptr) return std::nullopt;
  // The proposal editor's own hit test follows its zoom.
  const auto* Paged = qobject_cast<const ProposalEditor*>(Editor);
  const QTextCursor At = Paged != nullptr ? Paged->cursorForPosition(ViewportPoint) : Editor->cursorForPosition(ViewportPoint);
  // cursorForPosition gives the gap between characters nearest the point, so a click on the right
  // half of a frame can land after it. With position 10, the characters starting at 10, 9 and 11
  // are tried in turn.
  for (const int Offset : {0, -1, 1}) {
    const int Position = At.position() + Offset;
    if (Position < 0) continue;
    QTextCursor Probe(At);
    Probe.setPosition(Position);
    if (!Probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor)) continue;
    // charFormat describes the character before the cursor's position, here the one just selected.
    const QTextCharFormat Format = Probe.charFormat();
    if (Format.isImageFormat() && is_frame_name(Format.toImageFormat().name())) return Probe;
  }
  return std::nullopt;
}

namespace {

// For Target 1.5, a 1000x500 picture (2.0) is too wide and keeps 750 columns from x = 125; a
// 600x600 one (1.0) is too tall and keeps 400 rows from y = 100.
QImage cropped_to(const QImage& Picture, double Target) {
  const double Source = double(Picture.width()) / std::max(Picture.height(), 1);
  if (Source > Target) {
    const int Width = int(Picture.height() * Target);
    return Picture.copy((Picture.width() - Width) / 2, 0, Width, Picture.height());
  }
  const int Height = int(Picture.width() / Target);
  return Picture.copy(0, (Picture.height() - Height) / 2, Picture.width(), Height);
}

// The size of the PNG stored at Path, or none when nothing readable is there.
std::optional<QSize> stored_size(const QString& Path) {
  if (!QFileInfo::exists(Path)) return std::nullopt;
  const QSize Size = QImageReader(Path).size();
  // A file that exists but does not read as a picture gives an invalid size, which equals no
  // frame's size, so the caller turns to its second name.
  return Size.isValid() ? std::optional<QSize>(Size) : std::optional<QSize>(QSize());
}

void tell_failure(QWidget* Parent, const QString& File, const QString& Folder) {
  prompter::current().warning(
      Parent, QStringLiteral("Import image"),
      QStringLiteral("The picture %1 could not be saved in the folder %2. The frame is kept empty. Check that the "
                     "folder exists and can be written to, then try again.")
          .arg(QFileInfo(File).fileName(), QDir::toNativeSeparators(Folder)),
      QMessageBox::Ok);
}

}  // namespace

bool import_image_into_frame(ProposalEditor* Editor, const QTextCursor& Frame, const QString& ImagesDir,
                             QWidget* Parent) {
  if (Editor == nullptr) return false;
  QWidget* Owner = Parent != nullptr ? Parent : Editor;
  const QString Path = file_dialog_folder::get_open_file_name(Owner, QStringLiteral("Import image"),
                                                              QStringLiteral("Images (*.png *.jpg *.jpeg)"));
  if (Path.isEmpty()) return false;
  QFile Picked(Path);
  if (!Picked.open(QIODevice::ReadOnly)) {
    tell_failure(Owner, Path, ImagesDir);
    return false;
  }
  const QByteArray Bytes = Picked.readAll();
  const QImage Picture = QImage::fromData(Bytes);
  if (Picture.isNull()) return false;
  const QTextImageFormat Box = Frame.charFormat().toImageFormat();
  const int Width = Box.width() > 0 ? int(Box.width()) : DEFAULT_FRAME_WIDTH;
  const int Height = Box.height() > 0 ? int(Box.height()) : DEFAULT_FRAME_HEIGHT;
  const double Target = double(Width) / std::max(Height, 1);
  const QSize StoredSize(Width * 2, Height * 2);
  QString Name;
  try {
    Name = donor_template_exporter::sha1_hex16(Bytes, Path);
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("import_flow_frames: import_image_into_frame"));
    tell_failure(Owner, Path, ImagesDir);
    return false;
  }
  if (!QDir().mkpath(ImagesDir)) {
    tell_failure(Owner, Path, ImagesDir);
    return false;
  }
  QString TargetPath = QDir(ImagesDir).filePath(Name + QStringLiteral(".png"));
  std::optional<QSize> Existing = stored_size(TargetPath);
  if (Existing && *Existing != StoredSize) {
    // The same picture already fills a frame of another shape: that copy stays as it is.
    TargetPath = QDir(ImagesDir).filePath(Name + QStringLiteral("-%1x%2.png").arg(Width).arg(Height));
    Existing = stored_size(TargetPath);
  }
  // A copy of the right size, 480x320 for a 240x160 frame, is used again without writing.
  if (!Existing || *Existing != StoredSize) {
    const QImage Scaled =
        cropped_to(Picture, Target).scaled(StoredSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // QSaveFile gives the file its final name at commit, so a failed write leaves no half picture
    // to be reused later.
    QSaveFile Out(TargetPath);
    if (!Out.open(QIODevice::WriteOnly) || !Scaled.save(&Out, "PNG") || !Out.commit()) {
      tell_failure(Owner, Path, ImagesDir);
      return false;
    }
  }
  QTextImageFormat Filled;
  Filled.setName(QUrl::fromLocalFile(TargetPath).toString(QUrl::FullyEncoded));
  // The frame's own size, not the doubled one of the stored file, so the text around it keeps its
  // place.
  Filled.setWidth(Width);
  Filled.setHeight(Height);
  Editor->replace_picture(Frame, Filled);
  return true;
}

}  // namespace qz::import_frames
