// A large stored text opened or restored: the window answers at once while the text is read on
// a worker and while it is then laid out a share per turn, the record keeps the text and the
// editor its lock meanwhile, and only the reading of the proposal still open reaches the editor.
#include "core/background_task.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "repositories/answer_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/answers/panel.h"
#include "screens/proposal_maker/dialogs/header_footer.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/dialogs/theme.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/templates/picker_dialog.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "screens/proposal_maker/toast_texts.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "screens/proposal_maker/opening_tidy.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/versions/dialogs.h"
#include "services/document/anchor_keys.h"
#include "services/document/print_layout.h"
#include "support/editor_block_pages.h"
#include "support/proposal_maker_probe.h"
#include "support/proposal_shapes.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/numbers.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using test::probe;

// Confirms every question (the restore's "are you sure"); tells OnInformation of each box shown;
// answers a dialog through OnDialog when it is set.
class ConfirmingPrompter : public Prompter {
 public:
  int exec_dialog(QDialog& Dialog) override { return OnDialog ? OnDialog(Dialog) : Prompter::exec_dialog(Dialog); }
  int choose(QWidget*, QMessageBox::Icon, const QString&, const QString&,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    return 0;
  }
  void information(QWidget* Parent, const QString& Title, const QString&) override {
    if (OnInformation) OnInformation(Parent, Title);
  }
  std::function<void(QWidget* Parent, const QString& Title)> OnInformation;
  std::function<int(QDialog&)> OnDialog;
};

// A proposal's HTML of some 150,000 characters: Sections headings named after Name, each over
// six paragraphs of prose.
QString large_html(const QString& Name, int Sections = 60) {
  QString Html;
  for (int S = 0; S < Sections; ++S) {
    Html += QStringLiteral("<h1>%1 part %2</h1>").arg(Name).arg(S + 1);
    for (int P = 0; P < 6; ++P) Html += shapes::paragraph_html(S * 6 + P, 60);
  }
  return Html;
}

// A picture paragraph as an import writes one: a 400 x 300 PNG in a data URI, only its width
// given, so that its height follows from the picture's own proportions.
QString picture_html() {
  QImage Picture(400, 300, QImage::Format_RGB32);
  Picture.fill(QColor(40, 110, 160));
  QByteArray Png;
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  Picture.save(&Buffer, "PNG");
  return QStringLiteral("<p align=\"center\"><img src=\"data:image/png;base64,%1\" width=\"320\"></p>")
      .arg(QString::fromLatin1(Png.toBase64()));
}

QString plain_text_of(const QString& Html) {
  QTextDocument Document;
  Document.setHtml(Html);
  return Document.toPlainText();
}

using test::pages_of_blocks;

// The height of Html's pages laid out on a worker as an opening lays them out there: read with
// the settings of Editor's document, its headings sized (a text written here spaced as printed
// too), then laid out on Editor's sheet with the page rules run.
double height_laid_out_apart(const ProposalEditor& Editor, const QString& Html, bool PreservesSource) {
  const anchor_keys::ReadingSettings Settings = anchor_keys::reading_settings(*Editor.document());
  const ProposalEditor::PagesApart Page = Editor.pages_apart();
  std::optional<double> Height;
  std::unique_ptr<QThread> Worker(QThread::create([&] {
    // Kept on the worker, and gone with it.
    const anchor_keys::HandedDocument Read =
        anchor_keys::read_keyed(Html, Settings, QThread::currentThread(), [&](QTextDocument& Document) {
          if (PreservesSource) print_layout::clear_heading_size_adjustments(Document);
          print_layout::size_headings_as_printed(Document);
          if (!PreservesSource) print_layout::space_blocks_as_printed(Document);
          Height = ProposalEditor::lay_out_pages_apart(Document, Page).Height;
        });
  }));
  Worker->start();
  EXPECT_TRUE(Worker->wait(test::GENEROUS_WAIT_MS));
  return Height.value_or(-1);
}

// Html put in Editor and laid out whole in one go, then the page rules run over it. (A change
// that reaches a layout still under way from its start leaves the blocks after it laid out
// nowhere: the text is laid out to its end first.)
void lay_out_whole(ProposalEditor& Editor, const QString& Html) {
  Editor.setHtml(Html);
  Editor.document()->documentLayout()->documentSize();
  Editor.recompute_page_breaks();
}

// The height of Html laid out whole in Editor.
double height_laid_out_whole(ProposalEditor& Editor, const QString& Html) {
  lay_out_whole(Editor, Html);
  return Editor.document()->documentLayout()->documentSize().height();
}

// Counted at the start of the turn after the one whose change put a large text in: the blocks
// with lines, all the blocks, and whether the editor still took no typing.
struct PutInCount {
  int LaidOut = 0;
  int Blocks = 0;
  bool IsLocked = false;
};

// Watches Editor's text for the change that puts a large text in (10,000 characters or more) and
// counts into Counted on the turn after it, while the returned object lives.
std::unique_ptr<QObject> count_after_put_in(ProposalEditor& Editor, std::optional<PutInCount>& Counted) {
  auto Watch = std::make_unique<QObject>();
  QObject* const Watching = Watch.get();
  auto IsAsked = std::make_shared<bool>(false);
  qz::connect(Editor.document(), &QTextDocument::contentsChange, Watching,
              [&Editor, &Counted, Watching, IsAsked](int, int, int Added) {
                if (*IsAsked || Added < 10000) return;
                *IsAsked = true;
                QMetaObject::invokeMethod(
                    Watching,
                    [&Editor, &Counted] {
                      guarded(QStringLiteral("the blocks laid out counted"), [&] {
                        PutInCount Count;
                        for (QTextBlock Block = Editor.document()->begin(); Block.isValid(); Block = Block.next()) {
                          ++Count.Blocks;
                          if (Block.layout() != nullptr && Block.layout()->lineCount() > 0) ++Count.LaidOut;
                        }
                        Count.IsLocked = Editor.is_write_locked();
                        Counted = Count;
                      });
                    },
                    Qt::QueuedConnection);
              });
  return Watch;
}

class LargeTextReadingTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    Proposals.delete_for_organization();
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = QStringLiteral("Riverbank Trust");
    Profiles.save(Profile);
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1280, 800);
  }
  // The large proposal Html stored and opened, a version of it kept (Kept), then a sentence typed
  // after it: what a restore of Kept takes away.
  void open_with_a_kept_version(const QString& Html, std::int64_t& Id, std::int64_t& Kept) {
    Id = store(QStringLiteral("Versions"), Html);
    Screen->show();
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    ASSERT_TRUE(settle());
    Screen->open_proposal().create_version(QStringLiteral("kept"),
                                           QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL), true);
    Kept = *Proposals.list_versions(Id).front().Id;
    QTextCursor Cursor(editor().document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(QStringLiteral(" Added later."));
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }

  // A generated mix of headings, prose, lists and tables as the editor stores it once opened:
  // its first pages are tidy, so opening it again changes nothing.
  QString tidy_mix_html(std::uint32_t Seed, bool PreservesSource = false, bool HasPictures = false) {
    shapes::Furniture With;
    if (HasPictures) With.Picture = picture_html();
    const std::int64_t Id =
        store(QStringLiteral("Untidy"), shapes::mixed_proposal_html(Seed, 90, With), PreservesSource);
    Screen->show();
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    EXPECT_TRUE(settle());
    return editor().toHtml();
  }
  std::int64_t store(const QString& Title, const QString& Html, bool PreservesSource = false) {
    Proposal P;
    P.Title = Title;
    P.ContentHtml = Html;
    P.PreserveSourceFormatting = PreservesSource;
    return Proposals.save(P);
  }
  ProposalEditor& editor() const { return *probe(*Screen).editor(); }
  // Until the reading under way (if any) has handed its text over and no worker of the screen runs.
  bool settle() const {
    return test::wait_until([this] {
      return !Screen->open_proposal().is_text_in_record() && background::running_count(Screen.get()) == 0;
    });
  }

  ProposalRepository Proposals;
  NGOProfileRepository Profiles;
  std::shared_ptr<ConfirmingPrompter> Ask = std::make_shared<ConfirmingPrompter>();
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// What the band's word and page count says of the editor's text once it is in.
bool counts_words(const QLabel& Label, const ProposalEditor& Editor) {
  return Label.text().startsWith(numbers::group_int(Editor.word_count()) + QStringLiteral(" words · "));
}

TEST_F(LargeTextReadingTest, AnOpenAnswersBeforeTheTextIsReadAndShowsItOnceRead) {
  const QString Html = large_html(QStringLiteral("Water"));
  ASSERT_GE(Html.size(), 100000);
  const std::int64_t Id = store(QStringLiteral("Clean water"), Html);
  Screen->show();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  // Back in the event loop before the text is read: the editor is empty and takes no typing,
  // and the record holds the text.
  OpenProposal& Open = Screen->open_proposal();
  EXPECT_TRUE(editor().toPlainText().isEmpty());
  EXPECT_TRUE(editor().is_write_locked());
  EXPECT_TRUE(Open.is_text_in_record());
  EXPECT_EQ(probe(*Screen).title_input()->text(), QStringLiteral("Clean water"));
  // A save meanwhile stores the record's text, not the empty editor's.
  Open.retitle(QStringLiteral("Clean water for schools"));
  EXPECT_TRUE(Open.save());
  EXPECT_EQ(Proposals.get_by_id(Id)->ContentHtml, Html);
  EXPECT_EQ(Proposals.get_by_id(Id)->Title, QStringLiteral("Clean water for schools"));

  ASSERT_TRUE(settle());
  EXPECT_EQ(editor().toPlainText(), plain_text_of(Html));
  EXPECT_FALSE(editor().is_write_locked());
  EXPECT_FALSE(editor().document()->isUndoAvailable());
  EXPECT_GT(editor().page_count(), 10);
  // Loaded, not edited: nothing waits to be saved, and the Sections list lists its headings.
  EXPECT_FALSE(Open.has_unsaved_changes());
  SectionsPanel& Panel = *probe(*Screen).sections_panel();
  ASSERT_TRUE(test::wait_until([&] { return !Panel.is_filling(); }));
  EXPECT_NE(Panel.row_widget(QStringLiteral("Water part 60")), nullptr);
}

// While a large text is read and laid out, the band says it is being opened, not that the
// proposal holds no words on one page; once the text is in, it counts it.
TEST_F(LargeTextReadingTest, TheBandSaysOpeningWhileTheTextIsReadAndThenCountsIt) {
  const std::int64_t Id = store(QStringLiteral("Clean water"), large_html(QStringLiteral("Water")));
  Screen->show();
  QLabel& Count = *probe(*Screen).word_count_label();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  ASSERT_TRUE(Screen->is_reading_text());
  EXPECT_EQ(Count.text(), QStringLiteral("Opening…"));
  // The pages read meanwhile (of the empty sheet, then of each share laid out) leave it so.
  Q_EMIT editor().PagesChanged();
  EXPECT_EQ(Count.text(), QStringLiteral("Opening…"));
  ASSERT_TRUE(test::wait_until(
      [&] { return !Screen->is_reading_text() || editor().document()->characterCount() > 1000; },
      test::GENEROUS_WAIT_MS));
  if (Screen->is_reading_text()) {
    Q_EMIT editor().PagesChanged();
    EXPECT_EQ(Count.text(), QStringLiteral("Opening…")) << "the text is in, its layout still under way";
  }
  ASSERT_TRUE(settle());
  EXPECT_TRUE(counts_words(Count, editor())) << Count.text().toStdString();
  EXPECT_GT(editor().word_count(), 10000);
}

// A short text is read with the rest of the screen, unless it holds a long table: its cells cost
// the layout far more than their characters, and the window would wait for them in one turn.
TEST_F(LargeTextReadingTest, AShortTextWithALongTableIsReadOnAWorkerAndOneWithAShortTableAtOnce) {
  struct Case {
    int Rows;
    bool IsReadApart;
  };
  for (const Case C : {Case{20, false}, Case{180, true}}) {
    const QString Html = QStringLiteral("<h1>Budget</h1>") + shapes::paragraph_html(1, 80) +
                         shapes::table_html(3, C.Rows, QStringLiteral("Table 1: Costs of the activities")) +
                         shapes::paragraph_html(5, 90);
    ASSERT_LT(Html.size(), 100000);
    const std::int64_t Id = store(QStringLiteral("Costs"), Html);
    Screen->show();
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id))) << C.Rows;
    OpenProposal& Open = Screen->open_proposal();
    EXPECT_EQ(Open.is_text_in_record(), C.IsReadApart) << C.Rows;
    EXPECT_EQ(editor().toPlainText().isEmpty(), C.IsReadApart) << C.Rows;
    EXPECT_EQ(editor().is_write_locked(), C.IsReadApart) << C.Rows;
    ASSERT_TRUE(settle()) << C.Rows;
    EXPECT_EQ(editor().toPlainText(), plain_text_of(Html)) << C.Rows;
    EXPECT_FALSE(editor().is_write_locked()) << C.Rows;
    // The pages read apart stand as the same text laid out whole puts them.
    const std::vector<int> Opened = pages_of_blocks(editor());
    lay_out_whole(editor(), editor().toHtml());
    EXPECT_EQ(pages_of_blocks(editor()), Opened) << C.Rows;
  }
}

// A generated mix opened from the store: its seed, whether it keeps its source's formatting (as
// an import does) and whether it holds pictures sized by their width alone.
struct StoredMix {
  std::uint32_t Seed;
  bool PreservesSource;
  bool HasPictures;
};

std::string name_of(const StoredMix& Mix) {
  return "Seed" + std::to_string(Mix.Seed) + (Mix.PreservesSource ? "SourceKept" : "") +
         (Mix.HasPictures ? "WithPictures" : "");
}

void PrintTo(const StoredMix& Mix, std::ostream* Out) { *Out << name_of(Mix); }

// Each mix a case of its own: each opens the mix twice (once to store the text the opening
// tidies) and lays it out whole once more, which takes all of them together too near their
// deadline on a busy machine.
class LargeTextReadingOfAMixTest : public LargeTextReadingTest, public testing::WithParamInterface<StoredMix> {};

// Mixes long enough to be read apart, their tables' rows crossing pages; imported texts that keep
// their source's formatting as well as ones written here, with pictures sized by their width alone
// and without.
TEST_P(LargeTextReadingOfAMixTest, ATextReadIsLaidOutAShareATurnLockedUntilItsPagesStandAsALayoutInOneGoSetsThem) {
  const auto [Seed, PreservesSource, HasPictures] = GetParam();
  const QString Html = tidy_mix_html(Seed, PreservesSource, HasPictures);
  ASSERT_GE(Html.size(), 100000);
  ASSERT_EQ(Html.contains(QLatin1String("<img")), HasPictures);
  const std::int64_t Id = store(QStringLiteral("Mix %1").arg(Seed), Html, PreservesSource);
  Screen->show();
  // A ping of the window on every turn of the event loop.
  int Turns = 0;
  QTimer Ping;
  Ping.setInterval(0);
  qz::connect(&Ping, &QTimer::timeout, Screen.get(), [&Turns] { ++Turns; });
  Ping.start();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  OpenProposal& Open = Screen->open_proposal();
  // The text is in the editor before its pages are all laid out: the editor still takes no
  // typing and the record still holds the text (a save stores it unchanged).
  ASSERT_TRUE(test::wait_until([&] { return editor().document()->characterCount() > 1000; }, test::GENEROUS_WAIT_MS))
     ;
  EXPECT_TRUE(Screen->is_reading_text());
  EXPECT_TRUE(editor().is_write_locked());
  EXPECT_TRUE(Open.is_text_in_record());
  EXPECT_TRUE(Open.save());
  EXPECT_EQ(Proposals.get_by_id(Id)->ContentHtml, Html);
  const int TurnsAtPutIn = Turns;
  ASSERT_TRUE(settle());
  // The window answered between the shares of the layout.
  EXPECT_GE(Turns - TurnsAtPutIn, 2);
  EXPECT_FALSE(editor().is_write_locked());
  EXPECT_FALSE(Open.has_unsaved_changes());
  EXPECT_EQ(editor().toPlainText(), plain_text_of(Html));
  const std::vector<int> Spread = pages_of_blocks(editor());
  EXPECT_GT(Spread.back(), 20);
  // The same text put in and laid out with its page rules in one go shows the same pages.
  lay_out_whole(editor(), Html);
  EXPECT_EQ(pages_of_blocks(editor()), Spread);
}

INSTANTIATE_TEST_SUITE_P(Mixes, LargeTextReadingOfAMixTest,
                         testing::Values(StoredMix{3, false, false}, StoredMix{11, false, false},
                                         StoredMix{17, false, false}, StoredMix{11, true, false},
                                         StoredMix{1, true, true}, StoredMix{11, true, true},
                                         StoredMix{20, true, true}, StoredMix{6, false, true}),
                         [](const testing::TestParamInfo<StoredMix>& Info) { return name_of(Info.param); });

// The turn that puts a large text in lays out only its start: the text layout reaches the rest a
// share a turn, the editor held meanwhile, and the pages then stand as a layout in one go sets
// them. Mixes with pictures sized by their width alone and without.
TEST_F(LargeTextReadingTest, TheTurnThatPutsALargeTextInLaysOutOnlyItsStart) {
  Screen->show();
  for (const StoredMix Mix : {StoredMix{11, false, false}, StoredMix{1, true, true}}) {
    SCOPED_TRACE(name_of(Mix));
    const QString Html = tidy_mix_html(Mix.Seed, Mix.PreservesSource, Mix.HasPictures);
    const std::int64_t Id = store(QStringLiteral("Mix %1").arg(Mix.Seed), Html, Mix.PreservesSource);
    std::optional<PutInCount> AfterPutIn;
    const std::unique_ptr<QObject> Watch = count_after_put_in(editor(), AfterPutIn);
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    ASSERT_TRUE(test::wait_until([&] { return AfterPutIn.has_value(); }, test::GENEROUS_WAIT_MS));
    EXPECT_GT(AfterPutIn->Blocks, 500);
    EXPECT_LT(AfterPutIn->LaidOut * 4, AfterPutIn->Blocks)
        << AfterPutIn->LaidOut << " of " << AfterPutIn->Blocks << " blocks laid out in the turn that put the text in";
    EXPECT_TRUE(AfterPutIn->IsLocked);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(editor().is_write_locked());
    EXPECT_EQ(editor().toPlainText(), plain_text_of(Html));
    const std::vector<int> Spread = pages_of_blocks(editor());
    const int PageCount = editor().page_count();
    lay_out_whole(editor(), Html);
    EXPECT_EQ(pages_of_blocks(editor()), Spread);
    EXPECT_EQ(editor().page_count(), PageCount);
  }
}

// A text the opening changes in the turn that puts it in, after the text layout has laid out its
// start: sections of one name merged, placeholders stored without their colour painted. The rest
// of the text is still laid out a share a turn, and its pages then stand as a layout in one go
// sets them.
TEST_F(LargeTextReadingTest, ATextTheOpeningChangesAsItGoesInHasOnlyItsStartLaidOutInThatTurn) {
  struct Case {
    const char* Name;
    QString Html;
  };
  QString Merged;
  QString Placeholders;
  for (int S = 0; S < 300; ++S) {
    Merged += QStringLiteral("<h1>%1. Part of the plan</h1>").arg(S + 1) + shapes::paragraph_html(S, 60);
    Placeholders += QStringLiteral("<h1>%1. Part %1 of the plan</h1>").arg(S + 1) + shapes::paragraph_html(S, 60) +
                    QStringLiteral("<p>Partner: [Name of partner %1]</p>").arg(S + 1);
  }
  Screen->show();
  for (const Case& C : {Case{"merged", Merged}, Case{"placeholders", Placeholders}}) {
    SCOPED_TRACE(C.Name);
    ASSERT_GE(C.Html.size(), 100000);
    const std::int64_t Id = store(QString::fromLatin1(C.Name), C.Html);
    std::optional<PutInCount> AfterPutIn;
    const std::unique_ptr<QObject> Watch = count_after_put_in(editor(), AfterPutIn);
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    ASSERT_TRUE(test::wait_until([&] { return AfterPutIn.has_value(); }, test::GENEROUS_WAIT_MS));
    ASSERT_TRUE(settle());
    EXPECT_NE(editor().toHtml(), [&] {
      QTextDocument Stored;
      Stored.setHtml(C.Html);
      return Stored.toHtml();
    }()) << "the opening changed nothing";
    EXPECT_LT(AfterPutIn->LaidOut * 4, AfterPutIn->Blocks)
        << AfterPutIn->LaidOut << " of " << AfterPutIn->Blocks << " blocks laid out in the turn that put the text in";
    const std::vector<int> Spread = pages_of_blocks(editor());
    const int PageCount = editor().page_count();
    lay_out_whole(editor(), editor().toHtml());
    EXPECT_EQ(pages_of_blocks(editor()), Spread);
    EXPECT_EQ(editor().page_count(), PageCount);
  }
}

TEST_F(LargeTextReadingTest, ATextTheOpeningTidiesHasItsPagesReadInATurnAfterTheOneThatPutItIn) {
  // Sections of one name: the opening merges them, and the worker's pass no longer holds.
  QString Html;
  for (int S = 0; S < 300; ++S)
    Html += QStringLiteral("<h1>%1. Part of the plan</h1>").arg(S + 1) + shapes::paragraph_html(S, 60);
  ASSERT_GE(Html.size(), 100000);
  const std::int64_t Id = store(QStringLiteral("Plan"), Html);
  Screen->show();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  ASSERT_TRUE(test::wait_until([&] { return editor().document()->characterCount() > 1000; }, test::GENEROUS_WAIT_MS));
  // The turn that copied the text in and tidied it did not also lay out the rest and run the
  // rules over the whole: the reading still holds the editor.
  EXPECT_TRUE(Screen->is_reading_text());
  EXPECT_TRUE(editor().is_write_locked());
  ASSERT_TRUE(settle());
  EXPECT_FALSE(editor().is_write_locked());
  ASSERT_NE(editor().toPlainText(), plain_text_of(Html)) << "the opening merged nothing";
  // The pages the tidied text shows are those of a layout in one go.
  const std::vector<int> Spread = pages_of_blocks(editor());
  lay_out_whole(editor(), editor().toHtml());
  EXPECT_EQ(pages_of_blocks(editor()), Spread);
}

TEST_F(LargeTextReadingTest, PagesLaidOutOnTheWorkerStandAsTheEditorLaysThemOutWithPicturesAsWithout) {
  // Pictures sized by their width alone take their height from their own proportions on the
  // worker as in the editor; the mixes without pictures show the pass holds anyway.
  struct Case {
    std::uint32_t Seed;
    bool PreservesSource;
    bool HasPictures;
  };
  Screen->show();
  for (const auto& [Seed, PreservesSource, HasPictures] :
       {Case{1, true, true}, Case{20, true, true}, Case{6, false, true}, Case{11, true, false}}) {
    SCOPED_TRACE(testing::Message() << "seed " << Seed << (PreservesSource ? ", the source's formatting kept" : "")
                                    << (HasPictures ? ", with pictures" : ""));
    const QString Html = tidy_mix_html(Seed, PreservesSource, HasPictures);
    const double Apart = height_laid_out_apart(editor(), Html, PreservesSource);
    EXPECT_GT(Apart, 0);
    EXPECT_EQ(Apart, height_laid_out_whole(editor(), Html));
  }
}

TEST_F(LargeTextReadingTest, AnotherOpenOrTheScreenClosedWhileATextIsLaidOutDropsTheRest) {
  const QString Large = tidy_mix_html(3);
  const QString Small = QStringLiteral("<p>A short note.</p>");
  const std::int64_t LargeId = store(QStringLiteral("Large"), Large);
  const std::int64_t SmallId = store(QStringLiteral("Small"), Small);
  for (const bool IsClosed : {false, true}) {
    Screen->show();
    ASSERT_TRUE(Screen->open_saved_proposal(int(LargeId))) << IsClosed;
    // The text in, its layout under way.
    ASSERT_TRUE(test::wait_until(
        [&] { return Screen->is_reading_text() && editor().document()->characterCount() > 1000; },
        test::GENEROUS_WAIT_MS))
        << IsClosed;
    if (IsClosed) {
      // Gone with its layout under way: nothing of it runs on.
      Screen.reset();
      test::spin(200);
      EXPECT_EQ(Proposals.get_by_id(LargeId)->ContentHtml, Large);
      break;
    }
    ASSERT_TRUE(Screen->open_saved_proposal(int(SmallId)));
    ASSERT_TRUE(settle());
    test::spin(200);
    EXPECT_EQ(editor().toPlainText(), plain_text_of(Small));
    EXPECT_FALSE(editor().is_write_locked());
    EXPECT_FALSE(Screen->is_reading_text());
    EXPECT_EQ(Proposals.get_by_id(LargeId)->ContentHtml, Large);
  }
}

TEST_F(LargeTextReadingTest, OnlyTheTextOfTheProposalStillOpenReachesTheEditor) {
  const QString First = large_html(QStringLiteral("First"));
  const QString Second = large_html(QStringLiteral("Second"));
  const QString Small = QStringLiteral("<p>A short note.</p>");
  const std::int64_t FirstId = store(QStringLiteral("First"), First);
  const std::int64_t SecondId = store(QStringLiteral("Second"), Second);
  const std::int64_t SmallId = store(QStringLiteral("Small"), Small);
  Screen->show();
  struct Case {
    const char* Label;
    std::int64_t Next;
    QString Shown;
  };
  const Case Cases[] = {{"another large text", SecondId, plain_text_of(Second)},
                        {"a small text, shown at once", SmallId, plain_text_of(Small)}};
  for (const Case& C : Cases) {
    ASSERT_TRUE(Screen->open_saved_proposal(int(FirstId))) << C.Label;
    ASSERT_TRUE(Screen->open_proposal().is_text_in_record()) << C.Label;
    ASSERT_TRUE(Screen->open_saved_proposal(int(C.Next))) << C.Label;
    ASSERT_TRUE(settle()) << C.Label;
    // The first reading's result, handed over after the second open, was dropped.
    QApplication::processEvents();
    EXPECT_EQ(editor().toPlainText(), C.Shown) << C.Label;
    EXPECT_FALSE(editor().is_write_locked()) << C.Label;
    EXPECT_EQ(Screen->open_proposal().id(), C.Next) << C.Label;
    EXPECT_EQ(Proposals.get_by_id(FirstId)->ContentHtml, First) << C.Label;
  }
}

// A reading dropped by the open of another proposal stops on its worker at its next step,
// without the window waiting for it, and the proposal opened next shows whole. A dropped reading
// used to run to its end: a core busy for seconds, and readings dropped one after another piled up.
TEST_F(LargeTextReadingTest, ADroppedReadingStopsOnItsWorkerWithoutTheWindowWaitingForIt) {
  // Read apart a step at a time, its HTML alone takes the worker a long while.
  const QString Huge = large_html(QStringLiteral("First"), 600);
  const QString Large = large_html(QStringLiteral("Second"));
  const QString Small = QStringLiteral("<p>A short note.</p>");
  const std::int64_t HugeId = store(QStringLiteral("First"), Huge);
  const std::int64_t LargeId = store(QStringLiteral("Second"), Large);
  const std::int64_t SmallId = store(QStringLiteral("Small"), Small);
  Screen->show();
  struct Case {
    const char* Label;
    std::int64_t Next;
    QString Shown;
  };
  const Case Cases[] = {{"another large text", LargeId, plain_text_of(Large)},
                        {"a small text, shown at once", SmallId, plain_text_of(Small)}};
  for (const Case& C : Cases) {
    // The worker runs beside the window. Dropped before its thread has got to the reading (a busy
    // machine starts a thread late), it stops at once, before the second open has returned; so
    // the second open waits until the worker reads, which takes it a long while to its next step.
    // A window that waited for it would show the stop counted at every try; one that does not
    // shows it uncounted at least once.
    bool IsSeenNotWaiting = false;
    for (int Try = 0; Try < 5 && !IsSeenNotWaiting; ++Try) {
      ASSERT_TRUE(test::wait_until([] { return ZozozuviVazazScreen::text_readings_running() == 0; },
                                   test::GENEROUS_WAIT_MS))
          << C.Label << ": the readings before to end";
      const int Stopped = ZozozuviVazazScreen::text_readings_stopped();
      ASSERT_TRUE(Screen->open_saved_proposal(int(HugeId))) << C.Label;
      ASSERT_TRUE(Screen->is_reading_text()) << C.Label;
      ASSERT_TRUE(test::wait_until([] { return ZozozuviVazazScreen::text_readings_running() == 1; },
                                   test::GENEROUS_WAIT_MS, "the first reading's worker to start reading"))
          << C.Label << ": the first reading's worker to start reading";
      ASSERT_TRUE(Screen->open_saved_proposal(int(C.Next))) << C.Label;
      // Straight after the second open: the window did not wait for the first reading to stop.
      IsSeenNotWaiting = ZozozuviVazazScreen::text_readings_stopped() == Stopped;
      // It stops before its end, and no reading is left running once the second is in.
      ASSERT_TRUE(test::wait_until([&] { return ZozozuviVazazScreen::text_readings_stopped() > Stopped; },
                                   test::GENEROUS_WAIT_MS))
          << C.Label;
      ASSERT_TRUE(settle()) << C.Label;
      EXPECT_TRUE(test::wait_until([] { return ZozozuviVazazScreen::text_readings_running() == 0; },
                                   test::GENEROUS_WAIT_MS))
          << C.Label;
      QApplication::processEvents();
      EXPECT_EQ(editor().toPlainText(), C.Shown) << C.Label;
      EXPECT_FALSE(editor().is_write_locked()) << C.Label;
      EXPECT_FALSE(Screen->is_reading_text()) << C.Label;
      EXPECT_EQ(Screen->open_proposal().id(), C.Next) << C.Label;
      EXPECT_EQ(Proposals.get_by_id(HugeId)->ContentHtml, Huge) << C.Label;
    }
    EXPECT_TRUE(IsSeenNotWaiting) << C.Label << ": the second open waited for the dropped reading to stop";
  }
}

// While a long stored text is still being read in, no action writes into the editor: what it
// wrote would go under the text read, and a save meanwhile stores the stored text. Each tells the
// writer the proposal is still opening and changes nothing; once the text is in, it is all there
// and the actions write again. A selection's rewrite cannot be asked meanwhile: the editor is
// emptied until the text is read, and then shows it under the reading's lock, over which the
// selection's toolbar never shows.
TEST_F(LargeTextReadingTest, AnActionAskedWhileTheTextIsReadChangesNothingAndSaysSo) {
  const QString Html = large_html(QStringLiteral("Water"));
  const std::int64_t Id = store(QStringLiteral("Clean water"), Html);
  // The Answers tab inserts at the caret, which the empty editor still has while the text is read.
  AnswerSnippet Snippet;
  Snippet.Label = QStringLiteral("Water committees");
  Snippet.BodyHtml = QStringLiteral("<p>Our committees repair every pump.</p>");
  AnswerRepository Answers;
  Answers.save(Snippet);
  ASSERT_TRUE(Snippet.Id.has_value());
  const int SnippetId = int(*Snippet.Id);
  struct Case {
    const char* Action;  // as the message names it
    std::function<void(ZozozuviVazazScreen&)> Ask;
  };
  const Case Cases[] = {
      {"⚡ Generate", [](ZozozuviVazazScreen& S) { S.ai_writing().on_generate_requested({QStringLiteral("Water part 2")}); }},
      {"⚡ Generate",
       [](ZozozuviVazazScreen& S) {
         S.ai_writing().on_generate_requested({QStringLiteral("Executive Summary"), QStringLiteral("Budget")});
       }},
      {"✨ AI Polish All", [](ZozozuviVazazScreen& S) { S.ai_writing().on_ai_polish_all_clicked(); }},
      {"applying the template", [](ZozozuviVazazScreen& S) { S.templates().open_template_picker(); }},
      {"inserting the budget", [](ZozozuviVazazScreen& S) { S.side_panels().on_insert_budget_clicked(); }},
      {"adding the section", [](ZozozuviVazazScreen& S) { S.side_panels().on_section_checkbox_clicked(QStringLiteral("Budget")); }},
      {"inserting the answer",
       [SnippetId](ZozozuviVazazScreen& S) { Q_EMIT probe(S).answer_panel()->InsertRequested(SnippetId); }},
  };
  // The picker's choice: the first template, applied to the open proposal.
  Ask->OnDialog = [](QDialog& Dialog) {
    auto* Picker = dynamic_cast<TemplatePickerDialog*>(&Dialog);
    if (Picker == nullptr) return int(QDialog::Rejected);
    Picker->selected_template_id = QStringLiteral("T001");
    Picker->selected_action = QString::fromLatin1(TemplatePickerDialog::ACTION_APPLY);
    return int(QDialog::Accepted);
  };
  int QueuesStarted = 0;
  qz::connect(&Screen->ai_writing(), &AiWriting::QueueStarted, Screen.get(), [&QueuesStarted] { ++QueuesStarted; });
  Screen->show();
  {
    // The worker reads the stored text only once the test lets it; a failing assertion lets it go too.
    struct ReadingsHeld {
      ReadingsHeld() { ZozozuviVazazScreen::hold_text_readings(true); }
      ~ReadingsHeld() { ZozozuviVazazScreen::hold_text_readings(false); }
    } Held;
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    ASSERT_TRUE(Screen->is_reading_text());
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.Action);
      const QString Said = QStringLiteral("The proposal is still opening, so ") + QString::fromUtf8(C.Action) +
                           QStringLiteral(" changed nothing. Try it again once the proposal's text shows.");
      const qsizetype Before = test::toast_texts_over(*Screen).count(Said);
      C.Ask(*Screen);
      EXPECT_EQ(test::toast_texts_over(*Screen).count(Said), Before + 1) << test::toast_texts_over(*Screen).join(u'|').toStdString();
      EXPECT_EQ(QueuesStarted, 0);
      EXPECT_TRUE(editor().toPlainText().isEmpty());
    }
    // Nothing started goes on writing while the text is still held back.
    QApplication::processEvents();
    EXPECT_TRUE(editor().toPlainText().isEmpty());
    EXPECT_EQ(Proposals.get_by_id(Id)->ContentHtml, Html);
    EXPECT_EQ(Answers.get(SnippetId)->UsedCount, 0) << "an answer counted as used that went nowhere";
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(editor().toPlainText(), plain_text_of(Html));
  // Once it is in, the same asks write again.
  Screen->side_panels().on_section_checkbox_clicked(QStringLiteral("Budget"));
  EXPECT_TRUE(editor().toPlainText().contains(QStringLiteral("Budget")));
  EXPECT_TRUE(editor().toPlainText().contains(QStringLiteral("Water part 60")));
}

// The screen's end and the quit still join a reading under way: no worker outlives them.
TEST_F(LargeTextReadingTest, TheScreensEndAndTheQuitJoinAReadingStillRunning) {
  const std::int64_t Id = store(QStringLiteral("Large"), large_html(QStringLiteral("Large"), 300));
  for (const bool IsQuit : {false, true}) {
    if (!Screen) {
      Screen = std::make_unique<ZozozuviVazazScreen>();
      Screen->resize(1280, 800);
    }
    Screen->show();
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id))) << IsQuit;
    ASSERT_TRUE(test::wait_until([] { return ZozozuviVazazScreen::text_readings_running() == 1; },
                                 test::GENEROUS_WAIT_MS))
        << IsQuit;
    if (IsQuit) {
      // aboutToQuit is private to the application: invoked by name, as quitting emits it.
      ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    } else {
      Screen.reset();
    }
    EXPECT_EQ(ZozozuviVazazScreen::text_readings_running(), 0) << IsQuit;
  }
}

TEST_F(LargeTextReadingTest, ARestoreAnswersBeforeTheVersionIsReadAndShowsItOnceRead) {
  const QString Html = large_html(QStringLiteral("Kept"));
  std::int64_t Id = 0;
  std::int64_t Kept = 0;
  ASSERT_NO_FATAL_FAILURE(open_with_a_kept_version(Html, Id, Kept));
  OpenProposal& Open = Screen->open_proposal();
  bool IsDriven = false;
  bool WasHeldBack = false;
  QTimer::singleShot(0, Screen.get(), [&] {
    auto* Dialog = qobject_cast<VersionHistoryDialog*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    for (const auto& [VersionId, Box] : Dialog->checkboxes_by_version_id()) Box->setChecked(VersionId == Kept);
    // Straight after the restore: the editor is empty and write-locked, the record holds the
    // version's text, and a save stores that text.
    qz::connect(Dialog, &VersionHistoryDialog::ProposalRestored, Dialog, [&] {
      WasHeldBack = editor().toPlainText().isEmpty() && editor().is_write_locked() && Open.is_text_in_record() &&
                    Open.save() && Proposals.get_by_id(Id)->ContentHtml == Open.record()->ContentHtml;
    });
    Dialog->restore_button->click();
    IsDriven = true;
    Dialog->reject();
  });
  probe(*Screen).history_button()->click();
  ASSERT_TRUE(IsDriven);
  EXPECT_TRUE(WasHeldBack);
  ASSERT_TRUE(settle());
  EXPECT_EQ(editor().toPlainText(), plain_text_of(Html));
  EXPECT_FALSE(editor().is_write_locked());
  EXPECT_FALSE(editor().document()->isUndoAvailable());
}

// A large version restored: the band says it is being opened, and the box that says it is
// restored shows over the history once the version's text is in the editor and counted, not over
// the empty sheet straight after the restore.
TEST_F(LargeTextReadingTest, TheRestoredBoxShowsOnceTheRestoredTextIsIn) {
  const QString Html = large_html(QStringLiteral("Kept"));
  std::int64_t Id = 0;
  std::int64_t Kept = 0;
  ASSERT_NO_FATAL_FAILURE(open_with_a_kept_version(Html, Id, Kept));
  QLabel& Count = *probe(*Screen).word_count_label();
  struct Shown {
    bool IsOverHistory;
    bool IsTextIn;
    bool IsCounted;
  };
  std::vector<Shown> Boxes;
  QPointer<VersionHistoryDialog> History;
  Ask->OnInformation = [&](QWidget* Parent, const QString& Title) {
    if (Title != QStringLiteral("Restored")) return;
    Boxes.push_back({Parent != nullptr && Parent == History.data(), editor().toPlainText() == plain_text_of(Html) && !Screen->is_reading_text(),
                     counts_words(Count, editor())});
    if (!History.isNull()) History->reject();
  };
  bool IsDriven = false;
  QString BandAtRestore;
  std::size_t BoxesAtRestore = 0;
  QTimer::singleShot(0, Screen.get(), [&] {
    History = qobject_cast<VersionHistoryDialog*>(QApplication::activeModalWidget());
    if (History.isNull()) return;
    // The history closes by itself should the box never come.
    QTimer::singleShot(test::GENEROUS_WAIT_MS, History.data(), [&] {
      if (!History.isNull()) History->reject();
    });
    for (const auto& [VersionId, Box] : History->checkboxes_by_version_id()) Box->setChecked(VersionId == Kept);
    qz::connect(History.data(), &VersionHistoryDialog::ProposalRestored, History.data(), [&] {
      BandAtRestore = Count.text();
      BoxesAtRestore = Boxes.size();
    });
    History->restore_button->click();
    IsDriven = true;
  });
  probe(*Screen).history_button()->click();
  ASSERT_TRUE(IsDriven);
  EXPECT_EQ(BandAtRestore, QStringLiteral("Opening…"));
  EXPECT_EQ(BoxesAtRestore, 0u) << "no box over the empty sheet";
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Boxes[0].IsTextIn);
  EXPECT_TRUE(Boxes[0].IsCounted);
  EXPECT_TRUE(Boxes[0].IsOverHistory) << "over the history it was asked from";
  ASSERT_TRUE(settle());
  EXPECT_EQ(editor().toPlainText(), plain_text_of(Html));
}

TEST_F(LargeTextReadingTest, ARestoreWhileATextIsLaidOutShowsTheVersionAndLosesNothing) {
  const QString Kept = tidy_mix_html(3);
  const QString Later = large_html(QStringLiteral("Later"));
  const std::int64_t Id = store(QStringLiteral("Versions"), Kept);
  Screen->show();
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  ASSERT_TRUE(settle());
  OpenProposal& Open = Screen->open_proposal();
  Open.create_version(QStringLiteral("kept"), QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL), true);
  const std::int64_t Version = *Proposals.list_versions(Id).front().Id;
  // The proposal's text stored since, and opened again: its reading ends in the layout under way.
  {
    Proposal Stored = *Proposals.get_by_id(Id);
    Stored.ContentHtml = Later;
    Proposals.save(Stored);
  }
  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  ASSERT_TRUE(test::wait_until(
      [&] { return Screen->is_reading_text() && editor().document()->characterCount() > 1000; },
      test::GENEROUS_WAIT_MS));
  bool IsDriven = false;
  QTimer::singleShot(0, Screen.get(), [&] {
    auto* Dialog = qobject_cast<VersionHistoryDialog*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    for (const auto& [VersionId, Box] : Dialog->checkboxes_by_version_id()) Box->setChecked(VersionId == Version);
    Dialog->restore_button->click();
    IsDriven = true;
    Dialog->reject();
  });
  probe(*Screen).history_button()->click();
  ASSERT_TRUE(IsDriven);
  ASSERT_TRUE(settle());
  test::spin(200);
  // The version shows, unlocked; the text it replaced is kept among the versions, and nothing of
  // the layout dropped reaches the editor or the stored row.
  EXPECT_EQ(editor().toPlainText(), plain_text_of(Kept));
  EXPECT_FALSE(editor().is_write_locked());
  EXPECT_FALSE(Screen->is_reading_text());
  EXPECT_EQ(plain_text_of(Proposals.get_by_id(Id)->ContentHtml), plain_text_of(Kept));
  bool IsLaterKept = false;
  for (const ProposalVersion& Each : Proposals.list_versions(Id))
    IsLaterKept = IsLaterKept || plain_text_of(Each.ContentHtml) == plain_text_of(Later);
  EXPECT_TRUE(IsLaterKept);
}

// The page or the body type changed while a large text is read (a theme applied, or a header
// that takes room from the page, before the worker's document comes): the worker settled the
// first pages for the page it was given, so the text is read again for the new one, and what
// shows is what a reading on that page shows, its cover fitted to the page it now has.
TEST_F(LargeTextReadingTest, ATextReadWhileItsPageOrBodyTypeChangesIsReadAgainForTheNewOne) {
  // A short cover, which the first pages' fit grows to its page, before a text read apart.
  const QString Html = QStringLiteral("<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
                                      "<p style='page-break-after:always'>Submitted to the Example Foundation</p>") +
                       large_html(QStringLiteral("Water"));
  struct Case {
    const char* Change;
    std::function<void()> Make;
  };
  const Case Cases[] = {
      {"a theme of another body type and margins",
       [this] {
         Ask->OnDialog = [](QDialog& Dialog) {
           auto& Themes = dynamic_cast<ThemePickerDialog&>(Dialog);
           Themes.on_apply_clicked(QStringLiteral("Formal Tender"));
           return Themes.result();
         };
         Screen->page_dialogs().on_theme_clicked();
       }},
      {"a header, which takes its strip from the page",
       [this] {
         Ask->OnDialog = [](QDialog& Dialog) {
           dynamic_cast<HeaderFooterDialog&>(Dialog).header_input->setText(QStringLiteral("Asha Trust"));
           return int(QDialog::Accepted);
         };
         Screen->page_dialogs().on_header_footer_clicked();
       }},
  };
  Screen->show();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Change);
    const std::int64_t Id = store(QStringLiteral("Clean water"), Html);
    ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
    OpenProposal& Open = Screen->open_proposal();
    const QSizeF PageRead = Open.page_content_size();
    // In the turn of the open: the worker cannot hand its document over before the change.
    ASSERT_TRUE(Screen->is_reading_text());
    C.Make();
    Ask->OnDialog = nullptr;
    ASSERT_NE(Open.page_content_size(), PageRead) << "the change left the page as it was";
    EXPECT_TRUE(Screen->is_reading_text());
    EXPECT_TRUE(editor().toPlainText().isEmpty());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(editor().is_write_locked());
    // The save of the change made while the text was read may be a turn behind the reading's end.
    EXPECT_TRUE(test::wait_until([&Open] { return !Open.has_unsaved_changes(); })) << "the change was never saved";
    EXPECT_EQ(plain_text_of(Proposals.get_by_id(Id)->ContentHtml), plain_text_of(Html));
    const QString Shown = editor().toHtml();
    const std::vector<int> Pages = pages_of_blocks(editor());
    // The same text read here on the page the proposal has now, tidied and laid out in one go.
    const anchor_keys::HandedDocument Read =
        anchor_keys::read_keyed(Html, anchor_keys::reading_settings(*editor().document()), nullptr,
                                [](QTextDocument& Document) {
                                  print_layout::size_headings_as_printed(Document);
                                  print_layout::space_blocks_as_printed(Document);
                                });
    {
      OpenProposal::Loading Loading(Open);
      editor().take_in_read_document(*Read);
      opening_tidy::tidy_first_pages(editor(), Open);
      editor().recompute_page_breaks();
    }
    // Compared whole, and said short: the text is some 150,000 characters.
    EXPECT_TRUE(Shown == editor().toHtml()) << "the text shown was settled for the page it was read on";
    EXPECT_EQ(Pages, pages_of_blocks(editor()));
  }
}

// Imports with pictures, long enough to be read apart when opened again: the worker lays their
// pages out as the editor lays the stored text out whole, and a reopen shows those pages.
class ImportedPicturesReadingTest : public test::ImportStartTest, public ::testing::WithParamInterface<const char*> {
 protected:
  ProposalEditor& editor() const { return *probe(*Screen).editor(); }
};

TEST_P(ImportedPicturesReadingTest, ReopenedThroughTheWorkerShowsTheWholeLayoutsPages) {
  const QString Path = QString::fromLatin1(GetParam());
  if (Path.endsWith(QLatin1String(".doc")) && QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed";
  Screen->show();
  ASSERT_TRUE(import(test::corpus_path(Path)));
  ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
      << "the file was not imported: " << Ask->Boxes.join(QStringLiteral(" / ")).toStdString();
  const std::int64_t Id = *Screen->open_proposal().record()->Id;
  ASSERT_TRUE(test::wait_until([&] { return !Screen->is_reading_text(); }, test::GENEROUS_WAIT_MS));
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  const QString Html = Proposals.get_by_id(Id)->ContentHtml;
  ASSERT_GE(Html.size(), 100000);
  ASSERT_TRUE(Html.contains(QLatin1String("<img")));

  ASSERT_TRUE(Screen->open_saved_proposal(int(Id)));
  EXPECT_TRUE(Screen->is_reading_text());
  ASSERT_TRUE(test::wait_until([&] { return !Screen->is_reading_text(); }, test::GENEROUS_WAIT_MS));
  const std::vector<int> Reopened = pages_of_blocks(editor());
  EXPECT_EQ(height_laid_out_apart(editor(), Html, true), height_laid_out_whole(editor(), Html));
  EXPECT_EQ(pages_of_blocks(editor()), Reopened);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ImportedPicturesReadingTest,
                         ::testing::Values("doc/poi_Fuzzed.doc", "pdf/ogrants_reisinger_alexander_2022_nsf.pdf",
                                           "pdf/pdfjs_bug1815476_es-xfa-form.pdf",
                                           "pdf/pdfplumber_federal-register-2020-17221.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                           std::string Name = QFileInfo(QString::fromLatin1(Info.param)).completeBaseName().toStdString();
                           for (char& C : Name)
                             if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

}  // namespace
}  // namespace qz
