// The word repairs both importers apply to every run or line: ligatures, letter-spaced words,
// kerned capitals and words torn apart by kerning.
#include "services/import/readers/proposal_import.h"

#include "utils/regex.h"

#include <algorithm>

namespace qz::proposal_import::detail {
namespace {

const std::vector<std::pair<QString, QString>>& LIGATURES() {
  static const std::vector<std::pair<QString, QString>> Table{
      {QStringLiteral("\uFB00"), QStringLiteral("ff")},  {QStringLiteral("\uFB01"), QStringLiteral("fi")},
      {QStringLiteral("\uFB02"), QStringLiteral("fl")},  {QStringLiteral("\uFB03"), QStringLiteral("ffi")},
      {QStringLiteral("\uFB04"), QStringLiteral("ffl")}, {QStringLiteral("\uFB05"), QStringLiteral("st")},
      {QStringLiteral("\uFB06"), QStringLiteral("st")}};
  return Table;
}

const QRegularExpression& SPACED_LETTERS_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(?:(?<=%1)|^)((?:[^\\W\\d_]%1){3,}[^\\W\\d_])(?=%1|$)")
                                                       .arg(regex::WS.toString()));
  return Re;
}

const QRegularExpression& KERNED_CAPITAL_PATTERN() {
  static const QRegularExpression Re = regex::make(QStringLiteral("(?<![A-Za-z])([TVWYFPKLR]) ([a-z]{3,})"));
  return Re;
}

const QRegularExpression& STRAY_LETTER_PATTERN() {
  static const QRegularExpression Re =
      regex::make(QStringLiteral("(?:(?<=%1)|^)([b-hj-z])(?=%1|$)").arg(regex::WS.toString()));
  return Re;
}

// The shortest text any repair changes: two stray letters and the space between them.
constexpr qsizetype MIN_REPAIRED_LENGTH = 3;

bool is_single_letter(const QString& Part) { return Part.size() == 1 && Part.at(0).isLetter(); }

bool is_stray(const QString& Part) {
  return is_single_letter(Part) && Part.at(0).isLower() && Part != QLatin1String("a") && Part != QLatin1String("i");
}

}  // namespace

QString clean_text(const QString& Text) {
  QString Out = Text;
  if (std::any_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() >= 0xFB00 && C.unicode() <= 0xFB06; }))
    for (const auto& [Ligature, Letters] : LIGATURES()) Out.replace(Ligature, Letters);
  // Each repair below needs more than a letter, a space and a letter; a word's last glyph and
  // the space after it, as a run of a glyph-by-glyph producer, is left as it is.
  if (Out.size() < MIN_REPAIRED_LENGTH) return Out;
  Out = regex::replace(SPACED_LETTERS_PATTERN(), Out, [](const QRegularExpressionMatch& M) -> QString {
    QString Run = M.captured(1);
    Run.remove(u' ');
    return Run;
  });
  Out = regex::replace(KERNED_CAPITAL_PATTERN(), Out,
                       [](const QRegularExpressionMatch& M) -> QString { return M.captured(1) + M.captured(2); });
  return rejoin_split_words(Out);
}

QString rejoin_split_words(const QString& Text) {
  int Strays = 0;
  for (auto It = STRAY_LETTER_PATTERN().globalMatch(Text); It.hasNext() && Strays < 2; It.next()) ++Strays;
  if (Strays < 2) return Text;
  QStringList Parts = Text.split(u' ');
  std::vector<bool> Marked;
  Marked.reserve(size_t(Parts.size()));
  for (const QString& P : Parts) Marked.push_back(is_stray(P));
  QStringList Words;
  for (qsizetype I = 0; I < Parts.size(); ++I) {
    if (!Marked[size_t(I)]) {
      Words.append(Parts.at(I));
      continue;
    }
    const QString Next = I + 1 < Parts.size() ? Parts.at(I + 1) : QString();
    if (!Next.isEmpty() && !is_single_letter(Next)) {
      Parts[I + 1] = Parts.at(I) + Next;
    } else if (!Words.isEmpty()) {
      Words.last() += Parts.at(I);
    } else {
      Words.append(Parts.at(I));
    }
  }
  return Words.join(u' ');
}

}  // namespace qz::proposal_import::detail
