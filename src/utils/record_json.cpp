/*
 * Supplies the non-template helpers behind the JSON reading and writing templates: wording an
 * error, testing for an empty value and turning map keys into member names. They share no state;
 * the reading code puts kind_name's wording into the message it hands to fail, which adds the path
 * and throws.
 */
#include "utils/record_json.h"

namespace qz::record_json {

namespace detail {

void fail(const Path* At, const QString& Message) {
  QString Where;
  // The walk runs from the innermost step outwards and prepends each one, with no dot before an
  // index: for Name in element 2 of Items the text grows as "Name", "[2].Name", "Items[2].Name".
  for (const Path* P = At; P; P = P->Parent) {
    const QString Step = P->Key ? QString::fromUtf8(P->Key) : QStringLiteral("[%1]").arg(P->Index);
    if (!Where.isEmpty() && !Where.startsWith(QLatin1Char('['))) Where.prepend(QLatin1Char('.'));
    Where.prepend(Step);
  }
  throw RecordJsonError(Where.isEmpty() ? Message : Where + QStringLiteral(": ") + Message);
}

QString kind_name(const Json& Data) {
  switch (Data.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::boolean: return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return QStringLiteral("a number");
    case Json::value_t::string: return QStringLiteral("a text");
    case Json::value_t::array: return QStringLiteral("an array");
    case Json::value_t::object: return QStringLiteral("an object");
    default: return QStringLiteral("a value without JSON form");
  }
}

bool is_empty_value(const Json& Data) {
  switch (Data.type()) {
    case Json::value_t::null: return true;
    case Json::value_t::boolean: return !Data.get<bool>();
    case Json::value_t::number_integer: return Data.get<std::int64_t>() == 0;
    case Json::value_t::number_unsigned: return Data.get<std::uint64_t>() == 0;
    case Json::value_t::number_float: return Data.get<double>() == 0.0;
    case Json::value_t::string:
    case Json::value_t::array:
    // Json::empty() is false for a string of any length, so an empty text needs its own test.
    case Json::value_t::object: return Data.empty() || (Data.is_string() && Data.get_ref<const std::string&>().empty());
    default: return false;
  }
}

std::string key_text(const std::string& Key) { return Key; }
std::string key_text(const QString& Key) { return Key.toStdString(); }

}  // namespace detail
}  // namespace qz::record_json
