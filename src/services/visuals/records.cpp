// Visual records: the kind tables, the record's columns and stored form, and the lenient number
// reader every figure of a picture goes through.

#include "services/visuals/detail.h"

#include "utils/json_text.h"
#include "utils/numbers.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <cmath>
#include <limits>

namespace qz::document_visuals {

namespace pt = proposal_template;

// The pairs keep the order they are written in, which a map would not. The static is built on the
// first call and the returned reference stays valid for the rest of the run.
const std::vector<std::pair<QString, QString>>& KIND_LABELS() {
  static const std::vector<std::pair<QString, QString>> Labels{
      {pt::VISUAL_KPI, QStringLiteral("Key figures")},
      {pt::VISUAL_BAR, QStringLiteral("Bar chart")},
      {pt::VISUAL_LINE, QStringLiteral("Line chart")},
      {pt::VISUAL_DONUT, QStringLiteral("Budget breakdown")},
      {pt::VISUAL_GANTT, QStringLiteral("Work plan (Gantt chart)")},
      {pt::VISUAL_RESULTS_CHAIN, QStringLiteral("Results chain")},
      {pt::VISUAL_PROCESS, QStringLiteral("Process steps")},
      {pt::VISUAL_PICTOGRAM, QStringLiteral("People diagram")},
      {pt::VISUAL_RISK, QStringLiteral("Risk cards")},
      {pt::VISUAL_MILESTONES, QStringLiteral("Milestones")},
      {pt::VISUAL_FUNDING, QStringLiteral("Funding history")},
      {pt::VISUAL_PHOTO, QStringLiteral("Photo")},
      {pt::VISUAL_COVER_ART, QStringLiteral("Cover art")},
      {pt::VISUAL_BAND_ART, QStringLiteral("Decorative band")},
  };
  return Labels;
}

// Bar and line charts name only their first column here; VisualSpec::columns adds one more per
// series. Photo, cover art and decorative band have no entry, which also keeps them out of
// EDITABLE_KINDS.
const std::vector<std::pair<QString, QStringList>>& KIND_COLUMNS() {
  static const std::vector<std::pair<QString, QStringList>> Columns{
      {pt::VISUAL_KPI, {QStringLiteral("Figure"), QStringLiteral("What it measures")}},
      {pt::VISUAL_BAR, {QStringLiteral("Label")}},
      {pt::VISUAL_LINE, {QStringLiteral("Point")}},
      {pt::VISUAL_DONUT, {QStringLiteral("Category"), QStringLiteral("Amount")}},
      {pt::VISUAL_GANTT, {QStringLiteral("Activity"), QStringLiteral("Start month"), QStringLiteral("End month")}},
      {pt::VISUAL_RESULTS_CHAIN, {QStringLiteral("Stage"), QStringLiteral("Description")}},
      {pt::VISUAL_PROCESS, {QStringLiteral("Step"), QStringLiteral("Description")}},
      {pt::VISUAL_PICTOGRAM, {QStringLiteral("Out of 10"), QStringLiteral("Statement")}},
      {pt::VISUAL_RISK,
       {QStringLiteral("Level (High/Medium/Low)"), QStringLiteral("Risk"), QStringLiteral("Mitigation")}},
      {pt::VISUAL_MILESTONES, {QStringLiteral("Year"), QStringLiteral("Achievement")}},
      {pt::VISUAL_FUNDING, {QStringLiteral("Year"), QStringLiteral("Amount")}},
  };
  return Columns;
}

// Derived from KIND_COLUMNS, so a kind that gains columns there becomes editable without a second
// list to keep in step, and in the same order.
const QStringList& EDITABLE_KINDS() {
  static const QStringList Kinds = [] {
    QStringList Keys;
    for (const auto& [Key, Columns] : KIND_COLUMNS()) Keys.append(Key);
    return Keys;
  }();
  return Kinds;
}

double parse_number(const QString& Text) {
  static const QRegularExpression Number = regex::make(QStringLiteral(R"(-?\d[\d,]*(?:\.\d+)?)"));
  const QRegularExpressionMatch Match = Number.match(Text);
  if (!Match.hasMatch()) return 0.0;
  QString Digits = Match.captured(0);
  // Commas count as thousands separators and must go before parsing: "1,250" becomes "1250".
  Digits.remove(QLatin1Char(','));
  const std::optional<double> Value = text::parse_decimal(Digits);
  return Value ? *Value : 0.0;
}

}  // namespace qz::document_visuals

namespace qz {

namespace {

using Json = json_text::Json;

// Null reads as an empty text, but numbers and booleans are refused rather than converted, unlike
// in cell_text. Key serves only to name the field in the error.
QString as_text(const Json& Value, const char* Key) {
  if (Value.is_string()) return QString::fromStdString(Value.get<std::string>());
  if (Value.is_null()) return {};
  throw VisualDataError(QStringLiteral("The stored visual's \"%1\" is not a text.").arg(QLatin1String(Key)));
}

// More lenient than as_text: 3 becomes "3" and true becomes "True", so a table whose cells were
// stored as bare values still loads. Only a nested list or object throws.
QString cell_text(const Json& Value) {
  if (Value.is_string()) return QString::fromStdString(Value.get<std::string>());
  if (Value.is_number_integer()) {
    // An unsigned value is read as such, because one above the signed 64-bit maximum would turn
    // negative otherwise.
    return Value.is_number_unsigned() ? QString::number(Value.get<std::uint64_t>())
                                      : QString::number(Value.get<std::int64_t>());
  }
  if (Value.is_number_float()) return numbers::repr(Value.get<double>());
  if (Value.is_boolean()) return Value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
  if (Value.is_null()) return {};
  throw VisualDataError(QStringLiteral("A cell of the stored visual's \"Rows\" is not a text."));
}

// Hands back the same node, not a copy, so the loops in from_dict walk the caller's data directly,
// and that data must outlive the result.
const Json& list_value(const Json& Value, const char* Key) {
  if (Value.is_array()) return Value;
  throw VisualDataError(QStringLiteral("The stored visual's \"%1\" is not a list.").arg(QLatin1String(Key)));
}

// Null, false, zero and an empty text, list or object count as false. The content of a text is not
// read, so the text "false" is true.
bool truth(const Json& Value) {
  if (Value.is_null()) return false;
  if (Value.is_boolean()) return Value.get<bool>();
  if (Value.is_number_integer()) return Value.get<std::int64_t>() != 0;
  if (Value.is_number_float()) return Value.get<double>() != 0.0;
  if (Value.is_string()) return !Value.get_ref<const std::string&>().empty();
  if (Value.is_array() || Value.is_object()) return !Value.empty();
  return true;
}

// Accepts several stored forms: true gives 1, 7.9 gives 7, -7.9 gives -7, and a text goes through
// parse_int. Null, lists, objects and values outside the signed 64-bit range throw.
std::int64_t seed_value(const Json& Value) {
  const auto Fail = [] {
    return VisualDataError(QStringLiteral("The stored visual's \"Seed\" is not a whole number."));
  };
  if (Value.is_boolean()) return Value.get<bool>() ? 1 : 0;
  // Tested before is_number_integer, which also holds for unsigned values and would skip the range
  // check.
  if (Value.is_number_unsigned()) {
    const std::uint64_t U = Value.get<std::uint64_t>();
    if (U > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw Fail();
    return static_cast<std::int64_t>(U);
  }
  if (Value.is_number_integer()) return Value.get<std::int64_t>();
  if (Value.is_number_float()) {
    const double D = std::trunc(Value.get<double>());
    // 9.2e18 lies just below 2^63 (about 9.223e18), so the cast that follows stays in range;
    // casting a double beyond it is undefined behaviour. Infinity and NaN are refused too.
    if (!std::isfinite(D) || std::fabs(D) >= 9.2e18) throw Fail();
    return static_cast<std::int64_t>(D);
  }
  if (Value.is_string()) {
    const std::optional<long long> Parsed = text::parse_int(QString::fromStdString(Value.get<std::string>()));
    if (!Parsed) throw Fail();
    return *Parsed;
  }
  throw Fail();
}

}  // namespace

// A bar chart with the series "2023" and "2024" gets Label, 2023, 2024. A kind without an entry in
// KIND_COLUMNS gets an empty list.
QStringList VisualSpec::columns() const {
  QStringList Columns;
  for (const auto& [Key, Headers] : document_visuals::KIND_COLUMNS()) {
    if (Key == Kind) Columns = Headers;
  }
  if (Kind == proposal_template::VISUAL_BAR || Kind == proposal_template::VISUAL_LINE) Columns += Series;
  return Columns;
}

// Reads the keys that spec_json in store.cpp writes. A missing key leaves the member at its
// default and unknown keys are ignored, so an empty object gives a default record; a key with a
// value of the wrong type throws.
VisualSpec VisualSpec::from_dict(const Json& Data) {
  if (!Data.is_object()) throw VisualDataError(QStringLiteral("The stored visual is not an object."));
  VisualSpec Spec;
  // Gives a null pointer only for an absent key. A key that holds JSON null still reaches its
  // converter, where a null Title becomes empty but a null Series throws.
  const auto Find = [&Data](const char* Key) -> const Json* {
    const auto It = Data.find(Key);
    return It == Data.end() ? nullptr : &*It;
  };
  if (const Json* V = Find("Kind")) Spec.Kind = as_text(*V, "Kind");
  if (const Json* V = Find("Title")) Spec.Title = as_text(*V, "Title");
  if (const Json* V = Find("Series")) {
    for (const Json& Name : list_value(*V, "Series")) Spec.Series.append(cell_text(Name));
  }
  if (const Json* V = Find("Rows")) {
    // Row lengths are not compared with each other or with columns(), so code that reads Rows has
    // to allow for short and long ones.
    for (const Json& Row : list_value(*V, "Rows")) {
      QStringList Cells;
      for (const Json& Cell : list_value(Row, "Rows")) Cells.append(cell_text(Cell));
      Spec.Rows.append(Cells);
    }
  }
  if (const Json* V = Find("IsSample")) Spec.IsSample = truth(*V);
  if (const Json* V = Find("Seed")) Spec.Seed = seed_value(*V);
  if (const Json* V = Find("PhotoPath")) Spec.PhotoPath = as_text(*V, "PhotoPath");
  if (const Json* V = Find("CurrencyCode")) Spec.CurrencyCode = as_text(*V, "CurrencyCode");
  return Spec;
}

}  // namespace qz
