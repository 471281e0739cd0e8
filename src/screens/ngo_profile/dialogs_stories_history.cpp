// The impact and stories editor and the history and approach editor.

#include "widgets/file_dialog_folder.h"
#include "widgets/font_manager_widgets.h"
#include "core/qt_connect.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/ai/ngo_profile_ai.h"
#include "utils/record_json.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace qz {

using namespace ngo_profile_dialogs;
using namespace ngo_profile_dialogs::detail;

namespace {
// The fewest lines a story box of History & Approach shows, however small the dialog.
constexpr int STORY_MIN_LINES = 4;

// Both settings keep markup out: a stored "<b>" shows as those three characters, and pasted text
// loses its formatting.
QTextEdit* plain_text_edit(const QString& Text, const QString& Placeholder) {
  auto* Edit = new QTextEdit();
  Edit->setAcceptRichText(false);
  Edit->setPlainText(Text);
  Edit->setPlaceholderText(Placeholder);
  return Edit;
}
}  // namespace

// ---- impact and stories ----

ImpactMetricRowWidget::ImpactMetricRowWidget(const ImpactMetric& Metric, QWidget* Parent) : QWidget(Parent) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  value_input = line_edit(Metric.Value, QStringLiteral("4,200"));
  value_input->setFixedWidth(80);
  label_input = line_edit(Metric.Label, QStringLiteral("Children reached"));
  Layout->addWidget(value_input);
  Layout->addWidget(label_input, 1);
}

// The label comes first in ImpactMetric although the value stands first on screen. Both are text,
// so the wrong order would compile and swap them.
ImpactMetric ImpactMetricRowWidget::to_model() const { return {strip(label_input->text()), strip(value_input->text())}; }

// The photo path has no input: it is held in PhotoPath, and the tick on the button is the only
// sign that a photo is set. The text is filled in before its signal is connected, so the
// constructor makes the first word count itself.
SuccessStoryRowWidget::SuccessStoryRowWidget(const SuccessStory& Story, QWidget* Parent)
    : QWidget(Parent), PhotoPath(Story.PhotoPath) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(3);
  auto* TitleRow = new QHBoxLayout();
  title_input = line_edit(Story.Title, QStringLiteral("Story title"));
  photo_button = widgets_common::make_button(PhotoPath.isEmpty() ? QStringLiteral("📷") : QStringLiteral("📷 ✔"),
                                             QStringLiteral("ghost"));
  photo_button->setFixedWidth(50);
  polish_button = widgets_common::make_button(QStringLiteral("✨ Polish with AI"), QStringLiteral("secondary"));
  TitleRow->addWidget(title_input, 1);
  TitleRow->addWidget(photo_button);
  TitleRow->addWidget(polish_button);
  Layout->addLayout(TitleRow);
  story_text_edit = plain_text_edit(Story.Story, QStringLiteral("~150-word success story…"));
  story_text_edit->setMinimumHeight(widgets_common::PARAGRAPH_MIN_HEIGHT);
  Layout->addWidget(story_text_edit);
  word_count_label = new QLabel();
  // Digits of equal width keep the label steady while the count changes with the typing.
  font_manager::apply_tabular_figures(word_count_label);
  Layout->addWidget(word_count_label);
  qz::connect(photo_button, &QPushButton::clicked, this, [this] { on_pick_photo(); },
              QStringLiteral("SuccessStoryRow.pick_photo"));
  qz::connect(polish_button, &QPushButton::clicked, this, [this] { on_polish_clicked(); },
              QStringLiteral("SuccessStoryRow.polish"));
  qz::connect(story_text_edit, &QTextEdit::textChanged, this, [this] { refresh_word_count(); },
              QStringLiteral("SuccessStoryRow.count"));
  refresh_word_count();
}

// Counts the text as it stands in the box on each change, including changes made by code, such as
// the polished wording.
void SuccessStoryRowWidget::refresh_word_count() {
  const int Count = int(text::split(story_text_edit->toPlainText()).size());
  // The target may be passed by half before the colour changes. For a target of 150 the limit is
  // 225: 225 words are still muted, 226 get the warning colour. It is only a hint; a longer story
  // can be saved.
  const QString Colour = Count > WORD_COUNT_TARGET * 1.5 ? palette_colour("warn") : palette_colour("muted");
  word_count_label->setStyleSheet(QStringLiteral("color:") + Colour + QStringLiteral("; font-size:") + small_px() +
                                  QStringLiteral("px;"));
  word_count_label->setText(QString::number(Count) + QStringLiteral(" words (target ~") +
                            QString::number(WORD_COUNT_TARGET) + u')');
}

void SuccessStoryRowWidget::on_polish_clicked() {
  // Replaces the whole text, which also clears the undo history of the box, so the earlier wording
  // cannot be brought back with undo. The change signal then updates the word count.
  story_text_edit->setPlainText(ngo_profile_ai::polish_wording(story_text_edit->toPlainText()));
}

void SuccessStoryRowWidget::on_pick_photo() {
  const QPointer<SuccessStoryRowWidget> Self(this);
  const QString Chosen = file_dialog_folder::get_open_file_name(this, QStringLiteral("Select Photo"),
                                                                QString::fromLatin1(IMAGE_FILE_FILTER));
  // Cancelling gives an empty path and keeps the current photo. The row may also be gone by the
  // time the picker closes, so Self is tested before any member is touched.
  if (!Self || Chosen.isEmpty()) return;
  PhotoPath = Chosen;
  photo_button->setText(QStringLiteral("📷 ✔"));
}

// Values go by position: title, story, photo path. All three are passed as text, so a change in
// the order of the fields would not be caught by the compiler.
SuccessStory SuccessStoryRowWidget::to_model() const {
  return {strip(title_input->text()), strip(story_text_edit->toPlainText()), PhotoPath};
}

ImpactStoriesDialog::ImpactStoriesDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("🏆 Edit: Impact & Success Stories"),
                     QStringLiteral("Executive Summary, Track Record, Impact sections"), Parent) {
  setMinimumWidth(600);
  // The table has to be made before the next statement, which lays out both the table and the
  // button member handed over here. The stories below follow the same pattern.
  metrics_table = make_rows_table<ImpactMetricRowWidget>(Profile.ImpactMetrics, add_metric_button,
                                                         QStringLiteral("＋ Add metric"),
                                                         QStringLiteral("ImpactStoriesDialog.add_metric"));
  form_layout->addWidget(labeled(QStringLiteral("Impact numbers (label + value, reusable in any proposal)"),
                                 table_with_button(metrics_table, add_metric_button)));
  stories_table = make_rows_table<SuccessStoryRowWidget>(Profile.SuccessStories, add_story_button,
                                                         QStringLiteral("＋ Add story"),
                                                         QStringLiteral("ImpactStoriesDialog.add_story"));
  form_layout->addWidget(labeled(QStringLiteral("Success stories (title + ~150-word story + photo)"),
                                 table_with_button(stories_table, add_story_button)));
}

// Stops at the first story with text but no title and returns the message for the user; an empty
// result means the dialog may be saved. A row with neither title nor text passes, and get_values
// then leaves it out, together with any photo chosen for it.
std::optional<QString> ImpactStoriesDialog::validate() const {
  // An untitled story would be dropped on Save and its text lost with it.
  for (const SuccessStoryRowWidget* Row : stories_table->rows_of<SuccessStoryRowWidget>()) {
    // Reads the row through to_model, as get_values does, so both judge the same trimmed text: a
    // title made only of spaces counts as empty in both.
    const SuccessStory Story = Row->to_model();
    if (Story.Title.isEmpty() && !Story.Story.isEmpty()) {
      return QStringLiteral("Give each success story a title, or remove it.");
    }
  }
  return std::nullopt;
}

// A metric is kept only with a label and a story only with a title. A metric with the value
// "4,200" and no label is left out without a message, since validate looks at stories only.
json_text::Json ImpactStoriesDialog::get_values() const {
  const QList<ImpactMetric> Metrics =
      metrics_table->models_of<ImpactMetricRowWidget>([](const ImpactMetric& M) { return !M.Label.isEmpty(); });
  const QList<SuccessStory> Stories =
      stories_table->models_of<SuccessStoryRowWidget>([](const SuccessStory& S) { return !S.Title.isEmpty(); });
  json_text::Json Values = json_text::Json::object();
  Values["ImpactMetrics"] = record_json::to_json_safe(Metrics);
  Values["SuccessStories"] = record_json::to_json_safe(Stories);
  return Values;
}

// ---- history and approach ----

MilestoneRowWidget::MilestoneRowWidget(const Milestone& MilestoneEntry, QWidget* Parent) : QWidget(Parent) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  // The year is free text, so a span such as "2015–16" can be entered too.
  year_input = line_edit(MilestoneEntry.Year, QStringLiteral("Year"));
  year_input->setFixedWidth(60);
  achievement_input = line_edit(MilestoneEntry.Achievement, QStringLiteral("Achievement"));
  Layout->addWidget(year_input, 0);
  Layout->addWidget(achievement_input, 1);
}

Milestone MilestoneRowWidget::to_model() const { return {strip(year_input->text()), strip(achievement_input->text())}; }

// Both stories go into the form with stretch 1 and the milestones with none, so the milestones
// take what they need and the stories divide the rest equally.
HistoryApproachDialog::HistoryApproachDialog(const NGOProfile& Profile, QWidget* Parent)
    : BaseCardDialog(QStringLiteral("📜 Edit: History & Approach"),
                     QStringLiteral("About the Organization, Methodology · core AI context"), Parent) {
  setMinimumWidth(560);
  // The two stories share the height the milestones leave, each at least a few lines tall.
  founding_story_edit = plain_text_edit(Profile.FoundingStory, QStringLiteral("Founding story (2–3 sentences)…"));
  form_layout->addWidget(labeled(QStringLiteral("Founding story"), founding_story_edit), 1);
  milestones_table = make_rows_table<MilestoneRowWidget>(Profile.Milestones, add_milestone_button,
                                                         QStringLiteral("＋ Add milestone"),
                                                         QStringLiteral("HistoryApproachDialog.add"));
  form_layout->addWidget(labeled(QStringLiteral("Milestones (year + achievement)"),
                                 table_with_button(milestones_table, add_milestone_button)));
  approach_edit = plain_text_edit(Profile.ApproachDescription, QStringLiteral("Our approach / how we work…"));
  form_layout->addWidget(labeled(QStringLiteral("Our approach / how we work"), approach_edit), 1);
  for (QTextEdit* Edit : {founding_story_edit, approach_edit}) {
    // The font from the style sheet applies only once a widget is polished, which normally happens
    // when it is first shown. Without this call the line height below could be measured with
    // another font.
    Edit->ensurePolished();
    const QMargins Frame = Edit->contentsMargins();
    // Adds the document's own margin and the frame, top and bottom, to the lines; without them the
    // last line would be cut. With a line spacing of 17, a document margin of 4 and a frame of 1
    // on each side, the height is 68 + 8 + 2 = 78. The margin is a fraction in Qt, so it is
    // rounded up.
    Edit->setMinimumHeight(STORY_MIN_LINES * Edit->fontMetrics().lineSpacing() +
                           2 * int(std::ceil(Edit->document()->documentMargin())) + Frame.top() + Frame.bottom());
  }
  give_spare_height_to_form();
}

// A milestone is kept only if it has a year; an achievement without one is left out. The two
// stories lose spaces and blank lines at their ends, and may be saved empty.
json_text::Json HistoryApproachDialog::get_values() const {
  const QList<Milestone> Milestones =
      milestones_table->models_of<MilestoneRowWidget>([](const Milestone& M) { return !M.Year.isEmpty(); });
  json_text::Json Values = json_text::Json::object();
  Values["FoundingStory"] = record_json::to_json_safe(strip(founding_story_edit->toPlainText()));
  Values["Milestones"] = record_json::to_json_safe(Milestones);
  Values["ApproachDescription"] = record_json::to_json_safe(strip(approach_edit->toPlainText()));
  return Values;
}

}  // namespace qz
