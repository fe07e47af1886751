#!/usr/bin/python3
"""Writes the expected reports and iteration traces of univariate and
bivariate log-linear presmoothing from the independent model of
loglinear_model.py and the report layouts, and checks them against the
constants of tests/smooth/loglinear_univariate_test.cpp (kU1 .. kU4, kUT and
the iteration counts) and tests/smooth/loglinear_bivariate_test.cpp (kB1,
kB2, kB3, kBT and the iteration counts):

    /usr/bin/python3 tests/smooth/oracle_loglinear.py
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loglinear_model as lm  # noqa: E402
import oracle_check as oc  # noqa: E402

SCALED_NOTE = (
    " mts[] are moments associated with the design matrix B that is\n"
    " used to obtain the log-linear solution. Columns of B are either:\n"
    " (a) powers of raw scores (using min and inc); this is\n"
    "     accomplished by setting scale=0 in Smooth_BLL(); or\n"
    " (b) scaled powers of raw scores such that for each column of\n"
    "     B, sum(elements) = 0 and sum(elements^2) = 1; this is\n"
    "     accomplished by setting scale=1 in Smooth_BLL().\n"
    "%s Letting i be a score category, the jth moment is\n"
    " mts[j] = sum_i(B[i][j-1]*rf[i]) where rf[] is either actual\n"
    " relative frequencies or fitted relative frequencies.\n\n")


def shows_b(option, scale):
    return option != 0 and scale != 0


def shows_raw(option, scale):
    return (option == 2 and scale != 0) or (option != 0 and scale == 0)


def fit_summary(r, ns, nc):
    if r["scale"]:
        out = ("Design matrix B is scaled powers of raw scores\nsuch that for any column of B, "
               "sum(elements) = 0 and\nsum(elements^2) = 1\n\n")
    else:
        out = "Design matrix B is powers of raw scores\n\n"
    name = "n_mts_raw" if r["raw_crit"] else "n_mts"
    other = name.replace("n_", "m_")
    fmt = ("|%s[i] - %s[i])/%s[i]| <= %%15.10f" % (name, other, name) if r["rel_crit"]
           else "|(%s[i] - %s[i]| <= %%15.10f" % (name, other))
    out += "Convergence criterion:  " + fmt % r["crit"] + "  for i = 1 to %d\n\n" % nc
    out += "Number of iterations to convergence = %d\n\n" % r["nit"]
    out += "Likelihood-ratio chi-square = %12.5f with %d degrees of freedom\n\n" % (
        r["lrchisq"], ns - nc - 1)
    if not r["scale"]:
        out += "Since scale=0, B_raw=B is the design matrix\n\n"
    out += "COEFFICIENTS:\n\n" + "".join("   Beta[%2d] = %12.5f\n" % (i + 1, b)
                                          for i, b in enumerate(r["beta"]))
    return out


def design_matrices(r, print_b, scores):
    out = ""
    for shown, title, head, fmt, m in (
            (shows_b(print_b, r["scale"]), "B DESIGN MATRIX", "    Deg %2d", "%10.5f", r["B"]),
            (shows_raw(print_b, r["scale"]), "B_raw DESIGN MATRIX", "           Degree %2d", "%20.5f",
             r["B_raw"])):
        if not shown:
            continue
        out += "\n\n" + title + ("\n\nCategory   Score" if scores else "\n\nCategory")
        out += "".join(head % k for k in range(1, m.shape[1] + 1)) + "\n"
        for j in range(m.shape[0]):
            out += "\n%8d%8.3f" % (j, scores[j]) if scores else "\n%8d" % j
            out += "".join(fmt % v for v in m[j])
    return out


def moment_rows(raw, actual, fitted):
    fmt = "     mts_raw[%2d]%12.5f%12.5f\n" if raw else "         mts[%2d]%12.5f%12.5f\n"
    return "".join(fmt % (i + 1, a, f) for i, (a, f) in enumerate(zip(actual, fitted)))


def univariate_report(title, filename, r, print_b, print_mts):
    c, ns = r["c"], r["ns"]
    scores = [r["min"] + j * r["inc"] for j in range(ns)]
    out = "\n\n%s\n\n" % title + "Input filename:  %s\n\n" % filename
    out += "Univariate Log-Linear Smoothing using the Multinomial Model\n\n"
    out += "Number of score categories = %d\n" % ns
    out += "Number of persons (i.e., total of frequencies) = %7d\n\n" % r["n"]
    out += "Polynomial degree = %d\n\n" % c
    out += fit_summary(r, ns, c) + design_matrices(r, print_b, scores)
    out += "\n\n" + "-" * 93 + "\n\n                      Actual      Fitted\n"
    out += "                      freqs:      freqs:\n"
    out += ("Category   Score       nct[]       mct[]          prop  fitted-prop  fitted-crfd   "
            "fitted-prd\n\n")
    for i in range(ns):
        out += "%8d%8.3f%12.0f%12.5f       %7.5f %12.5f %12.5f %12.5f\n" % (
            i, scores[i], r["nct"][i], r["mct"][i], r["nct"][i] / r["n"], r["density"][i],
            r["crfd"][i], r["prd"][i])
    if shows_b(print_mts, r["scale"]):
        out += "\n" + moment_rows(False, r["n_mts"], r["m_mts"])
    if shows_raw(print_mts, r["scale"]):
        out += "\n" + moment_rows(True, r["n_mts_raw"], r["m_mts_raw"])
    if print_mts:
        out += "\nNOTES:\n\n"
        if r["scale"]:
            out += SCALED_NOTE % " (Experience suggests that scale=1 leads to more numerical\n stability.)"
        if shows_raw(print_mts, r["scale"]):
            out += (" mts_raw[] are based on no scaling of the design matrix. Importantly,\n"
                    " however, they are central moments associated with the design\n"
                    " matrix B_raw in the sense that mts_raw[1] = mean,\n"
                    " mts_raw[2] = sd, and for j = 3,...,%d, the jth central moment\n"
                    " is mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
                    " where mean = sum_i(B_raw[i][0]*f[i]).\n\n" % c)
    return out + "*" * 70


def uv_table(r, U, q, values, fmt, header_end):
    out = "\nCategory        " + "".join("   %c=%3d" % (q, j) for j in range(r["nsv"]))
    out += "\n           Score" + "".join("%8.3f" % j for j in range(r["nsv"])) + header_end
    for i in range(r["nsu"]):
        out += "\n  %s=%3d%8.3f" % (U, i, i) + "".join(fmt % values[i * r["nsv"] + j]
                                                    for j in range(r["nsv"]))
    return out


def marginal(lead, name, r, var):
    out = lead + "                         FITTED MARGINAL DISTRIBUTION OF %c\n" % name
    out += " " * 17 + "-" * 51
    out += "\nCategory   Score         Freq     Rel Freq    Cum RFreq    Perc Rank\n\n"
    for i, f in enumerate(r["fd_" + var]):
        out += "%8d%8.3f %12.5f %12.5f %12.5f %12.5f\n" % (
            i, i, f, r["density_" + var][i], r["crfd_" + var][i], r["prd_" + var][i])
    return out


def bivariate_report(title, filename, p, q, r, print_b, print_mts, print_freq, print_bfd):
    U = p + "'" if r["anchor"] else " " + p
    cu, cv, cuv, nc, ns = r["cu"], r["cv"], len(r["cpm"]), r["nc"], r["ns"]
    out = "\n\n%s\n\n" % title + "Input filename:  %s\n\n" % filename
    out += "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n"
    if r["anchor"]:
        out += ("NOTE: In this output, variables are identified as\n%c, %s, and %c, where "
                "%c = %s + %c; i.e., %c is the \ntotal score, %s is the non-common-item score, "
                "and\n%c is the common-item score.\n\n" % (p, U, q, p, U, q, p, U, q))
    else:
        out += ("NOTE: In this output, variables are identified as %c and %c.\nSince the anchor "
                "is external (explcitly if the design is CG;\nimplicitly if the design is SG), "
                "%c does not include %c\n\n" % (p, q, p, q))
    out += "Number of score categories for %s  = %d\n" % (U, r["nsu"])
    out += "Number of score categories for %c  = %d\n" % (q, r["nsv"])
    out += "Total number of score categories = %d\n\n" % ns
    out += "Number of persons (i.e., total of frequencies) = %7d\n\n" % r["n"]
    out += "Polynomial degree for %s  = %d\n" % (U, cu) + "Polynomial degree for %c  = %d\n" % (q, cv)
    out += "Number of cross-products (%s,%c) = %d\n" % (U, q, cuv)
    if cuv:
        out += "Cross-Product moments: " + "".join(
            "  (%s%d,%c%d)%c" % (U, a, q, b, "," if k + 1 < cuv else " ")
            for k, (a, b) in enumerate(r["cpm"]))
    out += "\nNumber of columns in design matrix = %d\n\n" % nc
    out += fit_summary(r, ns, nc) + design_matrices(r, print_b, None)
    if print_freq == 1:
        out += "\n\n                      Actual      Fitted\n                      freqs:      freqs:\n"
        out += "Category               nct[]       mct[]\n\n"
        out += "".join("%8d        %12.0f%12.5f\n" % (i, r["nct"][i], r["mct"][i]) for i in range(ns))
    if print_freq == 2:
        out += "\n\n\nACTUAL FREQUENCIES\n" + uv_table(r, U, q, r["nct"], "%8.0f", "\n")
        out += "\n\n\nFITTED FREQUENCIES\n" + uv_table(r, U, q, r["mct"], "%8.3f", "\n\n")
    blocks = [(0, cu), (cu, cv), (cu + cv, cuv)]
    if shows_b(print_mts, r["scale"]):
        out += "\n\nMOMENTS\n                    Based on    Based on\n"
        out += "                      Actual      Fitted\n                       nct[]       mct[]"
        for (first, count), head in zip(blocks, ("\n\n%s moments based on B:\n\n" % U,
                                                 "\n %c moments based on B:\n\n" % q,
                                                 "\n%s%c moments based on B:\n\n" % (U, q))):
            out += head + moment_rows(False, r["n_mts"][first:first + count],
                                      r["m_mts"][first:first + count])
    raw = shows_raw(print_mts, r["scale"])
    if raw:
        for (first, count), head in zip(blocks, ("\n\n%s (central) moments based on B_raw:\n\n" % U,
                                                 "\n %c (central) moments based on B_raw:\n\n" % q,
                                                 "\n%s%c (central) moments based on B_raw:\n\n" % (U, q))):
            out += head + moment_rows(True, r["n_mts_raw"][first:first + count],
                                      r["m_mts_raw"][first:first + count])
    if print_mts:
        out += "\nNOTES:\n\n"
        if r["scale"]:
            out += SCALED_NOTE % " (Experience suggests that scale=1 is more likely to lead to\n convergence.)"
        if raw:
            out += (" mts_raw[] are based on (a) above (i.e, no scaling). Importantly,\n"
                    " however, the moments greater than or equal to 3 are central moments\n"
                    " associated with matrix B_raw in the following sense.\n"
                    " (i)   The first %d columns of B_raw are associated with the %d moments\n"
                    "       of %s:  mts_raw[1] = mean,  mts_raw[2] = sd, and for j = 3,...,%d,\n"
                    "       mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
                    "       where mean = sum_i(B_raw[i][0]*f[i]).\n"
                    " (ii)  The next %d columns of B_raw are associated with the\n"
                    "       (central) moments of of %c.\n" % (cu, cu, U, cu, cv, q))
            if cuv == 1:
                out += (" (iii) The last columns of B_raw is associated with a (central)\n"
                        "       cross-product moment.  (For example, if cpm[0][0] = 1 and\n"
                        "       cpm[0][1] = 1, then the cross-product moment is\n"
                        "       the correlation between %s and %c.)\n\n" % (U, q))
            elif cuv > 1:
                out += (" (iii) The next %d columns of B_raw are associated with %d (central)\n"
                        "       cross-product moments.  (For example, if cpm[0][0] = 1 and\n"
                        "       cpm[0][1] = 1, then the 1st cross-product moment is\n"
                        "       the correlation between %s and %c.)\n\n" % (cuv, cuv, U, q))
    out += "-" * 70
    if print_bfd == 1:
        out += "\n\nFITTED BIVARIATE FREQUENCY DISTRIBUTION OF %c AND %c: bfd[][]\n\n" % (p, q)
        out += "Category        " + "".join("   %c=%3d" % (q, j) for j in range(r["nsv"]))
        out += "\n           Score" + "".join("%8.3f" % j for j in range(r["nsv"])) + "\n\n"
        for i in range(r["nsx"]):
            out += "\n   %c=%3d%8.3f" % (p, i, i) + "".join("%8.3f" % v for v in r["bfd"][i])
    if print_bfd:
        out += marginal("\n\n\n", p, r, "x") + marginal("\n\n", q, r, "v")
    return out + "\n\n" + "*" * 70


def table(source, name):
    start = source.index("const Table %s = " % name)
    text = source[start:source.index(";", start)]
    return [[int(v) for v in row.split(",")] for row in re.findall(r"\{([^{}]*)\}", text.split("=", 1)[1])]


def check_univariate():
    src = oc.read(oc.test_path("smooth", "loglinear_univariate_test.cpp"))
    fd = [0, 3, 9, 16, 22, 14, 9, 4, 1]
    cases = [("kU1", "Fixture U1", 3, 1, 0, 0, "1e-8", 2, 2), ("kU2", "Fixture U2", 2, 0, 1, 1, "1e-6", 1, 1),
             ("kU3", "Fixture U3", 3, 1, 1, 0, "1e-6", 1, 1), ("kU4", "Fixture U4", 2, 1, 0, 1, "1e-5", 0, 0)]
    for name, title, c, scale, raw_crit, rel_crit, crit, print_b, print_mts in cases:
        r = lm.univariate(fd, 0, 1, c, scale, raw_crit, rel_crit, float(crit))
        oc.expect_literal(src, '{"%s", %d, %d, %d, %d, %s, %d, %d, %d, %s}' % (
            title, c, scale, raw_crit, rel_crit, crit, print_b, print_mts, r["nit"], name),
            name + " iterations")
        oc.expect_text(univariate_report(title, "uf.dat", r, print_b, print_mts),
                       oc.cxx_string(src, name), name)
    trace = lm.Trace()
    lm.univariate(fd, 0, 1, 3, 1, 0, 0, 1e-8, trace)
    oc.expect_text(trace.text, oc.cxx_string(src, "kUT"), "kUT")


def check_bivariate():
    src = oc.read(oc.test_path("smooth", "loglinear_bivariate_test.cpp"))
    internal, external = table(src, "kInternal"), table(src, "kExternal")
    trace = lm.Trace()
    r = lm.bivariate(internal, 1, 2, 2, [(1, 1)], 1, 0, 0, 1e-8, trace)
    oc.expect(r["nit"] == 3, "B1 iterations")
    oc.expect_text(trace.text, oc.cxx_string(src, "kBT"), "kBT")
    oc.expect_text(bivariate_report("Fixture B1", "B1.dat", "X", "V", r, 2, 2, 1, 1),
                   oc.cxx_string(src, "kB1"), "kB1")
    r = lm.bivariate(external, 0, 2, 2, [(1, 1), (2, 1)], 0, 1, 1, 1e-7)
    oc.expect(r["nit"] == 4, "B2 iterations")
    oc.expect_text(bivariate_report("Fixture B2", "B2.dat", "X", "V", r, 1, 1, 2, 2),
                   oc.cxx_string(src, "kB2"), "kB2")
    r = lm.bivariate(external, 0, 3, 2, [], 1, 1, 0, 1e-7)
    oc.expect(r["nit"] == 3, "B3 iterations")
    oc.expect_text(bivariate_report("Fixture B3", "B3.dat", "X", "V", r, 0, 2, 0, 0),
                   oc.cxx_string(src, "kB3"), "kB3")
    # kInternal on X 2..8 and V 1..4: u = x - v starts at 1, and the cross
    # product u^2 v (without u v) makes the fit depend on that origin.
    r = lm.bivariate(internal, 1, 2, 2, [(2, 1)], 1, 0, 0, 1e-10, min1=2, min2=1)
    for i, m in enumerate(r["mct"]):
        oc.expect_number(src, m, "kShiftedMct[%d]" % i)
    oc.expect_literal(src, "kShiftedIterations = %d;" % r["nit"], "shifted iterations")
    at_zero = lm.bivariate(internal, 1, 2, 2, [(2, 1)], 1, 0, 0, 1e-10)
    oc.expect(max(abs(a - b) for a, b in zip(r["mct"], at_zero["mct"])) > 1e-3,
              "the shifted fit depends on the origin of u")


def print_shifted():
    src = oc.read(oc.test_path("smooth", "loglinear_bivariate_test.cpp"))
    r = lm.bivariate(table(src, "kInternal"), 1, 2, 2, [(2, 1)], 1, 0, 0, 1e-10, min1=2, min2=1)
    print(r["nit"])
    print(", ".join(repr(float(m)) for m in r["mct"]))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--print-shifted":
        print_shifted()
        return
    check_univariate()
    check_bivariate()
    oc.finish("oracle_loglinear")


if __name__ == "__main__":
    main()
