// Values and derivatives in one, two and three dimensions.
#include <cmath>
#include <random>

#include "tables/CorvaneTable1D.h"
#include "tests/harness/allocation_counter.h"
#include "tests/tables/table_test.h"

namespace tarnwick::test {
namespace {

using testing::HasSubstr;
using Table1D = TableTest;
using Table2D = TableTest;

const Values kWavy = {0, 1, 1, 3, 2.5, 2, 3, 2.5, 5, 7, 6, 8};
const Values kGrid1 = {0, 1, 3, 3.5, 5};
const Values kGrid2 = {-1, 0.5, 1, 3};

double bumpy(double x, double y) { return std::sin(x + 0.3 * x * y) + 0.2 * y * y; }

// The points are (1,0), (2,1) and (3,4). Continuing linearly to 5 adds two steps of slope 3 to 4,
// giving 10. A constant table takes the value at the left end of the interval, so 2 gives 1; the
// last node still belongs to the interval before it, so 3 also gives 1, and only beyond it does 4
// appear. Continued to 4, a constant table follows the last slope to 7.
TEST_F(Table1D, GivesWorkedValues) {
  // The period is 2, from 1 to 3. An input that falls on the seam keeps the end it came from: 5
  // maps to 3 and gives 4, while -1 maps to 1 and gives 0. The reduction must be exact even for
  // 1e300, an even number that maps to 2.
  const struct {
    int method, beyond;
    double u, y;
  } cases[] = {{kLinear, kHold, 2.5, 2.5},        {kLinear, kHold, 5, 4},
               {kLinear, kContinue, 5, 10},       {kLinear, kContinue, 0, -1},
               {kConstant, kHold, 2, 1},          {kConstant, kHold, 3, 1},
               {kConstant, kHold, 3.1, 4},        {kConstant, kContinue, 4, 7},
               {kLinear, kPeriodic, 0.5, 2.5},    {kLinear, kPeriodic, 5, 4},
               {kLinear, kPeriodic, -1, 0},       {kLinear, kPeriodic, 1001, 4},
               {kLinear, kPeriodic, -999.5, 2.5}, {kLinear, kPeriodic, 1e300, 1},
               {kAkima, kHold, 1.5, 0.25},        {kAkima, kContinue, 4, 8}};
  // The points lie on (u - 1)^2, so Akima gives 0.25 at 1.5. Past the end it follows the tangent
  // of slope 4, reaching 8 at u = 4, not the parabola's 9.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CorvaneTableInterp1(curve(c.method, c.beyond, {1, 0, 2, 1, 3, 4}), 2, c.u),
                     c.y)
        << c.method << ' ' << c.beyond << ' ' << c.u;
  }
}

TEST_F(Table1D, EachCubicMethodChoosesItsOwnTangent) {
  // Around u = 2 the slopes are 0, 1 | 3, 6 and the adjacent widths 1 | 2.
  const Values data = {0, 0, 1, 0, 2, 1, 4, 7, 5, 13};
  // Akima weights the slopes 1 and 3 by the changes on the opposite sides, 3 and 1: (3 * 1 + 1 *
  // 3) / 4. Makima adds half the sums of neighbouring slopes, making the weights 7.5 and 1.5.
  // Fritsch-Butland takes the harmonic mean 9 / (5 / 1 + 4 / 3). Steffen takes the parabola's
  // slope (1 * 2 + 3 * 1) / 3, which is below its limit of twice the smaller slope.
  const std::pair<int, double> tangents[] = {
      {kAkima, 6.0 / 4}, {kMakima, 12.0 / 9}, {kFritschButland, 27.0 / 19}, {kSteffen, 5.0 / 3}};
  for (const auto& [method, tangent] : tangents) {
    void* table = curve(method, kHold, data);
    EXPECT_NEAR(CorvaneTableInterp1Der(table, 2, 2, 1), tangent, 1e-14) << method;
    // Just left of the node another cubic is in use, so agreement here shows that the tangent is
    // shared.
    EXPECT_NEAR(CorvaneTableInterp1Der(table, 2, 2 - 1e-9, 1), tangent, 1e-7) << method;
    EXPECT_NEAR(CorvaneTableInterp1(table, 2, 5), 13, 1e-14) << method;
  }
}

TEST_F(Table1D, MonotoneMethodsDoNotOvershoot) {
  for (const int method : {kFritschButland, kSteffen}) {
    // The values never fall but contain a steep jump and a flat stretch, where a plain cubic could
    // overshoot. The small negative bound only absorbs rounding.
    void* table = curve(method, kHold, {0, 0, 1, 0.1, 1.2, 5, 4, 5.1, 5, 5.1, 6, 9});
    for (double u = 0; u < 6; u += 0.01) ASSERT_GE(CorvaneTableInterp1Der(table, 2, u, 1), -1e-12);
  }
}

TEST_F(Table1D, DerivativesAreThoseOfTheValue) {
  for (int method = kLinear; method <= kMakima; ++method) {
    for (const int beyond : {kHold, kContinue, kPeriodic}) {
      void* table = curve(method, beyond, kWavy);
      // None of these inputs falls on a node, even after periodic wrapping, since a central
      // difference across a kink would match neither side.
      for (const double u : {-0.7, 0.4, 2.7, 5.5, 7.3}) {
        // The input moves as u + 2 t + 1.5 t^2.
        const auto y = [&](double t) { return CorvaneTableInterp1(table, 2, u + 2 * t); };
        const auto dy = [&](double t) {
          return CorvaneTableInterp1Der(table, 2, u + 2 * t, 2 + 3 * t);
        };
        EXPECT_NEAR(dy(0), rate_of(y), 1e-7);
        EXPECT_NEAR(CorvaneTableInterp1DerDer(table, 2, u, 2, 3), rate_of(dy), 1e-6);
      }
    }
  }
}

TEST_F(Table1D, SurvivesDegenerateInput) {
  // A single row has no range to leave, so even kRefuse gives its value everywhere.
  EXPECT_EQ(CorvaneTableInterp1(curve(kAkima, kRefuse, {1, 7}), 2, 9), 7);
  // Both abscissas are 1, so the period is zero and must not be divided by; the last value is
  // returned.
  EXPECT_EQ(CorvaneTableInterp1(curve(kLinear, kPeriodic, {1, 7, 1, 8}), 2, 9), 8);
  EXPECT_TRUE(std::isnan(CorvaneTableInterp1(curve(kConstant, kPeriodic, kWavy), 2, kInfinity)));
  EXPECT_TRUE(std::isnan(CorvaneTableInterp1(curve(kSteffen, kHold, kWavy), 2, NAN)));
  // Two points are too few for a cubic, so the line of slope 2 is used and a message says so.
  EXPECT_EQ(CorvaneTableInterp1(curve(kAkima, kHold, {0, 0, 2, 4}), 2, 0.5), 1);
  EXPECT_TRUE(said("1D cubic interpolation.\nSwitching to linear interpolation!\n"));
}

TEST_F(Table1D, RefusesBadColumnsAndForbiddenSides) {
  void* table = curve(kLinear, kRefuse, kWavy);
  EXPECT_EQ(reports.fatal_error_of([&] { CorvaneTableInterp1(table, 2, -1); }),
            "Extrapolation error: The value u (=-1.000000) must be greater or equal\n"
            "  than the minimum abscissa value u_min (=0.000000) defined in the table.\n");
  // When the fatal report returns, evaluation goes on with the last value, as if the end were
  // held.
  EXPECT_EQ(CorvaneTableInterp1(table, 2, 9), 8);
  // Column 1 is the abscissa and column 3 is past the end; neither holds data.
  for (const int icol : {1, 3}) {
    EXPECT_EQ(CorvaneTableInterp1(table, icol, 1), 0);
    EXPECT_THAT(reports.errors.back(), HasSubstr("has no data column"));
  }
}

// Calling interpAkima directly continues the outermost cubics, so the parabola still holds at -1
// and 6. The flat interface follows the tangent instead.
TEST_F(Table1D, AkimaContinuedByCubicsReproducesAParabola) {
  const double data[] = {1, 1, 2, 4, 3, 9, 4, 16};
  corvane::CorvaneTable1D table(corvane::Interpolation::Linear, {},
                                {.data = data, .shape = {4, 2}});
  for (const double u : {-1.0, 0.5, 2.5, 6.0}) {
    EXPECT_NEAR(table.interpAkima(2, u).value, u * u, 1e-13);
  }
}

TEST_F(TableTest, LookupsInAnyOrderFindTheirIntervalAndAllocateNothing) {
  Values grid, columns;
  for (int i = 0; i < 40; ++i) {
    grid.push_back(i);
    columns.insert(columns.end(), {1.0 * i, 1.0 * i * i, -1.0 * i * i});
  }
  const Values cells = tabulate(grid, grid, [](double x, double y) { return 100 * x + y; });
  void* steps = surface(kConstant, kHold, cells, 41);
  void* chords = curve(kLinear, kHold, columns, 3);
  // The curve's first call stays outside the counted part, so only its later lookups must be free
  // of allocations.
  CorvaneTableInterp1(chords, 2, 0);

  std::mt19937 random(1);
  // In two dimensions a node belongs to the cell below it, so 3 gives cell 2, and the maximum
  // keeps 0 in the first cell.
  const auto cell_of = [](double u) { return std::max(std::ceil(u) - 1, 0.0); };
  const auto look_up = [&] {
    // Halves from 0 to 39 hit both nodes and midpoints, and random jumps make any remembered
    // interval useless as often as useful.
    const double u = static_cast<double>(random() % 79) / 2;
    const double v = static_cast<double>(random() % 79) / 2;
    ASSERT_EQ(CorvaneTableInterp2(steps, u, v), 100 * cell_of(u) + cell_of(v));
    // Halfway between two nodes the chord of u^2 lies (1 / 2)^2 = 0.25 above the parabola. The
    // third column is the negative of the second, so a result kept from the wrong column would
    // show.
    const double chord = u * u + (u == std::floor(u) ? 0 : 0.25);
    ASSERT_EQ(CorvaneTableInterp1(chords, 2, u), chord);
    ASSERT_EQ(CorvaneTableInterp1(chords, 3, u), -chord);
  };
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(allocations_in(look_up), 0U);
}

TEST_F(Table2D, GivesWorkedValues) {
  const Values plane = {0, 1, 2, 0, 0, 1, 1, 2, 3};  // 2 u1 + u2 - 1
  EXPECT_EQ(CorvaneTableInterp2(surface(kLinear, kContinue, plane, 3), 2, 1.5), 4.5);
  EXPECT_EQ(CorvaneTableInterp2(surface(kLinear, kHold, plane, 3), 2, 1.5), 2.5);
  // Both periods are 1: -0.25 wraps to 0.75 and 99.5 to 1.5, giving 1.5 + 1.5 - 1 = 2.
  EXPECT_EQ(CorvaneTableInterp2(surface(kLinear, kPeriodic, plane, 3), -0.25, 99.5), 2);
  // Continuing a constant surface stays with the value of the last cell, here 0, and does not
  // follow a slope as the one-dimensional table does.
  EXPECT_EQ(CorvaneTableInterp2(surface(kConstant, kContinue, plane, 3), 5, 5), 0);
  EXPECT_TRUE(
      std::isnan(CorvaneTableInterp2(surface(kConstant, kPeriodic, plane, 3), 0, kInfinity)));
  // There is one row, at u1 = 7, so u1 is ignored even with kRefuse. The two columns left are
  // joined by a line: halfway between 2 and 6 is 4.
  EXPECT_EQ(CorvaneTableInterp2(surface(kAkima, kRefuse, {0, 1, 3, 7, 2, 6}, 3), 99, 2), 4);
  EXPECT_EQ(CorvaneTableInterp2(surface(kLinear, kRefuse, {0, 1, 1, 5}, 2), 9, 9), 5);

  void* bounded = surface(kLinear, kRefuse, plane, 3);
  EXPECT_THAT(reports.fatal_error_of([&] { CorvaneTableInterp2DerDer(bounded, 0, 3, 0, 0, 0, 0); }),
              HasSubstr("maximum abscissa value u_max (=2.000000)"));
  // Once the report returns, u2 counts as held, so its rate adds nothing and only the slope 2
  // along u1 remains.
  EXPECT_EQ(CorvaneTableInterp2Der(bounded, 0.5, 3, 1, 1), 2);
}

// The loops also run outside the grid, so the surface must continue its polynomials there and not
// its tangent plane.
TEST_F(Table2D, AkimaReproducesBiquadraticsOnAnEvenGrid) {
  const auto z = [](double x, double y) { return x * x - 2 * y * y + 3 * x * y + x; };
  void* table = surface(kAkima, kContinue, tabulate({0, 1, 2, 3, 4}, {0, 2, 4}, z), 4);
  for (double x = -0.75; x < 5; x += 0.5) {
    for (double y = -1.5; y < 5; y += 0.7)
      EXPECT_NEAR(CorvaneTableInterp2(table, x, y), z(x, y), 1e-11);
  }
}

TEST_F(Table2D, AkimaHitsTheNodesSmoothlyAndFollowsTheCurveAlongGridLines) {
  void* table = surface(kAkima, kContinue, tabulate(kGrid1, kGrid2, bumpy), 5);
  Values points;
  for (const double x : kGrid1) {
    for (const double y : kGrid2) EXPECT_NEAR(CorvaneTableInterp2(table, x, y), bumpy(x, y), 1e-13);
    // Derivatives just before and after each u1 grid line must agree, inside the u2 range and, at
    // -2, outside it.
    for (const double y : {-2.0, 0.0, 2.0}) {
      EXPECT_NEAR(CorvaneTableInterp2Der(table, x - 1e-9, y, 1, 1),
                  CorvaneTableInterp2Der(table, x + 1e-9, y, 1, 1), 1e-6);
    }
    // u2 = 1 is a grid line, so along it the surface must equal a one-dimensional Akima curve
    // through the same nodes, beyond the ends too.
    points.insert(points.end(), {x, bumpy(x, 1)});
  }
  corvane::CorvaneTable1D line(corvane::Interpolation::Akima, {},
                               {.data = points.data(), .shape = {5, 2}});
  for (double x = -1.5; x < 6; x += 0.4) {
    EXPECT_NEAR(CorvaneTableInterp2(table, x, 1), line.interpAkima(2, x).value, 1e-12) << x;
  }
}

TEST_F(Table2D, DerivativesAreThoseOfTheValue) {
  for (const int method : {kLinear, kAkima, kConstant}) {
    for (const int beyond : {kHold, kContinue, kPeriodic}) {
      void* table = surface(method, beyond, tabulate(kGrid1, kGrid2, bumpy), 5);
      // The first point lies inside the grid, the next two leave it along one axis each, and the
      // last leaves it along both.
      for (const auto& [u, v] : {std::pair{0.4, 0.7}, {-0.6, 2.0}, {4.0, 3.3}, {5.4, -1.2}}) {
        const auto y = [&](double t) { return CorvaneTableInterp2(table, u + 2 * t, v - t); };
        const auto dy = [&](double t) {
          return CorvaneTableInterp2Der(table, u + 2 * t, v - t, 2 + 3 * t, -1 + 5 * t);
        };
        EXPECT_NEAR(dy(0), rate_of(y), 1e-7);
        EXPECT_NEAR(CorvaneTableInterp2DerDer(table, u, v, 2, -1, 3, 5), rate_of(dy), 1e-6);
      }
    }
  }
}

TEST_F(Table2D, AMethodThatTwoDimensionsLackFailsAtEvaluation) {
  void* table = surface(kSteffen, kHold, tabulate(kGrid1, kGrid2, bumpy), 5);
  // Creation accepts the code silently; only evaluation reports it.
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_EQ(reports.fatal_error_of([&] { CorvaneTableInterp2(table, 1, 1); }),
            "Bivariate monotone C1 interpolation is not implemented\n");
}

class Table3D : public TableTest {
 protected:
  template <class Function>
  void* stack(int method3, const Values& u3, const Function& f) {
    Values data;
    for (const double w : u3) {
      // The corner of each slice carries its u3 value.
      const Values slice = tabulate(
          kGrid1, kGrid2, [&](double x, double y) { return f(x, y, w); }, w);
      data.insert(data.end(), slice.begin(), slice.end());
    }
    // The sizes are slices, rows and columns, where rows and columns include the abscissas: 5 + 1
    // and 4 + 1.
    const int sizes[] = {static_cast<int>(u3.size()), 6, 5};
    return own(CorvaneTable3dCreate(kSteffen, method3, kHold, kHold, kHold, kHold, kHold, kContinue,
                                    kFromArray, "label", "t", nullptr, data.data(), sizes));
  }
};

TEST_F(Table3D, InterpolatesBetweenItsSlices) {
  const auto f = [](double x, double y, double w) { return x * y + 10 * std::exp2(w); };
  // Within a slice x * y is reproduced exactly. At u3 = 1.5 the slices add (20 + 40) / 2, giving
  // 34. Above the range the last slope of 20 continues, so u3 = 3 gives 2 + 60, while below it the
  // first slice is held.
  void* table = stack(kLinear, {0, 1, 2}, f);
  EXPECT_NEAR(CorvaneTableInterp3(table, 2, 2, 1.5), 34, 1e-12);
  EXPECT_NEAR(CorvaneTableInterp3(table, 2, 1, 3), 62, 1e-12);
  EXPECT_NEAR(CorvaneTableInterp3(table, 2, 2, -1), 14, 1e-12);
  EXPECT_EQ(CorvaneTable3GetY(table, 2, 4, 0), 13);
  // The slice index clamps as well: 9 becomes the third slice, 1 * 3 + 40.
  EXPECT_EQ(CorvaneTable3GetY(table, 2, 4, 9), 43);
  EXPECT_EQ(CorvaneTable3CheckScopeU3(table, 2.5), 1);
  // With a single slice u3 has no influence, leaving 2 * 1 + 2 * 1 = 4.
  EXPECT_NEAR(CorvaneTableInterp3Der(stack(kAkima, {0}, f), 2, 2, 7, 1, 1, 1), 4, 1e-12);

  EXPECT_EQ(CorvaneTableGetStatus(stack(kLinear, {0, 2, 1}, f)), 0);
  EXPECT_TRUE(said("NOT IN STRICT"));
}

TEST_F(Table3D, DerivativeIsThatOfTheValueForEveryMethod) {
  const auto f = [](double x, double y, double w) { return bumpy(x + w, y) + w * w * x; };
  for (int method = kLinear; method <= kMakima; ++method) {
    void* table = stack(method, {0, 0.5, 1.5, 2, 3}, f);
    // The inputs fall between slices and beyond both ends, away from the u3 nodes.
    for (const double w : {-1.0, 0.2, 1.1, 2.6, 3.5}) {
      const auto y = [&](double t) { return CorvaneTableInterp3(table, 1.7 + t, 2 * t, w - t); };
      EXPECT_NEAR(CorvaneTableInterp3Der(table, 1.7, 0, w, 1, 2, -1), rate_of(y), 1e-7) << method;
    }
  }
}

}  // namespace
}  // namespace tarnwick::test
