/*
 * Holds the registry of proposal sections and turns the organisation's records into facts for
 * them. Each registry row names the fields a section needs or can use; building the outline reads
 * every named field once as display text, then gives each row its facts, its missing fields and a
 * sufficiency. Empty text means "no data" all the way through: such a field never becomes a fact,
 * so later code only tests whether a name is present. The row order matters, because the last row
 * also supplies the fields of the core pack. Apart from this, the registry yields the normalized
 * names under which each section is known.
 */
#include "services/import/plan/section_map.h"

#include <functional>

#include "services/document/proposal_sections.h"
#include "utils/dates.h"
#include "utils/json_text.h"
#include "utils/numbers.h"
#include "utils/text.h"

namespace qz::import_section_map {

namespace {

// The three string lists follow each other as Optional, Informing, Aliases. An unused one needs
// its {} in the call: leave it out and the aliases compile just as well as informing fields.
RegistryRow row(const char* Key, const char* Label, const char* Fill, const char* Trust,
                std::vector<RequiredField> Required = {}, QStringList Optional = {}, QStringList Informing = {},
                QStringList Aliases = {}) {
  return RegistryRow{QString::fromUtf8(Key), QString::fromUtf8(Label), QString::fromUtf8(Fill), QString::fromUtf8(Trust),
                     std::move(Required), std::move(Optional), std::move(Informing), std::move(Aliases)};
}

// The whole list is one requirement, met by any of its names: State or Districts alone is enough
// for geographic coverage.
RequiredField any_of(QStringList Names) { return RequiredField(std::move(Names)); }
RequiredField field(const char* Name) { return RequiredField(QString::fromLatin1(Name)); }

// Field names must be spelt as read_field knows them. An unknown name raises no error; it reads as
// empty, so as a required field it would be reported missing for every organisation. Rows with
// derived trust have no required fields and list what they draw on as informing fields instead.
std::vector<RegistryRow> make_registry() {
  const char* T = FILL_TEMPLATE;
  const char* A = FILL_AI;
  const char* D = TRUST_DIRECT;
  const char* V = TRUST_DERIVED;
  // The unmatched row has to stay last, so new rows go before it. The order here is also the order
  // of the outline's sections and of the names from all_keys_and_aliases.
  return {
      row("cover page", "Cover Page", T, D, {field("NGOName")},
          {"LogoPath", "Tagline", "CoverPage", "GrantCall.Title", "GrantCall.DonorName", "Address", "Email", "Phone",
           "Website"},
          {}, {"cover", "title page", "front page"}),
      row("cover letter", "Cover Letter", T, D, {field("NGOName"), field("GrantCall.DonorName")},
          {"Address", "Email", "Phone", "GrantCall.Title", "GrantCall.MaxFunding", "TeamMembers"}, {},
          {"covering letter", "letter of transmittal", "transmittal letter", "forwarding letter"}),
      row("executive summary", "Executive Summary", A, D, {field("NGOName"), field("Mission")},
          {"FocusAreas", "ImpactMetrics", "ProofPoints", "GrantCall.Title", "GrantCall.KeyPoints", "GrantCall.MaxFunding"},
          {}, {"summary", "abstract", "executive abstract", "project summary", "proposal summary"}),
      row("about the organisation", "About the Organisation", A, D, {field("Mission")},
          {"NGOName", "VisionValues", "EstablishedYear", "RegistrationType", "FoundingStory", "Milestones"}, {},
          {"about us", "about the organization", "organisational background", "organizational background",
           "organisation profile", "organization profile", "who we are", "background of the organisation",
           "background of the organization", "introduction to the organisation", "ngo profile", "applicant profile"}),
      row("legal status", "Legal Status / Registration", T, D, {any_of({"RegistrationNumber", "LegalCertificates"})},
          {"RegistrationType", "RegistrationDate", "DarpanId", "NGOName"}, {},
          {"registration", "registration details", "legal status and registration", "statutory registrations",
           "credentials", "legal and statutory compliance", "registration and compliance"}),
      row("track record", "Track Record / Past Experience", A, D,
          {any_of({"FundingHistory", "ImpactMetrics", "SuccessStories"})}, {"FlagshipProgrammes", "ProofPoints", "Awards"},
          {},
          {"past experience", "relevant experience", "previous experience", "past projects", "track record and experience",
           "achievements", "our achievements", "past performance"}),
      row("team", "Team", T, D, {field("TeamMembers")}, {}, {},
          {"our team", "project team", "key personnel", "team composition", "human resources", "staffing",
           "key project team", "management team", "governing board", "board members"}),
      row("geographic coverage", "Geographic Coverage", T, D, {any_of({"State", "Districts"})},
          {"Country", "Villages", "IsAspirationalDistrict"}, {},
          {"areas of operation", "area of operation", "project location", "project area", "geographical coverage",
           "location", "operational area", "target area", "project site"}),
      row("donor details", "Donor / Grant Details", T, D, {field("GrantCall.DonorName")},
          {"GrantCall.Title", "GrantCall.Deadline", "GrantCall.MaxFunding"}, {},
          {"grant details", "funding request", "grant request", "amount requested", "funding sought"}),
      row("project overview", "Project Overview", A, D, {field("GrantCall.KeyPoints")},
          {"FocusAreas", "ApproachDescription", "NGOName"}, {},
          {"overview", "project description", "about the project", "project introduction", "introduction",
           "project rationale", "rationale"}),
      row("problem statement", "Problem Statement", A, D, {field("GrantCall.KeyPoints")},
          {"Districts", "State", "IsAspirationalDistrict", "FocusAreas"}, {},
          {"statement of the problem", "need statement", "problem analysis", "needs assessment", "need assessment",
           "context", "background", "situation analysis", "the problem", "statement of need", "need for the project",
           "justification"}),
      row("objectives", "Objectives", A, D, {field("GrantCall.KeyPoints")}, {"FocusAreas", "Sdgs"}, {},
          {"objective", "goals and objectives", "aims and objectives", "project objectives", "goal and objectives"}),
      row("general objective", "General Objective", A, D, {field("GrantCall.KeyPoints")}, {"FocusAreas", "Sdgs"}, {},
          {"overall objective", "goal", "development objective", "project goal"}),
      row("specific objectives", "Specific Objectives", A, D, {field("GrantCall.KeyPoints")}, {"FocusAreas"}, {},
          {"specific objective", "immediate objectives"}),
      row("beneficiaries", "Beneficiaries", T, D, {any_of({"Districts", "Villages"})}, {"State", "IsAspirationalDistrict"},
          {},
          {"target beneficiaries", "target group", "target groups", "who we serve", "target population",
           "beneficiary profile", "project beneficiaries"}),
      row("methodology", "Methodology", A, D, {field("ApproachDescription")}, {"FlagshipProgrammes"}, {},
          {"approach and methodology", "approach", "implementation strategy", "project methodology", "strategy",
           "project activities", "activities", "implementation plan and approach", "programme design", "program design"}),
      row("budget", "Budget", T, D, {field("Budget.Lines")}, {"GrantCall.MaxFunding", "Budget.TotalAmount"}, {},
          {"budget and financing", "budget narrative", "financial plan", "cost estimate", "project budget",
           "budget summary", "financials", "project cost", "budget justification"}),
      row("annexures", "Annexures", T, D, {any_of({"LegalCertificates", "AuditReports"})}, {"GrantCall.RequiredDocuments"},
          {},
          {"annexure", "annexes", "annex", "appendix", "appendices", "attachments", "supporting documents", "enclosures",
           "list of annexures"}),
      row("timeline", "Timeline", A, V, {}, {},
          {"GrantCall.Deadline", "FocusAreas", "ApproachDescription", "FlagshipProgrammes", "GrantCall.KeyPoints"},
          {"work plan", "workplan", "implementation timeline", "implementation plan", "schedule", "activity schedule",
           "project timeline", "timeframe", "time frame", "gantt chart", "action plan", "activity plan", "duration"}),
      row("risk analysis", "Risk Analysis", A, V, {}, {},
          {"Districts", "State", "IsAspirationalDistrict", "FocusAreas", "ApproachDescription", "FundingHistory",
           "TeamMembers"},
          {"risks", "risk assessment", "risks and mitigation", "risk management", "risk mitigation",
           "risks and assumptions", "assumptions and risks"}),
      row("m&e", "Monitoring & Evaluation", A, V, {}, {},
          {"ImpactMetrics", "ProofPoints", "ApproachDescription", "TeamMembers", "GrantCall.KeyPoints"},
          {"m e", "m & e", "m and e", "monitoring and evaluation", "monitoring & evaluation", "monitoring evaluation",
           "monitoring evaluation and learning", "mel", "m&e plan", "monitoring", "evaluation", "monitoring and reporting",
           "results framework", "impact measurement", "measuring impact", "logframe", "logical framework"}),
      row("sustainability", "Sustainability", A, V, {}, {},
          {"FundingHistory", "Partnerships", "Accreditations", "Milestones", "ApproachDescription", "FlagshipProgrammes",
           "EstablishedYear"},
          {"sustainability plan", "exit strategy", "sustainability and exit strategy", "continuity", "scale up",
           "scaling up", "sustainability and scale"}),
      row(UNMATCHED_KEY, "Section", A, V, {}, {},
          {"NGOName", "Mission", "FocusAreas", "State", "Districts", "ApproachDescription", "GrantCall.Title",
           "GrantCall.KeyPoints"}),
  };
}

}  // namespace

// Built on the first call and never changed after it, so pointers and references into the rows
// stay valid for the rest of the run.
const std::vector<RegistryRow>& SECTION_SOURCE_MAP() {
  static const std::vector<RegistryRow> Rows = make_registry();
  return Rows;
}

// Compares exactly, case included, so pass a registry key and not a heading. The unmatched key is
// found too; null means the key is not in the registry, which accept_match uses to refuse it.
const RegistryRow* registry_row(const QString& Key) {
  for (const RegistryRow& Row : SECTION_SOURCE_MAP())
    if (Row.Key == Key) return &Row;
  return nullptr;
}

// Takes the informing fields of the last row, the unmatched one. A row added after it would
// silently change the core pack.
const QStringList& CORE_PACK_FIELDS() { return SECTION_SOURCE_MAP().back().Informing; }

// Registry keys whose items decide never leaves at FILLED or PARTIAL. The unmatched row has
// derived trust as well but is not listed; fill_from_core gives its items REVIEW directly.
const QStringList& DERIVED_ALWAYS_REVIEW() {
  static const QStringList Keys{"timeline", "risk analysis", "m&e", "sustainability"};
  return Keys;
}

// An any-of entry becomes one label, such as "State or Districts". The user sees it in the reasons
// that list missing fields.
QString required_label(const RequiredField& Entry) {
  if (const QString* Name = std::get_if<QString>(&Entry)) return *Name;
  return std::get<QStringList>(Entry).join(QStringLiteral(" or "));
}

// Pairs each section key with its normalized names, in registry order: key, label, the row's
// aliases, then the shared phrases of proposal_sections. Uniqueness is tested on the pair, so a
// name listed under two sections stays in the list once for each.
std::vector<std::pair<QString, QString>> all_keys_and_aliases() {
  std::vector<std::pair<QString, QString>> Pairs;
  const auto& Aliases = proposal_sections::SECTION_ALIASES();
  for (const RegistryRow& Row : SECTION_SOURCE_MAP()) {
    // Without this, the label "Section" would become a name of the unmatched row.
    if (Row.Key == QLatin1String(UNMATCHED_KEY)) continue;
    QStringList Candidates{Row.Key, Row.Label};
    Candidates << Row.Aliases;
    for (const auto& [Key, Phrases] : Aliases)
      if (Key == Row.Key) Candidates << Phrases;
    for (const QString& Candidate : Candidates) {
      // Normalized before the duplicate test, so spellings that come out the same leave a single
      // pair. A candidate with nothing left is dropped.
      const QString Name = proposal_sections::normalize_heading_text(Candidate);
      if (Name.isEmpty()) continue;
      const std::pair<QString, QString> Pair{Row.Key, Name};
      if (std::find(Pairs.begin(), Pairs.end(), Pair) == Pairs.end()) Pairs.push_back(Pair);
    }
  }
  return Pairs;
}

// ---- Display texts

namespace {

QString clean(const QString& Value) { return text::strip(Value); }
// False gives empty text and not "No", so IsAspirationalDistrict is a fact only when it is true.
// Do not pass a string literal to clean: it would convert to bool and pick this overload.
QString clean(bool Value) { return Value ? QStringLiteral("Yes") : QString(); }
// An unset or invalid date counts as no data. The day's leading zero goes, so "05 March 2024"
// becomes "5 March 2024".
QString clean(const std::optional<QDate>& Value) {
  if (!Value || !Value->isValid()) return {};
  return text::lstrip(dates::strftime(*Value, QStringLiteral("%d %B %Y")), QStringLiteral("0"));
}
// A total of exactly zero counts as not given. Other amounts are rounded to a whole number before
// grouping.
QString clean_amount(double Value) {
  if (Value == 0.0) return {};
  return numbers::group_int(numbers::round_to_int(Value));
}

// Blank entries are dropped before joining, so "A", " " and "B" give "A; B" with no doubled
// separator. A list of blanks gives empty text and therefore no fact.
QString join(const QStringList& Items, const QString& Separator = QStringLiteral("; ")) {
  QStringList Kept;
  for (const QString& Item : Items) {
    const QString Trimmed = text::strip(Item);
    if (!Trimmed.isEmpty()) Kept << Trimmed;
  }
  return Kept.join(Separator);
}

// EntryText returns nullopt to skip an entry; an empty text has the same effect, because join
// drops it. The callers spell out the return type Opt, since their branches return both nullopt
// and a string, from which no common type could be deduced.
template <typename T, typename Fn>
QString render_list(const QList<T>& Entries, Fn EntryText) {
  QStringList Texts;
  for (const T& Entry : Entries) {
    const std::optional<QString> Text = EntryText(Entry);
    if (Text) Texts << *Text;
  }
  return join(Texts);
}

QString render_texts(const QStringList& Entries) {
  QStringList Texts;
  for (const QString& Entry : Entries) Texts << clean(Entry);
  return join(Texts);
}

using Opt = std::optional<QString>;

// A member without a name is skipped even if a role is given. If no member has a name the text is
// empty, and the team section then lacks its only required field.
QString team_members(const QList<TeamMember>& L) {
  return render_list(L, [](const TeamMember& M) -> Opt {
    if (M.Name.isEmpty()) return std::nullopt;
    return M.Role.isEmpty() ? M.Name : M.Name + QStringLiteral(" (") + M.Role + QStringLiteral(")");
  });
}
// An entry is skipped only when both label and value are empty; either one alone keeps it.
QString impact_metrics(const QList<ImpactMetric>& L) {
  return render_list(L, [](const ImpactMetric& M) -> Opt {
    if (M.Label.isEmpty() && M.Value.isEmpty()) return std::nullopt;
    return M.Label + QStringLiteral(": ") + M.Value;
  });
}
// Joins whatever parts are present with spaces, for example "2021 Health" when donor and amount
// are empty. An entry with no parts gives empty text, which join removes.
QString funding_history(const QList<FundingHistoryEntry>& L) {
  return render_list(L, [](const FundingHistoryEntry& E) -> Opt {
    QStringList Parts;
    for (const QString& P : {E.Year, E.Donor, E.Amount, E.Theme})
      if (!P.isEmpty()) Parts << P;
    return Parts.join(u' ');
  });
}
// With a type but no number only the type is shown. With a number but no type, join trims the
// leading space and "No. 12" remains.
QString legal_certificates(const QList<LegalCertificate>& L) {
  return render_list(L, [](const LegalCertificate& C) -> Opt {
    return C.Number.isEmpty() ? C.CertType : C.CertType + QStringLiteral(" No. ") + C.Number;
  });
}
// A report without a financial year is left out, so on its own it does not meet the annexures
// requirement.
QString audit_reports(const QList<AuditReport>& L) {
  return render_list(L, [](const AuditReport& R) -> Opt {
    if (R.FinancialYear.isEmpty()) return std::nullopt;
    return QStringLiteral("Audit report ") + R.FinancialYear;
  });
}
// The achievement is what counts: a year alone is skipped, and an achievement without a year is
// shown by itself.
QString milestones(const QList<Milestone>& L) {
  return render_list(L, [](const Milestone& M) -> Opt {
    if (M.Achievement.isEmpty()) return std::nullopt;
    return M.Year.isEmpty() ? M.Achievement : M.Year + QStringLiteral(": ") + M.Achievement;
  });
}
// Only the story is limited to 240; the title and its colon come on top of that. Either a title or
// a story is enough to keep the entry.
QString success_stories(const QList<SuccessStory>& L) {
  return render_list(L, [](const SuccessStory& S) -> Opt {
    if (S.Story.isEmpty() && S.Title.isEmpty()) return std::nullopt;
    const QString Story = text::cut(S.Story, 240);
    return S.Title.isEmpty() ? Story : S.Title + QStringLiteral(": ") + Story;
  });
}
QString proof_points(const QList<ProofPoint>& L) {
  return render_list(L, [](const ProofPoint& P) -> Opt {
    if (P.Claim.isEmpty()) return std::nullopt;
    return P.Figure.isEmpty() ? P.Claim : P.Claim + QStringLiteral(" (") + P.Figure + QStringLiteral(")");
  });
}
// Unlike a success story, the description goes in at full length.
QString flagship_programmes(const QList<FlagshipProgramme>& L) {
  return render_list(L, [](const FlagshipProgramme& P) -> Opt {
    if (P.Name.isEmpty()) return std::nullopt;
    return P.Description.isEmpty() ? P.Name : P.Name + QStringLiteral(": ") + P.Description;
  });
}
// Lines without a name are skipped, but a named line with amount zero stays. If no line has a
// name, Budget.Lines is not a fact and the budget section counts as lacking its required field.
QString budget_lines(const BudgetLines& Lines) {
  QStringList Texts;
  for (const BudgetLinePtr& Line : Lines) {
    if (Line->Name.isEmpty()) continue;
    Texts << Line->Name + QStringLiteral(": ") + numbers::group_int(numbers::round_to_int(Line->Amount.to_double()));
  }
  return join(Texts);
}

using ProfileReader = std::function<QString(const NGOProfile&)>;

// The profile fields the registry names, by name.
const std::vector<std::pair<QString, ProfileReader>>& PROFILE_FIELDS() {
  // A profile field added to the registry needs an entry here under the same spelling, or it
  // always reads as empty. ProofPoints and FlagshipProgrammes come from the profile's
  // AIPreferences, not from the profile itself.
  static const std::vector<std::pair<QString, ProfileReader>> Fields{
      {"NGOName", [](const NGOProfile& P) { return clean(P.NGOName); }},
      {"Tagline", [](const NGOProfile& P) { return clean(P.Tagline); }},
      {"Address", [](const NGOProfile& P) { return clean(P.Address); }},
      {"Email", [](const NGOProfile& P) { return clean(P.Email); }},
      {"Phone", [](const NGOProfile& P) { return clean(P.Phone); }},
      {"Website", [](const NGOProfile& P) { return clean(P.Website); }},
      {"LogoPath", [](const NGOProfile& P) { return clean(P.LogoPath); }},
      {"RegistrationType", [](const NGOProfile& P) { return clean(P.RegistrationType); }},
      {"RegistrationNumber", [](const NGOProfile& P) { return clean(P.RegistrationNumber); }},
      {"EstablishedYear", [](const NGOProfile& P) { return clean(P.EstablishedYear); }},
      {"Mission", [](const NGOProfile& P) { return clean(P.Mission); }},
      {"VisionValues", [](const NGOProfile& P) { return clean(P.VisionValues); }},
      {"FoundingStory", [](const NGOProfile& P) { return clean(P.FoundingStory); }},
      {"ApproachDescription", [](const NGOProfile& P) { return clean(P.ApproachDescription); }},
      {"DarpanId", [](const NGOProfile& P) { return clean(P.DarpanId); }},
      {"Country", [](const NGOProfile& P) { return clean(P.Country); }},
      {"State", [](const NGOProfile& P) { return clean(P.State); }},
      {"RegistrationDate", [](const NGOProfile& P) { return clean(P.RegistrationDate); }},
      {"IsAspirationalDistrict", [](const NGOProfile& P) { return clean(P.IsAspirationalDistrict); }},
      {"FocusAreas", [](const NGOProfile& P) { return render_texts(P.FocusAreas); }},
      {"Sdgs", [](const NGOProfile& P) { return render_texts(P.Sdgs); }},
      {"Districts", [](const NGOProfile& P) { return render_texts(P.Districts); }},
      {"Villages", [](const NGOProfile& P) { return render_texts(P.Villages); }},
      {"Accreditations", [](const NGOProfile& P) { return render_texts(P.Accreditations); }},
      {"Awards", [](const NGOProfile& P) { return render_texts(P.Awards); }},
      {"Partnerships", [](const NGOProfile& P) { return render_texts(P.Partnerships); }},
      {"TeamMembers", [](const NGOProfile& P) { return team_members(P.TeamMembers); }},
      {"ImpactMetrics", [](const NGOProfile& P) { return impact_metrics(P.ImpactMetrics); }},
      {"FundingHistory", [](const NGOProfile& P) { return funding_history(P.FundingHistory); }},
      {"LegalCertificates", [](const NGOProfile& P) { return legal_certificates(P.LegalCertificates); }},
      {"AuditReports", [](const NGOProfile& P) { return audit_reports(P.AuditReports); }},
      {"Milestones", [](const NGOProfile& P) { return milestones(P.Milestones); }},
      {"SuccessStories", [](const NGOProfile& P) { return success_stories(P.SuccessStories); }},
      {"ProofPoints", [](const NGOProfile& P) { return proof_points(P.AIPreferences.ProofPoints); }},
      {"FlagshipProgrammes", [](const NGOProfile& P) { return flagship_programmes(P.AIPreferences.Programmes); }},
      // The profile record always carries its cover-page settings.
      {"CoverPage", [](const NGOProfile&) { return QStringLiteral("configured"); }},
  };
  return Fields;
}

// The name's presence is enough, because build_org_outline stores no empty values.
bool holds(const OrgFactMap& Facts, const QString& Name) {
  for (const auto& [Key, Value] : Facts)
    if (Key == Name) return true;
  return false;
}

bool is_satisfied(const RequiredField& Entry, const OrgFactMap& Facts) {
  if (const QString* Name = std::get_if<QString>(&Entry)) return holds(Facts, *Name);
  for (const QString& Name : std::get<QStringList>(Entry))
    if (holds(Facts, Name)) return true;
  return false;
}

// Gives empty text when the fact is absent, so use it only where absent and empty mean the same.
QString fact(const OrgFactMap& Facts, const char* Name) {
  for (const auto& [Key, Value] : Facts)
    if (Key == QLatin1String(Name)) return Value;
  return {};
}

}  // namespace

// The prefix picks the record: "GrantCall." and "Budget." names go to those records, and the rest
// are profile fields. A record that is not there, an unknown name and an empty value all give the
// same empty text.
QString read_field(const OrgContext& Context, const QString& Name) {
  if (Name.startsWith(QLatin1String("GrantCall."))) {
    if (!Context.GrantCall) return {};
    const GrantCall& G = *Context.GrantCall;
    // Everything after the first dot, so "GrantCall.DonorName" becomes "DonorName".
    const QString Attribute = Name.mid(Name.indexOf(u'.') + 1);
    if (Attribute == QLatin1String("Title")) return clean(G.Title);
    if (Attribute == QLatin1String("DonorName")) return clean(G.DonorName);
    if (Attribute == QLatin1String("MaxFunding")) return clean(G.MaxFunding);
    if (Attribute == QLatin1String("KeyPoints")) return clean(G.KeyPoints);
    if (Attribute == QLatin1String("Deadline")) return clean(G.Deadline);
    if (Attribute == QLatin1String("RequiredDocuments")) return render_texts(G.RequiredDocuments);
    return {};
  }
  if (Name.startsWith(QLatin1String("Budget."))) {
    if (!Context.Budget) return {};
    const QString Attribute = Name.mid(Name.indexOf(u'.') + 1);
    if (Attribute == QLatin1String("TotalAmount")) return clean_amount(Context.Budget->TotalAmount.to_double());
    if (Attribute == QLatin1String("Lines")) return budget_lines(Context.Budget->Lines);
    return {};
  }
  if (!Context.NgoProfile) return {};
  for (const auto& [Field, Reader] : PROFILE_FIELDS())
    if (Field == Name) return Reader(*Context.NgoProfile);
  return {};
}

// Only required fields count for a direct row. A cover letter with NGOName but no
// GrantCall.DonorName meets 1 of 2 and is PARTIAL; methodology with only FlagshipProgrammes meets
// 0 of 1 and is NONE despite having a fact. A row with one requirement can therefore only be FULL
// or NONE. Derived rows never reach FULL: any fact makes them DERIVED.
QString sufficiency(const RegistryRow& Row, const OrgFactMap& Facts) {
  if (Row.Trust == QLatin1String(TRUST_DERIVED))
    return QString::fromLatin1(Facts.empty() ? SUFFICIENCY_NONE : SUFFICIENCY_DERIVED);
  // Needed before the count: with no required fields, 0 of 0 would come out as FULL even for a
  // section without facts.
  if (Row.Required.empty()) return QString::fromLatin1(Facts.empty() ? SUFFICIENCY_NONE : SUFFICIENCY_FULL);
  size_t Met = 0;
  for (const RequiredField& Entry : Row.Required)
    if (is_satisfied(Entry, Facts)) ++Met;
  if (Met == Row.Required.size()) return QString::fromLatin1(SUFFICIENCY_FULL);
  return QString::fromLatin1(Met > 0 ? SUFFICIENCY_PARTIAL : SUFFICIENCY_NONE);
}

}  // namespace qz::import_section_map

namespace qz {

using json_text::Json;

// Flattens any-of entries into single names and keeps the first place of a repeated one. The
// order, required fields first, is also the order of a section's facts.
QStringList RegistryRow::all_fields() const {
  QStringList Names;
  for (const RequiredField& Entry : Required) {
    if (const QString* Name = std::get_if<QString>(&Entry))
      Names << *Name;
    else
      Names << std::get<QStringList>(Entry);
  }
  Names << Optional << Informing;
  Names.removeDuplicates();
  return Names;
}

// The section's key is not written here; OrgOutline::to_json uses it as the name of this object.
Json OrgSection::to_json() const {
  Json Data = Json::object();
  Data["label"] = Label.toStdString();
  Data["fill"] = Fill.toStdString();
  Data["trust"] = Trust.toStdString();
  Json FactData = Json::object();
  for (const auto& [Name, Value] : Facts) FactData[Name.toStdString()] = Value.toStdString();
  Data["facts"] = FactData;
  Json MissingList = Json::array();
  for (const QString& M : Missing) MissingList.push_back(M.toStdString());
  Data["missing"] = MissingList;
  Data["sufficiency"] = Sufficiency.toStdString();
  return Data;
}

// AllFacts, CorePack, the two names and HasGrantCall are not written. No fact text is lost by
// that, since each fact belongs to at least one section. An id that is not set is written as null.
Json OrgOutline::to_json() const {
  Json Data = Json::object();
  Data["schema"] = "quillora.import.org_outline/1";
  Data["ngo_profile_id"] = NgoProfileId ? Json(*NgoProfileId) : Json(nullptr);
  Data["grant_call_id"] = GrantCallId ? Json(*GrantCallId) : Json(nullptr);
  Json SectionData = Json::object();
  for (const auto& [Key, Section] : Sections) SectionData[Key.toStdString()] = Section.to_json();
  Data["sections"] = SectionData;
  return Data;
}

// The pointer leads into Sections and holds only while that list is unchanged; null for an unknown
// key.
const OrgSection* OrgOutline::section(const QString& Key) const {
  for (const auto& [K, S] : Sections)
    if (K == Key) return &S;
  return nullptr;
}

// Runs in a fixed order: AllFacts is filled first, because the names, the sections and the core
// pack are all taken from it and no record field is rendered twice.
OrgOutline build_org_outline(const OrgContext& Context) {
  namespace sm = import_section_map;
  // Many rows share fields such as NGOName, so the names are merged before reading.
  QStringList Names;
  for (const RegistryRow& Row : sm::SECTION_SOURCE_MAP()) Names << Row.all_fields();
  Names.removeDuplicates();
  OrgOutline Outline;
  for (const QString& Name : Names) {
    const QString Value = sm::read_field(Context, Name);
    // Keeps the rule that a stored fact is never empty; holds and the sufficiency count rely on
    // it.
    if (!Value.isEmpty()) Outline.AllFacts.emplace_back(Name, Value);
  }
  if (Context.NgoProfile) Outline.NgoProfileId = Context.NgoProfile->Id;
  if (Context.GrantCall) Outline.GrantCallId = Context.GrantCall->Id;
  // True for any linked grant call, even when none of its fields gave a fact.
  Outline.HasGrantCall = Context.GrantCall.has_value();
  Outline.NgoName = sm::fact(Outline.AllFacts, "NGOName");
  Outline.DonorName = sm::fact(Outline.AllFacts, "GrantCall.DonorName");
  // Returns a pointer into AllFacts, so nothing may be added to that list while the pointer is in
  // use. The loops below copy the value at once.
  const auto Lookup = [&Outline](const QString& Name) -> const QString* {
    for (const auto& [Key, Value] : Outline.AllFacts)
      if (Key == Name) return &Value;
    return nullptr;
  };
  // Every row gets a section, even one without facts, so looking up a registry key in the finished
  // outline always finds one.
  for (const RegistryRow& Row : sm::SECTION_SOURCE_MAP()) {
    OrgSection Section{Row.Key, Row.Label, Row.Fill, Row.Trust, {}, {}, {}};
    for (const QString& Name : Row.all_fields())
      if (const QString* Value = Lookup(Name)) Section.Facts.emplace_back(Name, *Value);
    // Tested against the section's own facts, so it has to follow the loop above. Optional and
    // informing fields are never reported as missing, which leaves the list empty for derived
    // rows.
    for (const RequiredField& Entry : Row.Required)
      if (!sm::is_satisfied(Entry, Section.Facts)) Section.Missing << sm::required_label(Entry);
    Section.Sufficiency = sm::sufficiency(Row, Section.Facts);
    Outline.Sections.emplace_back(Row.Key, std::move(Section));
  }
  // Can stay empty, and decide then marks headings without usable section data EMPTY. A linked
  // grant call with a title is enough to prevent that, even without a profile.
  for (const QString& Name : sm::CORE_PACK_FIELDS())
    if (const QString* Value = Lookup(Name)) Outline.CorePack.emplace_back(Name, *Value);
  return Outline;
}

}  // namespace qz
