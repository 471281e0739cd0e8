#pragma once

// JSON text with exact byte layouts. Every file and column the program writes as JSON goes
// through dumps(), which writes one of the byte layouts Layout describes (the layouts of the
// files earlier releases wrote), and every JSON text the program reads goes through loads(),
// which reads standard JSON in UTF-8 plus the words NaN, Infinity and -Infinity. Values are
// nlohmann's ordered_json, so objects keep their member order.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::json_text {

using Json = nlohmann::ordered_json;

// The options of one written layout.
struct Layout {
  // -1 writes everything on one line; N >= 0 puts every member and element on a line of its
  // own, indented by N spaces per level (0 gives line breaks without indentation).
  int Indent = -1;
  // Every character outside ASCII as \uXXXX (lower-case hex, a surrogate pair beyond U+FFFF);
  // when false such characters are written as UTF-8.
  bool EnsureAscii = true;
  // Written between two members or elements. With Indent >= 0 the default ", " is written as
  // ",", so that no line ends in a blank; any other separator is written as given, followed by
  // the line break.
  std::string ItemSeparator = ", ";
  std::string KeySeparator = ": ";
  // Members in code-point order of their keys instead of their stored order.
  bool SortKeys = false;

  // One line, ", " and ": ": the default layout.
  static Layout compact() { return {}; }
  // One line, "," and ":" with no blanks.
  static Layout compact_tight() {
    Layout L;
    L.ItemSeparator = ",";
    L.KeySeparator = ":";
    return L;
  }
  // One member per line, Spaces per level, ": " after keys, "," at line ends.
  static Layout indented(int Spaces) {
    Layout L;
    L.Indent = Spaces;
    return L;
  }
  Layout with_ensure_ascii(bool Value) const {
    Layout L = *this;
    L.EnsureAscii = Value;
    return L;
  }
};

// The JSON text of Value in Layout, with no line break after the last character. Numbers
// held as floating point are written in their shortest round-trip form (numbers::repr: "98.0",
// "1e+16"); the non-finite ones as the words "NaN", "Infinity" and "-Infinity". A text holding
// bytes that are not UTF-8 has each bad sequence written as U+FFFD. Throws
// std::invalid_argument for nlohmann's binary values, which JSON cannot hold.
std::string dumps(const Json& Value, const Layout& Options = {});
QString dumps_q(const Json& Value, const Layout& Options = {});
// The text dumps() gives an object of Members (each key once, in this order), written from the
// values where they stand: a large value is not copied into an object first.
std::string dumps_object(const std::vector<std::pair<std::string, const Json*>>& Members, const Layout& Options = {});

// Parses a whole JSON text. Rejects a leading byte-order mark, bytes that are not UTF-8, an
// empty text, anything after the value but blanks, and nesting deeper than 1000 levels;
// accepts NaN, Infinity and -Infinity and any value at the top level. Duplicate keys keep
// their first position and the last value. A \u escape of a lone surrogate reads as U+FFFD, since the
// value's texts are UTF-8. On failure gives nothing and, when Error is given, sets it to a
// message that names the fault and where it is, the line and column counted from 1 and the
// offset from 0, all in characters: "Expecting value: line 1 column 1 (char 0)".
std::optional<Json> loads(std::string_view Utf8, QString* Error = nullptr);
std::optional<Json> loads(const QByteArray& Utf8, QString* Error = nullptr);
std::optional<Json> loads(const char* Utf8, QString* Error = nullptr);
std::optional<Json> loads(const QString& Text, QString* Error = nullptr);

}  // namespace qz::json_text

// QString converts to and from a JSON string (UTF-8) like std::string does.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
  template <class BasicJson>
  static void to_json(BasicJson& J, const QString& Text) {
    J = Text.toStdString();
  }
  template <class BasicJson>
  static void from_json(const BasicJson& J, QString& Text) {
    Text = QString::fromStdString(J.template get_ref<const std::string&>());
  }
};
}  // namespace nlohmann
