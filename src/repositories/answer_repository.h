#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "errors.h"
#include "models/answer_snippet.h"

namespace qz {

// A save of an answer whose row is gone: another window deleted it meanwhile.
QZ_DECLARE_ERROR(AnswerNotFoundError, UserError);

namespace answer_repository {
inline constexpr const char* ANSWER_NOT_FOUND_MESSAGE =
    "This answer no longer exists. Copy its text into a new answer or close the library.";
}  // namespace answer_repository

// The store of the organisation's saved answers (answer_snippets).
class AnswerRepository {
 public:
  // Without a path the preferences' database; creates the folder and the answer table.
  explicit AnswerRepository(const std::optional<QString>& Path = std::nullopt);
  const QString DbPath;

  // The number of the organisation's answers.
  int count(const QString& OrganizationId) const;
  std::optional<AnswerSnippet> get(qint64 SnippetId) const;
  // The organisation's answers, most used first, then last saved, then newest. A non-empty
  // SearchText keeps answers whose label, tag text or plain body contain it (wildcards literal,
  // ASCII letters in any case); a SectionKey (also "") keeps that key only; a non-empty Tag keeps
  // answers whose tag text contains it.
  std::vector<AnswerSnippet> list_snippets(const QString& OrganizationId,
                                           const std::optional<QString>& SearchText = std::nullopt,
                                           const std::optional<QString>& SectionKey = std::nullopt,
                                           const std::optional<QString>& Tag = std::nullopt) const;
  // The organisation's answers as (Matching, Others): with a non-empty SectionKey, Matching holds
  // the answers keyed to it and then the any-section ones; Others the rest. Section-keyed
  // answers come first, then by use count, last update and id, all descending. A SearchText keeps
  // only answers whose label, tags or plain body contain it, "%", "_" and "\" taken literally.
  std::pair<std::vector<AnswerSnippet>, std::vector<AnswerSnippet>> snippets_for_section(
      const QString& OrganizationId, const QString& SectionKey,
      const std::optional<QString>& SearchText = std::nullopt) const;
  // Every tag of the organisation once, in code-point order.
  QStringList all_tags(const QString& OrganizationId) const;
  // Every non-empty section key in use, in the database's byte order.
  QStringList section_keys(const QString& OrganizationId) const;
  // Inserts (no Id) or updates the answer; its plain text is stored for searching. An update
  // keeps the stored organisation, use count and creation time. Raises AnswerNotFoundError,
  // leaving the record as it was, when no row has the answer's Id.
  AnswerSnippet& save(AnswerSnippet& Snippet) const;
  // Removes the answer; an id no row has is no error.
  void delete_(qint64 SnippetId) const;
  // One more use; the update time stays. The new count, 0 when no row has that id.
  int record_use(qint64 SnippetId) const;
};

}  // namespace qz
