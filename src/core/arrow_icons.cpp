#include "core/arrow_icons.h"

#include "core/theme.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QSaveFile>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qz::arrow_icons {
namespace {

using CacheKey = std::tuple<QString, int, int, QString>;

// Paths made in this process. Entries are never removed; one whose file vanished is replaced.
std::map<CacheKey, QString>& cache() {
  static std::map<CacheKey, QString> Cache;
  return Cache;
}

std::optional<double> RatioOverride;
std::optional<QString> TempRootOverride;
std::optional<bool> ApplicationOverride;

bool application_present() {
  if (ApplicationOverride) return *ApplicationOverride;
  return QGuiApplication::instance() != nullptr;
}

double device_pixel_ratio() {
  if (RatioOverride) return *RatioOverride;
  const QScreen* Screen = QGuiApplication::primaryScreen();
  return Screen != nullptr ? Screen->devicePixelRatio() : 1.0;
}

// Whether Path is a regular file that holds exactly Bytes.
bool same_bytes_on_disk(const QString& Path, const QByteArray& Bytes) {
  QFile File(Path);
  const QFileInfo Info(Path);
  if (Info.isSymLink() || !Info.isFile() || Info.size() != Bytes.size() || !File.open(QIODevice::ReadOnly)) return false;
  return File.readAll() == Bytes;
}

QString temp_root() { return TempRootOverride ? *TempRootOverride : QDir::tempPath(); }

QString cache_folder_name() {
#ifdef Q_OS_UNIX
  // The temporary folder is shared by every account; the uid keeps each account's folder apart.
  return QStringLiteral("quillora_ui-") + QString::number(::geteuid());
#else
  return QStringLiteral("quillora_ui");
#endif
}

// The cache folder, created when missing, or nullopt when it cannot be made or could be
// written by someone else. Another account may have planted a symlink or an open folder
// under our name in the shared temporary folder, and the style sheet would then load
// whatever it put there.
std::optional<QString> private_cache_dir() {
  const QString Root = temp_root();
  if (!QDir().mkpath(Root)) return std::nullopt;
  const QString Dir = QDir(Root).filePath(cache_folder_name());
#ifdef Q_OS_UNIX
  const QByteArray Native = QFile::encodeName(Dir);
  const bool Created = ::mkdir(Native.constData(), 0700) == 0;
  if (!Created && errno != EEXIST) return std::nullopt;
  const int Fd = ::open(Native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) return std::nullopt;
  struct stat St {};
  bool IsPrivate = ::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == ::geteuid();
  // A folder we just made may have lost bits to the umask; one we found must already be private.
  if (IsPrivate && Created && (St.st_mode & 07777) != 0700) {
    IsPrivate = ::fchmod(Fd, 0700) == 0 && ::fstat(Fd, &St) == 0;
  }
  IsPrivate = IsPrivate && (St.st_mode & 07777) == 0700;
  ::close(Fd);
  if (!IsPrivate) return std::nullopt;
#else
  if (!QDir().mkpath(Dir)) return std::nullopt;
#endif
  return Dir;
}

// The token becomes part of a file name; a separator would reach outside the cache folder.
bool is_plain_name(const QString& Token) {
  return !Token.contains(u'/') && !Token.contains(u'\\') && !Token.contains(QChar(0));
}

QPolygonF vertices(const QString& Direction, double W, double H) {
  if (Direction == u"up") return QPolygonF({{0, H}, {W / 2, 0}, {W, H}});
  if (Direction == u"down") return QPolygonF({{0, 0}, {W / 2, H}, {W, 0}});
  if (Direction == u"left") return QPolygonF({{W, 0}, {0, H / 2}, {W, H}});
  return QPolygonF({{0, 0}, {W, H / 2}, {0, H}});
}

QColor token_colour(const QString& Token) {
  const ColorTable& Colors = theme::COLORS();
  const QString* Value = Colors.find(Token);
  return QColor(Value != nullptr ? *Value : Colors.at(QStringLiteral("text_muted")));
}

}  // namespace

const QStringList& ARROW_DIRECTIONS() {
  static const QStringList Directions{QStringLiteral("up"), QStringLiteral("down"), QStringLiteral("left"),
                                      QStringLiteral("right")};
  return Directions;
}

int scale_for_ratio(double Ratio) {
  // std::max keeps 1.0 for a NaN ratio; nearbyint rounds half to even under the default mode.
  const double Rounded = std::nearbyint(std::max(1.0, Ratio));
  if (!(Rounded < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  return std::max(2, int(Rounded));
}

QString file_name(const QString& Direction, int WidthPx, int HeightPx, const QString& ColorToken, int Scale) {
  return QStringLiteral("arrow_") + Direction + u'_' + QString::number(WidthPx) + u'x' + QString::number(HeightPx) +
         u'_' + ColorToken + u'_' + QString::number(Scale) + QStringLiteral("x.png");
}

void set_device_pixel_ratio(std::optional<double> Ratio) { RatioOverride = Ratio; }
void set_temp_root(std::optional<QString> Path) { TempRootOverride = std::move(Path); }
void set_application_present(std::optional<bool> IsPresent) { ApplicationOverride = IsPresent; }
void clear_cache() { cache().clear(); }

}  // namespace qz::arrow_icons

namespace qz {

QString ArrowIconFactory::cache_dir() {
  return QDir(arrow_icons::temp_root()).filePath(arrow_icons::cache_folder_name());
}

QString ArrowIconFactory::png_path(const QString& Direction, int WidthPx, int HeightPx, const QString& ColorToken) {
  using namespace arrow_icons;
  if (!ARROW_DIRECTIONS().contains(Direction) || WidthPx <= 0 || HeightPx <= 0) return {};
  if (!is_plain_name(ColorToken)) return {};
  if (!application_present()) return {};

  const CacheKey Key{Direction, WidthPx, HeightPx, ColorToken};
  if (const auto Hit = cache().find(Key); Hit != cache().end()) {
    if (!Hit->second.isEmpty() && QFileInfo::exists(Hit->second)) return Hit->second;
  }

  const int Scale = scale_for_ratio(device_pixel_ratio());
  const bool IsSideways = Direction == u"left" || Direction == u"right";
  const qint64 Width = qint64(IsSideways ? HeightPx : WidthPx) * Scale;
  const qint64 Height = qint64(IsSideways ? WidthPx : HeightPx) * Scale;
  if (Width > std::numeric_limits<int>::max() || Height > std::numeric_limits<int>::max()) return {};

  QPixmap Pixmap(static_cast<int>(Width), static_cast<int>(Height));
  if (Pixmap.isNull()) return {};
  Pixmap.fill(Qt::transparent);
  {
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(token_colour(ColorToken));
    QPainterPath Path;
    Path.addPolygon(vertices(Direction, double(Width), double(Height)));
    Path.closeSubpath();
    Painter.drawPath(Path);
  }

  const std::optional<QString> Dir = private_cache_dir();
  if (!Dir) return {};
  const QString Target = QDir(*Dir).filePath(file_name(Direction, WidthPx, HeightPx, ColorToken, Scale));
  QByteArray Png;
  {
    QBuffer Buffer(&Png);
    if (!Buffer.open(QIODevice::WriteOnly) || !Pixmap.save(&Buffer, "PNG")) return {};
  }
  // An earlier start left the same picture: writing it again would only cost a flush to disk on
  // every start. A colour the theme changed makes other bytes, and the file is written again.
  if (!same_bytes_on_disk(Target, Png)) {
    // Written beside the target and renamed over it, so a reader never sees half a file.
    QSaveFile File(Target);
    if (!File.open(QIODevice::WriteOnly) || File.write(Png) != Png.size() || !File.commit()) return {};
  }

  const QString Result = QDir::toNativeSeparators(QFileInfo(Target).absoluteFilePath());
  cache()[Key] = Result;
  return Result;
}

QString ArrowIconFactory::url(const QString& Direction, int WidthPx, int HeightPx, const QString& ColorToken) {
  QString Path = png_path(Direction, WidthPx, HeightPx, ColorToken);
  Path.replace(u'\\', u'/');
  return Path;
}

}  // namespace qz
