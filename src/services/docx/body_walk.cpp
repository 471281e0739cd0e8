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

}  // namespace qz::docx
