/*
 * Checks how the font family, size and styles at a caret or over a selection are summed up, and
 * how point sizes are worked out, read from typed text and shown again. A selection with text
 * gives a value where its runs agree, while an empty or reversed one falls back on the caret's
 * format. Sizes are compared after rounding to one decimal, and the document's default font stands
 * in for what a format leaves out.
 */
#include "services/document/char_format_state.h"

#include "support/text_documents.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace qz {
namespace {

using namespace char_format_state;

// An empty family, a size of 0 and a false IsBold leave their property unset, whereas italic and
// underline are set even when false.
QTextCharFormat format(const QString& Family, double Size, bool IsBold = false, bool IsItalic = false,
                       bool IsUnderline = false) {
  QTextCharFormat Format;
  if (!Family.isEmpty()) Format.setFontFamilies({Family});
  if (Size > 0) Format.setFontPointSize(Size);
  if (IsBold) Format.setFontWeight(QFont::Bold);
  Format.setFontItalic(IsItalic);
  Format.setFontUnderline(IsUnderline);
  return Format;
}

// "First" and "Second" (one paragraph each) in the given formats; returns the start of "Second".
int two_paragraphs(QTextDocument& Document, const QTextCharFormat& First, const QTextCharFormat& Second) {
  QTextCursor Cursor(&Document);
  Cursor.insertText(QStringLiteral("First"), First);
  Cursor.insertBlock();
  // "First" takes positions 0 to 4 and the separator position 5, so the second paragraph starts at
  // 6.
  const int SecondStart = Cursor.position();
  Cursor.insertText(QStringLiteral("Second"), Second);
  return SecondStart;
}

TEST(CaretFormat, WithoutASelectionTheCaretFormatDecides) {
  QTextDocument Document;
  const int Second =
      two_paragraphs(Document, format(QStringLiteral("Serif A"), 10), format(QStringLiteral("Serif B"), 14));
  const QTextCharFormat Caret = format(QStringLiteral("Caret Sans"), 11, true, true, true);
  const CharFormatSummary Expected{QStringLiteral("Caret Sans"), 11.0, true, true, true};
  EXPECT_EQ(summarize_char_format(Document, Caret), Expected);
  EXPECT_EQ(summarize_char_format(Document, Caret, 3, 3), Expected);
  EXPECT_EQ(summarize_char_format(Document, Caret, 8, 2), Expected);                // reversed
  // The range from 5 to 6 holds the paragraph separator and no text, so it counts as no selection.
  EXPECT_EQ(summarize_char_format(Document, Caret, Second - 1, Second), Expected);  // only the separator
}

TEST(CaretFormat, ASelectionAgreesOnlyWhereAllOfItAgrees) {
  QTextDocument Document;
  const int Second = two_paragraphs(Document, format(QStringLiteral("Serif"), 12, true, true, false),
                                    format(QStringLiteral("Serif"), 12, true, false, true));
  const QTextCharFormat Caret;
  // Both paragraphs are bold, so bold is true. Italic and underline are each set in only one of
  // them and come out false.
  EXPECT_EQ(summarize_char_format(Document, Caret, 0, Second + 3),
            (CharFormatSummary{QStringLiteral("Serif"), 12.0, true, false, false}));
  EXPECT_EQ(summarize_char_format(Document, Caret, 1, 3),
            (CharFormatSummary{QStringLiteral("Serif"), 12.0, true, true, false}));

  QTextDocument Mixed;
  // The families differ only in case, and that is enough for them not to agree.
  const int MixedSecond =
      two_paragraphs(Mixed, format(QStringLiteral("Serif"), 12), format(QStringLiteral("serif"), 12));
  const CharFormatSummary Families = summarize_char_format(Mixed, Caret, 0, MixedSecond + 2);
  EXPECT_FALSE(Families.FontFamily);
  EXPECT_EQ(Families.PointSize, 12.0);

  QTextDocument Sizes;
  const int SizesSecond =
      two_paragraphs(Sizes, format(QStringLiteral("Serif"), 11.96), format(QStringLiteral("Serif"), 12.04));
  // 11.96 and 12.04 both round to 12.0, so the selection has one size.
  EXPECT_EQ(summarize_char_format(Sizes, Caret, 0, SizesSecond + 2).PointSize, 12.0);
  QTextDocument Apart;
  const int ApartSecond =
      two_paragraphs(Apart, format(QStringLiteral("Serif"), 11), format(QStringLiteral("Serif"), 14));
  const CharFormatSummary Different = summarize_char_format(Apart, Caret, 2, ApartSecond + 2);
  EXPECT_EQ(Different.FontFamily, QStringLiteral("Serif"));
  EXPECT_FALSE(Different.PointSize);
}

TEST(CaretFormat, EffectiveSizeAndFamily) {
  QFont Default(QStringLiteral("Default Family"));
  Default.setPointSizeF(11.0);
  QTextCharFormat Heading;
  // With a default of 11 points, step 1 gives 1.2 times that, step 5 gives 2.4 times and step -3
  // gives 0.7 times; step 0 leaves it as it is.
  const std::pair<int, double> Adjustments[] = {{1, 13.2}, {5, 26.4}, {-3, 7.7}, {0, 11.0}};
  for (const auto& [Step, Expected] : Adjustments) {
    Heading.setProperty(QTextFormat::FontSizeAdjustment, Step);
    EXPECT_DOUBLE_EQ(effective_point_size(Heading, Default), Expected) << Step;
  }
  EXPECT_DOUBLE_EQ(effective_point_size(QTextCharFormat(), Default), 11.0);
  // A tie goes to the even digit: 10.25 becomes 10.2 and 10.75 becomes 10.8.
  EXPECT_DOUBLE_EQ(effective_point_size(format({}, 10.25), Default), 10.2);
  EXPECT_DOUBLE_EQ(effective_point_size(format({}, 10.75), Default), 10.8);

  QFont Pixels(QStringLiteral("Default Family"));
  Pixels.setPixelSize(20);
  // A default font in pixels has no point size to offer, so 12.0 is used.
  EXPECT_DOUBLE_EQ(effective_point_size(QTextCharFormat(), Pixels), 12.0);
  QTextCharFormat PixelOnly;
  PixelOnly.setProperty(QTextFormat::FontPixelSize, 30);
  // A pixel size on the format itself is not converted; the default font's 11 points apply.
  EXPECT_DOUBLE_EQ(effective_point_size(PixelOnly, Default), 11.0);

  EXPECT_EQ(effective_family(QTextCharFormat(), Default), QStringLiteral("Default Family"));
  QTextCharFormat EmptyFirst;
  // An empty first family leads straight to the default font; the second name is not tried.
  EmptyFirst.setFontFamilies({QString(), QStringLiteral("Second")});
  EXPECT_EQ(effective_family(EmptyFirst, Default), QStringLiteral("Default Family"));
  QTextCharFormat Single;
  // The property may hold a single string instead of a list, and that is read as well.
  Single.setProperty(QTextFormat::FontFamilies, QStringLiteral("Lone Family"));
  EXPECT_EQ(effective_family(Single, Default), QStringLiteral("Lone Family"));
  EXPECT_EQ(effective_family(format(QStringLiteral("Brand"), 0), Default), QStringLiteral("Brand"));
}

TEST(TypedSizes, ReadAndShownOneWay) {
  // The range of 6 to 96 is tested before rounding: 5.96 is refused although it would round to
  // 6.0. A comma serves as the decimal sign, but a text with two of them is no number.
  const std::pair<const char*, std::optional<double>> Cases[] = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {" 12 ", 12.0},
      {"10,5", 10.5},
      {"10.55", 10.6},
      {"10.25", 10.2},
      {"6", 6.0},
      {"96", 96.0},
      {"5.96", std::nullopt},
      {"96.01", std::nullopt},
      {"12pt", std::nullopt},
      {"twelve", std::nullopt},
      {"1e1", 10.0},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-12", std::nullopt},
      {"1,2,3", std::nullopt},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(parse_point_size(QString::fromUtf8(Text)), Expected) << Text;
  EXPECT_EQ(parse_point_size(QString()), std::nullopt);

  EXPECT_EQ(format_point_size(12.0), QStringLiteral("12"));
  EXPECT_EQ(format_point_size(10.5), QStringLiteral("10.5"));
  EXPECT_EQ(format_point_size(14.4), QStringLiteral("14.4"));
  QStringList Shown;
  for (double Size : STANDARD_POINT_SIZES) Shown << format_point_size(Size);
  EXPECT_EQ(Shown.join(u' '), QStringLiteral("8 9 10 10.5 11 12 14 16 18 20 24 28 36 48 72"));
}

}  // namespace
}  // namespace qz
