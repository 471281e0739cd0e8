#pragma once

// Catalogue templates, profiles and a visual store in a fresh folder for the template builder,
// the section visuals and the template application tests.

#include "models/proposal.h"
#include "models/proposal_template.h"
#include "services/visuals/store.h"
#include "support/temp_dir.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qz::template_test {

inline QString u8(const char* Text) { return QString::fromUtf8(Text); }

struct SectionSpec {
  const char* Heading;
  const char* Number = "";
  const char* Guidance = "";
  QStringList Visuals = {};
};

inline ProposalTemplate make_template(const QString& Id, const QString& Name, const std::vector<SectionSpec>& Sections,
                                      const QString& Kind = QStringLiteral("best_practice"),
                                      const QString& Funder = {}) {
  ProposalTemplate Template;
  Template.Id = Id;
  Template.Name = Name;
  Template.Kind = Kind;
  Template.Funder = Funder;
  Template.Theme = QStringLiteral("Classic");
  for (const SectionSpec& S : Sections) {
    Template.Sections.append({u8(S.Heading), u8(S.Number), u8(S.Guidance), S.Visuals});
  }
  return Template;
}

// A store in the fixture's own folder, so no test writes into the data folder.
class StoreTest : public test::TempDirTest {
 protected:
  VisualStore Store{path(QStringLiteral("visuals"))};
  ThemeDefinition Theme = proposal::lookup_theme(QStringLiteral("Classic"));
};

}  // namespace qz::template_test
