// Delta-method standard errors of kernel equating for the random-groups,
// single-group, counterbalanced, post-stratification and chained designs.
#include <cmath>

#include "core/support.hpp"
#include "kernel/kernel_detail.hpp"

namespace scorelink {

namespace {

using detail::Cells;
using detail::Continuized;

// Gradients at one X point: a = dF(t)/dr at the point t, fa = F's density
// there, b = dG(e)/ds at its equivalent e, g = G's density at e.
struct PointGradients {
    PointGradients(const Continuized& F_, const Continuized& G_)
        : F(F_), G(G_), a(F_.dist().J), b(G_.dist().J)
    {
    }
    void at(double t, double e)
    {
        fa = F.pdf(t);
        F.cdf_gradient(t, fa, a.data());
        g = G.pdf(e);
        G.cdf_gradient(e, g, b.data());
    }
    const Continuized& F;
    const Continuized& G;
    std::vector<double> a, b;
    double fa = 0.0, g = 0.0;
};

// ||alpha a'A - beta b'B||^2 over P columns; ta and tb are scratch of P values.
double combo_norm2(double alpha, const std::vector<double>& a, const Matrix<double>& A, double beta,
                   const std::vector<double>& b, const Matrix<double>& B, int P, double* ta,
                   double* tb)
{
    detail::row_combination(static_cast<int>(a.size()), P, a.data(), A, ta);
    detail::row_combination(static_cast<int>(b.size()), P, b.data(), B, tb);
    double sum = 0.0;
    for (int k = 0; k < P; k++) {
        const double u = alpha * ta[k] - beta * tb[k];
        sum += u * u;
    }
    return sum;
}

// ||a'A||^2 over P columns.
double product_norm2(const std::vector<double>& a, const Matrix<double>& A, int P, double* t)
{
    detail::row_combination(static_cast<int>(a.size()), P, a.data(), A, t);
    double sum = 0.0;
    for (int k = 0; k < P; k++) sum += t[k] * t[k];
    return sum;
}

struct Margins {
    Matrix<double> M;  // M C: sums over the second index
    Matrix<double> N;  // N C: sums over the first index
};

Margins margins_of(const Cells& c, int P, const Matrix<double>& C)
{
    Margins m;
    detail::cell_margins(c.n1, c.n2, P, C, &m.M, m.N);
    return m;
}

// The margins of the covariance factor of one fit over its cells c, with
// the design of bivariate_design (u the second index when u_second);
// write_file writes the factor's diagnostic file.
Margins factor_margins(const BLL_FIT& fit, const Cells& c, bool u_second, bool write_file)
{
    const int P = fit.cu + fit.cv + fit.cuv;
    Matrix<double> B, C;
    detail::bivariate_design(c.n1, c.n2, fit.cu, fit.cv, fit.cuv, fit.cpm, u_second, false, B);
    detail::CFactorWork work;
    detail::c_matrix(c.n1 * c.n2, P, fit.n, B, c.p.data(), C, work, write_file);
    return margins_of(c, P, C);
}

void see_sg(const BLL_FIT& fit, double* eq, double* se, bool write_file)
{
    const Cells c = detail::fit_cells(fit, false);
    const int P = fit.cu + fit.cv + fit.cuv;
    const Margins m = factor_margins(fit, c, false, write_file);

    const detail::MarginLink xy(c, fit.minx, fit.incx, fit.minv, fit.incv);
    const std::vector<double>& x = xy.s1;
    detail::equate_points(xy.F, xy.G, c.n1, x.data(), eq);

    PointGradients pg(xy.F, xy.G);
    std::vector<double> ta(P), tb(P);
    for (int i = 0; i < c.n1; i++) {
        pg.at(x[i], eq[i]);
        se[i] =
            std::sqrt(combo_norm2(1.0, pg.a, m.M, 1.0, pg.b, m.N, P, ta.data(), tb.data())) / pg.g;
    }
}

// Derivatives of one form's post-stratified distribution in population
// "own" (n score points by nv anchor points, factor C of Pown parameters,
// cell probabilities p, anchor margins t_own and t_other, T_own = N C and
// T_other of the other population's Pother parameters). With C~ the rows of
// C scaled by t_other/t_own and E[x][k] = sum_v t_other/t_own^2 p[x][v] T_own[v][k]:
// Jown = w_tilde (M C~ - E) + w_self M C and
// Jother[x][k] = sum_v w_tilde/t_own[v] p[x][v] T_other[v][k].
void post_strat_jacobians(int n, int nv, int Pown, int Pother, const Matrix<double>& C,
                          const std::vector<double>& p, const std::vector<double>& t_own,
                          const std::vector<double>& t_other, const Matrix<double>& T_own,
                          const Matrix<double>& T_other, double w_tilde, double w_self,
                          Matrix<double>& Jown, Matrix<double>& Jother)
{
    Jown.assign(n, Pown, 0.0);
    Jother.assign(n, Pother, 0.0);
    std::vector<double> mc(Pown), mct(Pown), e(Pown);
    for (int x = 0; x < n; x++) {
        for (int k = 0; k < Pown; k++) mc[k] = mct[k] = e[k] = 0.0;
        double* jo = Jother[x];
        for (int v = 0; v < nv; v++) {
            const double* row = C[x + n * v];
            const double ratio = t_other[v] / t_own[v];
            const double pxv = p[x + n * v];
            const double fe = t_other[v] / (t_own[v] * t_own[v]) * pxv;
            const double fo = w_tilde / t_own[v] * pxv;
            for (int k = 0; k < Pown; k++) {
                mc[k] += row[k];
                mct[k] += row[k] * ratio;
                e[k] += fe * T_own[v][k];
            }
            for (int k = 0; k < Pother; k++) jo[k] += fo * T_other[v][k];
        }
        for (int k = 0; k < Pown; k++) Jown[x][k] = w_tilde * (mct[k] - e[k]) + w_self * mc[k];
    }
}

void see_pse(const BLL_FIT& fit_xv, const BLL_FIT& fit_yv, double w1, const double* fixed_h,
             double* eq, double* se)
{
    detail::PostStrat ps;
    detail::post_stratify(fit_xv, fit_yv, w1, ps);
    const Cells& cp = ps.P;
    const Cells& cq = ps.Q;
    const int nx = cp.n1, ny = cq.n1, nv = cp.n2;
    const std::vector<double>& tP = cp.m2;
    const std::vector<double>& tQ = cq.m2;

    Matrix<double> BP, BQ, CP, CQ;
    detail::bivariate_design(nx, nv, fit_xv.cu, fit_xv.cv, fit_xv.cuv, fit_xv.cpm, false, true, BP);
    detail::bivariate_design(ny, nv, fit_yv.cu, fit_yv.cv, fit_yv.cuv, fit_yv.cpm, false, true, BQ);
    const int PP = BP.rows(), PQ = BQ.rows();
    detail::CFactorWork work;
    detail::c_matrix(nx * nv, PP, fit_xv.n, BP, cp.p.data(), CP, work, false);
    detail::c_matrix(ny * nv, PQ, fit_yv.n, BQ, cq.p.data(), CQ, work, true);

    // T_P = N_P C_P and T_Q = N_Q C_Q (anchor margins of the factors).
    Matrix<double> TP, TQ;
    detail::cell_margins(nx, nv, PP, CP, nullptr, TP);
    detail::cell_margins(ny, nv, PQ, CQ, nullptr, TQ);

    // J_rP = (1 - w1)(M_P C~_P - E1) + w1 M_P C_P, J_rQ = (1 - w1) sum_v P T_Q/t_P;
    // J_sQ = w1 (M_Q C~_Q - E2) + (1 - w1) M_Q C_Q, J_sP = w1 sum_v Q T_P/t_Q.
    Matrix<double> JrP, JrQ, JsP, JsQ;
    post_strat_jacobians(nx, nv, PP, PQ, CP, cp.p, tP, tQ, TP, TQ, 1.0 - w1, w1, JrP, JrQ);
    post_strat_jacobians(ny, nv, PQ, PP, CQ, cq.p, tQ, tP, TQ, TP, w1, 1.0 - w1, JsQ, JsP);

    const std::vector<double> x = detail::score_points(fit_xv.nsx, fit_xv.minx, fit_xv.incx);
    const std::vector<double> y = detail::score_points(fit_yv.nsx, fit_yv.minx, fit_yv.incx);
    const Continuized F = detail::continuized(nx, x.data(), ps.r.data(), fixed_h);
    const Continuized G =
        detail::continuized(ny, y.data(), ps.s.data(), fixed_h ? fixed_h + 1 : nullptr);
    detail::equate_points(F, G, nx, x.data(), eq);

    PointGradients pg(F, G);
    std::vector<double> ta(PP > PQ ? PP : PQ), tb(ta.size());
    for (int i = 0; i < nx; i++) {
        pg.at(x[i], eq[i]);
        const double uP = combo_norm2(1.0, pg.a, JrP, 1.0, pg.b, JsP, PP, ta.data(), tb.data());
        const double uQ = combo_norm2(1.0, pg.a, JrQ, 1.0, pg.b, JsQ, PQ, ta.data(), tb.data());
        se[i] = std::sqrt(uP + uQ) / pg.g;
    }
}

}  // namespace

void kernel_vec_ops(int nx, int ny, const Matrix<double>& P, double* p, Matrix<double>& M,
                    Matrix<double>& N)
{
    const int K = nx * ny;
    M.assign(nx, K, 0.0);
    N.assign(ny, K, 0.0);
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            p[i + nx * j] = P[i][j];
            M[i][i + nx * j] = 1.0;
            N[j][i + nx * j] = 1.0;
        }
}

void kernel_see_rg(int Jx, int cx, int Nx, const double* x, const double* r, int Jy, int cy, int Ny,
                   const double* y, const double* s, double* eq, double* se)
{
    // Twice the powers 1..c of the scores.
    auto design = [](int J, int c, const double* sc, Matrix<double>& B) {
        B.assign(c, J, 0.0);
        for (int j = 0; j < J; j++) {
            double v = 1.0;
            for (int k = 0; k < c; k++) {
                v *= sc[j];
                B[k][j] = 2.0 * v;
            }
        }
    };
    Matrix<double> BX, BY, Cr, Cs;
    design(Jx, cx, x, BX);
    design(Jy, cy, y, BY);
    detail::CFactorWork work;
    detail::c_matrix(Jx, cx, Nx, BX, r, Cr, work, false);
    detail::c_matrix(Jy, cy, Ny, BY, s, Cs, work, true);

    const Continuized F = detail::continuized(Jx, x, r);
    const Continuized G = detail::continuized(Jy, y, s);
    detail::equate_points(F, G, Jx, x, eq);

    PointGradients pg(F, G);
    std::vector<double> t(cx > cy ? cx : cy);
    for (int i = 0; i < Jx; i++) {
        pg.at(x[i], eq[i]);
        se[i] = std::sqrt(product_norm2(pg.a, Cr, cx, t.data()) +
                          product_norm2(pg.b, Cs, cy, t.data())) /
                pg.g;
    }
}

void kernel_see_sg(const BLL_FIT* fit, double* eq, double* se)
{
    see_sg(*fit, eq, se, true);
}

void kernel_see_cb(const BLL_FIT* fit1, const BLL_FIT* fit2, const double* wts, double* eq,
                   double* se)
{
    if (fit1->nsx != fit2->nsx || fit1->nsv != fit2->nsv)
        detail::fatal_format(
            "kernel_see_cb: the two groups' fits have different dimensions "
            "(%d x %d and %d x %d)",
            fit1->nsx, fit1->nsv, fit2->nsx, fit2->nsv);
    const double wx = wts[0], wy = wts[1];
    const Cells c1 = detail::fit_cells(*fit1, false);
    const Cells c2 = detail::fit_cells(*fit2, false);
    const int nx = c1.n1, ny = c1.n2, K = nx * ny;
    const int P = fit1->cu + fit1->cv + fit1->cuv;
    std::vector<double> r(nx), s(ny);
    for (int i = 0; i < nx; i++) r[i] = wx * c1.m1[i] + (1.0 - wx) * c2.m1[i];
    for (int j = 0; j < ny; j++) s[j] = wy * c2.m2[j] + (1.0 - wy) * c1.m2[j];

    Matrix<double> B, C1, C2;
    detail::bivariate_design(nx, ny, fit1->cu, fit1->cv, fit1->cuv, fit1->cpm, false, false, B);
    detail::CFactorWork work;
    detail::c_matrix(K, P, fit1->n, B, c1.p.data(), C1, work, false);
    detail::c_matrix(K, P, fit2->n, B, c2.p.data(), C2, work, true);
    const Margins m1 = margins_of(c1, P, C1);
    const Margins m2 = margins_of(c1, P, C2);

    const std::vector<double> x = detail::score_points(fit1->nsx, fit1->minx, fit1->incx);
    const std::vector<double> y = detail::score_points(fit1->nsv, fit1->minv, fit1->incv);
    const Continuized F = detail::continuized(nx, x.data(), r.data());
    const Continuized G = detail::continuized(ny, y.data(), s.data());
    detail::equate_points(F, G, nx, x.data(), eq);

    PointGradients pg(F, G);
    std::vector<double> ta(P), tb(P);
    for (int i = 0; i < nx; i++) {
        pg.at(x[i], eq[i]);
        const double u1 =
            combo_norm2(wx, pg.a, m1.M, 1.0 - wy, pg.b, m1.N, P, ta.data(), tb.data());
        const double u2 =
            combo_norm2(1.0 - wx, pg.a, m2.M, wy, pg.b, m2.N, P, ta.data(), tb.data());
        se[i] = std::sqrt(u1 + u2) / pg.g;
    }
}

void kernel_see_pse(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq, double* se)
{
    see_pse(*fit_xv, *fit_yv, w1, nullptr, eq, se);
}

void kernel_see_pse_fixed_h(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq,
                            double* se)
{
    const double h[2] = {1.9243, 2.0056};
    see_pse(*fit_xv, *fit_yv, w1, h, eq, se);
}

void kernel_see_chained(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq, double* se)
{
    const int nx = fit_xv->nsx;
    std::vector<double> ev(nx), se1(nx);
    see_sg(*fit_xv, ev.data(), se1.data(), false);

    // Second link over cells (v, y) of population 2, the anchor first.
    const Cells d = detail::fit_cells(*fit_yv, true);
    const int P = fit_yv->cu + fit_yv->cv + fit_yv->cuv;
    const Margins m = factor_margins(*fit_yv, d, true, true);

    const detail::MarginLink vy(d, fit_yv->minv, fit_yv->incv, fit_yv->minx, fit_yv->incx);
    detail::equate_points(vy.F, vy.G, nx, ev.data(), eq);

    PointGradients pg(vy.F, vy.G);
    std::vector<double> ta(P), tb(P);
    for (int i = 0; i < nx; i++) {
        pg.at(ev[i], eq[i]);
        const double se2 =
            std::sqrt(combo_norm2(1.0, pg.a, m.M, 1.0, pg.b, m.N, P, ta.data(), tb.data())) / pg.g;
        const double q = (pg.fa / pg.g) * se1[i];
        se[i] = std::sqrt(q * q + se2 * se2);
    }
}

}  // namespace scorelink
