#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/organization.h"
#include "models/page_setup.h"

// The in-memory shape of a proposal and its version snapshots, the document themes and the
// standard sections. Pure data: nothing here touches a file, the database or the interface.

namespace qz {

namespace proposal {

using organization::DEFAULT_ORGANIZATION_ID;
inline constexpr const char* DEFAULT_THEME_NAME = "Classic";
inline constexpr int MINIMUM_EXPORT_WORD_COUNT = 1000;
inline constexpr int MIN_SECTION_WORD_COUNT = 250;
inline constexpr int MAX_AUTO_VERSIONS_PER_PROPOSAL = 20;
inline constexpr const char* DEFAULT_IMPORTED_FROM = "";
inline constexpr bool DEFAULT_PRESERVE_SOURCE_FORMATTING = false;
inline constexpr const char* DEFAULT_IMPORT_KIND = "";
inline constexpr const char* DEFAULT_IMPORT_PLAN_JSON = "";
inline constexpr const char* DEFAULT_TEMPLATE_ID = "";

// What caused a version snapshot; stored with each snapshot.
inline constexpr const char* VERSION_TRIGGER_MANUAL = "manual";
inline constexpr const char* VERSION_TRIGGER_AUTO_POLISH = "auto-before-polish";
inline constexpr const char* VERSION_TRIGGER_AUTO_BATCH_GEN = "auto-before-batch-generation";
inline constexpr const char* VERSION_TRIGGER_AUTO_REGENERATE = "auto-before-regenerate";
inline constexpr const char* VERSION_TRIGGER_AUTO_EXPORT = "auto-export";
inline constexpr const char* VERSION_TRIGGER_AUTO_SUBMITTED = "auto-submitted";
inline constexpr const char* VERSION_TRIGGER_AUTO_RESTORE_SAFETY = "auto-before-restore";
inline constexpr const char* VERSION_TRIGGER_AUTO_TEMPLATE = "auto-before-template";
inline constexpr const char* VERSION_TRIGGER_RESTORED = "restored";
// The stored content, kept when a save from a record read before the row last changed would
// replace it (two screens or two copies of the program on one proposal).
inline constexpr const char* VERSION_TRIGGER_AUTO_BEFORE_OVERWRITE = "auto-before-overwrite";

}  // namespace proposal

// One standard section of a proposal.
struct SectionDefinition {
  QString Name;
  QStringList SubSections;

  bool operator==(const SectionDefinition&) const = default;
};

// One document theme; a theme restyles a proposal without changing its words. Its margins
// (MarginTopCm..MarginRightCm) come from PageMargins.
struct ThemeDefinition : PageMargins {
  QString Name;
  QString HeaderFontFamily;
  QString BodyFontFamily;
  QString HeaderFooterDescription;
  QString TocDescription;
  QString AccentColor = QStringLiteral("#2f6fed");
  QStringList VisualPalette{QStringLiteral("#2f6fed"), QStringLiteral("#0d2a6b"), QStringLiteral("#9db8f7"),
                            QStringLiteral("#f2a33a"), QStringLiteral("#9aa6b8")};
  QString ArtStyle = QStringLiteral("orbits");

  bool operator==(const ThemeDefinition&) const = default;
};

// One proposal: the whole document as one HTML string with its page, theme and import settings.
// Its page set-up (MarginTopCm..MarginRightCm, HeaderText, FooterText, ShowPageNumbers) comes
// from PageSettings.
struct Proposal : PageSettings {
  std::optional<std::int64_t> Id;
  QString OrganizationId = QString::fromLatin1(proposal::DEFAULT_ORGANIZATION_ID);
  std::optional<std::int64_t> GrantCallId;
  QString Title;
  QString DonorName;
  QString ContentHtml;
  QString Status = QStringLiteral("Draft");
  QString ThemeName = QString::fromLatin1(proposal::DEFAULT_THEME_NAME);
  QStringList CustomSectionNames;
  QString ImportedFrom;
  bool PreserveSourceFormatting = proposal::DEFAULT_PRESERVE_SOURCE_FORMATTING;
  QString ImportKind;
  QString ImportPlanJson;
  QString TemplateId;
  QString CreatedAt;
  QString UpdatedAt;
  // A digest of the content the store held when this record was read from it or last saved to
  // it; empty for a record that has been neither. A save tells by it whether the stored text was
  // changed since by someone else (another window, another copy of the program, another program),
  // which UpdatedAt, kept to the second, cannot tell for a write in the same second.
  QByteArray StoredContentDigest;

  bool operator==(const Proposal&) const = default;
};

// One full snapshot of a proposal's document.
struct ProposalVersion {
  std::optional<std::int64_t> Id;
  std::int64_t ProposalId = 0;
  std::int64_t VersionNumber = 1;
  QString Label;
  QString CreatedBy;
  QString CreatedAt;
  QString Trigger = QString::fromLatin1(proposal::VERSION_TRIGGER_MANUAL);
  QString ContentHtml;
  std::int64_t WordCount = 0;
  bool IsPinned = false;
  bool IsManual = false;
  // The stored snapshot cannot be read: ContentHtml is empty and the version cannot be restored.
  bool IsDamaged = false;

  bool operator==(const ProposalVersion&) const = default;
};

namespace proposal {

// The values of Proposal::Status, in this order.
const QStringList& PROPOSAL_STATUSES();
// Placeholders a running header or footer may hold, each with its help label, in dialog order.
const std::vector<std::pair<QString, QString>>& HEADER_FOOTER_TOKENS();
// The standard sections in canonical order.
const std::vector<SectionDefinition>& STANDARD_SECTIONS();
// The document themes by name, in picker order.
const std::vector<std::pair<QString, ThemeDefinition>>& THEMES();
// Former theme names and the names that replace them.
const std::vector<std::pair<QString, QString>>& LEGACY_THEME_NAMES();

// A former theme name gives its current name; every other name comes back unchanged.
QString resolve_theme_name(const QString& ThemeName);
// The theme under ThemeName, or the default theme when the name is not a theme's.
const ThemeDefinition& lookup_theme(const QString& ThemeName);
// Sets the proposal's theme name and page margins from the theme; the words stay.
void apply_theme(Proposal& Target, const ThemeDefinition& Theme);

}  // namespace proposal
}  // namespace qz
