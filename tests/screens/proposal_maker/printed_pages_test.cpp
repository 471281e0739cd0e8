#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "models/proposal.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/fake_provider.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/panels/sections_checklist.h"
#include "services/ai/proposal_ai.h"
#include "services/ai/text_provider.h"
#include "services/document/print_layout.h"
#include "services/export/pdf_exporter.h"
#include "services/import/readers/pdf_document.h"
#include "services/import/readers/proposal_import.h"
#include "support/fonts.h"
#include "support/page_menu_answer.h"
#include "support/pdf_pages.h"
#include "support/proposal_ai_fixture.h"
#include "support/proposal_maker_probe.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/text_documents.h"
#include "support/wait.h"
#include "utils/text.h"
#include "widgets/event_wait.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "services/document/proposal_text_format.h"

namespace qz {
namespace {

using test::probe;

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
    probe(Screen).editor()->recompute_page_breaks();
    const int Editor = probe(Screen).editor()->page_count();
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
  probe(Screen).sections_panel()->select_sections(Names);
  probe(Screen).sections_panel()->generate_button->click();
  ASSERT_TRUE(
      test::wait_until([&] { return !probe(Screen).sections_panel()->is_generating(); }, test::GENEROUS_WAIT_MS));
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
    // A draft holds nothing from outside: its sheets are the PDF's exactly.
    if (*C.Name == '\0') {
      EXPECT_EQ(Editor, Pdf) << Label;
    }
  }
}

// What one printed sheet holds: its pictures and the words of its text.
struct SheetContent {
  int Pictures = 0;
  int Words = 0;
};

// A sheet whose picture stands with no more text than a banner or a caption: a chart alone.
constexpr int LONE_CHART_MAX_WORDS = 20;

bool holds_only_a_chart(const SheetContent& Sheet) {
  return Sheet.Pictures > 0 && Sheet.Words < LONE_CHART_MAX_WORDS;
}

// The sheets of the editor's page view by index: a block counts on the sheet its first line
// stands on. Lines that never print (the banners above generated text) are left out.
std::map<int, SheetContent> editor_sheets(const ProposalEditor& Editor) {
  const QTextDocument& Document = *Editor.document();
  const double Pitch = Document.pageSize().height();
  const QStringList& EditorOnly = proposal_text_format::EDITOR_ONLY_PREFIXES();
  std::map<int, SheetContent> Sheets;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QString Text = text::strip(Block.text());
    if (std::any_of(EditorOnly.begin(), EditorOnly.end(), [&](const QString& Prefix) { return Text.startsWith(Prefix); }))
      continue;
    SheetContent& Sheet = Sheets[print_layout::page_index_at(print_layout::first_line_top(Document, Block), Pitch)];
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      if (It.fragment().charFormat().isImageFormat()) ++Sheet.Pictures;
    }
    Sheet.Words += int(text::split(QString(Text).remove(QChar::ObjectReplacementCharacter)).size());
  }
  return Sheets;
}

// The pages of the PDF at Path as it reads back, by index; the footer's page number is no text
// of the proposal's.
std::map<int, SheetContent> pdf_sheets(const QString& Path) {
  std::map<int, SheetContent> Sheets;
  const std::unique_ptr<PdfDocument> Pdf = PdfDocument::open(Path);
  EXPECT_TRUE(Pdf) << Path.toStdString();
  if (!Pdf) return Sheets;
  static const QRegularExpression PageNumber(QStringLiteral("Page \\d+ of \\d+"));
  for (int Index = 0; Index < Pdf->page_count(); ++Index) {
    Sheets[Index].Pictures = int(Pdf->page_pictures(Index).size());
    Sheets[Index].Words = int(text::split(Pdf->page_text(Index).remove(PageNumber)).size());
  }
  return Sheets;
}

std::string lone_chart_sheets(const std::map<int, SheetContent>& Sheets) {
  std::string Listed;
  for (const auto& [Index, Sheet] : Sheets) {
    if (holds_only_a_chart(Sheet)) Listed += " " + std::to_string(Index + 1);
  }
  return Listed.empty() ? std::string(" none") : Listed;
}

// A block that prints, where its first line stands: the sheet and the height on it.
struct PlacedBlock {
  int Sheet = 0;
  double Top = 0.0;
  QString Text;
};

// The blocks of Document that print (table cells too), in order, on sheets of height Pitch; the
// lines that never print are left out.
std::vector<PlacedBlock> placed_blocks(const QTextDocument& Document, double Pitch) {
  const QStringList& EditorOnly = proposal_text_format::EDITOR_ONLY_PREFIXES();
  std::vector<PlacedBlock> Blocks;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QString Text = text::strip(Block.text());
    if (std::any_of(EditorOnly.begin(), EditorOnly.end(), [&](const QString& Prefix) { return Text.startsWith(Prefix); }))
      continue;
    const double Top = print_layout::first_line_top(Document, Block);
    const int Sheet = print_layout::page_index_at(Top, Pitch);
    Blocks.push_back({Sheet, Top - Sheet * print_layout::as_laid_out(Pitch), Text.left(40)});
  }
  return Blocks;
}

// The first block of each sheet, by the blocks' order.
std::map<int, std::size_t> first_blocks(const std::vector<PlacedBlock>& Blocks) {
  std::map<int, std::size_t> First;
  for (std::size_t Index = 0; Index < Blocks.size(); ++Index) First.try_emplace(Blocks[Index].Sheet, Index);
  return First;
}

// The font a text asks for (families, style hint, weight) and the face this machine gives it.
QString face_of(const QFont& Font) {
  return Font.families().join(u'|') + u8(" hint ") + QString::number(int(Font.styleHint())) + u8(" weight ") +
         QString::number(Font.weight()) + u8(" as ") + QFontInfo(Font).family();
}

// The faces of each heading's text, by the heading's text.
std::map<QString, QString> heading_faces(const QTextDocument& Document) {
  std::map<QString, QString> Faces;
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    const QString Heading = text::strip(Block.text());
    if (Block.blockFormat().headingLevel() == 0 || Heading.isEmpty()) continue;
    for (auto It = Block.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fragment = It.fragment();
      if (!Fragment.isValid() || text::strip(Fragment.text()).isEmpty()) continue;
      const QFont Font = Fragment.charFormat().font().resolve(Document.defaultFont());
      Faces[Heading] += face_of(Font);
    }
  }
  return Faces;
}

TEST_F(PrintedPagesTest, AnOfflineDraftWithChartsPrintsTheEditorsSheets) {
  // The road a new writer takes without a model: the profile filled, a call recorded and linked,
  // every section generated by the offline drafter, with the banners, tables and charts of each.
  NGOProfileRepository Profiles;
  NGOProfile Profile = test::full_profile();
  Profile.Id = Profiles.get_or_create().Id;
  Profiles.save(Profile);
  GrantCall Call = test::full_call();
  Call.Title = u8("Foundational literacy for rural girls");
  Proposal Record;
  Record.Title = u8("offline draft");
  Record.GrantCallId = GrantCallRepository().save(Call);
  const std::int64_t Id = ProposalRepository().save(Record);
  ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  Screen.show();
  Screen.ai_writing().set_provider_source([] { return std::make_shared<OfflineTextProvider>(); });
  ASSERT_TRUE(Screen.open_saved_proposal(int(Id)));
  QStringList Names;
  for (const SectionDefinition& Section : proposal::STANDARD_SECTIONS()) Names << Section.Name;
  probe(Screen).sections_panel()->select_sections(Names);
  probe(Screen).sections_panel()->generate_button->click();
  ASSERT_TRUE(
      test::wait_until([&] { return !probe(Screen).sections_panel()->is_generating(); }, test::GENEROUS_WAIT_MS));
  QApplication::processEvents();
  ProposalEditor& Editor = *probe(Screen).editor();
  Editor.recompute_page_breaks();
  const std::map<int, SheetContent> EditorSheets = editor_sheets(Editor);

  // The sheet of the budget chart and a section's start, for a look at both window sizes.
  for (const QSize Size : {QSize(1400, 900), QSize(1920, 1080)}) {
    Screen.resize(Size);
    QApplication::processEvents();
    QTextBlock Chart = test::block_with_text(*Editor.document(), u8("Budget"));
    while (Chart.isValid() && (Chart.begin() == Chart.end() || !Chart.begin().fragment().charFormat().isImageFormat()))
      Chart = Chart.next();
    Editor.verticalScrollBar()->setValue(int(print_layout::first_line_top(*Editor.document(), Chart)) - 350);
    test::grab_for_review(Screen, u8("printed_pages_offline_draft_"), QString::number(Size.width()));
    // A section's start: its heading, the AI label beside it and the text under them.
    const QTextBlock Heading = test::block_with_text(*Editor.document(), u8("Risk Analysis"));
    Editor.verticalScrollBar()->setValue(int(print_layout::first_line_top(*Editor.document(), Heading)) - 150);
    test::grab_for_review(Screen, u8("printed_pages_offline_draft_label_"), QString::number(Size.width()));
  }
  Screen.resize(1400, 900);

  Screen.save_pending_changes();
  const std::optional<Proposal> Saved = ProposalRepository().get_by_id(Id);
  ASSERT_TRUE(Saved.has_value());
  const QString Pdf = path(u8("offline draft.pdf"));
  PdfExporter().export_(*Saved, Pdf);
  const std::map<int, SheetContent> PdfSheets = pdf_sheets(Pdf);

  // Every heading prints in the face the editor shows it in, and so do the strips: the same
  // request (families, style hint, weight), whatever face this machine resolves it to.
  const std::map<QString, QString> Shown = heading_faces(*Editor.document());
  EXPECT_GE(Shown.size(), proposal::STANDARD_SECTIONS().size());
  EXPECT_EQ(heading_faces(*print_layout::build_print_document(*Saved)), Shown);
  QImage Sheet(10, 10, QImage::Format_RGB32);
  QPainter Painter(&Sheet);
  EXPECT_EQ(QFontInfo(print_layout::strip_font(Painter, &*Saved)).family(), QFontInfo(Editor.font()).family());

  const int EditorPages = Editor.page_count();
  const int PdfPages = int(PdfSheets.size());
  EXPECT_GT(PdfPages, 10);
  EXPECT_GT(std::count_if(PdfSheets.begin(), PdfSheets.end(), [](const auto& Sheet) { return Sheet.second.Pictures > 0; }),
            4)
      << "the draft's charts print";
  EXPECT_EQ(EditorPages, PdfPages);

  // Sheet by sheet the same blocks: each sheet starts with the same block, and every block that
  // prints stands at the same height of its sheet, within a pixel. A line the editor shows but
  // the print leaves out, or a run the print sets at another size, moves every block after it.
  std::unique_ptr<QTextDocument> Copy;
  EXPECT_EQ(test::paginate_as_pdf(*Saved, path(u8("laid out.pdf")), Copy), PdfPages);
  const std::vector<PlacedBlock> OnScreen = placed_blocks(*Editor.document(), Editor.document()->pageSize().height());
  const std::vector<PlacedBlock> Printed = placed_blocks(*Copy, Copy->pageSize().height());
  ASSERT_EQ(OnScreen.size(), Printed.size());
  EXPECT_EQ(first_blocks(OnScreen), first_blocks(Printed));
  int Moved = 0;
  for (std::size_t Index = 0; Index < OnScreen.size(); ++Index) {
    const PlacedBlock& A = OnScreen[Index];
    const PlacedBlock& B = Printed[Index];
    if (A.Sheet == B.Sheet && std::abs(A.Top - B.Top) <= 1.0) continue;
    // The first few tell where the sheets part; the rest follow from them.
    if (++Moved <= 5) {
      ADD_FAILURE() << "block " << Index << " (" << B.Text.toStdString() << "): editor sheet " << A.Sheet + 1 << " at "
                    << A.Top << ", PDF sheet " << B.Sheet + 1 << " at " << B.Top;
    }
  }
  EXPECT_EQ(Moved, 0) << "blocks standing elsewhere in the editor than in the PDF";
  for (const auto& [Index, Sheet] : PdfSheets) {
    if (!holds_only_a_chart(Sheet)) continue;
    const auto Shown = EditorSheets.find(Index);
    EXPECT_TRUE(Shown != EditorSheets.end() && holds_only_a_chart(Shown->second))
        << "PDF page " << Index + 1 << " holds only a chart; the editor's sheets holding one:"
        << lone_chart_sheets(EditorSheets) << ", the PDF's:" << lone_chart_sheets(PdfSheets);
  }
}

TEST_F(PrintedPagesTest, TheStatusBandCountsTheSheetsAfterEveryInsertion) {
  const std::int64_t Id = ProposalRepository().save(Proposal{});
  ZozozuviVazazScreen Screen;
  Screen.resize(1400, 900);
  Screen.show();
  ASSERT_TRUE(Screen.open_saved_proposal(int(Id)));
  ProposalEditor& Editor = *probe(Screen).editor();
  // The sheets' own numbering: a cover has none and the total leaves it out.
  const auto band_follows_sheets = [&] {
    const int Cover = Editor.cover_page_count();
    const QString Text = probe(Screen).word_count_label()->text();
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
  EXPECT_TRUE(band_follows_sheets()) << probe(Screen).word_count_label()->text().toStdString();
  const int Pages = Editor.page_count();
  const auto Ask = std::make_shared<test::MenuKeyPrompter>();
  prompter::set_current(Ask);
  test::insert_page_from_ribbon(Screen, *Ask, u8("ngo_cover"));
  prompter::set_current(nullptr);
  ASSERT_TRUE(test::wait_until([&] { return Editor.cover_page_count() == 1 && Editor.page_count() != Pages; },
                               test::GENEROUS_WAIT_MS));
  EXPECT_TRUE(band_follows_sheets()) << probe(Screen).word_count_label()->text().toStdString();
}

}  // namespace
}  // namespace qz
