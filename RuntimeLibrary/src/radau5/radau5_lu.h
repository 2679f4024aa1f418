// Gaussian elimination with partial pivoting, in place, for a real matrix and for a complex one
// that is stored as its real and imaginary parts.
//
// The multipliers are stored negated below the diagonal. ip[k] is the row of the k-th pivot,
// counted from 1, except that the last entry is the sign of the permutation, or 0 for a singular
// matrix.
#pragma once

#include <span>

#include "rte/support/dense_matrix.h"

namespace tarnwick::radau5 {

// Return 0, or the step, counted from 1, whose pivot is exactly 0.
int _dec(DenseMatrix& a, std::span<int> ip);
int _decc(DenseMatrix& ar, DenseMatrix& ai, std::span<int> ip);

// Replace a right-hand side by the solution, given the factors of a regular matrix.
void _sol(const DenseMatrix& a, std::span<const int> ip, std::span<double> b);
void _solc(const DenseMatrix& ar, const DenseMatrix& ai, std::span<const int> ip,
           std::span<double> br, std::span<double> bi);

}  // namespace tarnwick::radau5
