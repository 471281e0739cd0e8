#pragma once

#include <QString>
#include <QStringList>

// How a section may end, decided from its name alone. A proposal is one document, so only a
// letter and the conclusion itself may close; every other section ends on its last point.
// Pure functions over constants; any thread.
namespace qz::section_closing {

inline constexpr QStringView CLOSING_NONE = u"none";
inline constexpr QStringView CLOSING_LETTER = u"letter";
inline constexpr QStringView CLOSING_SELF = u"self";

// Section keys (as normalize_heading_text writes them) that are letters and conclusions.
const QStringList& LETTER_SECTIONS();
const QStringList& SELF_CLOSING_WORDS();

inline constexpr QStringView NO_CLOSING_INSTRUCTION =
    u"Do not end with a conclusion, summary, thank-you or call to action, and do not add a "
    u"'Conclusion' heading: this section continues straight into the next section of the same "
    u"document.";

}  // namespace qz::section_closing

namespace qz {

class SectionClosingPolicyFactory {
 public:
  SectionClosingPolicyFactory() = delete;
  // One of CLOSING_LETTER, CLOSING_SELF, CLOSING_NONE. The letter test comes first, so
  // "Closing Letter" is a letter.
  static QString create(const QString& SectionName);
};

namespace section_closing {
// True for letters and conclusion sections.
bool allows_closing(const QString& SectionName);
}  // namespace section_closing

}  // namespace qz
