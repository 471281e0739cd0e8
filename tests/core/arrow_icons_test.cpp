#include "core/arrow_icons.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace {


// Each test gets its own temporary folder standing in for the system one, a screen of ratio
// 1.0 and an empty cache, as a fresh process on a fresh machine would.
class ArrowIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Root.isValid());
    arrow_icons::set_temp_root(Root.path());
    arrow_icons::set_device_pixel_ratio(1.0);
    arrow_icons::clear_cache();
  }
  void TearDown() override {
    arrow_icons::set_temp_root(std::nullopt);
    arrow_icons::set_device_pixel_ratio(std::nullopt);
    arrow_icons::set_application_present(std::nullopt);
    arrow_icons::clear_cache();
  }
  QString folder() const { return ArrowIconFactory::cache_dir(); }

  QTemporaryDir Root;
};

mode_t mode_of(const QString& Path) {
  struct stat St {};
  ::lstat(QFile::encodeName(Path).constData(), &St);
  return St.st_mode & 07777;
}

TEST_F(ArrowIconsTest, PaintsEachDirectionAtTheScaleOfTheScreen) {
  struct Case {
    const char* Direction;
    int W, H;
    double Ratio;
    const char* Name;
    int ImageW, ImageH;
  };
  const Case Cases[] = {
      {"up", 8, 5, 1.0, "arrow_up_8x5_text_muted_2x.png", 16, 10},
      {"left", 8, 5, 1.0, "arrow_left_8x5_text_muted_2x.png", 10, 16},
      {"down", 8, 5, 1.5, "arrow_down_8x5_text_muted_2x.png", 16, 10},
      {"right", 8, 5, 2.5, "arrow_right_8x5_text_muted_2x.png", 10, 16},
      {"up", 7, 3, 3.0, "arrow_up_7x3_text_muted_3x.png", 21, 9},
      {"down", 7, 3, 3.5, "arrow_down_7x3_text_muted_4x.png", 28, 12},
      {"left", 4, 4, 0.5, "arrow_left_4x4_text_muted_2x.png", 8, 8},
  };
  const QColor Muted(QStringLiteral("#666666"));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    arrow_icons::set_device_pixel_ratio(C.Ratio);
    const QString Path = ArrowIconFactory::png_path(C.Direction, C.W, C.H);
    EXPECT_EQ(Path, QDir(folder()).filePath(C.Name));
    EXPECT_TRUE(QFileInfo(Path).isAbsolute());
    const QImage Image(Path);
    ASSERT_EQ(Image.size(), QSize(C.ImageW, C.ImageH));
    ASSERT_TRUE(Image.hasAlphaChannel());

    // The base lies on one edge (its middle fully painted); the corners beside the tip are empty.
    const int W = Image.width(), H = Image.height();
    const QString D = QString::fromLatin1(C.Direction);
    const QPoint BaseMiddle = D == "up" ? QPoint(W / 2, H - 1) : D == "down" ? QPoint(W / 2, 0)
                              : D == "left" ? QPoint(W - 1, H / 2) : QPoint(0, H / 2);
    const QPoint TipCorner = D == "up" ? QPoint(0, 0) : D == "down" ? QPoint(0, H - 1)
                             : D == "left" ? QPoint(0, 0) : QPoint(W - 1, 0);
    EXPECT_EQ(Image.pixelColor(BaseMiddle), Muted);
    EXPECT_EQ(Image.pixelColor(TipCorner).alpha(), 0);
  }
}

TEST_F(ArrowIconsTest, ScaleIsAtLeastTwoAndRoundsHalfToEven) {
  const std::pair<double, int> Cases[] = {{0.5, 2}, {1.0, 2}, {1.5, 2}, {2.5, 2}, {2.6, 3},
                                          {3.0, 3}, {3.5, 4}, {4.5, 4}, {std::nan(""), 2}};
  for (const auto& [Ratio, Scale] : Cases) EXPECT_EQ(arrow_icons::scale_for_ratio(Ratio), Scale) << Ratio;
}

TEST_F(ArrowIconsTest, RejectedRequestsWriteAndCacheNothing) {
  struct Case {
    const char* Direction;
    int W, H;
    const char* Token;
  };
  const Case Cases[] = {{"diagonal", 8, 5, "text_muted"}, {"Up", 8, 5, "text_muted"}, {"up", 0, 5, "text_muted"},
                        {"up", 8, -1, "text_muted"},      {"up", 8, 5, "../text"},    {"up", 8, 5, "a\\b"}};
  for (const Case& C : Cases) {
    EXPECT_EQ(ArrowIconFactory::png_path(C.Direction, C.W, C.H, C.Token), QString()) << C.Direction << C.Token;
    EXPECT_EQ(ArrowIconFactory::url(C.Direction, C.W, C.H, C.Token), QString());
  }
  EXPECT_FALSE(QFileInfo::exists(folder()));

  // Before the GUI application exists nothing is made, and a later request paints normally.
  arrow_icons::set_application_present(false);
  EXPECT_EQ(ArrowIconFactory::png_path("up", 8, 5), QString());
  EXPECT_FALSE(QFileInfo::exists(folder()));
  arrow_icons::set_application_present(std::nullopt);
  EXPECT_TRUE(QFileInfo::exists(ArrowIconFactory::png_path("up", 8, 5)));
}

TEST_F(ArrowIconsTest, RepeatsComeFromTheCacheUntilTheFileVanishes) {
  const QString Path = ArrowIconFactory::png_path("down", 8, 5);
  ASSERT_FALSE(Path.isEmpty());
  // Mark the file: a repeat that repainted would overwrite the mark.
  {
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write("mark");
  }
  arrow_icons::set_device_pixel_ratio(3.0);  // the key holds no scale: still the first file
  EXPECT_EQ(ArrowIconFactory::png_path("down", 8, 5), Path);
  QFile F(Path);
  ASSERT_TRUE(F.open(QIODevice::ReadOnly));
  EXPECT_EQ(F.readAll(), "mark");
  F.close();

  ASSERT_TRUE(QFile::remove(Path));
  const QString Again = ArrowIconFactory::png_path("down", 8, 5);
  EXPECT_EQ(Again, QDir(folder()).filePath("arrow_down_8x5_text_muted_3x.png"));
  EXPECT_EQ(QImage(Again).size(), QSize(24, 15));
}

// A new start asks for the same arrows again: the files already hold them, and writing each
// again would flush it to disk on every start. A changed picture is written.
TEST_F(ArrowIconsTest, ANewStartLeavesTheSamePictureUnwritten) {
  const QString Path = ArrowIconFactory::png_path("down", 8, 5);
  ASSERT_FALSE(Path.isEmpty());
  struct stat Before {};
  ASSERT_EQ(::stat(QFile::encodeName(Path).constData(), &Before), 0);
  arrow_icons::clear_cache();
  EXPECT_EQ(ArrowIconFactory::png_path("down", 8, 5), Path);
  struct stat After {};
  ASSERT_EQ(::stat(QFile::encodeName(Path).constData(), &After), 0);
  EXPECT_EQ(After.st_ino, Before.st_ino) << "the file was replaced";

  // Other bytes under the same name (a colour the theme changed, a damaged file) are replaced.
  {
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write("mark");
  }
  arrow_icons::clear_cache();
  EXPECT_EQ(ArrowIconFactory::png_path("down", 8, 5), Path);
  EXPECT_EQ(QImage(Path).size(), QSize(16, 10));
}

TEST_F(ArrowIconsTest, MissingTokenPaintsMutedUnderItsOwnName) {
  const QString Path = ArrowIconFactory::png_path("up", 8, 5, "no_such_token");
  EXPECT_EQ(QFileInfo(Path).fileName(), "arrow_up_8x5_no_such_token_2x.png");
  EXPECT_EQ(QImage(Path).pixelColor(8, 9), QColor(QStringLiteral("#666666")));
  const QString Accent = ArrowIconFactory::png_path("up", 8, 5, "accent");
  EXPECT_EQ(QImage(Accent).pixelColor(8, 9), QColor(QStringLiteral("#155dfc")));
}

TEST_F(ArrowIconsTest, UrlUsesForwardSlashesOnly) {
  // A backslash is an ordinary file-name character here, so it stands in for a Windows path.
  const QString Odd = Root.filePath("back\\slash");
  arrow_icons::set_temp_root(Odd);
  const QString Path = ArrowIconFactory::png_path("right", 8, 5);
  ASSERT_TRUE(Path.contains(u'\\'));
  const QString Url = ArrowIconFactory::url("right", 8, 5);
  EXPECT_FALSE(Url.contains(u'\\'));
  EXPECT_EQ(Url, QString(Path).replace(u'\\', u'/'));
}

TEST_F(ArrowIconsTest, CacheFolderIsPrivateToTheUser) {
  const QString Path = ArrowIconFactory::png_path("up", 8, 5);
  ASSERT_FALSE(Path.isEmpty());
  EXPECT_EQ(QFileInfo(folder()).fileName(), QStringLiteral("quillora_ui-%1").arg(::geteuid()));
  EXPECT_EQ(mode_of(folder()), 0700u);
  struct stat St {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder()).constData(), &St), 0);
  EXPECT_EQ(St.st_uid, ::geteuid());

  // Even under a permissive umask the folder is made owner-only.
  arrow_icons::clear_cache();
  ASSERT_TRUE(QDir(folder()).removeRecursively());
  const mode_t Old = ::umask(0);
  EXPECT_FALSE(ArrowIconFactory::png_path("up", 8, 5).isEmpty());
  ::umask(Old);
  EXPECT_EQ(mode_of(folder()), 0700u);
}

TEST_F(ArrowIconsTest, FolderPlantedByAnotherAccountIsNotUsed) {
  QTemporaryDir Elsewhere;
  ASSERT_TRUE(Elsewhere.isValid());
  ::chmod(QFile::encodeName(Elsewhere.path()).constData(), 0700);
  const QByteArray Dir = QFile::encodeName(folder());

  struct Plant {
    const char* Name;
    bool NeedsRoot;
    std::function<bool()> Make;
  };
  const Plant Plants[] = {
      {"symlink to a private folder", false, [&] { return QFile::link(Elsewhere.path(), folder()); }},
      {"folder open to everyone", false, [&] { return ::mkdir(Dir.constData(), 0777) == 0 && ::chmod(Dir.constData(), 0777) == 0; }},
      {"folder readable by the group", false, [&] { return ::mkdir(Dir.constData(), 0750) == 0 && ::chmod(Dir.constData(), 0750) == 0; }},
      {"regular file", false, [&] { QFile F(folder()); return F.open(QIODevice::WriteOnly); }},
      {"folder of another account", true, [&] {
         return ::mkdir(Dir.constData(), 0700) == 0 && ::chown(Dir.constData(), 65534, 65534) == 0;
       }},
  };
  for (const Plant& P : Plants) {
    SCOPED_TRACE(P.Name);
    arrow_icons::clear_cache();
    QFile::remove(folder());
    QDir(folder()).removeRecursively();
    if (P.NeedsRoot && ::geteuid() != 0) continue;  // only root can give a folder away
    ASSERT_TRUE(P.Make());
    EXPECT_EQ(ArrowIconFactory::png_path("up", 8, 5), QString());
    EXPECT_TRUE(QDir(Elsewhere.path()).isEmpty());
  }
  // Once the plant is gone the next request makes its own folder.
  QFile::remove(folder());
  QDir(folder()).removeRecursively();
  EXPECT_FALSE(ArrowIconFactory::png_path("up", 8, 5).isEmpty());
}

TEST_F(ArrowIconsTest, UnusableTemporaryFolderGivesNoArrowAndNoCacheEntry) {
  // A file where the temporary folder should be: even root cannot make folders under it.
  const QString Blocked = Root.filePath("blocked");
  {
    QFile F(Blocked);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  arrow_icons::set_temp_root(Blocked + "/tmp");
  EXPECT_EQ(ArrowIconFactory::png_path("left", 8, 5), QString());
  ASSERT_TRUE(QFile::remove(Blocked));
  EXPECT_EQ(ArrowIconFactory::png_path("left", 8, 5), QDir(ArrowIconFactory::cache_dir()).filePath("arrow_left_8x5_text_muted_2x.png"));
}

}  // namespace
}  // namespace qz
