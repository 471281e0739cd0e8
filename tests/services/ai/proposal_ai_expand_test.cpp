/*
 * Checks how a draft that is too short is filled up with supporting paragraphs. The paragraphs
 * come from a fixed, ordered pool whose wording depends on the profile and the grant call;
 * expansion appends them in that order until the word count, sign-off included, reaches the
 * minimum or the pool runs out. Most expected texts are joined from the pool itself, so the tests
 * pin order, spacing and number of paragraphs, while the pool test pins wording and lengths. A
 * changed paragraph length can therefore shift the results of the other tests.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "services/ai/proposal_ai.h"
#include "support/proposal_ai_fixture.h"

namespace qz {
namespace {

using proposal_ai::expand_draft_to_minimum;
using proposal_ai::word_count;

std::vector<int> counts(const QStringList& Paragraphs) {
  std::vector<int> Out;
  for (const QString& P : Paragraphs) Out.push_back(word_count(P));
  return Out;
}

TEST(WordCountTest, CountsRunsOfNonWhiteSpace) {
  EXPECT_EQ(word_count(""), 0);
  EXPECT_EQ(word_count(" \n\t "), 0);
  // A lone "--" is a word, and "four,five" without a blank is one: One, two., Three, --,
  // four,five.
  EXPECT_EQ(word_count("One two.\n\nThree -- four,five"), 5);
  // The no-break space and the em space both separate words, so the three are a, b and the joined
  // c and d.
  EXPECT_EQ(word_count(QString::fromUtf8("a\u00A0b\u2003c\u200Bd")), 3);  // zero-width space joins
}

TEST(SupportingParagraphsTest, FixedPoolWhateverTheSection) {
  const QStringList Empty = proposal_ai::detail::supporting_paragraphs("Budget", NGOProfile{}, std::nullopt);
  // These lengths add up to 294 words, the most that expansion can add for an empty profile.
  EXPECT_EQ(counts(Empty), (std::vector<int>{54, 56, 51, 51, 40, 42}));
  EXPECT_EQ(Empty, proposal_ai::detail::supporting_paragraphs("Anything", NGOProfile{}, std::nullopt));
  EXPECT_EQ(Empty[0],
            "This part of the proposal reflects how our organization actually works in the project geography. "
            "Activities are planned with community representatives before they begin, sequenced against the "
            "realities of the local calendar, and reviewed with field staff so that commitments made to the donor "
            "can be delivered on time and within the agreed budget.");

  const QStringList Full = proposal_ai::detail::supporting_paragraphs("Budget", test::full_profile(), test::full_call());
  // The differences from the empty profile come from the filled-in values. In the first paragraph
  // "the project geography" (three words) becomes "Pune, Nashik" (two), while the organisation and
  // donor names keep two words each, so 54 becomes 53.
  EXPECT_EQ(counts(Full), (std::vector<int>{53, 55, 51, 50, 40, 41}));
  EXPECT_EQ(Full[2],
            "Asha Trust maintains the governance and financial controls expected of a grantee: segregated project "
            "accounts, documented procurement, periodic internal review, and annual statutory audit. Supporting "
            "records are retained and made available to Tata Trusts on request, and any material variance is "
            "reported proactively rather than at the end of the grant.");
  EXPECT_EQ(Full[4], Empty[4]);  // the risk paragraph has no values
  EXPECT_EQ(Full[5],
            "Local institutions in Pune, Nashik are strengthened as the work proceeds. Staff and volunteers are "
            "trained on the job, and each activity is handed over to a named community structure with the records, "
            "contacts and skills it needs to keep running.");
}

// With the default minimum of 250, four paragraphs give 33 + 54 + 56 + 51 + 51 = 245, still short,
// so the fifth adds 40 and the total is 285.
TEST(ExpandDraftTest, ExecutiveSummaryTakesFiveParagraphs) {
  const QString Summary = proposal_ai::generate_section_draft("Executive Summary", test::without_top_up(NGOProfile{}),
                                                              std::nullopt);
  // Fatal on purpose of the sums below: they hold only if the draft starts at 33 words.
  ASSERT_EQ(word_count(Summary), 33);
  const QString Expanded = expand_draft_to_minimum(Summary, "Executive Summary", NGOProfile{});
  EXPECT_EQ(word_count(Expanded), 285);
  const QStringList Pool = proposal_ai::detail::supporting_paragraphs("", NGOProfile{}, std::nullopt);
  EXPECT_EQ(Expanded, QStringList({Summary, Pool[0], Pool[1], Pool[2], Pool[3], Pool[4]}).join("\n\n"));
}

TEST(ExpandDraftTest, TextAtTheMinimumComesBackTrimmed) {
  const QString Ten = "one two three four five six seven eight nine ten";
  // Reaching the minimum exactly is enough: ten words against 10 add nothing.
  EXPECT_EQ(expand_draft_to_minimum("  \n" + Ten + " \n", "X", NGOProfile{}, std::nullopt, 10), Ten);
  const QString Letter = "Dear team,\n\nWe write.\n\nSincerely,\nAsha";
  // The letter has six words, two of them in the sign-off. Its inner line breaks come back
  // unchanged; only the ends are trimmed.
  EXPECT_EQ(expand_draft_to_minimum(Letter + "\n", "Cover Letter", NGOProfile{}, std::nullopt, 6), Letter);
  // An explicit minimum of 0 means no filling up at all, unlike a section rule of 0, which
  // inherits the organisation's minimum.
  EXPECT_EQ(expand_draft_to_minimum(" Short. ", "X", NGOProfile{}, std::nullopt, 0), "Short.");
}

TEST(ExpandDraftTest, EmptyDraftIsThePoolAlone) {
  const QStringList Pool = proposal_ai::detail::supporting_paragraphs("", NGOProfile{}, std::nullopt);
  // 54 words are below 100 and 54 + 56 = 110 pass it. A blank draft leaves no empty paragraph in
  // front of the first one.
  EXPECT_EQ(expand_draft_to_minimum("  ", "X", NGOProfile{}, std::nullopt, 100), Pool[0] + "\n\n" + Pool[1]);
  // More than the pool holds: every paragraph once, and no more.
  EXPECT_EQ(expand_draft_to_minimum("", "X", NGOProfile{}, std::nullopt, 1000), Pool.join("\n\n"));
}

// Expansion splits the draft at the closing line, adds paragraphs to the body and puts the
// sign-off back after a blank line, even where the draft had a single line break. The closing line
// is recognised in any letter case and with stray blanks around its comma. In the first case,
// leaving out the sign-off's words would give only 2 + 54 = 56, and a second paragraph would
// follow.
TEST(ExpandDraftTest, SignOffStaysBelowTheAddedParagraphs) {
  const QStringList Pool = proposal_ai::detail::supporting_paragraphs("", NGOProfile{}, std::nullopt);
  // The sign-off's seven words count: 2 + 7 + 54 reaches 62 after one paragraph.
  EXPECT_EQ(expand_draft_to_minimum("We write.\n\n  Kind Regards ,  \nAsha Trust\nEmail: a@b.org", "Cover Letter",
                                    NGOProfile{}, std::nullopt, 62),
            "We write.\n\n" + Pool[0] + "\n\nKind Regards ,  \nAsha Trust\nEmail: a@b.org");
  // The first closing line wins; everything after it belongs to the sign-off.
  EXPECT_EQ(expand_draft_to_minimum("Body.\nYOURS TRULY\nA\nRegards,\nB", "X", NGOProfile{}, std::nullopt, 10),
            "Body.\n\n" + Pool[0] + "\n\nYOURS TRULY\nA\nRegards,\nB");
  // A closing phrase that shares its line with other words is body text.
  EXPECT_EQ(expand_draft_to_minimum("Thanks.\nKind regards to all of you", "X", NGOProfile{}, std::nullopt, 10),
            "Thanks.\nKind regards to all of you\n\n" + Pool[0]);
  // A draft that is only a sign-off gets the paragraphs above it.
  EXPECT_EQ(expand_draft_to_minimum("Sincerely,\nAsha", "X", NGOProfile{}, std::nullopt, 10),
            Pool[0] + "\n\nSincerely,\nAsha");
}

TEST(ExpandDraftTest, NeverAddsAParagraphTheDraftHolds) {
  const NGOProfile Profile = test::full_profile();
  // Built with the same profile and the same absent grant call as the expansions below; other
  // values would change the wording and the comparisons would fail.
  const QStringList Pool = proposal_ai::detail::supporting_paragraphs("", Profile, std::nullopt);
  // The opening of the first paragraph, in other letter case, is already there: it is skipped.
  const QString Draft = "Intro. " + Pool[0].left(60).toUpper() + " and so on.";
  // The skipped paragraph adds no words, so the 15 words of the draft still need the second one:
  // 15 + 55 = 70 passes 60.
  EXPECT_EQ(expand_draft_to_minimum(Draft, "X", Profile, std::nullopt, 60), Draft + "\n\n" + Pool[1]);

  // Topped up once, then again with a higher minimum: only paragraphs not yet held are added.
  const QString Once = expand_draft_to_minimum("Intro.", "X", Profile, std::nullopt, 100);
  EXPECT_EQ(Once, QStringList({"Intro.", Pool[0], Pool[1]}).join("\n\n"));
  const QString Twice = expand_draft_to_minimum(Once, "X", Profile, std::nullopt, 200);
  // The first two paragraphs are recognised in the earlier result, so filling resumes at the third
  // and stops after the fourth.
  EXPECT_EQ(Twice, QStringList({"Intro.", Pool[0], Pool[1], Pool[2], Pool[3]}).join("\n\n"));
  // The minimum is out of reach, so the rest of the pool follows. The text equals what a single
  // expansion of "Intro." would hold: each paragraph once, in pool order.
  EXPECT_EQ(expand_draft_to_minimum(Twice, "X", Profile, std::nullopt, 2000), Once + "\n\n" + QStringList(Pool.mid(2)).join("\n\n"));
}

}  // namespace
}  // namespace qz
