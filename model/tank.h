// Views of one tank of an instance and of one layer of its wall. They name the variables, so that
// an equation is written once for all tanks. variable_table.h has the units and meanings.
//
// What the importer sets is returned by value, and what the model computes by reference.
#pragma once

#include <array>

#include "model/source_text.h"
#include "model/variable_table.h"
#include "rte/instance/checked_math.h"
#include "rte/instance/instance.h"

namespace tarnwick::model {

// Booleans and switches are stored as reals.
constexpr bool is_true(double flag) { return flag == RTE_TRUE; }
// True for 0. This is not the negation of is_true: a value well away from both 0 and RTE_TRUE, or
// a NaN, fails both tests.
constexpr bool is_false(double flag) { return RTE_TRUE - flag == RTE_TRUE; }

// From the inside out; the variables call them layer1, layer2 and layer3.
enum LayerId : int { kPressureWall, kInsulation, kOuterLayer };

// Indexed by LayerId, which runs from 0 to 2.
template <class T>
using PerLayer = std::array<T, 3>;

// Tank returns layers and Layer contains a Tank, so one of them has to be declared ahead of the
// other.
class Layer;

// Just a pointer and an id, so copies are cheap and all views of a tank share the same variables.
// Being const protects the view, not the instance: const methods hand out writable references. The
// instance is not owned and must outlive the view.
class Tank {
 public:
  Tank(rte_t* rte, TankId id) : rte_(rte), id_(id) {}

  rte_t* rte() const { return rte_; }
  TankId id() const { return id_; }

  // Otherwise the length is given, or the volume.
  bool has_given_radius() const { return kRadiusGiven[id_]; }
  // Fixed for each tank by a table, not read from the instance.
  bool has_given_mass() const { return kMassGiven[id_]; }

  // Defined below, where Layer is complete.
  Layer layer(LayerId id) const;
  PerLayer<Layer> layers() const;

  // A variable has one index per tank, and the id picks it. The reference points into the
  // instance's store, so an assignment is at once visible to every other view.
  double& value(const Variable& variable) const { return rte_->z[variable.index.of[id_]]; }
  double& value(VariableRef variable) const { return value(*variable.operator->()); }
  // Strings are in a store of their own, with indices from 0. The name of a numeric variable would
  // therefore pick an unrelated string here.
  rte_string_t& text(VariableRef variable) const {
    return rte_->z_t.strings.values[variable->index.of[id_]];
  }

  // Checked operations: outside their domain they warn, and go on with the IEEE result.
  double divide(double num, double den, const SourceText& source) const {
    // The id selects the wording for this tank, so a warning names the tank that caused it.
    return rte_divide_equation(rte_, num, den, source[id_]);
  }
  double pow(double x, double y, const SourceText& source) const {
    return rte_pow_equation(rte_, x, y, source[id_]);
  }
  double log(double x, const SourceText& source) const {
    return rte_log_equation(rte_, x, source[id_]);
  }
  // Assigns the quotient, but keeps the variable as it is in case of 0 / 0.
  void divide_or_hold(double& variable, double num, double den, const SourceText& source) const {
    // The present value goes in as the fallback, so the variable must already hold something
    // usable before the call.
    variable = rte_divide_hold_equation(rte_, num, den, source[id_], variable);
  }

  // Parameters.
  double V() const { return value("V"); }
  double massHyd() const { return value("massHyd"); }
  double length() const { return value("length"); }
  double radius() const { return value("radius"); }
  double p_filling() const { return value("p_filling"); }
  double p_max() const { return value("p_max"); }
  double V_i() const { return value("V_i"); }
  // The cold end of the wall: evaluate_conduction sets it against T_surf.
  double T() const { return value("T"); }
  double t_hold() const { return value("t_hold"); }
  double excludeResidual() const { return value("excludeResidual"); }
  double accessoriesPerVolume() const { return value("accessoriesPerVolume"); }
  // The heat leak equations do not read this parameter but the computed T_amb.
  double T_ambient() const { return value("T_ambient"); }
  double p_amb() const { return value("p_amb"); }
  // Set from outside and not derived from nu and alpha, so changing the fits for those two does
  // not change it.
  double Pr() const { return value("Pr"); }
  double emissivity() const { return value("emissivity"); }
  double sf() const { return value("sf"); }
  double thickness_ins() const { return value("thickness_ins"); }
  double thickness_ext() const { return value("thickness_ext"); }
  double neglectThickness() const { return value("neglectThickness"); }
  double thinWallVolume() const { return value("thinWallVolume"); }
  // Read from the material of layer1, the pressure wall; the other layers have no counterpart
  // here.
  double sigma_yield() const { return value("layer1.material.sigma_yield"); }

  // Geometry.
  double& V_inner() const { return value("V_inner"); }
  double& r_inner() const { return value("r_inner"); }
  // The tests in relations.h compare this with 0 to choose a formula. For a tank of given radius
  // the outcome is kept in a switch, so assigning a new length does not change the choice until
  // the switch is turned.
  double& L() const { return value("L"); }
  double& r_outer() const { return value("r_outer"); }
  double& D_outer() const { return value("D_outer"); }
  double& L_outer() const { return value("L_outer"); }
  double& r_mean() const { return value("r_mean"); }
  // The area over which surface_heat_balance exchanges heat with the air. The layers have areas of
  // their own, which their resistances use.
  double& A() const { return value("A"); }
  // Despite the common prefix, this and the next two variables belong to layer1, layer2 and layer3
  // in turn.
  double& wall_sf() const { return value("layer1.sf"); }
  double& wall_p_max() const { return value("layer2.p_max"); }
  double& wall_p_amb() const { return value("layer3.p_amb"); }

  // Masses.
  double& massHydTotal() const { return value("massHydTotal"); }
  double& massHydAvail() const { return value("massHydAvail"); }
  double& massHydResidual() const { return value("massHydResidual"); }
  double& massHydRemaining() const { return value("massHydRemaining"); }
  double& massTankDry() const { return value("massTankDry"); }
  double& massAccessories() const { return value("massAccessories"); }
  double& massHydBoilOff() const { return value("massHydBoilOff"); }
  double& gravimetricRatio() const { return value("gravimetricRatio"); }

  // Heat leak and boil-off.
  double& T_amb() const { return value("T_amb"); }
  double& K_g() const { return value("K_g"); }
  double& beta() const { return value("beta"); }
  double& alpha() const { return value("alpha"); }
  double& nu() const { return value("nu"); }
  double& R_ad() const { return value("R_ad"); }
  double& Nu_UD() const { return value("Nu_UD"); }
  double& h() const { return value("h"); }
  // R_ad, Nu_UD, h and Q_flow depend on this. After assigning it, evaluate them again in that
  // order before using the heat balance.
  double& T_surf() const { return value("T_surf"); }
  double& Q_flow() const { return value("Q_flow"); }
  double& m_flow_boilOff() const { return value("m_flow_boilOff"); }
  double& t_dormancy() const { return value("t_dormancy"); }
  double& t_boilOff() const { return value("t_boilOff"); }
  double& p_ud_filling() const { return value("p_ud_filling"); }
  double& p_ud_max() const { return value("p_ud_max"); }
  double& ud_filling() const { return value("ud_filling"); }
  double& ud_max() const { return value("ud_max"); }

  // The hydrogen at filling.
  double& d_liq_start() const { return value("d_liq_start"); }
  double& d_vap_start() const { return value("d_vap_start"); }
  double& d_vap_residual() const { return value("d_vap_residual"); }
  double& h_liq_start() const { return value("h_liq_start"); }
  double& h_vap_start() const { return value("h_vap_start"); }
  double& h_fg() const { return value("h_fg"); }
  double& T_sat_red() const { return value("T_sat_red"); }
  double& T_sat() const { return value("T_sat"); }
  double& x_start() const { return value("x_start"); }
  double& state_start_p() const { return value("state_start.p"); }
  double& h_start() const { return value("h_start"); }
  double& rho_computed() const { return value("rho_computed"); }
  double& state_start2_p() const { return value("state_start2.p"); }
  double& state_start2_h() const { return value("state_start2.h"); }
  double& x_computed() const { return value("x_computed"); }
  double& V_i_computed() const { return value("V_i_computed"); }

 private:
  rte_t* rte_;
  TankId id_;
};

// Neighbouring layers share the variables of the face between them.
class Layer {
 public:
  Layer(const Tank& tank, LayerId id) : tank_(tank), id_(id) {}

  // Refers to the copy inside this layer, so it must not outlive the layer.
  const Tank& tank() const { return tank_; }
  LayerId id() const { return id_; }

  double rho() const {
    return value("layer1.material.rho", "layer2.material.rho", "layer3.material.rho");
  }
  double lambda() const {
    return value("layer1.material.lambda", "layer2.material.lambda", "layer3.material.lambda");
  }

  // The insulation's thickness is stored under a name of the tank itself, without the layer2
  // prefix.
  double& thickness() const {
    return value("layer1.thickness", "thickness_int", "layer3.thickness");
  }
  double& neglectThickness() const {
    return value("layer1.neglectThickness", "layer2.neglectThickness", "layer3.neglectThickness");
  }
  double& thinWallVolume() const {
    return value("layer1.thinWallVolume", "layer2.thinWallVolume", "layer3.thinWallVolume");
  }

  // For the pressure wall this is the tank's own r_inner. For the others it is the variable that
  // r_next() of the layer inside them assigns, so radii have to be worked out from the inside out.
  double& r_inner() const { return value("r_inner", "layer2.r_inner", "layer3.r_inner"); }
  // Where whatever lies outside the layer begins: at r_outer, unless the thickness is neglected.
  double& r_next() const { return value("layer2.r_inner", "layer3.r_inner", "r_outer"); }
  // The layer's own outer radius, a different variable from r_next(). For the outer layer it is
  // layer3.r_outer, not the tank's r_outer.
  double& r_outer() const { return value("layer1.r_outer", "layer2.r_outer", "layer3.r_outer"); }
  double& r_mean() const { return value("layer1.r_mean", "layer2.r_mean", "layer3.r_mean"); }
  double& A() const { return value("layer1.A", "layer2.A", "layer3.A"); }
  double& V_inner() const { return value("layer1.V_inner", "layer2.V_inner", "layer3.V_inner"); }
  double& V_outer() const { return value("layer1.V_outer", "layer2.V_outer", "layer3.V_outer"); }
  double& V() const { return value("layer1.V", "layer2.V", "layer3.V"); }
  double& m() const { return value("layer1.m", "layer2.m", "layer3.m"); }
  double& R() const { return value("layer1.R", "layer2.R", "layer3.R"); }
  double& T_inner() const { return value("layer1.T_inner", "layer2.T_inner", "layer3.T_inner"); }
  // For the two inner layers this is the T_inner of the layer outside them, so assigning one sets
  // the other. The outermost face has its own variable, separate from the tank's T_surf.
  double& T_outer() const { return value("layer2.T_inner", "layer3.T_inner", "layer3.T_outer"); }

 private:
  double& value(VariableRef layer1, VariableRef layer2, VariableRef layer3) const {
    // The names must be given from the inside out, because the id is the position: kInsulation is
    // 1 and picks the second.
    return tank_.value(PerLayer<VariableRef>{layer1, layer2, layer3}[id_]);
  }

  // A copy and not a reference, so that a layer taken from a temporary Tank stays usable.
  Tank tank_;
  LayerId id_;
};

inline Layer Tank::layer(LayerId id) const { return {*this, id}; }

inline PerLayer<Layer> Tank::layers() const {
  // In LayerId order, so that layers()[kInsulation] is the insulation. evaluate_conduction also
  // unpacks them by position.
  return {layer(kPressureWall), layer(kInsulation), layer(kOuterLayer)};
}

// In the order in which they are evaluated.
inline PerTank<Tank> tanks_of(rte_t* rte) {
  // Must also agree with the TankId values, as source_text.h does in filling its texts, so that
  // indexing by an id finds that tank.
  return {Tank(rte, kTankVl), Tank(rte, kTankVr), Tank(rte, kTankMl), Tank(rte, kTankMr)};
}

}  // namespace tarnwick::model
