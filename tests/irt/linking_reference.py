#!/usr/bin/python3
"""Independent reference values for tests/irt/linking_test.cpp.

Computes the Haebara and Stocking-Lord criteria of a small mixed-format
common-item set at fixed (A, B), and their minimisers, from textbook forms of
the item response functions (3PL, graded response, generalized partial credit
with the first step term omitted, nominal response), evaluating a transformed
item as the untransformed item at the re-expressed ability u:
new-form item on the old scale at u = (theta - B) / A, old-form item on the
new scale at u = A theta + B.

The minimisers come from Gauss-Newton iterations on the residual vector of
each least-squares criterion with central-difference Jacobians, run until the
step is below 1e-14, so they are accurate far beyond the tolerance the test
uses.

Run:  /usr/bin/python3 tests/irt/linking_reference.py
It prints the C++ table rows pasted into linking_test.cpp.
"""
import numpy as np

# The files the test writes (kept identical to kNewItems etc. in the test).
NEW_ITEMS = """6
1 L3 2 0 1 1.7
 1.10 -0.50 0.20
2 l3 2 0 1 1.7
 0.80 0.60 0.15
3 GR 4 0 1 2 3 1.7
 0.95 -1.10 0.05 1.20
4 PC 3 0 1 2 1.7
 0.75 0.30 0.0 0.60 -0.60
5 NR 3 0 1 2 1.0
 -0.90 0.20 0.70 -0.30 0.50 -0.20
6 L3 2 0 1 1.7
 1.30 1.20 0.25
"""
OLD_ITEMS = """6
11 L3 2 0 1 1.7
 0.97 -0.36 0.19
12 L3 2 0 1 1.7
 0.69 0.91 0.16
13 GR 4 0 1 2 3 1.7
 0.84 -1.05 0.27 1.57
14 PC 3 0 1 2 1.7
 0.66 0.55 0.0 0.70 -0.68
15 NR 3 0 1 2 1.0
 -0.79 0.18 0.60 -0.15 0.47 -0.32
16 L3 2 0 1 1.7
 1.00 0.00 0.20
"""
COMMON = """5
3 13
1 11
2 12
5 15
4 14
"""
NEW_THETA = """9
-2.0 0.5
-1.5 1
-1.0 2
-0.5 3
0.0 3.5
0.5 3
1.0 2
1.5 1
2.0 0.5
"""
OLD_THETA = """7
-2.4 0.03
-1.6 0.10
-0.8 0.20
0.0 0.30
0.8 0.20
1.6 0.12
2.4 0.05
"""


def parse_items(text):
    tok = text.split()
    n = int(tok[0])
    pos = 1
    items = {}
    for _ in range(n):
        iid = int(tok[pos]); model = tok[pos + 1].upper(); ncat = int(tok[pos + 2])
        pos += 3
        scoring = [float(v) for v in tok[pos:pos + ncat]]; pos += ncat
        D = float(tok[pos]); pos += 1
        count = {"L3": 3, "GR": ncat, "PC": ncat + 2, "NR": 2 * ncat}[model]
        par = [float(v) for v in tok[pos:pos + count]]; pos += count
        items[iid] = dict(model=model, ncat=ncat, scoring=np.array(scoring),
                          D=1.0 if model == "NR" else D, par=par)
    return items


def parse_theta(text):
    tok = text.split()
    n = int(tok[0])
    v = np.array([float(t) for t in tok[1:1 + 2 * n]]).reshape(n, 2)
    return v[:, 0], v[:, 1]


def probs(item, u):
    """Category probabilities (ncat,) of an untransformed item at ability u."""
    m, D, p = item["model"], item["D"], item["par"]
    if m == "L3":
        a, b, c = p
        p2 = c + (1 - c) / (1 + np.exp(-D * a * (u - b)))
        return np.array([1 - p2, p2])
    if m == "GR":
        a, bounds = p[0], p[1:]
        star = [1.0] + [1 / (1 + np.exp(-D * a * (u - bk))) for bk in bounds] + [0.0]
        return np.array([star[k] - star[k + 1] for k in range(item["ncat"])])
    if m == "PC":
        a, loc, d = p[0], p[1], p[2:]
        steps = [0.0] + [D * a * (u - (loc - dk)) for dk in d[1:]]
        z = np.cumsum(steps)
        e = np.exp(z - z.max())
        return e / e.sum()
    ncat = item["ncat"]
    z = np.array(p[:ncat]) * u + np.array(p[ncat:])
    e = np.exp(z - z.max())
    return e / e.sum()


new_items = parse_items(NEW_ITEMS)
old_items = parse_items(OLD_ITEMS)
ctok = COMMON.split()
pairs = [(new_items[int(ctok[1 + 2 * r])], old_items[int(ctok[2 + 2 * r])])
         for r in range(int(ctok[0]))]
new_t, new_w = parse_theta(NEW_THETA)
old_t, old_w = parse_theta(OLD_THETA)
K = sum(nw["ncat"] for nw, _ in pairs)


def residuals(method, sym, std, A, B):
    """Residuals whose sum of squares is the criterion."""
    out = []
    parts = []
    if sym != 1:
        parts.append((old_t, old_w, lambda nw, ow, t: (probs(ow, t), probs(nw, (t - B) / A), nw)))
    if sym != 0:
        parts.append((new_t, new_w, lambda nw, ow, t: (probs(nw, t), probs(ow, A * t + B), nw)))
    for t_pts, w_pts, pair_probs in parts:
        div = 1.0
        if std == 1:
            div = (K if method == "HA" else 1.0) * w_pts.sum()
        for t, w in zip(t_pts, w_pts):
            scale = np.sqrt(w / div)
            if method == "HA":
                for nw, ow in pairs:
                    own, other, _ = pair_probs(nw, ow, t)
                    out.extend(scale * (own - other))
            else:
                T = 0.0
                for nw, ow in pairs:
                    own, other, item = pair_probs(nw, ow, t)
                    T += np.dot(item["scoring"], own - other)
                out.append(scale * T)
    return np.array(out)


def criterion(method, sym, std, A, B):
    r = residuals(method, sym, std, A, B)
    return float(np.dot(r, r))


def solve(method, sym, std, A=1.0, B=0.0):
    x = np.array([A, B])
    h = 1e-6
    for _ in range(200):
        r = residuals(method, sym, std, *x)
        J = np.empty((r.size, 2))
        for i in range(2):
            e = np.zeros(2); e[i] = h
            J[:, i] = (residuals(method, sym, std, *(x + e)) -
                       residuals(method, sym, std, *(x - e))) / (2 * h)
        step = np.linalg.lstsq(J, -r, rcond=None)[0]
        x = x + step
        if np.abs(step).max() < 1e-14:
            break
    return x


# Moment methods on the common items' slopes and locations.
slopes_new, slopes_old, loc_new, loc_old = [], [], [], []
for nw, ow in pairs:
    if nw["model"] == "NR":
        n = nw["ncat"]
        for k in range(n):
            slopes_new.append(nw["par"][k]); slopes_old.append(ow["par"][k])
            loc_new.append(-nw["par"][n + k] / nw["par"][k])
            loc_old.append(-ow["par"][n + k] / ow["par"][k])
    else:
        slopes_new.append(nw["par"][0]); slopes_old.append(ow["par"][0])
        if nw["model"] == "L3":
            loc_new.append(nw["par"][1]); loc_old.append(ow["par"][1])
        elif nw["model"] == "GR":
            loc_new.extend(nw["par"][1:]); loc_old.extend(ow["par"][1:])
        else:  # PC: location - d[k], k = 2..ncat
            loc_new.extend(nw["par"][1] - d for d in nw["par"][3:])
            loc_old.extend(ow["par"][1] - d for d in ow["par"][3:])
ln, lo = np.array(loc_new), np.array(loc_old)
A_mm = np.mean(slopes_new) / np.mean(slopes_old)
A_ms = lo.std() / ln.std()
print("// mean/mean A, B; mean/sigma A, B")
print("%.17g, %.17g, %.17g, %.17g" % (A_mm, lo.mean() - A_mm * ln.mean(),
                                      A_ms, lo.mean() - A_ms * ln.mean()))

print("// method, sym, std, A, B, criterion")
for method in ("HA", "SL"):
    for sym in (0, 1, 2):
        for std in (0, 1):
            for A, B in ((1.1, 0.15), (0.95, -0.1)):
                print("{'%s', %d, %d, %.2f, %.2f, %.17g}," %
                      (method[0], sym, std, A, B, criterion(method, sym, std, A, B)))
print("// method, sym, std, A, B (minimiser)")
for method in ("HA", "SL"):
    for sym in (0, 1, 2):
        for std in (0, 1):
            A, B = solve(method, sym, std)
            print("{'%s', %d, %d, %.15f, %.15f}," % (method[0], sym, std, A, B))
