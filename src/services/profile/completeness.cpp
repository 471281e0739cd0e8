/*
 * Scores a profile by running presence checks through a Tally, which turns the counts into a
 * percentage, the missing labels and the points each unfinished card could add.
 * compute_completeness makes the checks one after another, and their order fixes the order of
 * labels and cards in the result. The result is taken last, because the percentage and the gains
 * both need the final totals. The search for certificates near expiry is separate and shares no
 * state with the score.
 */
#include "services/profile/completeness.h"

#include "core/locale_service.h"
#include "core/region_profile.h"
#include "utils/numbers.h"
#include "utils/text.h"

#include <nlohmann/ordered_map.hpp>

#include <algorithm>

namespace qz {

// The pairs sit in a vector to keep first-failure order, so this is a linear search;
// compute_completeness yields at most twelve cards.
int CompletenessResult::gain_for(const QString& Card) const {
  const auto It = std::find_if(GainByCard.begin(), GainByCard.end(), [&](const auto& E) { return E.first == Card; });
  return It == GainByCard.end() ? 0 : It->second;
}

QStringList CompletenessResult::missing_for(const QString& Card) const {
  const auto It =
      std::find_if(MissingByCard.begin(), MissingByCard.end(), [&](const auto& E) { return E.first == Card; });
  return It == MissingByCard.end() ? QStringList() : It->second;
}

}  // namespace qz

namespace qz::ngo_profile_completeness {
namespace {

bool is_non_blank(const QString& Text) { return !text::strip(Text).isEmpty(); }

// Certificate type -> trimmed number, for certificates with a non-blank number. The type is taken
// as stored (case and spaces kept); a repeated type takes the later number but keeps its place.
nlohmann::ordered_map<QString, QString> certificate_numbers(const NGOProfile& profile) {
  nlohmann::ordered_map<QString, QString> Numbers;
  for (const LegalCertificate& Certificate : profile.LegalCertificates) {
    const QString Number = text::strip(Certificate.Number);
    // A blank number is skipped, not stored, so it cannot wipe an earlier one: "A1" followed by "
    // " for the same type keeps "A1".
    if (!Number.isEmpty()) Numbers[Certificate.CertType] = Number;
  }
  return Numbers;
}

int percent_of(int Passed, int Total) {
  if (Total == 0) return 0;
  // The 100.0 forces floating-point division: 16 of 22 is 72.7 and gives 73, where integer
  // division would cut it to 72 before any rounding.
  return int(numbers::round_to_int(100.0 * Passed / Total));
}

// Tallies the checks as they run.
class Tally {
 public:
  void check(bool IsPresent, const QString& MissingLabel, QLatin1String Card) {
    ++checks_total_;
    if (IsPresent) {
      ++passed_count_;
      return;
    }
    missing_items_.append(MissingLabel);
    // The checks of one card need not follow each other (the contact card gets more after the
    // legal ones), so the whole list is searched, not just its last entry.
    const auto It =
        std::find_if(missing_by_card_.begin(), missing_by_card_.end(), [&](const auto& E) { return E.first == Card; });
    if (It == missing_by_card_.end())
      missing_by_card_.emplace_back(QString(Card), QStringList{MissingLabel});
    else
      It->second.append(MissingLabel);
  }

  CompletenessResult result() const {
    const int Percent = percent_of(passed_count_, checks_total_);
    CompletenessResult Result{Percent, missing_items_, {}, missing_by_card_};
    // A gain is the difference of two rounded percentages, so gains need not add up to the points
    // still missing. With 19 of 22 passed and three cards failing one check each, Percent is 86
    // and each gain is 91 - 86 = 5, together 15 and not 14.
    for (const auto& [Card, Labels] : missing_by_card_)
      Result.GainByCard.emplace_back(Card, percent_of(passed_count_ + int(Labels.size()), checks_total_) - Percent);
    return Result;
  }

 private:
  int checks_total_ = 0;
  int passed_count_ = 0;
  QStringList missing_items_;
  std::vector<std::pair<QString, QStringList>> missing_by_card_;
};

}  // namespace

CompletenessResult compute_completeness(const NGOProfile& profile, const std::optional<QString>& Territory) {
  Tally T;
  T.check(is_non_blank(profile.NGOName), QStringLiteral("Organization name"), CARD_CONTACT);
  // Only the stored path is tested; whether the file exists is not looked at.
  T.check(!profile.LogoPath.isEmpty(), QStringLiteral("Logo"), CARD_CONTACT);
  T.check(is_non_blank(profile.Tagline), QStringLiteral("Tagline"), CARD_CONTACT);
  T.check(is_non_blank(profile.Mission), QStringLiteral("Mission"), CARD_MISSION);
  T.check(is_non_blank(profile.VisionValues), QStringLiteral("Vision & Values"), CARD_VISION);
  T.check(!profile.FocusAreas.isEmpty(), QStringLiteral("Focus areas"), CARD_FOCUS);
  T.check(!profile.Sdgs.isEmpty(), QStringLiteral("SDGs"), CARD_FOCUS);

  const auto CertificateNumbers = certificate_numbers(profile);
  const QStringList ExpectedTypes =
      region_profile::certificate_types_for(Territory ? *Territory : LocaleService::instance().territory());
  if (ExpectedTypes.isEmpty()) {
    T.check(!CertificateNumbers.empty(), QStringLiteral("Registrations"), CARD_LEGAL);
  } else {
    // The type must equal the expected one exactly, and certificates of other types add nothing.
    // The other checks number 19, so three expected types make a total of 22 and each check weighs
    // about 4.5 points.
    for (const QString& Type : ExpectedTypes) T.check(CertificateNumbers.count(Type) > 0, Type, CARD_LEGAL);
  }

  T.check(is_non_blank(profile.Address), QStringLiteral("Registered address"), CARD_CONTACT);
  T.check(is_non_blank(profile.Email), QStringLiteral("Email"), CARD_CONTACT);
  T.check(is_non_blank(profile.State), QStringLiteral("Geography"), CARD_GEOGRAPHY);

  // An empty team needs its own branch: it has no missing bios, so the count below would be 0 and
  // the check would pass.
  if (profile.TeamMembers.isEmpty()) {
    T.check(false, QStringLiteral("Team & Board members"), CARD_TEAM);
  } else {
    int MissingBioCount = 0;
    for (const TeamMember& Member : profile.TeamMembers)
      if (!is_non_blank(Member.Bio)) ++MissingBioCount;
    // All bios together form one check, however many are blank; two blank ones fail it once, with
    // the label "2 team bios".
    T.check(MissingBioCount == 0, QString::number(MissingBioCount) + QStringLiteral(" team bios"), CARD_TEAM);
  }

  T.check(is_non_blank(profile.AnnualBudget), QStringLiteral("Annual budget"), CARD_FINANCIALS);
  T.check(!profile.AuditReports.isEmpty(), QStringLiteral("Audit report"), CARD_FINANCIALS);
  T.check(!profile.ImpactMetrics.isEmpty(), QStringLiteral("Impact metrics"), CARD_IMPACT);
  T.check(!profile.SuccessStories.isEmpty(), QStringLiteral("Success story"), CARD_IMPACT);
  T.check(!profile.GalleryPhotos.isEmpty(), QStringLiteral("Gallery photos"), CARD_GALLERY);
  T.check(is_non_blank(profile.FoundingStory), QStringLiteral("Founding story"), CARD_HISTORY);
  T.check(!profile.Milestones.isEmpty(), QStringLiteral("Milestones"), CARD_HISTORY);
  T.check(is_non_blank(profile.DarpanId), QStringLiteral("Darpan ID"), CARD_RECOGNITION);
  return T.result();
}

QList<const LegalCertificate*> expiring_certificates(const NGOProfile& profile, int WithinDays,
                                                     std::optional<QDate> Today) {
  const QDate Reference = Today && Today->isValid() ? *Today : QDate::currentDate();
  QList<const LegalCertificate*> Expiring;
  for (const LegalCertificate& Certificate : profile.LegalCertificates) {
    // An invalid date would count as 0 days away (QDate::daysTo), i.e. "expires today".
    if (Certificate.IsPermanent || !Certificate.ExpiryDate || !Certificate.ExpiryDate->isValid()) continue;
    const qint64 DaysRemaining = Reference.daysTo(*Certificate.ExpiryDate);
    // With a window of 60, days 0 to 60 are taken, while 61 and -1 (expired yesterday) are not.
    // The address is that of the list's own element, so the loop variable must stay a reference; a
    // copy would leave the pointer dangling.
    if (DaysRemaining >= 0 && DaysRemaining <= WithinDays) Expiring.append(&Certificate);
  }
  return Expiring;
}

}  // namespace qz::ngo_profile_completeness
