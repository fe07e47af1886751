// Equipercentile equating with presmoothed distributions: random groups
// with beta-binomial or univariate log-linear fits, single group and CINEG
// with bivariate log-linear fits.
#pragma once

#include <cstdio>

#include "scorelink/core.hpp"
#include "scorelink/smooth/betabin.hpp"
#include "scorelink/smooth/loglinear.hpp"

namespace scorelink {

// Random groups: X's fitted percentile ranks through Y's fitted cumulative
// proportions. rep 0 writes the settings (x, y and the fits are remembered
// for the bootstrap); rep 0 and 1 size the results; later replications
// overwrite them. The moments of the equated scores are weighted by the
// observed frequencies of X. Returns the total those frequencies count.
// Every wrapper here takes its own design code ('R', 'S' or 'C'), its own
// smoothing code ('B' or 'L') and method 'E' (the CINEG one its codes below);
// fits never made, or made of other data or with another anchor, end the
// program.
int Wrapper_RGBetaBin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const BB_FIT* bbx, const BB_FIT* bby, int rep, INALL* inall,
                      RAWEQ_RESULTS* r);
int Wrapper_RGLogLin(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                     const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                     RAWEQ_RESULTS* r);

// Single group: bllxy is the fit of (X, Y) with an external anchor.
int Wrapper_SGLogLin(char design, char method, char smooth, const BSTATS* xy,
                     const BLL_FIT* bllxy, int rep, INALL* inall, RAWEQ_RESULTS* r);

// CINEG: frequency estimation, modified frequency estimation, their
// Braun-Holland lines and chained equipercentile equating on the fitted
// distributions of (X, V) in population 1 and (Y, V) in population 2.
// method: 'C' ChainedE; 'E' FE, BH-FE; 'F' MFE, BH-MFE; 'G' FE, BH-FE, MFE,
// BH-MFE; 'H' FE, BH-FE, ChainedE; 'A' all five. w1 outside [0, 1] weights
// the populations by their numbers of persons.
void Wrapper_CGLogLin(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r);

void Print_RGBetaBin(std::FILE* fp, const char* title, const INALL* inall,
                     const RAWEQ_RESULTS* r);
void Print_RGLogLin(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r);
void Print_SGLogLin(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r);
void Print_CGLogLin(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r);

}  // namespace scorelink
