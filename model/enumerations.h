// The model's enumeration types. Their values count from 1.
#pragma once

#include <array>

#include "model/variable.h"

namespace tarnwick::model {

// Names the values of the model's enumerations and describes each enumeration as an integer type.
// A value is used directly as the index into its array of names, so entry 0 belongs to no value
// and must stay in place. The descriptors tie these arrays to the type names, and one list gathers
// the descriptors.
inline constexpr std::array FaultAction_0_e{"", "Error", "Terminate", "Warning", "Nothing"};
inline constexpr std::array AssertionLevel_1_e{"", "error", "warning"};
inline constexpr std::array InsulationSizing_2_e{"", "Direct", "Dormancy"};
inline constexpr std::array TableType_3_e{"", "FromArray", "FromFile", "AccessArray", "AccessFile"};
inline constexpr std::array Interpolation_4_e{"",
                                              "Linear",
                                              "Akima",
                                              "ConstantSegments",
                                              "MonotoneContinuousDerivative1",
                                              "MonotoneContinuousDerivative2",
                                              "ModifiedContinuousDerivative"};
// The order of the names is their numbering: an extrapolation of 2 is LastTwoPoints. A name
// inserted in the middle would renumber those after it.
inline constexpr std::array Extrapolation_5_e{"", "HoldLastPoint", "LastTwoPoints", "Periodic",
                                              "NoExtrapolation"};
inline constexpr std::array SizeAndShape_6_e{"", "MassAndRadius", "VolumeAndRadius",
                                             "MassAndLength", "VolumeAndLength"};

inline constexpr Type kFaultAction{RTE_INTEGER, "FaultAction", FaultAction_0_e};
inline constexpr Type kAssertionLevel{RTE_INTEGER, "AssertionLevel", AssertionLevel_1_e};
inline constexpr Type kInsulationSizing{RTE_INTEGER, "InsulationSizing", InsulationSizing_2_e};
inline constexpr Type kTableType{RTE_INTEGER, "TableType", TableType_3_e};
inline constexpr Type kInterpolation{RTE_INTEGER, "Interpolation", Interpolation_4_e};
inline constexpr Type kExtrapolation{RTE_INTEGER, "Extrapolation", Extrapolation_5_e};
inline constexpr Type kSizeAndShape{RTE_INTEGER, "SizeAndShape", SizeAndShape_6_e};

// The list holds copies of the descriptors, in the order of the numbers in the array names:
// kFaultAction is entry 0 and kSizeAndShape entry 6.
inline constexpr std::array kEnumerations{kFaultAction, kAssertionLevel, kInsulationSizing,
                                          kTableType,   kInterpolation,  kExtrapolation,
                                          kSizeAndShape};

}  // namespace tarnwick::model
