/*
 * Runs fill_contact_placeholders over a table of texts, and builds ProfileContact values from
 * profiles and from JSON facts. A recognised placeholder is swapped for the contact's value or
 * removed when there is none, and then the lines of the text are tidied. The same few contacts
 * serve as input for the table and as expected values for the factory tests, so a change to one of
 * them affects both.
 */
#include "services/profile/contact.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using profile_contact::fill_contact_placeholders;

// Designated initializers must follow the order in which the struct declares its fields, here and
// in the contacts below; fields left out keep their defaults.
const ProfileContact FULL{.OrgName = QStringLiteral("Asha Trust"),
                          .Address = QStringLiteral("12 Lake Road, Pune"),
                          .Email = QStringLiteral("info@ngo.org"),
                          .Phone = QStringLiteral("+91 555 0101"),
                          .Website = QStringLiteral("https://ngo.org"),
                          .RegistrationNumber = QStringLiteral("REG-42")};
const ProfileContact EMAIL_ONLY{.Email = QStringLiteral("info@ngo.org")};
const ProfileContact PHONE_ONLY{.Phone = QStringLiteral("+91 555 0101")};
const ProfileContact EMAIL_WEB{.Email = QStringLiteral("info@ngo.org"), .Website = QStringLiteral("https://ngo.org")};
const ProfileContact EMPTY{};

// The address line carries no label, the others do. The organisation's name and registration
// number are not part of the block.
const char* const FULL_BLOCK = "12 Lake Road, Pune\nEmail: info@ngo.org\nPhone: +91 555 0101\nWebsite: https://ngo.org";

struct Case {
  const char* Text;
  // nullptr means no contact at all, which leaves the text alone. That differs from &EMPTY, a
  // contact without values, which removes the placeholders.
  const ProfileContact* Contact;
  const char* Expected;  // nullptr: the text comes back unchanged
};

// Some rows show less obvious rules. The block leaves out details the text already has, judged
// before filling, so two block placeholders in a row are both filled. "[Web Address]" gives the
// postal address and "[Phone/Email]" the email, because those keywords are tried first. Without a
// phone, "[Your Contact Number]" falls back to the block. Tidying covers the whole text once a
// placeholder is handled: "Objectives:" with nothing under it is then dropped, while the first
// row, with no known placeholder, keeps it.
const Case CASES[] = {
    // Nothing recognised: untouched, double spaces and short labels included.
    {"Plan  [Insert budget]\nObjectives:", &FULL, nullptr},
    {"[Name of Organization] [Contact Person] [Webpage] <br> [x]", &FULL, nullptr},
    {"[Email aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa] [Email\n] [Email](mailto:a@b.org)", &FULL, nullptr},
    {"Mail [Email] today", nullptr, nullptr},
    {"Mail [Email] today", &EMPTY, "Mail today"},
    // The sign-off block.
    {"Sincerely,\nAsha Trust\n[Contact Information]", &FULL, "Sincerely,\nAsha Trust\n12 Lake Road, Pune\nEmail: "
                                                             "info@ngo.org\nPhone: +91 555 0101\nWebsite: https://ngo.org"},
    {"Sincerely,\nAsha Trust\n[Contact Information]", &EMAIL_ONLY, "Sincerely,\nAsha Trust\nEmail: info@ngo.org"},
    {"Sincerely,\nAsha Trust\n[Contact Information]", &EMPTY, "Sincerely,\nAsha Trust"},
    {"Write to info@ngo.org.\n[Contact Details]", &FULL,
     "Write to info@ngo.org.\n12 Lake Road, Pune\nPhone: +91 555 0101\nWebsite: https://ngo.org"},
    {"12 Lake Road, Pune info@ngo.org +91 555 0101 https://ngo.org\n[Contact Details]", &FULL,
     "12 Lake Road, Pune info@ngo.org +91 555 0101 https://ngo.org"},
    {"[Contact Information]\n[Contact Information]", &EMAIL_ONLY, "Email: info@ngo.org\nEmail: info@ngo.org"},
    // Keyword order and the three bracket forms.
    {"[Email Address]", &FULL, "info@ngo.org"},
    {"[Web Address]", &FULL, "12 Lake Road, Pune"},
    {"[Your Contact Number]", &EMAIL_ONLY, "Email: info@ngo.org"},
    {"[Contact Number]", &FULL, "+91 555 0101"},
    {"[Phone/Email]", &FULL, "info@ngo.org"},
    {"[ contact ]", &FULL, FULL_BLOCK},
    {"[NGO Name] / [Your Organisation]", &FULL, "Asha Trust / Asha Trust"},
    {"[Registration No.]", &FULL, "REG-42"},
    {"[URL] [Web]", &FULL, "https://ngo.org https://ngo.org"},
    {"{email} <Your Phone Number>", &FULL, "info@ngo.org +91 555 0101"},
    // Tidying what a removal leaves.
    {"Email: [Email] | Phone: [Phone]", &EMAIL_ONLY, "Email: info@ngo.org | Phone:"},
    {"Phone:\n[Phone]", &EMPTY, ""},
    {"x, [Phone], y", &EMPTY, "x , y"},
    {"[Address] \u00B7 [Email] \u00B7 [Phone]", &PHONE_ONLY, " \u00B7 +91 555 0101"},
    {"[Email]\n   indented    text  \nObjectives:\n   \nend", &EMAIL_ONLY, "info@ngo.org\n indented text\n\nend"},
    {"[Contact Information]\n[Phone]\nend", &EMAIL_WEB, "Email: info@ngo.org\nWebsite: https://ngo.org\n\nend"},
    // A web address keeps the "//" after its scheme, written by the model or inserted.
    {"Website: https://ngo.org | [Phone]", &EMPTY, "Website: https://ngo.org |"},
    {"[Website] a // b", &FULL, "https://ngo.org a / b"},
};

TEST(ProfileContactTest, PlaceholdersAreFilledOrRemovedAndLinesTidied) {
  for (const Case& C : CASES) {
    const QString Text = QString::fromUtf8(C.Text);
    SCOPED_TRACE(C.Text);
    // Turns the table's pointer into the optional the function takes, so that nullptr becomes
    // nullopt and not an empty contact.
    const std::optional<ProfileContact> Contact =
        C.Contact ? std::optional<ProfileContact>(*C.Contact) : std::nullopt;
    const QString Expected = C.Expected ? QString::fromUtf8(C.Expected) : Text;
    const QString Result = fill_contact_placeholders(Text, Contact);
    EXPECT_EQ(Result, Expected);
    // A second pass changes nothing.
    EXPECT_EQ(fill_contact_placeholders(Result, Contact), Result);
  }
  // isNull is stricter than isEmpty: a null text must come back null, not merely empty.
  EXPECT_TRUE(fill_contact_placeholders(QString(), FULL).isNull());
}

TEST(ProfileContactTest, ContactFromAProfileIsStripped) {
  NGOProfile P;
  P.NGOName = QStringLiteral(" Asha Trust ");
  P.Address = QStringLiteral("\u00A012 Lake Road, Pune\n");
  P.Email = QStringLiteral("info@ngo.org");
  P.Phone = QStringLiteral("+91 555 0101");
  P.Website = QStringLiteral("https://ngo.org");
  P.RegistrationNumber = QStringLiteral("REG-42 ");
  const ProfileContact C = ProfileContactFactory::create(P);
  EXPECT_EQ(C, FULL);
  // Equal contacts must have equal hashes, or lookups in a QHash or QSet would miss them.
  EXPECT_EQ(qHash(C), qHash(FULL));
  EXPECT_TRUE(C.HasAnyDetail());
  EXPECT_EQ(C.value_for(QString::fromLatin1(profile_contact::FIELD_BLOCK)), QString::fromUtf8(FULL_BLOCK));
  EXPECT_EQ(C.value_for(QStringLiteral("OrgName")), QStringLiteral("Asha Trust"));
  // A name that is not a contact field gives an empty value and no failure.
  EXPECT_TRUE(C.value_for(QStringLiteral("Tagline")).isEmpty());

  // A name and a registration number alone are no way to reach anyone, so they do not count as a
  // detail and yield no block lines.
  const ProfileContact NameOnly{.OrgName = QStringLiteral("A"), .RegistrationNumber = QStringLiteral("R")};
  EXPECT_FALSE(NameOnly.HasAnyDetail());
  EXPECT_TRUE(NameOnly.block_lines().isEmpty());
  EXPECT_EQ(ProfileContactFactory::create(std::optional<NGOProfile>()), EMPTY);
  EXPECT_EQ(ProfileContactFactory::create(), EMPTY);
}

TEST(ProfileContactTest, ContactFromAFactsMappingTakesValuesAsText) {
  // Values are turned into text and stripped: the number 5551234 becomes "5551234". The number 0,
  // null, an empty string and an absent key all give an empty phone, and so does a top-level
  // array, which has no keys to read.
  const struct {
    const char* Facts;
    const char* Phone;
  } Cases[] = {
      {R"({"Phone": 5551234})", "5551234"}, {R"({"Phone": 0})", ""},     {R"({"Phone": ""})", ""},
      {R"({"Phone": null})", ""},           {R"({"Phone": " 1 2 "})", "1 2"}, {R"({})", ""},
      {R"(["Phone"])", ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Facts);
    // The result of loads is dereferenced at once, so each row has to be valid JSON.
    EXPECT_EQ(ProfileContactFactory::create(*json_text::loads(Case.Facts)).Phone, QString::fromUtf8(Case.Phone));
  }
  // The organisation's name is read from the key "NGOName", as in a profile; a key spelled like
  // the contact's own field, "OrgName", has no effect.
  const ProfileContact C = ProfileContactFactory::create(
      *json_text::loads(R"({"NGOName": "N", "Email": " e@x.org ", "OrgName": "ignored", "RegistrationNumber": 7})"));
  EXPECT_EQ(C, (ProfileContact{.OrgName = QStringLiteral("N"), .Email = QStringLiteral("e@x.org"),
                               .RegistrationNumber = QStringLiteral("7")}));
}

}  // namespace
}  // namespace qz
