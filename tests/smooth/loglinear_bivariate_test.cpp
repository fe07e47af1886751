// Bivariate log-linear presmoothing: internal and external anchors, the
// fitted bivariate and marginal distributions, and the exact report and
// trace layouts on small fixtures (expected texts from an independent model
// of the smoother, tests/smooth/loglinear_model.py; rerun
// /usr/bin/python3 tests/smooth/oracle_loglinear.py, which writes the texts
// and checks them against this file).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/smooth/loglinear.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;

namespace {

using Table = std::vector<std::vector<int>>;

// Writes one "x v" line per person of the table and reads it back.
void read_table(const char* name, const Table& t, double max1, double max2, sl::BSTATS* b)
{
    // The file has one line for each person and x stands before v, so kInternal[2][1] = 9 gives
    // nine lines "2 1". The counts are rebuilt by the reader, which means the tests also cover the
    // way from raw scores to the frequency table.
    std::FILE* f = std::fopen(name, "w");
    // ASSERT_NE returns from the function it stands in, so it needs a void function; this is why
    // the table comes back through b and not as a return value.
    ASSERT_NE(f, nullptr);
    // A cell with count 0 writes no line at all. In kInternal the whole row x = 6 is empty, so the
    // score 6 never appears in the file and the reader has to be told the upper end of the scale.
    for (size_t i = 0; i < t.size(); i++)
        for (size_t j = 0; j < t[i].size(); j++)
            for (int k = 0; k < t[i][j]; k++) std::fprintf(f, "%zu %zu\n", i, j);
    // The file must be closed before it is read by name below, because lines still in the stream's
    // buffer would otherwise be missing from the counts.
    std::fclose(f);
    // Fields 1 and 2 of a line are x and v. Each is followed by its minimum, maximum and step, so
    // max1 = 6 with step 1 makes seven categories, 0..6, whether or not somebody scored in them.
    // max1 and max2 must therefore be the last row and column index of the table.
    sl::ReadRawGet_BSTATS(name, 1, 2, 0, max1, 1, 0, max2, 1, 'X', 'V', b);
}

// The same with the scores of x raised by min1 and those of v by min2, read
// on the scales min1 .. min1 + rows - 1 and min2 .. min2 + columns - 1.
void read_shifted(const char* name, const Table& t, int min1, int min2, sl::BSTATS* b)
{
    // Only the written scores move; the counts stay those of t. With min1 = 2 and min2 = 1 the
    // cell t[1][1] = 2 becomes two lines "3 2".
    std::FILE* f = std::fopen(name, "w");
    // As in read_table, a failed open ends this helper alone, so it has to stay a void function.
    ASSERT_NE(f, nullptr);
    // i + min1 is computed as size_t, which is what %zu expects. The minimums must not be
    // negative: a negative sum would wrap to a huge number in the file.
    for (size_t i = 0; i < t.size(); i++)
        for (size_t j = 0; j < t[i].size(); j++)
            for (int k = 0; k < t[i][j]; k++) std::fprintf(f, "%zu %zu\n", i + min1, j + min2);
    // Closing writes out the buffered lines before the reader opens the same name.
    std::fclose(f);
    // The maximums come from the size of the table: 7 rows from 2 give 2 + 6 = 8, and 4 columns
    // from 1 give 1 + 3 = 4. The width is taken from the first row and the 1 is subtracted before
    // the cast, so t needs at least one row, a non-empty first row, and rows of equal length.
    sl::ReadRawGet_BSTATS(name, 1, 2, min1, min1 + static_cast<double>(t.size() - 1), 1, min2,
                          min2 + static_cast<double>(t[0].size() - 1), 1, 'X', 'V', b);
}

// Internal anchor: x 0..6 includes v 0..3 (cells with v <= x and x - v <= 3).
const Table kInternal = {{3, 0, 0, 0}, {5, 2, 0, 0}, {7, 9, 4, 0}, {1, 6, 11, 8},
                         {0, 3, 2, 7}, {0, 0, 10, 5}, {0, 0, 0, 0}};
// External anchor: x 0..4, v 0..3.
const Table kExternal = {{2, 3, 1, 0}, {4, 7, 5, 1}, {3, 9, 12, 4}, {1, 5, 10, 8}, {0, 1, 4, 6}};

// Report for kInternal. Categories run over u = x - v and v with v fastest, so category u * 4 + v
// holds the count of x = u + v: category 6 is u = 1, v = 2 and shows kInternal[3][2] = 11. Five
// columns leave 16 - 5 - 1 = 10 degrees of freedom. A scaled column has its mean removed and is
// divided by its length: u has mean 1.5 and squared deviations of 20, so u = 0 becomes -1.5 /
// 4.47214 = -0.33541. In bfd the cells return to x, and X = 1 sums 4.56579 + 4.30863 = 8.87442.
// The text ends without a newline.
const char* const kB1 =
    "\n\n"
    "Fixture B1\n\n"
    "Input filename:  B1.dat\n\n"
    "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n"
    "NOTE: In this output, variables are identified as\n"
    "X, X', and V, where X = X' + V; i.e., X is the \n"
    "total score, X' is the non-common-item score, and\n"
    "V is the common-item score.\n\n"
    "Number of score categories for X'  = 4\n"
    "Number of score categories for V  = 4\n"
    "Total number of score categories = 16\n\n"
    "Number of persons (i.e., total of frequencies) =      83\n\n"
    "Polynomial degree for X'  = 2\n"
    "Polynomial degree for V  = 2\n"
    "Number of cross-products (X',V) = 1\n"
    "Cross-Product moments:   (X'1,V1) \n"
    "Number of columns in design matrix = 5\n\n"
    "Design matrix B is scaled powers of raw scores\n"
    "such that for any column of B, sum(elements) = 0 and\n"
    "sum(elements^2) = 1\n\n"
    "Convergence criterion:  |(n_mts[i] - m_mts[i]| <=    0.0000000100  for i = 1 to 5\n\n"
    "Number of iterations to convergence = 3\n\n"
    "Likelihood-ratio chi-square =     25.28432 with 10 degrees of freedom\n\n"
    "COEFFICIENTS:\n\n"
    "   Beta[ 1] =      4.21799\n"
    "   Beta[ 2] =     -3.90134\n"
    "   Beta[ 3] =      3.37952\n"
    "   Beta[ 4] =     -2.08811\n"
    "   Beta[ 5] =     -1.58305\n\n\n"
    "B DESIGN MATRIX\n\n"
    "Category    Deg  1    Deg  2    Deg  3    Deg  4    Deg  5\n\n"
    "       0  -0.33541  -0.25000  -0.33541  -0.25000  -0.20981\n"
    "       1  -0.33541  -0.25000  -0.11180  -0.17857  -0.20981\n"
    "       2  -0.33541  -0.25000   0.11180   0.03571  -0.20981\n"
    "       3  -0.33541  -0.25000   0.33541   0.39286  -0.20981\n"
    "       4  -0.11180  -0.17857  -0.33541  -0.25000  -0.20981\n"
    "       5  -0.11180  -0.17857  -0.11180  -0.17857  -0.11656\n"
    "       6  -0.11180  -0.17857   0.11180   0.03571  -0.02331\n"
    "       7  -0.11180  -0.17857   0.33541   0.39286   0.06994\n"
    "       8   0.11180   0.03571  -0.33541  -0.25000  -0.20981\n"
    "       9   0.11180   0.03571  -0.11180  -0.17857  -0.02331\n"
    "      10   0.11180   0.03571   0.11180   0.03571   0.16319\n"
    "      11   0.11180   0.03571   0.33541   0.39286   0.34969\n"
    "      12   0.33541   0.39286  -0.33541  -0.25000  -0.20981\n"
    "      13   0.33541   0.39286  -0.11180  -0.17857   0.06994\n"
    "      14   0.33541   0.39286   0.11180   0.03571   0.34969\n"
    "      15   0.33541   0.39286   0.33541   0.39286   0.62944\n\n"
    "B_raw DESIGN MATRIX\n\n"
    "Category           Degree  1           Degree  2           Degree  3           Degree  4"
    "           Degree  5\n\n"
    "       0             0.00000             0.00000             0.00000             0.00000"
    "             0.00000\n"
    "       1             0.00000             0.00000             1.00000             1.00000"
    "             0.00000\n"
    "       2             0.00000             0.00000             2.00000             4.00000"
    "             0.00000\n"
    "       3             0.00000             0.00000             3.00000             9.00000"
    "             0.00000\n"
    "       4             1.00000             1.00000             0.00000             0.00000"
    "             0.00000\n"
    "       5             1.00000             1.00000             1.00000             1.00000"
    "             1.00000\n"
    "       6             1.00000             1.00000             2.00000             4.00000"
    "             2.00000\n"
    "       7             1.00000             1.00000             3.00000             9.00000"
    "             3.00000\n"
    "       8             2.00000             4.00000             0.00000             0.00000"
    "             0.00000\n"
    "       9             2.00000             4.00000             1.00000             1.00000"
    "             2.00000\n"
    "      10             2.00000             4.00000             2.00000             4.00000"
    "             4.00000\n"
    "      11             2.00000             4.00000             3.00000             9.00000"
    "             6.00000\n"
    "      12             3.00000             9.00000             0.00000             0.00000"
    "             0.00000\n"
    "      13             3.00000             9.00000             1.00000             1.00000"
    "             3.00000\n"
    "      14             3.00000             9.00000             2.00000             4.00000"
    "             6.00000\n"
    "      15             3.00000             9.00000             3.00000             9.00000"
    "             9.00000\n\n"
    "                      Actual      Fitted\n"
    "                      freqs:      freqs:\n"
    "Category               nct[]       mct[]\n\n"
    "       0                   3     2.34923\n"
    "       1                   2     4.30863\n"
    "       2                   4     5.86412\n"
    "       3                   8     5.92264\n"
    "       4                   5     4.56579\n"
    "       5                   9     7.22469\n"
    "       6                  11     8.48344\n"
    "       7                   7     7.39221\n"
    "       8                   7     5.08229\n"
    "       9                   6     6.93828\n"
    "      10                   2     7.02901\n"
    "      11                   5     5.28429\n"
    "      12                   1     3.24008\n"
    "      13                   3     3.81626\n"
    "      14                  10     3.33557\n"
    "      15                   0     2.16347\n\n\n"
    "MOMENTS\n"
    "                    Based on    Based on\n"
    "                      Actual      Fitted\n"
    "                       nct[]       mct[]\n\n"
    "X' moments based on B:\n\n"
    "         mts[ 1]    -0.02829    -0.02829\n"
    "         mts[ 2]    -0.04518    -0.04518\n\n"
    " V moments based on B:\n\n"
    "         mts[ 1]     0.02559     0.02559\n"
    "         mts[ 2]     0.01506     0.01506\n\n"
    "X'V moments based on B:\n\n"
    "         mts[ 1]    -0.01770    -0.01770\n\n\n"
    "X' (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]     1.37349     1.37349\n"
    "     mts_raw[ 2]     0.99045     0.99045\n\n"
    " V (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]     1.61446     1.61446\n"
    "     mts_raw[ 2]     1.05089     1.05089\n\n"
    "X'V (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]    -0.15104    -0.15104\n\n"
    "NOTES:\n\n"
    " mts[] are moments associated with the design matrix B that is\n"
    " used to obtain the log-linear solution. Columns of B are either:\n"
    " (a) powers of raw scores (using min and inc); this is\n"
    "     accomplished by setting scale=0 in Smooth_BLL(); or\n"
    " (b) scaled powers of raw scores such that for each column of\n"
    "     B, sum(elements) = 0 and sum(elements^2) = 1; this is\n"
    "     accomplished by setting scale=1 in Smooth_BLL().\n"
    " (Experience suggests that scale=1 is more likely to lead to\n"
    " convergence.) Letting i be a score category, the jth moment is\n"
    " mts[j] = sum_i(B[i][j-1]*rf[i]) where rf[] is either actual\n"
    " relative frequencies or fitted relative frequencies.\n\n"
    " mts_raw[] are based on (a) above (i.e, no scaling). Importantly,\n"
    " however, the moments greater than or equal to 3 are central moments\n"
    " associated with matrix B_raw in the following sense.\n"
    " (i)   The first 2 columns of B_raw are associated with the 2 moments\n"
    "       of X':  mts_raw[1] = mean,  mts_raw[2] = sd, and for j = 3,...,2,\n"
    "       mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
    "       where mean = sum_i(B_raw[i][0]*f[i]).\n"
    " (ii)  The next 2 columns of B_raw are associated with the\n"
    "       (central) moments of of V.\n"
    " (iii) The last columns of B_raw is associated with a (central)\n"
    "       cross-product moment.  (For example, if cpm[0][0] = 1 and\n"
    "       cpm[0][1] = 1, then the cross-product moment is\n"
    "       the correlation between X' and V.)\n\n"
    "----------------------------------------------------------------------\n\n"
    "FITTED BIVARIATE FREQUENCY DISTRIBUTION OF X AND V: bfd[][]\n\n"
    "Category           V=  0   V=  1   V=  2   V=  3\n"
    "           Score   0.000   1.000   2.000   3.000\n\n\n"
    "   X=  0   0.000   2.349   0.000   0.000   0.000\n"
    "   X=  1   1.000   4.566   4.309   0.000   0.000\n"
    "   X=  2   2.000   5.082   7.225   5.864   0.000\n"
    "   X=  3   3.000   3.240   6.938   8.483   5.923\n"
    "   X=  4   4.000   0.000   3.816   7.029   7.392\n"
    "   X=  5   5.000   0.000   0.000   3.336   5.284\n"
    "   X=  6   6.000   0.000   0.000   0.000   2.163\n\n\n"
    "                         FITTED MARGINAL DISTRIBUTION OF X\n"
    "                 ---------------------------------------------------\n"
    "Category   Score         Freq     Rel Freq    Cum RFreq    Perc Rank\n\n"
    "       0   0.000      2.34923      0.02830      0.02830      1.41520\n"
    "       1   1.000      8.87442      0.10692      0.13522      8.17643\n"
    "       2   2.000     18.17109      0.21893      0.35415     24.46891\n"
    "       3   3.000     24.58444      0.29620      0.65035     50.22525\n"
    "       4   4.000     18.23749      0.21973      0.87008     76.02160\n"
    "       5   5.000      8.61986      0.10385      0.97393     92.20072\n"
    "       6   6.000      2.16347      0.02607      1.00000     98.69670\n\n\n"
    "                         FITTED MARGINAL DISTRIBUTION OF V\n"
    "                 ---------------------------------------------------\n"
    "Category   Score         Freq     Rel Freq    Cum RFreq    Perc Rank\n\n"
    "       0   0.000     15.23738      0.18358      0.18358      9.17914\n"
    "       1   1.000     22.28786      0.26853      0.45211     31.78471\n"
    "       2   2.000     24.71214      0.29774      0.74985     60.09796\n"
    "       3   3.000     20.76262      0.25015      1.00000     87.49240\n\n\n"
    "**********************************************************************";

// Report for kExternal. With an external anchor nothing is subtracted, so the 5 * 4 = 20
// categories are the cells of the table itself and category 9 is x = 2, v = 1. Its cross products
// are x v = 2 and x^2 v = 4, in columns 5 and 6. Degrees of freedom are 20 - 6 - 1 = 13. As the
// design is unscaled, the report has no matrix B and no mts[] block, and the fit is judged by the
// relative difference of the raw moments. The mean of x is 189 / 86 = 2.19767 in both columns.
const char* const kB2 =
    "\n\n"
    "Fixture B2\n\n"
    "Input filename:  B2.dat\n\n"
    "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n"
    "NOTE: In this output, variables are identified as X and V.\n"
    "Since the anchor is external (explcitly if the design is CG;\n"
    "implicitly if the design is SG), X does not include V\n\n"
    "Number of score categories for  X  = 5\n"
    "Number of score categories for V  = 4\n"
    "Total number of score categories = 20\n\n"
    "Number of persons (i.e., total of frequencies) =      86\n\n"
    "Polynomial degree for  X  = 2\n"
    "Polynomial degree for V  = 2\n"
    "Number of cross-products ( X,V) = 2\n"
    "Cross-Product moments:   ( X1,V1),  ( X2,V1) \n"
    "Number of columns in design matrix = 6\n\n"
    "Design matrix B is powers of raw scores\n\n"
    "Convergence criterion:  |n_mts_raw[i] - m_mts_raw[i])/n_mts_raw[i]| <=    0.0000001000  "
    "for i = 1 to 6\n\n"
    "Number of iterations to convergence = 4\n\n"
    "Likelihood-ratio chi-square =      0.86325 with 13 degrees of freedom\n\n"
    "Since scale=0, B_raw=B is the design matrix\n\n"
    "COEFFICIENTS:\n\n"
    "   Beta[ 1] =      1.06949\n"
    "   Beta[ 2] =     -0.47526\n"
    "   Beta[ 3] =      0.64964\n"
    "   Beta[ 4] =     -0.54081\n"
    "   Beta[ 5] =      0.51526\n"
    "   Beta[ 6] =      0.02198\n\n\n"
    "B_raw DESIGN MATRIX\n\n"
    "Category           Degree  1           Degree  2           Degree  3           Degree  4"
    "           Degree  5           Degree  6\n\n"
    "       0             0.00000             0.00000             0.00000             0.00000"
    "             0.00000             0.00000\n"
    "       1             0.00000             0.00000             1.00000             1.00000"
    "             0.00000             0.00000\n"
    "       2             0.00000             0.00000             2.00000             4.00000"
    "             0.00000             0.00000\n"
    "       3             0.00000             0.00000             3.00000             9.00000"
    "             0.00000             0.00000\n"
    "       4             1.00000             1.00000             0.00000             0.00000"
    "             0.00000             0.00000\n"
    "       5             1.00000             1.00000             1.00000             1.00000"
    "             1.00000             1.00000\n"
    "       6             1.00000             1.00000             2.00000             4.00000"
    "             2.00000             2.00000\n"
    "       7             1.00000             1.00000             3.00000             9.00000"
    "             3.00000             3.00000\n"
    "       8             2.00000             4.00000             0.00000             0.00000"
    "             0.00000             0.00000\n"
    "       9             2.00000             4.00000             1.00000             1.00000"
    "             2.00000             4.00000\n"
    "      10             2.00000             4.00000             2.00000             4.00000"
    "             4.00000             8.00000\n"
    "      11             2.00000             4.00000             3.00000             9.00000"
    "             6.00000            12.00000\n"
    "      12             3.00000             9.00000             0.00000             0.00000"
    "             0.00000             0.00000\n"
    "      13             3.00000             9.00000             1.00000             1.00000"
    "             3.00000             9.00000\n"
    "      14             3.00000             9.00000             2.00000             4.00000"
    "             6.00000            18.00000\n"
    "      15             3.00000             9.00000             3.00000             9.00000"
    "             9.00000            27.00000\n"
    "      16             4.00000            16.00000             0.00000             0.00000"
    "             0.00000             0.00000\n"
    "      17             4.00000            16.00000             1.00000             1.00000"
    "             4.00000            16.00000\n"
    "      18             4.00000            16.00000             2.00000             4.00000"
    "             8.00000            32.00000\n"
    "      19             4.00000            16.00000             3.00000             9.00000"
    "            12.00000            48.00000\n\n\n"
    "ACTUAL FREQUENCIES\n\n"
    "Category           V=  0   V=  1   V=  2   V=  3\n"
    "           Score   0.000   1.000   2.000   3.000\n\n"
    "   X=  0   0.000       2       3       1       0\n"
    "   X=  1   1.000       4       7       5       1\n"
    "   X=  2   2.000       3       9      12       4\n"
    "   X=  3   3.000       1       5      10       8\n"
    "   X=  4   4.000       0       1       4       6\n\n\n"
    "FITTED FREQUENCIES\n\n"
    "Category           V=  0   V=  1   V=  2   V=  3\n"
    "           Score   0.000   1.000   2.000   3.000\n\n\n"
    "   X=  0   0.000   2.207   2.461   0.930   0.119\n"
    "   X=  1   1.000   3.999   7.630   4.936   1.083\n"
    "   X=  2   2.000   2.800   9.555  11.053   4.335\n"
    "   X=  3   3.000   0.758   4.833  10.446   7.656\n"
    "   X=  4   4.000   0.079   0.987   4.167   5.963\n\n"
    " X (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]     2.19767     2.19767\n"
    "     mts_raw[ 2]     1.10832     1.10832\n\n"
    " V (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]     1.69767     1.69767\n"
    "     mts_raw[ 2]     0.94093     0.94093\n\n"
    " XV (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]     0.49216     0.49216\n"
    "     mts_raw[ 2]    -0.05530    -0.05530\n\n"
    "NOTES:\n\n"
    " mts_raw[] are based on (a) above (i.e, no scaling). Importantly,\n"
    " however, the moments greater than or equal to 3 are central moments\n"
    " associated with matrix B_raw in the following sense.\n"
    " (i)   The first 2 columns of B_raw are associated with the 2 moments\n"
    "       of  X:  mts_raw[1] = mean,  mts_raw[2] = sd, and for j = 3,...,2,\n"
    "       mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
    "       where mean = sum_i(B_raw[i][0]*f[i]).\n"
    " (ii)  The next 2 columns of B_raw are associated with the\n"
    "       (central) moments of of V.\n"
    " (iii) The next 2 columns of B_raw are associated with 2 (central)\n"
    "       cross-product moments.  (For example, if cpm[0][0] = 1 and\n"
    "       cpm[0][1] = 1, then the 1st cross-product moment is\n"
    "       the correlation between  X and V.)\n\n"
    "----------------------------------------------------------------------\n\n\n"
    "                         FITTED MARGINAL DISTRIBUTION OF X\n"
    "                 ---------------------------------------------------\n"
    "Category   Score         Freq     Rel Freq    Cum RFreq    Perc Rank\n\n"
    "       0   0.000      5.71842      0.06649      0.06649      3.32466\n"
    "       1   1.000     17.64852      0.20522      0.27171     16.91009\n"
    "       2   2.000     27.74392      0.32260      0.59431     43.30105\n"
    "       3   3.000     23.69292      0.27550      0.86981     73.20619\n"
    "       4   4.000     11.19622      0.13019      1.00000     93.49057\n\n\n"
    "                         FITTED MARGINAL DISTRIBUTION OF V\n"
    "                 ---------------------------------------------------\n"
    "Category   Score         Freq     Rel Freq    Cum RFreq    Perc Rank\n\n"
    "       0   0.000      9.84440      0.11447      0.11447      5.72349\n"
    "       1   1.000     25.46680      0.29613      0.41060     26.25326\n"
    "       2   2.000     31.53320      0.36667      0.77726     59.39279\n"
    "       3   3.000     19.15560      0.22274      1.00000     88.86302\n\n\n"
    "**********************************************************************";

// Report without cross products and without matrices, frequencies or distributions. The line
// naming the cross products and note (iii) are left out, while the two XV moment headings remain
// with nothing below them but blank lines. Three powers of x and two of v leave 20 - 5 - 1 = 14
// degrees of freedom. Without a cross product x and v are fitted as independent, hence a
// chi-square of 24.41086 where the same counts in fixture B2 give 0.86325 with 13 degrees of
// freedom.
const char* const kB3 =
    "\n\n"
    "Fixture B3\n\n"
    "Input filename:  B3.dat\n\n"
    "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n"
    "NOTE: In this output, variables are identified as X and V.\n"
    "Since the anchor is external (explcitly if the design is CG;\n"
    "implicitly if the design is SG), X does not include V\n\n"
    "Number of score categories for  X  = 5\n"
    "Number of score categories for V  = 4\n"
    "Total number of score categories = 20\n\n"
    "Number of persons (i.e., total of frequencies) =      86\n\n"
    "Polynomial degree for  X  = 3\n"
    "Polynomial degree for V  = 2\n"
    "Number of cross-products ( X,V) = 0\n\n"
    "Number of columns in design matrix = 5\n\n"
    "Design matrix B is scaled powers of raw scores\n"
    "such that for any column of B, sum(elements) = 0 and\n"
    "sum(elements^2) = 1\n\n"
    "Convergence criterion:  |(n_mts_raw[i] - m_mts_raw[i]| <=    0.0000001000  for i = 1 to "
    "5\n\n"
    "Number of iterations to convergence = 3\n\n"
    "Likelihood-ratio chi-square =     24.41086 with 14 degrees of freedom\n\n"
    "COEFFICIENTS:\n\n"
    "   Beta[ 1] =      8.45257\n"
    "   Beta[ 2] =     -7.15663\n"
    "   Beta[ 3] =     -0.66537\n"
    "   Beta[ 4] =      6.52652\n"
    "   Beta[ 5] =     -5.66099\n\n\n"
    "MOMENTS\n"
    "                    Based on    Based on\n"
    "                      Actual      Fitted\n"
    "                       nct[]       mct[]\n\n"
    " X moments based on B:\n\n"
    "         mts[ 1]     0.03126     0.03126\n"
    "         mts[ 2]     0.00220     0.00220\n"
    "         mts[ 3]    -0.01373    -0.01373\n\n"
    " V moments based on B:\n\n"
    "         mts[ 1]     0.03953     0.03953\n"
    "         mts[ 2]     0.01709     0.01709\n\n"
    " XV moments based on B:\n\n\n\n"
    " X (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]     2.19767     2.19767\n"
    "     mts_raw[ 2]     1.10832     1.10832\n"
    "     mts_raw[ 3]    -0.13931    -0.13931\n\n"
    " V (central) moments based on B_raw:\n\n"
    "     mts_raw[ 1]     1.69767     1.69767\n"
    "     mts_raw[ 2]     0.94093     0.94093\n\n"
    " XV (central) moments based on B_raw:\n\n\n"
    "NOTES:\n\n"
    " mts[] are moments associated with the design matrix B that is\n"
    " used to obtain the log-linear solution. Columns of B are either:\n"
    " (a) powers of raw scores (using min and inc); this is\n"
    "     accomplished by setting scale=0 in Smooth_BLL(); or\n"
    " (b) scaled powers of raw scores such that for each column of\n"
    "     B, sum(elements) = 0 and sum(elements^2) = 1; this is\n"
    "     accomplished by setting scale=1 in Smooth_BLL().\n"
    " (Experience suggests that scale=1 is more likely to lead to\n"
    " convergence.) Letting i be a score category, the jth moment is\n"
    " mts[j] = sum_i(B[i][j-1]*rf[i]) where rf[] is either actual\n"
    " relative frequencies or fitted relative frequencies.\n\n"
    " mts_raw[] are based on (a) above (i.e, no scaling). Importantly,\n"
    " however, the moments greater than or equal to 3 are central moments\n"
    " associated with matrix B_raw in the following sense.\n"
    " (i)   The first 3 columns of B_raw are associated with the 3 moments\n"
    "       of  X:  mts_raw[1] = mean,  mts_raw[2] = sd, and for j = 3,...,3,\n"
    "       mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
    "       where mean = sum_i(B_raw[i][0]*f[i]).\n"
    " (ii)  The next 2 columns of B_raw are associated with the\n"
    "       (central) moments of of V.\n"
    "----------------------------------------------------------------------\n\n"
    "**********************************************************************";

// Trace of the fit reported in kB1. The "Actual" row gives the observed moments and counts, and
// each iteration row below places the fitted ones under the same columns. Row 0 is the starting
// state, so three iterations make four rows. The first moment goes -0.00850, -0.02647, -0.02826,
// -0.02829 and so reaches the observed -0.02829, while chi-square falls from 27.13423 to 25.28432.
// The last row repeats the coefficients of kB1 to three decimals and its fitted frequencies to
// five.
const char* const kBT =
    "\n\n\n"
    "RESULTS FOR ITERATIONS\n\n"
    "                                                                                        "
    "                               Moments Based on B                                    Cen"
    "tral Moments Based on B_raw               \n"
    "                                                                                        "
    "           ----------------------------------------------------------- -----------------"
    "------------------------------------------\n"
    "                                                                                        "
    "                 n[ 1]       n[ 2]       n[ 3]       n[ 4]       n[ 5]   n_raw[ 1]   n_r"
    "aw[ 2]   n_raw[ 3]   n_raw[ 4]   n_raw[ 5]                       nct[  0]    nct[  1]   "
    " nct[  2]    nct[  3]    nct[  4]    nct[  5]    nct[  6]    nct[  7]    nct[  8]    nct"
    "[  9]    nct[ 10]    nct[ 11]    nct[ 12]    nct[ 13]    nct[ 14]    nct[ 15]\n\n"
    "        Actual                                                                          "
    "              -0.02829    -0.04518     0.02559     0.01506    -0.01770     1.37349     0"
    ".99045     1.61446     1.05089    -0.15104                        3.00000     2.00000   "
    "  4.00000     8.00000     5.00000     9.00000    11.00000     7.00000     7.00000     6."
    "00000     2.00000     5.00000     1.00000     3.00000    10.00000     0.00000\n\n"
    "    Criterion:  |(n[i] - m[i]| <=    0.0000000100  for i = 1 to 5\n\n"
    "     Iteration          ap           u    Beta[ 1]    Beta[ 2]    Beta[ 3]    Beta[ 4]  "
    "  Beta[ 5]       m[ 1]       m[ 2]       m[ 3]       m[ 4]       m[ 5]   m_raw[ 1]   m_r"
    "aw[ 2]   m_raw[ 3]   m_raw[ 4]   m_raw[ 5]     LR Chi2  nzero    mct[  0]    mct[  1]   "
    " mct[  2]    mct[  3]    mct[  4]    mct[  5]    mct[  6]    mct[  7]    mct[  8]    mct"
    "[  9]    mct[ 10]    mct[ 11]    mct[ 12]    mct[ 13]    mct[ 14]    mct[ 15]\n\n"
    "         0         1.61403     0.00000       2.649      -2.339       2.734      -1.852  "
    "    -0.840    -0.00850    -0.01969     0.02480     0.01495     0.00100     1.46200     1"
    ".04255     1.61092     1.05558    -0.08577    27.13423      1     2.80890     4.53472   "
    "  5.61905     5.34408     4.29746     6.41497     7.34980     6.46329     4.70708     6."
    "49686     6.88260     5.59628     3.69110     4.71060     4.61418     3.46904\n"
    "         1         1.57745     0.00000       4.074      -3.767       3.317      -2.054  "
    "    -1.492    -0.02647    -0.04296     0.02657     0.01612    -0.01522     1.38164     0"
    ".99483     1.61883     1.05121    -0.14330    25.30382      1     2.37943     4.31352   "
    "  5.83083     5.87717     4.52153     7.13210     8.38859     7.35699     5.01612     6."
    "88451     7.04559     5.37652     3.24878     3.87970     3.45474     2.29389\n"
    "         2         1.57293     0.00000       4.216      -3.900       3.378      -2.087  "
    "    -1.581    -0.02826    -0.04515     0.02561     0.01508    -0.01766     1.37361     0"
    ".99050     1.61452     1.05090    -0.15090    25.28433      1     2.34978     4.30865   "
    "  5.86337     5.92170     4.56535     7.22341     8.48208     7.39188     5.08136     6."
    "93748     7.02936     5.28593     3.24000     3.81698     3.33724     2.16544\n"
    "         3         1.57286     0.00000       4.218      -3.901       3.380      -2.088  "
    "    -1.583    -0.02829    -0.04518     0.02559     0.01506    -0.01770     1.37349     0"
    ".99045     1.61446     1.05089    -0.15104    25.28432      1     2.34923     4.30863   "
    "  5.86412     5.92264     4.56579     7.22469     8.48344     7.39221     5.08229     6."
    "93828     7.02901     5.28429     3.24008     3.81626     3.33557     2.16347";

}  // namespace

// Fits kInternal once and checks two texts from that single fit: the trace written while iterating
// and the report printed afterwards. The other two printer tests take the lower settings of the
// section switches, so between them the three cover the values 0, 1 and 2 of print_B, print_freq
// and print_bfd.
TEST(PrintSmoothBivLL, InternalAnchorAllSections)
{
    // print_B 2, print_mts 2, print_freq 1, print_bfd 1; one cross product.
    TempDir dir;
    sl::BSTATS xv;
    // The bare file name also appears in the expected report after "Input filename:", so renaming
    // the file means changing kB1 too. 6 and 3 are the last row and column index of kInternal.
    read_table("B1.dat", kInternal, 6, 3, &xv);
    // One pair of exponents, u^1 v^1. In the report it is named (X'1,V1) and forms the fifth
    // column of the design matrix.
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fit;
    // The arguments after xv are the anchor flag (1 for internal), the degrees for u and v, the
    // number of cross products and their exponents, the scaling flag, two switches for the
    // convergence test, the criterion, the trace stream and the result. The switches 0, 0 select
    // the absolute difference of moments based on B, as the criterion line of kB1 says.
    const std::string trace = capture([&](std::FILE* fp) {
        sl::Wrapper_Smooth_BivLL(&xv, 1, 2, 2, 1, cpm, 1, 0, 0, 1e-8, fp, &fit);
    });
    // Kept apart from the texts so that a changed number of steps is seen at once and not only as
    // a difference somewhere in a long string.
    EXPECT_EQ(fit.nit, 3);
    EXPECT_EQ(trace, kBT);
    // capture returns a std::string, so this compares characters and not pointers: blank lines,
    // padding and the missing final newline all count.
    EXPECT_EQ(capture([&](std::FILE* fp) {
                  sl::Print_Smooth_BivLL(fp, "Fixture B1", &xv, &fit, 2, 2, 1, 1);
              }),
              kB1);
}

// The counterpart of the first printer test: external anchor, unscaled design and relative
// criterion, with the section switches at the values that the first test leaves out.
TEST(PrintSmoothBivLL, ExternalAnchorRawPowersTablesAndMarginalsOnly)
{
    // scale 0 with print_B 1 and print_mts 1 (B_raw and mts_raw only), two
    // cross products, print_freq 2 (the two tables), print_bfd 2 (marginals
    // without the bivariate table).
    TempDir dir;
    sl::BSTATS xv;
    // kExternal has five rows and four columns, hence the maximums 4 and 3. All 20 cells belong to
    // the design here, as no cell is ruled out by v being part of x.
    read_table("B2.dat", kExternal, 4, 3, &xv);
    // Two pairs laid end to end: {1, 1} is x v and {2, 1} is x^2 v. The pair order fixes the
    // column order, so swapping them would swap Beta[5] with Beta[6] and the two XV moments in the
    // report.
    const int cpm[4] = {1, 1, 2, 1};
    sl::BLL_FIT fit;
    // The count 2 before cpm must agree with the two pairs in it. The switches 1, 1 select raw
    // moments and a difference relative to the observed moment, which gives the longer criterion
    // line of kB2. A null stream is passed because no trace is checked here.
    sl::Wrapper_Smooth_BivLL(&xv, 0, 2, 2, 2, cpm, 0, 1, 1, 1e-7, nullptr, &fit);
    EXPECT_EQ(fit.nit, 4);
    // print_freq 2 gives the actual and the fitted counts as tables of x by v in place of the list
    // by category, and print_bfd 2 goes straight on to the marginals of X and V.
    EXPECT_EQ(capture([&](std::FILE* fp) {
                  sl::Print_Smooth_BivLL(fp, "Fixture B2", &xv, &fit, 1, 1, 2, 2);
              }),
              kB2);
}

// Runs the model with powers alone, where the cross-product list is empty, and a third degree for
// x so that the report has a standardized third moment to print.
TEST(PrintSmoothBivLL, NoCrossProducts)
{
    // Declared before the fixture is written and alive until the end of the test, so it spans both
    // the writing of B3.dat and the reading of it.
    TempDir dir;
    sl::BSTATS xv;
    read_table("B3.dat", kExternal, 4, 3, &xv);
    sl::BLL_FIT fit;
    // With a cross-product count of 0 there are no exponents to read, so cpm is null. The switches
    // 1, 0 pair raw moments with an absolute difference, a combination the two tests above do not
    // use.
    sl::Wrapper_Smooth_BivLL(&xv, 0, 3, 2, 0, nullptr, 1, 1, 0, 1e-7, nullptr, &fit);
    EXPECT_EQ(fit.nit, 3);
    // The report is kept in a string because it is searched again below. print_mts 2 is the one
    // section asked for, so the text passes from the coefficients to the moments without a matrix.
    const std::string report = capture(
        [&](std::FILE* fp) { sl::Print_Smooth_BivLL(fp, "Fixture B3", &xv, &fit, 0, 2, 0, 0); });
    EXPECT_EQ(report, kB3);
    // The full comparison already covers this line and the next; they say outright which two parts
    // must be absent when there are no cross products, and would still say so if kB3 were
    // regenerated.
    EXPECT_EQ(report.find("Cross-Product moments:"), std::string::npos);
    EXPECT_EQ(report.find("(iii)"), std::string::npos);
}

// Looks at the fit's arrays directly instead of at printed text. With an external anchor the flat
// design order and the x by v table differ only in indexing, so the relations can be tested cell
// by cell without expected literals.
TEST(WrapperSmoothBivLL, ExternalAnchorKeepsTheTableLayout)
{
    // Must come before read_table, which creates e.dat.
    TempDir dir;
    sl::BSTATS xv;
    read_table("e.dat", kExternal, 4, 3, &xv);
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fit;
    // The tighter criterion of 1e-9 matters only for the total checked at the end; the comparisons
    // inside the loop relate the fit's own arrays to one another or to the observed counts.
    sl::Wrapper_Smooth_BivLL(&xv, 0, 2, 2, 1, cpm, 1, 0, 0, 1e-9, nullptr, &fit);
    // The sizes are asserted before the loops because these index nct, mct and bfd with a fixed 5
    // by 4 layout. Nothing is subtracted from x, so u has as many categories as x, and 5 * 4 = 20.
    ASSERT_EQ(fit.nsu, 5);
    ASSERT_EQ(fit.nsx, 5);
    ASSERT_EQ(fit.ns, 20);
    // Sum of fitted frequencies over the cells visited so far, row by row with v fastest. Changing
    // the loop order would break the comparison with cum_bdensity.
    double running = 0.0;
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 4; j++) {
            // Row-major position in the design: the cell x = 1, v = 2 is nct[1 * 4 + 2] = nct[6]
            // and holds 5.
            EXPECT_EQ(fit.nct[i * 4 + j], kExternal[i][j]);
            // Exact equality is meant, since the table should hold the same fitted value and not
            // one computed anew.
            EXPECT_EQ(fit.bfd[i][j], fit.mct[i * 4 + j]);
            // bdensity is the share of the persons, so it is the fitted frequency over n = 86. The
            // division may round differently, hence the few units in the last place that
            // EXPECT_DOUBLE_EQ allows.
            EXPECT_DOUBLE_EQ(fit.bdensity[i][j], fit.bfd[i][j] / fit.n);
            running += fit.bfd[i][j];
            // Adding up densities and dividing an added-up frequency round in different places, so
            // the two are compared within 1e-15 and not exactly.
            EXPECT_NEAR(fit.cum_bdensity[i * 4 + j], running / fit.n, 1e-15);
        }
    // The last cumulated cell is 1 only if the fitted frequencies add up to n, which makes this a
    // check on the fitted total as well.
    EXPECT_NEAR(fit.cum_bdensity[19], 1.0, 1e-12);
    // The flat pair handed to the wrapper comes back in the fit as a table with one row for each
    // cross product: column 0 is the exponent of x and column 1 that of v.
    EXPECT_EQ(fit.cpm.rows(), 1);
    EXPECT_EQ(fit.cpm[0][0], 1);
    EXPECT_EQ(fit.cpm[0][1], 1);
}

// A larger internal-anchor table with relations that hold for whatever counts it contains, so no
// expected frequencies are stored. It checks where the cells go, that impossible cells stay at
// zero, and that the marginals keep the observed moments.
TEST(WrapperSmoothBivLL, InternalAnchorOf41By13)
{
    // Totals 0..40 that include an anchor 0..12: u = x - v has 29 categories.
    TempDir dir;
    // The table starts at zero and is indexed by total and anchor, the layout read_table expects,
    // and not by u and v.
    Table t(41, std::vector<int>(13, 0));
    // A fixed start value makes the table the same in each run and on each platform, which the
    // standard library's distributions do not promise.
    std::uint64_t state = 99;
    auto uniform = [&]() {
        // Unsigned 64-bit arithmetic wraps modulo 2^64 by definition, and the generator relies on
        // that wrap.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Dropping 11 bits leaves 53, as many as a double holds exactly. Dividing by 2^53 then
        // gives a value from 0 up to but not including 1, without rounding.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int p = 0; p < 1500; p++) {
        // One ability drives both scores of a person, which makes u and v correlate and gives the
        // cross product something to fit.
        const double ability = uniform() + uniform() + uniform();  // 0..3
        // u can reach 28 and v can reach 12, so u + v stays within the 41 rows and each person
        // falls in a cell with v <= x and x - v <= 28.
        int u = 0, v = 0;
        // The comparison binds before ?:, so each turn adds 1 with probability ability / 3.2 +
        // 0.03. That runs from 0.03 at ability 0 through 0.49875 at 1.5 to just under 0.9675 at
        // the top, always inside 0..1.
        for (int k = 0; k < 28; k++) u += uniform() < ability / 3.2 + 0.03 ? 1 : 0;
        // The same for the 12 anchor items with a slightly different line: about 0.49 at ability
        // 1.5 and below 0.94 at the top.
        for (int k = 0; k < 12; k++) v += uniform() < ability / 3.4 + 0.05 ? 1 : 0;
        // The row is the total including the anchor: u = 10 and v = 5 count in t[15][5].
        t[u + v][v]++;
    }
    sl::BSTATS xv;
    read_table("xv41.dat", t, 40, 12, &xv);
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fit;
    // Third powers of u and v and one cross product make seven columns. The criterion of 1e-10 is
    // set well below the 1e-8 allowed for the moments further down.
    sl::Wrapper_Smooth_BivLL(&xv, 1, 3, 3, 1, cpm, 1, 0, 0, 1e-10, nullptr, &fit);
    EXPECT_EQ(fit.anchor, 1);
    // u runs from 0 - 0 to 40 - 12, which is 41 - 13 + 1 = 29 categories.
    EXPECT_EQ(fit.nsu, 29);
    // 29 * 13 = 377 design cells, against 41 * 13 = 533 cells in the x by v table; the other 156
    // cannot occur.
    EXPECT_EQ(fit.ns, 377);
    EXPECT_EQ(fit.minu, 0.0);
    // Both dimensions are asserted first because the loops below index bfd over the full 41 by 13
    // cells.
    ASSERT_EQ(fit.bfd.rows(), 41);
    ASSERT_EQ(fit.bfd.cols(), 13);
    for (int x = 0; x < 41; x++)
        for (int v = 0; v < 13; v++) {
            // A cell is possible if u = x - v lies in 0..28. For example x = 30, v = 1 would need
            // u = 29 and is outside, as is x = 3, v = 5 with u = -2.
            const bool in_band = v <= x && x - v <= 28;
            if (in_band) {
                // A log-linear model fits exponentials, so a possible cell is above zero even when
                // nobody was observed in it. Fixture B1 shows this with a count of 0 in category
                // 15 and a fitted 2.16347.
                EXPECT_GT(fit.bfd[x][v], 0.0) << x << "," << v;
                // Going from the table to the design means taking v off the total: x = 15, v = 5
                // is read from mct[10 * 13 + 5] = mct[135]. The observed counts in nct use the
                // same position.
                EXPECT_EQ(fit.bfd[x][v], fit.mct[(x - v) * 13 + v]);
                EXPECT_EQ(fit.nct[(x - v) * 13 + v], t[x][v]);
            } else {
                // Exactly zero, with no tolerance, as no design cell maps to this place in the
                // table.
                EXPECT_EQ(fit.bfd[x][v], 0.0) << x << "," << v;
            }
        }
    // Fitted marginals: totals n; the preserved moments of x (mean and s.d.,
    // from those of u, v and their covariance) and of v (mean, s.d., skewness)
    // equal the observed ones.
    auto moments = [](const std::vector<double>& fd, double n, double* m) {
        // Fills m with mean, standard deviation and skewness of a frequency distribution whose
        // scores are its indexes, so it fits scales that start at 0 with step 1. Needs n > 0 and
        // some spread, as the skewness divides by the variance.
        double mean = 0, m2 = 0, m3 = 0;
        for (size_t i = 0; i < fd.size(); i++) mean += i * fd[i] / n;
        // A second pass, because the deviations need the finished mean.
        for (size_t i = 0; i < fd.size(); i++) {
            const double d = i - mean;
            m2 += d * d * fd[i] / n;
            m3 += d * d * d * fd[i] / n;
        }
        m[0] = mean;
        // The sum of squares was divided by n and not by n - 1, which is the form compared with
        // mts1 and mts2 below.
        m[1] = std::sqrt(m2);
        // m2 times the standard deviation is its cube, so this is the standardized third central
        // moment.
        m[2] = m3 / (m2 * m[1]);
    };
    double sx = 0, sv = 0;
    for (double f : fit.fd_x) sx += f;
    for (double f : fit.fd_v) sv += f;
    // The fitted frequencies must keep the number of persons; both marginals are sums over the
    // same cells, so both have to give 1500.
    EXPECT_NEAR(sx, 1500, 1e-8);
    EXPECT_NEAR(sv, 1500, 1e-8);
    double mx[3], mv[3];
    moments(fit.fd_x, 1500, mx);
    moments(fit.fd_v, 1500, mv);
    // The skewness of x is computed but not compared. The variance of u + v needs just the u v
    // term, but its third moment also needs u^2 v and u v^2, which are not among the fitted
    // columns and so are not preserved.
    EXPECT_NEAR(mx[0], xv.mts1[0], 1e-8);
    EXPECT_NEAR(mx[1], xv.mts1[1], 1e-8);
    // For v the three moments are preserved directly, because v, v^2 and v^3 are columns of the
    // design.
    EXPECT_NEAR(mv[0], xv.mts2[0], 1e-8);
    EXPECT_NEAR(mv[1], xv.mts2[1], 1e-8);
    EXPECT_NEAR(mv[2], xv.mts2[2], 1e-8);
    EXPECT_NEAR(fit.crfd_x[40], 1.0, 1e-12);
    EXPECT_NEAR(fit.crfd_v[12], 1.0, 1e-12);
    // A percentile rank is 100 times the share below plus half the share at the score. Nothing
    // lies below the lowest score, which leaves 50 times its density; in fixture B1 the density
    // 0.18358 at V = 0 gives 9.17914.
    EXPECT_NEAR(fit.prd_v[0], 50 * fit.density_v[0], 1e-12);
}

// kInternal on X 2..8 and V 1..4, fitted with u, u^2, v, v^2 and u^2 v:
// fitted frequencies in design order of the independent model
// (tests/smooth/oracle_loglinear.py, which checks these literals; print them
// with --print-shifted).
const int kShiftedIterations = 4;
// Entry i belongs to u category i / 4 and v category i % 4, counted from u = 1 and v = 1. Entry 6
// is therefore u = 2, v = 3 and x = 5, where 11 persons were observed. The 16 values add up to the
// 83 persons of kInternal.
const double kShiftedMct[] = {
    2.6891237398709675, 4.546129988890602, 5.749243156243308,  5.438977585065849,
    4.562429152486773,  7.194019484684872, 8.485644836587342,  7.487483116028426,
    4.818596198778672,  6.765034756175079, 7.104888967660294,  5.5819034875983355,
    3.167991349356715,  3.78039444876977,  3.3746443609886017, 2.25349537081441};

TEST(WrapperSmoothBivLL, InternalAnchorAboveZeroStartsTheNonCommonScoreAtItsOrigin)
{
    // u = x - v runs from 2 - 1 = 1; without a u v term the cross product
    // u^2 v is not invariant to shifts of u, so a wrong origin changes the fit.
    TempDir dir;
    sl::BSTATS xv;
    // The same counts as in fixture B1, with x read on 2..8 and v on 1..4.
    read_shifted("s.dat", kInternal, 2, 1, &xv);
    // With w = u - 1 counted from zero, u^2 v = w^2 v + 2 w v + v, and w v has no column to absorb
    // it. The first-order product of the other tests would hide a wrong origin, since u v = w v +
    // v and v is a column already.
    const int cpm[2] = {2, 1};
    sl::BLL_FIT fit;
    sl::Wrapper_Smooth_BivLL(&xv, 1, 2, 2, 1, cpm, 1, 0, 0, 1e-10, nullptr, &fit);
    // The origin of u is the difference of the two minimums, 2 - 1 = 1. An origin left at 0 would
    // pass the tests on zero-based scales and fail here.
    EXPECT_DOUBLE_EQ(fit.minu, 1.0);
    EXPECT_DOUBLE_EQ(fit.minv, 1.0);
    EXPECT_EQ(fit.nit, kShiftedIterations);
    // Asserted, not expected, because the loop below reads 16 entries.
    ASSERT_EQ(fit.mct.size(), 16u);
    // The frequencies are compared within 1e-8, which the fit can meet because its criterion is
    // set to 1e-10. The index is streamed so that a failure names its cell.
    for (int i = 0; i < 16; i++) EXPECT_NEAR(fit.mct[i], kShiftedMct[i], 1e-8) << i;
    // The fitted distribution of x is that of the cells u + v.
    for (int i = 0; i < 7; i++) {
        // Collects the cells whose categories add up to i. For i = 4 these are entries 13, 10 and
        // 7, and 3.78039 + 7.10489 + 7.48748 = 18.37277.
        double sum = 0.0;
        // j <= i keeps u from going below its first category and i - j <= 3 from passing its
        // fourth. Without the two limits the index would reach cells of another total or leave the
        // array.
        for (int j = 0; j < 4; j++)
            if (j <= i && i - j <= 3) sum += kShiftedMct[(i - j) * 4 + j];
        EXPECT_NEAR(fit.fd_x[i], sum, 1e-8) << i;
    }
}

// An anchor contained in the total cannot have more categories than the total: here u would have 2
// - 4 + 1 = -1 categories. The wrapper has to stop with a message before it builds a design.
TEST(WrapperSmoothBivLLDeath, AnchorWiderThanTheTotal)
{
    TempDir dir;
    sl::BSTATS xv;
    // Two persons, at (0, 0) and (1, 1), with x on 0..1 and v on 0..3. Each single pair is
    // possible with v <= x; it is the scales that do not fit together.
    read_table("w.dat", {{1, 0, 0, 0}, {0, 1, 0, 0}}, 1, 3, &xv);
    sl::BLL_FIT fit;
    // The pattern starts with ^ and ends with the newline, so it pins the whole message line, with
    // the file name and both category counts. Degrees of 1 and no cross products keep the rest of
    // the call as plain as it can be.
    EXPECT_FATAL(sl::Wrapper_Smooth_BivLL(&xv, 1, 1, 1, 0, nullptr, 1, 0, 0, 1e-6, nullptr, &fit),
                 "^Internal anchor: w.dat has 2 categories for the total score and 4 for the "
                 "anchor\n");
}
