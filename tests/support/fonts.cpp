#include "support/fonts.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QtEndian>

#include <vector>

namespace qz::test {

QString register_dejavu_fonts() {
  // The test main removes every application font between tests: register them again once they
  // are gone, and only then. A font registered since may have been given the same id.
  static std::vector<int> Ids;
  static QString Family;
  if (!Ids.empty() && QFontDatabase::applicationFontFamilies(Ids.front()).contains(Family)) return Family;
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

QString register_close_lines_font() {
  static int Id = -1;
  static QString Family;
  if (Id >= 0 && QFontDatabase::applicationFontFamilies(Id).contains(Family)) return Family;
  Family.clear();
  QFile File(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  if (!File.open(QIODevice::ReadOnly)) return Family;
  QByteArray Font = File.readAll();
  if (Font.size() < 12) return Family;
  // The line gap of the horizontal header (a signed count of font units, 8 bytes into the
  // table), which the layout adds to the ascent and descent of each line.
  const int Tables = qFromBigEndian<quint16>(Font.constData() + 4);
  for (int Table = 0; Table < Tables && 12 + 16 * (Table + 1) <= Font.size(); ++Table) {
    const char* Entry = Font.constData() + 12 + 16 * Table;
    const qsizetype Offset = qFromBigEndian<quint32>(Entry + 8);
    if (QByteArray(Entry, 4) == "hhea" && Offset + 10 <= Font.size())
      qToBigEndian<qint16>(qint16(-300), Font.data() + Offset + 8);
  }
  // Renamed in place, the new name as long as the old, in both encodings the name table uses.
  const QString From = QStringLiteral("DejaVu Sans");
  const QString To = QStringLiteral("Close Lines");
  const auto utf16_big_endian = [](const QString& Text) {
    QByteArray Bytes;
    for (const QChar Char : Text) {
      Bytes.append(char(Char.unicode() >> 8));
      Bytes.append(char(Char.unicode() & 0xff));
    }
    return Bytes;
  };
  Font.replace(utf16_big_endian(From), utf16_big_endian(To));
  Font.replace(From.toLatin1(), To.toLatin1());
  Id = QFontDatabase::addApplicationFontFromData(Font);
  if (Id >= 0 && QFontDatabase::applicationFontFamilies(Id).contains(To)) Family = To;
  return Family;
}

}  // namespace qz::test
