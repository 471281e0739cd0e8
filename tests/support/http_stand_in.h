#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace qz::test {

// One request as the stand-in saw it.
struct RecordedRequest {
  std::string Method;
  std::string Path;
  std::multimap<std::string, std::string> Params;   // query and form parameters
  std::multimap<std::string, std::string> Headers;  // names as sent
  std::string Body;

  std::string header(const std::string& Name) const;
};

// What the stand-in answers to one request.
struct StandInReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "application/json";
  std::vector<std::pair<std::string, std::string>> Headers;
  int DelayMs = 0;                  // wait this long before answering (time-out tests)
  std::vector<std::string> Chunks;  // when set, streamed one write at a time (chunked transfer)
  int ChunkDelayMs = 0;             // pause before each chunk
  bool AbortMidStream = false;      // stop a stream after its chunks without finishing it

  static StandInReply json(std::string Body, int Status = 200);
  static StandInReply text(std::string Body, int Status = 200);
  // Newline-delimited JSON, one chunk per line; served as application/x-ndjson, which the
  // server does not compress (compression would turn the stream into one burst).
  static StandInReply ndjson(const std::vector<std::string>& Lines, int ChunkDelayMs = 0);
};

using StandInHandler = std::function<StandInReply(const RecordedRequest&)>;

// A scripted HTTP server on 127.0.0.1 at a free port, for tests of everything that speaks to a
// server the machine does not have (the local model server, the account server, feeds). Routes
// are exact method + path; a route can hold one fixed reply, a handler, or a queue of replies
// answered in turn (the last one repeats). Unrouted requests get 404. Every request is recorded.
class StandInServer {
 public:
  StandInServer();
  // HTTPS variant; CertFile/KeyFile are PEM files (see make_test_ca in tls_fixture.h).
  StandInServer(const std::string& CertFile, const std::string& KeyFile);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  void route(const std::string& Method, const std::string& Path, StandInReply Reply);
  void route(const std::string& Method, const std::string& Path, StandInHandler Handler);
  void route_sequence(const std::string& Method, const std::string& Path, std::vector<StandInReply> Replies);
  void clear_routes();

  int port() const { return Port; }
  // "http://127.0.0.1:<port>" (or https), without a trailing slash.
  std::string base_url() const;

  std::vector<RecordedRequest> requests() const;
  std::size_t count(const std::string& Method, const std::string& Path) const;
  void clear_requests();
  // The most requests to Path that were being answered at the same moment: scripted delays
  // count, a streamed reply only until its stream begins. Requests to other paths the client
  // sends beside them (an embedding between two chats) count apart.
  int most_open(const std::string& Path) const;
  // The requests to Path being answered now: one the client gave up on counts until its scripted
  // pause ends.
  int open_now(const std::string& Path) const;
  // Waits until at least N requests arrived or TimeoutMs passed; true when they did.
  bool wait_for_requests(std::size_t N, int TimeoutMs = 2000) const;

  void stop();

 private:
  struct Route {
    StandInHandler Handler;
    std::vector<StandInReply> Sequence;
    std::size_t Next = 0;
  };
  void start();
  StandInReply answer(const RecordedRequest& Request);
  // Waits out a scripted pause of Ms, or until stop() is called, whichever comes first.
  void pause_unless_stopped(int Ms);

  std::unique_ptr<httplib::Server> Server;
  std::thread Thread;
  int Port = 0;
  bool IsTls = false;
  mutable std::mutex Mutex;
  std::map<std::pair<std::string, std::string>, Route> Routes;
  std::vector<RecordedRequest> Requests;
  std::atomic<bool> Stopped{false};
  std::mutex StopMutex;
  std::condition_variable StopWake;
  // By path, under Mutex.
  std::map<std::string, int> Open;
  std::map<std::string, int> MostOpen;
};

// A TCP port on 127.0.0.1 that accepts connections into its backlog and never answers:
// for time-out tests of clients ("a socket that never answers").
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int port() const { return Port; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(Port); }

 private:
  int Fd = -1;
  int Port = 0;
};

// A port on 127.0.0.1 with nothing listening (connection refused).
int refused_port();

// A port on 127.0.0.1 that refuses connections for as long as this lives: bound and held without
// listening, so that no server another part of the test starts (on a port of refused_port()) can
// be given the same port.
class HeldRefusedPort {
 public:
  HeldRefusedPort();
  ~HeldRefusedPort();
  HeldRefusedPort(const HeldRefusedPort&) = delete;
  HeldRefusedPort& operator=(const HeldRefusedPort&) = delete;
  int port() const { return Port; }

 private:
  int Fd = -1;
  int Port = 0;
};

}  // namespace qz::test
