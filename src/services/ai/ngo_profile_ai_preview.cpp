/*
 * Builds the HTML preview of the organisation section from a profile.
 * compose_about_the_organization_html collects fragments in page order and joins them at the end,
 * while rich_paragraphs turns the longer free-text fields into paragraphs. Profile text is escaped
 * before any tags are put around it. A flag records whether real content was added; if none was,
 * the collected fragments are dropped and a short notice is returned.
 */
#include "services/ai/ngo_profile_ai.h"

#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::ngo_profile_ai {

namespace {

// The preview is a page of its own: its colours and sizes are fixed, not the interface theme's.
const QString& style_sheet() {
  static const QString Css = QStringLiteral(
      "<style>body{font-size:14px; color:#1d2633; line-height:150%;}"
      "h1{font-size:22px; font-weight:700; color:#1f6f43; margin:0 0 2px 0;}"
      "h2{font-size:15px; font-weight:700; color:#1f6f43; margin:18px 0 4px 0; border-bottom:1px solid #d9e2dc; "
      "padding-bottom:3px;}"
      "p{margin:0 0 8px 0;}li{margin:0 0 4px 0;}"
      ".sub{color:#5b6675; font-size:12px; margin:0 0 10px 0;}"
      ".tagline{font-style:italic; color:#5b6675;}"
      "td{padding:4px 10px 4px 0;}"
      ".metric{font-size:16px; font-weight:700; color:#1f6f43;}</style>");
  return Css;
}

QString esc(const QString& Text) { return html::escape(Text); }

// Must run after escaping: in the other order the inserted break tags would be escaped and shown
// as text.
QString line_breaks(const QString& Escaped) {
  QString Result = Escaped;
  return Result.replace(u'\n', QStringLiteral("<br>"));
}

}  // namespace

namespace detail {

// Matches a short label, a colon, white space and then the rest, which may span lines. "Our aim:
// clean water" gives the label "Our aim". "10:30 daily" does not match, because white space must
// follow the first colon.
const QRegularExpression& lead_in_pattern() {
  static const QRegularExpression Pattern =
      regex::make(QStringLiteral("^([^:\\n]{2,70}):") + regex::WS.toString() + QStringLiteral("+(.+)$"),
                  QRegularExpression::DotMatchesEverythingOption);
  return Pattern;
}

// Splits at blank lines, including those that hold only white space, and wraps each block in its
// own paragraph. Single line breaks inside a block are kept as breaks. Blank text gives an empty
// string.
QString rich_paragraphs(const QString& Text) {
  static const QRegularExpression BlankLines =
      regex::make(QStringLiteral("\\n") + regex::WS.toString() + QStringLiteral("*\\n"));
  QString Paragraphs;
  for (const QString& Chunk : regex::split(BlankLines, text::strip(Text))) {
    const QString Block = text::strip(Chunk);
    if (Block.isEmpty()) continue;
    const QRegularExpressionMatch LeadIn = regex::fullmatch(lead_in_pattern(), Block);
    QString Body;
    // Both captures are escaped separately, so the bold tags around the label are the only markup
    // added to it.
    if (LeadIn.hasMatch())
      Body = QStringLiteral("<b>") + esc(text::strip(LeadIn.captured(1))) + QStringLiteral(":</b> ") +
             line_breaks(esc(text::strip(LeadIn.captured(2))));
    else
      Body = line_breaks(esc(Block));
    Paragraphs += QStringLiteral("<p>") + Body + QStringLiteral("</p>");
  }
  return Paragraphs;
}

}  // namespace detail

QString compose_about_the_organization_html(const NGOProfile& Profile) {
  QStringList Parts{style_sheet(), QStringLiteral("<h1>About the Organization</h1>")};
  bool HasBody = false;
  // The title is escaped here, so pass it plain, as with "Vision & Values". The inner HTML is
  // inserted as it stands and must already be escaped. Calling this also marks the page as having
  // content.
  const auto section = [&Parts, &HasBody](const QString& Title, const QString& InnerHtml) {
    Parts << QStringLiteral("<h2>") + esc(Title) + QStringLiteral("</h2>") + InnerHtml;
    HasBody = true;
  };

  const QString Name = text::strip(Profile.NGOName);
  const QString Year = text::strip(Profile.EstablishedYear);
  // A copy, because the state is appended to it; it comes after the districts, from the particular
  // to the general.
  QStringList GeoBits = Profile.Districts;
  if (const QString State = text::strip(Profile.State); !State.isEmpty()) GeoBits << State;
  const QString Geo = GeoBits.join(QStringLiteral(", "));

  // Each item is escaped before joining, so the separator and the tags stay outside the escaped
  // text. This line does not set HasBody.
  QStringList SubBits;
  if (!Profile.RegistrationType.isEmpty()) SubBits << esc(Profile.RegistrationType);
  if (!Year.isEmpty()) SubBits << QStringLiteral("Est. ") + esc(Year);
  if (!Geo.isEmpty()) SubBits << esc(Geo);
  if (!SubBits.isEmpty())
    Parts << QStringLiteral("<p class=\"sub\">") + SubBits.join(QStringLiteral(" \u00B7 ")) + QStringLiteral("</p>");

  QStringList IntroBits;
  if (!Name.isEmpty()) IntroBits << QStringLiteral("<b>") + esc(Name) + QStringLiteral("</b>");
  // Lower-cased before escaping, so that the change of case cannot touch the entities that
  // escaping produces.
  if (!Profile.RegistrationType.isEmpty())
    IntroBits << QStringLiteral("a registered ") + esc(Profile.RegistrationType.toLower());
  if (!Year.isEmpty()) IntroBits << QStringLiteral("established in ") + esc(Year);
  if (!Geo.isEmpty()) IntroBits << QStringLiteral("working in ") + esc(Geo);
  if (!IntroBits.isEmpty()) {
    // The first item is the subject: a name alone gives "Name.", and with more items they follow
    // "is", separated by commas.
    QString Lead = IntroBits.first();
    if (IntroBits.size() > 1) Lead += QStringLiteral(" is ") + IntroBits.mid(1).join(QStringLiteral(", "));
    Lead += u'.';
    Parts << QStringLiteral("<p>") + Lead + QStringLiteral("</p>");
    HasBody = true;
  }

  // A tagline does not count as content either, so a profile with nothing else still gets the
  // notice.
  if (const QString Tagline = text::strip(Profile.Tagline); !Tagline.isEmpty())
    Parts << QStringLiteral("<p class=\"tagline\">&ldquo;") + esc(Tagline) + QStringLiteral("&rdquo;</p>");

  if (!text::strip(Profile.Mission).isEmpty())
    section(QStringLiteral("Mission"), detail::rich_paragraphs(Profile.Mission));
  if (!text::strip(Profile.VisionValues).isEmpty())
    section(QStringLiteral("Vision & Values"), detail::rich_paragraphs(Profile.VisionValues));
  if (!Profile.FocusAreas.isEmpty()) {
    QString Items;
    for (const QString& Area : Profile.FocusAreas) Items += QStringLiteral("<li>") + esc(Area) + QStringLiteral("</li>");
    section(QStringLiteral("Focus Areas"), QStringLiteral("<ul>") + Items + QStringLiteral("</ul>"));
  }
  if (!Profile.Sdgs.isEmpty()) {
    QString Items;
    for (const QString& Goal : Profile.Sdgs) {
      // Splits at the first space: "4 Quality Education" becomes the number 4 and the title
      // "Quality Education". An entry without a space is taken whole as the number, with an empty
      // title.
      const qsizetype Space = Goal.indexOf(u' ');
      const QString Number = Space < 0 ? Goal : Goal.left(Space);
      const QString Title = Space < 0 ? QString() : Goal.mid(Space + 1);
      Items += QStringLiteral("<li><b>SDG ") + esc(Number) + QStringLiteral("</b> &mdash; ") + esc(Title) +
               QStringLiteral("</li>");
    }
    section(QStringLiteral("Sustainable Development Goals"), QStringLiteral("<ul>") + Items + QStringLiteral("</ul>"));
  }
  if (!text::strip(Profile.FoundingStory).isEmpty())
    section(QStringLiteral("Our Story"), detail::rich_paragraphs(Profile.FoundingStory));
  if (!text::strip(Profile.ApproachDescription).isEmpty())
    section(QStringLiteral("Our Approach"), detail::rich_paragraphs(Profile.ApproachDescription));

  // A metric with only a value or only a label still gets both cells, which keeps the columns
  // aligned. Rows are gathered first so that no heading appears over an empty table.
  QString Rows;
  for (const ImpactMetric& Metric : Profile.ImpactMetrics) {
    const QString Label = text::strip(Metric.Label);
    const QString Value = text::strip(Metric.Value);
    if (Label.isEmpty() && Value.isEmpty()) continue;
    Rows += QStringLiteral("<tr><td class=\"metric\">") + esc(Value) + QStringLiteral("</td><td>") + esc(Label) +
            QStringLiteral("</td></tr>");
  }
  if (!Rows.isEmpty()) section(QStringLiteral("Impact to Date"), QStringLiteral("<table>") + Rows + QStringLiteral("</table>"));

  // The notice starts from the style sheet again instead of using Parts, so the page heading and
  // any tagline are left out.
  if (!HasBody)
    return style_sheet() +
           QStringLiteral("<p class=\"sub\">Not enough profile data yet to preview this section &mdash; fill in "
                          "Mission, Vision, or Focus &amp; SDGs first.</p>");
  return Parts.join(QString());
}

}  // namespace qz::ngo_profile_ai
