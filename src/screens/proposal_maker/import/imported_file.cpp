// The rules an imported file is taken in by: the new proposal's title and date order, and the
// faces it embedded registered on the GUI thread with their placeholders resolved.
#include "screens/proposal_maker/import/imported_file.h"

#include <QFileInfo>
#include <QHash>

#include "core/crash_logger.h"
#include "services/document/imported_fonts.h"
#include "services/import/plan/template.h"
#include "services/import/readers/proposal_import.h"
#include "utils/text.h"

namespace qz::imported_file {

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

QString imported_title(const QString& Kind, bool IsReread, const QString& OpenTitle, const QString& ImportedTitle,
                       const QString& SourcePath, const std::optional<GrantCall>& Call, const QString& NgoName) {
  const QString BaseName = QFileInfo(SourcePath).completeBaseName();
  QString Title;
  if (IsReread)
    Title = OpenTitle;
  else if (Kind == QLatin1String(import_template::KIND_TEMPLATE))
    Title = text::strip(ImportedTitle.isEmpty() ? BaseName : ImportedTitle);
  else if (Call && !Call->Title.isEmpty())
    Title = Call->Title;
  else if (Kind == QLatin1String(import_template::KIND_PROPOSAL))
    Title = text::strip(NgoName + QStringLiteral(u" — proposal"), QStringLiteral(u" —"));
  else
    Title = BaseName;
  return Title.isEmpty() ? QStringLiteral("Imported Proposal") : Title;
}

bool is_day_first_format(const QString& FormattedMarch4) {
  const qsizetype Four = FormattedMarch4.indexOf(u'4');
  const qsizetype Three = FormattedMarch4.indexOf(u'3');
  if (Four < 0 || Three < 0) return true;
  return Four < Three;
}

QString resolve_imported_fonts(const ImportedProposal& Imported) {
  if (Imported.EmbeddedFontFamilies.empty()) return Imported.ContentHtml;
  return resolve_with_faces(Imported.ContentHtml, Imported);
}

QString resolve_fonts_in(const QString& Html, const ImportedProposal& Imported) {
  if (Imported.EmbeddedFontFamilies.empty()) return imported_fonts::resolve_font_placeholders(Html, {});
  return resolve_with_faces(Html, Imported);
}

}  // namespace qz::imported_file
