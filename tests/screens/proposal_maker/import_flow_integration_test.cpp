// Whole imports written on the proposal maker screen: a real proposal PDF and a Word template
// with content controls, each read and prepared by the import pipeline, installed in the screen
// and written through the model server's stand-in, which answers up to three chats at once.
#include <gtest/gtest.h>

#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "core/ai_model_manager.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/import/queue.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/ai/text_provider.h"
#include "services/import/writing/flow.h"
#include "services/import/checks/output_check.h"
#include "services/docx/docx_fixtures.h"
#include "services/import/writing/pipeline.h"
#include "support/model_server_stand_in.h"
#include "support/proposal_ai_fixture.h"
#include "support/proposal_maker_probe.h"
#include "support/temp_dir.h"
#include "support/yes_prompter.h"
#include "widgets/event_wait.h"
#include "widgets/prompter.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/toast_texts.h"

namespace qz {
namespace {

using test::probe;

namespace pms = proposal_maker_screen;
using test::ModelServerStandIn;
using test::StandInReply;

const char* const GOOD_TEXT = "We work through village education committees in Pune and Nashik.";
const char* const GOOD_LIST = "- We work through village education committees\n- Every child in our districts learns to read";
constexpr int CHAT_DELAY_MS = 120;

// Whether a chat's brief asks for a list; a brief that is not JSON asks for prose.
bool asks_for_list(const std::string& Body) {
  try {
    const auto Request = nlohmann::ordered_json::parse(Body);
    const QString User = QString::fromStdString(Request["messages"][1]["content"].get<std::string>());
    const auto Brief = nlohmann::ordered_json::parse(User.split(u'\n').last().toStdString());
    return Brief.contains("write") && Brief["write"].value("format", std::string()) == "list";
  } catch (const std::exception&) {
    return false;
  }
}

// One vector per text, the same for the same text, far apart for different ones.
StandInReply embeddings_for(const std::string& Body) {
  std::vector<std::vector<double>> Vectors;
  const auto Request = nlohmann::ordered_json::parse(Body);
  for (const auto& Text : Request["input"]) {
    std::vector<double> V(16, 0.0);
    V[std::hash<std::string>{}(Text.get<std::string>()) % 16] = 1.0;
    Vectors.push_back(V);
  }
  return ModelServerStandIn::embeddings(Vectors);
}

// What a written slot must keep of the source's look.
QString look_of(const QTextCharFormat& Format) {
  return QStringLiteral("%1|%2|%3|%4|%5")
      .arg(Format.fontFamilies().toStringList().join(u','))
      .arg(Format.fontPointSize())
      .arg(Format.fontWeight())
      .arg(Format.fontItalic())
      .arg(Format.foreground().color().name(QColor::HexArgb));
}

QTextCharFormat first_format(const QTextBlock& Block) {
  for (auto It = Block.begin(); !It.atEnd(); ++It)
    if (It.fragment().isValid()) return It.fragment().charFormat();
  return Block.charFormat();
}

// A donor's Word form: four questions as headings, each with its guidance and a content control
// (a placeholder in the donor's own font) where the answer goes. The corpus's content-control
// template is a résumé without a single heading, so it gives an import nothing to write.
QByteArray donor_form() {
  const auto run = [](const QByteArray& Properties, const QByteArray& Text) -> QByteArray {
    return "<w:r><w:rPr>" + Properties + "</w:rPr><w:t xml:space=\"preserve\">" + Text + "</w:t></w:r>";
  };
  QByteArray Body;
  for (const auto& [Question, Guidance] : std::vector<std::pair<QByteArray, QByteArray>>{
           {"What problem will the project address?", "Describe the need in the districts you serve."},
           {"Who will benefit from the project?", "Name the groups the project reaches."},
           {"How will the project be carried out?", "Explain the approach and who does the work."},
           {"How will you know the project worked?", "Say what you will watch and how often."}}) {
    Body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run({}, Question) + "</w:p>";
    Body += "<w:p>" + run("<w:i/>", Guidance) + "</w:p>";
    Body += "<w:sdt><w:sdtPr><w:alias w:val=\"Answer\"/><w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:p>" +
            run("<w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:color w:val=\"1F4E79\"/><w:sz w:val=\"24\"/>",
                "Click or tap here to enter text.") +
            "</w:p></w:sdtContent></w:sdt>";
  }
  return test::make_docx(Body, {}, {},
                         "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                         "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>");
}

struct Source {
  const char* Name;
  const char* File;  // in the corpus; none for the donor form
  const char* Kind;
};

const std::vector<Source> SOURCES{
    {"proposal PDF", "pdf/ogrants_barker_michelle_2021_sloan.pdf", "proposal"},
    {"content-control template", nullptr, "template"},
};

class ImportFlowIntegration : public test::TempDirTest {
 protected:
  void SetUp() override {
    pms::register_screen();
    QSettings().clear();
    prompter::set_current(Yes);
    NGOProfileRepository().save(test::full_profile());
    Server.server().route("GET", "/", StandInReply::text("Ollama is running"));
    Server.server().route(
        "GET", "/api/tags",
        StandInReply::json(std::string(R"({"models":[{"name":")") + ai_model_manager::MODEL_TAG_SMALL +
                           R"("},{"name":")" + ai_model_manager::MODEL_TAG_LARGE + R"("}]})"));
    Server.server().route("POST", "/api/embed",
                          [](const test::RecordedRequest& Request) { return embeddings_for(Request.Body); });
    Server.server().route("POST", "/api/chat", [](const test::RecordedRequest& Request) {
      return ModelServerStandIn::chat_reply(asks_for_list(Request.Body) ? GOOD_LIST : GOOD_TEXT, CHAT_DELAY_MS);
    });
    ai_model_manager::set_server_settings({Server.base_url(), 3, 0.05, 2});
    // A machine with room for three sections at once.
    ai_model_manager::set_machine_readings({[] { return std::optional<qint64>(16384); },
                                            [] { return std::optional<qint64>(8000); },
                                            [] { return std::optional<qint64>(50000); }});
    ai_text_provider::set_transport({Server.base_url(), 10.0, 10.0, AiModelManager::instance()});
  }
  void TearDown() override {
    Screen.reset();
    prompter::set_current(nullptr);
    // The shared manager forgets its readiness for the tests that follow in this process.
    AiModelManager* Manager = AiModelManager::instance();
    const QString Tag = Manager->model_tag();
    Manager->set_model_tag(QString::fromLatin1(Tag == QLatin1String(ai_model_manager::MODEL_TAG_SMALL)
                                                   ? ai_model_manager::MODEL_TAG_LARGE
                                                   : ai_model_manager::MODEL_TAG_SMALL));
    Manager->set_model_tag(Tag);
    ai_text_provider::set_transport({});
    ai_model_manager::set_machine_readings({});
    ai_model_manager::set_server_settings({});
  }

  void model_ready() {
    ASSERT_EQ(AiModelManager::instance()->ensure_ready(), AiModelState::READY);
    ASSERT_EQ(AiModelManager::instance()->parallel_slots(), 3);
  }

  // Reads and prepares the source as its kind and opens the result in a new screen, as a landed
  // import; IsLong: an annex of plain prose follows, long enough for the text to be read on a worker.
  ZozozuviVazazScreen& install(const Source& From, bool IsLong = false) {
    const QString File = From.File != nullptr ? test::corpus_path(QString::fromLatin1(From.File))
                                              : write_file(QStringLiteral("donor_form.docx"), donor_form());
    ImportAnalysis Analysis = import_pipeline::analyse_import(File);
    const NGOProfile Profile = test::full_profile();
    const PreparedImport Prepared = import_pipeline::prepare_import(
        Analysis, QString::fromLatin1(From.Kind), build_org_outline(OrgContext{Profile}), Profile);
    OutlineJson = Analysis.Outline.to_json();
    Requirements = json_text::Json::object();
    for (const auto& [Id, Question] : Prepared.Requirements) Requirements[Id.toStdString()] = Question.to_json();
    ForeignNames = Analysis.Outline.ForeignNames;
    ImportPlan Plan = Prepared.Plan;
    import_flow::store_plan_extras(Plan, OutlineJson, Requirements, Prepared.Build.Slots);
    json_text::Json Foreign = json_text::Json::array();
    for (const QString& Name : ForeignNames) Foreign.push_back(Name.toStdString());
    Plan.set_extra(QStringLiteral("foreign_names"), std::move(Foreign));
    Proposal Record;
    Record.Title = QStringLiteral("Imported");
    Record.ContentHtml = Prepared.Build.Html;
    if (IsLong) {
      Record.ContentHtml += QStringLiteral("<h1>Annex</h1>");
      for (int P = 0; P < 800; ++P)
        Record.ContentHtml += QStringLiteral("<p>Annex paragraph %1: the reading camps meet every week in each "
                                             "village, and the volunteers keep a register of every child.</p>")
                                  .arg(P);
    }
    Record.ImportPlanJson = Plan.to_json();
    Id = Proposals.save(Record);
    Screen = std::make_unique<ZozozuviVazazScreen>();
    Screen->ai_writing().set_provider_source(
        [] { return std::make_shared<QwenTextProvider>(AiModelManager::instance()->model_tag()); });
    EXPECT_TRUE(Screen->open_saved_proposal(int(Id)));
    return *Screen;
  }

  // The writer asks for every section of the imported proposal to be written again (AI Polish All
  // on a proposal whose plan keeps its outline) and says yes to the warning; the queue the screen
  // writes them on, null when it starts none.
  ImportGenerationController* start(ZozozuviVazazScreen& S) {
    Yes->Asked = 0;
    Q_EMIT S.ai_writing().ImportRewriteWanted();
    EXPECT_EQ(Yes->Asked, 1);
    return S.import_workflow().import_generation();
  }

  // Each job's slots with the look their block has before anything is written.
  std::map<QString, QString> slot_looks(ZozozuviVazazScreen& S) {
    std::map<QString, QString> Looks;
    const auto Anchors = import_flow::anchor_map(*probe(S).editor()->document());
    for (const auto& [SourceId, Slots] : import_flow::slots_from_plan(*S.open_proposal().import_plan()))
      for (const SlotInfo& Slot : Slots)
        if (Anchors.contains(Slot.Anchor)) Looks[Slot.Anchor] = look_of(first_format(Anchors.value(Slot.Anchor)));
    return Looks;
  }

  // Read by another program, which waits for the file as the stores do while a save writes on a
  // worker.
  QString stored_plan() const {
    QProcess Sqlite;
    Sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), Proposals.DbPath,
                                             QStringLiteral("SELECT ImportPlanJson FROM proposals WHERE Id=%1").arg(Id)});
    EXPECT_TRUE(Sqlite.waitForFinished(10000));
    EXPECT_EQ(Sqlite.exitCode(), 0) << Sqlite.readAllStandardError().toStdString();
    return QString::fromUtf8(Sqlite.readAllStandardOutput());
  }

  std::shared_ptr<test::YesPrompter> Yes = std::make_shared<test::YesPrompter>();
  ModelServerStandIn Server;
  test::OllamaStandIn Executable;  // the server's executable on PATH; its own server stays unused
  ProposalRepository Proposals;
  std::int64_t Id = 0;
  json_text::Json OutlineJson;
  json_text::Json Requirements;
  QStringList ForeignNames;
  std::unique_ptr<ZozozuviVazazScreen> Screen;
};

TEST_F(ImportFlowIntegration, ThreeChatsAtOnceWriteEverySectionInTheSourcesLook) {
  model_ready();
  for (const Source& From : SOURCES) {
    SCOPED_TRACE(From.Name);
    ZozozuviVazazScreen& S = install(From);
    // A long stored text is read on a worker: the sections are written once it is in.
    ASSERT_TRUE(test::wait_until([&S] { return !S.is_reading_text(); }, 120000)) << "the stored text was never read in";
    const auto Looks = slot_looks(S);
    ASSERT_FALSE(Looks.empty());
    ImportGenerationController* Queue = start(S);
    ASSERT_NE(Queue, nullptr);
    // The queue writes as many sections at once as the model has room for.
    EXPECT_GE(Queue->max_parallel(), 1);
    EXPECT_EQ(Queue->max_parallel(), AiModelManager::instance()->parallel_slots());
    // What the pass wrote, read as it ends: the check that follows may empty sections to write them
    // again in rounds of their own, and the tidy after it gives the body one size.
    int Written = -1;
    bool IsTextShown = false;
    qz::connect(Queue, &ImportGenerationController::QueueFinished, &S, [&] {
      Written = 0;
      const auto Anchors = import_flow::anchor_map(*probe(S).editor()->document());
      for (const auto& [SourceId, Slots] : import_flow::slots_from_plan(*S.open_proposal().import_plan())) {
        const PlanItem* Item = S.open_proposal().import_plan()->item(SourceId);
        ASSERT_NE(Item, nullptr);
        EXPECT_FALSE(Item->Reason.startsWith(QStringLiteral("Waiting for the AI model"))) << SourceId.toStdString();
        for (const SlotInfo& Slot : Slots) {
          if (!Anchors.contains(Slot.Anchor)) continue;
          const QTextBlock Block = Anchors.value(Slot.Anchor);
          if (import_flow::block_text_without_zw(Block).isEmpty()) continue;
          ++Written;
          EXPECT_EQ(look_of(first_format(Block)), Looks.at(Slot.Anchor)) << Slot.Anchor.toStdString();
        }
      }
      IsTextShown = probe(S).editor()->toPlainText().contains(QStringLiteral("village education committees"));
    });
    ASSERT_TRUE(test::wait_until([&Written] { return Written >= 0; }, 120000)) << "the pass never ended";
    EXPECT_LE(Server.server().most_open("/api/chat"), 3);
    EXPECT_GT(Written, 0);
    EXPECT_TRUE(IsTextShown);
    EXPECT_TRUE(stored_plan().contains(QStringLiteral("\"slots\"")));
    Screen.reset();
    // A chat the closed screen gave up on is still answered until its pause ends: the next source
    // starts once none is, so that its chats are counted alone.
    ASSERT_TRUE(test::wait_until([this] { return Server.server().open_now("/api/chat") == 0; }, 60000))
        << "a chat of the closed screen was never ended";
  }
  // The proposal has sections enough to keep all three chats busy.
  EXPECT_EQ(Server.server().most_open("/api/chat"), 3);
}

// AI Polish All asked while the imported proposal's stored text is still being read in writes
// nothing the text read would replace: the writer is told the proposal is still opening and
// nothing starts; asked again once the text shows, the rewrite writes every section.
TEST_F(ImportFlowIntegration, APolishAllAskedWhileTheTextIsReadWaitsForItAndThenWritesEverySection) {
  model_ready();
  const Source& From = SOURCES.front();
  // The worker reads the stored text only once the test lets it; a failing assertion lets it go too.
  struct ReadingsHeld {
    ReadingsHeld() { ZozozuviVazazScreen::hold_text_readings(true); }
    ~ReadingsHeld() { ZozozuviVazazScreen::hold_text_readings(false); }
  };
  std::optional<ReadingsHeld> Held(std::in_place);
  ZozozuviVazazScreen& S = install(From, true);
  ASSERT_TRUE(S.is_reading_text()) << "the stored text is short enough to be read at once";
  Yes->Asked = 0;
  Q_EMIT S.ai_writing().ImportRewriteWanted();
  EXPECT_EQ(S.import_workflow().import_generation(), nullptr) << "a rewrite started while the text is read";
  EXPECT_EQ(Yes->Asked, 0);
  EXPECT_FALSE(test::toast_texts_over(S).filter(QStringLiteral("still opening, so ")).isEmpty())
      << test::toast_texts_over(S).join(u'|').toStdString();
  Held.reset();
  ASSERT_TRUE(test::wait_until([&S] { return !S.is_reading_text(); }, 120000)) << "the stored text was never read in";
  ASSERT_FALSE(slot_looks(S).empty()) << "the text read lost its slots";

  // The queue deletes itself once it has finished, maybe before the wait looks again.
  const QPointer<ImportGenerationController> Queue = start(S);
  ASSERT_NE(Queue, nullptr);
  ASSERT_TRUE(test::wait_until([&] { return Queue.isNull() || !Queue->is_running(); }, 120000));
  const QString Shown = probe(S).editor()->toPlainText();
  EXPECT_TRUE(Shown.contains(QStringLiteral("village education committees")));
  EXPECT_TRUE(Shown.contains(QStringLiteral("Annex paragraph 799:")));
  EXPECT_FALSE(S.open_proposal().is_text_in_record());
}

TEST_F(ImportFlowIntegration, WithoutAModelEverySectionWaits) {
  // Nothing answers where the model server should be.
  ai_model_manager::set_server_settings({QStringLiteral("http://127.0.0.1:") + QString::number(test::refused_port()), 1,
                                         0.05, 0});
  Executable.uninstall();
  for (const Source& From : SOURCES) {
    SCOPED_TRACE(From.Name);
    ZozozuviVazazScreen& S = install(From);
    ASSERT_NE(AiModelManager::instance()->state(), AiModelState::READY);
    EXPECT_EQ(start(S), nullptr);
    int Waiting = 0;
    for (const auto& [SourceId, Slots] : import_flow::slots_from_plan(*S.open_proposal().import_plan())) {
      const PlanItem* Item = S.open_proposal().import_plan()->item(SourceId);
      if (Item == nullptr || !Item->Reason.startsWith(QStringLiteral("Waiting for the AI model"))) continue;
      ++Waiting;
      EXPECT_EQ(Item->Marker, QStringLiteral("EMPTY"));
      EXPECT_EQ(Item->Icon(), QStringLiteral("⚪"));
    }
    EXPECT_GT(Waiting, 0);
    EXPECT_TRUE(stored_plan().contains(QStringLiteral("Waiting for the AI model")));
    Screen.reset();
  }
  EXPECT_EQ(Server.server().count("POST", "/api/chat"), 0u);
}

// The end of the import's check: a rewrite round with the problems named, then the score line.
TEST_F(ImportFlowIntegration, AFailingSectionIsWrittenAgainWithItsFeedbackAndTheProposalScored) {
  model_ready();
  ZozozuviVazazScreen& S = install(SOURCES.front());
  ImportGenerationController* First = start(S);
  ASSERT_NE(First, nullptr);
  // The same paragraph in every section: the check finds the later ones repeating an earlier one.
  ASSERT_TRUE(test::wait_until(
      [&] { return stored_plan().contains(QStringLiteral("\"score_line\"")); }, 120000));
  const std::string Feedback = import_output_check::P_REPEATS_EARLIER.toString().toStdString();
  const auto Bodies = Server.bodies();
  EXPECT_TRUE(std::any_of(Bodies.begin(), Bodies.end(),
                          [&](const std::string& Body) { return Body.find(Feedback) != std::string::npos; }));
}

}  // namespace
}  // namespace qz
