// The AI status chip: the model's readiness, checked on a worker thread, shown as a soft pill.
#include <QLabel>

#include "core/ai_model_manager.h"
#include "core/background_task.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/proposal_maker/generation/ai_writing.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/generation/queue.h"
#include "services/import/writing/flow.h"
#include "screens/proposal_maker/generation/ai_writing_widgets.h"
#include "utils/html.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"

namespace qz {

using namespace proposal_maker_screen;

void AiWriting::refresh_ai_status_chip() {
  if (open_.is_ending()) return;
  AiModelManager* Manager = ai_manager_;
  const AiModelState Current = Manager->state();
  const QString State = ai_model_manager::state_value(Current);
  QString Shown = QStringLiteral("{model}");
  for (const auto& [Value, Text] : AI_STATUS_TEXT()) {
    if (Value == State) {
      Shown = Text;
      break;
    }
  }
  Shown.replace(QStringLiteral("{model}"), ai_model_manager::public_model_name(Manager->model_tag()));
  // Only the local model writes an imported section: while some wait for it, the offline drafter
  // is not writing them, and the chip says what is happening to them instead.
  const QString Offline = QStringLiteral("offline drafting");
  if (Shown.contains(Offline) && open_.import_plan() && !import_flow::waiting_section_ids(*open_.import_plan()).isEmpty())
    Shown.replace(Offline, QStringLiteral("imported sections waiting"));
  style_ai_status_chip(Shown, Current == AiModelState::READY);
}

void AiWriting::style_ai_status_chip(const QString& Text, bool IsReady, const QString& ToolTip) {
  QLabel* Chip = widgets_.ai_status_chip;
  if (Chip == nullptr) return;
  const ColorTable& Colors = theme::COLORS();
  const auto C = [&](const char* Token) { return Colors.at(QString::fromLatin1(Token)); };
  const QString Ground = IsReady ? C("success_soft") : C("surface_alt");
  const QString Border = IsReady ? C("success_soft") : C("border");
  const QString TextColor = IsReady ? C("success") : C("text_muted");
  const QString Dot = IsReady ? C("success") : C("text_disabled");
  // The state text comes from a fixed table, but it is escaped all the same: the label is rich text.
  Chip->setTextFormat(Qt::RichText);
  Chip->setText(QStringLiteral("<span style=\"color:") + Dot + QStringLiteral("\">●</span> ") + html::escape(Text));
  Chip->setStyleSheet(status_chip_stylesheet(Ground, Border, TextColor));
  Chip->setToolTip(ToolTip);
}

void AiWriting::start_ai_status_check() {
  // Every call is a check of its own; an earlier one still running ends by itself. The check
  // reports its failures as the model's state, so it always ends in a refresh of the chip.
  QThread* Worker = background::run<bool>(
      this, QStringLiteral("AI status check"),
      [Manager = ai_manager_] {
        if (Manager != nullptr) Manager->ensure_ready();
        return true;
      },
      [this](bool) { on_ai_status_checked(); });
  open_.keep_worker(Worker);
  ai_check_worker_ = Worker;
}

void AiWriting::check_model_unless_checking() {
  if (ai_check_worker_.isNull() || !ai_check_worker_->isRunning()) start_ai_status_check();
}

void AiWriting::on_ai_status_checked() {
  if (open_.is_ending()) return;
  refresh_ai_status_chip();
  Q_EMIT ModelChecked();
}


}  // namespace qz
