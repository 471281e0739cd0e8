#pragma once

#include <QObject>
#include <QString>
#include <Qt>
#include <optional>
#include <utility>

class QComboBox;
class QTextCharFormat;
class QTimer;

class QWidget;

namespace qz {

class OpenProposal;
struct FormatWidgets;

// The ribbon's Font group and formatting commands. The font controls follow the caret: they show
// the format under the caret or selection a moment after it moves, and apply a chosen family or
// size as one undoable edit. Each command does nothing while a writer holds the editor's write
// lock (ProposalEditor::hold_write_lock).
class FormatControls : public QObject {
 public:
  FormatControls(OpenProposal& Open, const FormatWidgets& Widgets, QWidget* Window);

  // Makes the screen's family list and size field, wired to this object.
  std::pair<QComboBox*, QComboBox*> build_font_controls();
  void schedule_format_controls_refresh();
  void refresh_format_controls();

  // The formatting commands.
  void toggle_char_format(const QString& Kind);
  void apply_heading(int Level);
  void set_alignment(Qt::Alignment Alignment);
  void apply_list(int Style);
  void on_insert_image_clicked();
  void on_insert_table_clicked();

 private:
  // What the family list and the size field do.
  void on_font_family_chosen(int Index);
  void on_font_size_entered();
  // The typed size over the selection (or the word under the caret) and what is typed next.
  void set_point_size_of_selection(double Size);
  void merge_char_format_into_selection(const QTextCharFormat& Format);

  OpenProposal& open_;
  const FormatWidgets& widgets_;
  // The parent of its dialogs and toasts.
  QWidget* const window_;
  // The size the last refresh showed in the size field; absent while mixed or never refreshed.
  std::optional<double> shown_point_size_;
  QTimer* format_state_timer_ = nullptr;
};

}  // namespace qz
