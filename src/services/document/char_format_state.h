#pragma once

#include <QString>

#include <array>
#include <optional>

class QFont;
class QTextCharFormat;
class QTextDocument;

namespace qz {

// The character format at the caret or over a selection, as the ribbon's Font group shows it.
// A family or size that differs anywhere in a selection is absent (the control shows blank);
// bold, italic and underline hold only when all of the selected text has them.
struct CharFormatSummary {
  std::optional<QString> FontFamily;
  // Points, one decimal.
  std::optional<double> PointSize;
  bool IsBold;
  bool IsItalic;
  bool IsUnderline;

  bool operator==(const CharFormatSummary&) const = default;
};

}  // namespace qz

// The character-format summary under the caret and the ribbon's font-size vocabulary (range,
// standard sizes, reading a typed size, showing a size). Reads only; call it from a single-shot
// timer, never from the cursor-moved or selection-changed handlers.
namespace qz::char_format_state {

inline constexpr double MIN_POINT_SIZE = 6.0;
inline constexpr double MAX_POINT_SIZE = 96.0;
// The sizes offered in the size list, in this order.
inline constexpr std::array<double, 15> STANDARD_POINT_SIZES{8,  9,  10, 10.5, 11, 12, 14, 16,
                                                             18, 20, 24, 28,   36, 48, 72};

// The summary of the text fragments overlapping [SelectionStart, SelectionEnd); with no
// selection, a reversed one, or one that holds no text fragment, of CaretFormat alone.
CharFormatSummary summarize_char_format(const QTextDocument& Document, const QTextCharFormat& CaretFormat,
                                        int SelectionStart = 0, int SelectionEnd = 0);

// A size the writer typed: trimmed, a decimal comma read as a point, within MIN_POINT_SIZE and
// MAX_POINT_SIZE (tested before rounding), rounded to one decimal. Absent for anything else:
// empty text, "12pt", words, 5.96.
std::optional<double> parse_point_size(const QString& Text);

// A size as the size box shows it: six significant digits, no trailing zeros ("12", "10.5").
QString format_point_size(double Value);

// The family the format's text is drawn in: the first entry of its font-families list, or the
// default font's family when it names none.
QString effective_family(const QTextCharFormat& Format, const QFont& DefaultFont);

// The size in points the format's text is drawn at, one decimal: its own point size, else the
// default font's size (12.0 when that has none) scaled by a heading's size adjustment.
double effective_point_size(const QTextCharFormat& Format, const QFont& DefaultFont);

}  // namespace qz::char_format_state
