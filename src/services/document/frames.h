#pragma once

#include <QString>
#include <QStringList>

// The empty picture frame of an imported proposal: each of the source's pictures keeps only its
// box, shown in the editor as a dashed frame. A frame never prints: before a print or an export
// every frame picture is replaced by a fully transparent one, so the frame's box stays as white
// space of the same size. The frame is recognised by exact comparison with its data URI, which
// is therefore byte-identical on every run.
namespace qz::import_frames {

inline constexpr int FRAME_WIDTH = 96;
inline constexpr int FRAME_HEIGHT = 64;

// "data:image/png;base64," and the PNG of the frame picture; made once per process.
const QString& frame_data_uri();
// The same prefix and a 2 x 2 fully transparent PNG; made once per process.
const QString& blank_data_uri();

// One frame element of WidthPx by HeightPx (0 takes 240 wide, 0.62 of the width high; the width
// kept within 60..620, the height at least 40), its alt text "qz-frame:" and FrameId.
QString frame_img_html(int WidthPx, int HeightPx, const QString& FrameId);

// True when Name (an image's source address) is the frame picture exactly.
bool is_frame_name(const QString& Name);

// The ids of the frames in Html, in document order, duplicates kept.
QStringList frame_ids(const QString& Html);

// Html unchanged when it is empty or holds no frame; otherwise with every frame picture replaced
// by the transparent one (width, height, alt and title attributes kept, filled frames untouched).
QString strip_editor_only_html(const QString& Html);

}  // namespace qz::import_frames
