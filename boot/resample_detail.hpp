// The bootstrap room's internal API: the resamples split into their steps,
// so that the driver can make every draw in the calling thread, in the fixed
// order of the generator, and complete the resampled records elsewhere.
// Boot_USTATS, Boot_BSTATS and the boot_*_fit functions are these steps in
// a row.
#pragma once

#include <vector>

#include "scorelink/boot.hpp"

namespace scorelink::detail {

// ---------------------------------------------------------------------------
// The cells that draws pick
// ---------------------------------------------------------------------------
// Nonparametric resamples draw persons by rank: a draw u picks rank r =
// integer part of n u + 1 (held in single precision) of n persons, and the
// rank picks the first cell c (a score category, or a cell of a bivariate
// table row by row) with r <= bound[c], where bound[c] is the running maximum
// of the cumulative frequencies up to c: the cell that a walk over the
// sorted draws gives it. Parametric resamples put a draw u in the first cell
// whose fitted cumulative proportion exceeds u. Either way a draw beyond
// every cell (k) picks nobody.
//
// The cell is a non-decreasing function of the generator's integer y behind
// u; a table of it by y (tabulate) finds a cell in a step or two instead of
// a search, with the same cells.
struct DrawCells {
    enum class Rule { rank, proportion };
    Rule rule = Rule::rank;
    const double* edge = nullptr;  // k bounds or cumulative proportions
    int k = 0;
    int n = 0;             // persons ranked (rank rule)
    bool ordered = false;  // every edge at most the next one (no value that is not a number)
    // The table, empty until tabulate: the cell of the lowest y of each block
    // of y values (y >> shift), and the lowest y above each cell (c < k).
    int shift = 0;
    std::vector<int> first;
    std::vector<int> lowest;

    // The cell of a draw u, by search.
    int cell(float u) const;
    // The cell of the draw whose integer is y (1 .. 2147483562): by the
    // table, or by search when there is none.
    int cell_of_y(int y) const;
};

// Cells of a record resampled by person: bound as from rank_bounds, n persons.
DrawCells rank_cells(const double* bound, int k, int n);

// Cells of a fit's cumulative proportions.
DrawCells fitted_cells(const BB_FIT* fit);
DrawCells fitted_cells(const ULL_FIT* fit);
DrawCells fitted_cells(const BLL_FIT* fit);

// Adds the table by y to cells whose edges are in order (others keep their
// search): built once for many resamples. The cells must stay where they are.
void tabulate(DrawCells& cells);

// The generator's next shuffle-table index, y / 67108862, for 1 <= y <=
// 2147483562 (the values y takes), without a division.
int shuffle_index(int y);

// ---------------------------------------------------------------------------
// Nonparametric resamples
// ---------------------------------------------------------------------------

// The bounds of s's categories, bound[0 .. s->ncat - 1].
void rank_bounds(const USTATS* s, double* bound);
// The bounds of b's cells, bound[i * b->ncat2 + j].
void rank_bounds(const BSTATS* b, double* bound);

// Sets up the copy by the replication rule, as Boot_USTATS and Boot_BSTATS do.
void size_resample(const USTATS* s, int rep, USTATS* sb);
void size_resample(const BSTATS* b, int rep, BSTATS* bb);

// s->n persons drawn into sb->fd (b->n into bb->bfd) by the rank cells of
// the record. Ends the program with the resample's error when not every
// person drawn finds a cell.
void draw_resample(const USTATS* s, const DrawCells& cells, int* seed, USTATS* sb);
void draw_resample(const BSTATS* b, const DrawCells& cells, int* seed, BSTATS* bb);

// Completes the copy from the frequencies drawn: occupied range, margins
// (and for b the cross-products of the scores of every person drawn),
// relative and cumulative frequencies, percentile ranks and moments.
void complete_resample(const USTATS* s, USTATS* sb);
void complete_resample(const BSTATS* b, BSTATS* bb);

// ---------------------------------------------------------------------------
// Parametric resamples
// ---------------------------------------------------------------------------

// Sets up the copy by the replication rule, as the boot_*_fit functions do.
void size_resample(const BB_FIT* fit, int rep, BB_FIT* fb);
void size_resample(const ULL_FIT* fit, int rep, ULL_FIT* fb);
void size_resample(const BLL_FIT* fit, int rep, BLL_FIT* fb);

// The fit's n persons drawn from the fit's cells, counted in the copy (for
// the univariate fits in prd, which complete_resample turns into ranks).
void draw_resample(const BB_FIT* fit, const DrawCells& cells, int* seed, BB_FIT* fb);
void draw_resample(const ULL_FIT* fit, const DrawCells& cells, int* seed, ULL_FIT* fb);
void draw_resample(const BLL_FIT* fit, const DrawCells& cells, int* seed, BLL_FIT* fb);

// Completes the copy from its counts of the fit's persons: cumulative
// proportions and percentile ranks (and for the bivariate fit its margins
// and proportions).
void complete_resample(const BB_FIT* fit, BB_FIT* fb);
void complete_resample(const ULL_FIT* fit, ULL_FIT* fb);
void complete_resample(const BLL_FIT* fit, BLL_FIT* fb);

}  // namespace scorelink::detail
