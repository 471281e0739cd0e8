/*
 * Builds the version query, sends it to the account server and turns a failed request into an
 * empty result. check_for_update asks may_send_to before it sends anything, then fetches the
 * address from version_request_url, which reports the system name and the app version, and passes
 * the reply on only if it is a JSON object.
 */
#include "services/net/update_check.h"
#include "core/crash_logger.h"

#include "constants.h"
#include "errors.h"
#include "core/crash_logger.h"
#include "core/secure_http.h"

#include <QUrl>

#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

namespace qz::update_check {

QString form_encode(const QString& Value) {
  // Blanks are kept out of the percent encoding and then become "+". A real plus is already %2B by
  // then, so the two stay apart: "a b+c" gives "a+b%2Bc".
  QByteArray Encoded = QUrl::toPercentEncoding(Value, QByteArray(" "));
  Encoded.replace(' ', '+');
  return QString::fromLatin1(Encoded);
}

QString platform_name() {
#if defined(_WIN32)
  const QString Name = QStringLiteral("Windows");
#else
  struct utsname Info {};
  // A failed uname leaves the platform value in the query empty.
  const QString Name = ::uname(&Info) == 0 ? QString::fromLocal8Bit(Info.sysname) : QString();
#endif
  if (Name == QLatin1String("Darwin")) return QStringLiteral("macos");
  if (Name == QLatin1String("Windows")) return QStringLiteral("windows");
  return Name.toLower();
}

QString version_request_url() {
  return account_api::base_url() + QStringLiteral("/version?platform=") + form_encode(platform_name()) +
         QStringLiteral("&current_version=") + form_encode(QString::fromLatin1(constants::APP_VERSION));
}

std::optional<Json> check_for_update(double Timeout) {
  const QString Base = account_api::base_url();
  // The same rule as every request to the account server: the query names the user's system.
  if (!account_api::may_send_to(Base + QStringLiteral("/version"))) return std::nullopt;

  HttpRequest Request;
  Request.Url = version_request_url();
  Request.Method = QStringLiteral("GET");
  Request.Headers.emplace_back("User-Agent", "Quillora-Desktop");
  QByteArray Body;
  try {
    // One byte past the limit is asked for, so a body of exactly 262144 bytes passes and a longer
    // one shows itself.
    HttpResponse Response = secure_http::urlopen(Request, Timeout, MAX_REPLY_BYTES + 1);
    Body = Response.read();
    const bool IsTooLarge = Response.is_truncated() || Body.size() > MAX_REPLY_BYTES;
    Response.close();
    if (IsTooLarge) {
      log_exception(QStringLiteral("update check"),
                    QStringLiteral("The version reply from %1 was larger than %2 kB and was dropped unread.\n")
                        .arg(Base, QString::number(MAX_REPLY_BYTES / 1024)));
      return std::nullopt;
    }
  } catch (const UrlError&) {
    return std::nullopt;  // offline, refused, an HTTP error status or timed out
  } catch (const OsError&) {
    return std::nullopt;
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("update_check: check_for_update"));
    return std::nullopt;  // a check that cannot be made is no answer, never an error
  }
  std::optional<Json> Answer = json_text::loads(Body);
  if (!Answer || !Answer->is_object()) return std::nullopt;
  return Answer;
}

}  // namespace qz::update_check
