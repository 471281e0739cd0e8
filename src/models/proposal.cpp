/*
 * Holds the fixed tables behind a proposal (statuses, header and footer placeholders, standard
 * sections, themes and former theme names) and the functions that pick a theme and put it on a
 * proposal. Each table is built on its first call and handed out by const reference, so references
 * into it outlast the call. lookup_theme does not translate former names; that is the work of
 * resolve_theme_name, and apply_theme takes the definition that was found.
 */
#include "models/proposal.h"

namespace qz::proposal {

const QStringList& PROPOSAL_STATUSES() {
  static const QStringList Statuses{QStringLiteral("Draft"), QStringLiteral("Submitted")};
  return Statuses;
}

const std::vector<std::pair<QString, QString>>& HEADER_FOOTER_TOKENS() {
  static const std::vector<std::pair<QString, QString>> Tokens{
      {QStringLiteral("{title}"), QStringLiteral("Proposal title")},
      {QStringLiteral("{donor}"), QStringLiteral("Donor name")},
      {QStringLiteral("{date}"), QStringLiteral("Today's date")},
      {QStringLiteral("{page}"), QStringLiteral("Current page number")},
      {QStringLiteral("{pages}"), QStringLiteral("Total page count")},
  };
  return Tokens;
}

const std::vector<SectionDefinition>& STANDARD_SECTIONS() {
  static const std::vector<SectionDefinition> Sections{
      {QStringLiteral("Cover Letter"), {}},
      {QStringLiteral("Executive Summary"), {}},
      {QStringLiteral("Project Overview"), {}},
      {QStringLiteral("Problem Statement"), {}},
      {QStringLiteral("Objectives"), {QStringLiteral("General Objective"), QStringLiteral("Specific Objectives")}},
      {QStringLiteral("Beneficiaries"), {}},
      {QStringLiteral("Methodology"), {}},
      {QStringLiteral("Timeline"), {}},
      {QStringLiteral("Budget"), {}},
      {QStringLiteral("Risk Analysis"), {}},
      {QStringLiteral("M&E"), {}},
      {QStringLiteral("Sustainability"), {}},
      {QStringLiteral("Conclusion"), {}},
      {QStringLiteral("Annexures"), {}},
  };
  return Sections;
}

namespace {

// Sets only the name, fonts and descriptions; the 2.5 cm margins, accent, palette and "orbits" art
// come from the struct defaults, so changing those changes this theme too.
ThemeDefinition make_classic() {
  ThemeDefinition T;
  T.Name = QStringLiteral("Classic");
  T.HeaderFontFamily = QStringLiteral("Georgia");
  T.BodyFontFamily = QStringLiteral("Georgia");
  T.HeaderFooterDescription = QStringLiteral("Logo header, page-number footer");
  T.TocDescription = QStringLiteral("Classic TOC");
  return T;
}

ThemeDefinition make_modern_blue() {
  ThemeDefinition T;
  T.Name = QStringLiteral("Modern Blue");
  T.HeaderFontFamily = QStringLiteral("Arial");
  T.BodyFontFamily = QStringLiteral("Arial");
  T.HeaderFooterDescription = QStringLiteral("Sans headers with accent bar, minimal footer");
  T.TocDescription = QStringLiteral("Two-column TOC");
  // The accent stays the default blue although the palette starts with a lighter one.
  T.MarginTopCm = 2.0;
  T.MarginBottomCm = 2.0;
  T.MarginLeftCm = 2.0;
  T.MarginRightCm = 2.0;
  T.VisualPalette = {QStringLiteral("#1b84c9"), QStringLiteral("#0b3d66"), QStringLiteral("#7cc7ea"),
                     QStringLiteral("#f2a33a"), QStringLiteral("#9aa6b8")};
  T.ArtStyle = QStringLiteral("waves");
  return T;
}

ThemeDefinition make_formal_tender() {
  ThemeDefinition T;
  T.Name = QStringLiteral("Formal Tender");
  T.HeaderFontFamily = QStringLiteral("Times New Roman");
  T.BodyFontFamily = QStringLiteral("Times New Roman");
  T.HeaderFooterDescription = QStringLiteral("Times headers, bordered header/footer");
  T.TocDescription = QStringLiteral("Numbered TOC with dotted leaders");
  T.AccentColor = QStringLiteral("#22303f");
  T.MarginTopCm = 3.0;
  T.MarginBottomCm = 2.5;
  T.MarginLeftCm = 3.0;
  T.MarginRightCm = 2.5;
  T.VisualPalette = {QStringLiteral("#22303f"), QStringLiteral("#111a24"), QStringLiteral("#8a97a8"),
                     QStringLiteral("#c9a24a"), QStringLiteral("#b9c0ca")};
  T.ArtStyle = QStringLiteral("strata");
  return T;
}

}  // namespace

// The key of each pair must equal the Name inside its theme: lookup_theme searches by key while
// apply_theme stores Name, so a differing pair would leave a proposal with a name that no longer
// finds its theme.
const std::vector<std::pair<QString, ThemeDefinition>>& THEMES() {
  static const std::vector<std::pair<QString, ThemeDefinition>> Themes{
      {QStringLiteral("Classic"), make_classic()},
      {QStringLiteral("Modern Blue"), make_modern_blue()},
      {QStringLiteral("Formal Tender"), make_formal_tender()},
  };
  return Themes;
}

const std::vector<std::pair<QString, QString>>& LEGACY_THEME_NAMES() {
  static const std::vector<std::pair<QString, QString>> Names{
      {QStringLiteral("NGO Classic"), QStringLiteral("Classic")},
  };
  return Names;
}

// A replacement is not looked up again, so each former name has to map straight to a current one.
QString resolve_theme_name(const QString& ThemeName) {
  for (const auto& [Old, Current] : LEGACY_THEME_NAMES()) {
    if (Old == ThemeName) return Current;
  }
  return ThemeName;
}

// Notes the default theme during the walk, so an unknown name needs no second search. The
// comparison is exact: "modern blue" matches nothing and gives Classic.
const ThemeDefinition& lookup_theme(const QString& ThemeName) {
  const ThemeDefinition* Default = nullptr;
  for (const auto& [Name, Theme] : THEMES()) {
    if (Name == ThemeName) return Theme;
    if (Name == QLatin1String(DEFAULT_THEME_NAME)) Default = &Theme;
  }
  // Relies on THEMES holding an entry named DEFAULT_THEME_NAME; renaming or removing that entry
  // would leave this pointer null.
  return *Default;
}

void apply_theme(Proposal& Target, const ThemeDefinition& Theme) {
  Target.ThemeName = Theme.Name;
  // Naming PageMargins limits the copy to the four margins, so the proposal's header, footer and
  // page-number flag stay as they are.
  copy_group<PageMargins>(Target, Theme);
}

}  // namespace qz::proposal
