/*
 * Reads the goal number and title out of a label and builds the order, the group and the
 * explanation sentences from them. Number and title are parsed from the text before the first
 * space, and 0 stands for "no number" throughout. A goal with a recorded reason is explained by
 * its evidence; any other label gets the sentence for a goal the user picked.
 */
#include "services/sdg_mapping.h"

#include "models/ngo_profile.h"
#include "utils/text.h"

namespace qz::sdg_mapping {
namespace detail {

namespace {
// Accepts ASCII digits alone, where QChar::isDigit() would also take digits of other scripts.
bool is_decimal_digits(const QString& Text) {
  if (Text.isEmpty()) return false;
  for (const QChar C : Text) {
    if (C < u'0' || C > u'9') return false;
  }
  return true;
}

// The label cut before its first space, every full stop at its end removed.
QString head_of(const QString& Label) {
  const QString Trimmed = text::strip(Label);
  const qsizetype Space = Trimmed.indexOf(u' ');
  QString Head = Space < 0 ? Trimmed : Trimmed.left(Space);
  while (Head.endsWith(u'.')) Head.chop(1);
  return Head;
}
}  // namespace

// "4. Quality Education" has the head "4." and gives 4. A digit run too large for int fails the
// conversion and gives 0, like a label without a number.
int goal_number(const QString& Label) {
  const QString Head = head_of(Label);
  if (!is_decimal_digits(Head)) return 0;
  bool IsNumber = false;
  const int Number = Head.toInt(&IsNumber);
  return IsNumber ? Number : 0;
}

QString goal_title(const QString& Label) {
  const QString Trimmed = text::strip(Label);
  const qsizetype Space = Trimmed.indexOf(u' ');
  QString Head = Space < 0 ? Trimmed : Trimmed.left(Space);
  while (Head.endsWith(u'.')) Head.chop(1);
  // A label that is just "4." has no title and gives an empty string. One without a leading number
  // comes back as passed in, untrimmed.
  if (is_decimal_digits(Head)) return Space < 0 ? QString() : Trimmed.mid(Space + 1);
  return Label;
}

QString join_and(const QStringList& Items) {
  if (Items.isEmpty()) return {};
  if (Items.size() == 1) return Items.front();
  // Three items read "A, B and C", with no comma before the "and".
  return Items.mid(0, Items.size() - 1).join(u", ") + QStringLiteral(" and ") + Items.back();
}

}  // namespace detail

QList<SdgReason> explain_sdgs(const QStringList& FocusAreas) {
  Q_UNUSED(FocusAreas);
  return {};
}

QString sdg_reason_text(const QString& Label, const QList<SdgReason>& Reasons) {
  for (const SdgReason& Reason : Reasons) {
    if (Reason.Label == Label) return Reason.explanation();
  }
  const int Number = detail::goal_number(Label);
  QString Sentence = QStringLiteral("You picked SDG ") + (Number != 0 ? QString::number(Number) : QString()) +
                     QStringLiteral(": ") + detail::goal_title(Label) +
                     QStringLiteral(" yourself. None of your focus areas points to it, so it was not suggested.");
  // Without a number the sentence starts "You picked SDG : Ocean care"; cutting this piece leaves
  // "You picked Ocean care". With a number the text reads "SDG 4: ", which does not match.
  const QString Dangling = QStringLiteral("SDG : ");
  for (qsizetype At = Sentence.indexOf(Dangling); At >= 0; At = Sentence.indexOf(Dangling, At)) {
    Sentence.remove(At, Dangling.size());
  }
  return Sentence;
}

int sdg_sort_key(const QString& Label) {
  const int Number = detail::goal_number(Label);
  // One past the number of goals puts unnumbered labels behind every listed goal.
  return Number != 0 ? Number : int(ngo_profile::ALL_SDGS().size()) + 1;
}

QString sdg_group_for(const QString& Label) {
  const int Number = detail::goal_number(Label);
  if (Number >= 1 && Number <= 5) return QStringLiteral("People");
  // Planet takes goal 6 as well as 12 to 15, so the groups do not follow one another in goal
  // order.
  if (Number == 6 || (Number >= 12 && Number <= 15)) return QStringLiteral("Planet");
  if (Number >= 7 && Number <= 11) return QStringLiteral("Prosperity");
  if (Number == 16) return QStringLiteral("Peace");
  if (Number == 17) return QStringLiteral("Partnership");
  return {};
}

}  // namespace qz::sdg_mapping

namespace qz {

int SdgReason::number() const { return sdg_mapping::detail::goal_number(Label); }

QString SdgReason::explanation() const {
  QStringList Pieces;
  // Each focus area becomes one piece with its matched words in brackets, and join_and() links the
  // pieces into a single phrase.
  for (const auto& [Area, Words] : Evidence) {
    Pieces << QStringLiteral("“") + Area + QStringLiteral("” (") + Words.join(u", ") + u')';
  }
  return QStringLiteral("Suggested because your focus areas mention ") + sdg_mapping::detail::join_and(Pieces) +
         QStringLiteral(", which the UN lists under SDG ") + QString::number(number()) + QStringLiteral(": ") +
         sdg_mapping::detail::goal_title(Label) + u'.';
}

}  // namespace qz
