#include "repositories/answer_repository.h"

#include "repositories/schema_sql.h"
#include "repositories/store_access.h"

namespace qz {

AnswerRepository::AnswerRepository(const std::optional<QString>& Path)
    : DbPath(store_access::prepare_store(Path, &schema_sql::create_answer_store_schema)) {}

}  // namespace qz
