#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <tuple>

#include "models/organization.h"
#include "utils/record_json.h"

// The organisation profile: everything the user records once about the NGO, with its nested
// cards and the writing preferences that steer the language model. Plain data; the profile
// store keeps the whole record as one JSON document whose keys are the member names below, so
// a member added here needs no table change. Nothing is checked, trimmed or derived: a choice
// field holds the chosen label text, also one outside its vocabulary.

namespace qz {

// ---- writing preferences ----

// A word or phrase taken out of drafts and the text that takes its place.
struct BannedTerm {
  QString Phrase{};
  QString Replacement{};

  bool operator==(const BannedTerm&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(BannedTerm, Phrase), QZ_FIELD(BannedTerm, Replacement)};
  }
};

// An acronym and its full form, written out at the acronym's first use only.
struct GlossaryEntry {
  QString Acronym{};
  QString Expansion{};

  bool operator==(const GlossaryEntry&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(GlossaryEntry, Acronym), QZ_FIELD(GlossaryEntry, Expansion)};
  }
};

struct FlagshipProgramme {
  QString Name{};
  QString Description{};

  bool operator==(const FlagshipProgramme&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(FlagshipProgramme, Name), QZ_FIELD(FlagshipProgramme, Description)};
  }
};

// An achievement and the figure that evidences it; the figure also counts as approved.
struct ProofPoint {
  QString Claim{};
  QString Figure{};

  bool operator==(const ProofPoint&) const = default;
  static constexpr auto fields() { return std::tuple{QZ_FIELD(ProofPoint, Claim), QZ_FIELD(ProofPoint, Figure)}; }
};

// The override row of one section. An empty text or a zero MinWords inherits the record-level
// setting, so an all-inheriting row behaves exactly like no row.
struct SectionRule {
  QString SectionName{};
  QString Shape{};
  int MinWords = 0;
  QString Tone{};
  QString Creativity{};

  bool operator==(const SectionRule&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(SectionRule, SectionName), QZ_FIELD(SectionRule, Shape),
                      QZ_FIELD(SectionRule, MinWords), QZ_FIELD(SectionRule, Tone),
                      QZ_FIELD(SectionRule, Creativity)};
  }
};

// How the language model should write for one organisation.
struct AIWritingPreferences {
  QString Tone = QStringLiteral("Formal");
  QString Reader = QStringLiteral("Institutional donor");
  QString NarrativeVoice = QStringLiteral("We");
  QString ClaimStrength = QStringLiteral("Balanced");
  QString SentenceLength = QStringLiteral("Mixed");
  QString Language = QStringLiteral("English");
  QString EnglishVariant = QStringLiteral("Indian");
  QString NumberFormat = QStringLiteral("Lakh / crore");
  QString DateFormat = QStringLiteral("DD/MM/YYYY");
  QString CurrencyStyle = QStringLiteral("Symbol (\u20B925,00,000)");
  int MinWords = 250;
  int TargetWords = 350;
  int MinParagraphs = 3;
  int MaxParagraphs = 4;
  int MinSentencesPerParagraph = 3;
  int MaxSentencesPerParagraph = 5;
  QString ListMarker = QStringLiteral("- ");
  bool AllowHeadingEcho = false;
  QStringList PreferredTerms{};
  QList<BannedTerm> BannedTerms{};
  QList<GlossaryEntry> Glossary{};
  QString JargonLevel = QStringLiteral("Sector-standard");
  QString Spelling = QStringLiteral("-ise (British/Indian)");
  QString ExtraFacts{};
  QList<FlagshipProgramme> Programmes{};
  QList<ProofPoint> ProofPoints{};
  QStringList ApprovedFigures{};
  QStringList NameablePartners{};
  QStringList DoNotMention{};
  QString StyleExemplar{};
  QStringList FieldPriorityOrder{QStringLiteral("recognition"), QStringLiteral("mission"),
                                 QStringLiteral("approach")};
  bool UseDignityLanguage = true;
  bool ProtectChildAndHealthData = true;
  QString ModelProfileId{};
  QString Creativity = QStringLiteral("Low");
  int TokenBudget = 800;
  bool LockSeed = false;
  std::int64_t Seed = 0;
  QString OnFailure = QStringLiteral("Use the offline draft");
  QList<SectionRule> SectionRules{};

  // The first rule whose SectionName equals the name exactly (case-sensitive, untrimmed), else
  // a blank, all-inheriting rule carrying that name; the blank rule is not added to the list.
  SectionRule rule_for(const QString& SectionName) const;
  // The rule's own Shape when it has one (whatever its text), else "List" for the sections of
  // DEFAULT_LIST_SECTIONS and "Prose" for every other.
  QString shape_for(const QString& SectionName) const;
  int min_words_for(const QString& SectionName) const;
  QString tone_for(const QString& SectionName) const;
  QString creativity_for(const QString& SectionName) const;
  // The figures the model may quote: the trimmed non-empty ApprovedFigures in order (repeats
  // kept), then each trimmed proof-point figure not yet listed. Empty means any number goes.
  QStringList approved_figures() const;

  bool operator==(const AIWritingPreferences&) const = default;
  static constexpr auto fields() {
    using P = AIWritingPreferences;
    return std::tuple{QZ_FIELD(P, Tone),
                      QZ_FIELD(P, Reader),
                      QZ_FIELD(P, NarrativeVoice),
                      QZ_FIELD(P, ClaimStrength),
                      QZ_FIELD(P, SentenceLength),
                      QZ_FIELD(P, Language),
                      QZ_FIELD(P, EnglishVariant),
                      QZ_FIELD(P, NumberFormat),
                      QZ_FIELD(P, DateFormat),
                      QZ_FIELD(P, CurrencyStyle),
                      QZ_FIELD(P, MinWords),
                      QZ_FIELD(P, TargetWords),
                      QZ_FIELD(P, MinParagraphs),
                      QZ_FIELD(P, MaxParagraphs),
                      QZ_FIELD(P, MinSentencesPerParagraph),
                      QZ_FIELD(P, MaxSentencesPerParagraph),
                      QZ_FIELD(P, ListMarker),
                      QZ_FIELD(P, AllowHeadingEcho),
                      QZ_FIELD(P, PreferredTerms),
                      QZ_FIELD(P, BannedTerms),
                      QZ_FIELD(P, Glossary),
                      QZ_FIELD(P, JargonLevel),
                      QZ_FIELD(P, Spelling),
                      QZ_FIELD(P, ExtraFacts),
                      QZ_FIELD(P, Programmes),
                      QZ_FIELD(P, ProofPoints),
                      QZ_FIELD(P, ApprovedFigures),
                      QZ_FIELD(P, NameablePartners),
                      QZ_FIELD(P, DoNotMention),
                      QZ_FIELD(P, StyleExemplar),
                      QZ_FIELD(P, FieldPriorityOrder),
                      QZ_FIELD(P, UseDignityLanguage),
                      QZ_FIELD(P, ProtectChildAndHealthData),
                      QZ_FIELD(P, ModelProfileId),
                      QZ_FIELD(P, Creativity),
                      QZ_FIELD(P, TokenBudget),
                      QZ_FIELD(P, LockSeed),
                      QZ_FIELD(P, Seed),
                      QZ_FIELD(P, OnFailure),
                      QZ_FIELD(P, SectionRules)};
  }
};

// ---- profile cards ----

// One registration certificate. CertType has no default: a stored certificate without it is
// refused when read.
struct LegalCertificate {
  QString CertType{};
  QString Number{};
  std::optional<QDate> ExpiryDate{};
  bool IsPermanent = false;  // never expires; expiry checks skip it
  QString FilePath{};

  bool operator==(const LegalCertificate&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_REQUIRED_FIELD(LegalCertificate, CertType), QZ_FIELD(LegalCertificate, Number),
                      QZ_FIELD(LegalCertificate, ExpiryDate), QZ_FIELD(LegalCertificate, IsPermanent),
                      QZ_FIELD(LegalCertificate, FilePath)};
  }
};

struct TeamMember {
  QString Name{};
  QString Role{};
  QString MemberType = QStringLiteral("Staff");
  QString Bio{};
  QString PhotoPath{};

  bool operator==(const TeamMember&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(TeamMember, Name), QZ_FIELD(TeamMember, Role), QZ_FIELD(TeamMember, MemberType),
                      QZ_FIELD(TeamMember, Bio), QZ_FIELD(TeamMember, PhotoPath)};
  }
};

// One past grant; year and amount as typed.
struct FundingHistoryEntry {
  QString Year{};
  QString Donor{};
  QString Amount{};
  QString Theme{};

  bool operator==(const FundingHistoryEntry&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(FundingHistoryEntry, Year), QZ_FIELD(FundingHistoryEntry, Donor),
                      QZ_FIELD(FundingHistoryEntry, Amount), QZ_FIELD(FundingHistoryEntry, Theme)};
  }
};

struct AuditReport {
  QString FinancialYear{};
  QString FilePath{};

  bool operator==(const AuditReport&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(AuditReport, FinancialYear), QZ_FIELD(AuditReport, FilePath)};
  }
};

struct ImpactMetric {
  QString Label{};
  QString Value{};

  bool operator==(const ImpactMetric&) const = default;
  static constexpr auto fields() { return std::tuple{QZ_FIELD(ImpactMetric, Label), QZ_FIELD(ImpactMetric, Value)}; }
};

struct SuccessStory {
  QString Title{};
  QString Story{};
  QString PhotoPath{};

  bool operator==(const SuccessStory&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(SuccessStory, Title), QZ_FIELD(SuccessStory, Story), QZ_FIELD(SuccessStory, PhotoPath)};
  }
};

struct GalleryPhoto {
  QString FilePath{};
  QString Caption{};
  QString ProjectTag{};
  // Marks the photo for the inserted gallery page; when no photo is marked, that page takes all.
  bool IsGalleryPageEligible = false;

  bool operator==(const GalleryPhoto&) const = default;
  static constexpr auto fields() {
    return std::tuple{QZ_FIELD(GalleryPhoto, FilePath), QZ_FIELD(GalleryPhoto, Caption),
                      QZ_FIELD(GalleryPhoto, ProjectTag), QZ_FIELD(GalleryPhoto, IsGalleryPageEligible)};
  }
};

struct Milestone {
  QString Year{};
  QString Achievement{};

  bool operator==(const Milestone&) const = default;
  static constexpr auto fields() { return std::tuple{QZ_FIELD(Milestone, Year), QZ_FIELD(Milestone, Achievement)}; }
};

// The settings of the organisation cover page inserted into a proposal.
struct CoverPageConfig {
  QString Layout = QStringLiteral("Classic Centered");
  bool ShowLogo = true;
  bool ShowNgoName = true;
  bool ShowTagline = true;
  bool ShowCoverPhoto = true;
  bool ShowProposalTitle = true;
  bool ShowDonorName = true;
  bool ShowDate = false;
  bool ShowRegistrationNumber = false;
  QString CoverPhotoPath{};

  bool operator==(const CoverPageConfig&) const = default;
  static constexpr auto fields() {
    using C = CoverPageConfig;
    return std::tuple{QZ_FIELD(C, Layout),        QZ_FIELD(C, ShowLogo),          QZ_FIELD(C, ShowNgoName),
                      QZ_FIELD(C, ShowTagline),   QZ_FIELD(C, ShowCoverPhoto),    QZ_FIELD(C, ShowProposalTitle),
                      QZ_FIELD(C, ShowDonorName), QZ_FIELD(C, ShowDate),          QZ_FIELD(C, ShowRegistrationNumber),
                      QZ_FIELD(C, CoverPhotoPath)};
  }
};

// One organisation's profile; one per organisation id.
struct NGOProfile {
  std::optional<std::int64_t> Id{};  // the stored row's id; none on a new record
  QString OrganizationId = QString::fromLatin1(organization::DEFAULT_ORGANIZATION_ID);
  QString NGOName{};
  QString RegistrationType = QStringLiteral("Trust");
  QString Tagline{};
  QString EstablishedYear{};  // as typed
  QString Address{};
  QString Email{};
  QString Phone{};
  QString Website{};
  QString LogoPath{};
  QString RegistrationNumber{};
  std::optional<QDate> RegistrationDate{};
  QString Mission{};
  QString VisionValues{};
  QStringList FocusAreas{};
  QStringList Sdgs{};  // labels of ALL_SDGS
  QList<LegalCertificate> LegalCertificates{};
  QString Country{};
  QString State{};
  QStringList Districts{};
  QStringList Villages{};
  bool IsAspirationalDistrict = false;
  QList<TeamMember> TeamMembers{};
  QString AnnualBudget{};  // as typed
  QList<AuditReport> AuditReports{};
  QString BankAccountNumber{};
  QString BankIfsc{};
  QString FcraAccountNumber{};
  QList<FundingHistoryEntry> FundingHistory{};
  QList<ImpactMetric> ImpactMetrics{};
  QList<SuccessStory> SuccessStories{};
  QList<GalleryPhoto> GalleryPhotos{};
  CoverPageConfig CoverPage{};
  QString FoundingStory{};
  QList<Milestone> Milestones{};
  QString ApproachDescription{};
  QString DarpanId{};
  QStringList Accreditations{};
  QStringList Awards{};
  QStringList Partnerships{};
  AIWritingPreferences AIPreferences{};
  int ProposalsGeneratedCount = 0;  // stored and shown; nothing increments it

  bool operator==(const NGOProfile&) const = default;
  static constexpr auto fields() {
    using N = NGOProfile;
    return std::tuple{QZ_FIELD(N, Id),
                      QZ_FIELD(N, OrganizationId),
                      QZ_FIELD(N, NGOName),
                      QZ_FIELD(N, RegistrationType),
                      QZ_FIELD(N, Tagline),
                      QZ_FIELD(N, EstablishedYear),
                      QZ_FIELD(N, Address),
                      QZ_FIELD(N, Email),
                      QZ_FIELD(N, Phone),
                      QZ_FIELD(N, Website),
                      QZ_FIELD(N, LogoPath),
                      QZ_FIELD(N, RegistrationNumber),
                      QZ_FIELD(N, RegistrationDate),
                      QZ_FIELD(N, Mission),
                      QZ_FIELD(N, VisionValues),
                      QZ_FIELD(N, FocusAreas),
                      QZ_FIELD(N, Sdgs),
                      QZ_FIELD(N, LegalCertificates),
                      QZ_FIELD(N, Country),
                      QZ_FIELD(N, State),
                      QZ_FIELD(N, Districts),
                      QZ_FIELD(N, Villages),
                      QZ_FIELD(N, IsAspirationalDistrict),
                      QZ_FIELD(N, TeamMembers),
                      QZ_FIELD(N, AnnualBudget),
                      QZ_FIELD(N, AuditReports),
                      QZ_FIELD(N, BankAccountNumber),
                      QZ_FIELD(N, BankIfsc),
                      QZ_FIELD(N, FcraAccountNumber),
                      QZ_FIELD(N, FundingHistory),
                      QZ_FIELD(N, ImpactMetrics),
                      QZ_FIELD(N, SuccessStories),
                      QZ_FIELD(N, GalleryPhotos),
                      QZ_FIELD(N, CoverPage),
                      QZ_FIELD(N, FoundingStory),
                      QZ_FIELD(N, Milestones),
                      QZ_FIELD(N, ApproachDescription),
                      QZ_FIELD(N, DarpanId),
                      QZ_FIELD(N, Accreditations),
                      QZ_FIELD(N, Awards),
                      QZ_FIELD(N, Partnerships),
                      QZ_FIELD(N, AIPreferences),
                      QZ_FIELD(N, ProposalsGeneratedCount)};
  }
};

// Choice vocabularies, in the order screens offer them.
namespace ngo_profile {

using organization::DEFAULT_ORGANIZATION_ID;

const QStringList& REGISTRATION_TYPES();
// The certificate kinds offered for LegalCertificate::CertType; the same five, in the same
// order, as the India region's certificate list.
const QStringList& CERTIFICATE_TYPES();
const QStringList& COVER_LAYOUTS();
const QStringList& TEAM_MEMBER_TYPES();
// The seventeen Sustainable Development Goals as "<number> <short name>", in goal order.
const QStringList& ALL_SDGS();

const QStringList& AI_TONES();
const QStringList& AI_READERS();
const QStringList& AI_NARRATIVE_VOICES();
const QStringList& AI_CLAIM_STRENGTHS();
const QStringList& AI_SENTENCE_LENGTHS();
const QStringList& AI_JARGON_LEVELS();
const QStringList& AI_ENGLISH_VARIANTS();
const QStringList& AI_NUMBER_FORMATS();
const QStringList& AI_DATE_FORMATS();
const QStringList& AI_CURRENCY_STYLES();
const QStringList& AI_SPELLINGS();
const QStringList& AI_SECTION_SHAPES();
const QStringList& AI_LIST_MARKERS();
const QStringList& AI_CREATIVITY_LEVELS();
const QStringList& AI_ON_FAILURE();

// The standard sections written as lists unless a section rule says otherwise.
const QStringList& DEFAULT_LIST_SECTIONS();

}  // namespace ngo_profile
}  // namespace qz
