// Polynomial log-linear presmoothing: fitting engine, univariate and bivariate fits.
//
// The model for category i is log m[i] = ap + sum_j B[i][j] Beta[j], fitted
// under the multinomial model by Newton-Raphson iteration until the moments
// of the fitted distribution agree with the observed ones to a criterion.
// Bivariate categories (iu, iv) are rows iu*nsv + iv of the design (v varies
// fastest). Matrices follow the conventions of scorelink/numeric.hpp.
#pragma once

#include <cstdio>
#include <vector>

#include "scorelink/core.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Fitting engine
// ---------------------------------------------------------------------------

// Sizes B_raw and B to ns x nc (ns = nsu, or nsu*nsv when nsv > 0;
// nc = cu + cv + cuv) and fills them: powers 1..cu of u, powers 1..cv of v
// and the cross products u^cpm[f][0] * v^cpm[f][1]. With scale != 0 every
// column of B is standardized to sum 0 and sum of squares 1. Univariate use
// passes nsv = 0, cv = 0, cuv = 0 and a null cpm.
void ll_design(int nsu, double minu, double incu, int nsv, double minv, double incv, int cu,
               int cv, int cuv, const Matrix<int>* cpm, int scale, Matrix<double>& B_raw,
               Matrix<double>& B);

// Fits the model to the observed frequencies nct (total N) and returns the
// number of Newton steps taken. The caller allocates Beta, mct (ns), and the
// moment arrays (nc). fp, when not null, receives the iteration trace.
int ll_fit(std::FILE* fp, const Matrix<double>& B, const Matrix<double>& B_raw,
           const double* nct, double N, int ns, int cu, int cv, int cuv, const Matrix<int>* cpm,
           int max_nit, int rel_crit, int raw_crit, double crit, double* Beta, double* mct,
           double* n_mts, double* m_mts, double* n_mts_raw, double* m_mts_raw, double* lrchisq,
           int* nzero, double* ap);

// ---------------------------------------------------------------------------
// Univariate log-linear presmoothing
// ---------------------------------------------------------------------------

struct ULL_FIT {
    int n = 0;                   // number of persons
    int ns = 0;                  // number of score categories
    double min = 0.0;            // lowest score
    double inc = 0.0;            // score increment
    int c = 0;                   // polynomial degree
    Matrix<double> B_raw;        // [ns][c] powers 1..c of the scores
    Matrix<double> B;            // [ns][c] design matrix of the fit
    const double* nct = nullptr; // observed frequencies: the USTATS dfd (not a copy)
    std::vector<double> mct;     // fitted frequencies
    std::vector<double> Beta;    // coefficients
    double ap = 0.0;             // normalizing constant
    std::vector<double> n_mts, m_mts;          // moments based on B
    std::vector<double> n_mts_raw, m_mts_raw;  // moments based on B_raw
    int nit = 0;                 // Newton iterations to convergence
    int max_nit = 0;             // always 40
    int rel_crit = 0;            // 0 absolute, 1 relative criterion
    int raw_crit = 0;            // 0 on B moments, 1 on B_raw moments
    int scale = 0;               // 0 raw powers, 1 standardized columns
    double crit = 0.0;           // convergence criterion
    double lrchisq = 0.0;        // likelihood-ratio chi-square
    int nzero = 0;               // categories with observed or fitted frequency 0
    std::vector<double> density; // fitted relative frequencies
    std::vector<double> crfd;    // fitted cumulative relative frequencies
    std::vector<double> prd;     // fitted percentile ranks
};

void Wrapper_Smooth_UniLL(const USTATS* x, int c, int scale, int raw_crit, int rel_crit,
                          double crit, std::FILE* fp, ULL_FIT* ull);
void Fit_UniLL(int n, int ns, double min, double inc, const double* nct, int c, int scale,
               int raw_crit, int rel_crit, double crit, std::FILE* fp, ULL_FIT* ull);
void Print_Smooth_UniLL(std::FILE* fp, const char* title, const USTATS* x, const ULL_FIT* ull,
                        int print_B, int print_mts);

// ---------------------------------------------------------------------------
// Bivariate log-linear presmoothing
// ---------------------------------------------------------------------------

struct BLL_FIT {
    int anchor = 0;              // 1 internal (x includes v), 0 external
    int n = 0;                   // number of persons
    int nsu = 0;                 // categories of u
    double minu = 0.0, incu = 0.0;
    int nsv = 0;                 // categories of v
    double minv = 0.0, incv = 0.0;
    int ns = 0;                  // nsu*nsv
    int cu = 0, cv = 0;          // degrees for u and v
    int cuv = 0;                 // number of cross-product terms
    Matrix<int> cpm;             // [cuv][2] powers of u and v of each term
    int nc = 0;                  // cu + cv + cuv
    Matrix<double> B_raw, B;     // [ns][nc]
    std::vector<double> nct;     // observed frequencies in design order (owned)
    std::vector<double> mct;     // fitted frequencies in design order
    std::vector<double> Beta;
    double ap = 0.0;
    std::vector<double> n_mts, m_mts, n_mts_raw, m_mts_raw;
    int nit = 0, max_nit = 0;
    int rel_crit = 0, raw_crit = 0, scale = 0;
    double crit = 0.0;
    double lrchisq = 0.0;
    int nzero = 0;
    int nsx = 0;                 // categories of x
    double minx = 0.0, incx = 0.0;
    Matrix<double> bfd;          // [nsx][nsv] fitted frequencies of x and v
    std::vector<double> fd_x, density_x, crfd_x, prd_x;  // [nsx]
    std::vector<double> fd_v, density_v, crfd_v, prd_v;  // [nsv]
    Matrix<double> bdensity;     // bfd/n
    std::vector<double> cum_bdensity;  // [nsx*nsv] running sums of bfd/n, x major
};

// cpm is a flat array of 2*cuv powers (u power, v power for each term), or
// null when cuv = 0.
void Wrapper_Smooth_BivLL(const BSTATS* xv, int anchor, int cu, int cv, int cuv, const int* cpm,
                          int scale, int raw_crit, int rel_crit, double crit, std::FILE* fp,
                          BLL_FIT* bll);
void Smooth_BLL(int n, int nsu, double minu, double incu, int nsv, double minv, double incv,
                const double* nct, int anchor, int cu, int cv, int cuv, const int* cpm, int scale,
                int raw_crit, int rel_crit, double crit, std::FILE* fp, BLL_FIT* bll);
void Print_Smooth_BivLL(std::FILE* fp, const char* title, const BSTATS* xv, const BLL_FIT* bll,
                        int print_B, int print_mts, int print_freq, int print_bfd);

}  // namespace scorelink
