#include "core/region_detect.h"

#include "core/currency_data.h"
#include "errors.h"
#include "core/secure_http.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>
#include <QUtf8StringView>

namespace qz::region_detect {
namespace {

// The most of the reply that is read: a short JSON object or a bare code fits.
constexpr qint64 MAX_BODY_BYTES = 64;

const QRegularExpression& country_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("\"country\"") + regex::WS.toString() +
                                                   QStringLiteral("*:") + regex::WS.toString() +
                                                   QStringLiteral("*\"([A-Za-z]{2})\""));
  return Re;
}

const QRegularExpression& territory_pattern() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[A-Za-z]{2}"));
  return Re;
}

int utf8_sequence_length(unsigned char Lead) {
  if (Lead < 0x80) return 1;
  if (Lead >= 0xC2 && Lead <= 0xDF) return 2;
  if (Lead >= 0xE0 && Lead <= 0xEF) return 3;
  if (Lead >= 0xF0 && Lead <= 0xF4) return 4;
  return 0;
}

// UTF-8 with every byte that does not belong to a valid sequence dropped, a character cut at
// the end of what was read included.
QString decode_dropping_invalid(const QByteArray& Bytes) {
  QString Out;
  qsizetype I = 0;
  while (I < Bytes.size()) {
    const int Length = utf8_sequence_length(static_cast<unsigned char>(Bytes[I]));
    if (Length > 0 && I + Length <= Bytes.size()) {
      const QByteArray Sequence = Bytes.mid(I, Length);
      if (QUtf8StringView(Sequence).isValidUtf8()) {
        Out += QString::fromUtf8(Sequence);
        I += Length;
        continue;
      }
    }
    ++I;
  }
  return Out;
}

std::optional<QString> validated(const QString& TerritoryCode) {
  if (TerritoryCode.isEmpty()) return std::nullopt;
  const QString Code = text::strip(TerritoryCode).toUpper();
  if (!regex::full_match(territory_pattern(), Code)) return std::nullopt;
  if (!currency_data::find_row_by_territory(Code)) return std::nullopt;
  return Code;
}

}  // namespace

bool should_detect(const QString& RegionSource) { return RegionSource == QLatin1String("default"); }

std::optional<QString> detect_territory(double Timeout) {
  const QString Base = account_api::base_url();
  const QString Url = Base + QStringLiteral("/geo");
  if (!account_api::may_send_to(Url)) return std::nullopt;  // the reply reveals where the user is

  HttpRequest Request;
  Request.Url = Url;
  Request.Method = QStringLiteral("GET");
  Request.Headers.emplace_back("User-Agent", "Quillora-Desktop");
  QString Body;
  try {
    HttpResponse Response = secure_http::urlopen(Request, Timeout, MAX_BODY_BYTES);
    Body = decode_dropping_invalid(Response.read(MAX_BODY_BYTES));
    Response.close();
  } catch (const UrlError&) {
    return std::nullopt;  // offline, refused, HTTP error status or timed out: no guess
  } catch (const OsError&) {
    return std::nullopt;
  }

  const QRegularExpressionMatch Match = country_pattern().match(Body);
  return validated(Match.hasMatch() ? Match.captured(1) : Body);
}

}  // namespace qz::region_detect
