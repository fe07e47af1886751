// Bootstrap standard errors of equated raw and scale scores.
#pragma once

#include <cstdio>
#include <vector>

#include "scorelink/core.hpp"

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
// single precision and lies in (0, 1).
float uniform_draw(int* seed);

// Sorts v[lo..hi] ascending.
void sort_draws(float* v, int lo, int hi);

// Nonparametric resamples: N persons drawn with replacement from s (or b).
// On rep 1 (or into an empty copy) the copy's settings and arrays are set up;
// later replications overwrite its arrays in place.
void Boot_USTATS(const USTATS* s, int* seed, int rep, USTATS* sb);
void Boot_BSTATS(const BSTATS* b, int* seed, int rep, BSTATS* bb);

void Print_BootRawSE(std::FILE* fp, const char* title, const INALL* inall,
                     const RAWEQ_RESULTS* r, const BOOT_RAW_SE* braw, int show_bias);
void Print_BootSSSE(std::FILE* fp, const char* title, const INALL* inall,
                    const SSEQ_RESULTS* s, const BOOT_SS_SE* bss, int show_bias);

}  // namespace scorelink
