/*
 * Reduces the character formats of a selection, or of the caret, to one summary, and converts
 * point sizes between typed text and numbers. The summary collects one format per overlapping
 * fragment, resolves each against the document's default font and compares the results. Text that
 * inherits a family or size therefore matches text that names the same one explicitly. Sizes read
 * from formats and sizes typed by the writer go through the same one-decimal rounding, so they can
 * be compared directly.
 */
#include "services/document/char_format_state.h"

#include "utils/numbers.h"
#include "utils/text.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFragment>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace qz::char_format_state {
namespace {

// The factor on the base size for a format's FontSizeAdjustment: index = adjustment + 2,
// clamped to 0..6.
constexpr std::array<double, 7> SIZE_ADJUSTMENT_SCALES{0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
constexpr double BASE_SIZE_FALLBACK = 12.0;

double one_decimal(double Value) { return numbers::round_half_even(Value, 1); }

// Heavier weights such as Black count as bold too; DemiBold does not.
bool is_bold(const QTextCharFormat& Format) { return Format.fontWeight() >= QFont::Bold; }

// The format of every text fragment overlapping [Start, End), in document order.
std::vector<QTextCharFormat> formats_in_range(const QTextDocument& Document, int Start, int End) {
  std::vector<QTextCharFormat> Formats;
  for (QTextBlock Block = Document.findBlock(Start); Block.isValid() && Block.position() < End; Block = Block.next()) {
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid()) continue;
      const int FragmentStart = Fragment.position();
      const int FragmentEnd = FragmentStart + Fragment.length();
      // Both ranges are half-open, so touching is not overlapping: a fragment over [5, 9) is left
      // out of a selection that starts at 9. The test is needed because the first block found may
      // begin well before Start.
      if (FragmentEnd > Start && FragmentStart < End) Formats.push_back(Fragment.charFormat());
    }
  }
  return Formats;
}

}  // namespace

CharFormatSummary summarize_char_format(const QTextDocument& Document, const QTextCharFormat& CaretFormat,
                                        int SelectionStart, int SelectionEnd) {
  const QFont DefaultFont = Document.defaultFont();
  std::vector<QTextCharFormat> Formats;
  if (SelectionEnd > SelectionStart) Formats = formats_in_range(Document, SelectionStart, SelectionEnd);
  // The list must not stay empty: all_of is true for an empty range, so bold, italic and underline
  // would all be reported as set.
  if (Formats.empty()) Formats.push_back(CaretFormat);

  std::set<QString> Families;
  // The set compares doubles exactly; 11.96 and 12.0 count as one size only because both arrive
  // rounded to 12.0.
  std::set<double> Sizes;
  for (const QTextCharFormat& Format : Formats) {
    Families.insert(effective_family(Format, DefaultFont));
    Sizes.insert(effective_point_size(Format, DefaultFont));
  }
  const auto All = [&Formats](auto Test) { return std::all_of(Formats.begin(), Formats.end(), Test); };
  return CharFormatSummary{
      Families.size() == 1 ? std::optional<QString>(*Families.begin()) : std::nullopt,
      Sizes.size() == 1 ? std::optional<double>(*Sizes.begin()) : std::nullopt,
      All([](const QTextCharFormat& F) { return is_bold(F); }),
      All([](const QTextCharFormat& F) { return F.fontItalic(); }),
      All([](const QTextCharFormat& F) { return F.fontUnderline(); }),
  };
}

std::optional<double> parse_point_size(const QString& Text) {
  const QString Number = text::strip(Text).replace(QLatin1Char(','), QLatin1Char('.'));
  const std::optional<double> Value = text::parse_decimal(Number);
  // NaN fails both comparisons, so it never passes the range test.
  if (!Value || !(*Value >= MIN_POINT_SIZE && *Value <= MAX_POINT_SIZE)) return std::nullopt;
  // The bounds are whole numbers, so rounding cannot leave the range: 95.97 becomes 96.0.
  return one_decimal(*Value);
}

QString format_point_size(double Value) { return numbers::format_g(Value, 6); }

QString effective_family(const QTextCharFormat& Format, const QFont& DefaultFont) {
  const QVariant Families = Format.property(QTextFormat::FontFamilies);
  QString First;
  if (Families.typeId() == QMetaType::QString) {
    First = Families.toString();
  } else if (Families.isValid()) {
    const QStringList List = Families.toStringList();
    if (!List.isEmpty()) First = List.first();
  }
  // An empty first entry also falls back to the default font; later entries are not tried.
  return First.isEmpty() ? DefaultFont.family() : First;
}

double effective_point_size(const QTextCharFormat& Format, const QFont& DefaultFont) {
  if (Format.fontPointSize() > 0) return one_decimal(Format.fontPointSize());
  // pointSizeF() is -1 for a font sized in pixels.
  const double Base = DefaultFont.pointSizeF() > 0 ? DefaultFont.pointSizeF() : BASE_SIZE_FALLBACK;
  if (Format.hasProperty(QTextFormat::FontSizeAdjustment)) {
    // With a base of 12, an adjustment of 3 gives index 5 and 24.0 points; 9 is clamped to index 6
    // and gives 28.8 instead of reading past the table.
    const int Index = std::clamp(Format.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6);
    return one_decimal(Base * SIZE_ADJUSTMENT_SCALES[size_t(Index)]);
  }
  return one_decimal(Base);
}

}  // namespace qz::char_format_state
