// Householder QR, the covariance factor of a log-linear fit and its
// diagnostic file.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/support.hpp"
#include "kernel/kernel_detail.hpp"
#include "numeric/simd.hpp"

namespace scorelink {
namespace detail {

namespace {
// A column whose remaining norm is at most this multiple of
// |a_k| + sum_i |y_i| |a_i| (y its coefficients on the columns accepted
// before it) is a combination of those columns up to rounding: the rounding
// error of the columns themselves is about 1e-16 of that sum.
constexpr double kDependentColumn = 1e-13;
// The largest remaining magnitude below which a column counts as zero.
constexpr double kZeroColumn = 1e-13;

}  // namespace

// dot[c] = sum_i a[i] b[c][i] over i in [lo, hi) for c < n, each sum in
// ascending i; eight or four columns at a time, as independent chains of
// additions.
void column_dots_portable(const double* a, const double* const* b, int n, int lo, int hi,
                          double* dot)
{
    int c = 0;
    for (; c + 8 <= n; c += 8) {
        double s[8] = {};
        const double* bc[8];
        for (int q = 0; q < 8; q++) bc[q] = b[c + q];
        for (int i = lo; i < hi; i++) {
            const double ai = a[i];
#pragma GCC unroll 8
            for (int q = 0; q < 8; q++) s[q] += ai * bc[q][i];
        }
        for (int q = 0; q < 8; q++) dot[c + q] = s[q];
    }
    for (; c + 4 <= n; c += 4) {
        const double *b0 = b[c], *b1 = b[c + 1], *b2 = b[c + 2], *b3 = b[c + 3];
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int i = lo; i < hi; i++) {
            const double ai = a[i];
            s0 += ai * b0[i];
            s1 += ai * b1[i];
            s2 += ai * b2[i];
            s3 += ai * b3[i];
        }
        dot[c] = s0;
        dot[c + 1] = s1;
        dot[c + 2] = s2;
        dot[c + 3] = s3;
    }
    for (; c < n; c++) {
        const double* bc = b[c];
        double s = 0.0;
        for (int i = lo; i < hi; i++) s += a[i] * bc[i];
        dot[c] = s;
    }
}

#if defined(SCORELINK_AVX2_DISPATCH)

// The same sums with four columns in the lanes of one vector: blocks of
// four rows of four columns are transposed, so each lane still adds its
// column's products in ascending i.
[[gnu::target("avx2")]] void column_dots_avx2(const double* a, const double* const* b, int n,
                                              int lo, int hi, double* dot)
{
    const VecU4 k0426 = {0, 4, 2, 6}, k1537 = {1, 5, 3, 7};
    const VecU4 k0145 = {0, 1, 4, 5}, k2367 = {2, 3, 6, 7};
    int c = 0;
    for (; c + 4 <= n; c += 4) {
        const double *b0 = b[c], *b1 = b[c + 1], *b2 = b[c + 2], *b3 = b[c + 3];
        VecD4 s = {0.0, 0.0, 0.0, 0.0};
        int i = lo;
        for (; i + 4 <= hi; i += 4) {
            VecD4 r0, r1, r2, r3;
            vec_load(r0, b0 + i);
            vec_load(r1, b1 + i);
            vec_load(r2, b2 + i);
            vec_load(r3, b3 + i);
            const VecD4 t0 = __builtin_shuffle(r0, r1, k0426);
            const VecD4 t1 = __builtin_shuffle(r0, r1, k1537);
            const VecD4 t2 = __builtin_shuffle(r2, r3, k0426);
            const VecD4 t3 = __builtin_shuffle(r2, r3, k1537);
            s = s + a[i] * __builtin_shuffle(t0, t2, k0145);
            s = s + a[i + 1] * __builtin_shuffle(t1, t3, k0145);
            s = s + a[i + 2] * __builtin_shuffle(t0, t2, k2367);
            s = s + a[i + 3] * __builtin_shuffle(t1, t3, k2367);
        }
        double o[4];
        vec_store(o, s);
        for (; i < hi; i++) {
            o[0] += a[i] * b0[i];
            o[1] += a[i] * b1[i];
            o[2] += a[i] * b2[i];
            o[3] += a[i] * b3[i];
        }
        for (int q = 0; q < 4; q++) dot[c + q] = o[q];
    }
    if (c < n) column_dots_portable(a, b + c, n - c, lo, hi, dot + c);
}

#else

void column_dots_avx2(const double* a, const double* const* b, int n, int lo, int hi, double* dot)
{
    column_dots_portable(a, b, n, lo, hi, dot);
}

#endif

void column_dots(const double* a, const double* const* b, int n, int lo, int hi, double* dot)
{
#if defined(SCORELINK_AVX2_DISPATCH)
    static const DotsFn f = cpu_has_avx2() ? column_dots_avx2 : column_dots_portable;
#else
    static const DotsFn f = column_dots_portable;
#endif
    f(a, b, n, lo, hi, dot);
}

namespace {

// b[i] -= t a[i] (kAdd false) or b[i] += a[i] t (kAdd true) for i in
// [lo, hi), a vector of V at a time: element by element, so every version
// gives the same bits.
template <class V, bool kAdd>
[[gnu::always_inline]] inline void update_scaled(double* b, double t, const double* a, int lo,
                                                 int hi)
{
    int i = lo;
    constexpr int L = kLanes<V>;
    for (; i + L <= hi; i += L) {
        V va, vb;
        vec_load(va, a + i);
        vec_load(vb, b + i);
        if constexpr (kAdd)
            vb = vb + va * t;
        else
            vb = vb - t * va;
        vec_store(b + i, vb);
    }
    for (; i < hi; i++) {
        if constexpr (kAdd)
            b[i] += a[i] * t;
        else
            b[i] -= t * a[i];
    }
}

#if defined(SCORELINK_VECTORS)
using BaseVec = VecD2;
#else
using BaseVec = double;
#endif

template <bool kAdd>
void update_portable(double* b, double t, const double* a, int lo, int hi)
{
    update_scaled<BaseVec, kAdd>(b, t, a, lo, hi);
}

#if defined(SCORELINK_AVX2_DISPATCH)
template <bool kAdd>
[[gnu::target("avx2")]] void update_avx2(double* b, double t, const double* a, int lo, int hi)
{
    update_scaled<VecD4, kAdd>(b, t, a, lo, hi);
}
#else
template <bool kAdd>
void update_avx2(double* b, double t, const double* a, int lo, int hi)
{
    update_portable<kAdd>(b, t, a, lo, hi);
}
#endif

}  // namespace

void subtract_multiple_portable(double* b, double t, const double* a, int lo, int hi)
{
    update_portable<false>(b, t, a, lo, hi);
}
void subtract_multiple_avx2(double* b, double t, const double* a, int lo, int hi)
{
    update_avx2<false>(b, t, a, lo, hi);
}
void add_multiple_portable(double* b, double t, const double* a, int lo, int hi)
{
    update_portable<true>(b, t, a, lo, hi);
}
void add_multiple_avx2(double* b, double t, const double* a, int lo, int hi)
{
    update_avx2<true>(b, t, a, lo, hi);
}

namespace {

template <bool kAdd>
UpdateFn update_best()
{
    return cpu_has_avx2() ? update_avx2<kAdd> : update_portable<kAdd>;
}

}  // namespace

void subtract_multiple(double* b, double t, const double* a, int lo, int hi)
{
    static const UpdateFn f = update_best<false>();
    f(b, t, a, lo, hi);
}

void add_multiple(double* b, double t, const double* a, int lo, int hi)
{
    static const UpdateFn f = update_best<true>();
    f(b, t, a, lo, hi);
}

void row_combination(int nr, int nc, const double* v, const Matrix<double>& A, double* out)
{
    for (int k = 0; k < nc; k++) out[k] = 0.0;
    for (int j = 0; j < nr; j++) add_multiple(out, v[j], A[j], 0, nc);
}

namespace {

// max |a[i]| over [lo, hi) (0 for none; NaN never taken).
template <class V>
[[gnu::always_inline]] inline double max_magnitude_t(const double* a, int lo, int hi)
{
    constexpr int L = kLanes<V>;
    double out = 0.0;
    int i = lo;
    if (hi - lo >= L) {
        V best{};
        for (; i + L <= hi; i += L) {
            V v;
            vec_load(v, a + i);
            v = v < 0.0 ? -v : v;
            best = v > best ? v : best;
        }
        double lanes[L];
        vec_store(lanes, best);
        for (double l : lanes)
            if (l > out) out = l;
    }
    for (; i < hi; i++) {
        const double v = std::fabs(a[i]);
        if (v > out) out = v;
    }
    return out;
}

// sum_i (a[i]/scale)^2 over [lo, hi) in ascending i, the quotients a vector
// at a time.
template <class V>
[[gnu::always_inline]] inline double scaled_square_sum_t(const double* a, double scale, int lo,
                                                         int hi)
{
    constexpr int L = kLanes<V>;
    double ss = 0.0;
    int i = lo;
    for (; i + L <= hi; i += L) {
        V v;
        vec_load(v, a + i);
        v = v / scale;
        v = v * v;
        double sq[L];
        vec_store(sq, v);
        for (double q : sq) ss += q;
    }
    for (; i < hi; i++) ss += (a[i] / scale) * (a[i] / scale);
    return ss;
}

// a[i] /= scale over [lo, hi).
template <class V>
[[gnu::always_inline]] inline void divide_by_t(double* a, double scale, int lo, int hi)
{
    constexpr int L = kLanes<V>;
    int i = lo;
    for (; i + L <= hi; i += L) {
        V v;
        vec_load(v, a + i);
        vec_store(a + i, v / scale);
    }
    for (; i < hi; i++) a[i] /= scale;
}

struct ColumnOps {
    double (*max_magnitude)(const double* a, int lo, int hi);
    double (*scaled_square_sum)(const double* a, double scale, int lo, int hi);
    void (*divide_by)(double* a, double scale, int lo, int hi);
};

template <class V>
ColumnOps column_ops_portable_t()
{
    return {[](const double* a, int lo, int hi) { return max_magnitude_t<V>(a, lo, hi); },
            [](const double* a, double scale, int lo, int hi) {
                return scaled_square_sum_t<V>(a, scale, lo, hi);
            },
            [](double* a, double scale, int lo, int hi) { divide_by_t<V>(a, scale, lo, hi); }};
}

#if defined(SCORELINK_AVX2_DISPATCH)
[[gnu::target("avx2")]] double max_magnitude_avx2(const double* a, int lo, int hi)
{
    return max_magnitude_t<VecD4>(a, lo, hi);
}
[[gnu::target("avx2")]] double scaled_square_sum_avx2(const double* a, double scale, int lo, int hi)
{
    return scaled_square_sum_t<VecD4>(a, scale, lo, hi);
}
[[gnu::target("avx2")]] void divide_by_avx2(double* a, double scale, int lo, int hi)
{
    divide_by_t<VecD4>(a, scale, lo, hi);
}
#endif

const ColumnOps& column_ops()
{
    static const ColumnOps ops = [] {
#if defined(SCORELINK_AVX2_DISPATCH)
        if (cpu_has_avx2())
            return ColumnOps{max_magnitude_avx2, scaled_square_sum_avx2, divide_by_avx2};
#endif
        return column_ops_portable_t<BaseVec>();
    }();
    return ops;
}

double max_magnitude(const double* a, int lo, int hi)
{
    return column_ops().max_magnitude(a, lo, hi);
}
double scaled_square_sum(const double* a, double scale, int lo, int hi)
{
    return column_ops().scaled_square_sum(a, scale, lo, hi);
}
void divide_by(double* a, double scale, int lo, int hi)
{
    column_ops().divide_by(a, scale, lo, hi);
}

}  // namespace

int householder_qr(Matrix<double>& At, int m, int n, double rel_tol, const double* colnorm,
                   double* c, double* d, int* pos, std::vector<char>& reflector)
{
    const bool revealing = rel_tol > 0.0;
    for (int i = 0; i < m; i++) c[i] = d[i] = 0.0;
    reflector.assign(n, 0);
    std::vector<int> column_of_row;  // accepted column of each used row
    std::vector<double> y;           // coefficients on the accepted columns
    if (revealing) {
        column_of_row.reserve(n);
        y.resize(n);
    }
    std::vector<const double*> cols(n);
    std::vector<double> dots(n);
    const int reflections = m == n ? n - 1 : n;  // without rank test
    int row = 0;                                 // first row left to the next column
    for (int k = 0; k < n; k++) {
        if (!revealing) row = k;
        pos[k] = revealing ? -1 : k;
        if (revealing ? row >= m : k >= reflections) continue;
        double* a = At[k];
        const double scale = max_magnitude(a, row, m);
        if (scale <= kZeroColumn) continue;
        const double ss = scaled_square_sum(a, scale, row, m);
        if (revealing) {
            // a[0..row-1] are the column's coordinates on the accepted
            // directions; back substitution in R gives its coefficients on
            // the accepted columns.
            double bound = colnorm[k];
            for (int r = row - 1; r >= 0; r--) {
                double v = a[r];
                for (int q = r + 1; q < row; q++) v -= At[column_of_row[q]][r] * y[q];
                y[r] = v / d[column_of_row[r]];
                bound += std::fabs(y[r]) * colnorm[column_of_row[r]];
            }
            if (scale * std::sqrt(ss) <= rel_tol * bound) continue;
            pos[k] = row;
            column_of_row.push_back(k);
            if (row == m - 1) {  // one row left: R's diagonal element as it is
                d[k] = a[row];
                row++;
                continue;
            }
        }
        divide_by(a, scale, row, m);
        double sigma = std::sqrt(ss);
        if (a[row] <= 0.0) sigma = -sigma;
        a[row] += sigma;
        c[k] = sigma * a[row];
        d[k] = -scale * sigma;
        // The columns right of k: their products with the reflector first
        // (independent of one another), then their updates.
        const int right = n - k - 1;
        for (int j = 0; j < right; j++) cols[j] = At[k + 1 + j];
        column_dots(a, cols.data(), right, row, m, dots.data());
        for (int j = 0; j < right; j++) subtract_multiple(At[k + 1 + j], dots[j] / c[k], a, row, m);
        reflector[k] = 1;
        row++;
    }
    if (!revealing) d[m - 1] = At[n - 1][m - 1];
    return revealing ? static_cast<int>(column_of_row.size()) : n;
}

void covariance_factor(int K, int P, int N, const Matrix<double>& B, const double* p,
                       Matrix<double>& C, CFactorWork& w, bool keep_a0)
{
    // A = S B' with S = diag(sqrt p) - sqrt(p) p', formed without S:
    // A[i][k] = sqrt(p_i) (B[k][i] - sum_j p_j B[k][j]). The work matrices
    // hold columns as rows (At[k][i] = A[i][k]).
    w.sqp.resize(K);
    for (int i = 0; i < K; i++) w.sqp[i] = std::sqrt(p[i]);
    w.At.assign(P, K, 0.0);
    w.colnorm.assign(P, 0.0);
    for (int k = 0; k < P; k++) {
        const double* b = B[k];
        double* a = w.At[k];
        double mean = 0.0;
        for (int j = 0; j < K; j++) mean += p[j] * b[j];
        double ss = 0.0;
        for (int i = 0; i < K; i++) {
            a[i] = w.sqp[i] * (b[i] - mean);
            ss += a[i] * a[i];
        }
        w.colnorm[k] = std::sqrt(ss);
    }
    if (keep_a0) w.A0t = w.At;

    const int rows = K > P ? K : P;
    w.c.assign(rows, 0.0);
    w.d.assign(rows, 0.0);
    w.pos.assign(P, -1);
    householder_qr(w.At, K, P, kDependentColumn, w.colnorm.data(), w.c.data(), w.d.data(),
                   w.pos.data(), w.reflector);

    // Q: the accumulated reflections applied to the unit vectors of the rows
    // that accepted columns took, in the places of those columns; dropped
    // columns get zero columns.
    w.Qt.assign(P, K, 0.0);
    w.cols.resize(P);
    w.dots.resize(P);
    for (int k = 0; k < P; k++)
        if (w.pos[k] >= 0) w.Qt[k][w.pos[k]] = 1.0;
    for (int k = P - 1; k >= 0; k--) {
        if (!w.reflector[k]) continue;
        const int r0 = w.pos[k];
        const double* u = w.At[k];
        double gamma = 0.0;
        for (int i = r0; i < K; i++) gamma += u[i] * u[i];
        gamma *= 0.5;
        const int cols = P - k;
        for (int j = 0; j < cols; j++) w.cols[j] = w.Qt[k + j];
        column_dots(u, w.cols.data(), cols, r0, K, w.dots.data());
        for (int j = 0; j < cols; j++) subtract_multiple(w.Qt[k + j], w.dots[j] / gamma, u, r0, K);
    }

    // R: row k holds the coefficients on the direction of column k.
    w.R.assign(P, P, 0.0);
    for (int k = 0; k < P; k++) {
        if (w.pos[k] < 0) continue;
        w.R[k][k] = w.d[k];
        for (int j = k + 1; j < P; j++) w.R[k][j] = w.At[j][w.pos[k]];
    }

    C.assign(K, P, 0.0);
    const double f = 1.0 / std::sqrt(static_cast<double>(N));
    for (int k = 0; k < P; k++) {
        const double* q = w.Qt[k];
        for (int i = 0; i < K; i++) C[i][k] = f * w.sqp[i] * q[i];
    }
}

void c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p, Matrix<double>& C,
              CFactorWork& work, bool write_file)
{
    covariance_factor(K, P, N, B, p, C, work, write_file);
    if (write_file)
        write_bmatrix_file("Bmatrix.out", K, P, B, work.At, work.Qt, work.R, work.A0t, C);
}

// ---------------------------------------------------------------------------
// Diagnostic file
// ---------------------------------------------------------------------------

void TextBuffer::grow(std::size_t cap)
{
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (n_ > 0) std::memcpy(bigger.get(), buf_.get(), n_);
    buf_ = std::move(bigger);
    cap_ = cap;
}

void TextBuffer::make_room(std::size_t k)
{
    flush();
    if (n_ + k > cap_) grow(2 * (n_ + k) + 4096);
}

void TextBuffer::pad(const char* s, std::size_t len, int width)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t blanks = len < w ? w - len : 0;
    char* out = room(blanks + len);
    std::memset(out, ' ', blanks);
    std::memcpy(out + blanks, s, len);
    n_ += blanks + len;
}

namespace {

using u128 = unsigned __int128;

// "00".."99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// Finite non-zero v as m 2^e with the integer m < 2^53.
[[gnu::always_inline]] inline void decompose(double v, std::uint64_t* m, int* e)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int ex = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t frac = bits & ((1ULL << 52) - 1);
    *m = ex == 0 ? frac : frac | (1ULL << 52);
    *e = ex == 0 ? -1074 : ex - 1075;
}

// round(|v| 10^k) to nearest, ties to even, computed exactly from the binary
// value of v = m 2^e as printf rounds; false when it is out of the fast range
// (the result must fit in 63 bits).
bool scaled_round(std::uint64_t m, int e, int k, std::uint64_t* q)
{
    if (k < 0 || k > 19 || e >= 0) return false;
    const u128 n = static_cast<u128>(m) * kPow10[k];  // < 2^53 2^64
    const int shift = -e;
    if (shift >= 128) {  // n < 2^117 is below half a unit
        *q = 0;
        return true;
    }
    u128 r = n >> shift;
    const u128 rem = n - (r << shift);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    if (rem > half || (rem == half && (r & 1) != 0)) r++;
    if (r >> 63) return false;
    *q = static_cast<std::uint64_t>(r);
    return true;
}

// Writes the kDigits lowest decimal digits of v backwards, ending at p;
// returns the first.
template <int kDigits>
[[gnu::always_inline]] inline char* digits_back(char* p, std::uint64_t v)
{
    for (int i = 0; i < kDigits / 2; i++) {
        const auto pair = static_cast<unsigned>(v % 100);
        v /= 100;
        p -= 2;
        p[0] = kDigitPairs[2 * pair];
        p[1] = kDigitPairs[2 * pair + 1];
    }
    if constexpr (kDigits % 2 != 0) *--p = static_cast<char>('0' + v % 10);
    return p;
}

// Exact powers of ten as doubles.
constexpr double kPow10d[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// *q = the nearest integer (ties to even) of the exact value y whose
// correctly rounded double is x, for 0 <= x < 2^53. Rounding is monotone and
// the halfway points are doubles, so x rounds like y unless x is halfway
// itself, which needs the exact value (false).
[[gnu::always_inline]] inline bool round_product(double x, std::uint64_t* q)
{
    if (!(x < 0x1p53)) return false;
    const auto q0 = static_cast<std::int64_t>(x);  // x >= 0: the integer part
    const double d = x - static_cast<double>(q0);
    if (d == 0.5) return false;
    *q = static_cast<std::uint64_t>(q0) + (d > 0.5 ? 1 : 0);
    return true;
}

// round(|v| 10^k) as printf rounds, v = m 2^e: from the rounded product
// where it decides, else exactly.
[[gnu::always_inline]] inline bool scaled_digits(double v, std::uint64_t m, int e, int k,
                                                 std::uint64_t* q)
{
    if (k >= 0 && k <= 22 && round_product(std::fabs(v) * kPow10d[k], q)) return true;
    return scaled_round(m, e, k, q);
}

// The eight decimal digits of v < 10^8 at p.
[[gnu::always_inline]] inline void eight_digits(char* p, std::uint64_t v64)
{
    const auto v = static_cast<std::uint32_t>(v64);
    const std::uint32_t hi = v / 10000, lo = v % 10000;
    const unsigned d[4] = {hi / 100, hi % 100, lo / 100, lo % 100};
    for (int i = 0; i < 4; i++) {
        p[2 * i] = kDigitPairs[2 * d[i]];
        p[2 * i + 1] = kDigitPairs[2 * d[i] + 1];
    }
}

// The five decimal digits of v < 10^5 at p.
[[gnu::always_inline]] inline void five_digits(char* p, unsigned v)
{
    const unsigned r = v % 10000;
    p[0] = static_cast<char>('0' + v / 10000);
    const unsigned a = r / 100, b = r % 100;
    p[1] = kDigitPairs[2 * a];
    p[2] = kDigitPairs[2 * a + 1];
    p[3] = kDigitPairs[2 * b];
    p[4] = kDigitPairs[2 * b + 1];
}

// Number of decimal digits of v (1 for 0).
[[gnu::always_inline]] inline int digit_count(std::uint64_t v)
{
    int n = 1;
    for (; v >= 10; v /= 10) n++;
    return n;
}

}  // namespace

namespace {

// printf's "%<width>.<kPrecision>lf" written at out, which has room for
// kFastRoom characters, for the values whose scaled digits fit in 63 bits
// and widths up to kFastRoom; returns the end, or null for the others.
constexpr int kFastRoom = 32;

template <int kPrecision>
[[gnu::always_inline]] inline char* put_fixed(char* out, double v, int width)
{
    constexpr std::uint64_t kScale = kPow10[kPrecision];
    if (!std::isfinite(v) || width > kFastRoom) return nullptr;
    std::uint64_t q = 0;
    if (v != 0.0 && !round_product(std::fabs(v) * kPow10d[kPrecision], &q)) {
        std::uint64_t m = 0;
        int e = 0;
        decompose(v, &m, &e);
        if (!scaled_round(m, e, kPrecision, &q)) return nullptr;
    }
    const bool neg = std::signbit(v);
    if constexpr (kPrecision == 8) {
        // |v| < 10 (rounded): one digit before the point, no blanks.
        const int len = neg ? 11 : 10;
        if (q < 10 * kScale && width <= len) {
            out[0] = '-';
            char* p = out + (neg ? 1 : 0);
            p[0] = static_cast<char>('0' + q / kScale);
            p[1] = '.';
            eight_digits(p + 2, q % kScale);
            return out + len;
        }
    }
    const std::uint64_t ip = q / kScale;
    const int len = (neg ? 1 : 0) + digit_count(ip) + (kPrecision > 0 ? 1 + kPrecision : 0);
    const int total = len < width ? width : len;
    char* p = out + total;
    if constexpr (kPrecision > 0) {
        p = digits_back<kPrecision>(p, q % kScale);
        *--p = '.';
    }
    std::uint64_t t = ip;
    do {
        *--p = static_cast<char>('0' + t % 10);
        t /= 10;
    } while (t != 0);
    if (neg) *--p = '-';
    while (p > out) *--p = ' ';
    return out + total;
}

// printf's "%<width>.<kPrecision>e" in the same way.
template <int kPrecision>
[[gnu::always_inline]] inline char* put_sci(char* out, double v, int width)
{
    constexpr std::uint64_t lo = kPow10[kPrecision], hi = lo * 10;
    if (!std::isfinite(v) || width > kFastRoom) return nullptr;
    std::uint64_t q = 0;
    int e10 = 0;
    if (v != 0.0) {
        std::uint64_t m = 0;
        int e = 0;
        decompose(v, &m, &e);
        // Decimal exponent from the binary one (floor of its product with
        // log10 2, 78913 / 2^18, exact for binary exponents below 1650 in
        // magnitude), corrected below.
        const int bits = static_cast<int>(std::bit_width(m));
        e10 = ((e + bits - 1) * 78913) >> 18;
        bool ok = scaled_digits(v, m, e, kPrecision - e10, &q);
        if (ok && q >= hi) ok = scaled_digits(v, m, e, kPrecision - ++e10, &q);
        if (ok && q < lo) ok = scaled_digits(v, m, e, kPrecision - --e10, &q);
        if (!ok || q < lo || q >= hi) return nullptr;
    }
    const int ae = e10 < 0 ? -e10 : e10;
    const int ne = ae < 100 ? 2 : 3;
    const bool neg = std::signbit(v);
    const int len = (neg ? 1 : 0) + 1 + (kPrecision > 0 ? 1 + kPrecision : 0) + 2 + ne;
    const int total = len < width ? width : len;
    char* p = out + total;
    if (ne == 2)
        p = digits_back<2>(p, static_cast<std::uint64_t>(ae));
    else
        p = digits_back<3>(p, static_cast<std::uint64_t>(ae));
    *--p = e10 < 0 ? '-' : '+';
    *--p = 'e';
    if constexpr (kPrecision == 10) {
        const std::uint64_t f = q % lo;
        p -= 10;
        five_digits(p, static_cast<unsigned>(f / 100000));
        five_digits(p + 5, static_cast<unsigned>(f % 100000));
        *--p = '.';
    } else if constexpr (kPrecision > 0) {
        p = digits_back<kPrecision>(p, q % lo);
        *--p = '.';
    }
    *--p = static_cast<char>('0' + q / lo);
    if (neg) *--p = '-';
    while (p > out) *--p = ' ';
    return out + total;
}

}  // namespace

void TextBuffer::fixed_slow(double v, int width, int precision)
{
    char tmp[400];
    const auto res = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
    pad(tmp, res.ptr - tmp, width);
}

void TextBuffer::sci_slow(double v, int width, int precision)
{
    char tmp[64];
    const auto res =
        std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, precision);
    pad(tmp, res.ptr - tmp, width);
}

void TextBuffer::fixed(double v, int width, int precision)
{
    char* out = room(kFastRoom);
    char* end = precision == 8   ? put_fixed<8>(out, v, width)
                : precision == 0 ? put_fixed<0>(out, v, width)
                                 : nullptr;
    if (end)
        n_ = static_cast<std::size_t>(end - buf_.get());
    else
        fixed_slow(v, width, precision);
}

void TextBuffer::sci(double v, int width, int precision)
{
    char* out = room(kFastRoom);
    char* end = precision == 10 ? put_sci<10>(out, v, width) : nullptr;
    if (end)
        n_ = static_cast<std::size_t>(end - buf_.get());
    else
        sci_slow(v, width, precision);
}

void TextBuffer::printf_line(const char* fmt, int i, int j)
{
    char tmp[96];
    const int len = std::snprintf(tmp, sizeof tmp, fmt, i, j);
    if (len > 0) pad(tmp, std::min(static_cast<std::size_t>(len), sizeof tmp - 1), 0);
}

namespace {

// One row of n numbers, entry(k) for k < n, each written by put (a fast
// writer: kFastRoom characters at most, or null) or else by slow, and
// followed by sep; the room is checked once for the row.
template <class Entry, class Put, class Slow>
[[gnu::always_inline]] inline void number_row(TextBuffer& out, int n, Entry entry, Put put,
                                              Slow slow, const char* sep)
{
    const std::size_t seplen = std::strlen(sep);
    const std::size_t each = kFastRoom + seplen;
    char* p = out.reserve(each * static_cast<std::size_t>(n));
    for (int k = 0; k < n; k++) {
        const double v = entry(k);
        char* end = put(p, v);
        if (!end) {
            out.commit(p);
            slow(v);
            p = out.reserve(each * static_cast<std::size_t>(n - k));
            end = p;
        }
        for (std::size_t c = 0; c < seplen; c++) end[c] = sep[c];
        p = end + seplen;
    }
    out.commit(p);
}

void bmatrix_text(TextBuffer& out, int K, int P, const Matrix<double>& B, const Matrix<double>& At,
                  const Matrix<double>& Qt, const Matrix<double>& R, const Matrix<double>& A0t,
                  const Matrix<double>& C)
{
    auto fixed0 = [](char* p, double v) __attribute__((always_inline))
    {
        return put_fixed<0>(p, v, 1);
    };
    auto fixed0_slow = [&out](double v) { out.fixed(v, 1, 0); };
    auto fixed8 = [](char* p, double v) __attribute__((always_inline))
    {
        return put_fixed<8>(p, v, 10);
    };
    auto fixed8_slow = [&out](double v) { out.fixed(v, 10, 8); };

    out.text("B matrix \n ");
    for (int k = 0; k < P; k++) {
        const double* b = B[k];
        number_row(
            out, K, [b](int j) { return b[j]; }, fixed0, fixed0_slow, " ");
        out.text("\n\n ");
    }
    out.text("\n\n ");

    // Rows of "%10.8lf" entries, each followed by sep, each row ending in
    // "\n ", the block in a further "\n ".
    auto block = [&](const char* title, int rows, int cols, auto entry, const char* sep) {
        out.text(title);
        for (int i = 0; i < rows; i++) {
            number_row(
                out, cols, [&](int k) { return entry(i, k); }, fixed8, fixed8_slow, sep);
            out.text("\n ");
        }
        out.text("\n ");
    };
    block(
        "a matrix after decomposition 2\n ", K, P, [&](int i, int k) { return At[k][i]; }, " ");
    block(
        "q matrix \n ", K, P, [&](int i, int k) { return Qt[k][i]; }, "  ");
    block(
        "r matrix \n ", P, P, [&](int i, int k) { return R[i][k]; }, " ");

    // Q R against the premultiplied design: |(QR - A0)/QR| > 1e-6, written
    // without the division so that QR = A0 = 0 is no mismatch.
    Matrix<double> QRt(P, K, 0.0);
    for (int k = 0; k < P; k++) {
        double* qr = QRt[k];
        for (int l = 0; l <= k; l++) {
            const double r = R[l][k];
            const double* q = Qt[l];
            add_multiple(qr, r, q, 0, K);
        }
    }
    for (int i = 0; i < K; i++)
        for (int k = 0; k < P; k++)
            if (std::fabs(QRt[k][i] - A0t[k][i]) > 1e-6 * std::fabs(QRt[k][i]))
                out.printf_line("not match at %d %d \n", i, k);
    std::vector<const double*> cols(P);
    std::vector<double> dots(P);
    for (int k = 0; k < P; k++) {
        const int right = P - k - 1;
        for (int l = 0; l < right; l++) cols[l] = Qt[k + 1 + l];
        column_dots(Qt[k], cols.data(), right, 0, K, dots.data());
        for (int l = 0; l < right; l++)
            if (std::fabs(dots[l]) > 1e-9)
                out.printf_line("not orthogonal for %d %d \n", k, k + 1 + l);
    }

    // " %13.10e " entries: the leading blank written with the previous
    // entry's separator.
    auto sci10 = [](char* p, double v) __attribute__((always_inline))
    {
        return put_sci<10>(p, v, 13);
    };
    auto sci10_slow = [&out](double v) { out.sci(v, 13, 10); };
    out.text("Cr matrix \n ");
    for (int i = 0; i < K; i++) {
        const double* c = C[i];
        out.put(' ');
        number_row(
            out, P - 1, [c](int k) { return c[k]; }, sci10, sci10_slow, "  ");
        if (P > 0) {
            out.sci(c[P - 1], 13, 10);
            out.put(' ');
        }
        out.text("\n ");
    }
}
}  // namespace

void write_bmatrix_file(const char* name, int K, int P, const Matrix<double>& B,
                        const Matrix<double>& At, const Matrix<double>& Qt, const Matrix<double>& R,
                        const Matrix<double>& A0t, const Matrix<double>& C)
{
    // The content is replaced. An existing file is written over in place and
    // then cut to the new length: truncating it first makes the file system
    // free its blocks and allocate them anew, which costs more than making
    // the text.
    std::FILE* fp = std::fopen(name, "r+");
    const bool existed = fp != nullptr;
    if (!fp) fp = std::fopen(name, "w");
    if (!fp) return;
    std::size_t written = 0;
    {
        TextBuffer out(fp);
        bmatrix_text(out, K, P, B, At, Qt, R, A0t, C);
        out.flush();
        written = out.written();
    }
    std::fclose(fp);
    if (existed) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(name, ec);
        if (!ec && size > written) std::filesystem::resize_file(name, written, ec);
    }
}

}  // namespace detail

void qr_householder(Matrix<double>& A, int m, int n, double* c, double* d)
{
    if (m < n || n < 1)
        detail::fatal_format(
            "qr_householder: a %d x %d matrix; at least as many rows as "
            "columns and one column are needed",
            m, n);
    // The decomposition works on columns stored as rows.
    Matrix<double> At(n, m);
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) At[j][i] = A[i][j];
    std::vector<int> pos(n);
    std::vector<char> reflector;
    detail::householder_qr(At, m, n, 0.0, nullptr, c, d, pos.data(), reflector);
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) A[i][j] = At[j][i];
}

void kernel_c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p,
                     Matrix<double>& C)
{
    detail::CFactorWork work;
    detail::c_matrix(K, P, N, B, p, C, work, true);
}

}  // namespace scorelink
