// Cubic-spline postsmoothing of equipercentile equivalents, and the cubic
// smoothing splines (Reinsch's method) behind it: the banded-matrix and
// Cholesky helpers, the fit, evaluation with linear continuation outside the
// fitted range, and the inverse.
//
// Conventions
// -----------
// * A matrix is a dense row-major array of doubles: element (i, j) of an
//   r x c matrix is at index i*c + j. The caller provides the storage; a
//   std::vector's or a scorelink::Matrix's data() can be passed.
// * The spline over N knots x[0] < ... < x[N-1] is stored in cmat as four
//   blocks of N-1 doubles, one after the other: a[0..N-2], b, c, d. On
//   [x[i], x[i+1]] it is a[i] + b[i] t + c[i] t^2 + d[i] t^3, t = x - x[i].
// * Messages go to standard output. The fatal ones (a matrix that is not
//   positive definite, a missing array, an evaluation point outside the
//   continued range, a knot range that does not fit) end the program with
//   exit status -1; warnings are printed and the computation goes on.
#pragma once

#include <cstdio>
#include <span>
#include <vector>

#include "scorelink/core.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Cholesky factorization and solutions
// ---------------------------------------------------------------------------

// In-place Cholesky factorization of the symmetric positive definite n x n
// matrix a = U'U: U in the upper triangle and on the diagonal, U' mirrored
// into the lower triangle.
void dpdch(double* a, int n);
// Solves with the lower triangle of f (forward substitution); b is
// overwritten by the solution.
void chol_forward(double* b, const double* f, int n);
// Solves with the upper triangle of f (back substitution); b is overwritten.
void chol_back(double* b, const double* f, int n);
// x = a^-1 b through dpdch, chol_forward and chol_back; a is overwritten by
// its factor.
void chsol(double* x, const double* b, double* a, int n);

// ---------------------------------------------------------------------------
// Banded matrices (entries outside the band are written as 0)
// ---------------------------------------------------------------------------

// t (c x r) = a' for a r x c, entries with |i - j| <= 2.
void dtdmt(double* t, const double* a, int r, int c);
// b = s a for a r x c: the whole matrix copied when s = 1, all zero when
// s = 0, otherwise the band |i - j| <= 2 scaled.
void dtdsm(double* b, double s, const double* a, int r, int c);
// c (r x nc) = a (r x k) b (k x nc) for columns and summation indices within
// 3 of the row index.
void dtdmm(double* c, const double* a, const double* b, int r, int k, int nc);
// c = a + b (both r x nc) on the band |i - j| <= 2.
void dtdma(double* c, const double* a, const double* b, int r, int nc);
// y[i] = sum of a[i][j] v[j] over 0 <= j < c with |i - j| <= 2, for i < r.
void band_mv(double* y, const double* a, const double* v, int r, int c);

// The tridiagonal (n-1) x (n-1) matrix T of the fit for interval widths
// h[0..n-1]; equal = 1 takes every width as h[0].
void setup_matrixT(int equal, double* t, int n, const double* h);
// Q' ((n-1) x (n+1)), the second-difference matrix for widths h[0..n-1];
// equal = 1 takes every width as h[0].
void setup_qt(int equal, double* qt, int n, const double* h);

// ---------------------------------------------------------------------------
// The smoothing spline
// ---------------------------------------------------------------------------

// Fits the smoothing spline through the N >= 3 knots x with values y and
// standard errors dy: it minimizes the integral of the squared second
// derivative subject to sum(((g(x[i]) - y[i])/dy[i])^2) <= (x[N-1] - x[0] + 1) s.
// Writes the 4(N-1) coefficients to cmat and returns the number of linear
// solutions performed (at most 35). A null argument prints a message and
// returns 0 without fitting.
int sspline(const double* x, const double* y, const double* dy, int n, double s, double* cmat);

// a + b t + c t^2 + d t^3 with t = x - xleft; warns when x is outside
// [xleft, xright] and evaluates anyway.
double cubicPoly(double xleft, double xright, double a, double b, double c, double d, double x);
// The line through (x0, y0) and (x1, y1) at x; warns when its slope is ~0.
double linearPoly(double x0, double y0, double x1, double y1, double x);

// Fits the spline over the knots x[low..high] (n locations with values y
// and standard errors dy; at least three knots, 0 <= low, high <= n - 1) and
// evaluates it at the m points xv into out. Below x[low] (down to -0.5) the
// values follow the line to (-0.5, -0.5); above x[high] (up to x[n-1] + 0.5)
// the line to (x[n-1] + 0.5, top + 0.5), top being the last location of the
// other scale. cmat receives the 4(high - low) coefficients.
void postSmooth(const double* x, const double* y, const double* dy, int n, double s, int low,
                int high, double top, const double* xv, int m, double* out, double* cmat);

// The x in [xleft, xright] at which the cubic takes the value y, by
// bisection. Prints an error and returns y itself when the cubic does not
// increase across the interval (error 1) or y lies outside its values
// there (error 2).
double inverseCubicPoly(double xleft, double xright, double a, double b, double c, double d,
                        double y);
// The inverse of the spline with K intervals over the knots x[0..K] at the m
// values yv, into out. A value outside the spline's range prints an error and
// leaves it and the remaining outputs unset.
void inverseSSpline(const double* x, const double* cmat, int k, const double* yv, int m,
                    double* out);
// Fits as postSmooth, then evaluates the inverse at the m points xv of the
// other scale (whose last location is top), continued by the lines through
// (-0.5, -0.5) and (top + 0.5, x[n-1] + 0.5).
void inversePostSmooth(const double* x, const double* y, const double* dy, int n, double s, int low,
                       int high, double top, const double* xv, int m, double* out, double* cmat);

// ---------------------------------------------------------------------------
// Postsmoothing of equipercentile equivalents in both directions
// ---------------------------------------------------------------------------

// The fit of one direction: the equivalents of the form with ns score
// categories, smoothed over the locations low..high whose percentile ranks
// lie between prlow and prhigh and continued linearly outside them. The
// arrays are sized on the first call (and on the first bootstrap
// replication) and reused afterwards.
struct CUBSPL_FIT {
    int ns = 0;          // score categories of the form being smoothed
    double s = 0.0;      // smoothing parameter
    double prlow = 0.0;  // percentile-rank limits of the spline range
    double prhigh = 0.0;
    int low = 0;  // first and last location of the spline range
    int high = 0;
    int nparm = 0;                 // knots, high - low + 1
    const double* eraw = nullptr;  // the unsmoothed equivalents (eraw[0] of the results)
    const double* se = nullptr;    // their standard errors (the caller's array)
    std::vector<double> cmat;      // [4 ns]: blocks v0, v1, v2, v3 of nparm - 1 entries
    std::vector<double> eeq;       // [ns] postsmoothed equivalents
    std::vector<double> inverse;   // [ns of the other form], Y-to-X only: the inverse
                                   // of the smoothed function at every X score
};

// Postsmooths the equipercentile equatings of X to Y (inall_xy, r_xy) and of
// Y to X (inall_yx, r_yx), run before with the same design: 'R' or 'S', or
// 'C' with frequency estimation ('E'), modified frequency estimation ('F')
// or chained equipercentile equating ('C'). se_xy and se_yx are the standard
// errors of eraw[0] of each direction, one per score of the form equated;
// the fits go to cub_xy and cub_yx (and are linked from the cubspl field of
// inall_xy and inall_yx), and the average of the smoothed X-to-Y function
// and the inverse of the smoothed Y-to-X function to inall and r. rep is the
// bootstrap replication, 0 for the actual data. The arrays se refers to must
// outlive the fits.
void Wrapper_Smooth_CubSpl(char design, INALL* inall_xy, const RAWEQ_RESULTS* r_xy,
                           const double* se_xy, CUBSPL_FIT* cub_xy, INALL* inall_yx,
                           const RAWEQ_RESULTS* r_yx, const double* se_yx, CUBSPL_FIT* cub_yx,
                           double prlow, double prhigh, double s, int rep, INALL* inall,
                           RAWEQ_RESULTS* r);
// The same with standard errors whose lengths are checked against the score
// categories of the two forms (a std::vector, or a span of a row such as
// std::span<const double>(braw.bse[0], braw.bse.cols())).
void Wrapper_Smooth_CubSpl(char design, INALL* inall_xy, const RAWEQ_RESULTS* r_xy,
                           std::span<const double> se_xy, CUBSPL_FIT* cub_xy, INALL* inall_yx,
                           const RAWEQ_RESULTS* r_yx, std::span<const double> se_yx,
                           CUBSPL_FIT* cub_yx, double prlow, double prhigh, double s, int rep,
                           INALL* inall, RAWEQ_RESULTS* r);

// Smooths one direction: ns score categories of the form being smoothed,
// ns1 of the other form; inverse_wanted != 0 also fills cub_d->inverse.
void cubspl_direction(char design, INALL* inall_d, const RAWEQ_RESULTS* r_d, const double* se_d,
                      CUBSPL_FIT* cub_d, double prlow, double prhigh, double s, int ns, int ns1,
                      int inverse_wanted);

// The report: at level 0 the averaged equivalents only, at level 1 with
// the X-to-Y fit, at level 2 with both fits.
void Print_Smooth_CubSpl(std::FILE* fp, const char* title, const INALL* inall_xy,
                         const INALL* inall_yx, const INALL* inall, const RAWEQ_RESULTS* r,
                         int level);
// The table of one fit, letter 'X' or 'Y'.
void print_cubspl_direction(std::FILE* fp, const INALL* inall_d, char letter);

}  // namespace scorelink
