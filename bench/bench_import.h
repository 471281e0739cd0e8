#pragma once

#include <QString>

#include <cstdio>
#include <optional>

#include "services/proposal_import.h"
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
