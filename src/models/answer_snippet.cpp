#include "models/answer_snippet.h"

#include <QRegularExpression>

#include "utils/html.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::answer_snippet {

namespace {
const QRegularExpression& block_end() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(?i)</(p|div|li|h[1-6]|tr)\\s*>"));
  return Re;
}
const QRegularExpression& any_tag() {
  static const QRegularExpression Re = regex::make(QStringLiteral("<[^>]+>"));
  return Re;
}
const QRegularExpression& blanks() {
  static const QRegularExpression Re = regex::make(QStringLiteral("[ \\t\\r\\f\\v]+"));
  return Re;
}
}  // namespace

QString html_to_plain_text(const QString& BodyHtml) {
  if (BodyHtml.isEmpty()) return {};
  QString Text = regex::replace(block_end(), BodyHtml, QStringLiteral("\n"));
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
