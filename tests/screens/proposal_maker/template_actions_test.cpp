#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/fake_provider.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "screens/proposal_maker/templates/apply.h"
#include "screens/proposal_maker/templates/picker_dialog.h"
#include "screens/proposal_maker/toast_texts.h"
#include "services/templates/document.h"
#include "services/visuals/store.h"
#include "support/proposal_maker_probe.h"
#include "support/saves_settle.h"
#include "support/template_picker_answer.h"
#include "support/temp_dir.h"
#include "widgets/event_wait.h"
#include "support/text_documents.h"
#include "support/open_proposal_test_seam.h"
#include "widgets/feedback.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/generation/ai_writing.h"

#include <gtest/gtest.h>

#include "core/guarded.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

namespace qz {
namespace {

using test::probe;

QString u8(const char* Text) { return QString::fromUtf8(Text); }

class TemplateActionsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    proposal_maker_screen::register_screen();
    Proposals.delete_for_organization();
    Ask = std::make_shared<test::TemplatePickerAnswer>();
    prompter::set_current(Ask);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->resize(1280, 800);
    OpenProposalTestSeam::set_chart_folder(Screen->open_proposal(), path(u8("visuals")));
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
  }
  QStringList toasts() const { return test::toast_texts_over(*Screen, 21); }
  bool pick(const char* Id, const char* Action) { return start(Id, Action) && applied(); }
  // Picks the template in the picker and takes the action's button; whether the screen did
  // what was asked (an application is under way then).
  bool start(const char* Id, const char* Action) {
    Ask->TemplateId = u8(Id);
    Ask->Action = u8(Action);
    Ask->IsAnsweredDirectly = false;
    return Screen->templates().open_template_picker();
  }
  // The picker hands back Id and Action as its results, as no click in it could (see
  // TemplatePickerAnswer::IsAnsweredDirectly).
  bool answer(const char* Id, const char* Action) {
    Ask->TemplateId = u8(Id);
    Ask->Action = u8(Action);
    Ask->IsAnsweredDirectly = true;
    return Screen->templates().open_template_picker();
  }
  // An application is under way while its busy cursor is up.
  static bool is_applying() { return test::is_template_being_applied(); }
  // Waits for the application under way to end (its text is prepared on a worker).
  bool applied() const {
    return test::wait_until([&] { return !is_applying(); }, 20000);
  }

  // A named organisation (drafting needs one) and a scripted writer for the screen.
  std::shared_ptr<test::FakeProvider> use_fake_provider() {
    NGOProfileRepository Profiles;
    NGOProfile Profile = Profiles.get_or_create();
    Profile.NGOName = u8("Riverbank Trust");
    Profiles.save(Profile);
    auto Provider = std::make_shared<test::FakeProvider>();
    std::weak_ptr<test::FakeProvider> Weak = Provider;
    Screen->ai_writing().set_provider_source([Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); });
    return Provider;
  }

  ProposalRepository Proposals;
  std::shared_ptr<test::TemplatePickerAnswer> Ask;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(TemplateActionsTest, StartsANewProposalFromTheCatalogue) {
  Ask->TemplateId.clear();
  EXPECT_FALSE(Screen->templates().open_template_picker());  // cancelled
  EXPECT_EQ(Ask->Runs, 1);
  ASSERT_TRUE(pick("T061", "new"));
  EXPECT_FALSE(Ask->HadApplyButton);  // nothing open to apply to
  const Proposal& Record = *Screen->open_proposal().record();
  EXPECT_TRUE(Record.Id.has_value());
  EXPECT_EQ(Record.Title, u8("Untitled Proposal"));
  EXPECT_EQ(Record.TemplateId, u8("T061"));
  EXPECT_TRUE(Record.ShowPageNumbers);
  EXPECT_EQ(Record.FooterText, u8("Confidential"));
  const QTextDocument& Document = *probe(*Screen).editor()->document();
  EXPECT_TRUE(template_document::has_contents_table(Document));
  EXPECT_TRUE(Document.toPlainText().contains(u8("[Project title]")));
  EXPECT_TRUE(Document.toPlainText().contains(u8("GRANT PROPOSAL \u00b7 WASH")));
  EXPECT_TRUE(Document.toPlainText().contains(u8("1. Executive Summary")));
  ASSERT_FALSE(toasts().isEmpty());
  EXPECT_TRUE(toasts().constLast().startsWith(u8("Started from \u201cWASH Proposal\u201d. Select sections and click "
                                                 "\u26a1 Generate to write them.")));
  EXPECT_TRUE(toasts().constLast().contains(u8("chart(s) show sample figures")));
  EXPECT_EQ(test::open_template_guidance(Screen->open_proposal(), u8("Executive Summary")).left(44),
            u8("This proposal follows the \"WASH Proposal\" fo"));
  EXPECT_EQ(test::open_template_guidance(Screen->open_proposal(), u8("Not a section")), QString());
  EXPECT_FALSE(answer("T999", "new"));
}

TEST_F(TemplateActionsTest, ApplyingWithNothingOpenStartsANewProposal) {
  ASSERT_TRUE(answer("T061", "apply"));
  EXPECT_EQ(Screen->open_proposal().record()->TemplateId, u8("T061"));
  EXPECT_EQ(Screen->open_proposal().record()->CustomSectionNames,
            (QStringList{u8("Water Quality and Infrastructure"), u8("Hygiene Promotion")}));
}

TEST_F(TemplateActionsTest, AnUnreadableCatalogueIsReportedAndNothingOpens) {
  Screen->templates().set_template_repository(ProposalTemplateRepository(path(u8("missing.json"))));
  Ask->TemplateId = u8("T061");
  EXPECT_FALSE(Screen->templates().open_template_picker());
  EXPECT_EQ(Ask->Runs, 0);
  EXPECT_EQ(toasts().constLast(), u8("The template list could not be loaded. Reinstalling Quillora restores it."));
  EXPECT_FALSE(Screen->open_proposal().record().has_value());
}

TEST_F(TemplateActionsTest, AppliesAnotherTemplateAfterAVersionAndOneUndoRestores) {
  ASSERT_TRUE(pick("T061", "new"));
  const std::int64_t Id = *Screen->open_proposal().record()->Id;
  QTextDocument& Document = *probe(*Screen).editor()->document();
  const QString Before = Document.toPlainText();
  ASSERT_TRUE(pick("T001", "apply"));
  EXPECT_TRUE(Ask->HadApplyButton);
  EXPECT_TRUE(Ask->Structure.size() > 2);
  const QString Summary = toasts().constLast();
  EXPECT_TRUE(Summary.startsWith(u8("Applied \u201cEU Concept Note (PRAG)\u201d: kept "))) << Summary.toStdString();
  EXPECT_TRUE(Summary.contains(u8(". Restyled to Formal Tender: body text ")));
  EXPECT_TRUE(Summary.contains(u8(" 12 pt. Ctrl+Z takes the document back; the version before is in Version History.")));
  EXPECT_EQ(Screen->open_proposal().record()->TemplateId, u8("T001"));
  EXPECT_EQ(Screen->open_proposal().record()->ThemeName, u8("Formal Tender"));
  // The previous template's untouched sections went, and so did their checklist names.
  EXPECT_FALSE(Screen->open_proposal().record()->CustomSectionNames.contains(u8("Hygiene Promotion")));
  EXPECT_TRUE(Screen->open_proposal().record()->CustomSectionNames.contains(u8("1.4 Added-value elements")));
  const auto Versions = Proposals.list_versions(Id);
  ASSERT_FALSE(Versions.empty());
  EXPECT_EQ(Versions.front().Label, u8("Before applying the \u201cEU Concept Note (PRAG)\u201d template"));
  EXPECT_EQ(Versions.front().Trigger, u8("auto-before-template"));
  // The page set-up and the placeholder colours live outside the undo history; the text does not.
  EXPECT_NE(Document.toPlainText(), Before);
  // The page numbers written after the application join its undo step.
  Screen->show();
  probe(*Screen).editor()->recompute_page_breaks();
  EXPECT_GT(Screen->templates().refresh_template_contents(), 0);
  Document.undo();
  EXPECT_EQ(Document.toPlainText(), Before);
  EXPECT_FALSE(Document.isUndoAvailable());
}

// The application is made on a copy off the interface thread: the window answers and the editor
// takes no typing meanwhile, a second application waits, and the finished text comes in as one
// undo step after the version taken first.
TEST_F(TemplateActionsTest, AnApplicationIsMadeOnACopyWhileTheWindowAnswers) {
  ASSERT_TRUE(pick("T061", "new"));
  const std::int64_t Id = *Screen->open_proposal().record()->Id;
  QTextDocument& Document = *probe(*Screen).editor()->document();
  const QString Before = Document.toPlainText();
  ASSERT_TRUE(start("T001", "apply"));
  EXPECT_TRUE(is_applying());
  EXPECT_TRUE(probe(*Screen).editor()->isReadOnly());
  EXPECT_EQ(Document.toPlainText(), Before) << "nothing is applied on the interface thread";
  ASSERT_FALSE(Proposals.list_versions(Id).empty());
  EXPECT_EQ(Proposals.list_versions(Id).front().Label, u8("Before applying the \u201cEU Concept Note (PRAG)\u201d template"));
  EXPECT_FALSE(start("T061", "apply"));
  EXPECT_EQ(toasts().constLast(), u8("A template is being applied. Wait for it to finish, then try again."));
  ASSERT_TRUE(applied());
  EXPECT_FALSE(probe(*Screen).editor()->isReadOnly());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_NE(Document.toPlainText(), Before);
  EXPECT_EQ(Screen->open_proposal().record()->TemplateId, u8("T001"));
  EXPECT_TRUE(toasts().constLast().startsWith(u8("Applied \u201cEU Concept Note (PRAG)\u201d")));
  Document.undo();
  EXPECT_EQ(Document.toPlainText(), Before);
}

// The text changes while the template is applied to a copy (a program's edit; the writer's
// typing is held off): the copy no longer stands for the proposal, so nothing of it comes in and
// the change stays. Closing the screen meanwhile ends the work with it.
TEST_F(TemplateActionsTest, AChangeMeanwhileKeepsTheChangeAndAClosedScreenEndsTheWork) {
  ASSERT_TRUE(pick("T061", "new"));
  QTextDocument& Document = *probe(*Screen).editor()->document();
  ASSERT_TRUE(start("T001", "apply"));
  QTextCursor(&Document).insertText(u8("Written meanwhile. "));
  const QString Changed = Document.toPlainText();
  ASSERT_TRUE(applied());
  EXPECT_EQ(Document.toPlainText(), Changed);
  EXPECT_EQ(Screen->open_proposal().record()->TemplateId, u8("T061"));
  EXPECT_EQ(toasts().constLast(), u8("\u201cEU Concept Note (PRAG)\u201d was not applied: the proposal changed while "
                                     "the template was being applied to a copy of it. Nothing was lost; apply the "
                                     "template again."));
  EXPECT_FALSE(probe(*Screen).editor()->isReadOnly());

  ASSERT_TRUE(start("T001", "apply"));
  Screen.reset();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TemplateActionsTest, ReapplyingTheSameTemplateChangesNoSectionAndSaysSoBriefly) {
  ASSERT_TRUE(pick("T061", "new"));
  const QStringList Headings = template_apply::detail::top_level_headings(*probe(*Screen).editor()->document());
  ASSERT_TRUE(start("T061", "apply"));
  ASSERT_TRUE(applied());
  EXPECT_EQ(template_apply::detail::top_level_headings(*probe(*Screen).editor()->document()), Headings);
  EXPECT_EQ(toasts().constLast(),
            u8("Applied \u201cWASH Proposal\u201d: kept 12 section(s) as written, added 0. Restyled to Classic: body text "
               "Georgia 12 pt. Ctrl+Z takes the document back; the version before is in Version History."));
}

TEST_F(TemplateActionsTest, AFailedApplicationLeavesTheDocumentAsItWas) {
  ASSERT_TRUE(pick("T061", "new"));
  QTextDocument& Document = *probe(*Screen).editor()->document();
  const QString Before = Document.toHtml();
  // A store whose folder is a file: the first picture of an added section cannot be written.
  OpenProposalTestSeam::set_chart_folder(Screen->open_proposal(), write_file(u8("blocked"), "x") + u8("/sub"));
  ASSERT_TRUE(start("T001", "apply"));
  ASSERT_TRUE(applied());
  EXPECT_EQ(Document.toHtml(), Before);
  EXPECT_EQ(Screen->open_proposal().record()->TemplateId, u8("T061"));
  EXPECT_EQ(toasts().constLast(), u8("Couldn't apply the template. Your proposal is unchanged in Version History; "
                                     "check there is free disk space, then try again."));
}

TEST_F(TemplateActionsTest, NumbersTheContentsFromTheEditorsPages) {
  EXPECT_EQ(Screen->templates().refresh_template_contents(), 0);
  ASSERT_TRUE(pick("T061", "new"));
  Screen->show();
  probe(*Screen).editor()->recompute_page_breaks();
  EXPECT_GT(Screen->templates().refresh_template_contents(), 0);
  EXPECT_FALSE(probe(*Screen).editor()->document()->isUndoAvailable());  // a new proposal keeps an empty history
  const auto Rows = template_document::contents_rows(*probe(*Screen).editor()->document());
  ASSERT_FALSE(Rows.empty());
  EXPECT_EQ(Screen->templates().refresh_template_contents(), 0);  // nothing moved, nothing rewritten
}

TEST_F(TemplateActionsTest, MovingASectionRelistsTheTemplateContentsInTheNewOrder) {
  ASSERT_TRUE(pick("T061", "new"));
  const auto row_texts = [&] {
    QStringList Texts;
    for (const auto& [Block, Key] : template_document::contents_rows(*probe(*Screen).editor()->document()))
      Texts << Block.text().section(u'\t', 0, 0);
    return Texts;
  };
  const QStringList Before = row_texts();
  ASSERT_GE(Before.size(), 3);
  ASSERT_TRUE(Before[0].contains(u8("Executive Summary"))) << Before.join(u8(" | ")).toStdString();
  Q_EMIT probe(*Screen).sections_panel()->SectionMoveRequested(u8("Executive Summary"), QString());
  const QStringList After = row_texts();
  ASSERT_EQ(After.size(), Before.size());
  EXPECT_FALSE(After[0].contains(u8("Executive Summary"))) << After.join(u8(" | ")).toStdString();
  EXPECT_TRUE(After.constLast().contains(u8("Executive Summary"))) << After.join(u8(" | ")).toStdString();
}

// A batch that wrote its sections can move later headings to other pages: once the layout has
// settled, the Contents page numbers are written again without any other edit asking for it.
TEST_F(TemplateActionsTest, TheContentsNumbersAreWrittenAgainOnceABatchHasWrittenItsSections) {
  const std::shared_ptr<test::FakeProvider> Provider = use_fake_provider();
  ASSERT_TRUE(pick("T061", "new"));
  Screen->show();
  QTextDocument& Document = *probe(*Screen).editor()->document();
  auto* Refresh = Screen->templates().findChild<QTimer*>(u8("ContentsRefreshTimer"));
  ASSERT_NE(Refresh, nullptr);
  // The opening's own refresh has run.
  ASSERT_TRUE(test::wait_until([&] { return !Refresh->isActive(); }, 10000));
  const auto first_number_cell = [&] {
    const auto Rows = template_document::contents_rows(Document);
    if (Rows.empty()) return QTextCursor();
    QTextTable* Table = QTextCursor(Rows.front().first).currentTable();
    if (Table == nullptr) return QTextCursor();
    const QTextTableCell Number =
        Table->cellAt(Table->cellAt(Rows.front().first.position()).row(), Table->columns() - 1);
    QTextCursor Cell = Number.firstCursorPosition();
    Cell.setPosition(Number.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return Cell;
  };
  QTextCursor Stale = first_number_cell();
  ASSERT_FALSE(Stale.isNull());
  Stale.insertText(u8("99"));
  ASSERT_EQ(first_number_cell().selectedText(), u8("99"));
  probe(*Screen).sections_panel()->select_sections({u8("Methodology")});
  probe(*Screen).sections_panel()->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return !probe(*Screen).sections_panel()->is_generating(); }, 10000));
  EXPECT_TRUE(test::wait_until([&] { return first_number_cell().selectedText() != u8("99"); }, 10000))
      << "the Contents numbers were not written again after the batch";
  Provider->release();
}

TEST_F(TemplateActionsTest, AGeneratedSectionGetsItsBannerTablesAndCharts) {
  const std::shared_ptr<test::FakeProvider> Provider = use_fake_provider();
  ASSERT_TRUE(Screen->open_blank_proposal());
  probe(*Screen).sections_panel()->select_sections({u8("Methodology")});
  probe(*Screen).sections_panel()->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return !probe(*Screen).sections_panel()->is_generating(); }, 6000));
  const QString Html = probe(*Screen).editor()->document()->toHtml();
  EXPECT_TRUE(Html.contains(u8("How the work will be done")));  // the banner's tagline
  EXPECT_TRUE(Html.contains(u8("Key activities")));              // its table
  EXPECT_TRUE(Html.contains(u8("<img")));                        // its chart
  Provider->release();
}

TEST_F(TemplateActionsTest, ApplyingWaitsForARunningGenerationAndChangesNothing) {
  const std::shared_ptr<test::FakeProvider> Provider = use_fake_provider();
  ASSERT_TRUE(Screen->open_blank_proposal());
  Provider->hold();
  probe(*Screen).sections_panel()->select_sections({u8("Budget")});
  probe(*Screen).sections_panel()->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return Provider->running() == 1; }));
  // The version the batch takes first is written on the save's worker.
  ASSERT_TRUE(test::saves_settle(Screen->open_proposal()));
  const std::size_t Versions = Proposals.list_versions(*Screen->open_proposal().record()->Id).size();
  const QString Text = probe(*Screen).editor()->document()->toPlainText();
  EXPECT_FALSE(start("T061", "apply"));
  EXPECT_EQ(toasts().constLast(), u8("Wait for \u26a1 Generate to finish, then apply the template."));
  EXPECT_EQ(Proposals.list_versions(*Screen->open_proposal().record()->Id).size(), Versions);
  EXPECT_EQ(probe(*Screen).editor()->document()->toPlainText(), Text);
  EXPECT_TRUE(Screen->open_proposal().record()->TemplateId.isEmpty());
  Provider->release();
  ASSERT_TRUE(test::wait_until([&] { return !probe(*Screen).sections_panel()->is_generating(); }, 6000));
}

TEST_F(TemplateActionsTest, LoadingMergesARepeatedSectionAndKeepsItsPicture) {
  Proposal Record;
  Record.Title = u8("Repeats");
  Record.ContentHtml = u8("<h1>Budget</h1><p>Costs.</p><h1>Risks</h1><p>Floods.</p><h1>2. Budget</h1><p><img src=\"") +
                       write_file(u8("chart.png"), "x") + u8("\" width=\"20\" height=\"20\"></p>");
  ASSERT_TRUE(Screen->open_saved_proposal(int(Proposals.save(Record))));
  const QString Text = probe(*Screen).editor()->document()->toPlainText();
  EXPECT_EQ(Text.count(u8("Budget")), 1);
  EXPECT_EQ(Text.count(QChar(QChar::ObjectReplacementCharacter)), 1);
  EXPECT_LT(Text.indexOf(QChar(QChar::ObjectReplacementCharacter)), Text.indexOf(u8("Risks")));
  EXPECT_FALSE(probe(*Screen).editor()->document()->isUndoAvailable());
}

// Run by hand with --gtest_also_run_disabled_tests: writes a generated section with its visuals.
TEST_F(TemplateActionsTest, DISABLED_GeneratedSectionScreenshot) {
  NGOProfileRepository Profiles;
  NGOProfile Profile = Profiles.get_or_create();
  Profile.NGOName = u8("Riverbank Trust");
  Profile.TeamMembers = {{u8("Asha Rao"), u8("Director")}, {u8("Vikram Shah"), u8("")}};
  Profiles.save(Profile);
  auto Provider = std::make_shared<test::FakeProvider>();
  std::weak_ptr<test::FakeProvider> Weak = Provider;
  Screen->ai_writing().set_provider_source([Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); });
  ASSERT_TRUE(Screen->open_blank_proposal());
  probe(*Screen).sections_panel()->select_sections({u8("M&E")});
  probe(*Screen).sections_panel()->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return !probe(*Screen).sections_panel()->is_generating(); }, 6000));
  Screen->resize(1200, 1400);
  Screen->show();
  QApplication::processEvents();
  Screen->grab().save(QStringLiteral("/tmp/qz_generated_section.png"));
  Provider->release();
}

// What the shipped catalogue's template TemplateId says a draft of SectionName must cover, read
// from the catalogue itself.
QString catalogue_guidance(const char* TemplateId, const char* SectionName) {
  const std::optional<ProposalTemplate> Template = ProposalTemplateRepository().get_by_id(u8(TemplateId));
  return Template ? template_document::section_guidance(*Template, u8(SectionName)) : QString();
}

// A section drafted from the Sections list in a proposal made from a template is written with
// that template's guidance for it, handed to the writer with the draft's request. The section
// queue reads the guidance itself: it asks no other part, so no connection between the two,
// queued or missing, can leave the draft without it. A catalogue that can no longer be read
// leaves the next draft without guidance, and nothing is reported as unexpected: the draft is
// made all the same.
TEST_F(TemplateActionsTest, ADraftTakesTheGuidanceOfTheProposalsTemplate) {
  const std::shared_ptr<test::FakeProvider> Provider = use_fake_provider();
  ASSERT_TRUE(pick("T061", "new"));
  QObject::disconnect(&Screen->ai_writing(), nullptr, &Screen->templates(), nullptr);
  QObject::disconnect(&Screen->templates(), nullptr, &Screen->ai_writing(), nullptr);
  const QString Guidance = catalogue_guidance("T061", "Executive Summary");
  ASSERT_FALSE(Guidance.isEmpty());
  const auto draft = [&](const char* Name) {
    probe(*Screen).sections_panel()->select_sections({u8(Name)});
    probe(*Screen).sections_panel()->generate_button->click();
    return test::wait_until([&] { return !probe(*Screen).sections_panel()->is_generating(); }, 6000);
  };
  ASSERT_TRUE(draft("Executive Summary"));
  ASSERT_EQ(Provider->calls().size(), 1u);
  EXPECT_EQ(Provider->calls()[0].Name, u8("Executive Summary"));
  EXPECT_TRUE(Provider->calls()[0].SkillText.contains(Guidance)) << Provider->calls()[0].SkillText.toStdString();

  const QString Later = catalogue_guidance("T061", "Budget");
  ASSERT_FALSE(Later.isEmpty());
  QStringList Reported;
  set_unexpected_error_handler([&](const QString& Context, const QString&) { Reported << Context; });
  Screen->templates().set_template_repository(ProposalTemplateRepository(path(u8("missing.json"))));
  ASSERT_TRUE(draft("Budget"));
  set_unexpected_error_handler({});
  ASSERT_EQ(Provider->calls().size(), 2u);
  EXPECT_EQ(Provider->calls()[1].Name, u8("Budget"));
  EXPECT_FALSE(Provider->calls()[1].SkillText.contains(Later)) << Provider->calls()[1].SkillText.toStdString();
  EXPECT_TRUE(Reported.isEmpty()) << Reported.join(u8(", ")).toStdString();
}

}  // namespace
}  // namespace qz
