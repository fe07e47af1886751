// Continuized log-linear (CLL) equating: Gauss-Legendre quadrature and the
// continuous distributions of polynomial log-linear fits.
//
// The density of a fitted variable at any real score is the exponential of
// the fitted polynomial, divided by its integral over the score range; the
// equating function is e(x) = G^-1(F(x)) with the continuous distribution
// functions F (new form X) and G (old form Y).
//
// Domains. Univariate functions integrate over [lo, hi] as given (the
// random-groups equating passes each fit's lowest and highest score).
// Bivariate functions take the first variable over [minx - 0.5, maxx + 0.5]
// and the second over [minv - 0.5, maxv + 0.5] (half a score unit whatever
// the increment), max = min + (ns - 1) inc.
//
// Coefficients. A univariate density is given by b[0..nb-1], the exponent
// being sum_k b[k] x^k on the raw-score scale: b = (ap, Beta[0], ...,
// Beta[c-1]) of a ULL_FIT fitted with scale = 0. The bivariate functions
// read a BLL_FIT directly; a fit made with scale = 1 (standardized design
// columns) is first converted to the raw-score scale, so that the density
// reproduces the fitted frequencies at the score points in either case.
//
// Inverses bisect: a target below the distribution function at the lower
// end returns that end, one above its value at the upper end returns the
// upper end; otherwise at most 201 midpoints, stopping at the first with
// |p - F(m)| below the tolerance (1e-6 univariate, 1e-5 bivariate) and
// returning the last midpoint when none meets it.
//
// Endings (through fatal_exit): a normalising constant that is not a
// positive finite number (an empty domain, or an exponent that overflows),
// and pairs of fits whose shared score scales differ.
#pragma once

#include "scorelink/core.hpp"
#include "scorelink/smooth/loglinear.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Gauss-Legendre quadrature
// ---------------------------------------------------------------------------

// One rule: npairs positive nodes t[0..npairs-1] (ascending) and their
// weights, rounded to 14 decimal places. The n-point rule has n/2 pairs.
struct GL_RULE {
    int npairs = 0;
    const double* t = nullptr;
    const double* w = nullptr;
};

extern const GL_RULE gl_rule_16;
extern const GL_RULE gl_rule_32;
extern const GL_RULE gl_rule_64;

// One pass of a rule: sum_i (scale w_i) (f(m + h t_i) + f(m - h t_i)) over ascending i, the
// value at m + h t_i taken first.
template <class F>
double gl_rule_sum(const GL_RULE& rule, F& f, double m, double h, double scale)
{
    double s = 0.0;
    for (int i = 0; i < rule.npairs; i++) {
        const double d = h * rule.t[i];
        const double fp = f(m + d);
        const double fm = f(m - d);
        s += scale * rule.w[i] * (fp + fm);
    }
    return s;
}

// The rule applied once on [a, b]: h S with m = (a + b)/2, h = (b - a)/2
// and S = sum_i w_i (f(m + h t_i) + f(m - h t_i)). b < a gives a negative
// value, a = b gives 0 (f is not called). f is any callable double(double).
template <class F>
double gl_integrate(const GL_RULE& rule, F&& f, double a, double b)
{
    if (a == b) return 0.0;
    const double m = (a + b) / 2.0;
    const double h = (b - a) / 2.0;
    return h * gl_rule_sum(rule, f, m, h, 1.0);
}

// Product rule over [a, b] (first variable, outer) x [c, d] (second,
// inner): for each outer node the inner sums over all inner nodes with
// weights h_v w_j, first at x = m_x + h_x t_i, then at m_x - h_x t_i; the
// outer sum adds w_i times both; the result is h_x times the outer sum.
// f is any callable double(double x, double v). An empty side gives 0.
template <class F>
double gl_integrate_2d(const GL_RULE& rule, F&& f, double a, double b, double c, double d)
{
    if (a == b || c == d) return 0.0;
    const double mx = (a + b) / 2.0, hx = (b - a) / 2.0;
    const double mv = (c + d) / 2.0, hv = (d - c) / 2.0;
    auto inner = [&](double x) {
        auto fx = [&](double v) { return f(x, v); };
        return gl_rule_sum(rule, fx, mv, hv, hv);
    };
    return hx * gl_rule_sum(rule, inner, mx, hx, 1.0);
}

// Callback shapes of the fixed entry points. GL_FUNC is f(i1, i2, x), also
// written f(nb, coef, x): an integer and a coefficient array, so that
// cll_exp_poly plugs into every one-dimensional rule.
using GL_FUNC = double (*)(int i1, const double* i2, double x);
using GL_FUNC_K = double (*)(int nb, const double* coef, double x, int k);
using GL_FUNC_2D = double (*)(const BLL_FIT* fit, double x, double v);

double gl_integrate_16(GL_FUNC f, double a, double b, int i1, const double* i2);
double gl_integrate_32(GL_FUNC f, double a, double b, int i1, const double* i2);
double gl_integrate_64(GL_FUNC f, double a, double b, int nb, const double* coef);
double gl_integrate_64k(GL_FUNC_K f, double a, double b, int nb, const double* coef, int k);
double gl_integrate_2d_64(GL_FUNC_2D f, const BLL_FIT* fit, double a, double b, double c,
                          double d);
double gl_integrate_2d_32(GL_FUNC_2D f, const BLL_FIT* fit, double a, double b, double c,
                          double d);

// ---------------------------------------------------------------------------
// Univariate continuized distributions (nb = c + 1 coefficients b)
// ---------------------------------------------------------------------------

// exp(sum_{k<nb} b[k] x^k), x^0 = 1 also at x = 0.
double cll_exp_poly(int nb, const double* b, double x);
// x^k cll_exp_poly(nb, b, x).
double cll_exp_poly_xk(int nb, const double* b, double x, int k);
// cll_exp_poly / D (lo and hi are not used).
double cll_pdf(double lo, double hi, int nb, const double* b, double x, double D);
// 64-point rule of cll_exp_poly over [lo, x], divided by D (hi is not used).
double cll_cdf(double lo, double hi, int nb, const double* b, double x, double D);
// The x in [lo, hi] with cll_cdf = p (bisection, tolerance 1e-6).
double cll_inverse_cdf(double lo, double hi, int nb, const double* b, double p, double D);
// Random-groups equivalents of ns_x X scores: eq[i] = G^-1(F(x_scores[i])),
// F on [lo_x, hi_x], G on [lo_y, hi_y]. Returns ns_x.
int cll_equate_rg(double lo_x, double hi_x, int nb_x, const double* b_x, double lo_y, double hi_y,
                  int nb_y, const double* b_y, int ns_x, const double* x_scores, double* eq);

// The density callback of cll_moments: (lo, hi, i1, i2, x) with the same
// (integer, coefficient array) pair as GL_FUNC.
using CLL_DENSITY = double (*)(double lo, double hi, int i1, const double* i2, double x);
// A univariate CLL density of that shape: cll_exp_poly normalised by its
// 64-point integral over [lo, hi], computed in the call.
double cll_density(double lo, double hi, int nb, const double* b, double x);
// Mean, standard deviation, skewness and kurtosis of density(lo, hi, i1,
// i2, .) over [lo, hi] by 64-point rules (the density is not renormalised):
// mu = int x f, var = int (x - mu)^2 f, skewness = int (x - mu)^3 f / sd^3,
// kurtosis = int (x - mu)^4 f / sd^4; out[0..3] = mu, sd, skewness, kurtosis.
void cll_moments(CLL_DENSITY density, double lo, double hi, int i1, const double* i2,
                 double* out);

// ---------------------------------------------------------------------------
// Bivariate continuized distributions of a BLL_FIT (x first, v second)
// ---------------------------------------------------------------------------
// D is a normalising constant: normally the 64 x 64 rule of
// cll_biv_exp_poly over the full domain,
//   gl_integrate_2d_64(cll_biv_exp_poly, fit, minx - 0.5, maxx + 0.5,
//                      minv - 0.5, maxv + 0.5).

// The unnormalised density g(x, v): with u = x - v for an internal anchor
// (u = x otherwise), 0 when the anchor is internal and u lies outside
// [minu, minu + (nsu - 1) incu] (both ends inside), else
// exp(ap + sum_k Beta u^k + sum_k Beta v^k + sum_j Beta u^a_j v^b_j).
double cll_biv_exp_poly(const BLL_FIT* fit, double x, double v);
// g(x, v) / D with D computed in the call (64 x 64 rule, full domain).
double cll_biv_pdf(const BLL_FIT* fit, double x, double v);
// 32 x 32 rule of g from the lower domain ends to (x, v), divided by D.
double cll_biv_cdf(const BLL_FIT* fit, double x, double v, double D);
// Marginal densities: 32-point rule of g over the other variable's domain, / D.
double cll_marginal_pdf_x(const BLL_FIT* fit, double x, double D);
double cll_marginal_pdf_v(const BLL_FIT* fit, double v, double D);
// Inverses of the marginal distribution functions F_x(x) = cll_biv_cdf(fit,
// x, maxv + 0.5, D) and F_v(v) = cll_biv_cdf(fit, maxx + 0.5, v, D).
double cll_inverse_cdf_x(const BLL_FIT* fit, double p, double D);
double cll_inverse_cdf_v(const BLL_FIT* fit, double p, double D);
// Inverse of w F_1,v + (1 - w) F_2,v on fit1's v domain, both distribution
// functions integrating x up to fit1's upper end. The fits must have the
// same x and v scales.
double cll_inverse_mixed_cdf_v(const BLL_FIT* fit1, const BLL_FIT* fit2, double w, double p,
                               double D1, double D2);

// Frequency estimation through a synthetic population. fit1 is (X, V) in
// the population whose form is continuized, fit2 the other population's
// (Y, V); both must have the same anchor (v) scale. w is the weight of
// fit1's population. fv holds the 64 anchor densities at the 16 positive
// and 16 negative nodes of the 32-point rule on fit1's v domain:
// fv[i], fv[16 + i] of fit1 (at m_v + h_v t_i, m_v - h_v t_i), fv[32 + i],
// fv[48 + i] of fit2, each fit normalised over its own x domain times
// fit1's v domain (64 x 64 rule).
void cll_synthetic_fv(const BLL_FIT* fit1, const BLL_FIT* fit2, double* fv);
// w f_1,x(x) + (1 - w) h_v sum_i w_i (pdf_1(x, v_i+)/fv[i] fv[32 + i]
//   + pdf_1(x, v_i-)/fv[16 + i] fv[48 + i]); fit1's normaliser is computed
// in the call.
double cll_synthetic_pdf(const BLL_FIT* fit1, const BLL_FIT* fit2, const double* fv, double w,
                         double x);
// 32-point rule of the synthetic density over [fit1's minx - 0.5, x].
double cll_synthetic_cdf(const BLL_FIT* fit1, const BLL_FIT* fit2, double w, double x);
// Inverse of cll_synthetic_cdf on fit1's x domain (tolerance 1e-5).
double cll_synthetic_inverse(const BLL_FIT* fit1, const BLL_FIT* fit2, double w, double p);

// Equating functions: one equivalent per location of the first variable of
// the first fit, eq[0..nsx-1]; each returns nsx. Normalising constants and
// the anchor-density table are computed once per call.

// Single group: fit of (X, Y); eq[i] = F_v^-1(F_x(x_i)).
int cll_equate_sg(const BLL_FIT* fit, double* eq);
// Counterbalanced: fits of (X, Y) in groups 1 and 2 (same scales), both
// normalised by the 32 x 32 rule over fit1's domain. The new form's
// distribution is wx (group 1) + (1 - wx) (group 2), the old form's
// wy (group 1) + (1 - wy) (group 2): wx = wy = 1 uses group 1 only. (Note
// that the weight of the old form is that of group 1 here.)
int cll_equate_cb(const BLL_FIT* fit1, const BLL_FIT* fit2, double wx, double wy, double* eq);
// CINEG frequency estimation: fit_xv of (X, V) in population 1, fit_yv of
// (Y, V) in population 2, w1 the weight of population 1;
// eq[i] = cll_synthetic_inverse(fit_yv, fit_xv, 1 - w1,
//                               cll_synthetic_cdf(fit_xv, fit_yv, w1, x_i)).
int cll_equate_fe(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq);
// CINEG chained equating: X to V in population 1, V to Y in population 2.
int cll_equate_chained(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq);

}  // namespace scorelink

#include "scorelink/cll/wrappers.hpp"
