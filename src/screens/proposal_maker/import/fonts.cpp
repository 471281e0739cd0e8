// An imported document's look: the source's page furniture as page settings, and the faces it
// embedded registered on the GUI thread with their placeholders resolved.
#include <QHash>

#include "core/crash_logger.h"
#include "screens/proposal_maker/import/workflow.h"
#include "services/document/imported_fonts.h"
#include "services/import/readers/proposal_import.h"

namespace qz {

namespace {

QHash<QString, QString> as_hash(const std::vector<std::pair<QString, QString>>& Pairs) {
  QHash<QString, QString> Hash;
  for (const auto& [Key, Value] : Pairs) Hash.insert(Key, Value);
  return Hash;
}

// Html with the embedded faces that register; when registering or resolving fails, every
// placeholder goes and the text keeps its fallback stack.
QString resolve_with_faces(const QString& Html, const ImportedProposal& Imported) {
  try {
    imported_fonts::register_saved_fonts();
    return imported_fonts::resolve_font_placeholders(Html, as_hash(Imported.EmbeddedFontFamilies),
                                                     as_hash(Imported.EmbeddedFontSamples));
  } catch (const std::exception& E) {
    log_exception(QStringLiteral("imported fonts"), E);
  } catch (...) {
    log_exception(QStringLiteral("imported fonts"), QStringLiteral("unknown error"));
  }
  return imported_fonts::resolve_font_placeholders(Html, {});
}

}  // namespace

void ImportWorkflow::apply_imported_page_furniture(Proposal& NewProposal, const ImportedProposal& Imported) {
  apply_source_page_setup(NewProposal, Imported);
}

QString ImportWorkflow::resolve_imported_fonts(const ImportedProposal& Imported) {
  if (Imported.EmbeddedFontFamilies.empty()) return Imported.ContentHtml;
  return resolve_with_faces(Imported.ContentHtml, Imported);
}

QString ImportWorkflow::resolve_fonts_in(const QString& Html, const ImportedProposal& Imported) {
  if (Imported.EmbeddedFontFamilies.empty()) return imported_fonts::resolve_font_placeholders(Html, {});
  return resolve_with_faces(Html, Imported);
}

}  // namespace qz
