/*
 * Runs the profile store against a real database file in a temporary folder. Profiles go in
 * through save, get_or_create or seed_from_account, land as one JSON document per row in DataJson,
 * and come back by organisation or as a list. Each test constructs the repository before it issues
 * SQL of its own, since that SQL needs the file and table to be there. The direct SQL shows the
 * stored text itself and plants documents that save would not write. Throughout, the organisation
 * id picks the row, and the row supplies the profile's id.
 */
#include "repositories/ngo_profile_repository.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/db.h"
#include "migrations/schema_fixtures.h"
#include "support/temp_dir.h"

namespace qz {
namespace {

using test::scalar_text;

// A profile with every card and every writing preference away from its default.
NGOProfile full_profile() {
  // A field left at its default would still compare equal after a round trip that lost it, so only
  // a non-default value here proves that the field is stored. Give a field added to NGOProfile
  // such a value as well.
  NGOProfile P;
  P.OrganizationId = QStringLiteral("org-7");
  P.NGOName = QStringLiteral("Sahyog Trust \u0938\u0939\u092F\u094B\u0917");
  P.RegistrationType = QStringLiteral("Cooperative");  // outside the vocabulary, kept as typed
  P.Tagline = QStringLiteral("Water for all");
  P.EstablishedYear = QStringLiteral("1998");
  P.Address = QStringLiteral("12 Lake Road\nPune");
  P.Email = QStringLiteral("hello@sahyog.org");
  P.Phone = QStringLiteral("+91 20 5555 0101");
  P.Website = QStringLiteral("https://sahyog.org");
  P.LogoPath = QStringLiteral("/img/logo.png");
  P.RegistrationNumber = QStringLiteral("MH/123/98");
  P.RegistrationDate = QDate(1998, 4, 1);
  P.Mission = QStringLiteral("Clean \"safe\" water \\ always");
  P.VisionValues = QStringLiteral("Dignity");
  P.FocusAreas = {QStringLiteral("WASH"), QStringLiteral("Health")};
  P.Sdgs = {QStringLiteral("6 Clean Water & Sanitation")};
  // The two certificates cover both forms of the optional date: 12A expires on a day and has a
  // file, while PAN is permanent, with no date and an empty path. A missing date must come back as
  // nullopt, not as some invalid QDate.
  P.LegalCertificates = {{QStringLiteral("12A"), QStringLiteral("A-1"), QDate(2027, 3, 31), false, QStringLiteral("a.pdf")},
                         {QStringLiteral("PAN"), QStringLiteral("P-2"), std::nullopt, true, QString()}};
  P.Country = QStringLiteral("India");
  P.State = QStringLiteral("Maharashtra");
  P.Districts = {QStringLiteral("Pune")};
  P.Villages = {QStringLiteral("Mulshi"), QStringLiteral("Velhe")};
  P.IsAspirationalDistrict = true;
  P.TeamMembers = {{QStringLiteral("Asha"), QStringLiteral("Director"), QStringLiteral("Board"), QStringLiteral("Bio"),
                    QStringLiteral("asha.jpg")}};
  P.AnnualBudget = QStringLiteral("\u20B925 lakh");
  P.AuditReports = {{QStringLiteral("2023-24"), QStringLiteral("audit.pdf")}};
  P.BankAccountNumber = QStringLiteral("0001");
  P.BankIfsc = QStringLiteral("SBIN0000001");
  P.FcraAccountNumber = QStringLiteral("F-9");
  P.FundingHistory = {{QStringLiteral("2022"), QStringLiteral("Rivers Fund"), QStringLiteral("5 lakh"), QStringLiteral("WASH")}};
  P.ImpactMetrics = {{QStringLiteral("Wells"), QStringLiteral("120")}};
  P.SuccessStories = {{QStringLiteral("Meera"), QStringLiteral("Story"), QStringLiteral("m.jpg")}};
  P.GalleryPhotos = {{QStringLiteral("g.jpg"), QStringLiteral("Caption"), QStringLiteral("Wells"), true}};
  // The values are positional, so they depend on the member order of the cover page type. Each
  // flag is the reverse of its default: the first six are normally true, and ShowDate and
  // ShowRegistrationNumber are normally false.
  P.CoverPage = {QStringLiteral("Minimal"), false, false, false, false, false, false, true, true, QStringLiteral("c.jpg")};
  P.FoundingStory = QStringLiteral("Began in a village");
  P.Milestones = {{QStringLiteral("2010"), QStringLiteral("100 wells")}};
  P.ApproachDescription = QStringLiteral("Community-led");
  P.DarpanId = QStringLiteral("MH/2017/0000001");
  P.Accreditations = {QStringLiteral("GuideStar")};
  P.Awards = {QStringLiteral("Water Award")};
  P.Partnerships = {QStringLiteral("District office")};
  P.ProposalsGeneratedCount = 4;
  // A is a reference, so the assignments below land in P itself; a copy would leave the returned
  // profile with default preferences.
  AIWritingPreferences& A = P.AIPreferences;
  A.Tone = QStringLiteral("Simple");
  A.MinWords = 300;
  A.AllowHeadingEcho = true;
  A.PreferredTerms = {QStringLiteral("participants")};
  A.BannedTerms = {{QStringLiteral("beneficiaries"), QStringLiteral("participants")}};
  A.Glossary = {{QStringLiteral("WASH"), QStringLiteral("Water, Sanitation and Hygiene")}};
  A.Programmes = {{QStringLiteral("Jal"), QStringLiteral("Wells")}};
  A.ProofPoints = {{QStringLiteral("Wells built"), QStringLiteral("120")}};
  A.ApprovedFigures = {QStringLiteral("120")};
  A.NameablePartners = {QStringLiteral("Rivers Fund")};
  A.DoNotMention = {QStringLiteral("X")};
  A.StyleExemplar = QStringLiteral("We dig.");
  A.FieldPriorityOrder = {QStringLiteral("mission")};
  A.UseDignityLanguage = false;
  A.ModelProfileId = QStringLiteral("small");
  A.Creativity = QStringLiteral("High");
  // Zero is a real value here and the default is 800, so a reader that took 0 for "not set" would
  // break the round trip.
  A.TokenBudget = 0;
  A.LockSeed = true;
  A.Seed = 42;
  A.OnFailure = QStringLiteral("Leave the section empty");
  A.SectionRules = {{QStringLiteral("Budget"), QStringLiteral("Prose"), 100, QStringLiteral("Academic"), QStringLiteral("Medium")}};
  return P;
}

// Gives each test its own database path and two ways past the repository. Both helpers open a new
// connection for each call, so they see what has been written to the file and hold nothing open
// between steps.
class NgoProfileStoreTest : public test::TempDirTest {
 protected:
  QString column(const QString& Sql) {
    db::Connection Conn(Db);
    return scalar_text(Conn, Sql);
  }
  void run(const QString& Sql, const std::vector<db::Value>& Params = {}) { db::Connection(Db).run(Sql, Params); }

  // Set while the fixture is being constructed, which works because the base class that provides
  // path() is constructed first. The path lies in nested folders, and the first test expects the
  // file to exist there as soon as the repository is constructed.
  const QString Db = path(QStringLiteral("data/nested/proposals.db"));
};

TEST_F(NgoProfileStoreTest, FullProfileRoundTripsUnchanged) {
  NGOProfileRepository Repo(Db);
  EXPECT_TRUE(QFileInfo::exists(Db));
  EXPECT_TRUE(Repo.list_all().empty());
  EXPECT_TRUE(Repo.list_organization_ids().isEmpty());
  // Looking up an unknown organisation gives nullopt; unlike get_or_create, this read does not
  // hand back a blank profile.
  EXPECT_EQ(Repo.get_by_organization(QStringLiteral("org-7")), std::nullopt);

  const NGOProfile Original = full_profile();
  // The new id comes back only as the return value. The record passed in keeps its empty Id, so
  // callers who want it there must set it themselves, as Expected does below.
  const std::int64_t Id = Repo.save(Original);
  EXPECT_EQ(Original.Id, std::nullopt);
  // Pure ASCII on disk, whatever the profile holds.
  const QString Stored = column(QStringLiteral("SELECT DataJson FROM ngo_profiles"));
  EXPECT_TRUE(std::all_of(Stored.begin(), Stored.end(), [](QChar C) { return C.unicode() < 0x80; }));

  NGOProfile Expected = Original;
  Expected.Id = Id;
  EXPECT_EQ(Repo.get_by_organization(QStringLiteral("org-7")), Expected);
  // A second repository object on the same path must see the same profile, so the result cannot
  // come from anything the first object remembers.
  EXPECT_EQ(NGOProfileRepository(Db).list_all(), std::vector<NGOProfile>{Expected});
}

// Pins the exact stored text: key order, the spaces after colons and commas, defaults written out
// in full, and null for an absent id. Adding, renaming or reordering a field, or changing a
// default, alters this text and has to be matched here.
TEST_F(NgoProfileStoreTest, DocumentTextIsOneAsciiLineInFieldOrder) {
  NGOProfileRepository Repo(Db);
  NGOProfile P;
  P.OrganizationId = QStringLiteral("org-1");
  P.NGOName = QStringLiteral("Asha Caf\u00E9 \U0001F331");
  P.RegistrationDate = QDate(2020, 1, 5);
  P.Mission = QStringLiteral("Say \"hi\"\n");
  P.FocusAreas = {QStringLiteral("Water")};
  // The designated initialisers name only some members, so the expected text also shows the
  // defaults of the nested types, such as an empty Number and IsPermanent false.
  P.LegalCertificates = {{.CertType = QStringLiteral("80G"), .ExpiryDate = QDate(2027, 3, 31)}};
  P.AIPreferences.SectionRules = {{.SectionName = QStringLiteral("Budget"), .Shape = QStringLiteral("List")}};
  Repo.save(P);
  // Inside the raw string, \" and \n are the two-character JSON escapes, not a quote and a line
  // break. That is how a mission with a newline still gives a document of one line.
  EXPECT_EQ(column(QStringLiteral("SELECT DataJson FROM ngo_profiles")), QStringLiteral(R"json({"Id": null, "OrganizationId": "org-1", "NGOName": "Asha Caf\u00e9 \ud83c\udf31", "RegistrationType": "Trust", "Tagline": "", "EstablishedYear": "", "Address": "", "Email": "", "Phone": "", "Website": "", "LogoPath": "", "RegistrationNumber": "", "RegistrationDate": "2020-01-05", "Mission": "Say \"hi\"\n", "VisionValues": "", "FocusAreas": ["Water"], "Sdgs": [], "LegalCertificates": [{"CertType": "80G", "Number": "", "ExpiryDate": "2027-03-31", "IsPermanent": false, "FilePath": ""}], "Country": "", "State": "", "Districts": [], "Villages": [], "IsAspirationalDistrict": false, "TeamMembers": [], "AnnualBudget": "", "AuditReports": [], "BankAccountNumber": "", "BankIfsc": "", "FcraAccountNumber": "", "FundingHistory": [], "ImpactMetrics": [], "SuccessStories": [], "GalleryPhotos": [], "CoverPage": {"Layout": "Classic Centered", "ShowLogo": true, "ShowNgoName": true, "ShowTagline": true, "ShowCoverPhoto": true, "ShowProposalTitle": true, "ShowDonorName": true, "ShowDate": false, "ShowRegistrationNumber": false, "CoverPhotoPath": ""}, "FoundingStory": "", "Milestones": [], "ApproachDescription": "", "DarpanId": "", "Accreditations": [], "Awards": [], "Partnerships": [], "AIPreferences": {"Tone": "Formal", "Reader": "Institutional donor", "NarrativeVoice": "We", "ClaimStrength": "Balanced", "SentenceLength": "Mixed", "Language": "English", "EnglishVariant": "Indian", "NumberFormat": "Lakh / crore", "DateFormat": "DD/MM/YYYY", "CurrencyStyle": "Symbol (\u20b925,00,000)", "MinWords": 250, "TargetWords": 350, "MinParagraphs": 3, "MaxParagraphs": 4, "MinSentencesPerParagraph": 3, "MaxSentencesPerParagraph": 5, "ListMarker": "- ", "AllowHeadingEcho": false, "PreferredTerms": [], "BannedTerms": [], "Glossary": [], "JargonLevel": "Sector-standard", "Spelling": "-ise (British/Indian)", "ExtraFacts": "", "Programmes": [], "ProofPoints": [], "ApprovedFigures": [], "NameablePartners": [], "DoNotMention": [], "StyleExemplar": "", "FieldPriorityOrder": ["recognition", "mission", "approach"], "UseDignityLanguage": true, "ProtectChildAndHealthData": true, "ModelProfileId": "", "Creativity": "Low", "TokenBudget": 800, "LockSeed": false, "Seed": 0, "OnFailure": "Use the offline draft", "SectionRules": [{"SectionName": "Budget", "Shape": "List", "MinWords": 0, "Tone": "", "Creativity": ""}]}, "ProposalsGeneratedCount": 0})json"));
}

TEST_F(NgoProfileStoreTest, GetOrCreateStoresOneBlankProfile) {
  NGOProfileRepository Repo(Db);
  const NGOProfile Created = Repo.get_or_create();
  ASSERT_TRUE(Created.Id);
  NGOProfile Expected;
  Expected.Id = Created.Id;
  // Apart from its Id, the created profile equals a default-constructed one, so the blank row adds
  // no values of its own.
  EXPECT_EQ(Created, Expected);
  // The document says "Id": null although the row has an id by now. Readers take the id from the
  // row, so the text need not be rewritten after the insert.
  EXPECT_TRUE(column(QStringLiteral("SELECT DataJson FROM ngo_profiles"))
                  .startsWith(QStringLiteral("{\"Id\": null, \"OrganizationId\": \"default\", ")));
  EXPECT_EQ(Repo.get_or_create(), Created);
  EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM ngo_profiles")), QStringLiteral("1"));
}

// seed_from_account fills only blank fields and returns whether it filled at least one. The steps
// build on each other: nothing given, then the name, then the country, then nothing left to fill.
TEST_F(NgoProfileStoreTest, TheSignUpAccountStartsOnlyWhatTheProfileLacks) {
  NGOProfileRepository Repo(Db);
  EXPECT_FALSE(Repo.seed_from_account(QStringLiteral("  "), QString()));
  // The name is trimmed before it is stored: " Asha Trust " becomes "Asha Trust". The empty
  // country is not counted as a value, so Country stays blank and can still be filled later.
  EXPECT_TRUE(Repo.seed_from_account(QStringLiteral(" Asha Trust "), QString()));
  EXPECT_EQ(Repo.get_or_create().NGOName, QStringLiteral("Asha Trust"));
  EXPECT_TRUE(Repo.get_or_create().Country.isEmpty());
  EXPECT_TRUE(Repo.seed_from_account(QStringLiteral("Other Name"), QStringLiteral("Kenya")))
      << "the blank country is filled";
  EXPECT_EQ(Repo.get_or_create().NGOName, QStringLiteral("Asha Trust")) << "a named profile keeps its name";
  EXPECT_EQ(Repo.get_or_create().Country, QStringLiteral("Kenya"));
  // Name and country are both set by now, so the call changes nothing and returns false, even
  // though both arguments differ from what is stored.
  EXPECT_FALSE(Repo.seed_from_account(QStringLiteral("Other Name"), QStringLiteral("India")));
  EXPECT_EQ(Repo.get_or_create().Country, QStringLiteral("Kenya"));
  EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM ngo_profiles")), QStringLiteral("1"));
}

TEST_F(NgoProfileStoreTest, SaveFindsTheRowByOrganization) {
  NGOProfileRepository Repo(Db);
  const std::int64_t Id = *Repo.get_or_create(QStringLiteral("org-1")).Id;
  // Stored times have whole seconds, so a create and a save within one second could look alike.
  // Moving both times back to 2001 makes it visible which of them the save rewrites.
  run(QStringLiteral("UPDATE ngo_profiles SET CreatedAt='2001-01-01T00:00:00', UpdatedAt='2001-01-01T00:00:00'"));

  NGOProfile Edited;
  Edited.OrganizationId = QStringLiteral("org-1");
  Edited.NGOName = QStringLiteral("Renamed");
  Edited.Id = Id + 50;  // the record's own Id plays no part
  EXPECT_EQ(Repo.save(Edited), Id);
  EXPECT_EQ(column(QStringLiteral("SELECT CreatedAt FROM ngo_profiles")), QStringLiteral("2001-01-01T00:00:00"));
  EXPECT_NE(column(QStringLiteral("SELECT UpdatedAt FROM ngo_profiles")), QStringLiteral("2001-01-01T00:00:00"));
  EXPECT_EQ(Repo.get_by_organization(QStringLiteral("org-1"))->NGOName, QStringLiteral("Renamed"));

  // Another organisation id means another row; the first stays as it was.
  Edited.OrganizationId = QStringLiteral("org-2");
  // Edited still carries the Id set above, yet the new organisation id alone leads to an insert.
  // The result is a fresh row id greater than the first.
  EXPECT_GT(Repo.save(Edited), Id);
  EXPECT_EQ(Repo.list_organization_ids().size(), 2);
  EXPECT_EQ(Repo.get_by_organization(QStringLiteral("org-1"))->Id, Id);
}

TEST_F(NgoProfileStoreTest, DeleteNeedsTheTypedName) {
  NGOProfileRepository Repo(Db);
  NGOProfile P = Repo.get_or_create();
  P.NGOName = QStringLiteral("Asha Trust");
  Repo.save(P);
  Repo.get_or_create(QStringLiteral("other"));

  // With no row for the organisation, delete_ returns false rather than throwing, whatever name
  // was typed. The mismatch error needs a stored profile to compare with.
  EXPECT_FALSE(Repo.delete_(QStringLiteral("nobody"), QString()));
  try {
    // The comparison respects case: "asha trust" is refused for "Asha Trust". Refusal is an
    // exception, so the next line is reached only if the delete went through.
    Repo.delete_(QStringLiteral("default"), QStringLiteral("asha trust"));
    ADD_FAILURE() << "a name differing in case must not delete";
  } catch (const OrganizationNameMismatchError& E) {
    EXPECT_EQ(E.message(), QStringLiteral("Typed name does not match the organization name on this profile."));
  }
  EXPECT_TRUE(Repo.get_by_organization(QStringLiteral("default")));
  // Surrounding white space is ignored, including the no-break space U+00A0 that pasted text may
  // bring along.
  EXPECT_TRUE(Repo.delete_(QStringLiteral("default"), QStringLiteral("\u00A0 Asha Trust  ")));
  EXPECT_FALSE(Repo.get_by_organization(QStringLiteral("default")));

  // A new row never reuses an id and sorts last.
  const NGOProfile Again = Repo.get_or_create();
  EXPECT_GT(*Again.Id, *P.Id);
  // The default profile was first in the table, but its replacement was inserted after "other", so
  // it now comes last in the list.
  EXPECT_EQ(Repo.list_all().back().OrganizationId, QStringLiteral("default"));
  // An empty name is confirmed by an empty or blank typed name.
  EXPECT_TRUE(Repo.delete_(QStringLiteral("other"), QStringLiteral("  ")));
}

TEST_F(NgoProfileStoreTest, StoredDocumentsAreReadLeniently) {
  NGOProfileRepository Repo(Db);
  // Writes the row with plain SQL, so the document reaches the table exactly as typed, without the
  // checks and defaults that save would apply.
  const auto insert = [&](const char* Org, const char* Document) {
    run(QStringLiteral("INSERT INTO ngo_profiles (OrganizationId, DataJson, CreatedAt, UpdatedAt) VALUES (?, ?, '', '')"),
        {QString::fromLatin1(Org), QString::fromLatin1(Document)});
  };
  // One document gathers several tolerated cases: an Id that disagrees with the row, an unknown
  // key, an empty date, a nested object with one key, and null in place of an object.
  insert("sparse", R"({"Id": 555, "OrganizationId": "sparse", "NGOName": "S\u00e9", "Extra": [1],
                       "RegistrationDate": "", "CoverPage": {"ShowDate": true}, "AIPreferences": null})");
  insert("no-org", R"({"NGOName": "N", "Tagline": null, "FocusAreas": null})");

  const NGOProfile Sparse = *Repo.get_by_organization(QStringLiteral("sparse"));
  // This is the first row in a new table, so its id is 1; the 555 in the document is ignored.
  EXPECT_EQ(Sparse.Id, 1);
  EXPECT_EQ(Sparse.NGOName, QStringLiteral("S\u00E9"));
  EXPECT_EQ(Sparse.RegistrationDate, std::nullopt);
  // ShowDate comes from the document, while ShowLogo is absent there and keeps its default of
  // true. A partial object is laid over the defaults and does not clear the rest.
  EXPECT_TRUE(Sparse.CoverPage.ShowDate && Sparse.CoverPage.ShowLogo);
  EXPECT_EQ(Sparse.AIPreferences, AIWritingPreferences{});
  // The next save writes only the record's fields.
  Repo.save(Sparse);
  EXPECT_FALSE(column(QStringLiteral("SELECT DataJson FROM ngo_profiles WHERE OrganizationId='sparse'"))
                   .contains(QStringLiteral("\"Extra\"")));

  // A document without its organisation stays with its own row, not the default organisation.
  const NGOProfile NoOrg = *Repo.get_by_organization(QStringLiteral("no-org"));
  EXPECT_EQ(NoOrg.OrganizationId, QStringLiteral("no-org"));
  EXPECT_TRUE(NoOrg.Tagline.isEmpty() && NoOrg.FocusAreas.isEmpty());
  // The organisation id was filled in from the row, so this save finds the same row again. Had it
  // fallen back to the default id, the save would have created a "default" profile, which the next
  // check rules out.
  Repo.save(NoOrg);
  EXPECT_EQ(Repo.get_by_organization(QStringLiteral("default")), std::nullopt);
}

// Leniency has limits. A document that cannot be read must raise an error in every call, since
// treating it as missing would let get_or_create or a later save put a blank profile over the
// user's data.
TEST_F(NgoProfileStoreTest, UnreadableRowsFailEveryReadAndStay) {
  NGOProfileRepository Repo(Db);
  // The cases fail at different depths: text that is not JSON, a date with month 13, and a
  // certificate holding only a Number. Missing keys at the top level take defaults, but that
  // certificate is refused.
  const struct {
    const char* Org;
    const char* Document;
  } Cases[] = {
      {"default", "not json"},
      {"default", R"({"RegistrationDate": "2020-13-01"})"},
      {"default", R"({"LegalCertificates": [{"Number": "1"}]})"},
  };
  for (const auto& Case : Cases) {
    // Clears the row of the previous case, so that the single-value query at the end of the loop
    // reads the document of this case.
    run(QStringLiteral("DELETE FROM ngo_profiles"));
    run(QStringLiteral("INSERT INTO ngo_profiles (OrganizationId, DataJson, CreatedAt, UpdatedAt) VALUES (?, ?, '', '')"),
        {QString::fromLatin1(Case.Org), QString::fromLatin1(Case.Document)});
    SCOPED_TRACE(Case.Document);
    EXPECT_THROW(Repo.get_by_organization(QStringLiteral("default")), RecordJsonError);
    EXPECT_THROW(Repo.get_or_create(), RecordJsonError);
    EXPECT_THROW(Repo.list_all(), RecordJsonError);
    // Deleting has to read the profile to compare the typed name, so an unreadable row cannot be
    // deleted this way either, not even with an empty name.
    EXPECT_THROW(Repo.delete_(QStringLiteral("default"), QString()), RecordJsonError);
    EXPECT_EQ(column(QStringLiteral("SELECT DataJson FROM ngo_profiles")), QString::fromLatin1(Case.Document));
  }
}

}  // namespace
}  // namespace qz
