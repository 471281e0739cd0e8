#include "core/font_manager.h"
#include "utils/build_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QMap>
#include <QRegularExpression>

namespace qz {
namespace {

// The pictographs, symbols and wide forms a label may carry: every character from the
// superscripts on, beyond the general punctuation that the interface font draws itself. Variation
// selectors and the private-use and special blocks are left out, since they draw nothing of their
// own.
bool is_symbol(char32_t C) {
  if (C < 0x2070) return false;
  if (C >= 0xD800 && C <= 0xF8FF) return false;   // surrogates and private use
  if (C >= 0xFE00 && C <= 0xFE0F) return false;   // variation selectors
  if (C >= 0xFFF0 && C <= 0xFFFF) return false;   // specials (the replacement character among them)
  if (C >= 0xE0000) return false;                 // tags and supplementary variation selectors
  return true;
}

// Every such symbol written in the program's sources, as a character or as a \u / \U escape,
// with a file that uses it.
QMap<char32_t, QString> symbols_in_sources() {
  const QString Src = QDir(QString::fromUtf8(build_paths::source_dir())).filePath(QStringLiteral("src"));
  static const QRegularExpression Escape(QStringLiteral("\\\\(?:u([0-9A-Fa-f]{4})|U([0-9A-Fa-f]{8}))"));
  QMap<char32_t, QString> Found;
  QDirIterator It(Src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) continue;
    const QString Text = QString::fromUtf8(File.readAll());
    const QString Where = QDir(Src).relativeFilePath(Path);
    for (const char32_t C : Text.toUcs4())
      if (is_symbol(C)) Found.insert(C, Where);
    for (auto M = Escape.globalMatch(Text); M.hasNext();) {
      const auto Match = M.next();
      const char32_t C = (Match.capturedView(1).isEmpty() ? Match.capturedView(2) : Match.capturedView(1)).toUInt(nullptr, 16);
      if (is_symbol(C)) Found.insert(C, Where);
    }
  }
  return Found;
}

// Without a font for them Qt draws the labels' emoji as empty boxes: every one must be in the
// interface font or in a font of its fallback chain.
TEST(EmojiGlyphs, EverySymbolOfTheLabelsHasAFont) {
  const QMap<char32_t, QString> Symbols = symbols_in_sources();
  // The scan finds the labels' symbols (a guard against a scan that silently finds nothing).
  for (const char32_t Known : {char32_t(0x1F4E5), char32_t(0x1F4DA), char32_t(0x1F5D1), char32_t(0x23F8), char32_t(0x23F3)})
    EXPECT_TRUE(Symbols.contains(Known)) << std::hex << quint32(Known);
  const QFontMetrics Metrics(FontManager::create_default_font());
  QStringList Missing;
  for (auto It = Symbols.cbegin(); It != Symbols.cend(); ++It)
    if (!Metrics.inFontUcs4(It.key()))
      Missing << QStringLiteral("U+%1 %2 (%3)").arg(quint32(It.key()), 4, 16, QChar(u'0')).arg(QString::fromUcs4(&It.key(), 1), It.value());
  EXPECT_TRUE(Missing.isEmpty()) << "No installed font draws these; scripts/setup-deps installs the fonts that do:\n"
                                 << Missing.join(QChar(u'\n')).toStdString();
}

}  // namespace
}  // namespace qz
