/*
 * Turns the items of an import plan into the HTML of the new document, and finds the
 * organisation's value for a donor's label. The build walks the plan once, in order, and ties
 * three things together by source id: an entry in the context's heading list, the heading with its
 * section anchor, and a list of slots. The label lookup does not take part in the build; it runs
 * down an ordered table of patterns whose key either names a fact or, when it starts with "@",
 * selects a branch that works the value out from the context.
 */
#include "services/import_document_builder.h"

#include "services/import_plan.h"
#include "utils/dates.h"
#include "utils/html.h"
#include "utils/regex.h"

namespace qz {

// The pointer leads into Slots, so it holds only while this result lives and the list is not
// changed. A section without writable places gives a pointer to an empty list, not null, because
// the build adds an entry for every plan item.
const std::vector<SlotInfo>* BuildResult::slots(const QString& SourceId) const {
  for (const auto& [Id, List] : Slots)
    if (Id == SourceId) return &List;
  return nullptr;
}

}  // namespace qz

namespace qz::import_document_builder {
namespace {

// Row order is part of the logic, because the first pattern found anywhere in the label wins.
// "date of registration" must meet the RegistrationDate row before the bare "date" row, or it
// would be answered with today's date. The word boundaries matter too: without them "company"
// would match "pan". Patterns are written in lower case, as the label is lowered before matching.
const std::vector<std::pair<QRegularExpression, QString>>& LABEL_MAP() {
  static const std::vector<std::pair<QRegularExpression, QString>> Map = [] {
    const std::pair<const char*, const char*> Rows[] = {
        {"name of (?:the )?(?:organi[sz]ation|ngo|applicant|institution)|organi[sz]ation name|applicant name|ngo name",
         "NGOName"},
        {"darpan", "DarpanId"},
        {"registration (?:no|number)|reg\\.? no", "RegistrationNumber"},
        {"registration date|date of registration", "RegistrationDate"},
        {"(?:legal )?status|type of (?:organi[sz]ation|registration)|registered as", "RegistrationType"},
        {"year of (?:establishment|registration)|established|founded", "EstablishedYear"},
        {"\\baddress\\b", "Address"},
        {"e-?mail", "Email"},
        {"phone|mobile|telephone|contact (?:no|number)", "Phone"},
        {"website|web site|url", "Website"},
        {"project title|title of (?:the )?project|name of (?:the )?project", "@title"},
        {"amount requested|grant amount|requested amount|amount sought|budget requested", "GrantCall.MaxFunding"},
        {"donor|funding agency|submitted to", "GrantCall.DonorName"},
        {"contact person|authori[sz]ed (?:signatory|person)|name of (?:the )?(?:head|chief functionary|ceo|director)",
         "@signatory"},
        {"designation", "@signatory_role"},
        {"\\bstate\\b", "State"},
        {"district", "Districts"},
        {"annual (?:budget|turnover)", "AnnualBudget"},
        {"\\bdate\\b", "@today"},
        {"\\bpan\\b", "@cert:PAN"},
        {"12a", "@cert:12A"},
        {"80g", "@cert:80G"},
        {"fcra", "@cert:FCRA"},
        {"csr", "@cert:CSR-1"},
        {"focus areas?|thematic area|sector", "FocusAreas"},
        {"mission", "Mission"},
        {"vision", "VisionValues"},
    };
    std::vector<std::pair<QRegularExpression, QString>> Built;
    for (const auto& [Pattern, Key] : Rows) Built.emplace_back(regex::make(QString::fromLatin1(Pattern)), QString::fromLatin1(Key));
    return Built;
  }();
  return Map;
}

// An entry with an empty value is passed over, so a later entry of the same name can still answer.
std::optional<QString> fact(const OrgFactMap& Facts, const QString& Name) {
  for (const auto& [Key, Value] : Facts)
    if (Key == Name && !Value.isEmpty()) return Value;
  return std::nullopt;
}

std::optional<QString> non_empty(const QString& Text) {
  return Text.isEmpty() ? std::nullopt : std::optional<QString>(Text);
}

}  // namespace

std::pair<QString, QString> signatory(const std::optional<NGOProfile>& Profile) {
  if (!Profile) return {};
  static const char* Keywords[] = {"director", "secretary", "chairperson", "chairman", "president", "ceo"};
  // The whole team is searched for one keyword before the next is tried, so the role outranks the
  // listed order: with a Secretary first and an Executive Director second, the director is
  // returned.
  for (const char* Keyword : Keywords)
    for (const TeamMember& Member : Profile->TeamMembers)
      if (!Member.Name.isEmpty() && Member.Role.toLower().contains(QLatin1String(Keyword)))
        return {Member.Name, Member.Role};
  return {};
}

std::optional<QString> label_value(const QString& Label, const BuildContext& Context) {
  const QString Lower = Label.toLower();
  for (const auto& [Pattern, Key] : LABEL_MAP()) {
    // The first matching row settles the answer: every branch below returns, so an empty value
    // gives none and no later row is tried.
    if (!Pattern.match(Lower).hasMatch()) continue;
    if (Key == u"@title") {
      if (auto Title = fact(Context.Facts, QStringLiteral("GrantCall.Title"))) return Title;
      return non_empty(Context.ProposalTitle);
    }
    if (Key == u"@today")
      return dates::strftime(Context.Today, Context.IsDayFirst ? QStringLiteral("%d/%m/%Y") : QStringLiteral("%m/%d/%Y"));
    if (Key == u"@signatory") return non_empty(signatory(Context.NgoProfile).first);
    if (Key == u"@signatory_role") return non_empty(signatory(Context.NgoProfile).second);
    if (Key.startsWith(u"@cert:")) {
      // "@cert:CSR-1" leaves "CSR-1", which must equal the stored certificate type exactly,
      // including case.
      const QString Type = Key.mid(Key.indexOf(u':') + 1);
      if (!Context.NgoProfile) return std::nullopt;
      for (const LegalCertificate& Cert : Context.NgoProfile->LegalCertificates)
        if (Cert.CertType == Type && !Cert.Number.isEmpty()) return Cert.Number;
      return std::nullopt;
    }
    return fact(Context.Facts, Key);
  }
  return std::nullopt;
}

BuildResult build_import_html(const ImportedProposal& Imported, const SourceOutline& Outline, const ImportPlan& Plan,
                              BuildContext& Context) {
  (void)Outline;
  Context.Blocks = Imported.Blocks;
  BuildResult Result;
  QString Html;
  for (const PlanItem& Item : Plan.Items) {
    Context.Headings.emplace_back(Item.Level, Item.Heading, Item.SourceId);
    if (!Item.Heading.isEmpty()) {
      // Heading tags exist for levels 1 to 6 only, so level 0 becomes h1 and level 8 becomes h6;
      // the context's heading list keeps the plan's own number.
      const QString Tag = QStringLiteral("h%1").arg(std::clamp(Item.Level, 1, 6));
      Html += u'<' + Tag + u"><a name=\"" + section_anchor(Item.SourceId) + u"\"></a>" + html::escape(Item.Heading) +
              u"</" + Tag + u'>';
    }
    std::vector<SlotInfo> Slots;
    if (Item.Action == QLatin1String(import_plan::ACTION_FILL_AI)) {
      // The same string goes into the HTML and into the slot record; a difference between them
      // would leave the slot impossible to find in the document.
      const QString Anchor = slot_anchor(Item.SourceId, -1);
      Html += u"<p><a name=\"" + Anchor + u"\"></a>" + QChar(ZERO_WIDTH) + u"</p>";
      Slots.push_back(SlotInfo{Anchor, Item.SourceId, -1, QStringLiteral("paragraph")});
    }
    Result.Slots.emplace_back(Item.SourceId, std::move(Slots));
  }
  Result.Html = Html;
  return Result;
}

}  // namespace qz::import_document_builder
