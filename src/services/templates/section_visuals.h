#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "models/budget.h"
#include "models/grant_call.h"
#include "models/ngo_profile.h"
#include "models/proposal.h"

namespace qz {

class VisualStore;

// What a generated section shows under its text: its symbol and one line on the banner, the
// data tables under it and the charts after them.
struct SectionVisualPlan {
  QString Icon;
  QString Tagline;
  QStringList Tables;
  QStringList Visuals;
};

// The visuals block of one freshly written section.
struct SectionVisualsResult {
  QString Html;
  int VisualCount = 0;
  int SampleVisualCount = 0;
  // Every picture of the block as drawn, by the image name its HTML gives it: a document can be
  // handed them (document_visuals::provide_pictures) instead of reading the files back.
  std::vector<std::pair<QString, QImage>> Pictures;

  bool operator==(const SectionVisualsResult&) const = default;
};

// Everything the visuals block of one section is drawn from, held by value, so that it can be
// drawn on a worker thread while the interface goes on; equal inputs draw the same block.
struct SectionVisualsInput {
  QString SectionName;
  std::optional<NGOProfile> Profile;
  std::optional<GrantCall> Call;
  ThemeDefinition Theme;
  // The pictures folder; none: the store's default folder.
  std::optional<QString> StoreDirectory;
  std::optional<ProposalBudget> Budget;

  bool operator==(const SectionVisualsInput&) const = default;
};

// Builds the HTML of one data table from the profile, the grant call (or nothing) and the theme.
using TableBuilder = std::function<QString(const NGOProfile&, const GrantCall*, const ThemeDefinition&)>;

// The visual plan of a section, chosen by its name: first by section key, then by the first
// keyword found in the normalised name. The shared plan itself, never a copy.
class SectionVisualPlanFactory {
 public:
  static const SectionVisualPlan* create(const QString& SectionName);
};

// The table builder of a table kind (exact text), or nothing.
class SectionTableFactory {
 public:
  static std::optional<TableBuilder> create(const QString& Kind);
};

}  // namespace qz

// Icon banners, data tables and charts for a generated section, in the document theme's
// colours (never the interface's: the page is printed). Coloured blocks are tables with coloured
// cells, since the rich-text document drops div backgrounds. A fact the program does not have is
// its label in square brackets, which the editor paints as an unfilled placeholder.
namespace qz::section_visuals {

// The visuals block for SectionName: the banner, the plan's tables, then its charts; empty for a
// section without a plan. A chart whose data, drawing or storing fails is left out (and written
// to the crash log); every other failure reaches the caller.
SectionVisualsResult build_section_visuals_html(const QString& SectionName, const NGOProfile* Profile,
                                                const GrantCall* GrantCall_, const ThemeDefinition& Theme,
                                                const VisualStore* Store = nullptr,
                                                const ProposalBudget* Budget = nullptr);
// The same from one input, with a store of its own over the input's folder: shares nothing with
// the caller, so any thread may call it.
SectionVisualsResult build_section_visuals_html(const SectionVisualsInput& Input);

// One row of two cells: the icon on the accent, the section name and tagline on a tint.
QString icon_banner_html(const QString& SectionName, const SectionVisualPlan& Plan, const ThemeDefinition& Theme);
// A titled table, header on the deep colour, every second body row striped; "" without rows.
QString data_table_html(const QString& Title, const QStringList& Header, const QList<QStringList>& Rows,
                        const ThemeDefinition& Theme);

inline constexpr const char* WHITE = "#ffffff";
inline constexpr const char* MUTED_INK = "#5a6576";
inline constexpr double SOFT_MIX = 0.88;

// The plans by section key, thirteen of them.
const std::vector<std::pair<QString, const SectionVisualPlan*>>& SECTION_VISUAL_PLANS();

// The inside of the module, shared with its tests.
namespace detail {

inline constexpr const char* TABLE_AT_A_GLANCE = "at_a_glance";
inline constexpr const char* TABLE_BENEFICIARIES = "beneficiaries";
inline constexpr const char* TABLE_INDICATORS = "indicators";
inline constexpr const char* TABLE_ACTIVITIES = "activities";
inline constexpr const char* TABLE_TEAM = "team";

// (phrases, plan), tried in order for a name that no key answers.
const std::vector<std::pair<QStringList, const SectionVisualPlan*>>& KEYWORD_VISUAL_PLANS();

// Entry 0 of the palette, or "#2f6fed"; entry 1, or "#0d2a6b".
QString accent(const ThemeDefinition& Theme);
QString deep(const ThemeDefinition& Theme);
// HexColor moved towards white by Amount, each channel rounded half to even; "#eef2f8" for a
// colour that is not hexadecimal.
QString mix_with_white(const QString& HexColor, double Amount = SOFT_MIX);
// The trimmed value, or "[Placeholder]".
QString or_placeholder(const QString& Value, const QString& Placeholder);
// Up to three districts (then " …"), the state and the country, joined by ", ".
QString location(const NGOProfile& Profile);
QList<QStringList> at_a_glance_rows(const NGOProfile& Profile, const GrantCall* GrantCall_);
QList<QStringList> team_rows(const NGOProfile& Profile);

}  // namespace detail

}  // namespace qz::section_visuals
