#include "screens/ngo_profile/widgets_common.h"

namespace qz::widgets_common {

const ColorTable& PALETTE() {
  static const ColorTable Palette = [] {
    const std::pair<const char*, const char*> Keys[] = {
        {"bg", "window"},  {"panel", "surface"},   {"border", "border"}, {"accent", "accent"},
        {"accent_soft", "accent_soft"}, {"text", "text"}, {"muted", "text_muted"}, {"ok", "success"},
        {"warn", "warning"}, {"danger", "danger"}, {"chip", "surface_alt"},
    };
    std::vector<ColorTable::Entry> Entries;
    for (const auto& [Key, Token] : Keys) {
      Entries.emplace_back(QString::fromLatin1(Key), theme::COLORS().at(QString::fromLatin1(Token)));
    }
    return ColorTable(std::move(Entries));
  }();
  return Palette;
}

}  // namespace qz::widgets_common
