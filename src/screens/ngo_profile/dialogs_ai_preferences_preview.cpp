// The live preview of the AI writing preferences editor: the system prompt and a section's user
// prompt as generation would build them from the panes now, the request's shape, the token meter
// and the trim report. The profile is copied with the draft preferences; nothing is saved.

#include "screens/ngo_profile/dialogs_ai_preferences.h"

#include "core/ai_model_manager.h"
#include "core/crash_logger.h"
#include "core/locale_service.h"
#include "screens/ngo_profile/dialogs_cards.h"
#include "screens/ngo_profile/widgets_common.h"
#include "services/ai/budgets.h"
#include "services/ai/prompt_builder.h"
#include "services/ai/text_provider.h"
#include "services/ai/ngo_profile_ai.h"
#include "utils/text.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qz {

using namespace ngo_profile_dialogs;
using ngo_profile_dialogs::detail::palette_colour;
using ngo_profile_dialogs::detail::small_px;

namespace {

// Separates the parts of the token meter.
const QString DOT = QStringLiteral("  \u00B7  ");

}  // namespace

// Creates the widgets that refresh_preview() writes to, so it has to run before the first refresh.
// The views and the trim report start empty.
void AIPreferencesDialog::build_preview_pane() {
  add_pane(QStringLiteral("preview"), [&](QVBoxLayout* Fields) {
    preview_tabs = new QTabWidget();
    system_prompt_preview = readonly_monospace();
    system_prompt_preview->setAccessibleName(QStringLiteral("System prompt"));
    preview_tabs->addTab(system_prompt_preview, QStringLiteral("System prompt"));
    auto* UserTab = new QWidget();
    auto* UserLayout = new QVBoxLayout(UserTab);
    UserLayout->setContentsMargins(0, 6, 0, 0);
    preview_section_combo = new QComboBox();
    preview_section_combo->addItems(section_names_for_rules());
    user_prompt_preview = readonly_monospace();
    UserLayout->addWidget(labeled(QStringLiteral("Section"), preview_section_combo));
    user_prompt_preview->setAccessibleName(QStringLiteral("User prompt"));
    UserLayout->addWidget(user_prompt_preview, 1);
    preview_tabs->addTab(UserTab, QStringLiteral("User prompt"));
    request_json_preview = readonly_monospace();
    request_json_preview->setAccessibleName(QStringLiteral("Request JSON"));
    preview_tabs->addTab(request_json_preview, QStringLiteral("Request JSON"));
    trim_report_label = detail::small_caption(QString());
    // The tabs take the spare height of the pane, which is why add_pane is told below to add no
    // stretch of its own.
    Fields->addWidget(preview_tabs, 1);
    Fields->addWidget(trim_report_label);
    // A change of section refreshes at once; filling the combo above triggered nothing.
    qz::connect(preview_section_combo, &QComboBox::currentTextChanged, this, [this] { refresh_preview_logged(); },
                QStringLiteral("AIPreferencesDialog.preview_section"));
  }, false);
}

// Reads the panes once and derives everything from that one draft, so the meter, the rail and the
// tabs agree. Both system prompt compilations run before the first widget is written, so if one
// throws, the preview is untouched.
void AIPreferencesDialog::refresh_preview() {
  const AIWritingPreferences Preferences = draft_preferences();
  // The prompt builders take a whole profile, so the draft goes into a local copy and profile_
  // stays as it is.
  NGOProfile PreviewProfile = profile_;
  PreviewProfile.AIPreferences = Preferences;
  // A token budget of 0 means none was chosen and is passed as an empty optional, which leaves the
  // size to default_budget; 6000 is passed on as 6000.
  const PromptBudget Budget =
      ai_budgets::default_budget(Preferences.TokenBudget == 0 ? std::nullopt : std::optional<int>(Preferences.TokenBudget),
                                 ngo_profile_ai::has_past_work(Preferences));
  // Read once, so that both compilations below work with the same region.
  const RegionProfile Region = LocaleService::instance().region();
  // The report covers the organisation's part alone, with the keys that were left out. The full
  // prompt below is compiled separately, for its tab and for the last figure of the meter.
  const ngo_profile_ai::SystemPromptReport Report =
      ngo_profile_ai::compile_system_prompt_report(PreviewProfile, Budget, Region);
  const QString FullSystemPrompt =
      ai_prompt_builder::build_system_prompt(PreviewProfile, std::nullopt, Budget, true, Region);
  const int CompiledTokens = ngo_profile_ai::estimate_tokens(Report.PromptText);
  // The limit itself still counts as within: with 1500 allowed, 1500 tokens get the tick and 1501
  // the warning.
  const bool IsWithinBudget = CompiledTokens <= Budget.Organisation();
  const QString Color = palette_colour(IsWithinBudget ? "ok" : "danger");
  const QString Mark = IsWithinBudget ? QStringLiteral("✔") : QStringLiteral("⚠ over budget");
  // With 900 of 1500 tokens used, the text starts "About you: 900 / 1500 tokens ✔", followed by
  // the grant call's share and the size of the full prompt.
  QString MeterText = QStringLiteral("About you: ") + QString::number(CompiledTokens) + QStringLiteral(" / ") +
                      QString::number(Budget.Organisation()) + QStringLiteral(" tokens ") + Mark + DOT +
                      QStringLiteral("grant call gets ") + QString::number(Budget.GrantCall) + DOT +
                      QStringLiteral("full prompt ") + QString::number(ngo_profile_ai::estimate_tokens(FullSystemPrompt)) +
                      QStringLiteral(" tokens");
  const QString TrimmedKeys = Report.TrimmedKeys.join(QStringLiteral(", "));
  // Independent of the tick: a prompt that fits because fields were dropped shows the tick and the
  // dropped keys together.
  if (!Report.TrimmedKeys.isEmpty()) MeterText += DOT + QStringLiteral("left out: ") + TrimmedKeys;
  token_meter_label->setText(MeterText);
  token_meter_label->setStyleSheet(QStringLiteral("color:") + Color + QStringLiteral("; font-size:") + small_px() +
                                   QStringLiteral("px;"));
  trim_report_label->setText(
      Report.TrimmedKeys.isEmpty()
          ? QStringLiteral("Everything in your profile fitted inside the budget.")
          : QStringLiteral("Left out to stay inside the budget: ") + TrimmedKeys +
                QStringLiteral(". Shorten these fields, or reorder them on the Facts pane so the ones that matter most "
                               "are kept. Where you work is never left out."));
  // Only the tone is lowercased, as it stands mid-sentence; language and reader appear as entered.
  // Tone "Formal", language "English" and reader "a donor" give "Tone: formal English. You are
  // writing for: a donor."
  voice_effect_label->setText(QStringLiteral("The model is told: \u201C") + QStringLiteral("Tone: ") +
                              Preferences.Tone.toLower() + u' ' + Preferences.Language + QStringLiteral(". ") +
                              QStringLiteral("You are writing for: ") + Preferences.Reader + u'.' + QStringLiteral("\u201D"));
  relabel_rail(rail_annotations(Preferences));
  system_prompt_preview->setPlainText(FullSystemPrompt);
  QString SectionName = preview_section_combo->currentText();
  // The combo's text is empty when it has no entry selected; the prompt and the request below
  // still need a section name.
  if (SectionName.isEmpty()) SectionName = QStringLiteral("Problem Statement");
  user_prompt_preview->setPlainText(ai_prompt_builder::build_user_prompt(SectionName, PreviewProfile, std::nullopt));
  request_json_preview->setPlainText(request_json(Preferences, SectionName));
}

// Catches std::exception and what derives from it; anything else thrown passes through. Code that
// has to know of a failure calls refresh_preview() directly.
void AIPreferencesDialog::refresh_preview_logged() {
  try {
    refresh_preview();
  } catch (const std::exception& Error) {
    log_exception(QStringLiteral("AIPreferencesDialog.refresh_preview"), Error);
  }
}

// Builds a text to read, not a body to send: the messages point to the other two tabs, and the
// context size is a note where a request would carry a number. SectionName matters because the
// temperature is resolved per section.
QString AIPreferencesDialog::request_json(const AIWritingPreferences& Preferences, const QString& SectionName) const {
  using json_text::Json;
  // An empty profile id falls back to the application's own model tag.
  const QString Tag = Preferences.ModelProfileId.isEmpty() ? ai_model_manager::MODEL_TAG() : Preferences.ModelProfileId;
  // The temperature and seed a first draft of the section would be sent with.
  Json Options = Json::object();
  Options["temperature"] = QwenTextProvider::resolve_temperature(Preferences, SectionName, false);
  Options["num_predict"] = ai_text_provider::SECTION_NUM_PREDICT;
  Options["num_ctx"] = "(from the machine's RAM profile)";
  // Without a seed the key is left out altogether, not written as null.
  if (const std::optional<qint64> Seed = QwenTextProvider::resolve_seed(Preferences, false)) Options["seed"] = *Seed;
  Json Body = Json::object();
  Body["model"] = ai_model_manager::public_model_name(Tag);
  Body["stream"] = false;
  Body["messages"] = Json::array({
      Json::object({{"role", "system"}, {"content", "(System prompt tab)"}}),
      Json::object({{"role", "user"}, {"content", QString(QStringLiteral("(User prompt tab \u2014 ") + SectionName + u')')}}),
  });
  Body["options"] = std::move(Options);
  Body["keep_alive"] = ai_text_provider::CHAT_KEEP_ALIVE;
  return json_text::dumps_q(Body, json_text::Layout::indented(2).with_ensure_ascii(false));
}

}  // namespace qz
