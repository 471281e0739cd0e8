#pragma once

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <type_traits>
#include <utility>

// Regular expressions with the semantics the program's patterns are written in: Unicode classes,
// search/match/full-match as distinct operations, replacements that never reinterpret user
// text, and a split that keeps the captured separators and the empty pieces at either end.
// std::regex is not used anywhere.
namespace qz::regex {

// The white-space set of utils/text as pattern text, for use instead of "\s" (PCRE2's "\s"
// takes U+180E and misses U+001C..U+001F). WS is a whole class, NOT_WS its complement (for
// "\S"), WS_CHARS the bare members to put inside a larger class: "[\\d" + WS_CHARS + ".,]".
// They are views on literals so that patterns built from them at load time never depend on
// the order in which globals are initialised.
#define QZ_REGEX_WS_CHARS                                                                \
  u"\\t-\\r\\x{1C}-\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}" \
  u"\\x{202F}\\x{205F}\\x{3000}"
inline constexpr QStringView WS_CHARS = QZ_REGEX_WS_CHARS;
inline constexpr QStringView WS = u"[" QZ_REGEX_WS_CHARS u"]";
inline constexpr QStringView NOT_WS = u"[^" QZ_REGEX_WS_CHARS u"]";
#undef QZ_REGEX_WS_CHARS

// Compiles Pattern with UseUnicodePropertiesOption always added, so "\w", "\d" and "\b" take
// every script (Devanagari digits are "\d"). An invalid pattern is logged and gives an invalid
// expression that matches nothing.
QRegularExpression make(const QString& Pattern, QRegularExpression::PatternOptions Options = {});

// Pattern with each "\s" written as WS and each "\S" as NOT_WS, for patterns written with the
// usual shorthands outside bracket classes.
QString with_ws(QString Pattern);

// A match that must begin exactly at Offset; unlike search() it never looks further on.
QRegularExpressionMatch match(const QRegularExpression& Re, const QString& Subject,
                              qsizetype Offset = 0);
bool match_at_start(const QRegularExpression& Re, const QString& Subject);
// A match that must cover the whole subject; alternatives are retried until one does, so
// "a|ab" fully matches "ab".
QRegularExpressionMatch fullmatch(const QRegularExpression& Re, const QString& Subject);
bool full_match(const QRegularExpression& Re, const QString& Subject);

// Every non-overlapping match, left to right (at most Count when Count > 0; none when Count is
// negative), replaced by LiteralReplacement exactly as given: "$1" or "\1" in it stay as typed.
// An empty match next to a previous match is replaced too ("x*" on "abxd" with "-" gives
// "-a-b--d-").
QString replace(const QRegularExpression& Re, const QString& Subject,
                const QString& LiteralReplacement, int Count = 0);

using Replacer = std::function<QString(const QRegularExpressionMatch&)>;
namespace detail {
QString replace_each(const QRegularExpression& Re, const QString& Subject, const Replacer& Fn,
                     int Count);
}
// The same, with each match replaced by what Fn returns for it.
QString replace(const QRegularExpression& Re, const QString& Subject, const Replacer& Fn,
                int Count = 0);
// A lambda must return QString itself: with QT_USE_QSTRINGBUILDER, "return A + M.captured(1);"
// deduces a QStringBuilder that refers to temporaries already gone when it is read.
template <typename Fn>
  requires std::is_invocable_v<Fn, const QRegularExpressionMatch&>
QString replace(const QRegularExpression& Re, const QString& Subject, Fn&& F, int Count = 0) {
  static_assert(std::is_same_v<std::invoke_result_t<Fn, const QRegularExpressionMatch&>, QString>,
                "the replacer must return QString; give the lambda a '-> QString' return type");
  return detail::replace_each(Re, Subject, Replacer(std::forward<Fn>(F)), Count);
}

// A replacement template written by the program: "\1".."\99" and "\g<1>", "\g<name>" insert a
// group (empty when it took no part), "\n", "\t", "\r", "\f", "\v", "\a", "\b", "\\" and octal
// "\0", "\012" their characters, and any other backslash stays with the character after it.
// A reference to a group the pattern lacks, an escape of another ASCII letter or a trailing
// backslash is a fault in the template and throws std::invalid_argument. Never use it for user
// text; replace() inserts that literally.
QString expand(const QRegularExpressionMatch& Match, const QString& Template);
QString sub_template(const QRegularExpression& Re, const QString& Subject, const QString& Template,
                     int Count = 0);

// Subject cut at every match (at most MaxSplit cuts when MaxSplit > 0; none when negative),
// with the text of every capturing group of each match placed between the pieces; a group
// that took no part gives a null QString. Empty matches cut too: "\b" splits "a b" into
// "", "a", " ", "b", "".
QStringList split(const QRegularExpression& Re, const QString& Subject, int MaxSplit = 0);

}  // namespace qz::regex
