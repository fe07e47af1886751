// The objects through which the Python and R packages own the library's
// records: fits, equating runs, scale scores and bootstraps. Neither host's
// types appear here; each package converts these to its own values.
//
// Every record the library's settings point to (INALL::x, ULL_FIT::nct,
// IRT_SETUP::StInfo, ...) lives in an object held by a shared_ptr, and the
// object that holds the pointer also holds the shared_ptr: a host object
// keeps everything it refers to alive. Objects are filled once, by the call
// that makes them, and read only afterwards; calls that change settings
// (scale scores, bootstrap, postsmoothing) work on their own copies of them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <scorelink/scorelink.hpp>

namespace scorelink::bindings {

// ---------------------------------------------------------------------------
// Fits: each keeps the statistics record it was made from.
// ---------------------------------------------------------------------------

struct BetaBinFit {
    std::shared_ptr<const USTATS> x;
    BB_FIT fit;
};

struct UniLLFit {
    std::shared_ptr<const USTATS> x;  // fit.nct points into x->dfd
    ULL_FIT fit;
    std::string trace;
};

struct BivLLFit {
    std::shared_ptr<const BSTATS> xv;
    BLL_FIT fit;
    std::string trace;
};

// ---------------------------------------------------------------------------
// One equating: one wrapper call with everything its settings point to.
// ---------------------------------------------------------------------------

enum class Family {
    rg, sg, cg, rg_betabin, rg_loglin, sg_loglin, cg_loglin, postsmooth, irt,
    rg_kernel, sg_kernel, cb_kernel, cg_kernel, rg_cll, sg_cll, cb_cll, cg_cll
};

// The name the packages give a family.
inline const char* family_name(Family f)
{
    switch (f) {
    case Family::rg: return "rg";
    case Family::sg: return "sg";
    case Family::cg: return "cineg";
    case Family::rg_betabin: return "rg-betabin";
    case Family::rg_loglin: return "rg-loglinear";
    case Family::sg_loglin: return "sg-loglinear";
    case Family::cg_loglin: return "cineg-loglinear";
    case Family::postsmooth: return "postsmoothing";
    case Family::irt: return "irt";
    case Family::rg_kernel: return "rg-kernel";
    case Family::sg_kernel: return "sg-kernel";
    case Family::cb_kernel: return "cb-kernel";
    case Family::cg_kernel: return "cineg-kernel";
    case Family::rg_cll: return "rg-continuized";
    case Family::sg_cll: return "sg-continuized";
    case Family::cb_cll: return "cb-continuized";
    case Family::cg_cll: return "cineg-continuized";
    }
    return "";
}

struct Run {
    Family family = Family::rg;
    std::shared_ptr<const USTATS> x, y;
    std::shared_ptr<const BSTATS> xy, xv, yv;
    std::shared_ptr<const BetaBinFit> bbx, bby;
    std::shared_ptr<const UniLLFit> ullx, ully;
    std::shared_ptr<const BivLLFit> bllxy, bllxv, bllyv;
    std::shared_ptr<const BivLLFit> bll1, bll2;  // counterbalanced: groups 1 and 2
    double cb_weights[2] = {0, 0};               // as the wrapper took them

    // Postsmoothing: the two equatings smoothed, copies of their settings
    // (the wrapper links the fits from them) and the standard errors used.
    std::shared_ptr<const Run> from_xy, from_yx;
    INALL inall_xy, inall_yx;
    CUBSPL_FIT cub_xy, cub_yx;
    std::vector<double> se_xy, se_yx;

    // IRT equating.
    IRT_FITDIST NewForm, OldForm;
    IRT_EQRESULT result;
    IRT_FORMS StInfo;
    IRT_SETUP setup;
    std::vector<int> xfd;

    INALL inall;
    RAWEQ_RESULTS r;

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

// Scale scores of one equating, with the settings Wrapper_ESS stored.
struct ScaleRun {
    std::shared_ptr<const Run> run;
    INALL inall;
    SSEQ_RESULTS s;
};

// Bootstrap standard errors of one equating (and of its scale scores).
struct BootRun {
    std::shared_ptr<const Run> run;
    std::shared_ptr<const ScaleRun> scale;
    INALL inall;
    BOOT_RAW_SE braw;
    BOOT_SS_SE bss;
    int seed = 0;       // the seed given
    int next_seed = 0;  // the seed the generator left
    int threads = 1;
};

// The methods' labels of inall without the blanks that pad them.
inline std::vector<std::string> method_labels(const INALL& inall)
{
    std::vector<std::string> out;
    for (int k = 0; k < inall.nmeth && k < inall.names.rows(); k++) {
        std::string s(inall.names[k], strnlen(inall.names[k], inall.names.cols()));
        const std::size_t a = s.find_first_not_of(' ');
        out.push_back(a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1));
    }
    return out;
}

// The number of X score locations of inall's scale.
inline int x_locations(const INALL& inall) { return nscores(inall.max, inall.min, inall.inc); }

// The delta-method standard errors of the kernel equating r, one row per
// method over the X locations (rows of methods without them, the reserved MFE
// column, are not numbers). False, with se untouched, when r is no kernel
// equating.
inline bool kernel_standard_errors(const Run& r, Matrix<double>& se)
{
    switch (r.family) {
    case Family::rg_kernel: case Family::sg_kernel: case Family::cb_kernel:
    case Family::cg_kernel: break;
    default: return false;
    }
    const int n = x_locations(r.inall);
    const std::vector<std::string> labels = method_labels(r.inall);
    se.assign(r.inall.nmeth, n, std::numeric_limits<double>::quiet_NaN());
    std::vector<double> eq(static_cast<std::size_t>(n));
    switch (r.family) {
    case Family::rg_kernel: {
        const ULL_FIT& fx = r.ullx->fit;
        const ULL_FIT& fy = r.ully->fit;
        std::vector<double> xs(fx.ns), ys(fy.ns);
        for (int i = 0; i < fx.ns; i++) xs[i] = index_score(i, fx.min, fx.inc);
        for (int i = 0; i < fy.ns; i++) ys[i] = index_score(i, fy.min, fy.inc);
        kernel_see_rg(fx.ns, fx.c, fx.n, xs.data(), fx.density.data(), fy.ns, fy.c, fy.n,
                      ys.data(), fy.density.data(), eq.data(), se[0]);
        break;
    }
    case Family::sg_kernel: kernel_see_sg(&r.bllxy->fit, eq.data(), se[0]); break;
    case Family::cb_kernel:
        kernel_see_cb(&r.bll1->fit, &r.bll2->fit, r.cb_weights, eq.data(), se[0]);
        break;
    default:
        for (int k = 0; k < r.inall.nmeth; k++) {
            if (labels[k] == "FE")
                kernel_see_pse(&r.bllxv->fit, &r.bllyv->fit, r.inall.w1, eq.data(), se[k]);
            else if (labels[k] == "ChainedE")
                kernel_see_chained(&r.bllxv->fit, &r.bllyv->fit, eq.data(), se[k]);
        }
        break;
    }
    return true;
}

// Writes the library's report of the equating r to fp. Counterbalanced
// equatings have no report; the caller refuses them first.
inline void print_run(std::FILE* fp, const Run& r, const char* t, int level, bool print_files)
{
    switch (r.family) {
    case Family::rg: Print_RGEquate(fp, t, &r.inall, &r.r); break;
    case Family::sg: Print_SGEquate(fp, t, &r.inall, &r.r); break;
    case Family::cg: Print_CGEquate(fp, t, &r.inall, &r.r); break;
    case Family::rg_betabin: Print_RGBetaBin(fp, t, &r.inall, &r.r); break;
    case Family::rg_loglin: Print_RGLogLin(fp, t, &r.inall, &r.r); break;
    case Family::sg_loglin: Print_SGLogLin(fp, t, &r.inall, &r.r); break;
    case Family::cg_loglin: Print_CGLogLin(fp, t, &r.inall, &r.r); break;
    case Family::postsmooth:
        Print_Smooth_CubSpl(fp, t, &r.inall_xy, &r.inall_yx, &r.inall, &r.r, level);
        break;
    case Family::irt: Print_IrtEquate(fp, t, &r.inall, &r.r, print_files ? 1 : 0); break;
    case Family::rg_kernel: Print_RGKernel(fp, t, &r.inall, &r.r); break;
    case Family::sg_kernel: Print_SGKernel(fp, t, &r.inall, &r.r); break;
    case Family::cg_kernel: Print_CGKernel(fp, t, &r.inall, &r.r); break;
    case Family::rg_cll: Print_RGContLL(fp, t, &r.inall, &r.r); break;
    case Family::sg_cll: Print_SGContLL(fp, t, &r.inall, &r.r); break;
    case Family::cg_cll: Print_CGContLL(fp, t, &r.inall, &r.r); break;
    case Family::cb_kernel:
    case Family::cb_cll: break;
    }
}

// A FILE* that writes to memory, for the reports a host returns as text. The
// stream and its buffer are released also when a report ends by an exception.
class MemoryStream {
public:
    MemoryStream() : fp_(open_memstream(&buf_, &size_)) {}
    ~MemoryStream()
    {
        if (fp_) std::fclose(fp_);
        std::free(buf_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // The stream, or null when none could be opened.
    std::FILE* get() const { return fp_; }
    // Closes the stream and returns the bytes written to it.
    std::string bytes()
    {
        if (fp_) std::fclose(fp_);
        fp_ = nullptr;
        return std::string(buf_ ? buf_ : "", size_);
    }

private:
    char* buf_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* fp_ = nullptr;
};

}  // namespace scorelink::bindings
