#include "services/import_matcher.h"

namespace qz::import_matcher {

const QStringList& CONTENTS_HEADINGS() {
  static const QStringList Headings{
      QStringLiteral("contents"),          QStringLiteral("toc"),   QStringLiteral("list of contents"),
      QStringLiteral("table of contents"), QStringLiteral("index"), QStringLiteral("content"),
  };
  return Headings;
}

}  // namespace qz::import_matcher
