/*
 * Drives the version history and compare dialogs against a proposal store in a temporary database,
 * checking both what is shown and what is stored. The history tests save versions of one proposal,
 * open the dialog, tick rows by version number and click the dialog's own buttons. A scripted
 * prompter answers and logs the questions, so answers must be queued before the click that needs
 * them. A restore goes from the dialog to a callback that writes to the store and reports through
 * restore_ended; the dialog then reloads its list, emits its signal and shows a box. The compare
 * dialog is also tested alone, on versions built in memory.
 */
#include "core/db.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "utils/text.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"
#include "core/locale_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace qz {
namespace {

// Answers every question without a person and records what was asked, in order.
class ScriptedPrompter : public Prompter {
 public:
  // One logged call. For get_text, Text holds the caption of the input field, while the text the
  // field starts with goes to PromptedLabel.
  struct Asked {
    QString Kind;
    QWidget* Parent;
    QString Title;
    QString Text;
  };
  std::vector<Asked> Log;
  // Answers for choose() (the index of the button) and get_text(), taken in order.
  std::deque<int> Choices;
  // A nullopt entry plays a cancelled input box, and so does an empty queue.
  std::deque<std::optional<QString>> Texts;
  QString PromptedLabel;
  // Runs inside information(), so a test can inspect the dialog at the moment when the box would
  // be open over it.
  std::function<void()> OnInformation;

  void information(QWidget* Parent, const QString& Title, const QString& Text) override {
    Log.push_back({QStringLiteral("information"), Parent, Title, Text});
    if (OnInformation) OnInformation();
  }
  QMessageBox::StandardButton warning(QWidget* Parent, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Log.push_back({QStringLiteral("warning"), Parent, Title, Text});
    return QMessageBox::Ok;
  }
  int choose(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title, const QString& Text,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>& Buttons) override {
    Log.push_back({QStringLiteral("question"), Parent, Title, Text});
    EXPECT_EQ(Icon, QMessageBox::Question);
    EXPECT_EQ(Buttons.size(), 2u);
    // Each queued answer is used once. An empty queue gives -1, which is neither YES nor NO.
    const int Answer = Choices.empty() ? -1 : Choices.front();
    if (!Choices.empty()) Choices.pop_front();
    return Answer;
  }
  std::optional<QString> get_text(QWidget* Parent, const QString& Title, const QString& Label,
                                  const QString& Text) override {
    Log.push_back({QStringLiteral("text"), Parent, Title, Label});
    PromptedLabel = Text;
    std::optional<QString> Answer = Texts.empty() ? std::nullopt : Texts.front();
    if (!Texts.empty()) Texts.pop_front();
    return Answer;
  }
};

// Positions in the button list passed to choose(), so the tests rely on the confirming button
// being listed first.
constexpr int YES = 0;
constexpr int NO = 1;

class VersionDialogsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    prompter::set_current(Prompts);
    Doc.Title = QStringLiteral("Clean water");
    Doc.ContentHtml = QStringLiteral("<h1>Intro</h1><p>v0</p>");
    // The id must be kept in Doc, because the snapshots, the listings and the restores below all
    // refer to the proposal by it.
    Doc.Id = Repo.save(Doc);
  }
  void TearDown() override {
    // Both settings are global and outlive the test. An error handler that captures a test's local
    // variables by reference would be left pointing at dead objects if it stayed installed.
    prompter::set_current(nullptr);
    set_unexpected_error_handler(nullptr);
  }

  // Stores a version with its own body by way of a copy, so Doc keeps the v0 text that later
  // checks compare against.
  ProposalVersion snapshot(const QString& Html, const QString& Label, const char* Trigger, bool IsManual = false,
                           bool IsPinned = false, const QString& CreatedBy = QStringLiteral("You")) {
    Proposal Copy = Doc;
    Copy.ContentHtml = Html;
    return Repo.create_version(Copy, Label, QString::fromLatin1(Trigger), CreatedBy, IsManual, IsPinned);
  }
  // Versions 1..Count, manual unless told otherwise, each with its own body.
  void fill(int Count, bool IsManual = true) {
    // Bodies are numbered from 1 on each call, so on an empty history body 4 belongs to version 4.
    // The trigger reads manual even when IsManual is false; it is the flag that makes these count
    // as automatic versions.
    for (int I = 1; I <= Count; ++I)
      snapshot(QStringLiteral("<h1>Intro</h1><p>body %1</p>").arg(I), {}, "manual", IsManual);
  }

  // The dialog as the screen opens it, its restore made by the store (the open proposal's is
  // tested with it).
  // Its restore ends at once, as a store's does; a snapshot the store cannot read is said with the
  // store's own words, as the open proposal says it.
  std::unique_ptr<VersionHistoryDialog> open_history() {
    // The callback needs a pointer to the dialog that is still being constructed, so it captures a
    // shared slot that is filled in right after construction. The callback must not run before
    // that.
    auto Shown = std::make_shared<VersionHistoryDialog*>(nullptr);
    auto D = std::make_unique<VersionHistoryDialog>(
        ProposalVersionEdits(Repo), *Repo.get_by_id(*Doc.Id), QStringLiteral("You"), nullptr,
        [this, Shown](std::int64_t VersionId) {
          // A good restore hands on the proposal with an empty Failure, a damaged snapshot hands
          // on nullopt with the store's message. Any other exception leaves the callback before
          // restore_ended is reached.
          std::optional<Proposal> Restored;
          QString Failure;
          try {
            Restored = Repo.restore_version(*Doc.Id, VersionId, QStringLiteral("You"));
          } catch (const VersionDamagedError& E) {
            Failure = E.message();
          }
          (*Shown)->restore_ended(Restored, Failure);
          return true;
        });
    *Shown = D.get();
    return D;
  }
  // Ticks the rows that carry these version numbers. It relies on versions() and
  // checkboxes_by_version_id() having the same order, and a number that is not listed is passed
  // over without a failure.
  static void check(VersionHistoryDialog& D, std::initializer_list<std::int64_t> Numbers) {
    for (std::int64_t Number : Numbers)
      for (std::size_t I = 0; I < D.versions().size(); ++I)
        if (D.versions()[I].VersionNumber == Number) D.checkboxes_by_version_id()[I].second->setChecked(true);
  }
  static std::vector<std::int64_t> numbers(const VersionHistoryDialog& D) {
    std::vector<std::int64_t> Out;
    for (const ProposalVersion& V : D.versions()) Out.push_back(V.VersionNumber);
    return Out;
  }
  // Box states in list order. A reload builds the rows afresh with nothing ticked, so the tests
  // also use this to tell whether a reload took place.
  static std::vector<bool> checked(const VersionHistoryDialog& D) {
    std::vector<bool> Out;
    for (const auto& Entry : D.checkboxes_by_version_id()) Out.push_back(Entry.second->isChecked());
    return Out;
  }
  // The title line and the detail line of each row, top to bottom.
  static std::vector<QStringList> row_texts(VersionHistoryDialog& D) {
    std::vector<QStringList> Rows;
    // Each item of this layout has to be a row widget: a spacer would give a null widget() and
    // crash the lookup of its labels.
    for (int I = 0; I < D.list_container->count(); ++I) {
      QStringList Texts;
      for (QLabel* Label : D.list_container->itemAt(I)->widget()->findChildren<QLabel*>()) Texts << Label->text();
      Rows.push_back(Texts);
    }
    return Rows;
  }
  // Runs Body once the next modal dialog is up, then closes it.
  static void on_next_modal(std::function<void(QDialog*)> Body) {
    // Must be called before the click that opens the dialog, because that click blocks in the
    // dialog's own event loop, where this timer then fires. Body is copied into the lambda since
    // this function has returned by that time.
    QTimer::singleShot(0, [Body] {
      auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(Dialog, nullptr);
      Body(Dialog);
      // Ends the modal loop so that the blocked click can return. A failed ASSERT inside Body
      // leaves only Body, so this line is still reached and the test does not hang.
      Dialog->reject();
    });
  }

  std::shared_ptr<ScriptedPrompter> Prompts = std::make_shared<ScriptedPrompter>();
  ProposalRepository Repo{path(QStringLiteral("proposals.db"))};
  Proposal Doc;
};

TEST_F(VersionDialogsTest, HistoryListsNewestFirstWithTitleAndDetailLines) {
  snapshot(QStringLiteral("<p>one two three</p>"), QStringLiteral("Draft for board review"), "manual", true, true);
  snapshot(QStringLiteral("<p>a b</p>"), {}, "auto-export");
  // With neither label nor creator given, the row falls back to the trigger as its title and to
  // "unknown" as the writer.
  snapshot(QStringLiteral("<p>a</p>"), {}, "auto-export", false, true, QString());
  auto D = open_history();
  EXPECT_EQ(D->windowTitle(), QStringLiteral("🕒 Version History & Compare"));
  EXPECT_EQ(numbers(*D), (std::vector<std::int64_t>{3, 2, 1}));
  const std::vector<QStringList> Rows = row_texts(*D);
  ASSERT_EQ(Rows.size(), 3u);
  const QString At = D->versions()[0].CreatedAt;
  EXPECT_EQ(Rows[0], (QStringList{QStringLiteral("v3 · 📌 auto-export"),
                                  version_dialogs::created_at_text(At) + QStringLiteral(" · unknown · 1 words")}));
  EXPECT_FALSE(Rows[0][1].contains(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT"))))
      << "no raw stored time: " << Rows[0][1].toStdString();
  EXPECT_EQ(Rows[1][0], QStringLiteral("v2 · auto-export"));
  EXPECT_EQ(Rows[2][0], QStringLiteral("v1 · 📌 Draft for board review"));
  EXPECT_TRUE(Rows[2][1].endsWith(QStringLiteral(" · You · 3 words"))) << Rows[2][1].toStdString();
  EXPECT_EQ(D->compare_button->text(), QStringLiteral("⇄ Compare Selected"));
  EXPECT_EQ(D->delete_button->text(), QStringLiteral("Delete"));

  // A markup character in a label is shown as typed.
  Repo.rename_version(*D->versions()[1].Id, QStringLiteral("<b>Board</b> & co"));
  // The rename went straight to the repository, so the dialog that is already open does not know
  // of it and a new one is opened.
  auto Again = open_history();
  EXPECT_EQ(row_texts(*Again)[1][0], QStringLiteral("v2 · <b>Board</b> & co"));
  for (QLabel* Label : Again->findChildren<QLabel*>()) {
    if (Label->text().startsWith(QStringLiteral("v2"))) {
      EXPECT_EQ(Label->textFormat(), Qt::PlainText);
    }
  }
}

// Runs one table of buttons twice: on an empty history, where each action has too few ticks, and
// with three ticks, which is too many for all but pinning.
TEST_F(VersionDialogsTest, EveryActionChecksHowManyVersionsAreChecked) {
  auto Empty = open_history();
  EXPECT_EQ(Empty->list_container->count(), 0);
  struct Case {
    // A pointer to member, so that the same table can be applied to both dialogs.
    QPushButton* VersionHistoryDialog::*Button;
    const char* Title;
    const char* Text;
  };
  const std::vector<Case> Cases = {
      {&VersionHistoryDialog::compare_button, "Select Two Versions", "Check exactly two versions to compare."},
      {&VersionHistoryDialog::open_button, "Select One Version", "Check exactly one version to open."},
      {&VersionHistoryDialog::restore_button, "Select One Version", "Check exactly one version to restore."},
      {&VersionHistoryDialog::rename_button, "Select One Version", "Check exactly one version to rename."},
      {&VersionHistoryDialog::pin_button, "Select a Version", "Check at least one version to pin/unpin."},
      {&VersionHistoryDialog::delete_button, "Select One Version", "Check exactly one version to delete."},
  };
  for (const Case& C : Cases) {
    // Emptied for each button, so that a log of size one proves that this click showed exactly one
    // box.
    Prompts->Log.clear();
    (Empty.get()->*C.Button)->click();
    ASSERT_EQ(Prompts->Log.size(), 1u) << C.Title;
    EXPECT_EQ(Prompts->Log[0].Kind, QStringLiteral("information"));
    EXPECT_EQ(Prompts->Log[0].Parent, Empty.get());
    EXPECT_EQ(Prompts->Log[0].Title, QString::fromLatin1(C.Title));
    EXPECT_EQ(Prompts->Log[0].Text, QString::fromLatin1(C.Text));
  }

  // Three checked: Compare and the one-version actions refuse, and the boxes stay checked.
  fill(3);
  auto D = open_history();
  check(*D, {1, 2, 3});
  for (const Case& C : Cases) {
    // Pinning accepts any number of ticks above zero, so with three it would act and not refuse.
    if (C.Button == &VersionHistoryDialog::pin_button) continue;
    Prompts->Log.clear();
    (D.get()->*C.Button)->click();
    ASSERT_EQ(Prompts->Log.size(), 1u);
    EXPECT_EQ(Prompts->Log[0].Title, QString::fromLatin1(C.Title));
  }
  // The ticks are still there, so a refusal neither reloads the list nor costs the user the
  // selection.
  EXPECT_EQ(checked(*D), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Repo.list_versions(*Doc.Id).size(), 3u);
}

TEST_F(VersionDialogsTest, CompareShowsTheOlderVersionOnTheLeftAndRestoresFromThere) {
  snapshot(QStringLiteral("<h1>Intro</h1><p>first words</p>"), QStringLiteral("First"), "manual", true);
  snapshot(QStringLiteral("<h1>Intro</h1><p>middle</p>"), {}, "auto-before-polish");
  snapshot(QStringLiteral("<h1>Intro</h1><p>newer words</p><h1>Budget</h1><p>10</p>"), {}, "auto-export");
  auto D = open_history();
  // Version 3 is ticked before version 1, yet v1 is expected on the left: the sides do not follow
  // the order of ticking.
  check(*D, {3, 1});
  int Restored = 0;
  qz::connect(D.get(), &VersionHistoryDialog::ProposalRestored, D.get(), [&] { ++Restored; }, Qt::DirectConnection);
  Prompts->Choices = {YES};
  // A failed ASSERT in the lambda ends only the lambda, and the lambda might not run at all, so
  // the test checks this flag afterwards.
  bool WasShown = false;
  on_next_modal([&](QDialog* Top) {
    auto* Compare = qobject_cast<CompareDialog*>(Top);
    ASSERT_NE(Compare, nullptr);
    WasShown = true;
    EXPECT_EQ(Compare->parent(), D.get());
    EXPECT_EQ(Compare->windowTitle(), QStringLiteral("Compare v1 ↔ v3"));
    EXPECT_TRUE(Compare->left_pane->toPlainText().contains(QStringLiteral("first")));
    EXPECT_TRUE(Compare->right_pane->toPlainText().contains(QStringLiteral("newer")));
    // Restoring the left pane's version asks over the history dialog and keeps the comparison open.
    for (QPushButton* Button : Compare->findChildren<QPushButton*>())
      if (Button->text() == QStringLiteral("Restore this ⟲")) {
        // Two buttons carry this text. The first one found belongs to the left pane, so this asks
        // for v1, and the loop stops before it would click the other.
        Button->click();
        break;
      }
    EXPECT_TRUE(Compare->isVisible());
    EXPECT_TRUE(Compare->right_pane->toPlainText().contains(QStringLiteral("newer")));
  });
  D->compare_button->click();
  ASSERT_TRUE(WasShown);
  ASSERT_EQ(Prompts->Log.size(), 2u);
  EXPECT_EQ(Prompts->Log[0].Kind, QStringLiteral("question"));
  EXPECT_EQ(Prompts->Log[0].Parent, D.get());
  EXPECT_EQ(Prompts->Log[0].Title, QStringLiteral("Restore Version"));
  EXPECT_EQ(Prompts->Log[1].Title, QStringLiteral("Restored"));
  ASSERT_EQ(Restored, 1);
  // Three versions become five: v4 is the safety snapshot of the draft and v5 the restored text.
  EXPECT_EQ(numbers(*D), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(D->versions()[0].Label, QStringLiteral("Restored from v1"));
  EXPECT_EQ(Repo.get_by_id(*Doc.Id)->ContentHtml, QStringLiteral("<h1>Intro</h1><p>first words</p>"));
}

TEST_F(VersionDialogsTest, RestoreSnapshotsFirstAndHandsTheProposalBack) {
  fill(9, false);
  auto D = open_history();
  check(*D, {4});
  // Declined: nothing is written, nothing reloads.
  Prompts->Choices = {NO};
  D->restore_button->click();
  EXPECT_EQ(Repo.list_versions(*Doc.Id).size(), 9u);
  // Newest first, version 4 of nine stands at index 9 - 4 = 5. Its tick is still set because
  // declining reloads nothing.
  EXPECT_EQ(checked(*D)[5], true);

  Prompts->Log.clear();
  Prompts->Choices = {YES};
  std::vector<QString> Order;
  qz::connect(D.get(), &VersionHistoryDialog::ProposalRestored, D.get(), [&](const Proposal& P) {
    Order.push_back(QStringLiteral("signal"));
    EXPECT_EQ(P.ContentHtml, QStringLiteral("<h1>Intro</h1><p>body 4</p>"));
    EXPECT_EQ(P.Id, Doc.Id);
    EXPECT_EQ(P.Title, QStringLiteral("Clean water"));
    // The list is already reloaded when the signal arrives.
    EXPECT_EQ(D->versions().front().VersionNumber, 11);
  });
  Prompts->OnInformation = [&] { Order.push_back(QStringLiteral("box")); };
  D->restore_button->click();
  // The signal precedes the box, so listeners already have the restored proposal while the user is
  // still reading the message.
  EXPECT_EQ(Order, (std::vector<QString>{QStringLiteral("signal"), QStringLiteral("box")}));
  ASSERT_EQ(Prompts->Log.size(), 2u);
  EXPECT_EQ(Prompts->Log[0].Text,
            QStringLiteral("This is non-destructive: your current draft is snapshotted first, then this version "
                           "becomes the new current draft. Continue?"));
  EXPECT_EQ(Prompts->Log[1].Title, QStringLiteral("Restored"));
  EXPECT_EQ(Prompts->Log[1].Text, QStringLiteral("Version restored as the new current draft."));
  EXPECT_EQ(D->versions()[0].Label, QStringLiteral("Restored from v4"));
  EXPECT_EQ(D->versions()[1].Label, QStringLiteral("Before restore (safety snapshot)"));
  EXPECT_EQ(D->versions()[1].Trigger, QStringLiteral("auto-before-restore"));
  EXPECT_EQ(D->versions()[0].CreatedBy, QStringLiteral("You"));
  // After the reload there are eleven new boxes and none is ticked, so v4 does not stay selected
  // for the next action.
  EXPECT_EQ(checked(*D), std::vector<bool>(11, false));
  EXPECT_EQ(D->proposal().ContentHtml, QStringLiteral("<h1>Intro</h1><p>body 4</p>"));
}

// Seconds are cut off and not rounded: 09:05:59.123456 is shown as 09:05. Text that is not a time
// comes back unchanged, and an empty string stays empty.
TEST(VersionTimes, StoredTimesAreShownInTheUsersDateFormatToTheMinute) {
  // The expected date is taken from the locale service itself, so the test holds whatever date
  // format is configured.
  const QString Day = LocaleService::instance().format_configured_date(QDate(2025, 3, 4));
  const std::pair<QString, QString> Cases[] = {
      {QStringLiteral("2025-03-04T10:15:00"), Day + QStringLiteral(", 10:15")},
      {QStringLiteral("2025-03-04T09:05:59.123456"), Day + QStringLiteral(", 09:05")},
      {QStringLiteral("not a time"), QStringLiteral("not a time")},
      {QString(), QString()},
  };
  for (const auto& [Stored, Shown] : Cases) EXPECT_EQ(version_dialogs::created_at_text(Stored), Shown) << Stored.toStdString();
}

// The box that confirms a restore runs its own event loop, in which the rows replaced by the
// reload are not deleted yet: they must not stay drawn under the new ones.
TEST_F(VersionDialogsTest, RowsDoNotOverlapWhileTheRestoredBoxIsUp) {
  fill(3, false);
  auto D = open_history();
  D->resize(720, 480);
  D->show();
  check(*D, {2});
  Prompts->Choices = {YES};
  // The widget that holds the rows. Looking through its direct children, and not through the
  // layout, also finds old rows that have left the layout but still exist.
  QWidget* List = D->list_container->parentWidget();
  std::vector<QRect> Shown;
  bool IsLaidOut = false;
  Prompts->OnInformation = [&] {
    // As under the box: every row shown and placed, none on top of another.
    const auto Rows = [&] {
      std::vector<QRect> Out;
      for (QWidget* Row : List->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (Row->isVisibleTo(List)) Out.push_back(Row->geometry());
      return Out;
    };
    const auto Overlaps = [](const std::vector<QRect>& Rects) {
      // Compares each pair of rows once, so two rows that are not neighbours are caught as well.
      for (std::size_t I = 0; I < Rects.size(); ++I)
        for (std::size_t J = I + 1; J < Rects.size(); ++J)
          if (Rects[I].intersects(Rects[J])) return true;
      return false;
    };
    IsLaidOut = test::wait_until(
        [&] {
          Shown = Rows();
          // Old rows that were still visible would push the count above the layout's. Here three
          // versions become five after the restore, so exactly five separate rows must show.
          return Shown.size() == std::size_t(D->list_container->count()) && !Overlaps(Shown);
        },
        10000);
  };
  // The click is queued so that it runs inside the wait below. From there the restore calls
  // OnInformation, which waits in turn for the rows to settle.
  QTimer::singleShot(0, D->restore_button, [&] { D->restore_button->click(); });
  ASSERT_TRUE(test::wait_until([&] { return !Prompts->Log.empty() && Prompts->Log.back().Title == "Restored"; }, 20000));
  EXPECT_TRUE(IsLaidOut) << Shown.size() << " rows shown for " << D->list_container->count() << " versions";
}

// Each row is as tall as its two lines, whether the list holds one version or more than the
// window shows, at the dialog's first size and when the writer makes it taller: the rows stand
// one under the other from the top, the spare height below them.
TEST_F(VersionDialogsTest, EachRowIsAsTallAsItsLinesHoweverFewVersionsThereAre) {
  int Held = 0;
  for (const int Count : {1, 3, 30}) {
    // The versions stay in the store from one round to the next, so only the difference is added:
    // 1, then 2, then 27.
    fill(Count - Held);
    Held = Count;
    auto D = open_history();
    for (const QSize Size : {QSize(720, 480), QSize(900, 1000)}) {
      SCOPED_TRACE(testing::Message() << Count << " versions at " << Size.width() << "x" << Size.height());
      D->resize(Size);
      D->show();
      // The new size may take effect only after some events have been handled, and measuring
      // before that would judge the old layout.
      ASSERT_TRUE(test::wait_until([&] { return D->isVisible() && D->size() == Size; }));
      QApplication::processEvents();
      ASSERT_EQ(D->list_container->count(), Count);
      int Bottom = 0;
      for (int I = 0; I < Count; ++I) {
        QWidget* Row = D->list_container->itemAt(I)->widget();
        // A row stretched to fill spare height would be taller than its own size hint.
        EXPECT_EQ(Row->height(), Row->sizeHint().height()) << "row " << I;
        EXPECT_GE(Row->y(), Bottom) << "row " << I;
        // Carried to the next round, so that each row has to begin no higher than where the one
        // above it ends.
        Bottom = Row->geometry().bottom();
      }
      const QWidget* Last = D->list_container->itemAt(Count - 1)->widget();
      if (Count == 1) {
        // A lone row that ends in the upper half shows that the spare height lies below it and
        // that the row is not centred.
        EXPECT_LT(Last->geometry().bottom(), D->list_container->parentWidget()->height() / 2);
      }
      test::grab_for_review(*D, QStringLiteral("history_rows_"),
                            QStringLiteral("%1_versions_%2x%3").arg(Count).arg(Size.width()).arg(Size.height()));
    }
  }
}

// The restore adds v21 as the safety snapshot and v22 as the restored text. Going back to twenty
// versions drops v1 and v2, which leaves v3 as the oldest. The body of v1 is restored all the
// same, although its own row is gone.
TEST_F(VersionDialogsTest, RestoringTheOldestOfTwentyAutomaticVersionsStillCompletes) {
  fill(20, false);
  auto D = open_history();
  check(*D, {1});
  Prompts->Choices = {YES};
  D->restore_button->click();
  // Pruning removed the restored version itself and then the next oldest one.
  EXPECT_EQ(Repo.get_by_id(*Doc.Id)->ContentHtml, QStringLiteral("<h1>Intro</h1><p>body 1</p>"));
  EXPECT_EQ(D->versions().size(), 20u);
  EXPECT_EQ(D->versions().front().Label, QStringLiteral("Restored from v1"));
  EXPECT_EQ(D->versions().back().VersionNumber, 3);
}

TEST_F(VersionDialogsTest, AFailedRestoreReachesTheErrorHandlerAndChangesNothing) {
  fill(2);
  auto D = open_history();
  check(*D, {1});
  // Index 1 is v1, the ticked version. It is deleted behind the dialog's back, so the dialog still
  // lists it but the store no longer finds it. That is not a damaged snapshot, so the error passes
  // the callback's catch and ends in the handler set below.
  Repo.delete_version(*D->versions()[1].Id);
  QStringList Reported;
  set_unexpected_error_handler([&](const QString&, const QString& Text) { Reported << Text; });
  int Restored = 0;
  qz::connect(D.get(), &VersionHistoryDialog::ProposalRestored, D.get(), [&] { ++Restored; }, Qt::DirectConnection);
  Prompts->Choices = {YES};
  D->restore_button->click();
  EXPECT_EQ(Reported, QStringList{QStringLiteral("Proposal or version not found.")});
  EXPECT_EQ(Restored, 0);
  EXPECT_EQ(Prompts->Log.size(), 1u);  // the question only: no success box
  EXPECT_EQ(D->versions().size(), 2u);  // no reload
}

TEST_F(VersionDialogsTest, ADamagedSnapshotIsRefusedWithTheStoresOwnWords) {
  fill(1);
  {
    // The stored snapshot replaced by bytes that are no zlib stream.
    db::Connection Conn(Repo.DbPath);
    // There is no WHERE clause, so this overwrites every stored snapshot, here the single one. The
    // connection is gone at the end of the block, before the dialog opens.
    Conn.run(QStringLiteral("UPDATE proposal_versions SET ContentCompressed=?"), {QByteArray("not zlib")});
  }
  auto D = open_history();
  check(*D, {1});
  int Restored = 0;
  qz::connect(D.get(), &VersionHistoryDialog::ProposalRestored, D.get(), [&] { ++Restored; }, Qt::DirectConnection);
  Prompts->Choices = {YES};
  D->restore_button->click();
  // The question comes first, then a warning in the place where a good restore shows its Restored
  // box.
  ASSERT_EQ(Prompts->Log.size(), 2u);
  EXPECT_EQ(Prompts->Log[1].Kind, QStringLiteral("warning"));
  EXPECT_EQ(Prompts->Log[1].Title, QStringLiteral("Cannot Restore"));
  EXPECT_TRUE(Prompts->Log[1].Text.startsWith(QStringLiteral("Version 1 of this proposal cannot be restored")));
  EXPECT_EQ(Restored, 0);
  // Still one version, so the refused restore has not left a safety snapshot behind.
  EXPECT_EQ(Repo.list_versions(*Doc.Id).size(), 1u);
  EXPECT_EQ(Repo.get_by_id(*Doc.Id)->ContentHtml, Doc.ContentHtml);
}

TEST_F(VersionDialogsTest, RenameStoresTheStrippedLabelOrClearsIt) {
  snapshot(QStringLiteral("<p>x</p>"), QStringLiteral("Old name"), "auto-before-polish", true);
  auto D = open_history();
  check(*D, {1});
  // Plays a cancelled input box, which must leave the label alone, unlike an empty text.
  Prompts->Texts = {std::nullopt};
  D->rename_button->click();
  EXPECT_EQ(Prompts->Log.back().Title, QStringLiteral("Rename Version"));
  EXPECT_EQ(Prompts->Log.back().Text, QStringLiteral("Label:"));
  EXPECT_EQ(Prompts->PromptedLabel, QStringLiteral("Old name"));
  EXPECT_EQ(checked(*D), std::vector<bool>{true});  // cancelled: nothing reloads

  Prompts->Texts = {QStringLiteral("  Final draft \t")};
  // The stored label loses the spaces and the tab around it, and the reload clears the tick.
  D->rename_button->click();
  EXPECT_EQ(D->versions()[0].Label, QStringLiteral("Final draft"));
  EXPECT_EQ(checked(*D), std::vector<bool>{false});

  // The last rename rebuilt the list without ticks, so the version has to be chosen again.
  check(*D, {1});
  // Blank text is an answer and not a cancel: it is stripped to nothing, which clears the label,
  // and the row shows its trigger again.
  Prompts->Texts = {QStringLiteral("   ")};
  D->rename_button->click();
  EXPECT_EQ(D->versions()[0].Label, QString());
  EXPECT_EQ(row_texts(*D)[0][0], QStringLiteral("v1 · auto-before-polish"));
}

TEST_F(VersionDialogsTest, PinFlipsEachCheckedVersionOnItsOwn) {
  // v1 starts pinned and v2 does not. Ticked together they must swap, which would fail if one
  // click gave both the same state.
  snapshot(QStringLiteral("<p>a</p>"), {}, "auto-export", false, true);
  snapshot(QStringLiteral("<p>b</p>"), {}, "auto-export");
  auto D = open_history();
  check(*D, {1, 2});
  D->pin_button->click();
  // Index 1 is v1, since the list runs newest first. The ids are still valid after the reload
  // because pinning changes the row and does not replace it.
  EXPECT_FALSE(Repo.get_version(*D->versions()[1].Id)->IsPinned);
  EXPECT_TRUE(Repo.get_version(*D->versions()[0].Id)->IsPinned);
  EXPECT_EQ(row_texts(*D)[0][0], QStringLiteral("v2 · 📌 auto-export"));
  EXPECT_EQ(row_texts(*D)[1][0], QStringLiteral("v1 · auto-export"));
  EXPECT_EQ(checked(*D), (std::vector<bool>{false, false}));
}

TEST_F(VersionDialogsTest, OnlyManualVersionsCanBeDeleted) {
  // Both versions are pinned, so the pin cannot explain why one may be deleted and the other not.
  snapshot(QStringLiteral("<p>a</p>"), {}, "auto-export", false, true);
  snapshot(QStringLiteral("<p>b</p>"), QStringLiteral("Mine"), "manual", true, true);
  auto D = open_history();

  check(*D, {1});
  Prompts->Choices = {YES};
  D->delete_button->click();
  // The refusal comes only after the user has said Yes: first the question, then the warning.
  ASSERT_EQ(Prompts->Log.size(), 2u);
  EXPECT_EQ(Prompts->Log[0].Title, QStringLiteral("Delete Version"));
  EXPECT_EQ(Prompts->Log[0].Text, QStringLiteral("Delete v1 permanently?"));
  EXPECT_EQ(Prompts->Log[1].Kind, QStringLiteral("warning"));
  EXPECT_EQ(Prompts->Log[1].Title, QStringLiteral("Cannot Delete"));
  EXPECT_EQ(Prompts->Log[1].Text, QStringLiteral("Only manual versions can be deleted."));
  // v1 is at index 1 and still ticked, because a refused delete does not reload the list.
  EXPECT_EQ(checked(*D), (std::vector<bool>{false, true}));
  EXPECT_EQ(Repo.list_versions(*Doc.Id).size(), 2u);

  // A pinned manual version goes after Yes; a No keeps it.
  D->checkboxes_by_version_id()[1].second->setChecked(false);
  check(*D, {2});
  Prompts->Choices = {NO};
  D->delete_button->click();
  EXPECT_EQ(Repo.list_versions(*Doc.Id).size(), 2u);
  Prompts->Choices = {YES};
  D->delete_button->click();
  // Deleting v2 does not renumber what is left: the remaining version keeps its number 1.
  EXPECT_EQ(numbers(*D), std::vector<std::int64_t>{1});
}

TEST_F(VersionDialogsTest, OpenShowsOneVersionReadOnly) {
  snapshot(QStringLiteral("<h1>Intro</h1><p>Seen <b>as rich text</b></p>"), {}, "manual", true);
  auto D = open_history();
  check(*D, {1});
  bool WasShown = false;
  // Queued ahead of the click on Open, which does not return until the viewer is closed.
  on_next_modal([&](QDialog* Viewer) {
    WasShown = true;
    EXPECT_EQ(Viewer->windowTitle(), QStringLiteral("v1 · read-only"));
    auto* View = Viewer->findChild<QTextEdit*>();
    ASSERT_NE(View, nullptr);
    EXPECT_TRUE(View->isReadOnly());
    // The tags are rendered and not shown as text, and the heading and the paragraph stay separate
    // blocks, hence the line break.
    EXPECT_EQ(View->toPlainText(), QStringLiteral("Intro\nSeen as rich text"));
  });
  D->open_button->click();
  EXPECT_TRUE(WasShown);
  // The tick is still there, so viewing a version does not reload the list.
  EXPECT_EQ(checked(*D), std::vector<bool>{true});
}

// Builds a version in memory with just these fields set, so that the compare dialog can be tested
// without a store. Id and Number are separate, which lets a test tell which of the two the dialog
// uses.
ProposalVersion version(std::int64_t Id, std::int64_t Number, const QString& Html, const QString& Label = {},
                        const QString& Trigger = QStringLiteral("manual")) {
  ProposalVersion V;
  V.Id = Id;
  V.VersionNumber = Number;
  V.ContentHtml = Html;
  V.Label = Label;
  V.Trigger = Trigger;
  return V;
}

// Finds the summary by position: it has to be the first item of the dialog's layout and a widget
// with a layout of its own. Items that are not labels are left out, and for a spacer the cast
// simply passes the null pointer on.
QStringList summary_texts(CompareDialog& D) {
  QStringList Texts;
  QLayout* Summary = D.layout()->itemAt(0)->widget()->layout();
  for (int I = 0; I < Summary->count(); ++I)
    if (auto* Label = qobject_cast<QLabel*>(Summary->itemAt(I)->widget())) Texts << Label->text();
  return Texts;
}

TEST(CompareDialogTest, SummaryNamesEveryChangedSectionAsAChip) {
  CompareDialog D(version(7, 2, QStringLiteral("<h1>Intro</h1><p>a</p><h1>Budget</h1><p>1</p><h1>Annex</h1>")),
                  version(9, 5, QStringLiteral("<h1>Intro</h1><p>a</p><h1>Summary</h1><p>s</p><h1>Budget</h1><p>2</p>"),
                          {}, QStringLiteral("auto-before-polish")));
  EXPECT_EQ(D.windowTitle(), QStringLiteral("Compare v2 ↔ v5"));
  // Intro is equal on both sides and gets no chip. Summary exists only on the right, the body of
  // Budget goes from 1 to 2, and Annex exists only on the left. The removed section comes after
  // those of the newer version.
  EXPECT_EQ(summary_texts(D), (QStringList{QStringLiteral("<b>Changed sections:</b>"), QStringLiteral("＋ Summary added"),
                                           QStringLiteral("✎ Budget changed"), QStringLiteral("－ Annex removed")}));
  QLayout* Summary = D.layout()->itemAt(0)->widget()->layout();
  // Item 0 is the caption, so the chips start at 1. The cast is not checked, so the index must be
  // that of a label.
  const auto chip_sheet = [&](int I) { return qobject_cast<QLabel*>(Summary->itemAt(I)->widget())->styleSheet(); };
  EXPECT_TRUE(chip_sheet(1).contains(theme::COLORS().at(QStringLiteral("success_soft"))));
  EXPECT_TRUE(chip_sheet(2).contains(theme::COLORS().at(QStringLiteral("accent_soft"))));
  EXPECT_TRUE(chip_sheet(3).contains(theme::COLORS().at(QStringLiteral("danger_soft"))));

  QStringList Headers;
  for (QLabel* Label : D.findChildren<QLabel*>())
    if (Label->text().startsWith(QStringLiteral("<b>v"))) Headers << Label->text();
  EXPECT_EQ(Headers, (QStringList{QStringLiteral("<b>v2</b> · manual · read-only"),
                                  QStringLiteral("<b>v5</b> · auto-before-polish · read-only")}));
  QStringList Footer;
  for (QLabel* Label : D.findChildren<QLabel*>())
    if (Label->text().startsWith(QStringLiteral("⇄"))) Footer << Label->text();
  EXPECT_EQ(Footer, QStringList{QStringLiteral("⇄ Comparing v2 ↔ v5 · scroll synchronized")});

  std::vector<qint64> Requested;
  qz::connect(&D, &CompareDialog::RestoreRequested, &D, [&](qint64 Id) { Requested.push_back(Id); }, Qt::DirectConnection);
  std::vector<QPushButton*> Buttons;
  for (QPushButton* Button : D.findChildren<QPushButton*>())
    if (Button->text() == QStringLiteral("Restore this ⟲")) Buttons.push_back(Button);
  ASSERT_EQ(Buttons.size(), 2u);
  Buttons[0]->click();
  Buttons[1]->click();
  Buttons[0]->click();
  // The signal carries the version's Id, 7 or 9, and not its number, 2 or 5. The third entry shows
  // that a button still works after it has been used.
  EXPECT_EQ(Requested, (std::vector<qint64>{7, 9, 7}));
}

TEST(CompareDialogTest, SameSectionsShowNoChangesButThePanesStillMarkWords) {
  CompareDialog Same(version(1, 1, QStringLiteral("<h1>Plan</h1><p>a b</p>")),
                     version(2, 2, QStringLiteral("<h1>Plan</h1><p>a b</p>")));
  EXPECT_EQ(summary_texts(Same),
            (QStringList{QStringLiteral("<b>Changed sections:</b>"), QStringLiteral("no section-level changes")}));
  EXPECT_FALSE(Same.right_pane->toHtml().contains(QStringLiteral("underline")));
  // The panes hold the words as one text joined by spaces, so a heading and its paragraph do not
  // stand on separate lines here.
  EXPECT_EQ(Same.left_pane->toPlainText(), QStringLiteral("Plan a b"));

  // A change above the first heading is no section change, but it is marked in the panes; a
  // picture is one word, the object-replacement character.
  CompareDialog Above(version(1, 1, QStringLiteral("<p>old title</p><h1>Plan</h1><p>a</p>")),
                      version(2, 2, QStringLiteral("<p>new title <img src=\"x.png\"></p><h1>Plan</h1><p>a</p>")));
  EXPECT_EQ(summary_texts(Above)[1], QStringLiteral("no section-level changes"));
  // Words missing from the newer version are struck through on the left; added words are
  // underlined on the right.
  EXPECT_TRUE(Above.left_pane->toHtml().contains(QStringLiteral("line-through")));
  EXPECT_TRUE(Above.right_pane->toPlainText().contains(QChar(0xFFFC)));
}

// The panes share the scroll value itself and not the proportion: with the right one at 10 the
// left one is at 10 too, although their ranges differ greatly.
TEST(CompareDialogTest, PanesScrollTogetherByValueWithinEachOnesRange) {
  QStringList Long;
  QStringList Short;
  for (int I = 0; I < 600; ++I) Long << QStringLiteral("<p>line %1 of the longer version</p>").arg(I);
  for (int I = 0; I < 150; ++I) Short << QStringLiteral("<p>line %1 of the longer version</p>").arg(I);
  CompareDialog D(version(1, 1, Short.join(QString())), version(2, 2, Long.join(QString())));
  D.resize(820, 560);
  D.show();
  QScrollBar* Left = D.left_pane->verticalScrollBar();
  QScrollBar* Right = D.right_pane->verticalScrollBar();
  ASSERT_GT(Left->maximum(), 0);
  // The longer pane must reach more than 100 beyond the shorter one. Otherwise the jump to
  // Left->maximum() + 100 below would itself be cut short and prove nothing.
  ASSERT_GT(Right->maximum(), Left->maximum() + 100);

  Right->setValue(Left->maximum() / 2);
  EXPECT_EQ(Left->value(), Left->maximum() / 2);
  // Beyond the shorter pane's end: it stays at its end, and the longer one is not pulled back.
  Right->setValue(Left->maximum() + 100);
  EXPECT_EQ(Left->value(), Left->maximum());
  // Stopping the left bar at its maximum changes its value too. If that were passed back, the
  // right bar would drop by 100.
  EXPECT_EQ(Right->value(), Left->maximum() + 100);
  Right->setValue(10);
  EXPECT_EQ(Left->value(), 10);
  // The link works in the other direction as well.
  Left->setValue(20);
  EXPECT_EQ(Right->value(), 20);
  D.close();
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// A file that fails to open is named in the failure, but the caller still goes on with an empty
// string.
QString corpus_html(const char* Name) {
  QFile File(qz::test::corpus_path(QStringLiteral("html/") + QString::fromLatin1(Name)));
  EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Name;
  return QString::fromUtf8(File.readAll());
}

TEST(CompareDialogTest, AGrantNoticeAgainstItselfWithATableAdded) {
  const QString Notice = corpus_html("hhs-nofo_step_one.html");
  const QString Extended = Notice + corpus_html("hhs-nofo_table.html");
  const version_dialogs::SectionBodyMap Sections = version_dialogs::section_body_map(Notice);
  // Stops the test here if no section was found, because back() on an empty container is
  // undefined.
  ASSERT_FALSE(Sections.empty());
  CompareDialog D(version(1, 3, Notice), version(2, 4, Extended));
  // The added table opens no section of its own, so it counts towards the last section of the
  // notice, and that is the only chip.
  EXPECT_EQ(summary_texts(D), (QStringList{QStringLiteral("<b>Changed sections:</b>"),
                                           QStringLiteral("✎ ") + Sections.back().first + QStringLiteral(" changed")}));
  // The left pane marks nothing; the right pane underlines the table's words and nothing else.
  EXPECT_FALSE(D.left_pane->toHtml().contains(QStringLiteral("line-through")));
  // A count of one means that the added words form a single underlined run, and that no word of
  // the notice itself is marked.
  EXPECT_EQ(D.right_pane->toHtml().count(QStringLiteral("underline")), 1);
  // The pane joins its words with single spaces, so the table's own text has to be collapsed in
  // the same way before the two endings can be compared.
  EXPECT_TRUE(D.right_pane->toPlainText().endsWith(
      text::collapse(version_dialogs::build_document(corpus_html("hhs-nofo_table.html"))->toPlainText())));
}

}  // namespace
}  // namespace qz
