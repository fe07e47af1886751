// Internals of kernel equating shared by its source files and tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scorelink/kernel.hpp"

namespace scorelink::detail {

// A discrete distribution with its mean and variance, computed once (sums in
// ascending j). Ends the program through fatal_exit when the variance is
// zero, since the continuization is then undefined.
struct KernelDist {
    int J = 0;
    const double* x = nullptr;
    const double* r = nullptr;
    double mu = 0.0;
    double var = 0.0;
};
KernelDist kernel_dist(int J, const double* x, const double* r);

// The continuized distribution for one bandwidth.
class Continuized {
public:
    Continuized(const KernelDist& d, double h);
    double R(int j, double t) const { return (t - a_ * d_.x[j] - shift_) / ah_; }
    double pdf(double t) const;
    double cdf(double t) const;
    double pdf_deriv(double t) const;
    double inverse_cdf(double p) const;
    // grad[j] = dF_h(t)/dr_j; f is f_h(t).
    void cdf_gradient(double t, double f, double* grad) const;
    double a() const { return a_; }
    const KernelDist& dist() const { return d_; }

private:
    KernelDist d_;
    double h_;
    double a_;
    double ah_;     // a h
    double shift_;  // (1 - a) mu
};

double penalty1(const KernelDist& d, double h);
double penalty2(const KernelDist& d, double h);
double bandwidth(const KernelDist& d, double K);

// The score points min + i inc, i < n.
std::vector<double> score_points(int n, double min, double inc);

// Cell probabilities of a bivariate fit, p[i + n1*j], with both margins:
// m1 the sums over j (ascending) and m2 the sums over i (ascending).
// With anchor_first the first index is the fit's second variable
// (p[j + nsv*i] = bfd[i][j]/n), as the chained design's second link needs.
struct Cells {
    int n1 = 0;
    int n2 = 0;
    std::vector<double> p;
    std::vector<double> m1;
    std::vector<double> m2;
};
Cells fit_cells(const BLL_FIT& fit, bool anchor_first);

// Margins of a K x P matrix over cells i + n1*j: M1[i][k] = sum_j C[i + n1 j][k]
// (the product M C) and M2[j][k] = sum_i C[i + n1 j][k] (the product N C).
void margin1(int n1, int n2, int P, const Matrix<double>& C, Matrix<double>& M1);
void margin2(int n1, int n2, int P, const Matrix<double>& C, Matrix<double>& M2);

// Design matrix (P rows by n1*n2 cells) over the cell locations (i, j),
// with u = i and v = j (u = j and v = i when u_second): powers 1..cu of u,
// powers 1..cv of v, then u^cpm[m][0] v^cpm[m][1]. extra appends the ten
// post-stratification rows: the indicators of u = 0 and of v = 0, then u^c
// and v^c (c = 0..3) where that location is a positive multiple of 5.
void bivariate_design(int n1, int n2, int cu, int cv, int cuv, const Matrix<int>& cpm,
                      bool u_second, bool extra, Matrix<double>& B);

// Post-stratified score probabilities of the CINEG design.
struct PostStrat {
    Cells P;                 // (X, V) in population 1
    Cells Q;                 // (Y, V) in population 2
    std::vector<double> rQ;  // X in population 2 under post-stratification
    std::vector<double> sP;  // Y in population 1
    std::vector<double> r;   // w1 rP + (1 - w1) rQ
    std::vector<double> s;   // w1 sP + (1 - w1) sQ
};
void post_stratify(const BLL_FIT& fit_xv, const BLL_FIT& fit_yv, double w1, PostStrat& ps);

// Householder QR as in qr_householder. With rel_tol > 0 it is rank
// revealing: a column whose remaining norm is at most rel_tol times
// colnorm[k] (its norm before the decomposition) is dropped, and only
// accepted columns use up a row, so the reflections act on the rows left
// after the accepted columns. pos[k] is the row of column k's reflection, -1
// for a dropped column; reflector[k] is false for a dropped column and for an
// accepted column with a single row left (no reflection needed). Returns the
// number of accepted columns.
int householder_qr(Matrix<double>& A, int m, int n, double rel_tol, const double* colnorm,
                   double* c, double* d, int* pos, std::vector<char>& reflector);

// Work space of one covariance factor, reused by the routines that build two.
struct CFactorWork {
    std::vector<double> sqp, colnorm, c, d, w;
    std::vector<int> pos;
    std::vector<char> reflector;
    Matrix<double> A, A0, Q, R;
};
void covariance_factor(int K, int P, int N, const Matrix<double>& B, const double* p,
                       Matrix<double>& C, CFactorWork& work);
// covariance_factor and, when write_file, the diagnostic file "Bmatrix.out".
// A routine that builds two factors writes the file only for the second,
// which is all the file would hold in the end.
void c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p, Matrix<double>& C,
              CFactorWork& work, bool write_file);

// The diagnostic file of one covariance factor.
void write_bmatrix_file(const char* name, int K, int P, const Matrix<double>& B,
                        const Matrix<double>& A, const Matrix<double>& Q,
                        const Matrix<double>& R, const Matrix<double>& A0,
                        const Matrix<double>& C);

// Text buffer with the printf conversions of the diagnostic file, formatted
// exactly as printf does ("%1.0lf", "%10.8lf", " %13.10e ").
class TextBuffer {
public:
    void text(const char* s) { buf_ += s; }
    void fixed(double v, int width, int precision);
    void sci(double v, int width, int precision);
    void printf_line(const char* fmt, int i, int j);
    const std::string& str() const { return buf_; }
    void reserve(std::size_t n) { buf_.reserve(n); }

private:
    std::string buf_;
    void pad(const char* s, std::size_t len, int width);
};

}  // namespace scorelink::detail
