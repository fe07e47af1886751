// Index-range allocators and the two program endings.
#include <gtest/gtest.h>

#include "scorelink/core.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;

TEST(Allocators, VectorsCoverTheirBounds)
{
    // Both bounds are valid indexes, so 1..5 gives five elements, and the sum reads the two ends:
    // 1 + 5 = 6. The drop call gets the same bounds as the allocation.
    double* d = sl::dvector(1, 5);   // 1-based, as the bootstrap uses
    for (int i = 1; i <= 5; i++) d[i] = i;
    EXPECT_DOUBLE_EQ(d[1] + d[5], 6.0);
    sl::drop_dvector(d, 1, 5);

    // Squares give both ends of the seven elements the value 9.
    int* v = sl::ivector(-3, 3);     // a negative lower bound
    for (int i = -3; i <= 3; i++) v[i] = i * i;
    EXPECT_EQ(v[-3], 9);
    EXPECT_EQ(v[3], 9);
    sl::drop_ivector(v, -3, 3);

    char* c = sl::cvector(0, 11);
    c[11] = 'z';
    EXPECT_EQ(c[11], 'z');
    sl::drop_cvector(c, 0, 11);

    // Equal bounds still give one element.
    float* f = sl::vector(2, 2);
    f[2] = 1.5f;
    EXPECT_EQ(f[2], 1.5f);
    sl::drop_vector(f, 2, 2);
}

TEST(Allocators, MatrixElementsAreContiguousRowAfterRow)
{
    // Each cell gets 10 * row + column, so m[3][4] must read 34.
    double** m = sl::double_matrix(1, 3, 1, 4);
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 4; j++) m[i][j] = 10 * i + j;
    // Rows are four wide: row 2 starts right after m[1][4], and row 3 starts 2 * 4 = 8 elements
    // after m[1][1].
    EXPECT_EQ(&m[2][1], &m[1][4] + 1);
    EXPECT_EQ(&m[3][1], &m[1][1] + 8);
    EXPECT_DOUBLE_EQ(m[3][4], 34.0);
    sl::drop_double_matrix(m, 1, 3, 1, 4);

    int** im = sl::int_matrix(0, 1, 0, 2);
    im[1][2] = 7;
    // Index 5 counted from row 0 is row 1, column 2 when rows are three wide: 1 * 3 + 2.
    EXPECT_EQ(im[0][0 + 5], 7);
    sl::drop_int_matrix(im, 0, 1, 0, 2);

    float** fm = sl::matrix(0, 0, 0, 0);
    fm[0][0] = 2.0f;
    EXPECT_EQ(fm[0][0], 2.0f);
    sl::drop_matrix(fm, 0, 0, 0, 0);

    char** cm = sl::char_matrix(0, 4, 0, 11);
    cm[4][11] = 'q';
    EXPECT_EQ(cm[4][11], 'q');
    sl::drop_char_matrix(cm, 0, 4, 0, 11);
}

TEST(Allocators, MatrixTypeIndexesRows)
{
    sl::Matrix<double> m(2, 3, 1.5);
    m[1][2] = 4.0;
    EXPECT_EQ(m.rows(), 2);
    EXPECT_EQ(m.cols(), 3);
    // Row 1 starts one row width, three elements, into the storage.
    EXPECT_EQ(m[1], m.data() + 3);
    // The untouched cell keeps its fill value: 1.5 + 4.0 = 5.5.
    EXPECT_DOUBLE_EQ(m[0][0] + m[1][2], 5.5);
}

TEST(ProgramEndings, FatalExitWritesMessageAndWaits)
{
    EXPECT_FATAL(sl::fatal_exit("something is wrong"),
                 "^something is wrong\n\n\nType return to exit\n$");
}

TEST(ProgramEndings, FormattedFatalExitWritesTheFormattedMessage)
{
    EXPECT_FATAL(sl::fatal_exitf("file %s, line %d: %.2f", "a.dat", 7, 2.5),
                 "^file a.dat, line 7: 2.50\n\n\nType return to exit\n$");
}

TEST(ProgramEndings, AllocationErrorWritesThreeLines)
{
    // The pattern ends after the third line, so this ending may not add the key prompt that
    // fatal_exit writes.
    EXPECT_EXIT(sl::alloc_error("allocation failure in dvector()"), ::testing::ExitedWithCode(1),
                "^Numerical Recipes run-time error...\nallocation failure in dvector\\(\\)\n"
                "...now exiting to system...\n$");
}
