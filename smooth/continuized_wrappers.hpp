// The wrapper flow and the reports of the continuized equating families
// (kernel equating in kernel/, continuized log-linear equating in cll/):
// both equate through polynomial log-linear fits, take the same arguments,
// write the same settings, follow the same replication rule and method
// table, and write the same reports under their own title lines. A family
// is the data below; its public wrappers and print functions are one call
// of these. The flow lives here, in the room both families build on, so
// that neither depends on the other for it. Include it as
// "smooth/continuized_wrappers.hpp".
#pragma once

#include <cstdio>

#include "smooth/support.hpp"

namespace scorelink::detail {

// One family: its names, its report title lines and its equating functions.
// Each equating function writes one equivalent per score of X into eq.
struct ContinuizedFamily {
    const char* stem;     // "Kernel", "ContLL": Wrapper_RG<stem>, Print_CG<stem>, ...
    EquatingFamily family;  // kernel or continuized: marks the settings it writes
    const char* name;     // "kernel", "continuized log-linear", in messages
    const char* rg_line;  // design lines of the reports (see print_rg_loglinear_report,
    const char* sg_line;  // print_sg_loglinear_report and, a format with the anchor
    const char* cg_line;  // kind and w1, print_cineg_loglinear_report)
    // Random groups: x[0..ullx->ns - 1] = ullx's scores min + j inc, y likewise of ully.
    void (*equate_rg)(const ULL_FIT* ullx, const double* x, const ULL_FIT* ully, const double* y,
                      double* eq);
    void (*equate_sg)(const BLL_FIT* fit, double* eq);
    void (*equate_cb)(const BLL_FIT* fit1, const BLL_FIT* fit2, double wx, double wy, double* eq);
    void (*equate_fe)(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double w1, double* eq);
    void (*equate_chained)(const BLL_FIT* fit_xv, const BLL_FIT* fit_yv, double* eq);
};

// The wrappers. Every one checks its arguments first: the codes of its
// design (random groups 'R', single group 'S', CINEG 'C', each with
// smoothing 'L'; the counterbalanced design stores its codes as given),
// records as the readers and smoothers make them, fits with the score scales
// of their statistics records (and of each other where the design shares a
// scale) and of the design's anchor kind; it ends the program with a message
// naming the wrapper when they do not fit. Then: bootrep = rep; the settings
// when rep is 0; eraw and mts (CINEG: also fxs and gys, left at zero) sized
// by the replication rule; the equating; the moments of each column weighted
// by the settings' X frequencies xfd.
void continuized_rg(const ContinuizedFamily& f, char design, char method, char smooth,
                    const USTATS* x, const USTATS* y, const ULL_FIT* ullx, const ULL_FIT* ully,
                    int rep, INALL* inall, RAWEQ_RESULTS* r);
void continuized_sg(const ContinuizedFamily& f, char design, char method, char smooth,
                    const BSTATS* xy, const BLL_FIT* bllxy, int rep, INALL* inall,
                    RAWEQ_RESULTS* r);
// The X scale (min, max, inc), xfd and n are the caller's: set in inall
// before the call with rep 0, for fit1's first variable.
void continuized_cb(const ContinuizedFamily& f, char design, char method, char smooth, double wx,
                    double wy, const BLL_FIT* fit1, const BLL_FIT* fit2, int rep, INALL* inall,
                    RAWEQ_RESULTS* r);
// Method codes of CinegFamily::continuized; any other code ends the program.
// The MFE column (codes 'F', 'G', 'A') is not computed: its row of eraw and
// its moments are zeros.
void continuized_cg(const ContinuizedFamily& f, char design, char method, char smooth, double w1,
                    int anchor, double rv1, double rv2, const BSTATS* xv, const BSTATS* yv,
                    const BLL_FIT* bllxv, const BLL_FIT* bllyv, int rep, INALL* inall,
                    RAWEQ_RESULTS* r);

// The reports, after checking that fp is open, that inall holds the
// settings of the design's wrapper (its codes and records) and r their
// results (otherwise the program ends with a message naming the print
// function).
void print_continuized_rg(std::FILE* fp, const char* title, const ContinuizedFamily& f,
                          const INALL* inall, const RAWEQ_RESULTS* r);
void print_continuized_sg(std::FILE* fp, const char* title, const ContinuizedFamily& f,
                          const INALL* inall, const RAWEQ_RESULTS* r);
void print_continuized_cg(std::FILE* fp, const char* title, const ContinuizedFamily& f,
                          const INALL* inall, const RAWEQ_RESULTS* r);

}  // namespace scorelink::detail
