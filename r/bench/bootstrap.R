# Benchmark: 1000-replication bootstraps called from R against the same
# calls from C++ (build/bench/scorelink-bench, Google Benchmark), on the
# equatings of bench/bootstrap_bench.cpp:
# - random-groups equipercentile equating of the 40-item forms, the shipped
#   frequencies scaled to 4,000 persons each (largest remainders), raw scores
#   only and with scale scores;
# - CINEG equating with bivariate log-linear presmoothing (method 'A',
#   internal anchor, reliabilities 0.7 and 0.75) with scale scores.
# Serial (threads = 1, Wrapper_BootLoop; the C++ benchmark's threads:0) and
# on 2 and 4 threads. Run from the repository with the package installed:
#
#   Rscript r/bench/bootstrap.R build/bench/scorelink-bench
#
# It prints the fastest of repeated calls in each language and their ratio
# (on a shared machine the fastest call is the one least disturbed by other
# work).
args <- commandArgs(trailingOnly = TRUE)
bench_exe <- if (length(args)) args[1L] else "build/bench/scorelink-bench"
data <- if (length(args) > 1L) args[2L] else "data"
suppressPackageStartupMessages(library(scorelink))

reps <- 1000
seed <- -20261221

scaled <- function(file, n, id) {
  x <- read_frequencies(file.path(data, file), scale = c(0, 40), id = id)
  exact <- x$fd * n / x$n
  fd <- floor(exact)
  rest <- exact - fd
  while (sum(fd) < n) {
    best <- which.max(rest)
    fd[best] <- fd[best] + 1
    rest[best] <- -1
  }
  ustats(0:40, freq = fd, id = id)
}

x <- scaled("vetramathfreq.dat", 4000, "X")
y <- scaled("vetramathyfreq.dat", 4000, "Y")
rg <- equate_rg(x, y)
rg_ss <- scale_scores(rg, file.path(data, "yctmath.dat"), round = 1, range = c(100, 150))

xv <- read_fixed(file.path(data, "mondatx.dat"), c("37-38", "39-40"), c(0, 36), c(0, 12))
yv <- read_fixed(file.path(data, "mondaty.dat"), c("37-38", "39-40"), c(0, 36), c(0, 12),
                 ids = c("Y", "V"))
fits <- list(smooth_loglinear(xv, c(6, 6), anchor = "internal"),
             smooth_loglinear(yv, c(6, 6), anchor = "internal"))
cg <- equate_cineg(xv, yv, anchor = "internal", method = "equipercentile", rv1 = 0.7, rv2 = 0.75,
                   presmooth = fits)
cg_ss <- scale_scores(cg, file.path(data, "yctmondat.dat"), round = 1, range = c(1, 36))

cases <- list(
  list("BM_RandomGroupsBootstrap1000", rg, NULL),
  list("BM_RandomGroupsBootstrap1000ScaleScores", rg, rg_ss),
  list("BM_CinegLogLinearBootstrap1000", cg, cg_ss)
)

# The C++ call's times (milliseconds, the benchmark's unit) of one run of the
# benchmark program with `count` repetitions of the benchmark key.
cpp_ms <- function(key, count) {
  if (!file.exists(bench_exe)) return(NA_real_)
  filter <- paste0("^", key, "/real_time$")
  out <- system2(bench_exe, c(paste0("--benchmark_filter=", filter), "--benchmark_format=csv",
                              paste0("--benchmark_repetitions=", count)),
                 stdout = TRUE, stderr = FALSE)
  csv <- utils::read.csv(text = out[grepl("^(name|\")", out)])
  csv$real_time[csv$name == paste0(key, "/real_time")]
}
if (!file.exists(bench_exe)) message("no C++ benchmark program at ", bench_exe, ": R times only")

# R and C++ measured in turns, so that both meet the same load of the machine.
turns <- 5
per_turn <- 4
cat(sprintf("%-52s %9s %9s %7s\n", "bootstrap of 1000 replications (fastest call)", "C++ ms",
            "R ms", "R/C++"))
for (case in cases) {
  for (threads in c(1, 2, 4)) {
    key <- sprintf("%s/threads:%d", case[[1]], if (threads == 1) 0L else threads)
    call <- function() {
      bootstrap(case[[2]], reps = reps, seed = seed, threads = threads, scale_scores = case[[3]])
    }
    call()  # warm-up
    r <- cpp <- numeric()
    for (turn in seq_len(turns)) {
      cpp <- c(cpp, cpp_ms(key, per_turn))
      r <- c(r, vapply(seq_len(per_turn), function(i) {
        start <- proc.time()[["elapsed"]]
        call()
        1000 * (proc.time()[["elapsed"]] - start)
      }, numeric(1)))
    }
    cat(sprintf("%-52s %9.2f %9.2f %7.3f\n", key, min(cpp), min(r), min(r) / min(cpp)))
  }
}
