/*
 * Checks how answers are written into a donor's own DOCX file. fill_docx_answers takes the plan's
 * questions (heading text and id) and the answers keyed by the same ids, writes a filled copy of
 * the source to another path and returns its problems as strings, an empty list meaning none. The
 * tests read the output back as a flat list of paragraph texts and compare positions. The exporter
 * case goes one level higher: a Proposal holds the plan, the stored copy's name and the editor's
 * HTML, editor_answers turns the HTML into answers, and a fill with problems leaves the target
 * alone.
 */
#include "services/export/donor_docx_fill.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/app_paths.h"
#include "core/registries.h"
#include "models/proposal.h"
#include "services/docx/body_walk.h"
#include "services/docx/docx_errors.h"
#include "services/docx/document.h"
#include "services/export/exporter.h"
#include "support/temp_dir.h"
#include "support/text_documents.h"
#include "utils/text.h"
#include "../docx/docx_fixtures.h"

namespace qz {
namespace {

using donor_docx_fill::Answers;
using donor_docx_fill::PlanQuestion;
using donor_docx_fill::SectionAnswers;

// The paragraph texts of a DOCX body in the fill's walk order (content controls entered).
QStringList walk_texts(const QString& Path) {
  const docx::Document Doc = docx::Document::open(Path);
  QStringList Out;
  // Only paragraphs are listed, so neighbours in this list may have a table between them in the
  // file. Stripping lets the tests compare whole texts without regard to spaces at the ends.
  for (const docx::BodyItem& Item : docx::docx_body_children(Doc.body()))
    if (Item.Child.local_name() == QLatin1String("p")) Out << text::strip(Doc.paragraph(Item.Child).text());
  return Out;
}

// Labels stay empty here; a test that fills label fields sets them on the result.
SectionAnswers answer(const QStringList& Paragraphs) {
  SectionAnswers Section;
  Section.Paragraphs = Paragraphs;
  return Section;
}

class DonorDocxFillTest : public test::TempDirTest {};

TEST_F(DonorDocxFillTest, AnswersLandUnderTheQuestionHeadingsOfARealTemplate) {
  const QString Source = test::corpus_path(QStringLiteral("docx/poi_61787_headings-and-prompts.docx"));
  // Four of the six questions get no answer, which is not a problem to report. Their headings
  // still matter: Body Paragraphs and Essay Memo mark where the answers before them must end.
  const std::vector<PlanQuestion> Questions{
      {QStringLiteral("Basics"), QStringLiteral("q0")},       {QStringLiteral("Body"), QStringLiteral("q1")},
      {QStringLiteral("Introduction"), QStringLiteral("q2")}, {QStringLiteral("Body Paragraphs"), QStringLiteral("q3")},
      {QStringLiteral("Conclusion"), QStringLiteral("q4")},   {QStringLiteral("Essay Memo"), QStringLiteral("q5")}};
  const Answers Given{{QStringLiteral("q2"), answer({QStringLiteral("Our trust serves twelve rural schools."),
                                                     QStringLiteral("Each school gets a well.")})},
                      {QStringLiteral("q4"), answer({QStringLiteral("Water changes attendance for good.")})}};
  const QString Output = path(QStringLiteral("filled.docx.part"));
  EXPECT_EQ(donor_docx_fill::fill_docx_answers(Source, Output, Questions, Given), QStringList());
  const QStringList Texts = walk_texts(Output);
  // Matches a whole paragraph, gives its first position, and -1 when there is none. That is why
  // the heading is asserted to exist first: a later position then proves that the answer was found
  // too.
  const auto At = [&](const char* Text) { return Texts.indexOf(QString::fromUtf8(Text)); };
  ASSERT_GE(At("Introduction"), 0);
  EXPECT_LT(At("Introduction"), At("Our trust serves twelve rural schools."));
  EXPECT_EQ(At("Our trust serves twelve rural schools.") + 1, At("Each school gets a well."));
  EXPECT_LT(At("Each school gets a well."), At("Body Paragraphs"));
  EXPECT_LT(At("Conclusion"), At("Water changes attendance for good."));
  EXPECT_LT(At("Water changes attendance for good."), At("Essay Memo"));
  // The title and introduction before the first question stay; the donor's style set is kept.
  EXPECT_EQ(Texts.value(0), QStringLiteral("Personal Worldview Essay"));
  EXPECT_EQ(docx::Document::open(Output).styles().size(), docx::Document::open(Source).styles().size());
}

TEST_F(DonorDocxFillTest, AnswersUnderAQuestionWhoseTextSitsInAContentControlGoIntoTheControl) {
  const QString Source = test::corpus_path(QStringLiteral("docx/poi_60316_template-content-controls.docx"));
  // The opening line is taken from the file itself, so that the plan's heading is the very text
  // the fill will meet.
  const QStringList Before = walk_texts(Source);
  // The form's opening line, then the donor's notes inside a content control, then headings.
  const QString Opening = Before.value(0);
  ASSERT_FALSE(Opening.isEmpty());
  const std::vector<PlanQuestion> Questions{{Opening, QStringLiteral("obj")},
                                            {QStringLiteral("Experience"), QStringLiteral("exp")},
                                            {QStringLiteral("Education"), QStringLiteral("edu")}};
  const Answers Given{{QStringLiteral("obj"), answer({QStringLiteral("A programme post in water and sanitation.")})},
                      {QStringLiteral("exp"), answer({QStringLiteral("Ran a water programme for six years.")})},
                      {QStringLiteral("edu"), answer({QStringLiteral("MSc Public Health.")})}};
  const QString Output = path(QStringLiteral("form.docx"));
  EXPECT_EQ(donor_docx_fill::fill_docx_answers(Source, Output, Questions, Given), QStringList());
  const docx::Document Filled = docx::Document::open(Output);
  // The first answer follows the donor's last note inside the control's own content.
  const std::vector<docx::Element> InControl =
      Filled.body().xpath(QStringLiteral("w:sdt/w:sdtContent/w:p[.//w:t='A programme post in water and sanitation.']"));
  // The path reaches only paragraphs directly inside a body-level control, so an answer placed
  // beside the control would give zero matches. The count is asserted before front() is used.
  ASSERT_EQ(InControl.size(), 1u);
  EXPECT_TRUE(InControl.front().previous_element().is(u"w:p"));
  const QStringList Texts = walk_texts(Output);
  const auto At = [&](const char* Text) { return Texts.indexOf(QString::fromUtf8(Text)); };
  EXPECT_LT(At("A programme post in water and sanitation."), At("Experience"));
  EXPECT_LT(At("Experience"), At("Ran a water programme for six years."));
  EXPECT_LT(At("Ran a water programme for six years."), At("Education"));
  EXPECT_LT(At("Education"), At("MSc Public Health."));
  // After the last question found, the rest of the form counts as its content: its answer goes
  // after the form's closing line.
  EXPECT_EQ(At("MSc Public Health."), Texts.size() - 1);
}

TEST_F(DonorDocxFillTest, AContentsListRepeatingTheHeadingsIsNotTakenForTheQuestions) {
  const auto P = [](const QByteArray& Text) -> QByteArray { return "<w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p>"; };
  // The first two paragraphs are the decoys: one links to a _Toc bookmark, the other carries a TOC
  // field. Both show exactly the text of a heading that comes later, so matching on text alone
  // would take them first.
  const QByteArray Body = QByteArray(
      "<w:p><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>Summary</w:t></w:r></w:hyperlink></w:p>"
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\o \"1-3\" </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>Budget</w:t></w:r></w:p>") +
      P("Summary") + P("Tell us about your project (200 words max)") + P("[Insert summary]") + P("Budget") +
      P("Total: ____");
  const QString Source = write_file(QStringLiteral("toc.docx"), test::make_docx(Body));
  const std::vector<PlanQuestion> Questions{{QStringLiteral("Summary"), QStringLiteral("s")},
                                            {QStringLiteral("Budget"), QStringLiteral("b")}};
  SectionAnswers Budget = answer({QStringLiteral("Four wells and filters.")});
  // The key has the form norm() gives, lower case and without the colon; its value ends up in the
  // paragraph Total: ____.
  Budget.Labels = {{QStringLiteral("total"), QStringLiteral("12,000")}};
  const Answers Given{{QStringLiteral("s"), answer({QStringLiteral("Clean water for twelve schools.")})},
                      {QStringLiteral("b"), Budget}};
  const QString Output = path(QStringLiteral("toc-filled.docx"));
  // Seven paragraphs go in and seven come out: the guidance line and the placeholder leave, and
  // one answer paragraph per question arrives. Under Budget the label field is filled in place and
  // the answer paragraph follows it.
  EXPECT_EQ(donor_docx_fill::fill_docx_answers(Source, Output, Questions, Given), QStringList());
  // The contents list stays as it was; the answers follow the real headings; the guidance and
  // the placeholder are gone; the label field holds its value.
  EXPECT_EQ(walk_texts(Output), QStringList({"Summary", "Budget", "Summary", "Clean water for twelve schools.", "Budget",
                                             "Total: 12,000", "Four wells and filters."}));
}

TEST_F(DonorDocxFillTest, ADamagedDonorFileIsRefusedAndNothingIsWritten) {
  const QString Output = path(QStringLiteral("x.docx.part"));
  try {
    donor_docx_fill::fill_docx_answers(test::corpus_path(QStringLiteral("docx/poi_truncated62886.docx")), Output,
                                       {{QStringLiteral("Summary"), QStringLiteral("s")}}, {});
    ADD_FAILURE() << "a truncated file was filled";
  } catch (const docx::DocxOpenError& E) {
    EXPECT_TRUE(E.message().contains(QStringLiteral("poi_truncated62886.docx"))) << E.message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(Output));
}

// A proposal imported from a donor's DOCX: the plan names the stored copy, the document carries
// the import's section and answer-slot anchors.
Proposal donor_proposal(const QString& CopyName, const QString& SummaryAnswer) {
  // The ids s and b tie the parts together: the source_id s in the plan returns in the HTML as
  // qz-sec-s at the heading and qz-slot-s--1 at the answer, and b likewise.
  Proposal Record;
  QJsonArray Items;
  Items.append(QJsonObject{{QStringLiteral("heading"), QStringLiteral("Summary")}, {QStringLiteral("source_id"), QStringLiteral("s")}});
  Items.append(QJsonObject{{QStringLiteral("heading"), QStringLiteral("Budget")}, {QStringLiteral("source_id"), QStringLiteral("b")}});
  Record.ImportPlanJson = QString::fromUtf8(
      QJsonDocument(QJsonObject{{QStringLiteral("kind"), QStringLiteral("template")},
                                {QStringLiteral("items"), Items},
                                {QStringLiteral("source_copy"), CopyName}})
          .toJson());
  // Total: 12,000 carries no anchor, unlike the answer paragraph after it; it is read back as a
  // label and its value.
  Record.ContentHtml = QStringLiteral(
                           "<h2><a name='qz-sec-s'>Summary</a></h2><p><a name='qz-slot-s--1'>%1</a></p>"
                           "<h2><a name='qz-sec-b'>Budget</a></h2><p>Total: 12,000</p>"
                           "<p><a name='qz-slot-b--1'>Four wells.</a></p>")
                           .arg(SummaryAnswer);
  return Record;
}

TEST_F(DonorDocxFillTest, TheExporterReplacesTheTargetOnlyWhenTheCheckPasses) {
  const QByteArray Body = "<w:p><w:r><w:t>Summary</w:t></w:r></w:p><w:p><w:r><w:t>Budget</w:t></w:r></w:p>"
                          "<w:p><w:r><w:t>Total: ____</w:t></w:r></w:p>";
  // The plan holds a bare file name, which is looked up in this folder of the data directory.
  const QString Sources = QDir(app_paths::data_dir_path()).filePath(QStringLiteral("imported_sources"));
  QDir().mkpath(Sources);
  const QString CopyName = QStringLiteral("0123456789abcdef.docx");
  {
    // The inner block closes the file at its end, so the bytes are written out before the fill
    // opens it.
    QFile Copy(QDir(Sources).filePath(CopyName));
    ASSERT_TRUE(Copy.open(QIODevice::WriteOnly));
    Copy.write(test::make_docx(Body));
  }
  // The editor's answers are read by the anchors.
  const Proposal Good = donor_proposal(CopyName, QStringLiteral("Clean water for twelve schools."));
  const Answers Read = donor_docx_fill::editor_answers(Good);
  // The entries come in question order, each a pair of id and answers; the count is asserted
  // because the next lines index into them.
  ASSERT_EQ(Read.size(), 2u);
  EXPECT_EQ(Read[0].second.Paragraphs, QStringList({"Clean water for twelve schools."}));
  EXPECT_EQ(Read[1].second.Labels, (std::vector<std::pair<QString, QString>>{{"total", "12,000"}}));
  EXPECT_TRUE(donor_docx_fill::is_available_for(Good));
  // A plan that names a copy is not enough: the file has to exist too. The default Proposal after
  // it has no plan at all.
  EXPECT_FALSE(donor_docx_fill::is_available_for(donor_proposal(QStringLiteral("ffffffffffffffff.docx"), {})));
  EXPECT_FALSE(donor_docx_fill::is_available_for(Proposal{}));

  const QString Target = write_file(QStringLiteral("proposal.docx"), QByteArray("previous export"));
  // ExportFactory::create looks the exporter up by name, so registering comes first.
  exporters::register_exporters();
  ExportFactory::create(QStringLiteral("donor_docx"))->export_(Good, Target);
  EXPECT_EQ(walk_texts(Target), QStringList({"Summary", "Clean water for twelve schools.", "Budget", "Total: 12,000", "Four wells."}));
  EXPECT_FALSE(QFile::exists(Target + QStringLiteral(".part")));

  // An answer holding a character XML cannot carry is written without it; one whose text
  // cannot be found after the fill fails the check and leaves the target byte for byte.
  const QByteArray Before = read_file(Target);
  // Only the plan and the HTML of this copy change: Annex is added to both, so the editor supplies
  // an answer while the stored file still has only Summary and Budget as headings.
  Proposal Bad = Good;
  QJsonDocument Plan = QJsonDocument::fromJson(Bad.ImportPlanJson.toUtf8());
  QJsonObject Root = Plan.object();
  QJsonArray Items = Root.value(QStringLiteral("items")).toArray();
  Items.append(QJsonObject{{QStringLiteral("heading"), QStringLiteral("Annex")}, {QStringLiteral("source_id"), QStringLiteral("a")}});
  Root.insert(QStringLiteral("items"), Items);
  Bad.ImportPlanJson = QString::fromUtf8(QJsonDocument(Root).toJson());
  Bad.ContentHtml += QStringLiteral("<h2><a name='qz-sec-a'>Annex</a></h2><p><a name='qz-slot-a--1'>Letters of support</a></p>");
  // The "Annex" question is not in the donor's file: its heading and its answer are missing.
  try {
    ExportFactory::create(QStringLiteral("donor_docx"))->export_(Bad, Target);
    ADD_FAILURE() << "a fill with problems replaced the target";
  } catch (const DonorTemplateExportError& E) {
    // One cause gives two problems, joined with a semicolon: the missing heading is reported in
    // lower case, annex for Annex, the missing answer by its id a.
    EXPECT_EQ(E.message(), QStringLiteral("The donor's file could not be filled cleanly (question missing: annex; answer missing for a). Nothing was "
                                          "written. Export as DOCX or PDF instead, and tell support."));
  }
  // The bytes are those of the successful export above, so a failed check costs no earlier result.
  EXPECT_EQ(read_file(Target), Before);
  EXPECT_FALSE(QFile::exists(Target + QStringLiteral(".part")));

  // Without a stored copy the export says so and writes nothing.
  try {
    ExportFactory::create(QStringLiteral("donor_docx"))->export_(Proposal{}, path(QStringLiteral("none.docx")));
    ADD_FAILURE();
  } catch (const DonorTemplateExportError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("The donor's original file is not available for this proposal."));
  }
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.docx"))));
}

// Letters become lower case, a run of other characters becomes one space, and spaces at the ends
// go. In E-mail / Phone the hyphen gives one space, and the slash with the spaces around it gives
// one more, hence e mail phone.
TEST(DonorNorm, KeepsOnlyLettersAndDigits) {
  EXPECT_EQ(donor_docx_fill::norm(QStringLiteral("Organisation Name:")), QStringLiteral("organisation name"));
  EXPECT_EQ(donor_docx_fill::norm(QStringLiteral("  E-mail / Phone ")), QStringLiteral("e mail phone"));
  // The accented letter is not kept but splits the word, which leaves ann and e as separate
  // pieces.
  EXPECT_EQ(donor_docx_fill::norm(QStringLiteral("Ann\u00E9e 2024")), QStringLiteral("ann e 2024"));
  EXPECT_EQ(donor_docx_fill::norm(QString()), QString());
}

}  // namespace
}  // namespace qz
