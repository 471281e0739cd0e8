/*
 * Sorts a section name into letter, self-closing or neither by matching its normalized form
 * against two fixed word lists and a few prefixes and one suffix; allows_closing reduces that
 * result to yes or no.
 */
#include "services/document/section_closing.h"

#include "services/document/proposal_sections.h"

namespace qz {

namespace section_closing {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& LETTER_SECTIONS() {
  static const QStringList Keys{QStringLiteral("cover letter"), QStringLiteral("covering letter"),
                                QStringLiteral("letter of intent"), QStringLiteral("letter of support")};
  return Keys;
}

// Only "summary and conclusion" and "way forward" depend on this list; the prefix tests in create
// catch the other entries too.
const QStringList& SELF_CLOSING_WORDS() {
  static const QStringList Keys{QStringLiteral("conclusion"),          QStringLiteral("conclusions"),
                                QStringLiteral("concluding remarks"),  QStringLiteral("closing"),
                                QStringLiteral("closing remarks"),     QStringLiteral("summary and conclusion"),
                                QStringLiteral("way forward"),         QStringLiteral("closing & contact"),
                                QStringLiteral("closing and contact")};
  return Keys;
}

bool allows_closing(const QString& SectionName) {
  return SectionClosingPolicyFactory::create(SectionName) != CLOSING_NONE;
}

}  // namespace section_closing

QString SectionClosingPolicyFactory::create(const QString& SectionName) {
  using namespace section_closing;
  // The comparisons below are case-sensitive, so list entries must be spelled as this call returns
  // them. The key "reference letter" passes the suffix test, but a bare "letter" lacks the leading
  // space and gets CLOSING_NONE.
  const QString Key = proposal_sections::normalize_heading_text(SectionName);
  if (LETTER_SECTIONS().contains(Key) || Key.endsWith(QStringLiteral(" letter"))) return CLOSING_LETTER.toString();
  // The prefix test compares characters only: "closingremarks" counts as well.
  if (SELF_CLOSING_WORDS().contains(Key) || Key.startsWith(QStringLiteral("conclusion")) ||
      Key.startsWith(QStringLiteral("concluding")) || Key.startsWith(QStringLiteral("closing")))
    return CLOSING_SELF.toString();
  return CLOSING_NONE.toString();
}

}  // namespace qz
