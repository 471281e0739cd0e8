/*
 * Pins the exact HTML of the "About the Organization" preview, with no widget involved. Most cases
 * start from blank(), set a few fields and compare the whole output with a string built from the
 * shared CSS and TITLE constants, so one changed space or tag fails them. The last test calls
 * rich_paragraphs directly, the helper whose paragraph, line-break and label rules also show in
 * the Mission section.
 */
#include <gtest/gtest.h>

#include "services/ai/ngo_profile_ai.h"

namespace qz {
namespace {

using ngo_profile_ai::compose_about_the_organization_html;
using ngo_profile_ai::detail::rich_paragraphs;

// The stylesheet leads the output in each composed case, the no-data message included.
const QString CSS = QStringLiteral(
    "<style>body{font-size:14px; color:#1d2633; line-height:150%;}h1{font-size:22px; font-weight:700; "
    "color:#1f6f43; margin:0 0 2px 0;}h2{font-size:15px; font-weight:700; color:#1f6f43; margin:18px 0 4px 0; "
    "border-bottom:1px solid #d9e2dc; padding-bottom:3px;}p{margin:0 0 8px 0;}li{margin:0 0 4px 0;}"
    ".sub{color:#5b6675; font-size:12px; margin:0 0 10px 0;}.tagline{font-style:italic; color:#5b6675;}"
    "td{padding:4px 10px 4px 0;}.metric{font-size:16px; font-weight:700; color:#1f6f43;}</style>");
const QString TITLE = QStringLiteral("<h1>About the Organization</h1>");
// The no-data page has no title heading, only the stylesheet and this hint.
const QString NO_DATA = CSS + QStringLiteral(
                                  "<p class=\"sub\">Not enough profile data yet to preview this section &mdash; fill "
                                  "in Mission, Vision, or Focus &amp; SDGs first.</p>");

// A default NGOProfile already has the registration type "Trust", which by itself produces a fact
// line and a lead sentence. Clearing it gives a profile with nothing to show.
NGOProfile blank() {
  NGOProfile P;
  P.RegistrationType.clear();
  return P;
}

TEST(OrganisationPreview, NoDataAndSmallProfiles) {
  EXPECT_EQ(compose_about_the_organization_html(blank()), NO_DATA);

  // A tagline alone does not count as data. The mission holds only white space, including a
  // no-break space, and the metric is blank in both halves, so neither adds content.
  NGOProfile Tagline = blank();
  Tagline.Tagline = QStringLiteral("Water for all");
  Tagline.Mission = QStringLiteral(" \u00A0\n ");
  Tagline.ImpactMetrics = {{QStringLiteral(" "), QStringLiteral("\t")}};
  EXPECT_EQ(compose_about_the_organization_html(Tagline), NO_DATA);

  // The default type "Trust" is enough to leave the no-data page: as stored in the fact line, in
  // lower case in the sentence.
  EXPECT_EQ(compose_about_the_organization_html(NGOProfile()),
            CSS + TITLE + QStringLiteral("<p class=\"sub\">Trust</p><p>a registered trust.</p>"));

  // Goals alone also count as data, without a fact line or lead. Each entry splits at its first
  // space into number and name: "7" has no name and leaves nothing after the dash, while "<b> x"
  // gives the escaped number "&lt;b&gt;" and the name "x".
  NGOProfile Goals = blank();
  Goals.Sdgs = {QStringLiteral("3 Good Health & Well-being"), QStringLiteral("7"), QStringLiteral("<b> x")};
  EXPECT_EQ(compose_about_the_organization_html(Goals),
            CSS + TITLE +
                QStringLiteral("<h2>Sustainable Development Goals</h2><ul>"
                               "<li><b>SDG 3</b> &mdash; Good Health &amp; Well-being</li>"
                               "<li><b>SDG 7</b> &mdash; </li>"
                               "<li><b>SDG &lt;b&gt;</b> &mdash; x</li></ul>"));
}

TEST(OrganisationPreview, FactLineAndLeadSentence) {
  struct Case {
    const char* Name;
    NGOProfile Profile;
    QString Facts;  // the fact line paragraph, or empty
    QString Lead;
  };
  NGOProfile NameOnly = blank();
  // Trimmed first, then escaped, so the outer spaces vanish and the quotes become &quot;.
  NameOnly.NGOName = QStringLiteral("  Asha & \"Sons\" ");
  NGOProfile Full = blank();
  Full.NGOName = QStringLiteral("Asha");
  // The fact line keeps this capitalisation; the lead sentence lowers it to "section 8 company".
  Full.RegistrationType = QStringLiteral("Section 8 Company");
  Full.EstablishedYear = QStringLiteral(" 1998 ");
  // Without a name the type opens the sentence, and the year follows as "is established in" rather
  // than after a comma.
  NGOProfile Nameless = blank();
  Nameless.RegistrationType = QStringLiteral("Trust");
  Nameless.EstablishedYear = QStringLiteral("1998");
  NGOProfile Geo = blank();
  // Districts are joined as stored while the state is trimmed: "B " keeps its space, hence "A, B ,
  // C".
  Geo.Districts = {QStringLiteral("A"), QStringLiteral("B ")};
  Geo.State = QStringLiteral(" C ");
  NGOProfile Districts = blank();
  Districts.Districts = {QStringLiteral("A"), QStringLiteral("B")};
  NGOProfile State = blank();
  State.State = QStringLiteral("Kerala");
  const Case Cases[] = {
      {"name only", NameOnly, QString(), QStringLiteral("<p><b>Asha &amp; &quot;Sons&quot;</b>.</p>")},
      {"name, type, year", Full, QStringLiteral("<p class=\"sub\">Section 8 Company \u00B7 Est. 1998</p>"),
       QStringLiteral("<p><b>Asha</b> is a registered section 8 company, established in 1998.</p>")},
      {"no name", Nameless, QStringLiteral("<p class=\"sub\">Trust \u00B7 Est. 1998</p>"),
       QStringLiteral("<p>a registered trust is established in 1998.</p>")},
      {"districts and state", Geo, QStringLiteral("<p class=\"sub\">A, B , C</p>"),
       QStringLiteral("<p>working in A, B , C.</p>")},
      {"districts only", Districts, QStringLiteral("<p class=\"sub\">A, B</p>"), QStringLiteral("<p>working in A, B.</p>")},
      {"state only", State, QStringLiteral("<p class=\"sub\">Kerala</p>"), QStringLiteral("<p>working in Kerala.</p>")},
  };
  // The expected page ends after the lead, so this also proves that empty sections leave no
  // heading behind.
  for (const Case& C : Cases)
    EXPECT_EQ(compose_about_the_organization_html(C.Profile), CSS + TITLE + C.Facts + C.Lead) << C.Name;
}

TEST(OrganisationPreview, SectionsInOrder) {
  NGOProfile P = blank();
  P.NGOName = QStringLiteral("Asha");
  P.Tagline = QStringLiteral(" Every child <in> school ");
  P.Mission = QStringLiteral("Goal: Halve dropout\nin two years");
  P.VisionValues = QStringLiteral("Dignity");
  // An empty focus area is not skipped; it stays as an empty list item.
  P.FocusAreas = {QStringLiteral("Education"), QString(), QStringLiteral("Health & WASH")};
  P.FoundingStory = QStringLiteral("Began in 1998.");
  P.ApproachDescription = QStringLiteral("Community first.");
  // A metric is dropped only when both halves are blank, so four entries give three rows. The
  // value goes in the first cell although the label comes first in the pair.
  P.ImpactMetrics = {{QStringLiteral(" families "), QStringLiteral(" 1,200 ")},
                     {QStringLiteral("villages"), QString()},
                     {QString(), QString()},
                     {QString(), QStringLiteral("5")}};
  EXPECT_EQ(compose_about_the_organization_html(P),
            CSS + TITLE +
                QStringLiteral(
                    "<p><b>Asha</b>.</p>"
                    "<p class=\"tagline\">&ldquo;Every child &lt;in&gt; school&rdquo;</p>"
                    "<h2>Mission</h2><p><b>Goal:</b> Halve dropout<br>in two years</p>"
                    "<h2>Vision &amp; Values</h2><p>Dignity</p>"
                    "<h2>Focus Areas</h2><ul><li>Education</li><li></li><li>Health &amp; WASH</li></ul>"
                    "<h2>Our Story</h2><p>Began in 1998.</p>"
                    "<h2>Our Approach</h2><p>Community first.</p>"
                    "<h2>Impact to Date</h2><table>"
                    "<tr><td class=\"metric\">1,200</td><td>families</td></tr>"
                    "<tr><td class=\"metric\"></td><td>villages</td></tr>"
                    "<tr><td class=\"metric\">5</td><td></td></tr></table>"));
}

TEST(OrganisationPreview, RichParagraphs) {
  // A label is the text before the first colon of a paragraph, on its first line, and turns bold
  // at 70 characters but not at 71 or at one letter; a URL's colon makes none. White space around
  // the colon is tidied, even a newline after it: "Goal  :\n  rest" gives "<b>Goal:</b> rest".
  // Lines holding only white space separate paragraphs, and a carriage return before a line break
  // is kept.
  const std::pair<QString, QString> Cases[] = {
      {QString(), QString()},
      {QStringLiteral(" \n\u00A0\t\n "), QString()},
      {QStringLiteral("Goal: Halve dropout\nin two years"), QStringLiteral("<p><b>Goal:</b> Halve dropout<br>in two years</p>")},
      {QStringLiteral("Goal  :\n  rest"), QStringLiteral("<p><b>Goal:</b> rest</p>")},
      {QStringLiteral("See https://asha.org now"), QStringLiteral("<p>See https://asha.org now</p>")},
      {QStringLiteral("A: one letter"), QStringLiteral("<p>A: one letter</p>")},
      {QString(71, u'x') + QStringLiteral(": too long"), QStringLiteral("<p>") + QString(71, u'x') + QStringLiteral(": too long</p>")},
      {QString(70, u'x') + QStringLiteral(": fits"), QStringLiteral("<p><b>") + QString(70, u'x') + QStringLiteral(":</b> fits</p>")},
      {QStringLiteral("Two\nlines: here"), QStringLiteral("<p>Two<br>lines: here</p>")},
      {QStringLiteral("Why: a: b"), QStringLiteral("<p><b>Why:</b> a: b</p>")},
      {QStringLiteral("One\n   \nTwo\n\n\nThree\r\nfour"), QStringLiteral("<p>One</p><p>Two</p><p>Three\r<br>four</p>")},
      {QStringLiteral("Tom's <b>"), QStringLiteral("<p>Tom&#x27;s &lt;b&gt;</p>")},
  };
  for (const auto& [Text, Html] : Cases) EXPECT_EQ(rich_paragraphs(Text), Html) << Text.toStdString();
}

}  // namespace
}  // namespace qz
