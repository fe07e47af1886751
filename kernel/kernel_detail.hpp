// Internals of kernel equating shared by its source files and tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "numeric/fast_exp.hpp"
#include "scorelink/kernel.hpp"

namespace scorelink::detail {

// out := the standard normal density and the polynomial distribution
// function at z, for a double (B = std::uint64_t) or a vector of doubles (B
// its vector of 64-bit integers), with the same operations in the same
// order. (Results by reference: no function returns a vector.)
template <class V, class B>
[[gnu::always_inline]] inline void normal_pdf_of(const V& z, V& out)
{
    out = -(z * z / 2.0);
    fast_exp_inplace<V, B>(out);
    out = 0.398942280401433 * out;
}

template <class V, class B>
[[gnu::always_inline]] inline void normal_cdf_of(const V& z, V& out)
{
    // |z| by selection; -0 stays -0, which gives the same t.
    const V az = z < 0.0 ? -z : z;
    const V t = 1.0 / (1.0 + 0.2316419 * az);
    V phi;
    normal_pdf_of<V, B>(z, phi);
    const V c =
        1.0 - phi * t *
                  (0.31938153 +
                   t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    out = z >= 0.0 ? c : 1.0 - c;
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

// Reaches of the sums, with a margin for rounding: beyond 38.7 normal_pdf
// is exactly 0, and beyond 8.3 normal_cdf is exactly 1 or 0, so sums over
// the windows equal the full sums.
inline constexpr double kPdfReach = 39.0;
inline constexpr double kCdfReach = 9.0;
// The reach of the density and slope sums of the penalties. A term left out
// is below normal_pdf(20) = 5.5e-88 times its probability, so the sums
// change by less than 5.5e-88 in all: below their own rounding error
// wherever a probability in reach of the point exceeds about 1e-71, and far
// below anything that could move a penalty or a sign test.
inline constexpr double kPenaltyReach = 20.0;

// The terms of one continuized distribution: score points x with
// probabilities r, R_j(t) = ((t - a x_j) - shift)/ah.
struct KernelTerms {
    int J = 0;
    const double* x = nullptr;
    const double* r = nullptr;
    double a = 0.0;
    double ah = 0.0;     // a h
    double shift = 0.0;  // (1 - a) mu
    bool ascending = true;
    double reach = kPdfReach;  // of the density and slope sums
};

// The points j in [*lo, *hi) with |R_j(t)| possibly below reach; the others
// have R_j(t) > reach (j < *lo) or < -reach (j >= *hi). All points unless
// the scores ascend.
void kernel_window(const KernelTerms& k, double t, double reach, int* lo, int* hi);

// Sums over the score points at targets t[0..n), into out[0..n)
// (windows of reach k.reach for the density and slope, kCdfReach for the
// distribution function):
//   kDensity       sum_j r_j normal_pdf(R_j(t))
//   kSlope         sum_j r_j normal_pdf(R_j(t)) R_j(t)
//   kDistribution  sum_j r_j normal_cdf(R_j(t))
// each in ascending j, the terms outside the window of t taken as the
// exact values they have there (0, or r_j in the distribution function).
enum class KernelSum { kDensity, kSlope, kDistribution };
using KernelSumsFn = void (*)(const KernelTerms& k, KernelSum what, int n, const double* t,
                              double* out);
// One source compiled for two instruction sets: the baseline one takes two
// targets per vector, the AVX2 one four (only where cpu_has_avx2()). Every
// value is the same bit for bit, in both and for any n: each target is a
// lane of its own.
void kernel_sums_portable(const KernelTerms& k, KernelSum what, int n, const double* t,
                          double* out);
void kernel_sums_avx2(const KernelTerms& k, KernelSum what, int n, const double* t, double* out);
// The version for this processor.
KernelSumsFn kernel_sums();

// The continuized distribution for one bandwidth.
class Continuized {
public:
    Continuized(const KernelDist& d, double h);
    double pdf(double t) const;
    double cdf(double t) const;
    double pdf_deriv(double t) const;
    double inverse_cdf(double p) const;
    // grad[j] = dF_h(t)/dr_j; f is f_h(t).
    void cdf_gradient(double t, double f, double* grad) const;
    double a() const { return k_.a; }
    const KernelDist& dist() const { return d_; }
    const KernelTerms& terms() const { return k_; }
    // inverse_cdf of p[0..n) into out, several at a time.
    void inverse_cdf_at(int n, const double* p, double* out) const;

private:
    KernelDist d_;
    KernelTerms k_;
};

// The continuized distribution of scores x with probabilities r, with the
// bandwidth of the search (K = 1) or *fixed_h.
Continuized continuized(int J, const double* x, const double* r, const double* fixed_h = nullptr);
// eq[i] = G^-1(F(t[i])), i < n.
void equate_points(const Continuized& F, const Continuized& G, int n, const double* t, double* eq);

// The points of the penalties (x_j, x_j -+ 0.25) with room for the sums
// at them, made once per distribution.
struct PenaltyPoints {
    explicit PenaltyPoints(const KernelDist& d);
    std::vector<double> below, above;  // x_j - 0.25, x_j + 0.25
    std::vector<double> picked;        // the points of above that are needed
    std::vector<double> s0, s1, s2;    // sums at x_j, below, picked
};
double penalty1(const KernelDist& d, double h, PenaltyPoints& pts);
double penalty2(const KernelDist& d, double h, PenaltyPoints& pts);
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

// The equating link between the margins of cells c: s1 the n1 score points
// of the first index (from min1 by inc1) with F its continuized margin m1,
// s2 and G likewise of the second. F and G point into s1, s2 and c, so the
// link stays where it is made and c must outlive it.
struct MarginLink {
    MarginLink(const Cells& c, double min1, double inc1, double min2, double inc2);
    MarginLink(const MarginLink&) = delete;
    MarginLink& operator=(const MarginLink&) = delete;
    const std::vector<double> s1, s2;
    const Continuized F, G;
};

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

// b[i] -= t a[i] and b[i] += a[i] t for i in [lo, hi), a vector at a time
// (AVX2 where the processor has it; the same bits in every version).
void subtract_multiple(double* b, double t, const double* a, int lo, int hi);
void add_multiple(double* b, double t, const double* a, int lo, int hi);
// dot[c] = sum_i a[i] b[c][i] over i in [lo, hi) for c < n, each sum from 0
// in ascending i (AVX2 where the processor has it, with four columns in the
// lanes of a vector; the same bits in every version).
void column_dots(const double* a, const double* const* b, int n, int lo, int hi, double* dot);
// The versions behind these three; the AVX2 ones only where cpu_has_avx2().
using UpdateFn = void (*)(double* b, double t, const double* a, int lo, int hi);
using DotsFn = void (*)(const double* a, const double* const* b, int n, int lo, int hi,
                        double* dot);
void subtract_multiple_portable(double* b, double t, const double* a, int lo, int hi);
void subtract_multiple_avx2(double* b, double t, const double* a, int lo, int hi);
void add_multiple_portable(double* b, double t, const double* a, int lo, int hi);
void add_multiple_avx2(double* b, double t, const double* a, int lo, int hi);
void column_dots_portable(const double* a, const double* const* b, int n, int lo, int hi,
                          double* dot);
void column_dots_avx2(const double* a, const double* const* b, int n, int lo, int hi, double* dot);
// out[k] = sum_j v[j] A[j][k] for k < nc, j < nr: the bits of vec_mat (each
// sum from 0 in ascending j), made a row of A at a time.
void row_combination(int nr, int nc, const double* v, const Matrix<double>& A, double* out);

// Work space of one covariance factor, reused by the routines that build two.
struct CFactorWork {
    std::vector<double> sqp, colnorm, c, d, w, dots;
    std::vector<const double*> cols;
    std::vector<int> pos;
    std::vector<char> reflector;
    Matrix<double> At, A0t, Qt;  // decomposed A, A before, Q: columns as rows
    Matrix<double> R;
};
// The factor into C; with keep_a0 work.A0t keeps the premultiplied design
// (which only the diagnostic file needs).
void covariance_factor(int K, int P, int N, const Matrix<double>& B, const double* p,
                       Matrix<double>& C, CFactorWork& work, bool keep_a0);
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
// as printf does ("%1.0lf", "%10.8lf", " %13.10e "). Without a file it is
// kept whole (str()); with one it is written out in pieces of kPiece bytes
// as it grows, so that one buffer of that size serves a file of any size
// (and stays in the cache while it is filled).
class TextBuffer {
public:
    static constexpr std::size_t kPiece = std::size_t{1} << 17;
    explicit TextBuffer(std::FILE* fp = nullptr) : fp_(fp)
    {
        if (fp_) grow(kPiece + 4096);
    }
    ~TextBuffer() { flush(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void text(const char* s)
    {
        const std::size_t len = std::strlen(s);
        std::memcpy(room(len), s, len);
        n_ += len;
    }
    void put(char c)
    {
        *room(1) = c;
        n_++;
    }
    // printf's "%<width>.<precision>lf" and "%<width>.<precision>e".
    void fixed(double v, int width, int precision);
    void sci(double v, int width, int precision);
    void printf_line(const char* fmt, int i, int j);
    // Room for k characters written directly at the returned place, then
    // taken into the text up to end by commit.
    char* reserve(std::size_t k) { return room(k); }
    void commit(const char* end) { n_ = static_cast<std::size_t>(end - buf_.get()); }
    // Writes out what the buffer holds (with a file).
    void flush()
    {
        if (!fp_) return;
        if (n_ > 0) std::fwrite(buf_.get(), 1, n_, fp_);
        flushed_ += n_;
        n_ = 0;
    }
    // Characters made so far (written out or held).
    std::size_t written() const { return flushed_ + n_; }
    std::string str() const { return std::string(buf_.get(), n_); }

private:
    std::FILE* fp_ = nullptr;
    std::unique_ptr<char[]> buf_;
    std::size_t cap_ = 0;
    std::size_t n_ = 0;
    std::size_t flushed_ = 0;

    // Room for k more characters at the end.
    char* room(std::size_t k)
    {
        if (n_ + k > cap_ || (fp_ && n_ >= kPiece)) make_room(k);
        return buf_.get() + n_;
    }
    void make_room(std::size_t k);
    void grow(std::size_t cap);
    // s[0..len) right-aligned in width.
    void pad(const char* s, std::size_t len, int width);
    [[gnu::noinline]] void fixed_slow(double v, int width, int precision);
    [[gnu::noinline]] void sci_slow(double v, int width, int precision);
};

}  // namespace scorelink::detail
