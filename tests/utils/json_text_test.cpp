/*
 * Checks the JSON writer and reader against exact texts. Writing goes through dumps with a Layout
 * that sets indentation, separators, key order and escaping, and dumps_object must give the same
 * bytes from a list of member pointers. Reading goes through loads, which returns an empty
 * optional on a fault and puts the message into an optional second argument. The two are tied
 * together: suitable dumped texts are read back, and the reader's table shows its values through
 * dumps. The constants and small builders at the top supply the values for the writer's table.
 */
#include "utils/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace qz::json_text {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Every expected text below is the exact byte layout utils/json_text.h states for the value and
// options, or, for a text that loads() rejects, the fault and its place in the form it states.

Json parse(const char* Text) { return Json::parse(Text); }

const char* const STRUCTURE = R"({"a": [], "b": {}, "c": [1, {"d": null, "e": [true, false]}], "f": "x"})";
// The keys stand out of order at both levels, so sorting has to reach nested objects as well.
// Sorted, they run Z, a, b, é, which is the order of their bytes.
const char* const SORTED = "{\"b\": 1, \"a\": {\"d\": 2, \"c\": 3}, \"\xc3\xa9\": 0, \"Z\": [1, 2]}";
// The s suffix keeps the final zero byte, which a plain C string would lose. The text mixes a
// two-byte and a four-byte character, U+2028, control characters with and without a short escape,
// and a slash, which stays unescaped.
const std::string TEXT = "\x7f\x1f\xc3\xa9\xf0\x9f\x98\x80\xe2\x80\xa8\"\\\x08\x0c\n\x0d\x09/\x00"s;

// The values stand on both sides of the switch to exponent form: 1e15 is written as
// 1000000000000000.0 but 1e16 as 1e+16, and 0.0001 stays plain while 1e-5 becomes 1e-05. Whole
// numbers keep their ".0", so they read back as doubles, and the sign of -0.0 is kept.
Json floats() {
  const double Inf = std::numeric_limits<double>::infinity();
  return Json::array({98.0, 1e16, 1e15, 0.1, 1e-5, 0.0001, -0.0, 0.0, 1.5e-7, 123456789012345678.0, 5e-324,
                      1.7976931348623157e308, std::nan(""), Inf, -Inf, 2.5, 100.0, 1e22, 12345.678, -1e-300});
}

// The limits of both 64-bit types: the last value does not fit in a signed integer, so it has to
// stay unsigned on its way to the text.
Json ints() {
  return Json::array({0, -1, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::uint64_t>::max()});
}

// Sets all five options on its own copy of the layout. An Indent of -1 keeps the text on one line,
// while 0 breaks lines without indenting them, as Layout::indented(0) shows below.
Layout with(Layout L, int Indent, const char* Item, const char* Key, bool Sort, bool Ascii) {
  L.Indent = Indent;
  L.ItemSeparator = Item;
  L.KeySeparator = Key;
  L.SortKeys = Sort;
  L.EnsureAscii = Ascii;
  return L;
}

TEST(JsonTextTest, DumpsWritesEachLayoutByteForByte) {
  // These separators do not make valid JSON; they show that the writer uses whatever it is given.
  // The read-back check below passes over this layout for that reason.
  const Layout tight_indent_2 = with({}, 2, ";", "=", false, true);
  // The item separator here is a comma and a space, yet the expected lines end in a bare comma:
  // the space is dropped before a line break.
  const Layout sorted_indent_2 = with({}, 2, ", ", ": ", true, true);
  const Layout utf8_sorted = with({}, -1, ", ", ": ", true, false);
  const Layout utf8 = Layout::compact().with_ensure_ascii(false);
  const struct {
    Json Value;
    Layout Options;
    std::string Expected;
  } Cases[] = {
      {parse(R"({"a": 1, "b": [1, 2]})"), Layout::compact(),
       "{\"a\": 1, \"b\": [1, 2]}"},
      {parse(R"({"a": 1, "b": [1, 2]})"), Layout::compact_tight(),
       "{\"a\":1,\"b\":[1,2]}"},
      {parse(STRUCTURE), Layout::indented(4),
       "{\n    \"a\": [],\n    \"b\": {},\n    \"c\": [\n        1,\n        {\n            \"d\": null,\n            \"e\": [\n                true,\n                false\n            ]\n        }\n    ],\n    \"f\": \"x\"\n}"},
      {parse(STRUCTURE), Layout::indented(0),
       "{\n\"a\": [],\n\"b\": {},\n\"c\": [\n1,\n{\n\"d\": null,\n\"e\": [\ntrue,\nfalse\n]\n}\n],\n\"f\": \"x\"\n}"},
      {parse(STRUCTURE), tight_indent_2,
       "{\n  \"a\"=[];\n  \"b\"={};\n  \"c\"=[\n    1;\n    {\n      \"d\"=null;\n      \"e\"=[\n        true;\n        false\n      ]\n    }\n  ];\n  \"f\"=\"x\"\n}"},
      {parse(SORTED), sorted_indent_2,
       "{\n  \"Z\": [\n    1,\n    2\n  ],\n  \"a\": {\n    \"c\": 3,\n    \"d\": 2\n  },\n  \"b\": 1,\n  \"\\u00e9\": 0\n}"},
      {parse(SORTED), utf8_sorted,
       "{\"Z\": [1, 2], \"a\": {\"c\": 3, \"d\": 2}, \"b\": 1, \"\xc3\xa9\": 0}"},
      {Json(TEXT), Layout::compact(),
       "\"\\u007f\\u001f\\u00e9\\ud83d\\ude00\\u2028\\\"\\\\\\b\\f\\n\\r\\t/\\u0000\""},
      {Json(TEXT), utf8,
       "\"\x7f\\u001f\xc3\xa9\xf0\x9f\x98\x80\xe2\x80\xa8\\\"\\\\\\b\\f\\n\\r\\t/\\u0000\""},
      {Json::object({{TEXT, TEXT}}), Layout::compact(),
       "{\"\\u007f\\u001f\\u00e9\\ud83d\\ude00\\u2028\\\"\\\\\\b\\f\\n\\r\\t/\\u0000\": \"\\u007f\\u001f\\u00e9\\ud83d\\ude00\\u2028\\\"\\\\\\b\\f\\n\\r\\t/\\u0000\"}"},
      {floats(), Layout::compact(),
       "[98.0, 1e+16, 1000000000000000.0, 0.1, 1e-05, 0.0001, -0.0, 0.0, 1.5e-07, 1.2345678901234568e+17, 5e-324, 1.7976931348623157e+308, NaN, Infinity, -Infinity, 2.5, 100.0, 1e+22, 12345.678, -1e-300]"},
      {ints(), Layout::indented(1),
       "[\n 0,\n -1,\n 9223372036854775807,\n -9223372036854775808,\n 18446744073709551615\n]"},
      {Json(true), Layout::compact(),
       "true"},
      {Json(nullptr), Layout::indented(4),
       "null"},
      {Json::array(), Layout::indented(4),
       "[]"},
      {Json(""), Layout::compact(),
       "\"\""},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(dumps(Case.Value, Case.Options), Case.Expected);
    // Reading a JSON layout back gives the value again (NaN aside, which equals nothing).
    const bool IsJson = Case.Options.KeySeparator.front() == ':' && Case.Options.ItemSeparator.front() == ',';
    // Sorted layouts are left out because Json keeps its members in order and compares them in
    // order, so the sorted text would read back as a different value.
    if (IsJson && !Case.Options.SortKeys && Case.Expected.find("NaN") == std::string::npos) {
      EXPECT_EQ(loads(Case.Expected), Case.Value) << Case.Expected;
    }
    // An object written from its members where they stand reads the same, byte for byte.
    if (Case.Value.is_object()) {
      // The list holds pointers into Case.Value, which must stay alive and unchanged until the
      // call is done. Members go in as stored, so under a sorting layout dumps_object has to sort
      // them itself.
      std::vector<std::pair<std::string, const Json*>> Members;
      for (auto It = Case.Value.begin(); It != Case.Value.end(); ++It) Members.emplace_back(It.key(), &It.value());
      EXPECT_EQ(dumps_object(Members, Case.Options), Case.Expected);
    }
  }
  EXPECT_EQ(dumps_object({}, Layout::compact()), "{}");
  EXPECT_EQ(dumps_q(Json("\xc3\xa9"), utf8), QStringLiteral("\"\u00e9\""));
}

TEST(JsonTextTest, DumpsReplacesBytesThatAreNotUtf8) {
  // The literal is split in two because "\xffb" would be read as one long hex escape.
  EXPECT_EQ(dumps(Json("a\xff" "b")), "\"a\\ufffdb\"");
  // Each byte of the cut-off sequence gives its own U+FFFD, so two stray bytes become two
  // replacement characters.
  EXPECT_EQ(dumps(Json("a\xe2\x82"), Layout::compact().with_ensure_ascii(false)), "\"a\xef\xbf\xbd\xef\xbf\xbd\"");
  // Binary values have no JSON form, so they throw instead of being replaced.
  EXPECT_THROW(dumps(Json::binary({1, 2})), std::invalid_argument);
}

// Input bytes -> "OK:" and the default dumps() of what loads() gives, or "ERR:" and its message.
TEST(JsonTextTest, LoadsReadsValidTextAndNamesWhereInvalidTextFails) {
  // Lines and columns count from 1 and "char" from 0, in characters and not bytes: in "café" x the
  // stray x is char 7, though it is byte 8. UTF-8 faults give byte positions and come before any
  // syntax fault, so [1] followed by a cut-off sequence is not reported as extra data. A number
  // ends where its valid part ends, which makes the dot of "1." extra data. For a repeated key the
  // last value wins, and a number too large for a double reads as Infinity.
  const struct {
    std::string_view Input;
    std::string Expected;
  } Cases[] = {
      {"{\"a\": 1, \"b\": [1, 2.5, \"x\"]}"sv, "OK:{\"a\": 1, \"b\": [1, 2.5, \"x\"]}"},
      {" \x09\x0d\n{\"z\":{},\"y\":[]} \n"sv, "OK:{\"z\": {}, \"y\": []}"},
      {"[1,"sv, "ERR:Expecting value: line 1 column 4 (char 3)"},
      {"{"sv, "ERR:Expecting property name enclosed in double quotes: line 1 column 2 (char 1)"},
      {"{\"a\""sv, "ERR:Expecting ':' delimiter: line 1 column 5 (char 4)"},
      {"{\"a\":"sv, "ERR:Expecting value: line 1 column 6 (char 5)"},
      {"{\"a\":1,}"sv, "ERR:Expecting property name enclosed in double quotes: line 1 column 8 (char 7)"},
      {"[1,]"sv, "ERR:Expecting value: line 1 column 4 (char 3)"},
      {"\"abc"sv, "ERR:Unterminated string starting at: line 1 column 1 (char 0)"},
      {"\"a\\x\""sv, "ERR:Invalid \\escape: line 1 column 3 (char 2)"},
      {"\"a\\u12g4\""sv, "ERR:Invalid \\uXXXX escape: line 1 column 4 (char 3)"},
      {"\"\x01\""sv, "ERR:Invalid control character at: line 1 column 2 (char 1)"},
      {"01"sv, "ERR:Extra data: line 1 column 2 (char 1)"},
      {"[01]"sv, "ERR:Expecting ',' delimiter: line 1 column 3 (char 2)"},
      {"1."sv, "ERR:Extra data: line 1 column 2 (char 1)"},
      {"1e"sv, "ERR:Extra data: line 1 column 2 (char 1)"},
      {"-"sv, "ERR:Expecting value: line 1 column 1 (char 0)"},
      {"nul"sv, "ERR:Expecting value: line 1 column 1 (char 0)"},
      {"\xef\xbb\xbf{}"sv, "ERR:starts with a UTF-8 byte-order mark, which JSON text may not: line 1 column 1 (char 0)"},
      {"{\"a\":1 \"b\"}"sv, "ERR:Expecting ',' delimiter: line 1 column 8 (char 7)"},
      {"[1 2]"sv, "ERR:Expecting ',' delimiter: line 1 column 4 (char 3)"},
      {""sv, "ERR:Expecting value: line 1 column 1 (char 0)"},
      {" "sv, "ERR:Expecting value: line 1 column 2 (char 1)"},
      {"\"\\ud83d\\ude00 \\u00E9\\/\""sv, "OK:\"\\ud83d\\ude00 \\u00e9/\""},
      {"-0"sv, "OK:0"},
      {"-0.0"sv, "OK:-0.0"},
      {"1E400"sv, "OK:Infinity"},
      {"-1e400"sv, "OK:-Infinity"},
      {"1e-400"sv, "OK:0.0"},
      {"0.1e1"sv, "OK:1.0"},
      {"{\"a\":1,\"a\":2,\"b\":3}"sv, "OK:{\"a\": 2, \"b\": 3}"},
      {"NaN"sv, "OK:NaN"},
      {"[-Infinity,Infinity]"sv, "OK:[-Infinity, Infinity]"},
      {"-NaN"sv, "ERR:Expecting value: line 1 column 1 (char 0)"},
      {"infinity"sv, "ERR:Expecting value: line 1 column 1 (char 0)"},
      {"\"a\\"sv, "ERR:Unterminated string starting at: line 1 column 1 (char 0)"},
      {"\n\n  x"sv, "ERR:Expecting value: line 3 column 3 (char 4)"},
      {"\"\xc3\xa9\""sv, "OK:\"\\u00e9\""},
      {"\"caf\xc3\xa9\" x"sv, "ERR:Extra data: line 1 column 8 (char 7)"},
      {"\xff"sv, "ERR:not valid UTF-8: byte 0xff at position 0 (invalid start byte)"},
      {"\"\xed\xa0\x80\""sv, "ERR:not valid UTF-8: byte 0xed at position 1 (invalid continuation byte)"},
      {"\"\xc0\x80\""sv, "ERR:not valid UTF-8: byte 0xc0 at position 1 (invalid start byte)"},
      {"\"\xe2\x82"sv, "ERR:not valid UTF-8: bytes 1-2 are a cut-off sequence (unexpected end of data)"},
      {"\"\xf4\x90\x80\x80\""sv, "ERR:not valid UTF-8: byte 0xf4 at position 1 (invalid continuation byte)"},
      {"[1]\xe2\x82"sv, "ERR:not valid UTF-8: bytes 3-4 are a cut-off sequence (unexpected end of data)"},
      {"\"\x09\""sv, "ERR:Invalid control character at: line 1 column 2 (char 1)"},
      {"{1:2}"sv, "ERR:Expecting property name enclosed in double quotes: line 1 column 2 (char 1)"},
      {"123456789012345678"sv, "OK:123456789012345678"},
      {"-9223372036854775808"sv, "OK:-9223372036854775808"},
      {"true false"sv, "ERR:Extra data: line 1 column 6 (char 5)"},
  };
  for (const auto& Case : Cases) {
    QString Error;
    const std::optional<Json> Value = loads(Case.Input, &Error);
    const std::string Got = Value ? "OK:" + dumps(*Value) : "ERR:" + Error.toStdString();
    EXPECT_EQ(Got, Case.Expected) << "input: " << Case.Input;
  }
}

TEST(JsonTextTest, LoadsKeepsOrderTypesAndSurrogates) {
  const std::optional<Json> Value = loads(R"({"z": 1, "a": -2, "m": 2.0, "big": 18446744073709551615})");
  ASSERT_TRUE(Value);
  EXPECT_EQ(Value->begin().key(), "z");
  // A number without a sign is stored as unsigned, which is what lets "big", at 2^64 - 1, keep its
  // exact value.
  EXPECT_TRUE((*Value)["z"].is_number_unsigned());
  EXPECT_TRUE((*Value)["a"].is_number_integer());
  EXPECT_TRUE((*Value)["m"].is_number_float());
  EXPECT_EQ((*Value)["big"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  // Beyond 64 bits an integer becomes a double and loses its exactness.
  EXPECT_TRUE(loads("18446744073709551616")->is_number_float());
  // A lone surrogate escape cannot live in UTF-8 and reads as U+FFFD.
  EXPECT_EQ(loads(R"("\ud800x\udc00")")->get<std::string>(), "\xef\xbf\xbdx\xef\xbf\xbd");
  // NaN is not equal even to itself, so it needs isnan here instead of a comparison.
  EXPECT_TRUE(std::isnan(loads("NaN")->get<double>()));
}

TEST(JsonTextTest, LoadsQtOverloadsAndDepthLimit) {
  EXPECT_EQ(loads(QStringLiteral("[\"\u00e9\"]")), Json::array({"\xc3\xa9"}));
  EXPECT_EQ(loads(QByteArray("{\"a\": null}")), Json::object({{"a", nullptr}}));
  // A byte-order mark is refused from a QString as well. The error argument is left out here,
  // which callers may do when the message does not matter.
  EXPECT_FALSE(loads(QString(QChar(0xFEFF)) + QStringLiteral("{}")));
  EXPECT_TRUE(loads(std::string(1000, '[') + std::string(1000, ']')));
  QString Error;
  // Nesting 1000 deep is read, but 100000 open brackets must end in an ordinary error and not use
  // up the stack. The brackets are never closed, so the message also shows that the depth limit is
  // met before the end of the text.
  EXPECT_FALSE(loads(std::string(100000, '['), &Error));
  EXPECT_TRUE(Error.startsWith(QStringLiteral("maximum recursion depth exceeded"))) << Error.toStdString();
}

TEST(JsonTextTest, QStringConvertsAsUtf8Text) {
  // A QString turns into a Json without a named call and is stored as UTF-8, where é takes the two
  // bytes c3 a9; get<QString> turns it back.
  const Json Value = QStringLiteral("caf\u00e9");
  EXPECT_EQ(Value.get<std::string>(), "caf\xc3\xa9");
  EXPECT_EQ(Value.get<QString>(), QStringLiteral("caf\u00e9"));
}

}  // namespace
}  // namespace qz::json_text
