/*
 * Carries out one HTTP request per call on curl handles of its own, driven step by step on the
 * calling thread until it ends, is cancelled or runs out of time. The curl callbacks collect the
 * body and refresh the time of last activity, from which the loop measures each wait. Curl's
 * result code, together with whether a connection had been made, is then turned into an Ending. An
 * Outcome starts as IO_FAILED, so the early returns need no further setup, and an exception ends
 * the same way.
 */
#include "core/loopback_http.h"
#include "core/crash_logger.h"

#include "core/curl_transfer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>

namespace qz::loopback_http {
namespace {

using Clock = curl_transfer::Clock;
using curl_transfer::Handles;

struct Transfer : curl_transfer::Activity {
  QByteArray Body;
};

size_t on_body(char* Data, size_t Size, size_t Count, void* User) {
  auto& T = *static_cast<Transfer*>(User);
  T.LastActivity = Clock::now();
  T.Body.append(Data, static_cast<qsizetype>(Size * Count));
  return Size * Count;
}

// Header bytes are dropped but count as activity, so slowly arriving headers do not use up an
// EACH_WAIT time-out.
size_t on_header(char*, size_t Size, size_t Count, void* User) {
  static_cast<Transfer*>(User)->LastActivity = Clock::now();
  return Size * Count;
}

Ending ending_of(CURLcode Code, bool IsConnected) {
  switch (Code) {
    case CURLE_OK:
      return Ending::REPLY;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Ending::CONNECT_FAILED;
    case CURLE_OPERATION_TIMEDOUT:
      return IsConnected ? Ending::TIMED_OUT : Ending::CONNECT_FAILED;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
      return Ending::DROPPED;
    default:
      return Ending::IO_FAILED;
  }
}

Outcome run(const QString& Url, double TimeoutS, const QByteArray& JsonBody, TimeoutScope Scope) {
  curl_transfer::global_init();
  Outcome Result;
  Handles H;
  if (H.Easy == nullptr || H.Multi == nullptr) return Result;
  CURL* E = H.Easy;
  Transfer T;
  const auto Span = std::chrono::duration<double>(std::max(TimeoutS, 0.001));
  // At least 1 ms, because curl reads 0 as its default connect limit, or as no limit for the whole
  // transfer: 0.0004 s rounds to 0 and becomes 1, while 2.5 s gives 2500.
  const long TimeoutMs = std::max(1L, std::lround(std::max(TimeoutS, 0.0) * 1000));
  const QByteArray Address = Url.toUtf8();
  curl_easy_setopt(E, CURLOPT_URL, Address.constData());
  curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(E, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, TimeoutMs);
  curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(E, CURLOPT_WRITEDATA, &T);
  curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(E, CURLOPT_HEADERDATA, &T);
  curl_transfer::watch_activity(E, T);
  if (Scope == TimeoutScope::WHOLE_EXCHANGE) curl_easy_setopt(E, CURLOPT_TIMEOUT_MS, TimeoutMs);
  if (!JsonBody.isEmpty()) {
    H.HeaderList = curl_slist_append(H.HeaderList, "Content-Type: application/json");
    // No "Expect: 100-continue" round trip before a large body.
    H.HeaderList = curl_slist_append(H.HeaderList, "Expect:");
    curl_easy_setopt(E, CURLOPT_HTTPHEADER, H.HeaderList);
    // The size must be set before the copy, or curl takes the body only up to its first null byte.
    curl_easy_setopt(E, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(JsonBody.size()));
    curl_easy_setopt(E, CURLOPT_COPYPOSTFIELDS, JsonBody.constData());
  }

  if (curl_multi_add_handle(H.Multi, E) != CURLM_OK) return Result;
  H.IsAdded = true;
  T.LastActivity = Clock::now();
  if (curl_transfer::is_cancelled()) return Result;
  for (;;) {
    int Running = 0;
    if (curl_multi_perform(H.Multi, &Running) != CURLM_OK) return Result;
    // Cancelled: IO_FAILED, like any other transfer that did not end by itself.
    if (curl_transfer::is_cancelled()) return Result;
    // Checked before the idle time, so a reply completed by this step is not reported as a
    // time-out.
    if (Running == 0) break;
    if (Scope == TimeoutScope::EACH_WAIT) {
      const auto Idle = Clock::now() - T.LastActivity;
      if (Idle >= Span) {
        Result.End = T.IsConnected ? Ending::TIMED_OUT : Ending::CONNECT_FAILED;
        return Result;
      }
    }
    // Rounded up so that a rest below one millisecond does not become a wait of zero; with a 30 s
    // span and 12.3 s of silence, 17700 ms are left. In WHOLE_EXCHANGE curl's own limit ends the
    // transfer, and 1000 is no deadline.
    const auto Left = Scope == TimeoutScope::EACH_WAIT
                          ? std::chrono::ceil<std::chrono::milliseconds>(Span - (Clock::now() - T.LastActivity)).count()
                          : 1000LL;
    curl_transfer::wait_step(H.Multi, Left);
  }

  CURLcode Code = CURLE_FAILED_INIT;
  int Pending = 0;
  while (CURLMsg* Message = curl_multi_info_read(H.Multi, &Pending)) {
    if (Message->msg == CURLMSG_DONE) Code = Message->data.result;
  }
  Result.End = ending_of(Code, T.IsConnected);
  if (Result.End == Ending::CONNECT_FAILED) {
    long OsErrno = 0;
    curl_easy_getinfo(E, CURLINFO_OS_ERRNO, &OsErrno);
    Result.IsRefused = OsErrno == ECONNREFUSED;
  }
  // An error status such as 404 is a REPLY too. The partial body of a dropped reply is not handed
  // over.
  if (Result.End == Ending::REPLY) {
    long Status = 0;
    curl_easy_getinfo(E, CURLINFO_RESPONSE_CODE, &Status);
    Result.Status = static_cast<int>(Status);
    Result.Body = std::move(T.Body);
  }
  return Result;
}

}  // namespace

Outcome exchange(const QString& Url, double TimeoutS, const QByteArray& JsonBody, TimeoutScope Scope) noexcept {
  try {
    return run(Url, TimeoutS, JsonBody, Scope);
  } catch (...) {
    log_current_exception(QStringLiteral("loopback_http: exchange"));
    return {};
  }
}

}  // namespace qz::loopback_http
