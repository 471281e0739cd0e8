/*
 * Checks how settings reach the program from two places: environment variables under a current and
 * a former prefix, and a .env.dev file under the program root. The fixture points that root at a
 * temporary folder, so a test writes its own file there and then calls the loader, which returns
 * an ordered map. An empty map means no development run, while a file that is there but cannot be
 * read or decoded throws.
 */
#include "core/dev_env.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::dev_env {
namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// Keeps the map's own order, so comparing with an expected list also checks where an entry stands.
Entries entries(const DotEnvValues& Values) { return Entries(Values.begin(), Values.end()); }

// The brackets make an empty key or a stray space visible in a failure message: an empty key
// prints as []=[empty key].
std::string show(const Entries& E) {
  std::string Out;
  for (const auto& [K, V] : E) Out += "[" + K.toStdString() + "]=[" + V.toStdString() + "] ";
  return Out;
}

// An empty variable counts as unset and gives way to the former prefix, but one that holds spaces
// counts as set and comes back untrimmed.
TEST(EnvWithLegacy, CurrentPrefixThenFormerThenDefault) {
  struct Case {
    std::optional<std::string> Current, Legacy;
    QString Default, Expected;
  };
  const Case Cases[] = {
      {"now", "before", {}, QStringLiteral("now")},
      {"", "before", {}, QStringLiteral("before")},
      {std::nullopt, "before", {}, QStringLiteral("before")},
      {"", "", QStringLiteral("fallback"), QStringLiteral("fallback")},
      {std::nullopt, std::nullopt, {}, QString()},
      {" spaced ", "before", {}, QStringLiteral(" spaced ")},
  };
  for (const Case& C : Cases) {
    test::ScopedEnv Env;
    Env.set("QUILLORA_QZ_TEST_SETTING", C.Current);
    Env.set("TARNWELL_QZ_TEST_SETTING", C.Legacy);
    EXPECT_EQ(env_with_legacy(QStringLiteral("QZ_TEST_SETTING"), C.Default), C.Expected)
        << C.Current.value_or("<unset>") << " / " << C.Legacy.value_or("<unset>");
  }
}

class DevEnvTest : public test::TempDirTest {
 protected:
  // The root is set through a free function and would outlive the fixture, so TearDown withdraws
  // it with nullopt.
  void SetUp() override { set_program_root(path()); }
  void TearDown() override { set_program_root(std::nullopt); }
  QString write_dev_file(const QByteArray& Text) const { return write_file(QStringLiteral(".env.dev"), Text); }
};

// The first = splits a line, so a value may contain more of them. A repeated key keeps its first
// place and takes its last value: A=1, B=2, A=3 gives A=3, B=2. Quotes, "export" and a trailing #
// stay in the text, and a byte-order mark becomes part of the first key.
TEST_F(DevEnvTest, ParsesLinesLiterally) {
  struct Case {
    QByteArray Text;
    Entries Expected;
  };
  const Case Cases[] = {
      {"A=1\r\nB = two words \rC=3\n\n", {{"A", "1"}, {"B", "two words"}, {"C", "3"}}},
      {"A=1\nB=2\nA=3\n", {{"A", "3"}, {"B", "2"}}},
      {"URL=http://x/?a=b\n=empty key\n  # NOTE=skipped\nno equals sign\n",
       {{"URL", "http://x/?a=b"}, {"", "empty key"}}},
      {"Q=\"1\"\nexport E=1\nC=1 # not a comment\nB=a\\nb\n",
       {{"Q", "\"1\""}, {"export E", "1"}, {"C", "1 # not a comment"}, {"B", "a\\nb"}}},
      {"\xEF\xBB\xBFK=v\n", {{QStringLiteral("\uFEFFK"), "v"}}},
      {"\x1FK=v\xC2\x85\n", {{"K", "v"}}},
  };
  for (const Case& C : Cases) {
    const Entries Got = entries(parse_dotenv(write_dev_file(C.Text)));
    EXPECT_EQ(Got, C.Expected) << C.Text.toStdString() << " -> " << show(Got);
  }
}

// Former-prefix entries gain a current-prefix copy at the end unless that name is already present,
// and the flag is judged after that. So QUILLORA_DEV=0 beside TARNWELL_DEV=1 means no development
// run, in either order.
TEST_F(DevEnvTest, DevelopmentRunOnlyWhenTheFlagIsExactlyOne) {
  struct Case {
    QByteArray Text;
    Entries Expected;  // empty: no development run
  };
  const Case Cases[] = {
      {"QUILLORA_DEV=1\nQUILLORA_SMTP=on\n", {{"QUILLORA_DEV", "1"}, {"QUILLORA_SMTP", "on"}}},
      {" QUILLORA_DEV =  1 \n", {{"QUILLORA_DEV", "1"}}},
      {"TARNWELL_DEV=1\nTARNWELL_SMTP=on\n",
       {{"TARNWELL_DEV", "1"}, {"TARNWELL_SMTP", "on"}, {"QUILLORA_DEV", "1"}, {"QUILLORA_SMTP", "on"}}},
      // A current-prefix entry is never overwritten by its former-prefix twin, wherever it stands.
      {"TARNWELL_DEV=1\nQUILLORA_KEY=new\nTARNWELL_KEY=old\n",
       {{"TARNWELL_DEV", "1"}, {"QUILLORA_KEY", "new"}, {"TARNWELL_KEY", "old"}, {"QUILLORA_DEV", "1"}}},
      {"QUILLORA_DEV=0\nTARNWELL_DEV=1\n", {}},
      {"TARNWELL_DEV=1\nQUILLORA_DEV=0\n", {}},
      {"QUILLORA_DEV=\"1\"\n", {}},
      {"QUILLORA_DEV=1 # dev\n", {}},
      {"export QUILLORA_DEV=1\n", {}},
      {"QUILLORA_DEV=true\n", {}},
      {"", {}},
  };
  for (const Case& C : Cases) {
    // The file changes under the same root for each row, so a loader that remembered its first
    // result would fail here.
    write_dev_file(C.Text);
    const Entries Got = entries(load_dev_env());
    EXPECT_EQ(Got, C.Expected) << C.Text.toStdString() << " -> " << show(Got);
  }
}

TEST_F(DevEnvTest, MissingFileIsNoDevelopmentRun) {
  EXPECT_TRUE(load_dev_env().empty());
  set_program_root(path(QStringLiteral("no such folder")));
  EXPECT_TRUE(load_dev_env().empty());
}

// The current-prefix copy exists in the returned map alone: env_with_legacy reads the process
// environment and still finds nothing.
TEST_F(DevEnvTest, ValuesNeverReachTheEnvironment) {
  test::ScopedEnv Env;
  Env.set("QUILLORA_QZ_TEST_URL", std::nullopt);
  Env.set("TARNWELL_QZ_TEST_URL", std::nullopt);
  write_dev_file("QUILLORA_DEV=1\nTARNWELL_QZ_TEST_URL=http://localhost:1\n");
  EXPECT_EQ(load_dev_env().at(QStringLiteral("QUILLORA_QZ_TEST_URL")), QStringLiteral("http://localhost:1"));
  EXPECT_EQ(env_with_legacy(QStringLiteral("QZ_TEST_URL")), QString());
}

TEST_F(DevEnvTest, UnreadableOrUndecodableFileRaises) {
  // The flag line is valid, yet one undecodable value refuses the whole file.
  write_dev_file("QUILLORA_DEV=1\nK=\xFF\xFE\n");
  EXPECT_THROW(load_dev_env(), DotEnvDecodeError);
  write_dev_file("QUILLORA_DEV=1\nK=\xED\xA0\x80\n");  // an encoded surrogate is not UTF-8
  EXPECT_THROW(load_dev_env(), DotEnvDecodeError);

  // The file has to go first, or mkdir could not take its name.
  QFile::remove(path(QStringLiteral(".env.dev")));
  QDir(path()).mkdir(QStringLiteral(".env.dev"));
  try {
    load_dev_env();
    ADD_FAILURE() << "a folder at the file's place must raise";
  } catch (const OsError& E) {
    EXPECT_EQ(E.error_number(), EISDIR) << E.message().toStdString();
    // Worded as every other refusal of the system: what, where, why and what to do.
    EXPECT_EQ(E.message(), os_read_failure_message(QStringLiteral("Could not read the settings file"),
                                                   path(QStringLiteral(".env.dev")), EISDIR));
    EXPECT_TRUE(E.message().endsWith(QStringLiteral("That is a folder: choose a file."))) << E.message().toStdString();
    EXPECT_FALSE(E.message().contains(QStringLiteral("Errno"))) << E.message().toStdString();
  }

  if (::geteuid() != 0) {  // root reads anything
    QDir(path()).rmdir(QStringLiteral(".env.dev"));
    const QString File = write_dev_file("QUILLORA_DEV=1\n");
    ::chmod(QFile::encodeName(File).constData(), 0);
    EXPECT_THROW(load_dev_env(), OsError);
  }
}

}  // namespace
}  // namespace qz::dev_env
