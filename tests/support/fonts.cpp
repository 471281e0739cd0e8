#include "support/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <vector>

namespace qz::test {

QString register_dejavu_fonts() {
  // The test main removes every application font between tests: register them again once they
  // are gone, and only then.
  static std::vector<int> Ids;
  static QString Family;
  if (!Ids.empty() && !QFontDatabase::applicationFontFamilies(Ids.front()).isEmpty()) return Family;
  Ids.clear();
  Family.clear();
  const QStringList Files{
      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
      QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
  };
  for (const QString& File : Files) {
    const int Id = QFontDatabase::addApplicationFont(File);
    if (Id < 0) continue;
    Ids.push_back(Id);
    const QStringList Families = QFontDatabase::applicationFontFamilies(Id);
    if (Family.isEmpty() && !Families.isEmpty()) Family = Families.first();
  }
  return Family;
}

}  // namespace qz::test
