// IRT true-score and observed-score equating: the fitted-distribution and
// result records, the test characteristic curve and its root-finder
// callback, the summed-score recursion, the equating wrapper with its
// report, and the moments of scale scores under the fitted distributions.
//
// Both forms' item parameters (and, for observed-score equating, both
// groups' ability distributions) must already be on one scale, for example
// the ".ST" files of Wrapper_IrtLink. Arrays of raw scores are 0-based;
// item and ability arrays are 1-based as in the rest of the IRT room.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scorelink/core.hpp"
#include "scorelink/irt.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The raw scores of one form and their distributions fitted by the IRT model
// (NewForm for X, OldForm for Y).
struct IRT_FITDIST {
    int nRaws = 0;                     // number of raw scores
    std::vector<double> raw;           // raw[i] = min + i
    std::vector<double> fd_new_group;  // relative frequencies in the new group ("grp 1")
    std::vector<double> fd_old_group;  // in the old group ("grp 2")
    std::vector<double> fd_synthetic;  // in the synthetic group ("grp s")
    double mts[3][4] = {};             // moments under group 1, group 2, synthetic
};

// The results of one IRT equating run, by raw score of the new form.
struct IRT_EQRESULT {
    int nRaws = 0;              // number of raw scores of the new form
    double low_new = 0.0;       // lowest expected score of the new form
    double low_old = 0.0;       // lowest expected score of the old form
    std::vector<double> theta;  // ability of each true-score equivalent; -99 linear, 99 highest
    std::vector<double> tse;    // true-score equivalents
    std::vector<double> ose;    // observed-score equivalents
    double mts_tse[4] = {};     // moments of tse under the new group's fitted distribution
    double mts_ose[4] = {};     // moments of ose under the same distribution
};

// Inputs and results of one IRT equating call (INALL::irt_setup points to
// it). The items read by the wrapper are owned here; the other records are
// the caller's.
struct IRT_SETUP {
    char method = 0;           // 'T', 'O' or 'A'
    const int* xfd = nullptr;  // the caller's frequency distribution of X, or null
    std::string ItemNewFile, ItemOldFile;
    std::string DistNewFile, DistOldFile;      // methods 'O' and 'A' only
    std::vector<IRT_ITEM> NewItems, OldItems;  // [1..n]; ItemInfoFree releases them
    IRT_FORMS* StInfo = nullptr;
    IRT_FITDIST* NewForm = nullptr;
    IRT_FITDIST* OldForm = nullptr;
    IRT_EQRESULT* result = nullptr;
};

// ---------------------------------------------------------------------------
// Raw-score scales and storage
// ---------------------------------------------------------------------------

// The raw-score scale of the form named by which ("old", or anything else
// for the new form) from its items: min = the sum of the lowest scoring
// values rounded to the nearest whole number (halves away from zero), max =
// the sum of the highest (not rounded), inc = 1, stored in StInfo; sizes the
// four arrays of fit to nRaws = max - min + 1 (truncated) and fills raw.
// Every item's first scoring value must be its lowest and its last its
// highest.
void EqRawFitMem(const IRT_ITEM* items, const char* which, IRT_FORMS* StInfo, IRT_FITDIST* fit);

// nRaws of the new form by the same rule; sizes theta, tse and ose.
void EqResultMem(const IRT_ITEM* NewItems, const IRT_FORMS* StInfo, IRT_EQRESULT* result);

// Releases the arrays of a record (nRaws becomes 0). Releasing twice, or a
// record never filled, is harmless.
void FitDistFree(IRT_FITDIST* fit);
void EqResultFree(IRT_EQRESULT* result);

// ---------------------------------------------------------------------------
// True-score equating
// ---------------------------------------------------------------------------

// Expected score of a form at theta: the sum over items[1..count] and
// their categories of scoring[k] times the probability of category k.
double tcc_value(const IRT_ITEM* items, int count, double theta);

// True-score equivalents of the n new-form raw scores raw[0..n-1] (ascending
// by 1): scores up to the new form's lowest expected score follow the line
// through (lowest sum of scoring values, lowest expected score) of both
// forms (theta -99); the others are found by bisection on [-99, 99] with
// tolerance 1e-5 (a score the new form's curve does not reach there ends the
// program through the root finder); the highest maps to the old form's
// highest score (theta 99). Writes tse, theta, *low_new, *low_old; returns 0.
int TrueScoreEquivalents(const IRT_FORMS* StInfo, const IRT_ITEM* NewItems,
                         const IRT_ITEM* OldItems, int n, const double* raw, double* tse,
                         double* theta, double* low_new, double* low_old);

// target - tcc_value(new items, theta), with the new items and the target of
// the current TrueScoreEquivalents call on this thread (a copy of the items
// is kept, so the callback stays valid after the caller releases them).
double tcc_gap(double theta);
// The root-finder callback: *value = tcc_gap(theta); *second is not used.
void tcc_gap_callback(double theta, double* value, double* second);

// ---------------------------------------------------------------------------
// Observed-score equating. The recursion takes whole scoring values that do
// not decrease from one category to the next (equal values pool their
// categories); other items end the program with a message.
// ---------------------------------------------------------------------------

// One step of the summed-score recursion: the distribution prev over scores
// minn..maxn (prev[s - minn]) combined with an item of ncat categories
// (scoring[1..ncat], probabilities prob[1..ncat]) gives next over
// *new_minn..*new_maxn. next must hold *new_maxn - *new_minn + 1 doubles and
// must not overlap prev.
// Returns 0.
int score_dist_step(int minn, int maxn, const double* prev, int ncat, const double* scoring,
                    const double* prob, int* new_minn, int* new_maxn, double* next);

// The distribution of the summed score of items[1..nitems] given theta,
// into dist[0..nRaws-1]; sets fit->nRaws and raw[0..nRaws-1]. maxcat is the
// largest ncat of the items (at least 2); n is the number of doubles dist
// and raw hold. Returns 0, or 1 without writing dist and raw when the score
// range needs more than n places (fit->nRaws then tells how many).
int ObsDistGivenTheta(double theta, const IRT_ITEM* items, int nitems, int maxcat, int n,
                      IRT_FITDIST* fit, double* raw, double* dist);

// The conditional distributions mixed over the ability points
// theta[1..ntheta] with weight[1..ntheta] and normalised, into dist[0..n-1].
// Returns 0, or 1 when a conditional distribution failed.
int IRTmixObsDist(const IRT_ITEM* items, int nitems, int n, int ntheta, const double* theta,
                  const double* weight, IRT_FITDIST* fit, double* raw, double* dist);

// The fitted distributions of both forms in both groups and the synthetic
// population (w1 for the new group, w2 = 1 - w1 for the old), and the
// equipercentile equivalents of the new form's synthetic distribution on
// the old form's (result->ose). NewForm and OldForm are sized by
// EqRawFitMem. Returns 0.
int IRTmixObsEq(const IRT_FORMS* StInfo, const IRT_ITEM* NewItems, const IRT_ITEM* OldItems,
                double w1, double w2, IRT_FITDIST* NewForm, IRT_FITDIST* OldForm,
                IRT_EQRESULT* result);

// ---------------------------------------------------------------------------
// Wrapper and reports
// ---------------------------------------------------------------------------

// IRT true-score ('T'), observed-score ('O') or both ('A') equating of the
// new form's raw scores. Reads both item files and, for 'O' and 'A', both
// ability distribution files (DistNewFile, DistOldFile; null or "NULL" means
// none); w1 (0..1) is the new group's weight in the synthetic population.
// design is only stored. Fills StInfo, NewForm, OldForm, result, setup,
// inall (settings, labels "IRT Tr Scr" and "IRT Ob Scr", the new form's
// raw-score scale, irt_setup = setup) and r (eraw and, when xfd is given,
// the moments of every column weighted by xfd). xfd, if not null, is X's
// frequency distribution on the new form's raw-score scale.
void Wrapper_IrtEquate(char design, char method, double w1, const char* ItemNewFile,
                       const char* ItemOldFile, const char* DistNewFile, const char* DistOldFile,
                       IRT_FITDIST* NewForm, IRT_FITDIST* OldForm, IRT_EQRESULT* result,
                       IRT_FORMS* StInfo, const int* xfd, IRT_SETUP* setup, INALL* inall,
                       RAWEQ_RESULTS* r);

// The report of a Wrapper_IrtEquate call; print_files = 1 copies the input
// files into it.
void Print_IrtEquate(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r,
                     int print_files);

// Moments of the old form's scale scores and of the new form's equated
// scale scores (s, from Wrapper_ESS on this equating) under the IRT fitted
// distributions, unrounded and rounded. Not for method 'T'.
void Print_IrtScaleMoments(std::FILE* fp, const INALL* inall, const SSEQ_RESULTS* s,
                           const IRT_FITDIST* NewForm, const IRT_FITDIST* OldForm);

}  // namespace scorelink
