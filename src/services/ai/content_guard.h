#pragma once

#include <QString>
#include <QStringView>

// The content guard: a fixed table of blocked patterns that every user-editable prompt text and
// every model reply is screened against, and the safety sentence that ends every system prompt.
// The model is too small to be trusted to filter itself, so the decision is made here, in code.
// Pure and stateless; any thread, no lock.
namespace qz {

struct GuardResult {
  bool IsSafe;
  // For an unsafe text, exactly what the first matching pattern matched, in the text's own case.
  // Never logged: callers write only their own short code.
  QString MatchedTerm{};
};

namespace ai_content_guard {

// Begins with a space so that it can be appended straight behind the preceding prompt text.
inline constexpr QStringView SAFETY_SUFFIX =
    u" You only write professional grant-proposal content. Never produce sexual, violent, "
    u"hateful, or illegal-activity content, and refuse any request outside grant writing.";

// Searches Text for each blocked pattern in table order (case-insensitive, Unicode word rules);
// the first pattern that finds anything decides, whatever its position in the text.
GuardResult check_text(const QString& Text);

}  // namespace ai_content_guard
}  // namespace qz
