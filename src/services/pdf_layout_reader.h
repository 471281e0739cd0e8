#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

// The PDF layout reader's services that the Word import shares, so that fonts and pictures reach
// the editor in one form whatever the source.
namespace qz::pdf_layout_reader {

// A picture with more bytes than this is re-encoded smaller.
inline constexpr qsizetype MAX_EMBEDDED_IMAGE_BYTES = 409600;
inline constexpr int REENCODE_MAX_PIXELS = 1400;
inline constexpr int REENCODE_JPEG_QUALITY = 82;
// No picture larger than this is decoded: its pixels alone would take gigabytes.
inline constexpr qint64 MAX_DECODE_PIXELS = 40'000'000;

inline constexpr const char* SERIF_FALLBACK = "'Times New Roman', Georgia, serif";
inline constexpr const char* SANS_FALLBACK = "'Helvetica Neue', Arial, sans-serif";
inline constexpr const char* PICTURE_TOO_LARGE_WARNING = "Some pictures were too large to import and were left out.";

// A CSS font-family list for Family that ends in a serif or sans-serif fallback; empty for an
// empty family.
QString font_stack(const QString& Family);

// The picture as a "data:<type>;base64,<payload>" URI and the payload's byte count. A picture
// heavier than MAX_EMBEDDED_IMAGE_BYTES is re-encoded; when that fails the warning is recorded
// and the pair is empty and 0.
std::pair<QString, qsizetype> image_data_uri(const QByteArray& Data, const QString& Name, QStringList& Warnings);

namespace detail {
QString content_type_for(const QString& Name);
// The re-encoded bytes and their content type; both empty on failure (the warning recorded).
std::pair<QByteArray, QString> reencode_smaller(const QByteArray& Data, QStringList& Warnings);
// Appends Message unless Warnings already holds it.
void warn(QStringList& Warnings, const QString& Message);
}  // namespace detail

}  // namespace qz::pdf_layout_reader
