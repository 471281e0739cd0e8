/*
 * Reads the account server's base address from the environment and decides, by parsing, which
 * addresses a request may go to; may_send_to adds a check of the raw spelling on top of
 * is_allowed_base_url.
 */
#include "core/account_api.h"

#include "core/dev_env.h"

#include <QUrl>

namespace qz::account_api {

QString base_url() {
  QString Url = dev_env::env_with_legacy(QString::fromLatin1(BASE_URL_SETTING), QString::fromLatin1(DEFAULT_BASE_URL));
  while (Url.endsWith(QLatin1Char('/'))) Url.chop(1);
  return Url;
}

bool is_allowed_base_url(const QString& Url) {
  const QUrl Parsed(Url, QUrl::StrictMode);
  if (!Parsed.isValid() || Parsed.isRelative() || Parsed.host().isEmpty()) return false;
  if (!Parsed.userInfo().isEmpty() || Url.contains(QLatin1Char('@'))) return false;
  if (Parsed.hasQuery() || Parsed.hasFragment()) return false;
  const QString Scheme = Parsed.scheme();
  if (Scheme == QLatin1String("https")) return true;
  if (Scheme != QLatin1String("http")) return false;
  const QString Host = Parsed.host();
  return Host == QLatin1String("localhost") || Host == QLatin1String("127.0.0.1");
}

bool may_send_to(const QString& Url) {
  const bool HasPrefix = Url.startsWith(QLatin1String("https://")) || Url.startsWith(QLatin1String("http://localhost")) ||
                         Url.startsWith(QLatin1String("http://127.0.0.1"));
  return HasPrefix && is_allowed_base_url(Url);
}

}  // namespace qz::account_api
