#pragma once

#include "services/visuals/document_visuals.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;
class QVBoxLayout;

namespace qz {

namespace visual_editor {

inline constexpr int MIN_DIALOG_WIDTH = 560;
inline constexpr int MIN_DIALOG_HEIGHT = 420;
// "＋ Add row" appends only while the table has fewer rows than this.
inline constexpr int MAX_ROWS = 12;
inline constexpr const char* IMAGE_FILE_FILTER = "Images (*.png *.jpg *.jpeg *.bmp *.webp)";

// A record's title, series and rows in the shape Save gives them: trimmed, blank series names
// and blank rows dropped, every row exactly as wide as the record's columns.
VisualSpec normalised(const VisualSpec& Spec);
// The series names of a comma-separated field: trimmed, empty pieces dropped, order kept.
QStringList series_names(const QString& FieldText);

}  // namespace visual_editor

// Edits a private copy of one visual's record: for a chart its title, series and figures, for a
// decorative picture a photo of the writer's own or a fresh pattern. The caller's record is
// never changed; after an accepted run result_spec holds the edited copy.
class VisualEditorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit VisualEditorDialog(const VisualSpec& Spec, QWidget* Parent = nullptr);

  std::optional<VisualSpec> result_spec;

  bool is_picture() const;
  // The working copy as the controls last left it.
  const VisualSpec& spec() const { return spec_; }

  // The handlers of the dialog's buttons and fields; public so checks can drive them.
  void on_choose_photo();
  void on_new_pattern();
  void on_series_edited();
  void on_add_row();
  void on_remove_row();
  void on_save();
  QList<QStringList> read_table() const;
  QString picture_status_text() const;

  QLineEdit* title_field = nullptr;
  QLineEdit* series_field = nullptr;
  QTableWidget* table = nullptr;
  QLabel* picture_status = nullptr;

 private:
  void build_ui();
  void build_picture_controls(QVBoxLayout* Layout);
  void build_data_controls(QVBoxLayout* Layout);
  void fill_table();

  const VisualSpec original_;
  VisualSpec spec_;
};

}  // namespace qz
