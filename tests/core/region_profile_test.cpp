/*
 * Checks the look-up from a territory code to its region profile: India has the one populated
 * entry, and the other codes tried here share a neutral one. Look-ups hand back references, so the
 * tests compare addresses as well as contents to prove that equivalent codes reach the same
 * object. The helpers for certificate types, geography labels and country are held to the same two
 * outcomes.
 */
#include "core/region_profile.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using region_profile::INDIA;
using region_profile::region_for;

const QStringList NEUTRAL_LABELS{"Region", "Area", "Locality"};

TEST(RegionProfileTest, IndiaHasTheOnePopulatedProfile) {
  const RegionProfile& India = region_for("IN");
  EXPECT_EQ(India.TerritoryCode, "IN");
  EXPECT_EQ(India.TerritoryCode, INDIA);
  EXPECT_EQ(India.Country, "India");
  EXPECT_EQ(India.CertificateTypes, (QStringList{"PAN", "12A", "80G", "CSR-1", "FCRA"}));
  EXPECT_EQ(India.GeographyLabels, (QStringList{"State", "District", "Village"}));
  EXPECT_TRUE(India.HasPriorityDistricts);
  EXPECT_EQ(India.PriorityDistrictLabel, "Aspirational District");
  EXPECT_TRUE(India.IsPopulated());
  EXPECT_EQ(region_profile::populated_territories(), QStringList{"IN"});
}

TEST(RegionProfileTest, CodeIsTrimmedAndUpperCased) {
  // The white space to trim goes beyond ASCII blanks: the list includes the ideographic space
  // U+3000, the paragraph separator U+2029 and the control characters 0x1C and 0x1F.
  for (const QString& Code : {QString("IN"), QString(" in "), QString("\tIn\n"),
                              QString::fromUtf16(u"\u3000iN\u2029"), QString("\x1cIN\x1f")}) {
    // Equal addresses show that the cleaned code finds the stored profile itself, not a copy with
    // equal fields.
    EXPECT_EQ(&region_for(Code), &region_for("IN")) << Code.toStdString();
  }
  // Not white space in this program: these stay part of the code.
  for (const QString& Code : {QString::fromUtf16(u"\u200BIN"), QString::fromUtf16(u"IN\u180E"),
                              QString("I N")}) {
    EXPECT_FALSE(region_for(Code).IsPopulated()) << Code.toStdString();
  }
}

TEST(RegionProfileTest, EveryOtherCodeGetsTheSharedNeutralProfile) {
  const RegionProfile& Neutral = region_for("US");
  EXPECT_EQ(Neutral, RegionProfile(""));
  EXPECT_EQ(Neutral.TerritoryCode, "");
  EXPECT_EQ(Neutral.Country, "");
  EXPECT_TRUE(Neutral.CertificateTypes.isEmpty());
  EXPECT_EQ(Neutral.GeographyLabels, NEUTRAL_LABELS);
  EXPECT_FALSE(Neutral.HasPriorityDistricts);
  EXPECT_EQ(Neutral.PriorityDistrictLabel, "");
  EXPECT_FALSE(Neutral.IsPopulated());

  for (const QString& Code : {QString(), QString(""), QString("   "), QString("GB"),
                              QString("IND"), QString("I"), QString("ZZ")}) {
    SCOPED_TRACE(Code.toStdString());
    // A null, blank, unlisted or wrong-length code is no error. "IND" also shows that the code is
    // matched whole, not by its first two letters.
    EXPECT_EQ(&region_for(Code), &Neutral);
    EXPECT_TRUE(region_profile::certificate_types_for(Code).isEmpty());
    EXPECT_EQ(region_profile::geography_labels_for(Code), NEUTRAL_LABELS);
    EXPECT_EQ(region_profile::country_for(Code), "");
  }
  EXPECT_EQ(region_profile::certificate_types_for(" in"),
            (QStringList{"PAN", "12A", "80G", "CSR-1", "FCRA"}));
  EXPECT_EQ(region_profile::country_for("IN"), "India");
}

}  // namespace
}  // namespace qz
