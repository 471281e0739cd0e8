#include "core/ai_model_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/scoped_env.h"

namespace qz {
namespace {

TEST(AiModelStateTest, NineStatesAndTheReadinessCheckWithAndWithoutTheServerProgram) {
  ASSERT_EQ(ai_model_manager::ALL_STATES().size(), 9u);
  EXPECT_EQ(ai_model_manager::state_value(AiModelState::READY), QStringLiteral("ready"));
  EXPECT_EQ(ai_model_manager::state_value(AiModelState::OLLAMA_NOT_INSTALLED), QStringLiteral("ollama_not_installed"));

  QTemporaryDir Bin;
  test::ScopedEnv Env;
  Env.set("PATH", Bin.path().toStdString());
  AiModelManager* Manager = AiModelManager::instance();
  QStringList Seen;
  QObject::connect(Manager, &AiModelManager::StateChanged, Manager, [&Seen](const QString& S) { Seen << S; });
  Manager->ensure_ready();
  EXPECT_EQ(Manager->state(), AiModelState::OLLAMA_NOT_INSTALLED);

  QFile Program(QDir(Bin.path()).filePath(QStringLiteral("ollama")));
  ASSERT_TRUE(Program.open(QIODevice::WriteOnly));
  Program.write("#!/bin/sh\n");
  Program.close();
  Program.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
  Manager->ensure_ready();
  EXPECT_EQ(Manager->state(), AiModelState::UNAVAILABLE);
  Manager->ensure_ready();
  EXPECT_EQ(Seen, QStringList({"ollama_not_installed", "unavailable"})) << "announced on change only";
}

}  // namespace
}  // namespace qz
