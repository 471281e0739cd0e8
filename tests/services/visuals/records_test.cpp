/*
 * Checks the data behind visuals without drawing any: reading numbers from free text, the tables
 * of kinds and columns, and building a VisualSpec from stored JSON. Text without a number counts
 * as 0 when it is parsed, whereas from_dict throws VisualDataError for a value it cannot convert.
 * The tests share no state, and those that loop over cases print the input of a failed one.
 */
#include "services/visuals/document_visuals.h"

#include "utils/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

using document_visuals::parse_number;
using Json = json_text::Json;

// The result is dereferenced without a check, so Text has to be valid JSON.
Json json(const char* Text) { return *json_text::loads(Text); }

TEST(ParseNumber, ReadsTheFirstNumberLeniently) {
  // The number starts at the first digit, so .5 reads as 5. Commas are dropped whatever the
  // grouping, which makes 3,5 into 35. A minus counts only as the ASCII sign directly before the
  // digit, not after a space or as U+2212. An exponent or a second point ends the number, and
  // Devanagari digits are read like ASCII ones.
  const struct {
    QString Text;
    double Expected;
  } Cases[] = {
      {QStringLiteral("\u20b9 4,50,000"), 450000}, {QStringLiteral("45%"), 45},      {QStringLiteral("1.2 lakh"), 1.2},
      {QString(), 0},                               {QStringLiteral("n/a"), 0},       {QStringLiteral("-5"), -5},
      {QStringLiteral("- 5"), 5},                   {QStringLiteral("\u22125"), 5},   {QStringLiteral("+5"), 5},
      {QStringLiteral("(5)"), 5},                   {QStringLiteral("3,5"), 35},      {QStringLiteral("1,2.5"), 12.5},
      {QStringLiteral("12,"), 12},                  {QStringLiteral("1.5.6"), 1.5},   {QStringLiteral(".5"), 5},
      {QStringLiteral("5."), 5},                    {QStringLiteral("1e5"), 1},       {QStringLiteral("Q3 2025"), 3},
      {QStringLiteral("2024-25"), 2024},            {QStringLiteral("\u0968\u0966"), 20}, {QStringLiteral("-"), 0},
      {QStringLiteral(","), 0},                     {QStringLiteral("1,200.50"), 1200.5},
  };
  for (const auto& C : Cases) EXPECT_EQ(parse_number(C.Text), C.Expected) << C.Text.toStdString();
}

TEST(ParseNumber, AnOverlongRunOfDigitsStaysInfinite) {
  // A double ends near 1.8e308, so 400 digits overflow to infinity with the sign kept. Callers
  // have to deal with that value themselves, as the month plan does by throwing.
  EXPECT_EQ(parse_number(QString(400, QLatin1Char('9'))), INFINITY);
  EXPECT_EQ(parse_number(QStringLiteral("-") + QString(400, QLatin1Char('9'))), -INFINITY);
}

TEST(VisualKinds, TablesHoldTheFourteenKindsInOrder) {
  ASSERT_EQ(document_visuals::KIND_LABELS().size(), 14u);
  EXPECT_EQ(document_visuals::KIND_LABELS().front(), std::make_pair(QStringLiteral("kpi"), QStringLiteral("Key figures")));
  EXPECT_EQ(document_visuals::KIND_LABELS().back(),
            std::make_pair(QStringLiteral("art_band"), QStringLiteral("Decorative band")));
  // Three of the fourteen kinds are pictures without cells to fill in, so 11 have columns. Exactly
  // those are editable, in the same order.
  ASSERT_EQ(document_visuals::KIND_COLUMNS().size(), 11u);
  QStringList ColumnKeys;
  for (const auto& [Key, Columns] : document_visuals::KIND_COLUMNS()) ColumnKeys.append(Key);
  EXPECT_EQ(document_visuals::EDITABLE_KINDS(), ColumnKeys);
  EXPECT_EQ(ColumnKeys.front(), QStringLiteral("kpi"));
  EXPECT_EQ(ColumnKeys.back(), QStringLiteral("funding"));
  for (const char* Picture : {"photo", "art_cover", "art_band"}) {
    EXPECT_FALSE(ColumnKeys.contains(QLatin1String(Picture))) << Picture;
  }
  EXPECT_EQ(VisualRendererFactory::kinds().size(), 14);
}

TEST(VisualSpecColumns, AddSeriesOnlyForBarAndLine) {
  VisualSpec Bar{.Kind = QStringLiteral("bar")};
  Bar.Series = {QStringLiteral("Project area"), QStringLiteral("State average")};
  // Series names are appended after the fixed columns, while donut ignores its series and keeps
  // its two.
  EXPECT_EQ(Bar.columns(), (QStringList{"Label", "Project area", "State average"}));
  EXPECT_EQ(VisualSpec{.Kind = QStringLiteral("line")}.columns(), QStringList{"Point"});
  VisualSpec Donut{.Kind = QStringLiteral("donut")};
  Donut.Series = {QStringLiteral("ignored")};
  EXPECT_EQ(Donut.columns(), (QStringList{"Category", "Amount"}));
  EXPECT_EQ(VisualSpec{.Kind = QStringLiteral("risk")}.columns(), (QStringList{"Level (High/Medium/Low)", "Risk", "Mitigation"}));
  // Picture kinds and unknown kinds alike give an empty list here, whereas the renderer factory
  // throws for the unknown ones.
  for (const char* Kind : {"photo", "art_cover", "art_band", "chart", ""}) {
    EXPECT_TRUE(VisualSpec{.Kind = QString::fromLatin1(Kind)}.columns().isEmpty()) << Kind;
  }
  // columns() has to return a list of its own. If series were appended to the shared table, the
  // entry for bar would no longer be just Label.
  QStringList Changed = Bar.columns();
  Changed.append(QStringLiteral("extra"));
  EXPECT_EQ(Bar.columns().size(), 3);
  EXPECT_EQ(document_visuals::KIND_COLUMNS().at(1).second, QStringList{"Label"});
}

TEST(VisualSpecFromDict, EmptyMappingGivesTheDefaults) {
  const VisualSpec Spec = VisualSpec::from_dict(Json::object());
  EXPECT_EQ(Spec, VisualSpec{});
  EXPECT_TRUE(Spec.Kind.isEmpty());
  EXPECT_FALSE(Spec.IsSample);
  EXPECT_EQ(Spec.Seed, 0);
}

TEST(VisualSpecFromDict, StoredFormReadsBackFieldByFieldAndExtraKeysAreIgnored) {
  const VisualSpec Spec = VisualSpec::from_dict(json(
      R"({"Kind": "bar", "Title": "Caf\u00e9 \u20ac", "Series": ["A", "B"], "Rows": [["x", "1", "2"], [], ["y"]],
          "IsSample": true, "Seed": 7919, "PhotoPath": "/p.png", "Other": [1, 2]})"));
  // Values are given by position, so this line depends on the member order of VisualSpec. The
  // empty row in the middle is kept.
  VisualSpec Expected{QStringLiteral("bar"), QStringLiteral("Caf\u00e9 \u20ac"), {"A", "B"}, {{"x", "1", "2"}, {}, {"y"}},
                      true, 7919, QStringLiteral("/p.png")};
  EXPECT_EQ(Spec, Expected);
}

TEST(VisualSpecFromDict, TruthSeedsAndCellsFollowTheStoredValues) {
  // IsSample follows truthiness: any non-empty string or list is true, even "no" and [0]. Seed
  // cuts fractions towards zero, so -3.7 gives -3, and accepts integer text with spaces around it.
  const struct {
    const char* Data;
    bool IsSample;
    std::int64_t Seed;
  } Cases[] = {
      {R"({"IsSample": "no", "Seed": 3.7})", true, 3},
      {R"({"IsSample": "", "Seed": -3.7})", false, -3},
      {R"({"IsSample": 0, "Seed": true})", false, 1},
      {R"({"IsSample": null, "Seed": " 42 "})", false, 42},
      {R"({"IsSample": [0], "Seed": false})", true, 0},
      {R"({"IsSample": {}, "Seed": "-8"})", false, -8},
  };
  for (const auto& C : Cases) {
    const VisualSpec Spec = VisualSpec::from_dict(json(C.Data));
    EXPECT_EQ(Spec.IsSample, C.IsSample) << C.Data;
    EXPECT_EQ(Spec.Seed, C.Seed) << C.Data;
  }
  // The number 1 becomes text, and rows keep their own lengths without padding.
  EXPECT_EQ(VisualSpec::from_dict(json(R"({"Rows": [[1, "people"], [], ["a", "b", "c"]]})")).Rows,
            (QList<QStringList>{{"1", "people"}, {}, {"a", "b", "c"}}));
}

TEST(VisualSpecFromDict, FailsOnValuesThatCannotBeConverted) {
  // A null fails for Seed, Series and Rows, although leaving the key out gives the default. The
  // text "12.5" fails as a seed even though the number 3.7 is cut to 3. One bad row rejects the
  // whole record.
  for (const char* Data : {R"({"Seed": null})", R"({"Seed": [1]})", R"({"Seed": {}})", R"({"Seed": "12.5"})",
                           R"({"Seed": "abc"})", R"({"Series": 3})", R"({"Series": true})", R"({"Series": null})",
                           R"({"Rows": 3})", R"({"Rows": null})", R"({"Rows": [false]})", R"({"Rows": [[1], 2]})"}) {
    EXPECT_THROW(VisualSpec::from_dict(json(Data)), VisualDataError) << Data;
  }
}

TEST(VisualSpecRecord, RecordsAndCopiesOwnTheirRows) {
  VisualSpec A{.Kind = QStringLiteral("kpi")};
  VisualSpec B{.Kind = QStringLiteral("kpi")};
  A.Rows.append({QStringLiteral("1")});
  EXPECT_TRUE(B.Rows.isEmpty());
  VisualSpec Copy = A;
  // QList copies share their data until one is written to, so this write has to detach Copy and
  // leave A at "1".
  Copy.Rows[0][0] = QStringLiteral("2");
  EXPECT_EQ(A.Rows[0][0], QStringLiteral("1"));
}

}  // namespace
}  // namespace qz
