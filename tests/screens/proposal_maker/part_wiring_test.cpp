// The proposal maker's parts tell each other what they did through signals the screen connects.
// Each test here does what a writer does (a click, a double-click, a menu entry, a row of the
// Sections list) and looks at what the writer sees next: the Sections list, the header's
// selectors, the Contents numbers, a dialog. What one part says and another shows is only
// reached through those connections, so a connection that goes missing fails here.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <functional>
#include <memory>

#include "models/grant_call.h"
#include "repositories/grant_call_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/dialogs/header_footer.h"
#include "screens/proposal_maker/dialogs/visual_editor.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/insert_page.h"
#include "screens/proposal_maker/fake_provider.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/maker_fixtures.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/picker_dialog.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "services/document/contents_table.h"
#include "services/visuals/document_visuals.h"
#include "services/visuals/store.h"
#include "support/proposal_maker_probe.h"
#include "support/template_picker_answer.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/open_proposal_test_seam.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// Picks in the template picker as a writer does (TemplatePickerAnswer), answers every other
// dialog through OnDialog after noting its class, takes the menu entry whose data or text is
// MenuEntry as a click on it would, and answers a warning with Answer.
class WiringPrompter : public test::TemplatePickerAnswer {
 public:
  std::function<int(QDialog&)> OnDialog = [](QDialog&) { return int(QDialog::Rejected); };
  QStringList Dialogs;
  QString MenuEntry;
  QMessageBox::StandardButton Answer = QMessageBox::Yes;

  int exec_dialog(QDialog& Dialog) override {
    if (qobject_cast<TemplatePickerDialog*>(&Dialog) != nullptr) return TemplatePickerAnswer::exec_dialog(Dialog);
    Dialogs << QString::fromLatin1(Dialog.metaObject()->className());
    return OnDialog(Dialog);
  }
  QAction* exec_menu(QMenu* Menu, const QPoint&) override {
    for (QAction* Entry : Menu->actions()) {
      if (Entry->data().toString() != MenuEntry && Entry->text() != MenuEntry) continue;
      Entry->trigger();
      return Entry;
    }
    return nullptr;
  }
  QMessageBox::StandardButton warning(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) override {
    return Answer;
  }
};

// Each row of the Contents table as "<row text> … <number beside it>", in table order.
QStringList contents_lines(const QTextDocument& Document) {
  QStringList Lines;
  for (const auto& [Block, Text] : template_document::contents_rows(Document)) {
    QTextTable* Table = QTextCursor(Block).currentTable();
    if (Table == nullptr) continue;
    const QTextTableCell Number = Table->cellAt(Table->cellAt(Block.position()).row(), Table->columns() - 1);
    QTextCursor Cell = Number.firstCursorPosition();
    Cell.setPosition(Number.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    Lines << Text + u8(" … ") + Cell.selectedText().remove(QChar(0x200B)).trimmed();
  }
  return Lines;
}

// The same rows with each number the page its heading stands on in the editor now, counted after
// the cover: what the table reads once its numbers follow the pages.
QStringList contents_lines_from_pages(ProposalEditor& Editor) {
  QTextDocument& Document = *Editor.document();
  const std::unique_ptr<QTextDocument> Copy(Document.clone());
  const int Cover = Editor.cover_page_count();
  template_document::refresh_contents_numbers(*Copy, [&](const QTextBlock& Block) {
    return Editor.page_of_block(Document.findBlockByNumber(Block.blockNumber())) - Cover;
  });
  return contents_lines(*Copy);
}

// The number cell of the Contents table's first row, selected.
QTextCursor first_contents_number(QTextDocument& Document) {
  const auto Rows = template_document::contents_rows(Document);
  if (Rows.empty()) return {};
  QTextTable* Table = QTextCursor(Rows.front().first).currentTable();
  if (Table == nullptr) return {};
  const QTextTableCell Number = Table->cellAt(Table->cellAt(Rows.front().first.position()).row(), Table->columns() - 1);
  QTextCursor Cell = Number.firstCursorPosition();
  Cell.setPosition(Number.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return Cell;
}

// Section Name's heading and Paragraphs paragraphs of prose under it: about a page for twelve.
QString section_html(const char* Name, int Paragraphs) {
  QString Html = u8("<h1>") + u8(Name) + u8("</h1>");
  for (int I = 0; I < Paragraphs; ++I)
    Html += u8("<p>Village water committees meet every month to plan repairs, keep the accounts of the pump fund "
               "and agree who looks after each well until the next meeting.</p>");
  return Html;
}

void double_click(ProposalEditor& Editor, const QPointF& At) {
  QMouseEvent Event(QEvent::MouseButtonDblClick, At, Editor.viewport()->mapToGlobal(At), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Editor.viewport(), &Event);
}

class PartWiringTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    QSettings().clear();
    Proposals.delete_for_organization();
    test::save_organisation_name(u8("Riverbank Trust"));
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1400, 900);
    OpenProposalTestSeam::set_chart_folder(Screen->open_proposal(), path(u8("visuals")));
    std::weak_ptr<test::FakeProvider> Weak = Provider;
    Screen->ai_writing().set_provider_source([Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); });
  }
  void TearDown() override {
    Provider->release();
    Screen.reset();
    prompter::set_current(nullptr);
  }
  // Stores a proposal of Html (linked to CallId) and opens it as the list of saved ones does.
  void open(const QString& Html, std::optional<std::int64_t> CallId = std::nullopt) {
    Proposal Record;
    Record.Title = u8("Clean water for Kheri");
    Record.ContentHtml = Html;
    Record.GrantCallId = CallId;
    ASSERT_TRUE(Screen->open_saved_proposal(int(Proposals.save(Record))));
  }
  // A new proposal from the WASH template, its Contents page first, shown and laid out, once the
  // refresh of its numbers that the opening asked for has run.
  void open_wash_template() {
    Ask->TemplateId = u8("T061");
    Ask->Action = QString::fromLatin1(TemplatePickerDialog::ACTION_NEW);
    probe(*Screen).templates_button()->click();
    ASSERT_TRUE(test::wait_until([] { return !test::is_template_being_applied(); }, test::GENEROUS_WAIT_MS));
    ASSERT_EQ(Screen->open_proposal().record()->TemplateId, u8("T061"));
    Screen->show();
    ASSERT_TRUE(opening_refresh_ran());
    ASSERT_FALSE(contents_lines(document()).isEmpty());
  }
  // The Contents refresh a change asks for runs after a pause; the opening asks for one too.
  bool opening_refresh_ran() {
    auto* Refresh = Screen->templates().findChild<QTimer*>(u8("ContentsRefreshTimer"));
    if (Refresh == nullptr) return false;
    return test::wait_until([&] { return !Refresh->isActive(); }, test::GENEROUS_WAIT_MS);
  }
  // True once every Contents number is the page its heading stands on.
  bool contents_follow_the_pages() {
    return test::wait_until(
        [&] { return contents_lines(document()) == contents_lines_from_pages(*probe(*Screen).editor()); },
        test::GENEROUS_WAIT_MS);
  }
  QTextDocument& document() const { return *probe(*Screen).editor()->document(); }

  std::shared_ptr<WiringPrompter> Ask = std::make_shared<WiringPrompter>();
  std::shared_ptr<test::FakeProvider> Provider = std::make_shared<test::FakeProvider>();
  ProposalRepository Proposals;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

// From the click on Generate until its model has warmed up, the Sections tab says the model is
// loading, its bar running without an end.
TEST_F(PartWiringTest, GenerateSaysTheModelIsLoadingUntilItHasWarmedUp) {
  open(u8("<h1>Problem Statement</h1><p>Villages lack water.</p>"));
  SectionsPanel& Panel = *probe(*Screen).sections_panel();
  Panel.select_sections({u8("Objectives")});
  Panel.generate_button->click();
  EXPECT_TRUE(Panel.is_generating());
  EXPECT_EQ(Panel.generation_status_label->text(), u8("Loading AI model…"));
  EXPECT_EQ(Panel.generation_progress_bar->maximum(), 0);
  ASSERT_TRUE(test::wait_until([&] { return !Panel.is_generating(); }, test::GENEROUS_WAIT_MS));
  EXPECT_TRUE(document().toPlainText().contains(u8("Draft of Objectives.")));
}

// A section removed from its row's menu is unticked in the list as the removal ends, not only
// once the typing pause has passed.
TEST_F(PartWiringTest, ASectionRemovedFromItsRowIsUntickedAtOnce) {
  open(u8("<h1>Problem Statement</h1><p>Villages lack water.</p><h1>Timeline</h1><p>Two years.</p>"));
  Screen->show();
  SectionsPanel& Panel = *probe(*Screen).sections_panel();
  QListWidgetItem* Row = Panel.item_of(u8("Timeline"));
  ASSERT_NE(Row, nullptr);
  ASSERT_EQ(Panel.row_widget(u8("Timeline"))->accessibleName(), u8("Timeline, in the document"));
  Ask->MenuEntry = u8("✕ Remove Section");
  Q_EMIT Panel.list_widget->customContextMenuRequested(Panel.list_widget->visualItemRect(Row).center());
  EXPECT_FALSE(document().toPlainText().contains(u8("Two years."))) << "the section was not removed";
  EXPECT_EQ(Panel.row_widget(u8("Timeline"))->accessibleName(), u8("Timeline, not in the document"));
  EXPECT_EQ(Panel.row_widget(u8("Problem Statement"))->accessibleName(), u8("Problem Statement, in the document"));
}

// An AI action reads the organisation's profile and the linked call again, as they may have been
// changed on their own screens: the header's selectors show them as the action read them.
TEST_F(PartWiringTest, AnAiActionShowsTheProfileAndTheCallAsItReadThemInTheHeader) {
  GrantCallRepository Calls;
  GrantCall Call;
  Call.Title = u8("Clean Water Fund");
  Call.Id = Calls.save(Call);
  open(u8("<h1>Problem Statement</h1><p>Villages lack water.</p>"), Call.Id);
  ASSERT_EQ(probe(*Screen).ngo_profile_combo()->currentText(), u8("Riverbank Trust"));
  ASSERT_EQ(probe(*Screen).grant_call_combo()->currentText(), u8("🔗 Clean Water Fund"));
  test::save_organisation_name(u8("Riverbank Water Trust"));
  Call.Title = u8("Clean Water Fund 2026");
  Calls.save(Call);
  probe(*Screen).ai_polish_all_button()->click();
  EXPECT_EQ(probe(*Screen).ngo_profile_combo()->currentText(), u8("Riverbank Water Trust"));
  EXPECT_EQ(probe(*Screen).grant_call_combo()->currentText(), u8("🔗 Clean Water Fund 2026"));
}

// A double-click on the header band of a page opens the header and footer dialog, whose answer
// the proposal takes.
TEST_F(PartWiringTest, ADoubleClickOnThePageHeaderOpensTheHeaderAndFooterDialog) {
  open(section_html("Problem Statement", 2));
  Screen->show();
  ProposalEditor& Editor = *probe(*Screen).editor();
  const QPointF At = Editor.strip_rects(0).first.center();
  ASSERT_TRUE(test::wait_until([&] { return Editor.strip_at(At.toPoint()) == u8("header"); }, test::GENEROUS_WAIT_MS))
      << "the first page shows no header band";
  Ask->OnDialog = [](QDialog& Dialog) {
    auto* Strips = qobject_cast<HeaderFooterDialog*>(&Dialog);
    if (Strips == nullptr) return int(QDialog::Rejected);
    Strips->header_input->setText(u8("Riverbank Trust · Water for Kheri"));
    return int(QDialog::Accepted);
  };
  double_click(Editor, At);
  EXPECT_EQ(Ask->Dialogs, QStringList{u8("qz::HeaderFooterDialog")});
  EXPECT_EQ(Screen->open_proposal().record()->HeaderText, u8("Riverbank Trust · Water for Kheri"));
}

// A double-click on a chart opens its editor on that chart; once the redrawn chart is in, the
// Contents numbers are written again from the pages, as a picture of another height moves the
// headings after it.
TEST_F(PartWiringTest, ADoubleClickOnAChartOpensItsEditorAndTheContentsFollowTheRedrawnChart) {
  open_wash_template();
  // A number the pages no longer bear out: only a refresh after the redraw writes it again.
  first_contents_number(document()).insertText(u8("99"));
  ASSERT_NE(contents_lines(document()), contents_lines_from_pages(*probe(*Screen).editor()));
  // The revision of the picture each chart shows, by chart.
  const auto chart_revisions = [&] {
    QMap<QString, int> Revisions;
    for (const auto& [Position, Source] : document_visuals::image_positions(document()))
      if (const auto Visual = document_visuals::parse_visual_source(Source)) Revisions.insert(Visual->first, Visual->second);
    return Revisions;
  };
  int ChartPosition = -1;
  std::optional<VisualSpec> Chart;
  QString ChartId;
  for (const auto& [Position, Source] : document_visuals::image_positions(document())) {
    // A chart is drawn from rows of figures; the template's decorative pictures have none.
    const std::optional<std::pair<QString, int>> Visual = document_visuals::parse_visual_source(Source);
    Chart = Visual ? Screen->open_proposal().visuals().load(Visual->first) : std::nullopt;
    if (!Chart || Chart->Rows.isEmpty()) continue;
    ChartPosition = Position;
    ChartId = Visual->first;
    break;
  }
  ASSERT_GE(ChartPosition, 0) << "the template has no chart";
  const QMap<QString, int> Before = chart_revisions();
  ProposalEditor& Editor = *probe(*Screen).editor();
  QTextCursor AtChart(&document());
  AtChart.setPosition(ChartPosition);
  Editor.setTextCursor(AtChart);
  Editor.ensureCursorVisible();
  const QRect Caret = Editor.cursorRect(AtChart);
  std::optional<VisualSpec> Opened;
  Ask->OnDialog = [&Opened](QDialog& Dialog) {
    auto* Charts = qobject_cast<VisualEditorDialog*>(&Dialog);
    if (Charts == nullptr || Charts->table == nullptr || Charts->table->rowCount() == 0) return int(QDialog::Rejected);
    Opened = Charts->spec();
    Charts->table->item(0, 1)->setText(u8("250"));
    for (QPushButton* Button : Charts->findChildren<QPushButton*>())
      if (Button->text() == u8("Update chart")) Button->click();
    return Charts->result();
  };
  double_click(Editor, QPointF(Caret.left() + 10, Caret.center().y()));
  ASSERT_EQ(Ask->Dialogs, QStringList{u8("qz::VisualEditorDialog")});
  ASSERT_TRUE(Opened.has_value());
  EXPECT_EQ(Opened->Title, Chart->Title);
  EXPECT_EQ(Opened->Rows, Chart->Rows);
  QMap<QString, int> Redrawn = Before;
  Redrawn[ChartId] += 1;
  ASSERT_EQ(chart_revisions(), Redrawn) << "the chart double-clicked was not the one drawn again";
  EXPECT_TRUE(contents_follow_the_pages()) << contents_lines(document()).join(u8("\n")).toStdString();
}

// Moving a section reorders the Contents at once; its numbers follow the pages the headings
// stand on once the pages have been laid out again.
TEST_F(PartWiringTest, AMovedSectionsContentsNumbersFollowThePagesOnceLaidOut) {
  open_wash_template();
  ASSERT_TRUE(contents_follow_the_pages());
  const QStringList Before = contents_lines(document());
  ASSERT_TRUE(Before.value(0).contains(u8("Executive Summary"))) << Before.join(u8("\n")).toStdString();
  Q_EMIT probe(*Screen).sections_panel()->SectionMoveRequested(u8("Executive Summary"), QString());
  ASSERT_FALSE(contents_lines(document()).value(0).contains(u8("Executive Summary")));
  EXPECT_TRUE(contents_follow_the_pages()) << contents_lines(document()).join(u8("\n")).toStdString();
}

// A Contents page inserted from the ribbon lists the headings with the page each stands on.
TEST_F(PartWiringTest, AnInsertedContentsPageNumbersItsHeadingsFromThePages) {
  open(section_html("Problem Statement", 14) + section_html("Objectives", 14) + section_html("Timeline", 14));
  Screen->show();
  ASSERT_TRUE(opening_refresh_ran());
  Ask->MenuEntry = u8("index_toc");
  Ask->OnDialog = [](QDialog& Dialog) {
    auto* Where = qobject_cast<insert_page::InsertPositionDialog*>(&Dialog);
    if (Where == nullptr) return int(QDialog::Rejected);
    Where->before_section_radio->setChecked(true);
    Where->section_combo->setCurrentIndex(0);
    return int(QDialog::Accepted);
  };
  probe(*Screen).insert_page_button()->click();
  ASSERT_EQ(Ask->Dialogs, QStringList{u8("qz::insert_page::InsertPositionDialog")});
  ASSERT_EQ(contents_lines(document()).size(), 3) << contents_lines(document()).join(u8("\n")).toStdString();
  EXPECT_TRUE(contents_follow_the_pages()) << contents_lines(document()).join(u8("\n")).toStdString();
  for (const QString& Line : contents_lines(document())) EXPECT_FALSE(Line.endsWith(u8("… "))) << Line.toStdString();
}

// A long draft written into the first section listed pushes every later heading down the pages;
// once the writing ends, the Contents numbers follow the pages the headings now stand on.
TEST_F(PartWiringTest, AGeneratedDraftsContentsNumbersFollowThePagesItPushedOn) {
  open_wash_template();
  ASSERT_TRUE(contents_follow_the_pages());
  const QStringList Before = contents_lines(document());
  ASSERT_TRUE(Before.value(0).contains(u8("Executive Summary"))) << Before.join(u8("\n")).toStdString();
  QString Long;
  for (int I = 0; I < 60; ++I)
    Long += u8("Village water committees meet every month to plan repairs, keep the accounts of the pump fund and "
               "agree who looks after each well until the next meeting.\n\n");
  Provider->Drafts[u8("Executive Summary")] = Long;
  SectionsPanel& Panel = *probe(*Screen).sections_panel();
  Panel.select_sections({u8("Executive Summary")});
  Panel.generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return !Panel.is_generating(); }, test::GENEROUS_WAIT_MS));
  ASSERT_TRUE(document().toPlainText().contains(u8("until the next meeting."))) << "the draft was not written";
  ASSERT_NE(contents_lines_from_pages(*probe(*Screen).editor()).mid(1), Before.mid(1))
      << "the draft moved no heading to a later page";
  EXPECT_TRUE(contents_follow_the_pages()) << contents_lines(document()).join(u8("\n")).toStdString();
}

}  // namespace
}  // namespace qz
