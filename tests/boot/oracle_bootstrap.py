#!/usr/bin/python3
"""Independent model of the bootstrap: the generator (L'Ecuyer's combined
multiplicative congruential generator with a Bays-Durham shuffle of 32
entries, in 32-bit integer arithmetic, single-precision result), the
nonparametric resampling of a frequency distribution by ranks, mean and
linear random-groups equating of each resample, and the accumulation into
means and standard errors; plus the parametric draws from cumulative
proportions.

Recomputes the constants of tests/boot/resample_test.cpp and
tests/boot/bootloop_test.cpp and checks them against those files:

    /usr/bin/python3 tests/boot/oracle_bootstrap.py          # about a minute
    /usr/bin/python3 tests/boot/oracle_bootstrap.py --quick  # without the 26-million-draw case
"""

import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle_check as oc  # noqa: E402


class Generator:
    def __init__(self):
        self.s2 = 1
        self.table = [0] * 32
        self.j = 0
        self.last_y = None

    @staticmethod
    def first(s):
        s = 40014 * (s % 53668) - 12211 * (s // 53668)
        return s + 2147483563 if s < 0 else s

    @staticmethod
    def second(s):
        s = 40692 * (s % 52774) - 3791 * (s // 52774)
        return s + 2147483399 if s < 0 else s

    def draw(self, seed):
        """Returns (u as a double holding a single-precision value, new seed)."""
        s1 = seed
        if s1 == 0:
            return float(np.float32(0.2853809)), 1454538876
        if s1 < 0:
            s1 = -s1
            self.s2 = s1
            for m in range(39, -1, -1):
                s1 = self.first(s1)
                if m < 32:
                    self.table[m] = s1
            self.j = self.table[0] // 67108862
        s1 = self.first(s1)
        self.s2 = self.second(self.s2)
        y = self.table[self.j] - self.s2
        if y < 1:
            y += 2147483562
        self.table[self.j] = s1
        self.j = y // 67108862
        self.last_y = y
        u = np.float32(y * 4.656613057391769e-10)
        if u >= np.float32(1.0):  # kept just below 1 so that it still picks a person
            u = np.nextafter(np.float32(1.0), np.float32(0.0))
        return float(u), s1


def draw_ranks(gen, seed, n):
    d = []
    for _ in range(n):
        u, seed = gen.draw(seed)
        d.append(float(np.float32(int(n * u + 1.0))))
    return sorted(d), seed


def resample(gen, seed, fd):
    """Frequencies of a nonparametric resample of the persons of fd."""
    n = sum(fd)
    d, seed = draw_ranks(gen, seed, n)
    out = [0] * len(fd)
    nxt, c = 0, 0
    for k in range(len(fd)):
        c += fd[k]
        while nxt < n and int(d[nxt] + 0.00001) <= c:
            out[k] += 1
            nxt += 1
    return out, seed


def moments(fd):
    """Mean and s.d. of the scores 0, 1, ... with frequencies fd."""
    n = float(sum(fd))
    mean = sum(f * i for i, f in enumerate(fd)) / n
    m2 = sum(f * (i - mean) ** 2 for i, f in enumerate(fd)) / n
    return mean, math.sqrt(m2)


def rg_bootstrap(method, fx, fy, seed, nboot):
    gen = Generator()
    k = len(fx)
    total = [0.0] * k
    squares = [0.0] * k
    for _ in range(nboot):
        bx, seed = resample(gen, seed, fx)
        by, seed = resample(gen, seed, fy)
        mx, sx = moments(bx)
        my, sy = moments(by)
        a = 1.0 if method == "M" else sy / sx
        b = my - a * mx
        for j in range(k):
            e = a * j + b
            total[j] += e
            squares[j] += e * e
    mean, bse = [0.0] * k, [0.0] * k
    ave = 0.0
    for j in range(k):
        mean[j] = total[j] / nboot
        v = (squares[j] / nboot - mean[j] * mean[j]) * nboot / (nboot - 1.0)
        ave += fx[j] * v
        bse[j] = math.sqrt(v) if v > 0.00001 else 0.0
    return mean, bse, math.sqrt(ave / sum(fx)), seed


def main():
    quick = "--quick" in sys.argv
    resample_src = oc.read(oc.test_path("boot", "resample_test.cpp"))
    loop_src = oc.read(oc.test_path("boot", "bootloop_test.cpp"))

    # The first six draws of seed -12345 and the seed after each.
    gen = Generator()
    seed = -12345
    for i in range(6):
        u, seed = gen.draw(seed)
        oc.expect_literal(resample_src, "{%d, %sf}" % (seed, repr(u)), "draw %d of seed -12345" % i)

    # Seed 0 and seed -1 give the fixed first draw.
    for start in (0, -1):
        u, s = Generator().draw(start)
        oc.expect(u == float(np.float32(0.2853809)) and s == 1454538876, "first draw of %d" % start)

    # Seed -7 draws the ranks 3 4 4 5 5 6 7 8 9 10 of ten persons.
    d, seed = draw_ranks(Generator(), -7, 10)
    oc.expect_literal(resample_src, " ".join(str(int(r)) for r in d), "ranks of seed -7")
    oc.expect_literal(resample_src, "EXPECT_EQ(seed, %d);" % seed, "seed after ten draws of -7")
    oc.expect_literal(resample_src, "%d %d %d %d %d | %d %d %d %d | %d" % tuple(int(r) for r in d),
                      "ranks of seed -7 by cell")

    # The random-groups bootstrap: x 2 3 4 1, y 1 4 3 2, four replications of seed -5.
    for method in ("M", "L"):
        mean, bse, ave, seed = rg_bootstrap(method, [2, 3, 4, 1], [1, 4, 3, 2], -5, 4)
        for j in range(4):
            oc.expect_number(loop_src, mean[j], "%s mean %d" % (method, j))
            oc.expect_number(loop_src, bse[j], "%s bse %d" % (method, j))
        oc.expect_number(loop_src, ave, "%s average bse" % method)
        oc.expect_literal(loop_src, "EXPECT_EQ(seed, %d);" % seed, "seed after the bootstrap")

    # Twenty persons drawn from the cumulative proportions .1 .35 .8 1 (seed -9).
    gen = Generator()
    seed = -9
    cum = [0.1, 0.35, 0.8, 1.0]
    counts = [0] * 4
    for _ in range(20):
        u, seed = gen.draw(seed)
        for k, c in enumerate(cum):
            if c > u:
                counts[k] += 1
                break
    oc.expect_literal(loop_src, "the counts %d, %d, %d, %d" % tuple(counts), "parametric counts")

    if not quick:
        # Draw number 26443749 from seed -3 has y = 2147483549, which rounds to 1.
        gen = Generator()
        seed = -3
        for _ in range(26443749):
            u, seed = gen.draw(seed)
        oc.expect(gen.last_y == 2147483549 and u < 1.0, "draw 26443749 of seed -3")
        oc.expect_literal(resample_src, "Draw number 26443749 from seed -3 has y = %d" % gen.last_y,
                          "y of draw 26443749")

    oc.finish("oracle_bootstrap")


if __name__ == "__main__":
    main()
