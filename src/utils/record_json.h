#pragma once

// Record trees to JSON values and back, driven by each record's own list of fields.
//
// A record describes itself with a static fields() function that returns a tuple of field
// descriptors in declaration order; that order is the member order written, and each
// descriptor's name is the member's key:
//
//   struct LegalCertificate {
//     QString CertType;
//     QString Number;
//     std::optional<QDate> ExpiryDate;
//     static constexpr auto fields() {
//       return std::tuple{QZ_REQUIRED_FIELD(LegalCertificate, CertType), QZ_FIELD(LegalCertificate, Number),
//                         QZ_FIELD(LegalCertificate, ExpiryDate)};
//     }
//   };
//
// Field types understood: records (anything with fields()), std::vector / QList (QStringList
// included), std::optional, std::variant, maps with text keys (nlohmann::ordered_map, std::map,
// ...), std::pair / std::tuple, QDate, QDateTime, enumerations, QString, std::string, bool,
// integers, floating point, and Json itself for a member of any shape.
//
// Missing versus null, which stay distinct:
// - A member the object lacks leaves the field at its declared default (the value of a
//   default-constructed record), unless the field is declared required, in which case the
//   read fails. Members that name no field are ignored.
// - A member that is null gives the field's absent value, never its default: std::nullopt for
//   an optional, a null QDate / QDateTime, a null Json, std::monostate for a variant that holds
//   it. A field whose type has no absent value (text, number, boolean, list, map, record)
//   gets its empty value instead: "", 0, false, an empty list or map, a record of defaults.
// - Writing gives null for every absent value (std::nullopt, a null QDate or QDateTime), so
//   an optional written as absent reads back absent.
//
// Reading checks kinds, because a C++ field cannot hold a value of another kind: a string
// where a number is declared, or a number where a list is declared, fails with
// RecordJsonError naming the member's path. The exceptions are the ones JSON makes natural:
// an integer reads into a floating-point field, a whole floating-point number into an integer
// field, and an empty value (false, 0, "", [], {}) where a list, map or date is declared reads
// as an empty list or map, or an absent date. A date reads from the ISO 8601 calendar forms
// (YYYY-MM-DD, YYYYMMDD) and week forms (YYYY-Www, YYYY-Www-D, YYYYWww, YYYYWwwD); other text
// fails. Map values are read by their declared type (use Json as the value type to keep them
// unconverted).

#include "errors.h"
#include "utils/dates.h"
#include "utils/json_text.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qz {

// A stored value that does not fit the declared field: a missing required member, a member of
// the wrong kind, a date text that is no date. The message starts with the member's path.
QZ_DECLARE_ERROR(RecordJsonError, Error);

namespace record_json {

using json_text::Json;

template <class Record, class Member>
struct Field {
  const char* Name;
  Member Record::*Pointer;
  bool IsRequired;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(const char* Name, Member Record::*Pointer, bool IsRequired = false) {
  return {Name, Pointer, IsRequired};
}

#define QZ_FIELD(Record, Member) ::qz::record_json::field(#Member, &Record::Member)
#define QZ_REQUIRED_FIELD(Record, Member) ::qz::record_json::field(#Member, &Record::Member, true)

template <class T>
concept RecordType = requires { T::fields(); };

// Calls Fn(Descriptor) for each field of Record, in declaration order.
template <RecordType Record, class Fn>
constexpr void for_each_field(Fn&& Visit) {
  std::apply([&](const auto&... Descriptor) { (Visit(Descriptor), ...); }, Record::fields());
}

// ISO 8601 dates and date-times, written and read by the rules of utils/dates.
using dates::iso_date;
using dates::iso_date_time;
using dates::parse_iso_date;

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVariant : std::false_type {};
template <class... T> struct IsVariant<std::variant<T...>> : std::true_type {};
template <class T> struct IsTuple : std::false_type {};
template <class... T> struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class A, class B> struct IsTuple<std::pair<A, B>> : std::true_type {};
template <class T> struct IsList : std::false_type {};
template <class T, class A> struct IsList<std::vector<T, A>> : std::true_type {};
template <class T> struct IsList<QList<T>> : std::true_type {};

template <class T>
concept MapType = requires {
  typename T::key_type;
  typename T::mapped_type;
} && (std::same_as<typename T::key_type, std::string> || std::same_as<typename T::key_type, QString>) &&
                  requires(T M) { M.begin()->first; };

template <class T>
concept IntegerType = std::integral<T> && !std::same_as<T, bool>;

// Where in the document a value sits, for error messages; built only when one is raised.
struct Path {
  const Path* Parent = nullptr;
  const char* Key = nullptr;  // a member name, or nullptr for an element index
  std::size_t Index = 0;
};
[[noreturn]] void fail(const Path* At, const QString& Message);
QString kind_name(const Json& Data);
bool is_empty_value(const Json& Data);  // null, false, 0, "", [] and {}
std::string key_text(const std::string& Key);
std::string key_text(const QString& Key);

template <class T> Json write(const T& Value);
template <class T> T read(const Json& Data, const Path* At);

template <class T>
Json write(const T& Value) {
  if constexpr (std::same_as<T, Json>) {
    return Value;
  } else if constexpr (RecordType<T>) {
    Json Object = Json::object();
    for_each_field<T>([&](const auto& F) { Object[F.Name] = write(Value.*(F.Pointer)); });
    return Object;
  } else if constexpr (std::is_enum_v<T>) {
    return Json(static_cast<std::underlying_type_t<T>>(Value));
  } else if constexpr (std::same_as<T, QDate>) {
    return Value.isValid() ? Json(iso_date(Value)) : Json(nullptr);
  } else if constexpr (std::same_as<T, QDateTime>) {
    return Value.isValid() ? Json(iso_date_time(Value)) : Json(nullptr);
  } else if constexpr (IsList<T>::value) {
    Json Array = Json::array();
    for (const auto& Item : Value) Array.push_back(write(Item));
    return Array;
  } else if constexpr (IsTuple<T>::value) {
    Json Array = Json::array();
    std::apply([&](const auto&... Item) { (Array.push_back(write(Item)), ...); }, Value);
    return Array;
  } else if constexpr (MapType<T>) {
    Json Object = Json::object();
    for (const auto& Entry : Value) Object[key_text(Entry.first)] = write(Entry.second);
    return Object;
  } else if constexpr (IsOptional<T>::value) {
    return Value ? write(*Value) : Json(nullptr);
  } else if constexpr (IsVariant<T>::value) {
    return std::visit([](const auto& Alternative) { return write(Alternative); }, Value);
  } else if constexpr (std::same_as<T, std::monostate> || std::same_as<T, std::nullptr_t>) {
    return Json(nullptr);
  } else {
    static_assert(std::is_constructible_v<Json, const T&>, "no JSON form for this field type");
    return Json(Value);
  }
}

template <class T>
T absent_value() {
  if constexpr (IsVariant<T>::value) {
    if constexpr (std::is_constructible_v<T, std::monostate>) return T(std::monostate{});
    else return T{};
  } else {
    return T{};  // nullopt, a null QDate / QDateTime, a null Json, or the type's empty value
  }
}

template <class T, std::size_t... I>
T read_tuple(const Json& Data, const Path* At, std::index_sequence<I...>) {
  const auto Element = [&]<std::size_t K>() {
    const Path Here{At, nullptr, K};
    return read<std::tuple_element_t<K, T>>(Data[K], &Here);
  };
  return T{Element.template operator()<I>()...};
}

template <class T>
T read(const Json& Data, const Path* At) {
  if constexpr (std::same_as<T, Json>) {
    return Data;
  } else {
    if (Data.is_null()) return absent_value<T>();
    if constexpr (RecordType<T>) {
      if (!Data.is_object()) fail(At, QStringLiteral("expected an object, found ") + kind_name(Data));
      T Result{};
      for_each_field<T>([&](const auto& F) {
        const auto Member = Data.find(F.Name);
        if (Member == Data.end()) {
          if (F.IsRequired) {
            const Path Here{At, F.Name, 0};
            fail(&Here, QStringLiteral("required member missing"));
          }
          return;
        }
        const Path Here{At, F.Name, 0};
        using Member_t = std::remove_cvref_t<decltype(Result.*(F.Pointer))>;
        Result.*(F.Pointer) = read<Member_t>(*Member, &Here);
      });
      return Result;
    } else if constexpr (IsList<T>::value) {
      T Result;
      if (!Data.is_array()) {
        if (is_empty_value(Data)) return Result;
        fail(At, QStringLiteral("expected an array, found ") + kind_name(Data));
      }
      for (std::size_t I = 0; I < Data.size(); ++I) {
        const Path Here{At, nullptr, I};
        Result.push_back(read<typename T::value_type>(Data[I], &Here));
      }
      return Result;
    } else if constexpr (IsTuple<T>::value) {
      if (!Data.is_array() || Data.size() != std::tuple_size_v<T>) {
        fail(At, QStringLiteral("expected an array of %1 elements, found ").arg(std::tuple_size_v<T>) + kind_name(Data));
      }
      return read_tuple<T>(Data, At, std::make_index_sequence<std::tuple_size_v<T>>{});
    } else if constexpr (MapType<T>) {
      T Result;
      if (!Data.is_object()) {
        if (is_empty_value(Data)) return Result;
        fail(At, QStringLiteral("expected an object, found ") + kind_name(Data));
      }
      for (auto It = Data.begin(); It != Data.end(); ++It) {
        const Path Here{At, It.key().c_str(), 0};
        using Key_t = typename T::key_type;
        Key_t Key;
        if constexpr (std::same_as<Key_t, QString>) Key = QString::fromStdString(It.key());
        else Key = It.key();
        Result[std::move(Key)] = read<typename T::mapped_type>(It.value(), &Here);
      }
      return Result;
    } else if constexpr (IsOptional<T>::value) {
      using Inner = typename T::value_type;
      Inner Value = read<Inner>(Data, At);
      // An empty date text reads as a null date: for an optional date that is the absent value.
      if constexpr (std::same_as<Inner, QDate> || std::same_as<Inner, QDateTime>) {
        if (!Value.isValid()) return std::nullopt;
      }
      return T(std::move(Value));
    } else if constexpr (IsVariant<T>::value) {
      // The first alternative that is not the absent one decides how the value reads.
      using First = std::variant_alternative_t<0, T>;
      if constexpr (std::same_as<First, std::monostate> && std::variant_size_v<T> > 1) {
        return T(read<std::variant_alternative_t<1, T>>(Data, At));
      } else if constexpr (std::same_as<First, std::monostate>) {
        return T{};
      } else {
        return T(read<First>(Data, At));
      }
    } else if constexpr (std::same_as<T, QDate>) {
      if (is_empty_value(Data)) return QDate();
      if (!Data.is_string()) fail(At, QStringLiteral("expected a date text, found ") + kind_name(Data));
      const QString Text = Data.get<QString>();
      const std::optional<QDate> Date = parse_iso_date(Text);
      if (!Date) fail(At, QStringLiteral("not an ISO 8601 date: '%1'").arg(Text));
      return *Date;
    } else if constexpr (std::same_as<T, QDateTime>) {
      if (is_empty_value(Data)) return QDateTime();
      if (!Data.is_string()) fail(At, QStringLiteral("expected a date-time text, found ") + kind_name(Data));
      const QString Text = Data.get<QString>();
      const QDateTime Moment = QDateTime::fromString(Text, Qt::ISODateWithMs);
      if (!Moment.isValid()) fail(At, QStringLiteral("not an ISO 8601 date and time: '%1'").arg(Text));
      return Moment;
    } else if constexpr (std::is_enum_v<T>) {
      using U = std::underlying_type_t<T>;
      return static_cast<T>(read<U>(Data, At));
    } else if constexpr (std::same_as<T, QString> || std::same_as<T, std::string>) {
      if (!Data.is_string()) fail(At, QStringLiteral("expected a text, found ") + kind_name(Data));
      return Data.get<T>();
    } else if constexpr (std::same_as<T, bool>) {
      if (!Data.is_boolean()) fail(At, QStringLiteral("expected a boolean, found ") + kind_name(Data));
      return Data.get<bool>();
    } else if constexpr (IntegerType<T>) {
      if (Data.is_number_integer()) {
        if (Data.is_number_unsigned()) {
          const auto Value = Data.get<std::uint64_t>();
          if (std::in_range<T>(Value)) return static_cast<T>(Value);
        } else {
          const auto Value = Data.get<std::int64_t>();
          if (std::in_range<T>(Value)) return static_cast<T>(Value);
        }
        fail(At, QStringLiteral("integer out of range"));
      }
      if (Data.is_number_float()) {
        const double Value = Data.get<double>();
        // Whole numbers only, and only those the field can hold.
        constexpr double Upper = std::is_signed_v<T> ? -static_cast<double>(std::numeric_limits<T>::min())
                                                     : 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
        if (std::isfinite(Value) && Value == std::trunc(Value) &&
            Value >= static_cast<double>(std::numeric_limits<T>::min()) && Value < Upper) {
          return static_cast<T>(Value);
        }
        fail(At, QStringLiteral("expected an integer, found %1").arg(QString::fromStdString(json_text::dumps(Data))));
      }
      fail(At, QStringLiteral("expected an integer, found ") + kind_name(Data));
    } else if constexpr (std::floating_point<T>) {
      if (!Data.is_number()) fail(At, QStringLiteral("expected a number, found ") + kind_name(Data));
      return Data.get<T>();
    } else {
      static_assert(sizeof(T) == 0, "no JSON reading for this field type");
    }
  }
}

}  // namespace detail

// The JSON value of Value: a record as an object of its fields in declaration order, a list or
// tuple as an array, a map as an object with the same keys, a date or date-time as its ISO
// 8601 text, an enumeration as its underlying value, an absent value as null, anything else
// as the JSON value it converts to.
template <class T>
Json to_json_safe(const T& Value) {
  return detail::write(Value);
}

// A new value of type T from Data, the inverse of to_json_safe (see the rules at the top of
// this header). Throws RecordJsonError.
template <class T>
T from_json_safe(const Json& Data) {
  return detail::read<T>(Data, nullptr);
}

}  // namespace record_json
}  // namespace qz
