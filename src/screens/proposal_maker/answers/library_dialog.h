#pragma once

#include <QDialog>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "models/answer_snippet.h"

class QComboBox;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;

namespace qz {

class AnswerRepository;
namespace db {
class DbError;
}

namespace answer_library_dialog {
inline constexpr int MIN_DIALOG_WIDTH = 900;
inline constexpr int MIN_DIALOG_HEIGHT = 560;
inline constexpr int LIST_STRETCH = 40;
inline constexpr int DETAIL_STRETCH = 60;
inline constexpr const char* ALL_FILTER_LABEL = "All";
inline constexpr const char* SEARCH_PLACEHOLDER = "Search label, tags or text…";
inline constexpr int SNIPPET_ID_ROLE = Qt::UserRole;
inline constexpr const char* DELETE_CONFIRM_TITLE = "Delete this answer?";
inline constexpr const char* DELETE_CONFIRM_BODY =
    "“{Label}” will be removed from the Answer Library.\n\nProposals that already used it are not affected — "
    "inserting copies the text, so their wording stays exactly as it is.";
inline constexpr const char* EMPTY_DETAIL_TEXT = "Select an answer on the left, or add a new one.";
// Characters of the preview in a list row.
inline constexpr int LIST_PREVIEW_CHAR_LIMIT = 110;
}  // namespace answer_library_dialog

// The modal library of the organisation's answers: search and filters, the list, and a detail
// pane that views, creates, edits, duplicates and deletes answers; with a proposal open, the
// chosen answer can be handed back for insertion.
class AnswerLibraryDialog : public QDialog {
  Q_OBJECT
 public:
  AnswerLibraryDialog(const AnswerRepository& Repository, const QString& OrganizationId, QWidget* Parent = nullptr,
                      bool CanInsert = false, const QString& SectionName = {}, const QString& CreateWithHtml = {},
                      std::optional<qint64> SelectSnippetId = std::nullopt);

  // The answer to insert after an Accepted result.
  std::optional<AnswerSnippet> inserted_snippet;

  // A section key as the list shows it: ANY_SECTION_LABEL for "", else title-cased.
  static QString section_display(const QString& Key);

  const std::vector<AnswerSnippet>& snippets() const { return snippets_; }
  const std::optional<AnswerSnippet>& current() const { return current_; }
  bool is_editing() const { return is_editing_; }

  // Handlers, public so the screen's tests can drive them.
  void reload();
  bool select_snippet_id(qint64 SnippetId);
  void begin_create(const QString& BodyHtml);
  void begin_edit();
  void cancel_edit();
  void on_save();
  void on_duplicate();
  void on_delete();
  // A write the database refused, said over the dialog with the file and what to do.
  void say_store_failure(const QString& Title, const QString& WhatFailed, const db::DbError& Error);
  void on_insert();

  QLineEdit* search_field = nullptr;
  QComboBox* section_filter = nullptr;
  QComboBox* tag_filter = nullptr;
  QLabel* count_label = nullptr;
  QListWidget* snippet_list = nullptr;
  QPushButton* new_button = nullptr;
  QLabel* title_label = nullptr;
  QLineEdit* label_field = nullptr;
  QComboBox* section_field = nullptr;
  QLineEdit* tags_field = nullptr;
  QLabel* stamp_label = nullptr;
  QTextEdit* body_edit = nullptr;
  QPushButton* edit_button = nullptr;
  QPushButton* duplicate_button = nullptr;
  QPushButton* delete_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* cancel_edit_button = nullptr;
  QDialogButtonBox* button_box = nullptr;
  QPushButton* insert_button = nullptr;

 Q_SIGNALS:
  void SnippetsChanged();

 private:
  void build_ui();
  QHBoxLayout* build_filter_row();
  QWidget* build_list_pane();
  QWidget* build_detail_pane();
  QHBoxLayout* build_footer();
  static std::optional<QString> selected_filter_value(const QComboBox* Combo);
  void refresh_filters();
  void refresh_list();
  void on_selection_changed(QListWidgetItem* Current);
  void render_detail();
  void apply_mode();
  void show_section_key(const QString& Key);
  QString chosen_section_key() const;

  const AnswerRepository& repository_;
  QString organization_id_;
  bool can_insert_ = false;
  QString default_section_name_;
  std::vector<AnswerSnippet> snippets_;
  std::optional<AnswerSnippet> current_;
  bool is_editing_ = false;
};

}  // namespace qz
