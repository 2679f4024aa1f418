// The numbers that a measuring tool is given on its command line.
#pragma once

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Every argument after the program's name, each of which must be the whole text of a number.
// `meaning` names them in the error that a text which is not a number throws, as in "not a pressure
// in Pa".
inline std::vector<double> number_arguments(int argc, char** argv, const std::string& meaning) {
  std::vector<double> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string_view text = argv[i];
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
      throw std::runtime_error("not " + meaning + ": " + std::string(text));
    }
    numbers.push_back(number);
  }
  return numbers;
}

}  // namespace tarnwick
