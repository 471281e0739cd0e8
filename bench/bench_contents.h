#pragma once

// The long-Contents shape two benches time: a cover, a Contents page of Headings template rows and
// the Headings sections it lists, each a heading and a paragraph of forty words.
#include "services/document/contents_table.h"
#include "support/proposal_shapes.h"

#include <QString>
#include <QStringList>

namespace qz::bench {

inline QString long_contents_html(int Headings) {
  QStringList Names;
  for (int H = 0; H < Headings; ++H) Names << QStringLiteral("%1. Section").arg(H + 1);
  QString Html = QStringLiteral(
      "<h1>Clean Water for Every School</h1><p>Asha Trust</p>"
      "<p style='page-break-after:always'>Submitted to the Example Foundation</p><h1>Contents</h1>");
  Html += template_document::contents_table_html(Names);
  for (int H = 0; H < Headings; ++H)
    Html += QStringLiteral("<h1>%1. Section</h1>").arg(H + 1) + shapes::paragraph_html(H, 40);
  return Html;
}

}  // namespace qz::bench
