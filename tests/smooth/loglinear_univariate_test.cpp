// Univariate log-linear presmoothing: the fit record and the exact report
// and trace layouts on a small fixture (expected texts from an independent
// model of the smoother, tests/smooth/loglinear_model.py; rerun
// /usr/bin/python3 tests/smooth/oracle_loglinear.py, which writes the texts
// and checks them and the iteration counts against this file).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/smooth/loglinear.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Scores 0..8 with frequencies 0, 3, 9, 16, 22, 14, 9, 4, 1 (78 persons).
void read_fixture(sl::USTATS* x)
{
    // The bare file name is part of the expected output: kU1 to kU4 each contain "Input filename:
    // uf.dat", so renaming the file here means changing those four texts too. Score 0 is written
    // with frequency 0 on purpose, which gives the smoother an empty category to handle.
    write_file("uf.dat", "0 0\n1 3\n2 9\n3 16\n4 22\n5 14\n6 9\n7 4\n8 1\n");
    // The range 0 to 8 in steps of 1 gives (8 - 0) / 1 + 1 = 9 categories, the figure that the
    // reports print and that FitRecord checks as ns, min and inc.
    sl::ReadFdGet_USTATS("uf.dat", 1, 2, 0, 8, 1, 'X', x);
}

// Expected report for case U1, compared byte for byte, so spacing, blank lines and the missing
// newline after the row of asterisks all count. Adjacent literals are joined by the compiler,
// which is why some rows are split in mid-number. Several figures can be checked by hand: degrees
// of freedom are 9 categories - degree 3 - 1 = 5; the first scaled column is (score - 4) /
// sqrt(60), so score 0 gives -0.51640; and the fitted proportion at score 0 is 0.32426 / 78 =
// 0.00416.
const char* const kU1 =
    "\n\n"
    "Fixture U1\n\n"
    "Input filename:  uf.dat\n\n"
    "Univariate Log-Linear Smoothing using the Multinomial Model\n\n"
    "Number of score categories = 9\n"
    "Number of persons (i.e., total of frequencies) =      78\n\n"
    "Polynomial degree = 3\n\n"
    "Design matrix B is scaled powers of raw scores\n"
    "such that for any column of B, sum(elements) = 0 and\n"
    "sum(elements^2) = 1\n\n"
    "Convergence criterion:  |(n_mts[i] - m_mts[i]| <=    0.0000000100  for i = 1 to 3\n\n"
    "Number of iterations to convergence = 4\n\n"
    "Likelihood-ratio chi-square =      1.34469 with 5 degrees of freedom\n\n"
    "COEFFICIENTS:\n\n"
    "   Beta[ 1] =     18.43459\n"
    "   Beta[ 2] =    -25.53299\n"
    "   Beta[ 3] =      7.68281\n\n\n"
    "B DESIGN MATRIX\n\n"
    "Category   Score    Deg  1    Deg  2    Deg  3\n\n"
    "       0   0.000  -0.51640  -0.35194  -0.28222\n"
    "       1   1.000  -0.38730  -0.33641  -0.28026\n"
    "       2   2.000  -0.25820  -0.28983  -0.26654\n"
    "       3   3.000  -0.12910  -0.21220  -0.22931\n"
    "       4   4.000   0.00000  -0.10351  -0.15679\n"
    "       5   5.000   0.12910   0.03623  -0.03724\n"
    "       6   6.000   0.25820   0.20702   0.14111\n"
    "       7   7.000   0.38730   0.40887   0.39002\n"
    "       8   8.000   0.51640   0.64177   0.72124\n\n"
    "B_raw DESIGN MATRIX\n\n"
    "Category   Score           Degree  1           Degree  2           Degree  3\n\n"
    "       0   0.000             0.00000             0.00000             0.00000\n"
    "       1   1.000             1.00000             1.00000             1.00000\n"
    "       2   2.000             2.00000             4.00000             8.00000\n"
    "       3   3.000             3.00000             9.00000            27.00000\n"
    "       4   4.000             4.00000            16.00000            64.00000\n"
    "       5   5.000             5.00000            25.00000           125.00000\n"
    "       6   6.000             6.00000            36.00000           216.00000\n"
    "       7   7.000             7.00000            49.00000           343.00000\n"
    "       8   8.000             8.00000            64.00000           512.00000\n\n"
    "----------------------------------------------------------------------------------------"
    "-----\n\n"
    "                      Actual      Fitted\n"
    "                      freqs:      freqs:\n"
    "Category   Score       nct[]       mct[]          prop  fitted-prop  fitted-crfd   fitte"
    "d-prd\n\n"
    "       0   0.000           0     0.32426       0.00000      0.00416      0.00416      0."
    "20786\n"
    "       1   1.000           3     2.39237       0.03846      0.03067      0.03483      1."
    "94928\n"
    "       2   2.000           9     8.74297       0.11538      0.11209      0.14692      9."
    "08733\n"
    "       3   3.000          16    17.32265       0.20513      0.22209      0.36900     25."
    "79606\n"
    "       4   4.000          22    20.36716       0.28205      0.26112      0.63012     49."
    "95619\n"
    "       5   5.000          14    15.55405       0.17949      0.19941      0.82953     72."
    "98261\n"
    "       6   6.000           9     8.44481       0.11538      0.10827      0.93780     88."
    "36650\n"
    "       7   7.000           4     3.56784       0.05128      0.04574      0.98354     96."
    "06692\n"
    "       8   8.000           1     1.28388       0.01282      0.01646      1.00000     99."
    "17700\n\n"
    "         mts[ 1]     0.00828     0.00828\n"
    "         mts[ 2]    -0.05952    -0.05952\n"
    "         mts[ 3]    -0.09395    -0.09395\n\n"
    "     mts_raw[ 1]     4.06410     4.06410\n"
    "     mts_raw[ 2]     1.52197     1.52197\n"
    "     mts_raw[ 3]     0.19722     0.19722\n\n"
    "NOTES:\n\n"
    " mts[] are moments associated with the design matrix B that is\n"
    " used to obtain the log-linear solution. Columns of B are either:\n"
    " (a) powers of raw scores (using min and inc); this is\n"
    "     accomplished by setting scale=0 in Smooth_BLL(); or\n"
    " (b) scaled powers of raw scores such that for each column of\n"
    "     B, sum(elements) = 0 and sum(elements^2) = 1; this is\n"
    "     accomplished by setting scale=1 in Smooth_BLL().\n"
    " (Experience suggests that scale=1 leads to more numerical\n"
    " stability.) Letting i be a score category, the jth moment is\n"
    " mts[j] = sum_i(B[i][j-1]*rf[i]) where rf[] is either actual\n"
    " relative frequencies or fitted relative frequencies.\n\n"
    " mts_raw[] are based on no scaling of the design matrix. Importantly,\n"
    " however, they are central moments associated with the design\n"
    " matrix B_raw in the sense that mts_raw[1] = mean,\n"
    " mts_raw[2] = sd, and for j = 3,...,3, the jth central moment\n"
    " is mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
    " where mean = sum_i(B_raw[i][0]*f[i]).\n\n"
    "**********************************************************************";

// Expected report for case U2. With unscaled powers the coefficients act directly on the raw
// scores, so neighbouring fitted frequencies can be checked from them: from score 0 to 1 the log
// rises by 1.70156 - 0.20924 = 1.49232, and 0.63502 * exp(1.49232) is about 2.824, the value in
// the next row. One degree less than U1 leaves 9 - 2 - 1 = 6 degrees of freedom.
const char* const kU2 =
    "\n\n"
    "Fixture U2\n\n"
    "Input filename:  uf.dat\n\n"
    "Univariate Log-Linear Smoothing using the Multinomial Model\n\n"
    "Number of score categories = 9\n"
    "Number of persons (i.e., total of frequencies) =      78\n\n"
    "Polynomial degree = 2\n\n"
    "Design matrix B is powers of raw scores\n\n"
    "Convergence criterion:  |n_mts_raw[i] - m_mts_raw[i])/n_mts_raw[i]| <=    0.0000010000  "
    "for i = 1 to 2\n\n"
    "Number of iterations to convergence = 4\n\n"
    "Likelihood-ratio chi-square =      2.18920 with 6 degrees of freedom\n\n"
    "Since scale=0, B_raw=B is the design matrix\n\n"
    "COEFFICIENTS:\n\n"
    "   Beta[ 1] =      1.70156\n"
    "   Beta[ 2] =     -0.20924\n\n\n"
    "B_raw DESIGN MATRIX\n\n"
    "Category   Score           Degree  1           Degree  2\n\n"
    "       0   0.000             0.00000             0.00000\n"
    "       1   1.000             1.00000             1.00000\n"
    "       2   2.000             2.00000             4.00000\n"
    "       3   3.000             3.00000             9.00000\n"
    "       4   4.000             4.00000            16.00000\n"
    "       5   5.000             5.00000            25.00000\n"
    "       6   6.000             6.00000            36.00000\n"
    "       7   7.000             7.00000            49.00000\n"
    "       8   8.000             8.00000            64.00000\n\n"
    "----------------------------------------------------------------------------------------"
    "-----\n\n"
    "                      Actual      Fitted\n"
    "                      freqs:      freqs:\n"
    "Category   Score       nct[]       mct[]          prop  fitted-prop  fitted-crfd   fitte"
    "d-prd\n\n"
    "       0   0.000           0     0.63502       0.00000      0.00814      0.00814      0."
    "40707\n"
    "       1   1.000           3     2.82422       0.03846      0.03621      0.04435      2."
    "62453\n"
    "       2   2.000           9     8.26547       0.11538      0.10597      0.15032      9."
    "73330\n"
    "       3   3.000          16    15.91825       0.20513      0.20408      0.35440     25."
    "23568\n"
    "       4   4.000          22    20.17357       0.28205      0.25864      0.61303     48."
    "37147\n"
    "       5   5.000          14    16.82400       0.17949      0.21569      0.82872     72."
    "08786\n"
    "       6   6.000           9     9.23284       0.11538      0.11837      0.94709     88."
    "79096\n"
    "       7   7.000           4     3.33427       0.05128      0.04275      0.98984     96."
    "84680\n"
    "       8   8.000           1     0.79236       0.01282      0.01016      1.00000     99."
    "49207\n\n"
    "     mts_raw[ 1]     4.06410     4.06410\n"
    "     mts_raw[ 2]     1.52197     1.52197\n\n"
    "NOTES:\n\n"
    " mts_raw[] are based on no scaling of the design matrix. Importantly,\n"
    " however, they are central moments associated with the design\n"
    " matrix B_raw in the sense that mts_raw[1] = mean,\n"
    " mts_raw[2] = sd, and for j = 3,...,2, the jth central moment\n"
    " is mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
    " where mean = sum_i(B_raw[i][0]*f[i]).\n\n"
    "**********************************************************************";

// Expected report for case U3. It is the same degree 3 model as U1, so coefficients, fitted
// frequencies and chi-square must agree with kU1 to the printed digits, although convergence is
// judged here on the raw moments with a looser limit. The iteration count stays at 4 because after
// iteration 3 the raw mean is still 4.06405 against 4.06410 (see kUT), a gap of about 0.00005 that
// exceeds 0.000001. A change in the fitted columns of one text therefore belongs in the other as
// well.
const char* const kU3 =
    "\n\n"
    "Fixture U3\n\n"
    "Input filename:  uf.dat\n\n"
    "Univariate Log-Linear Smoothing using the Multinomial Model\n\n"
    "Number of score categories = 9\n"
    "Number of persons (i.e., total of frequencies) =      78\n\n"
    "Polynomial degree = 3\n\n"
    "Design matrix B is scaled powers of raw scores\n"
    "such that for any column of B, sum(elements) = 0 and\n"
    "sum(elements^2) = 1\n\n"
    "Convergence criterion:  |(n_mts_raw[i] - m_mts_raw[i]| <=    0.0000010000  for i = 1 to "
    "3\n\n"
    "Number of iterations to convergence = 4\n\n"
    "Likelihood-ratio chi-square =      1.34469 with 5 degrees of freedom\n\n"
    "COEFFICIENTS:\n\n"
    "   Beta[ 1] =     18.43459\n"
    "   Beta[ 2] =    -25.53299\n"
    "   Beta[ 3] =      7.68281\n\n\n"
    "B DESIGN MATRIX\n\n"
    "Category   Score    Deg  1    Deg  2    Deg  3\n\n"
    "       0   0.000  -0.51640  -0.35194  -0.28222\n"
    "       1   1.000  -0.38730  -0.33641  -0.28026\n"
    "       2   2.000  -0.25820  -0.28983  -0.26654\n"
    "       3   3.000  -0.12910  -0.21220  -0.22931\n"
    "       4   4.000   0.00000  -0.10351  -0.15679\n"
    "       5   5.000   0.12910   0.03623  -0.03724\n"
    "       6   6.000   0.25820   0.20702   0.14111\n"
    "       7   7.000   0.38730   0.40887   0.39002\n"
    "       8   8.000   0.51640   0.64177   0.72124\n\n"
    "----------------------------------------------------------------------------------------"
    "-----\n\n"
    "                      Actual      Fitted\n"
    "                      freqs:      freqs:\n"
    "Category   Score       nct[]       mct[]          prop  fitted-prop  fitted-crfd   fitte"
    "d-prd\n\n"
    "       0   0.000           0     0.32426       0.00000      0.00416      0.00416      0."
    "20786\n"
    "       1   1.000           3     2.39237       0.03846      0.03067      0.03483      1."
    "94928\n"
    "       2   2.000           9     8.74297       0.11538      0.11209      0.14692      9."
    "08733\n"
    "       3   3.000          16    17.32265       0.20513      0.22209      0.36900     25."
    "79606\n"
    "       4   4.000          22    20.36716       0.28205      0.26112      0.63012     49."
    "95619\n"
    "       5   5.000          14    15.55405       0.17949      0.19941      0.82953     72."
    "98261\n"
    "       6   6.000           9     8.44481       0.11538      0.10827      0.93780     88."
    "36650\n"
    "       7   7.000           4     3.56784       0.05128      0.04574      0.98354     96."
    "06692\n"
    "       8   8.000           1     1.28388       0.01282      0.01646      1.00000     99."
    "17700\n\n"
    "         mts[ 1]     0.00828     0.00828\n"
    "         mts[ 2]    -0.05952    -0.05952\n"
    "         mts[ 3]    -0.09395    -0.09395\n\n"
    "NOTES:\n\n"
    " mts[] are moments associated with the design matrix B that is\n"
    " used to obtain the log-linear solution. Columns of B are either:\n"
    " (a) powers of raw scores (using min and inc); this is\n"
    "     accomplished by setting scale=0 in Smooth_BLL(); or\n"
    " (b) scaled powers of raw scores such that for each column of\n"
    "     B, sum(elements) = 0 and sum(elements^2) = 1; this is\n"
    "     accomplished by setting scale=1 in Smooth_BLL().\n"
    " (Experience suggests that scale=1 leads to more numerical\n"
    " stability.) Letting i be a score category, the jth moment is\n"
    " mts[j] = sum_i(B[i][j-1]*rf[i]) where rf[] is either actual\n"
    " relative frequencies or fitted relative frequencies.\n\n"
    "**********************************************************************";

// Expected report for case U4. Scaled and unscaled powers of the same degree describe the same
// model, so the fitted table equals that of kU2 and only the coefficients differ, by the scaling
// of their columns: 13.18026 / sqrt(60) = 1.70156 and -13.47589 / sqrt(4148) = -0.20924, the two
// values of kU2. With the moment block and the notes left out, the row of asterisks follows the
// last table row with no blank line between them.
const char* const kU4 =
    "\n\n"
    "Fixture U4\n\n"
    "Input filename:  uf.dat\n\n"
    "Univariate Log-Linear Smoothing using the Multinomial Model\n\n"
    "Number of score categories = 9\n"
    "Number of persons (i.e., total of frequencies) =      78\n\n"
    "Polynomial degree = 2\n\n"
    "Design matrix B is scaled powers of raw scores\n"
    "such that for any column of B, sum(elements) = 0 and\n"
    "sum(elements^2) = 1\n\n"
    "Convergence criterion:  |n_mts[i] - m_mts[i])/n_mts[i]| <=    0.0000100000  for i = 1 to"
    " 2\n\n"
    "Number of iterations to convergence = 4\n\n"
    "Likelihood-ratio chi-square =      2.18920 with 6 degrees of freedom\n\n"
    "COEFFICIENTS:\n\n"
    "   Beta[ 1] =     13.18026\n"
    "   Beta[ 2] =    -13.47589\n\n\n"
    "----------------------------------------------------------------------------------------"
    "-----\n\n"
    "                      Actual      Fitted\n"
    "                      freqs:      freqs:\n"
    "Category   Score       nct[]       mct[]          prop  fitted-prop  fitted-crfd   fitte"
    "d-prd\n\n"
    "       0   0.000           0     0.63502       0.00000      0.00814      0.00814      0."
    "40707\n"
    "       1   1.000           3     2.82422       0.03846      0.03621      0.04435      2."
    "62453\n"
    "       2   2.000           9     8.26547       0.11538      0.10597      0.15032      9."
    "73330\n"
    "       3   3.000          16    15.91825       0.20513      0.20408      0.35440     25."
    "23568\n"
    "       4   4.000          22    20.17357       0.28205      0.25864      0.61303     48."
    "37147\n"
    "       5   5.000          14    16.82400       0.17949      0.21569      0.82872     72."
    "08786\n"
    "       6   6.000           9     9.23284       0.11538      0.11837      0.94709     88."
    "79096\n"
    "       7   7.000           4     3.33427       0.05128      0.04275      0.98984     96."
    "84680\n"
    "       8   8.000           1     0.79236       0.01282      0.01016      1.00000     99."
    "49207\n"
    "**********************************************************************";

// Expected iteration trace for the settings of case U1. Rows are numbered from 0, so a fit that
// reports 4 iterations has five rows. Down the rows the m[] columns approach the n[] values of the
// "Actual" row: m_raw[ 2] goes 1.78562, 1.57169, 1.52558, 1.52203, 1.52197, while the chi-square
// falls from 6.06190 to 1.34469. The last row must agree with the coefficients and fitted
// frequencies in kU1. The text ends without a newline.
const char* const kUT =
    "\n\n\n"
    "RESULTS FOR ITERATIONS\n\n"
    "                                                                                   Momen"
    "ts Based on B            Central Moments Based on B_raw   \n"
    "                                                                           -------------"
    "---------------------- -----------------------------------\n"
    "                                                                                 n[ 1]  "
    "     n[ 2]       n[ 3]   n_raw[ 1]   n_raw[ 2]   n_raw[ 3]                       nct[  0"
    "]    nct[  1]    nct[  2]    nct[  3]    nct[  4]    nct[  5]    nct[  6]    nct[  7]   "
    " nct[  8]\n\n"
    "        Actual                                                                 0.00828  "
    "  -0.05952    -0.09395     4.06410     1.52197     0.19722                        0.0000"
    "0     3.00000     9.00000    16.00000    22.00000    14.00000     9.00000     4.00000   "
    "  1.00000\n\n"
    "    Criterion:  |(n[i] - m[i]| <=    0.0000000100  for i = 1 to 3\n\n"
    "     Iteration          ap           u    Beta[ 1]    Beta[ 2]    Beta[ 3]       m[ 1]  "
    "     m[ 2]       m[ 3]   m_raw[ 1]   m_raw[ 2]   m_raw[ 3]     LR Chi2  nzero    mct[  0"
    "]    mct[  1]    mct[  2]    mct[  3]    mct[  4]    mct[  5]    mct[  6]    mct[  7]   "
    " mct[  8]\n\n"
    "         0         1.88061     0.00000      10.638     -13.583       2.994     0.00638  "
    "  -0.04783    -0.07537     4.04942     1.78562     0.07191     6.06190      1     1.3806"
    "7     4.44104     9.70476    14.92386    16.72887    14.15902     9.37288     5.02665   "
    "  2.26226\n"
    "         1         1.65759     0.00000      15.784     -20.962       5.445     0.00590  "
    "  -0.05945    -0.09259     4.04571     1.57169     0.14295     1.61417      1     0.5207"
    "2     2.91640     9.08236    16.76729    19.56356    15.38024     8.68593     3.75679   "
    "  1.32670\n"
    "         2         1.58355     0.00000      18.104     -24.922       7.352     0.00781  "
    "  -0.05980    -0.09413     4.06050     1.52558     0.18938     1.34782      1     0.3433"
    "7     2.44897     8.78307    17.27000    20.29873    15.54972     8.46449     3.56986   "
    "  1.27180\n"
    "         3         1.57567     0.00000      18.430     -25.524       7.678     0.00827  "
    "  -0.05952    -0.09395     4.06405     1.52203     0.19711     1.34469      1     0.3245"
    "2     2.39319     8.74360    17.32193    20.36615    15.55394     8.44507     3.56788   "
    "  1.28373\n"
    "         4         1.57555     0.00000      18.435     -25.533       7.683     0.00828  "
    "  -0.05952    -0.09395     4.06410     1.52197     0.19722     1.34469      1     0.3242"
    "6     2.39237     8.74297    17.32265    20.36716    15.55405     8.44481     3.56784   "
    "  1.28388";

// One row of the report table: the settings passed to the fit, the options passed to the printer,
// and what both must produce. The rows of kCases are filled by position, so the order of these
// fields must not change without reordering the rows.
struct ReportCase {
    // Printed as the heading of the report, so it must match the heading inside the expected text;
    // it also labels a failed check.
    const char* title;
    // c is the polynomial degree and scale chooses scaled (1) or plain (0) powers. raw_crit
    // selects the moments tested for convergence, mts_raw when 1 and mts when 0; rel_crit divides
    // the difference by the observed moment when 1 and leaves it absolute when 0.
    int c, scale, raw_crit, rel_crit;
    // Convergence limit, printed with ten decimals in the criterion line of the report: 1e-8
    // appears as 0.0000000100.
    double crit;
    // In the cases below, 0 omits the block, 1 prints the one that belongs to the chosen scale,
    // and 2 adds the raw version. With scale 0 the value 1 gives B_raw and mts_raw, as U2 shows.
    int print_B, print_mts;
    // Iteration count expected in the fit record; the same number also stands in the expected
    // text.
    int nit;
    const char* expected;
};

// U1: scale 1, both design matrices and both moment blocks with both notes.
// U2: scale 0: only B_raw and mts_raw, "Since scale=0", relative raw criterion.
// U3: scale 1, print_B = print_mts = 1: only B and mts.
// U4: nothing optional, relative criterion on B.
const ReportCase kCases[] = {
    {"Fixture U1", 3, 1, 0, 0, 1e-8, 2, 2, 4, kU1},
    {"Fixture U2", 2, 0, 1, 1, 1e-6, 1, 1, 4, kU2},
    {"Fixture U3", 3, 1, 1, 0, 1e-6, 1, 1, 4, kU3},
    {"Fixture U4", 2, 1, 0, 1, 1e-5, 0, 0, 4, kU4},
};

}  // namespace

// Fits and prints the one data set under four groups of settings. The data are read once and
// shared, so the later cases also rely on fitting and printing leaving x as it was.
TEST(PrintSmoothUniLL, ExactReports)
{
    // Created before read_fixture writes its file, and kept in scope until the test ends.
    TempDir dir;
    sl::USTATS x;
    read_fixture(&x);
    for (const ReportCase& k : kCases) {
        // A new record for each case, so no result of an earlier degree or scale can carry over
        // into the next report.
        sl::ULL_FIT fit;
        // The null stream asks for no iteration trace; ExactIterationTrace passes a real one in
        // the same position.
        sl::Wrapper_Smooth_UniLL(&x, k.c, k.scale, k.raw_crit, k.rel_crit, k.crit, nullptr, &fit);
        // A non-fatal check, so a wrong count still lets the report be compared, and the title
        // tells which case failed.
        EXPECT_EQ(fit.nit, k.nit) << k.title;
        // The printer writes to a FILE*, so capture hands the lambda a stream and returns what was
        // written as a string for the exact comparison.
        EXPECT_EQ(capture([&](std::FILE* fp) {
                      sl::Print_Smooth_UniLL(fp, k.title, &x, &fit, k.print_B, k.print_mts);
                  }),
                  k.expected)
            << k.title;
    }
}

// Uses the settings of case U1, so the trace and kU1 describe the same fit from two sides: the
// path to the solution and the solution itself.
TEST(WrapperSmoothUniLL, ExactIterationTrace)
{
    TempDir dir;
    sl::USTATS x;
    read_fixture(&x);
    sl::ULL_FIT fit;
    // Here the fit itself writes the text while it iterates; no printing function is called
    // afterwards.
    const std::string trace = capture(
        [&](std::FILE* fp) { sl::Wrapper_Smooth_UniLL(&x, 3, 1, 0, 0, 1e-8, fp, &fit); });
    EXPECT_EQ(trace, kUT);
}

// Checks the fields of the record directly, at tighter tolerances than the five decimals of the
// reports allow, mostly through relations between fields rather than stored numbers. The settings
// are again those of case U1.
TEST(WrapperSmoothUniLL, FitRecord)
{
    TempDir dir;
    sl::USTATS x;
    read_fixture(&x);
    sl::ULL_FIT fit;
    sl::Wrapper_Smooth_UniLL(&x, 3, 1, 0, 0, 1e-8, nullptr, &fit);
    // The number of persons is the sum of the frequencies: 3 + 9 + 16 + 22 + 14 + 9 + 4 + 1 = 78.
    EXPECT_EQ(fit.n, 78);
    EXPECT_EQ(fit.ns, 9);
    EXPECT_EQ(fit.min, 0.0);
    EXPECT_EQ(fit.inc, 1.0);
    EXPECT_EQ(fit.c, 3);
    // The iteration limit is not an argument of the call above, so this pins the value the fit
    // fills in by itself. The fixture needs 4 iterations and stays far below it.
    EXPECT_EQ(fit.max_nit, 40);
    // Because the record points into x, x must outlive fit, and its frequency storage must not be
    // reallocated while fit is in use.
    EXPECT_EQ(fit.nct, x.dfd.data());  // the caller's frequencies, not a copy
    EXPECT_EQ(fit.nzero, 1);           // score 0 has no persons
    // One row per score category and one column per degree, with no column for a constant term.
    // These two checks are fatal: a record of the wrong shape ends the test here.
    ASSERT_EQ(fit.B.rows(), 9);
    ASSERT_EQ(fit.B.cols(), 3);
    // Running sum kept by the test, so that the cumulative column is checked against the densities
    // and not against itself.
    double total = 0.0;
    for (int i = 0; i < 9; i++) {
        total += fit.density[i];
        // The proportion is the fitted frequency over the number of persons, for score 4 about
        // 20.36716 / 78 = 0.26112.
        EXPECT_DOUBLE_EQ(fit.density[i], fit.mct[i] / 78);
        // The tolerance is only a few rounding units near 1, so the cumulative values have to be
        // added up from the lowest score as here; another order of summation could differ by more.
        EXPECT_NEAR(fit.crfd[i], total, 1e-15);
    }
    // Fitted proportions must add up to 1, which means the fitted frequencies keep the observed
    // total of 78.
    EXPECT_NEAR(total, 1.0, 1e-12);
    // Percentile rank of location 0 is half its proportion; of location i,
    // the cumulative proportion below it plus half its own.
    EXPECT_NEAR(fit.prd[0], 50 * fit.density[0], 1e-12);
    // Starts at 1 because the formula reads the cumulative proportion of the category below. For
    // score 1 it gives 100 * (0.00416 + 0.03067 / 2), about 1.949, the percentile rank shown in
    // kU1.
    for (int i = 1; i < 9; i++)
        EXPECT_NEAR(fit.prd[i], 100 * (fit.crfd[i - 1] + fit.density[i] / 2), 1e-10);
    // Observed mean, s.d. and skewness are those of the data.
    EXPECT_NEAR(fit.n_mts_raw[0], x.mts[0], 1e-12);
    // Array positions are one lower than the labels in the reports: index 1 is the standard
    // deviation, printed as mts_raw[ 2].
    EXPECT_NEAR(fit.n_mts_raw[1], x.mts[1], 1e-12);
    EXPECT_NEAR(fit.n_mts_raw[2], x.mts[2], 1e-12);
    // Fitted raw moments match the observed ones at convergence because the model contains the
    // first three powers of the score. The tolerance is looser than above since the iteration
    // stops on the moments of B, within 1e-8, and not on these.
    for (int j = 0; j < 3; j++) EXPECT_NEAR(fit.m_mts_raw[j], fit.n_mts_raw[j], 1e-6);
}

// Shows what sharing the frequency array means for printing: the "Actual" column is read from the
// caller's data at print time, not from a snapshot taken during the fit.
TEST(PrintSmoothUniLL, ActualColumnFollowsTheCallersFrequencies)
{
    TempDir dir;
    sl::USTATS x;
    read_fixture(&x);
    sl::ULL_FIT fit;
    sl::Wrapper_Smooth_UniLL(&x, 2, 1, 0, 0, 1e-6, nullptr, &fit);
    // Changed after the fit and before the report. Score 4 had 22 persons, so a printer using
    // stored frequencies would still show 22.
    x.dfd[4] = 99;
    const std::string report =
        capture([&](std::FILE* fp) { sl::Print_Smooth_UniLL(fp, "t", &x, &fit, 0, 0); });
    // The leading newline ties the match to the start of a table row, and the spaces reproduce the
    // column widths of 8, 8 and 12 characters. A change of layout therefore fails here too, even
    // if the value is right.
    EXPECT_NE(report.find("\n       4   4.000          99"), std::string::npos);
}
