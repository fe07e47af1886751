// Statistics records built from frequencies or scores held in memory: the
// records the readers fill from files, for calling programs (and language
// bindings) whose data are already in arrays.
#include <climits>
#include <cmath>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

namespace {

// Ends the program unless min..max by inc is a finite rising scale; returns
// its number of locations.
int checked_scale(const char* who, const char* what, double min, double max, double inc)
{
    // Written as !(inc > 0.0) so that an increment which does not compare as positive is refused.
    // Equal bounds pass and give one location.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(inc) || !(inc > 0.0) ||
        max < min)
        detail::fatal_format("%s: the scale of %s (min %g, max %g, inc %g) is not a finite rising "
                             "scale with a positive increment",
                             who, what, min, max, inc);
    // A finite rising scale may still have more locations than an int counts.
    detail::check_scale(who, what, min, max, inc);
    // nscores takes max before min. A scale of 0 to 40 by 1 gives 41, the count that sizes the
    // record and that callers compare with their tables.
    return nscores(max, min, inc);
}

// Accepts 1 to INT_MAX persons. The upper limit lets callers pass the count on as an int.
void check_count(const char* who, const char* what, long n)
{
    if (n < 1) detail::fatal_format("%s: %s holds no persons", who, what);
    if (n > INT_MAX)
        detail::fatal_format("%s: %s holds %ld persons, more than %d", who, what, n, INT_MAX);
}

// Ends the program when score x of person `person` (from 1) lies outside
// [min, max] or is not a number.
void check_score(const char* who, const char* what, long person, double x, double min, double max)
{
    // The test asks for being inside, not outside: a NaN fails both comparisons and so reaches the
    // message.
    if (x >= min && x <= max) return;
    detail::fatal_format("%s: score %g of person %ld lies outside the scale %g..%g of %s", who, x,
                         person, min, max, what);
}

}  // namespace

// Every argument is checked before setup_ustats touches s, so refused input leaves the record as
// it was, also when an ending handler throws. After that the order is setup, frequencies, observed
// range, completion.
void FdGet_USTATS(const char* name, const int* fd, int nfd, double min, double max, double inc,
                  char varid, USTATS* s)
{
    const char* who = "FdGet_USTATS";
    detail::require_pointer(who, "fd", fd);
    detail::require_pointer(who, "s", s);
    const int ncat = checked_scale(who, "the frequencies", min, max, inc);
    // One frequency is wanted for each location, zeros included: 0 to 40 by 1 needs 41 values,
    // even if nobody scored 0.
    if (nfd != ncat)
        detail::fatal_format("%s: %d frequencies given for the %d scores %g..%g by %g", who, nfd,
                             ncat, min, max, inc);
    long total = 0;
    for (int i = 0; i < ncat; i++) {
        if (fd[i] < 0)
            detail::fatal_format("%s: the frequency of score %g is negative (%d)", who,
                                 index_score(i, min, inc), fd[i]);
        total += fd[i];
    }
    // Frequencies that are all 0 pass the loop but are refused here, as there would be no persons
    // to describe.
    check_count(who, "the frequency distribution", total);

    // Has to come before the copy below, which indexes s->fd up to ncat - 1.
    detail::setup_ustats(s, name, {varid, min, max, inc, ncat});
    for (int i = 0; i < ncat; i++) s->fd[i] = fd[i];
    // Without single scores, the observed minimum and maximum are taken from the frequencies and
    // the scale.
    detail::occupied_range(s->fd, min, inc, &s->data_min, &s->data_max);
    // Comes last, because the frequencies and the observed range must be in place; total is the
    // number of persons.
    detail::complete_ustats(s, total, "\nError somewhere in FdGet_USTATS()");
}

// Counts persons into score locations and then follows the same setup and completion as
// FdGet_USTATS.
void RawGet_USTATS(const char* name, const double* scores, int n, double min, double max,
                   double inc, char varid, USTATS* s)
{
    const char* who = "RawGet_USTATS";
    detail::require_pointer(who, "scores", scores);
    detail::require_pointer(who, "s", s);
    const int ncat = checked_scale(who, "the scores", min, max, inc);
    check_count(who, "the score array", n);
    // A separate pass over all scores before the record is set up: one bad score near the end then
    // leaves no half-filled record. Persons are numbered from 1 in the message, hence k + 1.
    for (int k = 0; k < n; k++) check_score(who, "the scores", k + 1, scores[k], min, max);

    detail::setup_ustats(s, name, {varid, min, max, inc, ncat});
    detail::ScoreRange range;
    for (int k = 0; k < n; k++) {
        const double x = scores[k];
        range.add(x);
        // The bounds were checked above, so the index falls on the scale. A score of 12 on 0 to 40
        // by 1 adds one to fd[12].
        s->fd[score_index(x, min, inc)]++;
    }
    // The range holds the scores as given, not the locations they were counted at.
    s->data_min = range.lo;
    s->data_max = range.hi;
    detail::complete_ustats(s, n, "\nError somewhere in RawGet_USTATS()");
}

// rows[k] and cols[k] are the two scores of person k, so both arrays need n values in the same
// order of persons.
void RawGet_BSTATS(const char* name, const double* rows, const double* cols, int n, double rmin,
                   double rmax, double rinc, double cmin, double cmax, double cinc, char rowid,
                   char colid, BSTATS* b)
{
    const char* who = "RawGet_BSTATS";
    detail::require_pointer(who, "rows", rows);
    detail::require_pointer(who, "cols", cols);
    detail::require_pointer(who, "b", b);
    const int ncat1 = checked_scale(who, "the row scores", rmin, rmax, rinc);
    const int ncat2 = checked_scale(who, "the column scores", cmin, cmax, cinc);
    check_count(who, "the score arrays", n);
    for (int k = 0; k < n; k++) {
        check_score(who, "the row scores", k + 1, rows[k], rmin, rmax);
        check_score(who, "the column scores", k + 1, cols[k], cmin, cmax);
    }

    detail::setup_bstats(b, name, {rowid, rmin, rmax, rinc, ncat1},
                         {colid, cmin, cmax, cinc, ncat2});
    detail::ScoreRange row_range, col_range;
    // Sum of the products of the paired scores, taken from the scores themselves and handed to
    // complete_bstats.
    double cross = 0.0;
    for (int k = 0; k < n; k++) {
        const double r = rows[k], c = cols[k];
        row_range.add(r);
        col_range.add(c);
        const int i = score_index(r, rmin, rinc);
        const int j = score_index(c, cmin, cinc);
        // Each person adds one to a row margin, a column margin and a cell, which keeps the
        // margins equal to the sums of bfd. Scores 20 and 5 on scales from 0 by 1 raise fd1[20],
        // fd2[5] and bfd[20][5], and add 100 to cross.
        b->fd1[i]++;
        b->fd2[j]++;
        b->bfd[i][j]++;
        cross += r * c;
    }
    b->data_min1 = row_range.lo;
    b->data_max1 = row_range.hi;
    b->data_min2 = col_range.lo;
    b->data_max2 = col_range.hi;
    detail::complete_bstats(b, n, cross, "\nError somewhere in RawGet_BSTATS()");
}

// bfd is one flat array stored row by row, with ncat2 values for each row score.
void FdGet_BSTATS(const char* name, const int* bfd, int nrows, int ncols, double rmin, double rmax,
                  double rinc, double cmin, double cmax, double cinc, char rowid, char colid,
                  BSTATS* b)
{
    const char* who = "FdGet_BSTATS";
    detail::require_pointer(who, "bfd", bfd);
    detail::require_pointer(who, "b", b);
    const int ncat1 = checked_scale(who, "the rows", rmin, rmax, rinc);
    const int ncat2 = checked_scale(who, "the columns", cmin, cmax, cinc);
    // The two sizes are compared separately, so a transposed table is refused unless both scales
    // have equally many scores.
    if (nrows != ncat1 || ncols != ncat2)
        detail::fatal_format("%s: a table of %d x %d frequencies given for the %d x %d scores "
                             "%g..%g by %g (rows) and %g..%g by %g (columns)",
                             who, nrows, ncols, ncat1, ncat2, rmin, rmax, rinc, cmin, cmax, cinc);
    long total = 0;
    for (int i = 0; i < ncat1; i++)
        for (int j = 0; j < ncat2; j++) {
            // With 13 columns, row 2 and column 3 lie at 2 * 13 + 3 = 29. The cast comes before
            // the product, so it is formed in long and not in int.
            const int f = bfd[static_cast<long>(i) * ncat2 + j];
            if (f < 0)
                detail::fatal_format("%s: the frequency of scores (%g, %g) is negative (%d)", who,
                                     index_score(i, rmin, rinc), index_score(j, cmin, cinc), f);
            total += f;
        }
    check_count(who, "the frequency table", total);

    detail::setup_bstats(b, name, {rowid, rmin, rmax, rinc, ncat1},
                         {colid, cmin, cmax, cinc, ncat2});
    // A second pass over the table, now that it has been accepted: the cells are copied, and the
    // margins are built as their row and column sums.
    for (int i = 0; i < ncat1; i++)
        for (int j = 0; j < ncat2; j++) {
            const int f = bfd[static_cast<long>(i) * ncat2 + j];
            b->bfd[i][j] = f;
            b->fd1[i] += f;
            b->fd2[j] += f;
        }
    detail::occupied_range(b->fd1, rmin, rinc, &b->data_min1, &b->data_max1);
    detail::occupied_range(b->fd2, cmin, cinc, &b->data_min2, &b->data_max2);
    // check_count has limited total to INT_MAX, so the cast keeps its value. The cross products
    // are computed from b->bfd, which must therefore be filled by now.
    detail::complete_bstats(b, static_cast<int>(total), detail::table_cross_products(b, b->bfd),
                            "\nError somewhere in FdGet_BSTATS()");
}

}  // namespace scorelink
