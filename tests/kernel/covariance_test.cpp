// Householder QR, the covariance factor of a log-linear fit and its
// diagnostic file. The covariance factor is checked against a literal dense
// implementation kept here (K x K factor S, the literal reflector
// accumulation) and against the model covariance computed directly from the
// design matrix, (D - pp')B'(B(D - pp')B')^-1 B(D - pp')/N.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel/kernel_detail.hpp"
#include "scorelink/kernel.hpp"
#include "scorelink/numeric.hpp"
#include "support/test_support.hpp"
#include "tests/kernel/reference_values.hpp"

namespace sl = scorelink;
using sl::Matrix;
using sl::testing::read_file;
using sl::testing::TempDir;

namespace {

// ---------------------------------------------------------------------------
// Literal dense forms
// ---------------------------------------------------------------------------

// S = diag(sqrt p) - sqrt(p) p', A = S B', literal QR, Q accumulated with the
// K x P products T, C = sqrt(p) Q/sqrt(N).
Matrix<double> literal_c_matrix(int K, int P, int N, const Matrix<double>& B, const double* p)
{
    Matrix<double> S(K, K), A(K, P), Q(K, P, 0.0), T(K, P, 0.0), C(K, P);
    for (int i = 0; i < K; i++)
        for (int j = 0; j < K; j++)
            S[i][j] = i == j ? std::sqrt(p[i]) - std::sqrt(p[i]) * p[j] : -std::sqrt(p[i]) * p[j];
    for (int i = 0; i < K; i++)
        for (int k = 0; k < P; k++) {
            double s = 0.0;
            for (int j = 0; j < K; j++) s += S[i][j] * B[k][j];
            A[i][k] = s;
        }
    std::vector<double> c(K), d(K);
    sl::qr_householder(A, K, P, c.data(), d.data());
    for (int i = 0; i < P; i++) Q[i][i] = 1.0;
    for (int k = P - 1; k >= 0; k--) {
        double gamma = 0.0;
        for (int i = k; i < K; i++) gamma += A[i][k] * A[i][k];
        gamma *= 0.5;
        for (int i = k; i < K; i++)
            for (int j = k; j < P; j++) {
                double s = 0.0;
                for (int l = k; l < K; l++) s += Q[l][j] * A[i][k] * A[l][k] / gamma;
                T[i][j] = s;
            }
        for (int i = k; i < K; i++)
            for (int j = k; j < P; j++) Q[i][j] -= T[i][j];
    }
    for (int i = 0; i < K; i++)
        for (int k = 0; k < P; k++) C[i][k] = (1.0 / std::sqrt(N)) * std::sqrt(p[i]) * Q[i][k];
    return C;
}

// The model covariance straight from the design matrix (full rank only).
Matrix<double> model_covariance(int K, int P, int N, const Matrix<double>& B, const double* p)
{
    Matrix<double> V(K, K), BV(P, K), info(P, P), out(K, K);
    for (int i = 0; i < K; i++)
        for (int j = 0; j < K; j++) V[i][j] = (i == j ? p[i] : 0.0) - p[i] * p[j];
    sl::mat_mat(P, K, K, B, V, BV);
    for (int a = 0; a < P; a++)
        for (int b = 0; b < P; b++) {
            double s = 0.0;
            for (int j = 0; j < K; j++) s += BV[a][j] * B[b][j];
            info[a][b] = s;
        }
    sl::mv_gauss(P, info);
    for (int i = 0; i < K; i++)
        for (int j = 0; j < K; j++) {
            double s = 0.0;
            for (int a = 0; a < P; a++)
                for (int b = 0; b < P; b++) s += BV[a][i] * info[a][b] * BV[b][j];
            out[i][j] = s / N;
        }
    return out;
}

Matrix<double> outer(const Matrix<double>& C)
{
    Matrix<double> out(C.rows(), C.rows());
    for (int i = 0; i < C.rows(); i++)
        for (int j = 0; j < C.rows(); j++) {
            double s = 0.0;
            for (int k = 0; k < C.cols(); k++) s += C[i][k] * C[j][k];
            out[i][j] = s;
        }
    return out;
}

double max_abs(const Matrix<double>& m)
{
    double v = 0.0;
    for (int i = 0; i < m.rows(); i++)
        for (int j = 0; j < m.cols(); j++) v = std::fmax(v, std::fabs(m[i][j]));
    return v;
}

double max_diff(const Matrix<double>& a, const Matrix<double>& b)
{
    double v = 0.0;
    for (int i = 0; i < a.rows(); i++)
        for (int j = 0; j < a.cols(); j++) v = std::fmax(v, std::fabs(a[i][j] - b[i][j]));
    return v;
}

// A small log-linear fit of an external-anchor table (7 x 5, 35 cells),
// degrees 2 and 2 with one cross product.
const sl::BLL_FIT& small_fit()
{
    static sl::BLL_FIT fit;
    if (fit.nsx == 0) {
        sl::BSTATS xv;
        xv.filename = "small";
        xv.ncat1 = 7;
        xv.min1 = 0;
        xv.max1 = 6;
        xv.inc1 = 1;
        xv.ncat2 = 5;
        xv.min2 = 0;
        xv.max2 = 4;
        xv.inc2 = 1;
        xv.dbfd.assign(7, 5, 0.0);
        int n = 0;
        for (int i = 0; i < 7; i++)
            for (int j = 0; j < 5; j++) {
                const int f = 2 + (i + 1) * (7 - i) * (j + 1) * (5 - j) / (3 + std::abs(i - j));
                xv.dbfd[i][j] = f;
                n += f;
            }
        xv.n = n;
        sl::testing::complete_table(&xv);
        const int cpm[2] = {1, 1};
        sl::Wrapper_Smooth_BivLL(&xv, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-10, nullptr, &fit);
    }
    return fit;
}

// Powers of the cell locations over cells i + nx j: i^k, j^k, i j.
Matrix<double> location_design(int nx, int ny, int cu, int cv)
{
    Matrix<double> B(cu + cv + 1, nx * ny);
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            const int c = i + nx * j;
            for (int k = 1; k <= cu; k++) B[k - 1][c] = std::pow(i, k);
            for (int k = 1; k <= cv; k++) B[cu + k - 1][c] = std::pow(j, k);
            B[cu + cv][c] = i * j;
        }
    return B;
}

std::vector<double> cell_vector(const sl::BLL_FIT& f)
{
    std::vector<double> p(f.nsx * f.nsv);
    for (int i = 0; i < f.nsx; i++)
        for (int j = 0; j < f.nsv; j++) p[i + f.nsx * j] = f.bfd[i][j] / f.n;
    return p;
}

// ---------------------------------------------------------------------------
// QR decomposition
// ---------------------------------------------------------------------------

TEST(KernelQr, HouseholderStepsWorkedByHand)
{
    // A = [3 1; 4 2; 0 2]: the first reflection scales by 4 and gives
    // sigma = 1.25, c = 2.5, d = -5 and the second column (-2.2, 0.4, 2); the
    // second scales by 2 and gives sigma = sqrt(1.04). R'R = A'A.
    Matrix<double> A(3, 2);
    const double a[3][2] = {{3, 1}, {4, 2}, {0, 2}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++) A[i][j] = a[i][j];
    std::vector<double> c(3), d(3);
    sl::qr_householder(A, 3, 2, c.data(), d.data());
    const double s2 = std::sqrt(1.04);
    EXPECT_DOUBLE_EQ(d[0], -5.0);
    EXPECT_DOUBLE_EQ(c[0], 2.5);
    EXPECT_DOUBLE_EQ(A[0][0], 2.0);   // 0.75 + 1.25
    EXPECT_DOUBLE_EQ(A[1][0], 1.0);   // 4/4
    EXPECT_DOUBLE_EQ(A[0][1], -2.2);  // R above the diagonal
    EXPECT_DOUBLE_EQ(d[1], -2.0 * s2);
    EXPECT_DOUBLE_EQ(c[1], s2 * (0.2 + s2));
    EXPECT_DOUBLE_EQ(A[1][1], 0.2 + s2);
    EXPECT_DOUBLE_EQ(d[2], 1.0);  // the last element, A[m-1][n-1]

    // Square: one reflection only, the last diagonal element as it stands.
    Matrix<double> Sq(2, 2);
    Sq[0][0] = 3;
    Sq[0][1] = 1;
    Sq[1][0] = 4;
    Sq[1][1] = 2;
    sl::qr_householder(Sq, 2, 2, c.data(), d.data());
    EXPECT_DOUBLE_EQ(d[0], -5.0);
    EXPECT_DOUBLE_EQ(Sq[0][1], -2.2);
    EXPECT_NEAR(d[1], 0.4, 1e-15);
    EXPECT_EQ(c[1], 0.0);
}

TEST(KernelQr, ZeroColumnIsLeftAlone)
{
    Matrix<double> A(3, 2, 0.0);
    A[0][1] = 1;
    A[1][1] = 2;
    A[2][1] = 2;
    std::vector<double> c(3, 7.0), d(3, 7.0);
    sl::qr_householder(A, 3, 2, c.data(), d.data());
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(d[0], 0.0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(A[i][0], 0.0);
    // The second reflection acts on rows 1 and 2: (2, 2) -> -2 sqrt(2).
    EXPECT_DOUBLE_EQ(d[1], -2.0 * std::sqrt(2.0));
    EXPECT_EQ(A[0][1], 1.0);
}

TEST(KernelQrDeath, FewerRowsThanColumns)
{
    Matrix<double> A(2, 3, 1.0);
    std::vector<double> c(3), d(3);
    EXPECT_FATAL(sl::qr_householder(A, 2, 3, c.data(), d.data()), "qr_householder: a 2 x 3");
}

// ---------------------------------------------------------------------------
// Covariance factor
// ---------------------------------------------------------------------------

TEST(KernelCMatrix, AgreesWithTheLiteralDenseFormAndTheModelCovariance)
{
    TempDir dir;
    const sl::BLL_FIT& fit = small_fit();
    const int K = 35, P = 5;
    const Matrix<double> B = location_design(7, 5, 2, 2);
    const std::vector<double> p = cell_vector(fit);
    Matrix<double> C;
    sl::kernel_c_matrix(K, P, fit.n, B, p.data(), C);
    const Matrix<double> L = literal_c_matrix(K, P, fit.n, B, p.data());
    ASSERT_EQ(C.rows(), K);
    ASSERT_EQ(C.cols(), P);
    EXPECT_LT(max_diff(C, L), 1e-13 * max_abs(L));
    const Matrix<double> cov = model_covariance(K, P, fit.n, B, p.data());
    EXPECT_LT(max_diff(outer(C), cov), 1e-12 * max_abs(cov));
    // Q R reproduces the premultiplied design and Q has orthonormal columns:
    // the diagnostic file reports no exceptions.
    const std::string file = read_file("Bmatrix.out");
    EXPECT_EQ(file.find("not match"), std::string::npos);
    EXPECT_EQ(file.find("not orthogonal"), std::string::npos);
    EXPECT_NE(file.find("Cr matrix \n "), std::string::npos);
}

TEST(KernelCMatrix, SingleGroupErrorsAgreeWithTheLiteralDenseForm)
{
    // The dense route: M and N from kernel_vec_ops, C_r = M C and C_s = N C
    // by mat_mat, gradients from the public functions.
    TempDir dir;
    const sl::BLL_FIT& fit = small_fit();
    const int nx = 7, ny = 5, K = 35, P = 5;
    Matrix<double> Pm(nx, ny), M, N;
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++) Pm[i][j] = fit.bfd[i][j] / fit.n;
    std::vector<double> p(K), r(nx), s(ny);
    sl::kernel_vec_ops(nx, ny, Pm, p.data(), M, N);
    sl::mat_vec(nx, K, M, p.data(), r.data());
    sl::mat_vec(ny, K, N, p.data(), s.data());
    const Matrix<double> C = literal_c_matrix(K, P, fit.n, location_design(nx, ny, 2, 2), p.data());
    Matrix<double> Cr(nx, P), Cs(ny, P);
    sl::mat_mat(nx, K, P, M, C, Cr);
    sl::mat_mat(ny, K, P, N, C, Cs);
    std::vector<double> x = sl::detail::score_points(nx, 0, 1),
                        y = sl::detail::score_points(ny, 0, 1);
    const double hx = sl::kernel_bandwidth(nx, x.data(), r.data(), 1.0);
    const double hy = sl::kernel_bandwidth(ny, y.data(), s.data(), 1.0);
    std::vector<double> eq(nx), a(nx), b(ny), ua(P), ub(P);
    sl::kernel_equate(nx, x.data(), r.data(), hx, ny, y.data(), s.data(), hy, eq.data());

    std::vector<double> eq2(nx), se(nx);
    sl::kernel_see_sg(&fit, eq2.data(), se.data());
    for (int i = 0; i < nx; i++) {
        sl::kernel_cdf_gradient(nx, x.data(), r.data(), hx, a.data(), x[i]);
        sl::kernel_cdf_gradient(ny, y.data(), s.data(), hy, b.data(), eq[i]);
        const double g = sl::kernel_pdf(ny, y.data(), s.data(), hy, eq[i]);
        sl::vec_mat(nx, P, a.data(), Cr, ua.data());
        sl::vec_mat(ny, P, b.data(), Cs, ub.data());
        double sum = 0.0;
        for (int k = 0; k < P; k++) sum += (ua[k] - ub[k]) * (ua[k] - ub[k]);
        EXPECT_EQ(eq2[i], eq[i]) << i;
        EXPECT_NEAR(se[i], std::sqrt(sum) / g, 1e-12 * se[i]) << i;
    }
}

TEST(KernelCMatrix, ScaledDuplicateAndConstantRowsAreDropped)
{
    // Rows of B that add nothing to the model (a multiple of another row, a
    // constant, a combination of earlier rows) leave C C' as it is without
    // them; each gives a zero column of C.
    TempDir dir;
    const sl::BLL_FIT& fit = small_fit();
    const int K = 35;
    const Matrix<double> B = location_design(7, 5, 2, 2);
    const std::vector<double> p = cell_vector(fit);
    Matrix<double> C0;
    sl::kernel_c_matrix(K, 5, fit.n, B, p.data(), C0);
    const Matrix<double> cov0 = outer(C0);

    Matrix<double> Bx(9, K);
    for (int c = 0; c < K; c++) {
        Bx[0][c] = B[0][c];
        Bx[1][c] = 3.0 * B[0][c];  // multiple of row 0
        Bx[2][c] = B[1][c];
        Bx[3][c] = 7.0;  // constant over the cells
        Bx[4][c] = B[2][c];
        Bx[5][c] = B[3][c];
        Bx[6][c] = 2.0 * B[1][c] - 0.5 * B[2][c] + 1.0;  // combination
        Bx[7][c] = B[4][c];
        Bx[8][c] = B[4][c] * 1e-3;  // small multiple
    }
    Matrix<double> C;
    sl::kernel_c_matrix(K, 9, fit.n, Bx, p.data(), C);
    EXPECT_LT(max_diff(outer(C), cov0), 1e-12 * max_abs(cov0));
    for (int k : {1, 3, 6, 8})
        for (int i = 0; i < K; i++) EXPECT_EQ(C[i][k], 0.0) << k << " " << i;

    // Scaling a row leaves C C' unchanged.
    Matrix<double> B2 = B;
    for (int c = 0; c < K; c++) B2[2][c] *= -40.0;
    Matrix<double> C2;
    sl::kernel_c_matrix(K, 5, fit.n, B2, p.data(), C2);
    EXPECT_LT(max_diff(outer(C2), cov0), 1e-12 * max_abs(cov0));
}

TEST(KernelCMatrix, CellWithProbabilityZeroGivesZeroRows)
{
    TempDir dir;
    const int K = 6;
    const double p[K] = {0.1, 0.0, 0.3, 0.2, 0.25, 0.15};
    Matrix<double> B(2, K);
    for (int c = 0; c < K; c++) {
        B[0][c] = c;
        B[1][c] = c * c;
    }
    Matrix<double> C;
    sl::kernel_c_matrix(K, 2, 100, B, p, C);
    EXPECT_EQ(C[1][0], 0.0);
    EXPECT_EQ(C[1][1], 0.0);
    EXPECT_NE(C[0][0], 0.0);
}

TEST(KernelCMatrix, LiteralFormFollowsRoundingNoiseOfARankDeficientDesign)
{
    // The post-stratification design of the CINEG fixture has five dependent
    // rows. Perturbing the probabilities by parts in 1e13 moves the literal
    // covariance by percents (its directions come from rounding noise), but
    // leaves the factor built from the independent columns unchanged to
    // rounding.
    TempDir dir;
    const int nx = 13, nv = 7, K = nx * nv;
    Matrix<double> B;
    Matrix<int> cpm(1, 2, 1);
    sl::detail::bivariate_design(nx, nv, 3, 3, 1, cpm, false, true, B);
    const int P = B.rows();
    auto probabilities = [&](int pattern) {
        std::vector<double> p(K);
        double total = 0.0;
        for (int i = 0; i < nx; i++)
            for (int j = 0; j < nv; j++) {
                const double f = kernel_reference::kXv[i][j] *
                                 (1.0 + (pattern ? 1e-13 * ((i * 7 + j * pattern) % 5 - 2) : 0.0));
                p[i + nx * j] = f;
                total += f;
            }
        for (double& v : p) v /= total;
        return p;
    };
    const std::vector<double> p0 = probabilities(0);
    Matrix<double> C0;
    sl::kernel_c_matrix(K, P, 1000, B, p0.data(), C0);
    const Matrix<double> cov0 = outer(C0), lit0 = outer(literal_c_matrix(K, P, 1000, B, p0.data()));
    double literal_move = 0.0;
    for (int pattern = 1; pattern <= 3; pattern++) {
        const std::vector<double> p = probabilities(pattern);
        Matrix<double> C;
        sl::kernel_c_matrix(K, P, 1000, B, p.data(), C);
        EXPECT_LT(max_diff(outer(C), cov0), 1e-11 * max_abs(cov0)) << pattern;
        literal_move = std::fmax(literal_move,
                                 max_diff(outer(literal_c_matrix(K, P, 1000, B, p.data())), lit0));
    }
    EXPECT_GT(literal_move, 1e-6 * max_abs(cov0));
}

TEST(KernelCMatrix, DependenceJudgedAgainstTheRoundingOfTheColumns)
{
    // Degree 10 in both variables of a 41 x 13 internal-anchor table with the
    // ten extra rows: on the 13 anchor locations v^1..v^10, the indicator of
    // v = 0 and that of v in {5, 10} already span every centred function of
    // v, so v, v^2 and v^3 on {5, 10} are dependent. The first of them keeps
    // a remaining norm of about 7e-10 of its own from rounding (the
    // combination has coefficients up to 1e7 on the high powers); it is
    // dropped all the same, and C C' is that of the 29 independent rows
    // (literal dense form). Kept, that column would shift C C' by 3 percent
    // and make it move by 17 percent under the perturbation below; the
    // model of the independent rows moves by parts in 1e9 (its own
    // conditioning). Genuinely independent columns with a smaller relative
    // remainder (degree 10 in scores 50..100: 6e-9) stay.
    TempDir dir;
    const int nx = 41, nv = 13, K = nx * nv;
    std::vector<double> p(K, 0.0);
    double total = 0.0;
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < nv; j++)
            if (i - j >= 0 && i - j <= 28) {
                const double u = (i - j - 14) / 5.0, v = (j - 6) / 2.5;
                p[i + nx * j] = std::exp(-u * u / 2 - v * v / 2 + 0.3 * u * v);
                total += p[i + nx * j];
            }
    for (double& v : p) v /= total;
    Matrix<int> cpm(2, 2, 1);
    cpm[1][0] = cpm[1][1] = 2;
    Matrix<double> B;
    sl::detail::bivariate_design(nx, nv, 10, 10, 2, cpm, false, true, B);
    ASSERT_EQ(B.rows(), 32);
    Matrix<double> C;
    sl::kernel_c_matrix(K, 32, 2000, B, p.data(), C);
    for (int k = 0; k < 32; k++) {
        double norm = 0.0;
        for (int i = 0; i < K; i++) norm += C[i][k] * C[i][k];
        if (k >= 29)
            EXPECT_EQ(norm, 0.0) << k;
        else
            EXPECT_GT(norm, 0.0) << k;
    }
    const Matrix<double> cov = outer(C);
    Matrix<double> B29(29, K);
    for (int k = 0; k < 29; k++)
        for (int c = 0; c < K; c++) B29[k][c] = B[k][c];
    // (The dense product S B' rounds differently; this model's conditioning
    // turns that into parts in 1e9.)
    EXPECT_LT(max_diff(outer(literal_c_matrix(K, 29, 2000, B29, p.data())), cov),
              1e-7 * max_abs(cov));
    std::vector<double> q = p;
    for (int c = 0; c < K; c++) q[c] *= 1.0 + 1e-13 * (c % 7 - 3);
    Matrix<double> Cq;
    sl::kernel_c_matrix(K, 32, 2000, B, q.data(), Cq);
    EXPECT_LT(max_diff(outer(Cq), cov), 1e-7 * max_abs(cov));

    const int J = 51;
    std::vector<double> r(J);
    Matrix<double> Bx(10, J);
    total = 0.0;
    for (int j = 0; j < J; j++) {
        const double z = (j - 25.5) / 10.2;
        r[j] = std::exp(-z * z / 2);
        total += r[j];
        double v = 1.0;
        for (int k = 0; k < 10; k++) {
            v *= 50.0 + j;
            Bx[k][j] = 2.0 * v;
        }
    }
    for (double& v : r) v /= total;
    Matrix<double> Cx;
    sl::kernel_c_matrix(J, 10, 1000, Bx, r.data(), Cx);
    double last = 0.0;
    for (int j = 0; j < J; j++) last += Cx[j][9] * Cx[j][9];
    EXPECT_GT(last, 0.0);
}

// ---------------------------------------------------------------------------
// Diagnostic file
// ---------------------------------------------------------------------------

TEST(KernelCMatrix, DiagnosticFileWorkedByHand)
{
    // Scores 0, 1, 2 with p = (1/4, 1/2, 1/4), B = 2x, N = 100: A = (-1, 0, 1);
    // sigma = -sqrt 2, u = (-1 - sqrt 2, 0, 1), R = sqrt 2,
    // Q = (-1, 0, 1)/sqrt 2 and C = sqrt(p) Q/10.
    TempDir dir;
    Matrix<double> B(1, 3);
    B[0][0] = 0;
    B[0][1] = 2;
    B[0][2] = 4;
    const double p[3] = {0.25, 0.5, 0.25};
    Matrix<double> C;
    sl::kernel_c_matrix(3, 1, 100, B, p, C);
    EXPECT_EQ(read_file("Bmatrix.out"),
              "B matrix \n 0 2 4 \n\n \n\n "
              "a matrix after decomposition 2\n -2.41421356 \n 0.00000000 \n 1.00000000 \n \n "
              "q matrix \n -0.70710678  \n 0.00000000  \n 0.70710678  \n \n "
              "r matrix \n 1.41421356 \n \n "
              "Cr matrix \n  -3.5355339059e-02 \n  0.0000000000e+00 \n  3.5355339059e-02 \n ");
}

TEST(KernelCMatrix, DiagnosticFileShowsDroppedColumnsAsZeros)
{
    // The second row of B doubles the first: its column of Q and C is zero
    // and its row of R too; Q R still reproduces the premultiplied design
    // and the columns of Q are orthogonal, so no mismatch lines appear.
    TempDir dir;
    Matrix<double> B(2, 3);
    for (int c = 0; c < 3; c++) {
        B[0][c] = 2.0 * c;
        B[1][c] = 4.0 * c;
    }
    const double p[3] = {0.25, 0.5, 0.25};
    Matrix<double> C;
    sl::kernel_c_matrix(3, 2, 100, B, p, C);
    const std::string f = read_file("Bmatrix.out");
    EXPECT_EQ(f.rfind("B matrix \n 0 2 4 \n\n 0 4 8 \n\n \n\n a matrix", 0), 0u);
    const std::string q = f.substr(f.find("q matrix"), f.find("r matrix") - f.find("q matrix"));
    EXPECT_EQ(q,
              "q matrix \n -0.70710678  0.00000000  \n 0.00000000  0.00000000  \n "
              "0.70710678  0.00000000  \n \n ");
    const std::string r = f.substr(f.find("r matrix"), f.find("Cr matrix") - f.find("r matrix"));
    EXPECT_EQ(r, "r matrix \n 1.41421356 2.82842712 \n 0.00000000 0.00000000 \n \n ");
    EXPECT_EQ(f.find("not match"), std::string::npos);
    EXPECT_EQ(f.find("not orthogonal"), std::string::npos);
    EXPECT_NE(f.find("Cr matrix \n  -3.5355339059e-02  0.0000000000e+00 \n"), std::string::npos);
}

TEST(KernelCMatrix, FileHoldsTheSecondFactorAndMissingFileIsNoFailure)
{
    TempDir dir;
    const double x[3] = {0, 1, 2}, y[4] = {1, 2, 3, 4};
    const double r[3] = {0.3, 0.4, 0.3}, s[4] = {0.1, 0.4, 0.3, 0.2};
    double eq[3], se[3];
    sl::kernel_see_rg(3, 1, 500, x, r, 4, 1, 600, y, s, eq, se);
    // Y's design, twice its scores.
    EXPECT_EQ(read_file("Bmatrix.out").rfind("B matrix \n 2 4 6 8 \n\n \n\n a matrix", 0), 0u);

    // "Bmatrix.out" as a directory cannot be opened for writing.
    std::remove("Bmatrix.out");
    ASSERT_EQ(mkdir("Bmatrix.out", 0755), 0);
    double eq2[3], se2[3];
    sl::kernel_see_rg(3, 1, 500, x, r, 4, 1, 600, y, s, eq2, se2);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(eq2[i], eq[i]);
        EXPECT_EQ(se2[i], se[i]);
    }
    rmdir("Bmatrix.out");
}

TEST(KernelCMatrix, PrintfFormatsReproducedExactly)
{
    // The file's numbers are formatted without printf; compare with printf
    // on values of every magnitude, both signs, ties and zeros.
    std::uint64_t state = 42;
    auto uniform = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -1.5,
                                  2.5,
                                  1e-9,
                                  -5e-9,
                                  0.001953125,
                                  99999999.999999995,
                                  1e15,
                                  -1e22,
                                  4e-324,
                                  1e-300,
                                  9.99999999995e-13,
                                  8192e6,
                                  0.000000015,
                                  123456789012.0,
                                  -0.49999999999999994};
    for (int i = 0; i < 20000; i++) {
        const double v = (uniform() - 0.5) * std::pow(10.0, uniform() * 30 - 18);
        values.push_back(v);
        values.push_back(
            std::ldexp(std::round(uniform() * 1e6), -static_cast<int>(uniform() * 40)));
    }
    char want[512];
    for (double v : values) {
        sl::detail::TextBuffer a, b, c;
        a.fixed(v, 10, 8);
        b.fixed(v, 1, 0);
        c.sci(v, 13, 10);
        std::snprintf(want, sizeof want, "%10.8lf", v);
        ASSERT_EQ(a.str(), want) << v;
        std::snprintf(want, sizeof want, "%1.0lf", v);
        ASSERT_EQ(b.str(), want) << v;
        std::snprintf(want, sizeof want, "%13.10e", v);
        ASSERT_EQ(c.str(), want) << v;
    }
}

// ---------------------------------------------------------------------------
// Marginal operators and gradient
// ---------------------------------------------------------------------------

TEST(KernelVecOps, CellVectorAndMarginalOperators)
{
    Matrix<double> Pm(2, 3);
    const double v[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) Pm[i][j] = v[i][j];
    double p[6];
    Matrix<double> M, N;
    sl::kernel_vec_ops(2, 3, Pm, p, M, N);
    const double want_p[6] = {1, 4, 2, 5, 3, 6};
    for (int c = 0; c < 6; c++) EXPECT_EQ(p[c], want_p[c]);
    ASSERT_EQ(M.rows(), 2);
    ASSERT_EQ(M.cols(), 6);
    ASSERT_EQ(N.rows(), 3);
    ASSERT_EQ(N.cols(), 6);
    double rows[2], cols[3];
    sl::mat_vec(2, 6, M, p, rows);
    sl::mat_vec(3, 6, N, p, cols);
    EXPECT_EQ(rows[0], 6);
    EXPECT_EQ(rows[1], 15);
    EXPECT_EQ(cols[0], 5);
    EXPECT_EQ(cols[1], 7);
    EXPECT_EQ(cols[2], 9);

    // The direct margins of the standard-error routines equal M C and N C.
    Matrix<double> C(6, 2), MC(2, 2), NC(3, 2), M1, M2;
    for (int c = 0; c < 6; c++) {
        C[c][0] = c + 0.5;
        C[c][1] = c * c - 3.0;
    }
    sl::mat_mat(2, 6, 2, M, C, MC);
    sl::mat_mat(3, 6, 2, N, C, NC);
    sl::detail::cell_margins(2, 3, 2, C, &M1, M2);
    EXPECT_EQ(max_diff(M1, MC), 0.0);
    EXPECT_EQ(max_diff(M2, NC), 0.0);
}

TEST(KernelGradient, MatchesNumericalDerivativesOfTheDistributionFunction)
{
    // dF_h(t)/dr_j with mu and sigma^2 following r (h fixed), along
    // directions that keep the probabilities summing to 1 (e_j - e_0): the
    // gradient is defined up to a constant off that set. The polynomial
    // normal distribution function has a derivative that differs from the
    // normal density by about 1e-7, and jumps by 1e-9 at 0, so the points
    // avoid the kernel centres and the tolerance is 5e-6.
    const int J = 6;
    const double x[J] = {0, 1, 2, 3, 4, 5};
    const double r0[J] = {0.05, 0.15, 0.3, 0.25, 0.15, 0.1};
    for (double h : {0.3, 0.7, 1.6}) {
        for (double t : {0.37, 2.61, 4.83}) {
            double grad[J];
            sl::kernel_cdf_gradient(J, x, r0, h, grad, t);
            for (int j = 1; j < J; j++) {
                double r[J];
                std::copy(r0, r0 + J, r);
                const double step = 1e-6;
                r[j] = r0[j] + step;
                r[0] = r0[0] - step;
                const double up = sl::kernel_cdf(J, x, r, h, t);
                r[j] = r0[j] - step;
                r[0] = r0[0] + step;
                const double down = sl::kernel_cdf(J, x, r, h, t);
                EXPECT_NEAR(grad[j] - grad[0], (up - down) / (2 * step), 5e-6)
                    << h << " " << t << " " << j;
            }
        }
    }
}

}  // namespace
