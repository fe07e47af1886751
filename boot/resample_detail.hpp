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
// Nonparametric resamples: persons drawn by rank
// ---------------------------------------------------------------------------
// A drawn rank r picks the person of the first cell c (a score category, or
// a cell of a bivariate table row by row) with r <= bound[c], where bound[c]
// is the running maximum of the cumulative frequencies up to c: the cell
// that a walk over the sorted draws gives it. A rank above every bound picks
// nobody.

// The bounds of s's categories, bound[0 .. s->ncat - 1].
void rank_bounds(const USTATS* s, double* bound);
// The bounds of b's cells, bound[i * b->ncat2 + j].
void rank_bounds(const BSTATS* b, double* bound);

// Sets up the copy by the replication rule, as Boot_USTATS and Boot_BSTATS do.
void size_resample(const USTATS* s, int rep, USTATS* sb);
void size_resample(const BSTATS* b, int rep, BSTATS* bb);

// s->n persons drawn into sb->fd (b->n into bb->bfd), bound from
// rank_bounds. Ends the program with the resample's error when not every
// person drawn finds a cell.
void draw_resample(const USTATS* s, const double* bound, int* seed, USTATS* sb);
void draw_resample(const BSTATS* b, const double* bound, int* seed, BSTATS* bb);

// Completes the copy from the frequencies drawn: occupied range, margins
// (and for b the cross-products of the scores of every person drawn),
// relative and cumulative frequencies, percentile ranks and moments.
void complete_resample(const USTATS* s, USTATS* sb);
void complete_resample(const BSTATS* b, BSTATS* bb);

// ---------------------------------------------------------------------------
// Parametric resamples: persons drawn from fitted cumulative proportions
// ---------------------------------------------------------------------------

// Fitted cumulative proportions cum[0 .. k - 1] that persons are drawn from
// (the first cell whose proportion exceeds a draw); ordered tells whether
// every proportion is at most the next one, which allows a faster search
// with the same result.
struct FittedCells {
    const double* cum = nullptr;
    int k = 0;
    bool ordered = false;
};
FittedCells fitted_cells(const BB_FIT* fit);
FittedCells fitted_cells(const ULL_FIT* fit);
FittedCells fitted_cells(const BLL_FIT* fit);

// Sets up the copy by the replication rule, as the boot_*_fit functions do.
void size_resample(const BB_FIT* fit, int rep, BB_FIT* fb);
void size_resample(const ULL_FIT* fit, int rep, ULL_FIT* fb);
void size_resample(const BLL_FIT* fit, int rep, BLL_FIT* fb);

// The fit's n persons drawn from cells, counted in the copy (for the
// univariate fits in prd, which complete_resample turns into ranks).
void draw_resample(const BB_FIT* fit, const FittedCells& cells, int* seed, BB_FIT* fb);
void draw_resample(const ULL_FIT* fit, const FittedCells& cells, int* seed, ULL_FIT* fb);
void draw_resample(const BLL_FIT* fit, const FittedCells& cells, int* seed, BLL_FIT* fb);

// Completes the copy from its counts of the fit's persons: cumulative
// proportions and percentile ranks (and for the bivariate fit its margins
// and proportions).
void complete_resample(const BB_FIT* fit, BB_FIT* fb);
void complete_resample(const ULL_FIT* fit, ULL_FIT* fb);
void complete_resample(const BLL_FIT* fit, BLL_FIT* fb);

}  // namespace scorelink::detail
