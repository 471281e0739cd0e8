#pragma once

#include <QString>

#include <cstdio>
#include <optional>

#include "import_dump/import_dump.h"
#include "services/import/assembly/document_builder.h"
#include "services/import/readers/proposal_import.h"
#include "services/import/plan/section_map.h"
#include "utils/build_paths.h"

namespace qz::bench {

// The 33-page corpus proposal, the import benches' default document.
inline QString default_import_path() {
  return QString::fromUtf8(qz::build_paths::source_dir()) + QStringLiteral("/tests/corpus/pdf/ogrants_reisinger_alexander_2022_nsf.pdf");
}

// Path imported once, outside any timing; none (with the importer's message on stderr) when it
// cannot be read.
inline std::optional<ImportedProposal> import_once(const QString& Path) {
  try {
    return import_proposal_document(Path);
  } catch (const ProposalImportError& E) {
    std::fprintf(stderr, "%s could not be imported: %s\n", qPrintable(Path), qPrintable(E.message()));
    return std::nullopt;
  }
}

}  // namespace qz::bench

#include "bench_support.h"

namespace qz::bench {

// What the import benches build a new document for: the demo organisation's profile, call and
// budget under one proposal title.
inline BuildContext demo_build_context(const import_dump::DemoOrganisation& Demo, const OrgOutline& Org) {
  BuildContext Context;
  Context.Kind = QStringLiteral("proposal");
  Context.Facts = Org.AllFacts;
  Context.NgoProfile = Demo.Profile;
  Context.GrantCall = Demo.Call;
  Context.Budget = Demo.Budget;
  Context.ProposalTitle = QStringLiteral("Girls in School");
  return Context;
}

}  // namespace qz::bench
