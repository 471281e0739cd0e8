#include "core/ollama_server_process.h"

#include "support/model_server_stand_in.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

namespace qz {
namespace {

using namespace ollama_server_process;

// Signal 0 delivers nothing and only checks that the pid can be signalled. An ended process that
// its parent has not reaped yet still counts as alive.
bool is_alive(qint64 Pid) { return ::kill(static_cast<pid_t>(Pid), 0) == 0; }

bool wait_until_gone(qint64 Pid) {
  return test::poll_until([Pid] { return !is_alive(Pid); });
}

// The program name the system lists for Pid ("" once it is gone), as `ps -o comm=` shows it.
QString command_name(qint64 Pid) {
  // The kernel keeps at most 15 characters of the name, so a longer one would never compare equal.
  // For a script started through its `#!` line, this is the script's file name, not `sh`.
  QFile File(QStringLiteral("/proc/%1/comm").arg(Pid));
  if (!File.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(File.readAll()).trimmed();
}

bool wait_for_command_name(qint64 Pid, const QString& Name) {
  return test::poll_until([&] { return command_name(Pid) == Name; });
}

// A process that is not this program's child, as a server left by a crashed run is.
qint64 start_detached(const QString& Program, const QStringList& Arguments) {
  qint64 Pid = 0;
  // 0 stands for a failed start, so callers check that the pid is above 0 before they signal it:
  // kill() with pid 0 would hit the test's own process group.
  if (!QProcess::startDetached(Program, Arguments, QString(), &Pid)) return 0;
  return Pid;
}

class OllamaServerProcessTest : public test::TempDirTest {
 protected:
  // Objects made here share PidFile and Logged, so a new one meets the file an earlier one left,
  // as after a restart. The callback holds this fixture, which must outlive the object.
  OllamaServerProcess make() {
    return OllamaServerProcess(PidFile, [this](const QString& Code) { Logged << Code; });
  }
  OllamaServerProcess::Environment env() const {
    OllamaServerProcess::Environment Env;
    // Read at call time, so a test sets its switches before calling env(). A variable that is
    // unset is left out, not passed as empty.
    for (const char* Name : {"PATH", "OLLAMA_HOST", "QZ_STAND_IN_STATE_DIR", "QZ_STAND_IN_FORK", "QZ_STAND_IN_IGNORE_TERM"}) {
      if (const char* Value = std::getenv(Name)) Env[QString::fromLatin1(Name)] = QString::fromUtf8(Value);
    }
    Env[QStringLiteral("OLLAMA_MODELS")] = path(QStringLiteral("models"));
    return Env;
  }
  void wait_for_serve_record() const {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(test::poll_until([this] { return !StandIn.served(QStringLiteral("PID")).isEmpty(); }))
        << "the stand-in server never recorded its start";
  }

  test::OllamaStandIn StandIn;
  QString PidFile = path(QStringLiteral("ai_model/server.pid"));
  QStringList Logged;
};

TEST(ServerCommandTest, ArgumentVectorsOfEachSystem) {
  // The flag picks the system, so both forms are checked on whichever one runs the test.
  EXPECT_EQ(process_list_command(4242, false), QStringList({"ps", "-p", "4242", "-o", "comm="}));
  EXPECT_EQ(process_list_command(4242, true), QStringList({"tasklist", "/FI", "PID eq 4242", "/NH", "/FO", "CSV"}));
  EXPECT_EQ(windows_stop_command(7, false), QStringList({"taskkill", "/PID", "7", "/T"}));
  EXPECT_EQ(windows_stop_command(7, true), QStringList({"taskkill", "/PID", "7", "/T", "/F"}));
}

TEST_F(OllamaServerProcessTest, PidFileContentsThatAreNoPid) {
  const std::pair<QByteArray, std::optional<qint64>> Cases[] = {
      {"", std::nullopt}, {"0", std::nullopt}, {"-5", std::nullopt}, {"abc", std::nullopt}, {" 123\n", 123}};
  for (const auto& [Contents, Pid] : Cases) {
    write_file(QStringLiteral("ai_model/server.pid"), Contents);
    EXPECT_EQ(read_pid_file(PidFile), Pid) << Contents.toStdString();
    // " 123\n" is only parsed, never adopted, since pid 123 may be a real process on the machine.
    if (!Pid) {
      OllamaServerProcess Server = make();
      EXPECT_FALSE(Server.adopt_orphan());
      EXPECT_FALSE(QFile::exists(PidFile)) << Contents.toStdString();
    }
  }
  QFile::remove(PidFile);
  OllamaServerProcess Server = make();
  EXPECT_FALSE(Server.adopt_orphan());
  Server.stop();
  EXPECT_TRUE(Logged.isEmpty());
}

TEST_F(OllamaServerProcessTest, ForeignAndOwnPidsAreNeverAdopted) {
  const qint64 Sleeper = start_detached(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_GT(Sleeper, 0);
  for (const qint64 Pid : {Sleeper, QCoreApplication::applicationPid()}) {
    write_file(QStringLiteral("ai_model/server.pid"), QByteArray::number(Pid));
    OllamaServerProcess Server = make();
    EXPECT_FALSE(Server.adopt_orphan());
    EXPECT_FALSE(QFile::exists(PidFile));
    // A refused adoption must leave nothing to stop. In the second round the pid is the test
    // program's own, so a signal here would end the test run.
    Server.stop();
  }
  EXPECT_TRUE(is_alive(Sleeper));
  ::kill(static_cast<pid_t>(Sleeper), SIGKILL);
  EXPECT_TRUE(Logged.isEmpty());
}

TEST_F(OllamaServerProcessTest, SpawnRecordsThePidAndStopEndsTheGroup) {
  StandIn.env().set("QZ_STAND_IN_FORK", "1");
  OllamaServerProcess Server = make();
  Server.stop();  // nothing owned yet: no-op
  ASSERT_TRUE(Server.spawn(env()));
  wait_for_serve_record();
  const qint64 Pid = *Server.owned_pid();
  EXPECT_EQ(read_pid_file(PidFile), Pid);
  EXPECT_EQ(StandIn.served(QStringLiteral("PID")), QString::number(Pid));
  EXPECT_EQ(StandIn.served(QStringLiteral("OLLAMA_MODELS")), path(QStringLiteral("models")));
  const qint64 Runner = StandIn.record(QStringLiteral("runner.pid")).toLongLong();
  ASSERT_GT(Runner, 0);
  // With the server's pid as group id, a signal to the group reaches its runner but not the test
  // program.
  EXPECT_EQ(::getpgid(static_cast<pid_t>(Pid)), Pid) << "leads its own group";

  // A second start stops the first server before it launches another.
  ASSERT_TRUE(Server.spawn(env()));
  EXPECT_NE(*Server.owned_pid(), Pid);
  // The runner is not a child of this program, so its end is polled for. The server is checked at
  // once, which requires spawn() to return only after the old server has ended and been reaped.
  EXPECT_TRUE(wait_until_gone(Runner));
  EXPECT_FALSE(is_alive(Pid));
  Server.stop();
  EXPECT_FALSE(Server.IsOwned());
  EXPECT_FALSE(QFile::exists(PidFile));
  Server.stop();
  EXPECT_TRUE(Logged.isEmpty()) << Logged.join(' ').toStdString();
}

TEST_F(OllamaServerProcessTest, ServerIgnoringTheTermSignalIsForced) {
  StandIn.env().set("QZ_STAND_IN_FORK", "1");
  StandIn.env().set("QZ_STAND_IN_IGNORE_TERM", "1");
  OllamaServerProcess Server = make();
  ASSERT_TRUE(Server.spawn(env()));
  wait_for_serve_record();
  const qint64 Runner = StandIn.record(QStringLiteral("runner.pid")).toLongLong();
  Server.stop();
  // Exactly one code is expected, and the runner must be gone although TERM was ignored.
  EXPECT_EQ(Logged, QStringList({"server_stop_forced"}));
  EXPECT_TRUE(wait_until_gone(Runner));
  EXPECT_FALSE(QFile::exists(PidFile));
}

TEST_F(OllamaServerProcessTest, SpawnFailures) {
  StandIn.uninstall();
  OllamaServerProcess Server = make();
  // This PATH replaces the one from env(). The case needs both folders to be without a server
  // program.
  EXPECT_FALSE(Server.spawn({{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}}));
  EXPECT_EQ(Logged, QStringList({"spawn_failed:not_found"}));
  EXPECT_FALSE(QFile::exists(PidFile));
  EXPECT_FALSE(Server.IsOwned());
}

TEST_F(OllamaServerProcessTest, UnwritablePidFileStillStarts) {
  // A regular file in the place of the parent folder makes the write fail even for root, which
  // file permissions would not.
  write_file(QStringLiteral("blocker"), "a file, not a folder");
  OllamaServerProcess Server(path(QStringLiteral("blocker/server.pid")), [this](const QString& Code) { Logged << Code; });
  ASSERT_TRUE(Server.spawn(env()));
  ASSERT_EQ(Logged.size(), 1);
  EXPECT_TRUE(Logged.front().startsWith(QStringLiteral("pid_file_write_failed:")));
  Server.stop();
}

TEST_F(OllamaServerProcessTest, AdoptedServerIsStoppedAndAReusedPidIsNot) {
  const qint64 Orphan = start_detached(QStringLiteral("ollama"), {QStringLiteral("serve")});
  ASSERT_GT(Orphan, 0);
  write_file(QStringLiteral("ai_model/server.pid"), QByteArray::number(Orphan));
  {
    OllamaServerProcess Server = make();
    ASSERT_TRUE(Server.adopt_orphan());
    EXPECT_EQ(Logged, QStringList({"orphan_server_adopted"}));
    EXPECT_TRUE(QFile::exists(PidFile));
    EXPECT_TRUE(Server.adopt_orphan());  // owned already: only asks whether it lives
    Server.stop();
    EXPECT_TRUE(wait_until_gone(Orphan));
    EXPECT_FALSE(QFile::exists(PidFile));
  }

  // A process that verified when adopted but is another program by the time of the stop (its
  // pid reused): dropped without a signal. The shim becomes another program only once told to.
  const QString Go = path(QStringLiteral("go"));
  const QString Shim = write_file(QStringLiteral("bin/ollama_shim"),
                                  "#!/bin/sh\nwhile [ ! -e '" + Go.toUtf8() + "' ]; do sleep 0.02; done\nexec sleep 30\n");
  // This replaces the whole permission set: execute is needed to start the script, read for the
  // shell to load it.
  QFile::setPermissions(Shim, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
  // The script's final `exec` swaps the program but keeps the pid, which gives the effect of a
  // reused pid without waiting for a real one.
  const qint64 Shifting = start_detached(Shim, {});
  ASSERT_GT(Shifting, 0);
  // Ended however the test ends, since the shim would wait for its signal for ever.
  const struct KillAtEnd {
    qint64 Pid;
    ~KillAtEnd() { ::kill(static_cast<pid_t>(Pid), SIGKILL); }
  } Reaper{Shifting};
  ASSERT_TRUE(wait_for_command_name(Shifting, QStringLiteral("ollama_shim"))) << command_name(Shifting).toStdString();
  write_file(QStringLiteral("ai_model/server.pid"), QByteArray::number(Shifting));
  // Drops the code from the first adoption, so the last check sees the second one alone.
  Logged.clear();
  OllamaServerProcess Server = make();
  ASSERT_TRUE(Server.adopt_orphan());
  write_file(QStringLiteral("go"), "");
  // Without this wait, stop() could still find the shim under its old name and treat it as the
  // adopted server.
  ASSERT_TRUE(wait_for_command_name(Shifting, QStringLiteral("sleep"))) << command_name(Shifting).toStdString();
  Server.stop();
  EXPECT_TRUE(is_alive(Shifting));
  EXPECT_FALSE(Server.IsOwned());
  EXPECT_FALSE(QFile::exists(PidFile));
  EXPECT_EQ(Logged, QStringList({"orphan_server_adopted"}));
}

}  // namespace
}  // namespace qz
