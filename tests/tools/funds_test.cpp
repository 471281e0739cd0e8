/*
 * Runs the funds tool inside the test process against a temporary database, and checks its exit
 * code, its output and the grant calls it stored. Listing is tested on the funds the tool already
 * knows and on a page served by a local HTTPS server. Adding is tested by reading the stored calls
 * back through the repository. The database path and the trusted certificates are settings of the
 * whole process, so the tests set them before a run and put them back afterwards.
 */
#include "funds/funds.h"

#include "repositories/db_location.h"
#include "repositories/grant_call_repository.h"
#include "core/secure_http.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/tls_fixture.h"
#include "utils/json_text.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using json_text::Json;

class FundsToolTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    Db = path(QStringLiteral("proposals.db"));
    // The tool asks this lookup for its database and so writes to the temporary one. The lookup
    // holds a pointer to the fixture, so TearDown has to take it away before the fixture is gone.
    db_location::set_preferences_db_path_lookup([this] { return Db; });
  }
  void TearDown() override { db_location::set_preferences_db_path_lookup({}); }

  int run(const QStringList& Arguments) {
    OutText.clear();
    ErrText.clear();
    QTextStream Out(&OutText), Err(&ErrText);
    return funds_tool::run(Arguments, Out, Err);
  }

  QString Db, OutText, ErrText;
};

TEST_F(FundsToolTest, ListsTheOpenFundsOfACountryAsRecords) {
  // Which funds are open depends on the day, so the test fixes it. A later day could close one of
  // the two and change the count.
  ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("--country"), QStringLiteral("GB"), QStringLiteral("--today"),
                 QStringLiteral("2026-12-07"), QStringLiteral("--sort"), QStringLiteral("deadline")}),
            0)
      << ErrText.toStdString();
  const std::optional<Json> Records = json_text::loads(OutText.toUtf8());
  ASSERT_TRUE(Records && Records->is_array());
  ASSERT_EQ(Records->size(), 2u);  // the residency (worldwide) and the England awards; D-Prize has closed
  EXPECT_EQ((*Records)[0]["deadline"], "2026-12-14");
  EXPECT_EQ((*Records)[1]["fund_id"], "awards-for-all-england");
  EXPECT_EQ((*Records)[0].size(), 20u);
}

TEST_F(FundsToolTest, AddsADraftOnceAndReusesIt) {
  const QStringList Add{QStringLiteral("add"), QStringLiteral("awards-for-all-england")};
  ASSERT_EQ(run(Add), 0) << ErrText.toStdString();
  EXPECT_TRUE(OutText.startsWith(u"awards-for-all-england 1 created")) << OutText.toStdString();
  // The same command again reports the same number with "existing" in place of "created", and the
  // repository then holds one call, not two.
  ASSERT_EQ(run(Add), 0);
  EXPECT_TRUE(OutText.startsWith(u"awards-for-all-england 1 existing")) << OutText.toStdString();
  const std::vector<GrantCall> Calls = GrantCallRepository(Db).list_by_organization();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Title, QStringLiteral("National Lottery Awards for All England"));
  EXPECT_TRUE(Calls[0].Description.contains(u"\n\nSource: https://"));
}

TEST_F(FundsToolTest, ListsAListingAndDraftsACallFromItsReadPage) {
  // Both folders must exist before use: one receives the certificate files, the other stays empty.
  QDir().mkpath(path(QStringLiteral("ca")));
  QDir().mkpath(path(QStringLiteral("empty")));
  const test::TestCa Ca = test::make_test_ca(path(QStringLiteral("ca")).toStdString());
  test::ScopedEnv Env;
  // The star turns proxies off for every host, so a proxy set on the machine can't catch the
  // requests to the local server. Both spellings are set because programs differ in which one they
  // read.
  Env.set("no_proxy", "*");
  Env.set("NO_PROXY", "*");
  // OpenSSL takes its trusted authorities from these two variables. The file holds the test's own
  // authority and the folder is empty, so the server's certificate is accepted through that
  // authority.
  Env.set("SSL_CERT_FILE", Ca.CaCertFile);
  Env.set("SSL_CERT_DIR", path(QStringLiteral("empty")).toStdString());
  // Comes after the variables are set, so that trust is decided with them and not with what an
  // earlier test left.
  secure_http::reset_trust_decision();
  test::StandInServer Server(Ca.ServerCertFile, Ca.ServerKeyFile);
  test::StandInReply Listing;
  Listing.ContentType = "text/html";
  // The link has no host, so the tool must complete it from the listing's own address before it
  // can read the call.
  Listing.Body = "<main><a href=\"/calls/one\">Community grant call</a> Deadline 1 May 2027</main>";
  Server.route("GET", "/listing", Listing);
  test::StandInReply Call;
  Call.ContentType = "text/html";
  Call.Body =
      "<main><h1>Community grant call</h1><p>Grants of $5,000 for village projects.</p><p>Eligibility: registered NGOs in "
      "England.</p><p>Deadline: 1 May 2027.</p></main>";
  Server.route("GET", "/calls/one", Call);
  // A source is four parts with bars between them. The server's address is known only once it
  // runs, so it is filled in here.
  const QString Source = QStringLiteral("Portal|page|%1/listing|GB").arg(QString::fromStdString(Server.base_url()));

  ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("--country"), QStringLiteral("GB"), QStringLiteral("--today"),
                 QStringLiteral("2026-12-07"), QStringLiteral("--source"), Source}),
            0)
      << ErrText.toStdString();
  const std::optional<Json> Records = json_text::loads(OutText.toUtf8());
  // The two funds open in GB on this day, as in the first test, and the one from the listing.
  ASSERT_TRUE(Records && Records->size() == 3u) << OutText.toStdString();
  QString Id;
  // The tool makes up the id of a listed fund, so the test finds it by the source's name, the
  // first part of Source.
  for (const Json& R : *Records)
    if (R["source_name"] == "Portal") Id = QString::fromStdString(R["fund_id"].get<std::string>());
  ASSERT_FALSE(Id.isEmpty());

  // The source is given again because the fund is known only from that listing. The amount and the
  // eligibility checked below stand only on the call's own page, so they show that it was read.
  ASSERT_EQ(run({QStringLiteral("add"), Id, QStringLiteral("--today"), QStringLiteral("2026-12-07"), QStringLiteral("--source"),
                 Source, QStringLiteral("--read-page")}),
            0)
      << ErrText.toStdString();
  EXPECT_EQ(OutText, Id + QStringLiteral(" 1 created\n"));
  const std::vector<GrantCall> Calls = GrantCallRepository(Db).list_by_organization();
  ASSERT_EQ(Calls.size(), 1u);
  // The amount is kept as the sentence it stood in, not as a number.
  EXPECT_EQ(Calls[0].MaxFunding, QStringLiteral("Grants of $5,000 for village projects."));
  EXPECT_EQ(Calls[0].Deadline, QDate(2027, 5, 1));
  EXPECT_EQ(Calls[0].KeyPoints, QStringLiteral("Eligibility: registered NGOs in England."));
  // Trust decided with this test's authority must not carry over into later tests.
  secure_http::reset_trust_decision();
}

TEST_F(FundsToolTest, WrongUseIsExplained) {
  EXPECT_EQ(run({}), 2);
  EXPECT_TRUE(ErrText.contains(u"usage:"));
  EXPECT_EQ(run({QStringLiteral("add"), QStringLiteral("no-such-fund")}), 2);
  EXPECT_TRUE(ErrText.contains(u"no-such-fund"));
  // Days are taken as year-month-day, as in the other runs; this form is refused.
  EXPECT_EQ(run({QStringLiteral("list"), QStringLiteral("--today"), QStringLiteral("7/12/2026")}), 2);
  // A name alone lacks the other three parts of a source.
  EXPECT_EQ(run({QStringLiteral("list"), QStringLiteral("--source"), QStringLiteral("only-a-name")}), 2);
}

}  // namespace
}  // namespace qz
