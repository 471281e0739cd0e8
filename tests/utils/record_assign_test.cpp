/*
 * Checks record_json::assign_fields on an NGOProfile: members of a JSON object overwrite the
 * fields of the same name and leave the others as they were, while an unknown name, a misfit value
 * or a non-object throws RecordJsonError.
 */
#include "utils/record_assign.h"

#include "models/ngo_profile.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using record_json::assign_fields;
using record_json::Json;

TEST(RecordAssignTest, ReplacesExactlyTheNamedFieldsInOrder) {
  NGOProfile Profile;
  // Mission is absent from the JSON and must survive, whereas the old district must go: a list is
  // replaced, not appended to.
  Profile.Mission = QStringLiteral("Kept");
  Profile.Districts = {QStringLiteral("Old")};
  const Json Values = Json::parse(R"({"Districts": ["Koraput", "Rayagada"], "State": "Odisha",
      "IsAspirationalDistrict": true, "RegistrationDate": "2020-05-01",
      "CoverPage": {"Layout": "Minimal"}})");
  assign_fields(Profile, Values);
  EXPECT_EQ(Profile.Districts, (QStringList{"Koraput", "Rayagada"}));
  EXPECT_EQ(Profile.State, QStringLiteral("Odisha"));
  EXPECT_TRUE(Profile.IsAspirationalDistrict);
  EXPECT_EQ(Profile.RegistrationDate, QDate(2020, 5, 1));
  EXPECT_EQ(Profile.Mission, QStringLiteral("Kept"));
  // A record replaces the whole stored record: unnamed members take their defaults.
  EXPECT_EQ(Profile.CoverPage, (CoverPageConfig{.Layout = QStringLiteral("Minimal")}));
}

TEST(RecordAssignTest, UnknownNameOrMisfitValueThrowsNamingTheMember) {
  struct Case {
    const char* Values;
    const char* Message;
  };
  // Messages are matched as substrings, so "Districts: " pins only the member path and leaves the
  // wording after it free.
  for (const Case& Each : {Case{R"({"Misson": "typo"})", "Misson: no such field"},
                           Case{R"({"Districts": 3})", "Districts: "}, Case{R"(["State"])", "expected an object"}}) {
    NGOProfile Profile;
    try {
      assign_fields(Profile, Json::parse(Each.Values));
      ADD_FAILURE() << Each.Values;
    } catch (const RecordJsonError& Error) {
      EXPECT_TRUE(QString::fromUtf8(Error.what()).contains(QString::fromLatin1(Each.Message))) << Error.what();
    }
  }
}

}  // namespace
}  // namespace qz
