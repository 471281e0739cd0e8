// The retry limits, the rewrite lines and the check of the whole written document.
#include <gtest/gtest.h>

#include "services/import/plan/fact_check.h"
#include "services/import/checks/output_check.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "services/rules/sentence_meaning.h"
#include "utils/json_text.h"

namespace qz {
namespace {

using namespace import_output_check;

// Reads the literal as UTF-8, so the cases can be written as plain strings.
QString qs(const char* S) { return QString::fromUtf8(S); }
// The problem texts are string views, while the lists compared here hold QString, so each one is
// converted before use.
QString p(QStringView Problem) { return Problem.toString(); }

TEST(RetryLimits, BudgetAndFeedbackLines) {
  // Six attempts are the first one and five retries, which is why an unused budget below has 5
  // left.
  EXPECT_EQ(MAX_ATTEMPTS, 6);
  EXPECT_EQ(MAX_RECHECK_ROUNDS, 5);
  // What is left is 5 less the number used and never goes below zero, so 9 used gives 0 and not
  // -4. A section missing from the map has used nothing and has all 5.
  for (const auto& [Used, Left] : std::vector<std::pair<int, int>>{{0, 5}, {2, 3}, {5, 0}, {9, 0}}) {
    BudgetMap Budget{{qs("s1"), Used}};
    EXPECT_EQ(retries_left(Budget, qs("s1")), Left);
    EXPECT_EQ(retries_left(Budget, qs("absent")), 5);
  }
  // A problem named twice gives one line, at the place where it first came up.
  EXPECT_EQ(feedback_lines({p(P_COPY), p(P_FOREIGN), p(P_COPY)}), (QStringList{p(P_COPY), p(P_FOREIGN)}));
  EXPECT_TRUE(feedback_lines({}).isEmpty());
}

TEST(RetryLimits, DocumentCheckRecord) {
  DocumentCheck Check;
  EXPECT_TRUE(Check.IsPassed());
  // A problem under the document's own key fails the check but belongs to no section, so the list
  // of sections to write again stays empty.
  Check.add(DOCUMENT_KEY.toString(), p(P_HEADING));
  EXPECT_FALSE(Check.IsPassed());
  EXPECT_TRUE(Check.failing_sections().isEmpty());
  // Sections are listed in the order they first failed, b before a, and adding the same problem to
  // b a second time changes nothing.
  Check.add(qs("b"), p(P_COPY));
  Check.add(qs("a"), p(P_FOREIGN));
  Check.add(qs("b"), p(P_COPY));
  EXPECT_EQ(Check.failing_sections(), (QStringList{qs("b"), qs("a")}));
  EXPECT_EQ(*find_lines(Check.Problems, qs("b")), QStringList{p(P_COPY)});
}

ImportPlan plan() {
  ImportPlan Plan;
  const auto Item = [](const char* Id, const char* Action, const char* Marker, std::optional<QString> OrgKey = {}) {
    PlanItem I;
    I.SourceId = qs(Id);
    I.Heading = qs(Id);
    I.Action = qs(Action);
    I.Marker = qs(Marker);
    I.OrgKey = OrgKey;
    return I;
  };
  // Each item differs in action, marker or organisation key, and the order matters: the
  // expectations are compared by position, with "limited" last at index 4.
  Plan.Items = {Item("ai", "FILL_AI", "EMPTY"), Item("cover", "KEEP", "FILLED", qs("cover letter")),
                Item("slotted", "FILL_TEMPLATE", "FILLED"), Item("kept", "KEEP", "FILLED"),
                Item("limited", "FILL_AI", "REVIEW")};
  return Plan;
}

TEST(Expectations, FromThePlanItsSlotsAndRequirements) {
  json_text::Json Words = json_text::Json::parse(R"({"limit": {"unit": "words", "max": 250}})");
  // The requirements are in another order than the plan, so they must be matched by id. A null
  // limit counts as none, and a maximum given as the text "300" is read as a number.
  const std::vector<std::pair<QString, RequirementJson>> Stored{
      {qs("limited"), Words}, {qs("kept"), json_text::Json::parse(R"({"limit": null})")},
      {qs("slotted"), json_text::Json::parse(R"({"limit": {"unit": "characters", "max": "300"}})")}};
  // The last argument names the sections that have slots to write in; it is what makes the
  // template-filled "slotted" expect text.
  const std::vector<SectionExpectation> E = expectations_from_plan(plan(), Stored, {qs("slotted")});
  ASSERT_EQ(E.size(), 5u);
  // (written, text expected, unit, max), in plan order.
  const std::vector<std::tuple<bool, bool, QString, int>> Expected{
      {true, false, QString(), 0}, {true, true, QString(), 0}, {true, true, qs("characters"), 300},
      {false, false, QString(), 0}, {true, true, qs("words"), 250}};
  for (size_t I = 0; I < E.size(); ++I) {
    EXPECT_EQ(std::make_tuple(E[I].IsWritten, E[I].IsExpectedText, E[I].LimitUnit, E[I].LimitMax), Expected[I]) << I;
    EXPECT_EQ(E[I].Kind, qs("paragraph"));
  }
  // The same limit given as a typed record instead of JSON must lead to the same expectation.
  import_template::Requirement Record;
  Record.LimitUnit = qs("words");
  Record.LimitMax = 250;
  const std::vector<SectionExpectation> FromRecord =
      expectations_from_plan(plan(), std::vector<std::pair<QString, import_template::Requirement>>{{qs("limited"), Record}});
  EXPECT_EQ(FromRecord[4].LimitUnit, qs("words"));
  EXPECT_EQ(FromRecord[4].LimitMax, 250);
}

// The two true values mark the section as written and as expected to hold text. Without a unit and
// maximum there is no limit to break.
SectionExpectation written(const char* Id, const char* Unit = "", int Max = 0) {
  SectionExpectation E{qs(Id), qs(Id), true, true, qs(Unit), Max};
  return E;
}

// The number after each word makes all words differ, and the one full stop makes the whole a
// single finished sentence. The same Word with a smaller Count gives the beginning of the longer
// text, which the duplicate cases rely on; another Word shares nothing with it.
QString words(int Count, const char* Word = "water") {
  QStringList W;
  for (int I = 0; I < Count; ++I) W << qs(Word) + QString::number(I);
  return W.join(u' ') + u'.';
}

struct DocumentCase {
  const char* Name;
  SectionLines Sections;
  std::vector<SectionExpectation> Expectations;
  QStringList HeadingOrder;
  SectionLines Problems;
};

TEST(DocumentCheckTest, NamesEachSectionsProblems) {
  const QString Para = qs("We dig wells in every village each year.");
  const QString Other = qs("Our mechanics repair every hand pump within two days.");
  // An empty unit counts words, so 101 against 100 fails. The characters case has 10 letters and
  // stops against a limit of 11 and still fails, so a paragraph break counts for at least two. In
  // the last case all 20 words of a are found in b, though they are a tenth of b; just a is
  // reported, as b is not a section being written.
  const std::vector<DocumentCase> Cases{
      {"nothing expected passes", {}, {}, {}, {}},
      {"a heading twice, or missing, fails the document", {{qs("a"), {Para}}}, {written("a"), written("b")},
       {qs("a"), qs("x"), qs("b"), qs("a")}, {{DOCUMENT_KEY.toString(), {p(P_HEADING)}}, {qs("b"), {p(P_MISSING)}}}},
      {"blank paragraphs are no text", {{qs("a"), {qs(" "), qs("")}}}, {written("a")}, {qs("a")},
       {{qs("a"), {p(P_MISSING)}}}},
      {"a short line is judged as a line",
       {{qs("a"), {qs("Seven words here without a stop"), Para}}}, {written("a")}, {qs("a")}, {}},
      {"an unfinished paragraph", {{qs("a"), {qs("We dig wells in every village of the district each")}}},
       {written("a")}, {qs("a")}, {{qs("a"), {p(P_UNFINISHED)}}}},
      {"the donor's limit: equal passes, one more fails",
       {{qs("a"), {words(100)}}, {qs("b"), {words(101, "pump")}}, {qs("c"), {qs("A b. C d. E f. G h.")}},
        {qs("d"), {words(300, "tap")}}},
       {written("a", "words", 100), written("b", "", 100), written("c", "sentences", 3), written("d", "pages", 1)},
       {qs("a"), qs("b"), qs("c"), qs("d")}, {{qs("b"), {p(P_OVER_LIMIT)}}, {qs("c"), {p(P_OVER_LIMIT)}}}},
      {"characters count the paragraph break", {{qs("a"), {qs("Abcd."), qs("Efgh.")}}},
       {written("a", "characters", 11)}, {qs("a")}, {{qs("a"), {p(P_OVER_LIMIT)}}}},
      {"only the later section repeats an earlier sentence", {{qs("a"), {Para}}, {qs("b"), {Other + u' ' + Para}}},
       {written("a"), written("b")}, {qs("a"), qs("b")}, {{qs("b"), {p(P_REPEATS_EARLIER)}}}},
      {"two equal sections both repeat each other", {{qs("a"), {words(20)}}, {qs("b"), {words(20)}}},
       {written("a"), written("b")}, {qs("a"), qs("b")},
       {{qs("a"), {p(P_DUPLICATE)}}, {qs("b"), {p(P_REPEATS_EARLIER), p(P_DUPLICATE)}}}},
      {"a short section inside a long one", {{qs("a"), {words(20)}}, {qs("b"), {words(200)}}},
       {written("a"), SectionExpectation{qs("b"), qs("b")}}, {qs("a"), qs("b")}, {{qs("a"), {p(P_DUPLICATE)}}}},
  };
  for (const DocumentCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // No inputs are passed, so there are no foreign names, source hashes or deadline, and only the
    // structure, the limits and the repeats are judged.
    const DocumentCheck Check = check_written_document(Case.Sections, Case.Expectations, Case.HeadingOrder);
    EXPECT_EQ(Check.Problems, Case.Problems);
    EXPECT_FALSE(Check.IsTimedOut);
  }
}

TEST(DocumentCheckTest, SourceNamesCopiesTheNameAndTheDeadline) {
  const QString Copied = qs("the pumps in the old villages were repaired by the women of the group.");
  DocumentInputs Inputs;
  Inputs.ForeignNames = {qs("Bright Path")};
  // The hashes cover runs of words from the source. Section b puts its own words in front of the
  // copied ones, so the copy has to be found within a sentence that is not equal to the source's.
  Inputs.SourceHashes = import_fact_check::shingle_hashes(Copied);
  Inputs.OrgName = qs("Asha Trust");
  Inputs.Meaning = MeaningCheckerFactory::create();
  // Each section breaks exactly one rule: a uses the foreign name, b copies the source and c names
  // the organisation twice.
  const SectionLines Sections{{qs("a"), {qs("Bright Path dug wells in every village of the district.")}},
                              {qs("b"), {qs("We saw that ") + Copied}},
                              {qs("c"), {qs("Asha Trust digs wells. The Asha Trust team trains mechanics.")}}};
  const std::vector<SectionExpectation> All{written("a"), written("b"), written("c")};
  const QStringList Order{qs("a"), qs("b"), qs("c")};
  const DocumentCheck Check = check_written_document(Sections, All, Order, Inputs);
  EXPECT_EQ(Check.Problems, (SectionLines{{qs("a"), {p(P_FOREIGN)}}, {qs("b"), {p(P_COPY)}}, {qs("c"), {p(P_NAME_REPEATED)}}}));

  // The organisation's own facts holding the name make it no foreign name.
  const AllowedFacts Own = import_fact_check::build_allowed_facts({qs("We work with Bright Path")}, QDate(2026, 1, 1));
  // Inputs keeps a pointer, so Own has to live as long as Inputs is used. With the name allowed,
  // section a passes and two problems remain.
  Inputs.Allowed = &Own;
  EXPECT_EQ(check_written_document(Sections, All, Order, Inputs).Problems.size(), 2u);

  // A deadline already passed: the headings are still checked, no section is.
  Inputs.Deadline = monotonic_s() - 1.0;
  // The headings are out of order here, and that is the one problem found: the sections' own
  // faults seen above are not reported once time is up.
  const DocumentCheck Late = check_written_document(Sections, All, {qs("b"), qs("a"), qs("c")}, Inputs);
  EXPECT_TRUE(Late.IsTimedOut);
  EXPECT_EQ(Late.Problems, (SectionLines{{DOCUMENT_KEY.toString(), {p(P_HEADING)}}}));
  // With the headings in order nothing is reported, although the sections were not looked at. A
  // pass therefore has to be read together with IsTimedOut.
  EXPECT_TRUE(check_written_document(Sections, All, Order, {.Deadline = monotonic_s() - 1.0}).IsPassed());
}

}  // namespace
}  // namespace qz
