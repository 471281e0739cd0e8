#pragma once

#include "errors.h"
#include "models/proposal_template.h"

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qz::proposal_template_repository {

// "<program folder>/resources/templates/proposal_templates.json", the program folder being the
// executable's folder with symbolic links resolved. When the catalogue is not there (a test
// binary, a run from the build folder's subfolders) the source tree's copy is used. Computed at
// first use, because the program folder is only known once the application object exists.
const QString& CATALOGUE_PATH();

}  // namespace qz::proposal_template_repository

namespace qz {

// The catalogue file is missing, unreadable, not UTF-8 or not one JSON document: a packaging
// fault, not something the writer did. `cause()` tells what went wrong underneath.
class TemplateCatalogueError : public Error {
 public:
  TemplateCatalogueError(const QString& CataloguePath, const QString& Cause);
  const QString& cause() const noexcept { return cause_; }
  QString kind() const override { return QStringLiteral("TemplateCatalogueError"); }

 private:
  QString cause_;
};

// The catalogue parsed but an entry has the wrong shape (a missing required key, a null, a
// value of the wrong JSON type, a number that is no whole number). Raised by the operation that
// meets the fault; deliberately not a TemplateCatalogueError.
QZ_DECLARE_ERROR(TemplateCatalogueFormatError, Error);

// Read-only access to the shipped template catalogue. The file is parsed once per process and
// path and then served from memory; every call builds fresh records from the parsed document,
// so changing a returned record changes nothing else.
class ProposalTemplateRepository {
 public:
  // Without a path the default catalogue applies. Reads nothing, so it never fails.
  explicit ProposalTemplateRepository(std::optional<QString> CataloguePath = std::nullopt);

  // The date the funder formats were last compared with their sources, as the catalogue states
  // it; "" when the catalogue gives none.
  QString checked_on() const;
  QList<TemplateCategory> list_categories() const;
  QList<ProposalTemplate> list_templates() const;
  // The first template whose Id equals TemplateId exactly; an empty id is answered without
  // touching the catalogue.
  std::optional<ProposalTemplate> get_by_id(const QString& TemplateId) const;
  // Templates of CategoryKey (all when empty), only funders' formats when IsFunderFormatOnly,
  // containing every white-space separated word of Text in their search text; catalogue order.
  QList<ProposalTemplate> search(const QString& Text = {}, const QString& CategoryKey = {},
                                 bool IsFunderFormatOnly = false) const;

 private:
  std::shared_ptr<const nlohmann::ordered_json> raw() const;
  static ProposalTemplate to_template(const nlohmann::ordered_json& Entry, const QString& Where);

  QString path_;
};

}  // namespace qz
