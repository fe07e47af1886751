// LU decomposition, solution, Gauss-Jordan inversion and determinants,
// checked against hand-worked factorizations and identities.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/numeric.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;

namespace {

// A 1-based (n+1) x (n+1) matrix from 0-based rows.
sl::Matrix<double> one_based(const std::vector<std::vector<double>>& rows)
{
    // The order is taken from the number of rows, so each row must hold at least that many
    // entries; entries beyond column n would be ignored.
    const int n = static_cast<int>(rows.size());
    // The spare row 0 and column 0 start at zero, which lets a test detect a write outside the
    // 1-based range.
    sl::Matrix<double> a(n + 1, n + 1, 0.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i + 1][j + 1] = rows[i][j];
    return a;
}

// mat_det and mv_gauss index from 0, while mv_ludcmp and mv_solve index from 1, so the same rows
// need a different layout for each pair.
sl::Matrix<double> zero_based(const std::vector<std::vector<double>>& rows)
{
    const int n = static_cast<int>(rows.size());
    sl::Matrix<double> a(n, n, 0.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = rows[i][j];
    return a;
}

// The death tests match these strings against standard error as a regular expression, so the
// spelling has to agree with the library's output letter for letter.
const char* kMorvane = "Morvane error occured\n";
const char* kGoodBye = "Exiting the system. Good bye!\n";

}  // namespace

TEST(MvLudcmp, FactorsOfAWorkedExampleWithTwoInterchanges)
{
    // Step 1 takes row 3 (|7| largest), step 2 takes row 3 again (6/7 > 3/7):
    // two interchanges, so the sign is +1 and d = 7 * 6/7 * (-1/2) = -3 = det A.
    auto a = one_based({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
    int indx[4] = {0, 0, 0, 0};
    double d = 0.0;
    sl::mv_ludcmp(a, 3, indx, &d);
    // indx[k] names the row exchanged with row k at step k. It is a list of successive swaps, not
    // a final permutation, which is why 3 may appear three times.
    EXPECT_EQ(indx[1], 3);
    EXPECT_EQ(indx[2], 3);
    EXPECT_EQ(indx[3], 3);
    EXPECT_NEAR(d, -3.0, 1e-14);
    // The upper factor sits on and above the diagonal, the multipliers below it, and the lower
    // factor's unit diagonal is implied. The second swap also moves the stored multipliers: 1/7
    // ends in row 2 and 4/7 in row 3. The last pivot is 2/7 - 0.5 * 11/7 = -0.5.
    const double expected[4][4] = {{0, 0, 0, 0},
                                   {0, 7, 8, 10},
                                   {0, 1.0 / 7, 6.0 / 7, 11.0 / 7},
                                   {0, 4.0 / 7, 0.5, -0.5}};
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 3; j++) EXPECT_NEAR(a[i][j], expected[i][j], 1e-14) << i << "," << j;
    // Row 0 and column 0 are never touched.
    for (int j = 0; j <= 3; j++) EXPECT_EQ(a[0][j], 0.0);
    for (int i = 0; i <= 3; i++) EXPECT_EQ(a[i][0], 0.0);

    double b[4] = {0, 14, 32, 53};  // A (1, 2, 3)'
    // The right-hand side goes in unpermuted and is overwritten by the solution. The swaps in indx
    // turn it into (53, 14, 32); forward substitution gives (53, 45/7, -1.5), and back
    // substitution starts with -1.5 / -0.5 = 3.
    sl::mv_solve(a, indx, 3, b);
    EXPECT_NEAR(b[1], 1.0, 1e-13);
    EXPECT_NEAR(b[2], 2.0, 1e-13);
    EXPECT_NEAR(b[3], 3.0, 1e-13);
}

TEST(MvLudcmp, PivotTiesKeepTheUpperRow)
{
    // |1| = |-1| in column 1: no interchange.
    auto a = one_based({{1, 1}, {-1, 2}});
    int indx[3] = {0, 0, 0};
    double d = 0.0;
    sl::mv_ludcmp(a, 2, indx, &d);
    EXPECT_EQ(indx[1], 1);
    EXPECT_EQ(indx[2], 2);
    // The pivots are 1 and 2 - (-1)(1) = 3, and without an interchange the sign stays +1.
    EXPECT_DOUBLE_EQ(d, 3.0);
    EXPECT_DOUBLE_EQ(a[2][1], -1.0);

    // Rows 2 and 3 tie for the largest magnitude: the first of them wins.
    auto b = one_based({{0.5, 1, 0}, {-2, 0, 1}, {2, 1, 1}});
    int indx3[4] = {0, 0, 0, 0};
    sl::mv_ludcmp(b, 3, indx3, &d);
    EXPECT_EQ(indx3[1], 2);
    // The pivot's sign tells the tied rows apart: row 3 would have put +2 here.
    EXPECT_DOUBLE_EQ(b[1][1], -2.0);
}

TEST(MvLudcmp, OddInterchangesGiveANegativeDeterminant)
{
    // One interchange, pivots 3 and 2 are positive: d = -6.
    const std::vector<std::vector<double>> rows = {{0, 2}, {3, 1}};
    auto a = one_based(rows);
    int indx[3];
    double d = 0.0;
    sl::mv_ludcmp(a, 2, indx, &d);
    EXPECT_EQ(indx[1], 2);
    EXPECT_GT(a[1][1], 0.0);
    EXPECT_GT(a[2][2], 0.0);
    // Both pivots are positive, so the minus sign can come only from counting the interchange.
    EXPECT_DOUBLE_EQ(d, -6.0);
    const auto z = zero_based(rows);
    EXPECT_DOUBLE_EQ(sl::mat_det(z, 2), -6.0);
    EXPECT_EQ(z[0][0], 0.0);  // the argument is not changed
}

TEST(MvLudcmp, OneByOneSystem)
{
    auto a = one_based({{4}});
    int indx[2] = {0, 0};
    double d = 0.0;
    sl::mv_ludcmp(a, 1, indx, &d);
    // Even with nothing to eliminate, the single step must record its row, because mv_solve reads
    // indx.
    EXPECT_EQ(indx[1], 1);
    EXPECT_DOUBLE_EQ(d, 4.0);
    double b[2] = {0, 10};
    sl::mv_solve(a, indx, 1, b);
    EXPECT_DOUBLE_EQ(b[1], 2.5);
}

TEST(MvLudcmp, SolvesAGeneralSystem)
{
    const std::vector<std::vector<double>> rows = {
        {2, -1, 0, 3}, {1, 5, -2, 0}, {-4, 0, 1, 1}, {0, 3, 7, -2}};
    const double x[4] = {1.5, -2, 0.25, 4};
    auto a = one_based(rows);
    // The products are accumulated into b, so it must start at zero.
    double b[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) b[i + 1] += rows[i][j] * x[j];
    int indx[5];
    double d = 0.0;
    sl::mv_ludcmp(a, 4, indx, &d);
    sl::mv_solve(a, indx, 4, b);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(b[i + 1], x[i], 1e-13);
    // The determinant by cofactor expansion along the first row.
    double det = 0.0;
    for (int c = 0; c < 4; c++) {
        double m[3][3];
        // The minor leaves out row 0 and column c; jj advances only when a column is kept, which
        // closes the gap.
        for (int i = 1; i < 4; i++)
            for (int j = 0, jj = 0; j < 4; j++)
                if (j != c) m[i - 1][jj++] = rows[i][j];
        const double minor = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        // The signs alternate from plus, and the four terms are -102, 7, 0 and -483, so det =
        // -578. An error in the elimination cannot repeat itself here, since no factorization is
        // used.
        det += (c % 2 ? -1 : 1) * rows[0][c] * minor;
    }
    EXPECT_NEAR(d, det, 1e-10);
    EXPECT_NEAR(sl::mat_det(zero_based(rows), 4), det, 1e-10);
}

TEST(MvLudcmpDeath, ZeroFirstColumnStopsAtStepOne)
{
    auto a = one_based({{0, 1, 2}, {0, 3, 4}, {0, 5, 7}});
    int indx[4];
    double d;
    // EXPECT_EXIT runs the call in a child process, so ending the program there leaves this test
    // running.
    EXPECT_EXIT(sl::mv_ludcmp(a, 3, indx, &d), ::testing::ExitedWithCode(1),
                std::string(kMorvane) +
                    "Source: mv_ludcmp at 1, Error: singular matrix \nk = 1 \n" + kGoodBye);
}

TEST(MvLudcmpDeath, ZeroPivotColumnLaterReportsItsStep)
{
    // After step 1 the second column below the pivot is exactly zero.
    auto a = one_based({{1, 1, 1}, {2, 2, 3}, {3, 3, 5}});
    int indx[4];
    double d;
    // The number after "at" stays 1 although the step is now 2: it marks which check failed, and k
    // gives the step.
    EXPECT_EXIT(sl::mv_ludcmp(a, 3, indx, &d), ::testing::ExitedWithCode(1),
                "at 1, Error: singular matrix \nk = 2 \n");
}

TEST(MvLudcmpDeath, SingularOnlyInTheLastPivot)
{
    // The pivot is 2 and the multiplier 0.5, leaving 2 - 0.5 * 4 = 0 as the last pivot. That ends
    // at the second check, whose message has no k line.
    auto a = one_based({{1, 2}, {2, 4}});
    int indx[3];
    double d;
    EXPECT_EXIT(sl::mv_ludcmp(a, 2, indx, &d), ::testing::ExitedWithCode(1),
                std::string(kMorvane) + "Source: mv_ludcmp at 2, Error: singluar matrix\n" +
                    kGoodBye);
}

TEST(MvSolveDeath, ZeroDiagonal)
{
    // An upper factor with a zero on its diagonal (not produced by mv_ludcmp).
    auto a = one_based({{1, 2}, {0, 0}});
    // Each row is paired with itself, so no swap can move the zero off the diagonal.
    int indx[3] = {0, 1, 2};
    double b[3] = {0, 1, 1};
    EXPECT_EXIT(sl::mv_solve(a, indx, 2, b), ::testing::ExitedWithCode(1),
                std::string(kMorvane) + "Source: mv_solve, Error: input matrix is singular\n" +
                    kGoodBye);
}

TEST(MvGauss, InverseWithSeveralInterchangesAndTwiceIsIdentity)
{
    // The leading zero forces an interchange at the very first pivot.
    const std::vector<std::vector<double>> rows = {
        {0, 2, 1, 3}, {1, 0, 4, 1}, {5, 1, 0, 2}, {2, 7, 1, 0}};
    auto a = zero_based(rows);
    sl::mv_gauss(4, a);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double s = 0.0;
            // mv_gauss overwrites its argument, so the product is formed with the untouched rows.
            for (int k = 0; k < 4; k++) s += rows[i][k] * a[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
        }
    // Inverting the inverse must return the original; the bound is looser because the rounding of
    // two inversions adds up.
    sl::mv_gauss(4, a);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(a[i][j], rows[i][j], 1e-13);

    // 2 x 2 closed form: [[a, b], [c, d]]^-1 = [[d, -b], [-c, a]] / (ad - bc).
    auto s = zero_based({{3, 1}, {4, 2}});
    sl::mv_gauss(2, s);
    EXPECT_NEAR(s[0][0], 1.0, 1e-15);
    EXPECT_NEAR(s[0][1], -0.5, 1e-15);
    EXPECT_NEAR(s[1][0], -2.0, 1e-15);
    EXPECT_NEAR(s[1][1], 1.5, 1e-15);
}

TEST(MvGaussDeath, ZeroPivotColumn)
{
    // The second row is twice the first, so eliminating one column leaves only zeros in the other
    // row.
    auto a = zero_based({{1, 2}, {2, 4}});
    EXPECT_EXIT(sl::mv_gauss(2, a), ::testing::ExitedWithCode(1),
                std::string(kMorvane) + "Source: mv_gauss, Error: input matrix is singular\n" +
                    kGoodBye);
}

TEST(MvErrorDeath, ThreeLinesOnStandardError)
{
    EXPECT_EXIT(sl::mv_error("mv_dot", "wrong offset info"), ::testing::ExitedWithCode(1),
                std::string(kMorvane) + "Source: mv_dot, Error: wrong offset info\n" + kGoodBye);
}
