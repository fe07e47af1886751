// Matrix and vector products against hand-computed values.
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/numeric.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;

namespace {

// With offset 1 the copy gets an extra row 0 and column 0 of zeros, which gives the 1-based
// layout: make(kA, 1) is 3 x 4 and holds the 1 of kA at [1][1]. The width comes from the first
// row, so rows must not be empty and no later row may be shorter.
sl::Matrix<double> make(const std::vector<std::vector<double>>& rows, int offset = 0)
{
    const int r = static_cast<int>(rows.size());
    const int c = static_cast<int>(rows[0].size());
    sl::Matrix<double> m(r + offset, c + offset, 0.0);
    for (int i = 0; i < r; i++)
        for (int j = 0; j < c; j++) m[i + offset][j + offset] = rows[i][j];
    return m;
}

// A is 2 x 3, B is 3 x 2.
const std::vector<std::vector<double>> kA = {{1, 2, 3}, {4, 5, 6}};
const std::vector<std::vector<double>> kB = {{7, 8}, {9, 10}, {11, 12}};
// A B = [[58, 64], [139, 154]].
const double kAB[2][2] = {{58, 64}, {139, 154}};

}  // namespace

TEST(Products, MatrixTimesMatrix)
{
    const auto A = make(kA), B = make(kB);
    // The fill of -1 makes an unwritten entry fail, since every entry of A B is positive.
    sl::Matrix<double> C(2, 2, -1.0), D(2, 2, -1.0);
    // mmult_a_b takes the rows and columns of both factors, while mat_mat and mat_mat1 take the
    // shared inner size 3 only once.
    sl::mmult_a_b(A, B, 2, 3, 3, 2, C);
    sl::mat_mat(2, 3, 2, A, B, D);
    const auto A1 = make(kA, 1), B1 = make(kB, 1);
    sl::Matrix<double> E(3, 3, -1.0);
    sl::mat_mat1(2, 3, 2, A1, B1, E);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            EXPECT_DOUBLE_EQ(C[i][j], kAB[i][j]);
            EXPECT_DOUBLE_EQ(D[i][j], kAB[i][j]);
            EXPECT_DOUBLE_EQ(E[i + 1][j + 1], kAB[i][j]);
        }
    EXPECT_EQ(E[0][0], -1.0);  // outside the 1-based range
}

TEST(Products, MatrixVectorAndVectorMatrix)
{
    const auto A = make(kA);
    const double x[3] = {1, -1, 2};
    double y1[2], y2[2];
    sl::mmult_a_v(A, x, 2, 3, y1);
    sl::mat_vec(2, 3, A, x, y2);
    // Row 1 gives 1 - 2 + 6 = 5 and row 2 gives 4 - 5 + 12 = 11.
    EXPECT_DOUBLE_EQ(y1[0], 5.0);
    EXPECT_DOUBLE_EQ(y1[1], 11.0);
    EXPECT_DOUBLE_EQ(y2[0], 5.0);
    EXPECT_DOUBLE_EQ(y2[1], 11.0);

    const auto A1 = make(kA, 1);
    // Slot 0 lies outside the 1-based range. If the 99 were paired with a real column of A, the
    // results would be far from 5 and 11, and the -7 in y3[0] shows whether slot 0 of the output
    // is written.
    const double x1[4] = {99, 1, -1, 2};
    double y3[3] = {-7, 0, 0};
    sl::mat_vec1(2, 3, A1, x1, y3);
    EXPECT_EQ(y3[0], -7.0);
    EXPECT_DOUBLE_EQ(y3[1], 5.0);
    EXPECT_DOUBLE_EQ(y3[2], 11.0);

    // x'A with x = (2, -1): (2 - 4, 4 - 5, 6 - 6).
    const double v[2] = {2, -1};
    double z[3];
    sl::vec_mat(2, 3, v, A, z);
    EXPECT_DOUBLE_EQ(z[0], -2.0);
    EXPECT_DOUBLE_EQ(z[1], -1.0);
    EXPECT_DOUBLE_EQ(z[2], 0.0);
    // The 99 and the -7 guard slot 0 in the same way for the vector on the left.
    const double v1[3] = {99, 2, -1};
    double z1[4] = {-7, 0, 0, 0};
    sl::vec_mat1(2, 3, v1, A1, z1);
    EXPECT_EQ(z1[0], -7.0);
    EXPECT_DOUBLE_EQ(z1[1], -2.0);
    EXPECT_DOUBLE_EQ(z1[2], -1.0);
    EXPECT_DOUBLE_EQ(z1[3], 0.0);
}

TEST(Products, TransposeAndCrossProducts)
{
    const auto A = make(kA);
    sl::Matrix<double> T(3, 2);
    sl::mat_transpose(A, 2, 3, T);
    // A transpose only moves values, so exact equality is right here; T[2][0], for instance, must
    // be the 3 of kA[0][2].
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(T[j][i], kA[i][j]);

    // A'A = [[17, 22, 27], [22, 29, 36], [27, 36, 45]].
    const double ata_expected[3][3] = {{17, 22, 27}, {22, 29, 36}, {27, 36, 45}};
    sl::Matrix<double> C(3, 3), C1(4, 4);
    sl::ata(2, 3, A, C);
    sl::ata1(2, 3, make(kA, 1), C1);
    // A'MA with M = [[2, 1], [1, 3]]: A'M = [[6, 13], [9, 17], [12, 21]].
    const auto M = make({{2, 1}, {1, 3}});
    sl::Matrix<double> Q(3, 3);
    sl::atma(2, 3, A, M, Q);
    // The first entry is row (6, 13) of A'M times column (1, 4) of A: 6 + 52 = 58.
    const double atma_expected[3][3] = {{58, 77, 96}, {77, 103, 129}, {96, 129, 162}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            EXPECT_DOUBLE_EQ(C[i][j], ata_expected[i][j]);
            EXPECT_DOUBLE_EQ(C1[i + 1][j + 1], ata_expected[i][j]);
            EXPECT_DOUBLE_EQ(Q[i][j], atma_expected[i][j]);
        }
}

TEST(Products, QuadraticFormAndNorm)
{
    // Non-symmetric M: sum_ij x_i M_ij x_j = 1*1*1 + 1*2*2 + 2*0*1 + 2*4*2.
    const auto M = make({{1, 2}, {0, 4}});
    const double x[2] = {1, 2};
    // The sum is 21. Reading only the upper triangle and doubling it would give 25, so the form
    // must visit both M_12 and M_21.
    EXPECT_DOUBLE_EQ(sl::quad_form(2, x, M), 1 + 4 + 0 + 16);
    const double v[3] = {3, 4, 12};
    // The root of 9 + 16 + 144 = 169.
    EXPECT_DOUBLE_EQ(sl::vec_norm(3, v), 13.0);
}

TEST(ProductsDeath, MismatchedInnerDimensions)
{
    const auto A = make(kA), B = make(kB);
    sl::Matrix<double> C(2, 2);
    // The matrices themselves would fit; it is the stated sizes, 3 columns against 2 rows, that
    // disagree and end the program.
    EXPECT_FATAL(sl::mmult_a_b(A, B, 2, 3, 2, 2, C),
                 "\n\nError in mmult_a_b\\(\\)\n\n\nType return to exit\n");
}
