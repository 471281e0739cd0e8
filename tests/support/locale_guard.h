#pragma once

#include <QLocale>

#include <clocale>
#include <string>

namespace qz::test {

// A German user's machine for the length of a scope: Qt's default locale and the C library's
// locale both write a decimal comma and group with dots. Restores both on exit.
class GermanLocale {
 public:
  GermanLocale() : PreviousC(std::setlocale(LC_ALL, nullptr)) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    HasC = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE.utf8") != nullptr ||
           std::setlocale(LC_ALL, "de_DE") != nullptr;
  }
  ~GermanLocale() {
    std::setlocale(LC_ALL, PreviousC.c_str());
    QLocale::setDefault(PreviousDefault);
  }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  // False when no German C locale could be loaded (only Qt's default locale is German then).
  bool has_c_locale() const { return HasC; }

 private:
  QLocale PreviousDefault;
  std::string PreviousC;
  bool HasC = false;
};

}  // namespace qz::test
