#pragma once

#include <QString>
#include <optional>

namespace qz {

// The store of the organisation's saved answers (answer_snippets).
class AnswerRepository {
 public:
  // Without a path the preferences' database; creates the folder and the answer table.
  explicit AnswerRepository(const std::optional<QString>& Path = std::nullopt);
  const QString DbPath;
};

}  // namespace qz
