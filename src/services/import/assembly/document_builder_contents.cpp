// The rebuilt Contents: this proposal's headings that the source's contents page listed (or its
// top-level headings), set in the source's entry style, with blank page cells that the proposal
// maker screen fills from the editor's pagination.
#include <QRegularExpression>
#include <QSet>

#include "services/import/assembly/document_builder_detail.h"
#include "services/import/plan/plan.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace qz::import_document_builder {
namespace {

bool is_contents(const PlanItem& Item) { return Item.OrgKey && *Item.OrgKey == u"contents"; }

// A set, since more than one plan item can carry the contents key.
QSet<QString> contents_ids(const ImportPlan& Plan) {
  QSet<QString> Ids;
  for (const PlanItem& Item : Plan.Items)
    if (is_contents(Item)) Ids.insert(Item.SourceId);
  return Ids;
}

// Walks the outline, not the plan, so the nodes come in document order. The pointers lead into
// Outline, which must outlive them.
std::vector<const OutlineNode*> contents_nodes(const SourceOutline& Outline, const ImportPlan& Plan) {
  const QSet<QString> Ids = contents_ids(Plan);
  std::vector<const OutlineNode*> Nodes;
  for (const OutlineNode* Node : import_outline::walk(Outline.Sections))
    if (Ids.contains(Node->Id)) Nodes.push_back(Node);
  return Nodes;
}

}  // namespace

// Compares headings and the source's entries by their squashed keys, so that case, spacing and
// punctuation don't matter: the entry "1. Introduction ..... 3" and the heading "1 Introduction"
// both give "1introduction". Rows keep the plan's order. When no entry can be read or none matches
// a heading, the top-level headings are used.
std::vector<ContentsRow> contents_headings(const SourceOutline& Outline, const ImportPlan& Plan) {
  std::vector<ContentsRow> Candidates;
  for (const PlanItem& Item : Plan.Items)
    if (!Item.Heading.isEmpty() && !is_contents(Item)) Candidates.emplace_back(Item.Level, Item.Heading, Item.SourceId);
  if (Candidates.empty()) return {};
  QSet<QString> Wanted;
  // Text without a Latin letter or digit squashes to an empty key. Keeping that key would make
  // every heading of that kind match.
  for (const QString& Entry : detail::source_contents_entries(Outline, Plan))
    if (const QString Key = detail::squash(Entry); !Key.isEmpty()) Wanted.insert(Key);
  if (!Wanted.isEmpty()) {
    std::vector<ContentsRow> Listed;
    for (const ContentsRow& Row : Candidates)
      if (Wanted.contains(detail::squash(std::get<1>(Row)))) Listed.push_back(Row);
    if (!Listed.empty()) return Listed;
  }
  // The top level is the smallest one present, not necessarily 1: levels 2, 3 and 2 list the two
  // headings of level 2.
  int Smallest = std::get<0>(Candidates.front());
  for (const ContentsRow& Row : Candidates) Smallest = std::min(Smallest, std::get<0>(Row));
  std::vector<ContentsRow> Top;
  for (const ContentsRow& Row : Candidates)
    if (std::get<0>(Row) == Smallest) Top.push_back(Row);
  return Top;
}

QString render_contents(const std::vector<ContentsRow>& Headings, const QString& EntryStyle) {
  if (Headings.empty()) return {};
  // EntryStyle comes second, so it overrides the row style wherever both set a property.
  const QString Style = QLatin1String(CONTENTS_ROW_STYLE) + detail::attr(EntryStyle);
  QString Out = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\">");
  for (const auto& [Level, Heading, SourceId] : Headings) {
    QString Name = detail::e(Heading);
    if (!SourceId.isEmpty()) Name = QStringLiteral("<a name=\"") + toc_anchor(SourceId) + QStringLiteral("\">") + Name + QStringLiteral("</a>");
    // Each level below the first is indented by 18 points: level 3 gets 36, levels 0 and 1 none.
    // The page cell holds just a zero-width character.
    Out += QStringLiteral("<tr><td style=\"padding:1pt 0pt;\"><p style=\"") + Style + QStringLiteral("margin-left:") +
           QString::number(std::max(0, Level - 1) * 18) + QStringLiteral("pt;\">") + Name +
           QStringLiteral("</p></td><td width=\"14%\" style=\"padding:1pt 0pt;\"><p align=\"right\" style=\"") + Style +
           QStringLiteral("\">") + QChar(ZERO_WIDTH) + QStringLiteral("</p></td></tr>");
  }
  return Out + QStringLiteral("</table>");
}

}  // namespace qz::import_document_builder

namespace qz::import_document_builder::detail {

// Reduces text to a key of the letters a to z and the digits. The ligatures are spelled out first,
// because the filter would drop them and "finance" set with one would end as "nance".
QString squash(const QString& Text) {
  QString Work = Text;
  Work.replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl")).replace(QChar(0xFB00), QStringLiteral("ff"));
  Work = Work.toLower();
  QString Key;
  for (const QChar C : Work)
    if ((C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9')) Key += C;
  return Key;
}

QStringList source_contents_entries(const SourceOutline& Outline, const ImportPlan& Plan) {
  // Matches a page number of one to four digits at the end of a line, with the leader or space
  // before it: "Budget ..... 12" leaves "Budget". At least one separator is required, so digits
  // joined to a word stay.
  static const QRegularExpression PageNumber = regex::make(QStringLiteral("(?:[") + regex::WS_CHARS +
                                                           QStringLiteral("|.\u00B7\u2026_-])+\\d{1,4}") + regex::WS +
                                                           QStringLiteral("*$"));
  static const QRegularExpression DigitsOnly = regex::make(QStringLiteral("^\\d+$"));
  QStringList Names;
  for (const OutlineNode* Node : contents_nodes(Outline, Plan))
    for (const BodyItem& Item : Node->Body)
      for (QString Line : text::split_lines(Item.Text.value_or(QString()))) {
        // Keeps the first cell of a line that was a table row: "Budget | 7" becomes "Budget".
        if (const qsizetype Bar = Line.indexOf(QStringLiteral(" | ")); Bar >= 0) Line = Line.left(Bar);
        Line = regex::replace(PageNumber, Line, QString());
        // Removes leaders that had no page number after them. A line left with digits alone is a
        // page number standing by itself, not an entry.
        Line = text::strip(Line, QStringLiteral(" |.\u00B7\u2026_-"));
        if (!Line.isEmpty() && !DigitsOnly.match(Line).hasMatch()) Names << Line;
      }
  return Names;
}

// Takes the space above the first block of the first contents section that has a body; 0 when
// there is none.
double contents_gap(const SourceOutline& Outline, const ImportPlan& Plan) {
  for (const OutlineNode* Node : contents_nodes(Outline, Plan))
    if (!Node->Body.empty()) return Node->Body.front().SpaceBeforePt;
  return 0.0;
}

// Uses the first styled block of the contents sections and cuts margins and paddings out of its
// style: "margin-left:12pt;font-size:11pt;" leaves "font-size:11pt;". If they stayed, they would
// override the row margins in render_contents, where this style comes later.
QString contents_entry_style(const SourceOutline& Outline, const ImportPlan& Plan) {
  static const QRegularExpression Spacing =
      regex::make(QStringLiteral("(?:margin|padding)[\\w-]*") + regex::WS + QStringLiteral("*:[^;]*;?"));
  for (const OutlineNode* Node : contents_nodes(Outline, Plan))
    for (const BodyItem& Item : Node->Body)
      if (!Item.Style.isEmpty()) return regex::replace(Spacing, Item.Style, QString());
  return {};
}

}  // namespace qz::import_document_builder::detail
