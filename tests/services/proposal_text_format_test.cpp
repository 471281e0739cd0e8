/*
 * Pins the line grammar that proposal text is read with: which lines are list items, which are
 * headings and which are short standalone lines. The functions look at one line at a time and keep
 * no state, so each test is a table of lines with the expected reading. The last test feeds the
 * markers used for formatted text back into the list reader, which ties writing and reading
 * together.
 */
#include "services/proposal_text_format.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace qz {
namespace {

namespace ptf = proposal_text_format;
namespace stages = proposal_text_format::stages;

QString u(const char* Utf8) { return QString::fromUtf8(Utf8); }

// ---- Line grammar ----------------------------------------------------------------------------

TEST(LineGrammar, ReadsEachLineAsAListItemAHeadingOrProse) {
  // One row is checked against list_parts, is_list_line and heading_text together. No row expects
  // both an item and a heading, so "- **Budget**" is an item that keeps its asterisks and not a
  // bold heading.
  struct Case {
    const char* Line;
    std::optional<bool> IsNumbered;  // absent: not a list line
    const char* Item;
    const char* Heading;  // nullptr: no heading
  };
  // For headings, the marks around the title and a closing colon are removed, but a full stop
  // stays: "**Budget.**" gives "Budget.". A bold title may not hold further asterisks, while a "#"
  // heading may. In "##" the first mark opens the heading and the second is left as its title; a
  // lone "#" or "# :" leaves no title and so is no heading.
  const Case Cases[] = {
      {"1. Introduction", true, "Introduction", nullptr},
      {"12) Budget", true, "Budget", nullptr},
      {"99. Item", true, "Item", nullptr},
      {"\u2022 Training", false, "Training", nullptr},
      {"- **Budget**", false, "**Budget**", nullptr},
      {"* Goals", false, "Goals", nullptr},
      {"\u2013 Goals", false, "Goals", nullptr},
      {"\u2014 Goals", false, "Goals", nullptr},
      {"   3.\tIndented  item  ", true, "Indented  item", nullptr},
      // A decimal digit of another script numbers an item too.
      {"\u0967. Devanagari", true, "Devanagari", nullptr},
      {"## Methodology", std::nullopt, nullptr, "Methodology"},
      {"#Budget", std::nullopt, nullptr, "Budget"},
      {"### **Budget:** ##", std::nullopt, nullptr, "Budget"},
      {"**Budget:**", std::nullopt, nullptr, "Budget"},
      {"**Budget**:", std::nullopt, nullptr, "Budget"},
      {"**Budget.**", std::nullopt, nullptr, "Budget."},
      {"**1. Introduction**", std::nullopt, nullptr, "1. Introduction"},
      {"## Budget *revised*", std::nullopt, nullptr, "Budget *revised*"},
      {"##", std::nullopt, nullptr, "#"},
      {"###", std::nullopt, nullptr, "#"},
      {"**Budget** covers staff costs", std::nullopt, nullptr, nullptr},
      {"**Budget *revised***", std::nullopt, nullptr, nullptr},
      {"#", std::nullopt, nullptr, nullptr},
      {"# :", std::nullopt, nullptr, nullptr},
      {"** : **", std::nullopt, nullptr, nullptr},
      // A marker must be followed by white space, and a number has one or two digits.
      {"1.5 million", std::nullopt, nullptr, nullptr},
      {"12.Intro", std::nullopt, nullptr, nullptr},
      {"-a", std::nullopt, nullptr, nullptr},
      {"\u2022Goals", std::nullopt, nullptr, nullptr},
      {"100. Item", std::nullopt, nullptr, nullptr},
      {"1.", std::nullopt, nullptr, nullptr},
      {"-", std::nullopt, nullptr, nullptr},
      {"", std::nullopt, nullptr, nullptr},
      {" \t ", std::nullopt, nullptr, nullptr},
      {"Plain prose line.", std::nullopt, nullptr, nullptr},
  };
  for (const Case& C : Cases) {
    const QString Line = u(C.Line);
    const auto Parts = stages::list_parts(Line);
    EXPECT_EQ(Parts.has_value(), C.IsNumbered.has_value()) << C.Line;
    // is_list_line has to agree with list_parts for each line, so both are held to the same
    // expected value.
    EXPECT_EQ(stages::is_list_line(Line), C.IsNumbered.has_value()) << C.Line;
    // A mismatch has already been reported above; this guard keeps the test from reading an empty
    // optional and lets the remaining rows run.
    if (Parts && C.IsNumbered) {
      EXPECT_EQ(Parts->IsNumbered, *C.IsNumbered) << C.Line;
      EXPECT_EQ(Parts->ItemText, u(C.Item)) << C.Line;
    }
    const auto Heading = stages::heading_text(Line);
    EXPECT_EQ(Heading.has_value(), C.Heading != nullptr) << C.Line;
    // Also keeps u() from being called with the nullptr that marks a row without a heading.
    if (Heading && C.Heading) {
      EXPECT_EQ(*Heading, u(C.Heading)) << C.Line;
    }
  }
}

TEST(LineGrammar, ABoldTitleIsAHeadingUpToFourteenWords) {
  const QString Fourteen = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
  // Fourteen words is the last length accepted; the next check adds a fifteenth and must get no
  // heading. Longer bold lines are read as emphasised prose.
  EXPECT_EQ(stages::heading_text(QStringLiteral("**") + Fourteen + QStringLiteral("**")), Fourteen);
  EXPECT_FALSE(stages::heading_text(QStringLiteral("**") + Fourteen + QStringLiteral(" fifteen**")));
  // No word limit for a markdown heading.
  EXPECT_EQ(stages::heading_text(QStringLiteral("# ") + Fourteen + QStringLiteral(" fifteen")),
            Fourteen + QStringLiteral(" fifteen"));
}

TEST(LineGrammar, AStandaloneLineIsShortAndUnpunctuated) {
  struct Case {
    const char* Line;
    bool Expected;
  };
  // Eight words pass and nine do not. Only the very last character is tested for a full stop,
  // exclamation or question mark, so a line ending in a closing quote passes even with a full stop
  // just inside it. A comma within the line does no harm.
  const Case Cases[] = {
      {"Thank you", true},
      {"Thank you.", false},
      {"Really!", false},
      {"Really?", false},
      {"one two three four five six seven eight", true},
      {"one two three four five six seven eight nine", false},
      // Closing marks are not looked through.
      {"He said \u201cyes.\u201d", true},
      {"Ward 12, Pune", true},
      {"", false},
  };
  for (const Case& C : Cases) EXPECT_EQ(stages::is_standalone_line(u(C.Line)), C.Expected) << C.Line;
}

TEST(LineGrammar, TheFormattedTextMarkersReadBackAsListItems) {
  // Built the way a nested item is written: indent, bullet, space, text. If a marker changed to
  // one the reader does not know, formatted text could no longer be read back as a list.
  const auto Bullet = stages::list_parts(ptf::INDENT_UNIT() + ptf::BULLET_MARKER() + QStringLiteral(" child"));
  ASSERT_TRUE(Bullet);
  EXPECT_FALSE(Bullet->IsNumbered);
  EXPECT_EQ(Bullet->ItemText, QStringLiteral("child"));
  // The exact characters are pinned too, because the round trip alone would also pass with another
  // bullet that the reader accepts.
  EXPECT_EQ(ptf::BULLET_MARKER(), QString(QChar(0x2022)));
  EXPECT_EQ(ptf::INDENT_UNIT(), QStringLiteral("  "));
}

}  // namespace
}  // namespace qz
