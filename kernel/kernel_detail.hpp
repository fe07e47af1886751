// Internals of kernel equating shared by its source files and tests.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scorelink/kernel.hpp"

namespace scorelink::detail {

// 2^(j/64), j = 0..63, correctly rounded (from 60-digit decimal arithmetic:
// float(Decimal(2) ** (Decimal(j) / 64)) in Python).
inline constexpr double kExp2Table[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};

// exp(-q) for q >= 0, within 2 units in the last place of std::exp (exactly
// 0 where exp(-q) rounds to 0): the exponential of the kernel sums, inlined
// into their loops.
inline double exp_neg(double q)
{
    // Below exp(-746) the result rounds to 0; the subnormal range goes to
    // the library's exp.
    if (q > 708.0) return q > 746.0 ? 0.0 : std::exp(-q);
    // exp(x) = 2^(k/64) exp(r), k = round(64 x/ln 2), |r| <= ln 2/128, with
    // the degree-5 Taylor polynomial of exp(r) (truncation below 4e-17).
    constexpr double kInvLn2N = 0x1.71547652b82fep+6;  // 64/ln 2
    constexpr double kShift = 0x1.8p52;                // rounds to an integer
    constexpr double kLn2HiN = 0x1.62e42fefa0000p-7;   // ln 2/64: 36 bits ...
    constexpr double kLn2LoN = 0x1.cf79abc9e3b3ap-46;  // ... and the rest
    const double x = -q;
    double kd = x * kInvLn2N + kShift;
    const std::int64_t k = std::bit_cast<std::int64_t>(kd) - std::bit_cast<std::int64_t>(kShift);
    kd -= kShift;
    const double r = (x - kd * kLn2HiN) - kd * kLn2LoN;
    const double p =
        1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0)))));
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>((k >> 6) + 1023) << 52);
    return kExp2Table[k & 63] * scale * p;
}

// A discrete distribution with its mean and variance, computed once (sums in
// ascending j). Ends the program through fatal_exit when the variance is
// zero, since the continuization is then undefined.
struct KernelDist {
    int J = 0;
    const double* x = nullptr;
    const double* r = nullptr;
    double mu = 0.0;
    double var = 0.0;
    bool ascending = true;  // x[j] <= x[j+1]: the kernel sums may use windows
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
    // The points j in [*lo, *hi) with |R_j(t)| possibly below reach; the
    // others have R_j(t) > reach (j < *lo) or < -reach (j >= *hi). Beyond
    // 38.7 normal_pdf is exactly 0, and beyond 8.3 normal_cdf is exactly 1
    // or 0, so sums over the window equal the full sums.
    void window(double t, double reach, int* lo, int* hi) const;

    KernelDist d_;
    double h_;
    double a_;
    double ah_;     // a h
    double shift_;  // (1 - a) mu
};

// The continuized distribution of scores x with probabilities r, with the
// bandwidth of the search (K = 1) or *fixed_h.
Continuized continuized(int J, const double* x, const double* r, const double* fixed_h = nullptr);
// eq[i] = G^-1(F(t[i])), i < n.
void equate_points(const Continuized& F, const Continuized& G, int n, const double* t, double* eq);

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
// (the product M C; skipped when M1 is null) and M2[j][k] = sum_i C[i + n1 j][k]
// (the product N C), both summed in ascending index. Sized here.
void cell_margins(int n1, int n2, int P, const Matrix<double>& C, Matrix<double>* M1,
                  Matrix<double>& M2);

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

// Householder QR as in qr_householder, on the columns of A stored as the
// rows of At (At[k][i] = A[i][k]). With rel_tol > 0 it is rank revealing: a
// column whose remaining norm is at most rel_tol (|a_k| + sum_i |y_i| |a_i|),
// with y its coefficients on the columns accepted before it and |a| the
// norms colnorm of the columns before the decomposition, is dropped (that
// sum measures the rounding error a combination of those columns carries);
// only accepted columns use up a row, so the reflections act on the rows
// left after the accepted columns. pos[k] is the row of column k's
// reflection, -1 for a dropped column; reflector[k] is false for a dropped
// column and for an accepted column with a single row left (no reflection
// needed). Returns the number of accepted columns.
int householder_qr(Matrix<double>& At, int m, int n, double rel_tol, const double* colnorm,
                   double* c, double* d, int* pos, std::vector<char>& reflector);

// Work space of one covariance factor, reused by the routines that build two.
struct CFactorWork {
    std::vector<double> sqp, colnorm, c, d, w;
    std::vector<int> pos;
    std::vector<char> reflector;
    Matrix<double> At, A0t, Qt;  // decomposed A, A before, Q: columns as rows
    Matrix<double> R;
};
void covariance_factor(int K, int P, int N, const Matrix<double>& B, const double* p,
                       Matrix<double>& C, CFactorWork& work);
// covariance_factor and, when write_file, the diagnostic file "Bmatrix.out".
// A routine that builds two factors writes the file only for the second,
// which is all the file would hold in the end.
void c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p, Matrix<double>& C,
              CFactorWork& work, bool write_file);

// The diagnostic file of one covariance factor.
// At, Qt and A0t hold columns as rows (see CFactorWork).
void write_bmatrix_file(const char* name, int K, int P, const Matrix<double>& B,
                        const Matrix<double>& At, const Matrix<double>& Qt, const Matrix<double>& R,
                        const Matrix<double>& A0t, const Matrix<double>& C);

// Text with the printf conversions of the diagnostic file, formatted exactly
// as printf does ("%1.0lf", "%10.8lf", " %13.10e "). With a file it is
// written out in pieces of about 64 KB as it grows.
class TextBuffer {
public:
    explicit TextBuffer(std::FILE* fp = nullptr) : fp_(fp), buf_(kPiece + 1024) {}
    ~TextBuffer() { flush(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void text(const char* s)
    {
        const std::size_t len = std::strlen(s);
        std::memcpy(room(len), s, len);
        n_ += len;
    }
    void fixed(double v, int width, int precision);
    void sci(double v, int width, int precision);
    void printf_line(const char* fmt, int i, int j);
    void flush()
    {
        if (!fp_) return;
        if (n_ > 0) std::fwrite(buf_.data(), 1, n_, fp_);
        n_ = 0;
    }
    std::string str() const { return std::string(buf_.data(), n_); }

private:
    static constexpr std::size_t kPiece = 1u << 16;
    std::FILE* fp_;
    std::vector<char> buf_;
    std::size_t n_ = 0;

    // Room for k more characters at the end.
    char* room(std::size_t k)
    {
        if (n_ + k > buf_.size()) {
            if (fp_) flush();
            if (n_ + k > buf_.size()) buf_.resize(2 * (n_ + k));
        } else if (fp_ && n_ >= kPiece) {
            flush();
        }
        return buf_.data() + n_;
    }
    // s[0..len) right-aligned in width.
    void pad(const char* s, std::size_t len, int width);
};

}  // namespace scorelink::detail
