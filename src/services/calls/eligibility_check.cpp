/*
 * Judges one checklist point at a time against a stored organisation profile and grant call,
 * giving a met, not-met or unknown verdict with a sentence for the user. The point's text is
 * lower-cased once and offered to an ordered list of rules; the first whose recognises accepts it
 * produces the verdict, and later rules are not asked. Rules share the small text readers at the
 * top for year counts, certificate names and currency codes, plus parse_amount below. Each
 * evaluate relies on its own recognises having accepted the same text. Patterns and the default
 * rule list are built on first use and then kept for the life of the program.
 */
#include "services/calls/eligibility_check.h"
#include "core/crash_logger.h"

#include "services/calls/extractor.h"
#include "utils/dates.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qz {
namespace {

using Option = QRegularExpression::PatternOption;
using namespace eligibility_check;

// The swap is plain text replacement that knows nothing of pattern syntax, so it would also
// rewrite a \s inside square brackets or after an escaped backslash. The patterns passed in here
// use it in neither place; keep new ones the same.
QRegularExpression make_ci(QString Pattern) {
  Pattern.replace(QStringLiteral("\\s"), regex::WS.toString());
  return regex::make(Pattern, Option::CaseInsensitiveOption);
}

EligibilityVerdict verdict(QStringView Status, QString Reason) { return {Status.toString(), std::move(Reason)}; }
EligibilityVerdict met(QString Reason) { return verdict(STATUS_MET, std::move(Reason)); }
EligibilityVerdict not_met(QString Reason) { return verdict(STATUS_NOT_MET, std::move(Reason)); }
EligibilityVerdict unknown(QString Reason = UNKNOWN_REASON.toString()) {
  return verdict(STATUS_UNKNOWN, std::move(Reason));
}

// Only appends an "s", so Word must have a regular plural: 1 gives "1 year", while 0 and 3 give "0
// years" and "3 years".
QString plural(long long Count, const QString& Word) {
  return QString::number(Count) + QChar(u' ') + Word + (Count == 1 ? QString() : QStringLiteral("s"));
}

QString day_text(const QDate& Date) { return dates::strftime(Date, QStringLiteral("%d %b %Y")); }

// ---- shared readers ----

const std::array<std::pair<QStringView, int>, 12> NUMBER_WORDS{{{u"one", 1},
                                                                {u"two", 2},
                                                                {u"three", 3},
                                                                {u"four", 4},
                                                                {u"five", 5},
                                                                {u"six", 6},
                                                                {u"seven", 7},
                                                                {u"eight", 8},
                                                                {u"nine", 9},
                                                                {u"ten", 10},
                                                                {u"fifteen", 15},
                                                                {u"twenty", 20}}};

// Group 1 is the count, as one or two digits or a word of NUMBER_WORDS; a "+", a bracketed repeat
// such as "(3)" and "or more" or "full" may stand before the unit. The leading word boundary and
// the two-digit limit mean "100 years" gives no match rather than a count of 10 or 0.
const QRegularExpression& YEARS_PATTERN() {
  static const QRegularExpression Re = [] {
    QStringList Words;
    for (const auto& [Word, Value] : NUMBER_WORDS) Words << Word.toString();
    return make_ci(QStringLiteral("\\b(\\d{1,2}|") + Words.join(QChar(u'|')) +
                   QStringLiteral(")\\s*\\+?\\s*(?:\\(\\s*\\d+\\s*\\)\\s*)?(?:or more\\s+|full\\s+)?(?:years?|yrs?)\\b"));
  }();
  return Re;
}

// The number of years a text asks for ("minimum three (3) years" is 3); none without a count.
std::optional<int> years_required(const QString& LowerText) {
  // Only the first count is read, so "at least 3 years, preferably 5 years" gives 3.
  const QRegularExpressionMatch Match = YEARS_PATTERN().match(LowerText);
  if (!Match.hasMatch()) return std::nullopt;
  const QString Count = Match.captured(1).toLower();
  // Digits are tried first; a written count such as "five" does not parse as a number and is
  // looked up in the word table instead.
  if (std::optional<long long> Value = text::parse_int(Count)) return static_cast<int>(*Value);
  for (const auto& [Word, Value] : NUMBER_WORDS)
    if (Count == Word) return Value;
  return std::nullopt;
}

// The amount of the text's first currency amount written with a code; empty when none is.
QString currency_code_of(const QString& Text) {
  const QString Amount = grant_call_extractor::first_amount(Text);
  return Amount.isEmpty() ? QString() : grant_call_extractor::detect_currency_code(text::strip(Amount));
}

// ---- documents and registrations ----

const std::array<std::pair<QStringView, QRegularExpression>, 5>& CERTIFICATE_PATTERNS() {
  // The names must equal the CertType values stored in the profile, because CertificateRule
  // compares the two exactly. The patterns allow a space or hyphen inside a name ("80 G", "csr1"),
  // and the lookahead on PAN keeps "pan-India presence" from being read as a request for the tax
  // card.
  static const std::array<std::pair<QStringView, QRegularExpression>, 5> Patterns{{
      {u"12A", make_ci(QStringLiteral("\\b12\\s*-?\\s*a{1,2}\\b"))},
      {u"80G", make_ci(QStringLiteral("\\b80\\s*-?\\s*g\\b"))},
      {u"FCRA", make_ci(QStringLiteral("\\bfcra\\b"))},
      {u"CSR-1", make_ci(QStringLiteral("\\bcsr\\s*-?\\s*1\\b"))},
      {u"PAN", make_ci(QStringLiteral("\\bpan\\b(?!\\s*-?\\s*(?:india|asia|african|european))"))},
  }};
  return Patterns;
}

// Names come in table order, each at most once, whatever the order in the text: "80G and 12A"
// gives 12A, 80G.
QStringList certificates_named(const QString& LowerText) {
  QStringList Names;
  for (const auto& [Name, Pattern] : CERTIFICATE_PATTERNS())
    if (Pattern.match(LowerText).hasMatch()) Names << Name.toString();
  return Names;
}

// ---- age, turnover, deadline ----

const QRegularExpression& ORGANISATION_WORDS() {
  // Tells a count of years that describes the organisation from one that describes something else,
  // such as "a project of two years", which holds none of these words.
  static const QRegularExpression Re = make_ci(QStringLiteral(
      "\\b(old|existence|exist|registered|registration|operation|operational|operating|established|track record|"
      "experience|experienced|working|work(?:ed)? in|active|standing|incorporated)\\b"));
  return Re;
}

const QRegularExpression& TURNOVER_WORDS() {
  static const QRegularExpression Re =
      make_ci(QStringLiteral("\\b(turnover|annual budget|annual income|annual expenditure|revenue)\\b"));
  return Re;
}

const QRegularExpression& DEADLINE_WORDS() {
  static const QRegularExpression Re =
      make_ci(QStringLiteral("\\b(deadline|last date|due date|submit(?:ted)? by|closing date|closes on)\\b"));
  return Re;
}

// The free-text year wins over the registration date. The first stand-alone year from 1800 to 2099
// is taken, so "Est. 1998" gives 1998.
std::optional<int> founded_year(const std::optional<NGOProfile>& Profile) {
  if (!Profile) return std::nullopt;
  static const QRegularExpression Year = regex::make(QStringLiteral("\\b(1[89]\\d{2}|20\\d{2})\\b"));
  if (const QRegularExpressionMatch Match = Year.match(Profile->EstablishedYear); Match.hasMatch())
    if (std::optional<long long> Value = text::parse_int(Match.captured(1))) return static_cast<int>(*Value);
  // An invalid QDate reports year 0, which would make the organisation look some two thousand
  // years old, hence the validity check.
  if (Profile->RegistrationDate && Profile->RegistrationDate->isValid()) return Profile->RegistrationDate->year();
  return std::nullopt;
}

// One rule list serves every caller of the two-argument evaluate_requirement. That works because
// the rules are const and hold no state between calls.
const EligibilityRules& shared_rules() {
  static const EligibilityRules Rules = EligibilityRuleFactory::create_all();
  return Rules;
}

}  // namespace

QDate EligibilityContext::today() const { return Today ? *Today : QDate::currentDate(); }

// ---- AuditedAccountsRule ----

bool AuditedAccountsRule::recognises(const QString& LowerText) const { return LowerText.contains(u"audit"); }

EligibilityVerdict AuditedAccountsRule::evaluate(const QString&, const QString& LowerText,
                                                 const EligibilityContext& Context) const {
  // The number of years asked for doubles as the number of reports needed. "Audited accounts for 3
  // years" needs 3, so a profile with 2 is not met; a text with no count, or a count of 0, needs
  // 1.
  const int Asked = years_required(LowerText).value_or(0);
  const int Needed = Asked == 0 ? 1 : Asked;
  // Rows with neither a financial year nor a file are blank entries and do not count.
  long long Count = 0;
  if (Context.Profile)
    for (const AuditReport& Report : Context.Profile->AuditReports)
      if (!Report.FinancialYear.isEmpty() || !Report.FilePath.isEmpty()) ++Count;
  // Must come before the comparison: Needed is at least 1, so an empty list would otherwise be
  // reported as not met instead of unknown.
  if (Count == 0)
    return unknown(QStringLiteral(
        "No audit reports in your Profile yet \u2014 add them under Financials, or tick the box if you have them."));
  if (Count >= Needed)
    return met(plural(Count, QStringLiteral("audit report")) + QStringLiteral(" on file (needs ") +
               QString::number(Needed) + QStringLiteral(")."));
  return not_met(QStringLiteral("Needs ") + plural(Needed, QStringLiteral("audit report")) +
                 QStringLiteral(" \u2014 your Profile has ") + QString::number(Count) + QStringLiteral("."));
}

// ---- CertificateRule ----

bool CertificateRule::recognises(const QString& LowerText) const { return !certificates_named(LowerText).isEmpty(); }

// Sorts each named type into held, missing or expired. One missing or expired type is enough for
// not met, so a point naming 12A and 80G needs both.
EligibilityVerdict CertificateRule::evaluate(const QString&, const QString& LowerText,
                                             const EligibilityContext& Context) const {
  const QList<LegalCertificate> Certificates = Context.Profile ? Context.Profile->LegalCertificates : QList<LegalCertificate>();
  const bool HasFcraNumber = Context.Profile && !Context.Profile->FcraAccountNumber.isEmpty();
  const QStringList Named = certificates_named(LowerText);
  // With no certificates on file only the FCRA account number can answer anything: a point that
  // names another type is not evidence of a missing certificate.
  if (Certificates.isEmpty() && (!HasFcraNumber || Named != QStringList{QStringLiteral("FCRA")}))
    return unknown(QStringLiteral("No certificates in your Profile yet \u2014 add them under Legal & Compliance, or "
                                  "tick the box if you have them."));
  // Read once, so that all certificates are judged against the same day even if midnight passes
  // during the loop.
  const QDate Today = Context.today();
  QStringList Held, Missing, Expired;
  for (const QString& Name : Named) {
    const LegalCertificate* FirstOfType = nullptr;
    bool IsValid = false;
    // A renewed certificate beside an expired one counts: the type is held when any of its
    // certificates is valid.
    for (const LegalCertificate& Certificate : Certificates) {
      // The comparison is exact, including case and hyphen: a certificate stored as "CSR1" does
      // not answer for "CSR-1".
      if (Certificate.CertType != Name) continue;
      if (!FirstOfType) FirstOfType = &Certificate;
      // A certificate without an expiry date counts as valid, and one that expires today is still
      // valid.
      if (Certificate.IsPermanent || !Certificate.ExpiryDate || *Certificate.ExpiryDate >= Today) IsValid = true;
    }
    // With no certificate of the type, an FCRA account number still counts as holding FCRA. It is
    // not consulted when an FCRA certificate exists, so an expired one stays expired.
    if (!FirstOfType) {
      (Name == u"FCRA" && HasFcraNumber ? Held : Missing) << Name;
    } else if (IsValid) {
      Held << Name;
    } else {
      // The expiry date is certain to be set here: a certificate without one would have made
      // IsValid true. The date shown belongs to the first certificate of the type in list order,
      // not necessarily the latest.
      Expired << Name + QStringLiteral(" (expired ") + day_text(*FirstOfType->ExpiryDate) + QStringLiteral(")");
    }
  }
  // Both kinds of problem go into one sentence, for example "Missing from your Profile: 80G; 12A
  // (expired …)."
  if (!Missing.isEmpty() || !Expired.isEmpty()) {
    QStringList Parts;
    if (!Missing.isEmpty()) Parts << QStringLiteral("missing from your Profile: ") + Missing.join(QStringLiteral(", "));
    if (!Expired.isEmpty()) Parts << Expired.join(QStringLiteral(", "));
    return not_met(text::upper_first(Parts.join(QStringLiteral("; "))) + QStringLiteral("."));
  }
  // Held cannot be empty here, since recognises accepted the text only because it names at least
  // one type, and each name went into one of the three lists.
  return met(Held.join(QStringLiteral(", ")) + QStringLiteral(" on file and valid."));
}

// ---- DarpanRule ----

bool DarpanRule::recognises(const QString& LowerText) const {
  return LowerText.contains(u"darpan") || LowerText.contains(u"niti aayog");
}

// There is no not-met outcome: a blank ID says only that the profile lacks it, not that the
// organisation does.
EligibilityVerdict DarpanRule::evaluate(const QString&, const QString&, const EligibilityContext& Context) const {
  // Stripped first, so an ID of only white space counts as absent.
  const QString Id = Context.Profile ? text::strip(Context.Profile->DarpanId) : QString();
  if (!Id.isEmpty()) return met(QStringLiteral("NGO Darpan ID ") + Id + QStringLiteral(" on file."));
  return unknown(QStringLiteral("No NGO Darpan ID in your Profile \u2014 add it, or tick the box if you have one."));
}

// ---- OrganisationAgeRule ----

bool OrganisationAgeRule::recognises(const QString& LowerText) const {
  // Both tests are needed: a year count alone may be a project's length, and an organisation word
  // alone gives nothing to compare.
  return years_required(LowerText).has_value() && ORGANISATION_WORDS().match(LowerText).hasMatch();
}

EligibilityVerdict OrganisationAgeRule::evaluate(const QString&, const QString& LowerText,
                                                 const EligibilityContext& Context) const {
  const int Needed = years_required(LowerText).value_or(0);
  const std::optional<int> Founded = founded_year(Context.Profile);
  if (!Founded)
    return unknown(
        QStringLiteral("Add the year you were established in your Profile to check this, or tick the box if you meet it."));
  // Compares calendar years only, so an organisation founded in 2021 is 3 at any time in 2024. A
  // founding year in the future gives 0, not a negative age.
  const int Age = std::max(Context.today().year() - *Founded, 0);
  if (Age >= Needed)
    return met(QStringLiteral("Established ") + QString::number(*Founded) + QStringLiteral(" \u2014 ") +
               plural(Age, QStringLiteral("year")) + QStringLiteral(" (needs ") + QString::number(Needed) +
               QStringLiteral(")."));
  return not_met(QStringLiteral("Needs ") + plural(Needed, QStringLiteral("year")) +
                 QStringLiteral(" \u2014 your organisation is ") + plural(Age, QStringLiteral("year")) +
                 QStringLiteral(" old (established ") + QString::number(*Founded) + QStringLiteral(")."));
}

// ---- AnnualTurnoverRule ----

bool AnnualTurnoverRule::recognises(const QString& LowerText) const {
  // Without a number there is nothing to compare, so a point that only mentions turnover is left
  // to the later rules.
  return TURNOVER_WORDS().match(LowerText).hasMatch() && parse_amount(LowerText).has_value();
}

EligibilityVerdict AnnualTurnoverRule::evaluate(const QString&, const QString& LowerText,
                                                const EligibilityContext& Context) const {
  // The amount that follows the turnover word, so a year before it ("In FY 2023-24 an annual
  // turnover of 50 lakh") is not taken for the amount; the whole text only when none follows.
  const QRegularExpressionMatch Word = TURNOVER_WORDS().match(LowerText);
  // In that example the text after "turnover" gives 50 × 100,000 = 5,000,000, where the whole text
  // would give 2023.
  std::optional<double> Asked = Word.hasMatch() ? parse_amount(LowerText.mid(Word.capturedEnd())) : std::nullopt;
  // Covers wordings with the amount in front, such as "50 lakh turnover".
  if (!Asked) Asked = parse_amount(LowerText);
  const double Needed = Asked.value_or(0.0);
  const std::optional<double> Have = Context.Profile ? parse_amount(Context.Profile->AnnualBudget) : std::nullopt;
  if (!Have) return unknown(QStringLiteral("Add your annual budget in your Profile to check this, or tick the box if you meet it."));
  // Have is only set when there is a profile, so reading through the optional is valid from here
  // on.
  const QString Budget = text::strip(Context.Profile->AnnualBudget);
  // Amounts in two different currencies are not comparable as plain numbers.
  const QString AskedCode = currency_code_of(LowerText);
  // The check needs a code on both sides. If either amount names no recognised currency, the two
  // are compared as plain numbers.
  const QString BudgetCode = currency_code_of(Context.Profile->AnnualBudget);
  if (!AskedCode.isEmpty() && !BudgetCode.isEmpty() && AskedCode != BudgetCode)
    return unknown(QStringLiteral("Your annual budget (") + Budget +
                   QStringLiteral(") is in another currency than this call's amount \u2014 check it and tick the box if "
                                  "you meet it."));
  if (*Have >= Needed) return met(QStringLiteral("Your annual budget (") + Budget + QStringLiteral(") meets this."));
  return not_met(QStringLiteral("Your annual budget (") + Budget + QStringLiteral(") is below what this call asks for."));
}

// ---- AspirationalDistrictRule ----

bool AspirationalDistrictRule::recognises(const QString& LowerText) const {
  return LowerText.contains(u"aspirational district");
}

EligibilityVerdict AspirationalDistrictRule::evaluate(const QString&, const QString&,
                                                      const EligibilityContext& Context) const {
  // The flag alone cannot tell "no" from "never filled in". A false flag is taken as an answer
  // only when districts have been entered; otherwise the verdict is unknown.
  if (Context.Profile && Context.Profile->IsAspirationalDistrict)
    return met(QStringLiteral("Your Profile says you work in an aspirational district."));
  if (Context.Profile && !Context.Profile->Districts.isEmpty())
    return not_met(QStringLiteral("Your Profile's districts are not marked as aspirational."));
  return unknown(QStringLiteral("Add your districts in your Profile, or tick the box if you meet this."));
}

// ---- DeadlineRule ----

bool DeadlineRule::recognises(const QString& LowerText) const { return DEADLINE_WORDS().match(LowerText).hasMatch(); }

// The point's own wording is not read, not even a date written in it: the verdict rests on the
// deadline stored with the call.
EligibilityVerdict DeadlineRule::evaluate(const QString&, const QString&, const EligibilityContext& Context) const {
  // The validity check matters because daysTo returns 0 for an invalid date, which would read as
  // "Due today."
  if (!Context.GrantCall_ || !Context.GrantCall_->Deadline || !Context.GrantCall_->Deadline->isValid())
    return unknown(QStringLiteral("No deadline set on this call \u2014 set one above, or tick the box when it is on track."));
  const QDate Deadline = *Context.GrantCall_->Deadline;
  // Negative once the deadline has passed; 0 is the deadline day itself and still counts as met.
  const qint64 DaysLeft = Context.today().daysTo(Deadline);
  if (DaysLeft < 0) return not_met(QStringLiteral("The deadline passed on ") + day_text(Deadline) + QStringLiteral("."));
  if (DaysLeft == 0) return met(QStringLiteral("Due today."));
  return met(plural(DaysLeft, QStringLiteral("day")) + QStringLiteral(" left (due ") + day_text(Deadline) +
             QStringLiteral(")."));
}

// ---- the frame ----

EligibilityRules EligibilityRuleFactory::create_all() {
  // The order settles points that several rules would accept. "Audit report to be submitted by the
  // due date" goes to the audit rule, not the deadline rule, and "FCRA registration at least 3
  // years old" is judged as a certificate, not as an age. Moving a rule changes the verdicts of
  // such mixed points.
  EligibilityRules Rules;
  Rules.push_back(std::make_unique<AuditedAccountsRule>());
  Rules.push_back(std::make_unique<CertificateRule>());
  Rules.push_back(std::make_unique<DarpanRule>());
  Rules.push_back(std::make_unique<OrganisationAgeRule>());
  Rules.push_back(std::make_unique<AnnualTurnoverRule>());
  Rules.push_back(std::make_unique<AspirationalDistrictRule>());
  Rules.push_back(std::make_unique<DeadlineRule>());
  return Rules;
}

namespace eligibility_check {

EligibilityVerdict evaluate_requirement(const std::optional<QString>& Text, const EligibilityContext& Context) {
  return evaluate_requirement(Text, Context, shared_rules());
}

EligibilityVerdict evaluate_requirement(const std::optional<QString>& Text, const EligibilityContext& Context,
                                        const EligibilityRules& Rules) {
  // Absent text is treated as empty text, which none of the built-in rules recognises, so it ends
  // as unknown.
  const QString Written = Text.value_or(QString());
  const QString LowerText = Written.toLower();
  for (const auto& Rule : Rules) {
    if (!Rule->recognises(LowerText)) continue;
    // A rule that throws still owns the point: the failure is logged and the verdict is unknown,
    // without trying the rules after it.
    try {
      return Rule->evaluate(Written, LowerText, Context);
    } catch (...) {
      log_current_exception(QStringLiteral("eligibility_check: evaluate_requirement"));
      return unknown();
    }
  }
  return unknown();
}

// Points that differ only in case or spacing share a key, so "Valid  80G " and "valid 80g" are the
// same point; punctuation still tells them apart. Absent and blank text both give an empty key.
QString checklist_key(const std::optional<QString>& Text) {
  return text::collapse(text::strip(Text.value_or(QString())).toLower());
}

std::optional<double> parse_amount(const std::optional<QString>& Text) {
  // The word boundaries after the short forms keep "5 members" from being read as 5 million and "5
  // credits" as 5 crore. The scale is optional, so a bare "1,50,000" gives 150,000.
  static const QRegularExpression Amount = make_ci(QStringLiteral(
      "(\\d[\\d,]*(?:\\.\\d+)?)\\s*(lakhs?|lacs?|crores?|cr\\b|millions?|mn\\b|m\\b|billions?|bn\\b|k\\b|thousand)?"));
  // Holds every spelling the pattern accepts, singular and plural apart, because the lookup
  // compares whole words. A word added to the pattern but not here would match and yet leave the
  // number unscaled.
  static const std::array<std::pair<QStringView, double>, 17> Multipliers{{
      {u"lakh", 1e5}, {u"lakhs", 1e5}, {u"lac", 1e5}, {u"lacs", 1e5},
      {u"crore", 1e7}, {u"crores", 1e7}, {u"cr", 1e7},
      {u"million", 1e6}, {u"millions", 1e6}, {u"mn", 1e6}, {u"m", 1e6},
      {u"billion", 1e9}, {u"billions", 1e9}, {u"bn", 1e9},
      {u"k", 1e3}, {u"thousand", 1e3}, {u"", 1.0},
  }};
  const QRegularExpressionMatch Match = Amount.match(Text.value_or(QString()));
  if (!Match.hasMatch()) return std::nullopt;
  const std::optional<double> Number = text::parse_decimal(Match.captured(1).remove(QChar(u',')));
  if (!Number) return std::nullopt;
  // The pattern ignores case but the table is lower case, so "2.5 Crore" is looked up as "crore"
  // and gives 25,000,000.
  const QString Scale = Match.captured(2).toLower();
  for (const auto& [Word, Multiplier] : Multipliers)
    if (Scale == Word) return *Number * Multiplier;
  return *Number;
}

}  // namespace eligibility_check
}  // namespace qz
