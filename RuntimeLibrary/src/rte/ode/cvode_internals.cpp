// The only file that looks into CVODE's private records.
#include "rte/ode/cvode_internals.h"

#include <cvode/cvode_impl.h>
#include <cvode/cvode_ls_impl.h>
#include <sundials/sundials_config.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <algorithm>
#include <cstdint>
#include <limits>

static_assert(SUNDIALS_VERSION_MAJOR == 6 && SUNDIALS_VERSION_MINOR == 4 &&
                  SUNDIALS_VERSION_PATCH == 1,
              "Check the list of saved fields against the private records of this version.");
static_assert(sizeof(realtype) == 8 && sizeof(sunindextype) == 8 && sizeof(long) == 8 &&
                  sizeof(int) == 4,
              "The fields are saved with the widths of their own types.");

namespace tarnwick::cvode {
namespace {

constexpr int kMaxOrder = BDF_Q_MAX;
constexpr std::int32_t kDenseMatrixType = 1;

CVodeMemRec& memory_of(rte_ode_cvode_t& integrator) {
  return *static_cast<CVodeMem>(integrator.cvode_mem.get());
}

std::span<N_Vector> history(CVodeMemRec& mem) { return {mem.cv_zn, kMaxOrder + 1}; }

std::span<realtype> per_indicator(const CVodeMemRec& mem, realtype* values) {
  return {values, static_cast<std::size_t>(mem.cv_nrtfn)};
}

std::span<sunindextype> pivots(rte_ode_cvode_t& integrator) {
  const auto* dense = static_cast<SUNLinearSolverContent_Dense>(integrator.linear_solver->content);
  return {dense->pivots, static_cast<std::size_t>(dense->N)};
}

// One list of fields serves writing, checking and loading. `transfer` is called on each field in
// the order of the block, and returns the value that the field has in the block. `require` is told
// whether that value is safe for CVODE, which uses some of them as indices.
template <class Transfer, class Require>
class BlockLayout {
 public:
  BlockLayout(Transfer transfer, Require require) : transfer_(transfer), require_(require) {}

  void visit(rte_ode_cvode_t& integrator) {
    CVodeMemRec& mem = memory_of(integrator);
    const int order = within(mem.cv_q, 1, kMaxOrder);
    for (N_Vector column : history(mem)) all(elements(column));
    all(elements(integrator.y_work.get()));
    all(elements(mem.cv_acor));
    all(elements(mem.cv_tempv));
    next_step(mem, order);
    past_steps(mem);
    root_finding(mem);
    linear_solver(*static_cast<CVLsMem>(mem.cv_lmem));
    const auto last_row = static_cast<sunindextype>(pivots(integrator).size()) - 1;
    for (sunindextype& pivot : pivots(integrator)) within<sunindextype>(pivot, 0, last_row);
  }

 private:
  void next_step(CVodeMemRec& mem, int order) {
    within(mem.cv_qprime, 1, kMaxOrder);
    within(mem.cv_next_q, 0, kMaxOrder);
    within(mem.cv_qwait, 0, LONG_WAIT);
    within(mem.cv_L, order + 1, order + 1);
    any(mem.cv_hin, mem.cv_h, mem.cv_hprime, mem.cv_next_h, mem.cv_eta, mem.cv_hscale, mem.cv_tn,
        mem.cv_tretlast);
    all({mem.cv_tau, kMaxOrder + 2});
    all(mem.cv_tq);
    all({mem.cv_l, kMaxOrder + 1});
    any(mem.cv_rl1, mem.cv_gamma, mem.cv_gammap, mem.cv_gamrat, mem.cv_crate, mem.cv_acnrm,
        mem.cv_nlscoef);
    std::int32_t cv_mnewt = 0;  // The format has room for a count that CVODE no longer keeps.
    any(cv_mnewt, mem.cv_etamax);
  }

  void past_steps(CVodeMemRec& mem) {
    counters(mem.cv_nst, mem.cv_nfe, mem.cv_ncfn, mem.cv_netf, mem.cv_nni, mem.cv_nsetups,
             mem.cv_nhnil);
    any(mem.cv_etaqm1, mem.cv_etaq, mem.cv_etaqp1);
    within(mem.cv_qu, 0, kMaxOrder);
    counters(mem.cv_nstlp);
    any(mem.cv_h0u, mem.cv_hu, mem.cv_saved_tq5, mem.cv_jcur, mem.cv_tolsf);
    constant(mem.cv_qmax_alloc);
    within(mem.cv_indx_acor, 0, kMaxOrder);
  }

  void root_finding(CVodeMemRec& mem) {
    any(mem.cv_irfnd, mem.cv_ttol, mem.cv_taskc, mem.cv_tlo, mem.cv_thi, mem.cv_trout);
    constant(mem.cv_nrtfn);
    all(per_indicator(mem, mem.cv_glo));
    all(per_indicator(mem, mem.cv_grout));
    counters(mem.cv_nge);
  }

  void linear_solver(CVLsMemRec& linear) {
    counters(linear.nstlj, linear.nje, linear.nfeDQ);
    std::int64_t last_flag = linear.last_flag;
    any(last_flag);
    linear.last_flag = static_cast<int>(last_flag);
    constant(linear.jacDQ);  // The Jacobian always comes from difference quotients.
    matrix(linear.A);
    matrix(linear.savedJ);
  }

  // Type, rows, columns and leading dimension, the elements, and then the first column once more.
  void matrix(SUNMatrix dense) {
    const sunindextype n = SUNDenseMatrix_Rows(dense);
    constant(kDenseMatrixType);
    for (int dimension = 0; dimension < 3; ++dimension) constant(n);
    const std::span data(SUNDenseMatrix_Data(dense), n * n);
    all(data);
    all(data.first(n));
  }

  template <class... T>
  void any(T&... fields) {
    (transfer_(fields), ...);
  }

  void all(std::span<realtype> fields) {
    for (realtype& field : fields) transfer_(field);
  }

  // Yields `lowest` in place of a value that is refused.
  template <class T>
  T within(T& field, T lowest, T highest) {
    const T value = transfer_(field);
    return require_(lowest <= value && value <= highest) ? value : lowest;
  }

  template <class... T>
  void counters(T&... fields) {
    (within<T>(fields, 0, std::numeric_limits<T>::max()), ...);
  }

  template <class T>
  void constant(T value) {
    within(value, value, value);
  }

  Transfer transfer_;
  Require require_;
};

constexpr auto kTrust = [](bool) { return true; };

}  // namespace

int prime(rte_ode_cvode_t& integrator) {
  CVodeMemRec& mem = memory_of(integrator);
  for (N_Vector column : history(mem).subspan(1)) N_VConst(0.0, column);
  N_VConst(0.0, mem.cv_acor);
  N_VConst(0.0, mem.cv_tempv);
  std::ranges::fill(per_indicator(mem, mem.cv_glo), 0.0);
  std::ranges::fill(per_indicator(mem, mem.cv_grout), 0.0);
  std::ranges::fill(pivots(integrator), 0);
  mem.cv_qprime = mem.cv_q;

  mem.cv_e_data = &mem;
  const int flag = mem.cv_linit(&mem);
  return flag != CV_SUCCESS ? flag : cvNlsInit(&mem);
}

void watch_all_indicators(rte_ode_cvode_t& integrator) {
  CVodeMemRec& mem = memory_of(integrator);
  std::fill_n(mem.cv_gactive, mem.cv_nrtfn, SUNTRUE);
}

void write_block(rte_ode_cvode_t& integrator, ByteWriter& out) {
  const auto write = [&](auto field) {
    out.write(field);
    return field;
  };
  BlockLayout(write, kTrust).visit(integrator);
}

void check_block(rte_ode_cvode_t& integrator, ByteReader& in) {
  const auto read_past = [&]<class T>(T) { return in.read<T>(); };
  BlockLayout(read_past, [&](bool safe) { return in.require(safe); }).visit(integrator);
}

void load_block(rte_ode_cvode_t& integrator, ByteReader& in) {
  const auto load = [&]<class T>(T& field) { return field = in.read<T>(); };
  BlockLayout(load, kTrust).visit(integrator);

  // Two things are not in the block. The Newton iteration starts afresh at each step, and once
  // CVODE has started, it watches the indicators that have left 0.
  CVodeMemRec& mem = memory_of(integrator);
  SUNNonlinSolInitialize(mem.NLS);
  for (int i = 0; i < mem.cv_nrtfn; ++i) {
    mem.cv_gactive[i] = mem.cv_nst == 0 || mem.cv_glo[i] != 0.0;
  }
}

}  // namespace tarnwick::cvode
