#include "services/proposal_text_format.h"

#include "utils/regex.h"
#include "utils/text.h"

#include <QRegularExpression>

namespace qz::proposal_text_format {
namespace {

// Most words a whole-line bold title (and a bold run-in title) may have to count as a heading;
// a longer bold line is an emphasised sentence.
constexpr qsizetype HEADING_MAX_WORDS = 14;
// Most words of a standalone line (an address line, a name, a title with its subtitle).
constexpr qsizetype STANDALONE_LINE_WORD_LIMIT = 8;

QString ws() { return regex::WS.toString(); }

// Compiled once; regex::make compiles at once (it checks the pattern), so concurrent matching
// afterwards only reads the expression.
const QRegularExpression& NUMBERED_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^(\\d{1,2})[.)]") + ws() + QStringLiteral("+(.*)$"));
  return Re;
}

// The marker class holds exactly hyphen-minus, asterisk, U+2022, U+2013 and U+2014.
const QRegularExpression& BULLET_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^[-*\\x{2022}\\x{2013}\\x{2014}]") + ws() + QStringLiteral("+(.*)$"));
  return Re;
}

// The lazy group leaves white space and closing "#" characters at the end outside the title.
const QRegularExpression& MARKDOWN_HEADING_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^#{1,6}") + ws() + QStringLiteral("*(.+?)") + ws() + QStringLiteral("*#*$"));
  return Re;
}

const QRegularExpression& BOLD_ONLY_LINE_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("^\\*\\*") + ws() + QStringLiteral("*([^*\\n]+?)") + ws() +
                  QStringLiteral("*\\*\\*") + ws() + QStringLiteral("*[:.]?$"));
  return Re;
}

qsizetype word_count(const QString& Text) { return text::split(Text).size(); }

}  // namespace

const QString& BULLET_MARKER() {
  static const QString Marker = QStringLiteral("\u2022");
  return Marker;
}

const QString& INDENT_UNIT() {
  static const QString Unit = QStringLiteral("  ");
  return Unit;
}

namespace stages {

std::optional<ListParts> list_parts(const QString& Line) {
  const QString Stripped = text::strip(Line);
  // The numbered form goes first: "1." would otherwise never be tried against a bullet.
  if (const auto M = regex::match(NUMBERED_LINE_PATTERN(), Stripped); M.hasMatch())
    return ListParts{true, text::strip(M.captured(2))};
  if (const auto M = regex::match(BULLET_LINE_PATTERN(), Stripped); M.hasMatch())
    return ListParts{false, text::strip(M.captured(1))};
  return std::nullopt;
}

bool is_list_line(const QString& Line) { return list_parts(Line).has_value(); }

QString strip_emphasis(const QString& Text) {
  QString Out = Text;
  Out.remove(QStringLiteral("**"));
  return text::strip(Out);
}

std::optional<QString> heading_text(const QString& Line) {
  const QString Stripped = text::strip(Line);
  // List lines are never headings, whatever they contain.
  if (Stripped.isEmpty() || is_list_line(Stripped)) return std::nullopt;
  const QString Colon = QStringLiteral(":");
  if (const auto M = regex::match(MARKDOWN_HEADING_LINE_PATTERN(), Stripped); M.hasMatch()) {
    // A markdown heading that comes out empty is no heading; the bold rule is not tried.
    const QString Title = text::strip(text::rstrip(strip_emphasis(M.captured(1)), Colon));
    if (Title.isEmpty()) return std::nullopt;
    return Title;
  }
  if (const auto M = regex::match(BOLD_ONLY_LINE_PATTERN(), Stripped);
      M.hasMatch() && word_count(M.captured(1)) <= HEADING_MAX_WORDS) {
    const QString Title = text::strip(text::rstrip(M.captured(1), Colon));
    if (Title.isEmpty()) return std::nullopt;
    return Title;
  }
  return std::nullopt;
}

bool is_standalone_line(const QString& Line) {
  const qsizetype Words = word_count(Line);
  if (Words < 1 || Words > STANDALONE_LINE_WORD_LIMIT) return false;
  // Closing quotation marks and brackets are not looked through.
  const QChar Last = Line.back();
  return Last != u'.' && Last != u'!' && Last != u'?';
}

}  // namespace stages

}  // namespace qz::proposal_text_format
