// Fits of the continuized log-linear tests, given by their coefficients.
// tests/cll/cll_model.py defines the same fixtures (keep the two in step).
#pragma once

#include <utility>
#include <vector>

#include "scorelink/cll.hpp"

namespace cll_test {

namespace sl = scorelink;

inline sl::BLL_FIT make_fit(int anchor, int nsu, double minu, double incu, int nsv, double minv,
                            double incv, int nsx, double minx, double incx, int cu, int cv,
                            const std::vector<std::pair<int, int>>& cpm,
                            const std::vector<double>& beta, double ap)
{
    sl::BLL_FIT f;
    f.anchor = anchor;
    f.n = 1000;
    f.nsu = nsu;
    f.minu = minu;
    f.incu = incu;
    f.nsv = nsv;
    f.minv = minv;
    f.incv = incv;
    f.ns = nsu * nsv;
    f.cu = cu;
    f.cv = cv;
    f.cuv = static_cast<int>(cpm.size());
    f.nc = cu + cv + f.cuv;
    f.cpm.assign(f.cuv, 2, 0);
    for (int j = 0; j < f.cuv; j++) {
        f.cpm[j][0] = cpm[j].first;
        f.cpm[j][1] = cpm[j].second;
    }
    f.Beta = beta;
    f.ap = ap;
    f.scale = 0;
    f.nsx = nsx;
    f.minx = minx;
    f.incx = incx;
    return f;
}

// CINEG: X (or Y) 0..10 with an internal anchor V 0..4; u = x - v in 0..6.
inline sl::BLL_FIT fit_p1()
{
    return make_fit(1, 7, 0, 1, 5, 0, 1, 11, 0, 1, 3, 2, {{1, 1}},
                    {0.9, -0.2, 0.004, 1.1, -0.3, 0.05}, -2.0);
}
inline sl::BLL_FIT fit_q2()
{
    return make_fit(1, 7, 0, 1, 5, 0, 1, 11, 0, 1, 3, 2, {{1, 1}},
                    {1.1, -0.22, 0.003, 0.8, -0.25, 0.06}, -1.5);
}
// Single group / counterbalanced: X 0..8 and Y 0..8 (external).
inline sl::BLL_FIT fit_g1()
{
    return make_fit(0, 9, 0, 1, 9, 0, 1, 9, 0, 1, 2, 2, {{1, 1}}, {0.8, -0.1, 0.7, -0.09, 0.02},
                    -3.0);
}
inline sl::BLL_FIT fit_g2()
{
    return make_fit(0, 9, 0, 1, 9, 0, 1, 9, 0, 1, 2, 2, {{1, 1}},
                    {0.6, -0.08, 0.9, -0.1, 0.015}, -2.5);
}
// A fit symmetric in X and Y.
inline sl::BLL_FIT fit_symmetric()
{
    return make_fit(0, 9, 0, 1, 9, 0, 1, 9, 0, 1, 2, 2, {{1, 1}}, {0.8, -0.1, 0.8, -0.1, 0.02},
                    -3.0);
}

// Univariate: X on [10, 30], Y on [0, 20].
const std::vector<double> kBX = {-4.0, 0.6, -0.015};
const std::vector<double> kBY = {-3.0, 0.5, -0.02, 0.0004};
constexpr double kUxLo = 10.0, kUxHi = 30.0, kUyLo = 0.0, kUyHi = 20.0;

// Full continuous domain of a bivariate fit.
struct Domain {
    double xlo, xhi, vlo, vhi;
};
inline Domain domain(const sl::BLL_FIT& f)
{
    return {f.minx - 0.5, f.minx + (f.nsx - 1) * f.incx + 0.5, f.minv - 0.5,
            f.minv + (f.nsv - 1) * f.incv + 0.5};
}
inline double norm64(const sl::BLL_FIT& f)
{
    const Domain d = domain(f);
    return sl::gl_integrate_2d_64(sl::cll_biv_exp_poly, &f, d.xlo, d.xhi, d.vlo, d.vhi);
}

}  // namespace cll_test
