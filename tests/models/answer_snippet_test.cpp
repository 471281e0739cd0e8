#include "models/answer_snippet.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

using answer_snippet::html_to_plain_text;
using answer_snippet::tags_from_text;
using answer_snippet::tags_to_text;

// What a rich-text editor's toHtml() gives for one paragraph with bold: the CSS in the head
// must not reach the plain text.
const char* EDITOR_DOCUMENT =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
    "<html><head><meta name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" /><style type=\"text/css\">\n"
    "p, li { white-space: pre-wrap; }\nhr { height: 1px; border-width: 0; }\n</style></head>"
    "<body style=\" font-family:'Sans'; font-size:10pt; font-weight:400; font-style:normal;\">\n"
    "<p style=\" margin-top:0px; margin-bottom:0px;\">We train <span style=\" font-weight:700;\">village</span> "
    "committees.</p></body></html>";

TEST(AnswerPlainText, KeepsTheWritersWordsOneLinePerBlock) {
  const std::vector<std::pair<QString, QString>> Cases{
      {"", ""},
      {"<p> </p><div>\n</div>", ""},
      {"<p>One</p><p>Two</p>", "One\nTwo"},
      {"<ul><li>a</li><li>b</li></ul>", "a\nb"},
      {"<h2>Title</h2>Body text", "Title\nBody text"},
      {"<P>x</P ><DIV>y</div\t>z", "x\ny\nz"},
      {"<p>a<br>b</p>", "ab"},
      {"<table><tr><td>A</td><td>B</td></tr><tr><td>C</td></tr></table>", "AB\nC"},
      {"Tom &amp; Jerry&nbsp;&nbsp;run &#65;&#x42;", "Tom & Jerry run AB"},
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"<p>  spaced \t out  </p>\r\n<p></p>", "spaced out"},
      {"1 < 2", "1 < 2"},
      {"a <> b", "a <> b"},
      {"a\vb\fc", "a b c"},
      {"<script>var a = 1;</script><style>li { x }</style><p>kept</p>", "kept"},
      {EDITOR_DOCUMENT, "We train village committees."},
  };
  for (const auto& [Html, Plain] : Cases) EXPECT_EQ(html_to_plain_text(Html), Plain) << Html.toStdString();
}

TEST(AnswerPreview, CutsAtTheLimitByCodePoints) {
  const auto preview = [](const QString& Text, int Limit) {
    AnswerSnippet S;
    S.BodyHtml = Text;
    return S.preview_text(Limit);
  };
  const QString Ellipsis = QString(QChar(0x2026));
  const QString A150(150, QLatin1Char('a'));
  EXPECT_EQ(preview(A150, 150), A150);
  EXPECT_EQ(preview(A150 + "b", 150), A150 + Ellipsis);
  EXPECT_EQ(preview(QString(149, QLatin1Char('a')) + " bc", 150), QString(149, QLatin1Char('a')) + Ellipsis);
  EXPECT_EQ(preview("<p>one</p><p>two</p>", 150), "one two");
  EXPECT_EQ(preview("<p>x</p>", 0), Ellipsis);
  EXPECT_EQ(preview("", 0), "");
  // A character beyond the basic plane counts once and is never split.
  const QString Emoji = QString::fromUtf8("\xF0\x9F\x93\x9A");
  EXPECT_EQ(preview(Emoji + Emoji + Emoji, 2), Emoji + Emoji + Ellipsis);
  AnswerSnippet Default;
  Default.BodyHtml = A150 + "b";
  EXPECT_EQ(Default.preview_text(), A150 + Ellipsis);
}

TEST(AnswerRecord, SectionMatchingAndEmptiness) {
  AnswerSnippet Any;
  for (const QString& Key : {QString(), QString("budget")}) EXPECT_TRUE(Any.matches_section(Key));
  AnswerSnippet Budget;
  Budget.SectionKey = "budget";
  EXPECT_TRUE(Budget.matches_section("budget"));
  EXPECT_FALSE(Budget.matches_section(""));
  EXPECT_FALSE(Budget.matches_section("Budget"));
  EXPECT_EQ(AnswerSnippet().OrganizationId, "default");

  const struct {
    const char* Label;
    const char* Body;
    bool IsEmpty;
  } Cases[] = {{"   ", "<p>text</p>", true}, {"About", "<p></p><p> </p>", true}, {"About", "<p>text</p>", false}};
  for (const auto& C : Cases) {
    AnswerSnippet S;
    S.Label = C.Label;
    S.BodyHtml = C.Body;
    EXPECT_EQ(S.is_empty(), C.IsEmpty) << C.Label << C.Body;
  }
}

TEST(AnswerTags, CommaSeparatedLowerCaseWithoutRepeats) {
  const std::vector<std::pair<QString, QStringList>> Cases{
      {"Health,WASH ,health,Water   Supply,,\tM&E", {"health", "wash", "water supply", "m&e"}},
      {"", {}},
      {",,,", {}},
      {"a;b", {"a;b"}},
  };
  for (const auto& [Text, Tags] : Cases) {
    EXPECT_EQ(tags_from_text(Text), Tags) << Text.toStdString();
    EXPECT_EQ(tags_from_text(tags_to_text(Tags)), Tags);
  }
  EXPECT_EQ(tags_to_text({"health", "wash"}), "health, wash");
  EXPECT_EQ(tags_to_text({}), "");
}

}  // namespace
}  // namespace qz
