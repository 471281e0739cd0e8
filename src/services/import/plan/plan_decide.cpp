/*
 * Decides by fixed rules how each heading of an outline is filled. The plan builder collects the
 * nodes worth an item, matches all their headings, settles which keyword matches keep their key,
 * and only then decides node by node in document order. A decision looks up the matched section in
 * the organisation's outline and falls back to the core pack of general facts when that section
 * cannot be used. A user's correction runs the same decision for one item, so both paths follow
 * the same rules.
 */
#include <algorithm>

#include "services/import/plan/outline.h"
#include "services/import/plan/plan.h"
#include "services/import/plan/section_map.h"

namespace qz::import_plan {
namespace {

namespace map = import_section_map;

const OrgSection* section_of(const OrgOutline& Org, const QString& Key) {
  for (const auto& [K, Section] : Org.Sections)
    if (K == Key) return &Section;
  return nullptr;
}

QString hint_for(const QString& Key) {
  static const std::vector<std::pair<QString, QString>> Hints{
      {QStringLiteral("budget"), QStringLiteral("Link a budget to this proposal (\U0001F4B0 Budget tab)")},
      {QStringLiteral("team"), QStringLiteral("Add team members in Profile \u2192 Team & Board")},
      {QStringLiteral("legal status"), QStringLiteral("Add registrations in Profile \u2192 Legal & Compliance")},
      {QStringLiteral("geographic coverage"), QStringLiteral("Add your state and districts in Profile \u2192 Geography")},
      {QStringLiteral("beneficiaries"), QStringLiteral("Add your districts or villages in Profile \u2192 Geography")},
      {QStringLiteral("annexures"), QStringLiteral("Add certificates and audit reports in Profile")},
      {QStringLiteral("donor details"), QStringLiteral("Link a grant call to this proposal")}};
  for (const auto& [K, Hint] : Hints)
    if (K == Key) return Hint;
  return {};
}

bool has_field(const OrgFactMap& Facts, const QString& Name) {
  return std::any_of(Facts.begin(), Facts.end(), [&](const auto& F) { return F.first == Name; });
}

// A Fill other than FILL_TEMPLATE counts as FILL_AI. The old reason is overwritten, so a FILLED
// item ends with an empty one.
PlanItem& fill(PlanItem& Item, const OrgSection& Section, const char* Marker, const QString& Reason = {}) {
  Item.OrgKey = Section.Key;
  Item.Trust = Section.Trust;
  Item.Action = QString::fromLatin1(Section.Fill == QLatin1String(map::FILL_TEMPLATE) ? ACTION_FILL_TEMPLATE : ACTION_FILL_AI);
  Item.FactsUsed = Section.Facts;
  Item.Missing = Section.Missing;
  Item.Marker = QString::fromLatin1(Marker);
  Item.Reason = Reason;
  return Item;
}

// Leaves Item.Missing alone, so the fields listed by template_without_data before the call still
// show.
PlanItem& fill_from_core(PlanItem& Item, const OrgOutline& Org, const QString& Reason) {
  Item.OrgKey = QString::fromLatin1(map::UNMATCHED_KEY);
  Item.Trust = QString::fromLatin1(map::TRUST_DERIVED);
  Item.Action = QString::fromLatin1(ACTION_FILL_AI);
  Item.FactsUsed = Org.CorePack;
  Item.Marker = QString::fromLatin1(MARKER_REVIEW);
  Item.Reason = Reason;
  return Item;
}

// Reached when none of a template section's required fields is met, or when an unclear match has
// no facts at all. The special cases come before the general hint.
PlanItem& template_without_data(PlanItem& Item, const OrgSection& Section, const OrgOutline& Org) {
  Item.OrgKey = Section.Key;
  Item.Trust = Section.Trust;
  Item.FactsUsed = Section.Facts;
  Item.Missing = Section.Missing;
  const QString& Key = Section.Key;
  const auto set = [&Item](const char* Action, const char* Marker, const QString& Reason) -> PlanItem& {
    Item.Action = QString::fromLatin1(Action);
    Item.Marker = QString::fromLatin1(Marker);
    Item.Reason = Reason;
    return Item;
  };
  // RequiredDocuments is only optional for annexures, so without a certificate or audit report the
  // sufficiency is NONE even though there is a list to show.
  if (Key == u"annexures" && has_field(Section.Facts, QStringLiteral("GrantCall.RequiredDocuments")))
    return set(ACTION_FILL_TEMPLATE, MARKER_REVIEW,
               QStringLiteral("Documents required by the donor are listed \u2014 some are not in your profile"));
  if (Key == u"cover letter")
    return set(ACTION_FILL_TEMPLATE, MARKER_REVIEW,
               u"Letter frame filled from your profile \u2014 add: " + Section.Missing.join(QStringLiteral(", ")));
  if (Key == u"budget" && Item.HasTableShell)
    return set(ACTION_FILL_TEMPLATE, MARKER_REVIEW,
               QStringLiteral("Table from the source \u2014 enter your figures, or link a budget"));
  QString Hint = hint_for(Key);
  if (Hint.isEmpty()) Hint = u"Add: " + Section.Missing.join(QStringLiteral(", "));
  if (NARRATIVE_FALLBACK_KEYS().contains(Key) && !Org.CorePack.empty()) {
    fill_from_core(Item, Org, Hint + u" \u2014 written from your general profile; check it");
    // fill_from_core has just set the unmatched key; putting the section's own key back keeps the
    // item read as, say, "team" while its facts are the core pack.
    Item.OrgKey = Section.Key;
    return Item;
  }
  if (Key == u"budget") return set(ACTION_FILL_TEMPLATE, MARKER_REVIEW, Hint);
  return set(ACTION_EMPTY, MARKER_EMPTY, Hint);
}

bool is_filled_or_partial(const PlanItem& Item) {
  return Item.Marker == QLatin1String(MARKER_FILLED) || Item.Marker == QLatin1String(MARKER_PARTIAL);
}

}  // namespace

const QStringList& NARRATIVE_FALLBACK_KEYS() {
  static const QStringList Keys{QStringLiteral("legal status"), QStringLiteral("team"), QStringLiteral("beneficiaries"),
                                QStringLiteral("geographic coverage"), QStringLiteral("donor details")};
  return Keys;
}

// Tries the rebuilt contents, the matched section, a template without data and the core pack, with
// EMPTY last. The marker is lowered only afterwards, because those checks need the final key and
// marker.
PlanItem decide(const OutlineNode& Node, const Match& M, const OrgOutline& Org, bool IsDuplicate) {
  PlanItem Item;
  Item.SourceId = Node.Id;
  Item.Heading = Node.Heading;
  Item.Level = Node.Level;
  Item.Match = M;
  Item.IsDuplicate = IsDuplicate;
  Item.IsAdded = Node.IsAdded;
  Item.HasTableShell =
      std::any_of(Node.Body.begin(), Node.Body.end(), [](const BodyItem& B) { return B.Kind == u"table"; });
  if (M.Rule == u"contents") {
    Item.OrgKey = QString::fromLatin1(import_matcher::CONTENTS_KEY);
    Item.Action = QString::fromLatin1(ACTION_FILL_TEMPLATE);
    Item.Marker = QString::fromLatin1(MARKER_FILLED);
    Item.Reason = QStringLiteral("Contents rebuilt from this proposal's headings");
    return Item;
  }
  const bool IsMatched = M.Status == QLatin1String(import_matcher::MATCHED);
  const bool IsUnclear = M.Status == QLatin1String(import_matcher::UNCLEAR);
  const OrgSection* Section = nullptr;
  // A duplicate gets no section, so it drops through to the core pack instead of repeating the
  // earlier heading's facts.
  if ((IsMatched || IsUnclear) && M.Key && !M.Key->isEmpty() && !IsDuplicate) Section = section_of(Org, *M.Key);
  bool Decided = false;
  if (Section) {
    // Sufficiency is ignored for an unclear match: even a section with all its fields gets REVIEW,
    // since the reading itself needs confirming.
    if (IsUnclear) {
      if (!Section->Facts.empty())
        fill(Item, *Section, MARKER_REVIEW, u"Read as " + Section->Label + u" \u2014 confirm or change"), Decided = true;
    } else if (Section->Sufficiency == QLatin1String(map::SUFFICIENCY_FULL)) {
      fill(Item, *Section, MARKER_FILLED), Decided = true;
    } else if (Section->Sufficiency == QLatin1String(map::SUFFICIENCY_PARTIAL)) {
      fill(Item, *Section, MARKER_PARTIAL, u"Missing: " + Section->Missing.join(QStringLiteral(", "))), Decided = true;
    } else if (Section->Sufficiency == QLatin1String(map::SUFFICIENCY_DERIVED)) {
      fill(Item, *Section, MARKER_REVIEW, QStringLiteral("Written from related organisation data \u2014 check and change it"));
      Decided = true;
    }
    if (!Decided && Section->Fill == QLatin1String(map::FILL_TEMPLATE))
      template_without_data(Item, *Section, Org), Decided = true;
  }
  // AI sections with sufficiency NONE end here. A heading matched as methodology with
  // FlagshipProgrammes but no ApproachDescription meets 0 of 1 required fields, so it is written
  // from the core pack and its OrgKey becomes the unmatched key.
  if (!Decided) {
    const QString Reason = IsDuplicate ? QStringLiteral("Possible duplicate of an earlier heading")
                           : M.Status == QLatin1String(import_matcher::UNMATCHED)
                               ? QStringLiteral("No matching data \u2014 written from your core profile")
                               : QStringLiteral("No direct data for this section \u2014 written from your core profile");
    if (!Org.CorePack.empty()) {
      fill_from_core(Item, Org, Reason);
    } else {
      Item.Action = QString::fromLatin1(ACTION_EMPTY);
      Item.Marker = QString::fromLatin1(MARKER_EMPTY);
      Item.Reason = QStringLiteral("Nothing in the Profile to write from \u2014 add your Mission and Approach");
    }
  }
  if (Item.OrgKey && map::DERIVED_ALWAYS_REVIEW().contains(*Item.OrgKey) && is_filled_or_partial(Item)) {
    Item.Marker = QString::fromLatin1(MARKER_REVIEW);
  } else if (Item.HasTableShell && Item.OrgKey.value_or(QString()) != u"budget" && is_filled_or_partial(Item)) {
    // A team section that reached FILLED drops to REVIEW when the source had a table there. Budget
    // is exempt and gets its own note below when Budget.Lines is not among the facts.
    Item.Marker = QString::fromLatin1(MARKER_REVIEW);
    Item.Notes << QStringLiteral("Table from the source \u2014 enter your figures");
  }
  if (Item.OrgKey.value_or(QString()) == u"budget" && Item.Action == QLatin1String(ACTION_FILL_TEMPLATE) &&
      !has_field(Item.FactsUsed, QStringLiteral("Budget.Lines")))
    Item.Notes << QStringLiteral("No budget linked to this proposal yet");
  return Item;
}

ImportPlan build_import_plan(const std::vector<OutlineNode>& Sections, const OrgOutline& Org, const QString& File,
                             const QString& Kind, HeadingMatches* Known) {
  ImportPlan Plan;
  Plan.File = File;
  Plan.Kind = Kind;
  std::vector<const OutlineNode*> Kept;
  for (const OutlineNode* Node : import_outline::walk(Sections))
    if (!Node->Heading.isEmpty() || !Node->Body.empty()) Kept.push_back(Node);
  std::vector<Match> Matches;
  // Matches stays parallel to Kept, index by index. Body text without a heading skips the matcher.
  for (const OutlineNode* Node : Kept)
    Matches.push_back(Node->Heading.isEmpty()
                          ? Match{QString::fromLatin1(import_matcher::UNMATCHED), std::nullopt, 0.0, QString(), std::nullopt}
                          : Known != nullptr ? Known->of(Node->Normalized)
                                               : import_matcher::match_heading(Node->Normalized));
  const auto firm = [](const Match& M) {
    return M.Status == QLatin1String(import_matcher::MATCHED) && M.Key && !M.Key->isEmpty();
  };
  QStringList StrongKeys, KeywordKeys, UsedKeys;
  // Collected over the whole document first, so a MATCHED heading near the end still takes its key
  // from a keyword match before it.
  for (const Match& M : Matches)
    if (firm(M)) StrongKeys << *M.Key;
  for (Match& M : Matches) {
    if (M.Rule != u"keyword") continue;
    const QString Key = M.Key.value_or(QString());
    if (Key == u"budget") continue;
    // Of two keyword headings read as "team", the first keeps the key and the second becomes
    // UNMATCHED, with its confidence kept and "team" in the last field. Budget has already skipped
    // this test, so several headings may keep that key.
    if (StrongKeys.contains(Key) || KeywordKeys.contains(Key))
      M = Match{QString::fromLatin1(import_matcher::UNMATCHED), std::nullopt, M.Confidence, QStringLiteral("keyword-taken"), Key};
    else
      KeywordKeys << Key;
  }
  for (std::size_t I = 0; I < Kept.size(); ++I) {
    // Tested before the key is added, or each heading would count as its own duplicate. Unclear
    // matches neither use up a key nor become duplicates.
    const bool IsDuplicate = firm(Matches[I]) && UsedKeys.contains(*Matches[I].Key);
    if (firm(Matches[I])) UsedKeys << *Matches[I].Key;
    Plan.Items.push_back(decide(*Kept[I], Matches[I], Org, IsDuplicate));
  }
  return Plan;
}

// Replaces the whole item, so IsChecked returns to false. Node must be the node of SourceId,
// because the new item takes its id from Node. Other items are not decided again, even if one
// already holds Key.
std::optional<PlanItem> accept_match(ImportPlan& Plan, const QString& SourceId, const QString& Key,
                                     const OutlineNode& Node, const OrgOutline& Org) {
  PlanItem* Old = Plan.item(SourceId);
  if (!Old || !map::registry_row(Key)) return std::nullopt;
  *Old = decide(Node, Match{QString::fromLatin1(import_matcher::MATCHED), Key, 1.0, QStringLiteral("user"), std::nullopt},
                Org, false);
  return *Old;
}

}  // namespace qz::import_plan
