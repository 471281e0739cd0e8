/*
 * Exercises the mapping between C++ records and JSON text with local record types that list their
 * members in fields(). Records go through to_json_safe and json_text::dumps on the way out, and
 * through json_text::loads and from_json_safe on the way back. The cases fix what a missing, null,
 * empty or wrongly typed member does, and that an error carries the path to the member at fault.
 * Dates and date-times are also checked directly, since they travel as ISO text.
 */
#include "utils/record_json.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace qz::record_json {
namespace {

struct Certificate {
  QString CertType;
  QString Number;
  std::optional<QDate> ExpiryDate;
  bool IsPermanent = false;
  bool operator==(const Certificate&) const = default;
  // CertType is the one required member in these types: an object without it is refused, while the
  // other members keep their defaults when absent.
  static constexpr auto fields() {
    return std::tuple{QZ_REQUIRED_FIELD(Certificate, CertType), QZ_FIELD(Certificate, Number),
                      QZ_FIELD(Certificate, ExpiryDate), QZ_FIELD(Certificate, IsPermanent)};
  }
};

struct Cover {
  QString Layout = QStringLiteral("Classic Centered");
  bool ShowLogo = true;
  bool operator==(const Cover&) const = default;
  static constexpr auto fields() { return std::tuple{QZ_FIELD(Cover, Layout), QZ_FIELD(Cover, ShowLogo)}; }
};

// Travels as its underlying number, so Warm is written as 2. Changing the values changes the
// stored form.
enum class Tone { Formal = 1, Warm = 2 };

struct Profile {
  std::optional<int> Id;
  QString OrganizationId = QStringLiteral("default");
  QString NGOName;
  std::optional<QDate> RegistrationDate;
  QStringList FocusAreas;
  std::vector<Certificate> LegalCertificates;
  Cover CoverPage;
  double Budget = 0;
  std::int64_t Count = 0;
  // A default other than nullopt, so that a missing member (stays 5) can be told apart from an
  // explicit null (becomes nullopt).
  std::optional<int> Limit = 5;
  // Keeps insertion order, unlike std::map, so the written keys follow the order in which they
  // were added.
  nlohmann::ordered_map<std::string, Cover> Covers;
  Json Extra;
  std::variant<QString, int> Union;
  Tone Voice = Tone::Formal;
  bool operator==(const Profile&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(Profile, Id),         QZ_FIELD(Profile, OrganizationId),
                      QZ_FIELD(Profile, NGOName),    QZ_FIELD(Profile, RegistrationDate),
                      QZ_FIELD(Profile, FocusAreas), QZ_FIELD(Profile, LegalCertificates),
                      QZ_FIELD(Profile, CoverPage),  QZ_FIELD(Profile, Budget),
                      QZ_FIELD(Profile, Count),      QZ_FIELD(Profile, Limit),
                      QZ_FIELD(Profile, Covers),     QZ_FIELD(Profile, Extra),
                      QZ_FIELD(Profile, Union),      QZ_FIELD(Profile, Voice)};
  }
};

// The result of loads is dereferenced unchecked, so Text must be well-formed JSON. Mismatches with
// the record surface as RecordJsonError from from_json_safe.
Profile read_profile(const char* Text) { return from_json_safe<Profile>(*json_text::loads(Text)); }

TEST(RecordJsonTest, NestedRecordRoundTripsInDeclarationOrder) {
  Profile P;
  P.Id = 7;
  P.NGOName = QStringLiteral("Orvessa \u00e9");
  P.RegistrationDate = QDate(2019, 3, 4);
  P.FocusAreas = {QStringLiteral("Health"), QStringLiteral("Water")};
  P.LegalCertificates = {{QStringLiteral("12A"), QStringLiteral("N1"), QDate(2030, 1, 31), false},
                         {QStringLiteral("80G"), {}, std::nullopt, true}};
  P.CoverPage.ShowLogo = false;
  P.Budget = 1500.5;
  P.Count = 3;
  P.Limit = std::nullopt;
  // "b" goes in before "a" on purpose: a sorted container would write them the other way round,
  // and the expected text would not match.
  P.Covers["b"] = Cover{QStringLiteral("Band"), false};
  P.Covers["a"] = Cover{};
  P.Extra = Json::parse(R"({"k": [1, "two"]})");
  P.Union = 4;
  P.Voice = Tone::Warm;

  const Json Written = to_json_safe(P);
  EXPECT_EQ(json_text::dumps(Written),
            R"({"Id": 7, "OrganizationId": "default", "NGOName": "Orvessa \u00e9", "RegistrationDate": "2019-03-04", )"
            R"("FocusAreas": ["Health", "Water"], "LegalCertificates": [{"CertType": "12A", "Number": "N1", )"
            R"("ExpiryDate": "2030-01-31", "IsPermanent": false}, {"CertType": "80G", "Number": "", "ExpiryDate": null, )"
            R"("IsPermanent": true}], "CoverPage": {"Layout": "Classic Centered", "ShowLogo": false}, "Budget": 1500.5, )"
            R"("Count": 3, "Limit": null, "Covers": {"b": {"Layout": "Band", "ShowLogo": false}, )"
            R"("a": {"Layout": "Classic Centered", "ShowLogo": true}}, "Extra": {"k": [1, "two"]}, "Union": 4, "Voice": 2})");

  // The union reads as its first alternative, so it comes back as text only when written so.
  P.Union = QStringLiteral("four");
  // The defaulted operator== compares every member, so a field added to Profile but not to
  // fields() would fail here once it is given a value other than its default.
  EXPECT_EQ(from_json_safe<Profile>(*json_text::loads(json_text::dumps(to_json_safe(P)))), P);
}

TEST(RecordJsonTest, MissingKeepsDefaultsNullGivesAbsentUnknownIgnored) {
  const Profile Defaults;
  // Unknown members are skipped whatever they hold, even a nested object, so the result equals a
  // default-built Profile.
  EXPECT_EQ(read_profile(R"({"Unknown": 1, "Other": {"x": null}})"), Defaults);

  // Null is not the same as missing: it overwrites the default with the empty value of the field's
  // type.
  const Profile Nulls = read_profile(
      R"({"Id": null, "OrganizationId": null, "RegistrationDate": null, "FocusAreas": null, "Limit": null,)"
      R"( "CoverPage": null, "Budget": null, "Extra": null})");
  EXPECT_EQ(Nulls.Id, std::nullopt);
  EXPECT_EQ(Nulls.Limit, std::nullopt);  // not its default 5
  EXPECT_EQ(Nulls.RegistrationDate, std::nullopt);
  EXPECT_EQ(Nulls.OrganizationId, QString());  // the empty text, not "default"
  EXPECT_TRUE(Nulls.FocusAreas.isEmpty());
  EXPECT_EQ(Nulls.CoverPage, Cover{});
  EXPECT_EQ(Nulls.Budget, 0.0);
  EXPECT_TRUE(Nulls.Extra.is_null());

  // Empty values where a list or date is declared read as an empty list and an absent date.
  const Profile Empties = read_profile(R"({"FocusAreas": "", "LegalCertificates": false, "RegistrationDate": ""})");
  EXPECT_TRUE(Empties.FocusAreas.isEmpty());
  EXPECT_TRUE(Empties.LegalCertificates.empty());
  EXPECT_EQ(Empties.RegistrationDate, std::nullopt);
}

TEST(RecordJsonTest, MismatchesFailWithTheMemberPath) {
  // Paths join members with dots and give array elements a zero-based index: the second
  // certificate is LegalCertificates[1]. A map key becomes a path step too, as in Covers.x.Layout.
  // A mismatch at the root has no path, so its message starts with the reason.
  const struct {
    const char* Document;
    const char* Message;
  } Cases[] = {
      {R"({"LegalCertificates": [{"CertType": "A"}, {"Number": "2"}]})", "LegalCertificates[1].CertType: required member missing"},
      {R"({"LegalCertificates": [{"CertType": "A", "ExpiryDate": "2024-13-01"}]})",
       "LegalCertificates[0].ExpiryDate: not an ISO 8601 date: '2024-13-01'"},
      {R"({"RegistrationDate": 20240101})", "RegistrationDate: expected a date text, found a number"},
      {R"({"NGOName": 5})", "NGOName: expected a text, found a number"},
      {R"({"FocusAreas": "Health"})", "FocusAreas: expected an array, found a text"},
      {R"({"FocusAreas": ["a", 1]})", "FocusAreas[1]: expected a text, found a number"},
      {R"({"CoverPage": []})", "CoverPage: expected an object, found an array"},
      {R"({"CoverPage": {"ShowLogo": "yes"}})", "CoverPage.ShowLogo: expected a boolean, found a text"},
      {R"({"Count": 2.5})", "Count: expected an integer, found 2.5"},
      {R"({"Id": 3000000000})", "Id: integer out of range"},
      {R"({"Covers": {"x": {"Layout": 1}}})", "Covers.x.Layout: expected a text, found a number"},
      {R"({"Union": 3})", "Union: expected a text, found a number"},
      {R"([])", "expected an object, found an array"},
  };
  for (const auto& Case : Cases) {
    try {
      read_profile(Case.Document);
      ADD_FAILURE() << "no error for " << Case.Document;
    } catch (const RecordJsonError& E) {
      // The whole message is compared, so any change to its wording or path format must be made in
      // the table as well.
      EXPECT_EQ(E.message().toStdString(), Case.Message);
    }
  }
  // Whole numbers cross between integer and floating-point fields.
  const Profile Numbers = read_profile(R"({"Count": 2.0, "Budget": 3, "Id": -4})");
  // 2.0 has no fractional part and fits an integer field; the 2.5 in the table above is refused
  // instead of being truncated.
  EXPECT_EQ(Numbers.Count, 2);
  EXPECT_EQ(Numbers.Budget, 3.0);
  EXPECT_EQ(Numbers.Id, -4);
}

// The calendar and week forms of dates::parse_iso_date, and texts that are no date.
TEST(RecordJsonTest, DatesReadTheIsoForms) {
  // Week dates count from Monday. 1 January 2024 is a Monday, so 2024W013 is the 3rd. 2020 has a
  // week 53, starting on 28 December, but 2021 has none. The Sunday of 9999-W52 would fall in year
  // 10000, which is out of range. Separators must be used throughout or not at all, so 2024-0101
  // and 2024W01-1 are no dates.
  const struct {
    const char* Text;
    QDate Expected;  // null: not a date
  } Cases[] = {
      {"2024-01-01", {2024, 1, 1}}, {"20240101", {2024, 1, 1}},  {"2024-W01", {2024, 1, 1}},
      {"2024W01", {2024, 1, 1}},    {"2024W013", {2024, 1, 3}},  {"2024-W01-7", {2024, 1, 7}},
      {"2020-W53", {2020, 12, 28}}, {"0001-01-01", {1, 1, 1}},   {"2021-W53", {}},
      {"2024-13-01", {}},           {"2024-02-30", {}},          {"0000-01-01", {}},
      {"9999-W52-7", {}},           {"2024-01", {}},             {"2024-1-01", {}},
      {"2024-01-01T00", {}},        {"2024-0101", {}},           {"2024W01-1", {}},
      {"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x94-01-01", {}},
  };
  for (const auto& Case : Cases) {
    const std::optional<QDate> Got = parse_iso_date(QString::fromUtf8(Case.Text));
    // An absent result becomes a null QDate, which is what {} stands for in the table.
    EXPECT_EQ(Got.value_or(QDate()), Case.Expected) << Case.Text;
  }
  // The year is padded to four digits, as the reader's forms need.
  EXPECT_EQ(iso_date(QDate(999, 2, 3)), QStringLiteral("0999-02-03"));
}

TEST(RecordJsonTest, DateTimesWriteIsoText) {
  const QDate Day(2024, 5, 6);
  // A local time is written without an offset, and a zero fraction is left out. 120 milliseconds
  // become the six digits .120000, UTC is written as +00:00, and an offset of -19800 seconds as
  // -05:30. An invalid date-time gives null.
  EXPECT_EQ(to_json_safe(QDateTime(Day, QTime(7, 8, 9))), Json("2024-05-06T07:08:09"));
  EXPECT_EQ(to_json_safe(QDateTime(Day, QTime(7, 8, 9, 120), QTimeZone::utc())), Json("2024-05-06T07:08:09.120000+00:00"));
  EXPECT_EQ(to_json_safe(QDateTime(Day, QTime(7, 8, 9), QTimeZone(-(5 * 3600 + 30 * 60)))),
            Json("2024-05-06T07:08:09-05:30"));
  EXPECT_EQ(to_json_safe(QDateTime()), Json(nullptr));
  // Text without an offset reads back as local time, matching how such a value is written.
  EXPECT_EQ(from_json_safe<QDateTime>(Json("2024-05-06T07:08:09")), QDateTime(Day, QTime(7, 8, 9)));
}

}  // namespace
}  // namespace qz::record_json
