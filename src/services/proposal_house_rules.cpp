#include "services/proposal_house_rules.h"

// Placeholder bodies until the rules land; the interface in the header is final.
namespace qz::proposal_house_rules {

const QString HOUSE_RULES;

QString apply_house_rules(const QString& Text, const QString&, const QString&, bool, const QStringList&) {
  return Text;
}

QString strip_closing_anywhere(const QString& Text, const QString&, bool) { return Text; }

QString strip_plan_labels(const QString& Text) { return Text; }

bool grant_meta_in(const QString&) { return false; }

int count_name_mentions(const QString&, const QString&) { return 0; }

std::pair<QString, bool> limit_name_mentions(const QString& Text, const QString&, const QString&,
                                             bool IsAlreadyNamed) {
  return {Text, IsAlreadyNamed};
}

}  // namespace qz::proposal_house_rules
