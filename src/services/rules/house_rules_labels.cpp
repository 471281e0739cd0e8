#include "services/rules/house_rules.h"

#include "utils/regex.h"
#include "utils/text.h"

// Plan labels, talk about the grant paperwork and repeated sentences: what the model is asked not
// to write and what the draft loses in code when it writes it anyway.
namespace qz::proposal_house_rules {

namespace {

// Words that may open a real sentence right after a bare label; a bare label before any other
// capitalised word is taken for prose ("Plan Nine was approved.").
const QSet<QString>& sentence_starters() {
  static const QSet<QString> Words{"the",   "we",    "our",   "this",      "these",  "those",   "in",   "through",
                                   "with",  "by",    "it",    "its",       "each",   "every",   "over", "since",
                                   "a",     "an",    "as",    "to",        "for",    "while",   "at",   "there",
                                   "they",  "their", "many",  "most",      "local",  "today",   "currently",
                                   "however"};
  return Words;
}

const QRegularExpression& label_head() {
  static const QRegularExpression Re = [] {
    QStringList Labels;
    for (const QString& Label : PLAN_LABELS()) Labels << QRegularExpression::escape(Label);
    // The lead is the start of the whole text, the spaces after a sentence end or a line feed;
    // the first character of the next word keeps its case even though the rest is caseless.
    const QString Pattern = QStringLiteral("(?<lead>\\A|(?<=[.!?\u2026])[ \\t]+|\\n)[ \\t]*"
                                           "(?<label>(?:") +
                            Labels.join(u'|') +
                            QStringLiteral(")(?:[ \\t]*[0-9]{1,2})?)[ \\t]*"
                                           "(?<punct>[:\\-\u2013\u2014.)][ \\t]*|[ \\t]+)"
                                           "(?=(?<next>(?-i:[A-Z\"\u201C'])[\\w\u2019']*))");
    return regex::make(Pattern, QRegularExpression::CaseInsensitiveOption);
  }();
  return Re;
}

const QRegularExpression& grant_meta() {
  static const QRegularExpression Re = regex::make(
      QStringLiteral("\\b(?:grant[- ]calls?"
                     "|calls? for (?:proposals?|applications?)"
                     "|grant applications?"
                     "|(?:this|the|our) (?:funding )?application"
                     "|request for proposals?"
                     "|rfp"
                     "|seeking a grant"
                     "|applying for (?:this|the|a) grant)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return Re;
}

QString strip_labels_once(const QString& Text) {
  return regex::replace(label_head(), Text, [](const QRegularExpressionMatch& M) -> QString {
    const QString Punct = M.captured(u"punct");
    bool HasMark = false;
    for (const QChar C : Punct)
      if (C != u' ' && C != u'\t') HasMark = true;
    const QString Quotes = QStringLiteral("\"\u201C'");
    const QString Next = text::strip(M.captured(u"next"), Quotes).toLower();
    if (!HasMark && !sentence_starters().contains(Next)) return M.captured(0);
    return M.captured(u"lead");
  });
}

}  // namespace

const QStringList& PLAN_LABELS() {
  static const QStringList Labels{"context",      "claim",      "evidence",   "cause",   "effect",     "contrast",
                                  "plan",         "call to action", "paragraph", "sentence", "purpose", "conclusion",
                                  "introduction", "transition", "detail",     "example", "summary",    "reasoning",
                                  "approach",     "closing",    "list",       "point",   "step"};
  return Labels;
}

QString strip_plan_labels(const QString& Text) {
  if (Text.isNull()) return Text;
  // Every replacement shortens the text, so the loop ends; a chain of labels loses one per pass.
  QString Current = Text;
  for (;;) {
    const QString Next = strip_labels_once(Current);
    if (Next == Current) return Current;
    Current = Next;
  }
}

bool plan_label_in(const QString& Text) { return strip_plan_labels(Text) != Text; }

bool grant_meta_in(const QString& Text) { return grant_meta().match(Text).hasMatch(); }

QString drop_grant_meta(const QString& Text) {
  QStringList Lines = Text.split(u'\n');
  for (QString& Line : Lines) {
    const QStringList Sentences = split_sentences(Line);
    if (Sentences.isEmpty()) continue;
    QStringList Kept;
    for (const QString& Sentence : Sentences)
      if (!grant_meta_in(Sentence)) Kept << Sentence;
    // A line is never emptied: its paperwork words give way to the project instead.
    if (Kept.isEmpty())
      for (const QString& Sentence : Sentences)
        Kept << regex::replace(grant_meta(), Sentence, QStringLiteral("this project"));
    Line = Kept.join(u' ');
  }
  return Lines.join(u'\n');
}

QString drop_repeated_sentences(const QString& Text, const QStringList& Earlier) {
  QStringList Seen;
  for (const QString& Before : Earlier) Seen << split_sentences(Before);
  QStringList Lines = Text.split(u'\n');
  for (QString& Line : Lines) {
    const QStringList Sentences = split_sentences(Line);
    if (Sentences.isEmpty()) continue;
    QStringList Kept;
    for (const QString& Sentence : Sentences) {
      bool IsRepeat = false;
      for (const QString& Other : Seen) {
        if (is_near_duplicate(Sentence, Other)) {
          IsRepeat = true;
          break;
        }
      }
      if (IsRepeat) continue;
      Kept << Sentence;
      Seen << Sentence;
    }
    // The rescued first sentence is not added to Seen: it was a repeat already.
    if (Kept.isEmpty()) Kept << Sentences.front();
    Line = Kept.join(u' ');
  }
  return Lines.join(u'\n');
}

}  // namespace qz::proposal_house_rules
