/*
 * Checks the rules beneath the manager one at a time: reading memory and disk, choosing a model,
 * hiding vendor names, writing the log and wording the diagnoses. Most tests feed a function a
 * table of inputs with boundary values and compare exact results. Readings, check hosts and the
 * trust store reader are replaced through setters whose effect outlasts a test, so tests restore
 * them. Others change files in the data folder and remove whatever would block a later test. The
 * connectivity tests work out a diagnosis from a given failure reason and from how a local public
 * site behaves.
 */
#include "core/ai_model_manager.h"

#include "core/app_paths.h"
#include "core/secure_http.h"
#include "support/http_stand_in.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/tls_fixture.h"
#include "utils/regex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace qz {
namespace {

using namespace ai_model_manager;
using Mb = std::optional<qint64>;

QString qs(const char* S) { return QString::fromUtf8(S); }

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray read_all(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

TEST(MemoryPolicyTest, ProfileAndSlotsFollowTheThresholds) {
  struct Case {
    Mb Total;
    Mb Available;
    int NumCtx;
    int Slots;
  };
  // Free memory sets the context size: up to 3500 MB gives 1024, from 3501 on 2048. Total memory
  // sets the slots: 3 from 12288 MB, 2 from 8192, otherwise 1, but known free memory of 3500 MB or
  // less forces 1. Unknown free memory takes the small context and yet leaves the slots to the
  // total, hence 1024 with 3 slots; an unknown total gives 1.
  const Case Cases[] = {
      {16384, 3500, 1024, 1},         {16384, 3501, 2048, 3},         {12288, 4000, 2048, 3},
      {12287, 4000, 2048, 2},         {8192, 4000, 2048, 2},          {8191, 4000, 2048, 1},
      {std::nullopt, 8000, 2048, 1},  {16384, std::nullopt, 1024, 3}, {std::nullopt, std::nullopt, 1024, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Total.value_or(-1) << " / " << C.Available.value_or(-1));
    const RamProfile Profile = ram_profile_for(C.Available);
    EXPECT_EQ(Profile.NumCtx, C.NumCtx);
    // The small context and the immediate unload go together: a profile has both or neither.
    EXPECT_EQ(Profile.UnloadImmediatelyAfterBatch, C.NumCtx == 1024);
    EXPECT_EQ(parallel_slots(C.Total, C.Available), C.Slots);
  }
}

TEST(MemoryReadingTest, ParsersOfEachSource) {
  // The figures are in kB and are divided by 1024 with the rest dropped: 16318412 / 1024 is
  // 15935.9, so 15935. This text has no MemAvailable line, and the result is then nothing; MemFree
  // is not used in its place.
  const QString OldKernel = qs("MemTotal:       16318412 kB\nMemFree:         1000000 kB\n");
  EXPECT_EQ(meminfo_mb(OldKernel, qs("MemTotal:")), Mb(15935));
  EXPECT_EQ(meminfo_mb(OldKernel, qs("MemAvailable:")), std::nullopt);
  EXPECT_EQ(meminfo_mb(qs("MemAvailable: 2048 kB\n"), qs("MemAvailable:")), Mb(2));
  // A label without a readable number counts as missing, not as 0.
  EXPECT_EQ(meminfo_mb(qs("MemTotal: lots kB\n"), qs("MemTotal:")), std::nullopt);

  // 4096-byte pages unless the header says otherwise; a later line of the same name wins.
  EXPECT_EQ(vm_stat_available_mb(qs("Pages free:  256.\nPages inactive: 100.\nPages inactive: 256.\n")), Mb(2));
  // Free and inactive pages are added and multiplied by the page size from the header: (64 + 64) *
  // 16384 bytes is 2 MB. With the usual 4096 bytes the same pages would make half a megabyte.
  EXPECT_EQ(vm_stat_available_mb(qs("Mach Virtual Memory Statistics: (page size of 16384 bytes)\n"
                                    "Pages free:                               64.\n"
                                    "Pages inactive:                           64.\n")),
            Mb(2));
  // With neither a free nor an inactive line the result is 0, not nothing. The other two parsers
  // report a missing line as unknown.
  EXPECT_EQ(vm_stat_available_mb(qs("Mach Virtual Memory Statistics:\nPages active: 5.\n")), Mb(0));

  // The value is in kB: 4194304 / 1024 = 4096 MB. Blank lines and carriage returns around it do no
  // harm.
  EXPECT_EQ(wmic_free_mb(qs("\r\n\r\nFreePhysicalMemory=4194304\r\n\r\n")), Mb(4096));
  EXPECT_EQ(wmic_free_mb(qs("Node,Other=1\r\n")), std::nullopt);
}

TEST(MemoryReadingTest, ThisMachineAndReplacedReadings) {
  // The machine's own figures are known on Linux; a replaced reading wins until restored.
  ASSERT_TRUE(total_ram_mb().has_value());
  EXPECT_GT(*total_ram_mb(), 0);
  EXPECT_TRUE(available_ram_mb().has_value());
  // The three functions are total memory, free memory and free disk, in that order. With 1500 MB
  // of disk the default need is just met, as the limit is inclusive, while 1501 is one too many.
  set_machine_readings({[] { return Mb(4096); }, [] { return Mb(); }, [] { return Mb(1500); }});
  EXPECT_EQ(total_ram_mb(), Mb(4096));
  EXPECT_EQ(available_ram_mb(), std::nullopt);
  EXPECT_TRUE(has_sufficient_disk());
  EXPECT_FALSE(has_sufficient_disk(1501));
  // An empty function leaves that reading to the machine itself; only the disk is replaced here,
  // by one that gives no figure.
  set_machine_readings({{}, {}, [] { return Mb(); }});
  EXPECT_FALSE(has_sufficient_disk(0));  // space that cannot be read counts as insufficient
  // The replaced readings would otherwise stay in force for the tests that run after this one in
  // the same process.
  set_machine_readings({});
}

TEST(DiskReadingTest, CreatesTheModelFolderOrGivesNothing) {
  // Removes the folder only if it is empty, along with parents that become empty. The reading then
  // has to create it, because free space is asked for by path.
  QDir().rmpath(MODEL_DATA_DIR());
  const auto Free = free_disk_mb();
  ASSERT_TRUE(Free.has_value());
  EXPECT_TRUE(QDir(MODEL_DATA_DIR()).exists());
  EXPECT_TRUE(has_sufficient_disk(0));

  // A file where the model folder belongs: the folder cannot be made.
  QDir(MODEL_DATA_DIR()).removeRecursively();
  QFile Blocker(MODEL_DATA_DIR());
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  Blocker.close();
  // A folder that cannot be made gives an unknown figure, and unknown fails even a need of 0 MB.
  EXPECT_EQ(free_disk_mb(), std::nullopt);
  EXPECT_FALSE(has_sufficient_disk(0));
  // The blocking file has to go, or later tests that need the model folder would find a file in
  // its place.
  QFile::remove(MODEL_DATA_DIR());
}

TEST(ModelChoiceTest, TagFromChoiceAndMemory) {
  // The large model needs 6144 MB in total, inclusive. Unknown memory counts as too little.
  EXPECT_TRUE(can_run_large_model(6144));
  EXPECT_FALSE(can_run_large_model(6143));
  EXPECT_FALSE(can_run_large_model(std::nullopt));
  struct Case {
    const char* Choice;
    Mb Total;
    const char* Tag;
  };
  // The small choice holds however much memory there is. The large one is granted only if the
  // memory allows it, so "1.5b" with 4096 MB gives the small tag. Words that are not known, such
  // as "huge", are treated like "auto", which goes by memory.
  const Case Cases[] = {{"0.5b", 32768, MODEL_TAG_SMALL},  {"1.5b", 4096, MODEL_TAG_SMALL},
                        {"1.5b", std::nullopt, MODEL_TAG_SMALL}, {"auto", 8192, MODEL_TAG_LARGE},
                        {"huge", 8192, MODEL_TAG_LARGE},  {"auto", 6143, MODEL_TAG_SMALL}};
  for (const Case& C : Cases) EXPECT_EQ(resolve_model_tag(qs(C.Choice), C.Total), qs(C.Tag)) << C.Choice;

  // An unknown tag falls back to the small model's profile, but its public name is the general
  // one, so the name does not claim that the small model is meant.
  EXPECT_EQ(model_profile(qs("qwen2.5:7b")).Tag, qs(MODEL_TAG_SMALL));
  EXPECT_EQ(model_profile(qs(MODEL_TAG_LARGE)).DownloadMb, 1000);
  EXPECT_EQ(public_model_name(qs("qwen2.5:7b")), qs("Quillora Verbanel"));
  EXPECT_EQ(public_model_name(qs(MODEL_TAG_SMALL)), qs("Verbanel Lite"));
}

TEST(ModelChoiceTest, StoredChoiceIsReadStrictly) {
  const QString Config = QDir(app_paths::data_dir_path()).filePath(qs("config.json"));
  QFile::remove(Config);
  EXPECT_EQ(configured_model_choice(), qs("auto"));
  EXPECT_TRUE(QFile::exists(Config));  // a missing file is created with the defaults
  struct Case {
    const char* Contents;
    const char* Choice;
  };
  // Only the two exact strings are accepted. A different case, a number or a file that is not JSON
  // gives "auto" rather than an error.
  const Case Cases[] = {{R"({"ai_model_choice": "0.5b"})", "0.5b"},
                        {R"({"ai_model_choice": "1.5b"})", "1.5b"},
                        {R"({"ai_model_choice": "1.5B"})", "auto"},
                        {R"({"ai_model_choice": 15})", "auto"},
                        {"{not json", "auto"}};
  for (const Case& C : Cases) {
    QFile File(Config);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(C.Contents);
    // Closing writes the buffered text out; the read below opens the file anew and would otherwise
    // miss it.
    File.close();
    EXPECT_EQ(configured_model_choice(), qs(C.Choice)) << C.Contents;
    // The file changes on each pass and no reload is called, so both functions have to read it
    // afresh.
    EXPECT_EQ(AiModelManager::choice(), qs(C.Choice)) << C.Contents;
  }
}

TEST(ModelChoiceTest, VendorNamesAreHidden) {
  // The two known tags match in either case and keep what follows them, such as "-instruct". Other
  // sizes and looser spellings get the general name, with the version and size taken along. In
  // "qwen 25kg" the number is no version and stays. The last row shows that "ollama" is left alone
  // and that $1 and \1 pass through as plain text.
  const std::pair<const char*, const char*> Cases[] = {
      {"", ""},
      {"pulling qwen2.5:0.5b manifest", "pulling Verbanel Lite manifest"},
      {"model QWEN2.5:1.5B not found", "model Verbanel Plus not found"},
      {"qwen2.5:1.5b-instruct ready", "Verbanel Plus-instruct ready"},
      {"qwen2.5:7b is large", "Quillora Verbanel is large"},
      {"Qwen 2.5 1.5B says hi", "Quillora Verbanel says hi"},
      {"qwen 25kg", "Quillora Verbanel 25kg"},
      {"ollama pulled $1 \\1 ok", "ollama pulled $1 \\1 ok"},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(hide_vendor_names(qs(In)), qs(Out)) << In;
}

TEST(AiErrorLogTest, AppendsOneStampedLinePerCode) {
  // Removes the whole logs folder, so the first entry has to create both the folder and the file.
  QDir(QFileInfo(LOG_FILE()).absolutePath()).removeRecursively();
  log_ai_error(qs("model_fallback:qwen2.5:0.5b"));
  const QString First = QString::fromUtf8(read_all(LOG_FILE()));
  // The time varies, so the line is matched by its shape. The raw tag stays in the log; the public
  // names are for texts shown to the user.
  const QRegularExpression Line =
      regex::make(qs("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\] model_fallback:qwen2\\.5:0\\.5b\n$"));
  EXPECT_TRUE(regex::full_match(Line, First)) << First.toStdString();
  // An empty code still writes a line, with the stamp and nothing after it. Two entries, each
  // ending in a line break, split into three parts, the last one empty.
  log_ai_error(QString());
  const QStringList Lines = QString::fromUtf8(read_all(LOG_FILE())).split(QLatin1Char('\n'));
  ASSERT_EQ(Lines.size(), 3);
  EXPECT_TRUE(Lines.at(1).endsWith(qs("] "))) << Lines.at(1).toStdString();
  EXPECT_TRUE(Lines.at(2).isEmpty());
}

TEST(AiErrorLogTest, LogInPlaceOfItsFolderLosesTheEntryQuietly) {
  // A file where the logs folder belongs stops even root from writing the entry.
  const QString Logs = QFileInfo(LOG_FILE()).absolutePath();
  QDir(Logs).removeRecursively();
  // The folder above the logs must exist, or the blocking file could not be created.
  ASSERT_TRUE(QDir().mkpath(app_paths::data_dir_path()));
  QFile Blocker(Logs);
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  Blocker.close();
  log_ai_error(qs("server_unreachable"));
  // Still empty: the entry was dropped without touching the file in the way, and the call returned
  // normally.
  EXPECT_EQ(read_all(Logs), QByteArray());
  QFile::remove(Logs);
}

TEST(AiDiagnosisTest, TextForm) {
  EXPECT_EQ(AiDiagnosis{}.as_text(), QString());
  EXPECT_FALSE(AiDiagnosis{}.IsProblem());
  // The code alone decides whether there is a problem; a headline without one does not count.
  AiDiagnosis HeadlineOnly;
  HeadlineOnly.Headline = qs("Only a headline");
  EXPECT_FALSE(HeadlineOnly.IsProblem());
  AiDiagnosis CodeOnly;
  CodeOnly.Code = qs("x");
  EXPECT_EQ(CodeOnly.as_text(), qs("(code: x)"));
  // The members are code, headline, detail, causes and next step. An empty detail leaves no line
  // behind, whereas an empty cause still gets its dash.
  const AiDiagnosis Full{qs("c"), qs("H"), {}, {qs("one"), qs("")}, qs("Next")};
  EXPECT_EQ(Full.as_text(), qs("H\n- one\n- \nNext\n(code: c)"));
  EXPECT_TRUE(Full.IsProblem());
}

TEST(AiDiagnosisTest, FixedTextsNameThisComputer) {
  const AiDiagnosis NotInstalled = ollama_not_installed_diagnosis();
  EXPECT_EQ(NotInstalled.Headline, qs("Ollama is not installed on this computer."));
  EXPECT_EQ(NotInstalled.Code, qs("ollama_not_installed"));
  const AiDiagnosis Unreachable = server_unreachable_diagnosis();
  EXPECT_EQ(Unreachable.Detail, qs("Ollama is installed, but nothing answered on http://127.0.0.1:11434 within 10 seconds."));
  EXPECT_EQ(Unreachable.Causes.at(2), qs("The model folder is not writable: ") + MODEL_DATA_DIR());
  EXPECT_EQ(low_memory_diagnosis(1800).Detail, qs("About 1800 MB is free; 2200 MB is needed."));
  EXPECT_EQ(low_memory_diagnosis(std::nullopt).Detail,
            qs("Free memory could not be measured, so the AI is paused to be safe."));
  // The shortfall is 1500 MB minus what is free, never below zero: 1000 free gives 500, and 1600
  // free gives 0. Unknown space is treated like 0, so the full 1500 is asked for.
  const std::pair<Mb, const char*> Shortfalls[] = {{1000, "500"}, {std::nullopt, "1500"}, {0, "1500"}, {1600, "0"}};
  for (const auto& [Free, Shortfall] : Shortfalls) {
    EXPECT_EQ(insufficient_disk_diagnosis(Free).NextStep, qs("Free about ") + qs(Shortfall) + qs(" MB and click Retry."));
  }
  EXPECT_EQ(insufficient_disk_diagnosis(1000).Detail,
            qs("1000 MB free on the drive holding ") + MODEL_DATA_DIR() + qs("; 1500 MB is needed to download and unpack it."));
  // The server's text is trimmed and its vendor names are hidden. If only white space is left, a
  // fixed sentence stands in, so the detail is not blank.
  EXPECT_EQ(download_failed_diagnosis(qs("  pull qwen2.5:1.5b: EOF \n")).Detail, qs("pull Verbanel Plus: EOF"));
  EXPECT_EQ(download_failed_diagnosis(qs(" \n")).Detail, qs("The connection closed part-way through."));
  EXPECT_EQ(download_verification_failed_diagnosis().Code, qs("download_verification_failed"));
}

#ifdef Q_OS_LINUX
// On Linux the diagnosis speaks of Linux's ways: the search path the program was started with
// and the system service of Ollama's own install, never of Finder or macOS's privacy settings.
TEST(AiDiagnosisTest, LinuxCausesNameLinuxWays) {
  const AiDiagnosis NotInstalled = ollama_not_installed_diagnosis();
  const AiDiagnosis Unreachable = server_unreachable_diagnosis();
  EXPECT_EQ(NotInstalled.Causes,
            (QStringList{qs("It has never been installed."),
                         qs("It is installed in a folder outside the search path (PATH) this app was started with -- "
                            "an app started from the desktop's menu does not read the PATH that a shell's start-up "
                            "file such as ~/.bashrc sets.")}));
  EXPECT_EQ(Unreachable.Causes.at(1), qs("Ollama's own install runs it as a system service (ollama), which may have "
                                         "failed -- `systemctl status ollama` shows why."));
  for (const AiDiagnosis& D : {NotInstalled, Unreachable}) {
    // The search is for plain text in matching case, so "Mac" would also be found inside a word
    // such as "Machine". Keep that in mind when rewording these diagnoses.
    for (const char* Foreign : {"Finder", "macOS", "Mac", "System Settings", "Open Terminal"}) {
      EXPECT_FALSE(D.as_text().contains(QLatin1String(Foreign))) << D.Code.toStdString() << ": " << Foreign;
    }
  }
  EXPECT_EQ(Unreachable.NextStep, qs("Open a terminal and run `ollama serve` to see the reason, then click Retry. "
                                     "Details are logged to ") + LOG_FILE() + qs("."));
}
#endif

// The public site as a stand-in: answering, refusing, or offering a certificate nobody trusts.
class ConnectivityDiagnosisTest : public ::testing::Test {
 protected:
  // One certificate authority and one HTTPS server serve the whole suite. Its key and certificate
  // files lie in Folder, which therefore has to be there first and stay until the server is gone.
  static void SetUpTestSuite() {
    Folder = std::make_unique<QTemporaryDir>();
    Stranger = test::make_test_ca(Folder->path().toStdString());
    Untrusted = std::make_unique<test::StandInServer>(Stranger.ServerCertFile, Stranger.ServerKeyFile);
    Untrusted->route("GET", "/", test::StandInReply::text("hello"));
  }
  static void TearDownTestSuite() {
    Untrusted.reset();
    Folder.reset();
  }
  void SetUp() override {
    Env.set("no_proxy", "*");
    Env.set("NO_PROXY", "*");
    Answering.route("GET", "/", test::StandInReply::text("hello"));
    // The trust decision is remembered between requests; without the reset, a test could run on
    // the one made in an earlier test.
    secure_http::reset_trust_decision();
  }
  void TearDown() override {
    set_check_hosts({});
    set_trust_store_reader({});
  }
  // The first host is the registry. Its failure is passed to the diagnosis as a reason, so the
  // address serves for the texts; names under .test are reserved and belong to no real site.
  void public_site(const QString& Url) { set_check_hosts({qs("https://registry.example.test/"), Url}); }
  QString answering() const { return QString::fromStdString(Answering.base_url() + "/"); }
  static QString refusing() { return qs("http://127.0.0.1:") + QString::number(test::refused_port()) + qs("/"); }
  static QString untrusted() { return QString::fromStdString(Untrusted->base_url() + "/"); }

  test::ScopedEnv Env;
  test::StandInServer Answering;
  static inline std::unique_ptr<QTemporaryDir> Folder;
  static inline test::TestCa Stranger;
  static inline std::unique_ptr<test::StandInServer> Untrusted;
};

TEST_F(ConnectivityDiagnosisTest, TellsOfflineFromBlockedFromCertificates) {
  // Makes sure that the third kind of site really fails with "tls". If it failed in another way,
  // the table below would test something else.
  ASSERT_EQ(probe_host(untrusted(), 2).second, qs("tls"));
  struct Case {
    const char* Reason;
    int Site;  // 0 answering, 1 refusing, 2 untrusted certificate
    const char* Code;
  };
  // A public site that answers puts the blame on the registry, one that fails means offline. The
  // exception is the reason "tls": it becomes certificate_rejected if the public site answers or
  // fails with "tls" as well, and stays offline:tls if that site refuses. An untrusted public site
  // does not count as answering for other reasons, so "refused" with it is offline:refused.
  const Case Cases[] = {{"dns", 0, "registry_unreachable:dns"}, {"network", 0, "registry_unreachable:network"},
                        {"timeout", 1, "offline:timeout"},       {"tls", 2, "certificate_rejected"},
                        {"tls", 1, "offline:tls"},               {"tls", 0, "certificate_rejected"},
                        {"refused", 2, "offline:refused"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Code);
    public_site(C.Site == 0 ? answering() : C.Site == 1 ? refusing() : untrusted());
    const AiDiagnosis D = AiModelManager::connectivity_diagnosis(qs(C.Reason));
    EXPECT_EQ(D.Code, qs(C.Code));
    if (D.Code == qs("certificate_rejected")) {
      EXPECT_TRUE(D.NextStep.endsWith(qs("worth pressing Download once regardless.")));
    }
  }
  public_site(answering());
  const AiDiagnosis Dns = AiModelManager::connectivity_diagnosis(qs("dns"));
  // For "dns" the first cause names the registry's host, taken from the configured address without
  // scheme or path.
  EXPECT_EQ(Dns.Causes.at(0), qs("The network's DNS is not resolving registry.example.test."));
  EXPECT_EQ(Dns.Detail, answering() + qs(" answered and https://registry.example.test/ did not (dns)."));
  EXPECT_EQ(Dns.NextStep, qs("Try another network (a phone hotspot is the quickest test), or ask your IT contact to "
                             "allow registry.example.test. Then click Retry."));
  EXPECT_EQ(AiModelManager::connectivity_diagnosis(qs("network")).Causes,
            QStringList({qs("A proxy or firewall is blocking the model registry."), qs("The registry may be temporarily down.")}));
  EXPECT_EQ(AiModelManager::connectivity_diagnosis(qs("timeout")).Causes.size(), 2);
}

TEST_F(ConnectivityDiagnosisTest, CertificateDiagnosisFollowsTheTrustStore) {
  // A default status stands for a store without any authorities. That is a fault of the
  // installation, so the advice is to reinstall or update, not to change the network.
  set_trust_store_reader([] { return TrustStoreStatus{}; });
  const AiDiagnosis None = AiModelManager::certificate_diagnosis();
  EXPECT_EQ(None.Code, qs("no_certificate_authorities"));
  EXPECT_EQ(None.NextStep, qs("Reinstall Quillora, or update its certificate bundle, then click Retry."));
  EXPECT_TRUE(None.Detail.startsWith(qs("The application's runtime on this computer has no certificate")));
  // Authorities are present, so the certificate itself was rejected. With true passed in, the next
  // step ends with the sentence about trying the download anyway.
  set_trust_store_reader([] { return TrustStoreStatus{true, std::nullopt}; });
  const AiDiagnosis Rejected = AiModelManager::certificate_diagnosis(true);
  EXPECT_EQ(Rejected.Code, qs("certificate_rejected"));
  EXPECT_TRUE(Rejected.NextStep.endsWith(qs(" The download itself is made by Ollama, which checks certificates its own "
                                            "way, so it is worth pressing Download once regardless.")));
  // Compares the whole list, order included: a new certificate code has to be added here as well.
  EXPECT_EQ(CERTIFICATE_DIAGNOSIS_CODES(), QStringList({None.Code, Rejected.Code}));
}

}  // namespace
}  // namespace qz
