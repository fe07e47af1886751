// Internal steps of the log-linear fitting engine, declared for the tests and
// for the smoothers of this room.
#pragma once

#include <cstdio>
#include <vector>

#include "scorelink/smooth/loglinear.hpp"

namespace scorelink::detail {

// Ends the program when a degree (cu, cv) or the number of cross products
// cuv is negative: the design would have fewer columns than its parts.
void check_degrees(const char* who, int cu, int cv, int cuv);

// Ends the program unless a fit of n persons (at least one) can be judged by
// the convergence criterion crit (a number above 0).
void check_fit_settings(const char* who, int n, double crit);

// Work arrays of one fit, sized once by ll_fit and reused by every iteration.
struct LL_WORK {
    int ns = 0;
    int nc = 0;
    std::vector<double> rf;      // relative frequencies [ns]
    std::vector<double> t;       // linear predictor B Beta [ns]
    std::vector<double> q;       // column totals of B weighted by frequencies [nc]
    std::vector<double> packed;  // packed sums over categories [nc(nc+1)/2]
    Matrix<double> bb;           // B[i][j]*B[i][k] for k >= j, [ns][nc(nc+1)/2]
    Matrix<double> a;            // 1-based nc x nc system
    std::vector<double> b;       // 1-based right-hand side [nc+1]
    std::vector<int> indx;       // 1-based pivot rows [nc+1]
    void size(const Matrix<double>& B, int ns, int nc);
};

// Moments of the frequencies f (total N): mts[j] = sum_i B[i][j] f[i]/N,
// and the mean, s.d., standardized central moments and cross-product
// moments based on B_raw in mts_raw.
void ll_moments(const Matrix<double>& B, const Matrix<double>& B_raw, const double* f, double N,
                int ns, int cu, int cv, int cuv, const Matrix<int>* cpm, double* mts,
                double* mts_raw, LL_WORK& w);
// Starting coefficients: weighted least squares of ln a on B, a = 0.8 nct + 0.2 N/ns.
void ll_start(const Matrix<double>& B, const double* nct, double N, int ns, int nc, double* Beta,
              LL_WORK& w);
// Fitted frequencies mct from Beta; returns the normalizing constant ap.
double ll_fitted(const Matrix<double>& B, const double* Beta, double N, int ns, int nc, double* mct,
                 LL_WORK& w);
// Information matrix into the 1-based w.a[1..nc][1..nc].
void ll_info(const Matrix<double>& B, const double* mct, double N, int ns, int nc, LL_WORK& w);
// Gradient sum_i (nct[i] - mct[i]) B[i][j] into the 1-based g[1..nc].
void ll_gradient(const Matrix<double>& B, const double* nct, const double* mct, int ns, int nc,
                 double* g);
// True when every tested moment agrees to crit (see ll_fit).
bool ll_converged(const double* actual, const double* fitted, int nc, int cu, int rel_crit,
                  int raw_crit, double crit);
// Header of the iteration trace.
void ll_trace_header(std::FILE* fp, const double* nct, int ns, int nc, int rel_crit, int raw_crit,
                     double crit, const double* n_mts, const double* n_mts_raw);

}  // namespace scorelink::detail
