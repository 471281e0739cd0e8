/*
 * Reads a parsed WordprocessingML body without changing it: flattens block-level content controls
 * into one list, works out page breaks before a paragraph and gathers the text of content
 * controls. The functions keep no state; they share w(), whose "{namespace}tag" names go to the
 * element lookups.
 */
#include "services/docx/body_walk.h"

namespace qz::docx {
namespace {

// The part of a qualified tag after its last "}" (the whole tag when there is none).
QString local_part(const QString& Tag) {
  const qsizetype Close = Tag.lastIndexOf(u'}');
  return Close < 0 ? Tag : Tag.mid(Close + 1);
}

}  // namespace

QString w(QStringView Tag) { return u'{' + ns::W.toString() + u'}' + Tag; }

std::vector<BodyItem> docx_body_children(const Element& Body) {
  std::vector<BodyItem> Out;
  const QString Content = w(u"sdtContent");
  for (const Element& Child : Body.children()) {
    if (local_part(Child.tag()) != QLatin1String("sdt")) {
      Out.push_back({Child, false});
      continue;
    }
    const Element Inner = Child.first_child(Content);
    if (Inner.is_null()) continue;
    for (const Element& Grandchild : Inner.children()) Out.push_back({Grandchild, true});
  }
  return Out;
}

PageBreakFlags docx_page_break_flags(const Element& ParagraphElement) {
  PageBreakFlags Out;
  const Element Before = ParagraphElement.first_child(w(u"pPr")).first_child(w(u"pageBreakBefore"));
  if (!Before.is_null()) {
    // An element without w:val means the break is on, so the missing value is read as "true".
    const QString Value = Before.attribute(w(u"val")).value_or(QStringLiteral("true"));
    Out.IsExplicit = Value != QLatin1String("0") && Value != QLatin1String("false");
  }
  for (const Element& Br : ParagraphElement.descendants(w(u"br")))
    if (Br.attribute(w(u"type")) == QStringLiteral("page")) Out.IsExplicit = true;
  Out.IsRendered = !Out.IsExplicit && !ParagraphElement.descendants(w(u"lastRenderedPageBreak")).empty();
  return Out;
}

std::vector<ContentControl> docx_content_controls(const Element& Body) {
  std::vector<ContentControl> Out;
  // descendants() reaches nested controls too, so the text of an inner control appears in its own
  // entry and again in the outer one's.
  for (const Element& Sdt : Body.descendants(w(u"sdt"))) {
    ContentControl C;
    const Element Pr = Sdt.first_child(w(u"sdtPr"));
    if (!Pr.is_null()) {
      C.Tag = Pr.first_child(w(u"tag")).attribute(w(u"val")).value_or(QString());
      C.Alias = Pr.first_child(w(u"alias")).attribute(w(u"val")).value_or(QString());
      C.IsShowingPlaceholder = !Pr.first_child(w(u"showingPlcHdr")).is_null();
    }
    const Element Content = Sdt.first_child(w(u"sdtContent"));
    if (!Content.is_null()) {
      for (const Element& E : Content.xpath(QStringLiteral(".//w:p | .//w:t"))) {
        if (E.local_name() == QLatin1String("p")) {
          // The line feed waits for the next paragraph and for text before it, so empty paragraphs
          // add no blank lines: "a", "" and "b" give "a\nb".
          if (!C.Text.isEmpty() && !C.Text.endsWith(u'\n')) C.Text += u'\n';
        } else {
          C.Text += E.text();
        }
      }
    }
    Out.push_back(std::move(C));
  }
  return Out;
}

}  // namespace qz::docx
