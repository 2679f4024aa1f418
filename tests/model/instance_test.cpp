// A new instance: its layout, its start values, and the variable table that describes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "model/variable_table.h"
#include "rte/instance/options.h"
#include "tests/model/tank_unit.h"

namespace tarnwick::test {
namespace {

using model::Kind;
using model::TankId;
using model::Variable;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

// Writes back what the variable holds.
fmi2Status set_again(const TankUnit& unit, const Variable& variable, TankId tank) {
  const fmi2ValueReference vr = variable.value_reference(tank);
  const fmi2Real real = variable.start.of[tank];
  // FMI 2.0 defines fmi2Integer and fmi2Boolean both as int, so one converted value serves both
  // setters.
  const fmi2Integer integer = to_int(real);
  switch (variable.type.base) {
    case RTE_REAL:
      return fmi2SetReal(unit.c(), &vr, 1, &real);
    case RTE_INTEGER:
      return fmi2SetInteger(unit.c(), &vr, 1, &integer);
    case RTE_BOOLEAN:
      return fmi2SetBoolean(unit.c(), &vr, 1, &integer);
    default:
      return fmi2SetString(unit.c(), &vr, 1, &variable.start.text);
  }
}

// Counts how often each storage index is named. The call to at() throws for an index outside the
// 674 numbers or 17 strings, and a count other than 1 reveals a gap or two variables sharing a
// place. Dependent variables must state 0 as their start, because their values are computed;
// constants and parameters must state one explicitly.
TEST(VariableTable, NamesEveryStoredVariableOnceAndWithTheTypeOfItsSegment) {
  std::vector<int> numbers(674), strings(17);
  std::set<std::string> names;
  model::for_each_variable([&](const Variable& variable, TankId tank) {
    SCOPED_TRACE(variable.full_name(tank));
    const int index = variable.index.of[tank];
    ++(variable.type.base == RTE_STRING ? strings : numbers).at(index);
    EXPECT_TRUE(names.insert(variable.full_name(tank)).second);
    EXPECT_EQ(model::segment_at(variable.type.base, index).type, variable.type.base);
    if (variable.kind(tank) == Kind::kDependent) {
      EXPECT_EQ(variable.start.of[tank], 0.0);
    } else if (variable.kind(tank) != Kind::kAlgebraic) {
      EXPECT_TRUE(variable.start.given);
    }
  });
  EXPECT_THAT(numbers, Each(1));
  EXPECT_THAT(strings, Each(1));
}

// Writing back the value already held keeps the outcome down to permission alone: no setter can
// refuse because the value is out of range or changed.
TEST(VariableTable, CallsConstantWhatTheSettersRefuse) {
  TankUnit unit;
  model::for_each_variable([&](const Variable& variable, TankId tank) {
    const Kind kind = variable.kind(tank);
    if (kind != Kind::kConstant && kind != Kind::kParameter) return;
    EXPECT_EQ(set_again(unit, variable, tank), kind == Kind::kConstant ? fmi2Error : fmi2OK)
        << variable.full_name(tank);
  });
}

// Plants NaN in the numbers marked as unread, either altogether or for that tank, before one of
// two otherwise equal units is initialized. NaN spreads through arithmetic and equals nothing, so
// a result computed from such a number fails the comparison. Strings cannot hold NaN and are
// skipped.
TEST(VariableTable, NoResultDependsOnWhatItCallsUnread) {
  TankUnit plain, changed;
  model::for_each_variable([&](const Variable& variable, TankId tank) {
    const bool is_unread = variable.attributes.is_unread || !variable.attributes.read_by[tank];
    if (is_unread && variable.type.base != RTE_STRING) changed[variable.full_name(tank)] = NAN;
  });
  ASSERT_EQ(plain.initialize(), fmi2OK) << plain.log;
  ASSERT_EQ(changed.initialize(), fmi2OK) << changed.log;
  // These are the 190 computed reals, from offs_real_w up to offs_t.
  for (int i = 484; i < 674; ++i) EXPECT_EQ(changed.rte()->z[i], plain.rte()->z[i]) << i;
}

TEST(NewInstance, HasThePublishedLayout) {
  TankUnit unit;
  const rte_t& rte = *unit.rte();
  EXPECT_EQ(rte.z.size(), 874u);
  EXPECT_THAT((std::array{rte.offs_real_pd, rte.offs_integer_pi, rte.offs_boolean_pi,
                          rte.offs_real_w, rte.offs_t, rte.offs_sw, rte.offs_pre_real_w}),
              ElementsAre(198, 364, 420, 484, 674, 676, 680));
  const rte_z_offsets_t& strings = rte.z_t.strings.offs;
  EXPECT_THAT((std::array{strings.pi, strings.ps, strings.pe, strings.pd, strings.w, strings.wp}),
              ElementsAre(0, 12, 12, 13, 17, 17));
  EXPECT_THAT(rte.relations, ElementsAre(2, 0, 2, 0));
  EXPECT_EQ(rte.ext_objs, std::vector<void*>(8));

  // The four places from offs_sw at 676 up to 680 match the four relations, so -1 and 4 lie just
  // outside the valid switch numbers 0 to 3.
  EXPECT_STREQ(model_retrieve_event_expression_from_switch(1), "tank_vr.L > 0");
  EXPECT_STREQ(model_retrieve_event_expression_from_switch(-1), "");
  EXPECT_STREQ(model_retrieve_event_expression_from_switch(4), "");

  EXPECT_EQ(fmi_runtime_options_map_length, 43);
  // A null pointer ends the list of names, one place after the last of the 43 options.
  EXPECT_EQ(fmi_runtime_options_map_names[43], nullptr);
  EXPECT_EQ(fmi_runtime_options_map_vrefs[0], 0x200001bcu);
  // Options are found by their place in z: 368 lies among the integers, which begin at 364, and
  // 457 among the booleans, which begin at 420.
  EXPECT_EQ(get_option_index("_log_level"), 368u);
  EXPECT_EQ(get_option_index("_cs_rel_tol"), 182u);
  EXPECT_EQ(get_option_index("_use_newton_for_brent"), 457u);
}

TEST(NewInstance, HoldsTheStartValuesAlsoAfterAReset) {
  TankUnit unit;
  const std::vector<double> fresh = unit.rte()->z;
  const std::pair<int, double> expected[] = {
      {0, 1},     {2, 163500},  {19, 13.149999999999977},
      {24, 3},    {109, 6000},  {111, 5.289999999999999},
      {156, 2.2}, {197, 0.86},  {188, std::nextafter(0x1p-26, 1.0)},
      {235, 0},   {368, 3},     {403, 1},
      {424, 0},   {455, 1},     {487, 1},
      {537, 0.1}, {670, 288.15}};
  for (const auto& [index, value] : expected) EXPECT_EQ(fresh[index], value) << index;
  // Of the 190 computed reals, 24 start at something other than 0, such as 1 at index 487 and
  // 288.15 at index 670.
  EXPECT_EQ(std::count(&fresh[484], &fresh[674], 0.0), 190 - 24);
  EXPECT_EQ(unit.rte()->z_t.strings.values[9], "UnnamedTable");
  EXPECT_EQ(unit.rte()->z_t.strings.values[12], "@unitDormancy");

  // A changed parameter and a full initialization alter both inputs and computed values, so that
  // the reset has something to undo. The comparison then covers the whole of z.
  unit["tank_vl.p_filling"] = 2e5;
  ASSERT_EQ(unit.initialize(), fmi2OK) << unit.log;
  ASSERT_EQ(fmi2Reset(unit.c()), fmi2OK);
  EXPECT_EQ(unit.rte()->z, fresh);
}

TEST(NewInstance, CannotBeOneForCoSimulation) {
  TankUnit unit(fmi2CoSimulation);
  EXPECT_EQ(unit.c(), nullptr);
  EXPECT_THAT(unit.log, HasSubstr("The model is not compiled as a Co-Simulation FMU."));
  // Without callbacks there is no logger to report to, and the refusal must still come back as a
  // null pointer.
  EXPECT_EQ(fmi2Instantiate("x", fmi2CoSimulation, "", "", nullptr, fmi2False, fmi2False), nullptr);
}

}  // namespace
}  // namespace tarnwick::test
