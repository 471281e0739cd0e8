/*
 * Checks the compiled-in picture collection against a fixed table of names and sizes. One test
 * loads each listed picture through its resource path and then compares the folder listing with
 * the table in both directions; the other covers wrong names and the effect of unregistering.
 * Registration is shared by the whole process, so each test registers the collection before using
 * it and the second restores it after removing it.
 */
#include "resources/resources_rc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QResource>

#include <set>

namespace qz {
namespace {

// Name is the file name inside the images folder, and the sizes are in pixels.
struct Picture {
  const char* Name;
  int Width, Height;
};

// The whole collection, with the size each picture must have.
const Picture PICTURES[] = {
    {"dashboard1.png", 89, 16},        {"dashboard2.png", 94, 16},        {"institution1.png", 88, 18},
    {"institution2.png", 88, 18},      {"settings1.png", 74, 18},         {"settings2.png", 74, 18},
    {"signout1.png", 79, 16},          {"signout2.png", 79, 16},          {"students1.png", 153, 18},
    {"students2.png", 153, 18},        {"students3.png", 153, 18},        {"students4.png", 153, 18},
    {"teachers1.png", 154, 17},        {"teachers2.png", 154, 17},        {"teachers3.png", 154, 17},
    {"teachers4.png", 154, 17},        {"finances1.png", 149, 17},        {"finances2.png", 149, 17},
    {"finances3.png", 149, 17},        {"finances4.png", 149, 17},        {"dashboardsmall1.png", 58, 58},
    {"dashboardsmall2.png", 58, 58},   {"institutionsmall1.png", 74, 56}, {"institutionsmall2.png", 74, 56},
    {"settingssmall1.png", 56, 56},    {"settingssmall2.png", 56, 56},    {"signoutsmall1.png", 68, 54},
    {"signoutsmall2.png", 68, 54},     {"studentssmall1.png", 65, 56},    {"studentssmall2.png", 65, 56},
    {"teacherssmall1.png", 65, 56},    {"teacherssmall2.png", 65, 56},    {"financessmall1.png", 56, 56},
    {"financessmall2.png", 56, 56},    {"logosmall1.png", 75, 65},        {"logosmall2.png", 75, 65},
    {"logo.png", 78, 79},              {"menu.png", 114, 77},             {"search.png", 65, 65},
    {"add student.png", 139, 121},     {"edit.png", 108, 109},            {"delete.png", 95, 107},
    {"excel.png", 2000, 2000},         {"pdf.png", 1784, 2038},           {"profile.png", 2092, 2092},
};

QString resource_path(const QString& Name) { return QStringLiteral(":/images/") + Name; }

TEST(ResourcesRcTest, EveryPictureLoadsAtItsSize) {
  // Adding or removing a picture means changing this count as well as the table.
  ASSERT_EQ(std::size(PICTURES), 45u);
  ASSERT_TRUE(resources_rc::qInitResources());
  ASSERT_TRUE(resources_rc::qInitResources());  // a second registration changes nothing
  for (const Picture& P : PICTURES) {
    const QString Path = resource_path(QString::fromLatin1(P.Name));
    const QImage Image(Path);
    // A picture that fails to load ends the test here, since a null image has no size or alpha
    // channel worth comparing.
    ASSERT_FALSE(Image.isNull()) << P.Name;
    EXPECT_EQ(Image.size(), QSize(P.Width, P.Height)) << P.Name;
    EXPECT_TRUE(Image.hasAlphaChannel()) << P.Name;
    EXPECT_EQ(QResource(Path).compressionAlgorithm(), QResource::NoCompression) << P.Name;
  }
  // The collection holds these pictures and nothing else.
  std::set<QString> Expected;
  // Sets make the comparison independent of listing order, while a missing or an extra file still
  // fails it.
  for (const Picture& P : PICTURES) Expected.insert(QString::fromLatin1(P.Name));
  const QStringList Listed = QDir(QStringLiteral(":/images")).entryList(QDir::Files);
  EXPECT_EQ(std::set<QString>(Listed.begin(), Listed.end()), Expected);
}

TEST(ResourcesRcTest, UnknownOrUnregisteredPathsGiveNullPictures) {
  ASSERT_TRUE(resources_rc::qInitResources());
  // Wrong case, a dropped space, an unknown name and a doubled folder, which becomes
  // :/images/images/logo.png.
  for (const char* Name : {"Logo.png", "addstudent.png", "nosuch.png", "images/logo.png"}) {
    EXPECT_TRUE(QImage(resource_path(QString::fromLatin1(Name))).isNull()) << Name;
  }
  // One cleanup must be enough to remove the pictures, even when registration was requested
  // several times before.
  ASSERT_TRUE(resources_rc::qCleanupResources());
  EXPECT_TRUE(QImage(resource_path(QStringLiteral("logo.png"))).isNull());
  ASSERT_TRUE(resources_rc::qInitResources());
  EXPECT_EQ(QImage(resource_path(QStringLiteral("add student.png"))).size(), QSize(139, 121));
}

}  // namespace
}  // namespace qz
