/*
 * Compiles an organisation's profile and AI preferences into one system prompt, and separately
 * composes a plain-text description of the organisation that has no token limit.
 * compile_system_prompt first settles the budget and the region, then joins the header,
 * credentials, geography, proof, priority fields, past work, writing rules and extra facts in that
 * order. The builders in detail return an empty string when they have nothing to say, and such
 * pieces are dropped before joining. One running count, the identity allowance left after the
 * header, is shared by the priority fields and then the extra facts. The report compiles the
 * prompt again and looks in it for the opening of each field.
 */
#include "services/ai/ngo_profile_ai.h"

#include <algorithm>

#include "utils/text.h"

// The organisation block of the system prompt and the plain-text "About the Organization"
// section. Every function here reads the records it is given and nothing else.
namespace qz::ngo_profile_ai {
namespace {

// A field cut to fit the identity allowance ends with this, so the cut is visible.
constexpr QChar ELLIPSIS{0x2026};
// A field that does not fit is cut only while more than this many tokens remain; with less the
// key is skipped, so that a later, shorter field may still fit whole.
constexpr int CUT_THRESHOLD_TOKENS = 10;
// The report looks for this much of each field's opening in the compiled block.
constexpr qsizetype REPORT_PROBE_CHARS = 40;

using text::is_blank;

// The region used when the caller gives none. It is returned by reference, so it relies on
// region_for handing out a profile that outlives the call.
const RegionProfile& neutral_region() { return region_profile::region_for(QString()); }

// Keeps empty pieces out of a list that will be joined, so no doubled separators appear. The test
// is for empty, not blank, so callers strip user text first.
void append_if(QStringList& Pieces, const QString& Piece) {
  if (!Piece.isEmpty()) Pieces.append(Piece);
}

// With a type, a year and a country the result reads like "You write grant proposals for Green
// Fields (Trust, est. 1998, India)." Details that are empty drop out, and the brackets go when
// none is left.
QString header(const NGOProfile& Profile, const std::optional<RegionProfile>& Region) {
  QStringList Items;
  if (!Profile.RegistrationType.isEmpty()) Items.append(Profile.RegistrationType);
  if (!Profile.EstablishedYear.isEmpty()) Items.append(QStringLiteral("est. ") + Profile.EstablishedYear);
  append_if(Items, country_for_profile(Profile, Region));
  // A missing name becomes a visible marker, so the sentence stays whole and the model is told
  // that the name is not set.
  QString Text = QStringLiteral("You write grant proposals for ") +
                 (Profile.NGOName.isEmpty() ? QStringLiteral("[organization name not set]") : Profile.NGOName);
  if (!Items.isEmpty()) Text += QStringLiteral(" (") + Items.join(QStringLiteral(", ")) + QStringLiteral(")");
  return Text + QStringLiteral(".");
}

// The walk order of the priority fields: the user's order, then every field key it lacks.
// A key the user listed twice is walked once: its text would otherwise be charged twice.
QStringList priority_order(const AIWritingPreferences& Preferences) {
  // Keys that match no section stay in the order and do no harm: section_text returns nothing for
  // them and the walk moves on. A user order of mission, mission, rest comes out as mission, rest,
  // recognition, approach.
  QStringList Order;
  for (const QString& Key : Preferences.FieldPriorityOrder)
    if (!Order.contains(Key)) Order.append(Key);
  // The sequence of this list is a ranking. Fields walked earlier take their tokens first, so
  // reordering it changes which fields are cut for users who set no order.
  for (QStringView Key : {FIELD_RECOGNITION, FIELD_MISSION, FIELD_APPROACH, FIELD_REST})
    if (!Order.contains(Key)) Order.append(Key.toString());
  return Order;
}

// An empty result means the profile has no text for this key, since build_field_sections leaves
// such sections out.
QString section_text(const FieldSections& Sections, const QString& Key) {
  for (const auto& [SectionKey, Text] : Sections)
    if (SectionKey == Key) return Text;
  return {};
}

}  // namespace

// Looks at the same three lists, and the same deciding field in each, as build_past_work does. A
// programme with a description but no name therefore does not count. The answer feeds the default
// budget, so the two functions must change together.
bool has_past_work(const AIWritingPreferences& Preferences) {
  for (const FlagshipProgramme& Programme : Preferences.Programmes)
    if (!is_blank(Programme.Name)) return true;
  for (const ProofPoint& Point : Preferences.ProofPoints)
    if (!is_blank(Point.Claim)) return true;
  for (const QString& Partner : Preferences.NameablePartners)
    if (!is_blank(Partner)) return true;
  return false;
}

// The country stated in the profile wins over the region's. compile_system_prompt passes a region
// it has already resolved, so the last fallback serves callers that have none.
QString country_for_profile(const NGOProfile& Profile, const std::optional<RegionProfile>& Region) {
  const QString Stated = text::strip(Profile.Country);
  if (!Stated.isEmpty()) return Stated;
  if (Region) return Region->Country;
  return neutral_region().Country;
}

namespace detail {

// Keeps the longest run of whole items from the start that fits. If the joined estimates are 8, 15
// and 22 tokens and the budget is 20, the first two items are returned. When even the first is too
// long the result is empty.
QString fit_items(const QStringList& Bits, int BudgetTokens) {
  QStringList Taken;
  for (const QString& Bit : Bits) {
    QStringList Candidate = Taken;
    Candidate.append(Bit);
    // The estimate is taken on the joined text, so the spaces count too. The loop stops at the
    // first item that does not fit instead of trying shorter ones after it, which makes list order
    // an order of importance.
    if (estimate_tokens(Candidate.join(QLatin1Char(' '))) > BudgetTokens) break;
    Taken = std::move(Candidate);
  }
  return Taken.join(QLatin1Char(' '));
}

// The sentences are added from most to least important, because fit_items drops them from the end:
// registration types, then numbers, then the annual budget, then the district status.
QString compile_credentials(const NGOProfile& Profile, int BudgetTokens, const std::optional<RegionProfile>& Region) {
  QStringList Sentences;
  QStringList Types;
  for (const LegalCertificate& Certificate : Profile.LegalCertificates) {
    const QString Type = text::strip(Certificate.CertType);
    // Several certificates of the same type are named once. The comparison is made after stripping
    // and is case-sensitive.
    if (!Type.isEmpty() && !Types.contains(Type)) Types.append(Type);
  }
  if (!Types.isEmpty())
    Sentences.append(QStringLiteral("Our registrations: ") + Types.join(QStringLiteral(", ")) + QStringLiteral("."));

  QStringList Numbers;
  if (!is_blank(Profile.RegistrationNumber))
    Numbers.append(QStringLiteral("registration number ") + text::strip(Profile.RegistrationNumber));
  if (!is_blank(Profile.DarpanId)) Numbers.append(QStringLiteral("Darpan ID ") + text::strip(Profile.DarpanId));
  if (!Numbers.isEmpty())
    Sentences.append(QStringLiteral("We are registered under ") + Numbers.join(QStringLiteral(" and ")) +
                     QStringLiteral("."));

  if (!is_blank(Profile.AnnualBudget))
    Sentences.append(QStringLiteral("Our annual budget is ") + text::strip(Profile.AnnualBudget) +
                     QStringLiteral("."));

  const RegionProfile& Active = Region ? *Region : neutral_region();
  // Both sides must agree: the profile claims the status and the region has such a category. The
  // label comes from the region, so a region without one leaves the sentence out.
  if (Profile.IsAspirationalDistrict && Active.HasPriorityDistricts)
    Sentences.append(QStringLiteral("We work in an ") + Active.PriorityDistrictLabel + QStringLiteral("."));

  return fit_items(Sentences, BudgetTokens);
}

// The allowance only chooses between the full list and the count. The count sentence is returned
// even when it is over the allowance, so an organisation with districts always gets a geography
// sentence.
QString compile_geography(const NGOProfile& Profile, int BudgetTokens) {
  QStringList Districts;
  for (const QString& District : Profile.Districts) {
    const QString Trimmed = text::strip(District);
    // Blank entries are dropped here, before the size is used, so they cannot inflate the printed
    // count.
    if (!Trimmed.isEmpty()) Districts.append(Trimmed);
  }
  const QString State = text::strip(Profile.State);
  if (Districts.isEmpty() && State.isEmpty()) return {};
  // A state alone is one short fact with nothing to roll up: it is printed whole whatever the
  // allowance, never as a count of zero districts.
  if (Districts.isEmpty()) return QStringLiteral("We work in ") + State + QStringLiteral(".");

  const QString Listed = Districts.join(QStringLiteral(", "));
  const QString Full = State.isEmpty()
                           ? QString(QStringLiteral("We work in ") + Listed + QStringLiteral("."))
                           : QString(QStringLiteral("We work in ") + Listed + QStringLiteral(" (") + State +
                                     QStringLiteral(")."));
  if (estimate_tokens(Full) <= BudgetTokens) return Full;
  // Never a partial list: the first few of thirty districts would read as all of them.
  const QString Count = QString::number(Districts.size());
  if (State.isEmpty()) return QStringLiteral("We work in ") + Count + QStringLiteral(" districts.");
  // Twelve districts in Bihar that are too long to list become "We work in 12 districts across
  // Bihar."
  return QStringLiteral("We work in ") + Count + QStringLiteral(" districts across ") + State + QStringLiteral(".");
}

// Takes metrics in profile order until the next would exceed the allowance, as fit_items does. It
// has its own loop because the lead and the closing stop must be counted and the separator is a
// comma.
QString compile_proof(const NGOProfile& Profile, int BudgetTokens) {
  static const QString Lead = QStringLiteral("Our results to date: ");
  QStringList Metrics;
  for (const ImpactMetric& Metric : Profile.ImpactMetrics) {
    const QString Label = text::strip(Metric.Label);
    const QString Value = text::strip(Metric.Value);
    if (Label.isEmpty() && Value.isEmpty()) continue;
    // The value comes before the label, as in "1200 children taught". The outer strip removes the
    // joining space when one of the two is empty.
    Metrics.append(text::strip(Value + QLatin1Char(' ') + Label));
  }
  QStringList Taken;
  for (const QString& Metric : Metrics) {
    QStringList Candidate = Taken;
    Candidate.append(Metric);
    if (estimate_tokens(Lead + Candidate.join(QStringLiteral(", ")) + QStringLiteral(".")) > BudgetTokens) break;
    Taken = std::move(Candidate);
  }
  // Without this, a profile with no metrics, or a first metric that is too long, would leave the
  // lead announcing nothing.
  if (Taken.isEmpty()) return {};
  return Lead + Taken.join(QStringLiteral(", ")) + QStringLiteral(".");
}

// Emits a keyed section only for fields that have content. The order here does not set the order
// in the prompt, which comes from priority_order, but it does set the order of the keys in the
// report.
FieldSections build_field_sections(const NGOProfile& Profile) {
  FieldSections Sections;
  if (!is_blank(Profile.Mission))
    Sections.emplace_back(FIELD_MISSION.toString(), QStringLiteral("Mission: ") + text::strip(Profile.Mission));
  if (!is_blank(Profile.ApproachDescription))
    Sections.emplace_back(FIELD_APPROACH.toString(),
                          QStringLiteral("Approach: ") + text::strip(Profile.ApproachDescription));

  QStringList Recognition;
  // Awards are reduced to a count while partners are named, giving for example "Recognition: 3
  // awards, partners: A, B."
  if (!Profile.Awards.isEmpty()) Recognition.append(QString::number(Profile.Awards.size()) + QStringLiteral(" awards"));
  if (!Profile.Partnerships.isEmpty())
    Recognition.append(QStringLiteral("partners: ") + Profile.Partnerships.join(QStringLiteral(", ")));
  if (!Recognition.isEmpty())
    Sections.emplace_back(FIELD_RECOGNITION.toString(),
                          QStringLiteral("Recognition: ") + Recognition.join(QStringLiteral(", ")) + QStringLiteral("."));

  // Three profile fields share one key, so they are ranked, kept or skipped as one. The founding
  // story stands last and is the first to be lost when the section is cut.
  QStringList Rest;
  if (!is_blank(Profile.VisionValues)) Rest.append(QStringLiteral("Vision: ") + text::strip(Profile.VisionValues));
  if (!Profile.FocusAreas.isEmpty()) Rest.append(QStringLiteral("Focus: ") + Profile.FocusAreas.join(QStringLiteral(", ")));
  if (!is_blank(Profile.FoundingStory)) Rest.append(text::strip(Profile.FoundingStory));
  if (!Rest.isEmpty()) Sections.emplace_back(FIELD_REST.toString(), Rest.join(QLatin1Char(' ')));
  return Sections;
}

// Turns programmes, proof points and partners into up to three sentences and applies no limit
// itself; the caller fits the result to the past-work allowance.
QString build_past_work(const AIWritingPreferences& Preferences) {
  QStringList Sentences;
  QStringList Programmes;
  for (const FlagshipProgramme& Programme : Preferences.Programmes) {
    const QString Name = text::strip(Programme.Name);
    if (Name.isEmpty()) continue;
    const QString Description = text::strip(Programme.Description);
    // Descriptions go in brackets and programmes are separated by semicolons, so commas inside a
    // description do not look like the start of another programme.
    Programmes.append(Description.isEmpty() ? Name
                                            : QString(Name + QStringLiteral(" (") + Description + QStringLiteral(")")));
  }
  if (!Programmes.isEmpty())
    Sentences.append(QStringLiteral("Our programmes: ") + Programmes.join(QStringLiteral("; ")) + QStringLiteral("."));

  QStringList Results;
  for (const ProofPoint& Point : Preferences.ProofPoints) {
    const QString Claim = text::strip(Point.Claim);
    if (Claim.isEmpty()) continue;
    const QString Figure = text::strip(Point.Figure);
    Results.append(Figure.isEmpty() ? Claim : QString(Claim + QStringLiteral(" (") + Figure + QStringLiteral(")")));
  }
  if (!Results.isEmpty())
    Sentences.append(QStringLiteral("Proven results: ") + Results.join(QStringLiteral("; ")) + QStringLiteral("."));

  QStringList Partners;
  for (const QString& Partner : Preferences.NameablePartners) append_if(Partners, text::strip(Partner));
  // The ban on naming others goes out only together with at least one usable partner name. An
  // empty list adds neither sentence.
  if (!Partners.isEmpty())
    Sentences.append(QStringLiteral("The only partners you may name are: ") + Partners.join(QStringLiteral(", ")) +
                     QStringLiteral(". Name no other organisation."));
  return Sentences.join(QLatin1Char(' '));
}

// The tone sentence is added unconditionally, so the result is never empty, and
// compile_system_prompt appends it without a check or an allowance.
QString build_writing_rules(const AIWritingPreferences& Preferences) {
  // Only rules for the model go here. Banned terms, the glossary, spelling and the formats are
  // enforced on the reply by the wording polish; telling the model too would spend tokens twice.
  QStringList Sentences;
  // A tone of "Warm" with the language "British English" gives "Tone: warm British English."
  Sentences.append(QStringLiteral("Tone: ") + Preferences.Tone.toLower() + QLatin1Char(' ') + Preferences.Language +
                   QStringLiteral("."));
  const QString Reader = text::strip(Preferences.Reader);
  if (!Reader.isEmpty()) Sentences.append(QStringLiteral("You are writing for: ") + Reader + QStringLiteral("."));

  // The values are matched exactly, including case, here and in the three choices below. Any other
  // value adds no sentence and leaves that aspect to the model, so renaming an option elsewhere
  // would silently drop its rule.
  const QString Voice = text::strip(Preferences.NarrativeVoice);
  if (Voice == u"We")
    Sentences.append(QStringLiteral("Refer to the organisation as \"we\"."));
  else if (Voice == u"The organisation")
    Sentences.append(QStringLiteral("Refer to the organisation as \"the organisation\"."));
  else if (Voice == u"Third person")
    Sentences.append(QStringLiteral("Write about the organisation in the third person, by name."));

  if (Preferences.ClaimStrength == u"Conservative")
    Sentences.append(QStringLiteral("Keep claims measured and understated; never overstate what is proven."));
  else if (Preferences.ClaimStrength == u"Confident")
    Sentences.append(QStringLiteral("State the organisation's strengths confidently, without exaggerating."));

  if (Preferences.SentenceLength == u"Short")
    Sentences.append(QStringLiteral("Prefer short, direct sentences."));
  else if (Preferences.SentenceLength == u"Long")
    Sentences.append(QStringLiteral("Longer, complex sentences are acceptable."));

  if (Preferences.JargonLevel == u"Plain")
    Sentences.append(QStringLiteral("Use plain language; avoid development-sector jargon."));
  else if (Preferences.JargonLevel == u"Technical")
    Sentences.append(QStringLiteral("Sector and technical terminology is expected."));

  if (!Preferences.PreferredTerms.isEmpty()) {
    QStringList Quoted;
    // The quotes mark where each term begins and ends, which matters for terms of several words or
    // with commas.
    for (const QString& Term : Preferences.PreferredTerms) Quoted.append(QLatin1Char('"') + Term + QLatin1Char('"'));
    Sentences.append(QStringLiteral("Use: ") + Quoted.join(QStringLiteral(", ")) + QStringLiteral("."));
  }
  if (Preferences.UseDignityLanguage)
    Sentences.append(QStringLiteral("Write about the people served with dignity: they are participants and "
                                    "community members, never passive or helpless."));
  if (Preferences.ProtectChildAndHealthData)
    Sentences.append(
        QStringLiteral("Never name an individual child or beneficiary and never give personal health details."));
  return Sentences.join(QLatin1Char(' '));
}

// The facts come before the style sample, and the sample carries its own instruction so that the
// model takes the voice from it and not the content.
QString build_extra_facts(const AIWritingPreferences& Preferences) {
  QStringList Pieces;
  append_if(Pieces, text::strip(Preferences.ExtraFacts));
  const QString Sample = text::strip(Preferences.StyleExemplar);
  if (!Sample.isEmpty())
    Pieces.append(QStringLiteral("Match the voice of this sample of our own writing (do not copy its facts): \"") +
                  text::collapse(Sample) + QLatin1Char('"'));
  return Pieces.join(QLatin1Char(' '));
}

}  // namespace detail

// Each block has its own allowance, and what credentials, geography, proof or past work leave
// unused is not passed on. Only the identity allowance carries over, from field to field and then
// to the extras.
QString compile_system_prompt(const NGOProfile& Profile, const std::optional<PromptBudget>& Budget,
                              const std::optional<RegionProfile>& Region) {
  const AIWritingPreferences& Preferences = Profile.AIPreferences;
  // A budget from the caller wins outright. Otherwise the default is built from the user's token
  // setting, where 0 means not set, and from whether there is past work to make room for.
  const PromptBudget Active =
      Budget ? *Budget
             : ai_budgets::default_budget(Preferences.TokenBudget != 0 ? std::optional<int>(Preferences.TokenBudget)
                                                                       : std::nullopt,
                                          has_past_work(Preferences));
  const RegionProfile& ActiveRegion = Region ? *Region : neutral_region();

  QStringList Pieces;
  const QString Header = header(Profile, ActiveRegion);
  Pieces.append(Header);
  append_if(Pieces, detail::compile_credentials(Profile, Active.Credentials, ActiveRegion));
  append_if(Pieces, detail::compile_geography(Profile, Active.Geography));
  append_if(Pieces, detail::compile_proof(Profile, Active.Proof));

  // The priority fields share what the header leaves of the identity allowance. The header itself
  // is always included, even when it alone is over.
  const FieldSections Sections = detail::build_field_sections(Profile);
  // Clamped at zero because the header may exceed the allowance. With 120 tokens for identity and
  // a header of 30, the fields share 90.
  int Remaining = std::max(0, Active.Identity - estimate_tokens(Header));
  // With 90 tokens left and fields needing 40, 70 and 20, the first goes in whole and leaves 50,
  // the second is cut to fill those 50, and the third gets nothing. With only 8 left, a field of
  // 70 is skipped and a later one of 6 still goes in whole.
  for (const QString& Key : priority_order(Preferences)) {
    const QString Text = section_text(Sections, Key);
    if (Text.isEmpty()) continue;
    const int Needed = estimate_tokens(Text);
    if (Needed <= Remaining) {
      Pieces.append(Text);
      Remaining -= Needed;
    } else if (Remaining > CUT_THRESHOLD_TOKENS) {
      // Converts the tokens left into characters and holds one back for the ellipsis. At 4
      // characters per token, 50 tokens would keep 199. Trailing space is removed afterwards so
      // the ellipsis sits against the last word.
      const qsizetype Keep = std::max(0, Remaining * CHARS_PER_TOKEN - 1);
      Pieces.append(text::rstrip(text::cut(Text, Keep)) + ELLIPSIS);
      // A cut uses up the allowance, so no later field is cut as well and the extras are left with
      // a budget of zero.
      Remaining = 0;
    }
  }

  // Past work is charged to its own allowance and leaves Remaining untouched.
  append_if(Pieces, detail::fit(detail::build_past_work(Preferences), Active.PastWork));
  Pieces.append(detail::build_writing_rules(Preferences));
  // The extras are the first thing out under a squeeze: they get only what the fields left.
  append_if(Pieces, detail::fit(detail::build_extra_facts(Preferences), Remaining));
  return Pieces.join(QLatin1Char(' '));
}

// Compiles with the same arguments and then sorts the profile's fields into included and trimmed.
// A field that was cut still counts as included if its opening survived; trimmed means the opening
// is not in the prompt.
SystemPromptReport compile_system_prompt_report(const NGOProfile& Profile, const std::optional<PromptBudget>& Budget,
                                                const std::optional<RegionProfile>& Region) {
  SystemPromptReport Report{compile_system_prompt(Profile, Budget, Region), {}, {}};
  for (const auto& [Key, Text] : detail::build_field_sections(Profile)) {
    // An empty probe is found in any text, so an empty section would be reported as included.
    if (Text.isEmpty()) continue;
    // The probe must stay shorter than the smallest cut, or cut fields would be reported as
    // trimmed. A cut happens with at least 11 tokens left, which at 4 characters per token keeps
    // 43 characters before trailing space is removed. A section shorter than the probe is compared
    // whole.
    const QString Probe = text::cut(Text, REPORT_PROBE_CHARS);
    (Report.PromptText.contains(Probe) ? Report.IncludedKeys : Report.TrimmedKeys).append(Key);
  }
  return Report;
}

// Uses the profile fields in full, with no budget and no AI preferences, so a long founding story
// appears uncut.
QString compose_about_the_organization(const NGOProfile& Profile) {
  QStringList Intro;
  append_if(Intro, text::strip(Profile.NGOName));
  if (!Profile.RegistrationType.isEmpty())
    Intro.append(QStringLiteral("a registered ") + Profile.RegistrationType.toLower());
  if (!is_blank(Profile.EstablishedYear))
    Intro.append(QStringLiteral("established in ") + text::strip(Profile.EstablishedYear));
  QStringList Places;
  if (!Profile.Districts.isEmpty()) Places.append(Profile.Districts.join(QStringLiteral(", ")));
  append_if(Places, text::strip(Profile.State));
  if (!Places.isEmpty()) Intro.append(QStringLiteral("working in ") + Places.join(QStringLiteral(", ")));

  QStringList Paragraphs;
  if (Intro.size() == 1) {
    Paragraphs.append(Intro.front() + QStringLiteral("."));
  } else if (Intro.size() > 1) {
    // The first item is the subject and the rest follow "is": "Green Fields is a registered trust,
    // established in 1998, working in Gaya, Bihar."
    Paragraphs.append(Intro.front() + QStringLiteral(" is ") + Intro.mid(1).join(QStringLiteral(", ")) +
                      QStringLiteral("."));
  }
  if (!is_blank(Profile.Mission)) Paragraphs.append(QStringLiteral("Mission: ") + text::strip(Profile.Mission));
  if (!is_blank(Profile.VisionValues))
    Paragraphs.append(QStringLiteral("Vision: ") + text::strip(Profile.VisionValues));
  if (!Profile.FocusAreas.isEmpty())
    Paragraphs.append(QStringLiteral("Focus areas: ") + Profile.FocusAreas.join(QStringLiteral(", ")) +
                      QStringLiteral("."));
  append_if(Paragraphs, text::strip(Profile.FoundingStory));
  if (!is_blank(Profile.ApproachDescription))
    Paragraphs.append(QStringLiteral("Approach: ") + text::strip(Profile.ApproachDescription));

  QStringList Metrics;
  for (const ImpactMetric& Metric : Profile.ImpactMetrics) {
    if (is_blank(Metric.Label) && is_blank(Metric.Value)) continue;
    append_if(Metrics, text::strip(Metric.Value + QLatin1Char(' ') + Metric.Label));
  }
  const QString Impact = Metrics.join(QStringLiteral(", "));
  if (!Impact.isEmpty()) Paragraphs.append(QStringLiteral("Impact to date: ") + Impact + QStringLiteral("."));

  // Reached when neither the introduction nor any other field gave text, so the caller gets a
  // message instead of an empty section.
  if (Paragraphs.isEmpty()) return ABOUT_NOT_ENOUGH_DATA.toString();
  return Paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace qz::ngo_profile_ai
