/*
 * Saves answer snippets through an AnswerRepository on a temporary database file and checks what
 * its searches, filters, ordering, updates and deletions give back. The fixture's helpers turn
 * returned snippets into ids, so most expectations compare id lists. Times are set by direct SQL
 * on the same file, because save stamps UpdatedAt itself and would leave the order to the clock.
 * The last tests reopen a file and use one whose tables were there before the repository.
 */
#include "repositories/answer_repository.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/db.h"
#include "migrations/schema_fixtures.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

class AnswerStoreTest : public test::TempDirTest {
 protected:
  // Goes through Store.save, which writes the new id into S; that is why S.Id can be dereferenced
  // straight afterwards.
  qint64 add(const QString& Label, const QString& Key = {}, const QString& Body = "<p>text</p>",
             const QStringList& Tags = {}, const QString& Org = "org") {
    AnswerSnippet S;
    S.OrganizationId = Org;
    S.Label = Label;
    S.SectionKey = Key;
    S.BodyHtml = Body;
    S.Tags = Tags;
    Store.save(S);
    return *S.Id;
  }
  // Opens a second connection to the repository's file, so the change must be visible to Store's
  // next read.
  void set_updated(qint64 Id, const QString& When) {
    db::Connection Conn(Store.DbPath);
    Conn.run("UPDATE answer_snippets SET UpdatedAt = ? WHERE Id = ?", {When, Id});
  }
  static std::vector<qint64> ids(const std::vector<AnswerSnippet>& List) {
    std::vector<qint64> Out;
    for (const AnswerSnippet& S : List) Out.push_back(*S.Id);
    return Out;
  }
  // The base class is constructed before this member, so path() can already be used here. The
  // folder data/sub does not exist yet and is made by the constructor.
  AnswerRepository Store{path("data/sub/q.db")};
};

TEST_F(AnswerStoreTest, SearchIsLiteralAsciiCaseFreeAndNeverMatchesMarkup) {
  const qint64 Percent = add("Costs", {}, "<p>Costs rise 80% in monsoon.</p>");
  const qint64 Eighty = add("Eighty", {}, "<p>80 wells</p>");
  const qint64 Under = add("a_b", {}, "<p>x</p>");
  const qint64 Slash = add("back\\slash", {}, "<p>y</p>");
  const qint64 Listed = add("Plan", {}, "<ul><li>monitoring visits</li></ul>");
  const qint64 Accented = add("Équipe", {}, "<p>z</p>");
  add("Other org 80%", {}, "<p>80%</p>", {}, "other");
  // With % as a wildcard, "80%" would also find "80 wells"; taken literally it finds only Costs.
  // "li" finds nothing although Plan's body holds <li> tags. "équipe" misses "Équipe" because only
  // ASCII letters are matched without regard to case.
  const std::vector<std::pair<QString, std::vector<qint64>>> Cases{
      {"80%", {Percent}},       {"_", {Under}},           {"\\", {Slash}},
      {"MONITORING", {Listed}}, {"li", {}},               {"ul>", {}},
      {"équipe", {}},           {"Équipe", {Accented}},   {"80", {Percent, Eighty}},
  };
  for (const auto& [Search, Expected] : Cases) {
    std::vector<qint64> Found = ids(Store.list_snippets("org", Search));
    // Order is not under test here, so the ids are sorted to match the ascending ids in Cases.
    std::sort(Found.begin(), Found.end());
    EXPECT_EQ(Found, Expected) << Search.toStdString();
  }
  EXPECT_EQ(Store.list_snippets("org", QString("")).size(), 6u) << "an empty search is no filter";
  // The three are the bodies "Costs rise 80% in monsoon.", "80 wells" and "monitoring visits"; the
  // other texts of this organisation hold no blank.
  EXPECT_EQ(Store.list_snippets("org", QString(" ")).size(), 3u) << "a blank is a filter: only texts with one";
  EXPECT_EQ(Store.count("org"), 6);
  EXPECT_EQ(Store.count("nobody"), 0);
}

TEST_F(AnswerStoreTest, FiltersBySectionAndTagText) {
  const qint64 Any = add("Who we are", {}, "<p>x</p>", {"health", "water"});
  const qint64 Budget = add("Costs", "budget", "<p>x</p>", {"healthcare"});
  const qint64 Team = add("Team", "our team", "<p>x</p>", {"education", "health"});
  EXPECT_EQ(Store.list_snippets("org").size(), 3u);
  // An empty section key asks for snippets without a section, while std::nullopt leaves the
  // section unfiltered.
  EXPECT_EQ(ids(Store.list_snippets("org", std::nullopt, QString(""))), std::vector<qint64>({Any}));
  EXPECT_EQ(ids(Store.list_snippets("org", std::nullopt, QString("budget"))), std::vector<qint64>({Budget}));
  std::vector<qint64> Health = ids(Store.list_snippets("org", std::nullopt, std::nullopt, QString("health")));
  std::sort(Health.begin(), Health.end());
  EXPECT_EQ(Health, std::vector<qint64>({Any, Budget, Team})) << "the tag filter matches inside tag text";
  // "health" is on two snippets but is listed once, and the list is sorted. The section keys below
  // leave out the empty key of the first snippet.
  EXPECT_EQ(Store.all_tags("org"), QStringList({"education", "health", "healthcare", "water"}));
  EXPECT_EQ(Store.section_keys("org"), QStringList({"budget", "our team"}));
  EXPECT_TRUE(Store.all_tags("nobody").isEmpty());
}

TEST_F(AnswerStoreTest, TagsSortByCodePointNotByUtf16Unit) {
  // U+FF21 (one UTF-16 unit above the surrogates) sorts before U+1F4DA by code point.
  const QString Wide = QString::fromUtf8("\xEF\xBD\x81");  // U+FF41
  const QString Books = QString::fromUtf8("\xF0\x9F\x93\x9A");  // U+1F4DA
  // In UTF-16 the book emoji starts with the unit D83D, which is below FF41, so a plain comparison
  // by unit would put Books first. It is also added first, so insertion order cannot produce the
  // expected list.
  add("a", {}, "<p>x</p>", {Books, Wide});
  EXPECT_EQ(Store.all_tags("org"), QStringList({Wide, Books}));
}

TEST_F(AnswerStoreTest, OrdersByUseThenLastSaveThenNewestAndSplitsBySection) {
  const qint64 Any = add("Any", {});
  const qint64 Old = add("Old", "budget");
  const qint64 New = add("New", "budget");
  const qint64 Tie = add("Tie", "budget");
  const qint64 Team = add("Team", "our team");
  set_updated(Old, "2020-01-01T00:00:00");
  set_updated(New, "2024-01-01T00:00:00");
  set_updated(Tie, "2024-01-01T00:00:00");
  set_updated(Any, "2019-01-01T00:00:00");
  set_updated(Team, "2019-01-01T00:00:00");
  // No snippet has been used yet, so time decides: Tie and New share 2024 and the higher id wins,
  // then Old from 2020, then Team before Any, again by id.
  EXPECT_EQ(ids(Store.list_snippets("org")), std::vector<qint64>({Tie, New, Old, Team, Any}));
  const QString Before = Store.get(Old)->UpdatedAt;
  EXPECT_EQ(Store.record_use(Old), 1);
  EXPECT_EQ(Store.record_use(Old), 2);
  EXPECT_EQ(Store.get(Old)->UpdatedAt, Before) << "a use is no edit";
  // record_use returns the new count, so 0 can only mean that there is no such snippet.
  EXPECT_EQ(Store.record_use(4242), 0);
  auto [Matching, Others] = Store.snippets_for_section("org", "budget");
  // Old leads with two uses despite its older time. Any has no section key and still belongs to
  // the matching half, at its end.
  EXPECT_EQ(ids(Matching), std::vector<qint64>({Old, Tie, New, Any}));
  EXPECT_EQ(ids(Others), std::vector<qint64>({Team}));
  // An empty section matches nothing, not even the snippet without a key; everything goes to the
  // second list in plain use order.
  auto [None, All] = Store.snippets_for_section("org", "");
  EXPECT_TRUE(None.empty());
  EXPECT_EQ(ids(All), std::vector<qint64>({Old, Tie, New, Team, Any}));
}

TEST_F(AnswerStoreTest, SaveInsertsAndUpdatesKeepingWhatAnUpdateMustNotChange) {
  AnswerSnippet S;
  S.OrganizationId = "org";
  S.Label = "About";
  S.BodyHtml = "<p>We are <b>Riverbank</b>.</p>";
  S.CreatedAt = "2001-02-03T04:05:06";
  S.UsedCount = 3;
  AnswerSnippet& Returned = Store.save(S);
  EXPECT_EQ(&Returned, &S);
  ASSERT_TRUE(S.Id);
  EXPECT_EQ(S.CreatedAt, "2001-02-03T04:05:06");
  // 19 characters is the length of a time to the second without a zone, such as
  // 2001-02-03T04:05:06.
  EXPECT_EQ(S.UpdatedAt.size(), 19);
  EXPECT_EQ(Store.get(*S.Id)->UsedCount, 3);

  AnswerSnippet Fresh;
  Fresh.OrganizationId = "org";
  Fresh.Label = "Fresh";
  Store.save(Fresh);
  EXPECT_EQ(Fresh.CreatedAt, Fresh.UpdatedAt) << "an empty creation time becomes now";

  // S now has an id, so this save is an update. The organisation and the use count are fixed at
  // insertion and changed only by other means, such as record_use; the label is written.
  S.OrganizationId = "thief";
  S.UsedCount = 99;
  S.Label = "About us";
  Store.save(S);
  const AnswerSnippet Stored = *Store.get(*S.Id);
  EXPECT_EQ(Stored.OrganizationId, "org");
  EXPECT_EQ(Stored.UsedCount, 3);
  EXPECT_EQ(Stored.Label, "About us");
  EXPECT_EQ(Stored.body_text(), "We are Riverbank.");

  // Ids only grow: the newest row deleted, the next insert still gets a higher id.
  const qint64 Newest = *Fresh.Id;
  Store.delete_(Newest);
  Store.delete_(Newest);  // gone already: no error
  EXPECT_FALSE(Store.get(Newest));
  EXPECT_GT(add("Next"), Newest);
}

TEST_F(AnswerStoreTest, SavingAnAnswerDeletedMeanwhileFailsAndKeepsTheRecord) {
  AnswerSnippet S;
  S.OrganizationId = "org";
  S.Label = "Gone";
  Store.save(S);
  Store.delete_(*S.Id);
  // Copied before the failing save, to show that save does not stamp the caller's record until the
  // row has really been updated.
  const AnswerSnippet Before = S;
  S.Label = "Edited";
  try {
    Store.save(S);
    FAIL() << "no error";
  } catch (const AnswerNotFoundError& E) {
    EXPECT_EQ(E.message(), answer_repository::ANSWER_NOT_FOUND_MESSAGE);
  }
  EXPECT_EQ(S.UpdatedAt, Before.UpdatedAt);
  // The failed update must not fall back to an insert, which would bring the deleted answer back.
  EXPECT_EQ(Store.count("org"), 0);
}

TEST_F(AnswerStoreTest, FolderIsCreatedAndAMigratedDatabaseServesAsIs) {
  EXPECT_TRUE(QFileInfo::exists(path("data/sub")));
  const qint64 Kept = add("Kept");
  // A second repository on a file in use must keep the rows that are there and see what the first
  // one saved.
  AnswerRepository Again(path("data/sub/q.db"));
  EXPECT_EQ(Again.get(Kept)->Label, "Kept");

  const QString Migrated = path("chain.db");
  test::build_chain_database(Migrated);
  AnswerRepository OnChain(Migrated);
  AnswerSnippet S;
  S.OrganizationId = "org";
  S.Label = "On the chain";
  S.Tags = {"a"};
  OnChain.save(S);
  EXPECT_EQ(OnChain.list_snippets("org", QString("chain")).size(), 1u);
  EXPECT_EQ(OnChain.all_tags("org"), QStringList({"a"}));
}

}  // namespace
}  // namespace qz
