// Bootstrap standard errors of equated raw and scale scores.
#pragma once

#include <cstdio>
#include <vector>

#include "scorelink/core.hpp"
#include "scorelink/smooth.hpp"

namespace scorelink {

// Raw-score results: running sums during the replications, then means,
// standard errors and the average standard error of each method.
struct BOOT_RAW_SE {
    Matrix<double> mean;          // [nmeth][ncat]
    Matrix<double> bse;           // [nmeth][ncat]
    std::vector<double> ave_bse;  // [nmeth]
};

// Scale-score results, unrounded (u) and rounded (r).
struct BOOT_SS_SE {
    Matrix<double> meanu, bseu;
    std::vector<double> ave_bseu;
    Matrix<double> meanr, bser;
    std::vector<double> ave_bser;
};

// L'Ecuyer's combined generator with a Bays-Durham shuffle. A negative seed
// starts a new sequence; the seed changes with every draw. The result is
// single precision and lies in (0, 1). The state beyond the seed (shuffle
// table, second generator) belongs to the calling thread: each thread has
// its own sequence.
float uniform_draw(int* seed);

// Sorts v[lo..hi] ascending.
void sort_draws(float* v, int lo, int hi);

// Nonparametric resamples: N persons drawn with replacement from s (or b).
// On rep 1 (and rep 0) the copy's settings and arrays are set up; later
// replications overwrite those arrays in place, so a copy not set up for
// this record by an earlier replication ends the program.
void Boot_USTATS(const USTATS* s, int* seed, int rep, USTATS* sb);
void Boot_BSTATS(const BSTATS* b, int* seed, int rep, BSTATS* bb);

// Parametric resamples: fit->n persons drawn from the fitted distribution,
// each placed in the first category (cell, row by row) whose fitted
// cumulative proportion exceeds its uniform draw. The copy receives the
// resampled cumulative proportions and percentile ranks (and, for the
// bivariate fit, the resampled table with its margins and proportions).
// Copies follow the rule of the nonparametric resamples.
void boot_bb_fit(const BB_FIT* fit, int* seed, int rep, BB_FIT* fb);
void boot_ull_fit(const ULL_FIT* fit, int* seed, int rep, ULL_FIT* fb);
void boot_bll_fit(const BLL_FIT* fit, int* seed, int rep, BLL_FIT* fb);

// Runs nboot replications (at least 2) of the equating described by inall
// (filled by an equating wrapper on the actual data, and by Wrapper_ESS when
// bss is given; settings never filled end the program) and leaves the means,
// standard errors and average standard errors in braw and, when bss is not
// null, those of the unrounded and rounded scale scores.
void Wrapper_BootLoop(INALL* inall, int nboot, int* seed, BOOT_RAW_SE* braw, BOOT_SS_SE* bss);

// Wrapper_BootLoop with the equatings of the replications on nthreads
// (>= 1) threads of their own: the results and the seed left are those of
// Wrapper_BootLoop, bit for bit, whatever the number of threads. The calling
// thread makes every draw, in the same order, and adds the replications'
// results in replication order; at most 16 * nthreads replications are in
// flight. The generator's state is the calling thread's.
void Wrapper_BootLoopThreads(INALL* inall, int nboot, int* seed, BOOT_RAW_SE* braw,
                             BOOT_SS_SE* bss, int nthreads);

void Print_BootRawSE(std::FILE* fp, const char* title, const INALL* inall,
                     const RAWEQ_RESULTS* r, const BOOT_RAW_SE* braw, int show_bias);
void Print_BootSSSE(std::FILE* fp, const char* title, const INALL* inall,
                    const SSEQ_RESULTS* s, const BOOT_SS_SE* bss, int show_bias);

}  // namespace scorelink
