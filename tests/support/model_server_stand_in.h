#pragma once

#include "support/http_stand_in.h"
#include "support/scoped_env.h"

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace qz::test {

// The stand-in "ollama" executable first on PATH, listening where OLLAMA_HOST says, keeping its
// records in a folder of its own. base_url() is where its "serve" answers.
class OllamaStandIn {
 public:
  OllamaStandIn();
  QString base_url() const;
  QString record(const QString& Name) const;  // the content of one record, empty when missing
  void set_models(const QStringList& Tags) const;
  // The value of one "NAME=VALUE" line of the serve record.
  QString served(const QString& Name) const;
  ScopedEnv& env() { return Env; }
  // Takes the stand-in off PATH (a machine without the server's executable).
  void uninstall();

 private:
  ScopedEnv Env;
  QTemporaryDir State;
  std::string Port;
};

// The model server's chat and embedding routes on a scripted server of its own (a free port on
// 127.0.0.1): POST /api/chat, POST /api/embed and POST /api/embeddings answer in turn what a test
// scripted (the last reply repeats), and every request body is kept as it arrived.
class ModelServerStandIn {
 public:
  ModelServerStandIn() = default;
  QString base_url() const { return QString::fromStdString(Server.base_url()); }
  StandInServer& server() { return Server; }

  void chat(std::vector<StandInReply> Replies) { Server.route_sequence("POST", "/api/chat", std::move(Replies)); }
  void embed(std::vector<StandInReply> Replies) { Server.route_sequence("POST", "/api/embed", std::move(Replies)); }
  void legacy_embed(std::vector<StandInReply> Replies) {
    Server.route_sequence("POST", "/api/embeddings", std::move(Replies));
  }
  // The raw bodies of the requests to Path, in the order they arrived.
  std::vector<std::string> bodies(const std::string& Path = "/api/chat") const;

  // {"message":{"role":"assistant","content":Content},"done":true}, after DelayMs.
  static StandInReply chat_reply(const std::string& Content, int DelayMs = 0);
  // A reply whose message has no content.
  static StandInReply chat_without_content();
  // The beginning of a reply, then the connection closes.
  static StandInReply dropped();
  static StandInReply bad_json();
  static StandInReply bad_utf8();
  static StandInReply status(int Status, int DelayMs = 0);
  // {"embeddings":[...]}, one vector per element.
  static StandInReply embeddings(const std::vector<std::vector<double>>& Vectors);
  // {"embedding":[...]}.
  static StandInReply embedding(const std::vector<double>& Vector);

 private:
  StandInServer Server;
};

}  // namespace qz::test
