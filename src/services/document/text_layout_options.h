#pragma once

#include <QFont>
#include <QTextFrameFormat>

class QTextDocument;

namespace qz {

// What a document's text layout depends on beyond its text, its page and its paint device: the
// default font, the list indent, the root frame's format and the default text options. Kept by
// whoever reuses a layout, to tell when it must start again.
struct TextLayoutOptions {
  QFont DefaultFont;
  double IndentWidth = 0;
  QTextFrameFormat RootFormat;
  int Alignment = 0;
  int WrapMode = 0;
  int Flags = 0;
  int Direction = 0;
  double TabStopDistance = 0;
  bool operator==(const TextLayoutOptions&) const = default;

  static TextLayoutOptions of(const QTextDocument& Document);
};

}  // namespace qz
