// The stand-in server is what every network test leans on, so its own behaviour is pinned here.
#include "support/http_stand_in.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace qz::test {
namespace {

// Routes match on the path without its query: /geo?x=1 finds /geo, and x lands in Params. Requests
// are kept in order of arrival, including the unrouted one that got 404, which makes five.
TEST(StandInServer, RoutesRecordsSequencesAnd404) {
  StandInServer Server;
  Server.route("GET", "/geo", StandInReply::json(R"({"country": "IN"})"));
  Server.route_sequence("POST", "/api/chat", {StandInReply::json("{}", 500), StandInReply::json(R"({"ok": true})")});
  httplib::Client C("127.0.0.1", Server.port());
  auto R1 = C.Get("/geo?x=1", {{"X-Test", "yes"}});
  ASSERT_TRUE(R1);
  EXPECT_EQ(R1->status, 200);
  EXPECT_EQ(R1->body, R"({"country": "IN"})");
  EXPECT_EQ(C.Post("/api/chat", "a", "application/json")->status, 500);
  EXPECT_EQ(C.Post("/api/chat", "b", "application/json")->status, 200);
  EXPECT_EQ(C.Post("/api/chat", "c", "application/json")->status, 200);  // last reply repeats
  EXPECT_EQ(C.Get("/nothing")->status, 404);
  const auto Seen = Server.requests();
  ASSERT_EQ(Seen.size(), 5u);
  // Sent as X-Test and found in lower case.
  EXPECT_EQ(Seen[0].header("x-test"), "yes");
  EXPECT_EQ(Seen[0].Params.find("x")->second, "1");
  EXPECT_EQ(Seen[2].Body, "b");
  EXPECT_EQ(Server.count("POST", "/api/chat"), 3u);
}

TEST(StandInServer, StreamsNdjsonLineByLineAndDelays) {
  StandInServer Server;
  Server.route("POST", "/api/pull", StandInReply::ndjson({R"({"status": "a"})", R"({"status": "b"})"}, 20));
  StandInReply Slow = StandInReply::json("{}");
  Slow.DelayMs = test::GENEROUS_WAIT_MS;
  Server.route("GET", "/slow", Slow);

  httplib::Client C("127.0.0.1", Server.port());
  std::vector<std::string> Pieces;
  httplib::Request Req;
  Req.method = "POST";
  Req.path = "/api/pull";
  Req.content_receiver = [&](const char* Data, size_t Len, uint64_t, uint64_t) {
    Pieces.emplace_back(Data, Len);
    // httplib cancels the transfer when a content receiver returns false.
    return true;
  };
  auto Res = C.send(Req);
  ASSERT_TRUE(Res);
  // TCP keeps no message borders, so lines sent back to back could arrive as one piece; two pieces
  // show that they came apart, each with its newline.
  ASSERT_EQ(Pieces.size(), 2u);
  EXPECT_EQ(Pieces[1], "{\"status\": \"b\"}\n");

  // The delayed reply comes only after the generous wait: a client with a short time-out gets none.
  C.set_read_timeout(0, 100000);
  EXPECT_FALSE(C.Get("/slow"));
}

TEST(StandInServer, SilentAndRefusedPorts) {
  SilentPort Silent;
  httplib::Client C("127.0.0.1", Silent.port());
  // Seconds and microseconds: 100 ms, so the test does not sit out httplib's longer default.
  C.set_read_timeout(0, 100000);
  EXPECT_FALSE(C.Get("/"));
  httplib::Client Refused("127.0.0.1", refused_port());
  auto R = Refused.Get("/");
  EXPECT_FALSE(R);
  // No connection was made at all, unlike the silent port, where the client gives up waiting for
  // an answer.
  EXPECT_EQ(R.error(), httplib::Error::Connection);
}

}  // namespace
}  // namespace qz::test
