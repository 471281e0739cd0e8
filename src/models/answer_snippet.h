#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace qz {

namespace answer_snippet {
// The section key of an answer offered under every section.
inline constexpr const char* ANY_SECTION_KEY = "";
inline constexpr const char* ANY_SECTION_LABEL = "Any section";
inline constexpr int PREVIEW_CHAR_LIMIT = 150;

// The plain text of an answer's rich text, one line per paragraph, list item, heading or table
// row, without empty lines; what searches run against. A whole document's head, style sheets
// and scripts are markup, not the writer's words, and are left out with their content.
QString html_to_plain_text(const QString& BodyHtml);
// The writer's comma-separated tags: each trimmed, white space collapsed, lower-cased, repeats
// and empty pieces dropped, in the writer's order.
QStringList tags_from_text(const QString& Text);
QString tags_to_text(const QStringList& Tags);
}  // namespace answer_snippet

// One reusable rich-text answer of an organisation, keyed to a section or to any section.
struct AnswerSnippet {
  std::optional<qint64> Id;
  QString OrganizationId = QStringLiteral("default");
  QString Label;
  QString BodyHtml;
  QString SectionKey;
  QStringList Tags;
  int UsedCount = 0;
  QString CreatedAt;
  QString UpdatedAt;

  QString body_text() const { return answer_snippet::html_to_plain_text(BodyHtml); }
  // The plain text on one line, cut at CharLimit code points (then trailing blanks dropped and
  // "…" added) when longer.
  QString preview_text(int CharLimit = answer_snippet::PREVIEW_CHAR_LIMIT) const;
  bool is_any_section() const { return SectionKey.isEmpty(); }
  // An any-section answer matches every key; any other only its own key exactly.
  bool matches_section(const QString& Key) const { return is_any_section() || SectionKey == Key; }
  // No label worth the name, or no text.
  bool is_empty() const;
  bool operator==(const AnswerSnippet&) const = default;
};

}  // namespace qz
