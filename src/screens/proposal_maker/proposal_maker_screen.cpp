#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/open_proposal.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/ai_model_manager.h"
#include "core/guarded.h"
#include "core/qt_connect.h"
#include "core/registries.h"
#include "core/stylesheet.h"
#include "core/theme.h"
#include "errors.h"
#include "repositories/answer_repository.h"
#include "repositories/budget_repository.h"
#include "repositories/grant_call_repository.h"
#include "repositories/ngo_profile_repository.h"
#include "repositories/proposal_repository.h"
#include "repositories/proposal_template_repository.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/format_controls.h"
#include "screens/proposal_maker/import/workflow.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/editor/sheet_controls.h"
#include "screens/proposal_maker/dialogs/page_furniture.h"
#include "screens/proposal_maker/panels/right_panel_layout.h"
#include "screens/proposal_maker/panels/right_panel_rail.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/panels/side_panels.h"
#include "screens/proposal_maker/templates/template_actions.h"
#include "services/export/exporter.h"
#include "services/visuals/store.h"
#include "utils/text.h"
#include "widgets/feedback.h"
#include "widgets/accessibility.h"
#include "widgets/flow_layout.h"
#include "widgets/hairline_splitter.h"
#include "widgets/hover_bold_tab_widget.h"
#include "widgets/panel_toggle_icons.h"
#include "widgets/stable_width.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz::proposal_maker_screen {

const int TOOL_RADIUS_PX = stylesheet::RADIUS_INNER;
const int BUTTON_RADIUS_PX = stylesheet::RADIUS_CONTROL;
const int CHIP_RADIUS_PX = stylesheet::RADIUS_INNER;

const std::vector<std::pair<QString, QString>>& AI_STATUS_TEXT() {
  using ai_model_manager::state_value;
  static const std::vector<std::pair<QString, QString>> Texts{
      {state_value(AiModelState::NOT_CHECKED), QStringLiteral("Checking AI…")},
      {state_value(AiModelState::OLLAMA_NOT_INSTALLED),
       QStringLiteral("{model} · offline drafting (AI engine not installed)")},
      {state_value(AiModelState::UNAVAILABLE), QStringLiteral("{model} · offline drafting (AI service unavailable)")},
      {state_value(AiModelState::LOW_MEMORY), QStringLiteral("{model} · offline drafting (low memory)")},
      {state_value(AiModelState::NEEDS_INTERNET_FOR_FIRST_DOWNLOAD),
       QStringLiteral("{model} · offline drafting (needs internet once)")},
      {state_value(AiModelState::INSUFFICIENT_DISK), QStringLiteral("{model} · offline drafting (insufficient disk)")},
      {state_value(AiModelState::DOWNLOAD_AVAILABLE), QStringLiteral("{model} · offline drafting (not downloaded)")},
      {state_value(AiModelState::DOWNLOADING), QStringLiteral("{model} · downloading…")},
      {state_value(AiModelState::READY), QStringLiteral("{model} · ready · offline")},
  };
  return Texts;
}

QString autosave_label_text(double SecondsAgo) {
  // A clock set back gives a negative age: it reads as "just now".
  const long long Age = std::isfinite(SecondsAgo) && SecondsAgo > 0 ? static_cast<long long>(SecondsAgo) : 0;
  QString Phrase;
  if (Age < 5)
    Phrase = QStringLiteral("just now");
  else if (Age < 60)
    Phrase = QString::number(Age) + QStringLiteral(" s ago");
  else if (Age < 3600)
    Phrase = QString::number(Age / 60) + QStringLiteral(" min ago");
  else if (Age < 86400)
    Phrase = QString::number(Age / 3600) + QStringLiteral(" h ago");
  else
    Phrase = QStringLiteral("over a day ago");
  return QStringLiteral("Saved · ") + Phrase + QStringLiteral(" · offline");
}

const QStringList& AUTOSAVE_LABEL_SAMPLES() {
  static const QStringList Samples{QStringLiteral("Not saved yet"), autosave_label_text(59), autosave_label_text(3540),
                                   autosave_label_text(82800), autosave_label_text(86400)};
  return Samples;
}

const QStringList& WORD_COUNT_LABEL_SAMPLES() {
  static const QStringList Samples{QStringLiteral("88,888 words · Page 888 of 888"),
                                   QStringLiteral("88,888 words · Cover · 888 pages")};
  return Samples;
}

std::tuple<QString, bool, QString> split_tab_state_label(const QString& Label) {
  const QString Text = text::strip(Label);
  if (Text.endsWith(QStringLiteral("⚠")))
    return {text::strip(Text.left(Text.size() - 1)), true, QStringLiteral("does not add up")};
  const qsizetype Open = Text.lastIndexOf(QLatin1Char('('));
  if (!Text.endsWith(QLatin1Char(')')) || Open < 0) return {Text, false, QString()};
  const QString Name = text::strip(Text.left(Open));
  const QString State = text::strip(Text.mid(Open + 1, Text.size() - Open - 2));
  const qsizetype Slash = State.indexOf(QLatin1Char('/'));
  if (Slash < 0) return {Name, false, State};
  // The counts are shown as written; only a pair of whole numbers can ask for attention.
  const QString Met = State.left(Slash);
  const QString Total = State.mid(Slash + 1);
  const std::optional<long long> MetCount = text::parse_int(Met);
  const std::optional<long long> TotalCount = text::parse_int(Total);
  const bool NeedsAttention = MetCount && TotalCount && *MetCount < *TotalCount;
  return {Name, NeedsAttention, Met + QStringLiteral(" of ") + Total + QStringLiteral(" met")};
}

QString export_file_name(const QString& Title, const QString& Extension) {
  // Only the proposed name is cleaned: a title such as "Plan 2025/26" would otherwise name a
  // folder that does not exist. What the user then types in the dialog is used as it is.
  QString Name;
  Name.reserve(Title.size());
  for (const char32_t C : Title.toUcs4()) {
    const QChar::Category Kind = QChar::category(C);
    // A character that only steers how text shows (a direction override or isolate, a mark, a
    // zero-width space) or another control code has no place in a name that is read: kept, it
    // shows the name reversed or hides what it says. The joiners stay: scripts such as Devanagari
    // and Persian spell words with them.
    const bool IsJoiner = C == 0x200C || C == 0x200D;
    const bool IsWhiteSpace = QChar::isSpace(C);
    if ((Kind == QChar::Other_Format && !IsJoiner) || (Kind == QChar::Other_Control && !IsWhiteSpace)) continue;
    const bool IsSeparator = C == U'/' || C == U'\\';
#ifdef Q_OS_WIN
    const bool IsReserved = C < 0x80 && QStringLiteral("<>:\"|?*").contains(QChar(C));
#else
    const bool IsReserved = false;
#endif
    // A tab or a line break parts words, as the separators part folders.
    if (IsSeparator || Kind == QChar::Other_Control || IsReserved) {
      Name += QLatin1Char('-');
      continue;
    }
    Name += QString::fromUcs4(&C, 1);
  }
  if (Name.isEmpty()) Name = QStringLiteral("Proposal");
  return Name + Extension;
}

QString tab_label_for(const std::optional<ProposalBudget>& Budget) {
  if (!Budget || Budget->is_empty()) return QString::fromUtf8(TAB_LABEL_EMPTY);
  // Asked over every section tab: the top-level rows of all tabs together against the total.
  return QString::fromUtf8(Budget->is_fully_allocated() ? TAB_LABEL_BALANCED : TAB_LABEL_UNBALANCED);
}

void register_screen() {
  exporters::register_exporters();
  registries::register_screen<ZozozuviVazazScreen>(QStringLiteral("ZozozuviVazaz"));
}

}  // namespace qz::proposal_maker_screen

namespace qz {

using namespace proposal_maker_screen;

ZozozuviVazazScreen::ZozozuviVazazScreen(QWidget* Parent)
    : ZozozuviVazazScreen(std::make_unique<OpenProposal>(OpenProposal::data_folder_stores()), Parent) {}

ZozozuviVazazScreen::ZozozuviVazazScreen(std::unique_ptr<OpenProposal> Open, QWidget* Parent)
    : QWidget(Parent),
      config_(AppConfig::load()),
      open_owner_(std::move(Open)),
      open_(*open_owner_),
      action_line_(std::make_unique<ActionLine>()),
      self_(this) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The parts read their widgets once the build below has made them; only the screen names them.
  answer_repository_ = std::make_unique<AnswerRepository>();
  template_catalogue_ = std::make_unique<ProposalTemplateRepository>();
  templates_ = std::make_unique<TemplateActions>(open_, template_widgets_, this, *template_catalogue_);
  ai_manager_ = AiModelManager::instance();
  ai_writing_ = std::make_unique<AiWriting>(open_, ai_writing_widgets_, this, *action_line_, ai_manager_, config_,
                                            provider_source_, *template_catalogue_);
  import_workflow_ =
      std::make_unique<ImportWorkflow>(open_, import_widgets_, this, *action_line_, ai_manager_, provider_source_);
  // The model may have been set up elsewhere (Settings → AI): the chip says so at once, and the
  // import's waiting sections may go on.
  qz::connect(ai_manager_, &AiModelManager::StateChanged, ai_writing_.get(),
              [Writing = ai_writing_.get()](const QString&) { Writing->refresh_ai_status_chip(); });
  qz::connect(ai_manager_, &AiModelManager::StateChanged, import_workflow_.get(),
              &ImportWorkflow::on_ai_state_changed_for_import);

  if (QCoreApplication* App = QCoreApplication::instance())
    qz::connect(App, &QCoreApplication::aboutToQuit, this, &ZozozuviVazazScreen::on_app_about_to_quit);
  has_auto_opened_ = false;
  right_panel_ = std::make_unique<RightPanelLayout>(open_, right_panel_widgets_, this);
  sheet_ = std::make_unique<SheetControls>(open_, sheet_widgets_, this);
  page_dialogs_ = std::make_unique<PageFurnitureDialogs>(open_, page_dialog_widgets_, this);

  side_panels_ = std::make_unique<SidePanelActions>(open_, side_panel_widgets_, this, *action_line_, *answer_repository_, config_);
  // The ribbon's build wires its buttons and font boxes to these.
  formatting_ = std::make_unique<FormatControls>(open_, format_widgets_, this);
  wire_parts();
  build_ui();
  open_.attach_document(*editor->document(), [Editor = editor] { return Editor->html_maker(); });
  connect_signals();
  refresh_grant_call_combo(std::nullopt, true);
  refresh_ngo_profile_combo();
  refresh_open_proposal_combo(std::nullopt, true);
  ai_writing_->start_ai_status_check();
  show_empty_state();
}

void ZozozuviVazazScreen::wire_parts() {
  OpenProposal* Open = &open_;
  AiWriting* Writing = ai_writing_.get();
  ImportWorkflow* Import = import_workflow_.get();
  SidePanelActions* Panels = side_panels_.get();
  TemplateActions* Templates = templates_.get();
  // Requests: the part that does what another asks follows the asking part's signal.
  qz::connect(Templates, &TemplateActions::OpenWanted, this,
              [this](const Proposal& Record, const std::optional<GrantCall>& Call, bool IsNew) {
                open_proposal(Record, Call, IsNew);
              });
  qz::connect(Import, &ImportWorkflow::OpenWanted, this,
              [this](const Proposal& Record, const std::optional<GrantCall>& Call, bool IsNew,
                     const std::shared_ptr<ImportPlan>& Plan,
                     bool IsTextToFollow) { open_proposal(Record, Call, IsNew, Plan, IsTextToFollow); });
  qz::connect(Import, &ImportWorkflow::StoredTextWanted, this, [this] { show_stored_text(); });
  qz::connect(Import, &ImportWorkflow::ImportStarted, this, [this] {
    Q_EMIT ImportDocumentStarted();
    // The window answers by folding its navigation labels, and this screen grows by their width
    // once the window is laid out again. The imported proposal then takes the opening split of
    // the new width, as a proposal opened in that window does, and not the split so far stretched
    // across the width gained: the editor and the side panel, and with the editor's width the
    // zoom that fits the sheet, are what a reopen shows.
    right_panel_->schedule_default_split();
  });
  qz::connect(Import, &ImportWorkflow::GenerationWanted, Writing, &AiWriting::start_generation_queue);
  qz::connect(Writing, &AiWriting::ImportRewriteWanted, Import, &ImportWorkflow::regenerate_whole_import);
  qz::connect(Import, &ImportWorkflow::ModelCheckWanted, Writing, &AiWriting::check_model_unless_checking);
  qz::connect(Writing, &AiWriting::ModelChecked, Import, [Import] { Import->resume_import_if_model_ready(true); });
  qz::connect(Panels, &SidePanelActions::TabLabelWanted, right_panel_.get(), &RightPanelLayout::set_tab_label);
  qz::connect(Import, &ImportWorkflow::RegenerateWarned, Writing, &AiWriting::note_regenerate_warned);
  // The writers into the document say when they start or stop; the parts that must not move or
  // replace sections meanwhile keep it.
  qz::connect(Writing, &AiWriting::QueueRunningChanged, Panels, &SidePanelActions::note_section_queue_running);
  qz::connect(Writing, &AiWriting::QueueRunningChanged, Templates, &TemplateActions::note_section_queue_running);
  qz::connect(Writing, &AiWriting::QueueRunningChanged, Import, &ImportWorkflow::note_section_queue_running);
  qz::connect(Import, &ImportWorkflow::WritingChanged, Writing, &AiWriting::note_import_writing);
  qz::connect(Import, &ImportWorkflow::WritingChanged, Panels, &SidePanelActions::note_import_writing);
  // The section queue's progress shows in the Sections tab; its badges go with the record.
  qz::connect(Writing, &AiWriting::QueueStarted, Panels, &SidePanelActions::on_queue_started);
  qz::connect(Writing, &AiWriting::QueueWarmingUp, Panels, &SidePanelActions::on_queue_warming_up);
  qz::connect(Writing, &AiWriting::QueueProgress, Panels, &SidePanelActions::on_queue_progress);
  qz::connect(Writing, &AiWriting::QueueSectionWritten, Panels, &SidePanelActions::on_queue_section_written);
  qz::connect(Writing, &AiWriting::QueueSectionFailed, Panels, &SidePanelActions::on_queue_section_failed);
  qz::connect(Writing, &AiWriting::QueueFinished, Panels, &SidePanelActions::on_queue_finished);
  for (const auto Change : {&OpenProposal::Opened, &OpenProposal::Closed})
    qz::connect(Open, Change, Panels, &SidePanelActions::forget_generation_badges);
  // Changes: the parts that show them follow.
  qz::connect(Open, &OpenProposal::SectionsChanged, Panels, &SidePanelActions::refresh_sections_panel);
  // The Budget tab shows the budget as it now is, also when its write failed and waits.
  qz::connect(Open, &OpenProposal::BudgetChanged, Panels, &SidePanelActions::refresh_budget_panel);
  // What moved headings to other pages: the Contents page numbers are written again once the
  // layout has settled.
  qz::connect(Writing, &AiWriting::PagesMoved, Templates, &TemplateActions::schedule_contents_refresh);
  qz::connect(Panels, &SidePanelActions::PagesMoved, Templates, &TemplateActions::schedule_contents_refresh);
  qz::connect(sheet_.get(), &SheetControls::PagesMoved, Templates, &TemplateActions::schedule_contents_refresh);
  qz::connect(page_dialogs_.get(), &PageFurnitureDialogs::PagesMoved, Templates,
              &TemplateActions::schedule_contents_refresh);
  qz::connect(page_dialogs_.get(), &PageFurnitureDialogs::StyleChanged, formatting_.get(),
              &FormatControls::refresh_format_controls);
  // The chip tells whether imported sections wait for the model: that follows the open record.
  for (const auto Change : {&OpenProposal::Opened, &OpenProposal::Closed, &OpenProposal::PlanChanged})
    qz::connect(Open, Change, Writing, &AiWriting::refresh_ai_status_chip);
  // What AI Polish All does depends on how the record was made (imported or not).
  qz::connect(Open, &OpenProposal::RecordChanged, Writing, &AiWriting::refresh_polish_button_tooltip);
}

ZozozuviVazazScreen::~ZozozuviVazazScreen() {
  // A running thread is never destroyed and none outlives the screen: each is cancelled and
  // joined.
  open_.release_workers();
  // The base destructor closes the screen and takes the focus from the box that has it, which
  // then reports its edit (the title, the grant total); by then the screen is no longer whole,
  // so nothing inside it reaches it.
  for (QObject* Child : findChildren<QObject*>()) QObject::disconnect(Child, nullptr, this, nullptr);
}

bool ZozozuviVazazScreen::is_alive() const { return !open_.is_ending() && !self_.isNull(); }

// ---- Layout -------------------------------------------------------------------------------

void ZozozuviVazazScreen::build_ui() {
  const ColorTable& Colors = theme::COLORS();
  setObjectName(QStringLiteral("ZozozuviVazazScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#ZozozuviVazazScreen{background:") + Colors.at(QStringLiteral("window")) +
                QStringLiteral(";}"));
  auto* OuterLayout = new QVBoxLayout(this);
  OuterLayout->setContentsMargins(0, 0, 0, 0);
  OuterLayout->setSpacing(0);

  chrome_container = new QWidget(this);
  chrome_container->setObjectName(QStringLiteral("ProposalChrome"));
  chrome_container->setAttribute(Qt::WA_StyledBackground);
  chrome_container->setStyleSheet(QStringLiteral("QWidget#ProposalChrome{background:") +
                                  Colors.at(QStringLiteral("border")) + QStringLiteral(";}"));
  OuterLayout->addWidget(chrome_container);
  auto* ChromeLayout = new QVBoxLayout(chrome_container);
  ChromeLayout->setContentsMargins(0, 0, 0, CHROME_ROW_GAP_PX);
  ChromeLayout->setSpacing(CHROME_ROW_GAP_PX);
  ChromeLayout->addWidget(build_header_bar(chrome_container));
  ChromeLayout->addWidget(build_ribbon(chrome_container));

  body_stack = new QWidget(this);
  auto* BodyRow = new QHBoxLayout(body_stack);
  BodyRow->setContentsMargins(0, 0, 0, 0);
  BodyRow->setSpacing(0);
  OuterLayout->addWidget(body_stack, 1);

  auto* BodyContent = new QWidget(body_stack);
  auto* BodyLayout = new QVBoxLayout(BodyContent);
  BodyLayout->setContentsMargins(0, 0, 0, 0);
  BodyRow->addWidget(BodyContent, 1);
  empty_state_widget = build_empty_state(BodyContent);
  BodyLayout->addWidget(empty_state_widget);
  right_panel_widgets_.editor_splitter = build_editor_splitter(BodyContent);
  BodyLayout->addWidget(right_panel_widgets_.editor_splitter, 1);
  right_panel_widgets_.editor_splitter->hide();

  right_panel_widgets_.right_panel_rail = new RightPanelRail();
  right_panel_widgets_.right_panel_rail->setObjectName(QStringLiteral("ProposalRightPanelRail"));
  qz::connect(right_panel_widgets_.right_panel_rail, &RightPanelRail::TabActivated, right_panel_.get(),
              &RightPanelLayout::on_rail_tab_activated);

  right_panel_widgets_.right_rail_column = new QWidget(body_stack);
  right_panel_widgets_.right_rail_column->setObjectName(QStringLiteral("ProposalRightRailColumn"));
  auto* RailColumn = new QVBoxLayout(right_panel_widgets_.right_rail_column);
  RailColumn->setContentsMargins(0, 0, 0, 0);
  RailColumn->setSpacing(4);
  expand_panel_button = new QPushButton();
  expand_panel_button->setObjectName(QStringLiteral("ProposalExpandPanelButton"));
  expand_panel_button->setIcon(PanelToggleIconFactory::state_icon(RIGHT_RAIL_TOGGLE_ICON_PX, true));
  expand_panel_button->setIconSize(QSize(RIGHT_RAIL_TOGGLE_ICON_PX, RIGHT_RAIL_TOGGLE_ICON_PX));
  expand_panel_button->setFixedSize(RAIL_WIDTH_PX, RAIL_WIDTH_PX);
  expand_panel_button->setCursor(Qt::PointingHandCursor);
  expand_panel_button->setStyleSheet(
      QStringLiteral("QPushButton{border:1px solid transparent; background:transparent;}QPushButton:hover{background:") +
      Colors.at(QStringLiteral("surface")) + QStringLiteral("; border-color:") + Colors.at(QStringLiteral("border")) +
      QStringLiteral("; border-radius:") + QString::number(TOOL_RADIUS_PX) + QStringLiteral("px;}"));
  accessibility::name_control(expand_panel_button, QStringLiteral("Expand panel"),
                              QStringLiteral("Reopens the side panel on the tab it last showed"));
  expand_panel_button->setToolTip(QStringLiteral("Expand panel"));
  qz::connect(expand_panel_button, &QPushButton::clicked, this, [this] { right_panel_->expand_right_panel(); });
  RailColumn->addWidget(expand_panel_button);
  RailColumn->addWidget(right_panel_widgets_.right_panel_rail);
  RailColumn->addStretch(1);
  BodyRow->addWidget(right_panel_widgets_.right_rail_column);

  OuterLayout->addWidget(build_save_failure_banner());
  OuterLayout->addWidget(build_status_bar());
  right_panel_->restore_right_panel_state();
}

// ---- First show, resize, empty state --------------------------------------------------------

void ZozozuviVazazScreen::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  guarded(QStringLiteral("proposal maker first show"), [&] {
    if (!Event->spontaneous()) right_panel_->schedule_default_split();
    // Budget templates may have changed on their own screen while this one was hidden.
    if (!Event->spontaneous() && open_.record()) side_panels_->refresh_budget_panel();
    if (has_auto_opened_ || open_.record()) return;
    has_auto_opened_ = true;
    std::vector<Proposal> All;
    try {
      All = open_.proposals().list_headings();
    } catch (const std::exception& Error) {
      log_exception(QStringLiteral("proposal maker first show: proposals not read"), Error);
      set_empty_state_failure(
          QStringLiteral("Quillora could not read the saved proposals from its database (%1). Nothing was "
                         "changed. Check that the data folder exists and can be read and written, then open "
                         "the Proposal Maker again.")
              .arg(shown_path(open_.proposals().DbPath)));
      return;
    }
    if (All.empty() || !All.front().Id) return;
    std::optional<Proposal> First = open_.proposals().get_by_id(*All.front().Id);
    if (!First) return;
    open_proposal(*First, open_.linked_call_of(*First), false);
  });
}

void ZozozuviVazazScreen::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  guarded(QStringLiteral("proposal maker resize"), [&] {
    if (right_panel_widgets_.right_panel_frame != nullptr) right_panel_->apply_tab_elide();
    if (right_panel_->is_default_split_pending()) right_panel_->apply_default_split();
  });
}

void ZozozuviVazazScreen::show_empty_state() {
  set_empty_state_failure(std::nullopt);
  ai_writing_->refresh_polish_button_tooltip();
  right_panel_widgets_.editor_splitter->hide();
  empty_state_widget->show();
  side_panel_widgets_.budget_panel->set_enabled_for_proposal(false);
  right_panel_->apply_right_panel_mode();
}

void ZozozuviVazazScreen::show_editor() {
  const bool WasHidden = right_panel_widgets_.editor_splitter->isHidden();
  empty_state_widget->hide();
  right_panel_widgets_.editor_splitter->show();
  if (WasHidden) right_panel_->schedule_default_split();
  side_panel_widgets_.budget_panel->set_enabled_for_proposal(true);
  right_panel_->apply_right_panel_mode();
}

}  // namespace qz
