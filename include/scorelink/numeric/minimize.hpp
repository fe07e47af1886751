// Numerical toolkit: index-range matrices, vector kernels, the quasi-Newton
// minimiser with its backtracking line search, and the bisection root
// finder.
//
// Vectors are double arrays indexed from an offset: with offset 1 (the only
// one the minimiser uses) a vector of n elements occupies x[1..n] of an array
// of n + 1 elements.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Callback shapes
// ---------------------------------------------------------------------------

// Objective of the minimiser: the criterion at the point x[1..n].
using mv_objective = double (*)(const double* x);
// Gradient of the minimiser: writes the gradient at x[1..n] into g[1..n].
using mv_gradient = void (*)(const double* x, double* g);
// Function of the root finder: writes f(x) into *value; *second is a second
// output of the shape that the root finder never reads.
using mv_root_function = void (*)(double x, double* value, double* second);

// ---------------------------------------------------------------------------
// Index-range matrices
// ---------------------------------------------------------------------------

// A zero-filled matrix whose elements m[i][j] are addressable for
// row_lo <= i <= row_hi and col_lo <= j <= col_hi (rows and columns below the
// lower bounds exist but are not used). The mode names the element type and
// must match T: 0 char, 1 int, 2 float, 3 double; any other mode ends through
// mv_error with source "allocate_matrix" and "wrong input mode". Lower bounds
// must not be negative. Defined for T = char, int, float, double.
template <class T>
Matrix<T> allocate_matrix(int mode, int row_lo, int row_hi, int col_lo, int col_hi);

// Releases the storage of a matrix from allocate_matrix (it becomes empty).
// A mode outside 0..3, or one that does not match T, ends through mv_error
// with source "mv_release_matrixor" and "wrong input mode".
template <class T>
void mv_release_matrix(int mode, Matrix<T>* m, int row_lo, int col_lo);

extern template Matrix<char> allocate_matrix<char>(int, int, int, int, int);
extern template Matrix<int> allocate_matrix<int>(int, int, int, int, int);
extern template Matrix<float> allocate_matrix<float>(int, int, int, int, int);
extern template Matrix<double> allocate_matrix<double>(int, int, int, int, int);
extern template void mv_release_matrix<char>(int, Matrix<char>*, int, int);
extern template void mv_release_matrix<int>(int, Matrix<int>*, int, int);
extern template void mv_release_matrix<float>(int, Matrix<float>*, int, int);
extern template void mv_release_matrix<double>(int, Matrix<double>*, int, int);

// ---------------------------------------------------------------------------
// Vector kernels over indices offset .. offset + n - 1. mv_scale, mv_dot,
// mv_daxpy and mv_r1update accept offset 0 or 1 only; any other value ends
// through mv_error with the function's name and "wrong offset info".
// ---------------------------------------------------------------------------

// y[i] = alpha x[i] (y may be x).
void mv_scale(double* y, double alpha, const double* x, int n, int offset);
// Sum of x[i] y[i].
double mv_dot(const double* x, const double* y, int n, int offset);
// y[i] = y[i] + alpha x[i].
void mv_daxpy(double* y, double alpha, const double* x, int n, int offset);
// A[i][j] = A[i][j] + alpha x[i] x[j] for all i, j.
void mv_r1update(Matrix<double>& A, double alpha, const double* x, int n, int offset);
// y[i] = sum over j of A[i][j] x[j] (offset not checked).
void mv_matvec(double* y, const Matrix<double>& A, const double* x, int n, int offset);

// ---------------------------------------------------------------------------
// Minimiser, line search, root finder
// ---------------------------------------------------------------------------

// Backtracking line search with quadratic and cubic interpolation from
// xold[1..n] along p[1..n] (p is scaled down in place when longer than
// stpmax); g is the gradient at xold. Writes the accepted point into x and
// returns 0, or returns 1 with x = xold when the step became too small or no
// step could be tried (the criterion or the slope at xold not finite). A
// negative discriminant of the cubic ends through mv_error ("mv_lnsrch",
// "Roundoff problem").
int mv_lnsrch(const double* xold, int n, const double* g, double* p, double stpmax,
              mv_objective func, double* x);

// Minimises func from x[1..n] by a BFGS update of the inverse Hessian. The
// iteration stops when the step is shorter than 1e-8 or the gradient norm is
// below gtol (the step test first). On return x holds the last accepted
// point, *iter the number of completed iterations and *fret the criterion at
// the point from which the last step was taken.
//
// There is no iteration limit. With callbacks that are functions of x alone
// the iteration is deterministic, so a run that comes back to a state (point
// and inverse Hessian, bit for bit) it had before repeats itself forever;
// such a run ends through mv_error with source "mv_quasi_newton". A run that
// stops by its own tests never repeats a state, so this check cannot change
// its result. A run that stops at a point where the criterion or the
// gradient is not finite ends through mv_error as well: it found no minimum.
void mv_quasi_newton(double* x, int n, double gtol, int* iter, double* fret, mv_objective func,
                     mv_gradient dfunc);

// A root of f in [a, b] (either order) by bisection until the bracket is not
// wider than tol; returns the last midpoint. Ends through mv_error
// ("mv_find_root", "no root found exists on the interval") when f(a) f(b) > 0.
// An interval not wider than tol gives its midpoint. Bisection also stops
// once the bracket can no longer shrink in double precision.
double mv_find_root(mv_root_function f, double a, double b, double tol);

}  // namespace scorelink
