// Internals of continuized log-linear equating shared by the cll/ sources
// (and by the wrappers that build on them).
#pragma once

#include <cmath>
#include <vector>

#include "core/support.hpp"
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

// The coefficients of nc standardized design columns ((B_raw - mean)/root
// over the ns categories) brought to the raw-score scale: raw[j] =
// beta[j]/root_j, and *ap reduced by beta[j] mean_j/root_j for each j.
void cll_unstandardize(const Matrix<double>& B_raw, int ns, int nc, const double* beta,
                       double* ap, double* raw);

// Ends the program unless D is a positive finite normalising constant.
void cll_require_norm(double D, const char* who, const char* what);

// Ends the program unless the v scales (and, with both_variables, the x
// scales) of the two fits agree.
void cll_require_same_scales(const BLL_FIT* fit1, const BLL_FIT* fit2, bool both_variables,
                             const char* who);

// Distribution-function values at the ends and at the upper levels of the
// bisection tree of one interval, kept for the many inversions of one
// equating call. Every inversion starts from the same interval, so the
// midpoint reached by a path is the same number each time and its value can
// be reused; the results equal those of a plain bisection.
class CllBisectionMemo {
public:
    // levels = 0 keeps nothing beyond the ends: a plain bisection.
    explicit CllBisectionMemo(int levels = 10)
        : levels_(levels), values_(levels > 0 ? (1u << levels) + 1 : 0, 0.0),
          known_(levels > 0 ? (1u << levels) + 1 : 0, 0)
    {
    }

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

// Bisection for the m with F(m) = p on [lo, hi] (see scorelink/cll.hpp):
// one inversion, nothing kept.
template <class F>
double cll_bisect(F&& cdf, double lo, double hi, double p, double tol)
{
    return CllBisectionMemo(0).invert(cdf, lo, hi, p, tol);
}

// Sums of density values over the pairs of nodes of a rule, at several
// values of the other variable (rows), made at once: the inner sums of the
// product rules and of the synthetic density. Node j < 2 np lies at pts[j]
// (node i and node np + i form pair i); at node j and row r the exponent is
// a polynomial in u = rows[r] - pts[j] (kAtMinusPoint) or pts[j] - rows[r]
// (kPointMinusAt) with the coefficients coef[k ks + j js], k = 0..deg
// (Horner from the highest power; js = 0 shares them among the nodes), and
// the density g(j, r) is its exponential, or 0 with banded set and u
// outside [umin, umax]. The sums, accumulated in ascending i from 0, are
//   s1[r] = sum_i a[i] (g(i, r) + g(np + i, r))
//   s2[r] = sum_i a[i] (g(i, r) b[i] + g(np + i, r) b[np + i])  (b given).
constexpr int kCllMaxNodes = 64;  // nodes of the largest rule
enum class CllU { kAtMinusPoint, kPointMinusAt };
struct CllPairSums {
    int np = 0;
    int deg = 0;
    const double* coef = nullptr;
    int ks = 0, js = 0;
    const double* pts = nullptr;
    CllU form = CllU::kAtMinusPoint;
    int nrows = 0;
    const double* rows = nullptr;
    bool banded = false;
    double umin = 0.0, umax = 0.0;
    const double* a = nullptr;
    const double* b = nullptr;
};
using CllPairSumsFn = void (*)(const CllPairSums& p, double* s1, double* s2);

// Three versions of one computation. cll_pair_sums_portable uses fast_exp
// and the baseline instruction set (2 rows per vector); cll_pair_sums_avx2
// is the same source compiled for AVX2 (4 rows per vector, no fused
// multiply-add, so every value equals the portable one bit for bit) and
// may only be called when cll_have_avx2() (that is, cpu_has_avx2());
// cll_pair_sums_std takes one row at a time with std::exp, as a reference.
void cll_pair_sums_portable(const CllPairSums& p, double* s1, double* s2);
void cll_pair_sums_avx2(const CllPairSums& p, double* s1, double* s2);
void cll_pair_sums_std(const CllPairSums& p, double* s1, double* s2);
bool cll_have_avx2();
// cll_pair_sums_avx2 where the processor has AVX2, else the portable one.
CllPairSumsFn cll_pair_sums_best();

// The bivariate density of one fit with its coefficients on the raw-score
// scale, and the fit's continuous domain. Single values (g) follow the
// literal sum of terms with std::exp; the quadratures go through pair_sums(),
// with the version given at construction.
class CllBiv {
public:
    explicit CllBiv(const BLL_FIT* fit, CllPairSumsFn sums = cll_pair_sums_best());
    CllBiv(const CllBiv&) = delete;
    CllBiv& operator=(const CllBiv&) = delete;

    // vp[k] = v^(k+1) for k < cv, the v degree of the fit.
    void v_powers(double v, double* vp) const
    {
        double p = 1.0;
        for (int k = 0; k < cv_; k++) {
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
    // The pair sums of CllPairSums over np pairs of nodes v[j] of the
    // second variable at rows x[r] of the first, or over nodes x[j] of the
    // first variable at rows v[r] of the second, with the exponent's
    // coefficients at the nodes given as coef[k ks + j js]. (With an
    // external anchor u = x, written x - 0 at nodes of v.)
    void sums_at_x(int np, const double* coef, int ks, int js, const double* v, int nrows,
                   const double* x, const double* a, const double* b, double* s1,
                   double* s2) const
    {
        static constexpr double zeros[kCllMaxNodes] = {};
        pair_sums(np, coef, ks, js, anchor_ ? v : zeros, CllU::kAtMinusPoint, nrows, x, a, b,
                  s1, s2);
    }
    void sums_at_v(int np, const double* coef, int ks, int js, const double* x, int nrows,
                   const double* v, const double* a, const double* b, double* s1,
                   double* s2) const
    {
        static constexpr double zeros[kCllMaxNodes] = {};
        pair_sums(np, coef, ks, js, x, CllU::kPointMinusAt, nrows, anchor_ ? v : zeros, a, b,
                  s1, s2);
    }

    double xlo, xhi, vlo, vhi;  // continuous domain

private:
    void pair_sums(int np, const double* coef, int ks, int js, const double* pts, CllU form,
                   int nrows, const double* rows, const double* a, const double* b, double* s1,
                   double* s2) const;
    CllPairSumsFn sums_;
    int anchor_;
    double umin_, umax_;
    int cu_, cv_, cuv_;
    const int* cpm_;       // (u power, v power) pairs
    double ap_;
    const double* beta_;   // the fit's Beta or converted_
    std::vector<double> converted_;
};

// The 2 np points of a rule with np pairs on an interval with centre m and
// half-width h in its order: m + h t_i at lane i, m - h t_i at lane np + i.
inline void cll_rule_points(const GL_RULE& rule, double m, double h, double* pts)
{
    const int np = rule.npairs;
    for (int i = 0; i < np; i++) {
        const double d = h * rule.t[i];
        pts[i] = m + d;
        pts[np + i] = m - d;
    }
}

// gl_integrate's value h S from the values f[0..2 np) of the integrand at
// the points of cll_rule_points (centre m, half-width h): the same sum in
// the same order.
inline double cll_rule_integral(const GL_RULE& rule, double h, const double* f)
{
    const int np = rule.npairs;
    double s = 0.0;
    for (int i = 0; i < np; i++) s += 1.0 * rule.w[i] * (f[i] + f[np + i]);
    return h * s;
}

// The nodes of one rule on an interval [c, d] of the second variable (as
// cll_rule_points lays them out), with the exponent at each node as a
// polynomial in u.
class CllVNodes {
public:
    CllVNodes(const CllBiv& d, const GL_RULE& rule, double c, double dd);
    CllVNodes(const CllVNodes&) = delete;
    CllVNodes& operator=(const CllVNodes&) = delete;

    // The pair sums at the rows x[0..nrows-1], weights a (and b).
    void sums(int nrows, const double* x, const double* a, const double* b, double* s1,
              double* s2) const
    {
        d_.sums_at_x(np, coef_, n, 1, v, nrows, x, a, b, s1, s2);
    }

    const GL_RULE& rule;
    int np, n;                // pairs and nodes
    double m, h;              // centre and half-width of [c, d]
    bool empty;               // c = d
    double v[kCllMaxNodes];   // the nodes

private:
    const CllBiv& d_;
    double coef_[(kCllMaxDegree + 1) * kCllMaxNodes];
};

// The product rule (gl_integrate_2d) of a prepared density over
// [a, b] x [c, d]: normalising constants and distribution functions; with
// the inner nodes prepared (nodes' rule, [c, d] the nodes' interval).
double cll_biv_rule(const CllVNodes& nodes, double a, double b);
double cll_biv_norm(const CllBiv& d, const GL_RULE& rule, double a, double b, double c,
                    double dd);
// The equating functions with the version of the pair sums given (the
// public ones take cll_pair_sums_best()), for comparisons of the versions.
int cll_equate_sg_with(const BLL_FIT* fit, double* eq, CllPairSumsFn sums);
int cll_equate_cb_with(const BLL_FIT* fit1, const BLL_FIT* fit2, double wx, double wy, double* eq,
                       CllPairSumsFn sums);
int cll_equate_fe_with(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq,
                       CllPairSumsFn sums);
int cll_equate_chained_with(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq,
                            CllPairSumsFn sums);

// cll_biv_cdf with the density prepared.
double cll_biv_cdf_d(const CllBiv& d, double x, double v, double D);
// Marginal densities with the density prepared.
double cll_marginal_pdf_x_d(const CllBiv& d, double x, double D);
double cll_marginal_pdf_v_d(const CllBiv& d, double v, double D);

}  // namespace scorelink::detail
