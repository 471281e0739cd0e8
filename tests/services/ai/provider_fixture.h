#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "core/ai_model_manager.h"
#include "services/ai/text_provider.h"
#include "support/http_stand_in.h"
#include "support/model_server_stand_in.h"
#include "utils/json_text.h"

// The providers' tests against the model-server stand-in: the transport pointed at it, free
// memory as a test says, and the AI error log read back without its time stamps.
namespace qz::test {

// A log file that can't be opened reads as no codes, so a test that logged nothing after SetUp
// compares equal to an empty list.
inline QStringList ai_error_codes() {
  QFile File(ai_model_manager::LOG_FILE());
  if (!File.open(QIODevice::ReadOnly)) return {};
  QStringList Codes;
  for (const QString& Line : QString::fromUtf8(File.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    Codes << Line.mid(Line.indexOf(u"] ") + 2);
  }
  return Codes;
}

inline QString refused_base_url() { return QStringLiteral("http://127.0.0.1:") + QString::number(refused_port()); }

// The chat body the provider sends, written the way the server receives it.
inline std::string expected_chat_body(const QString& Model, const QString& System, const QString& User, double Temperature,
                                      int NumPredict, int NumCtx, const json_text::Json& KeepAlive) {
  // The result is text, so the order in which the keys are set here matters as much as their
  // values. The options hold no seed, so the body fits only requests that send none.
  json_text::Json Body = json_text::Json::object();
  Body["model"] = Model;
  Body["stream"] = false;
  Body["messages"] = json_text::Json::array();
  json_text::Json SystemMessage = json_text::Json::object();
  SystemMessage["role"] = "system";
  SystemMessage["content"] = System;
  json_text::Json UserMessage = json_text::Json::object();
  UserMessage["role"] = "user";
  UserMessage["content"] = User;
  Body["messages"].push_back(SystemMessage);
  Body["messages"].push_back(UserMessage);
  json_text::Json Options = json_text::Json::object();
  Options["temperature"] = Temperature;
  Options["num_predict"] = NumPredict;
  Options["num_ctx"] = NumCtx;
  // Depends on the processors of the machine running the test, so it is computed and not written
  // as a number.
  Options["num_thread"] = ai_text_provider::detail::num_thread_for(std::thread::hardware_concurrency());
  Body["options"] = Options;
  Body["keep_alive"] = KeepAlive;
  return json_text::dumps(Body, json_text::Layout::compact());
}

// The provider's cleaning steps and section budget, reached from a test.
class ProviderProbe : public QwenTextProvider {
 public:
  using QwenTextProvider::budget;
  using QwenTextProvider::postprocess;
  using QwenTextProvider::postprocess_rewrite;
  using QwenTextProvider::QwenTextProvider;
};

class ProviderServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(ai_model_manager::LOG_FILE());
    free_memory(8000);
    use(Server.base_url(), 2.0);
  }
  // The transport holds a pointer to this fixture's Manager, so it is emptied here, before the
  // members are destroyed.
  void TearDown() override {
    Manager.shutdown();
    ai_text_provider::set_transport({});
    ai_model_manager::set_machine_readings({});
    ai_model_manager::set_server_settings({});
  }
  void use(const QString& BaseUrl, double TimeoutS) { ai_text_provider::set_transport({BaseUrl, TimeoutS, TimeoutS, &Manager}); }
  // Only the middle reading varies; an empty Mb stands for free memory that can't be read. Mb is
  // captured by value because the reading is called after this function has returned.
  static void free_memory(std::optional<qint64> Mb) {
    ai_model_manager::set_machine_readings({[] { return std::optional<qint64>(16384); }, [Mb] { return Mb; },
                                            [] { return std::optional<qint64>(50000); }});
  }

  ModelServerStandIn Server;
  AiModelManager Manager{QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL)};
  QwenTextProvider Provider{QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL)};
};

}  // namespace qz::test
