#include "utils/html.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(HtmlTest, EscapeReplacesTheFiveCharacters) {
  struct Case {
    const char* Text;
    const char* Quoted;
    const char* Unquoted;
  };
  const Case Cases[] = {
      {"a < b & c", "a &lt; b &amp; c", "a &lt; b &amp; c"},
      {"\"Water\" for all's sake>", "&quot;Water&quot; for all&#x27;s sake&gt;", "\"Water\" for all's sake&gt;"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},  // entities already there are escaped again
      {"\u00E9\n\u2014 \U0001F600\t", "\u00E9\n\u2014 \U0001F600\t", "\u00E9\n\u2014 \U0001F600\t"},
      {"", "", ""},
  };
  for (const Case& C : Cases) {
    const QString Text = QString::fromUtf8(C.Text);
    EXPECT_EQ(html::escape(Text), QString::fromUtf8(C.Quoted)) << C.Text;
    EXPECT_EQ(html::escape(Text, false), QString::fromUtf8(C.Unquoted)) << C.Text;
  }
}

TEST(HtmlTest, UnescapeDecodesNamedAndNumericReferences) {
  const struct {
    const char16_t* Text;
    const char16_t* Expected;
  } Cases[] = {
      {u"&amp;", u"&"},
      {u"&ampx", u"&x"},                   // a legacy name needs no ";"
      {u"&notit;", u"\u00ACit;"},          // the longest legacy name wins
      {u"&notin;", u"\u2209"},
      {u"&#128;&#x80;", u"\u20AC\u20AC"},  // C1 values read as Windows-1252
      {u"&#x81;", u"\x81"},
      {u"&#0;&#xD800;&#x110000;&#99999999999999999999;", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {u"a&#1;b&#xFFFF;c", u"abc"},
      {u"&#65;&#65x&#x1F600;", u"AAx\U0001F600"},
      {u"&bogus; &#; a & b", u"&bogus; &#; a & b"},
      {u"&lt&nbsp1&AMP;&GT", u"<\u00A01&>"},
  };
  for (const auto& C : Cases) EXPECT_EQ(html::unescape(QString::fromUtf16(C.Text)), QString::fromUtf16(C.Expected));
}

}  // namespace
}  // namespace qz
