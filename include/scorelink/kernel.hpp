// Kernel equating: Gaussian-kernel continuization of discrete score
// distributions, bandwidth selection, equating in the random-groups,
// single-group, counterbalanced, post-stratification and chained designs,
// and delta-method standard errors of the equated scores.
//
// A discrete distribution is J score points x[0..J-1] (ascending) with
// probabilities r[0..J-1] summing to 1. For a bandwidth h > 0 the
// continuized variable keeps the mean mu and variance sigma^2 of the discrete
// one: a = sqrt(sigma^2/(sigma^2 + h^2)) and
// R_j(t) = (t - a x_j - (1 - a) mu)/(a h). A distribution with zero variance
// (all probability on one score point) has no continuization: every routine
// that needs one ends the program through fatal_exit.
//
// Bivariate fits enter as BLL_FIT records (scorelink/smooth/loglinear.hpp):
// the cell probabilities are bfd/n over nsx x nsv cells, and a cell vector
// holds cell (i, j) at i + nsx*j (the first index varies fastest).
// Matrices follow the conventions of scorelink/numeric.hpp.
#pragma once

#include "scorelink/core.hpp"
#include "scorelink/smooth/loglinear.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Continuization and equating
// ---------------------------------------------------------------------------

// 0.398942280401433 exp(-z^2/2).
double normal_pdf(double z);
// Standard normal distribution function by the Abramowitz-Stegun polynomial
// (absolute error below about 7.5e-8).
double normal_cdf(double z);

// Density f_h(t), distribution function F_h(t) and density derivative
// f_h'(t) of the continuized distribution.
double kernel_pdf(int J, const double* x, const double* r, double h, double t);
double kernel_cdf(int J, const double* x, const double* r, double h, double t);
double kernel_pdf_deriv(int J, const double* x, const double* r, double h, double t);

// Penalties of a bandwidth: the squared distance of f_h from r at the score
// points, and the number of score points with a local minimum of f_h within
// a quarter point; kernel_penalty = pen1 + K pen2.
double kernel_pen1(int J, const double* x, const double* r, double h);
double kernel_pen2(int J, const double* x, const double* r, double h);
double kernel_penalty(int J, const double* x, const double* r, double h, double K);

// The bandwidth minimizing kernel_penalty over [0.0001, 3]: the end points
// when the probes show a monotone penalty, otherwise a golden-section search.
double kernel_bandwidth(int J, const double* x, const double* r, double K);

// The t with F_h(t) = p by bisection on [x[0] - 5, x[J-1] + 5] (tolerance
// 1e-6 on p, at most 201 midpoints); x[0] or x[J-1] when p lies outside
// F_h of that interval.
double kernel_inverse_cdf(int J, const double* x, const double* r, double h, double p);

// eq[i] = G_hy^-1(F_hx(x[i])) for i < Jx.
void kernel_equate(int Jx, const double* x, const double* r, double hx, int Jy, const double* y,
                   const double* s, double hy, double* eq);

// Single group: one fit of (X, Y); writes eq[0..nsx-1].
void kernel_equate_sg(const BLL_FIT* fit, double* eq);
// CINEG post-stratification: fit_xv of (X, V) in population 1, fit_yv of
// (Y, V) in population 2 (same anchor points), w1 the weight of population 1;
// writes eq[0..fit_xv->nsx - 1].
void kernel_equate_pse(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq);
// CINEG chained equating: X to V in population 1, then V to Y in population 2.
void kernel_equate_chained(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq);

// phi((t - params[0])/params[1])/params[1]: the normal density with mean
// params[0] and standard deviation params[1]. np must be 2 and the standard
// deviation positive; anything else ends the program through fatal_exit.
double normal_pdf_params(int np, const double* params, double t);
// sum(v)/n (n >= 1) and sum((v - mean)^2)/(n - 1) (n >= 2); smaller n ends
// the program through fatal_exit.
double sample_mean(const double* v, int n);
double sample_variance(const double* v, int n);

// ---------------------------------------------------------------------------
// Standard errors of equating
// ---------------------------------------------------------------------------

// Householder QR decomposition in place of the m x n matrix A (m >= n; A has
// at least m rows and n columns). c and d hold m values each. Afterwards R
// (n x n) has d[0..n-1] on its diagonal and A[i][j] above it (i < j); the
// Householder vector of reflection k is A[k..m-1][k] and c[k] is half its
// squared length. A column whose largest remaining magnitude is at most 1e-13
// is left as it is (c[k] = d[k] = 0). A square matrix gets n - 1 reflections
// and d[n-1] = A[n-1][n-1]. m < n ends the program through fatal_exit.
void qr_householder(Matrix<double>& A, int m, int n, double* c, double* d);

// Covariance factor C (sized here to K x P) of the cell probabilities p[0..K-1]
// of a log-linear fit with design matrix B (P rows by K cells) and sample size
// N: C C' = (D - pp')B'(B(D - pp')B')^+ B(D - pp')/N, D = diag(p). The
// premultiplied design (D^1/2 - sqrt(p) p')B' is decomposed by Householder
// reflections; a column that is numerically a combination of the columns
// before it is dropped (its remaining norm is at most 1e-13 of
// |a_k| + sum_i |y_i| |a_i|, y its coefficients on the earlier columns: the
// scale of their rounding error), so the covariance is that of the model
// spanned by the independent columns and does not follow rounding noise.
// A dropped column k gives zero column k of Q and C and zero row k of R.
//
// Writes "Bmatrix.out" in the current directory (replacing it): B, the
// decomposed matrix, Q, R, the cells where Q R misses the premultiplied
// design by more than 1e-6 relatively, the column pairs of Q that are not
// orthogonal to 1e-9, and C. When the file cannot be opened the factor is
// computed all the same.
void kernel_c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p,
                     Matrix<double>& C);

// grad[j] = dF_h(t)/dr_j for j < J (mu and sigma^2 vary with r; h is fixed).
void kernel_cdf_gradient(int J, const double* x, const double* r, double h, double* grad, double t);

// Cell vector p[i + nx*j] = P[i][j] and the marginal operators M (nx x nx*ny,
// M p = row sums) and N (ny x nx*ny, N p = column sums); M and N are sized
// here. The standard-error routines form these products directly from the
// cell index and never build M or N.
void kernel_vec_ops(int nx, int ny, const Matrix<double>& P, double* p, Matrix<double>& M,
                    Matrix<double>& N);

// The standard-error routines below equate as the routines above do and
// give one standard error per X score point; each leaves "Bmatrix.out"
// holding its last covariance factor (with two fits, the second one's).
//
// Random groups: Jx points x with fitted probabilities r of a univariate fit
// of degree cx to Nx persons (likewise Jy, y, s, cy, Ny for Y). Writes the
// equated scores eq[0..Jx-1] and their standard errors se[0..Jx-1].
void kernel_see_rg(int Jx, int cx, int Nx, const double* x, const double* r, int Jy, int cy, int Ny,
                   const double* y, const double* s, double* eq, double* se);
// Single group: one fit of (X, Y); eq and se have fit->nsx entries.
void kernel_see_sg(const BLL_FIT* fit, double* eq, double* se);
// Counterbalanced: fits of (X, Y) in groups 1 and 2 (same dimensions and
// degrees); wts = (wx, wy), the weights of group 1 for X and of group 2 for Y.
void kernel_see_cb(const BLL_FIT* fit1, const BLL_FIT* fit2, const double* wts, double* eq,
                   double* se);
// CINEG post-stratification (the inputs of kernel_equate_pse).
void kernel_see_pse(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq,
                    double* se);
// The same with the bandwidths fixed at hX = 1.9243 and hY = 2.0056.
void kernel_see_pse_fixed_h(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq,
                            double* se);
// CINEG chained equating (the inputs of kernel_equate_chained).
void kernel_see_chained(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq, double* se);

}  // namespace scorelink

#include "scorelink/kernel/wrappers.hpp"
