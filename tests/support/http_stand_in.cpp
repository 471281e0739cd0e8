/*
 * Runs a scripted HTTP or HTTPS server on a loopback port inside the test process, beside helpers
 * that hold silent or refusing ports. Construction registers one shared handler, binds, starts a
 * thread and waits for the accept loop. The handler copies each request into a record, gets its
 * reply from answer(), pauses, then sends a body or streams chunks. Mutex guards the routes,
 * records and open counts that test and server threads share, while StopMutex and StopWake let
 * stop() cut pauses short.
 */
#include "support/http_stand_in.h"

#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::test {

// Names match whatever their case; the first match wins, and a missing header reads the same as an
// empty one.
std::string RecordedRequest::header(const std::string& Name) const {
  for (const auto& [Key, Value] : Headers) {
    if (Key.size() == Name.size() &&
        std::equal(Key.begin(), Key.end(), Name.begin(), [](char A, char B) { return std::tolower(A) == std::tolower(B); })) {
      return Value;
    }
  }
  return {};
}

StandInReply StandInReply::json(std::string Body, int Status) {
  StandInReply R;
  R.Status = Status;
  R.Body = std::move(Body);
  return R;
}

StandInReply StandInReply::text(std::string Body, int Status) {
  StandInReply R;
  R.Status = Status;
  R.Body = std::move(Body);
  R.ContentType = "text/plain; charset=utf-8";
  return R;
}

StandInReply StandInReply::ndjson(const std::vector<std::string>& Lines, int ChunkDelayMs) {
  StandInReply R;
  R.ContentType = "application/x-ndjson";
  // Each line becomes one chunk with its newline, so "a" and "b" stream as "a\n" then "b\n"; no
  // lines leave Chunks empty, and an empty plain body goes out.
  for (const auto& Line : Lines) R.Chunks.push_back(Line + "\n");
  R.ChunkDelayMs = ChunkDelayMs;
  return R;
}

StandInServer::StandInServer() : Server(std::make_unique<httplib::Server>()) { start(); }

StandInServer::StandInServer(const std::string& CertFile, const std::string& KeyFile)
    : Server(std::make_unique<httplib::SSLServer>(CertFile.c_str(), KeyFile.c_str())), IsTls(true) {
  // The httplib constructor reports a bad certificate or key only through is_valid().
  if (!Server->is_valid()) throw std::runtime_error("stand-in TLS server: certificate or key not usable");
  start();
}

StandInServer::~StandInServer() { stop(); }

void StandInServer::start() {
  auto Handle = [this](const httplib::Request& In, httplib::Response& Out) {
    RecordedRequest Request;
    Request.Method = In.method;
    Request.Path = In.path;
    Request.Body = In.body;
    for (const auto& [K, V] : In.params) Request.Params.emplace(K, V);
    for (const auto& [K, V] : In.headers) Request.Headers.emplace(K, V);
    {
      // This lock must end before answer() below, which takes the same non-recursive mutex.
      const std::lock_guard<std::mutex> Lock(Mutex);
      int& Most = MostOpen[Request.Path];
      // Two overlapping requests raise Open to 1 then 2 and later bring it back to 0, while
      // MostOpen stays at 2.
      Most = std::max(Most, ++Open[Request.Path]);
    }
    // Lowers the count however the handler leaves, even when a scripted handler throws; declared
    // after Request, it is destroyed while the path it refers to still exists.
    struct Closing {
      StandInServer& Stand;
      const std::string& Path;
      ~Closing() {
        const std::lock_guard<std::mutex> Lock(Stand.Mutex);
        --Stand.Open[Path];
      }
    } Closed{*this, Request.Path};
    const StandInReply Reply = answer(Request);
    pause_unless_stopped(Reply.DelayMs);
    Out.status = Reply.Status;
    for (const auto& [K, V] : Reply.Headers) Out.set_header(K, V);
    if (Reply.Chunks.empty()) {
      Out.set_content(Reply.Body, Reply.ContentType);
      return;
    }
    // The provider runs after this handler has returned and Reply is gone, so it shares ownership
    // of its own copy of the chunks.
    auto Chunks = std::make_shared<std::vector<std::string>>(Reply.Chunks);
    const int Delay = Reply.ChunkDelayMs;
    const bool Abort = Reply.AbortMidStream;
    Out.set_chunked_content_provider(Reply.ContentType, [this, Chunks, Delay, Abort](size_t, httplib::DataSink& Sink) {
      for (const auto& Chunk : *Chunks) {
        pause_unless_stopped(Delay);
        // Stopped is read again after the pause, which stop() may have ended early.
        if (Stopped || !Sink.write(Chunk.data(), Chunk.size())) return false;
      }
      // Without done() the closing chunk is never sent, so the client sees a stream cut short.
      if (Abort) return false;
      Sink.done();
      return true;
    });
  };
  const std::string Any = R"(/.*)";
  Server->Get(Any, Handle);
  Server->Post(Any, Handle);
  Server->Put(Any, Handle);
  Server->Delete(Any, Handle);
  Server->Patch(Any, Handle);
  Server->Options(Any, Handle);
  Server->set_keep_alive_max_count(1);
  // Binding before the thread starts means Port is settled once the constructor returns.
  Port = Server->bind_to_any_port("127.0.0.1");
  if (Port <= 0) throw std::runtime_error("stand-in server: cannot bind 127.0.0.1");
  Thread = std::thread([this] { Server->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so a server stopped right after it was made
  // would otherwise keep listening and hang the join.
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Server->is_running() && std::chrono::steady_clock::now() < Until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void StandInServer::pause_unless_stopped(int Ms) {
  if (Ms <= 0) return;
  std::unique_lock Lock(StopMutex);
  // The predicate also ends a pause that begins after stop(), and ignores spurious wake-ups.
  StopWake.wait_for(Lock, std::chrono::milliseconds(Ms), [this] { return Stopped.load(); });
}

void StandInServer::stop() {
  {
    // Under the lock, so that a pause about to wait sees it or is woken by it.
    std::lock_guard Lock(StopMutex);
    // Later calls, such as the destructor's after an explicit stop(), return here.
    if (Stopped.exchange(true)) return;
  }
  // Sleeping handlers are woken before the join, which would otherwise last until their scripted
  // pauses ran out.
  StopWake.notify_all();
  Server->stop();
  if (Thread.joinable()) Thread.join();
}

// Records the request before looking for a route, so unrouted ones count too. The reply or handler
// is copied under the lock and the handler called after it, so a handler may itself use requests()
// or route().
StandInReply StandInServer::answer(const RecordedRequest& Request) {
  StandInHandler Handler;
  StandInReply Fixed;
  bool HasFixed = false;
  {
    std::lock_guard Lock(Mutex);
    Requests.push_back(Request);
    auto It = Routes.find({Request.Method, Request.Path});
    if (It == Routes.end()) return StandInReply::text("not found", 404);
    Route& R = It->second;
    if (R.Handler) {
      Handler = R.Handler;
    } else if (!R.Sequence.empty()) {
      // With two replies Next goes 0, 1, 2 and stays there; min(2, 1) then keeps picking the last.
      Fixed = R.Sequence[std::min(R.Next, R.Sequence.size() - 1)];
      if (R.Next < R.Sequence.size()) ++R.Next;
      HasFixed = true;
    }
  }
  if (HasFixed) return Fixed;
  if (Handler) return Handler(Request);
  return StandInReply::text("not found", 404);
}

void StandInServer::route(const std::string& Method, const std::string& Path, StandInReply Reply) {
  route_sequence(Method, Path, {std::move(Reply)});
}

void StandInServer::route(const std::string& Method, const std::string& Path, StandInHandler Handler) {
  std::lock_guard Lock(Mutex);
  Routes[{Method, Path}] = Route{std::move(Handler), {}, 0};
}

void StandInServer::route_sequence(const std::string& Method, const std::string& Path, std::vector<StandInReply> Replies) {
  std::lock_guard Lock(Mutex);
  // Replaces any earlier route for the same method and path, starting again at the first reply; an
  // empty list answers 404.
  Routes[{Method, Path}] = Route{nullptr, std::move(Replies), 0};
}

void StandInServer::clear_routes() {
  std::lock_guard Lock(Mutex);
  Routes.clear();
}

std::string StandInServer::base_url() const {
  return std::string(IsTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port);
}

std::vector<RecordedRequest> StandInServer::requests() const {
  std::lock_guard Lock(Mutex);
  return Requests;
}

int StandInServer::open_now(const std::string& Path) const {
  const std::lock_guard<std::mutex> Lock(Mutex);
  const auto Now = Open.find(Path);
  return Now != Open.end() ? Now->second : 0;
}

int StandInServer::most_open(const std::string& Path) const {
  const std::lock_guard<std::mutex> Lock(Mutex);
  const auto Most = MostOpen.find(Path);
  return Most != MostOpen.end() ? Most->second : 0;
}

std::size_t StandInServer::count(const std::string& Method, const std::string& Path) const {
  std::lock_guard Lock(Mutex);
  std::size_t N = 0;
  for (const auto& R : Requests) N += (R.Method == Method && R.Path == Path) ? 1 : 0;
  return N;
}

// Leaves the open counts alone, so most_open() still reports the peak since construction.
void StandInServer::clear_requests() {
  std::lock_guard Lock(Mutex);
  Requests.clear();
}

// Polls every 5 ms, counting requests since the last clear_requests(); the final check catches one
// that came during the last sleep, and makes a zero timeout still look once.
bool StandInServer::wait_for_requests(std::size_t N, int TimeoutMs) const {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (std::chrono::steady_clock::now() < Until) {
    {
      std::lock_guard Lock(Mutex);
      if (Requests.size() >= N) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard Lock(Mutex);
  return Requests.size() >= N;
}

namespace {

// Port 0 lets the system choose a free port, which getsockname() reads back; the caller owns the
// descriptor left in FdOut.
int bind_loopback(int& FdOut) {
  FdOut = ::socket(AF_INET, SOCK_STREAM, 0);
  if (FdOut < 0) throw std::runtime_error("socket() failed");
  sockaddr_in Addr{};
  Addr.sin_family = AF_INET;
  Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Addr.sin_port = 0;
  if (::bind(FdOut, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) != 0) throw std::runtime_error("bind() failed");
  socklen_t Len = sizeof Addr;
  ::getsockname(FdOut, reinterpret_cast<sockaddr*>(&Addr), &Len);
  return ntohs(Addr.sin_port);
}

}  // namespace

// Nothing calls accept(), so the system completes connections into the backlog and no reply
// follows.
SilentPort::SilentPort() {
  Port = bind_loopback(Fd);
  ::listen(Fd, 16);
}

SilentPort::~SilentPort() {
  if (Fd >= 0) ::close(Fd);
}

// Once closed, the port may be given to another socket; HeldRefusedPort keeps its descriptor open
// to prevent that.
int refused_port() {
  int Fd = -1;
  const int Port = bind_loopback(Fd);
  ::close(Fd);  // bound then closed without listening: connections are refused
  return Port;
}

HeldRefusedPort::HeldRefusedPort() { Port = bind_loopback(Fd); }

HeldRefusedPort::~HeldRefusedPort() {
  if (Fd >= 0) ::close(Fd);
}

}  // namespace qz::test
