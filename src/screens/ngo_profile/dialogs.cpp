#include "screens/ngo_profile/dialogs.h"

#include "models/ngo_profile.h"

#include <map>

namespace qz::ngo_profile_dialogs {
namespace {

std::function<QDate()>& clock() {
  static std::function<QDate()> Clock;
  return Clock;
}

std::map<CardDialog, CardDialogFactory>& factories() {
  static std::map<CardDialog, CardDialogFactory> Factories;
  return Factories;
}

}  // namespace

QDate today() { return clock() ? clock()() : QDate::currentDate(); }
void set_clock(std::function<QDate()> Clock) { clock() = std::move(Clock); }

QString dialog_class_name(CardDialog Kind) {
  switch (Kind) {
    case CardDialog::FocusSdgs: return QStringLiteral("FocusSdgsDialog");
    case CardDialog::LegalCompliance: return QStringLiteral("LegalComplianceDialog");
    case CardDialog::ContactIdentity: return QStringLiteral("ContactIdentityDialog");
    case CardDialog::Geography: return QStringLiteral("GeographyDialog");
    case CardDialog::Team: return QStringLiteral("TeamDialog");
    case CardDialog::Financials: return QStringLiteral("FinancialsDialog");
    case CardDialog::ImpactStories: return QStringLiteral("ImpactStoriesDialog");
    case CardDialog::Gallery: return QStringLiteral("GalleryDialog");
    case CardDialog::CoverPage: return QStringLiteral("CoverPageDialog");
    case CardDialog::HistoryApproach: return QStringLiteral("HistoryApproachDialog");
    case CardDialog::Recognition: return QStringLiteral("RecognitionDialog");
    case CardDialog::AIPreferences: return QStringLiteral("AIPreferencesDialog");
  }
  return {};
}

std::unique_ptr<BaseCardDialog> make_card_dialog(CardDialog Kind, const NGOProfile& Profile, QWidget* Parent) {
  const auto Found = factories().find(Kind);
  if (Found == factories().end() || !Found->second) return nullptr;
  return Found->second(Profile, Parent);
}

bool has_card_dialog(CardDialog Kind) {
  const auto Found = factories().find(Kind);
  return Found != factories().end() && bool(Found->second);
}

void register_card_dialog(CardDialog Kind, CardDialogFactory Factory) {
  if (Factory) factories()[Kind] = std::move(Factory);
  else factories().erase(Kind);
}

}  // namespace qz::ngo_profile_dialogs
