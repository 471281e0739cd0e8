/*
 * Checks the window title built from user, role and brand, and the short version label, with
 * tables of inputs and exact results.
 */
#include "core/branding.h"

#include <gtest/gtest.h>

namespace qz::branding {
namespace {

TEST(Branding, WindowTitle) {
  struct Case {
    QString UserName, UserRole, Brand, Expected;
  };
  // Null and empty strings act alike: no brand falls back to Quillora, and no user name drops the
  // role as well. The role is trimmed, including no-break space and U+0085, and title-cased, with
  // a letter after a digit or hyphen starting a new word (2x becomes 2X). The user name keeps its
  // spaces.
  const Case Cases[] = {
      {{}, {}, {}, QStringLiteral("Quillora V1")},
      {QStringLiteral("U"), {}, {}, QStringLiteral("Quillora V1, U")},
      {QStringLiteral("U"), QStringLiteral("programme officer"), {}, QStringLiteral("Quillora V1, U [Programme Officer]")},
      {{}, QStringLiteral("MANAGER"), {}, QStringLiteral("Quillora V1")},
      {QStringLiteral(""), QStringLiteral("MANAGER"), {}, QStringLiteral("Quillora V1")},
      {{}, {}, QStringLiteral("B"), QStringLiteral("B V1")},
      {{}, {}, QStringLiteral(""), QStringLiteral("Quillora V1")},
      {QStringLiteral("  Ana  "), {}, {}, QStringLiteral("Quillora V1,   Ana  ")},
      {QStringLiteral("Ana"), QStringLiteral("\u00A0 co-lead\u0085 "), QStringLiteral("Acme"), QStringLiteral("Acme V1, Ana [Co-Lead]")},
      {QStringLiteral("Ana"), QStringLiteral("pRoGrAm mAnAgEr2x"), {}, QStringLiteral("Quillora V1, Ana [Program Manager2X]")},
      {QStringLiteral("Ana"), QStringLiteral("stra\u00DFe"), {}, QStringLiteral("Quillora V1, Ana [Stra\u00DFe]")},
      {QStringLiteral("Ana"), QStringLiteral("\u00DF"), {}, QStringLiteral("Quillora V1, Ana [Ss]")},
      // Emptiness is judged before trimming: a blank role still gets its brackets.
      {QStringLiteral("Ana"), QStringLiteral("  "), {}, QStringLiteral("Quillora V1, Ana []")},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(build_window_title(C.UserName, C.UserRole, C.Brand), C.Expected) << C.UserRole.toStdString();
  }
}

TEST(Branding, MajorVersion) {
  // The label is V plus the text before the first dot, so 10.2.3 gives V10, while an empty version
  // or a leading dot leaves a bare V.
  const std::pair<const char*, const char*> Cases[] = {
      {"1.0.0", "V1"}, {"2", "V2"}, {"", "V"}, {".5", "V"}, {"10.2.3", "V10"}};
  for (const auto& [Version, Expected] : Cases) {
    EXPECT_EQ(major_version_of(QString::fromLatin1(Version)), QString::fromLatin1(Expected)) << Version;
  }
}

}  // namespace
}  // namespace qz::branding
