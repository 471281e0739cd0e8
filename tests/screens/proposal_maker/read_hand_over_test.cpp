// A document read on a worker goes into the editor a turn after the one it comes in: the window
// reads its input between the copy out and the copy in, the editor still held, and a reading
// ended or completed in between does what it does at any other step.
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/read_hand_over.h"
#include "services/document/anchor_keys.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "support/proposal_shapes.h"
#include "widgets/event_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTextDocument>
#include <QThread>

#include <memory>
#include <optional>

namespace qz {
namespace {

// Some headings over prose, read apart as an opening reads a stored text.
QString read_html() {
  QString Html;
  for (int S = 0; S < 40; ++S) {
    Html += QStringLiteral("<h1>Part %1</h1>").arg(S + 1);
    for (int P = 0; P < 4; ++P) Html += shapes::paragraph_html(S * 4 + P, 40);
  }
  return Html;
}

QString plain_text_of(const QString& Html) {
  QTextDocument Document;
  Document.setHtml(Html);
  return Document.toPlainText();
}

// The steps of a reading of Html on a worker into Editor, with nothing done once it is in.
ReadHandOver::Steps reading_of(ProposalEditor& Editor, const QString& Html) {
  ReadHandOver::Steps Steps;
  Steps.Context = QStringLiteral("a read document");
  Steps.Editor = &Editor;
  Steps.Work = [Html, Settings = anchor_keys::reading_settings(*Editor.document()), Receiver = Editor.thread()] {
    auto Done = std::make_shared<ReadHandOver::Read>();
    Done->Document = std::shared_ptr<QTextDocument>(anchor_keys::read_keyed(Html, Settings, Receiver));
    return Done;
  };
  return Steps;
}

// What the window does in the turn between the worker's document coming and going in.
enum class Between { NOTHING, END, COMPLETE };

TEST(ReadHandOverTest, TheDocumentGoesInATurnAfterItCameTheEditorHeldBetween) {
  struct Case {
    const char* Label;
    Between Then;
  };
  const QString Html = read_html();
  for (const Case& C : {Case{"left to its turn", Between::NOTHING}, Case{"ended", Between::END},
                        Case{"completed at once", Between::COMPLETE}}) {
    SCOPED_TRACE(C.Label);
    QObject Owner;
    ProposalEditor Editor;
    Editor.setPlainText(QStringLiteral("What was shown before."));
    ReadHandOver Reading(Owner);
    int LaidOut = 0;
    int Ended = 0;
    QPointer<QThread> Worker = Reading.start([&] {
      ReadHandOver::Steps Steps = reading_of(Editor, Html);
      Steps.LaidOut = [&LaidOut] { ++LaidOut; };
      Steps.Ended = [&Ended] { ++Ended; };
      return Steps;
    });
    ASSERT_FALSE(Worker.isNull());
    EXPECT_TRUE(Editor.is_write_locked());
    // The worker's document handed over, and only that: its report is the one event posted.
    ASSERT_TRUE(Worker->wait(test::GENEROUS_WAIT_MS));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(Reading.is_active());
    EXPECT_FALSE(Reading.is_in_editor());
    EXPECT_EQ(Editor.toPlainText(), QStringLiteral("What was shown before."));
    EXPECT_TRUE(Editor.is_write_locked());
    switch (C.Then) {
      case Between::NOTHING:
        ASSERT_TRUE(test::wait_until([&] { return LaidOut > 0; }));
        EXPECT_EQ(Editor.toPlainText(), plain_text_of(Html));
        // Laid out, the reading lasts until its owner ends it; the lock with it.
        EXPECT_TRUE(Editor.is_write_locked());
        Reading.end();
        break;
      case Between::END:
        Reading.end();
        // Nothing of it comes in later.
        test::spin(50);
        EXPECT_EQ(Editor.toPlainText(), QStringLiteral("What was shown before."));
        EXPECT_EQ(LaidOut, 0);
        break;
      case Between::COMPLETE:
        Reading.complete_at_once();
        EXPECT_EQ(LaidOut, 1);
        EXPECT_EQ(Editor.toPlainText(), plain_text_of(Html));
        Reading.end();
        test::spin(50);
        EXPECT_EQ(LaidOut, 1);
        break;
    }
    EXPECT_FALSE(Reading.is_active());
    EXPECT_EQ(Ended, 1);
    EXPECT_FALSE(Editor.is_write_locked());
  }
}

// What follows the layout (the pages read, the reading's own next steps) runs on a turn after the
// one that laid out the last share: the window reads its input between the two.
TEST(ReadHandOverTest, WhatFollowsTheLayoutRunsOnATurnAfterTheLastShare) {
  QString Html;
  for (int Copy = 0; Copy < 6; ++Copy) Html += read_html();
  QObject Owner;
  ProposalEditor Editor;
  ReadHandOver Reading(Owner);
  // Set by an event posted as the last share is laid out, which the next turn delivers.
  bool IsTurnAfter = false;
  bool IsPosted = false;
  std::optional<bool> IsLaidOutOnATurnAfter;
  QObject Watch;
  qz::connect(&Editor, &ProposalEditor::LayoutInTurnsEnded, &Watch, [&] {
    if (IsPosted) return;
    IsPosted = true;
    QMetaObject::invokeMethod(
        &Watch, [&IsTurnAfter] { guarded(QStringLiteral("the turn after"), [&IsTurnAfter] { IsTurnAfter = true; }); },
        Qt::QueuedConnection);
  });
  Reading.start([&] {
    ReadHandOver::Steps Steps = reading_of(Editor, Html);
    Steps.LaidOut = [&] { IsLaidOutOnATurnAfter = IsPosted && IsTurnAfter; };
    return Steps;
  });
  ASSERT_TRUE(test::wait_until([&] { return IsLaidOutOnATurnAfter.has_value(); }, test::GENEROUS_WAIT_MS));
  EXPECT_TRUE(*IsLaidOutOnATurnAfter);
  EXPECT_EQ(Editor.toPlainText(), plain_text_of(Html));
  EXPECT_TRUE(Editor.is_write_locked());
  Reading.end();
  EXPECT_FALSE(Editor.is_write_locked());
}

TEST(ReadHandOverTest, AnOwnerGoneRightAfterTheCopyWentInLeavesTheTextAsItIs) {
  // The copy taken out is freed on a turn after the one that put it in: an owner that goes in
  // between takes that turn with it, and the editor keeps the text.
  const QString Html = read_html();
  ProposalEditor Editor;
  {
    QObject Owner;
    ReadHandOver Reading(Owner);
    QPointer<QThread> Worker = Reading.start([&] { return reading_of(Editor, Html); });
    ASSERT_FALSE(Worker.isNull());
    ASSERT_TRUE(Worker->wait(test::GENEROUS_WAIT_MS));
    ASSERT_TRUE(test::wait_until([&] { return Reading.is_in_editor(); }));
    Reading.end();
  }
  test::spin(50);
  EXPECT_EQ(Editor.toPlainText(), plain_text_of(Html));
  EXPECT_FALSE(Editor.is_write_locked());
}

}  // namespace
}  // namespace qz
