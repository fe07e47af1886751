// The equatings both packages run: each fills a fresh Run with the records
// its settings point to and makes the one wrapper call. The host calls these
// inside its own guard (ending handler, and the GIL released in Python).
#pragma once

#include <memory>
#include <utility>

#include <scorelink/scorelink.hpp>

#include "bindings/runs.hpp"

namespace scorelink::bindings {

inline void run_rg(Run& r, std::shared_ptr<const USTATS> x, std::shared_ptr<const USTATS> y,
                   char method)
{
    r.x = std::move(x);
    r.y = std::move(y);
    Wrapper_RGEquate('R', method, 'N', r.x.get(), r.y.get(), 0, &r.inall, &r.r);
}

inline void run_sg(Run& r, std::shared_ptr<const BSTATS> xy, char method)
{
    r.xy = std::move(xy);
    Wrapper_SGEquate('S', method, 'N', r.xy.get(), 0, &r.inall, &r.r);
}

inline void run_cg(Run& r, std::shared_ptr<const BSTATS> xv, std::shared_ptr<const BSTATS> yv,
                   char method, double w1, int anchor, double rv1, double rv2)
{
    r.xv = std::move(xv);
    r.yv = std::move(yv);
    Wrapper_CGEquate('C', method, 'N', w1, anchor, rv1, rv2, r.xv.get(), r.yv.get(), 0, &r.inall,
                     &r.r);
}

inline void run_rg_betabin(Run& r, std::shared_ptr<const BetaBinFit> fx,
                           std::shared_ptr<const BetaBinFit> fy)
{
    r.bbx = std::move(fx);
    r.bby = std::move(fy);
    r.x = r.bbx->x;
    r.y = r.bby->x;
    Wrapper_RGBetaBin('R', 'E', 'B', r.x.get(), r.y.get(), &r.bbx->fit, &r.bby->fit, 0, &r.inall,
                      &r.r);
}

inline void run_rg_loglin(Run& r, std::shared_ptr<const UniLLFit> fx,
                          std::shared_ptr<const UniLLFit> fy)
{
    r.ullx = std::move(fx);
    r.ully = std::move(fy);
    r.x = r.ullx->x;
    r.y = r.ully->x;
    Wrapper_RGLogLin('R', 'E', 'L', r.x.get(), r.y.get(), &r.ullx->fit, &r.ully->fit, 0, &r.inall,
                     &r.r);
}

inline void run_sg_loglin(Run& r, std::shared_ptr<const BivLLFit> fxy)
{
    r.bllxy = std::move(fxy);
    r.xy = r.bllxy->xv;
    Wrapper_SGLogLin('S', 'E', 'L', r.xy.get(), &r.bllxy->fit, 0, &r.inall, &r.r);
}

inline void run_cg_loglin(Run& r, std::shared_ptr<const BivLLFit> fxv,
                          std::shared_ptr<const BivLLFit> fyv, char method, double w1, int anchor,
                          double rv1, double rv2)
{
    r.bllxv = std::move(fxv);
    r.bllyv = std::move(fyv);
    r.xv = r.bllxv->xv;
    r.yv = r.bllyv->xv;
    Wrapper_CGLogLin('C', method, 'L', w1, anchor, rv1, rv2, r.xv.get(), r.yv.get(),
                     &r.bllxv->fit, &r.bllyv->fit, 0, &r.inall, &r.r);
}

// Kernel (kernel true) or continuized log-linear equating from the fits.

inline void run_rg_continuized(Run& r, std::shared_ptr<const UniLLFit> fx,
                               std::shared_ptr<const UniLLFit> fy, bool kernel)
{
    r.ullx = std::move(fx);
    r.ully = std::move(fy);
    r.x = r.ullx->x;
    r.y = r.ully->x;
    (kernel ? Wrapper_RGKernel : Wrapper_RGContLL)('R', 'E', 'L', r.x.get(), r.y.get(),
                                                   &r.ullx->fit, &r.ully->fit, 0, &r.inall, &r.r);
}

inline void run_sg_continuized(Run& r, std::shared_ptr<const BivLLFit> fxy, bool kernel)
{
    r.bllxy = std::move(fxy);
    r.xy = r.bllxy->xv;
    (kernel ? Wrapper_SGKernel : Wrapper_SGContLL)('S', 'E', 'L', r.xy.get(), &r.bllxy->fit, 0,
                                                   &r.inall, &r.r);
}

// Counterbalanced: wx and wy are the weights of group 1 in the distributions
// of X and of Y (the kernel wrapper takes the weight of group 2 for Y). X's
// scale and frequencies are those of group 1's first variable.
inline void run_cb_continuized(Run& r, std::shared_ptr<const BivLLFit> f1,
                               std::shared_ptr<const BivLLFit> f2, double wx, double wy,
                               bool kernel)
{
    r.bll1 = std::move(f1);
    r.bll2 = std::move(f2);
    const BSTATS& g1 = *r.bll1->xv;
    r.inall.min = g1.min1;
    r.inall.max = g1.max1;
    r.inall.inc = g1.inc1;
    r.inall.xfd = g1.fd1.data();
    r.inall.n = g1.n;
    r.inall.xyfile = g1.filename;
    r.cb_weights[0] = wx;
    r.cb_weights[1] = kernel ? 1.0 - wy : wy;
    (kernel ? Wrapper_CBKernel : Wrapper_CBContLL)('S', 'E', 'L', r.cb_weights[0], r.cb_weights[1],
                                                   &r.bll1->fit, &r.bll2->fit, 0, &r.inall, &r.r);
}

inline void run_cg_continuized(Run& r, std::shared_ptr<const BivLLFit> fxv,
                               std::shared_ptr<const BivLLFit> fyv, char method, double w1,
                               int anchor, double rv1, double rv2, bool kernel)
{
    r.bllxv = std::move(fxv);
    r.bllyv = std::move(fyv);
    r.xv = r.bllxv->xv;
    r.yv = r.bllyv->xv;
    (kernel ? Wrapper_CGKernel : Wrapper_CGContLL)('C', method, 'L', w1, anchor, rv1, rv2,
                                                   r.xv.get(), r.yv.get(), &r.bllxv->fit,
                                                   &r.bllyv->fit, 0, &r.inall, &r.r);
}

}  // namespace scorelink::bindings
