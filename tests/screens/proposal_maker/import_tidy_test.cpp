#include <gtest/gtest.h>

#include <QTimer>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "core/ai_model_manager.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/import_flow_probe.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/imported_proposal.h"
#include "screens/proposal_maker/import/overlay.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "services/ai/text_provider.h"
#include "services/document/body_typography.h"
#include "services/import/writing/flow.h"
#include "services/import/plan/section_map.h"
#include "support/model_server_stand_in.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/yes_prompter.h"
#include "support/open_proposal_given.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;

PlanItem item(const QString& Id, const QString& Heading, std::optional<QString> OrgKey = std::nullopt,
              const QString& Marker = QStringLiteral("FILLED")) {
  PlanItem Item;
  Item.SourceId = Id;
  Item.Heading = Heading;
  Item.Action = QStringLiteral("FILL_AI");
  Item.OrgKey = std::move(OrgKey);
  Item.Marker = Marker;
  return Item;
}

QString heading(const QString& Id, const QString& Text, bool IsNewPage = false) {
  return QStringLiteral("<h1%1><a name=\"qz-sec-%2\"></a>%3</h1>")
      .arg(IsNewPage ? QStringLiteral(" style=\"page-break-before:always\"") : QString(), Id, Text);
}

QString toc_row(const QString& Id, const QString& Number) {
  return QStringLiteral("<tr><td><a name=\"qz-toc-%1\">Entry %1</a></td><td>%2</td></tr>").arg(Id, Number);
}

// The text of the Contents cell in the last column of the row anchored for Id.
QString number_beside(const QTextDocument& Document, const QString& Id) {
  const QTextBlock Row = import_flow::anchor_map(Document).value(QStringLiteral("qz-toc-") + Id);
  if (!Row.isValid()) return QStringLiteral("<no row>");
  const QTextCursor At(Row);
  const QTextTable* Table = At.currentTable();
  if (Table == nullptr) return QStringLiteral("<no table>");
  const QTextTableCell Cell = Table->cellAt(Table->cellAt(At).row(), Table->columns() - 1);
  QTextCursor Text = Cell.firstCursorPosition();
  Text.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return Text.selectedText();
}

class ImportTidyTest : public test::ImportedScreenTest {
 protected:
  void SetUp() override {
    ImportedScreenTest::SetUp();
    prompter::set_current(std::make_shared<test::YesPrompter>());
  }
  void TearDown() override {
    ImportedScreenTest::TearDown();
    prompter::set_current(nullptr);
  }
  ZozozuviVazazScreen& open(const QString& Html, std::vector<PlanItem> Items = {}) {
    Screen.reset();
    Screen = std::make_unique<ZozozuviVazazScreen>(test::open_proposal_with(std::nullopt, Clock.reading()));
    ImportPlan Plan;
    Plan.Items = std::move(Items);
    Id = test::open_imported(*Screen, Proposals, Html, Plan);
    return *Screen;
  }
  QTextDocument& document() { return *probe(*Screen).editor()->document(); }
  // The clock of the screen's saved times: the system's until a test sets it.
  test::TestClock Clock;
};

const QString WRITTEN = QStringLiteral(
    "Our village water committees repair every hand pump within two days and keep a "
    "record of each repair.");

// A section heading followed by its one empty slot.
QString written_section(const QString& Id, const QString& Text) {
  return heading(Id, Text) + QStringLiteral("<p><a name=\"qz-slot-%1-0\">\u200B</a></p>").arg(Id);
}

// The shared model manager made ready against a stand-in of the model server, which answers the
// sections' chats with WRITTEN: the import writes the sections that wait for the model as soon as
// their proposal opens, as it does once the model is ready.
class ImportTidyWritingTest : public ImportTidyTest {
 protected:
  void SetUp() override {
    ImportTidyTest::SetUp();
    Server.embed({test::ModelServerStandIn::status(500)});
    test::use_model_server(Server, 3, AiModelManager::instance());
    ASSERT_EQ(AiModelManager::instance()->ensure_ready(), AiModelState::READY);
  }
  void TearDown() override {
    ImportTidyTest::TearDown();
    // The shared manager goes back to the state of a machine without the model server.
    Ollama.uninstall();
    AiModelManager::instance()->ensure_ready();
    test::forget_model_server();
  }
  // Opens Html with Items, each waiting for the model with its one slot, on a screen that writes
  // with the model and saves at Now.
  ZozozuviVazazScreen& open_waiting(const QString& Html, std::vector<PlanItem> Items, QDateTime Now) {
    Screen.reset();
    // The clock is in place for every save.
    Screen = std::make_unique<ZozozuviVazazScreen>(test::open_proposal_with(std::nullopt, [Now] { return Now; }));
    Screen->resize(1300, 900);
    Screen->ai_writing().set_provider_source(
        [] { return std::make_shared<QwenTextProvider>(QString::fromLatin1(ai_model_manager::MODEL_TAG_LARGE)); });
    ImportPlan Plan;
    import_flow::SlotLists Slots;
    for (PlanItem& Item : Items) {
      Item.Marker = QStringLiteral("EMPTY");
      Item.Reason = QString::fromUtf8(pms::WAITING_FOR_MODEL_REASON);
      Slots.emplace_back(Item.SourceId, test::one_slot(qPrintable(Item.SourceId)));
    }
    Plan.Items = std::move(Items);
    import_flow::store_plan_extras(Plan, std::nullopt, std::nullopt, Slots);
    Id = test::open_imported(*Screen, Proposals, Html, Plan);
    return *Screen;
  }
  // Waits until no section waits any more and the import has finished its checks.
  bool writing_ended() const {
    return test::wait_until(
        [&] {
          const auto* Overlay = test::import_progress_layer(*Screen);
          return Screen->import_workflow().waiting_import_sections().isEmpty() &&
                 (Overlay == nullptr || Overlay->phase() == QLatin1String(ImportProgressOverlay::PHASE_IDLE));
        },
        60000);
  }

  test::OllamaStandIn Ollama;
  test::ModelServerStandIn Server;
};

TEST_F(ImportTidyTest, ContentsNumbersFollowThePagesAfterTheCover) {
  // Page 1 the cover, page 2 the Contents, a on page 3, b on page 4.
  const QString Contents = QStringLiteral("<p>Cover of the proposal</p><table style=\"page-break-before:always\">") +
                           toc_row("a", "9") + toc_row("b", "3\u200B ") + toc_row("gone", "7") +
                           QStringLiteral("</table><table><tr><td><a name=\"qz-toc-c\">Entry c</a></td></tr></table>");
  auto& S = open(Contents + heading("a", "A", true) + QStringLiteral("<p>Body a</p>") + heading("b", "B", true) +
                 QStringLiteral("<p>Body b</p>") + heading("c", "C"));
  ASSERT_EQ(probe(S).editor()->cover_page_count(), 1);
  EXPECT_EQ(S.import_workflow().refresh_import_contents(), 1);
  EXPECT_EQ(number_beside(document(), "a"), QStringLiteral("2"));
  EXPECT_EQ(number_beside(document(), "b"), QStringLiteral("3\u200B "));  // right already: left alone
  EXPECT_EQ(number_beside(document(), "gone"), QStringLiteral("7"));      // its heading was deleted
  EXPECT_EQ(number_beside(document(), "c"), QStringLiteral("Entry c"));   // a single column takes no number
  const int Revision = document().revision();
  EXPECT_EQ(S.import_workflow().refresh_import_contents(), 0);
  EXPECT_EQ(document().revision(), Revision);
  // Two wrong numbers are put right in one undo step.
  for (const QString& Number : {QStringLiteral("3\u200B "), QStringLiteral("2")}) {
    QTextCursor Wrong = document().find(Number);
    ASSERT_FALSE(Wrong.isNull());
    Wrong.insertText(QStringLiteral("5"));
  }
  document().clearUndoRedoStacks();
  EXPECT_EQ(S.import_workflow().refresh_import_contents(), 2);
  EXPECT_EQ(number_beside(document(), "a") + number_beside(document(), "b"), QStringLiteral("23"));
  document().undo();
  EXPECT_EQ(number_beside(document(), "a") + number_beside(document(), "b"), QStringLiteral("55"));
  EXPECT_FALSE(document().isUndoAvailable());
}

TEST_F(ImportTidyTest, ContentsNumbersOnACoverPageAndWithoutAnyContents) {
  struct Case {
    const char* Name;
    QString Html;
    int Changed;
    QString NumberOfA;
  };
  const Case Cases[] = {
      {"a section starting on the cover page",
       heading("a", "A") + QStringLiteral("<p>Cover words</p><p style=\"page-break-before:always\">Contents</p><table>") +
           toc_row("a", "0") + QStringLiteral("</table>"),
       1, "1"},
      {"no Contents anchor", heading("a", "A") + QStringLiteral("<p>Body</p>"), 0, "<no row>"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto& S = open(C.Html);
    const int Revision = document().revision();
    EXPECT_EQ(S.import_workflow().refresh_import_contents(), C.Changed);
    EXPECT_EQ(number_beside(document(), "a"), C.NumberOfA);
    if (C.Changed == 0) {
      EXPECT_EQ(document().revision(), Revision);
    }
  }
}

TEST_F(ImportTidyWritingTest, VisualsAreNamedByHeadingThenByProfileKey) {
  Server.chat({test::ModelServerStandIn::chat_reply(WRITTEN.toStdString())});
  struct Case {
    const char* Name;
    PlanItem Item;
    QString Expected;
  };
  const QString Unmatched = QString::fromLatin1(import_section_map::UNMATCHED_KEY);
  const std::vector<Case> Cases = {
      {"a known heading", item("a", "Our Team"), "Our Team"},
      {"the heading before the key", item("b", "Our Team", QStringLiteral("problem statement")), "Our Team"},
      {"an unknown heading with a known key", item("c", "Zebra crossings", QStringLiteral("problem statement")),
       "problem statement"},
      {"a cover letter, whatever its heading", item("d", "Executive Summary", QStringLiteral("cover letter")), ""},
      {"an unmatched unknown heading", item("e", "Zebra crossings", Unmatched), ""},
      {"an unknown heading without a key", item("f", "Zebra crossings"), ""},
      {"an empty key", item("g", "Zebra crossings", QString()), ""},
  };
  // Every case is a section of one imported proposal, written by the import. The name comes from
  // the plan's item; the document's headings differ, since the opening keeps no repeated heading.
  QString Html;
  std::vector<PlanItem> Items;
  for (const Case& C : Cases) {
    Html += written_section(C.Item.SourceId, QStringLiteral("Heading ") + C.Item.SourceId);
    Items.push_back(C.Item);
  }
  const QDateTime Now(QDate(2026, 3, 1), QTime(9, 0));
  auto& S = open_waiting(Html, Items, Now);
  ASSERT_TRUE(writing_ended());
  test::spin(50);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(import_flow::section_has_visuals(document(), C.Item.SourceId), !C.Expected.isEmpty());
    if (C.Expected.isEmpty()) continue;
    // The visuals are the ones planned for the expected name: every line of them is in the section.
    QTextDocument Visuals;
    Visuals.setHtml(S.open_proposal().section_visuals_html(C.Expected));
    const QStringList Lines = Visuals.toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(Lines.isEmpty());
    const auto Ranges = import_flow::section_ranges(document());
    const import_flow::SectionRange* Range = import_flow::find_entry(Ranges, C.Item.SourceId);
    ASSERT_NE(Range, nullptr);
    QStringList Blocks;
    for (int B = Range->Start; B <= Range->End; ++B) Blocks << document().findBlockByNumber(B).text();
    const QString Section = Blocks.join(QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    for (const QString& Line : Lines) EXPECT_TRUE(Section.contains(Line)) << qPrintable(Line + " / " + Section);
  }
}

TEST_F(ImportTidyTest, QueuedVisualsRunOnceForAllSectionsInQueueOrder) {
  auto& S = open(heading("a", "Our Team") + QStringLiteral("<p>Team text</p>") + heading("b", "Zebra") +
                     QStringLiteral("<p>Problem text</p>") + heading("c", "Our Team") + QStringLiteral("<p>\u200B</p>") +
                     heading("d", "Executive Summary") + QStringLiteral("<p>Letter</p>") + heading("e", "Zebra crossings") +
                     QStringLiteral("<p>Other</p>"),
                 {item("a", "Our Team"), item("b", "Zebra", QStringLiteral("problem statement")),
                  item("c", "Our Team", std::nullopt, QStringLiteral("EMPTY")),
                  item("d", "Executive Summary", QStringLiteral("cover letter")),
                  item("e", "Zebra crossings", QString::fromLatin1(import_section_map::UNMATCHED_KEY))});
  QDateTime Now(QDate(2026, 3, 1), QTime(9, 0));
  Clock.set(Now);
  for (const char* Id : {"b", "a", "b", "c", "d", "e"}) S.import_workflow().queue_import_section_visuals(Id);
  EXPECT_EQ(S.import_workflow().pending_import_visuals(), (QStringList{"b", "a", "c", "d", "e"}));
  ASSERT_TRUE(test::wait_until([&] { return S.import_workflow().pending_import_visuals().isEmpty(); }));
  std::map<QString, bool> Has;
  for (const char* Id : {"a", "b", "c", "d", "e"}) Has[Id] = import_flow::section_has_visuals(document(), Id);
  EXPECT_EQ(Has, (std::map<QString, bool>{{"a", true}, {"b", true}, {"c", false}, {"d", false}, {"e", false}}));
  EXPECT_EQ(S.open_proposal().last_saved_at(), Now);
  EXPECT_TRUE(Proposals.get_by_id(Id)->ContentHtml.contains("qz-vis-a"));
  S.resize(1300, 900);
  test::grab_for_review(S, "import_tidy_", "section_visuals");

  // Written again: the section keeps its one set and nothing is saved.
  const int Blocks = document().blockCount();
  const QDateTime Before = Now;
  Now = Now.addSecs(60);
  Clock.set(Now);
  S.import_workflow().queue_import_section_visuals("a");
  ASSERT_TRUE(test::wait_until([&] { return S.import_workflow().pending_import_visuals().isEmpty(); }));
  test::spin(20);
  EXPECT_EQ(document().blockCount(), Blocks);
  EXPECT_EQ(S.open_proposal().last_saved_at(), Before);
}

// The last section of an import's pass was written: its pictures and the pass's end are queued for
// the next turns. Another imported proposal with sections alike opened in that very turn gets
// neither: they were for the text it replaced.
TEST_F(ImportTidyTest, WhatAPassQueuedForTheTextItWroteIsNotDoneOnTheProposalOpenedNext) {
  const QString Html = heading("a", "Our Team") + QStringLiteral("<p>Team text</p>");
  auto& S = open(Html, {item("a", "Our Team")});
  Proposal Other;
  Other.Title = QStringLiteral("Other import");
  Other.ContentHtml = Html;
  ImportPlan Plan;
  Plan.Items = {item("a", "Our Team")};
  Other.ImportPlanJson = Plan.to_json();
  const std::int64_t OtherId = Proposals.save(Other);
  auto* Finish = S.import_workflow().findChild<QTimer*>(QStringLiteral("ImportFinishTimer"));
  ASSERT_NE(Finish, nullptr);

  S.import_workflow().queue_import_section_visuals("a");
  Finish->start(pms::INPUT_FIRST_MS);
  ASSERT_TRUE(S.open_saved_proposal(int(OtherId)));
  const auto AsOpened = Proposals.get_by_id(OtherId);
  ASSERT_TRUE(AsOpened);
  test::spin(100);
  EXPECT_TRUE(S.import_workflow().pending_import_visuals().isEmpty());
  EXPECT_FALSE(import_flow::section_has_visuals(document(), "a"));
  const auto Stored = Proposals.get_by_id(OtherId);
  EXPECT_EQ(Stored->ContentHtml.toStdString(), AsOpened->ContentHtml.toStdString());
  EXPECT_EQ(Stored->ImportPlanJson.toStdString(), AsOpened->ImportPlanJson.toStdString());
}

TEST_F(ImportTidyWritingTest, ASectionWrittenRefreshesContentsSavesThePlanAndAutosaves) {
  // The second section's answer comes long after the first: what follows the first section
  // written is seen before the import's end does the same.
  Server.chat({test::ModelServerStandIn::chat_reply(WRITTEN.toStdString()),
               test::ModelServerStandIn::chat_reply(WRITTEN.toStdString(), 5000),
               test::ModelServerStandIn::chat_reply(WRITTEN.toStdString())});
  const QDateTime Now(QDate(2026, 3, 1), QTime(9, 0));
  auto& S = open_waiting(QStringLiteral("<p>Cover words</p><table style=\"page-break-before:always\">") +
                             toc_row("a", "8") + QStringLiteral("</table>") + heading("a", "A", true) +
                             QStringLiteral("<p><a name=\"qz-slot-a-0\">\u200B</a></p>") + written_section("b", "B"),
                         {item("a", "A"), item("b", "B")}, Now);
  const auto written = [&](const char* SourceId) {
    return import_flow::anchor_map(document()).value(QStringLiteral("qz-slot-%1-0").arg(SourceId)).text() == WRITTEN;
  };
  ASSERT_TRUE(test::wait_until([&] { return written("a") || written("b"); }, 30000));
  ASSERT_FALSE(written("a") && written("b"));
  const QString First = written("a") ? QStringLiteral("a") : QStringLiteral("b");
  EXPECT_EQ(number_beside(document(), "a"), QStringLiteral("2"));
  // The text is written on the save's worker: the window does not wait for it.
  const auto text_stored = [&] {
    const auto Row = Proposals.get_by_id(Id);
    QTextDocument Saved;
    if (Row) Saved.setHtml(Row->ContentHtml);
    return Row && number_beside(Saved, "a") == QStringLiteral("2");
  };
  // The window hears of the save once the worker has written it.
  ASSERT_TRUE(test::wait_until([&] { return S.open_proposal().last_saved_at() == Now; }, 30000))
      << "the save after the section was written never ended";
  ASSERT_TRUE(text_stored()) << "the text with the Contents number was not stored";
  const auto Stored = Proposals.get_by_id(Id);
  // The plan is stored with the section's answer.
  const PlanItem Written = *S.open_proposal().import_plan()->item(First);
  EXPECT_EQ(Written.Marker, QStringLiteral("FILLED"));
  EXPECT_EQ(load_plan(Stored->ImportPlanJson)->item(First)->Marker, Written.Marker);
  EXPECT_EQ(load_plan(Stored->ImportPlanJson)->item(First)->Reason, Written.Reason);
  QTextDocument Saved;
  Saved.setHtml(Stored->ContentHtml);
  EXPECT_EQ(number_beside(Saved, "a"), QStringLiteral("2"));
  ASSERT_TRUE(writing_ended());
}

// The writer asks for the imported proposal, read with an outline and with no section for the
// model, to be written again: the pass ends on the turns that follow, waited for here, and its end
// gives the body one size, the one the plan keeps when it keeps one.
void unify_at_the_end_of_a_pass(ZozozuviVazazScreen& S, std::optional<double> SizePt) {
  S.open_proposal().set_plan_extra(QStringLiteral("outline"), json_text::Json{{"sections", json_text::Json::array()}});
  if (SizePt) S.open_proposal().set_plan_extra(QStringLiteral("body_size_pt"), *SizePt);
  Q_EMIT S.ai_writing().ImportRewriteWanted();
  EXPECT_TRUE(test::wait_until([&S] { return !S.import_workflow().is_finish_queued(); }, 30000));
}

TEST_F(ImportTidyTest, BodySizeStartsAtTheFirstSectionHeadingAfterTheBodyStart) {
  const QString Html = QStringLiteral("<p><span style=\"font-size:20pt\">Cover title</span></p>"
                                      "<p style=\"page-break-before:always\"><span style=\"font-size:9pt\">Before the first section</span></p>") +
                       heading("a", "A") + QStringLiteral("<p><span style=\"font-size:11pt\">Body one two three</span></p>"
                                                          "<p><span style=\"font-size:14pt\">Odd</span></p>");
  struct Case {
    const char* Name;
    std::optional<double> Size;
    double Expected;
  };
  const Case Cases[] = {{"none: the dominant size", std::nullopt, 11.0}, {"0 as none", 0.0, 11.0}, {"given", 13.0, 13.0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto& S = open(Html);
    const auto cover_size = [&] { return document().firstBlock().begin().fragment().charFormat().fontPointSize(); };
    const double CoverSize = cover_size();
    unify_at_the_end_of_a_pass(S, C.Size);
    const QTextBlock Last = document().lastBlock();
    EXPECT_EQ(Last.begin().fragment().charFormat().fontPointSize(), C.Expected);
    EXPECT_EQ(cover_size(), CoverSize);
    const QTextBlock BeforeSection = document().findBlockByNumber(1);
    EXPECT_EQ(BeforeSection.begin().fragment().charFormat().fontPointSize(), 9.0) << qPrintable(BeforeSection.text());
  }
  // Without a section at or after the body start, the whole body after the cover takes the size.
  auto& S = open(QStringLiteral("<p>Cover title</p><p style=\"page-break-before:always\"><span style=\"font-size:9pt\">Body</span></p>"));
  unify_at_the_end_of_a_pass(S, 12.0);
  EXPECT_EQ(document().lastBlock().begin().fragment().charFormat().fontPointSize(), 12.0);
}

}  // namespace
}  // namespace qz
