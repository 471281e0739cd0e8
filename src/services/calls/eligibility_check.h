#pragma once

#include "models/grant_call.h"
#include "models/ngo_profile.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Each point of a call's requirements checklist judged against what the organisation profile and
// the call itself store: met, not met, or unknown when nothing stored answers it. An ordered set
// of rules decides; the first rule that recognises a point owns it. Pure and offline: no file,
// database or network, nothing raised for any text.
namespace qz {

namespace eligibility_check {

// Stored with a call's checklist, so these texts are fixed.
inline constexpr QStringView STATUS_MET = u"met";
inline constexpr QStringView STATUS_NOT_MET = u"not_met";
inline constexpr QStringView STATUS_UNKNOWN = u"unknown";
inline constexpr QStringView UNKNOWN_REASON = u"Not something your Profile records \u2014 tick the box if you meet it.";

}  // namespace eligibility_check

// What a rule may consult. Today, when set, stands in for the current date.
struct EligibilityContext {
  std::optional<NGOProfile> Profile{};
  std::optional<GrantCall> GrantCall_{};
  std::optional<QDate> Today{};

  QDate today() const;
};

struct EligibilityVerdict {
  QString Status{};
  QString Reason{};  // one sentence for the user

  bool operator==(const EligibilityVerdict&) const = default;
};

// One kind of requirement. evaluate is called only for a point that recognises accepted, and an
// empty profile field gives an unknown verdict naming the field, never "not met". Rules keep no
// state.
class EligibilityRule {
 public:
  virtual ~EligibilityRule() = default;
  virtual bool recognises(const QString& LowerText) const = 0;
  virtual EligibilityVerdict evaluate(const QString& Text, const QString& LowerText,
                                      const EligibilityContext& Context) const = 0;
};

using EligibilityRules = std::vector<std::unique_ptr<const EligibilityRule>>;

class AuditedAccountsRule final : public EligibilityRule {
 public:
  bool recognises(const QString& LowerText) const override;
  EligibilityVerdict evaluate(const QString& Text, const QString& LowerText, const EligibilityContext& Context) const override;
};

// The registrations 12A, 80G, FCRA, CSR-1 and PAN, expiry included.
class CertificateRule final : public EligibilityRule {
 public:
  bool recognises(const QString& LowerText) const override;
  EligibilityVerdict evaluate(const QString& Text, const QString& LowerText, const EligibilityContext& Context) const override;
};

class DarpanRule final : public EligibilityRule {
 public:
  bool recognises(const QString& LowerText) const override;
  EligibilityVerdict evaluate(const QString& Text, const QString& LowerText, const EligibilityContext& Context) const override;
};

class OrganisationAgeRule final : public EligibilityRule {
 public:
  bool recognises(const QString& LowerText) const override;
  EligibilityVerdict evaluate(const QString& Text, const QString& LowerText, const EligibilityContext& Context) const override;
};

class AnnualTurnoverRule final : public EligibilityRule {
 public:
  bool recognises(const QString& LowerText) const override;
  EligibilityVerdict evaluate(const QString& Text, const QString& LowerText, const EligibilityContext& Context) const override;
};

class AspirationalDistrictRule final : public EligibilityRule {
 public:
  bool recognises(const QString& LowerText) const override;
  EligibilityVerdict evaluate(const QString& Text, const QString& LowerText, const EligibilityContext& Context) const override;
};

class DeadlineRule final : public EligibilityRule {
 public:
  bool recognises(const QString& LowerText) const override;
  EligibilityVerdict evaluate(const QString& Text, const QString& LowerText, const EligibilityContext& Context) const override;
};

class EligibilityRuleFactory {
 public:
  // One new instance of each rule, in deciding order: audited accounts, certificates, Darpan,
  // age, turnover, aspirational district, deadline.
  static EligibilityRules create_all();
};

namespace eligibility_check {

// The verdict of one point by the shared rule set (or by Rules). A rule that fails inside gives
// the unknown verdict with UNKNOWN_REASON; so does a point no rule recognises.
EligibilityVerdict evaluate_requirement(const std::optional<QString>& Text, const EligibilityContext& Context);
EligibilityVerdict evaluate_requirement(const std::optional<QString>& Text, const EligibilityContext& Context,
                                        const EligibilityRules& Rules);

// A point's identity across rebuilt checklists: stripped, lower-cased, inner white space made
// single spaces.
QString checklist_key(const std::optional<QString>& Text);

// The first number of the text times the scale word after it ("₹ 50 lakh" is 5,000,000); a full
// stop is always the decimal point and commas are dropped. None when the text holds no number.
std::optional<double> parse_amount(const std::optional<QString>& Text);

}  // namespace eligibility_check
}  // namespace qz
