"""An independent model of polynomial log-linear presmoothing under the
multinomial model: design matrices of powers (optionally standardized
column by column), starting values by weighted least squares of the log of
0.8 * frequencies + 0.2 * N/ns, Newton-Raphson steps on the information
matrix until the moments of the fit agree with the observed ones, the
fitted univariate and bivariate distributions (an internal anchor modelled
as (x - v, v)) with their margins, cumulative proportions and percentile
ranks; and the iteration trace. numpy's solver stands in for the LU
decomposition. Used by oracle_loglinear.py.
"""

import math

import numpy as np

LOG_MIN = math.log(2.2250738585072014e-308)


def design(nsu, minu, incu, nsv, minv, incv, cu, cv, cpm, scale):
    rows = []
    if nsv == 0:
        for i in range(nsu):
            x = minu + i * incu
            rows.append([x ** p for p in range(1, cu + 1)])
    else:
        for iu in range(nsu):
            u = minu + iu * incu
            for iv in range(nsv):
                v = minv + iv * incv
                row = [u ** p for p in range(1, cu + 1)] + [v ** p for p in range(1, cv + 1)]
                row += [row[a - 1] * row[cu + b - 1] for a, b in cpm]
                rows.append(row)
    raw = np.array(rows, dtype=float)
    b = raw.copy()
    if scale:
        ns = b.shape[0]
        for j in range(b.shape[1]):
            mean = b[:, j].sum() / ns
            b[:, j] = (b[:, j] - mean) / math.sqrt((b[:, j] ** 2).sum() - ns * mean * mean)
    return raw, b


def moments(B, raw, f, N, cu, cv, cpm):
    rf = np.asarray(f, dtype=float) / N
    nc = B.shape[1]
    mts = [float(B[:, j] @ rf) for j in range(nc)]
    mraw = [0.0] * nc

    def block(col, count, offset):
        x = raw[:, col]
        mu = float(x @ rf)
        sd = math.sqrt(float((x * x) @ rf) - mu * mu)
        if count > 0:
            mraw[offset] = mu
        if count > 1:
            mraw[offset + 1] = sd
        for j in range(2, count):
            mraw[offset + j] = float(((x - mu) ** (j + 1)) @ rf) / sd ** (j + 1)
        return mu, sd

    mu_u, sd_u = block(0, cu, 0)
    if cv > 0:
        mu_v, sd_v = block(cu, cv, cu)
        if cpm and cu > 1 and cv > 1:
            for k, (a, b) in enumerate(cpm):
                d = ((raw[:, 0] - mu_u) ** a) * ((raw[:, cu] - mu_v) ** b)
                mraw[cu + cv + k] = float(d @ rf) / (sd_u ** a * sd_v ** b)
    return mts, mraw


def fitted(B, beta, N):
    t = B @ beta
    e = np.where(t < LOG_MIN, 0.0, np.exp(np.maximum(t, LOG_MIN)))
    ap = math.log(N) - math.log(e.sum())
    z = ap + t
    return ap, np.where(z < LOG_MIN, 0.0, np.exp(np.maximum(z, LOG_MIN)))


def converged(actual, fit, cu, rel_crit, raw_crit, crit):
    for j, (a, f) in enumerate(zip(actual, fit)):
        if raw_crit and j in (0, cu):
            continue
        if rel_crit and a == 0:
            raise ValueError("Relative criterion and n_mts[] = 0")
        d = (a - f) / a if rel_crit else a - f
        if abs(d) > crit:
            return False
    return True


class Trace:
    """The iteration trace, written as the fit goes."""

    SHOWN = 250

    def __init__(self):
        self.text = ""

    def header(self, nct, nc, rel_crit, raw_crit, crit, n_mts, n_raw):
        ns = len(nct)
        shown = min(ns, self.SHOWN)
        more = "  ..." if ns > shown else ""
        w = 12 * nc

        def half(k):  # C's integer division, and no blanks for a negative count
            return " " * max(0, int(k / 2))

        out = "\n\n\nRESULTS FOR ITERATIONS" + "\n\n              " + " " * (w + 24)
        out += half(w - 18) + "Moments Based on B" + half(w - 18)
        out += half(w - 30) + "Central Moments Based on B_raw" + half(w - 30)
        out += "\n              " + " " * (w + 24) + " " + "-" * (w - 1) + " " + "-" * (w - 1)
        out += "\n              " + " " * (w + 24)
        out += "".join("       n[%2d]" % j for j in range(1, nc + 1))
        out += "".join("   n_raw[%2d]" % j for j in range(1, nc + 1)) + " " * 19
        out += "".join("    nct[%3d]" % i for i in range(shown)) + more
        out += "\n\n        Actual" + " " * (w + 24) + "".join("%12.5f" % v for v in n_mts + n_raw)
        out += " " * 19 + "".join("%12.5f" % v for v in nct[:shown]) + more
        if raw_crit:
            fmt = ("|n_raw[i] - m_raw[i])/n_raw[i]| <= %15.10f" if rel_crit
                   else "|(n_raw[i] - m_raw[i]| <= %15.10f")
        else:
            fmt = "|n[i] - m[i])/n[i]| <= %15.10f" if rel_crit else "|(n[i] - m[i]| <= %15.10f"
        out += "\n\n    Criterion:  " + fmt % crit + "  for i = 1 to %d" % nc
        out += "\n\n     Iteration" + "          ap" + "           u"
        out += "".join("    Beta[%2d]" % j for j in range(1, nc + 1))
        out += "".join("       m[%2d]" % j for j in range(1, nc + 1))
        out += "".join("   m_raw[%2d]" % j for j in range(1, nc + 1))
        out += "     LR Chi2" + "  nzero" + "".join("    mct[%3d]" % i for i in range(shown)) + more
        self.text += out + "\n"

    def line(self, it, ap, beta, m_mts, m_raw, lr, nzero, mct):
        shown = min(len(mct), self.SHOWN)
        out = "\n        %2d    " % it + "  %10.5f" % ap + "  %10.5f" % 0.0
        out += "".join("%12.3f" % b for b in beta) + "".join("%12.5f" % v for v in m_mts + m_raw)
        out += "%12.5f" % lr + "%7d" % nzero + "".join("%12.5f" % v for v in mct[:shown])
        self.text += out + ("  ..." if len(mct) > shown else "")


def fit(B, raw, nct, N, cu, cv, cpm, rel_crit, raw_crit, crit, trace=None, max_nit=40):
    nct = np.asarray(nct, dtype=float)
    ns, nc = B.shape
    n_mts, n_raw = moments(B, raw, nct, N, cu, cv, cpm)
    if trace:
        trace.header(list(nct), nc, rel_crit, raw_crit, crit, n_mts, n_raw)
    a = 0.8 * nct + 0.2 * N / ns
    s = float(a @ np.log(a))
    p = B.T @ a
    system = (B.T * a) @ B - np.outer(p, p) / N
    beta = np.linalg.solve(system, B.T @ (a * np.log(a)) - p * s / N)
    for it in range(max_nit + 1):
        ap, mct = fitted(B, beta, N)
        both = (nct != 0) & (mct != 0)
        lr = 2 * float(np.sum(nct[both] * np.log(nct[both] / mct[both])))
        nzero = int(ns - both.sum())
        m_mts, m_raw = moments(B, raw, mct, N, cu, cv, cpm)
        if trace:
            trace.line(it, ap, list(beta), m_mts, m_raw, lr, nzero, list(mct))
        if converged(n_raw if raw_crit else n_mts, m_raw if raw_crit else m_mts, cu, rel_crit,
                     raw_crit, crit):
            return {"nit": it, "beta": list(beta), "ap": ap, "mct": list(mct), "lrchisq": lr,
                    "nzero": nzero, "n_mts": n_mts, "m_mts": m_mts, "n_mts_raw": n_raw,
                    "m_mts_raw": m_raw, "B": B, "B_raw": raw}
        q = B.T @ mct
        info = (B.T * mct) @ B - np.outer(q, q) / N
        beta = beta + np.linalg.solve(info, B.T @ (nct - mct))
    raise ValueError("Criterion not satisfied after max_nit iterations")


def cumulative_and_ranks(rf):
    crfd = list(np.cumsum(rf))
    prd = [50 * crfd[0] if i == 0 else 50 * (crfd[i - 1] + crfd[i]) for i in range(len(rf))]
    return crfd, prd


def univariate(fd, min_, inc, c, scale, raw_crit, rel_crit, crit, trace=None):
    raw, B = design(len(fd), min_, inc, 0, 0, 0, c, 0, [], scale)
    n = sum(fd)
    r = fit(B, raw, fd, n, c, 0, [], rel_crit, raw_crit, crit, trace)
    r["density"] = [m / n for m in r["mct"]]
    r["crfd"], r["prd"] = cumulative_and_ranks(r["density"])
    r.update(n=n, ns=len(fd), min=min_, inc=inc, c=c, scale=scale, rel_crit=rel_crit,
             raw_crit=raw_crit, crit=crit, nct=list(map(float, fd)))
    return r


def bivariate(table, anchor, cu, cv, cpm, scale, raw_crit, rel_crit, crit, trace=None, min1=0,
              min2=0):
    """table[x][v] of x on min1.. and v on min2.. (increment 1). With an
    internal anchor the non-common score u = x - v starts at min1 - min2."""
    nsx, nsv = len(table), len(table[0])
    nsu = nsx - nsv + 1 if anchor else nsx
    nct = [0.0] * (nsu * nsv)
    for i in range(nsx):
        for j in range(nsv):
            if not anchor:
                nct[i * nsv + j] = table[i][j]
            elif j <= i and i - j <= nsx - nsv:
                nct[(i - j) * nsv + j] = table[i][j]
    minu = min1 - min2 if anchor else min1
    raw, B = design(nsu, minu, 1, nsv, min2, 1, cu, cv, cpm, scale)
    n = sum(map(sum, table))
    r = fit(B, raw, nct, n, cu, cv, cpm, rel_crit, raw_crit, crit, trace)
    bfd = [[0.0] * nsv for _ in range(nsx)]
    for i in range(nsx):
        for j in range(nsv):
            if not anchor:
                bfd[i][j] = r["mct"][i * nsv + j]
            elif j <= i and i - j <= nsx - nsv:
                bfd[i][j] = r["mct"][(i - j) * nsv + j]
    fd_x = [sum(row) for row in bfd]
    fd_v = [sum(bfd[i][j] for i in range(nsx)) for j in range(nsv)]
    r.update(anchor=anchor, n=n, nsu=nsu, nsv=nsv, nsx=nsx, ns=nsu * nsv, cu=cu, cv=cv, cpm=cpm,
             nc=cu + cv + len(cpm), scale=scale, rel_crit=rel_crit, raw_crit=raw_crit, crit=crit,
             nct=nct, bfd=bfd, fd_x=fd_x, fd_v=fd_v)
    for name, fd in (("x", fd_x), ("v", fd_v)):
        density = [f / n for f in fd]
        r["density_" + name] = density
        r["crfd_" + name], r["prd_" + name] = cumulative_and_ranks(density)
    return r
