#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>

#include "models/proposal.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/fake_provider.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "services/ai/proposal_ai.h"
#include "services/import/proposal_import.h"
#include "support/fonts.h"
#include "support/pdf_pages.h"
#include "support/proposal_ai_fixture.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/wait.h"
#include "widgets/event_wait.h"
#include "screens/proposal_maker/generation/ai_writing.h"

namespace qz {
namespace {

QString u8(const char* Text) { return QString::fromUtf8(Text); }

// The sheets the editor shows and the sheets the PDF export prints, for one proposal opened in
// the proposal maker at one window size.
class PrintedPagesTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::register_dejavu_fonts().isEmpty());
    proposal_maker_screen::register_screen();
    QSettings().clear();
  }

  // Opens Record, lets Prepare write into it, and returns (editor sheets, PDF sheets).
  std::pair<int, int> count_pages(const Proposal& Record, QSize Window,
                                  const std::function<void(ZozozuviVazazScreen&)>& Prepare = {}) {
    const std::int64_t Id = ProposalRepository().save(Record);
    ZozozuviVazazScreen Screen;
    Screen.resize(Window);
    Screen.show();
    std::weak_ptr<test::FakeProvider> Weak = Provider;
    Screen.ai_writing().set_provider_source([Weak]() -> std::shared_ptr<AiTextProvider> { return Weak.lock(); });
    EXPECT_TRUE(Screen.open_saved_proposal(int(Id)));
    if (Prepare) Prepare(Screen);
    QApplication::processEvents();
    Screen.editor->recompute_page_breaks();
    const int Editor = Screen.editor->page_count();
    test::grab_for_review(Screen, u8("printed_pages_"), QString::number(Window.width()) + u8("_") + Record.Title);
    Screen.save_pending_changes();
    const std::optional<Proposal> Saved = ProposalRepository().get_by_id(Id);
    EXPECT_TRUE(Saved.has_value());
    std::unique_ptr<QTextDocument> Copy;
    return {Editor, test::paginate_as_pdf(*Saved, path(u8("printed.pdf")), Copy)};
  }

  std::shared_ptr<test::FakeProvider> Provider = std::make_shared<test::FakeProvider>();
};

// Every standard section drafted offline for a filled profile, written by the generation as the
// writer starts it: text, banners, tables and charts.
void generate_every_section(ZozozuviVazazScreen& Screen, test::FakeProvider& Provider) {
  QStringList Names;
  for (const SectionDefinition& Section : proposal::STANDARD_SECTIONS()) {
    Names << Section.Name;
    Provider.Drafts[Section.Name] =
        proposal_ai::generate_section_draft(Section.Name, test::full_profile(), test::full_call());
  }
  Screen.sections_panel->select_sections(Names);
  Screen.sections_panel->generate_button->click();
  ASSERT_TRUE(test::wait_until([&] { return !Screen.sections_panel->is_generating(); }, test::GENEROUS_WAIT_MS));
}

TEST_F(PrintedPagesTest, TheEditorAndThePdfCountTheSameSheets) {
  NGOProfileRepository Profiles;
  NGOProfile Profile = test::full_profile();
  Profile.Id = Profiles.get_or_create().Id;
  Profiles.save(Profile);
  struct Case {
    const char* Name;  // a corpus DOCX, or empty for the offline draft
    QSize Window;
  };
  const Case Cases[] = {
      {"", {1400, 900}},
      {"", {1920, 1080}},
      {"poi_Bug51170_ngo-statutes-pt.docx", {1400, 900}},
      {"poi_form_footnotes_visa-form-pt-en.docx", {1920, 1080}},
      {"poi_61787_headings-and-prompts.docx", {1400, 900}},
      {"hhs-nofo_lists.docx", {1400, 900}},
  };
  for (const Case& C : Cases) {
    Proposal Record;
    Record.Title = *C.Name == '\0' ? u8("draft") : QString::fromLatin1(C.Name).section(QLatin1Char('.'), 0, 0);
    std::function<void(ZozozuviVazazScreen&)> Prepare;
    if (*C.Name == '\0') {
      Prepare = [this](ZozozuviVazazScreen& Screen) { generate_every_section(Screen, *Provider); };
    } else {
      // Imported as the import road reads a DOCX: its HTML, strips and margins, its own type.
      const ImportedProposal Imported =
          DocxProposalImporter(test::corpus_path(u8("docx/") + QString::fromLatin1(C.Name)).toStdString()).load();
      Record.ContentHtml = Imported.ContentHtml;
      Record.PreserveSourceFormatting = Imported.PreserveSourceFormatting;
      Record.HeaderText = Imported.HeaderText;
      Record.FooterText = Imported.FooterText;
      Record.MarginTopCm = Imported.MarginTopCm.value_or(Record.MarginTopCm);
      Record.MarginBottomCm = Imported.MarginBottomCm.value_or(Record.MarginBottomCm);
      Record.MarginLeftCm = Imported.MarginLeftCm.value_or(Record.MarginLeftCm);
      Record.MarginRightCm = Imported.MarginRightCm.value_or(Record.MarginRightCm);
    }
    const auto [Editor, Pdf] = count_pages(Record, C.Window, Prepare);
    const std::string Label = (*C.Name == '\0' ? std::string("offline draft") : std::string(C.Name)) + " at " +
                              std::to_string(C.Window.width());
    EXPECT_GT(Pdf, *C.Name == '\0' ? 10 : 1) << Label;
    EXPECT_LE(std::abs(Editor - Pdf), 1) << Label << ": editor " << Editor << ", PDF " << Pdf;
  }
}

TEST_F(PrintedPagesTest, TheStatusBandCountsTheSheetsAfterEveryInsertion) {
  const std::int64_t Id = ProposalRepository().save(Proposal{});
  ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  Screen.show();
  ASSERT_TRUE(Screen.open_saved_proposal(int(Id)));
  ProposalEditor& Editor = *Screen.editor;
  // The sheets' own numbering: a cover has none and the total leaves it out.
  const auto band_follows_sheets = [&] {
    const int Cover = Editor.cover_page_count();
    const QString Text = Screen.word_count_label->text();
    return Editor.page_count() > 2 && Text.endsWith(u8(" of ") + QString::number(Editor.page_count() - Cover)) &&
           Text.contains(u8("Page ") + QString::number(Editor.page_position().first - Cover) + u8(" of "));
  };
  QString Body;
  for (int Paragraph = 0; Paragraph < 90; ++Paragraph)
    Body += u8("We train teachers in every village school of the district, term after term.\n\n");
  // Written as a generation writes, the caret left where it was.
  Editor.insert_heading_and_body(0, u8("Methodology"), 1, Body);
  // Read the moment the editor has the new pagination, not at a later refresh of the band.
  ASSERT_TRUE(test::wait_until([&] { return Editor.page_count() > 2; }, test::GENEROUS_WAIT_MS));
  EXPECT_TRUE(band_follows_sheets()) << Screen.word_count_label->text().toStdString();
  const int Pages = Editor.page_count();
  Screen.sheet().on_insert_page(u8("ngo_cover"));
  ASSERT_TRUE(test::wait_until([&] { return Editor.cover_page_count() == 1 && Editor.page_count() != Pages; },
                               test::GENEROUS_WAIT_MS));
  EXPECT_TRUE(band_follows_sheets()) << Screen.word_count_label->text().toStdString();
}

}  // namespace
}  // namespace qz
