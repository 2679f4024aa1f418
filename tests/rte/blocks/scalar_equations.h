// The 154 equations in 15 families of G. E. Alefeld, F. A. Potra and Y. Shi, "Algorithm 748:
// Enclosing zeros of continuous functions", ACM TOMS 21 (1995).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace tarnwick::test {

// f changes sign once between `lower` and `upper`.
struct ScalarEquation {
  std::string name;
  double lower;
  double upper;
  std::function<double(double)> f;
};

// Builds the list family by family. The roots are not stored, so a caller can judge a result only
// by the residual and the bracket.
inline std::vector<ScalarEquation> scalar_equations() {
  using std::exp, std::pow, std::sin, std::numbers::pi;
  std::vector<ScalarEquation> all;
  // Takes plain function pointers, so a formula cannot capture anything and gets its member number
  // as an argument. That number arrives as a double, which keeps 1 / n and n / 20 from being
  // integer divisions. Each equation copies the pointer and n and so outlives this call.
  const auto family = [&](int number, const std::vector<int>& members, double lower, double upper,
                          double (*f)(double x, double n)) {
    for (const int n : members) {
      all.push_back({"family " + std::to_string(number) + ", n = " + std::to_string(n), lower,
                     upper, [f, n](double x) { return f(x, n); }});
    }
  };
  // The last value is included when the step meets it: range(4, 12, 2) gives 4, 6, 8, 10 and 12.
  const auto range = [](int first, int last, int step) {
    std::vector<int> members;
    for (int n = first; n <= last; n += step) members.push_back(n);
    return members;
  };

  family(1, {1}, pi / 2, pi, [](double x, double) { return sin(x) - x / 2; });
  for (const int n : range(1, 10, 1)) {
    // The sum has a pole at each i * i. Member n is bracketed between two neighbouring poles, 1
    // and 4 for n = 1, and the margin of 1e-9 keeps the ends off them.
    family(2, {n}, n * n + 1e-9, (n + 1) * (n + 1) - 1e-9, [](double x, double) {
      double sum = 0;
      for (int i = 1; i <= 20; ++i) sum += pow(2 * i - 5, 2) / pow(x - i * i, 3);
      return -2 * sum;
    });
  }
  family(3, {1}, -9, 31, [](double x, double) { return -40 * x * exp(-x); });
  // The factor n - 1 would make this zero everywhere for n = 1, which therefore has its own
  // formula above.
  family(3, {2, 3}, -9, 31, [](double x, double n) { return -100 * (n - 1) * x * exp(-n * x); });
  family(4, range(4, 12, 2), 0, 5, [](double x, double n) { return pow(x, n) - 0.2; });
  const auto power_less_one = [](double x, double n) { return pow(x, n) - 1; };
  family(4, range(4, 12, 2), 0, 5, power_less_one);
  // The powers are even, so -1 is a root as well; the lower end of -0.95 just excludes it.
  family(4, range(8, 14, 2), -0.95, 4.05, power_less_one);
  family(5, {1}, 0, 1.5, [](double x, double) { return sin(x) - 0.5; });
  family(6, {1, 2, 3, 4, 5, 20, 40, 60, 80, 100}, 0, 1,
         [](double x, double n) { return 2 * x * exp(-n) - 2 * exp(-n * x) + 1; });
  family(7, {5, 10, 20}, 0, 1,
         [](double x, double n) { return (1 + pow(1 - n, 2)) * x - pow(1 - n * x, 2); });
  family(8, {2, 5, 10, 15, 20}, 0, 1, [](double x, double n) { return x * x - pow(1 - x, n); });
  family(9, {1, 2, 4, 5, 8, 15, 20}, 0, 1,
         [](double x, double n) { return (1 + pow(1 - n, 4)) * x - pow(1 - n * x, 4); });
  family(10, {1, 5, 10, 15, 20}, 0, 1,
         [](double x, double n) { return exp(-n * x) * (x - 1) + pow(x, n); });
  family(11, {2, 5, 15, 20}, 0.01, 1,
         [](double x, double n) { return (n * x - 1) / ((n - 1) * x); });
  for (const auto& members : {range(2, 6, 1), range(7, 33, 2)}) {
    family(12, members, 1, 100, [](double x, double n) { return pow(x, 1 / n) - pow(n, 1 / n); });
  }
  // Close to zero the exponential underflows, at x = 0.03 for example, so a whole interval of
  // points evaluates to exactly 0.
  family(13, {1}, -1, 4, [](double x, double) { return x == 0 ? 0 : x * exp(-1 / (x * x)); });
  family(14, range(1, 40, 1), -1e4, pi / 2,
         [](double x, double n) { return n / 20 * (x < 0 ? -1 : x / 1.5 + sin(x) - 1); });
  for (const auto& members : {range(20, 40, 1), range(100, 1000, 100)}) {
    // Constant at -0.859 below zero and at about 0.859 from x = 1 / (500 (n + 1)) on. For n = 20
    // that is 9.5e-5, just inside the upper end.
    family(15, members, -1e4, 1e-4,
           [](double x, double n) { return exp(std::clamp(500 * (n + 1) * x, 0.0, 1.0)) - 1.859; });
  }
  return all;
}

}  // namespace tarnwick::test
