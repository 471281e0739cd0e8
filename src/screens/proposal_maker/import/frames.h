#pragma once

#include <QPoint>
#include <QString>
#include <QTextCursor>

#include <optional>

class QTextEdit;
class QWidget;

namespace qz {
class ProposalEditor;
}

// Filling the empty picture frames of an imported proposal with the writer's own pictures.
namespace qz::import_frames {

inline constexpr int DEFAULT_FRAME_WIDTH = 240;
inline constexpr int DEFAULT_FRAME_HEIGHT = 160;

// A cursor selecting the empty frame at ViewportPoint, or just before or after it (the character
// at the point first, then the one before, then the one after); none when there is none.
std::optional<QTextCursor> frame_image_at(QTextEdit* Editor, const QPoint& ViewportPoint);

// Asks for a picture, crops it centred to the frame's proportions, keeps a copy at twice the
// frame's size in ImagesDir (named by the picked file's digest; a name holding another size is
// never overwritten, the copy takes "-<W>x<H>" then) and puts it in the frame's place as one undo
// step, through the editor's replace_picture. False, with the frame kept, when the writer
// cancels, the file is no picture, or the copy cannot be made (that one is told, with the file
// and the folder).
bool import_image_into_frame(ProposalEditor* Editor, const QTextCursor& Frame, const QString& ImagesDir,
                             QWidget* Parent = nullptr);

}  // namespace qz::import_frames
