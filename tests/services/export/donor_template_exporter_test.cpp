/*
 * Exercises filling a donor's own form from a proposal, from keeping the donor's file under a
 * content-based name to reading the written fields back. The free helpers build the two inputs a
 * fill draws on, an import plan in JSON and editor HTML, and the fixture joins them into a
 * Proposal. The plan's source_id values tie its items to the qz-sec anchors in the HTML, so both
 * sides must use the same ids. Exporters are created by name from the factory, which depends on
 * the registration done in SetUp. Tests that look at field values read them from the finished PDF
 * rather than from the filler's own data.
 */
#include "services/export/donor_template_exporter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/resource.h>

#include <csignal>

#include "core/registries.h"
#include "services/export/exporter.h"
#include "services/export/form_pdf_fixture.h"
#include "services/import/plan/matcher.h"
#include "services/import/readers/pdf_document.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

namespace dte = donor_template_exporter;
using json_text::Json;

// Returns the value of the first record with this name.
QString field_value(const Json& Records, const QString& Name) {
  for (const Json& Record : Records)
    if (QString::fromStdString(Record["Name"].get<std::string>()) == Name)
      return QString::fromStdString(Record["Value"].get<std::string>());
  // The marker keeps an absent field apart from an empty one: a comparison with QString() passes
  // for a field that exists and is blank, but fails if the field is gone.
  return QStringLiteral("<missing>");
}

// One section per (SourceId, heading, answer paragraphs); the answer stands in the heading's
// single answer slot and the paragraphs after it.
QString sections_html(const std::vector<std::tuple<QString, QString, QStringList>>& Sections) {
  // Stands before the first section anchor, so it belongs to no section.
  QString Html = QStringLiteral("<p>Cover page</p>");
  for (const auto& [Id, Heading, Paragraphs] : Sections) {
    // The two-argument arg() substitutes both strings in one pass, so a percent sign inside an id
    // or heading is not taken for a placeholder.
    Html += QStringLiteral("<h1><a name=\"qz-sec-%1\"></a>%2</h1>").arg(Id, Heading);
    Html += QStringLiteral("<p>The donor's question.</p>");
    // The first paragraph alone carries the slot anchor, for example qz-slot-s1--1 for id s1. An
    // empty list yields a section with no slot at all.
    for (qsizetype I = 0; I < Paragraphs.size(); ++I)
      Html += I == 0 ? QStringLiteral("<p><a name=\"qz-slot-%1--1\">%2</a></p>").arg(Id, Paragraphs[I])
                     : QStringLiteral("<p>%1</p>").arg(Paragraphs[I]);
  }
  return Html;
}

// Items are pairs of source id and heading. The heading is what a field's label is compared with,
// and the id then leads to the section of the HTML that holds the answer.
Json plan_json(const QString& SourceCopy, const Json& FormFields,
               const std::vector<std::pair<QString, QString>>& Items, const char* Kind = "template") {
  Json Plan = Json::object();
  // A null name leaves the key out while an empty one writes "", so the availability test can
  // cover both cases.
  if (!SourceCopy.isNull()) Plan["source_copy"] = SourceCopy.toStdString();
  Plan["form_fields"] = FormFields;
  Plan["schema"] = "quillora.import.plan/1";
  Plan["kind"] = Kind;
  Json List = Json::array();
  for (const auto& [Id, Heading] : Items) List.push_back(Json{{"source_id", Id.toStdString()}, {"heading", Heading.toStdString()}});
  Plan["items"] = List;
  return Plan;
}

// Builds a form field as the import plan stores it. MaxLength 0 stands for no limit, and a null
// Kind or Fill omits that key instead of storing an empty string, which lets a test describe a
// record without a kind or a prefill.
Json record(const char* Name, const char* Label, int MaxLength = 0, const char* Kind = "text", const char* Fill = nullptr) {
  Json Record = Json::object();
  Record["Name"] = Name;
  Record["Label"] = Label;
  Record["Value"] = "";
  Record["MaxLength"] = MaxLength;
  if (Kind != nullptr) Record["Kind"] = Kind;
  if (Fill != nullptr) Record["Fill"] = Fill;
  return Record;
}

class DonorTemplateTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    exporters::register_exporters();
    // Copies left by an earlier test would upset the file count and the check that the directory
    // does not exist, so each test starts without it.
    QDir(dte::sources_dir()).removeRecursively();
  }

  // The fixture form kept as the proposal's source copy.
  QString keep(const QByteArray& Bytes, const QString& Name = QStringLiteral("form.pdf")) {
    // The result is the bare name of the stored copy, not a path, which is the form that
    // source_copy in the plan has to take.
    return dte::save_source_copy(write_file(Name, Bytes));
  }

  // Without Html the proposal has no editor answers, so field values can come from the Fill
  // entries alone.
  static Proposal proposal(const Json& Plan, const QString& Html = {}) {
    Proposal Record;
    Record.ImportPlanJson = json_text::dumps_q(Plan);
    Record.ContentHtml = Html;
    return Record;
  }

  // Fills the kept form into out.pdf and returns the problems and the written fields.
  std::pair<QStringList, Json> fill(const Proposal& Record) {
    // Calls the filler directly instead of going through the exporter, which throws when there are
    // problems. That way both the problem list and the file as written can be examined.
    const auto Source = dte::detail::source_copy(Record);
    EXPECT_TRUE(Source);
    const QString Out = path(QStringLiteral("out.pdf"));
    const QStringList Problems = dte::fill_pdf_form(*Source, Out, Record);
    return {Problems, pdf_document::read_pdf_form_fields(Out)};
  }
};

TEST_F(DonorTemplateTest, SourceCopiesAreNamedByTheirContentAndKeptOnce) {
  const QString A = write_file(QStringLiteral("a/Form.PDF"), "same bytes");
  const QString B = write_file(QStringLiteral("b/other.pdf"), "same bytes");
  const QString Name = dte::save_source_copy(A);
  // SHA-1 of "same bytes", first sixteen hexadecimal digits.
  EXPECT_EQ(Name, QStringLiteral("9ad949ae6c2f3731.pdf"));
  const QString Kept = QDir(dte::sources_dir()).filePath(Name);
  // With the copy read-only, a second save that tried to rewrite it would be refused for an
  // ordinary user. The saves below must still return the name, since the content is already there.
  QFile::setPermissions(Kept, QFileDevice::ReadOwner);
  EXPECT_EQ(dte::save_source_copy(B), Name);
  EXPECT_EQ(dte::save_source_copy(A), Name);
  EXPECT_EQ(read_file(Kept), QByteArray("same bytes"));
  // The extension is lowercased and is part of the name, so equal bytes under another extension
  // make a second copy, and a file without an extension gets the bare digits.
  EXPECT_EQ(dte::save_source_copy(write_file(QStringLiteral("c.DOCX"), "same bytes")), QStringLiteral("9ad949ae6c2f3731.docx"));
  EXPECT_EQ(dte::save_source_copy(write_file(QStringLiteral("noext"), "same bytes")), QStringLiteral("9ad949ae6c2f3731"));
  // Five saves leave three files: .pdf, .docx and the one without an extension.
  EXPECT_EQ(QDir(dte::sources_dir()).entryList(QDir::Files | QDir::Hidden).size(), 3);

  // Removed first so that the last check can show that a failed save does not create the
  // directory.
  QDir(dte::sources_dir()).removeRecursively();
  EXPECT_EQ(dte::save_source_copy(path(QStringLiteral("nothing.pdf"))), QString());
  EXPECT_FALSE(QDir(dte::sources_dir()).exists());
}

TEST_F(DonorTemplateTest, EditorAnswersReadLabelsBeforeTheSlotAndParagraphsFromIt) {
  Proposal Record;
  // The paragraphs before the slot each probe one label rule. "Time: 10:30" must split at its
  // first colon, the full-width colon U+FF1A also counts, and "Name:" gives an empty value. The %1
  // paragraphs sit on the length boundary: 60 characters make a label, 61 do not. The text before
  // the first heading and the question without a colon must leave no trace.
  Record.ContentHtml = QStringLiteral(
      "<p>Cover: not a section</p>"
      "<h1><a name=\"qz-sec-s1\"></a>Organisation</h1>"
      "<p>Organisation name: Example Trust</p><p>Time: 10:30</p><p>Date\uFF1A12 May</p><p>Name:</p>"
      "<p>E-mail: first@example.org</p><p>e mail: second@example.org</p><p>- : x</p>"
      "<p>%1: sixty</p><p>%1x: sixty-one</p>"
      "<p>Describe your organisation.</p>"
      "<p><a name=\"qz-slot-s1--1\">We are a trust.</a></p>"
      "<p>Organisation name: after the slot</p><p>\u200B</p>"
      "<table><tr><td><p>c1</p><p>second line</p></td><td> c2 </td></tr></table>"
      "<ul><li>A listed point</li></ul>"
      "<h1><a name=\"qz-sec-s2\"></a>Budget</h1>"
      "<p><a name=\"qz-slot-s2-0\">Per-paragraph slot, no answer</a></p>"
      "<p><a name=\"qz-slot-s2--1\">\u200B</a></p><p></p>"
      "<h1><a name=\"qz-sec-s3\"></a>Last</h1>")
                           .arg(QString(60, u'L'));
  const dte::EditorAnswers Answers = dte::editor_answers(Record);
  // Fatal on mismatch, because the lines below index into the result.
  ASSERT_EQ(Answers.size(), 3u);
  EXPECT_EQ(Answers[0].first, QStringLiteral("s1"));
  const dte::SectionAnswers& One = Answers[0].second;
  // Once the slot has begun, a colon no longer makes a label. The paragraph holding just a
  // zero-width space is dropped, the list item counts as a paragraph, and table text is kept out.
  EXPECT_EQ(One.Paragraphs, (QStringList{QStringLiteral("We are a trust."), QStringLiteral("Organisation name: after the slot"),
                                         QStringLiteral("A listed point")}));
  // Order is that of first appearance. "E-mail" and "e mail" normalise to the same key, so the
  // later address replaces the earlier one in place instead of adding an entry. "- : x" normalises
  // to an empty key and is still kept.
  const std::vector<std::pair<QString, QString>> Labels{
      {QStringLiteral("organisation name"), QStringLiteral("Example Trust")},
      {QStringLiteral("time"), QStringLiteral("10:30")},
      {QStringLiteral("date"), QStringLiteral("12 May")},
      {QStringLiteral("name"), QString()},
      {QStringLiteral("e mail"), QStringLiteral("second@example.org")},
      {QString(), QStringLiteral("x")},
      {QString(60, u'l'), QStringLiteral("sixty")},
  };
  EXPECT_EQ(One.Labels, Labels);
  ASSERT_EQ(One.Tables.size(), 1u);
  // A cell gives its first paragraph, trimmed: "second line" is left out and " c2 " becomes "c2".
  EXPECT_EQ(One.Tables[0], (std::vector<QStringList>{{QStringLiteral("c1"), QStringLiteral("c2")}}));
  // The slot ending in -0 is not the answer slot, so its text must not be picked up either.
  EXPECT_EQ(Answers[1].second, dte::SectionAnswers{}) << "an unwritten slot adds no paragraph";
  EXPECT_EQ(Answers[2].first, QStringLiteral("s3"));
  EXPECT_EQ(Answers[2].second, dte::SectionAnswers{});

  EXPECT_TRUE(dte::editor_answers(Proposal{}).empty());
  // Normalising lowercases, turns each run of other characters into one space and trims the ends.
  // Accented letters count as separators too, so "Année" becomes "ann e".
  for (const auto& [Text, Expected] : std::vector<std::pair<const char*, const char*>>{
           {"Organisation Name:", "organisation name"}, {"  E-mail / Phone  ", "e mail phone"}, {"", ""},
           {"Année 2024", "ann e 2024"}})
    EXPECT_EQ(dte::detail::norm(QString::fromUtf8(Text)), QString::fromUtf8(Expected)) << Text;
}

TEST_F(DonorTemplateTest, OfferedOnlyForATemplateWhoseKeptFileTheFormatFills) {
  const QString Pdf = keep(test::form_pdf({{"a", "Tx"}}));
  // The bytes are not a valid docx, yet the Word export is expected to be offered below, so the
  // offer must not depend on the document's content being readable.
  const QString Docx = keep("PK not really a docx", QStringLiteral("t.docx"));
  const Json Fields = Json::array({record("a", "Name")});
  struct Case {
    const char* What;
    Json Plan;
    bool IsPdfOffered;
    bool IsWordOffered = false;
  };
  // Each row departs from an accepted plan in one respect. The last two show that source_copy must
  // be a plain file name: a relative or absolute path is turned down.
  const std::vector<Case> Cases{
      {"template pdf with fields", plan_json(Pdf, Fields, {}), true},
      {"imported as a proposal", plan_json(Pdf, Fields, {}, "proposal"), false},
      {"imported as an outline", plan_json(Pdf, Fields, {}, "outline"), false},
      {"no form fields", plan_json(Pdf, Json::array(), {}), false},
      {"a docx template", plan_json(Docx, Fields, {}), false, true},
      {"a docx imported as a proposal", plan_json(Docx, Fields, {}, "proposal"), false, false},
      {"no copy kept", plan_json(QString(), Fields, {}), false},
      {"copy name empty", plan_json(QStringLiteral(""), Fields, {}), false},
      {"a path in place of a name", plan_json(QStringLiteral("../../form.pdf"), Fields, {}), false},
      {"an absolute path", plan_json(path(QStringLiteral("form.pdf")), Fields, {}), false},
  };
  const auto Pdfs = ExportFactory::create(QStringLiteral("donor_pdf_form"));
  const auto Word = ExportFactory::create(QStringLiteral("donor_docx"));
  for (const Case& C : Cases) {
    const Proposal Record = proposal(C.Plan);
    EXPECT_EQ(Pdfs->is_available_for(Record), C.IsPdfOffered) << C.What;
    EXPECT_EQ(Word->is_available_for(Record), C.IsWordOffered) << C.What;
  }
  // A proposal that was never imported has an empty plan and must be refused without an error.
  EXPECT_FALSE(Pdfs->is_available_for(Proposal{}));
  // The stored copy deleted after the import: no longer offered, and the export says why.
  const Proposal Record = proposal(plan_json(Pdf, Fields, {}));
  QFile::remove(QDir(dte::sources_dir()).filePath(Pdf));
  EXPECT_FALSE(Pdfs->is_available_for(Record));
  // Both exporters must give the same message, even though the record describes a PDF, because the
  // lack of the source file is found before anything else matters.
  for (const auto* Format : {Pdfs.get(), Word.get()}) {
    try {
      Format->export_(Record, path(QStringLiteral("x.pdf")));
      // Reached only when export_ returns without throwing.
      ADD_FAILURE();
    } catch (const DonorTemplateExportError& E) {
      EXPECT_EQ(E.message(), QStringLiteral("The donor's original file is not available for this proposal."));
    }
  }
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
}

TEST_F(DonorTemplateTest, FieldsReadBackWithTheirKindsLabelsAndLimits) {
  // The entries give name, PDF field type, label and limit. The last one has an empty type and is
  // expected to read back as text.
  const QString File = write_file(QStringLiteral("f.pdf"), test::form_pdf({{"name", "Tx", "Organisation name", 60},
                                                                           {"agree", "Btn"},
                                                                           {"pick", "Ch"},
                                                                           {"sign", "Sig"},
                                                                           {"plain", ""}}));
  const Json Records = pdf_document::read_pdf_form_fields(File);
  ASSERT_EQ(Records.size(), 5u);
  // Compared as serialised text, so the order of the keys is checked along with their values.
  EXPECT_EQ(json_text::dumps(Records[0]),
            R"({"Name": "name", "Label": "Organisation name", "Value": "", "Placeholder": "", "MaxLength": 60, "Kind": "text", "Source": "pdf"})");
  std::vector<std::string> Kinds;
  for (const Json& R : Records) Kinds.push_back(R["Kind"].get<std::string>());
  EXPECT_EQ(Kinds, (std::vector<std::string>{"text", "checkbox", "choice", "signature", "text"}));
  // A field without a label of its own falls back to its name.
  EXPECT_EQ(Records[1]["Label"], "agree");
  // An unreadable file and an absent one both give an empty array rather than an exception, so
  // callers cannot tell them from a PDF without fields.
  EXPECT_EQ(pdf_document::read_pdf_form_fields(write_file(QStringLiteral("bad.pdf"), "not a pdf")), Json::array());
  EXPECT_EQ(pdf_document::read_pdf_form_fields(path(QStringLiteral("none.pdf"))), Json::array());
}

TEST_F(DonorTemplateTest, EachFieldTakesItsPrefillOrTheBestMatchingAnswerWithinItsLimit) {
  // Pins the scores on both sides of the 0.6 boundary that the field named exact relies on. They
  // agree with shared words over distinct words, whatever the order: 3 of 5 is 0.6, and one more
  // foreign word makes it 3 of 6, or 0.5.
  ASSERT_DOUBLE_EQ(import_matcher::similarity(QStringLiteral("qq ww ee rr"), QStringLiteral("rr ee ww zz")), 0.6);
  ASSERT_LT(import_matcher::similarity(QStringLiteral("qq ww ee rr"), QStringLiteral("rr ee ww zz yy")), 0.6);
  const QString Source = keep(test::form_pdf({{"exact", "Tx"},
                                              {"below", "Tx"},
                                              {"tie", "Tx"},
                                              {"prefilled", "Tx"},
                                              {"limited", "Tx", "", 40},
                                              {"unlimited", "Tx"},
                                              {"kindless", "Tx"},
                                              {"box", "Btn"}}));
  // By that measure, exact scores 0.6 against s1 and 4 of 8, or 0.5, against s2, so s1 wins. The
  // label of below shares 1 of 5 words with s1 and 2 of 8 with s2, so its best score is 0.25 and
  // it gets nothing.
  const Json Records = Json::array({
      record("exact", "QQ WW ee rr"),
      record("below", "zz qq"),
      record("tie", "Money"),
      record("prefilled", "Prefix", 0, "text", "Dr."),
      record("limited", "Story", 40),
      record("unlimited", "Story", 0),
      record("kindless", "Prefix", 0, nullptr),
      record("box", "Prefix", 0, "checkbox"),
  });
  const QString Story = QStringLiteral("We plant trees in schools. We train teachers in every district. More.");
  // The HTML headings A to F resemble none of the labels, so a match can come only from the plan's
  // headings. Item e has an empty heading and no section, and must do no harm.
  const Proposal Record = proposal(
      plan_json(Source, Records,
                {{QStringLiteral("s1"), QStringLiteral("rr ee ww zz")},
                 {QStringLiteral("s2"), QStringLiteral("rr ee ww zz qq yy xx vv")},
                 {QStringLiteral("m1"), QStringLiteral("money")},
                 {QStringLiteral("m2"), QStringLiteral("money")},
                 {QStringLiteral("p"), QStringLiteral("prefix")},
                 {QStringLiteral("t"), QStringLiteral("story")},
                 {QStringLiteral("e"), QString()}}),
      sections_html({{QStringLiteral("s1"), QStringLiteral("A"), {QStringLiteral("First."), QStringLiteral("Second."),
                                                                   QStringLiteral("Third.")}},
                     {QStringLiteral("s2"), QStringLiteral("B"), {QStringLiteral("Not this.")}},
                     {QStringLiteral("m1"), QStringLiteral("C"), {QStringLiteral("Lower id.")}},
                     {QStringLiteral("m2"), QStringLiteral("D"), {QStringLiteral("Greater id.")}},
                     {QStringLiteral("p"), QStringLiteral("E"), {QStringLiteral("Written prefix.")}},
                     {QStringLiteral("t"), QStringLiteral("F"), {Story}}}));
  const auto [Problems, Written] = fill(Record);
  // The fields below and box stay empty without being reported: a field for which no value was
  // found is not a problem.
  EXPECT_TRUE(Problems.isEmpty()) << Problems.join(u'|').toStdString();
  // Paragraphs of one answer are joined by a blank line.
  EXPECT_EQ(field_value(Written, QStringLiteral("exact")), QStringLiteral("First.\n\nSecond.\n\nThird."));
  EXPECT_EQ(field_value(Written, QStringLiteral("below")), QString());
  // m1 and m2 have the same heading and so the same score; the greater source id decides.
  EXPECT_EQ(field_value(Written, QStringLiteral("tie")), QStringLiteral("Greater id."));
  // The prefill wins although the label also matches the heading of item p exactly.
  EXPECT_EQ(field_value(Written, QStringLiteral("prefilled")), QStringLiteral("Dr."));
  // The cut falls at the end of a sentence. The first sentence has 26 characters and adding the
  // second would make 63, above the limit of 40, so just the first is kept.
  EXPECT_EQ(field_value(Written, QStringLiteral("limited")), QStringLiteral("We plant trees in schools."));
  EXPECT_EQ(field_value(Written, QStringLiteral("unlimited")), Story);
  // A record without a kind is filled like a text field, whereas the checkbox with the same label
  // is left alone.
  EXPECT_EQ(field_value(Written, QStringLiteral("kindless")), QStringLiteral("Written prefix."));
  EXPECT_EQ(field_value(Written, QStringLiteral("box")), QString());
  // This flag asks PDF viewers to draw the field values themselves, so new values show even where
  // the file holds no matching appearance.
  EXPECT_TRUE(read_file(path(QStringLiteral("out.pdf"))).contains("/NeedAppearances true"));
}

TEST_F(DonorTemplateTest, TheCheckReportsFieldsThatReadBackEmptyOrOverTheirLimit) {
  // "Too long" has 8 characters against a limit of 5 and "Fits" has 4. The form has no field
  // called ghost, so that value cannot be read back.
  const QString Source = keep(test::form_pdf({{"f1", "Tx", "", 5}, {"f2", "Tx", "", 5}, {"f3", "Tx", "", 5}, {"f4", "Tx", "", 5}}));
  // The import recorded no limits, so nothing trims the values; the written file has them.
  const Json Records = Json::array({record("ghost", "x", 0, "text", "Somewhere"), record("f1", "x", 0, "text", "Too long"),
                                    record("f2", "x", 0, "text", "Too long"), record("f3", "x", 0, "text", "Too long"),
                                    record("f4", "x", 0, "text", "Fits")});
  const Proposal Record = proposal(plan_json(Source, Records, {}));
  // Problems follow the order of the records, and this direct call returns all four, whereas the
  // exporter's message below stops after three and leaves f3 out.
  EXPECT_EQ(fill(Record).first, (QStringList{QStringLiteral("field not filled: ghost"), QStringLiteral("field over its limit: f1"),
                                             QStringLiteral("field over its limit: f2"),
                                             QStringLiteral("field over its limit: f3")}));

  // Through the exporter: the first three problems are named and the earlier target stays.
  const QString Target = write_file(QStringLiteral("answered.pdf"), "earlier file");
  try {
    ExportFactory::create(QStringLiteral("donor_pdf_form"))->export_(Record, Target);
    ADD_FAILURE();
  } catch (const DonorTemplateExportError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("The donor's file could not be filled cleanly (field not filled: ghost; field over its "
                                          "limit: f1; field over its limit: f2). Nothing was written. Export as DOCX or "
                                          "PDF instead, and tell support."));
  }
  // The fill did produce a file here, so this shows that the check comes before the target is
  // replaced.
  EXPECT_EQ(read_file(Target), QByteArray("earlier file"));
  EXPECT_FALSE(QFile::exists(Target + QStringLiteral(".part")));
}

TEST_F(DonorTemplateTest, AFillThatFailsLeavesTheEarlierTargetAndNoPartFile) {
  const Json Records = Json::array({record("a", "x", 0, "text", "Value")});
  // Has a PDF header but no structure behind it. Keeping a copy does not parse it, so the failure
  // comes only at export.
  const QString Broken = keep("%PDF-1.7 but nothing else", QStringLiteral("broken.pdf"));
  const QString Good = keep(test::form_pdf({{"a", "Tx"}}));
  // The first round fails on reading the source, the second on writing the result from a sound
  // source.
  for (const bool IsDiskFull : {false, true}) {
    SCOPED_TRACE(IsDiskFull);
    const Proposal Record = proposal(plan_json(IsDiskFull ? Good : Broken, Records, {}));
    const QString Target = write_file(QStringLiteral("answered.pdf"), "earlier file");
    {
      // Lowers the largest file size this process may write, which makes a write fail partway much
      // as a full disk would. The limit covers the whole process, so the input files are written
      // before this block and the old value is put back before the checks.
      rlimit Saved{};
      getrlimit(RLIMIT_FSIZE, &Saved);
      // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
      // the write return an error instead, so it has to be set before the limit is lowered and
      // restored after the limit is.
      auto* Previous = std::signal(SIGXFSZ, SIG_IGN);
      rlimit Limit = Saved;
      // Lowers the soft limit alone; the hard limit stays as it was, so the process may raise the
      // soft one again afterwards.
      if (IsDiskFull) Limit.rlim_cur = 300;
      setrlimit(RLIMIT_FSIZE, &Limit);
      // Accepts any standard exception, as the two failures need not raise the same type.
      EXPECT_THROW(ExportFactory::create(QStringLiteral("donor_pdf_form"))->export_(Record, Target), std::exception);
      setrlimit(RLIMIT_FSIZE, &Saved);
      std::signal(SIGXFSZ, Previous);
    }
    EXPECT_EQ(read_file(Target), QByteArray("earlier file"));
    EXPECT_FALSE(QFile::exists(Target + QStringLiteral(".part")));
  }
}

// The two donor forms of the corpus: filled, reopened, the values present, everything else the
// donor's.
TEST_F(DonorTemplateTest, RealDonorFormsAreFilledAndReadBack) {
  {
    const QString File = test::corpus_path(QStringLiteral("pdf/pdf-lib_fancy_fields.pdf"));
    Json Records = pdf_document::read_pdf_form_fields(File);
    // Checked first so that a change in reading the corpus file shows up here and not as a
    // puzzling mismatch further down.
    ASSERT_EQ(Records.size(), 15u);
    // One field gets a prefill in accented and Japanese characters, while First Name has to find
    // its answer through the heading of item s1.
    for (Json& R : Records)
      if (R["Name"] == "LastName 🛩") R["Fill"] = "Ñandú 名前";
    const QString Name = dte::save_source_copy(File);
    const Proposal Record =
        proposal(plan_json(Name, Records, {{QStringLiteral("s1"), QStringLiteral("First name")}}),
                 sections_html({{QStringLiteral("s1"), QStringLiteral("First name"),
                                 {QStringLiteral("Asha"), QStringLiteral("Trust — 2024")}}}));
    // An existing file at the target, which a successful export must replace.
    const QString Target = write_file(QStringLiteral("fancy.pdf"), "earlier");
    const auto Exporter = ExportFactory::create(QStringLiteral("donor_pdf_form"));
    ASSERT_TRUE(Exporter->is_available_for(Record));
    Exporter->export_(Record, Target);
    EXPECT_FALSE(QFile::exists(Target + QStringLiteral(".part")));
    const Json Back = pdf_document::read_pdf_form_fields(Target);
    EXPECT_EQ(field_value(Back, QStringLiteral("First Name 🚀")), QStringLiteral("Asha\n\nTrust — 2024"));
    EXPECT_EQ(field_value(Back, QStringLiteral("LastName 🛩")), QStringLiteral("Ñandú 名前"));
    // The test supplies none of these three values, so they must come through from the donor's
    // file unchanged.
    EXPECT_EQ(field_value(Back, QStringLiteral("Prefix ⚽️")), QStringLiteral("Ms."));
    EXPECT_EQ(field_value(Back, QStringLiteral("Are You A Fairy? 🌿")), QStringLiteral("Yes"));
    EXPECT_EQ(field_value(Back, QStringLiteral("Choose A Gundam 🤖")), QStringLiteral("Dynames"));
    EXPECT_TRUE(read_file(Target).contains("/NeedAppearances true"));
  }
  {
    const QString File = test::corpus_path(QStringLiteral("pdf/pdfjs_160F-2019_fr-form.pdf"));
    Json Records = pdf_document::read_pdf_form_fields(File);
    ASSERT_GT(Records.size(), 20u);
    const std::map<std::string, std::string> Fills{
        {"A.NOM", "Dupont"}, {"A.PRENOM", "Anaïs"}, {"A.LOCALITE", "Genève"}, {"A.RUE", "Rue du Lac 12"}};
    for (Json& R : Records)
      if (Fills.count(R["Name"].get<std::string>()) != 0) R["Fill"] = Fills.at(R["Name"].get<std::string>());
    // With no items there is nothing to match, so the four Fill values are the only ones that can
    // be written.
    const Proposal Record = proposal(plan_json(dte::save_source_copy(File), Records, {}));
    // A target without an extension must be written under exactly this name.
    const QString Target = path(QStringLiteral("160F"));
    ExportFactory::create(QStringLiteral("donor_pdf_form"))->export_(Record, Target);
    const Json Back = pdf_document::read_pdf_form_fields(Target);
    EXPECT_EQ(Back.size(), Records.size());
    for (const auto& [Field, Value] : Fills)
      EXPECT_EQ(field_value(Back, QString::fromStdString(Field)), QString::fromStdString(Value)) << Field;
    // Not among the fills, so it has to be present and still blank; a lost field would give the
    // marker instead.
    EXPECT_EQ(field_value(Back, QStringLiteral("A.EMP")), QString());
    const auto Before = PdfDocument::open(File);
    // Reopening both files shows that filling kept the page count and the size of the first page.
    const auto After = PdfDocument::open(Target);
    ASSERT_TRUE(Before && After);
    EXPECT_EQ(After->page_count(), Before->page_count());
    EXPECT_EQ(After->page_size_pt(0), Before->page_size_pt(0));
  }
}

}  // namespace
}  // namespace qz
