// The two halves of an import: the read-quality gate, the kind's own work, the plan's notes, the
// form prefill and the structure checks; and real files analysed on a worker thread and
// prepared on the GUI thread.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextBlock>

#include <nlohmann/json.hpp>

#include "core/qt_connect.h"
#include "services/import/writing/pipeline.h"
#include "support/proposal_ai_fixture.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "services/docx/docx_fixtures.h"

namespace qz {
namespace {

using namespace import_pipeline;

// Text goes into the markup unescaped, so it must hold no angle brackets or ampersands. Level
// matters for headings; paragraphs leave it at 0.
proposal_import::Block block(const char* Kind, const QString& Text, int Level = 0) {
  proposal_import::Block B;
  B.Kind = QString::fromLatin1(Kind);
  B.PlainText = Text;
  B.Html = u"<p>" + Text + u"</p>";
  B.Level = Level;
  return B;
}

// Runs the analysis steps on ready-made blocks, without a file. The order matters: promotion turns
// short lines into headings in the block list, the outline is built from that list, and the
// classification reads the outline. No heading is matched here, so Matches stays empty and the
// preparation has to work from that.
ImportAnalysis analysis_of(std::vector<proposal_import::Block> Blocks) {
  ImportAnalysis A;
  A.Imported.Blocks = std::move(Blocks);
  A.Imported.SourceFileName = QStringLiteral("source.docx");
  A.Imported.FileKind = QStringLiteral("docx");
  A.IsShortLinesPromoted = import_template::promote_short_lines_to_headings(A.Imported.Blocks);
  A.Outline = import_outline::build_source_outline(A.Imported);
  // The form fields are still empty at this point. Tests that add some afterwards do not change
  // the classification, so they pass the kind to prepare_import themselves.
  A.Classification = import_template::classify_import_document(A.Outline, A.Imported.FormFields);
  return A;
}

OrgOutline profile_org() { return build_org_outline(OrgContext{test::full_profile()}); }

// A form field as the importers give it, by name, label and value.
proposal_import::FormField form_field(const QString& Name = {}, const QString& Label = {}, const QString& Value = {}) {
  proposal_import::FormField F;
  F.Name = Name;
  F.Label = Label;
  F.Value = Value;
  return F;
}

TEST(ImportPipeline, GarbageShare) {
  // A "(cid:12)" mark is 8 characters long but adds 6 to the garbage count, while the total keeps
  // its full length: 6 / (8 + 292) is 0.02. The other rows test the two ends of the private use
  // range, U+E000 and U+F8FF, the character just after it, which is not garbage, and an emoji,
  // whose surrogate pair must not be taken for garbage. Empty text scores 0 instead of dividing by
  // zero.
  const QString Cid = QStringLiteral("(cid:12)");
  struct Case {
    QString Text;
    double Share;
  } Cases[] = {
      {QString(), 0.0},
      {Cid + QString(292, u'a'), 0.02},
      {Cid + QString(291, u'a'), 6.0 / 299},
      {QString(QChar(0xE000)) + QChar(0xF8FF) + u"ab", 0.5},
      {QString(QChar(0xF900)) + u"abc", 0.0},
      {QString(3, QChar(0xFFFD)), 1.0},
      {QString::fromUcs4(U"\U0001F600a"), 0.0},
  };
  for (const Case& C : Cases) EXPECT_DOUBLE_EQ(garbage_share(C.Text), C.Share) << C.Text.size();
  // The comparison is strict: a share of 0.02 does not exceed the limit, so such a text passes.
  EXPECT_FALSE(garbage_share(Cid + QString(292, u'a')) > GARBAGE_SHARE_LIMIT);
}

TEST(ImportPipeline, OutlineKindAddsPartsAndNotes) {
  ImportAnalysis A = analysis_of({block("paragraph", "1. Introduction"), block("paragraph", "2. Need"),
                                  block("paragraph", "3. Budget")});
  ASSERT_TRUE(A.IsShortLinesPromoted);
  EXPECT_EQ(A.Classification.Kind, QStringLiteral("outline"));
  // The organisation is empty and the three optional inputs are unset, so the notes have to report
  // what could not be filled. The date is fixed, which keeps the result independent of the day the
  // test runs.
  const PreparedImport P = prepare_import(A, "outline", OrgOutline{}, std::nullopt, std::nullopt, std::nullopt, {},
                                          QDate(2026, 1, 2), true, {}, QStringLiteral("<p>cover</p>"));
  // The cover page appears in the "Added" note but not in AddedParts, which lists the parts that
  // became sections.
  EXPECT_EQ(P.AddedParts, (QStringList{"Cover Letter", "Annexures"}));
  // The notes are read by position below, so their order is part of what is tested; more may
  // follow the first three.
  ASSERT_GE(P.Plan.Notes.size(), 3);
  EXPECT_EQ(P.Plan.Notes[0],
            QStringLiteral("No grant call linked \u2014 donor name, amount asked and donor alignment are left as \u26A0 blanks."));
  EXPECT_EQ(P.Plan.Notes[1], QStringLiteral("Added: Cover Letter, Annexures, Cover page"));
  EXPECT_TRUE(P.Plan.Notes[2].startsWith(u"Missing compared to a complete proposal: Executive Summary, "));
  EXPECT_TRUE(P.Plan.Notes[2].endsWith(u" \u2014 add any of them from the \U0001F4CB Sections tab."));
  // Added parts get ids starting with "a", apart from the "s" ids of source sections. The cover
  // letter goes first, and the annexures come last, taking the number after the source's own 1 to
  // 3.
  EXPECT_EQ(P.Plan.Items.front().SourceId, QStringLiteral("a1"));
  EXPECT_EQ(P.Plan.Items.back().Heading, QStringLiteral("4. Annexures"));
  EXPECT_TRUE(A.Outline.IsTextDropped);
  EXPECT_TRUE(P.Build.Html.contains(u"name=\"qz-sec-a2\""));
  // The stored plan reads back to the same text.
  EXPECT_EQ(ImportPlan::from_json(P.Plan.to_json())->to_json(), P.Plan.to_json());
}

TEST(ImportPipeline, ProposalKindDoesNoTemplateWork) {
  ImportAnalysis A = analysis_of({block("heading", "Executive Summary", 1), block("paragraph", "We teach children."),
                                  block("heading", "Budget", 1), block("paragraph", "Costs are low here.")});
  // A field is present on purpose: under the proposal kind it must leave no form_fields entry in
  // the plan, even though the profile could answer it.
  A.Imported.FormFields.push_back(form_field("Organisation name"));
  const PreparedImport P = prepare_import(A, "proposal", profile_org());
  EXPECT_EQ(P.Plan.extra(QStringLiteral("form_fields")), nullptr);
  EXPECT_TRUE(P.Requirements.empty());
  EXPECT_TRUE(P.AddedParts.isEmpty());
  EXPECT_EQ(plan_summary_toast(P.Plan, QStringLiteral("a.docx")),
            u"Imported a.docx \u2014 " + P.Plan.summary_text() + u". The original is saved in \U0001F552 History.");
  EXPECT_EQ(plan_summary_toast(P.Plan, QStringLiteral("a.docx"), QStringLiteral("a donor's template")),
            u"Imported a.docx as a donor's template \u2014 " + P.Plan.summary_text() +
                u". The original is saved in \U0001F552 History.");
}

TEST(ImportPipeline, TemplatePrefillKeepsEveryFieldAndFillsWhatTheProfileKnows) {
  ImportAnalysis A = analysis_of({block("heading", "Applicant details", 1), block("paragraph", "Name of the organisation: ____"),
                                  block("heading", "Describe the need (max 300 words)", 1),
                                  block("paragraph", "Please describe the problem.")});
  // Four cases for the prefill: a field with a value of its own, one the profile can answer, one
  // it cannot, and one with nothing set. All four must reach the plan, and the second alone gets a
  // Fill. The first has a label the profile knows, so this also shows that a value already in the
  // form is not replaced. The second has no label and is recognised by its name.
  A.Imported.FormFields = {form_field("f1", "Organisation name", "Own"),
                           form_field("Organisation name"),
                           form_field("f3", "Favourite colour"),
                           form_field()};
  const PreparedImport P = prepare_import(A, "template", profile_org());
  const json_text::Json* Fields = P.Plan.extra(QStringLiteral("form_fields"));
  ASSERT_NE(Fields, nullptr);
  ASSERT_EQ(Fields->size(), 4u);
  EXPECT_FALSE((*Fields)[0].contains("Fill"));
  EXPECT_EQ((*Fields)[1]["Fill"], "Asha Trust");
  EXPECT_FALSE((*Fields)[2].contains("Fill"));
  EXPECT_FALSE((*Fields)[3].contains("Fill"));
  // The key order is checked because the plan is stored as text: Fill comes after the keys that
  // each field has from the start.
  std::vector<std::string> Keys;
  for (const auto& [Key, Value] : (*Fields)[1].items()) Keys.push_back(Key);
  EXPECT_EQ(Keys, (std::vector<std::string>{"Name", "Label", "Value", "Placeholder", "MaxLength", "Kind", "Source", "Fill"}));
  // There is one requirement for each of the two sections, and the 300 comes from the brackets in
  // the second heading. The same limit must show in that item's notes.
  ASSERT_EQ(P.Requirements.size(), 2u);
  EXPECT_EQ(P.Requirements[1].second.LimitMax, 300);
  EXPECT_EQ(P.Plan.Items[0].Reason, QStringLiteral("Form fields filled from your Profile"));
  EXPECT_TRUE(P.Plan.Items[1].Notes.contains(QStringLiteral("Limit: 300 words")));
  EXPECT_EQ(ImportPlan::from_json(P.Plan.to_json())->to_json(), P.Plan.to_json());
}

TEST(ImportPipeline, GatesSixAndEight) {
  ImportAnalysis A = analysis_of({block("heading", "Aims", 1), block("heading", "Plan", 1)});
  ImportPlan Plan = import_plan::build_import_plan(A.Outline.Sections, OrgOutline{});
  EXPECT_NO_THROW(check_outline_integrity(A.Outline, Plan));
  // Takes the plan by value, so each broken copy is checked on its own and the good plan stays as
  // it was for the build checks below.
  const auto fails = [&](ImportPlan Changed) {
    EXPECT_THROW(check_outline_integrity(A.Outline, Changed), ImportGateError);
  };
  // Three ways to break the match between outline and plan: a section lost, one listed twice, and
  // two in the wrong order. Comparing ids as a set would miss the last two.
  ImportPlan Missing = Plan, Twice = Plan, Swapped = Plan;
  Missing.Items.pop_back();
  Twice.Items.push_back(Plan.Items[0]);
  std::swap(Swapped.Items[0], Swapped.Items[1]);
  fails(Missing), fails(Twice), fails(Swapped);

  BuildResult Build;
  Build.Html = QStringLiteral("<h1><a name=\"qz-sec-s1\"></a>Aims</h1><h1><a name=\"qz-sec-s2\"></a>Plan</h1>");
  EXPECT_NO_THROW(verify_build(Plan, Build));
  // The anchor is looked for as exact text, so spaces around the equals sign are enough to make it
  // count as absent. Whatever writes the build's HTML has to keep the form name="qz-sec-s2".
  Build.Html = QStringLiteral("<h1><a name=\"qz-sec-s1\"></a>Aims</h1><h1><a name = \"qz-sec-s2\"></a>Plan</h1>");
  EXPECT_THROW(verify_build(Plan, Build), ImportGateError);
  // Only the whole name counts: a longer anchor that starts with it is another section's.
  Build.Html = QStringLiteral("<h1><a name=\"qz-sec-s1\"></a>Aims</h1><h1><a name=\"qz-sec-s20\"></a>Plan</h1>");
  EXPECT_THROW(verify_build(Plan, Build), ImportGateError);
  // An item without a heading needs no anchor. The HTML still lacks s2 here, so this passes only
  // because the heading is now empty.
  Plan.Items[1].Heading.clear();
  EXPECT_NO_THROW(verify_build(Plan, Build));
}

TEST(ImportPipeline, NoBlocksAbortsAtTheFirstGate) {
  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("empty.docx"));
  QFile File(Path);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write(test::make_docx(""));
  // Closing flushes the buffered bytes to disk; the analysis opens the file by its path and could
  // otherwise read it incomplete.
  File.close();
  try {
    analyse_import(Path);
    // FAIL records the failure and returns from the test, so the handler below does not swallow
    // it.
    FAIL() << "no error";
  } catch (const UserError& E) {
    EXPECT_TRUE(E.message().contains(u"OCR'd")) << E.message().toStdString();
  }
}

// The analysis of one file, or nothing with the message the user would read.
std::shared_ptr<ImportAnalysis> analyse_or_fail(const QString& Path, QString* Failure = nullptr) {
  // Only UserError becomes a null result. Any other exception passes through and fails the calling
  // test, so an unexpected fault is not mistaken for a file that was refused. Failure is left
  // untouched on success.
  try {
    return std::make_shared<ImportAnalysis>(analyse_import(Path));
  } catch (const UserError& E) {
    if (Failure) *Failure = E.message();
    return nullptr;
  }
}

TEST(ImportPipelineCorpus, EachKindEndToEnd) {
  const OrgOutline Org = profile_org();
  {
    auto A = analyse_or_fail(test::corpus_path("pdf/ogrants_barker_michelle_2021_sloan.pdf"));
    ASSERT_TRUE(A);
    // The funder's form asks its questions in the headings ("What is ...?") with italic prompts, so
    // the counted signals read it as a template; the user reads it again as a proposal.
    EXPECT_EQ(A->Classification.Kind, QStringLiteral("template"));
    EXPECT_FALSE(A->Outline.Sections.empty());
    const PreparedImport P = prepare_import(*A, "proposal", Org);
    EXPECT_GT(P.Plan.Items.size(), 3u);
    EXPECT_EQ(ImportPlan::from_json(P.Plan.to_json())->to_json(), P.Plan.to_json());
  }
  for (const char* Template : {"docx/poi_60316_template-content-controls.docx", "pdf/pdf-lib_fancy_fields.pdf"}) {
    auto A = analyse_or_fail(test::corpus_path(QString::fromLatin1(Template)));
    ASSERT_TRUE(A) << Template;
    // Without this check, a file whose fields were not read would compare 0 with 0 below and pass.
    ASSERT_FALSE(A->Imported.FormFields.empty()) << Template;
    const PreparedImport P = prepare_import(*A, "template", Org);
    const json_text::Json* Fields = P.Plan.extra(QStringLiteral("form_fields"));
    ASSERT_NE(Fields, nullptr) << Template;
    EXPECT_EQ(Fields->size(), A->Imported.FormFields.size());
    EXPECT_EQ(ImportPlan::from_json(P.Plan.to_json())->to_json(), P.Plan.to_json());
  }
  {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("outline.docx"));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // The text goes into the XML as it is, so it must hold no markup characters. The stated return
    // type makes a finished QByteArray, even where Qt is set to join strings lazily through a
    // builder that refers to temporaries.
    const auto p = [](const char* T) -> QByteArray { return QByteArray("<w:p><w:r><w:t>") + T + "</w:t></w:r></w:p>"; };
    File.write(test::make_docx(p("Introduction") + p("Problem Statement") + p("Methodology") + p("Budget")));
    File.close();
    auto A = analyse_or_fail(Path);
    ASSERT_TRUE(A);
    EXPECT_TRUE(A->IsShortLinesPromoted);
    EXPECT_EQ(A->Classification.Kind, QStringLiteral("outline"));
    const PreparedImport P = prepare_import(*A, A->Classification.Kind, Org);
    // No cover HTML is passed here, so the note ends at the annexures and names no cover page.
    EXPECT_TRUE(P.Plan.Notes.contains(QStringLiteral("Added: Cover Letter, Annexures")));
  }
  // A scanned page without a text layer must be refused with the same OCR advice as the empty Word
  // file.
  QString Failure;
  EXPECT_FALSE(analyse_or_fail(test::corpus_path("pdf/ocrmypdf_c02-22_scanned-page.pdf"), &Failure));
  EXPECT_TRUE(Failure.contains(u"OCR'd")) << Failure.toStdString();
}

// A Word file with no heading is its cover page from end to end: the new document breaks
// nowhere its source does not, so that no last sheet holds only a page break.
TEST(ImportPipelineCorpus, AFileThatIsAllCoverGetsNoBreakItsSourceLacks) {
  const auto p = [](const QByteArray& T) -> QByteArray { return "<w:p><w:r><w:t>" + T + "</w:t></w:r></w:p>"; };
  const auto cell = [&p](const QByteArray& T) -> QByteArray { return "<w:tc>" + p(T) + "</w:tc>"; };
  QByteArray Rows;
  for (int Row = 1; Row <= 6; ++Row)
    Rows += "<w:tr>" + cell("Activity " + QByteArray::number(Row)) + cell("Training for young people and women") +
            "</w:tr>";
  const QByteArray Prose = p("This project helps communities in the region build lasting skills.");
  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("all-cover.docx"));
  QFile File(Path);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  // The table between two paragraphs gives the cover more than plain text to carry over. Page
  // margins are in twentieths of a point, so 567 is about 1 cm. The section properties come last,
  // as a Word body requires.
  File.write(test::make_docx(Prose + "<w:tbl>" + Rows + "</w:tbl>" + Prose +
                             "<w:sectPr><w:pgMar w:top=\"567\" w:right=\"567\" w:bottom=\"567\" w:left=\"567\"/></w:sectPr>"));
  File.close();
  auto A = analyse_or_fail(Path);
  ASSERT_TRUE(A);
  // Both conditions have to hold for the test to mean anything: the whole file was taken as the
  // cover, and no section is left to start a new page.
  ASSERT_TRUE(A->Outline.Cover);
  ASSERT_TRUE(A->Outline.Sections.empty());
  for (const char* Kind : {"proposal", "template"}) {
    const PreparedImport P = prepare_import(*A, Kind, profile_org());
    QTextDocument Document;
    Document.setHtml(P.Build.Html);
    // Every block is checked, the last included, since a break before or after any of them could
    // open an extra sheet. Auto means that neither flag is set.
    for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next())
      EXPECT_EQ(Block.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto)
          << Kind << ": block " << Block.blockNumber() << " \"" << Block.text().toStdString() << "\"";
  }
}

// The worker matches the outline's headings; the preparation's plan and the outline's completion
// read them from there, and the plan is the one the matcher alone gives.
TEST(ImportPipelineCorpus, HeadingsAreMatchedOnTheWorkerAndReadFromThereWhenPrepared) {
  QTemporaryDir Dir;
  const QString Path = Dir.filePath(QStringLiteral("outline.docx"));
  QFile File(Path);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  const auto p = [](const char* T) -> QByteArray { return QByteArray("<w:p><w:r><w:t>") + T + "</w:t></w:r></w:p>"; };
  // "Methodology" comes twice, so the six lines hold five different headings, and "Sumary" is
  // misspelt so that one of them is not an exact name.
  File.write(test::make_docx(p("Introduction") + p("Problem Statement") + p("Methodology") + p("Budget") +
                             p("Methodology") + p("Sumary")));
  File.close();
  auto A = analyse_or_fail(Path);
  ASSERT_TRUE(A);
  ASSERT_EQ(A->Classification.Kind, QStringLiteral("outline"));
  QSet<QString> Headings;
  for (const OutlineNode* Node : import_outline::walk(A->Outline.Sections)) Headings.insert(Node->Normalized);
  ASSERT_GE(Headings.size(), 5);
  // Matches are kept per normalised heading, not per section, so a repeated heading counts once.
  // The set above is built the same way to make the two sizes comparable.
  EXPECT_EQ(A->Matches.matched_count(), Headings.size());

  const OrgOutline Org = profile_org();
  // The plan through the matches is the plan the matcher alone gives.
  EXPECT_EQ(import_plan::build_import_plan(A->Outline.Sections, Org, A->Outline.File, A->Classification.Kind,
                                           &A->Matches)
                .to_json(),
            import_plan::build_import_plan(A->Outline.Sections, Org, A->Outline.File, A->Classification.Kind)
                .to_json());
  // Building the plan found every heading already matched and added nothing. A higher count would
  // mean that matching was being done again outside the worker.
  EXPECT_EQ(A->Matches.matched_count(), Headings.size());
  // The copy has to be taken before the next call, which adds matches to the analysis it is given.
  // With its matches cleared, the copy makes the preparation match everything itself, as a
  // reference for the comparisons below.
  ImportAnalysis Unmatched = *A;
  Unmatched.Matches = HeadingMatches{};
  const PreparedImport P = prepare_import(*A, A->Classification.Kind, Org);
  // Only the parts the completion added were matched anew: the cover letter and the annexures.
  EXPECT_EQ(A->Matches.matched_count(), Headings.size() + 2);
  EXPECT_EQ(P.AddedParts, (QStringList{"Cover Letter", "Annexures"}));
  const PreparedImport Fresh = prepare_import(Unmatched, A->Classification.Kind, Org);
  // Stored matches may save work but must not change the outcome: plan, missing sections and HTML
  // have to be equal with and without them.
  EXPECT_EQ(P.Plan.to_json(), Fresh.Plan.to_json());
  EXPECT_EQ(P.MissingSections, Fresh.MissingSections);
  EXPECT_EQ(P.Build.Html, Fresh.Build.Html);
}

}  // namespace
}  // namespace qz
