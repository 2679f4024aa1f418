// Prototypes of the LAPACK and BLAS routines that the unit uses. Matrices are column-major.
//
// Fortran passes the length of every character argument after the visible ones. All of ours are one
// letter long, which the default arguments say.
#pragma once

#include <cstddef>

extern "C" {

// Fortran takes its arguments by reference, so even plain scalars are passed as pointers. A stride
// of 1 means contiguous entries.
double dnrm2_(const int* n, const double* x, const int* incx);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
void daxpy_(const int* n, const double* alpha, const double* x, const int* incx, double* y,
            const int* incy);
// With beta = 0 the old content of y is not read, so y may be uninitialized. y must not overlap a
// or x.
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy, std::size_t trans_length = 1);
void dger_(const int* m, const int* n, const double* alpha, const double* x, const int* incx,
           const double* y, const int* incy, double* a, const int* lda);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc, std::size_t transa_length = 1,
            std::size_t transb_length = 1);

// A positive info names an exactly zero pivot: the factors are complete, but solving with them
// would divide by zero. The row numbers in ipiv count from 1.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Takes a and ipiv exactly as dgetrf_ left them, and overwrites b by the solution.
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, std::size_t trans_length = 1);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
// anorm is the norm of the matrix before factorization, so it has to be computed before dgetrf_
// overwrites a, and in the same norm that is asked for here.
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm,
             double* rcond, double* work, int* iwork, int* info, std::size_t norm_length = 1);
double dlange_(const char* norm, const int* m, const int* n, const double* a, const int* lda,
               double* work, std::size_t norm_length = 1);
// Only computes the row and column scale factors and leaves a alone; dlaqge_ then applies them if
// scaling is worthwhile, and reports in equed what it did.
void dgeequ_(const int* m, const int* n, const double* a, const int* lda, double* r, double* c,
             double* rowcnd, double* colcnd, double* amax, int* info);
void dlaqge_(const int* m, const int* n, double* a, const int* lda, const double* r,
             const double* c, const double* rowcnd, const double* colcnd, const double* amax,
             char* equed, std::size_t equed_length = 1);
// As in the two routines below, lwork = -1 only asks for the best work size, which is returned in
// work[0]. Otherwise a is overwritten.
void dgesdd_(const char* jobz, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork,
             int* iwork, int* info, std::size_t jobz_length = 1);
void dgelss_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, int* info);
// jpvt is read as well as written: a nonzero entry moves its column to the front before pivoting
// starts, so clear the array to leave all columns free.
void dgeqp3_(const int* m, const int* n, double* a, const int* lda, int* jpvt, double* tau,
             double* work, const int* lwork, int* info);

}  // extern "C"
