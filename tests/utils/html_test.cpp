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

}  // namespace
}  // namespace qz
