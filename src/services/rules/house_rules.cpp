#include "services/rules/house_rules.h"

#include "utils/regex.h"
#include "utils/text.h"

namespace qz::proposal_house_rules {

const QString HOUSE_RULES = QStringLiteral(
    "House rules: name the organisation at most once in the section, then write \"we\" and \"our\". Never write "
    "\"grant call\", \"call for proposals\", \"grant application\" or describe the funding request itself; write "
    "about the project and the people it serves. Do not restate the mission or vision unless the section is about "
    "the organisation. Never start a sentence with a label such as Context, Claim, Evidence or Paragraph. Never "
    "repeat a sentence or the same figure twice.");

QString apply_house_rules(const QString& Text, const QString& OrgName, const QString& Voice, bool IsAlreadyNamed,
                          const QStringList& Earlier) {
  if (text::strip(Text).isEmpty()) return Text;
  QString Out = strip_plan_labels(Text);
  Out = drop_grant_meta(Out);
  Out = drop_repeated_sentences(Out, Earlier);
  // The name runs last, so a mention inside a dropped sentence never counts as the first one and
  // a mention after a removed label stands at the start of its sentence.
  if (!OrgName.isEmpty()) Out = limit_name_mentions(Out, OrgName, Voice, IsAlreadyNamed).first;
  static const QRegularExpression SpaceRun = regex::make(QStringLiteral("[ \\t]{2,}"));
  return regex::replace(SpaceRun, Out, QStringLiteral(" "));
}

}  // namespace qz::proposal_house_rules
