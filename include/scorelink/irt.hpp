// IRT linking: item parameter, common-item and ability distribution input,
// item response functions and their derivatives, the mean/mean, mean/sigma,
// Haebara and Stocking-Lord scale transformations, and the linking wrapper
// with its report and transformed-parameter files. IRT equating is in
// scorelink/irt/equating.hpp, included at the end.
//
// Arrays of the IRT records are 1-based: an array for n entries has n + 1
// elements and element 0 is unused (except b[0] of a PC item, its overall
// location). The scale transformation is theta_old = A theta_new + B.
#pragma once

#include <cstdio>
#include <vector>

#include "scorelink/core.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Model codes of IRT_ITEM::model and IRT_PAIR::model.
constexpr int IRT_MODEL_L3 = 1;  // three-parameter logistic, 2 categories
constexpr int IRT_MODEL_GR = 2;  // graded response
constexpr int IRT_MODEL_PC = 3;  // (generalized) partial credit
constexpr int IRT_MODEL_NR = 4;  // nominal response

// One item of a form. Every array has ncat + 1 elements.
struct IRT_ITEM {
    int id = 0;                   // identifier from the file
    int ncat = 0;                 // categories 1..ncat (at least 2; L3: exactly 2)
    double D = 0.0;               // scaling constant (1.0 for NR)
    std::vector<double> scoring;  // score of category k, k = 1..ncat
    std::vector<double> a;        // L3, GR, PC: a[2]; NR: a[1..ncat]
    std::vector<double> b;        // L3: b[2]; GR: b[2..ncat]; PC: b[0] location, b[k] = b[0] - d[k]
    std::vector<double> c;        // L3: c[2]; NR: c[1..ncat]
    std::vector<double> d;        // PC: d[1..ncat]
    int model = 0;                // IRT_MODEL_L3 .. IRT_MODEL_NR
};

// One common item: its parameters on the new and on the old form.
struct IRT_PAIR {
    int new_id = 0;
    int old_id = 0;
    int ncat = 0;
    double D = 0.0;
    std::vector<double> scoring;  // from the new form's item
    std::vector<double> new_a, new_b, new_c, new_d;
    std::vector<double> old_a, old_b, old_c, old_d;
    int model = 0;
};

// Counts, raw-score scales and ability distributions of one linking or
// equating run (conventionally named StInfo).
struct IRT_FORMS {
    int n_new_items = 0;
    int n_old_items = 0;
    int n_common = 0;
    int n_new_theta = 0;
    int n_old_theta = 0;
    double min_new = 0.0, max_new = 0.0, inc_new = 0.0;
    double min_old = 0.0, max_old = 0.0, inc_old = 0.0;
    std::vector<double> new_theta, new_weight;  // [1..n_new_theta]
    std::vector<double> old_theta, old_weight;  // [1..n_old_theta]
};

// ---------------------------------------------------------------------------
// Input. The readers read free-format text from an open stream; the caller
// opens and closes it. `which` is "old" for the old form or group, anything
// else for the new one. The optional fname is the file's name, used in the
// messages about malformed input.
// ---------------------------------------------------------------------------

// Reads an item parameter file: returns items [1..n] (element 0 unused) and
// stores n in n_old_items or n_new_items.
std::vector<IRT_ITEM> ItemInfoRead(std::FILE* file, const char* which, IRT_FORMS* StInfo,
                                   const char* fname = nullptr);

// Reads the common-item file after both forms were read (NewItems and
// OldItems are the 1-based arrays of ItemInfoRead); sets n_common and
// returns the pairs [1..n_common] in file order.
std::vector<IRT_PAIR> ItemPairsRead(std::FILE* file, const IRT_ITEM* NewItems,
                                    const IRT_ITEM* OldItems, IRT_FORMS* StInfo,
                                    const char* fname = nullptr);

// Reads an ability distribution file (points and weights) into the new- or
// old-group fields of StInfo.
void ThetaInfoRead(std::FILE* file, const char* which, IRT_FORMS* StInfo,
                   const char* fname = nullptr);

// Release what the readers filled.
void ItemInfoFree(std::vector<IRT_ITEM>* items, const char* which, const IRT_FORMS* StInfo);
void ItemPairsFree(std::vector<IRT_PAIR>* pairs, const IRT_FORMS* StInfo);
void ThetaInfoFree(IRT_FORMS* StInfo);

// ---------------------------------------------------------------------------
// Item response functions. direction "old": a new-form item re-expressed on
// the old scale (evaluated at u = (theta - B) / A); any other string: an
// old-form item on the new scale (at u = A theta + B). A = 1, B = 0 gives
// the untransformed probability in both directions.
// ---------------------------------------------------------------------------

double irf_l3(int k, double theta, double D, double a, double b, double c, const char* direction,
              double A, double B);
double gr_boundary(int k, double theta, double D, double a, double b_k, const char* direction,
                   double A, double B);
double irf_gr(int ncat, int k, double theta, double D, double a, const double* b,
              const char* direction, double A, double B);
double irf_pc(int ncat, int k, double theta, double D, double a, const double* b,
              const char* direction, double A, double B);
double irf_nr(int ncat, int k, double theta, const double* a, const double* c,
              const char* direction, double A, double B);

// Derivatives of the probabilities with respect to A and B, direction "old"
// and "new".
double irf_l3_dA_old(int k, double theta, double D, double a, double b, double c, double A,
                     double B);
double irf_l3_dB_old(int k, double theta, double D, double a, double b, double c, double A,
                     double B);
double irf_l3_dA_new(int k, double theta, double D, double a, double b, double c, double A,
                     double B);
double irf_l3_dB_new(int k, double theta, double D, double a, double b, double c, double A,
                     double B);
double irf_gr_dA_old(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_gr_dB_old(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_gr_dA_new(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_gr_dB_new(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_pc_dA_old(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_pc_dB_old(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_pc_dA_new(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_pc_dB_new(int ncat, int k, double theta, double D, double a, const double* b, double A,
                     double B);
double irf_nr_dA_old(int ncat, int k, double theta, const double* a, const double* c, double A,
                     double B);
double irf_nr_dB_old(int ncat, int k, double theta, const double* a, const double* c, double A,
                     double B);
double irf_nr_dA_new(int ncat, int k, double theta, const double* a, const double* c, double A,
                     double B);
double irf_nr_dB_new(int ncat, int k, double theta, const double* a, const double* c, double A,
                     double B);

// Common-item dispatchers. pair_prob_old: own = 1 the old-form item as it
// is, otherwise the new-form item on the old scale; pair_prob_new: own = 1
// the new-form item, otherwise the old-form item on the new scale. The
// derivatives are those of the new-form item on the old scale (_old) and of
// the old-form item on the new scale (_new).
double pair_prob_old(const IRT_PAIR* pair, int k, double theta, int own, double A, double B);
double pair_prob_new(const IRT_PAIR* pair, int k, double theta, int own, double A, double B);
double pair_dA_old(const IRT_PAIR* pair, int k, double theta, double A, double B);
double pair_dB_old(const IRT_PAIR* pair, int k, double theta, double A, double B);
double pair_dA_new(const IRT_PAIR* pair, int k, double theta, double A, double B);
double pair_dB_new(const IRT_PAIR* pair, int k, double theta, double A, double B);

// Untransformed probability of category k of an item.
double item_prob(const IRT_ITEM* item, int k, double theta);

// ---------------------------------------------------------------------------
// Scale transformation methods (pairs[1..n_common])
// ---------------------------------------------------------------------------

void StMeanMean(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, double* A, double* B);
void StMeanSigma(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, double* A, double* B);

// Characteristic-curve methods. sym: 0 old scale, 1 new scale, 2 (or any
// other value) both; standardize: 1 on, any other value off; A0, B0 start
// values. They keep their inputs for the criterion and gradient callbacks
// until the next call on the same thread.
void link_haebara(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize,
                  double A0, double B0, double* A, double* B);
void link_stocking_lord(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize,
                        double A0, double B0, double* A, double* B);

// Minimiser callbacks at x[1] = A, x[2] = B, over the inputs of the last
// link_haebara / link_stocking_lord call; g[1] = d/dA, g[2] = d/dB.
double haebara_criterion(const double* x);
void haebara_gradient(const double* x, double* g);
double sl_criterion(const double* x);
void sl_gradient(const double* x, double* g);

// ---------------------------------------------------------------------------
// Linking wrapper and transformed files
// ---------------------------------------------------------------------------

// Reads both forms, the common items and (unless either name is "NULL") both
// ability distributions; writes the report of the mean/sigma, mean/mean and
// the requested Haebara (ha = 1) and Stocking-Lord (sl = 1) results; for st
// "MS", "MM", "HA" or "SL" writes the new form's items and ability
// distribution transformed by that method to ItemNewFile + ".ST" and
// DistNewFile + ".ST" and echoes them into the report ("NL": no files).
void Wrapper_IrtLink(std::FILE* fp, const char* title, const char* ItemNewFile,
                     const char* ItemOldFile, const char* ItemCommonFile, const char* DistNewFile,
                     const char* DistOldFile, int ha, int ha_sym, int ha_std, double ha_a0,
                     double ha_b0, int sl, int sl_sym, int sl_std, double sl_a0, double sl_b0,
                     const char* st, int print_files);

// Writes the new form's items (NewItems[1..n_new_items]) and the new
// group's ability distribution transformed by (A, B). A null DistNewFileST
// writes the item file only.
void write_st_files(const char* ItemNewFileST, const char* DistNewFileST, double A, double B,
                    const IRT_ITEM* NewItems, const IRT_FORMS* StInfo);

}  // namespace scorelink

#include "scorelink/irt/equating.hpp"
