#pragma once

#include <QString>
#include <optional>

// The page set-up a proposal carries (four margins in cm, running header and footer, page
// numbers), the same group as a source document reports it, and the one rule that lays what a
// source said over a proposal's set-up. Records derive from these groups so each keeps its own
// field names, and a copy of the group is one assignment.

namespace qz {

namespace proposal {

inline constexpr double DEFAULT_MARGIN_TOP_CM = 2.5;
inline constexpr double DEFAULT_MARGIN_BOTTOM_CM = 2.5;
inline constexpr double DEFAULT_MARGIN_LEFT_CM = 2.5;
inline constexpr double DEFAULT_MARGIN_RIGHT_CM = 2.5;
inline constexpr const char* DEFAULT_HEADER_TEXT = "";
inline constexpr const char* DEFAULT_FOOTER_TEXT = "";
inline constexpr bool DEFAULT_SHOW_PAGE_NUMBERS = true;

}  // namespace proposal

// The four page margins, in centimetres.
struct PageMargins {
  double MarginTopCm = proposal::DEFAULT_MARGIN_TOP_CM;
  double MarginBottomCm = proposal::DEFAULT_MARGIN_BOTTOM_CM;
  double MarginLeftCm = proposal::DEFAULT_MARGIN_LEFT_CM;
  double MarginRightCm = proposal::DEFAULT_MARGIN_RIGHT_CM;

  bool operator==(const PageMargins&) const = default;
};

// The margins with the running header and footer and whether pages are numbered.
struct PageSettings : PageMargins {
  QString HeaderText;
  QString FooterText;
  bool ShowPageNumbers = proposal::DEFAULT_SHOW_PAGE_NUMBERS;

  bool operator==(const PageSettings&) const = default;
};

// The running header and footer a source document holds; an empty text or an absent flag means
// the source said nothing about it.
struct SourceFurniture {
  QString HeaderText;
  QString FooterText;
  std::optional<bool> ShowPageNumbers;

  bool operator==(const SourceFurniture&) const = default;
};

// The margins a source document gives; an absent or zero margin means the source said nothing.
struct SourceMargins {
  std::optional<double> MarginTopCm;
  std::optional<double> MarginBottomCm;
  std::optional<double> MarginLeftCm;
  std::optional<double> MarginRightCm;

  bool operator==(const SourceMargins&) const = default;
};

// The whole page set-up as a source document reports it.
struct SourcePageSettings : SourceFurniture, SourceMargins {
  bool operator==(const SourcePageSettings&) const = default;
};

// Copies one group of a record from another record holding the same group, leaving every other
// field alone: copy_group<PageMargins>(Proposal, Theme).
template <class Group>
void copy_group(Group& Target, const Group& Source) {
  Target = Source;
}

// Lays what a source said over a set-up: every text, flag and margin the source gave wins; what
// it left out (an empty text, no flag, no margin or a zero one) keeps the set-up's value.
inline void apply_source_page_setup(PageSettings& Target, const SourcePageSettings& Source) {
  if (!Source.HeaderText.isEmpty()) Target.HeaderText = Source.HeaderText;
  if (!Source.FooterText.isEmpty()) Target.FooterText = Source.FooterText;
  if (Source.ShowPageNumbers) Target.ShowPageNumbers = *Source.ShowPageNumbers;
  const auto Take = [](double& Field, const std::optional<double>& Value) {
    if (Value && *Value != 0.0) Field = *Value;
  };
  Take(Target.MarginTopCm, Source.MarginTopCm);
  Take(Target.MarginBottomCm, Source.MarginBottomCm);
  Take(Target.MarginLeftCm, Source.MarginLeftCm);
  Take(Target.MarginRightCm, Source.MarginRightCm);
}

}  // namespace qz
