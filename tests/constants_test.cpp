#include "constants.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace qz::constants {
namespace {

// The support pages are build settings; whatever a deployment sets must keep their shape.
TEST(Constants, SupportPagesAreHttpsWithTheirPaths) {
  const QUrl Contact(QString::fromUtf8(CONTACT_PAGE_URL));
  const QUrl HowTo(QString::fromUtf8(HOW_TO_URL));
  EXPECT_EQ(Contact.scheme(), QStringLiteral("https"));
  EXPECT_EQ(Contact.path(), QStringLiteral("/contact/"));
  EXPECT_EQ(HowTo.scheme(), QStringLiteral("https"));
  EXPECT_EQ(HowTo.path(), QStringLiteral("/how-to"));
  EXPECT_NE(QString::fromUtf8(SUPPORT_EMAIL).indexOf(QLatin1Char('@')), -1);
  EXPECT_STREQ(ORGANIZATION_NAME, APP_DISPLAY_NAME);
}

}  // namespace
}  // namespace qz::constants
