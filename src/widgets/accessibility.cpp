#include "widgets/accessibility.h"

#include <QWidget>

#include "utils/text.h"

namespace qz::accessibility {

QWidget* name_control(QWidget* Widget, const QString& Name, const QString& Description) {
  if (Widget == nullptr) return Widget;
  Widget->setAccessibleName(Name);
  if (!Description.isEmpty()) Widget->setAccessibleDescription(Description);
  Widget->setProperty(EXPLICIT_NAME_PROPERTY, true);
  return Widget;
}

QString strip_decoration(const QString& Text) {
  QString Result = text::strip(QString(Text).remove(QLatin1Char('&')));
  while (!Result.isEmpty()) {
    const char32_t First = Result.at(0).isHighSurrogate() && Result.size() > 1
                               ? QChar::surrogateToUcs4(Result.at(0), Result.at(1))
                               : char32_t(Result.at(0).unicode());
    const bool IsKept = QChar::isLetter(First) || QChar::isDigit(First) || First == U'(' || First == U'[' || First == U'"' ||
                        First == U'\'';
    if (IsKept) break;
    Result = text::lstrip(Result.mid(QChar::requiresSurrogates(First) ? 2 : 1));
  }
  Result = text::rstrip(Result, QStringLiteral(":"));
  Result = text::rstrip(Result, QStringLiteral("*"));
  return text::strip(Result);
}

}  // namespace qz::accessibility
