/*
 * Measures a text in the unit of its limit and, when it is too long, rebuilds it from its leading
 * sentences. Each sentence is accepted only after the whole text joined so far has been measured
 * with it. Only when no sentence was kept is the start of the text cut by characters or words and
 * closed.
 */
#include "services/import_generation.h"

#include <QStringList>

#include "services/import_outline.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_generation {
namespace {

qsizetype measure(const QString& Text, const QString& Unit) {
  if (Unit == QLatin1String("characters")) return text::code_point_length(Text);
  if (Unit == QLatin1String("sentences")) return import_outline::split_sentences(Text).size();
  return text::split(Text).size();
}

QString closed(const QString& Piece) { return text::rstrip(Piece, QStringLiteral(",;:")) + QLatin1Char('.'); }

}  // namespace

std::pair<QString, bool> trim_to_limit(const QString& Text, const QString& Unit, int Maximum) {
  if (Maximum <= 0 || Unit.isEmpty()) return {Text, false};
  if (Unit == QLatin1String("pages") || Unit == QLatin1String("lines") || measure(Text, Unit) <= Maximum)
    return {Text, false};

  static const QRegularExpression ParagraphBreak = regex::make(QStringLiteral("\n") + regex::WS + QStringLiteral("*\n"));
  QStringList Kept;
  bool IsStopped = false;
  for (const QString& Paragraph : regex::split(ParagraphBreak, Text)) {
    if (IsStopped) break;
    if (text::strip(Paragraph).isEmpty()) continue;
    const QStringList Sentences = import_outline::split_sentences(Paragraph);
    QStringList Taken;
    for (const QString& Sentence : Sentences) {
      // The trial text includes the earlier paragraphs and the "\n\n" between them, so those two
      // characters count against a character limit.
      QStringList Candidate = Kept;
      Candidate << (QStringList(Taken) << Sentence).join(u' ');
      if (measure(Candidate.join(QStringLiteral("\n\n")), Unit) > Maximum) break;
      Taken << Sentence;
    }
    if (!Taken.isEmpty()) Kept << Taken.join(u' ');
    if (Taken.size() < Sentences.size()) IsStopped = true;
  }
  if (!Kept.isEmpty()) return {Kept.join(QStringLiteral("\n\n")), true};

  if (Unit == QLatin1String("characters")) {
    QString Piece = text::cut(Text, Maximum);
    const qsizetype Blank = Piece.lastIndexOf(u' ');
    // Cutting before the blank leaves room for the full stop: at limit 10, "community health" is
    // cut to "community " and ends as "community.", exactly 10.
    Piece = Blank >= 0 ? Piece.left(Blank) : text::cut(Text, Maximum - 1);
    return {closed(Piece), true};
  }
  return {closed(text::split(Text).mid(0, Maximum).join(u' ')), true};
}

}  // namespace qz::import_generation
