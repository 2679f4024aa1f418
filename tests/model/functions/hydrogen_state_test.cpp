/*
 * Tests complete hydrogen states, computed either from pressure and enthalpy or from density and
 * temperature. The two routes are checked against reference values, against each other and against
 * numerical differences, in one phase and in two. Saturation data come from splines and are
 * refined by the equation of state, so several tests look at where one source hands over to the
 * other. The remaining tests fix the limits, the wording of messages, the argument order of the
 * inverse and the absence of heap use.
 */
#include <cmath>

#include "model/functions/hydrogen/properties.h"
#include "model/functions/hydrogen/saturation.h"
#include "tests/harness/allocation_counter.h"
#include "tests/model/functions/function_fixture.h"

namespace tarnwick::test {
namespace {

using State = HydrogenMbwrProperties;

class HydrogenState : public ModelFunction {
 protected:
  // With `phase` 0 the function decides between one and two phases; 1 or 2 forces the choice.
  State from_ph(double p, double h, double phase = 0) {
    State state;
    func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_phX_def6(
        rte, globals_of(rte).h2_reference_X, &state, p, h, phase);
    return state;
  }

  State from_dT(double d, double T, double phase = 0) {
    State state;
    func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_dTX_def50(
        rte, globals_of(rte).h2_reference_X, &state, d, T, phase);
    return state;
  }
};

TEST_F(HydrogenState, GasAtRoomTemperature) {
  const State gas = from_ph(100000, 3861774.6119896322);
  EXPECT_EQ(gas.phase, Phase::kOne);
  EXPECT_NEAR(gas.T, 293.1504, 5e-5);
  EXPECT_NEAR(gas.d, 0.0826595, 5e-8);
  EXPECT_NEAR(gas.Tdew, 20.2330, 5e-5);
  EXPECT_NEAR(gas.d_liq, 70.8472, 5e-5);
  EXPECT_NEAR(gas.d_vap, 1.32363, 5e-6);
  EXPECT_NEAR(gas.h_liq, 3242.22, 5e-3);
  EXPECT_NEAR(gas.h_vap, 448879.9, 5e-2);
  // The quality is not limited to 1: (3861774.6 - 3242.2) / (448879.9 - 3242.2) is about 8.658,
  // far into the gas.
  EXPECT_NEAR(gas.x, 8.6585, 5e-5);
  // In one phase this member has the fixed value 1, not a derivative.
  EXPECT_EQ(gas.dvdp, 1);
  EXPECT_EQ(gas.f.T, gas.T);
  // Near the ideal gas value p / T = 100000 / 293.15 = 341.1.
  EXPECT_NEAR(from_dT(gas.d, gas.T).dpT, 341.196, 5e-4);
}

TEST_F(HydrogenState, TwoPhaseReferenceStates) {
  const State low = from_ph(200000, 200000);
  EXPECT_EQ(low.phase, Phase::kTwo);
  EXPECT_NEAR(low.T, 22.8117, 5e-5);
  EXPECT_NEAR(low.x, 0.393317, 5e-7);
  EXPECT_NEAR(low.d, 6.00400, 5e-6);

  const State refined = from_ph(1250000, 300000);
  // The two temperatures differ by about 0.001 K, which the tolerance can tell apart: the state's
  // own temperature is not a copy of `Tdew`.
  EXPECT_NEAR(refined.T, 32.75893, 5e-6);
  EXPECT_NEAR(refined.Tdew, 32.75789, 5e-6);

  const State dense = from_dT(30, 25);
  EXPECT_EQ(dense.phase, Phase::kTwo);
  EXPECT_NEAR(dense.x, 0.0760282, 5e-8);
  EXPECT_NEAR(dense.p, 328177.2, 5e-2);
  EXPECT_NEAR(dense.h, 90253.52, 5e-3);
  // Just inside the two-phase region, where a small error in the liquid density would change the
  // phase.
  EXPECT_NEAR(from_dT(70, 20).x, 0.000282, 5e-7);
}

TEST_F(HydrogenState, PressureAndEnthalpyComeBackFromDensityAndTemperature) {
  run_quietly([&] {
    for (const double p : {2e4, 1e5, 4e5, 8e5, 2e6, 1e7}) {
      for (const double h : {-2e4, 1e5, 3e5, 6e5, 2e6, 6e6}) {
        if (h < 0 && p > 2e6) continue;  // Colder than the equation of state reaches.
        SCOPED_TRACE(testing::Message() << p << " Pa, " << h << " J/kg");
        // Density and temperature fix the state in two phases as well, where pressure and
        // temperature would not. That is why the way back starts from them.
        const State there = from_ph(p, h);
        const State back = from_dT(there.d, there.T);
        EXPECT_EQ(back.phase, there.phase);
        EXPECT_NEAR(back.h, h, 1e-2);
        for (const auto member : {&State::p, &State::s, &State::cp, &State::cv, &State::pd,
                                  &State::pt, &State::dxdp, &State::R}) {
          EXPECT_THAT(back.*member, Near(there.*member, 1e-6));
        }
      }
    }
  });
}

TEST_F(HydrogenState, TwoPhaseDerivativesMatchDifferences) {
  const State state = from_ph(300000, 300000);
  const State above = from_ph(300050, 300000);
  const State below = from_ph(299950, 300000);
  // A central difference over 300050 - 299950 = 100 Pa at constant enthalpy.
  const auto slope = [&](double State::*member) { return (above.*member - below.*member) / 100; };
  // `dpT` is the slope of the saturation curve, dp/dT, so it is the inverse of the temperature
  // slope.
  EXPECT_THAT(state.dpT, Near(1 / slope(&State::T), 1e-6));
  EXPECT_THAT(state.ddldp, Near(slope(&State::d_liq), 1e-6));
  EXPECT_THAT(state.ddvdp, Near(slope(&State::d_vap), 1e-6));
  EXPECT_THAT(state.dhpl, Near(slope(&State::h_liq), 1e-6));
  EXPECT_THAT(state.dhpv, Near(slope(&State::h_vap), 1e-6));
  EXPECT_THAT(state.dxdp, Near(slope(&State::x), 1e-6));
  EXPECT_THAT(state.dvdp, Near((1 / above.d - 1 / below.d) / 100, 1e-6));

  // In two phases, heating at constant density also evaporates liquid. Taking cv as T * ds/dT,
  // here with 25.001 - 24.999 = 0.002 K, includes that share.
  const double ds_dT = (from_dT(30, 25.001).s - from_dT(30, 24.999).s) / 0.002;
  EXPECT_THAT(from_dT(30, 25).cv, Near(25 * ds_dT, 1e-6));
}

TEST_F(HydrogenState, SplineSlopesAgreeWithTheEquationOfStateAndTakeOverAtHighPressure) {
  using namespace hydrogen;
  const SaturationSplines& splines = kSaturationSplines;
  const State state = from_ph(3e5, 300000);
  EXPECT_THAT(bubble_density_slope(splines, 3e5), Near(state.ddldp, 1e-6));
  EXPECT_THAT(dew_density_slope(splines, 3e5), Near(state.ddvdp, 1e-6));
  // The splines scale enthalpy by a slightly different critical value than the equation of state.
  // The ratio is off 1 by about 2.8e-5, more than the tolerance of 1e-6, so it has to be applied.
  const double scale_ratio = 1.32352556015856E8 / 132356239.08278;
  EXPECT_THAT(bubble_enthalpy_slope(splines, 3e5), Near(scale_ratio * state.dhpl, 1e-6));
  EXPECT_THAT(dew_enthalpy_slope(splines, 3e5), Near(scale_ratio * state.dhpv, 1e-6));

  // 1183500 is 0.9 times the critical pressure 1315000. Up to and including it the slopes are not
  // taken from the splines; 1 Pa higher they are, bit for bit.
  EXPECT_NE(from_ph(1183500, 300000).dhpv, dew_enthalpy_slope(splines, 1183500));
  for (const State& high : {from_ph(1183501, 300000), from_dT(30, 32.5)}) {
    EXPECT_EQ(high.dhpv, dew_enthalpy_slope(splines, high.p));
    EXPECT_EQ(high.dhpl, bubble_enthalpy_slope(splines, high.p));
    EXPECT_THAT(high.ddvdp, Near(dew_density_slope(splines, high.p), 1e-2));
  }
}

TEST_F(HydrogenState, NearAndAboveTheCriticalPoint) {
  run_quietly([&] {
    // Still below the critical pressure, yet the saturated enthalpies have crossed: the liquid's
    // 310385 lies above the vapour's 309597. An enthalpy of 300000 is below both, so the state has
    // one phase.
    const State crossed = from_ph(1312000, 300000);
    EXPECT_EQ(crossed.phase, Phase::kOne);
    EXPECT_NEAR(crossed.d_vap, 30.2364, 5e-5);
    EXPECT_NEAR(crossed.h_liq, 310385, 0.5);
    EXPECT_NEAR(crossed.h_vap, 309597, 0.5);
    EXPECT_NEAR(crossed.d, 31.528188, 5e-7);
    EXPECT_NEAR(crossed.T, 33.083808, 5e-7);

    // At the critical pressure both saturated densities become the critical one, and slope and
    // quality become 1.
    const State critical = from_ph(1315000, 300000);
    EXPECT_THAT((std::array{critical.d_liq, critical.d_vap, critical.dpT, critical.x}),
                ElementsAre(30.1181436, 30.1181436, 1, 1));
    // With two phases forced, quality 1 puts the state on the isobar at the vapour's enthalpy.
    const State forced = from_ph(1315000, 300000, 2);
    EXPECT_EQ(forced.phase, Phase::kTwo);
    // At this pressure a forced second phase must not change the entropy.
    EXPECT_EQ(forced.s, critical.s);
    EXPECT_NEAR(from_dT(forced.d, forced.T, 1).h, critical.h_vap, 1e-3);
  });
}

TEST_F(HydrogenState, AForcedPhaseOverridesTheQuality) {
  // A liquid above its bubble temperature. The way back must force one phase too, since by density
  // and temperature alone the state lies in the two-phase region.
  const State superheated = from_ph(200000, 32000, 1);
  EXPECT_EQ(superheated.phase, Phase::kOne);
  EXPECT_GT(superheated.T, superheated.Tbubble);
  EXPECT_THAT(from_dT(superheated.d, superheated.T, 1).p, Near(200000, 1e-9));

  // Denser than saturated liquid at 25 K, so the quality turns negative instead of being cut off
  // at 0. The pressure is the saturation pressure of 25 K, the same as for 30 kg/m3 in the
  // reference states.
  const State compressed = from_dT(70, 25, 2);
  EXPECT_LT(compressed.x, 0);
  EXPECT_NEAR(compressed.p, 328177.2, 5e-2);
}

TEST_F(HydrogenState, InputsOutOfRangeAreErrors) {
  const struct {
    double p, h;
    const char* message;
  } cases[] = {{7902.53, 7e6, "props_phX called at p = 7902.53, but PMIN = 7902.54"},
               {NAN, 0, "props_phX called at p = nan, but PMIN = 7902.54"},
               {2e8, 0, "props_phX called at p = 2e+08, but PMAX = 1e+08"},
               {1e5, -1e5, "props_phX called at h = -100000, but HMIN = -90467.3"},
               {1e5, 7e6, "props_phX called at h = 7e+06, but HMAX = 6.85053e+06"}};
  for (const auto& c : cases) {
    EXPECT_THAT(error_of([&] { from_ph(c.p, c.h); }), HasSubstr(c.message));
  }
  // The limits themselves are allowed.
  run_quietly([&] {
    from_ph(7902.54, 2e6);
    from_ph(1e8, 2e6);
  });
  // Without a try point the error can not jump, so the result carries a flag.
  EXPECT_TRUE(hydrogen::props_phX(kHydrogen, 0, 0).failed) << "outside a try point";
}

TEST_F(HydrogenState, AnInverseThatDoesNotConvergeOnlyWarns) {
  // The enthalpy is above HMIN, so the range check passes and the failure comes from the
  // iteration. The call still returns, with the state marked as failed, and the warning lists the
  // arguments of the inverse.
  EXPECT_THAT(log_of([&] { EXPECT_TRUE(from_ph(100000, -60000).failed); }),
              AllOf(HasSubstr("AssertionWarning"),
                    HasSubstr("p=100000,h=-60000,hl=3242.22,hv=448880,Tdew=20.233,Tbubble=20.233,"
                              "dl=70.8472,dv=1.32363,delp=1.0e-4,delh=1.0e-4))"),
                    HasSubstr("aux.phase=1, fluConst.crtPres=1.315e+06,"),
                    HasSubstr("extnFluConst.critDens=30.1181")));
}

TEST_F(HydrogenState, ASaturatedStateThatCannotBeFoundIsAnError) {
  // The enthalpy in the message is 310772, not the 2e6 passed in: with two phases forced, the
  // solver looks for a saturated state. Failing there stops the call, unlike the warning above.
  EXPECT_THAT(error_of([&] { from_ph(6e7, 2e6, 2); }),
              AllOf(HasSubstr("AssertionError"), HasSubstr("Inverses.dtofph(p=6e+07,h=310772,X,")));
}

TEST_F(HydrogenState, InverseTakesAndGivesItsArgumentsInOrder) {
  // The flag starts at -1, so the 0 expected below shows that it was written.
  double d = 0, T = 0, flag = -1;
  func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_Inverses_dtofph_def19(
      rte, nullptr, &d, &T, &flag, 100000, 3861774.6119896322, 3242.22, 448879.9, 20.233, 20.233,
      70.8472, 1.32363, 1e-4, 1e-4);
  EXPECT_THAT((std::array{d, T, flag}),
              ElementsAre(Near(0.0826595, 1e-6), Near(293.1504, 1e-6), 0));
}

TEST_F(HydrogenState, TakesNothingFromTheHeap) {
  // Covers two phases and one phase from pressure and enthalpy, and two phases from density and
  // temperature.
  const auto evaluate = [&] {
    from_ph(200000, 200000);
    from_ph(100000, 3e6);
    from_dT(30, 25);
  };
  run_quietly([&] { EXPECT_EQ(allocations_in(evaluate), 0u); });
}

}  // namespace
}  // namespace tarnwick::test
