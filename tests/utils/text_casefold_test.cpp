#include "utils/text.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(TextCasefoldTest, FoldsWithTheFullMappings) {
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  };
  const Case Cases[] = {
      {u"", u""},
      {u"Straße", u"strasse"},        // full mapping: one code point becomes two
      {u"STRASSE", u"strasse"},
      {u"\uFB01le", u"file"},          // the fi ligature
      {u"\u0130", u"i\u0307"},         // capital I with dot above
      {u"\u03A3\u03C3\u03C2", u"\u03C3\u03C3\u03C3"},  // every sigma folds to the same letter
      {u"Türkiye", u"türkiye"},        // marks stay
      {u"\U00010400", u"\U00010428"},  // beyond the basic plane (Deseret)
      {u"12 ABC-ä", u"12 abc-ä"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(text::casefold(QString::fromUtf16(C.In)), QString::fromUtf16(C.Out)) << QString::fromUtf16(C.In).toStdString();
}

TEST(TextCasefoldTest, LoneSurrogateStays) {
  const QString Lone(QChar(char16_t(0xD801)));
  EXPECT_EQ(text::casefold(Lone + QStringLiteral("A")), Lone + QStringLiteral("a"));
}

}  // namespace
}  // namespace qz
