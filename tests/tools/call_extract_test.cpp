/*
 * Runs the call extraction tool inside the test process, with strings in place of the console, and
 * checks its exit code, its JSON and its error text. One test compares whole outputs with kept
 * files, one looks at single fields, and one goes through bad arguments and unreadable files.
 * Calls are judged against the profile stored in the application's data folder, which the tests
 * share. The test that needs no profile therefore deletes that folder first, and the one that
 * saves a profile deletes it at its end.
 */
#include "call_extract/call_extract.h"

#include "core/app_paths.h"
#include "repositories/ngo_profile_repository.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdio>

#include <gtest/gtest.h>

namespace qz {
namespace {

using json_text::Json;

class CallExtractTest : public test::TempDirTest {
 protected:
  int run(const QStringList& Arguments) {
    // Both texts are emptied first, so after run returns they hold what this run wrote and nothing
    // of an earlier one.
    OutText.clear();
    ErrText.clear();
    QTextStream Out(&OutText), Err(&ErrText);
    return call_extract::run(Arguments, Out, Err);
  }
  QString OutText, ErrText;
};

// The outputs were read and kept: the corpus NOFO DOCX, the text of the NOFO's "Step 1" HTML page
// (tests/data/call_extract/SOURCES.md names it) and the Title I guidance .doc, with no stored
// profile and a fixed date.
TEST_F(CallExtractTest, MatchesTheKeptOutputs) {
  // A profile left in this folder could change the checklist's judgements and so the output.
  // Deleting it also gives the last check its meaning: if the folder exists at the end, a run made
  // it.
  QDir(app_paths::data_dir_path()).removeRecursively();
  struct Case {
    QString Source;
    QString Golden;
    bool NeedsOffice;
  };
  const std::vector<Case> Cases{
      {test::corpus_path(QStringLiteral("docx/hhs-nofo_lists.docx")), QStringLiteral("hhs-nofo_lists.json"), false},
      {test::fixture_path(QStringLiteral("call_extract/hhs-nofo_step_one.txt")), QStringLiteral("hhs-nofo_step_one.json"),
       false},
      {test::corpus_path(QStringLiteral("doc/poi_parentinvguid_us-ed-title-I-guidance.doc")),
       QStringLiteral("poi_parentinvguid_us-ed-title-I-guidance.json"), true},
  };
  for (const Case& C : Cases) {
    // Only the case that needs LibreOffice is passed over. GTEST_SKIP here would leave the test
    // and drop any cases still to come.
    if (C.NeedsOffice && QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
      std::printf("LibreOffice is not installed: %s skipped\n", qPrintable(C.Golden));
      continue;
    }
    // The fixed day keeps answers that count from today, such as the days left, the same whenever
    // the test runs.
    ASSERT_EQ(run({C.Source, QStringLiteral("--today"), QStringLiteral("2025-03-01")}), 0) << ErrText.toStdString();
    const QString Kept = QString::fromUtf8(read_file(test::fixture_path(QStringLiteral("call_extract/") + C.Golden)));
    EXPECT_EQ(OutText, Kept) << C.Golden.toStdString();
  }
  // Nothing was created for the missing profile.
  EXPECT_FALSE(QFileInfo::exists(app_paths::data_dir_path()));
}

TEST_F(CallExtractTest, JudgesAgainstTheStoredDefaultProfile) {
  NGOProfile Profile;
  Profile.EstablishedYear = QStringLiteral("2015");
  // Indian digit grouping: 60,00,000 is 60 lakh, or 6,000,000, which is above the 50 lakh the call
  // asks for.
  Profile.AnnualBudget = QStringLiteral("\u20B9 60,00,000");
  NGOProfileRepository().save(Profile);
  // The text starts with a byte order mark, which must not turn up in the title. The three lines
  // with dashes become the three checklist items, in the same order.
  const QString Call = write_file(
      QStringLiteral("call.txt"),
      QStringLiteral("\uFEFFSmall grants 2025\nUp to \u20B9 5 lakh per project. Apply by 15 March 2025.\n\n"
                     "- The NGO must be at least 5 years old\n- Annual turnover of at least 50 lakh\n"
                     "- Proposals must be submitted by the deadline\n")
          .toUtf8());
  ASSERT_EQ(run({Call, QStringLiteral("--format"), QStringLiteral("INDIAN"), QStringLiteral("--today"),
                 QStringLiteral("2025-03-01")}),
            0)
      << ErrText.toStdString();
  const std::optional<Json> Result = json_text::loads(OutText);
  ASSERT_TRUE(Result.has_value());
  EXPECT_EQ((*Result)["Title"], "Small grants 2025");
  // One lakh is 100,000, so "5 lakh" is read as 500,000.
  EXPECT_EQ((*Result)["MaxFundingAmount"], 500000.0);
  EXPECT_EQ((*Result)["MaxFundingCurrency"], "INR");
  EXPECT_EQ((*Result)["Deadline"], "2025-03-15");
  const Json& Checklist = (*Result)["Checklist"];
  ASSERT_EQ(Checklist.size(), 3u);
  // This order is not alphabetical, so the check holds only while the JSON type keeps keys in the
  // order they were written.
  std::vector<std::string> Keys;
  for (const auto& Item : Checklist[0].items()) Keys.push_back(Item.key());
  EXPECT_EQ(Keys, (std::vector<std::string>{"Text", "Category", "Status", "Reason"}));
  // The age is counted from the day given: 2025 less 2015 is 10 years.
  EXPECT_EQ(Checklist[0]["Reason"], "Established 2015 \u2014 10 years (needs 5).");
  EXPECT_EQ(Checklist[1]["Reason"], "Your annual budget (\u20B9 60,00,000) meets this.");
  // From 1 March to 15 March is 14 days; the day itself is not counted.
  EXPECT_EQ(Checklist[2]["Reason"], "14 days left (due 15 Mar 2025).");
  QDir(app_paths::data_dir_path()).removeRecursively();
}

TEST_F(CallExtractTest, CommandLineAndReadingFailures) {
  struct Case {
    QStringList Arguments;
    int Code;
    // Only the start is compared, since some messages go on with a path or the cause of the
    // failure.
    const char* ErrorStart;
  };
  const QString Text = write_file(QStringLiteral("call.txt"), "Call text");
  const QString BadDocx = write_file(QStringLiteral("broken.docx"), "not a zip");
  // Code 2 stands for a wrong command line and code 1 for a file that is missing or can't be read.
  // The argument cases name a readable file, so the argument alone makes them fail.
  const std::vector<Case> Cases{
      {{}, 2, "Usage: call_extract FILE"},
      {{Text, QStringLiteral("--today")}, 2, "--today needs a value."},
      {{Text, QStringLiteral("--today"), QStringLiteral("1 March 2025")}, 2, "\"1 March 2025\" is not a date"},
      {{Text, QStringLiteral("extra")}, 2, "Unexpected argument \"extra\"."},
      {{path(QStringLiteral("missing.pdf"))}, 1, "Could not find the file "},
      {{BadDocx}, 1, "Could not read the call in broken.docx: "},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(run(C.Arguments), C.Code) << C.ErrorStart;
    EXPECT_TRUE(ErrText.startsWith(QString::fromUtf8(C.ErrorStart))) << ErrText.toStdString();
    // A failed run leaves the output empty, so a program reading it never gets half a result.
    EXPECT_TRUE(OutText.isEmpty()) << C.ErrorStart;
  }
}

}  // namespace
}  // namespace qz
