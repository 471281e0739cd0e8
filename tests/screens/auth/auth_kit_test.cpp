/*
 * Tests the shared pieces of the sign-in screens: password grading, country dialling codes,
 * background calls, the page column and the recovery code dialog. The pure functions are driven by
 * tables of inputs and expected results. The background and layout tests have to let events run
 * before they look at the outcome. The dialog tests use a fixture whose Prompts object supplies
 * answers and a save path and records what was asked, so no real message box or file chooser is
 * needed.
 */
#include "screens/auth/country_data.h"
#include "screens/auth/recovery_code_dialog.h"
#include "screens/auth/widgets_common.h"

#include "screens/auth/auth_screens_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace qz {
namespace {

using namespace auth_widgets;

// Fewer than eight characters, no ASCII letter or no digit gives 0. Otherwise the score starts at
// 1, gains one at twelve characters and one for mixed case or a character outside ASCII letters
// and digits. So abcdeF123456 gets 1 + 1 + 1 = 3, the highest grade listed.
TEST(PasswordStrengthTest, Grades) {
  const struct {
    const char* Password;
    int Score;
  } Cases[] = {
      {"", 0},
      {"abc1234", 0},            // seven characters
      {"abcdefgh", 0},           // no digit
      {"12345678", 0},           // no letter
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e911", 0},  // accented letters are no letters
      {"abcd1234", 1},
      {"abcD1234", 2},           // both cases
      {"abc 1234", 2},           // a blank
      {"abc\u00e91234", 2},      // an accented letter beside an ASCII one
      {"abcdef123456", 2},       // the length point
      {"abcdeF123456", 3},
      {"abcdE!123456", 3},       // symbol and both cases still add one
      {"abcdefg\u0663", 2},      // an Arabic-Indic digit is a digit, and not 0-9
  };
  // Decoding as UTF-8 matters for the length rule: an accented e is two bytes but must count as
  // one character.
  for (const auto& Case : Cases)
    EXPECT_EQ(password_strength(QString::fromUtf8(Case.Password)), Case.Score) << Case.Password;
}

// Lookup ignores case and outer blanks but not a doubled inner blank. Abbreviations and unknown
// names give an empty code, as does Other.
TEST(CountryDataTest, NamesAndDiallingCodes) {
  const QStringList Names = country_data::country_names();
  ASSERT_EQ(Names.size(), 49);
  EXPECT_EQ(Names.mid(0, 3), (QStringList{"India", "United States", "United Kingdom"}));
  EXPECT_EQ(Names.last(), QStringLiteral("Other"));
  const struct {
    const char* Name;
    const char* Code;
  } Cases[] = {
      {"India", "+91"}, {"INDIA", "+91"}, {"  india \t", "+91"}, {"Canada", "+1"}, {"United States", "+1"},
      {"united arab emirates", "+971"}, {"Other", ""}, {"", ""}, {"Atlantis", ""}, {"US", ""},
      {"United  States", ""},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(country_data::dial_code_for(QString::fromUtf8(Case.Name)), QString::fromUtf8(Case.Code)) << Case.Name;
}


TEST(RunInBackgroundTest, DeliversAfterReturnAndNoneForAThrow) {
  QObject Parent;
  std::vector<std::optional<int>> Results;
  run_in_background<int>(&Parent, [] { return 7; }, [&](std::optional<int> R) { Results.push_back(R); });
  EXPECT_TRUE(Results.empty());  // never inside the call
  run_in_background<int>(&Parent, []() -> int { throw std::runtime_error("boom"); },
                         [&](std::optional<int> R) { Results.push_back(R); });
  // Waiting for the running calls to reach zero as well keeps the parent and the result list alive
  // until both calls are over.
  ASSERT_TRUE(test::AuthScreensTest::wait_until([&] { return Results.size() == 2 && running_calls() == 0; }));
  // The two calls may finish in either order, so the results are searched rather than indexed. The
  // throw arrives as an empty optional.
  EXPECT_NE(std::find(Results.begin(), Results.end(), std::optional<int>(7)), Results.end());
  EXPECT_NE(std::find(Results.begin(), Results.end(), std::optional<int>()), Results.end());
}

TEST(RunInBackgroundTest, AParentGoneMidCallDestroysNoThreadAndGetsNothing) {
  // The flag and the delivery marker are declared outside the inner block because the worker
  // outlives the parent.
  std::atomic<bool> Release{false};
  bool IsDelivered = false;
  BackgroundCall Call;
  {
    QObject Parent;
    // The work spins until released, so the parent is certain to be destroyed while the call is
    // still running.
    Call = run_in_background<int>(
        &Parent,
        [&Release] {
          while (!Release) QThread::msleep(1);
          return 1;
        },
        [&](std::optional<int>) { IsDelivered = true; });
  }
  Release = true;
  ASSERT_TRUE(wait_for_running_calls(5000));
  // Deferred deletions are not carried out by ordinary event processing outside an event loop, so
  // they are sent explicitly before the thread pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(IsDelivered);
  EXPECT_TRUE(Call.Thread.isNull());  // deleted once finished
}

TEST(AuthPageTest, ColumnFillsUpToItsCapAndStaysCentred) {
  // The narrow window leaves less than the 400 pixel cap, so the column fills it. In the wide one
  // the column is capped and starts at (900 - 400) / 2 = 250, whatever the margin.
  for (const int Width : {300, 900}) {
    QWidget Owner;
    QVBoxLayout* Column = build_auth_page(&Owner, QStringLiteral("Canvas"), 400);
    Column->addWidget(new QLabel(QStringLiteral("x")));
    Owner.resize(Width, 600);
    Owner.show();
    // The layout has to be applied before the geometry below means anything.
    QApplication::processEvents();
    QWidget* Content = Column->parentWidget();
    const int Free = Width - 2 * PAGE_MARGIN_PX;
    EXPECT_EQ(Content->width(), std::min(400, Free)) << Width;
    EXPECT_NEAR(Content->x(), PAGE_MARGIN_PX + (Free - Content->width()) / 2, 1) << Width;
  }
}

// Outer blanks are dropped, then the code is cut into fours, three groups to a row. Ten letters
// give groups of 4, 4 and 2; twenty-eight give seven groups, the last alone on a third row.
TEST(RecoveryCodeTest, Grouping) {
  using namespace recovery_code_dialog;
  const struct {
    const char* Code;
    const char* Line;
    const char* Rows;
  } Cases[] = {
      {"ABCDEFGHJKLMNPQRSTUVWXYZ", "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ", "ABCD-EFGH-JKLM\nNPQR-STUV-WXYZ"},
      {"  ABCDEFGHJK ", "ABCD-EFGH-JK", "ABCD-EFGH-JK"},
      {"", "", ""},
      {"AAAABBBBCCCCDDDDEEEEFFFFGGGG", "AAAA-BBBB-CCCC-DDDD-EEEE-FFFF-GGGG", "AAAA-BBBB-CCCC\nDDDD-EEEE-FFFF\nGGGG"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(group_recovery_code(QString::fromUtf8(Case.Code)), QString::fromUtf8(Case.Line));
    EXPECT_EQ(recovery_code_rows(QString::fromUtf8(Case.Code)), QString::fromUtf8(Case.Rows));
  }
  // Grouping must be reversible, so that a code typed back with its dashes matches the original.
  EXPECT_EQ(auth_service::normalize_recovery_code(group_recovery_code(QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ"))),
            QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ"));
}

class RecoveryCodeDialogTest : public test::AuthScreensTest {
 protected:
  static constexpr const char* CODE = "ABCDEFGHJKLMNPQRSTUVWXYZ";
};

// Closing before the code was copied or saved asks first. With no answer queued the dialog stays
// open; answer 1 lets it close.
TEST_F(RecoveryCodeDialogTest, LeavingUnkeptAsksUntilConfirmed) {
  RecoveryCodeDialog Dialog(QString::fromLatin1(CODE));
  Dialog.show();
  Dialog.reject();  // "Go back" (the escape button) keeps it open
  EXPECT_TRUE(Dialog.isVisible());
  ASSERT_EQ(Prompts->Asked.size(), 1u);
  EXPECT_EQ(Prompts->Asked[0].Text, QStringLiteral("Continue without saving your recovery code?"));
  Prompts->Answers = {1};  // "Continue without saving"
  Dialog.reject();
  EXPECT_EQ(Dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(Dialog.isVisible());
}

TEST_F(RecoveryCodeDialogTest, CopyKeepsTheCodeAndTheLabelReturns) {
  RecoveryCodeDialog Dialog(QString::fromLatin1(CODE));
  Dialog.show();
  Dialog.copy_button()->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ"));
  EXPECT_EQ(Dialog.copy_button()->text(), QStringLiteral("Copied \u2713"));
  EXPECT_TRUE(Dialog.copy_reset_timer()->isActive());
  // Raising the timeout by hand runs the label reset without waiting for the interval.
  QMetaObject::invokeMethod(Dialog.copy_reset_timer(), "timeout");
  EXPECT_EQ(Dialog.copy_button()->text(), QStringLiteral("Copy"));
  Dialog.reject();  // kept: no question
  EXPECT_TRUE(Prompts->Asked.empty());
  EXPECT_FALSE(Dialog.isVisible());
  EXPECT_FALSE(Dialog.copy_reset_timer()->isActive());
}

TEST_F(RecoveryCodeDialogTest, SavesAnOwnerOnlyFileAndReportsAFailedWrite) {
  RecoveryCodeDialog Dialog(QString::fromLatin1(CODE));
  // The parent folders do not exist, so the write fails; the code must then not count as kept.
  Prompts->SavePath = path(QStringLiteral("missing/folder/code.txt"));
  Dialog.save_button()->click();
  ASSERT_EQ(Prompts->Asked.size(), 1u);
  EXPECT_EQ(Prompts->Asked[0].Title, QStringLiteral("Couldn't save the file"));
  EXPECT_FALSE(Dialog.is_code_kept());

  Prompts->SavePath = path(QStringLiteral("Quillora-recovery-code.txt"));
  Dialog.save_button()->click();
  EXPECT_TRUE(Dialog.is_code_kept());
  EXPECT_EQ(Dialog.result_label()->text(), QStringLiteral("Saved to ") + Prompts->SavePath);
  QFile File(Prompts->SavePath);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_EQ(File.readAll(), QByteArray("Quillora recovery code\nKeep this somewhere safe \xE2\x80\x94 it is the only way "
                                       "back into your data if you forget your password and have no internet.\n\n"
                                       "ABCD-EFGH-JKLM-NPQR-STUV-WXYZ\n"));
  // No read or write permission may be left for the group or for others.
  EXPECT_EQ(File.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                  QFileDevice::WriteOther),
            QFileDevice::Permissions());
  // This is the suggestion offered at the first save: the default file name in the home folder.
  EXPECT_EQ(Prompts->SaveDirectories.value(0), QDir(QDir::homePath()).filePath(QStringLiteral("Quillora-recovery-code.txt")));
}

}  // namespace
}  // namespace qz
