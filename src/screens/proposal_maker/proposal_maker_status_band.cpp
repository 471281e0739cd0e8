// The status band along the bottom of the screen, and the debounced refresh chain that keeps it
// and the right-hand panels in step with the editor. The editor's change and caret signals fire
// while an edit is still being committed, so their slots only restart timers; every read of the
// document happens in a timer slot, on a later turn of the event loop.

#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

#include "core/font_manager.h"
#include "core/qt_connect.h"
#include "core/theme.h"
#include "screens/ngo_profile/widgets_common.h"
#include "screens/proposal_maker/editor/editor.h"
#include "screens/proposal_maker/editor/action_line.h"
#include "screens/proposal_maker/open_proposal.h"
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "services/ai/proposal_ai.h"
#include "services/document/proposal_sections.h"
#include "utils/numbers.h"
#include "widgets/stable_width.h"
#include "screens/proposal_maker/proposal_maker_texts.h"
#include "screens/proposal_maker/proposal_maker_chrome_styles.h"
#include "screens/proposal_maker/panels/side_panel_actions.h"
#include "screens/proposal_maker/editor/format_controls.h"

namespace qz {

using namespace proposal_maker_screen;

namespace proposal_maker_screen {

namespace {

// "1 word", "2 words", the count grouped as the band shows it.
QString words_text(long long Words) {
  return numbers::group_int(Words) + (Words == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
}

}  // namespace

QString word_count_text(long long Words, int Page, int PageCount) {
  return words_text(Words) + QStringLiteral(" · Page ") + QString::number(Page) + QStringLiteral(" of ") +
         QString::number(PageCount);
}

QString cover_count_text(long long Words, int PagesAfterCover) {
  return words_text(Words) + QStringLiteral(" · Cover · ") + QString::number(PagesAfterCover) +
         (PagesAfterCover == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"));
}

namespace {

// (heading start, name) of every present row with a heading, sub-sections included, in heading
// order.
std::vector<std::pair<int, QString>> present_headings(const std::vector<SectionStatus>& Sections) {
  std::vector<std::pair<int, QString>> Present;
  for (const SectionStatus& Row : proposal_sections::flatten_sections(Sections))
    if (Row.IsPresent && Row.HeadingBlock) Present.emplace_back(Row.HeadingBlock->StartPosition, Row.Name);
  std::stable_sort(Present.begin(), Present.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  return Present;
}

}  // namespace

QString section_text_between_headings(const QString& FullText, const std::vector<SectionStatus>& Sections,
                                      const QString& SectionName) {
  const std::vector<std::pair<int, QString>> Present = present_headings(Sections);
  const auto Target =
      std::find_if(Present.begin(), Present.end(), [&](const auto& Row) { return Row.second == SectionName; });
  if (Target == Present.end()) return FullText;
  const int Start = Target->first;
  const auto Next = std::find_if(Present.begin(), Present.end(), [&](const auto& Row) { return Row.first > Start; });
  const qsizetype From = std::clamp<qsizetype>(Start, 0, FullText.size());
  if (Next == Present.end()) return FullText.mid(From);
  const qsizetype To = std::clamp<qsizetype>(Next->first, From, FullText.size());
  return FullText.mid(From, To - From);
}

QString section_name_at(const std::vector<SectionStatus>& Sections, int CaretPosition) {
  QString Name;
  for (const auto& [Start, RowName] : present_headings(Sections))
    if (Start <= CaretPosition) Name = RowName;
  return Name;
}

}  // namespace proposal_maker_screen

QFrame* ZozozuviVazazScreen::build_status_bar() {
  const ColorTable& Colors = theme::COLORS();
  const auto C = [&](const char* Token) { return Colors.at(QString::fromLatin1(Token)); };
  const QString Small = QString::number(font_manager::FONTS().at(QStringLiteral("small"))) + QStringLiteral("px");

  auto* Band = new QFrame();
  Band->setObjectName(QStringLiteral("ProposalStatusBar"));
  Band->setAttribute(Qt::WA_StyledBackground);
  Band->setStyleSheet(command_strip_stylesheet(QStringLiteral("ProposalStatusBar"), C("surface"), true));
  auto* Row = new QHBoxLayout(Band);
  Row->setContentsMargins(12, 4, 12, 4);
  Row->setSpacing(16);

  const QString StatusStyle = QStringLiteral("color:") + C("text_muted") + QStringLiteral("; font-size:") + Small +
                              QStringLiteral("; background:transparent;");
  autosave_label = new QLabel();
  autosave_label->setObjectName(QStringLiteral("AutosaveLabel"));
  autosave_label->setStyleSheet(StatusStyle);
  stable_width::make_stable_number_widget(autosave_label, AUTOSAVE_LABEL_SAMPLES());
  Row->addWidget(autosave_label);

  word_count_label = new QLabel(QStringLiteral("0 words"));
  word_count_label->setObjectName(QStringLiteral("ProposalWordCountLabel"));
  word_count_label->setStyleSheet(StatusStyle);
  stable_width::make_stable_number_widget(word_count_label, WORD_COUNT_LABEL_SAMPLES());
  Row->addWidget(word_count_label);

  tone_label = new QLabel(QStringLiteral("Tone —"));
  tone_label->setObjectName(QStringLiteral("ProposalToneLabel"));
  tone_label->setStyleSheet(StatusStyle);
  Row->addWidget(tone_label);

  ghost_toggle_button = new QPushButton(QStringLiteral("Ghost text on"));
  ghost_toggle_button->setObjectName(QStringLiteral("ProposalGhostToggleButton"));
  ghost_toggle_button->setCheckable(true);
  ghost_toggle_button->setChecked(true);
  ghost_toggle_button->setCursor(Qt::PointingHandCursor);
  ghost_toggle_button->setToolTip(QStringLiteral("Inline AI suggestions as you type. Tab accepts, Esc dismisses."));
  ghost_toggle_button->setStyleSheet(
      QStringLiteral("QPushButton{border:1px solid ") + C("border") + QStringLiteral("; border-radius:") +
      QString::number(CHIP_RADIUS_PX) + QStringLiteral("px; padding:1px 8px; color:") + C("text") +
      QStringLiteral("; font-size:") + Small + QStringLiteral("; font-weight:") + QString::number(LABEL_WEIGHT) +
      QStringLiteral("; background:") + C("surface") + QStringLiteral(";}QPushButton:checked{background:") +
      C("accent_soft") + QStringLiteral("; border-color:") + C("accent_soft") +
      QStringLiteral(";}QPushButton:hover{background:") + C("surface_alt") + QStringLiteral("; border-color:") +
      C("border_strong") + QStringLiteral(";}QPushButton:focus{border:2px solid ") + C("focus_ring") +
      QStringLiteral(";}"));
  qz::connect(ghost_toggle_button, &QPushButton::clicked, this, [this] { on_ghost_toggle_clicked(); });
  Row->addWidget(ghost_toggle_button);

  Row->addStretch(1);

  ai_action_label = new QLabel();
  ai_action_label->setObjectName(QStringLiteral("ProposalActionLabel"));
  // It carries importer messages, headings and file names: never read them as markup.
  ai_action_label->setTextFormat(Qt::PlainText);
  // A long message (an import's warnings) is cut at the band's edge, its whole text in the
  // tooltip, instead of widening the window past the screen.
  ai_action_label->setMinimumWidth(1);
  ai_action_label->setStyleSheet(QStringLiteral("color:") + C("text") + QStringLiteral("; font-size:") + Small +
                                 QStringLiteral("; background:transparent;"));
  Row->addWidget(ai_action_label);
  action_line_->attach(ai_action_label);

  side_panel_widgets_.donor_reqs_warning_label = new QLabel();
  side_panel_widgets_.donor_reqs_warning_label->setObjectName(QStringLiteral("ProposalDonorReqsWarningLabel"));
  side_panel_widgets_.donor_reqs_warning_label->setStyleSheet(QStringLiteral("color:") +
                                          widgets_common::PALETTE().at(QStringLiteral("warn")) +
                                          QStringLiteral("; font-size:") + Small + QStringLiteral("; font-weight:600;"));
  Row->addWidget(side_panel_widgets_.donor_reqs_warning_label);

  Row->addLayout(build_zoom_control());
  // Every new pagination (an edit settled, a generation or an import written, a zoom, a page
  // set-up) is read into the page text at once, not at the next caret move.
  if (editor != nullptr) qz::connect(editor, &ProposalEditor::PagesChanged, this, &ZozozuviVazazScreen::refresh_status_bar);

  autosave_label_timer_ = new QTimer(this);
  qz::connect(autosave_label_timer_, &QTimer::timeout, this, &ZozozuviVazazScreen::refresh_autosave_label);
  autosave_label_timer_->start(AUTOSAVE_LABEL_REFRESH_MS);
  return Band;
}

void ZozozuviVazazScreen::refresh_status_bar() {
  if (!is_alive()) return;
  // A stored text read on a worker, or an import's built document still to follow, leaves the
  // editor empty for a while: the band says it is being opened, not that the proposal holds no
  // words on one page, until the text is in and laid out.
  if (is_reading_text() || open_.is_text_in_record() || editor->is_laying_out_in_turns()) {
    word_count_label->setText(QString::fromUtf8(OPENING_TEXT));
    return;
  }
  // Numbered as the sheets are: a cover carries no number and the count leaves it out.
  const int Sheet = editor->page_position().first;
  const auto Label = editor->display_page_number(Sheet - 1);
  word_count_label->setText(Label ? word_count_text(editor->word_count(), Label->first, Label->second)
                                  : cover_count_text(editor->word_count(), editor->page_count() - 1));
  // Restarting a running single-shot timer pushes it back, so the tone detector, which reads a
  // whole section, runs once the text has been quiet for the debounce and not behind every key.
  tone_timer_->start(TONE_DEBOUNCE_MS);
}

void ZozozuviVazazScreen::refresh_tone_label() {
  if (!is_alive()) return;
  const std::vector<SectionStatus> Sections = open_.sections();
  const QString CurrentName = side_panels_->current_section_name(Sections);
  const QString SectionText = CurrentName.isEmpty() ? editor->toPlainText() : section_body_text(CurrentName);
  tone_label->setText(QStringLiteral("Tone ") + proposal_ai::detect_tone(SectionText));
}

QString ZozozuviVazazScreen::section_body_text(const QString& SectionName) {
  return section_text_between_headings(editor->toPlainText(), open_.sections(), SectionName);
}

void ZozozuviVazazScreen::on_cursor_moved() {
  if (!is_alive()) return;
  schedule_panel_refresh();
  formatting_->schedule_format_controls_refresh();
}

void ZozozuviVazazScreen::schedule_panel_refresh() { panel_refresh_timer_->start(PANEL_REFRESH_DEBOUNCE_MS); }

void ZozozuviVazazScreen::perform_panel_refresh() {
  if (!is_alive()) return;
  // C++ has no error for a widget used after its destruction: the liveness check between the
  // two steps stands for it, and any error of the first step skips the second and goes on to
  // the guard of the timer slot, which logs it.
  side_panels_->refresh_sections_panel();
  if (!is_alive()) return;
  refresh_status_bar();
}

}  // namespace qz
