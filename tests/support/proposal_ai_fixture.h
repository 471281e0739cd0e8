#pragma once

#include <optional>

#include "models/grant_call.h"
#include "models/ngo_profile.h"

namespace qz::test {

// An organisation with every field the offline drafter reads filled in, and a grant call with a
// donor, key points and a funding limit.
inline NGOProfile full_profile() {
  NGOProfile Profile;
  Profile.NGOName = "Asha Trust";
  Profile.Mission = "  Every child in our districts learns to read ";
  Profile.FocusAreas = {"Education", "Health"};
  Profile.Districts = {"Pune", "Nashik"};
  Profile.State = "Maharashtra";
  Profile.ApproachDescription = "We work through village education committees";
  Profile.Address = "12 MG Road, Pune";
  Profile.Email = "info@asha.org";
  Profile.Phone = "+91 20 5555 0101";
  Profile.Website = "https://asha.org";
  return Profile;
}

inline GrantCall full_call() {
  GrantCall Call;
  Call.DonorName = "Tata Trusts";
  Call.KeyPoints = "Reach 500 girls in rural schools.\nTrain 40 teachers in foundational literacy.\n";
  Call.MaxFunding = "INR 25,00,000";
  return Call;
}

// The same profile with a minimum of 0, so that a draft is the filled template alone.
inline NGOProfile without_top_up(NGOProfile Profile) {
  Profile.AIPreferences.MinWords = 0;
  return Profile;
}

}  // namespace qz::test
