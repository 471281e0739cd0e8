#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/answer_snippet.h"

namespace qz {

// The store of the organisation's saved answers (answer_snippets).
class AnswerRepository {
 public:
  // Without a path the preferences' database; creates the folder and the answer table.
  explicit AnswerRepository(const std::optional<QString>& Path = std::nullopt);
  const QString DbPath;

  std::optional<AnswerSnippet> get(std::int64_t SnippetId) const;
  // The organisation's answers as (Matching, Others): with a non-empty SectionKey, Matching holds
  // the answers keyed to it and then the any-section ones; Others the rest. Section-keyed
  // answers come first, then by use count, last update and id, all descending. A SearchText keeps
  // only answers whose label, tags or plain body contain it, "%", "_" and "\" taken literally.
  std::pair<std::vector<AnswerSnippet>, std::vector<AnswerSnippet>> snippets_for_section(
      const QString& OrganizationId, const QString& SectionKey,
      const std::optional<QString>& SearchText = std::nullopt) const;
  // Inserts (no Id) or updates the answer; its plain text is stored for searching.
  AnswerSnippet& save(AnswerSnippet& Snippet) const;
  // One more use; the update time stays. The new count, 0 when no row has that id.
  int record_use(std::int64_t SnippetId) const;
};

}  // namespace qz
