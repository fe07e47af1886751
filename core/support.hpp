// The foundations' internal API for the other rooms of the library: helpers
// that every subsystem shares but that are not part of the calling
// programs' API. Include it as "core/support.hpp"; it brings the readers'
// line splitter of core/line_fields.hpp with it.
#pragma once

#include <cstdio>
#include <vector>

#include "core/line_fields.hpp"
#include "scorelink/core.hpp"

namespace scorelink::detail {

// ---------------------------------------------------------------------------
// Endings and report helpers
// ---------------------------------------------------------------------------

// Hands an ending of the given kind, status and message to the installed
// ending handler, if there is one; returns when there is none or when the
// handler returns. Every ending calls it before writing anything.
void offer_ending(EndingKind kind, int status, const char* message);

// fatal_exit with a printf-style message.
[[noreturn]] void fatal_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The same ending for a message that ends without a line end: it is
// written exactly as formatted, without the line end fatal_exit adds.
[[noreturn]] void fatal_unterminated(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes count copies of c (a rule of dashes or asterisks, blanks for indentation).
void print_chars(std::FILE* fp, char c, int count);

// The opening of every report: "\n\n%s\n\n" with the caller's title.
void print_title(std::FILE* fp, const char* title);

// The line that marks the report of a bootstrap replication:
// "Bootstrap relication %d\n\n" when bootrep > 0, nothing otherwise.
void print_replication(std::FILE* fp, int bootrep);

// print_title, then print_replication: the opening of an equating report.
void print_title_and_replication(std::FILE* fp, const char* title, int bootrep);

// ---------------------------------------------------------------------------
// Frequency records
// ---------------------------------------------------------------------------

// Sizes the arrays of one frequency margin to ncat locations.
void size_margin(int ncat, std::vector<int>& fd, std::vector<double>& dfd, std::vector<int>& cumfd,
                 std::vector<double>& rfd, std::vector<double>& crfd, std::vector<double>& prd);

// Completes a frequency margin from fd and the divisor total: cumulative
// frequencies, relative and cumulative relative frequencies, percentile ranks,
// frequencies as doubles and moments. Returns the total freq_moments counted.
int complete_margin(double min, double max, double inc, const std::vector<int>& fd, double total,
                    std::vector<double>& dfd, std::vector<int>& cumfd, std::vector<double>& rfd,
                    std::vector<double>& crfd, std::vector<double>& prd, double* mts);

// The scores of the lowest and highest locations with a non-zero frequency;
// 10000 and -10000 when every frequency is 0.
void occupied_range(const std::vector<int>& fd, double min, double inc, double* lo, double* hi);

// One variable of a statistics record: identifier, score scale and number
// of locations.
struct ScoreVariable {
    char id;
    double min, max, inc;
    int ncat;
};

// Sets up s for the variable v read from filename: its identifier, scale
// and zeroed arrays. n, data_min and data_max are the caller's.
void setup_ustats(USTATS* s, const char* filename, const ScoreVariable& v);

// Completes s from its frequencies fd as complete_margin does with divisor
// total and sets n; ends the program with the message mismatch when fd does
// not count total persons.
void complete_ustats(USTATS* s, long total, const char* mismatch);

// Sets up b for variable 1 (rows) v1 and variable 2 (columns) v2: file
// name, identifiers, scales, zeroed margins and zeroed bfd, dbfd and bp12.
void setup_bstats(BSTATS* b, const char* filename, const ScoreVariable& v1,
                  const ScoreVariable& v2);

// Completes b from fd1, fd2 and bfd of n persons whose scores' products sum
// to cross: both margins with divisor n (each must count n persons,
// otherwise the program ends with the message mismatch), n, cov12 (divisor
// n), corr12, bp12 = bfd/n and dbfd.
void complete_bstats(BSTATS* b, int n, double cross, const char* mismatch);

// ---------------------------------------------------------------------------
// Frequencies to percentile ranks
// ---------------------------------------------------------------------------

// prd[i] = pr_of_score(min, max, inc, crfd, index_score(i, min, inc)) for
// the locations i < ncat of the scale, the same values bit for bit, in one
// pass over the locations (linear in ncat): the one place where percentile
// ranks are computed location by location. A fitted or resampled distribution
// indexed by location passes the location scale (0, ncat - 1, 1).
void percentile_ranks(double min, double max, double inc, int ncat, const double* crfd,
                      double* prd);

// The cumulative relative frequencies crfd of rfd (cumulate_rfd) and their
// percentile ranks prd (percentile_ranks).
void relative_to_ranks(double min, double max, double inc, int ncat, const double* rfd,
                       double* crfd, double* prd);

// The relative frequencies rfd[i] = f[i]/total (i < ncat), then
// relative_to_ranks: frequencies -> relative -> cumulative -> percentile ranks.
void frequencies_to_ranks(double min, double max, double inc, int ncat, const int* f, double total,
                          double* rfd, double* crfd, double* prd);
void frequencies_to_ranks(double min, double max, double inc, int ncat, const double* f,
                          double total, double* rfd, double* crfd, double* prd);

// ---------------------------------------------------------------------------
// The replication rule
// ---------------------------------------------------------------------------
// An equating wrapper called with rep 0 equates the actual data: it writes
// the settings of the INALL and sizes its results. With rep 1, the
// bootstrap's first replication, it leaves the settings alone and sizes the
// bootstrap's own results record; with rep 2 and later it overwrites the
// arrays sized then, in place. Resampled copies of records follow the same
// rule from rep 1 on.

// True on rep 0 and 1, when the caller (re)sizes the arrays of a record. On
// later replications sized tells whether the record holds the arrays that
// this call needs, sized by an earlier one; when it does not, the program
// ends with "\n<who>: the <record> of replication <rep> was not sized for
// <purpose> by a call with rep 0 or 1" (no silent resizing: the arrays are
// meant to be the ones of replication 1).
bool size_at_replication(const char* who, const char* record, const char* purpose, int rep,
                         bool sized);

// True when m has at least rows x cols elements.
template <class T>
bool holds(const Matrix<T>& m, int rows, int cols)
{
    return m.rows() >= rows && m.cols() >= cols;
}

// The results of an equating of nmeth methods by the replication rule:
// eraw [nmeth][ncat_x] and mts [nmeth][4] and, when ncat_y > 0, the
// synthetic densities fxs [2][ncat_x] and gys [2][ncat_y]; zeros when sized.
void size_equating_results(const char* who, char method, int rep, int nmeth, int ncat_x, int ncat_y,
                           RAWEQ_RESULTS* r);

// Ends the program unless inall holds the settings of an equating, as its
// wrapper's call with rep 0 writes them: at least one method with its
// labels, X's score scale and, when with_xfd, X's frequencies.
void require_equating_settings(const char* who, const INALL* inall, bool with_xfd);

// For an equating wrapper called with rep != 0, which reads the settings of
// its call with rep 0: ends the program unless inall holds them (with X's
// frequencies) and their X scale has the ncat_x locations the wrapper is
// about to equate. Does nothing for rep 0.
void require_replication_settings(const char* who, int rep, const INALL* inall, int ncat_x);

}  // namespace scorelink::detail
