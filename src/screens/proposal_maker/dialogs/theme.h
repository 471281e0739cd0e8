#pragma once

#include "models/proposal.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QTextDocument;

namespace qz {

// The one type pass of a theme over a document: the theme's families throughout and the one
// body size after the cover and the Contents pages. Never changes a character of the text.
void apply_theme_to_document(QTextDocument& Document, const ThemeDefinition& Theme);

// One card per document theme, the current one marked; an Apply button on every other card
// closes it accepted with that theme. For an imported proposal it also asks whether the
// imported document keeps its own fonts and colours.
class ThemePickerDialog : public QDialog {
  Q_OBJECT
 public:
  ThemePickerDialog(const QString& CurrentThemeName, QWidget* Parent = nullptr, bool PreserveSourceFormatting = false,
                    const QString& ImportedFrom = {});

  const QString& selected_theme_name() const { return selected_theme_name_; }
  // Whether the keep-source box is ticked; none when the question was not asked.
  std::optional<bool> keep_source_formatting() const;
  void on_apply_clicked(const QString& Name);
  QCheckBox* keep_source_checkbox() const { return keep_source_checkbox_; }

 private:
  QWidget* build_theme_card(const QString& Name, const ThemeDefinition& Theme, bool IsApplied);

  QString selected_theme_name_;
  QCheckBox* keep_source_checkbox_ = nullptr;
};

}  // namespace qz
