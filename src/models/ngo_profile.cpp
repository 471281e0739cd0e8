/*
 * Supplies the fixed lists of choice labels for the organisation profile and works out which
 * writing settings apply to one section of a proposal. The per-section lookups share one path:
 * rule_for finds the section's override row, and the caller takes that row's value or falls back
 * when it is blank or zero. Tone, creativity and minimum words fall back to the record's own
 * members, while shape falls back to a built-in list of section names. The lookups are const and
 * keep no state, so an edit to the preferences shows in the next call.
 */
#include "models/ngo_profile.h"

#include "utils/text.h"

namespace qz {
namespace ngo_profile {

// Each list is a function-local static, built on the first call and kept until the program ends.
// Callers may therefore hold the reference, and another file's static initialiser can call the
// function without depending on initialisation order.
#define QZ_VOCABULARY(Name, ...)                  \
  const QStringList& Name() {                     \
    static const QStringList Values{__VA_ARGS__}; \
    return Values;                                \
  }

// The member defaults in the header repeat some of these labels as separate literals, such as
// "Trust" and "Formal", so a label reworded here must be reworded there too.
QZ_VOCABULARY(REGISTRATION_TYPES, QStringLiteral("Trust"), QStringLiteral("Society"),
              QStringLiteral("Section 8 Company"), QStringLiteral("Other"))
QZ_VOCABULARY(CERTIFICATE_TYPES, QStringLiteral("PAN"), QStringLiteral("12A"), QStringLiteral("80G"),
              QStringLiteral("CSR-1"), QStringLiteral("FCRA"))
QZ_VOCABULARY(COVER_LAYOUTS, QStringLiteral("Classic Centered"), QStringLiteral("Photo Banner"),
              QStringLiteral("Side Stripe"), QStringLiteral("Minimal"))
QZ_VOCABULARY(TEAM_MEMBER_TYPES, QStringLiteral("Staff"), QStringLiteral("Board"))
QZ_VOCABULARY(ALL_SDGS, QStringLiteral("1 No Poverty"), QStringLiteral("2 Zero Hunger"),
              QStringLiteral("3 Good Health & Well-being"), QStringLiteral("4 Quality Education"),
              QStringLiteral("5 Gender Equality"), QStringLiteral("6 Clean Water & Sanitation"),
              QStringLiteral("7 Affordable & Clean Energy"), QStringLiteral("8 Decent Work & Economic Growth"),
              QStringLiteral("9 Industry, Innovation & Infrastructure"), QStringLiteral("10 Reduced Inequalities"),
              QStringLiteral("11 Sustainable Cities & Communities"),
              QStringLiteral("12 Responsible Consumption & Production"), QStringLiteral("13 Climate Action"),
              QStringLiteral("14 Life Below Water"), QStringLiteral("15 Life on Land"),
              QStringLiteral("16 Peace, Justice & Strong Institutions"),
              QStringLiteral("17 Partnerships for the Goals"))

QZ_VOCABULARY(AI_TONES, QStringLiteral("Formal"), QStringLiteral("Persuasive"), QStringLiteral("Simple"),
              QStringLiteral("Academic"))
QZ_VOCABULARY(AI_READERS, QStringLiteral("Institutional donor"), QStringLiteral("CSR committee"),
              QStringLiteral("Government department"), QStringLiteral("Individual donor"),
              QStringLiteral("Foundation programme officer"))
QZ_VOCABULARY(AI_NARRATIVE_VOICES, QStringLiteral("We"), QStringLiteral("The organisation"),
              QStringLiteral("Third person"))
QZ_VOCABULARY(AI_CLAIM_STRENGTHS, QStringLiteral("Conservative"), QStringLiteral("Balanced"),
              QStringLiteral("Confident"))
QZ_VOCABULARY(AI_SENTENCE_LENGTHS, QStringLiteral("Short"), QStringLiteral("Mixed"), QStringLiteral("Long"))
QZ_VOCABULARY(AI_JARGON_LEVELS, QStringLiteral("Plain"), QStringLiteral("Sector-standard"),
              QStringLiteral("Technical"))
QZ_VOCABULARY(AI_ENGLISH_VARIANTS, QStringLiteral("Indian"), QStringLiteral("British"), QStringLiteral("American"))
QZ_VOCABULARY(AI_NUMBER_FORMATS, QStringLiteral("Lakh / crore"), QStringLiteral("International millions"))
QZ_VOCABULARY(AI_DATE_FORMATS, QStringLiteral("DD/MM/YYYY"), QStringLiteral("Month DD, YYYY"))
QZ_VOCABULARY(AI_CURRENCY_STYLES, QStringLiteral("Symbol (\u20B925,00,000)"),
              QStringLiteral("Code (INR 2,500,000)"))
QZ_VOCABULARY(AI_SPELLINGS, QStringLiteral("-ise (British/Indian)"), QStringLiteral("-ize (American)"))
QZ_VOCABULARY(AI_SECTION_SHAPES, QStringLiteral("Prose"), QStringLiteral("List"))
QZ_VOCABULARY(AI_LIST_MARKERS, QStringLiteral("- "), QStringLiteral("\u2022 "), QStringLiteral("1. "))
QZ_VOCABULARY(AI_CREATIVITY_LEVELS, QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"))
QZ_VOCABULARY(AI_ON_FAILURE, QStringLiteral("Use the offline draft"), QStringLiteral("Leave the section empty"))

QZ_VOCABULARY(DEFAULT_LIST_SECTIONS, QStringLiteral("Specific Objectives"), QStringLiteral("Timeline"),
              QStringLiteral("Budget"), QStringLiteral("Risk Analysis"), QStringLiteral("Annexures"))

#undef QZ_VOCABULARY

}  // namespace ngo_profile

// Returns a copy, so changing the result leaves SectionRules as it was.
SectionRule AIWritingPreferences::rule_for(const QString& SectionName) const {
  for (const SectionRule& Rule : SectionRules) {
    if (Rule.SectionName == SectionName) return Rule;
  }
  // The blank row's empty texts and zero MinWords let the callers below treat a missing rule and
  // an inheriting one alike.
  SectionRule Blank;
  Blank.SectionName = SectionName;
  return Blank;
}

// There is no record-level shape to inherit. With no shape set by a rule, "Budget" gives "List"
// but "budget" gives "Prose", because the name match is case-sensitive.
QString AIWritingPreferences::shape_for(const QString& SectionName) const {
  const SectionRule Rule = rule_for(SectionName);
  if (!Rule.Shape.isEmpty()) return Rule.Shape;
  return ngo_profile::DEFAULT_LIST_SECTIONS().contains(SectionName) ? QStringLiteral("List")
                                                                     : QStringLiteral("Prose");
}

int AIWritingPreferences::min_words_for(const QString& SectionName) const {
  const int RuleWords = rule_for(SectionName).MinWords;
  // Zero means inherit, so with a record minimum of 250 a rule of 120 gives 120 and a rule of 0
  // gives 250; a rule cannot ask for no minimum.
  return RuleWords != 0 ? RuleWords : MinWords;
}

QString AIWritingPreferences::tone_for(const QString& SectionName) const {
  const SectionRule Rule = rule_for(SectionName);
  // Only a truly empty text inherits; a Tone of one space counts as an override.
  return Rule.Tone.isEmpty() ? Tone : Rule.Tone;
}

QString AIWritingPreferences::creativity_for(const QString& SectionName) const {
  const SectionRule Rule = rule_for(SectionName);
  return Rule.Creativity.isEmpty() ? Creativity : Rule.Creativity;
}

QStringList AIWritingPreferences::approved_figures() const {
  QStringList Figures;
  for (const QString& Entry : ApprovedFigures) {
    const QString Figure = text::strip(Entry);
    if (!Figure.isEmpty()) Figures << Figure;
  }
  // Approved entries " 500 ", "500" and "" followed by proof figures "500", "12" and "12" give
  // "500", "500", "12".
  for (const ProofPoint& Point : ProofPoints) {
    const QString Figure = text::strip(Point.Figure);
    // The check runs against the growing result, so it also drops repeats among the proof points.
    // It compares text, not value: "1,200" and "1200" both stay.
    if (!Figure.isEmpty() && !Figures.contains(Figure)) Figures << Figure;
  }
  return Figures;
}

}  // namespace qz
