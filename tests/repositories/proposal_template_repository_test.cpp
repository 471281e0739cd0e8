/*
 * Exercises the reader of a JSON template catalogue against small files written for each test,
 * then checks the catalogue that the program ships. The fixture turns a name and raw bytes into a
 * repository on a new file, and the tests call its list, lookup, search and date operations. The
 * reader loads its file at the first operation that needs it and keeps a parsed document per path,
 * shared between repository objects. Tests that try many documents therefore give each one its own
 * file name. Two kinds of error are told apart: one for a file that can't be read or parsed, the
 * other for a document that parsed but has the wrong shape.
 */
#include "repositories/proposal_template_repository.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <functional>

namespace qz {
namespace {

namespace pt = proposal_template;

// Four templates: T003's Kind differs from "funder" only in case, and T004 repeats T001's id.
const QByteArray FIXTURE = R"json({
  "CheckedOn": "2025-03-05",
  "Unknown": {"ignored": true},
  "Categories": [
    {"Key": "G", "Label": "Sector proposals", "Description": "By sector"},
    {"Key": "D", "Label": "Short formats"}
  ],
  "Templates": [
    {"Id": "T001", "Number": 1, "Name": "WASH Proposal", "Category": "G", "Kind": "best_practice",
     "Tip": "Show how schools link hygiene to education.",
     "Sections": [{"Heading": "Water Points", "Guidance": "Sources and repairs"}]},
    {"Id": "T002", "Number": 2, "Name": "Budget Request", "Category": "D", "Kind": "funder",
     "Funder": "European Union (EU)", "Length": "5 pages", "SourceUrl": "https://example.org/form",
     "Theme": "Classic", "Kicker": "Concept note", "Extra": 1,
     "Sections": [{"Heading": "Annex list"}, {"Heading": "Summary", "Number": "1.1", "Visuals": ["donut", "kpi"]}]},
    {"Id": "T003", "Number": 3.9, "Name": "Plain Note", "Category": "Zcat", "Kind": "Funder",
     "Length": "Fortnight", "Kicker": "Herald", "Theme": "Formal Tender",
     "Sections": [{"Heading": "Intro", "Number": "Q7X", "Visuals": ["gantt"]}]},
    {"Id": "T001", "Number": "12", "Name": "Second of T001", "Category": "G", "Kind": "funder", "Funder": "Water Fund"}
  ]
})json";

// Reduces a result to its names in order, so one comparison checks content, order and count. Names
// tell the fixture's entries apart where ids can't, because T001 occurs twice.
QStringList names(const QList<ProposalTemplate>& Templates) {
  QStringList Names;
  for (const ProposalTemplate& T : Templates) Names.append(T.Name);
  return Names;
}

// The separators are converted to the platform's own, so the expected text matches the error
// message on Windows as well.
QString expected_message(const QString& Path) {
  return "Could not read the template catalogue at " + QDir::toNativeSeparators(Path);
}

// Supplies the temporary folder helpers and a shortcut from JSON text to a repository.
class TemplateCatalogueTest : public test::TempDirTest {
 protected:
  // Writes the file before the repository is built on its path. A name used twice in one folder
  // would meet the document cached for the first use, not the new content.
  ProposalTemplateRepository reader(const QString& Name, const QByteArray& Json) {
    return ProposalTemplateRepository(write_file(Name, Json));
  }
};

TEST_F(TemplateCatalogueTest, ReadsCategoriesTemplatesAndDate) {
  const ProposalTemplateRepository Repo = reader("c.json", FIXTURE);
  EXPECT_EQ(Repo.checked_on(), "2025-03-05");
  // Category D has no Description in the fixture, so an empty string is expected for it.
  const QList<TemplateCategory> Categories{{"G", "Sector proposals", "By sector"}, {"D", "Short formats", ""}};
  EXPECT_EQ(Repo.list_categories(), Categories);

  const QList<ProposalTemplate> All = Repo.list_templates();
  // Both T001 entries are listed: a repeated id is neither merged nor refused.
  EXPECT_EQ(names(All), (QStringList{"WASH Proposal", "Budget Request", "Plain Note", "Second of T001"}));
  ProposalTemplate Expected;
  Expected.Id = "T002";
  Expected.Number = 2;
  Expected.Name = "Budget Request";
  Expected.Category = "D";
  Expected.Kind = "funder";
  Expected.Funder = "European Union (EU)";
  Expected.Length = "5 pages";
  Expected.SourceUrl = "https://example.org/form";
  Expected.Theme = "Classic";
  Expected.Kicker = "Concept note";
  TemplateSection Annex;
  Annex.Heading = "Annex list";
  TemplateSection Summary;
  Summary.Heading = "Summary";
  Summary.Number = "1.1";
  Summary.Visuals = {"donut", "kpi"};
  Expected.Sections = {Annex, Summary};
  // The whole record is compared, which also shows that the unknown key "Extra" is skipped and
  // that the section without Number or Visuals gets empty ones.
  EXPECT_EQ(All[1], Expected);
  // A fraction is truncated, a string of digits is read as the number.
  EXPECT_EQ(All[2].Number, 3);
  EXPECT_EQ(All[3].Number, 12);
  EXPECT_TRUE(All[0].Funder.isEmpty());
  EXPECT_TRUE(All[0].Sections[0].Visuals.isEmpty());
}

TEST_F(TemplateCatalogueTest, LookupByIdIsExactAndTakesTheFirstMatch) {
  const ProposalTemplateRepository Repo = reader("c.json", FIXTURE);
  // Asserted first because the next line dereferences the result.
  ASSERT_TRUE(Repo.get_by_id("T001"));
  EXPECT_EQ(Repo.get_by_id("T001")->Name, "WASH Proposal");
  EXPECT_EQ(Repo.get_by_id("T003")->Name, "Plain Note");
  // Ids are compared without folding case or trimming spaces, unlike the words of a search.
  for (const char* Id : {"t001", " T001", "T001 ", "T9", ""}) EXPECT_FALSE(Repo.get_by_id(Id)) << Id;

  // An empty id never touches the catalogue, so even a missing file answers "none".
  const ProposalTemplateRepository Missing(path("absent.json"));
  EXPECT_NO_THROW(EXPECT_FALSE(Missing.get_by_id("")));
  // The same reader fails for a non-empty id, which proves that the quiet answer above came from
  // the id and not from the file.
  EXPECT_THROW(Missing.get_by_id("T001"), TemplateCatalogueError);
}

// Each case gives the text, category and funder switch, with the names expected in file order.
TEST_F(TemplateCatalogueTest, SearchFiltersKeepCatalogueOrder) {
  const ProposalTemplateRepository Repo = reader("c.json", FIXTURE);
  const QStringList All{"WASH Proposal", "Budget Request", "Plain Note", "Second of T001"};
  struct Case {
    QString Text;
    QString Category;
    bool IsFunderOnly;
    QStringList Expected;
  };
  // The text is split at white space, Unicode kinds included, and each word must occur somewhere
  // in an entry, in whatever order and case. "EDU" matches inside "education" in a tip; "budget
  // annex" takes one word from a name and the other from a section heading. Text of white space
  // alone has no words and so filters nothing. The category is compared exactly, so "g" finds
  // nothing, and the funder switch leaves out Plain Note, whose kind is "Funder" with a capital.
  const Case Cases[] = {
      {"", "", false, All},
      {QString::fromUtf8(" \t\n\u3000\u0085\x1c "), "", false, All},
      {"EDU", "", false, {"WASH Proposal"}},
      {"budget annex", "", false, {"Budget Request"}},
      {"ANNEX   budget", "", false, {"Budget Request"}},
      {"wash hygiene", "", false, {"WASH Proposal"}},
      {"water", "", false, {"WASH Proposal", "Second of T001"}},
      {"water", "G", false, {"WASH Proposal", "Second of T001"}},
      {"water", "g", false, {}},
      {"", "Nope", false, {}},
      {"", "", true, {"Budget Request", "Second of T001"}},
      {"water", "G", true, {"Second of T001"}},
      {"water missing", "", false, {}},
      // Words found only outside the search text: id, category, length, kicker, theme, section
      // number and visual kinds.
      {"t003", "", false, {}},
      {"zcat", "", false, {}},
      {"fortnight", "", false, {}},
      {"herald", "", false, {}},
      {"formal", "", false, {}},
      {"q7x", "", false, {}},
      {"gantt", "", false, {}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(names(Repo.search(C.Text, C.Category, C.IsFunderOnly)), C.Expected)
        << '"' << C.Text.toStdString() << "\" in \"" << C.Category.toStdString() << '"';
  }
}

TEST_F(TemplateCatalogueTest, UnreadableFilesRaiseTheCatalogueError) {
  // Creates a folder under a file's name, so that the path exists but can't be read as a file.
  QDir().mkpath(path("folder.json"));
  struct Case {
    const char* What;
    QString Path;
  };
  // The cases cover files that can't be opened, bytes that aren't plain UTF-8 and text that isn't
  // exactly one JSON document. The byte-order mark case would be a valid empty object without its
  // first three bytes.
  const Case Cases[] = {
      {"missing", path("absent.json")},
      {"a folder", path("folder.json")},
      {"empty", write_file("empty.json", "")},
      {"byte-order mark", write_file("bom.json", "\xEF\xBB\xBF{}")},
      {"invalid UTF-8", write_file("latin1.json", "{\"CheckedOn\": \"caf\xE9\"}")},
      {"text after the document", write_file("trailing.json", "{} x")},
      {"two documents", write_file("two.json", "{}\n{}")},
      {"not JSON", write_file("broken.json", "{\"Templates\": [")},
  };
  for (const Case& C : Cases) {
    // Built outside the try block: construction must succeed even for a bad path, since the file
    // is read later.
    const ProposalTemplateRepository Repo(C.Path);
    try {
      Repo.list_templates();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << C.What << ": no error";
    } catch (const TemplateCatalogueError& E) {
      // The message names only the path; the technical reason is kept apart in the cause, which
      // must not be empty.
      EXPECT_EQ(E.message(), expected_message(C.Path)) << C.What;
      EXPECT_FALSE(E.cause().isEmpty()) << C.What;
    }
    // The date and the search must fail in the same way, even though an earlier call on this
    // repository has already failed.
    EXPECT_THROW(Repo.checked_on(), TemplateCatalogueError) << C.What;
    EXPECT_THROW(Repo.search(), TemplateCatalogueError) << C.What;
  }
  // White space around the one document is fine.
  EXPECT_NO_THROW(reader("spaced.json", " \n{}\n\n").list_templates());
}

TEST_F(TemplateCatalogueTest, FileIsReadOncePerPathAndFailuresAreNotRemembered) {
  const QString First = write_file("first.json", FIXTURE);
  EXPECT_EQ(ProposalTemplateRepository(First).list_templates().size(), 4);
  // Asserted because the checks below prove nothing about the cache while the file still exists.
  ASSERT_TRUE(QFile::remove(First));
  // A new reader of the same path works from memory although the file is gone.
  EXPECT_EQ(ProposalTemplateRepository(First).list_templates().size(), 4);
  EXPECT_EQ(ProposalTemplateRepository(First).checked_on(), "2025-03-05");

  // Another path is read on its own.
  const QString Second = write_file("second.json", R"({"CheckedOn": "2024-01-01"})");
  // Had the cache ignored the path, this would return the first file's date, 2025-03-05.
  EXPECT_EQ(ProposalTemplateRepository(Second).checked_on(), "2024-01-01");
  EXPECT_TRUE(ProposalTemplateRepository(Second).list_templates().isEmpty());

  // A failed read leaves nothing behind: the file put in place afterwards is read.
  const ProposalTemplateRepository Later(path("later.json"));
  EXPECT_THROW(Later.list_categories(), TemplateCatalogueError);
  // The second failure is of another kind, a file that exists but doesn't parse. It must not be
  // remembered either, or the good file written next would go unseen.
  write_file("later.json", "{bad");
  EXPECT_THROW(Later.list_categories(), TemplateCatalogueError);
  write_file("later.json", FIXTURE);
  EXPECT_EQ(Later.list_categories().size(), 2);
}

// An absent key is not a fault where a default exists: lists come back empty and texts as empty
// strings. A key that is present with null is a fault, as the format tests show.
TEST_F(TemplateCatalogueTest, AbsentKeysTakeTheirDefaults) {
  const ProposalTemplateRepository Empty = reader("empty.json", "{}");
  EXPECT_EQ(Empty.checked_on(), "");
  EXPECT_TRUE(Empty.list_categories().isEmpty());
  EXPECT_TRUE(Empty.list_templates().isEmpty());
  EXPECT_TRUE(Empty.search().isEmpty());
  EXPECT_FALSE(Empty.get_by_id("T001"));

  const ProposalTemplateRepository Bare = reader(
      "bare.json", R"({"Templates": [{"Id": "A", "Number": 5, "Name": "N", "Category": "C", "Kind": "K",
                       "Sections": [{"Heading": "H"}]}]})");
  // value(0) yields a default template when the list is empty, so a failed read shows up in the
  // checks below instead of as an index out of range.
  const ProposalTemplate T = Bare.list_templates().value(0);
  EXPECT_EQ(T.Number, 5);
  for (const QString& Text : {T.Funder, T.Length, T.Tip, T.SourceUrl, T.Theme, T.Kicker}) EXPECT_EQ(Text, "");
  ASSERT_EQ(T.Sections.size(), 1);
  EXPECT_EQ(T.Sections[0].Number, "");
  EXPECT_EQ(T.Sections[0].Guidance, "");
  EXPECT_TRUE(T.Sections[0].Visuals.isEmpty());
}

TEST_F(TemplateCatalogueTest, NumberConversion) {
  struct Case {
    const char* Json;
    // No value means that the conversion must be refused with a format error.
    std::optional<int> Expected;
  };
  // JSON numbers are cut towards zero, so 7.9 gives 7 and -7.9 gives -7. Strings are stricter:
  // after trimming white space they must be a whole number with an optional sign, so "1.5" is
  // refused although a bare 7.9 is accepted. Values outside the range of int are refused, not
  // wrapped: 4294967296 is 2 to the power 32 and would wrap to 0.
  const Case Cases[] = {
      {"7", 7}, {"7.9", 7}, {"-7.9", -7}, {"0.4", 0}, {"\"12\"", 12}, {"\" -3 \"", -3}, {"\"+4\"", 4},
      {"\"\\t5\\u3000\"", 5}, {"\"\\u0661\\u0662\"", 12},  // Arabic-Indic digits
      {"null", std::nullopt}, {"[]", std::nullopt}, {"{}", std::nullopt}, {"true", std::nullopt},
      {"\"1.5\"", std::nullopt}, {"\"abc\"", std::nullopt}, {"\"\"", std::nullopt}, {"\"-\"", std::nullopt},
      {"\"1 2\"", std::nullopt}, {"1e300", std::nullopt}, {"4294967296", std::nullopt},
  };
  int Index = 0;
  for (const Case& C : Cases) {
    // Number is the last key, so the case's raw JSON can be spliced in just before the closing
    // brackets.
    const QByteArray Json = QByteArray(R"({"Templates": [{"Id": "A", "Name": "N", "Category": "C", "Kind": "K", "Number": )") +
                            C.Json + "}]}";
    // A new name for each case (n0.json, n1.json and so on) keeps the path cache from answering
    // with an earlier document.
    const ProposalTemplateRepository Repo = reader(QStringLiteral("n%1.json").arg(Index++), Json);
    if (C.Expected) {
      EXPECT_EQ(Repo.list_templates().value(0).Number, *C.Expected) << C.Json;
    } else {
      EXPECT_THROW(Repo.list_templates(), TemplateCatalogueFormatError) << C.Json;
    }
  }
}

// Shape is checked when an operation reads the part concerned, not when the file is parsed. Each
// case therefore pairs a document with one operation and says whether that operation meets the
// fault.
TEST_F(TemplateCatalogueTest, FormatFaultsFailOnlyTheOperationThatMeetsThem) {
  using Op = std::function<void(const ProposalTemplateRepository&)>;
  const Op Templates = [](const ProposalTemplateRepository& R) { R.list_templates(); };
  // The entry without Kind must fail here although its name doesn't contain "x": a search doesn't
  // pass over a malformed entry as a mere non-match.
  const Op Search = [](const ProposalTemplateRepository& R) { R.search("x"); };
  const Op Categories = [](const ProposalTemplateRepository& R) { R.list_categories(); };
  const Op Date = [](const ProposalTemplateRepository& R) { R.checked_on(); };
  // The inner function keeps the bare pointer, so the id must outlive it; the string literals
  // passed below do.
  const auto ById = [](const char* Id) { return Op([Id](const ProposalTemplateRepository& R) { R.get_by_id(Id); }); };
  const QByteArray Good = R"({"Id": "A", "Number": 1, "Name": "N", "Category": "C", "Kind": "K"})";
  // The declared return type makes the result a QByteArray that owns its bytes, whatever type the
  // + expression has.
  const auto WithTemplates = [](const QByteArray& Entries) -> QByteArray {
    return "{\"Templates\": [" + Entries + "]}";
  };
  struct Case {
    const char* What;
    QByteArray Json;
    Op Operation;
    bool IsFault;
  };
  // A lookup goes through the entries in order and stops at the match. With a good "A" followed by
  // an entry without an id, looking up "A" succeeds while the full list fails; looking up "B"
  // fails at an entry whose id is missing. The matching entry itself is read in full, so its null
  // Tip is a fault. Categories and templates are read independently, so a fault in one leaves the
  // other usable.
  const Case Cases[] = {
      {"top level a list: templates", "[]", Templates, true},
      {"top level a list: categories", "[]", Categories, true},
      {"top level a list: date", "[]", Date, true},
      {"top level a list: lookup", "[]", ById("A"), true},
      {"Templates not a list", R"({"Templates": {}})", Templates, true},
      {"Templates not a list: categories unaffected", R"({"Templates": {}})", Categories, false},
      {"entry not an object", WithTemplates("\"A\""), Templates, true},
      {"missing Id", WithTemplates(R"({"Number": 1, "Name": "N", "Category": "C", "Kind": "K"})"), ById("B"), true},
      {"missing Kind", WithTemplates(R"({"Id": "A", "Number": 1, "Name": "N", "Category": "C"})"), Search, true},
      {"missing Number", WithTemplates(R"({"Id": "A", "Name": "N", "Category": "C", "Kind": "K"})"), Templates, true},
      {"fault after the match is not reached", WithTemplates(Good + ", {\"Number\": 1}"), ById("A"), false},
      {"fault after the match: full list", WithTemplates(Good + ", {\"Number\": 1}"), Templates, true},
      {"fault in the matching entry",
       WithTemplates(R"({"Id": "A", "Number": 1, "Name": "N", "Category": "C", "Kind": "K", "Tip": null})"), ById("A"),
       true},
      {"optional text null",
       WithTemplates(R"({"Id": "A", "Number": 1, "Name": "N", "Category": "C", "Kind": "K", "Funder": null})"),
       Templates, true},
      {"text of another type", WithTemplates(R"({"Id": "A", "Number": 1, "Name": 5, "Category": "C", "Kind": "K"})"),
       Templates, true},
      {"Sections null",
       WithTemplates(R"({"Id": "A", "Number": 1, "Name": "N", "Category": "C", "Kind": "K", "Sections": null})"),
       Templates, true},
      {"section without heading",
       WithTemplates(
           R"({"Id": "A", "Number": 1, "Name": "N", "Category": "C", "Kind": "K", "Sections": [{"Guidance": "g"}]})"),
       Templates, true},
      {"visual not text",
       WithTemplates(
           R"({"Id": "A", "Number": 1, "Name": "N", "Category": "C", "Kind": "K", "Sections": [{"Heading": "H", "Visuals": [1]}]})"),
       Templates, true},
      {"category without label", R"({"Categories": [{"Key": "A"}]})", Categories, true},
      {"category fault leaves templates alone", R"({"Categories": [{"Key": "A"}]})", Templates, false},
      {"CheckedOn null", R"({"CheckedOn": null})", Date, true},
  };
  int Index = 0;
  for (const Case& C : Cases) {
    // As in the number test, each case needs its own path because a document that parsed stays
    // cached.
    const ProposalTemplateRepository Repo = reader(QStringLiteral("f%1.json").arg(Index++), C.Json);
    if (C.IsFault) {
      EXPECT_THROW(C.Operation(Repo), TemplateCatalogueFormatError) << C.What;
    } else {
      EXPECT_NO_THROW(C.Operation(Repo)) << C.What;
    }
  }
  // A document that parsed stays cached with its fault: the same error comes back.
  const ProposalTemplateRepository Repo = reader("kept.json", "[]");
  EXPECT_THROW(Repo.list_templates(), TemplateCatalogueFormatError);
  // With the file gone, a fresh read would raise the error for an unreadable file, so the format
  // error below can only come from the kept document.
  QFile::remove(path("kept.json"));
  EXPECT_THROW(Repo.list_templates(), TemplateCatalogueFormatError);
}

// The catalogue the program ships: shape and cross-references that its users rely on.
TEST(ShippedTemplateCatalogue, IsCompleteAndConsistent) {
  EXPECT_TRUE(proposal_template_repository::CATALOGUE_PATH().endsWith("/resources/templates/proposal_templates.json"));
  // Stops here if the file is missing, since the checks that follow would only repeat that one
  // cause.
  ASSERT_TRUE(QFileInfo::exists(proposal_template_repository::CATALOGUE_PATH()));
  const ProposalTemplateRepository Repo;

  QSet<QString> Keys;
  const QList<TemplateCategory> Categories = Repo.list_categories();
  for (const TemplateCategory& C : Categories) {
    EXPECT_FALSE(C.Label.isEmpty()) << C.Key.toStdString();
    // Must come before the insert; afterwards the key would always be found and a duplicate could
    // not be told.
    EXPECT_FALSE(Keys.contains(C.Key)) << C.Key.toStdString();
    Keys.insert(C.Key);
  }
  // The naming rule for category G further down would check nothing if this category were renamed.
  EXPECT_TRUE(Keys.contains("G"));

  const QSet<QString> Themes{"Classic", "Modern Blue", "Formal Tender"};
  const QSet<QString> Visuals{pt::VISUAL_COVER_ART, pt::VISUAL_BAND_ART,     pt::VISUAL_KPI,     pt::VISUAL_BAR,
                              pt::VISUAL_LINE,      pt::VISUAL_DONUT,        pt::VISUAL_GANTT,   pt::VISUAL_RESULTS_CHAIN,
                              pt::VISUAL_PROCESS,   pt::VISUAL_PICTOGRAM,    pt::VISUAL_RISK,    pt::VISUAL_PHOTO,
                              pt::VISUAL_FUNDING,   pt::VISUAL_MILESTONES};
  const QList<ProposalTemplate> All = Repo.list_templates();
  // Changing the number of shipped templates means changing this count as well.
  ASSERT_EQ(All.size(), 100);
  QSet<QString> Used;
  int FunderFormats = 0;
  for (qsizetype I = 0; I < All.size(); ++I) {
    const ProposalTemplate& T = All[I];
    const std::string Id = T.Id.toStdString();
    // Pads the position to three digits: index 0 gives T001 and index 99 gives T100. This also
    // makes the ids unique and fixes their order in the file.
    EXPECT_EQ(T.Id, QStringLiteral("T%1").arg(I + 1, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(T.Number, I + 1) << Id;
    EXPECT_FALSE(T.Name.isEmpty()) << Id;
    EXPECT_TRUE(Keys.contains(T.Category)) << Id;
    Used.insert(T.Category);
    EXPECT_TRUE(T.Kind == pt::TEMPLATE_KIND_FUNDER || T.Kind == pt::TEMPLATE_KIND_BEST_PRACTICE) << Id;
    EXPECT_TRUE(Themes.contains(T.Theme)) << Id;
    EXPECT_FALSE(T.Kicker.isEmpty()) << Id;
    // Templates in a funder's own format must name the funder and link to a source over https; the
    // others may leave both empty.
    if (T.IsFunderFormat()) {
      ++FunderFormats;
      EXPECT_FALSE(T.Funder.isEmpty()) << Id;
      EXPECT_TRUE(T.SourceUrl.startsWith("https://")) << Id;
    }
    if (T.Category == "G") {
      EXPECT_TRUE(T.Name.endsWith(" Proposal")) << Id;
    }
    EXPECT_GE(T.Sections.size(), 4) << Id;
    for (const TemplateSection& S : T.Sections) {
      EXPECT_FALSE(S.Heading.isEmpty()) << Id;
      EXPECT_FALSE(S.Guidance.isEmpty()) << Id << " " << S.Heading.toStdString();
      // A visual kind added to the catalogue has to be in the set above too, or this fails.
      for (const QString& V : S.Visuals) EXPECT_TRUE(Visuals.contains(V)) << Id << " " << V.toStdString();
    }
  }
  EXPECT_EQ(Used, Keys);  // no empty category in the filter
  // Compares two routes to the same number: the search's funder switch and the count made with
  // IsFunderFormat.
  EXPECT_EQ(Repo.search("", "", true).size(), FunderFormats);
  // Without this, a catalogue with no funder formats would pass the comparison above as 0 equals
  // 0.
  EXPECT_GT(FunderFormats, 0);
  ASSERT_TRUE(Repo.get_by_id("T020"));
  // Results keep catalogue order, so this pins the first match. With no match at all, value(0)
  // gives an empty string and the check fails without a crash.
  EXPECT_EQ(names(Repo.search("wash")).value(0), "WASH Proposal");
}

}  // namespace
}  // namespace qz
