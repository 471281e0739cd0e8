#pragma once

#include <QString>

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

// Html unchanged when it is empty or holds no frame; otherwise with every frame picture replaced
// by the transparent one (width, height, alt and title attributes kept, filled frames untouched).
QString strip_editor_only_html(const QString& Html);

}  // namespace qz::import_frames
