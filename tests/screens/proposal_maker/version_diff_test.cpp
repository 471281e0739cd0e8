/*
 * Compares two versions of a document at two levels, whole sections and single words, and checks
 * the exact results. Table-driven tests feed pairs of texts through compute_section_changes and
 * word_diff_html, and separate tests pin down how section_body_map pairs headings with bodies and
 * how a frequent word behaves in a long text. The last test runs both levels together on a grant
 * notice read from the corpus folder. Expected markup is built from the current theme colours, so
 * the tests don't depend on particular colour values.
 */
#include "core/theme.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTextDocument>
#include "support/test_paths.h"

namespace qz {
namespace {

using version_dialogs::compute_section_changes;
using version_dialogs::section_body_map;
using version_dialogs::SectionBodyMap;
using version_dialogs::SectionChange;
using version_dialogs::word_diff_html;

// Words are inserted without HTML escaping, so a caller whose text holds an ampersand or angle
// bracket must escape it first. The style text has to match the diff output character for
// character, because results are compared as whole strings.
QString removed(const QString& Words) {
  return QStringLiteral("<span style=\"background:") + theme::COLORS().at(QStringLiteral("danger_soft")) +
         QStringLiteral("; text-decoration:line-through;\">") + Words + QStringLiteral("</span>");
}

QString added(const QString& Words) {
  return QStringLiteral("<span style=\"background:") + theme::COLORS().at(QStringLiteral("success_soft")) +
         QStringLiteral("; text-decoration:underline;\">") + Words + QStringLiteral("</span>");
}

// The name is decoded as UTF-8 since a heading can hold any text, while the kind is a plain ASCII
// word: added, changed or removed.
SectionChange change(const char* Name, const char* Kind) {
  return {QString::fromUtf8(Name), QString::fromLatin1(Kind)};
}

TEST(SectionChangesTest, ComparesSectionsByHeadingText) {
  struct Case {
    const char* What;
    const char* A;
    const char* B;
    std::vector<SectionChange> Expected;
  };
  // In the last row, A gives Plan an empty body because Steps follows at once, while B gives Plan
  // the body "one". Steps holds "one" on both sides, so only Plan is reported. In the first row
  // Intro is equal on both sides and is left out, and Annex comes last although it has no place in
  // B.
  const std::vector<Case> Cases = {
      {"added and changed in B's order, removed last",
       "<h1>Intro</h1><p>Hello.</p><h1>Budget</h1><p>100</p><h1>Annex</h1><p>Maps</p>",
       "<h1>Intro</h1><p>Hello.</p><h1>Summary</h1><p>New.</p><h1>Budget</h1><p>250</p>",
       {change("Summary", "added"), change("Budget", "changed"), change("Annex", "removed")}},
      {"text above the first heading is never compared", "<p>Draft one</p><h2>Goals</h2><p>Water.</p>",
       "<p>Draft two, longer</p><h2>Goals</h2><p>Water.</p>", {}},
      {"documents without headings have no sections", "<p>one</p>", "<p>two</p>", {}},
      {"renumbered heading is a new section", "<h1>Budget</h1><p>Same</p>", "<h1>3. Budget</h1><p>Same</p>",
       {change("3. Budget", "added"), change("Budget", "removed")}},
      {"paragraphs joined by spaces compare equal to one paragraph", "<h1>Plan</h1><p>a</p><p>b</p>",
       "<h1>Plan</h1><p>a b</p>", {}},
      {"white space inside a block counts", "<h1>Plan</h1><p>a b</p>",
       "<h1>Plan</h1><p>a&nbsp;&nbsp;b</p>", {change("Plan", "changed")}},
      {"a sub-heading ends the body above it", "<h1>Plan</h1><h3>Steps</h3><p>one</p>",
       "<h1>Plan</h1><p>one</p><h3>Steps</h3><p>one</p>", {change("Plan", "changed")}},
  };
  // The vectors are compared element by element, so the right changes in the wrong order fail as
  // well.
  for (const Case& C : Cases)
    EXPECT_EQ(compute_section_changes(QString::fromUtf8(C.A), QString::fromUtf8(C.B)), C.Expected) << C.What;
}

TEST(SectionChangesTest, BodyMapFlattensTablesAndKeepsTheFirstPlaceOfARepeatedHeading) {
  const SectionBodyMap Table = section_body_map(QStringLiteral(
      "<h1>Costs</h1><table><tr><td>Item</td><td>Cost</td></tr><tr><td>Staff</td><td>100</td></tr></table>"));
  // Cells of a row are joined by one space and rows by " | ", which turns the two rows into "Item
  // Cost" and "Staff 100" on one line.
  EXPECT_EQ(Table, (SectionBodyMap{{QStringLiteral("Costs"), QStringLiteral("Item Cost | Staff 100")}}));

  // An empty cell leaves its two spaces; a cell's paragraphs keep their line break.
  const SectionBodyMap Cells = section_body_map(QStringLiteral(
      "<h1>Costs</h1><table><tr><td>a</td><td></td><td>b</td></tr><tr><td><p>x</p><p>y</p></td></tr></table>"));
  // A fatal check, because the next line indexes the first entry.
  ASSERT_EQ(Cells.size(), 1u);
  // Only the start of the body is pinned; what follows the "y" is left open.
  EXPECT_TRUE(Cells[0].second.startsWith(QStringLiteral("a  b | x\ny"))) << Cells[0].second.toStdString();

  const SectionBodyMap Repeated = section_body_map(QStringLiteral(
      "<h1>Risks</h1><p>first</p><h1>Team</h1><p>people</p><h1>Risks</h1><p>second</p>"));
  // The second Risks replaces the body of the first but not its position: Risks stays ahead of
  // Team and ends up with "second".
  EXPECT_EQ(Repeated, (SectionBodyMap{{QStringLiteral("Risks"), QStringLiteral("second")},
                                      {QStringLiteral("Team"), QStringLiteral("people")}}));

  // Headings are keys as typed, not case-folded; a heading with nothing under it has an empty body.
  const SectionBodyMap Keys = section_body_map(QStringLiteral("<h2>goals</h2><p>x</p><h2>Goals</h2>"));
  EXPECT_EQ(Keys, (SectionBodyMap{{QStringLiteral("goals"), QStringLiteral("x")}, {QStringLiteral("Goals"), QString()}}));
}

TEST(WordDiffTest, MarksRemovedAndAddedRunsOnTheirOwnSide) {
  struct Case {
    const char* What;
    QString A;
    QString B;
    QString Left;
    QString Right;
  };
  // The space between a marked run and its neighbour stays outside the span, and a run of several
  // words is one span with its inner spaces inside. In the case and punctuation row, the second
  // word of A matches the first word of B, so "Water" is removed before the match and "water." is
  // added after it. The separator row matters because QChar::isSpace doesn't accept U+001C, so
  // splitting by Qt's own idea of white space would keep "a" and "b" together.
  const std::vector<Case> Cases = {
      {"replaced and inserted words", QStringLiteral("Our goal is clean water."),
       QStringLiteral("Our main goal is safe water."),
       QStringLiteral("Our goal is ") + removed(QStringLiteral("clean")) + QStringLiteral(" water."),
       QStringLiteral("Our ") + added(QStringLiteral("main")) + QStringLiteral(" goal is ") +
           added(QStringLiteral("safe")) + QStringLiteral(" water.")},
      {"identical texts lose their line breaks and runs of spaces", QStringLiteral("  a\n\nb   c\t"),
       QStringLiteral("a b\u2029c"), QStringLiteral("a b c"), QStringLiteral("a b c")},
      {"both empty", QString(), QStringLiteral(" \n "), QString(), QString()},
      {"everything new", QString(), QStringLiteral("a b"), QString(), added(QStringLiteral("a b"))},
      {"everything gone", QStringLiteral("a b"), QString(), removed(QStringLiteral("a b")), QString()},
      {"case and punctuation count", QStringLiteral("Water water"), QStringLiteral("water water."),
       removed(QStringLiteral("Water")) + QStringLiteral(" water"),
       QStringLiteral("water ") + added(QStringLiteral("water."))},
      {"five characters escaped in plain and marked runs", QStringLiteral("AT&T's <b> \"x\" old"),
       QStringLiteral("AT&T's <b> \"x\" new"),
       QStringLiteral("AT&amp;T&#x27;s &lt;b&gt; &quot;x&quot; ") + removed(QStringLiteral("old")),
       QStringLiteral("AT&amp;T&#x27;s &lt;b&gt; &quot;x&quot; ") + added(QStringLiteral("new"))},
      {"U+001C..U+001F separate words; a zero-width space does not", QStringLiteral("a\u001cb c\u200bd"),
       QStringLiteral("a b c\u200bd"), QStringLiteral("a b c\u200bd"), QStringLiteral("a b c\u200bd")},
  };
  for (const Case& C : Cases) {
    // The first result shows A with its removals, the second shows B with its additions.
    const auto [Left, Right] = word_diff_html(C.A, C.B);
    EXPECT_EQ(Left, C.Left) << C.What;
    EXPECT_EQ(Right, C.Right) << C.What;
  }
}

TEST(WordDiffTest, APopularWordBetweenTwoChangesStaysInsideTheReplacedRun) {
  // 208 new words in which "the" occurs 5 times (more than 208 / 100 + 1): it anchors no match,
  // so the change around it is one replaced run; the "the"s beside matches are absorbed into them.
  QStringList Before;
  // Gives 101 distinct words plus "the" after p0 to p3, 105 words in all. Three middle words and
  // 100 more below bring each text to 208, with the fifth "the" in the middle. The limit is 208 /
  // 100 + 1 = 3, so 5 is over it. The p and q words occur once each and can still anchor matches.
  for (int I = 0; I < 101; ++I) {
    Before << QStringLiteral("p%1").arg(I);
    if (I < 4) Before << QStringLiteral("the");
  }
  QStringList After;
  for (int I = 0; I < 100; ++I) After << QStringLiteral("q%1").arg(I);
  const QString A = (Before + QStringList{"alpha", "the", "beta"} + After).join(u' ');
  const QString B = (Before + QStringList{"gamma", "the", "delta"} + After).join(u' ');
  const auto [Left, Right] = word_diff_html(A, B);
  // Were "the" able to anchor a match here, "alpha" and "beta" would be two separate runs, as in
  // the short text below.
  EXPECT_EQ(Left, Before.join(u' ') + u' ' + removed(QStringLiteral("alpha the beta")) + u' ' + After.join(u' '));
  EXPECT_EQ(Right, Before.join(u' ') + u' ' + added(QStringLiteral("gamma the delta")) + u' ' + After.join(u' '));

  // Below 200 words no word is popular, and the same "the" is kept as unchanged.
  const auto [ShortLeft, ShortRight] = word_diff_html(QStringLiteral("x alpha the beta y"),
                                                      QStringLiteral("x gamma the delta y"));
  // With five words on each side, "the" splits the change in two, and each half gets its own span.
  EXPECT_EQ(ShortLeft, QStringLiteral("x ") + removed(QStringLiteral("alpha")) + QStringLiteral(" the ") +
                           removed(QStringLiteral("beta")) + QStringLiteral(" y"));
  EXPECT_EQ(ShortRight, QStringLiteral("x ") + added(QStringLiteral("gamma")) + QStringLiteral(" the ") +
                            added(QStringLiteral("delta")) + QStringLiteral(" y"));
}

QString corpus_html(const char* Name) {
  QFile File(qz::test::corpus_path(QStringLiteral("html/") + QString::fromLatin1(Name)));
  // A fatal assertion can't be used in a function that returns a value, so a file that fails to
  // open is reported here and the test goes on with an empty string.
  EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Name;
  return QString::fromUtf8(File.readAll());
}

QString plain_text(const QString& Html) { return version_dialogs::build_document(Html)->toPlainText(); }

// The words of a fragment with its markup and entities taken away.
QString words_of_fragment(const QString& Fragment) {
  // The diff output is escaped HTML, so it can't be compared with plain text directly. Loading it
  // into a document drops the spans and turns entities back into characters.
  QTextDocument Document;
  Document.setHtml(QStringLiteral("<div>") + Fragment + QStringLiteral("</div>"));
  return Document.toPlainText();
}

TEST(VersionDiffCorpusTest, AGrantNoticeWithATableAddedAndWithItsSectionsDropped) {
  const QString Notice = corpus_html("hhs-nofo_step_one.html");
  const QString Table = corpus_html("hhs-nofo_table.html");
  const SectionBodyMap Sections = section_body_map(Notice);
  // Guards the later call to back(), which is undefined on an empty map, and makes the order check
  // below cover a real list of sections.
  ASSERT_GE(Sections.size(), 10u);

  // The table appended to the notice lands in the body of its last section and nowhere else.
  const QString Extended = Notice + Table;
  EXPECT_EQ(compute_section_changes(Notice, Extended),
            (std::vector<SectionChange>{{Sections.back().first, QStringLiteral("changed")}}));
  EXPECT_TRUE(compute_section_changes(Notice, Notice).empty());

  // The table alone has no heading: every section of the notice is removed, in its order.
  const std::vector<SectionChange> Dropped = compute_section_changes(Notice, Table);
  // Equal sizes make the indexing below valid and also rule out extra entries, such as one for the
  // table itself.
  ASSERT_EQ(Dropped.size(), Sections.size());
  for (std::size_t I = 0; I < Sections.size(); ++I)
    EXPECT_EQ(Dropped[I], (SectionChange{Sections[I].first, QStringLiteral("removed")}));

  // Each side keeps every one of its own words in order; only the new words are marked, as one run.
  const QString TextA = plain_text(Notice);
  const QString TextB = plain_text(Extended);
  const auto [Left, Right] = word_diff_html(TextA, TextB);
  // Nothing was taken out of the notice, so its side carries no mark; the appended table is one
  // unbroken stretch at the end, hence a single span on the other side.
  EXPECT_FALSE(Left.contains(QStringLiteral("<span")));
  EXPECT_EQ(Right.count(QStringLiteral("<span")), 1);
  // Compared as lists of words because the diff turns line breaks and runs of spaces into single
  // spaces, so the raw strings would differ.
  EXPECT_EQ(text::split(words_of_fragment(Left)), text::split(TextA));
  EXPECT_EQ(text::split(words_of_fragment(Right)), text::split(TextB));
}

}  // namespace
}  // namespace qz
