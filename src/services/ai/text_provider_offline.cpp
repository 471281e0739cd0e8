#include "services/ai/text_provider.h"
#include "core/crash_logger.h"

#include "core/config.h"
#include "core/ai_model_manager.h"
#include "services/profile/contact.h"
#include "services/ai/proposal_ai.h"
#include "services/rules/house_rules.h"
#include "services/document/proposal_text_format.h"
#include "services/document/section_closing.h"
#include "utils/text.h"

#include <mutex>

namespace qz::ai_text_provider::detail {
namespace {

std::mutex& readiness_mutex() {
  static std::mutex Mutex;
  return Mutex;
}
std::function<AiModelState(AiModelManager&)>& stored_readiness_check() {
  static std::function<AiModelState(AiModelManager&)> Check;
  return Check;
}

AiModelState readiness_of(AiModelManager& Manager) {
  std::function<AiModelState(AiModelManager&)> Check;
  {
    std::lock_guard Lock(readiness_mutex());
    Check = stored_readiness_check();
  }
  return Check ? Check(Manager) : Manager.ensure_ready();
}

}  // namespace

void set_readiness_check(std::function<AiModelState(AiModelManager&)> Check) {
  std::lock_guard Lock(readiness_mutex());
  stored_readiness_check() = std::move(Check);
}

}  // namespace qz::ai_text_provider::detail

namespace qz {

using namespace ai_text_provider;

std::unique_ptr<AiTextProvider> AiTextProviderFactory::create() { return create(AppConfig::load()); }

std::unique_ptr<AiTextProvider> AiTextProviderFactory::create(const AppConfig& Settings) {
  // The manager is not touched at all, so no server is probed or started.
  if (!Settings.use_slm) return std::make_unique<OfflineTextProvider>();

  AiModelManager& Manager = detail::manager();
  if (detail::readiness_of(Manager) != AiModelState::READY) return std::make_unique<OfflineTextProvider>();
  // Read only after the check, which settles the tag in use.
  const QString Tag = Manager.model_tag();
  if (Tag == QLatin1String(ai_model_manager::MODEL_TAG_LARGE)) {
    const std::optional<qint64> FreeMb = ai_model_manager::available_ram_mb();
    if (FreeMb && *FreeMb < Manager.profile().FreeRamFloorMb) {
      const QString Small = QString::fromLatin1(ai_model_manager::MODEL_TAG_SMALL);
      // This one batch runs on the smaller model; the manager's tag and the preferences stay.
      if (Manager.is_tag_installed(Small)) {
        ai_model_manager::log_ai_error(QStringLiteral("batch_on_small_model:low_free_ram"));
        return std::make_unique<QwenTextProvider>(Small);
      }
      ai_model_manager::log_ai_error(QStringLiteral("batch_offline:low_free_ram"));
      return std::make_unique<OfflineTextProvider>();
    }
  }
  return std::make_unique<QwenTextProvider>(Tag);
}

QString OfflineTextProvider::generate_section(const QString& SectionName, const NGOProfile& NgoProfile,
                                              const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                                              const QString& SkillText, const QStringList& Earlier) {
  return with_house_rules(generate_section_text(SectionName, NgoProfile, LinkedGrantCall, IsRegenerate, SkillText),
                          NgoProfile, SectionName, Earlier);
}

QString OfflineTextProvider::generate_section_text(const QString& SectionName, const NGOProfile& NgoProfile,
                                                   const std::optional<GrantCall>& LinkedGrantCall, bool IsRegenerate,
                                                   const QString& SkillText) const {
  (void)IsRegenerate, (void)SkillText;
  // The drafter already tops the template up to the section's minimum.
  return proposal_text_format::format_section_text(
      proposal_ai::generate_section_draft(SectionName, NgoProfile, LinkedGrantCall), SectionName);
}

QString OfflineTextProvider::polish(const QString& Text, const std::optional<AIWritingPreferences>& Preferences) {
  return proposal_ai::polish_wording(Text, Preferences);
}

QString OfflineTextProvider::rewrite(const QString& Text, const QString& Mode,
                                     const std::optional<AIWritingPreferences>& Preferences) {
  return proposal_ai::rewrite_wording(Text, Mode, Preferences);
}

QString with_house_rules(const QString& Text, const NGOProfile& NgoProfile, const QString& SectionName,
                         const QStringList& Earlier) {
  if (text::strip(Text).isEmpty()) return Text;
  // Each step starts from what the last completed one gave, so a failing step costs only itself
  // and those after it.
  QString Result = Text;
  try {
    Result = proposal_house_rules::strip_closing_anywhere(Result, SectionName);
    Result = profile_contact::fill_contact_placeholders(Result, ProfileContactFactory::create(NgoProfile));
    // A letter is signed with the organisation's own name: its sign-off block is no prose, so the
    // rules that rename repeat mentions ("Our organisation") and drop repeats stop above it.
    QString SignOff;
    if (SectionClosingPolicyFactory::create(SectionName) == section_closing::CLOSING_LETTER) {
      const qsizetype Start = proposal_ai::sign_off_start(Result);
      if (Start > 0) {
        const QString Body = Result.left(Start);
        const QString Kept = text::rstrip(Body);
        // The white space between the body and the block stays as it was.
        SignOff = Body.mid(Kept.size()) + Result.mid(Start);
        Result = Kept;
      }
    }
    // Always the "we" voice: the profile's narrative voice reaches the model through its prompt.
    Result = proposal_house_rules::apply_house_rules(Result, NgoProfile.NGOName,
                                                     proposal_house_rules::VOICE_WE.toString(), false, Earlier);
    if (!SignOff.isEmpty()) Result = text::rstrip(Result) + SignOff;
  } catch (const std::exception&) {
    log_current_exception(QStringLiteral("ai_text_provider_offline: with_house_rules"));
  }
  return Result;
}

}  // namespace qz
