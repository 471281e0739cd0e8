/*
 * Draws the document figures into PNG sheets and an HTML page for a person to look at; the
 * assertions cover settings and file writing, not how a picture looks. Two builders return lists
 * of specs, one with tidy sample rows and one with awkward rows, and both hold the same fourteen
 * kinds in the same order because entries are picked by index. The specs go either through
 * document_visuals::render_image onto a two-column sheet, or through a VisualStore into a folder
 * the running program can read. The three tests are disabled by name and take their output places
 * from environment variables.
 */
#include "services/visuals/document_visuals.h"

#include "models/proposal.h"
#include "services/visuals/store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace qz {
namespace {

// Sets only what the lists vary. The seed is the same for each spec, so repeated runs start from
// equal input; IsSample, PhotoPath and CurrencyCode keep their defaults until a caller changes
// them.
VisualSpec make(const char* Kind, QList<QStringList> Rows, const QString& Title = {}, QStringList Series = {}) {
  VisualSpec Spec;
  Spec.Kind = QString::fromLatin1(Kind);
  Spec.Rows = std::move(Rows);
  Spec.Title = Title;
  Spec.Series = std::move(Series);
  Spec.Seed = 1234;
  return Spec;
}

// Sample figures as a template would carry them.
std::vector<VisualSpec> sample_visuals() {
  // real_visuals repeats this order of kinds, and the seeding test takes even positions from this
  // list and odd ones from that one. A kind added, removed or moved here needs the same change
  // there, together with the fixed indexes used at its end.
  std::vector<VisualSpec> Visuals{
      make("kpi", {{"1,200", "families reached"}, {"45%", "girls in class"}, {"12", "villages"}}),
      make("bar", {{"2022", "40", "55"}, {"2023", "62", "58"}, {"2024", "81", "60"}}, "Children in school (%)",
           {"Project area", "State average"}),
      make("line", {{"Q1", "10"}, {"Q2", "30"}, {"Q3", "20"}, {"Q4", "45"}}, "Households with clean water"),
      make("donut", {{"Staff", "4,50,000"}, {"Training", "2,00,000"}, {"Travel", "1,20,000"}, {"Admin", "80,000"}},
           "Budget breakdown"),
      make("gantt", {{"Baseline survey", "1", "2"}, {"Teacher training", "2", "4"}, {"Classes", "3", "11"},
                     {"Evaluation", "11", "12"}},
           "Work plan"),
      make("results_chain", {{"Inputs", "Funds, staff"}, {"Activities", "Train teachers"}, {"Outputs", "300 trained"},
                             {"Outcomes", "Better teaching"}, {"Impact", "Children learn"}}),
      make("process", {{"Identify", "Find the families"}, {"Enrol", "Register children"}, {"Teach", "Daily classes"},
                       {"Review", "Term tests"}}),
      make("pictogram", {{"7", "of every 10 girls now finish primary school"}}, "Girls finishing school"),
      make("risk", {{"High", "Monsoon floods", "Raised storage, flexible calendar"},
                    {"Medium", "Staff turnover", "Local hiring, mentoring"},
                    {"Low", "Price rises", "Fixed supplier quotes"}}),
      make("milestones", {{"2015", "Founded in Pune"}, {"2018", "First school"}, {"2021", "10,000 children"},
                          {"2024", "State award"}}),
      make("funding", {{"2021", "8,00,000"}, {"2022", "12,50,000"}, {"2023", "18,00,000"}}, "Funding history"),
      make("photo", {}),
      make("art_cover", {}),
      make("art_band", {}),
  };
  // The loop variable has to be a reference: on a copy, the sample flag and the currency would be
  // lost.
  for (VisualSpec& V : Visuals) {
    V.IsSample = true;
    // These amounts are rupees, written in lakh.
    if (V.Kind == QLatin1String("donut") || V.Kind == QLatin1String("funding")) V.CurrencyCode = QStringLiteral("INR");
  }
  return Visuals;
}

// An organisation's own rows: longer names, more rows, awkward values.
std::vector<VisualSpec> real_visuals(const QString& Photo) {
  // Several rows leave the regular shape of the samples: Karnataka has two values under three
  // series, March holds "n/a" in place of a number, one gantt start reads "Month 36", and one risk
  // row has only its third cell. The donut has nine slices against four in the sample, and the
  // process only two steps.
  std::vector<VisualSpec> Visuals{
      make("kpi", {{"\u20b9 2.4 Cr", "raised since 2015 from 14 donors"}, {"18,400", "children enrolled across three districts"},
                   {"96%", "attendance"}, {"312", "teachers trained"}, {"4", "states"}}),
      make("bar", {{"Maharashtra", "1200", "900", "300"}, {"Karnataka", "800", "400"}, {"Tamil Nadu", "1500", "1100", "700"},
                   {"A district with a very long name", "50", "20", "0"}},
           "Enrolment by state", {"Girls", "Boys", "Adults"}),
      make("line", {{"Jan", "3", "2"}, {"Feb", "4", "3"}, {"Mar", "n/a", "5"}, {"Apr", "9", "6"}, {"May", "12", "7"}},
           "Monthly new members", {"Women", "Men"}),
      make("donut", {{"Salaries and honoraria for field staff", "12,00,000"}, {"Teaching material", "3,50,000"},
                     {"Travel", "1,50,000"}, {"Rent", "1,20,000"}, {"Monitoring", "90,000"}, {"Audit", "40,000"},
                     {"Contingency", "30,000"}, {"Overheads", "1,00,000"}, {"Equipment", "75,000"}}),
      make("gantt", {{"Inception and community meetings in all villages", "1", "3"}, {"Recruit", "2", "2"},
                     {"Build", "4", "20"}, {"Train", "6", "30"}, {"Review", "Month 36", "36"}}),
      make("results_chain", {{"Inputs", "A grant of 40 lakh and six field staff"}, {"Activities", "Weekly classes"},
                             {"Outputs", "300 teachers"}, {"Outcomes", "Reading levels up by a grade"},
                             {"Impact", "Children stay in school"}, {"Sustainability", "District takes over"}}),
      make("process", {{"Survey households", "Door to door with the panchayat"}, {"Select", "Criteria agreed with the community"}}),
      make("pictogram", {{"3.5", "women in every ten now run a business of their own after the training"}}),
      make("risk", {{"HIGH", "Drought", "Water tanks"}, {"moderate", "Delays in government approvals", "Early filing"},
                    {"", "", "Only a mitigation"}, {"Low", "Fraud", "Audits twice a year"}, {"Low", "Not drawn", ""}}),
      make("milestones", {{"2012", "Registered as a trust"}, {"2014", "FCRA"}, {"2016", "First grant from a foundation abroad"},
                          {"2019", "50 villages"}, {"2022", "1 lakh children"}, {"2025", "New state"}}),
      make("funding", {{"2019", "5,00,000"}, {"2020", "0"}, {"2021", "9,99,999"}, {"2022", "25,00,000"}, {"2023", "1,10,00,000"}}),
      make("photo", {}),
      make("art_cover", {}),
      make("art_band", {}),
  };
  // These indexes are positions in the list above: 11 is the photo, 12 the cover art, 3 the donut
  // and 10 the funding chart. An entry inserted before one of them shifts it, and the setting then
  // lands on another kind without a compile error.
  Visuals[11].PhotoPath = Photo;
  // The cover gets a seed other than the common 1234, while the band art keeps that one.
  Visuals[12].Seed = 99;
  Visuals[3].CurrencyCode = Visuals[10].CurrencyCode = QStringLiteral("INR");
  return Visuals;
}

// Lays the pictures out in two columns, the first seven on the left and the rest on the right. The
// width is two 580 pixel columns and three 12 pixel gaps, 1196 in all; the right column starts at
// 12 + 592 = 604 and ends at 1184, which leaves the last gap.
QImage sheet(const std::vector<VisualSpec>& Visuals, const ThemeDefinition& Theme) {
  std::vector<QImage> Pictures;
  for (const VisualSpec& V : Visuals) {
    // Scaling to a width keeps the proportions, so heights differ by picture and have to be
    // measured after this step.
    Pictures.push_back(document_visuals::render_image(V, Theme).scaledToWidth(580, Qt::SmoothTransformation));
  }
  int Heights[2] = {0, 0};
  // Each picture counts with the gap below it, and the sheet adds one more gap for the top.
  // Heights of 300 and 200 give 312 + 212 + 12 = 536, and the second picture is drawn from 324 to
  // 524.
  for (size_t I = 0; I < Pictures.size(); ++I) Heights[I < 7 ? 0 : 1] += Pictures[I].height() + 12;
  QImage Sheet(2 * 580 + 36, std::max(Heights[0], Heights[1]) + 12, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the gaps and the end of the shorter column need this
  // fill.
  Sheet.fill(QColor(QStringLiteral("#c8ccd4")));
  QPainter Painter(&Sheet);
  int Y[2] = {12, 12};
  for (size_t I = 0; I < Pictures.size(); ++I) {
    const int Column = I < 7 ? 0 : 1;
    Painter.drawImage(12 + Column * 592, Y[Column], Pictures[I]);
    Y[Column] += Pictures[I].height() + 12;
  }
  return Sheet;
}

// Run by hand (--gtest_also_run_disabled_tests) to look at every kind in every theme, drawn from
// sample and from real rows; writes visuals_<theme>_<rows>.png into QZ_SCREENSHOT_DIR.
TEST(DocumentVisualsScreenshot, DISABLED_Screenshot) {
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  QDir().mkpath(Folder);
  // Has to live until the loops are done: the specs carry only the path of the photo, and the
  // folder is deleted when this object goes out of scope.
  QTemporaryDir Temp;
  QImage Photo(1200, 800, QImage::Format_RGB32);
  {
    // The inner block ends the painter before the picture is saved.
    QPainter P(&Photo);
    QLinearGradient Sky(0, 0, 0, 800);
    Sky.setColorAt(0, QColor(QStringLiteral("#87b5e0")));
    Sky.setColorAt(1, QColor(QStringLiteral("#e8d9a8")));
    P.fillRect(Photo.rect(), Sky);
    P.setBrush(QColor(QStringLiteral("#3d6b35")));
    P.setPen(Qt::NoPen);
    // The centre lies below the 800 pixel high picture, so only the top of the ellipse shows, as a
    // hill that peaks at y = 900 - 350 = 550.
    P.drawEllipse(QPointF(600, 900), 900, 350);
    P.setBrush(QColor(QStringLiteral("#f4d35e")));
    P.drawEllipse(QPointF(950, 180), 70, 70);
  }
  const QString PhotoPath = Temp.filePath(QStringLiteral("field.jpg"));
  ASSERT_TRUE(Photo.save(PhotoPath));
  for (const auto& [Name, Theme] : proposal::THEMES()) {
    // A theme called "Formal Tender" becomes formal_tender, and its sheets
    // visuals_formal_tender_sample.png and visuals_formal_tender_real.png.
    const QString Slug = Name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const bool IsSample : {true, false}) {
      const QString Path = QDir(Folder).filePath(QStringLiteral("visuals_%1_%2.png").arg(Slug, IsSample ? QStringLiteral("sample") : QStringLiteral("real")));
      // The first sheet that cannot be saved ends the test, so later themes are not drawn.
      ASSERT_TRUE(sheet(IsSample ? sample_visuals() : real_visuals(PhotoPath), Theme).save(Path));
      std::printf("screenshot: %s\n", Path.toLocal8Bit().constData());
    }
  }
}

// Run by hand: one budget drawn as a breakdown in dollars and in rupees, side by side, as
// budget_breakdown_usd_inr.png in QZ_SCREENSHOT_DIR.
TEST(DocumentVisualsScreenshot, DISABLED_BudgetBreakdownInTwoCurrencies) {
  // The folder must already exist here, since saving an image does not create one and this test
  // makes none.
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  std::vector<VisualSpec> Pair;
  for (const char* Currency : {"USD", "INR"}) {
    // Both charts get the same rows and seed, so the currency code is the only input that differs.
    // The amounts add up to 150000, which makes the slices 38, 35, 12, 8 and 7 percent.
    VisualSpec Donut = make("donut", {{"Personnel", "57000"}, {"Activities", "52500"}, {"Equipment", "18000"},
                                      {"Travel", "12000"}, {"Monitoring", "10500"}},
                            "Budget breakdown");
    Donut.CurrencyCode = QString::fromLatin1(Currency);
    Pair.push_back(Donut);
  }
  const ThemeDefinition& Theme = proposal::THEMES().front().second;
  const QImage First = document_visuals::render_image(Pair[0], Theme).scaledToWidth(580, Qt::SmoothTransformation);
  const QImage Second = document_visuals::render_image(Pair[1], Theme).scaledToWidth(580, Qt::SmoothTransformation);
  QImage Sheet(2 * 580 + 36, std::max(First.height(), Second.height()) + 24, QImage::Format_ARGB32);
  Sheet.fill(QColor(QStringLiteral("#c8ccd4")));
  QPainter Painter(&Sheet);
  Painter.drawImage(12, 12, First);
  Painter.drawImage(12 + 592, 12, Second);
  // Painter and sheet share a scope here, so the painting is ended by hand before the save.
  Painter.end();
  ASSERT_TRUE(Sheet.save(QDir(Folder).filePath(QStringLiteral("budget_breakdown_usd_inr.png"))));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

// Draws one visual of each kind into the store folder QZ_SEED_VISUALS (a data folder's
// "proposal_visuals") and writes the proposal body that shows them to QZ_SEED_HTML, so that the
// running program can be looked at with them.
TEST(DocumentVisualsScreenshot, DISABLED_SeedDataFolder) {
  const QString Out = qEnvironmentVariable("QZ_SEED_HTML");
  ASSERT_FALSE(Out.isEmpty()) << "set QZ_SEED_HTML to the file that receives the proposal body";
  QImage Photo(1200, 800, QImage::Format_RGB32);
  Photo.fill(QColor(QStringLiteral("#87b5e0")));
  const QString Folder = qEnvironmentVariable("QZ_SEED_VISUALS");
  ASSERT_FALSE(Folder.isEmpty()) << "set QZ_SEED_VISUALS to the store folder of the data folder";
  const VisualStore Store(Folder);
  // The photo goes into the store's folder and not a temporary one, so it is still there when the
  // program is opened later.
  const QString PhotoPath = QDir(Store.directory()).filePath(QStringLiteral("field.jpg"));
  ASSERT_TRUE(Photo.save(PhotoPath));
  const ThemeDefinition& Theme = proposal::THEMES().front().second;
  QString Html = QStringLiteral("<h1>Visuals</h1>");
  std::vector<VisualSpec> Visuals = sample_visuals();
  std::vector<VisualSpec> Real = real_visuals(PhotoPath);
  // Real is read with the index of the sample list, which relies on equal length and order. The
  // photo sits at 11, an odd position, so its spec is the one that has a photo path.
  for (size_t I = 0; I < Visuals.size(); ++I) {
    // Every other kind with the organisation's own rows, so both looks are on the page.
    const VisualSpec& Spec = I % 2 == 0 ? Visuals[I] : Real[I];
    // No id is passed, so each figure gets a new one, and a second run adds its pictures beside
    // the earlier ones.
    const auto [Id, Path] = Store.render(Spec, Theme);
    Html += QStringLiteral("<h2>") + Spec.Kind + QStringLiteral("</h2>") + document_visuals::visual_image_html(Path, Spec);
  }
  QFile File(Out);
  // Opening for writing only empties an existing file, so the page shows just the figures of this
  // run.
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write(Html.toUtf8());
}

}  // namespace
}  // namespace qz
