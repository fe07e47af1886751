// Foundations: storage, score scale, shared records, frequency utilities,
// program endings, index-range allocators, score-file readers and the
// descriptive reports.
#pragma once

#include <cstddef>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace scorelink {

// ---------------------------------------------------------------------------
// Program endings
// ---------------------------------------------------------------------------

// Writes the message and a line end to standard output, then
// "\n\nType return to exit\n", waits for one character on standard input when
// it is a terminal (never on a pipe or a file, so that batch jobs end) and
// ends the program with status 1.
[[noreturn]] void fatal_exit(const char* message);

// fatal_exit with a message formatted as by printf (at most 1023 characters).
[[noreturn]] void fatal_exitf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Allocation failure: three lines on standard error, exit status 1, no wait.
[[noreturn]] void alloc_error(const char* message);

// The kinds of ending: fatal_exit, alloc_error, the numerical toolkit's
// mv_error and the cubic-spline numerics' exit.
enum class EndingKind { fatal, allocation, numeric, spline };

// What an ending is about to do: its kind, the exit status it would end the
// program with and its message (the text between the fixed lines it writes;
// valid during the handler's call only).
struct Ending {
    EndingKind kind;
    int status;
    const char* message;
};

// An ending handler is called by every ending before it writes anything. A
// handler that throws takes the ending over: nothing is written and the
// program goes on where the exception is caught (the library's records own
// their storage, so unwinding releases it). A handler that returns lets the
// ending go on as usual.
using EndingHandler = void (*)(const Ending&);

// Installs h for every thread (null restores the usual endings) and returns
// the handler it replaces.
EndingHandler set_ending_handler(EndingHandler h);

// The exception thrown by throw_ending: what() is the ending's message.
class EndingError : public std::runtime_error {
public:
    EndingError(EndingKind kind, int status, const char* message)
        : std::runtime_error(message), kind_(kind), status_(status) {}
    EndingKind kind() const { return kind_; }
    int status() const { return status_; }

private:
    EndingKind kind_;
    int status_;
};

// A ready-made handler for calling programs that must not end (language
// bindings, fuzzing): throws EndingError.
[[noreturn]] void throw_ending(const Ending& e);

// ---------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------

// Dense matrix with contiguous rows; m[i][j] addresses row i, column j and
// m[i] is a pointer to row i, so a row can be passed where a vector is wanted.
template <class T>
class Matrix {
public:
    Matrix() = default;
    Matrix(int rows, int cols, const T& value = T{}) { assign(rows, cols, value); }

    // Resizes to rows x cols and sets every element to value. A block that
    // cannot be had (or that no score table comes near: beyond 2^40 bytes)
    // ends the program through alloc_error.
    void assign(int rows, int cols, const T& value = T{})
    {
        if (rows < 0) rows = 0;
        if (cols < 0) cols = 0;
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        if (count > (std::size_t{1} << 40) / sizeof(T))
            alloc_error("allocation failure 2 in matrix()");
        try {
            data_.assign(count, value);
        } catch (const std::bad_alloc&) {
            alloc_error("allocation failure 2 in matrix()");
        } catch (const std::length_error&) {
            alloc_error("allocation failure 2 in matrix()");
        }
        rows_ = rows;
        cols_ = cols;
    }
    void fill(const T& value) { data_.assign(data_.size(), value); }

    T* operator[](int i) { return data_.data() + static_cast<std::size_t>(i) * cols_; }
    const T* operator[](int i) const { return data_.data() + static_cast<std::size_t>(i) * cols_; }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool empty() const { return data_.empty(); }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }

private:
    std::vector<T> data_;
    int rows_ = 0;
    int cols_ = 0;
};

// ---------------------------------------------------------------------------
// Records shared by the readers, wrappers, conversions and reports
// ---------------------------------------------------------------------------

// The family of wrappers that wrote the settings of an INALL (on its call
// with rep 0): observed-score and presmoothed equipercentile equating
// (the equatings the bootstrap replicates), kernel, continuized log-linear,
// cubic-spline postsmoothing or IRT equating. none: written by hand.
enum class EquatingFamily { none, observed, kernel, continuized, postsmoothing, irt };

// The family's name in messages ("kernel equating", ...).
const char* equating_family_name(EquatingFamily f);

struct BB_FIT;
struct ULL_FIT;
struct BLL_FIT;
struct CUBSPL_FIT;
struct IRT_SETUP;

// Statistics and frequency distribution of one variable.
struct USTATS {
    std::string filename;        // source file; "NONE" for bootstrap copies
    char varid = 0;              // variable identifier
    int n = 0;                   // number of persons
    double data_min = 0.0;       // lowest score in the data
    double data_max = 0.0;       // highest score in the data
    double min = 0.0;            // score scale of fd
    double max = 0.0;
    double inc = 0.0;
    int ncat = 0;                // nscores(max, min, inc)
    std::vector<int> fd;         // frequencies
    std::vector<double> dfd;     // frequencies as doubles
    std::vector<int> cumfd;      // cumulative frequencies
    std::vector<double> rfd;     // relative frequencies
    std::vector<double> crfd;    // cumulative relative frequencies
    std::vector<double> prd;     // percentile ranks
    double mts[4] = {0, 0, 0, 0};  // mean, sd, skewness, kurtosis
};

// Two variables of the same persons; variable 1 indexes rows, variable 2 columns.
struct BSTATS {
    std::string filename;
    int n = 0;

    char varid1 = 0;
    double data_min1 = 0.0, data_max1 = 0.0;
    double min1 = 0.0, max1 = 0.0, inc1 = 0.0;
    int ncat1 = 0;
    std::vector<int> fd1;
    std::vector<double> dfd1;
    std::vector<int> cumfd1;
    std::vector<double> rfd1, crfd1, prd1;
    double mts1[4] = {0, 0, 0, 0};

    char varid2 = 0;
    double data_min2 = 0.0, data_max2 = 0.0;
    double min2 = 0.0, max2 = 0.0, inc2 = 0.0;
    int ncat2 = 0;
    std::vector<int> fd2;
    std::vector<double> dfd2;
    std::vector<int> cumfd2;
    std::vector<double> rfd2, crfd2, prd2;
    double mts2[4] = {0, 0, 0, 0};

    Matrix<int> bfd;             // bivariate frequencies [ncat1][ncat2]
    Matrix<double> dbfd;         // bfd as doubles
    double cov12 = 0.0;          // covariance (divisor n)
    double corr12 = 0.0;         // correlation
    Matrix<double> bp12;         // bivariate proportions
};

// All inputs and settings of one equating run. Pointers are non-owning: the
// caller keeps the pointees alive for as long as the record is used.
struct INALL {
    std::string xfile, yfile, xyfile;
    const USTATS* x = nullptr;
    const USTATS* y = nullptr;
    const BSTATS* xv = nullptr;
    const BSTATS* yv = nullptr;
    const BSTATS* xy = nullptr;
    char design = 0;
    char method = 0;
    char smooth = 0;
    double w1 = 0.0;
    int anchor = 0;
    double rv1 = 0.0, rv2 = 0.0;
    int nmeth = 0;
    Matrix<char> names;          // one 12-character row per method label
    double min = 0.0, max = 0.0, inc = 0.0;  // scale of X
    const int* xfd = nullptr;    // frequencies of X weighting moments; may be null
    int n = 0;
    double minp = 0.0, maxp = 0.0, incp = 0.0;
    std::string yct_file;
    Matrix<double> yct;          // [2][ncat_p + 2] conversion table
    int ss_digit = 0, ss_low = 0, ss_high = 0;
    int nboot = 0;
    int bootrep = 0;
    const BB_FIT* bbx = nullptr;
    const BB_FIT* bby = nullptr;
    const ULL_FIT* ullx = nullptr;
    const ULL_FIT* ully = nullptr;
    const BLL_FIT* bllxv = nullptr;
    const BLL_FIT* bllyv = nullptr;
    const BLL_FIT* bllxy = nullptr;
    const CUBSPL_FIT* cubspl = nullptr;
    const IRT_SETUP* irt_setup = nullptr;
    // Which family of wrappers wrote the settings: the bootstrap replicates
    // observed-score and presmoothed equatings only, and each report reads
    // the settings of its own family.
    EquatingFamily family = EquatingFamily::none;
};

// The replication rule of every equating wrapper: rep 0 equates the actual
// data, writes the settings of the INALL and sizes the results; rep 1 (the
// bootstrap's first replication) leaves the settings alone and sizes the
// bootstrap's own results record; rep 2 and later overwrite the arrays sized
// then, in place. A call with rep != 0 on an INALL that no call with rep 0
// filled, or with rep >= 2 on results that no call with rep 0 or 1 sized,
// ends the program with a message.

// Equated raw scores of one run.
struct RAWEQ_RESULTS {
    double msx[4] = {0, 0, 0, 0}, msy[4] = {0, 0, 0, 0};
    double ssx[4] = {0, 0, 0, 0}, ssy[4] = {0, 0, 0, 0};
    double gamma1[4] = {0, 0, 0, 0}, gamma2[4] = {0, 0, 0, 0};
    double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    Matrix<double> eraw;         // [nmeth][ncat of X]
    Matrix<double> mts;          // [nmeth][4]
    Matrix<double> fxs;          // [2][ncat of X]
    Matrix<double> gys;          // [2][ncat of Y]
};

// Equated scale scores of one run.
struct SSEQ_RESULTS {
    Matrix<double> essu, essr;   // [nmeth][ncat of X]
    Matrix<double> umts, rmts;   // [nmeth][4]
};

// ---------------------------------------------------------------------------
// Score scale
// ---------------------------------------------------------------------------

// Truncated (x - min)/inc + 0.5: the nearest location, ties going up.
int score_index(double x, double min, double inc);
double index_score(int i, double min, double inc);
// Number of locations; the highest score comes first.
int nscores(double max, double min, double inc);

// ---------------------------------------------------------------------------
// Frequency utilities
// ---------------------------------------------------------------------------

int cumulate_rfd(double min, double max, double inc, const double* rfd, double* crfd);
double pr_of_score(double min, double max, double inc, const double* crfd, double x);
// scores may be null: then score i is index_score(i, min, inc).
int freq_moments(double min, double max, double inc, const double* scores, const int* fd,
                 double* mts);
void relfreq_moments(double min, double max, double inc, const double* scores,
                     const double* rf, double* mts);

// ---------------------------------------------------------------------------
// Index-range allocators for calling programs. Each returns an array
// addressable over the inclusive bounds given; the release takes the array
// and the same bounds. Matrices have contiguous elements, row after row.
// ---------------------------------------------------------------------------

char* cvector(long nl, long nh);
float* vector(long nl, long nh);
int* ivector(long nl, long nh);
double* dvector(long nl, long nh);
float** matrix(long nrl, long nrh, long ncl, long nch);
double** double_matrix(long nrl, long nrh, long ncl, long nch);
int** int_matrix(long nrl, long nrh, long ncl, long nch);
char** char_matrix(long nrl, long nrh, long ncl, long nch);

void drop_cvector(char* v, long nl, long nh);
void drop_vector(float* v, long nl, long nh);
void drop_ivector(int* v, long nl, long nh);
void drop_dvector(double* v, long nl, long nh);
void drop_matrix(float** m, long nrl, long nrh, long ncl, long nch);
void drop_double_matrix(double** m, long nrl, long nrh, long ncl, long nch);
void drop_int_matrix(int** m, long nrl, long nrh, long ncl, long nch);
// Method labels made by char_matrix are never released by the library; a
// calling program that builds many may release its own.
void drop_char_matrix(char** m, long nrl, long nrh, long ncl, long nch);

// ---------------------------------------------------------------------------
// Score data input
// ---------------------------------------------------------------------------

struct FIXED_FIELD {
    int is_real = 0;     // 0 integer field, otherwise real
    int first_col = 0;   // first character position, from 1
    int last_col = 0;    // last character position
};

void ReadRawGet_USTATS(const char* fname, int scorecol, double min, double max, double inc,
                       char varid, USTATS* s);
void ReadFdGet_USTATS(const char* fname, int scorecol, int freqcol, double min, double max,
                      double inc, char varid, USTATS* s);
void ReadRawGet_BSTATS(const char* fname, int rowcol, int colcol, double rmin, double rmax,
                       double rinc, double cmin, double cmax, double cinc, char rowid,
                       char colid, BSTATS* b);
// The same records from data in memory. name stands where the readers put
// the file name (the reports show it). The scale must be finite and rising
// (inc > 0, max >= min); the data must count at least one person, and at
// most INT_MAX. Scores go to their nearest location as in the readers;
// anything else ends the program with a message naming the function.
// fd[0..nfd-1]: the frequencies of the scores min, min + inc, ..., max
// (nfd = nscores(max, min, inc)), none negative.
void FdGet_USTATS(const char* name, const int* fd, int nfd, double min, double max, double inc,
                  char varid, USTATS* s);
// scores[0..n-1]: one score per person, each within [min, max].
void RawGet_USTATS(const char* name, const double* scores, int n, double min, double max,
                   double inc, char varid, USTATS* s);
// rows[k] and cols[k]: the two scores of person k (variable 1 and 2).
void RawGet_BSTATS(const char* name, const double* rows, const double* cols, int n, double rmin,
                   double rmax, double rinc, double cmin, double cmax, double cinc, char rowid,
                   char colid, BSTATS* b);
// bfd[i * ncols + j]: the persons with row score i and column score j, a
// table of nrows x ncols frequencies on the two scales, none negative.
void FdGet_BSTATS(const char* name, const int* bfd, int nrows, int ncols, double rmin, double rmax,
                  double rinc, double cmin, double cmax, double cinc, char rowid, char colid,
                  BSTATS* b);

void convert_fixed_columns(const char* infile, int nfields, const FIXED_FIELD* fields,
                           const char* outfile);
int scan_column_range(const char* fname, int col, double* out_min, double* out_max);
int scan_column_moments(const char* fname, int col, double* mts, double* out_min,
                        double* out_max);
// Reads up to and including the next line feed or carriage return, or to the
// end of the file.
void skip_rest_of_line(std::FILE* file);

// ---------------------------------------------------------------------------
// Descriptive reports and print helpers
// ---------------------------------------------------------------------------

void Print_UnivStats(std::FILE* fp, const char* title, const USTATS* s);
void Print_BivStats(std::FILE* fp, const char* title, const BSTATS* b, int show_tables);
void print_vector_list(std::FILE* fp, const char* title, const double* v, int n,
                       const char* head1, const char* head2);
void print_matrix_list(std::FILE* fp, const char* title, const Matrix<double>& m, int nrows,
                       int ncols, const char* head1, const char* head2);
void print_matrix_list(std::FILE* fp, const char* title, const double* const* m, int nrows,
                       int ncols, const char* head1, const char* head2);
void append_file_to_report(const char* fname, std::FILE* fp);
void show_matrix(const Matrix<double>& m, int nrows, int ncols, int first);
void show_matrix(const double* const* m, int nrows, int ncols, int first);
void show_vector(const double* v, int n, int first);

}  // namespace scorelink

#include "scorelink/core/reliability.hpp"
