#pragma once

#include <QByteArray>
#include <QString>

// The plain-HTTP client of the local model server on this machine's loopback interface: no
// certificates, no proxy (a proxy cannot reach this machine's loopback), no redirects followed.
// Every request to that server goes through exchange().
namespace qz::loopback_http {

// How one exchange ended.
enum class Ending {
  REPLY,           // a whole response arrived, whatever its status
  CONNECT_FAILED,  // refused, unreachable, or the time-out ran out while connecting
  TIMED_OUT,       // connected, then the time-out ran out while waiting for the reply
  DROPPED,         // the connection was closed or broken while the reply was read
  IO_FAILED,       // any other failure of the transfer
};

// What a time-out bounds.
enum class TimeoutScope {
  WHOLE_EXCHANGE,  // connection, request and the whole reply together
  EACH_WAIT,       // the connection, and each wait for data (a long silent generation counts whole)
};

struct Outcome {
  Ending End = Ending::IO_FAILED;
  // The connection was refused (the operating system's ECONNREFUSED), read from the transfer's
  // own error number, never from a message text.
  bool IsRefused = false;
  int Status = 0;  // the response status, with REPLY
  QByteArray Body;
};

// POST JsonBody to Url with "Content-Type: application/json", or GET Url when JsonBody is empty.
// Blocks for at most about TimeoutS (per wait with EACH_WAIT). Any thread; never throws.
Outcome exchange(const QString& Url, double TimeoutS, const QByteArray& JsonBody = {},
                 TimeoutScope Scope = TimeoutScope::WHOLE_EXCHANGE) noexcept;

}  // namespace qz::loopback_http
