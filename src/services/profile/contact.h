#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

#include "models/ngo_profile.h"
#include "utils/json_text.h"

// The organisation's contact details as one small record, and the one place that swaps contact
// placeholders in generated text ("[Contact Information]", "{email}", "<Your Phone Number>")
// for those details. A detail the organisation lacks is removed with its placeholder, never
// left as a bracket; a placeholder about anything else ("[Insert budget]") stays exactly as
// written so that the placeholder checks elsewhere still see it. Pure functions, no state;
// safe on any thread.

namespace qz {

namespace profile_contact {

// The field key that stands for the whole contact block (address, e-mail, phone, website).
inline constexpr const char* FIELD_BLOCK = "@block";

}  // namespace profile_contact

// An empty field means the organisation has not given that detail. Immutable once made.
struct ProfileContact {
  const QString OrgName{};
  const QString Address{};
  const QString Email{};
  const QString Phone{};
  const QString Website{};
  const QString RegistrationNumber{};

  // True when the address, e-mail, phone or website is known (name and registration don't count).
  bool HasAnyDetail() const;
  // The address as it is, then "Email: ", "Phone: " and "Website: " lines, each only when known.
  QStringList block_lines() const;
  // FIELD_BLOCK gives the block lines joined with "\n"; a field name gives that field; any other
  // name gives "".
  QString value_for(const QString& Field) const;

  bool operator==(const ProfileContact&) const = default;
};

std::size_t qHash(const ProfileContact& Contact, std::size_t Seed = 0) noexcept;

// Makes contacts from a profile or from the facts mapping of an imported section. Values are
// stripped; an empty, zero, false or missing value gives "". The name is read under "NGOName".
class ProfileContactFactory {
 public:
  static ProfileContact create();
  static ProfileContact create(const NGOProfile& Source);
  static ProfileContact create(const std::optional<NGOProfile>& Source);
  // A JSON object keyed by profile field names; anything else gives an empty contact. A number
  // is taken as its text.
  static ProfileContact create(const json_text::Json& Source);
};

namespace profile_contact {

// Text with every recognised contact placeholder filled from Contact or removed, and its lines
// tidied of the separators and labels a removal leaves dangling. Text without a recognised
// placeholder, an empty Text or no contact comes back unchanged.
QString fill_contact_placeholders(const QString& Text, const std::optional<ProfileContact>& Contact);

}  // namespace profile_contact
}  // namespace qz
