// The equating room's internal API for the other rooms of the library: the
// wrapper steps shared by the equatings of observed and of presmoothed
// distributions, and the pieces every equating report is made of. Include it
// as "equate/support.hpp".
#pragma once

#include <cstdio>
#include <string>

#include "core/support.hpp"
#include "scorelink/equate.hpp"

namespace scorelink::detail {

// ---------------------------------------------------------------------------
// Equated-score tables
// ---------------------------------------------------------------------------

// The general table behind print_equated_raw_table, the scale-score
// reports and the IRT equating report. heading is written after
// (nmeth*12 - 18)/2 + 15 blanks and is followed by "\n\n" and 15 blanks and
// "   Method %d:" for each method; after_labels follows the line of labels;
// each row is "\n %12.5f  " with the X score and score_fmt for each method.
// When mts is given the moments and "\n\n" plus closing_width asterisks end
// the table; otherwise it ends after the last row.
//
// layout varies the heading's indentation and method numbers and adds an
// optional column after the methods' columns (the IRT report's abilities);
// the defaults give the layout described above.
struct ScoreTableLayout {
    int indent = 15;                                   // heading indent, + (nmeth*12 - 18)/2
    const char* numbers_lead = "\n\n               ";  // after the heading
    const char* number_fmt = "   Method %d:";          // for each method number
    const double* extra = nullptr;                     // the extra column by location, or none
    const char* extra_number = "";                     // its text after the method numbers
    const char* extra_label = "";                      // its text after the labels
    const char* extra_fmt = "";                        // its format in each row
};
void print_score_table(std::FILE* fp, const char* heading, int nmeth, const Matrix<char>& names,
                       char xid, const char* after_labels, double min, double max, double inc,
                       const Matrix<double>& scores, const char* score_fmt,
                       const Matrix<double>* mts, int closing_width,
                       const ScoreTableLayout& layout = ScoreTableLayout());

// The moment lines of an equated-score table: for mean, s.d., skewness and
// kurtosis a line "\n         Mean  " (with its label), pad, and "%12.5f"
// with mts[k][0..3] of each method k.
void print_moment_rows(std::FILE* fp, const char* pad, int nmeth, const Matrix<double>& mts);

// The moments that close an equated-score table: print_moment_rows, then
// "\n\n" and closing_width asterisks.
void print_moments_and_rule(std::FILE* fp, const char* pad, int nmeth, const Matrix<double>& mts,
                            int closing_width);

// Sizes names to rows x 12 and writes label k into row k (at most 11 characters).
void set_method_names(Matrix<char>& names, int rows, const char* const* labels, int nlabels);

// dashes "-" (none when 0), "\n\n" and the equated raw-score table of
// print_equated_raw_table: the block that ends every equating report.
void print_ruled_table(std::FILE* fp, int dashes, const INALL* inall, const RAWEQ_RESULTS* r,
                       char xid, bool single_line_after_labels, int closing_width);

// ---------------------------------------------------------------------------
// CINEG methods
// ---------------------------------------------------------------------------

// The two tables of CINEG method codes: equating of observed or presmoothed
// distributions (with Braun-Holland columns and the linear codes 'M' and
// 'L'), and continuized equating (kernel, continuized log-linear), whose
// codes 'E', 'F', 'G', 'C', 'H', 'A' select the same methods without
// Braun-Holland columns.
enum class CinegFamily { observed, continuized };

// What one CINEG method code computes, where its results go and what its
// reports show. A row of -1 is a method the code does not run. Frequency
// estimation always writes row 0 of fxs and gys and element 0 of a and b
// (its Braun-Holland line), modified frequency estimation row 1 and
// element 1.
struct CinegMethod {
    char code;
    bool linear;            // Tucker, Levine observed and true score, chained linear
    int nmeth;              // columns of eraw
    const char* labels[5];  // their labels, 10 characters wide
    int fe, bh_fe;          // eraw rows of frequency estimation and of its Braun-Holland line
    int mfe, bh_mfe;        // the same under modified frequency estimation
    int chained;            // eraw row of chained equipercentile equating
    bool fe_line;           // the reports show the Braun-Holland line under FE
    bool mfe_line;          // and under MFE
    bool rule;              // the log-linear and kernel reports rule the heading off with dashes
    int width;              // length of the reports' rules and closing asterisks
};

// The descriptor of code in family; null when the family has no such code.
const CinegMethod* find_cineg_method(CinegFamily family, char code);

// The descriptor of the method code that a CINEG wrapper stored in inall;
// when family has no such code (the settings are not those of a CINEG
// equating of that family) the program ends with a message naming who.
const CinegMethod& settings_cineg_method(CinegFamily family, const INALL* inall, const char* who);

// ---------------------------------------------------------------------------
// Report pieces: every equating report opens with print_title_and_replication
// (core/support.hpp) and ends with print_ruled_table; the CINEG pieces take
// the method's descriptor.
// ---------------------------------------------------------------------------

// The input files of a random-groups report: "\n\nInput file for x: %s\n"
// and "Input file for y: %s\n\n" with xfile and yfile.
void print_xy_input_files(std::FILE* fp, const INALL* inall);

// "Internal" for an internal anchor (anchor != 0), "External" otherwise.
const char* anchor_kind(int anchor);

// The design line of a CINEG report: line_format, for example
// "Equipercentile Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n\n",
// written with the anchor kind and the weight w1 of the settings.
void print_cineg_design_line(std::FILE* fp, const char* line_format, const INALL* inall)
    __attribute__((format(printf, 2, 0)));

// The Braun-Holland lines that the reports of method m show: fe_lead and the
// line under frequency estimation with b[0] and a[0], then the line under
// modified frequency estimation with b[1] and a[1].
void print_braun_holland_lines(std::FILE* fp, const CinegMethod& m, const RAWEQ_RESULTS* r,
                               const char* fe_lead);

// ---------------------------------------------------------------------------
// Wrapper steps
// ---------------------------------------------------------------------------

// Random groups (x, y) and single group (xy): the settings of a one-method
// equating (label "   y-equiv"), written on the actual-data call only.
void store_random_groups_settings(char design, char method, char smooth, const USTATS* x,
                                  const USTATS* y, INALL* inall);
void store_single_group_settings(char design, char method, char smooth, const BSTATS* xy,
                                 INALL* inall);

// Ends the program unless the variable (for example "X" from file) has
// scores that vary (sd > 0): linear equating divides by its standard
// deviation. A bootstrap replication (rep > 0) is named in the message.
void require_spread(const char* who, int rep, const char* variable, const std::string& file,
                    double sd);

// Ends the program unless anchor is 1 (internal) or 0 (external) and, for an
// internal anchor, every person of b (name) has an anchor score that fits in
// the total score: locations j of V and i of X with j <= i <= j + ncat1 -
// ncat2 (with equal minima, V <= X and X - V at most max1 - max2), on one
// increment.
void require_anchor(const char* who, int anchor, const char* name, const BSTATS* b);

// The data checks of a CINEG equating by method m, on every call: anchor 0
// or 1 fitting the data of both populations; for the equipercentile methods
// one increment of X and Y and one anchor scale; for the linear methods
// scores of X, Y and both anchors that vary and, with an internal anchor,
// covariances of X and V and of Y and V that are not 0.
void check_cineg_data(const char* who, int rep, const CinegMethod& m, int anchor, const BSTATS* xv,
                      const BSTATS* yv);

// Ends the program when the weight w1 is not a number (any number outside
// [0, 1] asks for weights proportional to the sample sizes).
void check_weight(const char* who, double w1);

// Ends the program with "\nrv1 or rv2 invalid" and a line naming who and
// both values unless each reliability lies in [0, 1] (NaN does not).
void check_reliabilities(const char* who, double rv1, double rv2);

// CINEG settings of the actual-data call: file names, records, codes, the
// weight w1 (outside [0, 1]: proportional to the sample sizes), anchor,
// reliabilities (refused when the code runs MFE and either is 0 or lies
// outside [0, 1]), labels and X's scale.
void store_cineg_settings(const char* who, char design, char smooth, double w1, int anchor,
                          double rv1, double rv2, const BSTATS* xv, const BSTATS* yv,
                          const CinegMethod& m, INALL* inall);

// The distributions the CINEG equipercentile methods work on: joint
// proportions of X and V in population 1 and of Y and V in population 2,
// X's percentile ranks and V's cumulative proportions in population 1, and
// Y's and V's cumulative proportions in population 2 (observed or fitted).
struct CinegDistributions {
    const Matrix<double>* bxv;
    const Matrix<double>* byv;
    const double* prd_x1;
    const double* crfd_v1;
    const double* crfd_y2;
    const double* crfd_v2;
};

// Frequency estimation, modified frequency estimation, their Braun-Holland
// lines and chained equipercentile equating as the method m selects, into
// its rows of r; then the moments of every column, weighted by the X
// frequencies xfd.
void cineg_equipercentile(const INALL* inall, const CinegMethod& m, const BSTATS* xv,
                          const BSTATS* yv, const CinegDistributions& d, const int* xfd,
                          RAWEQ_RESULTS* r);

}  // namespace scorelink::detail
