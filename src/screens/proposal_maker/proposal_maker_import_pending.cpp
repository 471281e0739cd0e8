// Least forms of the import work that the AI actions call, until that work lands: what an
// imported proposal is, its rewriting (nothing yet) and the facts generated text may state.
#include "screens/proposal_maker/proposal_maker_screen.h"
#include "screens/proposal_maker/selection_rewrite.h"
#include "services/import_fact_check.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz {

void ZozozuviVazazScreen::regenerate_all_import_sections() {}

void ZozozuviVazazScreen::regenerate_imported_proposal() {}

bool ZozozuviVazazScreen::resume_import_if_model_ready(bool IsAfterCheck) {
  (void)IsAfterCheck;
  return false;
}

AllowedFacts build_allowed_facts(const QStringList& FactTexts, const QDate& Today, const QStringList& ExtraNames) {
  AllowedFacts Allowed;
  QStringList Lines = FactTexts;
  Lines << QString::number(Today.day()) + QLatin1Char(' ') + dates::month_name(Today.month()) + QLatin1Char(' ') +
               QString::number(Today.year());
  static const QRegularExpression Word = regex::make(QStringLiteral("[\\w']+"));
  for (const QString& Line : Lines) {
    for (const QString& Token : import_fact_check::find_numbers_and_dates(Line)) {
      const QString Number = import_fact_check::normalise_number(Token);
      if (!Number.isEmpty()) Allowed.Numbers.insert(Number);
    }
    for (const QString& Token : text::split(Line)) {
      const QString Number = import_fact_check::normalise_number(Token);
      if (!Number.isEmpty()) Allowed.Numbers.insert(Number);
    }
    auto Matches = Word.globalMatch(Line);
    while (Matches.hasNext()) Allowed.Names.insert(Matches.next().captured(0).toLower());
  }
  for (const QString& Name : ExtraNames) Allowed.Names.insert(Name.toLower());
  Allowed.Text = Lines.join(QLatin1Char('\n')).toLower();
  Allowed.Numbers.insert(QString::number(Today.day()));
  Allowed.Numbers.insert(QString::number(Today.month()));
  Allowed.Numbers.insert(QString::number(Today.year()));
  return Allowed;
}

}  // namespace qz
