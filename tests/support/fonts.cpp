#include "support/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace qz::test {

QString register_dejavu_fonts() {
  static const QString Family = [] {
    const QStringList Files{
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
    };
    QString First;
    for (const QString& File : Files) {
      const int Id = QFontDatabase::addApplicationFont(File);
      if (Id >= 0 && First.isEmpty()) {
        const QStringList Families = QFontDatabase::applicationFontFamilies(Id);
        if (!Families.isEmpty()) First = Families.first();
      }
    }
    return First;
  }();
  return Family;
}

}  // namespace qz::test
