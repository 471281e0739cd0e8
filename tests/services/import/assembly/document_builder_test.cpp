// The new document of an import: the small emitters (escaped text, paragraphs, slots, headings,
// tables, spacers), the picture rows and frames, and the assembly of each import kind, with its
// anchors found again in a loaded document.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>

#include "services/import/assembly/document_builder_detail.h"
#include "services/import/builder_fixtures.h"
#include "models/proposal.h"
#include "services/export/donor_template_exporter.h"
#include "services/import/writing/flow.h"
#include "services/document/frames.h"
#include "services/import/plan/plan.h"
#include "services/document/proposal_text_format.h"

namespace qz {
namespace {

using namespace import_document_builder;
using namespace import_document_builder::detail;

using namespace builder_test;

// Builds one outline section with the fields the builder reads. Level defaults to 1 so the heading
// comes out as h1, and an empty Body makes a section with a heading alone. Tests that need more,
// such as StartedNewPage or HeadingHtml, set it on the returned node afterwards.
OutlineNode node(const QString& Id, const QString& Heading, std::vector<BodyItem> Body = {}, int Level = 1) {
  OutlineNode N;
  N.Id = Id;
  N.Heading = Heading;
  N.Level = Level;
  N.Body = std::move(Body);
  return N;
}

// Compares the emitters' output character by character, so a changed space, attribute order or
// style order in the builder shows up here before it shows up in a loaded document.
TEST(ImportBuilderMarkup, EscapesParagraphsAndSlots) {
  // The anchor is the section id and the slot index joined by a hyphen, so index -1 gives two
  // hyphens in a row. That index marks a slot that stands for the whole section and not for one
  // body item, and the assembly tests below look for the same spelling.
  EXPECT_EQ(slot_anchor(QStringLiteral("s4"), -1), QStringLiteral("qz-slot-s4--1"));
  EXPECT_EQ(slot_anchor(QStringLiteral("s4"), 0), QStringLiteral("qz-slot-s4-0"));
  // The ampersand is escaped even where it already starts an entity, so "&amp;" comes back as
  // "&amp;amp;": the input is taken as plain text, never as markup. Quotes pass through unchanged,
  // which is why values placed in attributes need the further quote escaping tested in the cases
  // below.
  EXPECT_EQ(e(QStringLiteral("a &amp; <b> \"q\" 'x'")), QStringLiteral("a &amp;amp; &lt;b&gt; \"q\" 'x'"));
  EXPECT_EQ(e(QString()), QString());
  struct Case {
    QString Html;
    QString Want;
  };
  // The arguments of p are text, extra style, alignment, anchor and page break. The source's own
  // style is written after the house style, so that a property named in both takes the source's
  // value. An anchor without text gets a zero-width character to hold it, while a paragraph with
  // neither stays empty.
  const Case Cases[] = {
      {p(), u"<p style=\"" + PS + u"\"></p>"},
      {p(QStringLiteral("A&B"), {}, {}, QStringLiteral("qz-slot-s1-0")),
       u"<p style=\"" + PS + u"\"><a name=\"qz-slot-s1-0\">A&amp;B</a></p>"},
      {p({}, QStringLiteral("color:#333;"), QStringLiteral("center"), QStringLiteral("a"), true),
       u"<p style=\"" + PB + PS + u"color:#333;\" align=\"center\"><a name=\"a\">" + ZW + u"</a></p>"},
      // A quote in a source style or alignment cannot end the attribute.
      {p({}, QStringLiteral("font-family:'X';\" onload=\"x"), QStringLiteral("le\"ft")),
       u"<p style=\"" + PS + u"font-family:'X';&quot; onload=&quot;x\" align=\"le&quot;ft\"></p>"},
  };
  // Want is put together from the fixtures' style constants, so a change of house style has to be
  // made there as well as in the builder.
  for (const Case& C : Cases) EXPECT_EQ(C.Html, C.Want);

  struct Spacing {
    double LineHeight, Before, After;
    QString Style;
  };
  // A value of zero means the source gave none, and nothing is written for it. The line height
  // becomes a percentage cut down to a whole number: 1.15 times 100 is just under 115 in a double,
  // so the result is 114% and not 115%. Points are printed without needless decimals, as 12pt and
  // 6.5pt.
  const Spacing Spacings[] = {{1.5, 0, 6, QStringLiteral("line-height:150%;margin-bottom:6pt;")},
                              {1.15, 0, 0, QStringLiteral("line-height:114%;")},
                              {0, 12.0, 0, QStringLiteral("margin-top:12pt;")},
                              {0, 6.5, 0, QStringLiteral("margin-top:6.5pt;")},
                              {0, 0, 0, QString()}};
  // Each paragraph here has an anchor and no text, so the zero-width character is expected inside
  // the link in every row.
  for (const Spacing& S : Spacings) {
    BodyItem B = item("paragraph");
    B.LineHeight = S.LineHeight;
    B.SpaceBeforePt = S.Before;
    B.SpaceAfterPt = S.After;
    EXPECT_EQ(slot_paragraph(B, QStringLiteral("x")), u"<p style=\"" + PS + S.Style + u"\"><a name=\"x\">" + ZW + u"</a></p>");
  }
  // The list slot carries its anchor inside the single list item, so that text written at the
  // anchor becomes a bullet and does not land outside the list.
  EXPECT_EQ(slot_list(item("bullet"), QStringLiteral("x")),
            u"<ul style=\"" + LS + u"\"><li style=\"" + LIS + u"\"><a name=\"x\">" + ZW + u"</a></li></ul>");
  EXPECT_TRUE(slot_list(item("number"), QStringLiteral("x")).startsWith(u"<ol "));
}

TEST(ImportBuilderMarkup, HeadingsTablesSpacers) {
  // The same node is changed step by step through this test, so each check depends on the fields
  // set before it.
  OutlineNode N = node(QStringLiteral("s4"), QStringLiteral("Water & Life"), {}, 2);
  // The section anchor is an empty element in front of the heading text, unlike a slot's anchor,
  // which wraps its content. The page break comes first in the style.
  EXPECT_EQ(heading(N, true), u"<h2 style=\"" + PB + HS + u"\"><a name=\"qz-sec-s4\"></a>Water &amp; Life</h2>");
  // Levels outside 1 to 6 are brought to the nearest end: 0 and -3 give h1, and 9 gives h6.
  for (const auto& [Level, Tag] : std::vector<std::pair<int, const char*>>{{0, "<h1"}, {9, "<h6"}, {-3, "<h1"}}) {
    N.Level = Level;
    EXPECT_TRUE(heading(N).startsWith(QLatin1String(Tag))) << Level;
  }
  // Ready markup in HeadingHtml is used in place of the escaped Heading, so its bold tag survives.
  // The result is an h1 because the loop above leaves Level at -3.
  N.HeadingHtml = QStringLiteral("<b>Water</b>");
  N.HeadingAlign = QStringLiteral("center");
  EXPECT_EQ(heading(N), u"<h1 style=\"" + HS + u"\" align=\"center\"><a name=\"qz-sec-s4\"></a><b>Water</b></h1>");
  // A source style that tries to close its attribute and open an anchor of its own must stay
  // inside the attribute value. Otherwise a second section anchor could appear in the document and
  // confuse the code that finds sections by their anchors.
  N.HeadingStyle = QStringLiteral("color:red;\"><a name=\"qz-sec-forged");
  EXPECT_TRUE(heading(N).startsWith(u"<h1 style=\"" + HS + u"color:red;&quot;&gt;&lt;a name=&quot;qz-sec-forged\""));

  const QString Open = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" width=\"100%\">");
  // No rows still give a well-formed table element, even when a header row is asked for.
  EXPECT_EQ(table({}, true), Open + u"</table>");
  // Widths are written on the first row only, and the second row's cells carry none. An empty cell
  // is filled with a non-breaking space.
  EXPECT_EQ(table({{QStringLiteral("Name"), QStringLiteral("Role")}, {QStringLiteral("A"), QString()}}, true, {30, 70}),
            Open + u"<tr><th align=\"left\" width=\"30%\">Name</th><th align=\"left\" width=\"70%\">Role</th></tr>"
                   u"<tr><td align=\"left\">A</td><td align=\"left\">&nbsp;</td></tr></table>");
  // Halves round to the even neighbour, so 32.5 becomes 32 and 33.5 becomes 34. Both the width
  // list and the alignment list may be shorter than the row: the third cell then has no width and
  // falls back to left, as does a cell whose alignment is an empty string.
  EXPECT_EQ(table({{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}, false, {32.5, 33.5},
                  {QString(), QStringLiteral("right")}),
            Open + u"<tr><td align=\"left\" width=\"32%\">a</td><td align=\"right\" width=\"34%\">b</td>"
                   u"<td align=\"left\">c</td></tr></table>");

  // A merged cell is written once, over what it covers, as wide as its columns together.
  TableShell Merged{{{QStringLiteral("Degree"), QString(), QStringLiteral("Year")}, {QStringLiteral("BSc <i>"), QString(), QString()}},
                    true, {10.0, 50.0, 40.0}};
  // Each pair is columns covered, then rows covered, and {0, 0} marks a cell hidden under another.
  // In the first row "Degree" covers two columns, so its width is 10 + 50 = 60, and "Year" reaches
  // down over the last cell of the second row. That row therefore writes a single cell. The grid
  // must match the rows in shape, covered cells included.
  Merged.CellSpans = {{{2, 1}, {0, 0}, {1, 2}}, {{2, 1}, {0, 0}, {0, 0}}};
  EXPECT_EQ(shell(Merged), Open + u"<tr><th align=\"left\" colspan=\"2\" width=\"60%\">Degree</th>"
                                  u"<th align=\"left\" rowspan=\"2\" width=\"40%\">Year</th></tr>"
                                  u"<tr><td align=\"left\" colspan=\"2\">BSc &lt;i&gt;</td></tr></table>");

  struct Gap {
    std::optional<double> Pt;
    const char* Px;
  };
  // No value, zero and negative values give no spacer at all, whereas 0.4 still gives one of 0
  // pixels. Points are scaled and cut to whole pixels, as 24 to 27 and 18 to 20, and the height
  // stops growing at 347: both 306 and 1000 end there.
  for (const Gap& G : {Gap{std::nullopt, nullptr}, Gap{0.0, nullptr}, Gap{-3.0, nullptr}, Gap{24.0, "27"}, Gap{0.4, "0"},
                       Gap{18.0, "20"}, Gap{306.0, "347"}, Gap{1000.0, "347"}}) {
    const QString Want = G.Px ? u"<p style=\"margin-top:" + QString::fromLatin1(G.Px) +
                                    u"px; margin-bottom:0px; font-size:1px; line-height:1px;\">" + ZW + u"</p>"
                              : QString();
    // The -99 only labels the row without a value in a failure message; it is never passed to
    // gap_spacer.
    EXPECT_EQ(gap_spacer(G.Pt), Want) << G.Pt.value_or(-99);
  }
  // A context with no original document behind it gives an empty string for the first block and
  // for a negative index alike, so a caller can append the result without a check of its own.
  BuildContext Context;
  EXPECT_EQ(original_block_html(Context, 0), QString());
  EXPECT_EQ(original_block_html(Context, -1), QString());
}

// A frame's id, width and height as the frame element carries them.
struct Placed {
  // The defaulted comparison lets whole vectors of frames be compared at once, which also checks
  // their order and number.
  QString Id;
  int Width, Height;
  bool operator==(const Placed&) const = default;
};
std::vector<Placed> frames_in(const QString& Html) {
  std::vector<Placed> Out;
  // The pattern relies on width, height and alt standing next to each other in this order, as the
  // frame element writes them. A logo has no height or frame name and is therefore not matched.
  const QRegularExpression Img(QStringLiteral("width=\"(\\d+)\" height=\"(\\d+)\" alt=\"qz-frame:([^\"]+)\""));
  for (auto It = Img.globalMatch(Html); It.hasNext();) {
    const auto M = It.next();
    Out.push_back({M.captured(3), M.captured(1).toInt(), M.captured(2).toInt()});
  }
  return Out;
}

// Each inner vector is one photo's width and height, with its distance from the top as an optional
// third number. ImageBox is the single size used when no photo boxes are given.
BodyItem picture(std::vector<std::vector<int>> Boxes, std::pair<int, int> Box = {0, 0}) {
  BodyItem B = item("image");
  B.ImageBoxes = std::move(Boxes);
  B.ImageBox = Box;
  return B;
}

TEST(ImportBuilderPictures, LogoFramesRowsAndCollages) {
  BuildContext Context;
  Context.LogoUri = QStringLiteral("file:///logo.png");
  BuildResult Result;
  // A cover picture is replaced by the organisation's logo when there is one. It takes the
  // picture's width but never less than 40, as the 10 by 10 picture below shows, and no height is
  // written, which leaves the proportions to the logo file.
  EXPECT_EQ(image(picture({}, {200, 120}), QStringLiteral("cover-1"), Context, true, Result),
            QStringLiteral("<p align=\"center\"><img src=\"file:///logo.png\" width=\"200\"></p>"));
  EXPECT_EQ(image(picture({}, {10, 10}), QStringLiteral("cover-1"), Context, true, Result),
            QStringLiteral("<p align=\"center\"><img src=\"file:///logo.png\" width=\"40\"></p>"));
  EXPECT_TRUE(Result.FrameIds.isEmpty());
  // The quote in the address must be escaped, or it would end the src attribute. This box, 217 by
  // 90, still takes the logo, while the 218 by 120 box that opens the cases below gets a frame
  // although it is on the cover too.
  Context.LogoUri = QStringLiteral("file:///a\".png");
  EXPECT_TRUE(image(picture({{217, 90}}), QStringLiteral("c"), Context, true, Result).contains(u"a&quot;.png"));

  struct Case {
    BodyItem Item;
    bool IsCover;
    std::vector<Placed> Want;
    QString Shape;  // the markup with every frame element taken out
  };
  const QString F = QStringLiteral("[F]");
  // One photo keeps the plain id; several get -0, -1 and so on in reading order. Three photos of
  // 250 by 180 are shrunk alike to 202 by 145 to share a line, a drop of 3 being too small to part
  // them. In the collage the drop of 150 starts a second band, and all photos shrink by the same
  // factor: 320 by 240 becomes 240 by 180, and 160 by 120 becomes 120 by 90. A missing size gives
  // 240 by 158.
  const Case Cases[] = {
      {picture({{218, 120}}), true, {{QStringLiteral("x"), 218, 120}}, u"<p align=\"center\">" + F + u"</p>"},
      {picture({}, {200, 120}), false, {{QStringLiteral("x"), 200, 120}}, u"<p align=\"center\">" + F + u"</p>"},
      {picture({}, {0, 0}), false, {{QStringLiteral("x"), 240, 158}}, u"<p align=\"center\">" + F + u"</p>"},
      {picture({{100, 50}}), false, {{QStringLiteral("x"), 100, 50}}, u"<p align=\"center\">" + F + u"</p>"},
      {picture({{250, 180, 0}, {250, 180, 0}, {250, 180, 3}}), true,
       {{QStringLiteral("x-0"), 202, 145}, {QStringLiteral("x-1"), 202, 145}, {QStringLiteral("x-2"), 202, 145}},
       u"<p align=\"center\">" + F + u"&nbsp;" + F + u"&nbsp;" + F + u"</p>"},
      {picture({{320, 240, 0}, {160, 120, 150}, {160, 120, 150}}), false,
       {{QStringLiteral("x-0"), 240, 180}, {QStringLiteral("x-1"), 120, 90}, {QStringLiteral("x-2"), 120, 90}},
       u"<p align=\"center\">" + F +
           u"</p><table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td align=\"left\">" + F +
           u"</td><td align=\"right\">" + F + u"</td></tr></table>"},
      // Drops a quarter of the shorter height apart stay in one line.
      {picture({{100, 80, 0}, {100, 80, 20}}), false, {{QStringLiteral("x-0"), 100, 80}, {QStringLiteral("x-1"), 100, 80}},
       u"<p align=\"center\">" + F + u"&nbsp;" + F + u"</p>"},
  };
  // The logo is set again on purpose: the first case is a cover picture with a logo at hand and
  // must still come out as a frame.
  Context.LogoUri = QStringLiteral("file:///logo.png");
  for (const Case& C : Cases) {
    // The result is made anew for each case because image appends to FrameIds, and the comparison
    // below expects only this case's ids.
    BuildResult R;
    const QString Html = image(C.Item, QStringLiteral("x"), Context, C.IsCover, R);
    EXPECT_EQ(frames_in(Html), C.Want) << Html.toStdString();
    QStringList Ids;
    for (const Placed& P : C.Want) Ids << P.Id;
    EXPECT_EQ(R.FrameIds, Ids);
    // Replacing each whole element by a short mark leaves the paragraphs, table and separators to
    // be compared as one readable string. The sizes and ids were already checked above.
    static const QRegularExpression Element(QStringLiteral("<img [^>]*>"));
    EXPECT_EQ(QString(Html).replace(Element, F), C.Shape);
  }
  // Without a logo the same cover picture that took the logo above becomes a frame of its full
  // size, so its place is not lost.
  Context.LogoUri.clear();
  BuildResult NoLogo;
  EXPECT_EQ(frames_in(image(picture({}, {200, 120}), QStringLiteral("cover-1"), Context, true, NoLogo)),
            (std::vector<Placed>{{QStringLiteral("cover-1"), 200, 120}}));
  // A lower band of one photo is a line of its own with the item's alignment; of four, a spread row.
  BodyItem Two = picture({{300, 200, 0}, {100, 100, 150}});
  // The second photo starts 150 below the first, more than a quarter of the shorter height of 100,
  // so there are two bands. Each holds one photo, and both paragraphs must repeat the item's
  // alignment, hence the count of 2.
  Two.Align = QStringLiteral("right");
  BuildResult R;
  EXPECT_EQ(image(Two, QStringLiteral("x"), Context, false, R).count(u"<p align=\"right\">"), 2);
  const QString Four = image(picture({{300, 200, 0}, {50, 50, 150}, {50, 50, 150}, {50, 50, 150}, {50, 50, 150}}),
                             QStringLiteral("x"), Context, false, R);
  // In a spread row the outer cells hold to the edges and those between are centred, which gives
  // left, center, center, right for four.
  static const QRegularExpression Cell(QStringLiteral("<td align=\"(\\w+)\">"));
  QStringList Aligns;
  for (auto It = Cell.globalMatch(Four); It.hasNext();) Aligns << It.next().captured(1);
  EXPECT_EQ(Aligns, (QStringList{"left", "center", "center", "right"}));
}

// Every anchor name of a loaded document, in block order.
QStringList anchors_of(const QString& Html) {
  // The names are read after Qt has parsed the markup, not from the string itself. An anchor that
  // Qt would drop on loading is therefore missing from the list and the test fails.
  QTextDocument Document;
  Document.setHtml(Html);
  QStringList Names;
  for (QTextBlock B = Document.begin(); B.isValid(); B = B.next()) Names << import_flow::block_anchor_names(B);
  return Names;
}

// The unfilled frames of a loaded document, by their picture's name.
int frames_loaded(const QString& Html) {
  // A frame is known by its image source alone, since every unfilled frame uses the same picture.
  // An imported photo in its place has another name and is not counted.
  QTextDocument Document;
  Document.setHtml(Html);
  int Count = 0;
  for (QTextBlock B = Document.begin(); B.isValid(); B = B.next())
    for (auto It = B.begin(); !It.atEnd(); ++It)
      if (const QTextCharFormat F = It.fragment().charFormat(); F.isImageFormat())
        Count += import_frames::is_frame_name(F.toImageFormat().name());
  return Count;
}

// A key that counts how often it is compared, to tell a look-up that searches the list.
struct CountedKey {
  int Value = 0;
  // The counter is shared by all keys, so it also counts comparisons made inside QHash. It has to
  // be set back to zero before each measured run.
  static inline long Comparisons = 0;
  bool operator==(const CountedKey& Other) const {
    ++Comparisons;
    return Value == Other.Value;
  }
};
// It stands in the namespace of the key so that QHash finds it by argument lookup. It uses the
// same Value as the comparison, as equal keys must have equal hashes.
size_t qHash(const CountedKey& Key, size_t Seed = 0) { return ::qHash(Key.Value, Seed); }

TEST(ImportBuilderAssembly, ASectionsEntryIsFoundWithoutSearchingTheList) {
  // Each section's slots, filled fields and labels are found by its id once or more per section:
  // a search of the list each time would grow with the square of the sections.
  std::vector<long> Counts;
  for (const int Sections : {1000, 2000}) {
    // Map holds the entries in order and Positions remembers where each key stands. The two are
    // made together here, so every key is known to Positions from the start.
    std::vector<std::pair<CountedKey, int>> Map;
    QHash<CountedKey, size_t> Positions;
    CountedKey::Comparisons = 0;
    // entry returns a reference to the value, which makes it both the way to add a key and the way
    // to read one. The first loop creates all entries and the second must find every one again
    // without adding any, as the size check below confirms.
    for (int I = 0; I < Sections; ++I) entry(Map, Positions, CountedKey{I}) = I;
    for (int I = 0; I < Sections; ++I) EXPECT_EQ(entry(Map, Positions, CountedKey{I}), I);
    Counts.push_back(CountedKey::Comparisons);
    EXPECT_EQ(Map.size(), size_t(Sections));
    EXPECT_EQ(Map.back().first.Value, Sections - 1);  // in the order they were made
  }
  // A handful of comparisons per look-up (the positions' own buckets), twice as many for twice
  // the sections; a search would make half a million, then four times that.
  EXPECT_LE(Counts[0], 10 * 1000);
  // The factor of 3 leaves room for uneven buckets around the expected doubling, yet lies below
  // the fourfold growth of a search.
  EXPECT_LE(Counts[1], 3 * Counts[0]);

  // Entries added to the list without the positions are still found, the first of a key wins,
  // and a key changed in place is not found at its old place.
  std::vector<std::pair<CountedKey, int>> Map;
  QHash<CountedKey, size_t> Positions;
  entry(Map, Positions, CountedKey{1}) = 10;
  // These two entries bypass Positions, so entry has to fall back to a search of the list, which
  // meets the value 20 first.
  Map.push_back({CountedKey{2}, 20});
  Map.push_back({CountedKey{2}, 21});
  EXPECT_EQ(entry(Map, Positions, CountedKey{2}), 20);
  EXPECT_EQ(entry(Map, Positions, CountedKey{1}), 10);
  // Positions still points key 1 at place 0, where key 5 now stands. The remembered place must
  // therefore be checked against the key before it is used. Looking up 5 finds the 10 there, while
  // looking up 1 finds nothing and adds a new entry with value 0, which makes the list 5, 2, 2, 1.
  Map[0].first = CountedKey{5};
  EXPECT_EQ(entry(Map, Positions, CountedKey{5}), 10);
  EXPECT_EQ(entry(Map, Positions, CountedKey{1}), 0);
  EXPECT_EQ(Map.size(), 4u);
}

// A section's table keeps the source's words and loses its figures, whether the model writes the
// section, the section is kept, or it is a donor template's: no number of the source goes into the
// new proposal unless the writer puts it there.
TEST(ImportBuilderAssembly, ASectionsTableKeepsTheSourcesWordsWithoutItsFigures) {
  // The cells cover a number after a word, a date alone, an amount with its currency, and markup
  // with an entity, so each way a figure can stand in a cell is tried together with words that
  // must stay.
  proposal_import::Block Table;
  Table.Kind = QStringLiteral("table");
  Table.HasHeaderRow = true;
  Table.Rows = {{QStringLiteral("Activity"), QStringLiteral("When")},
                {QStringLiteral("Activity 22"), QStringLiteral("Month 11")},
                {QStringLiteral("Meeting 22 with <b>partners</b>"), QStringLiteral("12/05/2020")},
                {QStringLiteral("Rs 5 million &amp; more"), QStringLiteral("40")}};
  // The figures are taken out when the block is described for the outline, before any plan exists,
  // so the shell placed in the section is the same for each action.
  const BodyItem Shell = import_outline::detail::describe_block(Table, 0);
  ImportedProposal Imported;
  // The original block with its figures is handed over as well. If the builder copied the source
  // table instead of using the shell, the search for figures below would find them.
  Imported.Blocks = {Table};
  // A cell left with nothing becomes a non-breaking space. Source cells are read as markup and
  // written as escaped text, so the bold tag disappears and "&amp;" stays one ampersand instead of
  // being escaped twice.
  const std::vector<std::string> Rows{"<th align=\"left\">Activity</th><th align=\"left\">When</th>",
                                      "<td align=\"left\">Activity</td><td align=\"left\">Month</td>",
                                      "<td align=\"left\">Meeting with partners</td><td align=\"left\">&nbsp;</td>",
                                      "<td align=\"left\">&amp; more</td><td align=\"left\">&nbsp;</td>"};
  for (const char* Kind : {"proposal", "template"}) {
    for (const char* Action : {"FILL_AI", "KEEP"}) {
      SCOPED_TRACE(std::string(Kind) + " " + Action);
      SourceOutline Outline;
      Outline.Sections = {node(QStringLiteral("s1"), QStringLiteral("Work plan"), {Shell})};
      ImportPlan Plan;
      Plan.Items = {plan_item(QStringLiteral("s1"), Action)};
      BuildContext Context;
      Context.Kind = QString::fromLatin1(Kind);
      const std::string Html = build_import_html(Imported, Outline, Plan, Context).Html.toStdString();
      for (const std::string& Row : Rows) EXPECT_NE(Html.find("<tr>" + Row + "</tr>"), std::string::npos) << Row;
      // Only the table is searched for figures, because the house styles hold digits of their own:
      // "line-height:140%" in the heading contains the 40 looked for here.
      const size_t Start = Html.find("<table");
      // The test must stop if there is no table, since substr throws when its start lies past the
      // end.
      ASSERT_NE(Start, std::string::npos) << Html;
      const std::string Cells = Html.substr(Start, Html.find("</table>", Start) - Start);
      for (const char* Figure : {"22", "11", "12/05/2020", "40", "Rs 5 million"})
        EXPECT_EQ(Cells.find(Figure), std::string::npos) << Figure << " in " << Cells;
    }
  }
}

TEST(ImportBuilderAssembly, ProposalSectionsByPlanAction) {
  // The place in this list becomes the number in the anchors and frame ids: paragraphs at 0, 1 and
  // 2, the table at 3, the bullet at 4 and the picture at 5.
  std::vector<BodyItem> Body{item("paragraph", QStringLiteral("a")), item("paragraph", QStringLiteral("b")),
                             item("paragraph", QStringLiteral("c")), item("table"), item("bullet", QStringLiteral("d")),
                             picture({}, {300, 200})};
  // The shell has to be set before the outline is made, because each node takes its own copy of
  // Body.
  Body[3].Shell = TableShell{{{QStringLiteral("Head"), QStringLiteral("Cost")}}, true, {50, 50}, {}, false};
  SourceOutline Outline;
  Outline.Sections = {node(QStringLiteral("s1"), QStringLiteral("Approach"), Body),
                      node(QStringLiteral("s2"), QStringLiteral("Data"), {Body[3]}),
                      node(QStringLiteral("s3"), QStringLiteral("Budget"), Body),
                      node(QStringLiteral("s4"), QStringLiteral("Kept"), Body)};
  Outline.Sections[1].StartedNewPage = true;
  ImportPlan Plan;
  Plan.Items = {plan_item(QStringLiteral("s1"), "FILL_AI"), plan_item(QStringLiteral("s2"), "FILL_AI"),
                plan_item(QStringLiteral("s3"), "FILL_TEMPLATE", QStringLiteral("budget")),
                plan_item(QStringLiteral("s4"), "KEEP")};
  BuildContext Context;
  Context.Kind = QStringLiteral("proposal");
  ProposalBudget Budget;
  Budget.TotalAmount = Money::from_double(1000);
  ProposalBudgetLine Staff;
  Staff.Name = QStringLiteral("Staff");
  Staff.Amount = Money::from_double(600);
  Staff.Percent = 60;
  Budget.Lines.push_back(make_line(Staff));
  Context.Budget = Budget;
  // The formatter is shared by the whole program, so it is replaced just for this build and reset
  // right after it; otherwise later tests would print money in this plain form.
  set_money_formatter([](double A) -> QString { return QString::number(A); });
  const BuildResult R = build_import_html(ImportedProposal{}, Outline, Plan, Context);
  set_money_formatter({});

  // Slots are looked up by section id and not by position. Sections without slots still have an
  // entry, which is why the checks for s3 and s4 below can ask whether the list is empty.
  const auto Indexes = [&R](const char* Id) {
    std::vector<int> Out;
    for (const SlotInfo& S : *R.slots(QString::fromLatin1(Id))) Out.push_back(S.SlotIndex);
    return Out;
  };
  // Index 3 is skipped because a table is no slot, and the bullet keeps its place in the source,
  // 4, instead of moving up.
  EXPECT_EQ(Indexes("s1"), (std::vector<int>{0, 1, 2, 4}));
  EXPECT_EQ(R.slots(QStringLiteral("s1"))->at(3), (SlotInfo{QStringLiteral("qz-slot-s1-4"), QStringLiteral("s1"), 4, QStringLiteral("bullet")}));
  // A section to be written that holds only a table has no text item to fill, so it gets one slot
  // numbered -1. The check further down finds it right after the table.
  EXPECT_EQ(Indexes("s2"), (std::vector<int>{-1}));
  EXPECT_TRUE(R.slots(QStringLiteral("s3"))->empty());
  EXPECT_TRUE(R.slots(QStringLiteral("s4"))->empty());
  // Each pair holds the section id and the organisation's key that filled it. Just the budget
  // section is listed.
  EXPECT_EQ(R.TemplateFilled, (std::vector<std::pair<QString, QString>>{{QStringLiteral("s3"), QStringLiteral("budget")}}));
  // Pictures become frames whatever the plan does with the section's text, even where the budget
  // takes the place of the source's body.
  EXPECT_EQ(R.FrameIds, (QStringList{"s1-5", "s3-5", "s4-5"}));
  // The table shell stays for model-written and kept sections; the budget replaces the source's.
  EXPECT_EQ(R.Html.count(u"<th align=\"left\" width=\"50%\">Head</th>"), 3);
  // The amount passes through the formatter set above, so a figure of 600 shows that the budget
  // lines themselves were rendered.
  EXPECT_TRUE(R.Html.contains(u"<td align=\"right\">600</td>"));
  // The only page break is the heading's that started a page in the source.
  EXPECT_EQ(R.Html.count(PB), 1);
  EXPECT_TRUE(R.Html.contains(u"<h1 style=\"" + PB + HS + u"\"><a name=\"qz-sec-s2\"></a>Data</h1>"));
  EXPECT_TRUE(R.Html.contains(u"</table><p style=\"" + PS + u"\"><a name=\"qz-slot-s2--1\">" + ZW + u"</a></p>"));

  // The filled and the kept section have a heading anchor and no slot anchors, so nothing in them
  // offers itself to be written over.
  QStringList Want{"qz-sec-s1", "qz-slot-s1-0", "qz-slot-s1-1", "qz-slot-s1-2", "qz-slot-s1-4", "qz-sec-s2",
                   "qz-slot-s2--1", "qz-sec-s3", "qz-sec-s4"};
  EXPECT_EQ(anchors_of(R.Html), Want);
  // Loading, saving and reading the anchors again imitates a document that went through the
  // editor: the anchors must survive both directions, or a section could not be found after the
  // first save.
  QTextDocument Document;
  Document.setHtml(R.Html);
  EXPECT_EQ(anchors_of(Document.toHtml()), Want);
  const auto Ranges = import_flow::section_ranges(Document);
  // The number is asserted before the second range is read, as indexing a shorter list would be
  // undefined.
  ASSERT_EQ(Ranges.size(), 4u);
  EXPECT_EQ(Ranges[1].first, QStringLiteral("s2"));
  // The ids read back from the markup must equal those the builder recorded, in the same order.
  // The two counts below then check that all three pictures are still known as frames after
  // loading and after saving.
  EXPECT_EQ(import_frames::frame_ids(R.Html), R.FrameIds);
  EXPECT_EQ(frames_loaded(R.Html), 3);
  EXPECT_EQ(frames_loaded(Document.toHtml()), 3);
}

TEST(ImportBuilderAssembly, EmptyDocumentsOutlinesAndTheBudgetFallback) {
  SourceOutline Outline;
  ImportPlan Plan;
  BuildContext Context;
  Context.Kind = QStringLiteral("proposal");
  // With no sections there is still one empty paragraph, so the document is never an empty string.
  EXPECT_EQ(build_import_html({}, Outline, Plan, Context).Html, u"<p style=\"" + PS + u"\"></p>");
  // A budget section with nothing rendered keeps its shells and gets no slot and no fill entry.
  BodyItem Table = item("table");
  Table.Shell = TableShell{{{QStringLiteral("Head")}}, true, {}, {}, false};
  Outline.Sections = {node(QStringLiteral("s1"), QStringLiteral("Budget"), {Table, item("paragraph", QStringLiteral("p"))})};
  // The plan asks for the budget, but Context.Budget was never set. The section is then treated as
  // not filled, and its paragraph gets no slot either.
  Plan.Items = {plan_item(QStringLiteral("s1"), "FILL_TEMPLATE", QStringLiteral("budget"))};
  BuildResult R = build_import_html({}, Outline, Plan, Context);
  EXPECT_TRUE(R.Html.contains(u"Head</th>"));
  EXPECT_TRUE(R.TemplateFilled.empty());
  EXPECT_TRUE(R.slots(QStringLiteral("s1"))->empty());

  // For an outline the source's paragraphs are not followed one by one: the two of s1 share a
  // single slot numbered -1. The cover letter has no body at all and still gets three slots,
  // numbered from 100.
  Context.Kind = QStringLiteral("outline");
  Outline.Sections = {node(QStringLiteral("s1"), QStringLiteral("Need"), {item("paragraph", QStringLiteral("x")),
                                                                          item("paragraph", QStringLiteral("y"))}),
                      node(QStringLiteral("a1"), QStringLiteral("Cover Letter"))};
  Plan.Items = {plan_item(QStringLiteral("s1"), "FILL_AI"), plan_item(QStringLiteral("a1"), "FILL_TEMPLATE", QStringLiteral("cover letter"))};
  R = build_import_html({}, Outline, Plan, Context);
  EXPECT_TRUE(R.Html.startsWith(u"<h1"));
  EXPECT_EQ(R.slots(QStringLiteral("s1"))->size(), 1u);
  EXPECT_EQ(R.slots(QStringLiteral("a1"))->size(), 3u);
  EXPECT_EQ(anchors_of(R.Html), (QStringList{"qz-sec-s1", "qz-slot-s1--1", "qz-sec-a1", "qz-slot-a1-100", "qz-slot-a1-101",
                                             "qz-slot-a1-102"}));
  // The cover is ready markup and is put in front as it stands, with the first heading directly
  // behind it.
  Context.CoverPageHtml = QStringLiteral("<p>Our cover</p>");
  EXPECT_TRUE(build_import_html({}, Outline, Plan, Context).Html.startsWith(u"<p>Our cover</p><h1"));
}

TEST(ImportBuilderAssembly, AFilledTemplateReadsBackAsItsAnswers) {
  // The underscores are the blank to be filled. The text is matched to the organisation's facts by
  // its meaning, as the wording differs from the key NGOName used below.
  BodyItem Label = item("paragraph", QStringLiteral("Name of the Organisation: ______"));
  Label.TemplateRole = QStringLiteral("LABEL-FIELD");
  BodyItem Grid = item("table");
  Grid.TemplateRole = QStringLiteral("EMPTY TABLE");
  // One header row and one blank row are enough: the blank row takes the team member's name and
  // role from the profile, by the column headings.
  Grid.Shell = TableShell{{{QStringLiteral("Name"), QStringLiteral("Role")}, {QString(), QString()}}, true, {}, {}, true};
  SourceOutline Outline;
  Outline.Sections = {node(QStringLiteral("s1"), QStringLiteral("Organisation"), {Label, Grid})};
  ImportPlan Plan;
  Plan.Items = {plan_item(QStringLiteral("s1"), "FILL_AI")};
  BuildContext Context;
  Context.Kind = QStringLiteral("template");
  Context.Facts = {{QStringLiteral("NGOName"), QStringLiteral("Asha Trust")}};
  NGOProfile Profile;
  Profile.TeamMembers = {TeamMember{QStringLiteral("Ravi"), QStringLiteral("Director")}};
  Context.NgoProfile = Profile;
  const BuildResult R = build_import_html({}, Outline, Plan, Context);
  // The builder's markup goes straight to the exporter's reader, so this test ties the two
  // together: a change in how labels, tables or slots are written must keep them readable there.
  Proposal Record;
  // The model's answer as the editor writes it into the answer slot.
  Record.ContentHtml = QString(R.Html).replace(QString(u"qz-slot-s1--1\">" + ZW), QStringLiteral("qz-slot-s1--1\">Our answer"));
  const auto Answers = donor_template_exporter::editor_answers(Record);
  const auto* Section = donor_template_exporter::answers_of(Answers, QStringLiteral("s1"));
  ASSERT_NE(Section, nullptr);
  // The label comes back in lower case without its colon and blanks, and the fact found for it
  // stands as the value.
  EXPECT_EQ(Section->Labels, (std::vector<std::pair<QString, QString>>{{QStringLiteral("name of the organisation"),
                                                                        QStringLiteral("Asha Trust")}}));
  ASSERT_EQ(Section->Tables.size(), 1u);
  // The header row is part of what is read back, so the filled rows begin at index 1.
  EXPECT_EQ(Section->Tables[0], (std::vector<QStringList>{{"Name", "Role"}, {"Ravi", "Director"}}));
  // Only text written into the slot counts as a paragraph. The filled label line must not turn up
  // here a second time.
  EXPECT_EQ(Section->Paragraphs, QStringList{QStringLiteral("Our answer")});
}

TEST(ImportFrames, ElementBoundsReadersAndStripping) {
  struct Case {
    int W, H, WantW, WantH;
  };
  // Width is kept between 60 and 620, with 240 when none is given. A missing height is derived
  // from the final width, as 148 for 240 and 384 for 620, and is at least 40: a width of 30
  // becomes 60, whose derived height would fall below that. A given height of 900 is left alone.
  for (const Case& C : {Case{0, 0, 240, 148}, Case{30, 0, 60, 40}, Case{1000, 0, 620, 384}, Case{300, 10, 300, 40},
                        Case{100, 900, 100, 900}}) {
    const QString Html = import_frames::frame_img_html(C.W, C.H, QStringLiteral("s2-0"));
    EXPECT_EQ(Html, u"<img src=\"" + import_frames::frame_data_uri() + u"\" width=\"" + QString::number(C.WantW) +
                        u"\" height=\"" + QString::number(C.WantH) +
                        u"\" alt=\"qz-frame:s2-0\" title=\"Image from the source removed \u2014 right-click to import an image\">");
  }
  // The second id is repeated on purpose: reading the ids must keep duplicates and order, so the
  // list matches the elements one to one.
  const QString Three = import_frames::frame_img_html(10, 10, QStringLiteral("cover-3")) +
                        import_frames::frame_img_html(0, 0, QStringLiteral("s2-0")) +
                        import_frames::frame_img_html(0, 0, QStringLiteral("s2-0"));
  EXPECT_EQ(import_frames::frame_ids(Three), (QStringList{"cover-3", "s2-0", "s2-0"}));
  EXPECT_TRUE(import_frames::frame_ids(QString()).isEmpty());
  // Stripping swaps the visible picture for a blank one and touches nothing else. Putting the
  // frame picture back gives the first text exactly, so size, id and title are all kept.
  const QString Stripped = import_frames::strip_editor_only_html(Three);
  EXPECT_FALSE(Stripped.contains(import_frames::frame_data_uri()));
  EXPECT_EQ(QString(Stripped).replace(import_frames::blank_data_uri(), import_frames::frame_data_uri()), Three);
  EXPECT_TRUE(import_frames::is_frame_name(import_frames::frame_data_uri()));
  EXPECT_FALSE(import_frames::is_frame_name(QString()));
  EXPECT_FALSE(import_frames::is_frame_name(import_frames::blank_data_uri()));
}

TEST(ImportFrames, ThePictureIsFixedAndDrawsTheFrame) {
  const QString& Uri = import_frames::frame_data_uri();
  // Saved documents hold exactly this text; frames are found by comparing with it.
  EXPECT_EQ(QCryptographicHash::hash(Uri.toLatin1(), QCryptographicHash::Sha256).toHex(),
            QByteArray("333b371cba1f6e2eaccf74a3e2767a32715bb3c7cafaf91ec40031ed58e45dd1"));
  // This prefix is 22 characters long, the number skipped before decoding here and for the blank
  // picture below.
  ASSERT_TRUE(Uri.startsWith(u"data:image/png;base64,"));
  const QImage Frame = QImage::fromData(QByteArray::fromBase64(Uri.mid(22).toLatin1()), "PNG");
  ASSERT_EQ(Frame.size(), QSize(96, 64));
  ASSERT_TRUE(Frame.hasAlphaChannel());
  const QRgb Dash = qRgba(176, 186, 197, 255), Sun = qRgba(200, 208, 216, 255), Mountain = qRgba(210, 216, 223, 255),
             Ground = qRgba(244, 246, 248, 255);
  struct Pixel {
    int X, Y;
    QRgb Want;
  };
  // The samples lie on both sides of each edge. On the top row pixel 5 is dash and 6 is ground;
  // down the left side 0 is dash, 6 ground and 12 dash again. The mountain's top is at row 28,
  // with ground just above it, and 14 rows lower its left edge is 14 pixels further left, at 34.
  for (const Pixel& P : {Pixel{0, 0, Dash}, Pixel{5, 0, Dash}, Pixel{0, 12, Dash}, Pixel{6, 0, Ground}, Pixel{0, 6, Ground},
                         Pixel{58, 24, Sun}, Pixel{48, 28, Mountain}, Pixel{34, 42, Mountain}, Pixel{33, 42, Ground},
                         Pixel{48, 27, Ground}})
    EXPECT_EQ(Frame.pixel(P.X, P.Y), P.Want) << P.X << "," << P.Y;
  const QImage Blank = QImage::fromData(QByteArray::fromBase64(import_frames::blank_data_uri().mid(22).toLatin1()), "PNG");
  ASSERT_EQ(Blank.size(), QSize(2, 2));
  // The blank picture must be fully transparent so that a stripped frame shows nothing; one pixel
  // is sampled for that.
  EXPECT_EQ(qAlpha(Blank.pixel(1, 1)), 0);
}

}  // namespace
}  // namespace qz
