#pragma once

#include <QDate>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "models/ngo_profile.h"

// How complete an organisation profile is, and which of its certificates run out soon. Plain
// functions over a profile: no state, no database, no files. The only outside readings are the
// configured territory (when none is passed) and today's date (when no reference day is passed).

namespace qz {

// Score of one profile. The two mappings hold only cards with at least one failed check, keyed by
// card key in the order of each card's first failure; a card that is absent gains 0.
struct CompletenessResult {
  int Percent;               // share of passed checks, 0..100, ties rounded to even
  QStringList MissingItems;  // label of every failed check, in check order
  // Points Percent would rise if every failed check of the card passed.
  std::vector<std::pair<QString, int>> GainByCard{};
  // The card's failed labels, in check order.
  std::vector<std::pair<QString, QStringList>> MissingByCard{};

  // Lookups by card key: 0 and no labels for a card that is absent.
  int gain_for(const QString& Card) const;
  QStringList missing_for(const QString& Card) const;

  bool operator==(const CompletenessResult&) const = default;
};

}  // namespace qz

namespace qz::ngo_profile_completeness {

// Keys of the profile screen's cards, as stored in GainByCard and MissingByCard.
inline constexpr QLatin1String CARD_CONTACT{"contact"};
inline constexpr QLatin1String CARD_MISSION{"mission"};
inline constexpr QLatin1String CARD_VISION{"vision"};
inline constexpr QLatin1String CARD_FOCUS{"focus"};
inline constexpr QLatin1String CARD_LEGAL{"legal"};
inline constexpr QLatin1String CARD_GEOGRAPHY{"geography"};
inline constexpr QLatin1String CARD_TEAM{"team"};
inline constexpr QLatin1String CARD_FINANCIALS{"financials"};
inline constexpr QLatin1String CARD_IMPACT{"impact"};
inline constexpr QLatin1String CARD_GALLERY{"gallery"};
inline constexpr QLatin1String CARD_HISTORY{"history"};
inline constexpr QLatin1String CARD_RECOGNITION{"recognition"};

// The dashboard's warning window, in days.
inline constexpr int EXPIRING_SOON_DAYS = 60;

// Runs the fixed list of equally weighted checks. The legal checks are one per certificate type
// of the territory's region profile, or a single "Registrations" check when it has none. Without
// Territory the locale service's configured territory is read; a given Territory (even "") is
// used as it is.
CompletenessResult compute_completeness(const NGOProfile& profile,
                                        const std::optional<QString>& Territory = std::nullopt);

// The profile's own certificates (pointers into profile.LegalCertificates, in stored order) that
// expire between Today and Today + WithinDays, both days included. Permanent certificates and
// those without a valid expiry date are skipped. Without a valid Today the machine's current
// local date is the reference day. The pointers stay valid while the list is left unchanged.
QList<const LegalCertificate*> expiring_certificates(const NGOProfile& profile,
                                                     int WithinDays = EXPIRING_SOON_DAYS,
                                                     std::optional<QDate> Today = std::nullopt);
// The result points into the profile, so a temporary one would leave it dangling.
QList<const LegalCertificate*> expiring_certificates(NGOProfile&& profile, int WithinDays = EXPIRING_SOON_DAYS,
                                                     std::optional<QDate> Today = std::nullopt) = delete;

}  // namespace qz::ngo_profile_completeness
