// The model's functions under their Modelica class paths. These only forward to model/functions/.
//
// A name that ends in _def writes its outputs through pointers, any of which may be null; an array
// output must have its size already. The same name ending in _exp returns the first output.
// Integers, Booleans and enumerations travel as doubles. All are called inside a try point.
#pragma once

#include "model/functions/air/data.h"
#include "model/functions/bspline.h"
#include "model/functions/hydrogen/records.h"
#include "rte/support/array.h"

namespace tarnwick {

// Declares the entry points by which the model reaches its smoothing, spline, linear-system,
// hydrogen, air, table and workbook functions. Each C-linkage function takes the runtime instance
// first; arrays travel as rte_array_t and composite values as pointers to records. Where the first
// output is a scalar or a handle there is also an _exp form for use inside an expression, while
// functions that fill an array or a record have the pointer form alone. Tables and workbooks are
// opaque handles, which have to be constructed before they are read and destroyed after the last
// read.
struct rte_t;

extern "C" {

// Smoothing.
void func_Corvane_Math_Smoothing_below_def23(rte_t* rte, double x, double Llim, double Ulim,
                                             double* y);
// Llim precedes Ulim, and all three inputs are doubles, so swapped arguments compile. Throughout
// this header, position alone tells the scalars apart.
double func_Corvane_Math_Smoothing_below_exp23(rte_t* rte, double x, double Llim, double Ulim);
void func_Corvane_Math_Smoothing_smoothBounds_SmoothLowerBound_def56(rte_t* rte, double x,
                                                                     double del, double* y);
double func_Corvane_Math_Smoothing_smoothBounds_SmoothLowerBound_exp56(rte_t* rte, double x,
                                                                       double del);
void func_Corvane_Math_Smoothing_smoothBounds_def55(rte_t* rte, const rte_array_t* bounds,
                                                    const rte_array_t* transitions, double x,
                                                    double* y);
double func_Corvane_Math_Smoothing_smoothBounds_exp55(rte_t* rte, const rte_array_t* bounds,
                                                      const rte_array_t* transitions, double x);
void func_Corvane_Math_Smoothing_maxApproximation_def54(rte_t* rte, double x, double limit,
                                                        double width, double smoothing, double* y);
double func_Corvane_Math_Smoothing_maxApproximation_exp54(rte_t* rte, double x, double limit,
                                                          double width, double smoothing);

// B-splines. Here spans count from 1.
void func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_findSpan_def4(
    rte_t* rte, double degree, double u, const rte_array_t* knots, double* span);
// A span is the interval between neighbouring knots that holds u. With degree 3 and knots 0, 0, 0,
// 0, 1, 1, 1, 1, u = 0.5 lies between the fourth and the fifth knot, so the span is 4. Code that
// indexes a C++ array with it has to subtract 1.
double func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_findSpan_exp4(
    rte_t* rte, double degree, double u, const rte_array_t* knots);
// Needs the span that belongs to the same u, degree and knots, so n_findSpan comes first. At most
// degree + 1 basis functions differ from zero on one span: for degree 3, N needs four entries.
void func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_BasisFuns_def11(
    rte_t* rte, double span, double u, double degree, const rte_array_t* knots, rte_array_t* N);
// The function value counts as derivative zero, so order 1 with degree 3 means two times four
// numbers in ders.
void func_Corvane_Math_Interpolation_BSplines_Bspline1D_Utilities_n_DersBasisFuns_def5(
    rte_t* rte, double span, double u, double degree, double order, const rte_array_t* knots,
    rte_array_t* ders);
void func_Corvane_Math_Interpolation_BSplines_Bspline1D_evaluate_def10(rte_t* rte,
                                                                       const BSplineTable* table,
                                                                       double x, rte_array_t* y);
void func_Corvane_Math_Interpolation_BSplines_Bspline1D_evaluateDer_def3(rte_t* rte,
                                                                         const BSplineTable* table,
                                                                         double x, rte_array_t* y,
                                                                         rte_array_t* dy_dx);
void func_Corvane_Math_Interpolation_BSplines_Table1D_evaluate_def9(rte_t* rte,
                                                                    const BSplineTable* table,
                                                                    double x, rte_array_t* y);
// dy_dx is the plain slope by x. A caller that wants a time derivative multiplies by dx/dt itself,
// unlike with the saturation derivatives below, which take dp as an input.
void func_Corvane_Math_Interpolation_BSplines_Table1D_evaluateDer_def2(rte_t* rte,
                                                                       const BSplineTable* table,
                                                                       double x, rte_array_t* y,
                                                                       rte_array_t* dy_dx);
void func_Corvane_Math_Interpolation_BSplines_Table1D_safeEvaluate_def8(rte_t* rte,
                                                                        const BSplineTable* table,
                                                                        double x, rte_array_t* y);
void func_Corvane_Math_Interpolation_BSplines_Table1D_safeEvaluateDer_def1(
    rte_t* rte, const BSplineTable* table, double x, rte_array_t* y, rte_array_t* dy_dx);

// Linear systems A x = b.
void func_Modelica_Math_Matrices_solve_def21(rte_t* rte, const rte_array_t* A, const rte_array_t* b,
                                             rte_array_t* x);
// LAPACK's dgesv overwrites the matrix with its factors and the right-hand side with the solution;
// A and b are const here, so the work has to run on copies. info is an integer in a double: 0
// means solved, and a positive value names the pivot that is exactly zero, so 2 means that
// elimination found a zero second pivot and x holds no solution.
void func_Modelica_Math_Matrices_LAPACK_dgesv_vec_def22(rte_t* rte, const rte_array_t* A,
                                                        const rte_array_t* b, rte_array_t* x,
                                                        double* info);

// The equation of state of hydrogen. No hydrogen function reads the mass fractions X.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_ar_def16(rte_t* rte, double delta,
                                                                          double tau,
                                                                          HelmholtzDerivatives* f);
// In a Helmholtz equation of state, delta is density over a reference density, but tau is a
// reference temperature over the temperature. So tau falls as the fluid warms: at twice the
// reference temperature it is 0.5.
void func_Quellmark_Media_Data_HydrogenYounglove1982_a0_def17(rte_t* rte, double delta, double tau,
                                                              HelmholtzDerivatives* f);
// Takes density and temperature themselves, while the two functions above take the reduced delta
// and tau. Both pairs are doubles with the density first, so the wrong pair still compiles.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_aMBWR_dT_def15(
    rte_t* rte, double d, double T, const rte_array_t* X, HelmholtzDerivatives* f);
// Turns the derivatives of the Helmholtz energy into those that a Newton iteration needs to find
// density and temperature from pressure and enthalpy. f has to be filled for the current density
// and temperature first, so each new iterate needs a new f.
void func_Modelica_Media_Common_Helmholtz_ph_def20(rte_t* rte, const HelmholtzDerivatives* f,
                                                   NewtonDerivatives* derivatives);
// Fills one side of the saturation line per call. A two-phase state needs two calls, one with f at
// the bubble density and one at the dew density, because cv2Phase reads both records.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_HelmholtzSupportFunctions_helmholtzToBoundaryProps_def24(
    rte_t* rte, const HelmholtzDerivatives* f, double h0, double s0, BoundaryProperties* boundary);
// x is the vapour share by mass. liq and vap have the same type, so exchanging them compiles but
// mirrors the mixture: x = 0.25 would then stand for 75 percent vapour.
void func_Modelica_Media_Common_cv2Phase_def28(rte_t* rte, const BoundaryProperties* liq,
                                               const BoundaryProperties* vap, double x, double T,
                                               double p, double* cv);
double func_Modelica_Media_Common_cv2Phase_exp28(rte_t* rte, const BoundaryProperties* liq,
                                                 const BoundaryProperties* vap, double x, double T,
                                                 double p);

// Its saturation line. The derivatives are slopes along the line times dp, and do not read h.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationTemperature_def7(
    rte_t* rte, double p, const rte_array_t* X, double* Tsat);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationTemperature_exp7(
    rte_t* rte, double p, const rte_array_t* X);
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationPressure_def51(
    rte_t* rte, double T, const rte_array_t* X, double* psat);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_saturationPressure_exp51(
    rte_t* rte, double T, const rte_array_t* X);
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_def12(
    rte_t* rte, const SaturationProperties* sat, double* dl);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_exp12(
    rte_t* rte, const SaturationProperties* sat);
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_def13(
    rte_t* rte, const SaturationProperties* sat, double* dv);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_exp13(
    rte_t* rte, const SaturationProperties* sat);
// The result is already multiplied by dp: a slope of 2 with dp = 3 gives 6, and dp = 1 gives the
// slope itself. X comes ahead of p here, whereas saturationTemperature takes it last.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_pX_der_def27(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleDensity_pX_der_exp27(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp);
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_pX_der_def0(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewDensity_pX_der_exp0(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp);
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleEnthalpy_pX_der_def26(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_bubbleEnthalpy_pX_der_exp26(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp);
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewEnthalpy_pX_der_def25(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp, double* derivative);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_dewEnthalpy_pX_der_exp25(
    rte_t* rte, const rte_array_t* X, double p, double h, double dp);
// Starts from the guesses dl0 and dv0 for the liquid and vapour densities. Equal densities fulfil
// the conditions of equilibrium trivially, so the two guesses have to start apart. unused1 and
// unused2 still take up places ahead of the tolerances.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_psat_t_def14(
    rte_t* rte, double T, double dl0, double dv0, double unused1, double unused2, double tolp,
    double tolg, double* psat, double* dl, double* dv, double* e);
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_psat_t_exp14(
    rte_t* rte, double T, double dl0, double dv0, double unused1, double unused2, double tolp,
    double tolg);
// Looks for the density that gives p at T, starting from dguess. Below the critical temperature an
// equation of state can reach one pressure at several densities, so a guess on the liquid side and
// one on the vapour side may lead to different roots.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_dofpt_internal_def18(
    rte_t* rte, double p, double T, double dguess, double tol, const rte_array_t* X, double* d,
    double* error);
double
func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_PhaseEquilibrium_dofpt_internal_exp18(
    rte_t* rte, double p, double T, double dguess, double tol, const rte_array_t* X);

// Its states; here the outputs precede the scalar inputs. A `phase` of 1 or 2 forces that many
// phases, and any other value lets the quality decide.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_phX_def6(
    rte_t* rte, const rte_array_t* X, HydrogenMbwrProperties* state, double p, double h,
    double phase);
// Quality follows from specific volumes, not from densities: with 10 for the liquid, 2 for the
// vapour and d = 4, it is (0.25 - 0.1) / (0.5 - 0.1) = 0.375.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_BaseProperties_props_dTX_def50(
    rte_t* rte, const rte_array_t* X, HydrogenMbwrProperties* state, double d, double T,
    double phase);
// Inverts the equation of state, from p and h to density and temperature. The saturation values
// hl, hv, Tbubble, Tdew, dl and dv have to belong to the same p, so they are computed before the
// call. An h below hl lies on the liquid side, one above hv on the vapour side.
void func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_Inverses_dtofph_def19(
    rte_t* rte, const rte_array_t* X, double* d, double* T, double* flag, double p, double h,
    double hl, double hv, double Tbubble, double Tdew, double dl, double dv, double delp,
    double delh);
// Returns d alone; T and flag come back through the pointer form only.
double func_Quellmark_Media_Naturals_HydrogenMbwr_EquationsOfState_Inverses_dtofph_exp19(
    rte_t* rte, const rte_array_t* X, double p, double h, double hl, double hv, double Tbubble,
    double Tdew, double dl, double dv, double delp, double delh);

// Air. X holds the mass fractions of the four species, and the index i counts them from 1.
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_pTX_def34(
    rte_t* rte, double p, double T, const rte_array_t* X, double* lambda);
double func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_pTX_exp34(
    rte_t* rte, double p, double T, const rte_array_t* X);
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_setState_pTX_def43(
    rte_t* rte, double p, double T, const rte_array_t* X, NasaAirState* state);
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_def35(
    rte_t* rte, const NasaAirState* state, double* lambda);
double func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_thermalConductivity_exp35(
    rte_t* rte, const NasaAirState* state);
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_pTX_def36(
    rte_t* rte, double p, double T, const rte_array_t* X, double* lambda);
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_pTX_exp36(
    rte_t* rte, double p, double T, const rte_array_t* X);
// Receives no pressure, unlike the pTX form above, so a caller cannot expect the result to respond
// to one.
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_def37(
    rte_t* rte, double T, const rte_array_t* X, double* lambda);
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivity_exp37(
    rte_t* rte, double T, const rte_array_t* X);
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_dynamicViscosityLowPressure_def38(
    rte_t* rte, double T, double Tc, double M, double Vc, double w, double mu, double k,
    double* eta);
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_dynamicViscosityLowPressure_exp38(
    rte_t* rte, double T, double Tc, double M, double Vc, double w, double mu, double k);
// Needs eta, so dynamicViscosityLowPressure has to run first for the same species and temperature.
// The index travels as a double from 1.0 to 4.0, and species 1 is entry 0 of a C++ array.
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivityEstimate_def39(
    rte_t* rte, double T, double eta, double R, double i, double* lambda);
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_thermalConductivityEstimate_exp39(
    rte_t* rte, double T, double eta, double R, double i);
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_cp_T_def40(
    rte_t* rte, double T, double i, double* cp);
double func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_cp_T_exp40(
    rte_t* rte, double T, double i);
// Here lambda is an input with one conductivity per species, and the result goes to mixture; in
// the functions above, lambda is the output. The five arrays have to list the species in the same
// order.
void func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_lowPressureThermalConductivity_def41(
    rte_t* rte, const rte_array_t* y, const rte_array_t* Tc, const rte_array_t* Pc,
    const rte_array_t* M, const rte_array_t* lambda, double T, double* mixture);
double
func_Corvane_Media_PreDefined_IdealGases_NasaAirMixture_TransportProperties_lowPressureThermalConductivity_exp41(
    rte_t* rte, const rte_array_t* y, const rte_array_t* Tc, const rte_array_t* Pc,
    const rte_array_t* M, const rte_array_t* lambda, double T);
// A mole fraction is the mass fraction over the molar mass, divided by the sum of these quotients.
// X = {0.5, 0.5} with MMX = {1, 3} gives 0.5 and 0.167, which sum to 0.667, so y = {0.75, 0.25}.
// The unit of MMX cancels.
void func_Corvane_Media_Functions_massToMoleFractions_def42(rte_t* rte, const rte_array_t* X,
                                                            const rte_array_t* MMX, rte_array_t* y);

// Two-dimensional tables. The caller owns a handle until it passes it to the destructor.
void func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_def30(
    rte_t* rte, const char* descriptor, const char* table_name, const char* file_name,
    const rte_array_t* table, const rte_array_t* sizes, double interpolation, double lower1,
    double upper1, double lower2, double upper2, double table_type, void** handle);
// The caller has to keep the returned handle, as the destructor needs it. The limits come as lower
// and upper for the first input, then for the second.
void* func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_constructor_exp30(
    rte_t* rte, const char* descriptor, const char* table_name, const char* file_name,
    const rte_array_t* table, const rte_array_t* sizes, double interpolation, double lower1,
    double upper1, double lower2, double upper2, double table_type);
// A copy of the handle kept elsewhere dangles after this call. Being a void*, the parameter would
// also accept a workbook.
void func_Corvane_Ferrix_Internal_CorvaneTable2D_CorvaneTable_destructor_def29(rte_t* rte,
                                                                               void* table);
void func_Corvane_Ferrix_Internal_CorvaneTable2D_interp_def52(rte_t* rte, void* table, double u1,
                                                              double u2, double* y);
double func_Corvane_Ferrix_Internal_CorvaneTable2D_interp_exp52(rte_t* rte, void* table, double u1,
                                                                double u2);

// Workbooks, owned in the same way.
void func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_def53(rte_t* rte,
                                                                            const char* file_name,
                                                                            double verbose,
                                                                            void** handle);
void* func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_constructor_exp53(rte_t* rte,
                                                                             const char* file_name,
                                                                             double verbose);
void func_Corvane_Ferrix_Internal_XlsxFile_XlsxFileObject_destructor_def32(rte_t* rte,
                                                                           void* workbook);

// The rows and columns of a named range. Each tank has a name of its own for this function.
void func_Tarnwick_tank_vl_access_getRealArraySize_def33(rte_t* rte, const char* range,
                                                         void* workbook, rte_array_t* shape);
// shape needs two entries on arrival, with rows first: a range of 3 rows and 5 columns gives {3,
// 5}.
void func_Tarnwick_tank_vr_access_getRealArraySize_def45(rte_t* rte, const char* range,
                                                         void* workbook, rte_array_t* shape);
void func_Tarnwick_tank_ml_access_getRealArraySize_def47(rte_t* rte, const char* range,
                                                         void* workbook, rte_array_t* shape);
void func_Tarnwick_tank_mr_access_getRealArraySize_def49(rte_t* rte, const char* range,
                                                         void* workbook, rte_array_t* shape);

// The cells of a named range, with the first row scaled by s1, the first column by s2 and the rest
// by s3.
void func_Tarnwick_tank_vl_access_combiTableArray2_def31(rte_t* rte, const char* range,
                                                         void* workbook, double s1, double s2,
                                                         double s3, double rows, double columns,
                                                         rte_array_t* cells);
// rows and columns have to agree with the size that cells already has, so getRealArraySize runs
// first on the same range. With 3 rows and 5 columns, cells holds 15 numbers, of which 2 by 4 take
// s3.
void func_Tarnwick_tank_vr_access_combiTableArray2_def44(rte_t* rte, const char* range,
                                                         void* workbook, double s1, double s2,
                                                         double s3, double rows, double columns,
                                                         rte_array_t* cells);
// If the cells are laid out as a table with u1 down the first column and u2 along the first row,
// s1 scales u2 and s2 scales u1, not the reverse. A factor of 1 leaves its part unchanged; with s3
// = 10, a 5 in the body becomes 50.
void func_Tarnwick_tank_ml_access_combiTableArray2_def46(rte_t* rte, const char* range,
                                                         void* workbook, double s1, double s2,
                                                         double s3, double rows, double columns,
                                                         rte_array_t* cells);
void func_Tarnwick_tank_mr_access_combiTableArray2_def48(rte_t* rte, const char* range,
                                                         void* workbook, double s1, double s2,
                                                         double s3, double rows, double columns,
                                                         rte_array_t* cells);

}  // extern "C"

// The first and the last point of each grid of a two-dimensional table that is loaded: u1 runs
// down its first column, u2 along its first row.
struct TableGridEnds {
  // With 1, 2 and 5 as the grid down the first column, u1_first is 1 and u1_last is 5. The points
  // between do not show here.
  double u1_first, u1_last, u2_first, u2_last;
};
// The ends come back by value, so they stay usable after the table is destroyed. There is no rte
// argument, unlike in the functions above.
TableGridEnds table_2d_grid_ends(void* table);

}  // namespace tarnwick
