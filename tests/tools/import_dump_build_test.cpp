// Real files imported for the demo organisation, each as the kind it reads as or is read as: the
// new document holds every planned heading's anchor and every slot's, also after the editor's own
// HTML round trip; proposals get a frame per source picture and a slot per paragraph of each
// section the model writes; and the built document draws on A4 pages.
#include "import_dump/import_dump.h"

#include "services/docx/docx_fixtures.h"
#include "services/import/writing/flow.h"
#include "services/document/frames.h"
#include "services/import/plan/plan.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace qz {
namespace {

QSet<QString> anchors_in(const QString& Html) {
  QTextDocument Document;
  Document.setHtml(Html);
  QSet<QString> Names;
  for (QTextBlock B = Document.begin(); B.isValid(); B = B.next())
    for (const QString& Name : import_flow::block_anchor_names(B)) Names.insert(Name);
  return Names;
}

PreparedImport prepare(const QString& File, const char* Kind) {
  const import_dump::DemoOrganisation Demo = import_dump::demo_organisation();
  ImportAnalysis Analysis = import_pipeline::analyse_import(File);
  const OrgOutline Org = build_org_outline(OrgContext{Demo.Profile, Demo.Call, Demo.Budget});
  return import_pipeline::prepare_import(Analysis, QString::fromLatin1(Kind), Org, Demo.Profile, Demo.Call, Demo.Budget,
                                         QStringLiteral("Girls in School"), QDate(2026, 9, 2));
}

// Every planned heading's section anchor and every slot's anchor, in a loaded document and after
// the editor's HTML round trip.
void expect_anchors(const PreparedImport& P, const QString& What) {
  QTextDocument Document;
  Document.setHtml(P.Build.Html);
  for (const QSet<QString>& Names : {anchors_in(P.Build.Html), anchors_in(Document.toHtml())}) {
    for (const PlanItem& Item : P.Plan.Items) {
      if (Item.Heading.isEmpty()) continue;
      EXPECT_TRUE(Names.contains(import_document_builder::section_anchor(Item.SourceId)))
          << What.toStdString() << " " << Item.SourceId.toStdString();
    }
    for (const auto& [Id, Slots] : P.Build.Slots)
      for (const SlotInfo& Slot : Slots) EXPECT_TRUE(Names.contains(Slot.Anchor)) << What.toStdString() << " " << Slot.Anchor.toStdString();
  }
}

TEST(ImportDumpBuild, CorpusProposalsTemplatesAndAnOutline) {
  for (const char* File : {"pdf/ogrants_reisinger_alexander_2022_nsf.pdf", "pdf/ogrants_barker_michelle_2021_sloan.pdf"}) {
    const import_dump::DemoOrganisation Demo = import_dump::demo_organisation();
    ImportAnalysis Analysis = import_pipeline::analyse_import(test::corpus_path(QString::fromLatin1(File)));
    const OrgOutline Org = build_org_outline(OrgContext{Demo.Profile, Demo.Call, Demo.Budget});
    const PreparedImport P = import_pipeline::prepare_import(Analysis, QStringLiteral("proposal"), Org, Demo.Profile, Demo.Call,
                                                             Demo.Budget, QStringLiteral("Girls in School"), QDate(2026, 9, 2));
    expect_anchors(P, QString::fromLatin1(File));
    // One frame per source picture of the sections.
    int Pictures = 0;
    for (const OutlineNode* Node : import_outline::walk(Analysis.Outline.Sections))
      for (const BodyItem& Item : Node->Body)
        if (Item.Kind == u"image") Pictures += std::max<int>(1, int(Item.ImageBoxes.size()));
    int SectionFrames = 0;
    for (const QString& Id : P.Build.FrameIds) SectionFrames += Id.startsWith(u"cover-") ? 0 : 1;
    EXPECT_EQ(SectionFrames, Pictures) << File;
    EXPECT_EQ(import_frames::frame_ids(P.Build.Html), P.Build.FrameIds) << File;
    // A slot per paragraph and list item of each section the model writes (one answer slot when it
    // has none).
    int Written = 0;
    for (const PlanItem& Item : P.Plan.Items) {
      if (Item.Action != QLatin1String(import_plan::ACTION_FILL_AI)) continue;
      const OutlineNode* Node = nullptr;
      for (const OutlineNode* N : import_outline::walk(Analysis.Outline.Sections))
        if (N->Id == Item.SourceId) Node = N;
      ASSERT_NE(Node, nullptr);
      size_t Paragraphs = 0;
      for (const BodyItem& B : Node->Body) Paragraphs += B.Kind == u"paragraph" || B.Kind == u"bullet" || B.Kind == u"number";
      ASSERT_NE(P.Build.slots(Item.SourceId), nullptr);
      EXPECT_EQ(P.Build.slots(Item.SourceId)->size(), std::max<size_t>(1, Paragraphs)) << File << " " << Item.SourceId.toStdString();
      ++Written;
    }
    EXPECT_GT(Written, 3) << File;
    EXPECT_TRUE(P.Build.Html.contains(QLatin1String(proposal_import::PAGE_BREAK_DIV)) || !Analysis.Outline.Cover) << File;
  }
  for (const char* File : {"docx/poi_61787_headings-and-prompts.docx", "docx/poi_60316_template-content-controls.docx"}) {
    const PreparedImport P = prepare(test::corpus_path(QString::fromLatin1(File)), "template");
    expect_anchors(P, QString::fromLatin1(File));
    for (const PlanItem& Item : P.Plan.Items)
      if (Item.Action == QLatin1String(import_plan::ACTION_FILL_AI)) {
        ASSERT_NE(P.Build.slots(Item.SourceId), nullptr);
        ASSERT_EQ(P.Build.slots(Item.SourceId)->size(), 1u) << File;
        EXPECT_EQ(P.Build.slots(Item.SourceId)->front().SlotIndex, -1);
      }
  }
}

class ImportDumpBuildPages : public test::TempDirTest {};

TEST_F(ImportDumpBuildPages, AnOutlineGetsACoverLetterAnnexuresAndItsPages) {
  const auto p = [](const char* T) -> QByteArray { return QByteArray("<w:p><w:r><w:t>") + T + "</w:t></w:r></w:p>"; };
  const QString Path = write_file(QStringLiteral("outline.docx"),
                                  test::make_docx(p("Introduction") + p("Problem Statement") + p("Methodology") + p("Budget")));
  const PreparedImport P = prepare(Path, "outline");
  expect_anchors(P, Path);
  EXPECT_TRUE(P.Build.Html.contains(u"Dear Sir/Madam,"));
  EXPECT_TRUE(P.Build.Html.contains(u"PAN certificate (No. AAATR1234F)"));

  QString OutText, ErrText;
  QTextStream Out(&OutText), Err(&ErrText);
  const QString Pages = path(QStringLiteral("pages"));
  ASSERT_EQ(import_dump::run({QStringLiteral("--build"), Path, QStringLiteral("--pages"), Pages}, Out, Err), 0)
      << ErrText.toStdString();
  EXPECT_TRUE(OutText.contains(u"qz-sec-"));
  EXPECT_FALSE(QDir(Pages).entryList({QStringLiteral("page-*.png")}).isEmpty());
}

}  // namespace
}  // namespace qz
