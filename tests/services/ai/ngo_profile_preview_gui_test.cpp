/*
 * Renders a filled-in profile through compose_about_the_organization_html into a QTextBrowser and
 * checks the result both as text and as pixels. The two tests share render_demo, but each owns its
 * browser, so the document can still be queried after the grab. One test looks for key phrases and
 * the accent colour; the other is disabled by default and saves the page as a PNG. Widgets need a
 * running QApplication.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTextBrowser>

#include <cstdio>

#include "services/ai/ngo_profile_ai.h"
#include "support/fonts.h"

namespace qz {
namespace {

NGOProfile demo_profile() {
  NGOProfile P;
  P.NGOName = QStringLiteral("Asha Jyoti Foundation");
  P.RegistrationType = QStringLiteral("Section 8 Company");
  P.Tagline = QStringLiteral("Every girl in school, every school safe & clean");
  P.EstablishedYear = QStringLiteral("2009");
  P.Districts = {QStringLiteral("Pune"), QStringLiteral("Satara")};
  P.State = QStringLiteral("Maharashtra");
  // The blank line splits this into two paragraphs, the single newline becomes a line break, and
  // "Focus:" turns into a bold label.
  P.Mission = QStringLiteral(
      "We keep adolescent girls in school by making schools safe, clean and welcoming.\n\n"
      "Focus: menstrual hygiene, toilets and trained teachers\nin 120 rural schools.");
  P.VisionValues = QStringLiteral("A district where no girl leaves school early.\n\nValues: dignity, evidence, "
                                  "partnership with communities.");
  P.FocusAreas = {QStringLiteral("Girls' education"), QStringLiteral("WASH in schools"),
                  QStringLiteral("Menstrual health")};
  P.Sdgs = {QStringLiteral("4 Quality Education"), QStringLiteral("5 Gender Equality"),
            QStringLiteral("6 Clean Water and Sanitation")};
  P.FoundingStory = QStringLiteral(
      "Three teachers from Satara started Asha Jyoti after counting the girls who stopped coming to class each "
      "month.");
  P.ApproachDescription = QStringLiteral(
      "Step 1: School WASH audits with girls' committees.\n\nStep 2: Repairs, kits and teacher training, "
      "followed by monthly attendance checks.");
  P.ImpactMetrics = {{QStringLiteral("girls reached"), QStringLiteral("18,400")},
                     {QStringLiteral("schools with working toilets"), QStringLiteral("120")},
                     {QStringLiteral("fall in monthly absence"), QStringLiteral("37%")}};
  return P;
}

// The preview dialog's view: the fragment in a read-only rich-text browser.
QImage render_demo(QTextBrowser& View) {
  // Fonts go in before the text is laid out, so layout and glyphs use them.
  test::register_dejavu_fonts();
  View.setReadOnly(true);
  View.setHtml(ngo_profile_ai::compose_about_the_organization_html(demo_profile()));
  // The grab covers just this area; toPlainText still returns the whole document, including what
  // lies below it.
  View.resize(640, 900);
  View.show();
  return View.grab().toImage();
}

TEST(OrganisationPreviewGui, DemoProfileRendersAsAProposalPage) {
  QTextBrowser View;
  const QImage Shot = render_demo(View);
  const QString Plain = View.toPlainText();
  // Plain text has entities decoded, so "Vision & Values" is matched with a bare ampersand.
  for (const char* Expected : {"About the Organization", "Asha Jyoti Foundation is a registered section 8 company",
                            "Vision & Values", "SDG 4", "18,400", "Focus:"})
    EXPECT_TRUE(Plain.contains(QString::fromUtf8(Expected))) << Expected;

  ASSERT_FALSE(Shot.isNull());
  // The title and sub-headings are drawn in the page's accent green.
  bool HasAccent = false;
  // The match is exact, so blended glyph edges do not count; one fully covered pixel is enough and
  // ends both loops.
  for (int Y = 0; Y < Shot.height() && !HasAccent; ++Y)
    for (int X = 0; X < Shot.width() && !HasAccent; ++X) HasAccent = Shot.pixelColor(X, Y) == QColor(0x1f, 0x6f, 0x43);
  EXPECT_TRUE(HasAccent);
}

// Run by hand (--gtest_also_run_disabled_tests) to look at the page.
TEST(OrganisationPreviewGui, DISABLED_Screenshot) {
  QTextBrowser View;
  const QImage Shot = render_demo(View);
  // The temp folder is used only when the variable is unset.
  const QString Folder = qEnvironmentVariable("QZ_SCREENSHOT_DIR", QDir::tempPath());
  const QString Path = QDir(Folder).filePath(QStringLiteral("org_preview.png"));
  ASSERT_TRUE(Shot.save(Path));
  std::printf("screenshot: %s\n", Path.toLocal8Bit().constData());
}

}  // namespace
}  // namespace qz
