#pragma once

#include <QString>

// What the files of the Sections checklist share behind its header: the palette colours and
// type sizes its rows and its panel are styled with.
namespace qz::side_panels::detail {

QString color_of(const char* Key);
QString px(const char* Tier);
QString small_text(const QString& Color);

}  // namespace qz::side_panels::detail
