// Fits the saturation splines of hydrogen to its equation of state, and prints them as C++ source:
//
//   build/tools/make_saturation_splines > model/functions/hydrogen/saturation_splines.cpp

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iostream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/functions/bspline.h"
#include "model/functions/hydrogen/equation_of_state.h"
#include "model/functions/hydrogen/helmholtz_relations.h"
#include "model/functions/linear_solve.h"
#include "tools/saturation_line.h"

namespace tarnwick::hydrogen {
namespace {

constexpr int kSiteCount = 100;
constexpr int kDegree = 4;
constexpr double kTemperatureStep = 0.1919;

HelmholtzDerivatives critical_state() {
  return unclamped_helmholtz(kMbwrCoefficients, kCriticalDensity, kCriticalTemperature);
}

// The last site is the nominal critical point, which lies beyond that of the equation of state. The
// last span of each spline only bridges the gap.
std::vector<Site> saturation_line() {
  std::vector<Site> sites{
      equilibrium_at_temperature(kFirstSiteTemperature, kFirstLiquidDensity, kFirstVapourDensity)};
  for (int j = 1; j < kSiteCount - 1; ++j) {
    const double T = kFirstSiteTemperature + kTemperatureStep * j;
    sites.push_back(equilibrium_at_temperature(T, sites.back().liq.d, sites.back().vap.d));
  }
  sites.push_back({kCriticalPressure, critical_state(), critical_state()});
  return sites;
}

using Quantity = double (*)(const Site&);

double reduced_T(const Site& s) { return s.liq.T / kCriticalTemperature; }
double angle(const Site& s) { return 1 - std::acos(reduced_T(s)); }
double plain_p(const Site& s) { return s.p; }
double log_p(const Site& s) { return std::log(s.p); }
double liquid_d(const Site& s) { return s.liq.delta; }
double vapour_d(const Site& s) { return s.vap.delta; }
double liquid_d_excess_squared(const Site& s) { return square(s.liq.delta - 1); }
double log_vapour_d(const Site& s) { return std::log(s.vap.delta); }
double liquid_h(const Site& s) { return enthalpy(s.liq) / enthalpy(critical_state()); }
double vapour_h(const Site& s) { return enthalpy(s.vap) / enthalpy(critical_state()); }
double liquid_s(const Site& s) { return entropy(s.liq) / entropy(critical_state()); }
double vapour_d_by_sc(const Site& s) { return s.vap.d / entropy(critical_state()); }

struct Abscissa {
  const char* name;
  Quantity x;
};

constexpr Abscissa kOverT{"OfT", reduced_T};
constexpr Abscissa kOverAngle{"OfAngle", angle};
constexpr Abscissa kOverP{"OfP", plain_p};
constexpr Abscissa kOverLogP{"OfLogP", log_p};

struct Curve {
  const char* name;
  Quantity y;
  Abscissa abscissa;
};

// In the order of SaturationCurve.
constexpr std::array<Curve, kSaturationCurveCount> kCurves{{
    {"LiquidDensity", liquid_d_excess_squared, kOverT},
    {"VapourDensity", log_vapour_d, kOverT},
    {"LiquidEnthalpy", liquid_h, kOverAngle},
    {"VapourEnthalpy", vapour_h, kOverAngle},
    {"LiquidEntropy", liquid_s, kOverAngle},
    {"VapourDensity", vapour_d_by_sc, kOverAngle},
    {"Pressure", log_p, kOverT},
    {"Temperature", reduced_T, kOverLogP},
    {"LiquidDensity", liquid_d, kOverP},
    {"VapourDensity", vapour_d, kOverP},
    {"LiquidEnthalpy", liquid_h, kOverLogP},
    {"VapourEnthalpy", vapour_h, kOverLogP},
    {"LiquidEntropy", liquid_s, kOverLogP},
    {"VapourDensity", vapour_d_by_sc, kOverLogP},
}};

std::vector<double> sample(const std::vector<Site>& sites, Quantity quantity) {
  std::vector<double> values(sites.size());
  std::ranges::transform(sites, values.begin(), quantity);
  return values;
}

// De Boor's averaged knots, with which the interpolation problem is always regular.
std::vector<double> averaged_knots(const std::vector<double>& x) {
  std::vector<double> knots(kDegree + 1, x.front());
  for (auto first = x.begin() + 1; first + kDegree < x.end(); ++first) {
    knots.push_back(std::accumulate(first, first + kDegree, 0.0) / kDegree);
  }
  knots.insert(knots.end(), kDegree + 1, x.back());
  return knots;
}

// The control points of the spline through all (x, y).
std::vector<double> interpolate(const std::vector<double>& x, const std::vector<double>& y) {
  const std::vector<double> knots = averaged_knots(x);
  std::vector<double> collocation(kSiteCount * kSiteCount);
  for (int row = 0; row < kSiteCount; ++row) {
    const int span = bspline::find_span(kDegree, x[row], knots);
    std::array<double, kDegree + 1> basis{};
    bspline::basis_functions(span, x[row], kDegree, knots, basis);
    for (int j = 0; j <= kDegree; ++j) {
      collocation[(span - kDegree + j) * kSiteCount + row] = basis[j];
    }
  }
  std::vector<double> points = y;
  std::array<int, kSiteCount> pivots{};
  if (solve_in_place(collocation, points, pivots) != 0) {
    throw std::runtime_error("the collocation matrix is singular");
  }
  // A clamped spline ends in its outer control points, so these need no rounding error.
  points.front() = y.front();
  points.back() = y.back();
  return points;
}

std::string knots_name(const Abscissa& abscissa) { return std::string("kKnots") + abscissa.name; }

std::string points_name(const Curve& curve) {
  return std::string("kPoints") + curve.name + curve.abscissa.name;
}

// Each number has the fewest digits that read back as the same double.
void print_array(const std::string& name, const std::vector<double>& values) {
  constexpr std::size_t kPerLine = 4;
  std::cout << "constexpr double " << name << "[] = {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::array<char, 32> digits{};
    std::to_chars(digits.data(), &digits.back(), values[i]);
    std::cout << (i % kPerLine == 0 ? "\n  " : " ") << digits.data() << ',';
  }
  std::cout << "\n};\n\n";
}

void print_source(const std::vector<Site>& sites) {
  std::cout << "// The saturation splines of hydrogen. Generated by "
               "tools/make_saturation_splines.cpp; do not edit.\n\n"
               "#include \"model/functions/hydrogen/data.h\"\n\n"
               "// clang-format off\nnamespace tarnwick {\nnamespace {\n\n";
  for (const Abscissa& abscissa : {kOverT, kOverAngle, kOverP, kOverLogP}) {
    print_array(knots_name(abscissa), averaged_knots(sample(sites, abscissa.x)));
  }
  for (const Curve& curve : kCurves) {
    print_array(points_name(curve),
                interpolate(sample(sites, curve.abscissa.x), sample(sites, curve.y)));
  }
  std::cout << "}  // namespace\n\nconstexpr SaturationSplines kSaturationSplines{{\n";
  for (const Curve& curve : kCurves) {
    std::cout << "  {1, " << kSiteCount << ", " << kDegree << ", " << knots_name(curve.abscissa)
              << ", " << points_name(curve) << "},\n";
  }
  std::cout << "}};\n\n}  // namespace tarnwick\n// clang-format on\n";
}

}  // namespace
}  // namespace tarnwick::hydrogen

int main() try {
  tarnwick::hydrogen::print_source(tarnwick::hydrogen::saturation_line());
  return std::cout.flush() ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "make_saturation_splines: " << error.what() << '\n';
  return 1;
}
