/*
 * Turns a font family name into a CSS font list and picture bytes into a data URI. A picture
 * within the byte limit is embedded unchanged, with a type judged from its name alone. A heavier
 * one is decoded, shrunk if needed and encoded again, which replaces both its bytes and its type.
 * Failures are reported through the caller's warning list, where a repeated message appears once.
 */
#include "services/pdf_layout_reader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace qz::pdf_layout_reader {
namespace {

const QStringList& serif_hints() {
  static const QStringList Hints{QStringLiteral("times"),   QStringLiteral("georgia"),     QStringLiteral("garamond"),
                                 QStringLiteral("roman"),   QStringLiteral("serif"),       QStringLiteral("book"),
                                 QStringLiteral("minion"),  QStringLiteral("cambria"),     QStringLiteral("palatino"),
                                 QStringLiteral("baskerville"), QStringLiteral("caslon"), QStringLiteral("didot"),
                                 QStringLiteral("merriweather")};
  return Hints;
}

}  // namespace

QString font_stack(const QString& Family) {
  if (Family.isEmpty()) return {};
  const QString Lowered = Family.toLower();
  bool IsSerif = false;
  // Hints match anywhere in the lowered name, so "Bookman Old Style" counts as serif through
  // "book".
  for (const QString& Hint : serif_hints())
    if (Lowered.contains(Hint)) {
      IsSerif = true;
      break;
    }
  const QString Fallback = QString::fromLatin1(IsSerif ? SERIF_FALLBACK : SANS_FALLBACK);
  // A family the fallback already names is not listed twice: "Georgia" returns the serif list as
  // it stands.
  if (Fallback.toLower().contains(Lowered)) return Fallback;
  return u'\'' + Family + QStringLiteral("', ") + Fallback;
}

namespace detail {

void warn(QStringList& Warnings, const QString& Message) {
  if (!Warnings.contains(Message)) Warnings.append(Message);
}

QString content_type_for(const QString& Name) {
  const qsizetype Slash = std::max(Name.lastIndexOf(u'/'), Name.lastIndexOf(u'\\'));
  const QString Last = Slash < 0 ? Name : Name.mid(Slash + 1);
  const qsizetype Dot = Last.lastIndexOf(u'.');
  // No dot, a leading dot (".png") or a trailing dot ("scan.") leaves no usable extension, so PNG
  // is assumed. Only the last path part is searched, so a dot in a folder name has no effect.
  if (Dot <= 0 || Dot == Last.size() - 1) return QStringLiteral("image/png");
  const QString Ext = Last.mid(Dot).toLower();
  if (Ext == QLatin1String(".png")) return QStringLiteral("image/png");
  if (Ext == QLatin1String(".jpg") || Ext == QLatin1String(".jpeg")) return QStringLiteral("image/jpeg");
  if (Ext == QLatin1String(".gif")) return QStringLiteral("image/gif");
  if (Ext == QLatin1String(".bmp")) return QStringLiteral("image/bmp");
  if (Ext == QLatin1String(".tif") || Ext == QLatin1String(".tiff")) return QStringLiteral("image/tiff");
  if (Ext == QLatin1String(".webp")) return QStringLiteral("image/webp");
  return QStringLiteral("image/png");
}

std::pair<QByteArray, QString> reencode_smaller(const QByteArray& Data, QStringList& Warnings) {
  const auto Fail = [&]() -> std::pair<QByteArray, QString> {
    warn(Warnings, QString::fromLatin1(PICTURE_TOO_LARGE_WARNING));
    return {};
  };
  QBuffer Source;
  Source.setData(Data);
  Source.open(QIODevice::ReadOnly);
  QImageReader Reader(&Source);
  // The size comes without decoding the pixels; a format that cannot report it is refused as well.
  // The product is taken in 64 bits because 50000 x 50000 would overflow an int.
  const QSize Declared = Reader.size();
  // A picture whose header claims more pixels than we decode is refused before any pixel is read.
  if (!Declared.isValid() || qint64(Declared.width()) * qint64(Declared.height()) > MAX_DECODE_PIXELS) return Fail();
  QImage Image;
  if (!Reader.read(&Image) || Image.isNull()) return Fail();
  // A palette picture counts as transparent, so a logo keeps its transparency.
  const bool KeepsAlpha = Image.hasAlphaChannel() || Image.colorCount() > 0;
  // The longer side becomes 1400 and the shape is kept: 2800 x 1000 gives 1400 x 500. Smaller
  // pictures are never enlarged.
  if (Image.width() > REENCODE_MAX_PIXELS || Image.height() > REENCODE_MAX_PIXELS)
    Image = Image.scaled(REENCODE_MAX_PIXELS, REENCODE_MAX_PIXELS, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (Image.isNull()) return Fail();
  QByteArray Out;
  QBuffer Target(&Out);
  Target.open(QIODevice::WriteOnly);
  if (KeepsAlpha) {
    QImageWriter Writer(&Target, "png");
    Writer.setOptimizedWrite(true);
    if (!Writer.write(Image.convertToFormat(QImage::Format_RGBA8888)) || Out.isEmpty()) return Fail();
    return {Out, QStringLiteral("image/png")};
  }
  QImageWriter Writer(&Target, "jpeg");
  Writer.setQuality(REENCODE_JPEG_QUALITY);
  Writer.setOptimizedWrite(true);
  if (!Writer.write(Image.convertToFormat(QImage::Format_RGB888)) || Out.isEmpty()) return Fail();
  return {Out, QStringLiteral("image/jpeg")};
}

}  // namespace detail

std::pair<QString, qsizetype> image_data_uri(const QByteArray& Data, const QString& Name, QStringList& Warnings) {
  QString ContentType = detail::content_type_for(Name);
  QByteArray Payload = Data;
  // Exactly 409600 bytes still passes unchanged.
  if (Data.size() > MAX_EMBEDDED_IMAGE_BYTES) {
    auto [Bytes, Type] = detail::reencode_smaller(Data, Warnings);
    if (Bytes.isEmpty()) return {QString(), 0};
    Payload = std::move(Bytes);
    ContentType = std::move(Type);
  }
  // The returned count is of the bytes before base64, which makes the text about a third longer.
  return {QStringLiteral("data:%1;base64,%2").arg(ContentType, QString::fromLatin1(Payload.toBase64())), Payload.size()};
}

}  // namespace qz::pdf_layout_reader
