// Sections written at once from the organisation's own records (team, legal status, geography,
// donor details, budget, annexures, cover letter, cover page, Contents), without the model.
#include "services/import/assembly/document_builder_detail.h"
#include "services/import/plan/plan.h"
#include "services/document/proposal_text_format.h"
#include "utils/dates.h"
#include "utils/numbers.h"
#include "utils/text.h"

namespace qz::import_document_builder {
namespace {

using detail::fact;

// The facts never hold an empty text, so an empty one is a fact not given.
QString find(const OrgFactMap& Facts, const char* Key) { return fact_text(Facts, QString::fromLatin1(Key)); }

// Dropping empty parts first keeps a separator from doubling or trailing: "A", "" and "C" joined
// with ", " give "A, C". When all parts are empty the result is empty too, and render_geography
// relies on that to leave its line out.
QString join_present(const QStringList& Parts, const QString& Separator) {
  QStringList Kept;
  for (const QString& Part : Parts)
    if (!Part.isEmpty()) Kept << Part;
  return Kept.join(Separator);
}

// Shared by the two places in annexure_items that list the registration, so both print the same
// label.
QString registration_item(const QString& Number) {
  return QStringLiteral("Registration certificate (No. ") + Number + u')';
}

}  // namespace

// The profile's team wins. The semicolon-separated TeamMembers fact is read only when the profile
// is absent or names nobody, so the two sources are never mixed. With neither, the result is
// empty.
QString render_team(const OrgFactMap& Facts, const std::optional<NGOProfile>& NgoProfile) {
  std::vector<QStringList> Rows{{QStringLiteral("Name"), QStringLiteral("Role")}};
  if (NgoProfile)
    for (const TeamMember& Member : NgoProfile->TeamMembers)
      if (!Member.Name.isEmpty()) Rows.push_back({Member.Name, Member.Role});
  // Rows starts with its header, so a size above 1 means at least one real row. The legal and
  // donor tables use the same test to avoid a table of headings only.
  if (Rows.size() > 1) return detail::table(Rows, true);
  QString Out;
  for (const QString& Piece : detail::lines(fact(Facts, QStringLiteral("TeamMembers")))) Out += detail::p(Piece);
  return Out;
}

// Row order is fixed: the main registration from the facts, then the profile's certificates in
// their own order, then the Darpan ID. Empty when none of them is known.
QString render_legal(const OrgFactMap& Facts, const std::optional<NGOProfile>& NgoProfile) {
  std::vector<QStringList> Rows{{QStringLiteral("Registration"), QStringLiteral("Number / details")}};
  if (!find(Facts, "RegistrationType").isEmpty() || !find(Facts, "RegistrationNumber").isEmpty()) {
    const QString Type = find(Facts, "RegistrationType");
    // Either fact is enough for a row. A missing type is shown as "Registration", and a missing
    // number leaves just the date in the second cell.
    Rows.push_back({Type.isEmpty() ? QStringLiteral("Registration") : Type,
                    join_present({fact(Facts, QStringLiteral("RegistrationNumber")), fact(Facts, QStringLiteral("RegistrationDate"))},
                                 QStringLiteral(" "))});
  }
  if (NgoProfile)
    for (const LegalCertificate& Cert : NgoProfile->LegalCertificates) {
      QString Detail = Cert.Number;
      // Permanent is tested first, so an expiry date on a permanent certificate is not printed.
      // The strip matters when Number is empty: " (permanent)" becomes "(permanent)".
      if (Cert.IsPermanent) Detail = text::strip(Detail + QStringLiteral(" (permanent)"));
      else if (Cert.ExpiryDate)
        Detail = text::strip(Detail + QStringLiteral(" (valid till ") + dates::strftime(*Cert.ExpiryDate, QStringLiteral("%d %b %Y")) +
                             u')');
      Rows.push_back({Cert.CertType, Detail});
    }
  if (const QString Darpan = find(Facts, "DarpanId"); !Darpan.isEmpty()) Rows.push_back({QStringLiteral("NGO Darpan ID"), Darpan});
  return Rows.size() > 1 ? detail::table(Rows, true) : QString();
}

// Serves both the "geographic coverage" and the "beneficiaries" sections. Each sentence depends on
// its own fact, so any of the three may appear without the others.
QString render_geography(const OrgFactMap& Facts) {
  QString Out;
  // The facts separate several places with semicolons. "A; B" with state "S" and no country reads
  // "A, B, S".
  const QString Place = join_present({fact(Facts, QStringLiteral("Districts")).replace(u';', u','),
                                      fact(Facts, QStringLiteral("State")), fact(Facts, QStringLiteral("Country"))},
                                     QStringLiteral(", "));
  if (!Place.isEmpty()) Out += detail::p(QStringLiteral("Districts and state: ") + Place + u'.');
  // Villages is a copy that is not const because replace() changes the string in place.
  if (QString Villages = find(Facts, "Villages"); !Villages.isEmpty())
    Out += detail::p(QStringLiteral("Villages: ") + Villages.replace(u';', u',') + u'.');
  // Only the presence of this fact is tested; its text is not read.
  if (!find(Facts, "IsAspirationalDistrict").isEmpty())
    Out += detail::p(QStringLiteral("The project area includes an Aspirational (priority) District."));
  return Out;
}

// Labels appear in the order of this array, whatever the order of the facts, and a fact not given
// drops its row.
QString render_donor_details(const OrgFactMap& Facts) {
  std::vector<QStringList> Rows{{QStringLiteral("Item"), QStringLiteral("Details")}};
  const std::pair<const char*, const char*> Order[] = {{"Donor", "GrantCall.DonorName"},
                                                       {"Grant call", "GrantCall.Title"},
                                                       {"Amount available", "GrantCall.MaxFunding"},
                                                       {"Deadline", "GrantCall.Deadline"}};
  for (const auto& [Label, Key] : Order)
    if (const QString Fact = find(Facts, Key); !Fact.isEmpty()) Rows.push_back({QString::fromLatin1(Label), Fact});
  return Rows.size() > 1 ? detail::table(Rows, true) : QString();
}

// Returns nothing without a budget or when no line in it has a name, so an untouched budget does
// not print a bare Total.
QString render_budget(const std::optional<ProposalBudget>& Budget) {
  if (!Budget) return {};
  bool HasNamed = false;
  for (const BudgetLinePtr& Line : Budget->Lines) HasNamed = HasNamed || !Line->Name.isEmpty();
  if (!HasNamed) return {};
  std::vector<QStringList> Rows{{QStringLiteral("Budget head"), QStringLiteral("Amount"), QStringLiteral("Share")}};
  // Only top-level lines become rows; a Percent of 12.5 is shown as "12.5%".
  for (const BudgetLinePtr& Line : Budget->top_level_lines())
    if (!Line->Name.isEmpty())
      Rows.push_back({Line->Name, format_money(Line->Amount.to_double()), numbers::format_fixed(Line->Percent, 1) + u'%'});
  // The total comes from the budget itself, not from adding up the rows above, so a line skipped
  // for having no name does not lower it. The share is fixed text.
  Rows.push_back({QStringLiteral("Total"), format_money(Budget->TotalAmount.to_double()), QStringLiteral("100%")});
  return detail::table(Rows, true, {}, {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("right")});
}

// Lists what the donor requires first, in the donor's order, then whatever else the organisation
// holds. The flag of each item tells whether the document is held. Used remembers what a
// requirement has already taken, as lower-case certificate types plus the words "audit" and
// "registration", so that the second part does not list it again.
std::vector<AnnexureItem> annexure_items(const OrgFactMap& Facts, const std::optional<NGOProfile>& NgoProfile,
                                         const std::optional<qz::GrantCall>& GrantCall) {
  // Held certificates by lower-case type; a later one of the same type keeps the earlier's place.
  std::vector<std::pair<QString, QString>> Held;
  QStringList AuditYears;
  if (NgoProfile) {
    // entry() returns a reference to the value of that key, and the assignment overwrites it. Two
    // "PAN" certificates therefore give one item, carrying the later number.
    for (const LegalCertificate& Cert : NgoProfile->LegalCertificates)
      detail::entry(Held, Cert.CertType.toLower()) =
          Cert.CertType + QStringLiteral(" certificate") +
          (Cert.Number.isEmpty() ? QString() : QStringLiteral(" (No. ") + Cert.Number + u')');
    for (const AuditReport& Audit : NgoProfile->AuditReports)
      if (!Audit.FinancialYear.isEmpty()) AuditYears << Audit.FinancialYear;
  }
  const QString Registration = find(Facts, "RegistrationNumber");
  // Names at most the first two years. With no years the brackets would be empty, so both uses
  // below first check AuditYears.
  const QString Audited = QStringLiteral("Audited financial statements (") + AuditYears.mid(0, 2).join(QStringLiteral(", ")) + u')';
  // The first word found in the requirement decides. "12A and 80G certificates" resolves to 12A
  // alone; a held 80G certificate is still listed, among the remaining documents at the end.
  static const std::pair<const char*, const char*> REQUIRED_TO_CERT[] = {
      {"12a", "12A"}, {"80g", "80G"}, {"csr", "CSR-1"}, {"csr-1", "CSR-1"}, {"fcra", "FCRA"}, {"pan", "PAN"}};
  QStringList Used;
  std::vector<AnnexureItem> Items;
  if (GrantCall)
    for (const QString& Required : GrantCall->RequiredDocuments) {
      const QString Lowered = Required.toLower();
      QString CertKey;
      for (const auto& [Word, Type] : REQUIRED_TO_CERT)
        if (Lowered.contains(QLatin1String(Word))) {
          // Lower case, because the keys of Held are lower case.
          CertKey = QString::fromLatin1(Type).toLower();
          break;
        }
      const QString* HeldLabel = nullptr;
      // HeldLabel points into Held, so Held must not gain entries while this loop over the
      // requirements runs.
      for (const auto& [Type, Label] : Held)
        if (!CertKey.isEmpty() && Type == CertKey) HeldLabel = &Label;
      // The certificate test comes before the wider words: with an FCRA certificate held, "FCRA
      // registration" gives that certificate and not the organisation's own registration number.
      if (HeldLabel) {
        Items.emplace_back(*HeldLabel, true);
        Used << CertKey;
      } else if (Lowered.contains(u"audit") && !AuditYears.isEmpty()) {
        Items.emplace_back(Audited, true);
        Used << QStringLiteral("audit");
      } else if (Lowered.contains(u"registration") && !Registration.isEmpty()) {
        Items.emplace_back(registration_item(Registration), true);
        Used << QStringLiteral("registration");
      } else {
        // Nothing held answers it, so the donor's own wording is kept, and render_annexures
        // reports it as missing.
        Items.emplace_back(Required, false);
      }
    }
  // From here on come held documents that no requirement asked for. Without a grant call this is
  // the whole list.
  if (!Registration.isEmpty() && !Used.contains(u"registration")) Items.emplace_back(registration_item(Registration), true);
  for (const auto& [Type, Label] : Held)
    if (!Used.contains(Type)) Items.emplace_back(Label, true);
  if (!AuditYears.isEmpty() && !Used.contains(u"audit")) Items.emplace_back(Audited, true);
  return Items;
}

// Gives the list's markup and the labels that are not held. A missing document still stands in the
// printed list; the second value lets the caller warn about it.
std::pair<QString, QStringList> render_annexures(const OrgFactMap& Facts, const std::optional<NGOProfile>& NgoProfile,
                                                 const std::optional<qz::GrantCall>& GrantCall) {
  const std::vector<AnnexureItem> Items = annexure_items(Facts, NgoProfile, GrantCall);
  // Stops before the markup is opened, so no empty list is written.
  if (Items.empty()) return {};
  QStringList Missing;
  QString Html = QStringLiteral("<ol style=\"") + proposal_text_format::LIST_STYLE() + QStringLiteral("\">");
  for (const auto& [Label, IsHeld] : Items) {
    if (!IsHeld) Missing << Label;
    Html += QStringLiteral("<li style=\"") + proposal_text_format::LIST_ITEM_STYLE() + QStringLiteral("\">") + detail::e(Label) +
            QStringLiteral("</li>");
  }
  return {Html + QStringLiteral("</ol>"), Missing};
}

// Besides returning markup, this adds three slots and perhaps a note to Result. A second call for
// the same SourceId would add the slots again.
QString render_cover_letter(const QString& SourceId, const BuildContext& Context, BuildResult& Result) {
  using detail::p;
  const OrgFactMap& Facts = Context.Facts;
  const auto Fact = [&Facts](const char* Key) { return fact(Facts, QString::fromLatin1(Key)); };
  const QString Dot = QStringLiteral(" \u00B7 ");
  QString Out;
  if (!Context.LogoUri.isEmpty())
    Out += QStringLiteral("<p align=\"left\"><img src=\"") + detail::attr(Context.LogoUri) + QStringLiteral("\" width=\"90\"></p>");
  for (const QString& Line : {Fact("NGOName"), Fact("Address"), join_present({Fact("Phone"), Fact("Email"), Fact("Website")}, Dot)})
    if (!Line.isEmpty()) Out += p(Line);
  if (!Fact("RegistrationNumber").isEmpty()) Out += p(QStringLiteral("Reg. No. ") + Fact("RegistrationNumber"));
  // Removes the leading zero of the day, so "05" is written "5".
  Out += p(QStringLiteral("Date: ") + text::lstrip(dates::strftime(Context.Today, QStringLiteral("%d %B %Y")), QStringLiteral("0")));
  const QString Donor = Fact("GrantCall.DonorName");
  Out += p(Donor.isEmpty() ? QStringLiteral("To,") : QStringLiteral("To, ") + Donor);
  // The grant call's title is preferred to the proposal's own; with neither, the subject line
  // stays general.
  const QString Subject = Fact("GrantCall.Title").isEmpty() ? Context.ProposalTitle : Fact("GrantCall.Title");
  Out += p(Subject.isEmpty() ? QStringLiteral("Subject: Proposal")
                             : QStringLiteral("Subject: Proposal for \u201C") + Subject + QStringLiteral("\u201D"));
  Out += p(QStringLiteral("Dear Sir/Madam,"));
  // The letter's body is three empty paragraphs to be filled later. Paragraph and SlotInfo must
  // carry the same anchor, as that is what ties them together.
  for (const int Index : {100, 101, 102}) {
    const QString Anchor = slot_anchor(SourceId, Index);
    detail::entry(Result.Slots, Result.Positions.Slots, SourceId)
        .push_back(SlotInfo{Anchor, SourceId, Index, QStringLiteral("paragraph")});
    Out += p(QString(), {}, {}, Anchor);
  }
  Out += p(QStringLiteral("Yours sincerely,"));
  // Both values are empty when no suitable team member exists; the closing line then holds just
  // the organisation's name, and the note below asks for a signatory.
  const auto [Name, Role] = signatory(Context.NgoProfile);
  Out += p(join_present({Name, Role, Fact("NGOName")}, Dot));
  QStringList Missing;
  if (Donor.isEmpty()) Missing << QStringLiteral("the donor (link a grant call)");
  if (Name.isEmpty()) Missing << QStringLiteral("a Director or Secretary in Team");
  if (!Missing.isEmpty()) Result.Notes << QStringLiteral("Cover letter: add ") + Missing.join(QStringLiteral(" and "));
  return Out;
}

}  // namespace qz::import_document_builder

namespace qz::import_document_builder::detail {

// Splits a semicolon-separated fact. Blank pieces are dropped, so "A; ;B;" gives "A" and "B", and
// an empty value gives an empty list.
QStringList lines(const QString& Value) {
  QStringList Pieces;
  for (const QString& Piece : Value.split(u';')) {
    const QString Trimmed = text::strip(Piece);
    if (!Trimmed.isEmpty()) Pieces << Trimmed;
  }
  return Pieces;
}

// Chooses the renderer by the plan item's key; no key or an unknown one gives empty markup. Item
// is not const because the annexures branch writes its notes, marker and reason.
QString render_template_section(PlanItem& Item, const BuildContext& Context, BuildResult& Result) {
  if (!Item.OrgKey) return {};
  const QString& Key = *Item.OrgKey;
  const OrgFactMap& Facts = Context.Facts;
  if (Key == u"team") return render_team(Facts, Context.NgoProfile);
  if (Key == u"legal status") return render_legal(Facts, Context.NgoProfile);
  if (Key == u"geographic coverage" || Key == u"beneficiaries") return render_geography(Facts);
  if (Key == u"donor details") return render_donor_details(Facts);
  if (Key == u"budget") return render_budget(Context.Budget);
  if (Key == u"annexures") {
    const auto [Html, Missing] = render_annexures(Facts, Context.NgoProfile, Context.GrantCall);
    for (const QString& Label : Missing)
      Item.Notes << QStringLiteral("Required by the donor \u2014 not in your documents: ") + Label;
    // An item already marked empty keeps its marker and reason, while the notes above are added in
    // either case.
    if (!Missing.isEmpty() && Item.Marker != QLatin1String(import_plan::MARKER_EMPTY)) {
      Item.Marker = QString::fromLatin1(import_plan::MARKER_REVIEW);
      Item.Reason = QString::number(Missing.size()) + QStringLiteral(" document(s) required by the donor are not in your profile");
    }
    return Html;
  }
  if (Key == u"cover letter") return render_cover_letter(Item.SourceId, Context, Result);
  if (Key == u"cover page") return Context.CoverPageHtml;
  // Lists the headings as Context holds them at the time of this call, so they must be collected
  // before the Contents section is rendered.
  if (Key == u"contents") return gap_spacer(Context.ContentsGapPt) + render_contents(Context.Headings, Context.ContentsEntryStyle);
  return {};
}

}  // namespace qz::import_document_builder::detail
