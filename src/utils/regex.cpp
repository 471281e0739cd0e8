/*
 * Runs matching, replacing, splitting and template expansion on top of QRegularExpression.
 * Replacements by literal text, callback or template meet in detail::replace_each, which copies
 * the text between matches and asks a function for each replacement. Templates are first parsed
 * into literal and group pieces, checked against the pattern's capture count, and then filled in
 * from a match. The state kept between calls is a per-thread cache of anchored patterns for full
 * matches. Template faults throw, while an invalid pattern is only logged.
 */
#include "utils/regex.h"

#include "utils/text.h"

#include <QHash>
#include <QRegularExpressionMatchIterator>
#include <QDebug>

#include <stdexcept>
#include <vector>

namespace qz::regex {
namespace {

// Compiled whole-subject forms, per thread: QRegularExpression has no end-anchored match, so
// a full match runs a second pattern, and recompiling it on every call would dominate.
const QRegularExpression& anchored_form(const QRegularExpression& Re) {
  thread_local QHash<QString, QRegularExpression> Cache;
  // The options belong to the key because the same pattern text matches differently under other
  // options. They are written as a number, so the first line break ends them and two different
  // pairs cannot share a key.
  const QString Key = QString::number(int(Re.patternOptions())) + u'\n' + Re.pattern();
  auto It = Cache.constFind(Key);
  if (It != Cache.constEnd()) return *It;
  // Emptying the full cache bounds memory when patterns are built at run time. This, like an
  // insertion, can end the life of references returned earlier on the thread, so use the result at
  // once, as fullmatch does, and do not keep it.
  if (Cache.size() >= 256) Cache.clear();
  return *Cache.insert(Key, QRegularExpression(QRegularExpression::anchoredPattern(Re.pattern()),
                                               Re.patternOptions()));
}

struct TemplatePiece {
  QString Literal;
  int Group = -1;  // a group reference when >= 0, else Literal
};

[[noreturn]] void template_fault(const QString& Template, const QString& Why) {
  const QString Message = Why + QStringLiteral(" in replacement template ") + Template;
  throw std::invalid_argument(Message.toStdString());
}

// QChar::isLetter would also take letters of other scripts, and parse_template keeps a backslash
// before one of those as literal text instead of throwing.
bool is_ascii_letter(QChar C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}
bool is_ascii_digit(QChar C) { return C >= u'0' && C <= u'9'; }
bool is_octal_digit(QChar C) { return C >= u'0' && C <= u'7'; }

// Tells "\g<name>" from "\g<1>": a leading digit is refused, so numbers go to the numeric branch
// of parse_template.
bool is_identifier(const QString& Name) {
  if (Name.isEmpty() || !(Name[0].isLetter() || Name[0] == u'_')) return false;
  for (QChar C : Name)
    if (!(C.isLetterOrNumber() || C == u'_')) return false;
  return true;
}

std::vector<TemplatePiece> parse_template(const QRegularExpression& Re, const QString& Template) {
  std::vector<TemplatePiece> Pieces;
  QString Literal;
  // Flushes the pending literal before the group so that the pieces keep template order. Group 0,
  // the whole match, passes the check and is reached through "\g<0>".
  auto add_group = [&](int Group) {
    if (Group > Re.captureCount())
      template_fault(Template, QStringLiteral("invalid group reference %1").arg(Group));
    if (!Literal.isEmpty()) Pieces.push_back({Literal, -1});
    Literal.clear();
    Pieces.push_back({QString(), Group});
  };
  const qsizetype N = Template.size();
  for (qsizetype I = 0; I < N; ++I) {
    const QChar C = Template[I];
    if (C != u'\\') {
      Literal.append(C);
      continue;
    }
    if (I + 1 == N) template_fault(Template, QStringLiteral("bad escape (end of template)"));
    const QChar E = Template[++I];
    if (E == u'g') {
      const qsizetype Close = Template.indexOf(u'>', I + 1);
      if (I + 1 >= N || Template[I + 1] != u'<' || Close < 0)
        template_fault(Template, QStringLiteral("missing group name"));
      const QString Name = Template.mid(I + 2, Close - I - 2);
      // The loop's own increment then steps past the '>'.
      I = Close;
      if (is_identifier(Name)) {
        const int Group = int(Re.namedCaptureGroups().indexOf(Name));
        // Index 0 of namedCaptureGroups stands for the whole match and has no name, and -1 means
        // not found, so a named group is 1 or higher.
        if (Group <= 0) template_fault(Template, QStringLiteral("unknown group name ") + Name);
        add_group(Group);
      } else {
        const auto Group = text::parse_int(Name);
        // The upper bound keeps the cast to int lossless; add_group then compares the number with
        // the real capture count.
        if (!Group || *Group < 0 || *Group > 100000)
          template_fault(Template, QStringLiteral("bad group name ") + Name);
        add_group(int(*Group));
      }
    } else if (E == u'0') {
      // "\0" with up to two more octal digits is a character code.
      int Code = 0;
      // For "\0123" the loop takes 1 and 2, giving 1 * 8 + 2 = 10, a line feed, and leaves the 3
      // as literal text.
      for (int K = 0; K < 2 && I + 1 < N && is_octal_digit(Template[I + 1]); ++K)
        Code = Code * 8 + (Template[++I].unicode() - u'0');
      Literal.append(QChar(char16_t(Code)));
    } else if (is_ascii_digit(E)) {
      // Three octal digits are a character code; otherwise one or two digits name a group.
      if (I + 1 < N && is_ascii_digit(Template[I + 1])) {
        const QChar Second = Template[I + 1];
        if (is_octal_digit(E) && is_octal_digit(Second) && I + 2 < N &&
            is_octal_digit(Template[I + 2])) {
          // "\101" gives 64 + 0 + 1 = 65, the letter A; "\400" gives 256, above the limit of 255,
          // and throws.
          const int Code = (E.unicode() - u'0') * 64 + (Second.unicode() - u'0') * 8 +
                           (Template[I + 2].unicode() - u'0');
          if (Code > 0377)
            template_fault(Template, QStringLiteral("octal escape outside of range 0-0o377"));
          Literal.append(QChar(char16_t(Code)));
          I += 2;
          continue;
        }
        // Both digits count here: "\12" means group 12 and throws when the pattern has fewer
        // groups. Group 1 followed by the digit 2 is written "\g<1>2".
        add_group((E.unicode() - u'0') * 10 + (Second.unicode() - u'0'));
        ++I;
      } else {
        add_group(E.unicode() - u'0');
      }
    } else {
      switch (E.unicode()) {
        case u'a': Literal.append(QChar(u'\a')); break;
        case u'b': Literal.append(QChar(u'\b')); break;
        case u'f': Literal.append(QChar(u'\f')); break;
        case u'n': Literal.append(QChar(u'\n')); break;
        case u'r': Literal.append(QChar(u'\r')); break;
        case u't': Literal.append(QChar(u'\t')); break;
        case u'v': Literal.append(QChar(u'\v')); break;
        case u'\\': Literal.append(QChar(u'\\')); break;
        default:
          if (is_ascii_letter(E))
            template_fault(Template, QStringLiteral("bad escape \\") + E);
          Literal.append(C);
          Literal.append(E);
      }
    }
  }
  if (!Literal.isEmpty()) Pieces.push_back({Literal, -1});
  return Pieces;
}

QString expand_pieces(const std::vector<TemplatePiece>& Pieces,
                      const QRegularExpressionMatch& Match) {
  QString Out;
  for (const TemplatePiece& P : Pieces) {
    if (P.Group < 0)
      Out += P.Literal;
    else
      Out += Match.capturedView(P.Group);
  }
  return Out;
}

}  // namespace

QRegularExpression make(const QString& Pattern, QRegularExpression::PatternOptions Options) {
  QRegularExpression Re(Pattern, Options | QRegularExpression::UseUnicodePropertiesOption);
  if (!Re.isValid())
    qWarning().noquote() << "invalid regular expression" << Pattern << "-" << Re.errorString()
                         << "at" << Re.patternErrorOffset();
  return Re;
}

QRegularExpressionMatch match(const QRegularExpression& Re, const QString& Subject,
                              qsizetype Offset) {
  // Passing the offset, not a shortened subject, keeps the text before it visible to lookbehind
  // and "\b".
  return Re.match(Subject, Offset, QRegularExpression::NormalMatch,
                  QRegularExpression::AnchorAtOffsetMatchOption);
}

bool match_at_start(const QRegularExpression& Re, const QString& Subject) {
  return match(Re, Subject).hasMatch();
}

// The anchoring wrapper is a non-capturing group, so group numbers and names in the result are
// those of Re. The result's regularExpression() is the anchored form, which expand can therefore
// use as well.
QRegularExpressionMatch fullmatch(const QRegularExpression& Re, const QString& Subject) {
  return anchored_form(Re).match(Subject);
}

bool full_match(const QRegularExpression& Re, const QString& Subject) {
  return fullmatch(Re, Subject).hasMatch();
}

QString replace(const QRegularExpression& Re, const QString& Subject,
                const QString& LiteralReplacement, int Count) {
  // The text bypasses parse_template, which is why backslashes in it have no meaning.
  return detail::replace_each(
      Re, Subject, [&](const QRegularExpressionMatch&) { return LiteralReplacement; }, Count);
}

QString replace(const QRegularExpression& Re, const QString& Subject, const Replacer& Fn,
                int Count) {
  return detail::replace_each(Re, Subject, Fn, Count);
}

QString detail::replace_each(const QRegularExpression& Re, const QString& Subject,
                             const Replacer& Fn, int Count) {
  if (Count < 0) return Subject;
  QString Out;
  qsizetype Last = 0;
  int Done = 0;
  QRegularExpressionMatchIterator It = Re.globalMatch(Subject);
  while (It.hasNext() && (Count == 0 || Done < Count)) {
    const QRegularExpressionMatch M = It.next();
    // Last is the end of the previous match, so this adds the untouched text between two matches.
    // With "\d" replaced by "-", "a1b2" builds "a", "-", "b", "-" and then an empty tail.
    Out += QStringView(Subject).mid(Last, M.capturedStart() - Last);
    Out += Fn(M);
    Last = M.capturedEnd();
    ++Done;
  }
  if (Done == 0) return Subject;
  Out += QStringView(Subject).mid(Last);
  return Out;
}

QString expand(const QRegularExpressionMatch& Match, const QString& Template) {
  return expand_pieces(parse_template(Match.regularExpression(), Template), Match);
}

QString sub_template(const QRegularExpression& Re, const QString& Subject, const QString& Template,
                     int Count) {
  // Parsing once up front spares the work for each match, and a faulty template throws even when
  // nothing in Subject matches.
  const auto Pieces = parse_template(Re, Template);
  return detail::replace_each(
      Re, Subject, [&](const QRegularExpressionMatch& M) { return expand_pieces(Pieces, M); },
      Count);
}

QStringList split(const QRegularExpression& Re, const QString& Subject, int MaxSplit) {
  QStringList Out;
  if (MaxSplit < 0) return {Subject};
  // Pieces are never null, so a caller can tell an empty piece from a group that took no part.
  auto piece = [&](qsizetype From, qsizetype Length) {
    QString Piece = Subject.mid(From, Length);
    return Piece.isNull() ? QStringLiteral("") : Piece;
  };
  qsizetype Last = 0;
  int Done = 0;
  QRegularExpressionMatchIterator It = Re.globalMatch(Subject);
  while (It.hasNext() && (MaxSplit == 0 || Done < MaxSplit)) {
    const QRegularExpressionMatch M = It.next();
    Out.append(piece(Last, M.capturedStart() - Last));
    // Every cut adds the same number of entries, one piece plus one per group, so callers can step
    // through the list by a fixed stride: "(\d)" on "a1b2" gives "a", "1", "b", "2", "".
    for (int G = 1; G <= Re.captureCount(); ++G) Out.append(M.captured(G));
    Last = M.capturedEnd();
    ++Done;
  }
  Out.append(piece(Last, Subject.size() - Last));
  return Out;
}

QString with_ws(QString Pattern) {
  // The replacement is case-sensitive, so "\S" and "\s" stay apart, and the inserted classes
  // contain neither shorthand, so the second pass leaves the first one's output alone.
  Pattern.replace(QStringLiteral("\\S"), NOT_WS.toString());
  Pattern.replace(QStringLiteral("\\s"), WS.toString());
  return Pattern;
}

}  // namespace qz::regex
