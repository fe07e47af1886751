"""Benchmark: 1000-replication bootstraps called from Python against the same
calls from C++ (bench/bootstrap_bench.cpp, run through its Google Benchmark
binary), serially and on threads.

    /usr/bin/python3 bench/python_bootstrap.py [--build BUILD_DIR] [--repetitions N]

BUILD_DIR (default build) holds the package (BUILD_DIR/python) and
BUILD_DIR/bench/scorelink-bench. Both sides set up the same equatings on the
sample data as bootstrap_bench.cpp does and time one Wrapper_BootLoop
(threads 0) or Wrapper_BootLoopThreads call; the figures are medians over N
alternating runs (C++, then Python, each at least half a second) of the
mean time per call. Prints a table and the ratio
Python / C++ of each benchmark; exits with status 1 when a ratio lies
outside 0.9..1.1.
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
REPLICATIONS = 1000
SEED = -20261221


def scaled_frequencies(fd, n):
    """The frequencies fd scaled to total n by largest remainders, as the
    C++ benchmark's read_scaled does."""
    total = sum(fd)
    exact = [f * n / total for f in fd]
    out = [math.floor(e) for e in exact]
    rest = [e - o for e, o in zip(exact, out)]
    while sum(out) < n:
        best = max(range(len(rest)), key=lambda i: (rest[i], -i))
        out[best] += 1
        rest[best] = -1.0
    return out


def setups(sl):
    """The equatings of bootstrap_bench.cpp: name -> (equating, scale scores)."""
    d = lambda name: os.path.join(DATA, name)
    x = sl.UStats.read_frequencies(d("vetramathfreq.dat"), (0, 40))
    y = sl.UStats.read_frequencies(d("vetramathyfreq.dat"), (0, 40), id="Y")
    x4 = sl.UStats.from_frequencies(scaled_frequencies(list(x.fd), 4000), (0, 40))
    y4 = sl.UStats.from_frequencies(scaled_frequencies(list(y.fd), 4000), (0, 40), id="Y")
    rg = sl.equate_rg(x4, y4)
    rg_ss = sl.scale_scores(rg, d("yctmath.dat"), round=1, range=(100, 150))

    fields = [(37, 38), (39, 40)]
    xv = sl.BStats.read_fixed(d("mondatx.dat"), fields, (0, 36), (0, 12), ids=("X", "V"))
    yv = sl.BStats.read_fixed(d("mondaty.dat"), fields, (0, 36), (0, 12), ids=("Y", "V"))
    fx = sl.smooth_loglinear(xv, 6, anchor="internal")
    fy = sl.smooth_loglinear(yv, 6, anchor="internal")
    cg = sl.equate_cineg(xv, yv, anchor="internal", method="equipercentile", rv1=0.7, rv2=0.75,
                         presmooth=(fx, fy))
    cg_ss = sl.scale_scores(cg, d("yctmondat.dat"), round=1, range=(1, 36))
    return {
        "BM_RandomGroupsBootstrap1000": (rg, None),
        "BM_RandomGroupsBootstrap1000ScaleScores": (rg, rg_ss),
        "BM_CinegLogLinearBootstrap1000": (cg, cg_ss),
    }


def time_python(sl, equating, scale, threads, repetitions, min_time=0.5):
    """Median over the repetitions of the mean seconds per bootstrap call."""
    # threads 0 in the C++ benchmark is the serial Wrapper_BootLoop, which
    # bootstrap(threads=1) calls; more threads go to Wrapper_BootLoopThreads.
    kwargs = {"seed": SEED, "scale_scores": scale, "threads": max(threads, 1)}
    sl.bootstrap(equating, REPLICATIONS, **kwargs)  # warm-up
    means = []
    for _ in range(repetitions):
        calls, start = 0, time.perf_counter()
        while True:
            sl.bootstrap(equating, REPLICATIONS, **kwargs)
            calls += 1
            elapsed = time.perf_counter() - start
            if elapsed >= min_time:
                break
        means.append(elapsed / calls)
    return statistics.median(means)


def time_cxx(exe, name, threads):
    """The C++ benchmark's real time per call, in seconds, over one run of at
    least half a second."""
    pattern = f"^{name}/threads:{threads}/real_time$"
    proc = subprocess.run([exe, f"--benchmark_filter={pattern}", "--benchmark_format=json",
                           "--benchmark_min_time=0.5"],
                          check=True, capture_output=True, text=True)
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    (b,) = json.loads(proc.stdout)["benchmarks"]
    return b["real_time"] * unit[b["time_unit"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--threads", default="0,4",
                        help="thread counts: 0 for the serial loop, or 2, 4, 8")
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import scorelink as sl

    threads = [int(t) for t in args.threads.split(",")]
    if 1 in threads:
        parser.error("threads 1 is Wrapper_BootLoopThreads with one thread in C++, a call "
                     "bootstrap() does not make (its threads=1 is the serial loop, 0 here)")
    exe = os.path.join(args.build, "bench", "scorelink-bench")
    work = setups(sl)
    print(f"{'benchmark':<52} {'C++ ms':>9} {'Python ms':>10} {'ratio':>7}")
    worst = 1.0
    for name, (equating, scale) in work.items():
        for t in threads:
            # Alternating runs, so that a change of the machine's load falls
            # on both sides alike.
            cxx, py = [], []
            for _ in range(args.repetitions):
                cxx.append(time_cxx(exe, name, t))
                py.append(time_python(sl, equating, scale, t, 1))
            c, p = statistics.median(cxx), statistics.median(py)
            ratio = p / c
            worst = max(worst, abs(ratio - 1.0) + 1.0)
            print(f"{name + '/threads:' + str(t):<52} {c * 1e3:9.2f} {p * 1e3:10.2f} {ratio:7.3f}")
    ok = worst <= 1.1
    print("within 10%" if ok else "NOT within 10%")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
