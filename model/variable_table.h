// Every variable of the model. The accessors, the start values, the blocks' attributes, the map of
// runtime options and the model description are all read from this table.
#pragma once

#include <string_view>

#include "model/enumerations.h"
#include "model/variable.h"

namespace tarnwick::model {

// Default construction leaves given false, text empty and the four numbers at 0, so a row without
// a start value differs from one whose start is really 0. layer2.material.c starts at 0 with given
// true, while D_outer has given false, though both hold the same numbers; code that reads start
// values has to test given and not compare with 0. The flag covers the whole row: L starts at {0,
// 0.1, 0, 0.1}, and its zeros for tank_vl and tank_ml count as given too. The declaration needs no
// braces because the members of Start have initializers; an added int without one would stop it
// from compiling.
inline constexpr Start kComputed;
// Members that the initializer does not name keep their defaults: read_by stays kEveryTank, and
// min and nominal stay empty, which means no bound and not a bound of 0. A row takes one
// Attributes value, so a result that also needs a bound has to spell out both, as r_inner does
// with {.is_result = true, .min = 0}. The designators must follow the order in which Attributes
// declares its members, or the row does not compile; T_surf therefore names is_result, then min,
// then nominal. A bound does not make a result: massHydRemaining has a min of 0 and is_result
// false.
inline constexpr Attributes kResult{.is_result = true};
// read_by keeps its default of kEveryTank here, so is_unread and not read_by tells that no tank
// reads the row. Compare V, which leaves is_unread false and narrows read_by to tank_vl and
// tank_vr. An unread row still has its type, indices and start value, and for_each_variable visits
// it like the others, so a visitor that wants to pass over it must test the flag itself. Indices
// are written out and not counted from the rows: taking out reserved1 would move no other
// variable, but value references 3, 47, 91 and 135 of the reals would lose their row.
inline constexpr Attributes kUnread{.is_unread = true};

// Name, type, index in tank_vl, tank_vr, tank_ml and tank_mr, start value, unit, description. A row
// with a single index belongs to no tank. The index decides the variable's kind (see layout.h) and
// is part of its value reference, on which importers rely.
// clang-format off
inline constexpr Variable kVariables[] = {
  // Size and shape.
  {"sizeAndShape", kSizeAndShape, {400, 401, 402, 403}, {4, 2, 3, 1}, "",
   "The two parameters that size this tank", kUnread},
  {"V", kReal, {22, 66, 110, 154}, 100, "m3", "Inner volume; sizes tank_vl and tank_vr only",
   {.read_by = kVolumeGiven}},
  {"massHyd", kReal, {21, 65, 109, 153}, {5969, 5969, 6000, 6000}, "kg",
   "Available hydrogen mass; sizes tank_ml and tank_mr only", {.read_by = kMassGiven}},
  {"length", kReal, {23, 67, 111, 155}, 5.289999999999999, "m",
   "Length of the cylinder between the hemispheres; sizes tank_vl and tank_ml only",
   {.read_by = kLengthGiven}},
  {"radius", kReal, {24, 68, 112, 156}, {3, 2.2, 3, 2.2}, "m",
   "Outer radius; sizes tank_vr and tank_mr only", {.read_by = kRadiusGiven}},

  // Operation.
  {"p_filling", kReal, {2, 46, 90, 134}, 163500, "Pa",
   "Filling pressure. Against the exact saturation of the equation of state, "
   "the saturated states and the results of the default design err by up to a relative 2e-8 "
   "below 0.87 MPa, 1e-6 below 1 MPa, 4e-5 below 1.1 MPa, 5e-4 below 1.2 MPa, 0.1 below 1.27 MPa, "
   "0.52 below 1.28 MPa and 16 below 1.2837 MPa, and 17 at 1.28377 MPa; designs nearly full of "
   "vapour err more"},
  {"p_max", kReal, {17, 61, 105, 149}, 404000, "Pa",
   "Maximum pressure; it sizes the pressure wall and ends the dormancy"},
  {"V_i", kReal, {20, 64, 108, 152}, 0.05, "1", "Vapour volume fraction at filling"},
  {"T", kReal, {19, 63, 107, 151}, 13.149999999999977, "K",
   "Hydrogen temperature that the heat leak is computed with"},
  {"t_hold", kReal, {6, 50, 94, 138}, 28800, "s", "Time for which the filled tank is held"},
  {"excludeResidual", kBoolean, {420, 426, 432, 438}, true, "",
   "Do not count the vapour left in the emptied tank as available"},
  {"accessoriesPerVolume", kReal, {7, 51, 95, 139}, 3, "kg/m3",
   "Mass of accessories per inner volume"},

  // Surroundings.
  {"T_ambient", kReal, {177, 178, 179, 180}, 288.15, "K", "Ambient temperature"},
  {"p_amb", kReal, {18, 62, 106, 150}, 101325, "Pa", "Ambient pressure; no result depends on it"},
  {"Pr", kReal, {26, 70, 114, 158}, 0.71, "1", "Prandtl number of the air"},
  {"emissivity", kReal, {25, 69, 113, 157}, 0.012, "1", "Emissivity of the outer surface"},

  // The wall: layer1 bears the pressure, layer2 insulates and layer3 covers the insulation.
  {"sf", kReal, {16, 60, 104, 148}, 2.2, "1", "Safety factor of the pressure wall"},
  {"thickness_ins", kReal, {4, 48, 92, 136}, 0.31, "m", "Thickness of the insulation"},
  {"thickness_ext", kReal, {1, 45, 89, 133}, 0.0008, "m", "Thickness of the outer layer"},
  {"neglectThickness", kBoolean, {424, 430, 436, 442}, false, "",
   "Do not add a layer's thickness to the radius of the next"},
  {"thinWallVolume", kBoolean, {425, 431, 437, 443}, false, "",
   "Take a layer's volume as its area times its thickness"},

  {"layer1.material.c", kReal, {27, 71, 115, 159}, 896, "J/(kg.K)", "Specific heat", kUnread},
  {"layer1.material.rho", kReal, {28, 72, 116, 160}, 2800, "kg/m3", "Density"},
  {"layer1.material.lambda", kReal, {29, 73, 117, 161}, 236, "W/(m.K)", "Thermal conductivity"},
  {"layer1.material.sigma_yield", kReal, {30, 74, 118, 162}, 410e6, "Pa", "Yield strength"},
  {"layer1.material.poisson", kReal, {31, 75, 119, 163}, 0.334, "1", "Poisson's ratio", kUnread},
  {"layer1.material.E", kReal, {32, 76, 120, 164}, 69e9, "Pa", "Young's modulus", kUnread},

  {"layer2.material.c", kReal, {33, 77, 121, 165}, 0, "J/(kg.K)", "Specific heat", kUnread},
  {"layer2.material.rho", kReal, {34, 78, 122, 166}, 40, "kg/m3", "Density"},
  {"layer2.material.lambda", kReal, {35, 79, 123, 167}, 0.015, "W/(m.K)", "Thermal conductivity"},
  {"layer2.material.sigma_yield", kReal, {36, 80, 124, 168}, 0, "Pa", "Yield strength", kUnread},
  {"layer2.material.poisson", kReal, {37, 81, 125, 169}, 0, "1", "Poisson's ratio", kUnread},
  {"layer2.material.E", kReal, {38, 82, 126, 170}, 0, "Pa", "Young's modulus", kUnread},

  {"layer3.material.c", kReal, {39, 83, 127, 171}, 896, "J/(kg.K)", "Specific heat", kUnread},
  {"layer3.material.rho", kReal, {40, 84, 128, 172}, 2800, "kg/m3", "Density"},
  {"layer3.material.lambda", kReal, {41, 85, 129, 173}, 236, "W/(m.K)", "Thermal conductivity"},
  {"layer3.material.sigma_yield", kReal, {42, 86, 130, 174}, 410e6, "Pa",
   "Yield strength", kUnread},
  {"layer3.material.poisson", kReal, {43, 87, 131, 175}, 0.334, "1", "Poisson's ratio", kUnread},
  {"layer3.material.E", kReal, {44, 88, 132, 176}, 69e9, "Pa", "Young's modulus", kUnread},

  // The dormancy workbook and the table made from it.
  {"useRange40to75", kBoolean, {421, 427, 433, 439}, true, "",
   "Use the dormancy workbook for densities of 40 to 75 kg/m3, not that for 5 to 70 kg/m3"},
  {"access.verbose", kBoolean, {423, 429, 435, 441}, true, "",
   "Log the messages of the workbook reader"},
  {"tableScaleRow", kReal, {13, 57, 101, 145}, 1, "1", "Factor on the workbook's densities"},
  {"tableScaleColumn", kReal, {14, 58, 102, 146}, 1, "1", "Factor on the workbook's pressures"},
  {"tableScaleData", kReal, {15, 59, 103, 147}, 1, "1", "Factor on the workbook's unit dormancies"},
  {"tud_hr.smoothness", kInterpolation, {377, 382, 387, 392}, 1, "",
   "Interpolation of the dormancy table"},
  {"tud_hr.extrapLower1", kExtrapolation, {378, 383, 388, 393}, 2, "",
   "Extrapolation below the table's pressures"},
  {"tud_hr.extrapUpper1", kExtrapolation, {379, 384, 389, 394}, 2, "",
   "Extrapolation above the table's pressures"},
  {"tud_hr.extrapLower2", kExtrapolation, {380, 385, 390, 395}, 2, "",
   "Extrapolation below the table's densities"},
  {"tud_hr.extrapUpper2", kExtrapolation, {381, 386, 391, 396}, 2, "",
   "Extrapolation above the table's densities"},
  {"tud_hr.tableDescriptor", kString, {0, 3, 6, 9}, "UnnamedTable", "",
   "What messages call the dormancy table"},
  {"tud_hr.tableName", kString, {1, 4, 7, 10}, "NoName", "",
   "Name of a table in a table file; the data come from the workbook instead"},
  {"tud_hr.fileName", kString, {2, 5, 8, 11}, "NoName", "",
   "Name of a table file; the data come from the workbook instead"},

  {"t_dormancy_target", kReal, {5, 49, 93, 137}, 86400, "s",
   "Dormancy time to size the insulation for", kUnread},
  {"reserved1", kReal, {3, 47, 91, 135}, 45, "", "Reserved", kUnread},
  {"reserved2", kReal, {8, 52, 96, 140}, 2e-07, "", "Reserved", kUnread},
  {"reserved3", kReal, {9, 53, 97, 141}, 0, "", "Reserved", kUnread},
  {"reserved4", kReal, {10, 54, 98, 142}, 0, "", "Reserved", kUnread},
  {"reserved5", kReal, {11, 55, 99, 143}, 0, "", "Reserved", kUnread},
  {"reserved6", kReal, {12, 56, 100, 144}, 0, "", "Reserved", kUnread},
  {"reservedFlag", kBoolean, {422, 428, 434, 440}, true, "", "Reserved", kUnread},

  // Geometry. An unknown's start value is the solver's first guess.
  {"V_inner", kReal, {234, 236, 583, 634}, kComputed, "m3", "Inner volume", kResult},
  {"r_inner", kReal, {489, 536, 584, 635}, 1, "m", "Inner radius", {.is_result = true, .min = 0}},
  {"L", kReal, {235, 537, 239, 636}, {0, 0.1, 0, 0.1}, "m",
   "Length of the cylinder between the hemispheres", {.is_result = true, .min = 0}},
  {"r_outer", kReal, {487, 237, 581, 241}, {1, 0, 1, 0}, "m", "Outer radius", kResult},
  {"D_outer", kReal, {488, 287, 582, 289}, kComputed, "m", "Outer diameter"},
  {"L_outer", kReal, {490, 538, 585, 637}, kComputed, "m", "Overall length", kResult},
  {"r_mean", kReal, {491, 539, 586, 638}, kComputed, "m", "Mean radius of the whole wall"},
  {"A", kReal, {492, 540, 587, 639}, kComputed, "m2", "Surface of the wall at its mean radius"},

  // Masses.
  {"massHydTotal", kReal, {326, 329, 576, 629}, kComputed, "kg", "Hydrogen in the filled tank",
   kResult},
  {"massHydAvail", kReal, {337, 343, 238, 240}, kComputed, "kg", "Available hydrogen"},
  {"massHydResidual", kReal, {283, 285, kAbsent, kAbsent}, kComputed, "kg",
   "Vapour left in the emptied tank"},
  {"massHydRemaining", kReal, {kAbsent, kAbsent, 577, 630}, kComputed, "kg",
   "Vapour left in the emptied tank", {.min = 0}},
  {"massTankDry", kReal, {493, 541, 588, 640}, kComputed, "kg", "Mass of the three wall layers",
   kResult},
  {"massAccessories", kReal, {282, 284, 575, 628}, kComputed, "kg", "Mass of the accessories",
   kResult},
  {"massHydBoilOff", kReal, {495, 543, 590, 642}, kComputed, "kg",
   "Hydrogen that boils off while the tank is held", kResult},
  {"gravimetricRatio", kReal, {484, 533, 578, 631}, kComputed, "1",
   "Available hydrogen over the sum of it, the boil-off, the wall and the accessories", kResult},

  // Heat leak and boil-off.
  {"T_amb", kReal, {242, 243, 244, 245}, kComputed, "K", "Temperature of the air"},
  {"K_g", kReal, {290, 294, 298, 302}, kComputed, "W/(m.K)", "Thermal conductivity of the air"},
  {"beta", kReal, {291, 295, 299, 303}, kComputed, "1/K", "Expansion coefficient of the air"},
  {"alpha", kReal, {292, 296, 300, 304}, kComputed, "m2/s", "Thermal diffusivity of the air"},
  {"nu", kReal, {293, 297, 301, 305}, kComputed, "m2/s", "Kinematic viscosity of the air"},
  {"R_ad", kReal, {499, 547, 594, 646}, kComputed, "1", "Rayleigh number at the outer diameter"},
  {"Nu_UD", kReal, {498, 546, 593, 645}, kComputed, "1", "Nusselt number at the outer diameter"},
  {"h", kReal, {496, 544, 591, 643}, kComputed, "W/(m2.K)",
   "Heat transfer coefficient of the natural convection"},
  {"T_surf", kReal, {497, 545, 592, 644}, 288.15, "K", "Temperature of the outer surface",
   {.is_result = true, .min = 0, .nominal = 300}},
  {"Q_flow", kReal, {532, 574, 627, 673}, kComputed, "W", "Heat leak into the tank", kResult},
  {"m_flow_boilOff", kReal, {494, 542, 589, 641}, kComputed, "kg/s", "Boil-off rate", kResult},
  {"t_dormancy", kReal, {485, 534, 579, 632}, kComputed, "s",
   "Time until the closed tank reaches its maximum pressure", kResult},
  {"t_boilOff", kReal, {486, 535, 580, 633}, kComputed, "s",
   "Time for which the tank is held beyond its dormancy", kResult},

  // The pressure wall.
  {"layer1.sf", kReal, {204, 212, 220, 228}, kComputed, "1", "Safety factor"},
  {"layer1.thickness", kReal, {505, 553, 600, 652}, kComputed, "m",
   "Thickness of the pressure wall", kResult},
  {"layer1.T_inner", kReal, {251, 257, 263, 269}, kComputed, "K", "Temperature of the inner face"},
  {"layer1.r_outer", kReal, {506, 554, 601, 653}, kComputed, "m", "Outer radius"},
  {"layer1.r_mean", kReal, {503, 551, 598, 650}, kComputed, "m", "Mean radius"},
  {"layer1.A", kReal, {504, 552, 599, 651}, kComputed, "m2", "Surface at the mean radius"},
  {"layer1.V_inner", kReal, {500, 548, 595, 647}, kComputed, "m3", "Volume inside the layer"},
  {"layer1.V_outer", kReal, {501, 549, 596, 648}, kComputed, "m3", "Volume with the layer"},
  {"layer1.V", kReal, {502, 550, 597, 649}, kComputed, "m3",
   "Volume of the pressure wall", kResult},
  {"layer1.m", kReal, {508, 556, 603, 655}, kComputed, "kg", "Mass of the pressure wall", kResult},
  {"layer1.R", kReal, {507, 555, 602, 654}, kComputed, "K/W", "Thermal resistance"},
  {"layer1.neglectThickness", kBoolean, {460, 466, 472, 478}, kComputed, "", "As in the tank"},
  {"layer1.thinWallVolume", kBoolean, {461, 467, 473, 479}, kComputed, "", "As in the tank"},

  // The insulation.
  {"thickness_int", kReal, {230, 231, 232, 233}, kComputed, "m", "Thickness of the insulation"},
  {"layer2.p_max", kReal, {249, 255, 261, 267}, kComputed, "Pa", "Design pressure of the wall"},
  {"layer2.T_inner", kReal, {516, 562, 611, 661}, 288.15, "K", "Temperature of the inner face"},
  {"layer2.r_inner", kReal, {515, 312, 610, 315}, kComputed, "m", "Inner radius"},
  {"layer2.r_outer", kReal, {517, 320, 612, 322}, kComputed, "m", "Outer radius"},
  {"layer2.r_mean", kReal, {512, 321, 607, 323}, kComputed, "m", "Mean radius"},
  {"layer2.A", kReal, {513, 560, 608, 659}, kComputed, "m2", "Surface at the mean radius"},
  {"layer2.V_inner", kReal, {509, 557, 604, 656}, kComputed, "m3", "Volume inside the layer"},
  {"layer2.V_outer", kReal, {510, 558, 605, 657}, kComputed, "m3", "Volume with the layer"},
  {"layer2.V", kReal, {511, 559, 606, 658}, kComputed, "m3", "Volume of the insulation", kResult},
  {"layer2.m", kReal, {519, 564, 614, 663}, kComputed, "kg", "Mass of the insulation", kResult},
  {"layer2.R", kReal, {518, 563, 613, 662}, kComputed, "K/W", "Thermal resistance"},
  {"layer2.neglectThickness", kBoolean, {462, 468, 474, 480}, kComputed, "", "As in the tank"},
  {"layer2.thinWallVolume", kBoolean, {463, 469, 475, 481}, kComputed, "", "As in the tank"},
  {"layer2.ratio_1450_V", kReal, {514, 561, 609, 660}, kComputed, "1/m3", "1450 over the volume"},

  // The outer layer.
  {"layer3.thickness", kReal, {205, 213, 221, 229}, kComputed, "m", "Thickness of the outer layer"},
  {"layer3.p_amb", kReal, {250, 256, 262, 268}, kComputed, "Pa", "Pressure on the outer face"},
  {"layer3.T_inner", kReal, {527, 570, 622, 669}, 288.15, "K", "Temperature of the inner face"},
  {"layer3.T_outer", kReal, {529, 571, 624, 670}, 288.15, "K", "Temperature of the outer face"},
  {"layer3.r_inner", kReal, {526, 286, 621, 288}, kComputed, "m", "Inner radius"},
  {"layer3.r_outer", kReal, {528, 310, 623, 313}, kComputed, "m", "Outer radius"},
  {"layer3.r_mean", kReal, {523, 311, 618, 314}, kComputed, "m", "Mean radius"},
  {"layer3.A", kReal, {524, 568, 619, 667}, kComputed, "m2", "Surface at the mean radius"},
  {"layer3.V_inner", kReal, {520, 565, 615, 664}, kComputed, "m3", "Volume inside the layer"},
  {"layer3.V_outer", kReal, {521, 566, 616, 665}, kComputed, "m3", "Volume with the layer"},
  {"layer3.V", kReal, {522, 567, 617, 666}, kComputed, "m3", "Volume of the outer layer", kResult},
  {"layer3.m", kReal, {531, 573, 626, 672}, kComputed, "kg", "Mass of the outer layer", kResult},
  {"layer3.R", kReal, {530, 572, 625, 671}, kComputed, "K/W", "Thermal resistance"},
  {"layer3.neglectThickness", kBoolean, {464, 470, 476, 482}, kComputed, "", "As in the tank"},
  {"layer3.thinWallVolume", kBoolean, {465, 471, 477, 483}, kComputed, "", "As in the tank"},
  {"layer3.ratio_1450_V", kReal, {525, 569, 620, 668}, kComputed, "1/m3", "1450 over the volume"},

  // The hydrogen at filling.
  {"d_liq_start", kReal, {199, 207, 215, 223}, kComputed, "kg/m3", "Density of saturated liquid"},
  {"d_vap_start", kReal, {200, 208, 216, 224}, kComputed, "kg/m3", "Density of saturated vapour"},
  {"d_vap_residual", kReal, {198, 206, 214, 222}, kComputed, "kg/m3",
   "Density of the vapour left in the emptied tank"},
  {"h_liq_start", kReal, {201, 209, 217, 225}, kComputed, "J/kg", "Enthalpy of saturated liquid"},
  {"h_vap_start", kReal, {202, 210, 218, 226}, kComputed, "J/kg", "Enthalpy of saturated vapour"},
  {"h_fg", kReal, {271, 274, 277, 280}, kComputed, "J/kg", "Heat of vaporisation"},
  {"T_sat_red", kReal, {203, 211, 219, 227}, kComputed, "1",
   "Saturation temperature over the critical temperature"},
  {"T_sat", kReal, {272, 275, 278, 281}, kComputed, "K", "Saturation temperature at filling"},
  {"x_start", kReal, {270, 273, 276, 279}, kComputed, "1", "Vapour mass fraction at filling"},
  {"state_start.p", kReal, {246, 252, 258, 264}, kComputed, "Pa", "Pressure of the filling"},
  {"h_start", kReal, {306, 307, 308, 309}, kComputed, "J/kg", "Mean enthalpy of the filling"},
  {"rho_computed", kReal, {316, 317, 318, 319}, kComputed, "kg/m3", "Mean density of the filling"},

  // The same state, found again from its density and temperature.
  {"state_start2.p", kReal, {324, 327, 330, 332}, kComputed, "Pa",
   "Pressure at rho_computed and T_sat"},
  {"state_start2.h", kReal, {325, 328, 331, 333}, kComputed, "J/kg",
   "Enthalpy at rho_computed and T_sat"},
  {"x_computed", kReal, {356, 357, 358, 359}, kComputed, "1",
   "Vapour mass fraction at rho_computed and T_sat"},
  {"V_i_computed", kReal, {360, 361, 362, 363}, kComputed, "1",
   "Vapour volume fraction at rho_computed and T_sat"},
  {"temp_00001229.hl", kReal, 334, kComputed, "J/kg", "Liquid enthalpy for tank_vl.x_computed"},
  {"temp_00001271.hv", kReal, 335, kComputed, "J/kg", "Vapour enthalpy for tank_vl.x_computed"},
  {"temp_00001313.hl", kReal, 336, kComputed, "J/kg", "Liquid enthalpy for tank_vl.x_computed"},
  {"temp_00001490.hl", kReal, 340, kComputed, "J/kg", "Liquid enthalpy for tank_vr.x_computed"},
  {"temp_00001532.hv", kReal, 341, kComputed, "J/kg", "Vapour enthalpy for tank_vr.x_computed"},
  {"temp_00001574.hl", kReal, 342, kComputed, "J/kg", "Liquid enthalpy for tank_vr.x_computed"},
  {"temp_00001751.hl", kReal, 346, kComputed, "J/kg", "Liquid enthalpy for tank_ml.x_computed"},
  {"temp_00001793.hv", kReal, 347, kComputed, "J/kg", "Vapour enthalpy for tank_ml.x_computed"},
  {"temp_00001835.hl", kReal, 348, kComputed, "J/kg", "Liquid enthalpy for tank_ml.x_computed"},
  {"temp_00002012.hl", kReal, 351, kComputed, "J/kg", "Liquid enthalpy for tank_mr.x_computed"},
  {"temp_00002054.hv", kReal, 352, kComputed, "J/kg", "Vapour enthalpy for tank_mr.x_computed"},
  {"temp_00002096.hl", kReal, 353, kComputed, "J/kg", "Liquid enthalpy for tank_mr.x_computed"},

  // Dormancy.
  {"access.fileName", kString, {13, 14, 15, 16}, kComputed, "", "Path of the dormancy workbook"},
  {"tableSize[1]", kInteger, {404, 406, 408, 410}, kComputed, "", "Rows of the range"},
  {"tableSize[2]", kInteger, {405, 407, 409, 411}, kComputed, "", "Columns of the range"},
  {"tud_hr.dims[1]", kInteger, {412, 414, 416, 418}, kComputed, "", "Rows of the table"},
  {"tud_hr.dims[2]", kInteger, {413, 415, 417, 419}, kComputed, "", "Columns of the table"},
  {"p_ud_filling", kReal, {247, 253, 259, 265}, kComputed, "Pa", "Pressure as dormancy begins"},
  {"p_ud_max", kReal, {248, 254, 260, 266}, kComputed, "Pa", "Pressure as dormancy ends"},
  {"ud_filling", kReal, {338, 344, 349, 354}, kComputed, "Wh/m3",
   "Unit dormancy (internal energy per volume) at the filling pressure"},
  {"ud_max", kReal, {339, 345, 350, 355}, kComputed, "Wh/m3",
   "Unit dormancy (internal energy per volume) at the maximum pressure"},

  // Constants. They record choices that are built into the equations.
  {"unity", kReal, 0, 1, "1", "The number one", kUnread},
  {"cylinderWallFactor", kReal, 197, 0.86, "1",
   "Thickness of a cylinder's pressure wall over that which the hoop stress gives", kUnread},
  {"tableAxes", kInteger, 397, 2, "", "Number of axes of a dormancy table", kUnread},
  {"insulationSizing", kInsulationSizing, 398, 1, "", "How the insulation is sized", kUnread},
  {"tableType", kTableType, 399, 3, "", "Where a dormancy table's data come from", kUnread},
  {"rangeName", kString, 12, "@unitDormancy", "", "The range of a dormancy workbook", kUnread},
  {"reservedFlag1", kBoolean, 458, true, "", "Reserved", kUnread},
  {"reservedFlag2", kBoolean, 459, false, "", "Reserved", kUnread},

  // Runtime options, in the byte-wise order of their names, in which the runtime searches them.
  {"_block_jacobian_check", kBoolean, 444, false, "",
   "Compare analytic block Jacobians with finite differences"},
  {"_block_jacobian_check_tol", kReal, 181, 1e-06, "", "Tolerance of the Jacobian check"},
  {"_block_solver_experimental_mode", kInteger, 364, 0, "", "Bits of experimental solver features"},
  {"_block_solver_profiling", kBoolean, 445, false, "", "Log the time that block solves take"},
  {"_cs_experimental_mode", kInteger, 365, 0, "", "Co-simulation only: experimental features"},
  {"_cs_profiling", kBoolean, 446, false, "", "Co-simulation only: log the time that steps take"},
  {"_cs_rel_tol", kReal, 182, 1e-06, "", "Co-simulation only: tolerance of the integrator"},
  {"_cs_solver", kInteger, 366, 0, "", "Co-simulation only: the integrator"},
  {"_cs_step_size", kReal, 183, 0.001, "s", "Co-simulation only: step of a fixed-step integrator"},
  {"_enforce_bounds", kBoolean, 447, true, "", "Keep iteration variables within their bounds"},
  {"_events_default_tol", kReal, 184, 1e-10, "",
   "Hysteresis of relations when the experiment gives no tolerance"},
  {"_events_tol_factor", kReal, 185, 0.0001, "",
   "Hysteresis of relations over the experiment's tolerance"},
  {"_iteration_variable_scaling", kInteger, 367, 1, "",
   "Scaling of iteration variables: 0 none, 1 by nominals, 2 heuristic"},
  {"_log_level", kInteger, 368, 3, "",
   "What is logged: errors, from 3 warnings, from 4 information, and more detail above that"},
  {"_log_start_time", kReal, 186, -1e+20, "s", "Time from which _log_level applies"},
  {"_log_stop_time", kReal, 187, 1e+20, "s", "Time until which _log_level applies"},
  {"_mathematical_domain_warnings_limit", kInteger, 369, -1, "",
   "How many warnings such as divisions by zero are logged; -1 for all"},
  {"_nle_active_bounds_mode", kInteger, 370, 0, "",
   "At an active bound: 0 project the Newton step, 1 use steepest descent"},
  {"_nle_brent_ignore_error", kBoolean, 448, false, "",
   "Accept the result of Brent's method in spite of an error"},
  {"_nle_jacobian_calculation_mode", kInteger, 371, 0, "",
   "Jacobians: 0 one-sided differences, 1 to 7 central ones, 8 analytic, 9 compressed"},
  {"_nle_jacobian_finite_difference_delta", kReal, 188, 1.490116119384766e-08, "",
   "Relative step of finite differences"},
  {"_nle_jacobian_update_mode", kInteger, 372, 2, "",
   "Between Newton iterations: 0 compute the Jacobian anew, 1 Broyden update, 2 reuse it"},
  {"_nle_solver_check_jac_cond", kBoolean, 449, false, "", "Log the condition of Jacobians"},
  {"_nle_solver_default_tol", kReal, 189, 1e-10, "",
   "Tolerance of the block solvers when the experiment gives none"},
  {"_nle_solver_exit_criterion", kInteger, 373, 3, "",
   "What ends a Newton solve: 0 step and residual, 1 step, 2 residual, 3 hybrid"},
  {"_nle_solver_max_iter", kInteger, 374, 100, "", "Most Newton iterations of one solve"},
  {"_nle_solver_max_iter_no_jacobian", kInteger, 375, 10, "",
   "Most Newton iterations with one Jacobian"},
  {"_nle_solver_max_residual_scaling_factor", kReal, 190, 1e+10, "",
   "Largest scaling factor of a residual"},
  {"_nle_solver_min_residual_scaling_factor", kReal, 191, 1e-10, "",
   "Smallest scaling factor of a residual"},
  {"_nle_solver_min_tol", kReal, 192, 1e-12, "", "Smallest tolerance of the block solvers"},
  {"_nle_solver_regularization_tolerance", kReal, 193, -1, "",
   "Tolerance for regularizing a Jacobian; -1 derives it from the solver's"},
  {"_nle_solver_step_limit_factor", kReal, 194, 10, "", "Longest Newton step, in nominals"},
  {"_nle_solver_tol_factor", kReal, 195, 0.0001, "",
   "Tolerance of the block solvers over the experiment's"},
  {"_nle_solver_use_last_integrator_step", kBoolean, 450, true, "",
   "Start block solves from the last completed integrator step"},
  {"_nle_solver_use_nominals_as_fallback", kBoolean, 451, true, "",
   "Retry a failed solve from the nominals during initialization"},
  {"_rescale_after_singular_jac", kBoolean, 452, true, "",
   "Scale the residuals anew after a singular Jacobian"},
  {"_rescale_each_step", kBoolean, 453, false, "", "Scale the residuals anew at every new time"},
  {"_residual_equation_scaling", kInteger, 376, 1, "",
   "Scaling of residuals: 0 none, 1 automatic, 2 manual, 3 hybrid, 4 aggressive, 5 full Jacobian"},
  {"_runtime_log_to_file", kBoolean, 454, false, "",
   "Copy the log into a file in the working directory"},
  {"_time_events_default_tol", kReal, 196, 2.220446049250313e-14, "", "Tolerance of time events"},
  {"_use_Brent_in_1d", kBoolean, 455, true, "", "Solve single equations by Brent's method"},
  {"_use_jacobian_equilibration", kBoolean, 456, false, "",
   "Equilibrate Jacobians before factorizing them"},
  {"_use_newton_for_brent", kBoolean, 457, true, "", "Begin Brent's method with Newton steps"},
};
// clang-format on

// A row of the table, found by its name at compile time. A misspelt name does not compile.
class VariableRef {
 public:
  // The search starts at row 0 and stops at the first row whose whole name matches: for "V" it
  // passes sizeAndShape and ends with row_ at 1, never reaching V_i. The string_view makes ==
  // compare characters; two plain pointers would be compared by address. The loop has no end test
  // because it needs none: a name that matches no row leads to a read beyond the array, which a
  // constant expression may not do, and consteval rejects the call. Names go without a prefix, so
  // "tank_vl.V" is not found. A second row with a name already used could not be reached. The
  // constructor is not explicit, so a literal converts where a VariableRef is expected.
  consteval VariableRef(const char* name) {
    while (std::string_view(kVariables[row_].name) != name) ++row_;
  }

  // Gives the members of the row directly: for the row T, ref->index.of[kTankVr] is 63. The result
  // is never null, since the constructor only finishes on a matching row, and it may be kept,
  // since the table lasts as long as the program. Unlike the constructor this is constexpr, so a
  // reference made at compile time can be used at run time with a tank chosen then. Finding the
  // row does not mean that the tank has the variable: massHydResidual has kAbsent in tank_ml, so
  // compare index.of[tank] with kAbsent before asking for kind(tank) or value_reference(tank) of
  // such a row.
  constexpr const Variable* operator->() const { return &kVariables[row_]; }

 private:
  // The position in kVariables, counted from 0, which is not the index that goes into a value
  // reference: V is in row 1 but is stored at 22, 66, 110 and 154. Rows can be added or moved
  // without harm to a VariableRef, because the position is found anew whenever the code is
  // compiled. The initializer matters, as the constructor counts up from it; a higher start would
  // miss the rows before it. Since 0 is itself a row, sizeAndShape, it cannot serve as a mark for
  // "no variable".
  int row_ = 0;
};

// Calls visit(variable, tank) once for each stored variable: tank by tank, then the shared ones,
// for which any tank will do.
template <class Visitor>
void for_each_variable(const Visitor& visit) {
  // With the tanks in the outer loop, a visitor gets all of tank_vl before anything of tank_vr.
  // Within a tank the order is that of the table and not of the indices: tank_vl begins with 400,
  // 22, 21, so a visitor that needs ascending value references has to sort. A row comes once for
  // each tank that has it: massHydResidual for tank_vl and tank_vr, massHydRemaining for tank_ml
  // and tank_mr. The visitor is taken by const reference, so a mutable lambda does not compile,
  // though one that captures by reference can still collect. What it returns is ignored, so it
  // cannot end the walk early.
  for (const TankId tank : kTankIds) {
    for (const Variable& variable : kVariables) {
      if (!variable.index.is_shared && variable.index.of[tank] != kAbsent) visit(variable, tank);
    }
  }
  // Shared rows need a pass of their own, because a single index is copied into all four places:
  // unity holds {0, 0, 0, 0} and would otherwise be visited four times. They come in table order,
  // first the temp_ rows, then the constants and last the runtime options, so a visitor that
  // collects the options gets them already in byte-wise order. A new option has to go in its
  // sorted place for that to hold. Capitals sort before small letters, which is why
  // _use_Brent_in_1d stands before _use_jacobian_equilibration, and a name stands before its own
  // extensions, as _nle_solver_max_iter does.
  for (const Variable& variable : kVariables) {
    // The tank passed here is only a filler that makes the calls alike: kind and value_reference
    // look up the same index for each tank, 368 for _log_level, and full_name leaves out the
    // prefix when is_shared is set. It does not tell which tank a value serves. temp_00001490.hl
    // belongs to tank_vr.x_computed and still arrives with kTankVl, so a visitor that groups by
    // tank must look at is_shared first. There is no test for kAbsent in this pass, so a row with
    // a single index must have a real one.
    if (variable.index.is_shared) visit(variable, kTankVl);
  }
}

}  // namespace tarnwick::model
