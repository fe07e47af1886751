// Internals of continuized log-linear equating shared by the cll/ sources
// (and by the wrappers that build on them).
#pragma once

#include <cmath>
#include <vector>

#include "scorelink/cll.hpp"

namespace scorelink::detail {

// Highest polynomial degree of a continuized density.
constexpr int kCllMaxDegree = 40;

// Iterations and tolerances of the inverses.
constexpr int kCllMaxMidpoints = 201;
constexpr double kCllUniTolerance = 1e-6;
constexpr double kCllBivTolerance = 1e-5;

// Coefficients b[0..c] of a univariate fit on the raw-score scale:
// (ap, Beta[0], ..., Beta[c-1]) for scale = 0; for standardized columns
// ((x^k - mean_k)/root_k, as made by ll_design) Beta[k-1]/root_k and
// ap - sum_k Beta[k-1] mean_k/root_k.
void cll_coefficients(const ULL_FIT* fit, std::vector<double>& b);

// Ends the program unless D is a positive finite normalising constant.
void cll_require_norm(double D, const char* who, const char* what);

// Ends the program unless the v scales (and, with both_variables, the x
// scales) of the two fits agree.
void cll_require_same_scales(const BLL_FIT* fit1, const BLL_FIT* fit2, bool both_variables,
                             const char* who);

// Bisection for the p with F(m) = p on [lo, hi] (see scorelink/cll.hpp).
template <class F>
double cll_bisect(F&& cdf, double lo, double hi, double p, double tol)
{
    if (cdf(lo) > p) return lo;
    if (p > cdf(hi)) return hi;
    double m = lo;
    for (int k = 0; k < kCllMaxMidpoints; k++) {
        m = (lo + hi) / 2.0;
        const double fm = cdf(m);
        if (std::fabs(p - fm) < tol) return m;
        if (p > fm)
            lo = m;
        else
            hi = m;
    }
    return m;
}

// Distribution-function values at the ends and at the upper levels of the
// bisection tree of one interval, kept for the many inversions of one
// equating call. Every inversion starts from the same interval, so the
// midpoint reached by a path is the same number each time and its value can
// be reused; the results equal those of cll_bisect.
class CllBisectionMemo {
public:
    explicit CllBisectionMemo(int levels = 10) : levels_(levels), values_((1u << levels) + 1, 0.0),
                                                 known_((1u << levels) + 1, 0) {}

    template <class F>
    double invert(F&& cdf, double lo, double hi, double p, double tol)
    {
        if (!ends_known_) {
            flo_ = cdf(lo);
            fhi_ = cdf(hi);
            ends_known_ = true;
        }
        if (flo_ > p) return lo;
        if (p > fhi_) return hi;
        double m = lo;
        unsigned node = 1;  // heap numbering of the tree of midpoints
        for (int k = 0; k < kCllMaxMidpoints; k++) {
            m = (lo + hi) / 2.0;
            double fm;
            if (k < levels_) {
                if (!known_[node]) {
                    values_[node] = cdf(m);
                    known_[node] = 1;
                }
                fm = values_[node];
            } else {
                fm = cdf(m);
            }
            if (std::fabs(p - fm) < tol) return m;
            if (p > fm) {
                lo = m;
                node = 2 * node + 1;
            } else {
                hi = m;
                node = 2 * node;
            }
        }
        return m;
    }

private:
    int levels_;
    std::vector<double> values_;
    std::vector<char> known_;
    bool ends_known_ = false;
    double flo_ = 0.0, fhi_ = 0.0;
};

// Density values at up to kCllMaxLanes points at once. The exponent at
// point j is a polynomial in u_j with its own coefficients, coef[k * n + j]
// the coefficient of u^k (Horner from the highest power, deg), and
//   u_j = at - pts[j] (kAtMinusPoint) or pts[j] - at (kPointMinusAt).
// With banded set the density is 0 where u_j lies outside [umin, umax].
// Within each half of the lanes, [0, n/2) and [n/2, n), u must run one way
// (non-increasing or non-decreasing): the points outside the band at the
// ends of a half are then skipped, and only those near the edges of the
// band are tested.
constexpr int kCllMaxLanes = 64;
enum class CllU { kAtMinusPoint, kPointMinusAt };
struct CllLanes {
    int n = 0;
    int deg = 0;
    const double* coef = nullptr;
    CllU form = CllU::kAtMinusPoint;
    const double* pts = nullptr;
    double at = 0.0;
    bool banded = false;
    double umin = 0.0, umax = 0.0;
};
// g[j] = density at point j for j < a.n.
using CllLanesFn = void (*)(const CllLanes& a, double* g);

// Three versions of one computation. cll_lanes_portable uses cll_exp and
// the baseline instruction set; cll_lanes_avx2 is the same source compiled
// for AVX2 (4 doubles per vector, no fused multiply-add, so every value
// equals the portable one bit for bit) and may only be called when
// cll_have_avx2(); cll_lanes_std uses std::exp, as a reference.
void cll_lanes_portable(const CllLanes& a, double* g);
void cll_lanes_avx2(const CllLanes& a, double* g);
void cll_lanes_std(const CllLanes& a, double* g);
bool cll_have_avx2();
// cll_lanes_avx2 where the processor has AVX2, else cll_lanes_portable.
CllLanesFn cll_lanes_best();

// The bivariate density of one fit with its coefficients on the raw-score
// scale, and the fit's continuous domain. Single values (g) follow the
// literal sum of terms with std::exp; the quadratures go through lanes(),
// given at construction.
class CllBiv {
public:
    explicit CllBiv(const BLL_FIT* fit, CllLanesFn lanes = cll_lanes_best());
    CllBiv(const CllBiv&) = delete;
    CllBiv& operator=(const CllBiv&) = delete;

    // Number of powers of v that v_powers fills.
    int nvpow() const { return nvpow_; }
    // vp[k] = v^(k+1) for k < nvpow().
    void v_powers(double v, double* vp) const
    {
        double p = 1.0;
        for (int k = 0; k < nvpow_; k++) {
            p *= v;
            vp[k] = p;
        }
    }
    // g(x, v) with the powers of v given.
    double g(double x, double v, const double* vp) const
    {
        const double u = anchor_ ? x - v : x;
        if (anchor_ && (u < umin_ || u > umax_)) return 0.0;
        double up[kCllMaxDegree];
        double s = ap_;
        double p = 1.0;
        for (int k = 0; k < cu_; k++) {
            p *= u;
            up[k] = p;
            s += beta_[k] * p;
        }
        for (int k = 0; k < cv_; k++) s += beta_[cu_ + k] * vp[k];
        for (int j = 0; j < cuv_; j++)
            s += beta_[cu_ + cv_ + j] * up[cpm_[2 * j] - 1] * vp[cpm_[2 * j + 1] - 1];
        return std::exp(s);
    }
    double g(double x, double v) const
    {
        double vp[kCllMaxDegree];
        v_powers(v, vp);
        return g(x, v, vp);
    }

    // The exponent at a fixed v as a polynomial in u: e[0] + e[1] u + ...
    // + e[cu] u^cu, the v terms gathered into e[0] and the cross products
    // into the powers of u they multiply.
    int cu() const { return cu_; }
    void u_polynomial(double v, double* e) const
    {
        double vp[kCllMaxDegree];
        v_powers(v, vp);
        e[0] = ap_;
        for (int k = 0; k < cv_; k++) e[0] += beta_[cu_ + k] * vp[k];
        for (int k = 0; k < cu_; k++) e[k + 1] = beta_[k];
        for (int j = 0; j < cuv_; j++)
            e[cpm_[2 * j]] += beta_[cu_ + cv_ + j] * vp[cpm_[2 * j + 1] - 1];
    }
    // Density values at n points v[j] of the second variable at one x, or
    // at n points x[j] of the first variable at one v, with the exponent's
    // coefficients at the points given as in CllLanes. (With an external
    // anchor u = x, written x - 0 or x[j] - 0: y - 0 is y for every double.)
    void densities_at_x(int n, const double* coef, const double* v, double x, double* g) const
    {
        static constexpr double zeros[kCllMaxLanes] = {};
        lanes(n, coef, CllU::kAtMinusPoint, anchor_ ? v : zeros, x, g);
    }
    void densities_at_v(int n, const double* coef, const double* x, double v, double* g) const
    {
        lanes(n, coef, CllU::kPointMinusAt, x, anchor_ ? v : 0.0, g);
    }
    bool internal() const { return anchor_ != 0; }
    // Whether u lies in the band of an internal anchor.
    bool in_band(double u) const { return !(u < umin_ || u > umax_); }

    const BLL_FIT* fit;
    double xlo, xhi, vlo, vhi;  // continuous domain

private:
    void lanes(int n, const double* coef, CllU form, const double* pts, double at,
               double* g) const;
    CllLanesFn lanes_;
    int anchor_;
    double umin_, umax_;
    int cu_, cv_, cuv_;
    int nvpow_;
    const int* cpm_;       // (u power, v power) pairs
    double ap_;
    const double* beta_;   // the fit's Beta or converted_
    std::vector<double> converted_;
};

// The 2 np points of a rule with np pairs on an interval with centre m and
// half-width h in its order: m + h t_i at lane i, m - h t_i at lane np + i.
// Each half runs one way, as CllLanes needs.
inline void cll_rule_points(const GL_RULE& rule, double m, double h, double* pts)
{
    const int np = rule.npairs;
    for (int i = 0; i < np; i++) {
        const double d = h * rule.t[i];
        pts[i] = m + d;
        pts[np + i] = m - d;
    }
}

// The nodes of one rule on an interval [c, d] of the second variable in
// the lanes of cll_rule_points, with the exponent at each node as a
// polynomial in u.
class CllVNodes {
public:
    CllVNodes(const CllBiv& d, const GL_RULE& rule, double c, double dd);
    CllVNodes(const CllVNodes&) = delete;
    CllVNodes& operator=(const CllVNodes&) = delete;

    // g[j] = g(x, v_j) for every node j.
    void densities(double x, double* g) const { d_.densities_at_x(n, coef_, v, x, g); }

    int n;                    // nodes (2 npairs)
    double m, h;              // centre and half-width of [c, d]
    double v[kCllMaxLanes];   // the nodes

private:
    const CllBiv& d_;
    double coef_[(kCllMaxDegree + 1) * kCllMaxLanes];
};

// The product rule (gl_integrate_2d) of a prepared density over
// [a, b] x [c, d]: normalising constants and distribution functions.
double cll_biv_norm(const CllBiv& d, const GL_RULE& rule, double a, double b, double c,
                    double dd);
// cll_biv_cdf with the density prepared.
double cll_biv_cdf_d(const CllBiv& d, double x, double v, double D);
// Marginal densities with the density prepared.
double cll_marginal_pdf_x_d(const CllBiv& d, double x, double D);
double cll_marginal_pdf_v_d(const CllBiv& d, double v, double D);

}  // namespace scorelink::detail
