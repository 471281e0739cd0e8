#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Open funding calls a person can apply to: the record, the labels of the four kinds, the
// "open worldwide" marker and the calls that ship with the program.
namespace qz::fund_catalog {

// A call whose countries hold this is open to organisations in every country.
inline const QString GLOBAL_COUNTRY = QStringLiteral("*");

// Each kind of call with the label shown for it, in display order.
const std::vector<std::pair<QString, QString>>& KIND_LABELS();
// The label of a kind, or nothing for a kind the table lacks.
std::optional<QString> kind_label(const QString& Kind);

}  // namespace qz::fund_catalog

namespace qz {

// One open call. A value: every field is fixed when the record is built and compared and hashed
// by all thirteen. Build it from FundCall::Fields with designated initialisers.
class FundCall {
 public:
  struct Fields {
    QString Id;
    QString FundName;
    QString FunderName;
    QString DetailUrl;
    QStringList EligibleCountries;
    QString Kind;
    QString Summary;
    QString OpenedOn{};
    QString Deadline{};
    QString Duration{};
    std::optional<long long> DurationDays{};
    QString SourceName{};
    QString ListedOn{};
    bool operator==(const Fields&) const = default;
  };

  explicit FundCall(Fields Values) : f_(std::move(Values)) {}

  const QString& Id() const { return f_.Id; }
  const QString& FundName() const { return f_.FundName; }
  const QString& FunderName() const { return f_.FunderName; }
  const QString& DetailUrl() const { return f_.DetailUrl; }
  const QStringList& EligibleCountries() const { return f_.EligibleCountries; }
  const QString& Kind() const { return f_.Kind; }
  const QString& Summary() const { return f_.Summary; }
  const QString& OpenedOn() const { return f_.OpenedOn; }
  const QString& Deadline() const { return f_.Deadline; }
  const QString& Duration() const { return f_.Duration; }
  const std::optional<long long>& DurationDays() const { return f_.DurationDays; }
  const QString& SourceName() const { return f_.SourceName; }
  const QString& ListedOn() const { return f_.ListedOn; }
  const Fields& fields() const { return f_; }

  // Read from a listing (its source has a name).
  bool IsFromFeed() const { return !f_.SourceName.isEmpty(); }
  // Open worldwide.
  bool IsGlobal() const { return f_.EligibleCountries.contains(fund_catalog::GLOBAL_COUNTRY); }

  bool operator==(const FundCall& Other) const { return f_ == Other.f_; }

 private:
  Fields f_;
};

size_t qHash(const FundCall& Fund, size_t Seed = 0);

}  // namespace qz

namespace qz::fund_catalog {

// The four shipped calls, the same rows in the same order on every call. Every reader of the
// shipped list goes through this one function.
const std::vector<FundCall>& catalog();

}  // namespace qz::fund_catalog
