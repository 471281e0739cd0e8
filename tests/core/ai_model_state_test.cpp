#include "core/ai_model_manager.h"
#include "core/qt_connect.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "support/http_stand_in.h"
#include "support/scoped_env.h"

namespace qz {
namespace {

TEST(AiModelStateTest, NineStatesAndTheReadinessCheckWithAndWithoutTheServerProgram) {
  ASSERT_EQ(ai_model_manager::ALL_STATES().size(), 9u);
  EXPECT_EQ(ai_model_manager::state_value(AiModelState::READY), QStringLiteral("ready"));
  EXPECT_EQ(ai_model_manager::state_value(AiModelState::OLLAMA_NOT_INSTALLED), QStringLiteral("ollama_not_installed"));

  QTemporaryDir Bin;
  test::ScopedEnv Env;
  Env.set("PATH", Bin.path().toStdString() + ":/usr/bin:/bin");
  // The server settings are the whole process's: the tests after this one read the defaults,
  // however it ends.
  struct DefaultServerSettingsAfter {
    ~DefaultServerSettingsAfter() { ai_model_manager::set_server_settings({}); }
  } const Restored;
  ai_model_manager::set_server_settings({QStringLiteral("http://127.0.0.1:") + QString::number(test::refused_port()),
                                         0.3, 0.05, 1});
  // A manager of its own: the shared one lives for the whole process and an earlier test may have
  // shut it down already.
  auto Owned = std::make_unique<AiModelManager>();
  AiModelManager* Manager = Owned.get();
  QStringList Seen;
  qz::connect(Manager, &AiModelManager::StateChanged, Manager, [&Seen](const QString& S) { Seen << S; });
  Manager->ensure_ready();
  EXPECT_EQ(Manager->state(), AiModelState::OLLAMA_NOT_INSTALLED);

  // A program that exits at once: the start is launched but nothing ever answers.
  QFile Program(QDir(Bin.path()).filePath(QStringLiteral("ollama")));
  ASSERT_TRUE(Program.open(QIODevice::WriteOnly));
  Program.write("#!/bin/sh\n");
  Program.close();
  Program.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
  EXPECT_EQ(Manager->ensure_ready(), AiModelState::UNAVAILABLE);
  EXPECT_EQ(Manager->ensure_ready(), AiModelState::UNAVAILABLE);
  EXPECT_EQ(Seen, QStringList({"ollama_not_installed", "unavailable", "unavailable"})) << "announced at every check";
  EXPECT_EQ(Manager->diagnosis().Code, QStringLiteral("server_unreachable"));
  Manager->shutdown();
}

}  // namespace
}  // namespace qz
