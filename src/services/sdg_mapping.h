#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Words about the UN Sustainable Development Goals: their UN order, their five groups and the
// sentence that says why a goal stands on a profile. Pure functions of their arguments and
// fixed tables.

namespace qz {

// Why one goal was suggested: the focus areas that point to it and the words in each that did.
struct SdgReason {
  QString Label;  // the goal label, as in ALL_SDGS
  QList<std::pair<QString, QStringList>> Evidence{};

  // The goal number of Label, 0 when it has none.
  int number() const;
  // "Suggested because your focus areas mention “A” (a) and “B” (b), which the UN lists under
  // SDG 4: Quality Education."
  QString explanation() const;

  bool operator==(const SdgReason&) const = default;
};

}  // namespace qz

namespace qz::sdg_mapping {

// The goals the focus areas point to, in goal order. No keyword rules exist yet, so no goal is
// suggested and every chosen goal reads as picked by the user.
QList<SdgReason> explain_sdgs(const QStringList& FocusAreas);

// The explanation of the first reason carrying Label, else the "You picked ..." sentence.
QString sdg_reason_text(const QString& Label, const QList<SdgReason>& Reasons);

// The goal number the label begins with, or 18 for a label without one: sorting by it gives
// UN order with unnumbered labels last.
int sdg_sort_key(const QString& Label);

// "People", "Planet", "Prosperity", "Peace" or "Partnership" by the label's goal number; empty
// for a label without a number or a number outside 1 to 17.
QString sdg_group_for(const QString& Label);

namespace detail {
int goal_number(const QString& Label);
QString goal_title(const QString& Label);
QString join_and(const QStringList& Items);
}  // namespace detail

}  // namespace qz::sdg_mapping
