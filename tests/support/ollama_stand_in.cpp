// A stand-in for the local model server's executable, built as "ollama" and put first on PATH
// by the tests. Its behaviour is chosen by environment variables that the tests set:
//   OLLAMA_HOST                "127.0.0.1:PORT" where "serve" listens (the real server's
//                              default address when unset, for a program run by hand)
//   QZ_STAND_IN_STATE_DIR      folder of its records (default /tmp/qz-ollama-stand-in):
//                              "serve.env" (the server variables and its pid), "models" (one
//                              installed tag per line; both writing models while it is missing),
//                              "generate.log", "chat.log" (one request body per line; every
//                              chat is answered "Stand-in reply."), "starts" (one line per
//                              listening serve)
//   QZ_STAND_IN_FORK=1         "serve" forks a runner child in its group ("runner.pid")
//   QZ_STAND_IN_IGNORE_TERM=1  "serve" and its runner ignore SIGTERM
//   QZ_STAND_IN_RM=fail|hang   "rm" exits 1, or sleeps 20 s
#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string env(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Value : "";
}

std::string state_file(const std::string& Name) {
  std::string Folder = env("QZ_STAND_IN_STATE_DIR");
  if (Folder.empty()) {
    Folder = "/tmp/qz-ollama-stand-in";
    mkdir(Folder.c_str(), 0700);
  }
  return Folder + "/" + Name;
}

std::vector<std::string> read_models() {
  std::vector<std::string> Tags;
  std::ifstream In(state_file("models"));
  if (!In) return {"qwen2.5:0.5b", "qwen2.5:1.5b"};
  for (std::string Line; std::getline(In, Line);) {
    if (!Line.empty()) Tags.push_back(Line);
  }
  return Tags;
}

int serve() {
  if (env("QZ_STAND_IN_IGNORE_TERM") == "1") std::signal(SIGTERM, SIG_IGN);
  if (env("QZ_STAND_IN_FORK") == "1") {
    const pid_t Runner = fork();
    if (Runner == 0) {
      for (;;) pause();
    }
    std::ofstream(state_file("runner.pid")) << Runner;
  }
  const std::string Host = env("OLLAMA_HOST").empty() ? "127.0.0.1:11434" : env("OLLAMA_HOST");
  const auto Colon = Host.rfind(':');
  if (Colon == std::string::npos) return 2;
  httplib::Server Server;
  Server.Get("/", [](const httplib::Request&, httplib::Response& Res) { Res.set_content("Ollama is running", "text/plain"); });
  Server.Get("/api/tags", [](const httplib::Request&, httplib::Response& Res) {
    std::string Body = "{\"models\":[";
    bool First = true;
    for (const std::string& Tag : read_models()) {
      Body += std::string(First ? "" : ",") + "{\"name\":\"" + Tag + "\"}";
      First = false;
    }
    Res.set_content(Body + "]}", "application/json");
  });
  Server.Post("/api/chat", [](const httplib::Request& Req, httplib::Response& Res) {
    std::ofstream(state_file("chat.log"), std::ios::app) << Req.body << "\n";
    Res.set_content(R"({"message":{"role":"assistant","content":"Stand-in reply."},"done":true})", "application/json");
  });
  Server.Post("/api/generate", [](const httplib::Request& Req, httplib::Response& Res) {
    std::ofstream(state_file("generate.log"), std::ios::app) << Req.body << "\n";
    Res.set_content("{\"done\":true}", "application/json");
  });
  if (!Server.bind_to_port(Host.substr(0, Colon), std::stoi(Host.substr(Colon + 1)))) return 3;
  std::ofstream(state_file("starts"), std::ios::app) << getpid() << "\n";
  {
    std::ofstream Record(state_file("serve.env"));
    for (const char* Name : {"OLLAMA_MODELS", "OLLAMA_MAX_LOADED_MODELS", "OLLAMA_NUM_PARALLEL"}) {
      Record << Name << "=" << env(Name) << "\n";
    }
    Record << "PID=" << getpid() << "\n";
  }
  Server.listen_after_bind();
  return 0;
}

int remove_model(const std::string& Tag) {
  if (env("QZ_STAND_IN_RM") == "fail") return 1;
  if (env("QZ_STAND_IN_RM") == "hang") std::this_thread::sleep_for(std::chrono::seconds(20));
  std::vector<std::string> Tags = read_models();
  std::ofstream Out(state_file("models"), std::ios::trunc);
  for (const std::string& Kept : Tags) {
    if (Kept != Tag) Out << Kept << "\n";
  }
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  const std::string Command = Argc > 1 ? Argv[1] : "";
  if (Command == "serve") return serve();
  if (Command == "rm" && Argc > 2) return remove_model(Argv[2]);
  return 64;
}
