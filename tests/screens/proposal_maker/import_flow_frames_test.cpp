#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>

#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/frames.h"
#include "screens/proposal_maker/imported_proposal.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/document/frames.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

// An empty Picked acts as a cancelled file dialog. Warnings are kept as "title | text" instead of
// being shown, so a test can count them and search their wording.
class PickingPrompter : public Prompter {
 public:
  QString Picked;
  QStringList Warned;
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return Picked; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Warned << Title + " | " + Text;
    return QMessageBox::Ok;
  }
};

struct FrameFixture {
  FrameFixture() {
    Ask = std::make_shared<PickingPrompter>();
    prompter::set_current(Ask);
    Editor.resize(600, 400);
    // Each image takes one character: " after " fills 8 to 14, which puts the second frame at 15,
    // and " and " fills 16 to 20, which puts the picture at 21.
    Editor.setHtml(QStringLiteral("<p>Before <img src=\"%1\" width=\"240\" height=\"160\"> after "
                                  "<img src=\"%1\"> and <img src=\"data:image/png;base64,AAAA\" width=\"20\"></p>")
                       .arg(import_frames::frame_data_uri()));
    Editor.show();
  }
  ~FrameFixture() { prompter::set_current(nullptr); }
  QString picture(int W, int H, const QString& Name) {
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(Qt::darkGreen);
    const QString Path = Dir.filePath(Name);
    // ASSERT_TRUE returns without a value, so it cannot stand in a function that returns a
    // QString.
    EXPECT_TRUE(Image.save(Path));
    return Path;
  }
  // The caret at a position stands before that character, so for the first frame 7 gives its left
  // edge and 8 its right edge.
  QPoint point_of(int Position) {
    QTextCursor C(Editor.document());
    C.setPosition(Position);
    return Editor.cursorRect(C).center();
  }
  // Only for a position where an empty frame is found, as the result is dereferenced unchecked.
  QTextCursor frame(int Position) { return *import_frames::frame_image_at(&Editor, point_of(Position)); }
  QTemporaryDir Dir;
  std::shared_ptr<PickingPrompter> Ask;
  ProposalEditor Editor;
};

TEST(ImportFrames, FindsOnlyEmptyFramesAtOrBesideThePoint) {
  FrameFixture F;
  // "Before " is 7 characters: the first frame is character 7, the second 15, the picture 21.
  for (const int Position : {7, 8}) {
    const auto Found = import_frames::frame_image_at(&F.Editor, F.point_of(Position));
    ASSERT_TRUE(Found) << Position;
    EXPECT_EQ(Found->selectionStart(), 7);
    EXPECT_EQ(Found->selectionEnd(), 8);
  }
  EXPECT_FALSE(import_frames::frame_image_at(&F.Editor, F.point_of(2)));
  // The last image has a data URI too, but not the frame's own, so it must not be taken for an
  // empty frame.
  EXPECT_FALSE(import_frames::frame_image_at(&F.Editor, F.point_of(21)));
}

TEST(ImportFrames, CropsStoresTwiceTheBoxAndReplacesTheFrameInOneStep) {
  FrameFixture F;
  const QString Folder = F.Dir.filePath("data/imported_images");
  // The box is 3:2, so the widest cut of a 1000 x 500 picture is 750 x 500, still enough for 480 x
  // 320 without enlarging.
  F.Ask->Picked = F.picture(1000, 500, "wide.png");
  ASSERT_TRUE(import_frames::import_image_into_frame(&F.Editor, F.frame(7), Folder));
  QStringList Stored = QDir(Folder).entryList(QDir::Files);
  ASSERT_EQ(Stored.size(), 1);
  // Sixteen characters and ".png".
  EXPECT_EQ(Stored[0].size(), 20) << qPrintable(Stored[0]);
  EXPECT_TRUE(Stored[0].endsWith(".png"));
  EXPECT_EQ(QImageReader(QDir(Folder).filePath(Stored[0])).size(), QSize(480, 320));
  QTextCursor Filled(F.Editor.document());
  Filled.setPosition(7);
  // charFormat() describes the character before the cursor, so the cursor has to move past the
  // image to 8.
  Filled.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  const QTextImageFormat Format = Filled.charFormat().toImageFormat();
  EXPECT_EQ(Format.name(), QUrl::fromLocalFile(QDir(Folder).filePath(Stored[0])).toString(QUrl::FullyEncoded));
  EXPECT_EQ(Format.width(), 240.0);
  EXPECT_EQ(Format.height(), 160.0);
  EXPECT_FALSE(import_frames::frame_image_at(&F.Editor, F.point_of(7)));
  test::grab_for_review(F.Editor, "import_", "filled_frame");

  // The same file into a frame with no size of its own: 240 x 160 by default, the same copy.
  ASSERT_TRUE(import_frames::import_image_into_frame(&F.Editor, F.frame(15), Folder));
  EXPECT_EQ(QDir(Folder).entryList(QDir::Files).size(), 1);
  // A single undo has to bring the empty frame back, so the replacement must be one undo step.
  F.Editor.undo();
  EXPECT_TRUE(import_frames::frame_image_at(&F.Editor, F.point_of(15)));
  EXPECT_TRUE(F.Ask->Warned.isEmpty());
}

TEST(ImportFrames, AnotherShapeGetsItsOwnCopyAndFailuresKeepTheFrame) {
  FrameFixture F;
  const QString Folder = F.Dir.filePath("images");
  F.Ask->Picked = F.picture(600, 800, "tall.png");
  ASSERT_TRUE(import_frames::import_image_into_frame(&F.Editor, F.frame(7), Folder));
  // A copy of the same file at another size already stands under the plain name.
  const QString Plain = QDir(Folder).entryList(QDir::Files).front();
  // Overwrites the stored 480 x 320 copy, so the next import finds its plain name taken by a
  // picture of the wrong size.
  QImage(10, 10, QImage::Format_RGB32).save(QDir(Folder).filePath(Plain));
  ASSERT_TRUE(import_frames::import_image_into_frame(&F.Editor, F.frame(15), Folder));
  QStringList Files = QDir(Folder).entryList(QDir::Files);
  ASSERT_EQ(Files.size(), 2);
  // The suffix names the box, not the pixels stored: "a.png" gives "a-240x160.png".
  EXPECT_TRUE(Files.contains(QString(Plain).replace(".png", "-240x160.png"))) << qPrintable(Files.join(","));
  EXPECT_EQ(QImageReader(QDir(Folder).filePath(Plain)).size(), QSize(10, 10));

  // G's prompter replaces F's as the current one, so from here on picks and warnings go through
  // G.Ask.
  FrameFixture G;
  G.Ask->Picked.clear();
  EXPECT_FALSE(import_frames::import_image_into_frame(&G.Editor, G.frame(7), Folder));
  G.Ask->Picked = G.Dir.filePath("notes.png");
  QFile Text(G.Ask->Picked);
  ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
  Text.write("not a picture");
  Text.close();
  EXPECT_FALSE(import_frames::import_image_into_frame(&G.Editor, G.frame(7), Folder));
  // Neither a cancelled pick nor an unreadable file warns, so the one warning counted below
  // belongs to the folder failure.
  EXPECT_TRUE(G.Ask->Warned.isEmpty());
  // A folder that cannot be made: the frame stays, and the writer is told where.
  QFile Blocker(G.Dir.filePath("blocked"));
  // Opening it creates an empty file, and no folder can be made beneath a file.
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  Blocker.close();
  G.Ask->Picked = G.picture(300, 200, "ok.png");
  EXPECT_FALSE(import_frames::import_image_into_frame(&G.Editor, G.frame(7), G.Dir.filePath("blocked/images")));
  ASSERT_EQ(G.Ask->Warned.size(), 1);
  EXPECT_TRUE(G.Ask->Warned[0].contains("ok.png"));
  EXPECT_TRUE(G.Ask->Warned[0].contains("blocked"));
  EXPECT_TRUE(import_frames::frame_image_at(&G.Editor, G.point_of(7)));
}

// The screen's editor: the context menu's entry fills the frame under the mouse with the picture
// the writer picks and saves the proposal; a cancelled pick leaves both as they were.
class ImportFrameScreenTest : public test::ImportedScreenTest {
 protected:
  void SetUp() override {
    ImportedScreenTest::SetUp();
    prompter::set_current(Ask);
  }
  // The base tears down while Ask is still current, so a prompt raised meanwhile still gets an
  // answer.
  void TearDown() override {
    ImportedScreenTest::TearDown();
    prompter::set_current(nullptr);
  }
  std::shared_ptr<PickingPrompter> Ask = std::make_shared<PickingPrompter>();
};

TEST_F(ImportFrameScreenTest, TheMenuEntryFillsTheFrameUnderTheMouseAndSavesTheProposal) {
  Screen = std::make_unique<ZozozuviVazazScreen>();
  Screen->resize(1400, 900);
  ImportPlan Plan;
  // The item's id "f" is also the end of the heading's anchor, "qz-sec-f".
  Plan.Items = {test::import_item("f", "REVIEW")};
  Id = test::open_imported(*Screen, Proposals,
                           QStringLiteral("<h1><a name=\"qz-sec-f\"></a>Heading f</h1><p>Frame <img src=\"%1\" "
                                          "width=\"240\" height=\"160\"> here</p>")
                               .arg(import_frames::frame_data_uri()),
                           Plan);
  Screen->show();
  ProposalEditor& Editor = *test::probe(*Screen).editor();
  QTextCursor At(Editor.document());
  // An image appears in the plain text as the object replacement character, so its index there is
  // also its document position.
  At.setPosition(Editor.toPlainText().indexOf(QChar::ObjectReplacementCharacter));
  const QPoint Point = Editor.cursorRect(At).center();
  ASSERT_TRUE(import_frames::frame_image_at(&Editor, Point));
  // Builds the menu for Point without showing it and triggers the entry by its exact text; false
  // means the menu lacks it.
  const auto choose_import_image = [&] {
    const std::unique_ptr<QMenu> Menu = Editor.build_context_menu(Point);
    for (QAction* Action : Menu->actions()) {
      if (Action->text() != QStringLiteral(u"📥 Import image…")) continue;
      Action->trigger();
      return true;
    }
    return false;
  };

  // Read from the repository rather than the editor, so the comparison below is about what was
  // saved.
  const QString Stored = Proposals.get_by_id(Id)->ContentHtml;
  Ask->Picked.clear();
  ASSERT_TRUE(choose_import_image());
  EXPECT_TRUE(import_frames::frame_image_at(&Editor, Point));
  EXPECT_EQ(Proposals.get_by_id(Id)->ContentHtml, Stored);

  QTemporaryDir Dir;
  QImage Picture(800, 600, QImage::Format_RGB32);
  Picture.fill(Qt::darkGreen);
  Ask->Picked = Dir.filePath("field.png");
  ASSERT_TRUE(Picture.save(Ask->Picked));
  ASSERT_TRUE(choose_import_image());
  EXPECT_FALSE(import_frames::frame_image_at(&Editor, Point));
  // Nothing waits between the trigger and this read, so the save must be done by the time the menu
  // action returns.
  EXPECT_TRUE(Proposals.get_by_id(Id)->ContentHtml.contains(QStringLiteral("imported_images/")));
  EXPECT_TRUE(Ask->Warned.isEmpty());
}

}  // namespace
}  // namespace qz
