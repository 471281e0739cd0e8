#include "repositories/proposal_repository.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/dialogs/header_footer.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/dialogs/theme.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/import_start_fixture.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "services/document/contents_page.h"
#include "services/document/print_layout.h"
#include "services/document/section_move.h"
#include "services/templates/document.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "support/open_proposal_given.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/template_picker_answer.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "support/whole_pass_pages.h"
#include "utils/bundled_files.h"
#include "widgets/prompter.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QTimer>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// A proposal started from a catalogue template, edited as a writer edits it, the pages laid out
// after each edit as the editor's timer lays them out.
class PageRulesEditsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    ProposalRepository().delete_for_organization();
    Ask = std::make_shared<test::TemplatePickerAnswer>();
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>(test::open_proposal_with(path(u8("visuals"))));
    Screen->resize(1400, 900);
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // Starts a new proposal from the template Id; its pages are laid out once it is in.
  ProposalEditor& start(const char* Id) {
    Ask->TemplateId = u8(Id);
    Ask->Action = u8("new");
    Ask->IsAnsweredDirectly = false;
    EXPECT_TRUE(Screen->templates().open_template_picker()) << Id;
    EXPECT_TRUE(test::wait_until([] { return !test::is_template_being_applied(); }, 20000))
        << "the template " << Id << " was still being applied after 20 s";
    ProposalEditor& Editor = *probe(*Screen).editor();
    Editor.recompute_page_breaks();
    return Editor;
  }
  // Gives the editor's document a picture "tall.png" to show, and its caret a new line at the
  // text's end.
  static void add_tall_picture_and_open_a_line_at_the_end(ProposalEditor& Editor) {
    QImage Image(40, 200, QImage::Format_RGB32);
    Image.fill(Qt::darkGreen);
    Editor.document()->addResource(QTextDocument::ImageResource, QUrl(u8("tall.png")), Image);
    QTextCursor Cursor(Editor.document());
    Cursor.movePosition(QTextCursor::End);
    Editor.setTextCursor(Cursor);
    Editor.textCursor().insertBlock();
  }
  // The picture at At stands with its line whole inside one page's text, at the Height it was
  // inserted with, and the pages are those of a whole pass.
  static void expect_whole_on_a_page_at_its_own_size(ProposalEditor& Editor, int At, double Height,
                                                     const std::string& Case) {
    QTextDocument& Document = *Editor.document();
    const double PageHeight = Document.pageSize().height();
    const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
    const QTextBlock Block = Document.findBlock(At);
    const QTextLine Line = Block.layout()->lineAt(0);
    const double Top = Document.documentLayout()->blockBoundingRect(Block).top() + Line.y();
    const double OnPage = Top - std::floor(Top / PageHeight) * PageHeight;
    EXPECT_GE(OnPage, std::round(Root.topMargin()) - 0.5) << Case;
    EXPECT_LE(OnPage + Line.height(), PageHeight - std::round(Root.bottomMargin()) + 0.5) << Case;
    QTextCursor Read(&Document);
    Read.setPosition(At + 1);
    EXPECT_EQ(Read.charFormat().toImageFormat().height(), Height) << Case;
    const auto [Now, Whole] = test::marks_and_those_of_a_whole_pass(Editor);
    EXPECT_EQ(Now, Whole) << Case;
  }
  std::shared_ptr<test::TemplatePickerAnswer> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// Under fonts whose leading is below nothing the pass worked lines out a pixel short of the
// layout, took away what it had set ahead and set the same again, for ever: the window froze at
// the first word typed at the end of these templates.
TEST_F(PageRulesEditsTest, TypingAtTheEndOfATemplateProposalEndsWithThePagesOfAWholePass) {
  for (const char* Id : {"T001", "T005"}) {
    ProposalEditor& Editor = start(Id);
    const std::size_t CutShort = print_layout::walks_cut_short();
    QTextCursor Cursor(Editor.document());
    Cursor.movePosition(QTextCursor::End);
    Editor.setTextCursor(Cursor);
    Editor.textCursor().insertText(u8(" More."));
    Editor.recompute_page_breaks();
    EXPECT_EQ(print_layout::walks_cut_short(), CutShort) << Id;
    const auto [Now, Whole] = test::marks_and_those_of_a_whole_pass(Editor);
    EXPECT_EQ(Now, Whole) << Id;
    EXPECT_TRUE(Editor.document()->toPlainText().endsWith(u8(" More."))) << Id;
  }
}

// A picture taller than a page's text inserted in the paged editor, on a line of its own or with a
// word typed beside it: it is shown smaller at once, its line whole on one page, and not run
// across a page's foot with part of it under the margins and the gap between the sheets; its own
// size stays the one inserted.
TEST_F(PageRulesEditsTest, APictureTallerThanAPageInsertedInTheEditorShowsWholeOnOnePage) {
  for (const char* Beside : {"", " Figure"}) {
    ProposalEditor& Editor = start("T001");
    QTextDocument& Document = *Editor.document();
    const double PageHeight = Document.pageSize().height();
    ASSERT_GT(PageHeight, 0) << "the editor shows pages";
    const double Height = 2 * PageHeight;
    add_tall_picture_and_open_a_line_at_the_end(Editor);
    QTextImageFormat Picture;
    Picture.setName(u8("tall.png"));
    Picture.setWidth(Height / 5);
    Picture.setHeight(Height);
    Editor.textCursor().insertImage(Picture);
    const int At = Editor.textCursor().position() - 1;
    Editor.textCursor().insertText(u8(Beside));
    Editor.textCursor().insertBlock();
    Editor.textCursor().insertText(u8("Words behind the picture."));
    Editor.recompute_page_breaks();
    const QTextBlock Block = Document.findBlock(At);
    EXPECT_EQ(Block.layout()->lineAt(0).textLength(), Block.length() - 1) << Beside;
    expect_whole_on_a_page_at_its_own_size(Editor, At, Height, Beside);
  }
}

// A picture taller than a page's text inserted in a table's cell in the paged editor, in its first
// row or under a header row the table repeats: the layout never moves a cell's line taller than
// the room it gets on a page, so it is shown smaller at once, its line whole on one page, not run
// across a page's foot; its own size stays the one inserted.
TEST_F(PageRulesEditsTest, APictureTallerThanAPageInsertedInATableCellShowsWholeOnOnePage) {
  for (const int HeaderRows : {0, 1}) {
    ProposalEditor& Editor = start("T001");
    QTextDocument& Document = *Editor.document();
    const double PageHeight = Document.pageSize().height();
    ASSERT_GT(PageHeight, 0) << "the editor shows pages";
    const double Height = 2 * PageHeight;
    add_tall_picture_and_open_a_line_at_the_end(Editor);
    QTextTableFormat Format;
    Format.setBorder(1);
    Format.setCellPadding(4);
    Format.setHeaderRowCount(HeaderRows);
    QTextTable* Table = Editor.textCursor().insertTable(3, 2, Format);
    Table->cellAt(0, 0).firstCursorPosition().insertText(u8("Figure"));
    Table->cellAt(2, 0).firstCursorPosition().insertText(u8("Wells"));
    Editor.setTextCursor(Table->cellAt(1, 0).firstCursorPosition());
    QTextImageFormat Picture;
    Picture.setName(u8("tall.png"));
    Picture.setWidth(Height / 5);
    Picture.setHeight(Height);
    Editor.textCursor().insertImage(Picture);
    const int At = Editor.textCursor().position() - 1;
    Editor.recompute_page_breaks();
    expect_whole_on_a_page_at_its_own_size(Editor, At, Height, std::to_string(HeaderRows));
  }
}

// A writer joins a picture taller than a page into the heading above it, with Backspace at the
// picture's start: the heading's paragraph then holds the picture, too wide to stand beside its
// words. At once the heading's line and the picture's stand on one page, inside its text, the
// heading's line as tall as its words (not as the picture), the picture as tall as the page's text
// leaves under that line; its own size stays the one inserted, and the pages are those of a whole
// pass.
TEST_F(PageRulesEditsTest, APictureJoinedIntoTheHeadingAboveItShowsWholeOnOnePageWithTheHeading) {
  ProposalEditor& Editor = start("T001");
  QTextDocument& Document = *Editor.document();
  const double PageHeight = Document.pageSize().height();
  ASSERT_GT(PageHeight, 0) << "the editor shows pages";
  const double Height = 2 * PageHeight;
  add_tall_picture_and_open_a_line_at_the_end(Editor);
  Editor.textCursor().insertText(u8("Water points by district"));
  Screen->formatting().apply_heading(2);
  Editor.textCursor().insertBlock();
  QTextImageFormat Picture;
  Picture.setName(u8("tall.png"));
  // Taller than the text column is wide by less than a page's text is: too wide to stand beside
  // the words once as tall as that text.
  Picture.setWidth(Height * 5 / 8);
  Picture.setHeight(Height);
  const int At = Editor.textCursor().position();
  Editor.textCursor().insertImage(Picture);
  Editor.textCursor().insertBlock();
  Editor.textCursor().insertText(u8("Words behind the picture."));
  Editor.recompute_page_breaks();
  QTextCursor Caret(&Document);
  Caret.setPosition(At);
  Editor.setTextCursor(Caret);
  QKeyEvent Backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(&Editor, &Backspace);
  Editor.recompute_page_breaks();
  const int Joined = At - 1;
  const QTextBlock Heading = Document.findBlock(Joined);
  ASSERT_GT(Heading.blockFormat().headingLevel(), 0) << "the picture stands in the heading's paragraph";
  ASSERT_TRUE(Heading.text().startsWith(u8("Water points by district")));
  const int Lines = Heading.layout()->lineCount();
  ASSERT_GE(Lines, 2) << "the picture stands under the heading's words";
  const QTextFrameFormat Root = Document.rootFrame()->frameFormat();
  const double Top = Document.documentLayout()->blockBoundingRect(Heading).top();
  const QTextLine Words = Heading.layout()->lineAt(0);
  const QTextLine Under = Heading.layout()->lineAt(Lines - 1);
  const int Page = int(std::floor((Top + Words.y()) / PageHeight));
  EXPECT_EQ(int(std::floor((Top + Under.y()) / PageHeight)), Page) << "the picture goes on to another page";
  const double TextTop = Page * PageHeight + std::round(Root.topMargin());
  const double TextBottom = (Page + 1) * PageHeight - std::round(Root.bottomMargin());
  EXPECT_GE(Top + Words.y(), TextTop - 0.5);
  EXPECT_LE(Top + Under.y() + Under.height(), TextBottom + 0.5);
  // The heading's lines as tall as its words, not as the picture; the picture as tall as the room
  // under them.
  const double WordsHeight = QFontMetricsF(Heading.begin().fragment().charFormat().font()).height();
  double Above = std::max(Heading.blockFormat().topMargin(), Heading.previous().blockFormat().bottomMargin());
  for (int Line = 0; Line + 1 < Lines; ++Line) {
    EXPECT_LT(Heading.layout()->lineAt(Line).height(), 2 * WordsHeight) << "line " << Line;
    Above += Heading.blockFormat().lineHeight(Heading.layout()->lineAt(Line).height(), 1.0);
  }
  EXPECT_GT(Under.height(), (TextBottom - TextTop) - Above - 2 * WordsHeight) << "the picture is smaller than it needs";
  QTextCursor Read(&Document);
  Read.setPosition(Joined + 1);
  EXPECT_EQ(Read.charFormat().toImageFormat().height(), Height);
  const auto [Now, Whole] = test::marks_and_those_of_a_whole_pass(Editor);
  EXPECT_EQ(Now, Whole);
}

// A picture taller than a page's text pasted inside a framed box, as another rich-text editor
// copies one: a box with margins and a border, and a table's cell inside such a box. The layout
// moves a box's line on to the next page only where it fits in the page's text less the box's top
// margin, border and padding on either side (and what a table inside keeps around its cell's
// lines), and leaves a taller one where it starts, across the page's foot, part of it under the
// margins and the gap between the sheets. It is shown smaller at once, its line whole on one
// page; its own size stays the one pasted.
TEST_F(PageRulesEditsTest, APictureTallerThanAPagePastedInAFramedBoxShowsWholeOnOnePage) {
  struct Case {
    const char* Name;
    const char* Html;  // the picture at PICTURE
  };
  const Case Cases[] = {
      {"in a box",
       "<table border='3' style='-qt-table-type: frame; margin-top:12px; margin-bottom:6px; margin-left:4px; "
       "margin-right:4px;'><tr><td><p>PICTURE</p></td></tr></table>"},
      {"in a table's cell inside a box",
       "<table border='2' style='-qt-table-type: frame; margin:9px;'><tr><td><p>Wells</p>"
       "<table border='1' cellspacing='2' cellpadding='4'><tr><td>Figure</td></tr><tr><td><p>PICTURE</p></td></tr>"
       "</table></td></tr></table>"},
  };
  for (const Case& C : Cases) {
    ProposalEditor& Editor = start("T001");
    QTextDocument& Document = *Editor.document();
    const double PageHeight = Document.pageSize().height();
    ASSERT_GT(PageHeight, 0) << "the editor shows pages";
    const int Height = int(2 * PageHeight);
    add_tall_picture_and_open_a_line_at_the_end(Editor);
    const int Start = Editor.textCursor().position();
    auto* Data = new QMimeData;
    Data->setHtml(u8(C.Html).replace(
        u8("PICTURE"), u8("<img src='tall.png' width='%1' height='%2'/>").arg(Height / 5).arg(Height)));
    QGuiApplication::clipboard()->setMimeData(Data);
    Editor.paste();
    Editor.recompute_page_breaks();
    const int At = int(Document.toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter), Start));
    ASSERT_GE(At, 0) << C.Name << ": the picture was not pasted";
    // The paste made the box: a frame that is no table holds the picture.
    bool IsInBox = false;
    for (const QTextFrame* Frame = Document.frameAt(At); Frame != Document.rootFrame(); Frame = Frame->parentFrame())
      IsInBox = IsInBox || qobject_cast<const QTextTable*>(Frame) == nullptr;
    ASSERT_TRUE(IsInBox) << C.Name;
    expect_whole_on_a_page_at_its_own_size(Editor, At, Height, C.Name);
  }
}

// The move, the renumbering and the new Contents order were made, then the pass after them went
// round for ever and the Contents rows were left without their page numbers.
TEST_F(PageRulesEditsTest, MovingASectionEndsWithThePagesOfAWholePassAndNumbersTheContents) {
  ProposalEditor& Editor = start("T022");
  Screen->show();
  auto* Refresh = Screen->templates().findChild<QTimer*>(u8("ContentsRefreshTimer"));
  ASSERT_NE(Refresh, nullptr);
  ASSERT_TRUE(test::wait_until([&] { return !Refresh->isActive(); }, 20000)) << "the first Contents refresh";
  const std::size_t CutShort = print_layout::walks_cut_short();
  Q_EMIT probe(*Screen).sections_panel()->SectionMoveRequested(u8("Funding request"), u8("Organization overview"));
  Editor.recompute_page_breaks();
  ASSERT_TRUE(test::wait_until([&] { return !Refresh->isActive(); }, 20000)) << "the Contents refresh after the move";
  EXPECT_EQ(print_layout::walks_cut_short(), CutShort);
  const auto [Now, Whole] = test::marks_and_those_of_a_whole_pass(Editor);
  EXPECT_EQ(Now, Whole);
  QStringList Rows;
  for (const auto& [Block, Key] : template_document::contents_rows(*Editor.document())) {
    QTextTable* Table = QTextCursor(Block).currentTable();
    ASSERT_NE(Table, nullptr);
    const QTextTableCell Number = Table->cellAt(Table->cellAt(Block.position()).row(), Table->columns() - 1);
    QTextCursor Cell = Number.firstCursorPosition();
    Cell.setPosition(Number.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    Rows << Block.text().section(u'\t', 0, 0) + u8(" ") + Cell.selectedText();
  }
  ASSERT_GE(Rows.size(), 3);
  EXPECT_TRUE(Rows.front().contains(u8("Funding request"))) << Rows.join(u8(" | ")).toStdString();
  for (const QString& Row : Rows)
    EXPECT_TRUE(Row.contains(QRegularExpression(QStringLiteral(" \\d+$")))) << Row.toStdString();
}

// ---- The generator: every catalogue template and every importable corpus file, edited -------
// A run of ordinary edits, each made through the editor's or the screen's own functions, the
// pages laid out after each as the editor's timer lays them out, and after each: no walk of the
// page rules cut short, the breaks and picture sizes those of a pass over the whole text, and the
// text holding what the edit wrote.

// The font set the run lays out with, for the failure messages: the configuration file that
// FONTCONFIG_FILE names (base-fonts.conf, urw-fonts.conf), or every font the machine has.
std::string font_set() {
  const QString File = qEnvironmentVariable("FONTCONFIG_FILE");
  return File.isEmpty() ? std::string("all fonts") : QFileInfo(File).fileName().toStdString();
}

// Where the body begins: after the Contents page, else after the cover; 0 without either.
int body_start(const QTextDocument& Document) {
  int End = print_layout::cover_end_position(Document);
  const std::vector<ContentsPage> Pages = contents_page::find_contents_pages(Document);
  if (!Pages.empty()) End = std::max(End, Pages.front().End);
  return std::clamp(End, 0, std::max(Document.characterCount() - 1, 0));
}

// Where an edit is made: the start of the body's first block, the start of the block in the middle
// of the body, and the end of the document.
enum class Place { BodyStart, BodyMiddle, BodyEnd };

int position_of(const QTextDocument& Document, Place Where) {
  const int Start = body_start(Document);
  const int End = std::max(Document.characterCount() - 1, 0);
  switch (Where) {
    case Place::BodyStart:
      return Document.findBlock(Start).position();
    case Place::BodyMiddle:
      return Document.findBlock(Start + (End - Start) / 2).position();
    case Place::BodyEnd:
      return End;
  }
  return End;
}

// The first mark that differs from the whole pass's, with the text of its block.
std::string first_difference(const QTextDocument& Document, const test::PageRuleMarks& Now,
                             const test::PageRuleMarks& Whole) {
  if (Now.size() != Whole.size())
    return "the editor has " + std::to_string(Now.size()) + " marks, the whole pass " + std::to_string(Whole.size());
  for (std::size_t Mark = 0; Mark < Now.size(); ++Mark) {
    if (Now[Mark] == Whole[Mark]) continue;
    const QTextBlock Block = Document.findBlock(Now[Mark].first);
    return "mark " + std::to_string(Mark + 1) + " of " + std::to_string(Now.size()) + ", at " +
           std::to_string(Now[Mark].first) + " (\"" + Block.text().left(40).toStdString() + "\", page " +
           std::to_string(print_layout::page_index_at(
               Document.documentLayout()->blockBoundingRect(Block).top(), Document.pageSize().height()) + 1) + "): the editor's \"" +
           Now[Mark].second.toStdString() + "\", the whole pass's \"" + Whole[Mark].second.toStdString() +
           "\" (policy, computed break, picture scales)";
  }
  return "none";
}

// Answers the edit commands as a writer answers them: the Insert page menu with MenuKey, each
// dialog through Dialog, the picture's file dialog with PicturePath. Anything else it is asked is
// noted in Unexpected and declined, so that no edit waits for a window nobody answers.
class EditAnswers : public Prompter {
 public:
  QString MenuKey;
  QString PicturePath;
  std::function<int(QDialog&)> Dialog;
  QStringList Unexpected;

  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Entry : Menu->actions())
      if (Entry->data().toString() == MenuKey) return Entry;
    Unexpected << QStringLiteral("menu without ") + MenuKey;
    return nullptr;
  }
  int exec_dialog(QDialog& Shown) override {
    if (Dialog) return Dialog(Shown);
    Unexpected << QStringLiteral("dialog ") + Shown.windowTitle();
    return QDialog::Rejected;
  }
  QString get_open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return PicturePath; }
  void information(QWidget*, const QString& Title, const QString& Text) override { Unexpected << Title + ": " + Text; }
  QMessageBox::StandardButton warning(QWidget*, const QString& Title, const QString& Text,
                                      QMessageBox::StandardButtons) override {
    Unexpected << Title + ": " + Text;
    return QMessageBox::No;
  }
  QMessageBox::StandardButton question(QWidget*, const QString& Title, const QString& Text,
                                       QMessageBox::StandardButtons) override {
    Unexpected << Title + ": " + Text;
    return QMessageBox::No;
  }
  int ask(QWidget*, const Box& Question) override {
    Unexpected << Question.Title + ": " + Question.Text;
    return Question.EscapeIndex;
  }
  int choose(QWidget*, QMessageBox::Icon, const QString& Title, const QString& Text,
             const std::vector<std::pair<QString, QMessageBox::ButtonRole>>&) override {
    Unexpected << Title + ": " + Text;
    return -1;
  }
};

class EditRun;

// One edit of the run, made through the editor's or the screen's own functions; it checks that
// the text holds what it wrote.
struct EditStep {
  std::string Name;
  std::function<void(EditRun&)> Make;
};

// A proposal open on Screen edited step by step; what one step leaves for the next (the typing to
// delete, the section moved) is kept here.
class EditRun {
 public:
  EditRun(ZozozuviVazazScreen& Screen, std::string Document, QString PicturePath)
      : screen(Screen), editor(*probe(Screen).editor()), document_(std::move(Document)) {
    Answers = std::make_shared<EditAnswers>();
    Answers->PicturePath = std::move(PicturePath);
    prompter::set_current(Answers);
  }

  // What a failure names: the document, the step and the font set.
  std::string where() const { return document_ + ", after " + step_ + ", under " + font_set(); }
  QTextDocument& document() const { return *editor.document(); }

  // Makes each step in turn, the pages laid out after each and checked.
  void run(const std::vector<EditStep>& Steps) {
    const std::size_t CutShort = print_layout::walks_cut_short();
    std::size_t CutShortBefore = CutShort;
    for (const EditStep& Step : Steps) {
      step_ = Step.Name;
      SCOPED_TRACE(where());
      Answers->Unexpected.clear();
      Step.Make(*this);
      editor.recompute_page_breaks();
      EXPECT_TRUE(Answers->Unexpected.isEmpty()) << where() << ": " << Answers->Unexpected.join(" / ").toStdString();
      EXPECT_EQ(print_layout::walks_cut_short(), CutShortBefore) << where() << ": a walk of the page rules was cut short";
      CutShortBefore = print_layout::walks_cut_short();
      const auto [Now, Whole] = test::marks_and_those_of_a_whole_pass(editor);
      if (Now != Whole)
        ADD_FAILURE() << where() << ": the marks differ from a whole pass's; the first: "
                      << first_difference(document(), Now, Whole);
    }
    EXPECT_EQ(print_layout::walks_cut_short(), CutShort) << document_;
  }

  // Types Text at Where (a paragraph: a new block of it, before the block it starts or after the
  // document's end) as the caret types it, and checks that the text holds it there (a position is
  // an index of the plain text: a paragraph's end, a table's start and end each count one).
  void type(Place Where, const QString& Text, bool IsParagraph) {
    text_before_ = document().toPlainText();
    const int At = position_of(document(), Where);
    QTextCursor Caret(&document());
    Caret.setPosition(At);
    editor.setTextCursor(Caret);
    QTextCursor Typing = editor.textCursor();
    QString Typed = Text;
    if (!IsParagraph) {
      Typing.insertText(Text);
    } else if (Typing.atBlockStart() && Where != Place::BodyEnd) {
      Typing.insertText(Text);
      Typing.insertBlock();
      Typed = Text + QLatin1Char('\n');
    } else {
      Typing.insertBlock();
      Typing.insertText(Text);
      Typed = QLatin1Char('\n') + Text;
    }
    editor.setTextCursor(Typing);
    typed_at_ = At;
    typed_length_ = int(Typed.size());
    EXPECT_EQ(document().toPlainText().mid(At, typed_length_), Typed) << where();
    EXPECT_EQ(document().toPlainText().size(), text_before_.size() + Typed.size()) << where();
  }
  // Selects what the last typing wrote and deletes it, as Backspace over the selection does; the
  // text is that before the typing again.
  void delete_typed() {
    ASSERT_GE(typed_at_, 0) << where();
    QTextCursor Selection(&document());
    Selection.setPosition(typed_at_);
    Selection.setPosition(typed_at_ + typed_length_, QTextCursor::KeepAnchor);
    editor.setTextCursor(Selection);
    editor.textCursor().removeSelectedText();
    typed_at_ = -1;
    EXPECT_EQ(document().toPlainText(), text_before_) << where();
  }

  // The sections present at the top level, in the order of the document.
  std::vector<SectionStatus> sections_in_order() const {
    std::vector<std::pair<int, const SectionStatus*>> ByPosition;
    for (const SectionStatus& Row : screen.open_proposal().sections())
      if (Row.IsPresent && Row.HeadingBlock) ByPosition.emplace_back(Row.HeadingBlock->StartPosition, &Row);
    std::stable_sort(ByPosition.begin(), ByPosition.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<SectionStatus> Present;
    for (const auto& [Position, Row] : ByPosition) Present.push_back(*Row);
    return Present;
  }

  ZozozuviVazazScreen& screen;
  ProposalEditor& editor;
  std::shared_ptr<EditAnswers> Answers;
  // The section the last move moved through the panel, the one that followed it before (empty:
  // none) and the order of the sections (or of the top-level headings) before it moved.
  QString MovedSection;
  QString MovedBefore;
  QStringList OrderBeforeMove;
  // Without the panel's sections: the index of the top-level heading the last move moved up.
  int MovedHeading = -1;

 private:
  std::string document_;
  std::string step_;
  QString text_before_;
  int typed_at_ = -1;
  int typed_length_ = 0;
};

QString sentence_paragraph() {
  return u8("Over the three years the water committees of the twelve villages will train two caretakers "
            "each, keep a ledger of every repair, share the costs of spare parts with the district office, "
            "and report each quarter to the families who elected them, so that the pumps keep working "
            "through the dry season and the schools no longer send children to fetch water.");
}

// Three sections as a writer pastes them from another document: headings with paragraphs.
QString pasted_sections_html() {
  QString Html;
  const char* const Headings[] = {"Annex A: Field Notes", "Annex B: Partners", "Annex C: Letters of Support"};
  for (const char* Heading : Headings) {
    Html += u8("<h1>") + u8(Heading) + u8("</h1>");
    for (int P = 0; P < 3; ++P) Html += u8("<p>") + sentence_paragraph() + u8("</p>");
    Html += u8("<h2>Notes on ") + u8(Heading).section(u8(": "), 1) + u8("</h2><p>") + sentence_paragraph() + u8("</p>");
  }
  return Html;
}

void paste_sections_at_the_end(EditRun& Run) {
  const QString Before = Run.document().toPlainText();
  QTextCursor Caret(&Run.document());
  Caret.movePosition(QTextCursor::End);
  Run.editor.setTextCursor(Caret);
  Run.editor.textCursor().insertBlock();
  auto* Data = new QMimeData;
  Data->setHtml(pasted_sections_html());
  QGuiApplication::clipboard()->setMimeData(Data);
  Run.editor.paste();
  const QString Added = Run.document().toPlainText().mid(Before.size());
  qsizetype From = 0;
  for (const char* Text : {"Annex A: Field Notes", "Notes on Field Notes", "Annex B: Partners", "Annex C: Letters of Support",
                           "Notes on Letters of Support"}) {
    const qsizetype Found = Added.indexOf(u8(Text), From);
    EXPECT_GE(Found, 0) << Run.where() << ": " << Text << " was not pasted in its place";
    if (Found >= 0) From = Found;
  }
  EXPECT_EQ(Added.count(sentence_paragraph()), 12) << Run.where();
}

// The names of the sections the Sections panel lets the writer move (each once in the document,
// its heading one of the movable top-level section headings), in the order of the document.
QStringList section_order(const EditRun& Run) {
  std::vector<int> Movable;
  for (const QTextBlock& Heading : section_move::top_level_section_blocks(Run.document())) Movable.push_back(Heading.position());
  QStringList Names;
  for (const SectionStatus& Row : Run.sections_in_order())
    if (Row.DuplicateCount <= 1 && std::find(Movable.begin(), Movable.end(), Row.HeadingBlock->StartPosition) != Movable.end())
      Names << Row.Name;
  return Names;
}

// The texts of the movable top-level section headings, without the numbers a move gives them, in
// the order of the document.
QStringList top_level_headings(const QTextDocument& Document) {
  QStringList Texts;
  for (const QTextBlock& Heading : section_move::top_level_section_blocks(Document))
    Texts << Heading.text().remove(QRegularExpression(u8("^[0-9.]+\\s*"))).trimmed();
  return Texts;
}

// The section in the middle of the document moves above the one before it, through the Sections
// panel's own move action; in a proposal whose panel lists fewer than two movable sections (an
// import whose headings are no known sections), through the editor's own move of the top-level
// headings, the pasted ones among them.
void move_a_section_up(EditRun& Run) {
  const QStringList Order = section_order(Run);
  Run.MovedSection.clear();
  Run.MovedHeading = -1;
  if (Order.size() >= 2) {
    const qsizetype Moving = Order.size() / 2;
    Run.MovedSection = Order[Moving];
    Run.MovedBefore = Moving + 1 < Order.size() ? Order[Moving + 1] : QString();
    Run.OrderBeforeMove = Order;
    Run.screen.side_panels().on_section_move_requested(Run.MovedSection, Order[Moving - 1]);
    const QStringList After = section_order(Run);
    EXPECT_LT(After.indexOf(Run.MovedSection), After.indexOf(Order[Moving - 1]))
        << Run.where() << ": " << Run.MovedSection.toStdString() << " did not move above " << Order[Moving - 1].toStdString();
    return;
  }
  const std::vector<QTextBlock> Headings = section_move::top_level_section_blocks(Run.document());
  if (Headings.size() < 2) return;  // nothing to move past
  const std::size_t Moving = Headings.size() / 2;
  Run.MovedHeading = int(Moving);
  Run.OrderBeforeMove = top_level_headings(Run.document());
  EXPECT_TRUE(Run.editor.move_section(Headings[Moving].position(), Headings[Moving - 1].position(), {})) << Run.where();
  EXPECT_EQ(top_level_headings(Run.document()).value(qsizetype(Moving) - 1), Run.OrderBeforeMove.value(qsizetype(Moving)))
      << Run.where();
}

// The section moved up goes back down in front of the one that followed it: the sections stand in
// their first order again.
void move_it_back_down(EditRun& Run) {
  if (!Run.MovedSection.isEmpty()) {
    Run.screen.side_panels().on_section_move_requested(Run.MovedSection, Run.MovedBefore);
    EXPECT_EQ(section_order(Run), Run.OrderBeforeMove) << Run.where();
  } else if (Run.MovedHeading > 0) {
    const std::vector<QTextBlock> Headings = section_move::top_level_section_blocks(Run.document());
    const std::size_t Moved = std::size_t(Run.MovedHeading) - 1;
    ASSERT_LT(Moved + 1, Headings.size()) << Run.where();
    const std::optional<int> Before =
        Moved + 2 < Headings.size() ? std::optional<int>(Headings[Moved + 2].position()) : std::nullopt;
    EXPECT_TRUE(Run.editor.move_section(Headings[Moved].position(), Before, {})) << Run.where();
    EXPECT_EQ(top_level_headings(Run.document()), Run.OrderBeforeMove) << Run.where();
  }
}

// A picture taller than the page, through the ribbon's picture command, at the middle of the body.
void insert_a_picture(EditRun& Run) {
  const int At = position_of(Run.document(), Place::BodyMiddle);
  QTextCursor Caret(&Run.document());
  Caret.setPosition(At);
  Run.editor.setTextCursor(Caret);
  Run.screen.formatting().on_insert_image_clicked();
  const QTextBlock Block = Run.document().findBlock(Run.editor.textCursor().position());
  bool IsIn = false;
  for (auto It = Block.begin(); !It.atEnd(); ++It)
    IsIn = IsIn || (It.fragment().charFormat().isImageFormat() &&
                    It.fragment().charFormat().toImageFormat().name().endsWith(QFileInfo(Run.Answers->PicturePath).fileName()));
  EXPECT_TRUE(IsIn) << Run.where() << ": no picture before the caret";
}

// A blank page before the section in the middle, through the ribbon's Insert page menu.
void insert_a_blank_page(EditRun& Run) {
  const std::vector<SectionStatus> Sections = Run.sections_in_order();
  const int Length = Run.document().characterCount();
  const QString Target = Sections.empty() ? QString() : Sections[Sections.size() / 2].Name;
  Run.Answers->MenuKey = u8("blank");
  Run.Answers->Dialog = [&Target](QDialog& Shown) {
    auto* Position = qobject_cast<insert_page::InsertPositionDialog*>(&Shown);
    if (Position == nullptr) return int(QDialog::Rejected);
    if (Target.isEmpty()) {
      Position->end_of_document_radio->setChecked(true);
    } else {
      Position->before_section_radio->setChecked(true);
      Position->section_combo->setCurrentIndex(Position->section_combo->findText(Target));
    }
    return int(QDialog::Accepted);
  };
  probe(Run.screen).insert_page_button()->click();
  Run.Answers->Dialog = nullptr;
  EXPECT_GT(Run.document().characterCount(), Length) << Run.where() << ": no page was inserted";
}

// Another theme, through the ribbon's Theme button: other margins and other fonts. An imported
// proposal takes the theme's fonts throughout, unless KeepsItsFonts: the picker's question
// answered as it stands.
void change_the_theme(EditRun& Run, bool KeepsItsFonts) {
  const QString Before = Run.document().toPlainText();
  const QString Now = Run.screen.open_proposal().record()->ThemeName;
  const QString Next = Now == u8("Formal Tender") ? u8("Modern Blue") : u8("Formal Tender");
  Run.Answers->Dialog = [&Next, KeepsItsFonts](QDialog& Shown) {
    auto* Picker = qobject_cast<ThemePickerDialog*>(&Shown);
    if (Picker == nullptr) return int(QDialog::Rejected);
    if (Picker->keep_source_checkbox() != nullptr && !KeepsItsFonts) Picker->keep_source_checkbox()->setChecked(false);
    Picker->on_apply_clicked(Next);
    return int(QDialog::Accepted);
  };
  probe(Run.screen).theme_button()->click();
  Run.Answers->Dialog = nullptr;
  EXPECT_EQ(Run.screen.open_proposal().record()->ThemeName, Next) << Run.where();
  EXPECT_EQ(Run.document().toPlainText(), Before) << Run.where() << ": the theme changed the text";
}

// The whole body selected and given another size in the ribbon's size field.
void change_the_body_size(EditRun& Run) {
  const QString Before = Run.document().toPlainText();
  QTextCursor Selection(&Run.document());
  Selection.setPosition(body_start(Run.document()));
  Selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  Run.editor.setTextCursor(Selection);
  QComboBox* Size = probe(Run.screen).font_size_combo();
  Size->setEditText(u8("13"));
  Q_EMIT Size->lineEdit()->returnPressed();
  EXPECT_EQ(Run.document().toPlainText(), Before) << Run.where() << ": the size changed the text";
  QTextCursor Middle(&Run.document());
  Middle.setPosition(position_of(Run.document(), Place::BodyMiddle) + 1);
  EXPECT_EQ(Middle.charFormat().fontPointSize(), 13.0) << Run.where();
}

// A header and footer set when there were none (else taken away), through the ribbon's Header &
// Footer button: the strips take more or less of every page.
void change_the_header_and_footer(EditRun& Run) {
  // The Contents page's numbers follow the pages; every other character stays.
  const auto words = [&Run] { return Run.document().toPlainText().remove(QRegularExpression(u8("[0-9]"))); };
  const QString Before = words();
  const double Height = Run.screen.open_proposal().page_content_size().height();
  const bool HasStrips = !Run.screen.open_proposal().record()->HeaderText.isEmpty() ||
                         !Run.screen.open_proposal().record()->FooterText.isEmpty();
  Run.Answers->Dialog = [HasStrips](QDialog& Shown) {
    auto* Fields = qobject_cast<HeaderFooterDialog*>(&Shown);
    if (Fields == nullptr) return int(QDialog::Rejected);
    Fields->header_input->setText(HasStrips ? QString() : u8("{title} \u2014 {donor}"));
    Fields->footer_input->setText(HasStrips ? QString() : u8("Confidential"));
    Fields->page_numbers_checkbox->setChecked(!HasStrips);
    return int(QDialog::Accepted);
  };
  probe(Run.screen).header_footer_button()->click();
  Run.Answers->Dialog = nullptr;
  EXPECT_NE(Run.screen.open_proposal().page_content_size().height(), Height) << Run.where() << ": the page kept its height";
  EXPECT_EQ(words(), Before) << Run.where() << ": the strips changed the text";
}

// The sheet set to another paper through the editor's own page set-up, with the proposal's
// margins and strips, as opening the proposal sets up A4: no control of the screen sets the
// paper yet (the Settings screen's paper size is stored and nothing reads it). A4 is 21 x 29.7 cm,
// US Letter 21.59 x 27.94 cm: narrower lines and shorter pages at once, or the other way round.
void set_the_paper(EditRun& Run, double WidthCm, double HeightCm) {
  const auto words = [&Run] { return Run.document().toPlainText().remove(QRegularExpression(u8("[0-9]"))); };
  const QString Before = words();
  const QSizeF Sheet = Run.document().pageSize();
  const Proposal& Record = *Run.screen.open_proposal().record();
  Run.editor.set_page_metrics(WidthCm, HeightCm, Record.MarginTopCm, Record.MarginBottomCm,
                              print_layout::header_footer_height_cm(Record), print_layout::header_height_cm(Record));
  EXPECT_NE(Run.document().pageSize().width(), Sheet.width()) << Run.where() << ": the sheet kept its width";
  EXPECT_NE(Run.document().pageSize().height(), Sheet.height()) << Run.where() << ": the sheet kept its height";
  EXPECT_EQ(words(), Before) << Run.where() << ": the paper changed the text";
}

// The run: a word and a paragraph typed and deleted at the start, middle and end of the body;
// sections pasted at the end; a section moved up and back down; a picture and a page inserted;
// the theme, the body size and the page's strips changed; the paper set to US Letter, a paragraph
// typed and deleted on the new page, and the paper set back to A4.
const std::vector<EditStep>& edit_steps() {
  static const std::vector<EditStep> Steps = [] {
    struct Where {
      const char* Name;
      Place At;
    };
    struct Typing {
      const char* Name;
      QString Text;
      bool IsParagraph;
    };
    const Where Places[] = {{"the start of the body", Place::BodyStart},
                            {"the middle of the body", Place::BodyMiddle},
                            {"the end of the body", Place::BodyEnd}};
    const Typing Typings[] = {{"a word", u8("Kheri "), false}, {"a paragraph", sentence_paragraph(), true}};
    std::vector<EditStep> All;
    const auto Typed = [&All](const Where& Place, const Typing& Text, const std::string& After = {}) {
      All.push_back({std::string(Text.Name) + " typed at " + Place.Name + After,
                     [At = Place.At, Text = Text.Text, IsParagraph = Text.IsParagraph](EditRun& Run) {
                       Run.type(At, At == Place::BodyEnd && !IsParagraph ? u8(" ") + Text.trimmed() : Text, IsParagraph);
                     }});
      All.push_back({std::string(Text.Name) + " deleted at " + Place.Name + After, [](EditRun& Run) { Run.delete_typed(); }});
    };
    for (const Where& Place : Places)
      for (const Typing& Text : Typings) Typed(Place, Text);
    All.push_back({"three sections pasted at the end", paste_sections_at_the_end});
    All.push_back({"a section moved up", move_a_section_up});
    All.push_back({"that section moved back down", move_it_back_down});
    All.push_back({"a picture inserted in the middle", insert_a_picture});
    All.push_back({"a blank page inserted before a section", insert_a_blank_page});
    All.push_back({"the theme changed, with its fonts throughout", [](EditRun& Run) { change_the_theme(Run, false); }});
    All.push_back({"the body size changed", change_the_body_size});
    All.push_back({"the header and footer changed", change_the_header_and_footer});
    All.push_back({"the paper set to US Letter", [](EditRun& Run) { set_the_paper(Run, 21.59, 27.94); }});
    Typed(Places[1], Typings[1], " on the new page");
    All.push_back({"the paper set back to A4", [](EditRun& Run) {
                     set_the_paper(Run, print_layout::PAGE_WIDTH_CM, print_layout::PAGE_HEIGHT_CM);
                   }});
    return All;
  }();
  return Steps;
}

// A picture of 600 x 1500 pixels in Folder: taller than a page at the width the command inserts it.
QString tall_picture(const QString& Folder) {
  QImage Picture(600, 1500, QImage::Format_RGB32);
  Picture.fill(QColor(40, 110, 160));
  const QString Path = QDir(Folder).filePath(u8("tall.png"));
  EXPECT_TRUE(Picture.save(Path));
  return Path;
}

// The catalogue's templates, in its order, read from the source tree's catalogue (the tests are
// listed before the application object exists).
std::vector<std::string> catalogue_template_ids() {
  std::vector<std::string> Ids;
  const ProposalTemplateRepository Catalogue(
      bundled_files::path(u8("resources/templates/proposal_templates.json")));
  for (const ProposalTemplate& Template : Catalogue.list_templates()) Ids.push_back(Template.Id.toStdString());
  return Ids;
}

std::string parameter_name(const std::string& Name) {
  std::string Out = QFileInfo(QString::fromStdString(Name)).completeBaseName().toStdString();
  for (char& C : Out)
    if (!std::isalnum(static_cast<unsigned char>(C))) C = '_';
  return Out;
}

class PageRulesEditsOfEveryTemplateTest : public PageRulesEditsTest, public ::testing::WithParamInterface<std::string> {};

// Every template of the catalogue, started as a new proposal and edited: after every edit the
// pages are those of a whole pass, no walk cut short, the text as edited.
TEST_P(PageRulesEditsOfEveryTemplateTest, EveryEditEndsWithThePagesOfAWholePass) {
  start(GetParam().c_str());
  ASSERT_TRUE(Screen->open_proposal().record()) << GetParam();
  EditRun Run(*Screen, "the template " + GetParam(), tall_picture(path()));
  Run.run(edit_steps());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PageRulesEditsOfEveryTemplateTest, ::testing::ValuesIn(catalogue_template_ids()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

// A paragraph typed at the end of these templates, after the last heading and its guide line,
// gives that heading a break to go with it onto the next page; deleted again, the heading is the
// last thing printed and no step of the walk reads what follows it. The walk after the deletion
// started at that heading and, having no step to make, left its break: a whole pass sets none.
TEST_F(PageRulesEditsTest, AHeadingLeftLastByADeletionLosesTheBreakThatKeptItWithTheDeletedText) {
  for (const char* Id : {"T019", "T039", "T087"}) {
    prompter::set_current(Ask);
    start(Id);
    EditRun Run(*Screen, std::string("the template ") + Id, QString());
    Run.run({{"a paragraph typed at the end of the body",
              [](EditRun& Edits) { Edits.type(Place::BodyEnd, sentence_paragraph(), true); }},
             {"a paragraph deleted at the end of the body", [](EditRun& Edits) { Edits.delete_typed(); }}});
  }
}

// The corpus files on which the run ends, under one font set or more, with marks other than those
// of a whole pass: they run in a test of their own that is DISABLED_ (run it with
// --gtest_also_run_disabled_tests), each for the fault told here, found and not mended.
struct KnownFault {
  const char* File;
  const char* What;
};
// None at present: each file that had one passes under every font set.
const std::vector<KnownFault> KNOWN_FAULTS{};

// The corpus's Word and PDF files the import reads, listed from their folders, with a known
// fault (KNOWN_FAULTS) or without. Left out are the files the import refuses (ImportedFirstPagesTest
// lists the same): the damaged Word file, the password-protected ones, the WordPerfect file, the
// empty PDF and the scanned page.
std::vector<std::string> importable_corpus_files(bool HasKnownFault) {
  static const QStringList REFUSED{u8("docx/poi_truncated62886.docx"), u8("doc/poi_PasswordProtected.doc"),
                                   u8("pdf/pdfplumber_password-example.pdf"), u8("doc/tika_testWordPerfect_42.doc"),
                                   u8("pdf/pdfplumber_empty.pdf"), u8("pdf/ocrmypdf_c02-22_scanned-page.pdf")};
  std::vector<std::string> Files;
  for (const char* Folder : {"docx", "doc", "pdf"}) {
    const QDir Dir(test::corpus_path(u8(Folder)));
    for (const QString& Name : Dir.entryList({u8("*.") + u8(Folder)}, QDir::Files, QDir::Name)) {
      const QString Relative = u8(Folder) + u8("/") + Name;
      const bool IsKnown = std::any_of(KNOWN_FAULTS.begin(), KNOWN_FAULTS.end(),
                                       [&Relative](const KnownFault& Fault) { return Relative == u8(Fault.File); });
      if (!REFUSED.contains(Relative) && IsKnown == HasKnownFault) Files.push_back(Relative.toStdString());
    }
  }
  return Files;
}

// A proposal imported from a corpus file through the screen, as the writer imports one.
class PageRulesEditsOfAnImportTest : public test::ImportStartTest {
 protected:
  // Imports File (relative to the corpus) and waits until its text is in, laid out and its pages set.
  void import_and_settle(const std::string& File) {
    ASSERT_TRUE(import(test::corpus_path(QString::fromStdString(File))));
    ASSERT_TRUE(Screen->open_proposal().record() && Screen->open_proposal().record()->Id)
        << "the file was not imported: " << Ask->Boxes.join(u8(" / ")).toStdString();
    ASSERT_TRUE(test::wait_until(
        [this] {
          const ProposalEditor& Editor = *probe(*Screen).editor();
          return !Screen->is_reading_text() && !Editor.is_laying_out_in_turns() && !Editor.is_write_locked();
        },
        test::GENEROUS_WAIT_MS));
    probe(*Screen).editor()->recompute_page_breaks();
  }
};

class PageRulesEditsOfEveryImportTest : public PageRulesEditsOfAnImportTest,
                                        public ::testing::WithParamInterface<std::string> {};

// Every importable corpus file, imported as a proposal through the screen and edited as a
// template's proposal is.
TEST_P(PageRulesEditsOfEveryImportTest, EveryEditEndsWithThePagesOfAWholePass) {
  if (QString::fromStdString(GetParam()).endsWith(u8(".doc")) && QStandardPaths::findExecutable(u8("soffice")).isEmpty())
    GTEST_SKIP() << "soffice is not installed";
  import_and_settle(GetParam());
  if (HasFatalFailure()) return;
  EditRun Run(*Screen, "the import of " + GetParam(), tall_picture(path()));
  Run.run(edit_steps());
}

INSTANTIATE_TEST_SUITE_P(Corpus, PageRulesEditsOfEveryImportTest, ::testing::ValuesIn(importable_corpus_files(false)),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return parameter_name(Info.param); });

class PageRulesEditsOfAnImportWithAKnownFaultTest : public PageRulesEditsOfEveryImportTest {};

// DISABLED: the same run on the files of KNOWN_FAULTS, which fails on each as told there.
TEST_P(PageRulesEditsOfAnImportWithAKnownFaultTest, DISABLED_EveryEditEndsWithThePagesOfAWholePass) {
  std::string Known;
  for (const KnownFault& Fault : KNOWN_FAULTS)
    if (GetParam() == Fault.File) Known = Fault.What;
  SCOPED_TRACE("known fault: " + Known);
  import_and_settle(GetParam());
  if (HasFatalFailure()) return;
  EditRun Run(*Screen, "the import of " + GetParam(), tall_picture(path()));
  Run.run(edit_steps());
}

// Without a known fault the suite has no files, which is no mistake of its instantiation.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PageRulesEditsOfAnImportWithAKnownFaultTest);
INSTANTIATE_TEST_SUITE_P(KnownFaults, PageRulesEditsOfAnImportWithAKnownFaultTest,
                         ::testing::ValuesIn(importable_corpus_files(true)),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return parameter_name(Info.param); });

// A theme chosen for an import that keeps its own fonts changes nothing of the text: the theme
// command sets the new margins, which lays the pages out at once in the old body font, and then
// the body font, which text without a font of its own is laid out in. The pages were left with the
// old font's breaks until the next edit (found by the generator on nine imports, under the URW
// fonts and all fonts; under the base fonts both themes' families fall back to the same face).
TEST_F(PageRulesEditsOfAnImportTest, AThemeChosenForAnImportThatKeepsItsFontsLeavesThePagesOfAWholePass) {
  import_and_settle("docx/tbl-cell-access.docx");
  if (HasFatalFailure()) return;
  EditRun Run(*Screen, "the import of docx/tbl-cell-access.docx", tall_picture(path()));
  Run.run({{"three sections pasted at the end", paste_sections_at_the_end},
           {"the theme changed, the import keeping its fonts", [](EditRun& Edits) { change_the_theme(Edits, true); }}});
}

// A pass over a copy laid out apart (what a proposal opened again is laid out by, and what these
// runs compare with) measured the layout the copy had from before its formats were set there (the
// sheet's margins, the printed spacing of a paragraph the copy did not carry): laid out again only
// where those changes touched it, and the pass set a break before "Annex B: Partners" after the
// theme change that the editor's pass, and the same pass on a layout made anew, do not set (found
// by the generator on this import under the base and URW fonts).
TEST_F(PageRulesEditsOfAnImportTest, APassApartMeasuresALayoutMadeAfterTheCopysFormatsAreSet) {
  import_and_settle("pdf/pdfplumber_nics-background-checks-2015-11.pdf");
  if (HasFatalFailure()) return;
  EditRun Run(*Screen, "the import of pdf/pdfplumber_nics-background-checks-2015-11.pdf", tall_picture(path()));
  Run.run({{"three sections pasted at the end", paste_sections_at_the_end},
           {"the theme changed, with its fonts throughout", [](EditRun& Edits) { change_the_theme(Edits, false); }}});
}

}  // namespace
}  // namespace qz
