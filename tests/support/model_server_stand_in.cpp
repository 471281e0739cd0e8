#include "support/model_server_stand_in.h"

#include "support/http_stand_in.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include "support/test_paths.h"

namespace qz::test {

// The port refuses connections until a "serve" binds it, so a test starts with the server down.
OllamaStandIn::OllamaStandIn() : Port(std::to_string(refused_port())) {
  const char* Path = std::getenv("PATH");
  Env.set("PATH", std::string(qz::test::stand_in_bin_dir()) + ":" + (Path ? Path : "/usr/bin:/bin"));
  Env.set("OLLAMA_HOST", "127.0.0.1:" + Port);
  Env.set("QZ_STAND_IN_STATE_DIR", State.path().toStdString());
  // Both spellings are set because HTTP clients differ in which they read; a proxy would otherwise
  // catch the loopback requests.
  Env.set("no_proxy", "*");
  Env.set("NO_PROXY", "*");
}

QString OllamaStandIn::base_url() const { return QString::fromStdString("http://127.0.0.1:" + Port); }

QString OllamaStandIn::record(const QString& Name) const {
  QFile File(QDir(State.path()).filePath(Name));
  return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

void OllamaStandIn::set_models(const QStringList& Tags) const {
  QFile File(QDir(State.path()).filePath(QStringLiteral("models")));
  // An empty list still writes one newline, which the executable reads as no models; a missing
  // file would give its two default tags.
  if (File.open(QIODevice::WriteOnly | QIODevice::Truncate)) File.write((Tags.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QString OllamaStandIn::served(const QString& Name) const {
  for (const QString& Line : record(QStringLiteral("serve.env")).split(QLatin1Char('\n'))) {
    // The "=" makes the whole name match: "OLLAMA_MODELS=/m" is cut after 13 + 1 characters,
    // leaving "/m".
    if (Line.startsWith(Name + QLatin1Char('='))) return Line.mid(Name.size() + 1);
  }
  return {};
}

void OllamaStandIn::uninstall() { Env.set("PATH", "/usr/bin:/bin"); }

std::vector<std::string> ModelServerStandIn::bodies(const std::string& Path) const {
  std::vector<std::string> Bodies;
  for (const RecordedRequest& Request : Server.requests()) {
    if (Request.Method == "POST" && Request.Path == Path) Bodies.push_back(Request.Body);
  }
  return Bodies;
}

StandInReply ModelServerStandIn::chat_reply(const std::string& Content, int DelayMs) {
  // dump() throws on invalid UTF-8, so Content must be valid; bad_utf8 writes its body by hand.
  const nlohmann::ordered_json Reply = {{"message", {{"role", "assistant"}, {"content", Content}}}, {"done", true}};
  StandInReply R = StandInReply::json(Reply.dump());
  R.DelayMs = DelayMs;
  return R;
}

StandInReply ModelServerStandIn::chat_without_content() {
  return StandInReply::json(R"({"message":{"role":"assistant"},"done":true})");
}

StandInReply ModelServerStandIn::dropped() {
  StandInReply R;
  R.Chunks = {R"({"message":{"role":"assistant","content":"Half a)"};
  R.AbortMidStream = true;
  return R;
}

// The JSON is cut short but the HTTP reply is complete, unlike dropped().
StandInReply ModelServerStandIn::bad_json() { return StandInReply::json(R"({"message":{"content":"cut)"); }

StandInReply ModelServerStandIn::bad_utf8() {
  // C3 opens a two-byte character, and 28 cannot continue it.
  return StandInReply::json("{\"message\":{\"content\":\"caf\xC3\x28\"},\"done\":true}");
}

StandInReply ModelServerStandIn::status(int Status, int DelayMs) {
  StandInReply R = StandInReply::json(R"({"error":"scripted failure"})", Status);
  R.DelayMs = DelayMs;
  return R;
}

StandInReply ModelServerStandIn::embeddings(const std::vector<std::vector<double>>& Vectors) {
  return StandInReply::json(nlohmann::ordered_json{{"embeddings", Vectors}}.dump());
}

StandInReply ModelServerStandIn::embedding(const std::vector<double>& Vector) {
  return StandInReply::json(nlohmann::ordered_json{{"embedding", Vector}}.dump());
}

}  // namespace qz::test
