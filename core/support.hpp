// The foundations' internal API for the other rooms of the library: helpers
// that every subsystem shares but that are not part of the calling
// programs' API. Include it as "core/support.hpp"; it brings the readers'
// line splitter of core/line_fields.hpp with it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <new>
#include <stdexcept>
#include <type_traits>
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

// The end of every ending whose handler returned: exit with status. A
// library built with SCORELINK_ENDINGS_THROW defined (for a host that no
// library may end, such as the R package) throws the ending as EndingError
// instead, so that it holds no call that ends the program.
[[noreturn]] void end_program(EndingKind kind, int status, const char* message);

// A text formatted as by printf, of any length.
std::string format_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// fatal_exit with a printf-style message.
[[noreturn]] void fatal_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The same ending for a message that ends without a line end: it is
// written exactly as formatted, without the line end fatal_exit adds.
[[noreturn]] void fatal_unterminated(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// fatal_exit with a message the library states, kept exactly as it stands
// and ended by its line end, followed by one line formatted as by printf that
// says what went wrong where: the file and line, the argument and its value,
// or the function and the step it needs.
[[noreturn]] void fatal_detail(const char* stated, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// True when standard input is a terminal: only then does fatal_exit wait
// for a key.
bool stdin_is_terminal();

// A one-character code as it appears in messages: 'R' for a printable code,
// otherwise its character number ("character 0"), so that an unset code
// cannot cut a message short.
struct CodeText {
    char text[24];
    explicit CodeText(char code);
};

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
// Arguments and records that calls pass in
// ---------------------------------------------------------------------------

// Why the score scale (min, max, inc) cannot index arrays: an increment not
// above 0, a bound or increment that is not a finite number, min above max,
// or more locations than an int counts. Null when the scale is usable.
const char* scale_problem(double min, double max, double inc);

// The one check of a score scale where it enters the library (readers,
// conversions, wrappers): ends the program unless scale_problem finds
// nothing, naming who, what ("the scale of the row variable", ...), the
// three values and the reason.
void check_scale(const char* who, const char* what, double min, double max, double inc);

// Ends the program unless p is not null: "\n<who>: <name> is a null pointer".
void require_pointer(const char* who, const char* name, const void* p);

// Ends the program unless fp is an open file (not null).
void require_output(const char* who, const std::FILE* fp);

// Ends the program unless s (or b) holds a score distribution as the
// readers build it: a usable scale, its number of locations, arrays of that
// size and at least one person. name is the argument's name.
void require_ustats(const char* who, const char* name, const USTATS* s);
void require_bstats(const char* who, const char* name, const BSTATS* b);

// Ends the program unless the design and smoothing codes passed to wrapper
// who are its own (design, smooth): other codes would make the bootstrap
// resample something else than was equated.
void require_codes(const char* who, char design, char smooth, char want_design, char want_smooth);

// Ends the program unless code is one of the characters of codes, naming
// what ("method code") and the codes who takes.
void require_code(const char* who, const char* what, char code, const char* codes);

// ---------------------------------------------------------------------------
// Sizing record arrays
// ---------------------------------------------------------------------------

// No array of the library comes near this size; a request beyond it is a
// failed allocation, reported without asking the allocator.
constexpr std::size_t kMaxArrayBytes = std::size_t{1} << 40;

// The allocators' failure message for arrays of T.
template <class T>
constexpr const char* allocation_message()
{
    if constexpr (std::is_same_v<T, char>)
        return "allocation failure in cvector()";
    else if constexpr (std::is_same_v<T, int>)
        return "allocation failure in ivector()";
    else if constexpr (std::is_same_v<T, float>)
        return "allocation failure in vector()";
    else
        return "allocation failure in dvector()";
}

// Calls fill, which gives a vector n values of T, unless they would take
// more than kMaxArrayBytes; that request or a failed allocation ends the
// program through alloc_error as the index-range allocators do.
template <class T, class Fill>
void guarded_fill(std::size_t n, Fill&& fill)
{
    if (n > kMaxArrayBytes / sizeof(T)) alloc_error(allocation_message<T>());
    try {
        fill();
    } catch (const std::bad_alloc&) {
        alloc_error(allocation_message<T>());
    } catch (const std::length_error&) {
        alloc_error(allocation_message<T>());
    }
}

// v = n copies of value, ending the program as guarded_fill does.
template <class T>
void size_vector(std::vector<T>& v, std::size_t n, const T& value = T{})
{
    guarded_fill<T>(n, [&] { v.assign(n, value); });
}

// v = the n values from first on, with the same ending on failure.
template <class T>
void copy_vector(std::vector<T>& v, const T* first, std::size_t n)
{
    guarded_fill<T>(n, [&] { v.assign(first, first + n); });
}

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

// Lowest and highest score read, starting from the first one.
struct ScoreRange {
    double lo = 0.0, hi = 0.0;
    bool any = false;
    void add(double x)
    {
        if (!any || x < lo) lo = x;
        if (!any || x > hi) hi = x;
        any = true;
    }
};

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
// total and sets n; ends the program with the message mismatch (and a line
// naming both counts) when fd does not count total persons.
void complete_ustats(USTATS* s, long total, const char* mismatch);

// Sets up b for variable 1 (rows) v1 and variable 2 (columns) v2: file
// name, identifiers, scales, zeroed margins and zeroed bfd, dbfd and bp12.
void setup_bstats(BSTATS* b, const char* filename, const ScoreVariable& v1,
                  const ScoreVariable& v2);

// Completes b from fd1, fd2 and bfd of n persons whose scores' products sum
// to cross: both margins with divisor n (each must count n persons,
// otherwise the program ends with the message mismatch and a line naming
// both counts), n, cov12 (divisor n), corr12, bp12 = bfd/n and dbfd.
void complete_bstats(BSTATS* b, int n, double cross, const char* mismatch);

// The sum of score1 * score2 over the persons of the table counts (on b's
// two scales), row by row and each person in turn, as a walk over the persons
// adds them. When every product is a whole number and the sum cannot leave
// the range of exact whole numbers, count * product per cell gives the same
// sum exactly and is used instead.
double table_cross_products(const BSTATS* b, const Matrix<int>& counts);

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
// meant to be the ones of replication 1). The purpose is formatted as by
// printf, and only then: a replication that finds its arrays formats nothing.
bool size_at_replication(const char* who, const char* record, int rep, bool sized,
                         const char* purpose, ...) __attribute__((format(printf, 5, 6)));

// True when m has at least rows x cols elements.
template <class T>
bool holds(const Matrix<T>& m, int rows, int cols)
{
    return m.rows() >= rows && m.cols() >= cols;
}

// True when m has exactly rows x cols elements.
template <class T>
bool shaped(const Matrix<T>& m, int rows, int cols)
{
    return m.rows() == rows && m.cols() == cols;
}

// True when v holds exactly k values, k >= 1: the array of a record or fit
// of k score locations.
template <class T>
bool sized_for(const std::vector<T>& v, int k)
{
    return k > 0 && v.size() == static_cast<std::size_t>(k);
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
// about to equate. For rep 0 it only checks that inall is given; a negative
// rep ends the program.
void require_replication_settings(const char* who, int rep, const INALL* inall, int ncat_x);

// Ends the program when inall's settings were written by a wrapper of
// another family than family (settings written by hand pass).
void require_family(const char* who, const INALL* inall, EquatingFamily family);

// For the report of a wrapper: ends the program unless inall holds the
// settings of an equating written by that wrapper (wrapper, with its design
// and smoothing codes).
void require_report_settings(const char* who, const INALL* inall, char design, char smooth,
                             const char* wrapper,
                             EquatingFamily family = EquatingFamily::observed);

// Ends the program unless r holds the equated raw scores of the settings in
// inall exactly as their wrapper sized them: eraw [nmeth][ncat of X] and
// mts [nmeth][4]. Results of another method, design or scale are refused
// before anything is written.
void require_equated_scores(const char* who, const INALL* inall, const RAWEQ_RESULTS* r);

}  // namespace scorelink::detail
