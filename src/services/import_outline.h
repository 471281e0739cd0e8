#pragma once

#include <QString>
#include <QStringList>

// The import analysis' own text tools. For now: its sentence splitter, which the grant-writing
// checks and the import fact checks share so that all of them see exactly the same sentences.
// Pure functions; any thread.
namespace qz::import_outline {

// White space collapsed to single spaces, then cut at a space after ".", "!" or "?" that is
// followed by an ASCII capital or digit, optionally behind one opening quote or bracket
// (" ' “ ( ); pieces trimmed, empty ones dropped.
QStringList split_sentences(const QString& Text);

}  // namespace qz::import_outline
