/*
 * Supplies the hash of a funding call, the labels of its kinds and the shipped calls. Both tables
 * are function-local statics, built on the first call and handed out by const reference, so
 * callers may keep references to their elements. The hash walks through the same fields that
 * FundCall's equality compares, which lets equal calls meet in a hash container. The Kind of each
 * shipped call is a key of the label table, so kind_label finds a label for all of them.
 */
#include "services/funders/catalog.h"

#include <QHash>

namespace qz {

// Equal calls must give equal hashes, so nothing may be mixed in here that operator== does not
// compare. A field added to Fields joins the comparison by itself but has to be added here by hand
// to affect the hash.
size_t qHash(const FundCall& Fund, size_t Seed) {
  QtPrivate::QHashCombine Combine;
  const FundCall::Fields& F = Fund.fields();
  Seed = Combine(Seed, F.Id);
  Seed = Combine(Seed, F.FundName);
  Seed = Combine(Seed, F.FunderName);
  Seed = Combine(Seed, F.DetailUrl);
  for (const QString& C : F.EligibleCountries) Seed = Combine(Seed, C);
  // The count marks where the country list ends, so a last code and the Kind after it are not
  // confused.
  Seed = Combine(Seed, F.EligibleCountries.size());
  Seed = Combine(Seed, F.Kind);
  Seed = Combine(Seed, F.Summary);
  Seed = Combine(Seed, F.OpenedOn);
  Seed = Combine(Seed, F.Deadline);
  Seed = Combine(Seed, F.Duration);
  // Mixed in apart from the value, because an unset duration and one of zero days both give 0 on
  // the next line.
  Seed = Combine(Seed, F.DurationDays.has_value());
  Seed = Combine(Seed, F.DurationDays.value_or(0));
  Seed = Combine(Seed, F.SourceName);
  Seed = Combine(Seed, F.ListedOn);
  return Seed;
}

}  // namespace qz

namespace qz::fund_catalog {

// A vector and not a hash, because the order of the entries is the order of display.
const std::vector<std::pair<QString, QString>>& KIND_LABELS() {
  static const std::vector<std::pair<QString, QString>> Labels{
      {QStringLiteral("grant"), QStringLiteral("Grant")},
      {QStringLiteral("donation"), QStringLiteral("Donation")},
      {QStringLiteral("startup"), QStringLiteral("Startup")},
      {QStringLiteral("research"), QStringLiteral("Research")},
  };
  return Labels;
}

// The match is exact and case-sensitive: "grant" finds "Grant", while "Grant" as a key finds
// nothing.
std::optional<QString> kind_label(const QString& Kind) {
  for (const auto& [Key, Label] : KIND_LABELS())
    if (Key == Kind) return Label;
  return std::nullopt;
}

// The addresses are the call pages as the list was compiled; they are not checked here.
const std::vector<FundCall>& catalog() {
  // Designated initialisers must follow the order of the fields in FundCall::Fields. A field left
  // out stays empty or unset: the second call has no Deadline, and none has a SourceName, so
  // IsFromFeed() is false for these rows. DurationDays counts a month as 30 days and a year as
  // 365: 8 months give 240, 2 years 730, 6 weeks 42.
  static const std::vector<FundCall> CATALOG{
      FundCall({.Id = QStringLiteral("social-startups-programme"),
                .FundName = QStringLiteral("Social Startups Programme"),
                .FunderName = QStringLiteral("Sahyog Social Foundation"),
                .DetailUrl = QStringLiteral("https://www.sahyogfoundation.in/social-startups-programme/"),
                .EligibleCountries = {QStringLiteral("IN")},
                .Kind = QStringLiteral("startup"),
                .Summary = QStringLiteral("Supports professionals in India who want to start a grassroots organisation. "
                                          "Applications close on 31 December 2026."),
                .OpenedOn = QStringLiteral("2026-11-01"),
                .Deadline = QStringLiteral("2026-12-31"),
                .Duration = QStringLiteral("8 months"),
                .DurationDays = 240}),
      FundCall({.Id = QStringLiteral("awards-for-all-england"),
                .FundName = QStringLiteral("National Lottery Awards for All England"),
                .FunderName = QStringLiteral("The National Lottery Community Fund"),
                .DetailUrl = QStringLiteral("https://www.tnlcommunityfund.org.uk/funding/programmes/national-lottery-awards-for-all-england"),
                .EligibleCountries = {QStringLiteral("GB")},
                .Kind = QStringLiteral("grant"),
                .Summary = QStringLiteral("Grants of £300 to £20,000 for community projects in England, lasting up to 2 years. "
                                          "Open to applications."),
                .Duration = QStringLiteral("up to 2 years"),
                .DurationDays = 730}),
      FundCall({.Id = QStringLiteral("civic-research-residency-2027"),
                .FundName = QStringLiteral("Civic Research Residency 2027"),
                .FunderName = QStringLiteral("Stiftung Forschung und Gesellschaft"),
                .DetailUrl = QStringLiteral("https://www.forschung-gesellschaft.de/en/residency-2027"),
                .EligibleCountries = {GLOBAL_COUNTRY},
                .Kind = QStringLiteral("research"),
                .Summary = QStringLiteral("A six-week research residency in Germany for researchers and civil-society "
                                          "practitioners. Applications close on 14 December 2026."),
                .Deadline = QStringLiteral("2026-12-14"),
                .Duration = QStringLiteral("6 weeks"),
                .DurationDays = 42}),
      FundCall({.Id = QStringLiteral("d-prize-2026"),
                .FundName = QStringLiteral("D-Prize Global Competition"),
                .FunderName = QStringLiteral("D-Prize"),
                .DetailUrl = QStringLiteral("https://www.d-prize.org/apply"),
                .EligibleCountries = {GLOBAL_COUNTRY},
                .Kind = QStringLiteral("startup"),
                .Summary = QStringLiteral("Up to $20,000 for entrepreneurs who will distribute a proven poverty solution. "
                                          "The last date to apply is 6 December 2026."),
                .OpenedOn = QStringLiteral("2026-09-14"),
                .Deadline = QStringLiteral("2026-12-06")}),
  };
  return CATALOG;
}

}  // namespace qz::fund_catalog
