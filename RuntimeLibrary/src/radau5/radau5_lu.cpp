// One elimination and one substitution, for real and for complex entries.
#include "radau5/radau5_lu.h"

#include <cmath>
#include <complex>

namespace tarnwick::radau5 {
namespace {

// Views of a column. T is double, or const double for a column that is only read.
template <class T>
struct RealColumn {
  // Both accessors are const because they reach through the span, so views can be passed by value.
  // For const double, `set` is never instantiated.
  double operator[](int row) const { return values[row]; }
  void set(int row, double value) const { values[row] = value; }

  std::span<T> values;
};

template <class T>
struct ComplexColumn {
  // Joins an entry from two separate matrices, and returns a copy, so changes have to go through
  // `set`.
  std::complex<double> operator[](int row) const { return {re[row], im[row]}; }
  void set(int row, std::complex<double> value) const {
    re[row] = value.real();
    im[row] = value.imag();
  }

  std::span<T> re, im;
};

double magnitude(double value) { return std::abs(value); }
// Cheaper than the modulus and good enough to rank pivots: 3 - 4i counts as 7, not 5. It is 0 only
// if both parts are.
double magnitude(std::complex<double> value) {
  return std::abs(value.real()) + std::abs(value.imag());
}

template <class Column>
int pivot_row(Column column, int k, int n) {
  int best = k;
  for (int row = k + 1; row < n; ++row) {
    // The strict comparison keeps the earliest row on a tie, and row k itself if the whole column
    // is 0.
    if (magnitude(column[row]) > magnitude(column[best])) best = row;
  }
  return best;
}

template <class Column>
void interchange(Column column, int first, int second) {
  const auto value = column[first];
  column.set(first, column[second]);
  column.set(second, value);
}

// Adds `factor` times `source` to `target`, in the rows [begin, end).
template <class Target, class Scalar, class Source>
void add_multiple(Target target, Scalar factor, Source source, int begin, int end) {
  for (int row = begin; row < end; ++row) target.set(row, target[row] + source[row] * factor);
}

// Applies step k of the elimination to a later column or to a right-hand side.
template <class Target, class Multipliers>
void eliminate(Target target, Multipliers multipliers, int k, int pivot, int n) {
  // The interchange comes first because the factor is the entry that it brings into row k. The
  // multipliers are stored negated, hence an addition.
  interchange(target, k, pivot);
  add_multiple(target, target[k], multipliers, k + 1, n);
}

// `column(j)` is a view of column j.
template <class Columns>
int factorize(const Columns& column, std::span<int> ip) {
  const auto n = static_cast<int>(ip.size());
  int sign = 1;
  for (int k = 0; k < n; ++k) {
    const auto current = column(k);
    const int pivot = pivot_row(current, k, n);
    // Rows are recorded counting from 1. For the columns (2, 4) and (1, 3), ip[0] becomes 2, the
    // first column (4, -0.5) and the second (3, -0.5).
    ip[k] = pivot + 1;
    if (pivot != k) sign = -sign;
    interchange(current, k, pivot);
    // Only an exact 0 counts as singular. The result is k + 1, so that a failure in the first
    // column differs from success.
    if (magnitude(current[k]) == 0.0) {
      ip.back() = 0;
      return k + 1;
    }
    const auto reciprocal = 1.0 / current[k];
    for (int row = k + 1; row < n; ++row) current.set(row, -current[row] * reciprocal);
    for (int j = k + 1; j < n; ++j) eliminate(column(j), current, k, pivot, n);
  }
  // The last step has no choice of row, so its place holds the parity of the interchanges instead.
  // `ip` must not be empty.
  ip.back() = sign;
  return 0;
}

template <class Columns, class Column>
void substitute(const Columns& column, std::span<const int> ip, Column b) {
  const auto n = static_cast<int>(ip.size());
  // Interchanges and eliminations alternate as in factorize, which leaves earlier multipliers
  // unswapped. The last entry of `ip` is no row and is skipped.
  for (int k = 0; k < n - 1; ++k) eliminate(b, column(k), k, ip[k] - 1, n);
  // Back substitution goes by columns. With the factors above, (3, 7) becomes (7, -0.5) and then
  // the solution (1, 1).
  for (int k = n - 1; k >= 0; --k) {
    b.set(k, b[k] / column(k)[k]);
    add_multiple(b, -b[k], column(k), 0, k);
  }
}

}  // namespace

// Overwrites `a` with the triangle and the multipliers. After a nonzero result they are incomplete
// and must not reach _sol.
int _dec(DenseMatrix& a, std::span<int> ip) {
  return factorize([&](int j) { return RealColumn<double>{a.column(j)}; }, ip);
}

int _decc(DenseMatrix& ar, DenseMatrix& ai, std::span<int> ip) {
  return factorize([&](int j) { return ComplexColumn<double>{ar.column(j), ai.column(j)}; }, ip);
}

// Leaves the factors alone, so one factorization serves both the Newton corrections and the error
// estimate. The solution replaces `b`.
void _sol(const DenseMatrix& a, std::span<const int> ip, std::span<double> b) {
  const auto column = [&](int j) { return RealColumn<const double>{a.column(j)}; };
  substitute(column, ip, RealColumn<double>{b});
}

void _solc(const DenseMatrix& ar, const DenseMatrix& ai, std::span<const int> ip,
           std::span<double> br, std::span<double> bi) {
  const auto column = [&](int j) {
    return ComplexColumn<const double>{ar.column(j), ai.column(j)};
  };
  substitute(column, ip, ComplexColumn<double>{br, bi});
}

}  // namespace tarnwick::radau5
