#include "services/document/answer_keys.h"

#include <QHash>

#include "services/document/proposal_sections.h"

namespace qz::answer_snippet {

namespace {
// Every written form of a standard section's key (its own and its aliases') to its canonical key.
const QHash<QString, QString>& canonical_key_map() {
  static const QHash<QString, QString> Map = [] {
    QHash<QString, QString> M;
    for (const auto& [Name, Aliases] : proposal_sections::SECTION_ALIASES()) {
      Q_UNUSED(Aliases);
      const QString Canonical = proposal_sections::normalize_heading_text(Name);
      for (const QString& Key : proposal_sections::section_keys(Name)) M.insert(Key, Canonical);
    }
    return M;
  }();
  return Map;
}
}  // namespace

QString section_key_for(const QString& SectionName) {
  if (SectionName.isEmpty()) return {};
  const QString Key = proposal_sections::normalize_heading_text(SectionName);
  if (Key.isEmpty()) return {};
  return canonical_key_map().value(Key, Key);
}

}  // namespace qz::answer_snippet
