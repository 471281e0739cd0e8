/*
 * Turns a section name into an HTML block: a banner, then data tables, then charts, all coloured
 * from the theme's palette. The name is first resolved to a shared plan, by exact section key and
 * then by keyword. That plan's table kinds are looked up in a list of builder functions, and its
 * visual kinds are turned into specs and rendered through a store. Plans and builders sit in
 * static lists filled once and handed out by pointer or copied function, so the lists must not
 * change after they are built. Parts that come out empty are dropped before the block is joined,
 * and a name without a plan gives an empty result.
 */
#include "services/templates/section_visuals.h"

#include "core/crash_logger.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"
#include "models/proposal_template.h"
#include "services/visuals/document_visuals.h"
#include "services/document/proposal_sections.h"
#include "services/templates/document.h"
#include "services/visuals/store.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "utils/numbers.h"
#include "utils/text.h"

#include <exception>
#include <memory>

namespace qz::section_visuals {
using namespace detail;
namespace {

namespace pt = proposal_template;

// The literals hold emoji and dashes as UTF-8 bytes, so they are decoded as UTF-8 here and not as
// Latin-1.
QString u8(const char* Text) { return QString::fromUtf8(Text); }
QString k(QLatin1String Kind) { return QString(Kind); }

const SectionVisualPlan& plan_of(const char* Key);

// The one owner of the keyed plans. Other lists keep pointers into this vector, so it is filled
// once and never resized: a later insertion could move the elements and leave those pointers
// dangling. The first entry is also what plan_of returns when a key is not found.
const std::vector<std::pair<QString, SectionVisualPlan>>& plans_by_key() {
  static const std::vector<std::pair<QString, SectionVisualPlan>> Plans{
      {u8("executive summary"), {u8("📌"), u8("The proposal in one page"), {u8(TABLE_AT_A_GLANCE)}, {k(pt::VISUAL_KPI)}}},
      {u8("project overview"),
       {u8("\U0001F5C2\uFE0F"), u8("What, where and for whom"), {u8(TABLE_AT_A_GLANCE)}, {k(pt::VISUAL_PHOTO)}}},
      {u8("problem statement"),
       {u8("\u26A0\uFE0F"), u8("The need this project answers"), {}, {k(pt::VISUAL_PICTOGRAM), k(pt::VISUAL_BAR)}}},
      {u8("objectives"), {u8("🎯"), u8("What this project will achieve"), {}, {k(pt::VISUAL_RESULTS_CHAIN)}}},
      {u8("general objective"), {u8("🎯"), u8("The change we are working towards"), {}, {k(pt::VISUAL_RESULTS_CHAIN)}}},
      {u8("specific objectives"), {u8("✅"), u8("Measurable steps to the goal"), {}, {k(pt::VISUAL_KPI)}}},
      {u8("beneficiaries"),
       {u8("👥"), u8("Who benefits, and how"), {u8(TABLE_BENEFICIARIES)}, {k(pt::VISUAL_PICTOGRAM)}}},
      {u8("methodology"),
       {u8("\U0001F6E0\uFE0F"), u8("How the work will be done"), {u8(TABLE_ACTIVITIES)}, {k(pt::VISUAL_PROCESS)}}},
      {u8("timeline"), {u8("📅"), u8("When each activity happens"), {}, {k(pt::VISUAL_GANTT)}}},
      {u8("budget"), {u8("💰"), u8("Where the money goes"), {}, {k(pt::VISUAL_DONUT)}}},
      {u8("risk analysis"), {u8("\U0001F6E1\uFE0F"), u8("What could go wrong, and our plan"), {}, {k(pt::VISUAL_RISK)}}},
      {u8("m&e"), {u8("📊"), u8("How progress will be measured"), {u8(TABLE_INDICATORS)}, {k(pt::VISUAL_LINE)}}},
      {u8("sustainability"), {u8("\u267B\uFE0F"), u8("How results last after the grant"), {}, {k(pt::VISUAL_PROCESS)}}},
  };
  return Plans;
}

// Returns a reference into the static list, so its address can be stored for the life of the
// program. The match is exact, and a misspelt key would quietly give the executive summary plan,
// so a key renamed in plans_by_key must be renamed in the keyword list too.
const SectionVisualPlan& plan_of(const char* Key) {
  for (const auto& [Name, Plan] : plans_by_key()) {
    if (Name == QLatin1String(Key)) return Plan;
  }
  return plans_by_key().front().second;  // every caller names an existing key
}

// This plan and the two after it have no section key of their own: they are reached only through
// the phrases in KEYWORD_VISUAL_PLANS, which stores their addresses.
const SectionVisualPlan ORGANISATION_PLAN{u8("\U0001F3DB\uFE0F"),
                                          u8("Who we are and what we have done"),
                                          {u8(TABLE_TEAM)},
                                          {k(pt::VISUAL_MILESTONES), k(pt::VISUAL_FUNDING), k(pt::VISUAL_KPI)}};
const SectionVisualPlan IMPACT_PLAN{
    u8("🌱"), u8("The difference this project makes"), {}, {k(pt::VISUAL_KPI), k(pt::VISUAL_LINE)}};
// With no visuals listed, the chart step is skipped and no store is created. If the profile names
// nobody, the team table is empty too and the block is the banner alone.
const SectionVisualPlan TEAM_PLAN{
    u8("\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1"), u8("The people delivering this project"), {u8(TABLE_TEAM)}, {}};

// Leaves the table element open: the caller adds the rows and the closing tag. Border goes into
// the style as it stands, so it must already be a finished colour such as mix_with_white returns.
QString table_start(const QString& Border) {
  return u8("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\" border=\"1\" style=\"border-color:") + Border +
         u8("; border-collapse:collapse; margin-bottom:10px;\">");
}

// Accepts only ASCII hexadecimal digits, so the later base-16 conversion cannot fail. Empty text
// is refused because that is what a colour with too few digits yields for its last channel.
bool is_hex_channel(const QString& Text) {
  if (Text.isEmpty()) return false;
  for (const QChar C : Text) {
    const bool IsHex = (C >= QLatin1Char('0') && C <= QLatin1Char('9')) ||
                       (C >= QLatin1Char('a') && C <= QLatin1Char('f')) ||
                       (C >= QLatin1Char('A') && C <= QLatin1Char('F'));
    if (!IsHex) return false;
  }
  return true;
}

// Rows must have as many cells as the header they are shown under; neither this helper nor
// data_table_html pads or checks them.
QList<QStringList> fixed_rows(std::initializer_list<std::initializer_list<const char*>> Rows) {
  QList<QStringList> Out;
  for (const auto& Row : Rows) {
    QStringList Cells;
    for (const char* Cell : Row) Cells.append(u8(Cell));
    Out.append(Cells);
  }
  return Out;
}

// Every builder has the same signature so that the caller can run one without knowing its kind;
// those that show fixed placeholder rows leave the profile and the call unnamed. A new kind needs
// an entry here as well as its constant, or plans that list it show no table for it.
const std::vector<std::pair<QString, TableBuilder>>& table_builders() {
  static const std::vector<std::pair<QString, TableBuilder>> Builders{
      {u8(TABLE_AT_A_GLANCE),
       [](const NGOProfile& Profile, const GrantCall* Call, const ThemeDefinition& Theme) {
         return data_table_html(u8("At a glance"), {u8("Item"), u8("Detail")}, at_a_glance_rows(Profile, Call), Theme);
       }},
      {u8(TABLE_BENEFICIARIES),
       [](const NGOProfile&, const GrantCall*, const ThemeDefinition& Theme) {
         return data_table_html(u8("Beneficiary groups"), {u8("👥 Group"), u8("Number"), u8("How they benefit")},
                                fixed_rows({{"[Primary group]", "[Number]", "[Main benefit]"},
                                            {"[Secondary group]", "[Number]", "[Main benefit]"},
                                            {"[Indirect beneficiaries]", "[Number]", "[Main benefit]"}}),
                                Theme);
       }},
      {u8(TABLE_INDICATORS),
       [](const NGOProfile&, const GrantCall*, const ThemeDefinition& Theme) {
         return data_table_html(
             u8("Indicator framework"),
             {u8("📏 Indicator"), u8("Baseline"), u8("Target"), u8("Means of verification"), u8("Frequency")},
             fixed_rows(
                 {{"[Output indicator]", "[Baseline]", "[Target]", "[Attendance registers]", "Monthly"},
                  {"[Outcome indicator]", "[Baseline]", "[Target]", "[Baseline / endline survey]", "Mid & end"},
                  {"[Impact indicator]", "[Baseline]", "[Target]", "[Independent evaluation]", "End of project"}}),
             Theme);
       }},
      {u8(TABLE_ACTIVITIES),
       [](const NGOProfile&, const GrantCall*, const ThemeDefinition& Theme) {
         return data_table_html(u8("Key activities"), {u8("\U0001F6E0\uFE0F Activity"), u8("Who leads"), u8("Output")},
                                fixed_rows({{"[Activity 1]", "[Team / partner]", "[Output]"},
                                            {"[Activity 2]", "[Team / partner]", "[Output]"},
                                            {"[Activity 3]", "[Team / partner]", "[Output]"}}),
                                Theme);
       }},
      {u8(TABLE_TEAM),
       [](const NGOProfile& Profile, const GrantCall*, const ThemeDefinition& Theme) {
         // The one table here that can come out empty: without named members there are no rows,
         // and data_table_html then returns an empty string.
         return data_table_html(u8("Our team"), {u8("🧑 Name"), u8("Role"), u8("Type")}, team_rows(Profile), Theme);
       }},
  };
  return Builders;
}

}  // namespace

const std::vector<std::pair<QString, const SectionVisualPlan*>>& SECTION_VISUAL_PLANS() {
  static const std::vector<std::pair<QString, const SectionVisualPlan*>> Map = [] {
    std::vector<std::pair<QString, const SectionVisualPlan*>> Out;
    // The binding must be a reference: &Plan is then the address of the element in the static
    // vector, while a copy would leave a pointer to a loop variable that is gone.
    for (const auto& [Key, Plan] : plans_by_key()) Out.emplace_back(Key, &Plan);
    return Out;
  }();
  return Map;
}

// Order decides when a name holds phrases from several entries: a name normalised to "goals and
// budget" gets the objectives plan, since "goal" is tried before "budget". Phrases are matched
// anywhere in the name, so stems such as "beneficiar" cover both singular and plural. They must be
// written in the form normalize_heading_text produces, because only the section name is
// normalised.
const std::vector<std::pair<QStringList, const SectionVisualPlan*>>& detail::KEYWORD_VISUAL_PLANS() {
  static const std::vector<std::pair<QStringList, const SectionVisualPlan*>> List{
      {{u8("organization background"), u8("organisation background"), u8("organizational background"), u8("about us"),
        u8("organisation profile"), u8("organization profile"), u8("track record"), u8("who we are")},
       &ORGANISATION_PLAN},
      {{u8("impact"), u8("expected results"), u8("outcomes"), u8("results")}, &IMPACT_PLAN},
      {{u8("team"), u8("staff"), u8("management"), u8("governance")}, &TEAM_PLAN},
      {{u8("summary")}, &plan_of("executive summary")},
      {{u8("problem"), u8("need")}, &plan_of("problem statement")},
      {{u8("objective"), u8("goal")}, &plan_of("objectives")},
      {{u8("beneficiar"), u8("target group")}, &plan_of("beneficiaries")},
      {{u8("methodolog"), u8("activities"), u8("approach"), u8("implementation")}, &plan_of("methodology")},
      {{u8("timeline"), u8("work plan"), u8("workplan"), u8("schedule")}, &plan_of("timeline")},
      {{u8("budget"), u8("financ"), u8("cost")}, &plan_of("budget")},
      {{u8("risk")}, &plan_of("risk analysis")},
      {{u8("monitoring"), u8("evaluation"), u8("indicator")}, &plan_of("m&e")},
      {{u8("sustainab"), u8("exit")}, &plan_of("sustainability")},
  };
  return List;
}

QString detail::accent(const ThemeDefinition& Theme) {
  return Theme.VisualPalette.isEmpty() ? u8("#2f6fed") : Theme.VisualPalette[0];
}

// Tested apart from accent, so a palette of one colour gives the theme's own accent together with
// the built-in deep colour.
QString detail::deep(const ThemeDefinition& Theme) {
  return Theme.VisualPalette.size() < 2 ? u8("#0d2a6b") : Theme.VisualPalette[1];
}

// Each channel moves the share Amount of its distance to 255: 0 keeps the colour and 1 gives
// white. With 0.88, "#2f6fed" becomes "#e6eefd": 47 goes to 230.04 and so 230, 111 to 237.72 and
// so 238, 237 to 252.84 and so 253. Amount must stay between 0 and 1, or a channel could leave the
// two-digit range.
QString detail::mix_with_white(const QString& HexColor, double Amount) {
  QString Hex = HexColor.isEmpty() ? u8("#2f6fed") : HexColor;
  while (Hex.startsWith(QLatin1Char('#'))) Hex.remove(0, 1);
  QString Out = u8("#");
  for (int Channel = 0; Channel < 3; ++Channel) {
    const QString Digits = Hex.mid(Channel * 2, 2);
    // A three-digit colour ends here as well: "#fff" splits into "ff", "f" and nothing, and the
    // empty third channel selects the fallback tint.
    if (!is_hex_channel(Digits)) return u8("#eef2f8");
    const int Value = Digits.toInt(nullptr, 16);
    const long long Mixed = numbers::round_to_int(Value + (255 - Value) * Amount);
    // The width of 2 with a zero as filler keeps small channels at two digits: 5 is written "05",
    // without which the following channels would shift.
    Out += QStringLiteral("%1").arg(Mixed, 2, 16, QLatin1Char('0'));
  }
  return Out;
}

// A value of nothing but white space counts as missing, so it shows the placeholder and not a
// blank cell.
QString detail::or_placeholder(const QString& Value, const QString& Placeholder) {
  const QString Trimmed = text::strip(Value);
  return Trimmed.isEmpty() ? u8("[") + Placeholder + u8("]") : Trimmed;
}

// Missing parts leave no stray comma: districts A, B, C and D with state S and no country give "A,
// B, C …, S". A profile with none of the three gives an empty string, which at_a_glance_rows turns
// into a placeholder.
QString detail::location(const NGOProfile& Profile) {
  QStringList Parts;
  if (!Profile.Districts.isEmpty()) {
    QString Districts = Profile.Districts.mid(0, 3).join(u8(", "));
    if (Profile.Districts.size() > 3) Districts += u8(" \u2026");
    Parts.append(Districts);
  }
  if (!Profile.State.isEmpty()) Parts.append(Profile.State);
  if (!Profile.Country.isEmpty()) Parts.append(Profile.Country);
  return Parts.join(u8(", "));
}

QList<QStringList> detail::at_a_glance_rows(const NGOProfile& Profile, const GrantCall* GrantCall_) {
  // A missing call is replaced by a default-constructed one, so the rows below need no null
  // checks.
  const GrantCall Call = GrantCall_ != nullptr ? *GrantCall_ : GrantCall();
  // The call's focus areas replace the organisation's as a whole; the two lists are never merged.
  const QString Focus = !Call.FocusAreas.isEmpty() ? Call.FocusAreas.join(u8(", ")) : Profile.FocusAreas.join(u8(", "));
  const QString Deadline = Call.Deadline ? dates::strftime(*Call.Deadline, u8("%d %b %Y")) : QString();
  return {
      {u8("\U0001F3DB\uFE0F Organisation"), or_placeholder(Profile.NGOName, u8("Organisation name"))},
      {u8("🤝 Funder"), or_placeholder(Call.DonorName, u8("Funder name"))},
      {u8("💰 Amount requested"), or_placeholder(Call.MaxFunding, u8("Amount requested"))},
      {u8("📍 Location"), or_placeholder(location(Profile), u8("Project location"))},
      {u8("🎯 Focus areas"), or_placeholder(Focus, u8("Focus areas"))},
      {u8("\u23F1\uFE0F Duration"), u8("[Project duration]")},
      {u8("📅 Submission deadline"), or_placeholder(Deadline, u8("Deadline"))},
  };
}

// Members without a name are skipped before the count, so they do not use up any of the eight
// places. A missing role becomes a placeholder, while the member type is shown as it is, even when
// empty.
QList<QStringList> detail::team_rows(const NGOProfile& Profile) {
  QList<QStringList> Rows;
  for (const TeamMember& Member : Profile.TeamMembers) {
    if (Member.Name.isEmpty()) continue;
    Rows.append({Member.Name, Member.Role.isEmpty() ? u8("[Role]") : Member.Role, Member.MemberType});
    if (Rows.size() == 8) break;
  }
  return Rows;
}

// The section name and the tagline are escaped, but the icon and the colours go into the markup
// unchanged, so a plan's icon must be plain text without markup characters.
QString icon_banner_html(const QString& SectionName, const SectionVisualPlan& Plan, const ThemeDefinition& Theme) {
  const QString Accent = accent(Theme);
  return u8("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" border=\"0\" style=\"margin-top:8px; "
            "margin-bottom:10px;\"><tr><td width=\"44\" align=\"center\" valign=\"middle\" bgcolor=\"") +
         Accent + u8("\"><span style=\"font-size:16pt; color:") + u8(WHITE) + u8(";\">") + Plan.Icon +
         u8("</span></td><td valign=\"middle\" bgcolor=\"") + mix_with_white(Accent) +
         u8("\"><span style=\"font-weight:700; color:") + deep(Theme) + u8(";\">") + html::escape(SectionName) +
         u8("</span><br><span style=\"font-size:9pt; color:") + u8(MUTED_INK) + u8(";\">") +
         html::escape(Plan.Tagline) + u8("</span></td></tr></table>");
}

QString data_table_html(const QString& Title, const QStringList& Header, const QList<QStringList>& Rows,
                        const ThemeDefinition& Theme) {
  // Checked before the title is written, so that a table without rows leaves no lone heading
  // behind.
  if (Rows.isEmpty()) return QString();
  const QString Deep = deep(Theme);
  // Paler than the banner's default tint of 0.88, so the body text stays readable on the stripes.
  const QString Stripe = mix_with_white(accent(Theme), 0.93);
  QString Html;
  if (!Title.isEmpty()) {
    Html += u8("<p style=\"margin-top:6px; margin-bottom:4px;\"><span style=\"font-weight:700; color:") + Deep +
            u8(";\">") + html::escape(Title) + u8("</span></p>");
  }
  Html += table_start(mix_with_white(Deep, 0.7)) + u8("<tr>");
  for (const QString& Cell : Header) {
    Html += u8("<td bgcolor=\"") + Deep + u8("\"><span style=\"font-weight:700; color:") + u8(WHITE) + u8(";\">") +
            html::escape(Cell) + u8("</span></td>");
  }
  Html += u8("</tr>");
  for (qsizetype Row = 0; Row < Rows.size(); ++Row) {
    Html += u8("<tr>");
    for (const QString& Cell : Rows[Row]) {
      // Rows count from 0, so the first body row is plain and the second is the first to be
      // striped.
      Html += u8("<td") + (Row % 2 == 1 ? u8(" bgcolor=\"") + Stripe + u8("\"") : QString()) + u8(">") +
              html::escape(Cell) + u8("</td>");
    }
    Html += u8("</tr>");
  }
  return Html + u8("</table>");
}

}  // namespace qz::section_visuals

namespace qz {

// All keys of the name are tried against the keyed plans before any phrase is, so an exact key
// wins over a keyword. The pointer returned refers to a static plan: callers must not delete it
// and may keep it.
const SectionVisualPlan* SectionVisualPlanFactory::create(const QString& SectionName) {
  const auto& Plans = section_visuals::SECTION_VISUAL_PLANS();
  for (const QString& Key : proposal_sections::section_keys(SectionName)) {
    for (const auto& [PlanKey, Plan] : Plans) {
      if (PlanKey == Key) return Plan;
    }
  }
  const QString Normalized = proposal_sections::normalize_heading_text(SectionName);
  for (const auto& [Phrases, Plan] : section_visuals::detail::KEYWORD_VISUAL_PLANS()) {
    for (const QString& Phrase : Phrases) {
      if (Normalized.contains(Phrase)) return Plan;
    }
  }
  return nullptr;
}

// Hands back a copy of the function; an unknown kind gives an empty optional, which
// build_section_visuals_html passes over without a word.
std::optional<TableBuilder> SectionTableFactory::create(const QString& Kind) {
  for (const auto& [Name, Builder] : section_visuals::table_builders()) {
    if (Name == Kind) return Builder;
  }
  return std::nullopt;
}

}  // namespace qz

namespace qz::section_visuals {
using namespace detail;

SectionVisualsResult build_section_visuals_html(const QString& SectionName, const NGOProfile* Profile,
                                                const GrantCall* GrantCall_, const ThemeDefinition& Theme,
                                                const VisualStore* Store, const ProposalBudget* Budget) {
  const SectionVisualPlan* Plan = SectionVisualPlanFactory::create(SectionName);
  if (Plan == nullptr) return {};
  // Stands in for a missing profile and must live as long as Org, which may refer to it until the
  // function returns.
  const NGOProfile Empty;
  const NGOProfile& Org = Profile != nullptr ? *Profile : Empty;
  SectionVisualsResult Result;
  QStringList Parts{icon_banner_html(SectionName, *Plan, Theme)};
  for (const QString& Kind : Plan->Tables) {
    if (const std::optional<TableBuilder> Builder = SectionTableFactory::create(Kind)) {
      Parts.append((*Builder)(Org, GrantCall_, Theme));
    }
  }
  if (!Plan->Visuals.isEmpty()) {
    // Declared outside the if so that a store made here lives through the whole chart loop; Store
    // points into it and is not used after this block.
    std::unique_ptr<VisualStore> OwnStore;
    if (Store == nullptr) {
      OwnStore = std::make_unique<VisualStore>();
      Store = OwnStore.get();
    }
    // One list for the whole block, passed by address to every spec built below, so all charts of
    // the section work from the same limited set of photos.
    QStringList Photos = template_document::detail::profile_photos(Org).mid(0, template_document::MAX_PHOTOS_PER_PROPOSAL);
    // Derived from the section and organisation names alone, so drawing the block again starts
    // from the same seed. Adding Offset gives each chart of the plan a different one.
    const std::int64_t Seed = template_document::code_point_sum(SectionName + Org.NGOName);
    for (qsizetype Offset = 0; Offset < Plan->Visuals.size(); ++Offset) {
      const QString& Kind = Plan->Visuals[Offset];
      std::optional<VisualSpec> Spec;
      QString ImagePath;
      QImage Picture;
      try {
        Spec = template_document::build_visual_spec(Kind, Seed + Offset, Org, GrantCall_, Budget, &Photos);
        // A visual without a spec, or a photo without a file, is simply skipped: this is an
        // expected gap and not an error, so nothing is logged.
        if (!Spec || (Kind == pt::VISUAL_PHOTO && Spec->PhotoPath.isEmpty())) continue;
        // Drawing and storing come before any change to Parts or Result, so a chart that throws
        // leaves no HTML, picture or count behind.
        ImagePath = Store->render(*Spec, Theme, {}, &Picture).second;
      } catch (const std::exception& Error) {
        // One chart that cannot be drawn or stored is left out; the block keeps the rest.
        log_exception(QStringLiteral("draw section chart"), Error);
        continue;
      }
      Parts.append(document_visuals::visual_image_html(ImagePath, *Spec));
      // The source name is made from the same path as the HTML above, which is how a document
      // matches the image to its tag. Picture is declared anew in each round, so it can be moved
      // from here.
      Result.Pictures.emplace_back(document_visuals::image_source(ImagePath),
                                   document_visuals::in_shown_form(std::move(Picture)));
      ++Result.VisualCount;
      if (Spec->IsSample) ++Result.SampleVisualCount;
    }
  }
  // A table without rows is an empty string; dropping it keeps blank lines out of the joined HTML.
  QStringList Kept;
  for (const QString& Part : Parts) {
    if (!Part.isEmpty()) Kept.append(Part);
  }
  Result.Html = Kept.join(QLatin1Char('\n'));
  return Result;
}

// The pointers passed on refer to values inside Input, and the store is local, so both need to
// last only for this call: the result holds its own strings and images. An absent optional becomes
// a null pointer, which the other overload takes as missing.
SectionVisualsResult build_section_visuals_html(const SectionVisualsInput& Input) {
  const VisualStore Store(Input.StoreDirectory);
  return build_section_visuals_html(Input.SectionName, Input.Profile ? &*Input.Profile : nullptr,
                                    Input.Call ? &*Input.Call : nullptr, Input.Theme, &Store,
                                    Input.Budget ? &*Input.Budget : nullptr);
}

}  // namespace qz::section_visuals
