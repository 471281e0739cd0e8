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

  explicit FundCall(Fields Values) : F(std::move(Values)) {}

  const QString& Id() const { return F.Id; }
  const QString& FundName() const { return F.FundName; }
  const QString& FunderName() const { return F.FunderName; }
  const QString& DetailUrl() const { return F.DetailUrl; }
  const QStringList& EligibleCountries() const { return F.EligibleCountries; }
  const QString& Kind() const { return F.Kind; }
  const QString& Summary() const { return F.Summary; }
  const QString& OpenedOn() const { return F.OpenedOn; }
  const QString& Deadline() const { return F.Deadline; }
  const QString& Duration() const { return F.Duration; }
  const std::optional<long long>& DurationDays() const { return F.DurationDays; }
  const QString& SourceName() const { return F.SourceName; }
  const QString& ListedOn() const { return F.ListedOn; }
  const Fields& fields() const { return F; }

  // Read from a listing (its source has a name).
  bool IsFromFeed() const { return !F.SourceName.isEmpty(); }
  // Open worldwide.
  bool IsGlobal() const { return F.EligibleCountries.contains(fund_catalog::GLOBAL_COUNTRY); }

  bool operator==(const FundCall& Other) const { return F == Other.F; }

 private:
  Fields F;
};

size_t qHash(const FundCall& Fund, size_t Seed = 0);

}  // namespace qz

namespace qz::fund_catalog {

// The four shipped calls, the same rows in the same order on every call. Every reader of the
// shipped list goes through this one function.
const std::vector<FundCall>& catalog();

}  // namespace qz::fund_catalog
