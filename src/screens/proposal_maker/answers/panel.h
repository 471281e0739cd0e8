#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "models/answer_snippet.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qz {

namespace answer_panel {
inline constexpr const char* TAB_LABEL = "Answers";
inline constexpr const char* MANAGE_LINK_LABEL = "📚 Manage Library…";
inline constexpr const char* SEARCH_PLACEHOLDER = "Search answers…";
inline constexpr const char* MATCHING_HEADING = "Matching this section";
inline constexpr const char* NO_SECTION_HEADING = "All answers";
inline constexpr const char* OTHER_HEADING_TEMPLATE = "Other answers ({Count})";
inline constexpr const char* EMPTY_TITLE = "No saved answers yet";
inline constexpr const char* EMPTY_BODY =
    "Select a paragraph in the editor and choose Save on the selection toolbar. It will be offered here every "
    "time you write this section again.";
inline constexpr const char* NO_MATCH_BODY = "Nothing saved for this section yet.";
// Object name of a row: its bottom line is addressed by it, so it never lines the row's labels.
inline constexpr const char* ROW_OBJECT_NAME = "AnswerSnippetRow";

// The row of one answer: label, preview, Insert, Edit and the use count. Its signals carry the
// answer's id, 0 when it has none.
class SnippetRow : public QFrame {
  Q_OBJECT
 public:
  explicit SnippetRow(const AnswerSnippet& Snippet, QWidget* Parent = nullptr);
  QLabel* label_label = nullptr;
  QLabel* preview_label = nullptr;
  QPushButton* insert_button = nullptr;
  QPushButton* edit_button = nullptr;
  QLabel* count_label = nullptr;

 Q_SIGNALS:
  void InsertRequested(int SnippetId);
  void EditRequested(int SnippetId);

 private:
  int snippet_id_ = 0;
};

// The heading above a group of rows, drawn in capitals; its text keeps its case for readers.
class GroupHeading : public QLabel {
 public:
  explicit GroupHeading(const QString& Text, QWidget* Parent = nullptr);
};
}  // namespace answer_panel

// The Answers tab: the saved answers that fit the section under the caret, the others folded
// behind a counted toggle, a search field and the link to the library. It reads no data: the
// screen hands it both lists at every refresh and it rebuilds every row.
class AnswerPanel : public QWidget {
  Q_OBJECT
 public:
  explicit AnswerPanel(QWidget* Parent = nullptr);
  void render_snippets(const std::vector<AnswerSnippet>& Matching, const std::vector<AnswerSnippet>& Others,
                       const QString& SectionName = {});
  // The search text without surrounding white space.
  QString search_text() const;
  // Keeps SectionName (ANY_SECTION_LABEL for an empty one) for the next rebuild the panel starts
  // itself; rebuilds nothing.
  void set_section_label(const QString& SectionName);
  bool is_other_expanded() const { return other_expanded_; }

  QLineEdit* search_field = nullptr;
  QScrollArea* scroll_area = nullptr;
  QPointer<QWidget> list_container;
  QVBoxLayout* list_layout = nullptr;
  QPushButton* manage_button = nullptr;
  // The toggle of the other answers in the last render; null when it showed none.
  QPointer<QPushButton> other_toggle_;

 Q_SIGNALS:
  void InsertRequested(int SnippetId);
  void EditRequested(int SnippetId);
  void ManageRequested();
  void SearchChanged(const QString& Text);

 private:
  void build_ui();
  bool is_alive() const;
  void clear_rows();
  void add(QWidget* Widget);
  void add_snippet_rows(const std::vector<AnswerSnippet>& Snippets);
  void add_message(const QString& Text, bool IsTitle = false);
  void toggle_others();

  bool other_expanded_ = false;
  std::vector<AnswerSnippet> matching_;
  std::vector<AnswerSnippet> others_;
  QString section_name_;
};

}  // namespace qz
