// Householder QR, the covariance factor of a log-linear fit and its
// diagnostic file.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kernel/kernel_detail.hpp"

namespace scorelink {
namespace detail {

namespace {
// Columns whose remaining norm falls to this fraction of their own norm are
// combinations of the columns before them up to rounding.
constexpr double kDependentColumn = 1e-10;
// The largest remaining magnitude below which a column counts as zero.
constexpr double kZeroColumn = 1e-13;
}  // namespace

int householder_qr(Matrix<double>& A, int m, int n, double rel_tol, const double* colnorm,
                   double* c, double* d, int* pos, std::vector<char>& reflector)
{
    const bool revealing = rel_tol > 0.0;
    for (int i = 0; i < m; i++) c[i] = d[i] = 0.0;
    reflector.assign(n, 0);
    const int reflections = m == n ? n - 1 : n;  // without rank test
    int row = 0;                                 // first row left to the next column
    int accepted = 0;
    for (int k = 0; k < n; k++) {
        if (!revealing) row = k;
        pos[k] = revealing ? -1 : k;
        if (revealing ? row >= m : k >= reflections) continue;
        double scale = 0.0;
        for (int i = row; i < m; i++) scale = std::fmax(scale, std::fabs(A[i][k]));
        if (scale <= kZeroColumn) continue;
        double ss = 0.0;
        for (int i = row; i < m; i++) ss += (A[i][k] / scale) * (A[i][k] / scale);
        if (revealing) {
            if (scale * std::sqrt(ss) <= rel_tol * colnorm[k]) continue;
            pos[k] = row;
            accepted++;
            if (row == m - 1) {  // one row left: R's diagonal element as it is
                d[k] = A[row][k];
                row++;
                continue;
            }
        }
        for (int i = row; i < m; i++) A[i][k] /= scale;
        double sigma = std::sqrt(ss);
        if (A[row][k] <= 0.0) sigma = -sigma;
        A[row][k] += sigma;
        c[k] = sigma * A[row][k];
        d[k] = -scale * sigma;
        for (int j = k + 1; j < n; j++) {
            double sum = 0.0;
            for (int i = row; i < m; i++) sum += A[i][k] * A[i][j];
            const double tau = sum / c[k];
            for (int i = row; i < m; i++) A[i][j] -= tau * A[i][k];
        }
        reflector[k] = 1;
        row++;
    }
    if (!revealing) d[m - 1] = A[m - 1][n - 1];
    return revealing ? accepted : n;
}

void covariance_factor(int K, int P, int N, const Matrix<double>& B, const double* p,
                       Matrix<double>& C, CFactorWork& w)
{
    // A = S B' with S = diag(sqrt p) - sqrt(p) p': A[i][k] = sqrt(p_i) (B[k][i] - sum_j p_j B[k][j]),
    // formed without S.
    w.sqp.resize(K);
    for (int i = 0; i < K; i++) w.sqp[i] = std::sqrt(p[i]);
    w.A.assign(K, P, 0.0);
    w.colnorm.assign(P, 0.0);
    for (int k = 0; k < P; k++) {
        const double* b = B[k];
        double mean = 0.0;
        for (int j = 0; j < K; j++) mean += p[j] * b[j];
        double ss = 0.0;
        for (int i = 0; i < K; i++) {
            const double a = w.sqp[i] * (b[i] - mean);
            w.A[i][k] = a;
            ss += a * a;
        }
        w.colnorm[k] = std::sqrt(ss);
    }
    w.A0 = w.A;

    const int rows = K > P ? K : P;
    w.c.assign(rows, 0.0);
    w.d.assign(rows, 0.0);
    w.pos.assign(P, -1);
    householder_qr(w.A, K, P, kDependentColumn, w.colnorm.data(), w.c.data(), w.d.data(),
                   w.pos.data(), w.reflector);

    // Q: the columns of the accumulated reflections that span the accepted
    // columns, in the places of those columns; zero columns for dropped ones.
    w.Q.assign(K, P, 0.0);
    for (int k = 0; k < P; k++)
        if (w.pos[k] >= 0) w.Q[w.pos[k]][k] = 1.0;
    w.w.assign(P, 0.0);
    for (int k = P - 1; k >= 0; k--) {
        if (!w.reflector[k]) continue;
        const int r0 = w.pos[k];
        double gamma = 0.0;
        for (int i = r0; i < K; i++) gamma += w.A[i][k] * w.A[i][k];
        gamma *= 0.5;
        for (int j = k; j < P; j++) w.w[j] = 0.0;
        for (int l = r0; l < K; l++) {
            const double u = w.A[l][k];
            const double* q = w.Q[l];
            for (int j = k; j < P; j++) w.w[j] += u * q[j];
        }
        for (int j = k; j < P; j++) w.w[j] /= gamma;
        for (int i = r0; i < K; i++) {
            const double u = w.A[i][k];
            double* q = w.Q[i];
            for (int j = k; j < P; j++) q[j] -= u * w.w[j];
        }
    }

    // R: row k holds the coefficients of the direction of column k.
    w.R.assign(P, P, 0.0);
    for (int k = 0; k < P; k++) {
        if (w.pos[k] < 0) continue;
        w.R[k][k] = w.d[k];
        for (int j = k + 1; j < P; j++) w.R[k][j] = w.A[w.pos[k]][j];
    }

    C.assign(K, P, 0.0);
    const double f = 1.0 / std::sqrt(static_cast<double>(N));
    for (int i = 0; i < K; i++)
        for (int k = 0; k < P; k++) C[i][k] = f * w.sqp[i] * w.Q[i][k];
}

void c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p, Matrix<double>& C,
              CFactorWork& work, bool write_file)
{
    covariance_factor(K, P, N, B, p, C, work);
    if (write_file)
        write_bmatrix_file("Bmatrix.out", K, P, B, work.A, work.Q, work.R, work.A0, C);
}

// ---------------------------------------------------------------------------
// Diagnostic file
// ---------------------------------------------------------------------------

void TextBuffer::pad(const char* s, std::size_t len, int width)
{
    if (static_cast<int>(len) < width) buf_.append(width - len, ' ');
    buf_.append(s, len);
}

void TextBuffer::fixed(double v, int width, int precision)
{
    char tmp[400];
    const auto res = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
    pad(tmp, res.ptr - tmp, width);
}

void TextBuffer::sci(double v, int width, int precision)
{
    char tmp[64];
    const auto res =
        std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, precision);
    pad(tmp, res.ptr - tmp, width);
}

void TextBuffer::printf_line(const char* fmt, int i, int j)
{
    char tmp[96];
    const int len = std::snprintf(tmp, sizeof tmp, fmt, i, j);
    if (len > 0) buf_.append(tmp, static_cast<std::size_t>(len) < sizeof tmp ? len : sizeof tmp - 1);
}

void write_bmatrix_file(const char* name, int K, int P, const Matrix<double>& B,
                        const Matrix<double>& A, const Matrix<double>& Q,
                        const Matrix<double>& R, const Matrix<double>& A0,
                        const Matrix<double>& C)
{
    std::FILE* fp = std::fopen(name, "w");
    if (!fp) return;
    TextBuffer out;
    out.reserve(static_cast<std::size_t>(K) * P * 48 + 256);

    out.text("B matrix \n ");
    for (int k = 0; k < P; k++) {
        for (int j = 0; j < K; j++) {
            out.fixed(B[k][j], 1, 0);
            out.text(" ");
        }
        out.text("\n\n ");
    }
    out.text("\n\n ");

    out.text("a matrix after decomposition 2\n ");
    for (int i = 0; i < K; i++) {
        for (int k = 0; k < P; k++) {
            out.fixed(A[i][k], 10, 8);
            out.text(" ");
        }
        out.text("\n ");
    }
    out.text("\n ");

    out.text("q matrix \n ");
    for (int i = 0; i < K; i++) {
        for (int k = 0; k < P; k++) {
            out.fixed(Q[i][k], 10, 8);
            out.text("  ");
        }
        out.text("\n ");
    }
    out.text("\n ");

    out.text("r matrix \n ");
    for (int i = 0; i < P; i++) {
        for (int k = 0; k < P; k++) {
            out.fixed(R[i][k], 10, 8);
            out.text(" ");
        }
        out.text("\n ");
    }
    out.text("\n ");

    // Q R against the premultiplied design: |(QR - A0)/QR| > 1e-6, written
    // without the division so that QR = A0 = 0 is no mismatch.
    for (int i = 0; i < K; i++) {
        const double* q = Q[i];
        for (int k = 0; k < P; k++) {
            double qr = 0.0;
            for (int l = 0; l <= k; l++) qr += q[l] * R[l][k];
            if (std::fabs(qr - A0[i][k]) > 1e-6 * std::fabs(qr))
                out.printf_line("not match at %d %d \n", i, k);
        }
    }
    for (int k = 0; k < P; k++)
        for (int l = k + 1; l < P; l++) {
            double dot = 0.0;
            for (int i = 0; i < K; i++) dot += Q[i][k] * Q[i][l];
            if (std::fabs(dot) > 1e-9) out.printf_line("not orthogonal for %d %d \n", k, l);
        }

    out.text("Cr matrix \n ");
    for (int i = 0; i < K; i++) {
        for (int k = 0; k < P; k++) {
            out.text(" ");
            out.sci(C[i][k], 13, 10);
            out.text(" ");
        }
        out.text("\n ");
    }
    std::fwrite(out.str().data(), 1, out.str().size(), fp);
    std::fclose(fp);
}

}  // namespace detail

void qr_householder(Matrix<double>& A, int m, int n, double* c, double* d)
{
    if (m < n || n < 1)
        detail::fatal_format("qr_householder: a %d x %d matrix; at least as many rows as "
                             "columns and one column are needed",
                             m, n);
    std::vector<int> pos(n);
    std::vector<char> reflector;
    detail::householder_qr(A, m, n, 0.0, nullptr, c, d, pos.data(), reflector);
}

void kernel_c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p,
                     Matrix<double>& C)
{
    detail::CFactorWork work;
    detail::c_matrix(K, P, N, B, p, C, work, true);
}

}  // namespace scorelink
