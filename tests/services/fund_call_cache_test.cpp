// The Funders caches: one saved call page per fund and the saved open-funds list with its age.
#include "errors.h"
#include "services/fund_call_cache.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qz {
namespace {

using json_text::Json;

// Id, Name and the address vary together, so two funds made with different ids differ in address
// too. The dates and the duration are left at their defaults.
FundCall fund(const QString& Id, const QString& Name = QStringLiteral("Fund")) {
  return FundCall({.Id = Id, .FundName = Name, .FunderName = QStringLiteral("Funder"),
                   .DetailUrl = QStringLiteral("https://funder.example/") + Id, .EligibleCountries = {QStringLiteral("KE")},
                   .Kind = QStringLiteral("grant"), .Summary = QStringLiteral("About ") + Name});
}

Json record(const char* FundId) { return Json{{"fund_id", FundId}, {"description", "page text"}}; }

// A stamp without an offset is read as local time, which is what the saved list is compared with
// below.
QDateTime at(const char* Iso) { return QDateTime::fromString(QString::fromLatin1(Iso), Qt::ISODate); }

// Both caches point at the same folder, so clearing the call pages also meets the saved list.
// Constructing them must not create the folder: a test below checks that it is still absent after
// count and clear.
class FundCallCacheTest : public test::TempDirTest {
 protected:
  QString folder() const { return path(QStringLiteral("data/fund_calls")); }
  FundCallCache Cache{path(QStringLiteral("data/fund_calls"))};
  FundFeedCache Feed{path(QStringLiteral("data/fund_calls"))};
  QStringList names() const { return QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
};

TEST_F(FundCallCacheTest, SafeNamesKeepLettersOfEveryScriptAndNothingElse) {
  // The replacement works on whole characters: the emoji takes two UTF-16 units in a QString yet
  // gives one hyphen. Dots and slashes are replaced too, so "../up" becomes "---up" and cannot
  // lead out of the folder. An empty id still needs a name and gets "fund".
  const std::vector<std::pair<QString, QString>> Cases{
      {QString(), QStringLiteral("fund.json")},
      {QStringLiteral("a b.c/d\\e:f"), QStringLiteral("a-b-c-d-e-f.json")},
      {QStringLiteral("naïve_ставка-2027"), QStringLiteral("naïve_ставка-2027.json")},
      {QStringLiteral("../up"), QStringLiteral("---up.json")},
      {QStringLiteral("😀x"), QStringLiteral("-x.json")},
  };
  for (const auto& [Id, Name] : Cases) {
    Cache.save(Id, record("x"));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder()).filePath(Name))) << Id.toStdString();
  }
  // Each id leaves exactly one file. A temporary file left behind, or two ids falling on one name,
  // would change the count.
  EXPECT_EQ(int(names().size()), int(Cases.size()));
}

TEST_F(FundCallCacheTest, LoadServesOnlyTheFundTheRecordBelongsTo) {
  Cache.save(QStringLiteral("a/b"), record("a/b"));
  EXPECT_EQ(Cache.load(QStringLiteral("a/b")), record("a/b"));
  // a:b maps to the same file but the record names a/b.
  EXPECT_FALSE(Cache.load(QStringLiteral("a:b")).has_value());
  // On a file system that ignores case, A-B.json opens the file saved for a/b, and the comparison
  // with the record's fund_id must then be case-sensitive to refuse it. Elsewhere the file is
  // simply not found.
  EXPECT_FALSE(Cache.load(QStringLiteral("A/B")).has_value());
  // A record whose fund_id is absent, null or empty names no owner, so it is served to the id
  // whose file it lies in. "shared?" maps to "shared-.json", which was never written.
  for (const Json& Unnamed : {Json{{"description", "x"}}, Json{{"fund_id", nullptr}}, Json{{"fund_id", ""}}}) {
    Cache.save(QStringLiteral("shared"), Unnamed);
    EXPECT_EQ(Cache.load(QStringLiteral("shared")), Unnamed);
    EXPECT_EQ(Cache.load(QStringLiteral("shared?")), std::nullopt) << "a different id, a different file";
  }
  EXPECT_FALSE(Cache.load(QStringLiteral("missing")).has_value());
}

TEST_F(FundCallCacheTest, UnusableFilesReadAsNothing) {
  // In turn: a byte order mark before an otherwise fitting record, an array in place of an object,
  // broken JSON, a byte that is not UTF-8, and an empty file. Each must read as no record and not
  // throw, so a damaged file acts like a missing one.
  for (const QByteArray& Bytes : {QByteArray("\xEF\xBB\xBF{\"fund_id\":\"f\"}"), QByteArray("[1,2]"), QByteArray("{bad"),
                                  QByteArray("{\"a\":\"\xFF\"}"), QByteArray()}) {
    write_file(QStringLiteral("data/fund_calls/f.json"), Bytes);
    EXPECT_FALSE(Cache.load(QStringLiteral("f")).has_value()) << Bytes.toStdString();
  }
}

// The two fours cover different things. The count takes top-level names ending in .json: one, two,
// _open_funds and the directory folder.json. The clear removes files: one, two, _open_funds and
// three.json.tmp. The directory is counted but survives, and sub/deep.json is not reached by
// either.
TEST_F(FundCallCacheTest, CountAndClearTakeTheListAndLeftoversButNothingElse) {
  EXPECT_EQ(Cache.count(), 0);
  EXPECT_EQ(Cache.clear(), 0);
  EXPECT_FALSE(QFileInfo::exists(folder())) << "nothing is created";
  Cache.save(QStringLiteral("one"), record("one"));
  Cache.save(QStringLiteral("two"), record("two"));
  Feed.save({fund(QStringLiteral("f"))});
  write_file(QStringLiteral("data/fund_calls/three.json.tmp"), "{");
  write_file(QStringLiteral("data/fund_calls/notes.txt"), "keep");
  write_file(QStringLiteral("data/fund_calls/sub/deep.json"), "{}");
  QDir(folder()).mkpath(QStringLiteral("folder.json/inner"));
  EXPECT_EQ(Cache.count(), 4) << "three records' worth of .json names plus the folder so named";
  EXPECT_EQ(Cache.clear(), 4) << "two records, the list and the leftover temporary file";
  EXPECT_EQ(names(), (QStringList{QStringLiteral("folder.json"), QStringLiteral("notes.txt"), QStringLiteral("sub")}));
}

TEST_F(FundCallCacheTest, SavedListMatchesTheGoldenLayoutAndReadsBack) {
  // The texts cover what the JSON writer must escape or keep: quotes, a newline, a tab, a
  // backslash, a control character and letters outside ASCII. The second fund leaves the optional
  // fields unset and has empty strings and no countries, so the golden file also fixes how those
  // are written.
  FundCall First({.Id = QStringLiteral("kenya-water-2027"), .FundName = QStringLiteral("Água \"Clean\" Water Fund"),
                  .FunderName = QStringLiteral("Fundação Ωmega"), .DetailUrl = QStringLiteral("https://funder.example/calls/water"),
                  .EligibleCountries = {QStringLiteral("KE"), QStringLiteral("*")}, .Kind = QStringLiteral("grant"),
                  .Summary = QStringLiteral("Line one\nline\ttwo \\ done\x01"), .OpenedOn = QStringLiteral("2026-11-01"),
                  .Deadline = QStringLiteral("2027-01-31"), .Duration = QStringLiteral("18 months"), .DurationDays = 540,
                  .SourceName = QStringLiteral("Open calls feed"), .ListedOn = QStringLiteral("2026-12-15")});
  FundCall Second({.Id = QStringLiteral("plain"), .FundName = QStringLiteral("Plain"), .FunderName = QString(),
                   .DetailUrl = QStringLiteral("https://funder.example/plain"), .EligibleCountries = {},
                   .Kind = QStringLiteral("research"), .Summary = QString()});
  // The stamp carries 987 milliseconds, but the list keeps whole seconds: the load below must give
  // 07:08:57, cut and not rounded up to 58.
  Feed.save({First, Second}, at("2026-12-16T07:08:57.987"));
  QByteArray Golden = read_file(test::fixture_path(QStringLiteral("funders/open_funds_golden.json")));
#ifdef Q_OS_WIN
  // The list is expected with CRLF line ends on Windows. The golden file itself must keep bare \n,
  // since a \r\n in it would turn into \r\r\n here.
  Golden.replace("\n", "\r\n");
#endif
  // Going through UTF-16 keeps a path with letters outside ASCII intact whatever the narrow
  // encoding is.
  EXPECT_EQ(read_file(QString::fromStdU16String(Feed.Path().u16string())).toStdString(), Golden.toStdString());
  const auto [Rows, FetchedAt] = Feed.load();
  EXPECT_EQ(Rows, (std::vector<FundCall>{First, Second}));
  EXPECT_EQ(FetchedAt, at("2026-12-16T07:08:57"));
  EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/_open_funds.json.tmp")));
}

// With a list saved at 06:00:00, exactly six hours later is still fresh and one second more is
// stale. A clock that reads earlier than the save, 05:00:00, does not make it stale. An empty list
// counts as a saved list and keeps its time, unlike a missing one.
TEST_F(FundCallCacheTest, StalenessIsStrictlyBeyondSixHours) {
  EXPECT_TRUE(Feed.is_stale()) << "no list";
  Feed.save({}, at("2026-12-16T06:00:00"));
  EXPECT_EQ(Feed.load().first.size(), 0u);
  EXPECT_EQ(Feed.load().second, at("2026-12-16T06:00:00"));
  const std::vector<std::pair<const char*, bool>> Cases{{"2026-12-16T11:00:00", false},
                                                        {"2026-12-16T12:00:00", false},
                                                        {"2026-12-16T12:00:01", true},
                                                        {"2026-12-16T05:00:00", false}};
  for (const auto& [Now, IsStale] : Cases) EXPECT_EQ(Feed.is_stale(at(Now)), IsStale) << Now;
}

TEST_F(FundCallCacheTest, ListFilesThatAreUnusableAsAWhole) {
  // This row is usable by itself, so the cases below fail because of what surrounds it: a missing,
  // unreadable or numeric fetched_at, funds that are a number or a boolean, a byte order mark, or
  // an array at the top.
  const QByteArray Row = R"({"Id":"a","FundName":"A","FunderName":"F","DetailUrl":"https://x/a","Kind":"grant","Summary":"S"})";
  const std::vector<QByteArray> Cases{
      "{\"funds\":[" + Row + "]}",
      "{\"fetched_at\":\"yesterday\",\"funds\":[" + Row + "]}",
      "{\"fetched_at\":12,\"funds\":[" + Row + "]}",
      "{\"fetched_at\":\"2026-12-16T07:08:57\",\"funds\":1}",
      "{\"fetched_at\":\"2026-12-16T07:08:57\",\"funds\":true}",
      "\xEF\xBB\xBF{\"fetched_at\":\"2026-12-16T07:08:57\",\"funds\":[]}",
      "[]",
  };
  for (const QByteArray& Bytes : Cases) {
    write_file(QStringLiteral("data/fund_calls/_open_funds.json"), Bytes);
    const auto [Rows, FetchedAt] = Feed.load();
    EXPECT_TRUE(Rows.empty() && !FetchedAt) << Bytes.toStdString();
    // The time asked about is one second after the stamp some cases carry, so age cannot be what
    // makes them stale; the list has to count as absent.
    EXPECT_TRUE(Feed.is_stale(at("2026-12-16T07:08:58"))) << Bytes.toStdString();
  }
}

TEST_F(FundCallCacheTest, RowsAreReadOneByOne) {
  // Two of the eight rows survive, and a bad row does not take its neighbours with it. "ok" shows
  // what is tolerated: an empty funder, an unknown key and null countries, read as an empty list.
  // The others fall for a missing summary, an empty address, a string for DurationDays or
  // EligibleCountries, a numeric Id, or not being an object.
  const QByteArray Bytes = R"({"fetched_at":"2026-12-16","funds":[
    {"Id":"ok","FundName":"Ok","FunderName":"","DetailUrl":"https://x/ok","Kind":"grant","Summary":"S","Extra":1,"EligibleCountries":null},
    {"Id":"no-summary","FundName":"N","FunderName":"F","DetailUrl":"https://x/n","Kind":"grant"},
    {"Id":"no-url","FundName":"N","FunderName":"F","DetailUrl":"","Kind":"grant","Summary":"S"},
    {"Id":"bad-days","FundName":"N","FunderName":"F","DetailUrl":"https://x/d","Kind":"grant","Summary":"S","DurationDays":"9"},
    {"Id":"bad-codes","FundName":"N","FunderName":"F","DetailUrl":"https://x/c","Kind":"grant","Summary":"S","EligibleCountries":"KE"},
    {"Id":7,"FundName":"N","FunderName":"F","DetailUrl":"https://x/7","Kind":"grant","Summary":"S"},
    "text",
    {"Id":"days","FundName":"D","FunderName":"F","DetailUrl":"https://x/days","Kind":"grant","Summary":"S","DurationDays":30,"EligibleCountries":["GB"]}
  ]})";
  write_file(QStringLiteral("data/fund_calls/_open_funds.json"), Bytes);
  const auto [Rows, FetchedAt] = Feed.load();
  ASSERT_EQ(Rows.size(), 2u);
  EXPECT_EQ(Rows[0].Id(), QStringLiteral("ok"));
  EXPECT_TRUE(Rows[0].EligibleCountries().isEmpty());
  EXPECT_EQ(Rows[1].DurationDays(), 30);
  EXPECT_EQ(Rows[1].EligibleCountries(), QStringList{QStringLiteral("GB")});
  EXPECT_EQ(FetchedAt, at("2026-12-16T00:00:00")) << "a date alone is midnight";

  // Funds given as a string yield no rows but keep the fetch time, whereas a number or a boolean
  // makes the whole list unusable.
  write_file(QStringLiteral("data/fund_calls/_open_funds.json"), R"({"fetched_at":"2026-12-16T07:08:57Z","funds":"abc"})");
  const auto Offset = Feed.load();
  EXPECT_TRUE(Offset.first.empty());
  ASSERT_TRUE(Offset.second.has_value());
  // The Z marks 07:08:57 as UTC. A reader that dropped it and took the stamp as local time would
  // pass only where local time equals UTC.
  EXPECT_EQ(*Offset.second, QDateTime(QDate(2026, 12, 16), QTime(7, 8, 57), Qt::UTC).toLocalTime());
}

TEST_F(FundCallCacheTest, AFailedWriteLeavesTheEarlierFile) {
  Cache.save(QStringLiteral("f"), record("f"));
  // A folder in the temporary file's place makes the write fail.
  QDir(folder()).mkpath(QStringLiteral("f.json.tmp"));
  // New content goes to f.json.tmp before it takes the place of f.json, so a failure at that step
  // surfaces as OsError while the earlier record is still whole.
  EXPECT_THROW(Cache.save(QStringLiteral("f"), Json{{"fund_id", "f"}, {"description", "new"}}), OsError);
  EXPECT_EQ(Cache.load(QStringLiteral("f")), record("f"));
}

}  // namespace
}  // namespace qz
