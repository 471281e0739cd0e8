/*
 * Checks the text of the header and footer strips without painting: page labels, token
 * replacement, and the split into slots. Most tests run a table of cases through one function and
 * stream the inputs, so a failure names its case. Records come from one helper that fixes the
 * title and donor, which the expected strings repeat.
 */
#include "models/proposal.h"
#include "services/document/print_layout.h"
#include "utils/dates.h"

#include <gtest/gtest.h>

#include <QDate>

namespace qz {
namespace {

using print_layout::FooterStripText;
using print_layout::footer_strip_text;
using print_layout::header_strip_text;
using print_layout::page_number_label;
using print_layout::resolve_header_footer_text;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

Proposal proposal(const char* Header, const char* Footer, bool ShowPageNumbers = true) {
  Proposal Record;
  Record.Title = u8("Clean Water");
  Record.DonorName = u8("Rivers Trust");
  Record.HeaderText = u8(Header);
  Record.FooterText = u8(Footer);
  Record.ShowPageNumbers = ShowPageNumbers;
  return Record;
}

TEST(PageNumberLabel, CoverSheetsCarryNoNumberAndTheTotalIsNeverBelowOne) {
  struct Case {
    int Index, Count, Cover;
    std::optional<std::pair<int, int>> Expected;
  };
  // Index counts from 0 and includes the cover. Index 4 of 5 pages with one cover gives page 4 - 1
  // + 1 = 4 of 5 - 1 = 4. With one page and one cover the total would be 0, so index 1 expects it
  // raised to 1.
  const Case Cases[] = {
      {0, 1, 0, std::pair{1, 1}}, {0, 5, 1, std::nullopt}, {0, 1, 1, std::nullopt},
      {1, 5, 1, std::pair{1, 4}}, {4, 5, 1, std::pair{4, 4}}, {1, 1, 1, std::pair{1, 1}},
      {2, 5, 0, std::pair{3, 5}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(page_number_label(C.Index, C.Count, C.Cover), C.Expected) << C.Index << " " << C.Count << " " << C.Cover;
  }
}

TEST(StripTokens, ResolveInOrderAndLeaveOtherBracesAsTyped) {
  const QString Today = dates::strftime(QDate::currentDate(), u8("%d %B %Y"));
  Proposal Record = proposal("", "");
  struct Case {
    const char* Template;
    QString Expected;
  };
  // Tokens match by exact spelling: a capital letter or inner spaces leave the braces as typed.
  // Outer spaces are trimmed.
  const Case Cases[] = {
      {"{title} for {donor}", u8("Clean Water for Rivers Trust")},
      {"  {page}/{pages}  ", u8("3/12")},
      {"{date}", Today},
      {"{Title} { page } {} {other}", u8("{Title} { page } {} {other}")},
  };
  for (const Case& C : Cases) EXPECT_EQ(resolve_header_footer_text(u8(C.Template), Record, 3, 12), C.Expected) << C.Template;

  // A title holding "{donor}" takes the donor name, since "{donor}" is replaced after "{title}";
  // a donor name holding "{title}" keeps it.
  Record.Title = u8("About {donor}");
  Record.DonorName = u8("{title} Fund");
  EXPECT_EQ(resolve_header_footer_text(u8("{title}"), Record, 1, 1), u8("About {title} Fund"));
}

TEST(HeaderStripText, SplitsAtTheFirstTab) {
  EXPECT_EQ(header_strip_text(nullptr, 1, 1), (std::pair{QString(), QString()}));
  struct Case {
    const char* Header;
    const char* Left;
    const char* Right;
  };
  // Only the first tab splits; a later one becomes a space, as in "B C". Each side is trimmed, and
  // when the left side is empty the right text moves into its place.
  const Case Cases[] = {
      {"A\tB\tC", "A", "B C"},
      {"\tWhole text", "Whole text", ""},
      {"Left only  ", "Left only", ""},
      {"Org \t {page} ", "Org", "2"},
      {"{title}", "Clean Water", ""},
  };
  for (const Case& C : Cases) {
    const Proposal Record = proposal(C.Header, "");
    EXPECT_EQ(header_strip_text(&Record, 2, 7), (std::pair{u8(C.Left), u8(C.Right)})) << C.Header;
  }
  // With the title empty the token resolves to nothing, so both sides come back empty, as for a
  // null record.
  Proposal Untitled = proposal("{title}", "");
  Untitled.Title.clear();
  EXPECT_EQ(header_strip_text(&Untitled, 1, 1), (std::pair{QString(), QString()}));
}

TEST(FooterStripText, ThePageTextOwnsTheRightSlotOrTheCentre) {
  // Without a record the page text still appears, in the centre.
  EXPECT_EQ(footer_strip_text(nullptr, 3, 12), (FooterStripText{QString(), u8("Page 3 of 12"), QString()}));
  struct Case {
    const char* Footer;
    bool IsNumbered;
    FooterStripText Expected;
  };
  // Numbered, the page text sits in the centre while the footer is empty and moves right once
  // there is left text, displacing "Annex". Unnumbered, "Annex" keeps the right slot.
  const Case Cases[] = {
      {"", true, {QString(), u8("Page 3 of 12"), QString()}},
      {"", false, {}},
      {"Organisation", true, {u8("Organisation"), QString(), u8("Page 3 of 12")}},
      {"Organisation", false, {u8("Organisation"), QString(), QString()}},
      {"Organisation\tAnnex", true, {u8("Organisation"), QString(), u8("Page 3 of 12")}},
      {"Organisation\tAnnex", false, {u8("Organisation"), QString(), u8("Annex")}},
  };
  for (const Case& C : Cases) {
    const Proposal Record = proposal("", C.Footer, C.IsNumbered);
    EXPECT_EQ(footer_strip_text(&Record, 3, 12), C.Expected) << C.Footer << " " << C.IsNumbered;
  }
}

}  // namespace
}  // namespace qz
