/*
 * Writes a section draft without a model by filling fixed templates and, where the result is
 * short, adding fixed paragraphs. generate_section_draft derives one set of values from the
 * profile and the call, runs the section's entry in builders, or a general sentence if there is
 * none, and hands the text to expand_draft_to_minimum. That function splits off a letter's closing
 * block, inserts paragraphs from supporting_paragraphs and puts the block back last. The letter
 * template and sign_off_pattern therefore depend on each other's wording. The tables and the
 * pattern are built on first use and then only read.
 */
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "services/profile/contact.h"
#include "services/ai/proposal_ai.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::proposal_ai {

namespace {

// Key points longer than this are cut, at a word's end, before they become the overview's last
// sentence.
constexpr qsizetype KEY_POINTS_MAX_CHARS = 220;
// A supporting paragraph is taken as already present when this much of its opening is.
constexpr qsizetype PARAGRAPH_OPENING_CHARS = 60;

// The first MaxCodePoints code points of Text, ended before the word the count ends in, so no
// word is cut short ("... or Tanzania", not "... or Tanzania Applic"); a comma or colon left at
// the end goes too. A first word longer than the whole count is cut where the count ends.
QString cut_at_word(const QString& Text, qsizetype MaxCodePoints) {
  const QString Cut = text::cut(Text, MaxCodePoints);
  // The cut is kept when nothing was removed or when the next character is white space, since the
  // last word is then whole. The size test comes first because Text.at would be out of range when
  // nothing was cut.
  if (Cut.size() == Text.size() || text::is_space(Text.at(Cut.size()))) return Cut;
  for (qsizetype End = Cut.size(); End > 0; --End) {
    if (!text::is_space(Cut.at(End - 1))) continue;
    // With a limit of 10, "water, sanitation" is first cut to "water, san"; the last space ends
    // "water, ", and the two trims leave "water".
    const QString Kept = text::rstrip(text::rstrip(Cut.left(End)), QStringLiteral(",;:"));
    if (!text::strip(Kept).isEmpty()) return Kept;
    // Only blanks or punctuation stand before this space, so an earlier space could not give more
    // and the plain cut is returned.
    break;
  }
  return Cut;
}

QString or_fallback(const QString& Value, const char* Fallback) {
  return Value.isEmpty() ? QString::fromLatin1(Fallback) : Value;
}

// The values a template is filled with. Only text of length zero is missing: a value of white
// space counts as given.
struct DraftValues {
  QString NgoName;
  // Trimmed, and without a fallback phrase: it may be empty, and detail::sentence then returns
  // empty text instead of a lone full stop.
  QString Mission;
  QString FocusAreas;
  QString DonorName;
  QString KeyPoints;
  QString Geography;
  // Empty means no limit is known, and the Budget and Conclusion templates leave out the sentence
  // that would quote it.
  QString MaxFunding;
};

// Both the templates and the supporting paragraphs get their values here, so the same profile and
// call give the same names and places in both. A missing call is treated like a call with empty
// fields.
DraftValues derive_values(const NGOProfile& Profile, const std::optional<GrantCall>& Call) {
  DraftValues Values;
  Values.NgoName = or_fallback(Profile.NGOName, "our organization");
  Values.Mission = text::strip(Profile.Mission);
  Values.FocusAreas = or_fallback(Profile.FocusAreas.join(QStringLiteral(", ")), "our focus areas");
  Values.DonorName = or_fallback(Call ? Call->DonorName : QString(), "the donor");
  Values.KeyPoints = Call ? text::strip(Call->KeyPoints) : QString();
  const QString Districts = Profile.Districts.join(QStringLiteral(", "));
  Values.Geography = !Districts.isEmpty() ? Districts : or_fallback(Profile.State, "the project geography");
  Values.MaxFunding = Call ? Call->MaxFunding : QString();
  return Values;
}

// A line that holds nothing but a closing phrase, optionally with one comma: where a letter's
// sign-off block begins.
const QRegularExpression& sign_off_pattern() {
  // The line has to hold the phrase and nothing more: "Sincerely," matches, while "We sincerely
  // thank you" and "Regards, the team" do not. The i flag ignores case and the m flag lets ^ and $
  // match at each line.
  static const QRegularExpression Pattern = regex::make(
      QStringLiteral("(?im)^") + regex::WS +
      QStringLiteral("*(?:sincerely|yours sincerely|yours faithfully|yours truly|warm regards|kind regards|"
                     "best regards|regards|with gratitude|respectfully)") +
      regex::WS + QStringLiteral("*,?") + regex::WS + QStringLiteral("*$"));
  return Pattern;
}

using Builder = std::function<QString(const DraftValues&, const NGOProfile&)>;

// Names are matched exactly, and a name missing from the table gets the general sentence in
// generate_section_draft. The lambdas capture nothing and take all they need as arguments, so one
// table serves every call. The explicit QString return type makes sure a finished string leaves
// each lambda, even where Qt's + yields a temporary expression that refers to its operands.
const std::vector<std::pair<QString, Builder>>& builders() {
  static const std::vector<std::pair<QString, Builder>> Table{
      {QStringLiteral("Cover Letter"),
       [](const DraftValues& V, const NGOProfile& Profile) -> QString {
         // "Sincerely," must stay alone on its line: expand_draft_to_minimum finds the closing
         // block by that line, and otherwise the supporting paragraphs would land below the name.
         QString Out = "Dear " + V.DonorName + " team,\n\nOn behalf of " + V.NgoName +
                       ", we are pleased to submit this proposal for your consideration. " +
                       detail::sentence(V.Mission) + " We welcome the opportunity to partner with " + V.DonorName +
                       " on this initiative and look forward to your feedback.\n\nSincerely,\n" + V.NgoName;
         // Contact lines follow the name with single line breaks, so they belong to the closing
         // block and stay under the name when paragraphs are inserted above.
         for (const QString& Line : ProfileContactFactory::create(Profile).block_lines()) Out += "\n" + Line;
         return Out;
       }},
      {QStringLiteral("Executive Summary"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         return V.NgoName + " requests support from " + V.DonorName + " to advance " + V.FocusAreas + " in " +
                V.Geography + ". " + detail::sentence(V.Mission) +
                " This proposal outlines the problem, our approach, expected impact, and the budget required to "
                "deliver measurable results.";
       }},
      {QStringLiteral("Project Overview"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         QString Out = "This project is implemented by " + V.NgoName + " in " + V.Geography + ", focused on " +
                       V.FocusAreas + ". ";
         // The cut comes before detail::sentence, so the full stop is added to the shortened text.
         // Without key points the text ends in a space, which generate_section_draft trims off.
         if (!V.KeyPoints.isEmpty()) Out += detail::sentence(cut_at_word(V.KeyPoints, KEY_POINTS_MAX_CHARS));
         return Out;
       }},
      {QStringLiteral("Problem Statement"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         return "Communities in " + V.Geography + " continue to face significant challenges related to " +
                V.FocusAreas + ". " + V.NgoName +
                " has identified these gaps through direct engagement with the communities it serves, and this "
                "proposal responds directly to that need.";
       }},
      {QStringLiteral("Beneficiaries"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         return "This project will directly benefit communities in " + V.Geography +
                ", with a focus on those most affected by gaps in " + V.FocusAreas + ". " + V.NgoName +
                " prioritizes inclusion of women, children, and marginalized groups in all programme activities.";
       }},
      {QStringLiteral("Methodology"),
       [](const DraftValues& V, const NGOProfile& Profile) -> QString {
         // Either form ends the sentence, because " Activities" follows directly. An approach "We
         // train local staff" gives ", consistent with our approach: We train local staff."
         const QString Approach = text::strip(Profile.ApproachDescription).isEmpty()
                                      ? QStringLiteral(".")
                                      : QString(", consistent with our approach: " + detail::sentence(Profile.ApproachDescription));
         return V.NgoName + " will implement this project using a community-led approach" + Approach +
                " Activities will be delivered in " + V.Geography +
                " in partnership with local stakeholders, with regular monitoring to ensure quality and "
                "course-correction where needed.";
       }},
      {QStringLiteral("Timeline"),
       [](const DraftValues&, const NGOProfile&) -> QString {
         return QStringLiteral(
             "The project will be implemented over the proposed grant period in phased stages: an initial setup "
             "and baseline phase, a core implementation phase, and a consolidation and reporting phase, with "
             "milestones reviewed quarterly.");
       }},
      {QStringLiteral("Budget"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         QString Out =
             "A detailed budget is provided in the accompanying table, covering programme costs, staffing, and "
             "administrative overheads for " +
             V.NgoName + "'s work in " + V.Geography + ".";
         if (!V.MaxFunding.isEmpty())
           Out += " Maximum funding requested aligns with the donor's stated limit of " + V.MaxFunding + ".";
         return Out;
       }},
      {QStringLiteral("Risk Analysis"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         return "Key risks include delays in community mobilization, seasonal access constraints, and staff "
                "turnover. " +
                V.NgoName +
                " mitigates these through local partnerships, contingency planning, and an experienced field team "
                "already active in the project area.";
       }},
      {QStringLiteral("M&E"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         return V.NgoName +
                " will track progress against agreed indicators using a mix of field monitoring, periodic surveys, "
                "and beneficiary feedback. Data will inform quarterly review meetings and any necessary adjustments "
                "to project activities.";
       }},
      {QStringLiteral("Sustainability"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         return V.NgoName +
                " builds sustainability into every project through local ownership -- strengthening community "
                "institutions, training local staff and volunteers, and pursuing diversified funding so outcomes "
                "continue beyond the grant period.";
       }},
      {QStringLiteral("Conclusion"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         QString Out = V.NgoName + " seeks the support of " + V.DonorName + " to address the gaps in " +
                       V.FocusAreas + " that communities in " + V.Geography +
                       " face today. The proposal sets out a community-led approach, a realistic timeline, and a "
                       "budget tied to measurable results.";
         if (!V.MaxFunding.isEmpty()) Out += " The total request stays within the stated limit of " + V.MaxFunding + ".";
         return Out + " With this partnership, " + V.NgoName + " will deliver lasting change in " + V.Geography + ".";
       }},
      {QStringLiteral("Annexures"),
       [](const DraftValues&, const NGOProfile&) -> QString {
         return QStringLiteral(
             "Supporting documents (registration certificates, audited financial statements, and letters of "
             "support) are attached as annexures to this proposal.");
       }},
      {QStringLiteral("General Objective"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         return "To contribute to sustainable improvements in " + V.FocusAreas + " for communities in " +
                V.Geography + ".";
       }},
      {QStringLiteral("Specific Objectives"),
       [](const DraftValues& V, const NGOProfile&) -> QString {
         // Single line breaks keep the three objectives together as one block; blank lines are
         // what separates paragraphs in a draft.
         return "1. Strengthen local capacity in " + V.FocusAreas + ".\n2. Directly reach target beneficiaries across " +
                V.Geography + ".\n3. Establish systems for monitoring and sustaining outcomes beyond the project period.";
       }},
  };
  return Table;
}

}  // namespace

namespace detail {

QStringList supporting_paragraphs(const QString& /*SectionName*/, const NGOProfile& NgoProfile,
                                  const std::optional<GrantCall>& LinkedGrantCall) {
  const DraftValues V = derive_values(NgoProfile, LinkedGrantCall);
  // expand_draft_to_minimum recognises an earlier copy by the first 60 code points, so these
  // openings have to differ from one another. The first paragraph has 39 characters before the
  // organisation's name, so part of the name counts in the comparison; after a change of name, or
  // of wording in an opening, the copy in an older draft no longer matches and the paragraph is
  // treated as new.
  return {
      "This part of the proposal reflects how " + V.NgoName + " actually works in " + V.Geography +
          ". Activities are planned with community representatives before they begin, sequenced against the "
          "realities of the local calendar, and reviewed with field staff so that commitments made to " +
          V.DonorName + " can be delivered on time and within the agreed budget.",
      "Participation is central to the design. Women, young people, and households most affected by gaps in " +
          V.FocusAreas +
          " are consulted at the planning stage and again during implementation, and their feedback is recorded "
          "and acted on. This keeps the intervention accountable to the people it is meant to serve rather than "
          "only to the funder.",
      V.NgoName +
          " maintains the governance and financial controls expected of a grantee: segregated project accounts, "
          "documented procurement, periodic internal review, and annual statutory audit. Supporting records are "
          "retained and made available to " +
          V.DonorName +
          " on request, and any material variance is reported proactively rather than at the end of the grant.",
      "Progress is tracked against clear indicators with an agreed baseline, measured through field monitoring "
      "visits, periodic surveys, and direct beneficiary feedback. Findings are reviewed at quarterly meetings so "
      "that course corrections happen while the project is still running, and lessons are carried into "
      "subsequent phases of work in " +
          V.Geography + ".",
      QStringLiteral("Risks are identified early and mitigated in practice: local partnerships reduce the chance of "
                     "delays in mobilization, contingency planning covers seasonal access constraints, and an "
                     "experienced team already present in the area limits the impact of staff turnover on "
                     "delivery."),
      "Local institutions in " + V.Geography +
          " are strengthened as the work proceeds. Staff and volunteers are trained on the job, and each activity "
          "is handed over to a named community structure with the records, contacts and skills it needs to keep "
          "running.",
  };
}

}  // namespace detail

qsizetype sign_off_start(const QString& Text) {
  const QRegularExpressionMatch Match = sign_off_pattern().match(Text);
  return Match.hasMatch() ? Match.capturedStart() : -1;
}

QString expand_draft_to_minimum(const QString& DraftText, const QString& SectionName, const NGOProfile& NgoProfile,
                                const std::optional<GrantCall>& LinkedGrantCall, int MinimumWords) {
  const QString Draft = text::strip(DraftText);
  // A draft that is long enough comes back trimmed and otherwise untouched; a minimum of zero or
  // less always ends here.
  if (word_count(Draft) >= MinimumWords) return Draft;

  // A letter's closing block stays last: the paragraphs go between the body and "Sincerely,".
  QString Body = Draft;
  QString SignOff;
  // Matched against the trimmed draft, because the offsets are used on that string. The first
  // closing line decides, so everything from it to the end moves as one block.
  const QRegularExpressionMatch Match = sign_off_pattern().match(Draft);
  if (Match.hasMatch()) {
    Body = text::rstrip(Draft.left(Match.capturedStart()));
    SignOff = text::strip(Draft.mid(Match.capturedStart()));
  }

  QStringList Paragraphs;
  if (!Body.isEmpty()) Paragraphs << Body;
  // Both sides of the later comparison are lower-cased, so a change of case alone does not bring a
  // paragraph in twice. The closing block is not searched.
  const QString Existing = Body.toLower();
  int Words = word_count(Body) + word_count(SignOff);
  for (const QString& Paragraph : detail::supporting_paragraphs(SectionName, NgoProfile, LinkedGrantCall)) {
    // Tested before each paragraph, so whole paragraphs are added and the total may pass the
    // minimum: with 150 words against 200, one paragraph of 55 brings 205 and the next round
    // stops.
    if (Words >= MinimumWords) break;
    // Never hand the writer a paragraph the draft already holds (a draft topped up before).
    if (Existing.contains(text::cut(Paragraph, PARAGRAPH_OPENING_CHARS).toLower())) continue;
    Paragraphs << Paragraph;
    Words += word_count(Paragraph);
  }
  if (!SignOff.isEmpty()) Paragraphs << SignOff;
  return text::strip(Paragraphs.join(QStringLiteral("\n\n")));
}

QString generate_section_draft(const QString& SectionName, const NGOProfile& NgoProfile,
                               const std::optional<GrantCall>& LinkedGrantCall) {
  const DraftValues Values = derive_values(NgoProfile, LinkedGrantCall);
  QString Text;
  const auto& Table = builders();
  const auto Entry = std::find_if(Table.begin(), Table.end(), [&](const auto& E) { return E.first == SectionName; });
  // A section named "Staffing Plan" has no entry and gets "... will address staffing plan as part
  // of this proposal ...", which the top-up then lengthens like any other draft.
  if (Entry != Table.end())
    Text = Entry->second(Values, NgoProfile);
  else
    Text = Values.NgoName + " will address " + SectionName.toLower() +
           " as part of this proposal, drawing on our experience with " + Values.FocusAreas + " in " +
           Values.Geography + ".";
  // The minimum comes from the preferences for this section, not from the default argument of
  // expand_draft_to_minimum.
  return expand_draft_to_minimum(text::strip(Text), SectionName, NgoProfile, LinkedGrantCall,
                                 NgoProfile.AIPreferences.min_words_for(SectionName));
}

}  // namespace qz::proposal_ai
