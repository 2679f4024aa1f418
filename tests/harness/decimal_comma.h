// Gives the process a locale with a decimal comma, as a host may. Link test_decimal_comma.
#pragma once

#include <clocale>
#include <cstdlib>
#include <stdexcept>

namespace tarnwick::test {

class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    setenv("LOCPATH", LOCALE_DIRECTORY, 1);
    const bool found = std::setlocale(LC_NUMERIC, "de_DE") != nullptr;
    unsetenv("LOCPATH");
    if (!found) throw std::runtime_error("no locale in " LOCALE_DIRECTORY);
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
};

}  // namespace tarnwick::test
