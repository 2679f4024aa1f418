// The CVODE method: construction, the loop over single steps, and saved states.
#include "rte/ode/cvode.h"

#include <cvode/cvode_ls.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rte/ode/cvode_internals.h"
#include "rte/ode/method_steps.h"
#include "rte/support/c_locale.h"
#include "rte/support/log.h"
#include "rte/support/new_record.h"

namespace tarnwick {
namespace {

using cvode::elements;
using cvode::rte_ode_cvode_t;

// The absolute tolerance of a state, as a part of the relative tolerance times its nominal.
constexpr rte_real_t kAbsoluteToleranceFactor = 0.01;

// CVODE's own limit counts the steps of one call, so single steps never reach it. When the
// derivatives fail beyond some time, it shrinks its step until the time no longer changes.
constexpr int kMaxStalledSteps = 500;

// Asks CVODE to try again with a smaller step.
constexpr int kRecoverableFailure = 1;

// The block of cvode::write_block.
struct rte_save_ode_cvode_t {
  std::vector<rte_byte_t> block;
};

rte_ode_cvode_t& record(void* integrator) { return *static_cast<rte_ode_cvode_t*>(integrator); }

// CVODE hands its callbacks the solver, as `configure` registered it, and the problem is looked up
// through it on each call.
const rte_ode_problem_t& problem_of(void* solver) {
  return *static_cast<rte_ode_solver_t*>(solver)->ode_problem;
}

// Logs `failure`, which has a place for the flag, when the flag is negative.
bool succeeded(const rte_ode_problem_t& problem, int flag, const char* failure) {
  // CVODE's errors are negative. CV_TSTOP_RETURN (1) and CV_ROOT_RETURN (2) are news rather than
  // errors and pass as success.
  if (flag < 0) rte_log_node(problem.log, logError, "Error", failure, flag);
  return flag >= 0;
}

int cv_rhs(realtype t, N_Vector y, N_Vector ydot, void* user_data) {
  const rte_ode_problem_t& problem = problem_of(user_data);
  const int flag = problem.derivatives_at(t, N_VGetArrayPointer(y), N_VGetArrayPointer(ydot));
  if (flag != 0) {
    rte_log_node(problem.log, logWarning, "Warning",
                 "Evaluating the derivatives failed (recoverable error). Returned with "
                 "<warningFlag: %d>",
                 flag);
    // CVODE takes a negative result as final and a positive one as a reason to retry. So whatever
    // nonzero flag the model gives, even -1, becomes 1 here.
    return kRecoverableFailure;
  }
  // Without states CVODE still integrates the one placeholder element from `allocate`. Its
  // derivative must be set, and 0 keeps it at rest.
  if (problem.states.empty()) N_VConst(0.0, ydot);
  return 0;
}

// Once its search for a root has met an indicator that is NaN, CVODE asks for the time NaN without
// end.
int cv_root(realtype t, N_Vector y, realtype* gout, void* user_data) {
  const rte_ode_problem_t& problem = problem_of(user_data);
  // For a NaN time the model is not called at all, and -1 stands in for its flag.
  const int flag = std::isnan(t) ? -1 : problem.indicators_at(t, N_VGetArrayPointer(y), gout);
  if (flag == 0) return 0;
  rte_log_node(problem.log, logError, "Error",
               "Evaluating the event indicators failed. Returned with <error_flag: %d>", flag);
  // A nonzero result ends the CVode call with a negative flag, which rte_ode_cvode_solve reports
  // as an error.
  return -1;
}

void cv_err(int error_code, const char* /*module*/, const char* function, char* msg,
            void* eh_data) {
  rte_log_t* log = problem_of(eh_data).log;
  with_decimal_points(msg);
  if (error_code == CV_WARNING) {
    rte_log_node(log, logWarning, "Warning", "Warning from <function: %s>, <msg: %s>", function,
                 msg);
  } else {
    rte_log_node(log, logError, "Error", "Error from <function: %s>, < msg: %s>", function, msg);
  }
}

// The context comes first because the vectors and the integrator are created in it. A creation
// that fails leaves a null pointer, which the last line turns into false.
bool allocate(rte_ode_cvode_t& integrator, std::size_t n_states) {
  integrator.context = new_sundials_context();
  SUNContext context = integrator.context.get();
  if (context == nullptr) return false;
  // A model without states gets vectors of length 1, so that CVODE has something to integrate; 3
  // states give length 3.
  const auto n = static_cast<sunindextype>(std::max<std::size_t>(n_states, 1));
  integrator.atol.reset(N_VNew_Serial(n, context));
  integrator.y_work.reset(N_VNew_Serial(n, context));
  integrator.cvode_mem.reset(CVodeCreate(CV_BDF, context));
  return integrator.atol && integrator.y_work && integrator.cvode_mem;
}

// Returns `y_work` itself, which the integrator still owns. CVODE copies the initial values, so
// the same vector can later receive the results of the steps. Zeroing it first gives the
// placeholder element of a model without states a defined value.
N_Vector initial_states(rte_ode_cvode_t& integrator, const rte_ode_problem_t& problem) {
  N_Vector y = integrator.y_work.get();
  N_VConst(0.0, y);
  std::ranges::copy(problem.states, elements(y).begin());
  return y;
}

int set_tolerances(rte_ode_cvode_t& integrator, const rte_ode_problem_t& problem, rte_real_t rtol) {
  if (!std::isfinite(rtol)) return CV_ILL_INPUT;  // CVODE refuses only a negative one.
  N_Vector atol = integrator.atol.get();
  N_VConst(rtol * kAbsoluteToleranceFactor, atol);
  for (std::size_t i = 0; i < problem.nominals.size(); ++i) {
    // With a relative tolerance of 1e-4 and a nominal of 1000, the state gets 1e-4 * 0.01 * 1000 =
    // 1e-3. The placeholder element has no nominal and keeps 1e-6.
    elements(atol)[i] *= problem.nominals[i];
  }
  return CVodeSVtolerances(integrator.cvode_mem.get(), rtol, atol);
}

// No Jacobian function is set, so CVODE approximates the matrix by difference quotients, at the
// price of extra calls to `cv_rhs`.
int attach_dense_solver(rte_ode_cvode_t& integrator) {
  SUNContext context = integrator.context.get();
  const sunindextype n = N_VGetLength(integrator.y_work.get());
  integrator.iteration_matrix.reset(SUNDenseMatrix(n, n, context));
  SUNMatrix matrix = integrator.iteration_matrix.get();
  // SUNLinSol_Dense reads the matrix it is given, so a null one must not get there. A null linear
  // solver needs no such test, since CVodeSetLinearSolver refuses it with a negative flag.
  if (matrix == nullptr) return CV_MEM_FAIL;
  integrator.linear_solver.reset(SUNLinSol_Dense(integrator.y_work.get(), matrix, context));
  return CVodeSetLinearSolver(integrator.cvode_mem.get(), integrator.linear_solver.get(), matrix);
}

// The error handler comes first, or CVODE would write its complaints to the host's terminal.
bool configure(rte_ode_cvode_t& integrator, rte_ode_solver_t& solver) {
  const rte_ode_problem_t& problem = *solver.ode_problem;
  void* mem = integrator.cvode_mem.get();
  const auto n_indicators = static_cast<int>(problem.sizes.event_indicators);
  const auto done = [&](int flag, const char* failure) {
    return succeeded(problem, flag, failure);
  };
  constexpr const char* kNotInitialized =
      "Failed to initialize CVODE. Returned with <error_flag: %d>";

  // The chain stops at the first failure, so later calls never work on a half-configured
  // integrator. CVodeInit has to precede the tolerances, the linear solver and the root function,
  // which build on the memory it sets up. The solver is passed twice because CVODE keeps the error
  // handler's pointer apart from the user data.
  return done(CVodeSetErrHandlerFn(mem, cv_err, &solver),
              "Failed to specify the error handling function. Returned with <error_flag: %d>") &&
         done(CVodeInit(mem, cv_rhs, problem.time, initial_states(integrator, problem)),
              kNotInitialized) &&
         done(set_tolerances(integrator, problem, solver.rel_tol),
              "Failed to specify the tolerances. Returned with <error_flag: %d>") &&
         done(attach_dense_solver(integrator),
              "Failed to specify the linear solver. Returned with <error_flag: %d>") &&
         done(CVodeSetUserData(mem, &solver),
              "Failed to specify the user data. Returned with <error_flag: %d>") &&
         done(CVodeRootInit(mem, n_indicators, cv_root),
              "Failed to specify the event indicator function. Returned with <error_flag: %d>") &&
         done(cvode::prime(integrator), kNotInitialized);
}

// CVodeReInit drops the history of past steps and begins again from the problem's time and states,
// as is needed after an event has changed them. Tolerances, linear solver and callbacks stay as
// `configure` set them, so a later change of `rel_tol` has no effect here. The step counter
// returns to 0, which `too_close_to_start` depends on.
bool restart(rte_ode_cvode_t& integrator, const rte_ode_problem_t& problem) {
  cvode::watch_all_indicators(integrator);
  const int flag =
      CVodeReInit(integrator.cvode_mem.get(), problem.time, initial_states(integrator, problem));
  return succeeded(problem, flag,
                   "Failed to re-initialize the solver. Returned with <error_flag: %d>");
}

// CVODE cannot choose a first step in a window of less than two rounding units, and would end with
// CV_TOO_CLOSE.
bool too_close_to_start(void* mem, rte_real_t time, rte_real_t tout) {
  long steps = 0;
  CVodeGetNumSteps(mem, &steps);
  const rte_real_t rounding = kEpsilon * std::max(std::abs(time), std::abs(tout));
  // Only the first step after a start or restart is affected, since later ones already have a step
  // size. The comparison includes equality, so a window of zero length, even at time 0, counts as
  // too close.
  return steps == 0 && std::abs(tout - time) <= 2 * rounding;
}

// Returns CVODE's flag. Unless that is negative, the problem has moved to the end of the step.
int take_step(rte_ode_cvode_t& integrator, rte_ode_problem_t& problem, rte_real_t tout) {
  N_Vector y = integrator.y_work.get();
  // CVODE writes to a local time, so a failed step leaves the problem's time and states as they
  // were.
  rte_real_t time = problem.time;
  const int flag = CVode(integrator.cvode_mem.get(), tout, y, &time, CV_ONE_STEP);
  if (flag >= 0) {
    problem.time = time;
    // The count is that of the states, not the length of `y`, so the placeholder element never
    // reaches the problem.
    std::copy_n(elements(y).begin(), problem.states.size(), problem.states.begin());
  }
  return flag;
}

// CVODE writes one entry for each indicator: 0 for no root, otherwise 1 or -1 for the direction.
// `roots_found` must therefore be as long as the number of indicators. Of several simultaneous
// roots only the lowest index is returned: 0, -1, 1 gives 1.
int first_root(rte_ode_cvode_t& integrator) {
  std::vector<int>& found = integrator.roots_found;
  CVodeGetRootInfo(integrator.cvode_mem.get(), found.data());
  const auto root = std::ranges::find_if(found, [](int direction) { return direction != 0; });
  return root == found.end() ? kNoCrossing : static_cast<int>(root - found.begin());
}

void log_step(void* mem, const rte_ode_problem_t& problem) {
  int last_order = 0, order = 0;
  realtype last_step = 0.0, step = 0.0;
  CVodeGetLastOrder(mem, &last_order);
  CVodeGetCurrentOrder(mem, &order);
  CVodeGetLastStep(mem, &last_step);
  CVodeGetCurrentStep(mem, &step);
  const LogScope scope(problem.log, kLogLevelInfo, "CVode", "CVode completed a step at <time:%f>",
                       problem.time);
  rte_log_fmt(problem.log, scope.node(), logInfo,
              "<lastUsedOrder: %d, newOrder: %d, lastUsedStepsize: %g, newStepsize: %g>",
              last_order, order, last_step, step);
}

// CVodeReInit sets these counters back to 0, so the figures cover the time since the last restart,
// not the whole simulation.
void log_statistics(void* mem, rte_log_t* log) {
  const LogScope scope(log, kLogLevelInfo, "CVodeStatistics", "Simulation statistics");
  if (!scope) return;
  const auto log_counter = [&](const char* format, int (*read)(void*, long*)) {
    long count = 0;
    read(mem, &count);
    rte_log_fmt(log, scope.node(), logInfo, format, count);
  };
  log_counter("<nsteps: %d>", CVodeGetNumSteps);
  log_counter("<nfevals: %d>", CVodeGetNumRhsEvals);
  log_counter("<nerrfails: %d>", CVodeGetNumErrTestFails);
  log_counter("<nniters: %d>", CVodeGetNumNonlinSolvIters);
  log_counter("<nnfails: %d>", CVodeGetNumStepSolveFails);
}

}  // namespace

// `*where` is set only on success; on a failure the partly built integrator is released on return.
// CVODE keeps the address of `solver` for its callbacks, so the solver must neither move nor go
// away while the integrator lives.
int rte_ode_cvode_new(void** where, rte_ode_solver_t* solver) {
  const rte_ode_problem_t& problem = *solver->ode_problem;
  auto integrator = new_record<rte_ode_cvode_t>([&](rte_ode_cvode_t& created) {
    // CVodeGetRootInfo later writes into this vector without knowing its length.
    created.roots_found.resize(problem.sizes.event_indicators);
  });
  if (!integrator) {
    rte_log_node(problem.log, logError, "Error", "Failed to allocate the internal CVODE struct.");
    return -1;
  }
  if (!allocate(*integrator, problem.sizes.states)) {
    rte_log_node(problem.log, logError, "Error", "Failed to allocate the CVODE struct.");
    return -1;
  }
  if (!configure(*integrator, *solver)) return -1;
  *where = integrator.release();
  return 0;
}

// Advances step by step until `tout`, an event, a termination or an error. `initialize` must be
// set when the problem's time or states have changed since the last call, because CVODE otherwise
// continues from its own history.
rte_ode_status_t rte_ode_cvode_solve(rte_ode_solver_t* solver, rte_real_t tout, int initialize) {
  rte_ode_problem_t& problem = *solver->ode_problem;
  rte_ode_cvode_t& integrator = record(solver->integrator);
  void* mem = integrator.cvode_mem.get();

  if (initialize && !restart(integrator, problem)) return RTE_ODE_ERROR;
  if (too_close_to_start(mem, problem.time, tout)) {
    // Only the problem's time moves. The states stay as they are, and no step is completed.
    problem.time = tout;
    return RTE_ODE_OK;
  }
  // Without a stop time CVODE may step beyond `tout` and evaluate the model there. It forgets the
  // stop time once it has reached it, so each call sets it anew.
  if (!succeeded(problem, CVodeSetStopTime(mem, tout),
                 "Failed to specify the stop time. Returned with <error_flag: %d>")) {
    return RTE_ODE_ERROR;
  }

  for (int stalled_steps = 0;;) {
    const rte_real_t start = problem.time;
    // After 500 steps in a row without progress, CV_TOO_MUCH_WORK takes the place of another step
    // and leaves through the same error path as CVODE's own failures.
    const int flag =
        stalled_steps < kMaxStalledSteps ? take_step(integrator, problem, tout) : CV_TOO_MUCH_WORK;
    if (!succeeded(problem, flag,
                   "Failed to calculate the next step. Returned with <error_flag: %d>")) {
      return RTE_ODE_ERROR;
    }
    // The test is written so that a time that stands still counts as stalled, and a single step
    // that advances starts the count again.
    stalled_steps = problem.time > start ? 0 : stalled_steps + 1;
    if (logs_steps(problem)) log_step(mem, problem);
    if (flag == CV_ROOT_RETURN) solver->crossed_indicator = first_root(integrator);

    // The step is completed even when it ended at a root. A step event then takes precedence over
    // a termination, and both over the state event, although the crossed indicator has been
    // recorded by then.
    const std::optional<StepSignals> signals = complete_step(problem);
    if (!signals) return RTE_ODE_ERROR;
    if (signals->step_event) return stop_for_event(problem, "StepEvent");
    if (signals->terminate) return stop_for_termination(problem);
    if (flag == CV_ROOT_RETURN) return stop_for_event(problem, "StateEvent");
    // The one remaining result is CV_TSTOP_RETURN: `tout` has been reached. CV_SUCCESS means an
    // ordinary step on the way, so the loop goes on.
    if (flag != CV_SUCCESS) return RTE_ODE_OK;
  }
}

void rte_ode_cvode_delete(rte_ode_solver_t* solver) {
  const auto integrator = take_integrator<rte_ode_cvode_t>(*solver);
  // The counters live in CVODE's memory, so they are logged while `integrator` still holds it.
  if (integrator) log_statistics(integrator->cvode_mem.get(), solver->ode_problem->log);
}

// Writes the state twice: a writer without a buffer first counts the bytes, then the block of that
// size is filled. The caller owns the record and gives it back through rte_free_ode_cvode_state.
void* rte_new_ode_cvode_state(void* integrator) {
  const auto fill = [&](rte_save_ode_cvode_t& saved) {
    ByteWriter counter;
    cvode::write_block(record(integrator), counter);
    saved.block.resize(counter.size());
    rte_get_ode_cvode_state(integrator, &saved);  // So that every record can be restored.
  };
  return new_record<rte_save_ode_cvode_t>(fill).release();
}

void rte_free_ode_cvode_state(void* saved) { delete static_cast<rte_save_ode_cvode_t*>(saved); }

// Overwrites an existing record without resizing its block, so the record should come from an
// integrator with the same dimensions.
int rte_get_ode_cvode_state(void* integrator, void* saved) {
  if (saved == nullptr) return -1;
  ByteWriter out(static_cast<rte_save_ode_cvode_t*>(saved)->block);
  cvode::write_block(record(integrator), out);
  return out.ok() ? 0 : -1;
}

int rte_set_ode_cvode_state(void* integrator, const void* saved) {
  if (saved == nullptr) return -1;
  ByteReader in(static_cast<const rte_save_ode_cvode_t*>(saved)->block);
  cvode::load_block(record(integrator), in);
  return in.ok() ? 0 : -1;
}

// Adds to `*size` instead of setting it, so the caller must start it off: 100 with a block of 40
// bytes becomes 140.
int rte_get_ode_cvode_state_size(void*, const void* saved, std::size_t* size) {
  if (saved == nullptr) return -1;
  *size += static_cast<const rte_save_ode_cvode_t*>(saved)->block.size();
  return 0;
}

// Only the bytes of the block are written, without their length. Reading them back thus needs a
// record whose block already has the right size.
void rte_get_serialized_ode_cvode_state(void*, const void* saved, ByteWriter* position) {
  position->write_all(static_cast<const rte_save_ode_cvode_t*>(saved)->block);
}

void rte_get_deserialized_ode_cvode_state(void* integrator, void* saved, ByteReader* position) {
  // The check runs on a copy of the reader, so `*position` still stands at the start of the block
  // when it is read for good. If the check fails, the saved record keeps its old content.
  ByteReader trial = *position;
  cvode::check_block(record(integrator), trial);
  if (position->require(trial.ok())) {
    position->read_all(static_cast<rte_save_ode_cvode_t*>(saved)->block);
  }
}

}  // namespace tarnwick
