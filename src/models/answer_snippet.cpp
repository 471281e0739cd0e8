#include "models/answer_snippet.h"

#include <QRegularExpression>

#include <algorithm>

#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::answer_snippet {

namespace {
// A head, style sheet or script with everything inside it: a rich-text editor's whole document
// carries its CSS in the head, which would otherwise open every preview.
const QRegularExpression& hidden_element() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(?is)<(head|style|script)\\b[^>]*>.*?</\\1") +
                                                   regex::WS.toString() + QStringLiteral("*>"));
  return Re;
}
const QRegularExpression& block_end() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(?i)</(p|div|li|h[1-6]|tr)") + regex::WS.toString() + QStringLiteral("*>"));
  return Re;
}
const QRegularExpression& any_tag() {
  static const QRegularExpression Re = regex::make(QStringLiteral("<[^>]+>"));
  return Re;
}
// Spaces, tabs, carriage returns, form feeds and vertical tabs, never a newline. The vertical
// tab is written \x0B: inside a class PCRE reads \v as every vertical space, newline included,
// which would run the lines of an answer together.
const QRegularExpression& blanks() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[ \\t\\r\\f\\x0B]+"));
  return Re;
}
}  // namespace

QString html_to_plain_text(const QString& BodyHtml) {
  if (BodyHtml.isEmpty()) return {};
  QString Text = regex::replace(hidden_element(), BodyHtml, QString());
  Text = regex::replace(block_end(), Text, QStringLiteral("\n"));
  Text = regex::replace(any_tag(), Text, QString());
  Text = html::unescape(Text);
  Text.replace(QChar(0x00A0), QLatin1Char(' '));
  Text = regex::replace(blanks(), Text, QStringLiteral(" "));
  QStringList Lines;
  for (const QString& Line : Text.split(QLatin1Char('\n'))) {
    const QString Stripped = text::strip(Line);
    if (!Stripped.isEmpty()) Lines << Stripped;
  }
  return Lines.join(QLatin1Char('\n'));
}

QStringList tags_from_text(const QString& Text) {
  QStringList Tags;
  for (const QString& Piece : Text.split(QLatin1Char(','))) {
    const QString Tag = text::strip(regex::replace(blanks(), Piece, QStringLiteral(" "))).toLower();
    if (!Tag.isEmpty() && !Tags.contains(Tag)) Tags << Tag;
  }
  return Tags;
}

QString tags_to_text(const QStringList& Tags) { return Tags.join(QStringLiteral(", ")); }

}  // namespace qz::answer_snippet

namespace qz {

QString AnswerSnippet::preview_text(int CharLimit) const {
  QString Text = body_text();
  Text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const int Limit = std::max(0, CharLimit);
  if (text::code_point_length(Text) <= Limit) return Text;
  return text::rstrip(text::cut(Text, Limit)) + QChar(0x2026);
}

bool AnswerSnippet::is_empty() const { return text::strip(Label).isEmpty() || body_text().isEmpty(); }

}  // namespace qz
