// Sections of the new document written from the organisation's data: team, legal status,
// geography, donor details, budget, annexures, the cover letter, the rebuilt Contents, a donor
// template's body and the two covers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "services/import/assembly/document_builder_detail.h"
#include "services/import/builder_fixtures.h"
#include "services/import/plan/plan.h"

namespace qz {
namespace {

using namespace import_document_builder;
using namespace import_document_builder::detail;

using namespace builder_test;

// Table tag that the team and budget expectations start with. Both tests compare whole strings, so
// a changed attribute in the rendered table has to be changed here too.
const QString OPEN = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">");

TeamMember member(const char* Name, const char* Role) { return TeamMember{QString::fromUtf8(Name), QString::fromUtf8(Role)}; }

// With the defaults the certificate is neither permanent nor dated, so its row shows the number
// alone.
LegalCertificate cert(const char* Type, const char* Number, bool IsPermanent = false, std::optional<QDate> Expiry = {}) {
  LegalCertificate C;
  C.CertType = QString::fromLatin1(Type);
  C.Number = QString::fromLatin1(Number);
  C.IsPermanent = IsPermanent;
  C.ExpiryDate = Expiry;
  return C;
}

// A line given a ParentId stands for a sub-line. One without it counts as a top-level budget head,
// whether or not it has an Id.
BudgetLinePtr line(const char* Name, double Amount, double Percent = 0, std::optional<std::int64_t> Id = {},
                   std::optional<std::int64_t> ParentId = {}) {
  ProposalBudgetLine L;
  L.Id = Id;
  L.Name = QString::fromLatin1(Name);
  L.Amount = Money::from_double(Amount);
  L.Percent = Percent;
  L.ParentId = ParentId;
  return make_line(L);
}

TEST(ImportBuilderSections, TeamLegalGeographyDonor) {
  NGOProfile Profile;
  // With neither facts nor members the result is an empty string, not a table with only a header,
  // so an empty section can be told from a filled one.
  EXPECT_EQ(render_team({}, Profile), QString());
  // With no members in the profile, the semicolon-separated fact is used instead. Its blank piece
  // between the two semicolons is dropped, and each name becomes a paragraph rather than a table
  // row.
  EXPECT_EQ(render_team({{QStringLiteral("TeamMembers"), QStringLiteral("Member One (Director); ; Member Two")}}, Profile),
            para(QStringLiteral("Member One (Director)")) + para(QStringLiteral("Member Two")));
  // Three edge cases in one list: a member without a name is left out although the role is set, an
  // empty role becomes a non-breaking space so the cell is not empty, and the ampersand is
  // escaped.
  Profile.TeamMembers = {member("", "Lead"), member("Ravi", ""), member("Asha & Co", "CEO")};
  EXPECT_EQ(render_team({}, Profile), OPEN + u"<tr><th align=\"left\">Name</th><th align=\"left\">Role</th></tr>"
                                             u"<tr><td align=\"left\">Ravi</td><td align=\"left\">&nbsp;</td></tr>"
                                             u"<tr><td align=\"left\">Asha &amp; Co</td><td align=\"left\">CEO</td></tr></table>");

  // Reduces a two-column table to "left | right" strings, so the tests below check content and
  // order without the markup. The pattern accepts only rows of exactly two left-aligned cells with
  // no tags inside. A row of any other shape is skipped silently and shows up as a missing entry.
  const auto Rows = [](const QString& Html) {
    QStringList Out;
    static const QRegularExpression Row(QStringLiteral("<tr><t[hd] align=\"left\">([^<]*)</t[hd]><t[hd] align=\"left\">([^<]*)</t[hd]></tr>"));
    for (auto It = Row.globalMatch(Html); It.hasNext();) {
      const auto M = It.next();
      Out << M.captured(1) + u" | " + M.captured(2);
    }
    return Out;
  };
  NGOProfile Certs;
  // PAN is both permanent and dated, and the permanent flag wins: its row reads "P9 (permanent)"
  // with no expiry date. 12A has no number and shows only the flag. The spaces around " F1 " are
  // kept, which is why the expected FCRA row has two spaces after the bar.
  Certs.LegalCertificates = {cert("12A", "", true), cert("80G", "123", false, QDate(2027, 3, 5)),
                             cert("PAN", "P9", true, QDate(2027, 3, 5)), cert("FCRA", " F1 ")};
  // The registration number and date share one row, joined by a space, and that row comes before
  // the certificates, which keep the profile's order.
  EXPECT_EQ(Rows(render_legal({{QStringLiteral("RegistrationNumber"), QStringLiteral("R7")},
                               {QStringLiteral("RegistrationDate"), QStringLiteral("5 March 2010")}},
                              Certs)),
            (QStringList{"Registration | Number / details", "Registration | R7 5 March 2010", "12A | (permanent)",
                         "80G | 123 (valid till 05 Mar 2027)", "PAN | P9 (permanent)", "FCRA |  F1 "}));
  // A registration date without a number makes no row, and with no rows there is no table either.
  EXPECT_EQ(render_legal({{QStringLiteral("RegistrationDate"), QStringLiteral("5 March 2010")}}), QString());
  EXPECT_EQ(Rows(render_legal({{QStringLiteral("DarpanId"), QStringLiteral("MH/1")}})),
            (QStringList{"Registration | Number / details", "NGO Darpan ID | MH/1"}));

  // Country alone is enough to produce the sentence, under the same "Districts and state" label.
  EXPECT_EQ(render_geography({{QStringLiteral("Country"), QStringLiteral("India")}}), para(QStringLiteral("Districts and state: India.")));
  // Semicolon lists are rewritten with commas, and the state follows the districts in the same
  // sentence. Villages and the aspirational-district remark each get a paragraph of their own.
  EXPECT_EQ(render_geography({{QStringLiteral("Districts"), QStringLiteral("Pune; Nashik")},
                              {QStringLiteral("State"), QStringLiteral("Maharashtra")},
                              {QStringLiteral("Villages"), QStringLiteral("Ambegaon; Jambhulwadi")},
                              {QStringLiteral("IsAspirationalDistrict"), QStringLiteral("Yes")}}),
            para(QStringLiteral("Districts and state: Pune, Nashik, Maharashtra.")) + para(QStringLiteral("Villages: Ambegaon, Jambhulwadi.")) +
                para(QStringLiteral("The project area includes an Aspirational (priority) District.")));
  EXPECT_EQ(render_geography({}), QString());
  // The facts are given with the deadline first, but the donor row comes out first: the row order
  // is fixed by the renderer, not by the order of the facts.
  EXPECT_EQ(Rows(render_donor_details({{QStringLiteral("GrantCall.Deadline"), QStringLiteral("1 May 2026")},
                                       {QStringLiteral("GrantCall.DonorName"), QStringLiteral("Water Fund")}})),
            (QStringList{"Item | Details", "Donor | Water Fund", "Deadline | 1 May 2026"}));
  EXPECT_EQ(render_donor_details({}), QString());
}

// The money formatter is set globally through set_money_formatter, so this test clears it after
// each use. A formatter left behind would change the amounts in tests that run later.
TEST(ImportBuilderSections, BudgetWithAndWithoutTheLocaleService) {
  EXPECT_EQ(render_budget(std::nullopt), QString());
  ProposalBudget Budget;
  // The total is set on its own and differs from the sum of the heads (100,000 + 31,250 =
  // 131,250). The Total row must show 250,000, which proves that it is read from TotalAmount and
  // not added up.
  Budget.TotalAmount = Money::from_double(250000.0);
  const BudgetLinePtr Top = line("Staff", 100000, 40, 1);
  // Trainers has ParentId 2, which makes it a sub-line of Training, so it must not appear in the
  // table.
  Budget.Lines = {Top, line("Training", 31250, 12.5, 2),
                  line("Trainers", 5000, 50, 3, 2)};
  // A formatter that throws must not stop the rendering. The amounts fall back to plain digits
  // with thousands separators, such as 31,250.
  set_money_formatter([](double) -> QString { throw std::runtime_error("no locale"); });
  const QString Html = render_budget(Budget);
  // The HTML is already stored, so the formatter can be cleared before the comparison.
  set_money_formatter({});
  // Shares are printed with one decimal from each line's Percent, while the Total row reads 100%
  // even though the two heads add up to only 52.5%.
  EXPECT_EQ(Html, OPEN + u"<tr><th align=\"left\">Budget head</th><th align=\"right\">Amount</th><th align=\"right\">Share</th></tr>"
                         u"<tr><td align=\"left\">Staff</td><td align=\"right\">100,000</td><td align=\"right\">40.0%</td></tr>"
                         u"<tr><td align=\"left\">Training</td><td align=\"right\">31,250</td><td align=\"right\">12.5%</td></tr>"
                         u"<tr><td align=\"left\">Total</td><td align=\"right\">250,000</td><td align=\"right\">100%</td></tr></table>");
  ProposalBudget SubsOnly;
  SubsOnly.TotalAmount = Money::from_double(10);
  // The only line is a sub-line whose parent 9 is not in the budget. It is still not promoted to a
  // head, so just two rows remain: the header and the total.
  SubsOnly.Lines = {line("Sub", 1, 0, {}, 9)};
  set_money_formatter([](double A) -> QString { return u"$" + QString::number(A); });
  EXPECT_EQ(render_budget(SubsOnly).count(u"<tr>"), 2);
  EXPECT_TRUE(render_budget(SubsOnly).contains(u"$10"));
  set_money_formatter({});
}

// Documents the donor requires come first, in the donor's order, each marked as held or not.
// Credentials that no requirement used follow, so nothing the organisation holds is lost and a
// certificate already listed is not repeated.
TEST(ImportBuilderSections, AnnexuresRequiredFirstThenHeldCredentials) {
  NGOProfile Profile;
  Profile.LegalCertificates = {cert("PAN", "X1"), cert("12A", "")};
  // Three years are on file, but the expected label names two of them and leaves out 2021-22.
  Profile.AuditReports = {AuditReport{QStringLiteral("2022-23")}, AuditReport{QStringLiteral("2023-24")},
                          AuditReport{QStringLiteral("2021-22")}};
  GrantCall Call;
  Call.RequiredDocuments = {QStringLiteral("PAN card"), QStringLiteral("Audited accounts of the last 3 years"),
                            QStringLiteral("Trust deed")};
  const OrgFactMap Facts{{QStringLiteral("RegistrationNumber"), QStringLiteral("R7")}};
  // "PAN card" is matched to the PAN certificate and takes over its label and number. "Trust deed"
  // matches no credential, so it keeps the donor's wording and is flagged false. The 12A
  // certificate has no number, so the "(No. ...)" part is left off.
  EXPECT_EQ(annexure_items(Facts, Profile, Call),
            (std::vector<AnnexureItem>{{QStringLiteral("PAN certificate (No. X1)"), true},
                                       {QStringLiteral("Audited financial statements (2022-23, 2023-24)"), true},
                                       {QStringLiteral("Trust deed"), false},
                                       {QStringLiteral("Registration certificate (No. R7)"), true},
                                       {QStringLiteral("12A certificate"), true}}));
  // Rendering the annexures through the dispatcher also updates the plan item: a missing required
  // document adds a note, and a FILLED marker drops to REVIEW with a reason that gives the count,
  // here 1 for the trust deed.
  PlanItem Item = plan_item(QStringLiteral("s9"), "FILL_TEMPLATE", QStringLiteral("annexures"));
  Item.Marker = QStringLiteral("FILLED");
  BuildContext Context;
  Context.Facts = Facts;
  Context.NgoProfile = Profile;
  Context.GrantCall = Call;
  BuildResult Result;
  EXPECT_TRUE(render_template_section(Item, Context, Result).startsWith(u"<ol style=\""));
  EXPECT_EQ(Item.Notes, QStringList{QStringLiteral("Required by the donor \u2014 not in your documents: Trust deed")});
  EXPECT_EQ(Item.Marker, QStringLiteral("REVIEW"));
  EXPECT_EQ(Item.Reason, QStringLiteral("1 document(s) required by the donor are not in your profile"));
  // The downgrade applies to a filled item. One already marked EMPTY keeps both its marker and its
  // earlier reason, even though the trust deed is still missing.
  Item.Marker = QStringLiteral("EMPTY");
  Item.Reason = QStringLiteral("kept");
  render_template_section(Item, Context, Result);
  EXPECT_EQ(Item.Marker, QStringLiteral("EMPTY"));
  EXPECT_EQ(Item.Reason, QStringLiteral("kept"));

  struct Case {
    QStringList Required;
    QList<LegalCertificate> Certs;
    std::vector<AnnexureItem> Want;
  };
  // One requirement takes one credential: "80G and 12A" resolves to 12A, although 80G is named
  // first in the text, and 80G then follows among the held ones. In reverse, one certificate can
  // answer two requirements, so FCRA is listed twice there but not a third time at the end.
  const Case Cases[] = {
      {{QStringLiteral("80G and 12A")}, {cert("12A", "1"), cert("80G", "2")},
       {{QStringLiteral("12A certificate (No. 1)"), true}, {QStringLiteral("Registration certificate (No. R7)"), true},
        {QStringLiteral("80G certificate (No. 2)"), true}}},
      {{QStringLiteral("CSR-1 form")}, {cert("CSR-1", "")},
       {{QStringLiteral("CSR-1 certificate"), true}, {QStringLiteral("Registration certificate (No. R7)"), true}}},
      {{QStringLiteral("FCRA registration")}, {}, {{QStringLiteral("Registration certificate (No. R7)"), true}}},
      {{QStringLiteral("FCRA copy"), QStringLiteral("FCRA letter")}, {cert("FCRA", "F")},
       {{QStringLiteral("FCRA certificate (No. F)"), true}, {QStringLiteral("FCRA certificate (No. F)"), true},
        {QStringLiteral("Registration certificate (No. R7)"), true}}},
      // A later certificate of the same type replaces the label and keeps the place.
      {{}, {cert("PAN", "A"), cert("80G", "B"), cert("pan", "C")},
       {{QStringLiteral("Registration certificate (No. R7)"), true}, {QStringLiteral("pan certificate (No. C)"), true},
        {QStringLiteral("80G certificate (No. B)"), true}}},
  };
  // Facts is shared by the cases, so registration number R7 appears in each expected list, while
  // profile and grant call are built afresh for each case.
  for (const Case& C : Cases) {
    NGOProfile P;
    P.LegalCertificates = C.Certs;
    GrantCall G;
    G.RequiredDocuments = C.Required;
    EXPECT_EQ(annexure_items(Facts, P, G), C.Want) << C.Required.join(u',').toStdString();
  }
  // With no data at all both the HTML and the list of missing documents are empty.
  EXPECT_EQ(render_annexures({}, std::nullopt, std::nullopt), (std::pair<QString, QStringList>{}));
  GrantCall Odd;
  // A requirement that matches no credential is printed in the donor's own words, so the text has
  // to be escaped.
  Odd.RequiredDocuments = {QStringLiteral("A & <B>")};
  EXPECT_TRUE(render_annexures({}, std::nullopt, Odd).first.contains(u">A &amp; &lt;B&gt;</li>"));
}

// A template key without data to back it gives an empty string rather than an error, and so does
// an item with no key.
TEST(ImportBuilderSections, DispatcherKeys) {
  BuildContext Context;
  BuildResult Result;
  for (const std::optional<QString>& Key : {std::optional<QString>(QStringLiteral("Team")), std::optional<QString>(),
                                            std::optional<QString>(QStringLiteral("cover page")),
                                            std::optional<QString>(QStringLiteral("contents"))}) {
    PlanItem Item = plan_item(QStringLiteral("s1"), "FILL_TEMPLATE", Key);
    EXPECT_EQ(render_template_section(Item, Context, Result), QString()) << Key.value_or(QStringLiteral("none")).toStdString();
  }
  // For "contents" the dispatcher returns only a spacer of the given height, not the rows of the
  // table of contents. For "cover page" it returns the prepared HTML unchanged.
  Context.ContentsGapPt = 24.0;
  Context.CoverPageHtml = QStringLiteral("<p>cover</p>");
  PlanItem Contents = plan_item(QStringLiteral("s1"), "FILL_TEMPLATE", QStringLiteral("contents"));
  EXPECT_EQ(render_template_section(Contents, Context, Result), gap_spacer(24.0));
  PlanItem Cover = plan_item(QStringLiteral("s1"), "FILL_TEMPLATE", QStringLiteral("cover page"));
  EXPECT_EQ(render_template_section(Cover, Context, Result), QStringLiteral("<p>cover</p>"));
}

TEST(ImportBuilderCoverLetter, FrameSlotsAndNotes) {
  BuildContext Context;
  Context.Today = QDate(2026, 3, 5);
  BuildResult Result;
  // Slots in the letter are named after the section id plus a number starting at 100, so the three
  // body paragraphs of section a1 get 100, 101 and 102.
  const QString Slot100 = p({}, {}, {}, QStringLiteral("qz-slot-a1-100"));
  // With only a date in the context the frame is still complete: "To," without a donor, a general
  // subject line, and an empty paragraph where the signature would be.
  EXPECT_EQ(render_cover_letter(QStringLiteral("a1"), Context, Result),
            para(QStringLiteral("Date: 5 March 2026")) + para(QStringLiteral("To,")) + para(QStringLiteral("Subject: Proposal")) +
                para(QStringLiteral("Dear Sir/Madam,")) + Slot100 + p({}, {}, {}, QStringLiteral("qz-slot-a1-101")) +
                p({}, {}, {}, QStringLiteral("qz-slot-a1-102")) + para(QStringLiteral("Yours sincerely,")) + para(QString()));
  // The missing donor and the missing signatory are reported together in one note.
  EXPECT_EQ(Result.Notes,
            QStringList{QStringLiteral("Cover letter: add the donor (link a grant call) and a Director or Secretary in Team")});
  // ASSERT rather than EXPECT, because the next check reads the element at index 2 and needs the
  // list to be long enough.
  ASSERT_EQ(Result.slots(QStringLiteral("a1"))->size(), 3u);
  EXPECT_EQ(Result.slots(QStringLiteral("a1"))->at(2),
            (SlotInfo{QStringLiteral("qz-slot-a1-102"), QStringLiteral("a1"), 102, QStringLiteral("paragraph")}));

  // A two-digit day completes the date check: the day is written without a leading zero, "5 March"
  // above and "15 March" here. ProposalTitle is set as well, to show that the grant call's title
  // is preferred in the subject line.
  Context.Today = QDate(2026, 3, 15);
  Context.LogoUri = QStringLiteral("file:///l.png");
  Context.ProposalTitle = QStringLiteral("Own title");
  Context.Facts = {{QStringLiteral("NGOName"), QStringLiteral("Asha <Trust>")}, {QStringLiteral("Address"), QStringLiteral("Pune")},
                   {QStringLiteral("Email"), QStringLiteral("a@b.org")}, {QStringLiteral("RegistrationNumber"), QStringLiteral("R7")},
                   {QStringLiteral("GrantCall.DonorName"), QStringLiteral("Water Fund")},
                   {QStringLiteral("GrantCall.Title"), QStringLiteral("Clean Water")}};
  NGOProfile Profile;
  // Four candidates test the choice of signatory. Sita is first but a Secretary ranks below a
  // Director, the Director without a name is skipped, and "Managing Director" counts as a
  // Director. Ravi therefore signs, ahead of Mira, who comes later with an equal rank.
  Profile.TeamMembers = {member("Sita", "Secretary"), member("", "Director"), member("Ravi", "Managing Director"),
                         member("Mira", "Director")};
  Context.NgoProfile = Profile;
  BuildResult Full;
  // The section already owns one slot before the letter is rendered. The letter must append its
  // three to it, not replace it, which gives the four checked below.
  Full.Slots = {{QStringLiteral("s5"), {SlotInfo{QStringLiteral("x"), QStringLiteral("s5"), 0, QStringLiteral("paragraph")}}}};
  const QString Html = render_cover_letter(QStringLiteral("s5"), Context, Full);
  EXPECT_TRUE(Html.startsWith(u"<p align=\"left\"><img src=\"file:///l.png\" width=\"90\"></p>" + para(QStringLiteral("Asha &lt;Trust&gt;")) +
                              para(QStringLiteral("Pune")) + para(QStringLiteral("a@b.org")) + para(QStringLiteral("Reg. No. R7")) +
                              para(QStringLiteral("Date: 15 March 2026")) + para(QStringLiteral("To, Water Fund")) +
                              para(QStringLiteral("Subject: Proposal for \u201CClean Water\u201D"))));
  EXPECT_TRUE(Html.endsWith(para(QStringLiteral("Ravi \u00B7 Managing Director \u00B7 Asha &lt;Trust&gt;"))));
  EXPECT_TRUE(Full.Notes.isEmpty());
  EXPECT_EQ(Full.slots(QStringLiteral("s5"))->size(), 4u);

  struct Case {
    QList<TeamMember> Team;
    const char* Name;
  };
  // A Vice President may sign while a Chair may not, even when listed first. A team with only a
  // Chair gives an empty name, and of two Directors the first is taken.
  for (const Case& C : {Case{{member("A", "Chair"), member("B", "Vice President")}, "B"}, Case{{member("A", "CEO")}, "A"},
                        Case{{member("A", "Chair")}, ""}, Case{{member("A", "Director"), member("B", "Director")}, "A"}}) {
    NGOProfile P;
    P.TeamMembers = C.Team;
    EXPECT_EQ(signatory(P).first, QString::fromLatin1(C.Name));
  }
  EXPECT_EQ(signatory(std::nullopt), (std::pair<QString, QString>{}));
}

TEST(ImportBuilderContents, RowsEntriesStyleAndGap) {
  // The comparison key is lower case, has no spaces and spells out the "fi" ligature, so a heading
  // broken up by text extraction still equals its clean form.
  EXPECT_EQ(squash(QStringLiteral("Targete d b ene\uFB01ciaries")), QStringLiteral("targetedbeneficiaries"));
  // Devanagari letters are dropped, leaving an empty key. An empty key therefore cannot tell two
  // such headings apart.
  EXPECT_EQ(squash(QStringLiteral("\u0932\u0915\u094D\u0937\u094D\u092F")), QString());

  SourceOutline Outline;
  OutlineNode Toc;
  Toc.Id = QStringLiteral("s1");
  Toc.Heading = QStringLiteral("Contents");
  BodyItem Entries;
  Entries.Kind = QStringLiteral("table");
  // Four shapes of contents line: a table cell with the page after a bar, dot leaders, a lone page
  // number and a title ending in a number. The trailing number is cut in each case, so "14"
  // disappears completely and "History 2024" becomes "History".
  Entries.Text = QStringLiteral("Budget | 12\nTargete d b ene\uFB01ciaries ........ 7\n14\nHistory 2024");
  // Mixes text properties with spacing ones. Only the font and colour properties may carry over to
  // the new rows, whose spacing is set by render_contents.
  Entries.Style = QStringLiteral("font-family:'Lato'; margin-left:4pt; font-size:11pt; padding-top:2px; color:#123456;");
  Entries.SpaceBeforePt = 30.0;
  Toc.Body = {Entries};
  Outline.Sections = {Toc};
  ImportPlan Plan;
  Plan.Items = {plan_item(QStringLiteral("s1"), "FILL_TEMPLATE", QStringLiteral("contents"))};
  // Appends a plan item. The order of these calls matters, because the expected contents rows
  // follow the plan.
  const auto Add = [&Plan](const char* Id, const char* Heading, int Level) {
    PlanItem I = plan_item(QString::fromLatin1(Id), "FILL_AI");
    I.Heading = QString::fromUtf8(Heading);
    I.Level = Level;
    Plan.Items.push_back(I);
  };
  Add("s2", "Targeted beneficiaries", 2);
  Add("s3", "History", 1);
  Add("s4", "Approach", 1);
  Add("s5", "Budget", 1);
  EXPECT_EQ(source_contents_entries(Outline, Plan), (QStringList{"Budget", "Targete d b ene\uFB01ciaries", "History"}));
  // Rows come in plan order, not in the order of the old entries, where Budget was first. They use
  // the plan's clean heading and level. "Approach" has no matching entry and is left out.
  EXPECT_EQ(contents_headings(Outline, Plan),
            (std::vector<ContentsRow>{{2, QStringLiteral("Targeted beneficiaries"), QStringLiteral("s2")},
                                      {1, QStringLiteral("History"), QStringLiteral("s3")},
                                      {1, QStringLiteral("Budget"), QStringLiteral("s5")}}));
  // margin-left and padding-top are removed, but the spaces around them stay, hence the double
  // spaces in the expected string.
  EXPECT_EQ(contents_entry_style(Outline, Plan), QStringLiteral("font-family:'Lato';  font-size:11pt;  color:#123456;"));
  EXPECT_EQ(contents_gap(Outline, Plan), 30.0);

  // Entries that match nothing: the headings of the smallest level present.
  Outline.Sections[0].Body[0].Text = QStringLiteral("Nothing here 3");
  // The levels are 2, 1, 1, 1, so the three headings at level 1 are returned.
  EXPECT_EQ(contents_headings(Outline, Plan).size(), 3u);
  // Now s2 is at level 3 and the rest at 2, including the contents item s1 itself. The count is
  // still 3 and not 4, so the contents section does not list itself.
  for (PlanItem& I : Plan.Items) I.Level = I.SourceId == u"s2" ? 3 : 2;
  EXPECT_EQ(contents_headings(Outline, Plan).size(), 3u);
  // Only the contents item remains, which leaves no heading to list.
  Plan.Items.resize(1);
  EXPECT_TRUE(contents_headings(Outline, Plan).empty());
  EXPECT_EQ(contents_gap(SourceOutline{}, Plan), 0.0);

  EXPECT_EQ(render_contents({}), QString());
  const QString Row = QStringLiteral("margin-top:0px; margin-bottom:0px; line-height:120%;");
  // The indent is 18pt for each level below the first: level 1 gives 0pt and level 3 gives 36pt,
  // while level 0 is held at 0pt instead of going negative. The computed margin is written after
  // the entry style. A row gets a named anchor only if it has a source id, and the right-hand cell
  // holds just ZW in place of a page number.
  EXPECT_EQ(render_contents({{1, QStringLiteral("A & B"), QStringLiteral("s4")}, {3, QStringLiteral("<C>"), QString()},
                             {0, QStringLiteral("D"), QString()}},
                            QStringLiteral("color:red;")),
            u"<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\">"
            u"<tr><td style=\"padding:1pt 0pt;\"><p style=\"" + Row + u"color:red;margin-left:0pt;\"><a name=\"qz-toc-s4\">A &amp; B</a>"
            u"</p></td><td width=\"14%\" style=\"padding:1pt 0pt;\"><p align=\"right\" style=\"" + Row + u"color:red;\">" + ZW +
            u"</p></td></tr>"
            u"<tr><td style=\"padding:1pt 0pt;\"><p style=\"" + Row + u"color:red;margin-left:36pt;\">&lt;C&gt;"
            u"</p></td><td width=\"14%\" style=\"padding:1pt 0pt;\"><p align=\"right\" style=\"" + Row + u"color:red;\">" + ZW +
            u"</p></td></tr>"
            u"<tr><td style=\"padding:1pt 0pt;\"><p style=\"" + Row + u"color:red;margin-left:0pt;\">D"
            u"</p></td><td width=\"14%\" style=\"padding:1pt 0pt;\"><p align=\"right\" style=\"" + Row + u"color:red;\">" + ZW +
            u"</p></td></tr></table>");
}

// Text is assigned only when it is not empty, so a block made without text keeps the field's
// default state.
BodyItem block(const char* Kind, const char* Role, const QString& Text = {}) {
  BodyItem B;
  B.Kind = QString::fromLatin1(Kind);
  B.TemplateRole = QString::fromLatin1(Role);
  if (!Text.isEmpty()) B.Text = Text;
  return B;
}

import_template::Requirement requirement(const char* Format) {
  import_template::Requirement R;
  R.Format = QString::fromLatin1(Format);
  return R;
}

// Shared data for the template and cover tests, with awkward values on purpose. The phone number
// looks like regex back-references and must come through literally, the first PAN certificate has
// no number, and one member has no name. GrantCall.Title has to stay the last fact, because
// LabelValues removes it with pop_back.
BuildContext donor_context() {
  BuildContext Context;
  Context.Today = QDate(2026, 3, 4);
  Context.Facts = {{QStringLiteral("NGOName"), QStringLiteral("Asha Trust")},
                   {QStringLiteral("Phone"), QStringLiteral("$1 \\2")},
                   {QStringLiteral("GrantCall.Title"), QStringLiteral("Call title")}};
  NGOProfile Profile;
  Profile.LegalCertificates = {cert("PAN", ""), cert("PAN", "P2")};
  Profile.TeamMembers = {member("Ravi", "Director"), member("", "Clerk"), member("Mira", "Officer")};
  Profile.ImpactMetrics = {ImpactMetric{QStringLiteral("Wells"), QStringLiteral("12")}};
  Context.NgoProfile = Profile;
  return Context;
}

TEST(ImportBuilderTemplate, LabelValues) {
  BuildContext Context = donor_context();
  struct Case {
    const char* Label;
    bool IsDayFirst;
    const char* Want;  // nullptr: none
  };
  // "Registration date" contains "date" but must not receive today's date. For 4 March 2026 the
  // day-first flag gives 04/03/2026, otherwise 03/04/2026. "Authorised signatory designation"
  // yields the name Ravi, since the signatory wording takes precedence over the designation. "PAN
  // No." skips the certificate without a number and returns P2.
  const Case Cases[] = {
      {"Registration date", true, nullptr},     {"Date", false, "03/04/2026"},        {"Date", true, "04/03/2026"},
      {"Blood group", true, nullptr},           {"Authorised signatory designation", true, "Ravi"},
      {"Designation", true, "Director"},        {"PAN No.", true, "P2"},              {"Project title", true, "Call title"},
      {"Name of the Organisation", true, "Asha Trust"}, {"Annual budget", true, nullptr},
  };
  for (const Case& C : Cases) {
    Context.IsDayFirst = C.IsDayFirst;
    EXPECT_EQ(label_value(QString::fromLatin1(C.Label), Context).value_or(QStringLiteral("<none>")),
              C.Want ? QString::fromLatin1(C.Want) : QStringLiteral("<none>"))
        << C.Label;
  }
  // Removes the grant call's title, after which "Project title" falls back to the proposal's own
  // title.
  Context.Facts.pop_back();
  Context.ProposalTitle = QStringLiteral("Own");
  EXPECT_EQ(label_value(QStringLiteral("Project title"), Context), QStringLiteral("Own"));
}

TEST(ImportBuilderTemplate, GridsFilledFromData) {
  const BuildContext Context = [] {
    BuildContext C = donor_context();
    ProposalBudget Budget;
    Budget.Lines = {line("Staff", 5, 0, 1),
                    line("Kits", 7, 0, 2)};
    // Three sub-lines under Staff. They must not take up rows in the donor's grid, so only Staff
    // and Kits are expected.
    for (int I = 0; I < 3; ++I) Budget.Lines.push_back(line("sub", 0, 0, {}, 1));
    C.Budget = Budget;
    return C;
  }();
  set_money_formatter([](double A) -> QString { return u"Rs " + QString::number(A); });
  struct Case {
    QStringList Header;
    int DonorRows;
    std::vector<QStringList> WantBody;  // empty: not filled
  };
  // DonorRows counts the header, so 5 means four blank body rows. Two named members fill two of
  // them and the other two stay blank. With only a header row, rows are added to fit the data. An
  // amount column makes the grid a budget one even beside "Name", and that cell then stays empty.
  // Columns without data, such as Signature or Target, are also left blank, and a grid of unknown
  // columns is not filled.
  const Case Cases[] = {
      {{"Name", "Designation", "Signature"}, 5, {{"Ravi", "Director", ""}, {"Mira", "Officer", ""}, {"", "", ""}, {"", "", ""}}},
      {{"Budget head", "Amount"}, 6, {{"Staff", "Rs 5"}, {"Kits", "Rs 7"}, {"", ""}, {"", ""}, {"", ""}}},
      {{"Indicator", "Baseline", "Target"}, 1, {{"Wells", "12", ""}}},
      {{"Name", "Amount"}, 1, {{"", "Rs 5"}, {"", "Rs 7"}}},
      {{"Activity", "Timeline", "Responsibility"}, 3, {}},
  };
  for (const Case& C : Cases) {
    TableShell Shell;
    Shell.Rows.push_back(C.Header);
    // Each blank row gets as many empty cells as the header, so the grid is rectangular before it
    // is filled.
    for (int I = 1; I < C.DonorRows; ++I) Shell.Rows.push_back(QStringList(QVector<QString>(C.Header.size())));
    Shell.ColumnWidths = {40, 60};
    Shell.IsEmptyGrid = true;
    const auto [Filled, IsFilled] = fill_empty_grid(Shell, Context);
    EXPECT_EQ(IsFilled, !C.WantBody.empty()) << C.Header.join(u',').toStdString();
    if (!IsFilled) {
      // A grid that is not filled must come back exactly as it was, so the donor's own table is
      // kept.
      EXPECT_EQ(Filled, Shell);
      continue;
    }
    std::vector<QStringList> Want{C.Header};
    Want.insert(Want.end(), C.WantBody.begin(), C.WantBody.end());
    EXPECT_EQ(Filled.Rows, Want) << C.Header.join(u',').toStdString();
    EXPECT_TRUE(Filled.HasHeaderRow);
    EXPECT_FALSE(Filled.IsEmptyGrid);
    EXPECT_EQ(Filled.ColumnWidths, Shell.ColumnWidths);
  }
  set_money_formatter({});
}

// Runs one section through each template role to show what is printed, what is dropped, and what
// is recorded on the plan item and the result.
TEST(ImportBuilderTemplate, BodyByRoleAndAction) {
  BuildContext Context = donor_context();
  // The required format decides the kind of answer slot: "bullets" gives s1 a list, while "yes/no"
  // leaves s2 with an ordinary paragraph slot.
  Context.Requirements = {{QStringLiteral("s1"), requirement("bullets")},
                          {QStringLiteral("s2"), requirement("yes/no")}};
  BodyItem Answer = block("paragraph", "ANSWER", QStringLiteral("x"));
  Answer.Html = QStringLiteral("We <b>did</b> it");
  Answer.Style = QStringLiteral("color:#111;");
  BodyItem Grid = block("table", "EMPTY TABLE");
  Grid.Shell = TableShell{{{QStringLiteral("Activity")}}, true, {}, {}, true};
  OutlineNode Node;
  Node.Id = QStringLiteral("s1");
  // Guidance is dropped, and so are placeholders that are nothing but a prompt or a blank line. A
  // placeholder inside a sentence is replaced if its value is known; "[insert district]" has none
  // and stays as written. The last label uses a full-width colon and is printed with a plain one.
  Node.Body = {block("paragraph", "GUIDANCE", QStringLiteral("Describe the need")),
               block("paragraph", "LABEL-FIELD", QStringLiteral("Name of the Organisation: ______")),
               block("paragraph", "LABEL-FIELD", QStringLiteral("Blood group: ______")),
               block("paragraph", "LABEL-FIELD", QStringLiteral("Blood group\uFF1A [ ]")),
               block("paragraph", "PLACEHOLDER", QStringLiteral("[Insert name of the organisation] will work in [insert district]")),
               block("paragraph", "PLACEHOLDER", QStringLiteral("[Your answer here]")),
               block("paragraph", "PLACEHOLDER", QStringLiteral("________")),
               block("paragraph", "PLACEHOLDER", QStringLiteral("Phone: ____")),
               Grid,
               Answer};
  PlanItem Item = plan_item(QStringLiteral("s1"), "FILL_AI");
  BuildResult Result;
  const QString Html = template_body(Node, Item, Context, Result);
  // The expected answer slot is a bullet that takes over the style of the donor's answer
  // paragraph, so new text looks like the text around it.
  const BodyItem Bullet = [] {
    BodyItem B;
    B.Kind = QStringLiteral("bullet");
    B.Style = QStringLiteral("color:#111;");
    return B;
  }();
  // The slot comes last, after the existing answer. Its number is -1, which explains the double
  // hyphen in "qz-slot-s1--1".
  EXPECT_EQ(Html, para(QStringLiteral("Name of the Organisation: Asha Trust")) + para(QStringLiteral("Blood group: ")) +
                      para(QStringLiteral("Blood group: ")) + para(QStringLiteral("Asha Trust will work in [insert district]")) +
                      para(QStringLiteral("Phone: $1 \\2")) + shell(*Grid.Shell) +
                      u"<p style=\"" + PS + u"color:#111;\">We <b>did</b> it</p>" + slot_list(Bullet, QStringLiteral("qz-slot-s1--1")));
  // A label without a value is recorded each time it occurs, so the same label appears twice.
  EXPECT_EQ(Result.UnresolvedLabels,
            (std::vector<std::pair<QString, QStringList>>{{QStringLiteral("s1"), {"Blood group", "Blood group"}}}));
  EXPECT_EQ(Item.Notes, QStringList{QStringLiteral("Table left for you to fill")});
  EXPECT_EQ(*Result.slots(QStringLiteral("s1")),
            (std::vector<SlotInfo>{{QStringLiteral("qz-slot-s1--1"), QStringLiteral("s1"), -1, QStringLiteral("bullet")}}));

  struct Case {
    const char* Action;
    std::optional<QString> Key;
    QString Want;
  };
  OutlineNode Plain;
  Plain.Id = QStringLiteral("s2");
  // With an empty body only FILL_AI creates a slot. KEEP and the template actions give an empty
  // string, including a geography key for which the context holds no facts.
  const Case Cases[] = {
      {"FILL_AI", std::nullopt, p({}, {}, {}, QStringLiteral("qz-slot-s2--1"))},
      {"KEEP", std::nullopt, QString()},
      {"FILL_TEMPLATE", QStringLiteral("any unmatched heading"), QString()},
      {"FILL_TEMPLATE", std::nullopt, QString()},
      {"FILL_TEMPLATE", QStringLiteral("geographic coverage"), QString()},
  };
  for (const Case& C : Cases) {
    PlanItem I = plan_item(QStringLiteral("s2"), C.Action, C.Key);
    BuildResult R;
    EXPECT_EQ(template_body(Plain, I, Context, R), C.Want) << C.Action;
    // The slot list is dereferenced in each case, so template_body must leave a list for the
    // section even when it places no slot.
    EXPECT_EQ(R.slots(QStringLiteral("s2"))->size(), C.Want.isEmpty() ? 0u : 1u);
  }
}

// Two ways of handling a cover: cover_html rewrites the cover of an earlier proposal with the new
// title, logo and date, while template_cover_html keeps the donor's cover and fills in its labels.
TEST(ImportBuilderCovers, ProposalCoverRewrittenDonorCoverFilled) {
  BuildContext Context = donor_context();
  Context.LogoUri = QStringLiteral("file:///logo.png");
  Context.ProposalTitle = QStringLiteral("Clean Water");
  proposal_import::Block Heading;
  Heading.Kind = QStringLiteral("heading");
  // Level 9 lies beyond what HTML offers, and the heading is expected as h6.
  Heading.Level = 9;
  Heading.PlainText = QStringLiteral("Other Title 2024");
  Heading.Html = QStringLiteral("Other Title 2024");
  proposal_import::Block Rule;
  Rule.Kind = QStringLiteral("rule");
  Context.Blocks = {Heading, Rule, Heading};
  // Index refers to a position in Context.Blocks. Several lines use an index past its three
  // entries, or -1, and have to be rendered from their own text.
  const auto Line = [](const char* Kind, int Index, const char* Text, const char* Style = "") {
    BodyItem B;
    B.Kind = QString::fromLatin1(Kind);
    B.BlockIndex = Index;
    B.Text = QString::fromUtf8(Text);
    B.Style = QString::fromLatin1(Style);
    return B;
  };
  SourceOutline Outline;
  // An outline without a cover gives an empty string, with no page break. The temporary result
  // object lives until the end of this statement.
  EXPECT_EQ(cover_html(Outline, Context, Context.Blocks, *std::make_unique<BuildResult>()), QString());
  OutlineNode Cover;
  // The heading becomes the proposal title, the rule is rendered from its block, the empty
  // paragraph vanishes and the old date turns into today's. The slogan is the one source text that
  // survives word for word, and a single note asks the user to replace or delete it.
  Cover.Body = {Line("cover-heading", 0, "Other Title", "font-size:20pt;"), Line("paragraph", 4, "Big slogan line", "font-size:20pt;"),
                Line("rule", 1, ""), Line("image", 3, ""), Line("paragraph", 5, ""), Line("paragraph", 6, "Date: 5 March 2024")};
  Cover.Body[1].SpaceBeforePt = 18.0;
  // The logo takes its width, 200, from the box of the image it replaces.
  Cover.Body[3].ImageBox = {200, 100};
  Outline.Cover = Cover;
  BuildResult Result;
  const QString Html = cover_html(Outline, Context, Context.Blocks, Result);
  EXPECT_EQ(Html, u"<h6 style=\"" + HS + u"font-size:20pt;\">Clean Water</h6>" + gap_spacer(18.0) +
                      u"<p style=\"" + PS + u"font-size:20pt;\">Big slogan line</p>" +
                      proposal_import::blocks_to_html({Rule}) +
                      QStringLiteral("<p align=\"center\"><img src=\"file:///logo.png\" width=\"200\"></p>") +
                      para(QStringLiteral("Date: 4 March 2026")) + QLatin1String(proposal_import::PAGE_BREAK_DIV));
  EXPECT_EQ(Result.Notes, QStringList{QStringLiteral("Cover: Cover text from the source \u2014 replace or delete")});
  // Without a logo the image turns into an empty frame. Its id comes from the block index, 3, and
  // is also recorded in FrameIds so that the frame can be found later.
  Context.LogoUri.clear();
  BuildResult Framed;
  EXPECT_TRUE(cover_html(Outline, Context, Context.Blocks, Framed).contains(u"alt=\"qz-frame:cover-3\""));
  EXPECT_EQ(Framed.FrameIds, QStringList{QStringLiteral("cover-3")});

  OutlineNode Donor;
  // Here "Blood group:" keeps its text and is recorded as unresolved under the section name
  // "cover". The heading with a year is updated from 2024 to 2026, but the one without a date is
  // rendered from its source block. The image line is rendered from block 1, and the empty
  // paragraph is kept, unlike on the rewritten cover.
  Donor.Body = {Line("paragraph", -1, "Name of the Organisation: ______"), Line("paragraph", -1, "Blood group:"),
                Line("paragraph", -1, "Applicant\uFF1A"), Line("cover-heading", 2, "Other Title 2024"),
                Line("cover-heading", 0, "No date here"), Line("paragraph", -1, "Submitted by [Name of the organisation]"),
                Line("image", 1, ""), Line("paragraph", -1, "")};
  Outline.Cover = Donor;
  BuildResult Filled;
  EXPECT_EQ(template_cover_html(Outline, Context, {}, Filled),
            para(QStringLiteral("Name of the Organisation: Asha Trust")) + para(QStringLiteral("Blood group:")) +
                para(QStringLiteral("Applicant\uFF1A")) + para(QStringLiteral("Other Title 2026")) +
                proposal_import::blocks_to_html({Heading}) + para(QStringLiteral("Submitted by Asha Trust")) +
                proposal_import::blocks_to_html({Rule}) + para(QString()) + QLatin1String(proposal_import::PAGE_BREAK_DIV));
  EXPECT_EQ(Filled.UnresolvedLabels,
            (std::vector<std::pair<QString, QStringList>>{{QStringLiteral("cover"), {QStringLiteral("Blood group")}}}));
}

}  // namespace
}  // namespace qz
