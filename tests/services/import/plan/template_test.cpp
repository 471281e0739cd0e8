// Reading a donor's template and classifying an import: roles, limits, requirements, the
// template plan and the completion of a headings-only outline.
#include <gtest/gtest.h>

#include "services/import/plan/plan.h"
#include "services/import/plan/template.h"
#include "services/document/proposal_sections.h"
#include "services/import/readers/proposal_import.h"
#include "support/text_documents.h"

namespace qz {
namespace {

using namespace import_template;

// With the default of -1 the words are counted from the text. An explicit count lets a test claim
// a long body without writing it, such as 1234 words for "w".
BodyItem para(const QString& Text, int Words = -1) {
  BodyItem Item;
  Item.Kind = QStringLiteral("paragraph");
  Item.Text = Text;
  Item.Words = Words < 0 ? int(Text.split(u' ', Qt::SkipEmptyParts).size()) : Words;
  return Item;
}

// Sets the role directly, so the tests for requirements and plans do not depend on
// label_block_roles.
BodyItem with_role(BodyItem Item, const char* Role) {
  Item.TemplateRole = QString::fromLatin1(Role);
  return Item;
}

OutlineNode node(const QString& Id, const QString& Heading, std::vector<BodyItem> Body = {}) {
  OutlineNode Node;
  Node.Id = Id;
  Node.Heading = Heading;
  Node.Normalized = Heading.toLower();
  Node.Level = 1;
  Node.Body = std::move(Body);
  return Node;
}

SourceOutline outline_of(std::vector<OutlineNode> Sections) {
  SourceOutline Outline;
  Outline.Sections = std::move(Sections);
  return Outline;
}

TEST(TemplateLimits, ReadsEachFormIncludingCommaGroupsAndNotExceeding) {
  // An empty unit with 0 means no limit was read. A bare "500 words" is no limit, but "(250
  // words)" is one; the brackets do this for words and not for lines. Grouped digits are joined,
  // so "(12,500 words)" gives 12500, and "chars" is reported as "characters".
  struct Case {
    const char* Text;
    const char* Unit;
    int Max;
  } Cases[] = {
      {"Describe the project (max. 2 pages)", "pages", 2},
      {"(250 words)", "words", 250},
      {"500 words maximum", "words", 500},
      {"500 words", "", 0},
      {"within 10 lines", "lines", 10},
      {"(10 lines)", "", 0},
      {"10 lines max", "", 0},
      {"NOT MORE THAN 300 WORDS", "words", 300},
      {"max 800 chars", "characters", 800},
      {"not to exceed 300 words", "words", 300},
      {"not exceeding than 300 words", "words", 300},
      // A donor's limit must be enforced whether or not "than" follows, and with grouped digits.
      {"not exceeding 300 words", "words", 300},
      {"Up to 2,000 characters", "characters", 2000},
      {"within 1,500 characters", "characters", 1500},
      {"(12,500 words)", "words", 12500},
      {"up to \u0663\u0660\u0660 words", "words", 300},
  };
  for (const Case& C : Cases) {
    // UTF-8 is needed for the last case, whose digits are not ASCII and must still read as 300.
    const auto [Unit, Max] = parse_limit(QString::fromUtf8(C.Text));
    EXPECT_EQ(Unit, QString::fromLatin1(C.Unit)) << C.Text;
    EXPECT_EQ(Max, C.Max) << C.Text;
  }
  EXPECT_EQ(LIMIT_PATTERN().globalMatch(QStringLiteral("Summary: no more than 200 words; max 2 pages")).hasNext(), true);
}

TEST(TemplateRoles, TextTestsAndRoles) {
  EXPECT_TRUE(is_placeholder_text(QStringLiteral("[Insert organisation name]")));
  EXPECT_TRUE(is_placeholder_text(QStringLiteral("Organisation: [insert name]")));
  // A bracketed prompt after ten words of ordinary text does not turn the whole line into a
  // placeholder, while one after a short label does.
  EXPECT_FALSE(is_placeholder_text(QStringLiteral("a b c d e f g h i j [insert text]")));
  // The row of dots starts to count at six; five may still be punctuation.
  EXPECT_FALSE(is_placeholder_text(QStringLiteral(".....")));
  EXPECT_TRUE(is_placeholder_text(QStringLiteral("......")));
  EXPECT_TRUE(is_placeholder_text(QStringLiteral("[Address]")));
  EXPECT_TRUE(is_label_field(QStringLiteral("Total budget (in USD): [amount]")));
  // A label field needs its value left open. Here the value is already given, and the numbered
  // line below is not taken as a field either.
  EXPECT_FALSE(is_label_field(QStringLiteral("Name: John")));
  EXPECT_FALSE(is_label_field(QStringLiteral("1. Project title:")));

  // Grey text marks guidance, and both ends of the range count: 6E and C8 are in, 6D and C9 are
  // out. The three channels must agree, so 8080A0 is not grey. Italics work only when there is
  // some text.
  struct Case {
    const char* Style;
    bool Italic;
    const char* Text;
    bool Guidance;
  } Cases[] = {
      {"", true, "anything", true},          {"", true, "", false},
      {"", false, "Please describe your approach", true}, {"", false, "Maximum 300 words", true},
      {"color:#808080;", false, "x", true},  {"color:#6E6E6E;", false, "x", true},
      {"color:#C8C8C8;", false, "x", true},  {"color:#6D6D6D;", false, "x", false},
      {"color:#C9C9C9;", false, "x", false}, {"color:#8080A0;", false, "x", false},
      {"font-size:11pt;", false, "x", false},
  };
  for (const Case& C : Cases) {
    BodyItem Item = para(QString::fromLatin1(C.Text));
    Item.Style = QString::fromLatin1(C.Style);
    Item.IsItalic = C.Italic;
    EXPECT_EQ(is_guidance(Item, text(Item)), C.Guidance) << C.Style << " " << C.Text;
  }

  BodyItem EmptyGrid;
  EmptyGrid.Kind = QStringLiteral("table");
  EmptyGrid.Shell = TableShell{};
  // Only the IsEmptyGrid flag separates a table to fill in from one that already holds an answer;
  // the copy below clears it and becomes an ANSWER.
  EmptyGrid.Shell->IsEmptyGrid = true;
  BodyItem FullTable = EmptyGrid;
  FullTable.Shell->IsEmptyGrid = false;
  BodyItem Picture;
  Picture.Kind = QStringLiteral("image");
  // An image has no role, so labelling must clear an old value and not leave it standing.
  Picture.TemplateRole = QStringLiteral("stale");
  BodyItem Field = para(QString());
  // The flag decides here, because the text is empty: a form field becomes a PLACEHOLDER, while
  // the plain empty paragraph at the end of the list becomes an ANSWER.
  Field.IsFormField = true;
  BodyItem Cover = para(QStringLiteral("Applicant: ____"));
  Cover.Kind = QStringLiteral("cover-heading");
  SourceOutline Outline = outline_of({node(QStringLiteral("s1"), QStringLiteral("Q"),
                                           {EmptyGrid, FullTable, Picture, para(QStringLiteral("Name: ____")),
                                            para(QStringLiteral("[insert name]")), Field,
                                            para(QStringLiteral("Please describe your approach (max 300 words)")),
                                            para(QStringLiteral("We run clinics.")), para(QString())})});
  Outline.Cover = node(QStringLiteral("s0"), QString(), {Cover});
  // Roles are written into the outline in place. The cover is stored apart from the sections and
  // has to be labelled as well.
  label_block_roles(Outline);
  QStringList Roles;
  for (const BodyItem& Item : Outline.Sections[0].Body) Roles << Item.TemplateRole;
  // The roles follow the order of the body. "Name: ____" shows that a label with a blank is a
  // LABEL-FIELD and not a PLACEHOLDER.
  EXPECT_EQ(Roles, (QStringList{"EMPTY TABLE", "ANSWER", "", "LABEL-FIELD", "PLACEHOLDER", "PLACEHOLDER", "GUIDANCE",
                                "ANSWER", "ANSWER"}));
  EXPECT_EQ(Outline.Cover->Body[0].TemplateRole, QStringLiteral("LABEL-FIELD"));

  BodyItem List;
  List.ListItems = QStringList{"first", "second"};
  EXPECT_EQ(text(List), QStringLiteral("first second"));
  // A text that is set wins even when it is empty. The list items are joined only while no text
  // has been set.
  List.Text = QString();
  EXPECT_EQ(text(List), QString());
}

TEST(TemplateRequirements, MustCoverPoints) {
  // One point is not a list, so "Describe (a) the need." gives nothing. Between lettered marks the
  // text is kept whole, hence "activities and". A listing in prose is split at commas and at a
  // lower-case "and", so "Outputs And Outcomes" stays one point, and a limit phrase ends the list,
  // which leaves "budget in".
  struct Case {
    const char* Text;
    QStringList Points;
  } Cases[] = {
      {"Please address: (a) relevance; (b) feasibility; (c) sustainability.", {"relevance", "feasibility", "sustainability"}},
      {"i. budget ii. staff", {"budget", "staff"}},
      {"(a) objectives, (b) activities and (c) budget.", {"objectives", "activities and", "budget"}},
      {"Describe (a) the need.", {}},
      {"Your answer should include: objectives, activities and expected results. Maximum 300 words.",
       {"objectives", "activities", "expected results"}},
      {"Applicants should describe the approach, risks and budget in not more than 300 words.",
       {"the approach", "risks", "budget in"}},
      {"must cover: Objectives, Outputs And Outcomes", {"Objectives", "Outputs And Outcomes"}},
      {"should include objectives", {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(parse_must_cover(QString::fromLatin1(C.Text)), C.Points) << C.Text;
}

TEST(TemplateRequirements, FormatMandatoryAndJson) {
  const OutlineNode Plain = node(QStringLiteral("s1"), QStringLiteral("Q"));
  struct Case {
    // The wording must ask for the format: merely mentioning bullets or an attachment leaves the
    // question as narrative.
    const char* Text;
    const char* Format;
  } Formats[] = {{"List the documents you will upload", "bullets"}, {"Please use bullets", "narrative"},
                 {"Yes / No", "yes/no"},       {"Attach your registration certificate", "attachment"},
                 {"see attached", "narrative"}, {"attachment", "narrative"}};
  for (const Case& C : Formats) EXPECT_EQ(format_from(QString::fromLatin1(C.Text), Plain), QString::fromLatin1(C.Format));
  BodyItem Grid;
  Grid.Kind = QStringLiteral("table");
  Grid.TemplateRole = QString::fromLatin1(ROLE_EMPTY_TABLE);
  // An empty table in the body outranks the wording, so "Yes / No" gives "table" here.
  EXPECT_EQ(format_from(QStringLiteral("Yes / No"), node(QStringLiteral("s2"), QStringLiteral("Q"), {Grid})),
            QStringLiteral("table"));

  struct Mark {
    const char* Text;
    bool Mandatory;
  } Marks[] = {{"Project title*", true}, {"Budget (*)", true}, {"Required documents", true},
               // A negated mark does not make the question mandatory.
               {"Co-funding letter (not required)", false}, {"Non-mandatory annex", false},
               {"Budget", false}};
  for (const Mark& M : Marks)
    EXPECT_EQ(MANDATORY_PATTERN().match(QString::fromLatin1(M.Text)).hasMatch(), M.Mandatory) << M.Text;

  // An empty object must read as a default requirement, because every field is optional in the
  // stored form.
  const Requirement Empty = Requirement::from_json(json_text::Json::object());
  EXPECT_EQ(Empty, Requirement{});
  EXPECT_EQ(Empty.limit_text(), QString());
  // A limit may be stored as text or as a fraction: "300" gives 300, and 300.9 is cut to 300. Text
  // that is no number throws instead of passing as "no limit".
  EXPECT_EQ(Requirement::from_json(json_text::Json::parse(R"({"limit":{"max":"300"}})")).LimitMax, 300);
  EXPECT_EQ(Requirement::from_json(json_text::Json::parse(R"({"limit":{"unit":"words","max":300.9}})")).limit_text(),
            QStringLiteral("300 words"));
  EXPECT_THROW(Requirement::from_json(json_text::Json::parse(R"({"limit":{"max":"many"}})")), std::invalid_argument);
  // The values are given by position, so a field added or moved in Requirement shifts this list.
  Requirement Full{QStringLiteral("s3"), QStringLiteral("Q?"), QStringLiteral("g"), {"a", "b"}, QStringLiteral("pages"),
                   2, QStringLiteral("table"), true, {"[x]"}, true};
  // The exact text fixes both the key order and the nesting of unit and maximum under "limit".
  EXPECT_EQ(json_text::dumps(Full.to_json(), json_text::Layout::compact_tight()),
            R"({"source_id":"s3","question":"Q?","guidance":"g","must_cover":["a","b"],"limit":{"unit":"pages","max":2},)"
            R"("format":"table","is_mandatory":true,"placeholders":["[x]"],"answer_present":true})");
  EXPECT_EQ(Requirement::from_json(Full.to_json()), Full);
}

TEST(TemplateRequirements, ExtractPerNode) {
  // This guidance limit competes with the one in the heading. The heading's 300 words must win
  // over the 150 here.
  BodyItem Guide = with_role(para(QStringLiteral("in not more than 150 words")), ROLE_GUIDANCE);
  BodyItem GuideList = with_role(BodyItem{}, ROLE_GUIDANCE);
  // The final ";" and "." are stripped from the points. The third entry has 15 words, over the
  // limit of twelve for a point, so it is left out of MustCover but stays in Guidance.
  GuideList.ListItems = QStringList{"Objectives;", "Activities.", "a very long point of more than twelve words that is dropped here now ok"};
  OutlineNode Summary = node(QStringLiteral("s1"), QStringLiteral("Summary (max 300 words)"),
                             {Guide, GuideList, with_role(para(QStringLiteral("[insert]")), ROLE_PLACEHOLDER),
                              with_role(para(QStringLiteral("one two three four five six seven")), ROLE_ANSWER)});
  OutlineNode Child = node(QStringLiteral("s2"), QStringLiteral("Budget *"),
                           {with_role(para(QStringLiteral("one two three four five six seven eight")), ROLE_ANSWER)});
  // Nested nodes get their own requirement, listed after the parent's. The child has to be added
  // before outline_of receives the copy of Summary.
  Summary.Children.push_back(Child);
  const Requirements All = extract_section_requirements(outline_of({Summary}));
  ASSERT_EQ(All.size(), 2u);
  const Requirement& First = All[0].second;
  EXPECT_EQ(First.LimitMax, 300);
  EXPECT_EQ(First.Guidance, QStringLiteral("in not more than 150 words Objectives; Activities. a very long point of "
                                           "more than twelve words that is dropped here now ok"));
  EXPECT_EQ(First.MustCover, (QStringList{"Objectives", "Activities"}));
  EXPECT_EQ(First.Placeholders, QStringList{"[insert]"});
  // Seven words of answer text are too few to count as an existing answer; the child's eight are
  // enough.
  EXPECT_FALSE(First.HasAnswer);
  EXPECT_FALSE(First.IsMandatory);
  EXPECT_TRUE(All[1].second.HasAnswer);
  // The star in "Budget *" makes the child mandatory, and the parent does not inherit the mark.
  EXPECT_TRUE(All[1].second.IsMandatory);
}

TEST(TemplateClassify, DecisionRows) {
  // Builds N headings. Words gives the claimed body length by position, and a zero or a missing
  // entry leaves that section without a body.
  const auto heads = [](int N, std::vector<int> Words = {}) {
    std::vector<OutlineNode> Nodes;
    for (int I = 0; I < N; ++I) {
      std::vector<BodyItem> Body;
      if (I < int(Words.size()) && Words[I] > 0) Body.push_back(para(QStringLiteral("x"), Words[I]));
      Nodes.push_back(node(QStringLiteral("s%1").arg(I + 1), QStringLiteral("Heading %1").arg(I + 1), Body));
    }
    return outline_of(Nodes);
  };
  Classification C = classify_import_document(heads(3));
  EXPECT_EQ(C.Kind, QStringLiteral("outline"));
  EXPECT_EQ(C.Confidence, 0.9);
  EXPECT_EQ(C.Description, QStringLiteral("looks like an outline: 3 headings, almost no text"));
  // The median is still 0, but one section with 25 words of text lowers the confidence from 0.9 to
  // 0.75.
  EXPECT_EQ(classify_import_document(heads(3, {0, 0, 25})).Confidence, 0.75);
  // Two headings are too few for an outline even without any text, so the result falls back to a
  // proposal.
  C = classify_import_document(heads(2));
  EXPECT_EQ(C.Kind, QStringLiteral("proposal"));
  EXPECT_EQ(C.Confidence, 0.6);
  C = classify_import_document(heads(4, {0, 3, 6, 50}));
  // With an even count the median lies between the two middle values: 3 and 6 give 4.5, reported
  // as the whole number 4. The single section of 50 words therefore does not stop the outline
  // reading.
  EXPECT_EQ(C.signal(QStringLiteral("median_body_words")), 4);
  EXPECT_EQ(C.Kind, QStringLiteral("outline"));

  SourceOutline Label = heads(3);
  // A single line ending in a colon is enough to lose the outline reading that three bare headings
  // would get.
  Label.Sections[0].Body.push_back(para(QStringLiteral("Name:")));
  C = classify_import_document(Label);
  EXPECT_EQ(std::make_pair(C.Kind, C.Confidence), std::make_pair(QStringLiteral("proposal"), 0.6));
  // Only the text changes and the word count stays 1, so the lower confidence comes from the blank
  // alone. At 0.45 the result no longer counts as confident, and the description says so.
  Label.Sections[0].Body[0].Text = QStringLiteral("Name: ____");
  C = classify_import_document(Label);
  EXPECT_EQ(std::make_pair(C.Kind, C.Confidence), std::make_pair(QStringLiteral("proposal"), 0.45));
  EXPECT_FALSE(C.IsConfident());
  EXPECT_EQ(C.Description, QStringLiteral("closest match \u2014 few clear signals either way"));

  std::vector<proposal_import::FormField> Fields(4);
  // A signature is not a field to fill in, so four fields are described as three blank ones.
  Fields[3].Kind = QStringLiteral("signature");
  C = classify_import_document(SourceOutline{}, Fields);
  EXPECT_EQ(C.Kind, QStringLiteral("template"));
  EXPECT_DOUBLE_EQ(C.Confidence, 0.8);
  EXPECT_EQ(C.Description, QStringLiteral("looks like one: 3 blank fields"));
  QStringList Keys;
  for (const auto& [Key, Value] : C.Signals) Keys << Key;
  // The signals are an ordered list and not a lookup table, so their order is checked too.
  EXPECT_EQ(Keys, (QStringList{"form_fields", "placeholders", "label_fields", "instructions", "limits", "guidance_styled",
                               "question_headings", "headings", "empty_tables", "tables", "median_body_words"}));

  // The claimed count drives the total, which is printed with a thousands separator as 1,234.
  C = classify_import_document(outline_of({node(QStringLiteral("s1"), QString(), {para(QStringLiteral("w"), 1234)})}));
  EXPECT_EQ(C.Description, QStringLiteral("looks like a completed proposal: 1,234 words of text"));
  EXPECT_EQ(C.Confidence, 0.85);
  // A document without any content is still classified and falls to a proposal of 0 words, so
  // callers always get a kind.
  C = classify_import_document(SourceOutline{});
  EXPECT_EQ(C.Description, QStringLiteral("looks like a completed proposal: 0 words of text"));

  // Three question headings with a short italic line each are still an outline.
  SourceOutline Questions = outline_of({});
  // Each heading qualifies in another way: a question word, an instruction after a section number,
  // and a question mark. "Expected results" has none of these.
  for (const char* H : {"What are the expected results", "2.1 Describe the approach", "Results?"}) {
    BodyItem Line = para(QStringLiteral("short line here"));
    Line.IsItalic = true;
    Questions.Sections.push_back(node(QString::fromLatin1(H), QString::fromLatin1(H), {Line}));
  }
  C = classify_import_document(Questions);
  EXPECT_EQ(C.Kind, QStringLiteral("outline"));
  EXPECT_EQ(C.signal(QStringLiteral("question_headings")), 3);
  EXPECT_FALSE(QUESTION_HEADING_PATTERN().match(QStringLiteral("Expected results")).hasMatch());
}

TEST(TemplateClassify, TemplateScoreAndDescription) {
  SourceOutline Outline = outline_of({});
  for (int I = 0; I < 12; ++I) Outline.Sections.push_back(node(QStringLiteral("s%1").arg(I), QStringLiteral("Part %1").arg(I)));
  // Five of twelve sections hold two words each and seven hold none, so the median is 0. These
  // five placeholders are also the "5 blank fields" of the description.
  for (int I = 0; I < 5; ++I) Outline.Sections[I].Body.push_back(para(QStringLiteral("[insert text]")));
  // The limit stands in a heading, which shows that headings are searched for limits as well as
  // bodies.
  Outline.Sections[0].Heading = QStringLiteral("Summary (max. 200 words)");
  Classification C = classify_import_document(Outline);
  // 4 placeholders x2 capped at 8, one limit x2, one for the short median.
  EXPECT_EQ(C.Kind, QStringLiteral("template"));
  // 8 + 2 + 1 gives a score of 11, and 11 / 40 adds 0.275 to the base of 0.55, so 0.825 in all.
  EXPECT_DOUBLE_EQ(C.Confidence, 0.55 + 11 / 40.0);
  EXPECT_EQ(C.Description, QStringLiteral("looks like one: 12 questions, 1 word limits, 5 blank fields"));
  // Three form fields on top of the same outline raise the confidence from 0.825 to 0.95.
  EXPECT_DOUBLE_EQ(classify_import_document(Outline, std::vector<proposal_import::FormField>(3)).Confidence, 0.95);
}

std::vector<proposal_import::Block> lines(const QStringList& Texts) {
  std::vector<proposal_import::Block> Blocks;
  for (const QString& T : Texts) {
    proposal_import::Block B;
    // The text "<table>" is a token of this helper: it produces a table block with no text, so a
    // test can write mixed content as plain strings.
    B.Kind = T == u"<table>" ? QStringLiteral("table") : QStringLiteral("paragraph");
    B.PlainText = T == u"<table>" ? QString() : T;
    Blocks.push_back(B);
  }
  return Blocks;
}

TEST(TemplateClassify, ShortLinePromotion) {
  // Tables and empty lines neither block the promotion nor change themselves. The depth of the
  // number sets the level: "2 Objectives" gets 1 and "2.1 Specific objectives" gets 2.
  auto Blocks = lines({"1 Background", "<table>", "2 Objectives", "", "2.1 Specific objectives", "3 Budget"});
  ASSERT_TRUE(promote_short_lines_to_headings(Blocks));
  std::vector<std::pair<QString, int>> Got;
  for (const auto& B : Blocks) Got.emplace_back(B.Kind, B.Level);
  EXPECT_EQ(Got, (std::vector<std::pair<QString, int>>{{"heading", 1}, {"table", 0}, {"heading", 1}, {"paragraph", 0},
                                                        {"heading", 2}, {"heading", 1}}));
  auto Kept = lines({"Aims", "Plan", "Budget"});
  Kept[0].Kind = QStringLiteral("heading");
  Kept[0].Level = 2;
  ASSERT_TRUE(promote_short_lines_to_headings(Kept));
  // A block that is already a heading keeps its level; the unnumbered lines around it become level
  // 1.
  EXPECT_EQ(Kept[0].Level, 2);
  EXPECT_EQ(Kept[1].Level, 1);

  // One line that does not look like a heading refuses the whole document: a final full stop, or
  // eleven words. Two lines are too few to judge by.
  const QStringList Refused[] = {
      {"1 Background", "2 Objectives.", "3 Budget"},
      {"1 Background", "one two three four five six seven eight nine ten eleven", "3 Budget"},
      {"Aims", "Plan"},
  };
  for (const QStringList& Texts : Refused) {
    auto Same = lines(Texts);
    EXPECT_FALSE(promote_short_lines_to_headings(Same));
    // A refusal must leave the blocks untouched, since the caller goes on with the same list.
    EXPECT_EQ(Same[0].Kind, QStringLiteral("paragraph"));
  }
  QStringList Many;
  // Each line alone would pass as a heading, so it is the number of 41 that causes the refusal.
  for (int I = 0; I < 41; ++I) Many << QStringLiteral("Line");
  auto TooMany = lines(Many);
  EXPECT_FALSE(promote_short_lines_to_headings(TooMany));
}

TEST(TemplatePlan, DecisionTableRowByRow) {
  using namespace import_plan;
  // Every item starts with the same marker, reason and note, so a value that still reads
  // "PARTIAL", "built" or "first" shows that no rule touched it.
  const auto item = [](const QString& Id, const char* Action = ACTION_FILL_AI) {
    PlanItem Item;
    Item.SourceId = Id;
    Item.Action = QString::fromLatin1(Action);
    Item.Marker = QStringLiteral("PARTIAL");
    Item.Reason = QStringLiteral("built");
    Item.Notes = QStringList{"first"};
    return Item;
  };
  BodyItem Picture;
  Picture.Kind = QStringLiteral("image");
  const BodyItem LabelField = with_role(para(QStringLiteral("Name:")), ROLE_LABEL_FIELD);
  // Two items lack a partner on purpose: s8 has a node but no requirement, and s9 has a
  // requirement but no node.
  SourceOutline Outline = outline_of({
      node("s1", "Answered"), node("s2", "Form", {LabelField, Picture}), node("s3", "Form with guidance", {LabelField}),
      node("s4", "Placeholders only", {with_role(para("[x]"), ROLE_PLACEHOLDER)}), node("s5", "Attach", {LabelField}),
      node("s6", "Mandatory"), node("s7", "Limits"), node("s8", "No requirement"), node("s10", "Mandatory, written"),
  });
  Requirements All;
  // Adds a default requirement changed by Edit. Edit is a generic parameter, so each call can pass
  // its own lambda.
  const auto req = [&All](const QString& Id, auto Edit) {
    Requirement R;
    R.SourceId = Id;
    Edit(R);
    All.emplace_back(Id, R);
  };
  // Every competing condition is set here, to show that an existing answer comes first. It also
  // suppresses the limit note.
  req("s1", [](Requirement& R) { R.HasAnswer = true, R.LimitMax = 5, R.Format = "attachment", R.IsMandatory = true; });
  // The section holds only a form field and a picture, so filling the form wins over the
  // attachment format.
  req("s2", [](Requirement& R) { R.Format = "attachment"; });
  // Guidance beside the field means there is a question to answer, so the form rule does not apply
  // and the built decision stays.
  req("s3", [](Requirement& R) { R.Guidance = "Say who"; });
  req("s4", [](Requirement&) {});
  // The guidance rules out the form rule, and so the attachment rule can apply. Its limit of 3
  // adds no note.
  req("s5", [](Requirement& R) { R.Guidance = "g", R.Format = "attachment", R.LimitMax = 3; });
  // The mandatory warning needs an item that would stay EMPTY. s10 is mandatory as well but is
  // being written, so it keeps its reason.
  req("s6", [](Requirement& R) { R.IsMandatory = true; });
  // Limit and points are appended as notes after the existing one, in that order, without changing
  // action, marker or reason.
  req("s7", [](Requirement& R) { R.LimitMax = 250, R.LimitUnit = "words", R.MustCover = {"Objectives", "Activities"}; });
  req("s9", [](Requirement&) {});
  req("s10", [](Requirement& R) { R.IsMandatory = true; });
  ImportPlan Plan;
  Plan.Items = {item("s1"), item("s2"), item("s3"), item("s4"), item("s5"), item("s6", ACTION_EMPTY),
                item("s7"), item("s8"), item("s9"), item("s10")};
  // The copy has to be taken first, because apply_template_plan edits the items in place.
  const std::vector<PlanItem> Before = Plan.Items;
  apply_template_plan(Plan, Outline, All);
  struct Row {
    const char* Action;
    const char* Marker;
    const char* Reason;
    QStringList Notes;
  } Rows[] = {
      {"KEEP", "FILLED", "Your existing answer is kept \u2014 polish it if you like", {"first"}},
      {"FILL_TEMPLATE", "FILLED", "Form fields filled from your Profile", {"first"}},
      {"FILL_AI", "PARTIAL", "built", {"first"}},
      {"FILL_AI", "PARTIAL", "built", {"first"}},
      {"FILL_TEMPLATE", "REVIEW", "Attach the document the donor asks for", {"first"}},
      {"EMPTY", "PARTIAL", "Mandatory question \u2014 nothing in your profile to answer it from", {"first"}},
      {"FILL_AI", "PARTIAL", "built", {"first", "Limit: 250 words", "Must cover: Objectives; Activities"}},
      {"FILL_AI", "PARTIAL", "built", {"first"}},
      {"FILL_AI", "PARTIAL", "built", {"first"}},
      {"FILL_AI", "PARTIAL", "built", {"first"}},
  };
  // Rows has one entry for each item in the same order, so an item added to the plan above needs a
  // row here too.
  for (std::size_t I = 0; I < Plan.Items.size(); ++I) {
    const PlanItem& Got = Plan.Items[I];
    EXPECT_EQ(Got.Action, QString::fromLatin1(Rows[I].Action)) << I;
    EXPECT_EQ(Got.Marker, QString::fromLatin1(Rows[I].Marker)) << I;
    EXPECT_EQ(Got.Reason, QString::fromUtf8(Rows[I].Reason)) << I;
    EXPECT_EQ(Got.Notes, Rows[I].Notes) << I;
  }
  // The whole item is compared for s8 and s9, which also covers fields that the table does not
  // list.
  EXPECT_EQ(Plan.Items[7], Before[7]);
  EXPECT_EQ(Plan.Items[8], Before[8]);
}

TEST(TemplateOutline, CompletionNumbering) {
  // The new last heading continues the numbering in its own style: "3. Budget" leads to "4.
  // Annexures", "2 Need" to "3 Annexures", and a last number of 9 gives 10 despite the gap.
  // Numbers such as 3.2, or a single numbered heading among five, give no number at all. "Covering
  // Letter" counts as the cover letter.
  struct Case {
    QStringList Headings;
    QStringList Added;
    const char* Annexures;
  } Cases[] = {
      {{"1. Introduction", "2. Need", "3. Budget"}, {"Cover Letter", "Annexures"}, "4. Annexures"},
      {{"1 Introduction", "2 Need"}, {"Cover Letter", "Annexures"}, "3 Annexures"},
      {{"1. Aims", "2. Plan", "9. Budget"}, {"Cover Letter", "Annexures"}, "10. Annexures"},
      {{"3.1 Aims", "3.2 Plan"}, {"Cover Letter", "Annexures"}, "Annexures"},
      {{"1. Aims", "Plan", "Budget", "Risks", "Staff"}, {"Cover Letter", "Annexures"}, "Annexures"},
      {{"Covering Letter", "Annexures", "Aims"}, {}, ""},
  };
  for (const Case& C : Cases) {
    std::vector<OutlineNode> Nodes;
    for (const QString& H : C.Headings)
      Nodes.push_back(node(QStringLiteral("s"), H)), Nodes.back().Normalized = proposal_sections::normalize_heading_text(H);
    SourceOutline Outline = outline_of(Nodes);
    EXPECT_EQ(complete_outline(Outline), C.Added) << C.Annexures;
    if (!C.Added.isEmpty()) {
      // The cover letter goes to the front and the annexures to the end; added sections get ids
      // starting with "a", apart from the "s" ids of the source.
      EXPECT_EQ(Outline.Sections.front().Id, QStringLiteral("a1"));
      EXPECT_EQ(Outline.Sections.back().Heading, QString::fromLatin1(C.Annexures));
      EXPECT_TRUE(Outline.Sections.back().IsAdded);
    }
    // A second run finds the added sections and changes nothing, so completion can be repeated
    // without doubling them.
    EXPECT_EQ(complete_outline(Outline), QStringList());
  }
  // A nested annexures heading counts as present.
  OutlineNode Parent = node("s1", "Aims");
  Parent.Children.push_back(node("s2", "Annexures"));
  SourceOutline Nested = outline_of({Parent});
  EXPECT_EQ(complete_outline(Nested), QStringList{"Cover Letter"});
}

TEST(TemplateOutline, MissingStandardSections) {
  // With no headings, every standard section is missing, which fixes the full list of twelve and
  // its order.
  EXPECT_EQ(missing_standard_sections(SourceOutline{}),
            (QStringList{"Executive Summary", "Project Overview", "Problem Statement", "Objectives", "Beneficiaries",
                         "Methodology", "Timeline", "Budget", "Risk Analysis", "M&E", "Sustainability", "Conclusion"}));
  std::vector<OutlineNode> Nodes;
  // "Monitoring and Evaluation" satisfies "M&E", but "General Objective" and "Specific Objectives"
  // do not stand for "Objectives", which is therefore the only section reported missing.
  for (const char* H : {"Monitoring and Evaluation", "Conclusion", "General Objective", "Specific Objectives",
                        "Executive Summary", "Project Overview", "Problem Statement", "Beneficiaries", "Methodology",
                        "Timeline", "Budget", "Risk Analysis", "Sustainability"})
    Nodes.push_back(node("s", H)), Nodes.back().Normalized = proposal_sections::normalize_heading_text(QString::fromLatin1(H));
  // A heading "Conclusion" stands for the conclusion although the matcher has no row for it.
  EXPECT_EQ(missing_standard_sections(outline_of(Nodes)), QStringList{"Objectives"});
}

}  // namespace
}  // namespace qz
