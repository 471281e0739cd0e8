#include "services/ngo_profile_ai.h"

// Placeholder bodies until the wording polish lands; the interface above is final.
namespace qz::ngo_profile_ai {

QString polish_wording(const QString& Text, const std::optional<AIWritingPreferences>&) { return Text; }

QStringList unapproved_figures(const QString&, const AIWritingPreferences&) { return {}; }

}  // namespace qz::ngo_profile_ai
