#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

// The records the read-only template catalogue is read into. A template is a structure, never
// text: headings in order, one guidance line per section and the visuals each section gets. The
// records hold whatever the catalogue says; nothing here checks kinds, categories or themes.
namespace qz::proposal_template {

inline constexpr QLatin1String TEMPLATE_KIND_FUNDER{"funder"};
inline constexpr QLatin1String TEMPLATE_KIND_BEST_PRACTICE{"best_practice"};

// Kinds of visual a template section can ask for. Document visuals, the template builder, the
// section visuals and the visual editor all use these same values.
inline constexpr QLatin1String VISUAL_COVER_ART{"art_cover"};
inline constexpr QLatin1String VISUAL_BAND_ART{"art_band"};
inline constexpr QLatin1String VISUAL_KPI{"kpi"};
inline constexpr QLatin1String VISUAL_BAR{"bar"};
inline constexpr QLatin1String VISUAL_LINE{"line"};
inline constexpr QLatin1String VISUAL_DONUT{"donut"};
inline constexpr QLatin1String VISUAL_GANTT{"gantt"};
inline constexpr QLatin1String VISUAL_RESULTS_CHAIN{"results_chain"};
inline constexpr QLatin1String VISUAL_PROCESS{"process"};
inline constexpr QLatin1String VISUAL_PICTOGRAM{"pictogram"};
inline constexpr QLatin1String VISUAL_RISK{"risk"};
inline constexpr QLatin1String VISUAL_PHOTO{"photo"};
inline constexpr QLatin1String VISUAL_FUNDING{"funding"};
inline constexpr QLatin1String VISUAL_MILESTONES{"milestones"};

}  // namespace qz::proposal_template

namespace qz {

struct TemplateSection {
  QString Heading;
  // The section's own number or letter in the funder's format; empty when it has none.
  QString Number;
  // One line on what the section must cover; also handed to the writing model.
  QString Guidance;
  QStringList Visuals;

  bool operator==(const TemplateSection&) const = default;
};

struct ProposalTemplate {
  QString Id;
  int Number = 0;
  QString Name;
  // The Key of the TemplateCategory the template belongs to.
  QString Category;
  QString Kind;
  QString Funder;
  QString Length;
  QString Tip;
  QString SourceUrl;
  QString Theme;
  // Printed above the title on the cover page.
  QString Kicker;
  QList<TemplateSection> Sections;

  // True exactly when Kind is "funder" (case-sensitive).
  bool IsFunderFormat() const;
  // True when at least one section carries its own number.
  bool HasFunderNumbering() const;
  // Name, funder, tip and each section's heading and guidance, joined by single spaces and
  // lower-cased: what a search box matches against.
  QString search_text() const;

  bool operator==(const ProposalTemplate&) const = default;
};

struct TemplateCategory {
  QString Key;
  QString Label;
  QString Description;

  bool operator==(const TemplateCategory&) const = default;
};

}  // namespace qz
