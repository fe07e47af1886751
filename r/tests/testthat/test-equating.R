# Equating against closed forms and identities: forms equated to themselves,
# linear equating from the moments, scale scores through a linear table, the
# bootstrap on any number of threads.

x <- ustats(0:10, freq = c(2, 5, 9, 14, 20, 25, 21, 15, 10, 6, 3))
y <- ustats(0:10, freq = c(1, 3, 8, 12, 18, 22, 24, 19, 12, 7, 4), id = "Y")

test_that("mean and linear equating are the lines of the moments", {
  eq <- equate_rg(x, y, method = c("mean", "linear"))
  slope <- y$mts[["sd"]] / x$mts[["sd"]]
  intercept <- y$mts[["mean"]] - slope * x$mts[["mean"]]
  expect_equal(eq$equated[, "linear"], intercept + slope * x$scores)
  expect_equal(eq$equated[, "mean"], x$scores + y$mts[["mean"]] - x$mts[["mean"]])
  expect_equal(eq$slope, c(mean = 1, linear = slope))
  expect_equal(eq$intercept, c(mean = y$mts[["mean"]] - x$mts[["mean"]], linear = intercept))
})

test_that("a form equated to itself keeps its scores, in every design", {
  cases <- list(
    rg = equate_rg(x, x, method = "all"),
    sg = equate_sg(bstats(rep(0:10, x$fd), rep(0:10, x$fd), c(0, 10), c(0, 10)), method = "all")
  )
  v <- rep(0:4, c(3, 6, 8, 5, 2))
  total <- v + rep(c(0:5, 1:4, 2:6, 3:7, 5:6), length.out = length(v))
  xv <- bstats(total, v, c(0, 12), c(0, 4), ids = c("X", "V"))
  yv <- bstats(total, v, c(0, 12), c(0, 4), ids = c("Y", "V"))
  cases$cineg <- equate_cineg(xv, yv, anchor = "internal", method = c("linear", "fe-chained"))
  for (name in names(cases)) {
    eq <- cases[[name]]
    data <- eq$inputs[[1]]
    fd <- if (is.null(data$fd)) data$var1$fd else data$fd
    for (m in eq$methods) {
      # Equipercentile equivalents are the scores themselves where X has persons.
      keep <- if (m %in% c("FE", "ChainedE", "equipercentile")) fd > 0 else TRUE
      expect_equal(eq$equated[keep, m], eq$scores[keep], tolerance = 1e-9,
                   label = paste(name, m))
    }
  }
})

test_that("presmoothed fits keep the moments they fit", {
  fit <- smooth_loglinear(x, degree = 3)
  fitted <- summary(fit)$table["fitted", ]
  expect_equal(fitted[1:3], x$mts[1:3], tolerance = 1e-6, ignore_attr = TRUE)
  bb <- smooth_betabin(x, parameters = 2)
  expect_equal(bb$fmoments[["mean"]], x$mts[["mean"]], tolerance = 1e-9)
  expect_equal(sum(bb$density), 1)
  eq <- equate_rg(x, y, presmooth = list(fit, smooth_loglinear(y, degree = 3)))
  expect_identical(eq$methods, "equipercentile")
  expect_true(all(diff(eq$equated[, 1]) > 0))
})

test_that("scale scores through a linear table are the same line of the equated scores", {
  eq <- equate_rg(x, y, method = "all")
  table <- cbind(c(-0.5, 0:10, 10.5), 100 + 2 * c(-0.5, 0:10, 10.5))
  ss <- scale_scores(eq, table, round = 1, range = c(100, 118))
  expect_equal(ss$unrounded, 100 + 2 * eq$equated)
  expect_equal(ss$rounded, pmin(pmax(floor(100 + 2 * eq$equated + 0.5), 100), 118))
  df <- as.data.frame(ss)
  expect_identical(nrow(df), 11L)
  expect_identical(names(df)[1:4], c("score", "mean", "mean_ss", "mean_ss_rounded"))
})

test_that("the bootstrap gives the same numbers on any number of threads and repeats with its seed", {
  eq <- equate_rg(x, y, method = c("linear", "equipercentile"))
  ss <- scale_scores(eq, cbind(c(-0.5, 0:10, 10.5), c(-0.5, 0:10, 10.5) * 3), round = 1,
                     range = c(0, 30))
  one <- bootstrap(eq, reps = 60, seed = -7, scale_scores = ss)
  for (threads in c(2, 3, 8)) {
    more <- bootstrap(eq, reps = 60, seed = -7, scale_scores = ss, threads = threads)
    expect_identical(more$se, one$se)
    expect_identical(more$rounded_se, one$rounded_se)
    expect_identical(more$next_seed, one$next_seed)
  }
  # Scale scores 3 times the raw scores: standard errors 3 times as large
  # (equipercentile equivalents stay within the table's raw scores).
  expect_equal(one$scale_se[, "equipercentile"], 3 * one$se[, "equipercentile"])
  other <- bootstrap(eq, reps = 60, seed = -8)
  expect_false(identical(other$se, one$se))
  df <- as.data.frame(one)
  expect_identical(nrow(df), length(x$scores))
  expect_true(all(c("linear", "linear_se", "linear_ss_se", "equipercentile_ss_rounded_se") %in%
                    names(df)))
})

test_that("postsmoothing of a form with itself stays near the identity", {
  xy <- equate_rg(x, x)
  ps <- postsmooth(xy, xy, se_xy = rep(0.2, 11), se_yx = rep(0.2, 11), s = 0.2)
  inside <- x$prd > 0.5 & x$prd < 99.5
  expect_equal(ps$equated[inside, 1], x$scores[inside], tolerance = 1e-6)
})

test_that("IRT: a form linked and equated to itself", {
  dir <- data_copy()
  on.exit(unlink(dir, recursive = TRUE))
  items <- file.path(dir, "irt_items_y.dat")
  theta <- file.path(dir, "irt_theta_y.dat")
  common <- file.path(dir, "self.dat")
  writeLines(c("30", paste(1:30, 1:30)), common)
  link <- irt_link(items, items, common, theta, theta)
  expect_equal(unname(link$coefficients[, "A"]), rep(1, 4), tolerance = 1e-5)
  expect_equal(unname(link$coefficients[, "B"]), rep(0, 4), tolerance = 1e-5)
  eq <- irt_equate(items, items, theta, theta)
  above <- eq$theta > -99
  expect_equal(eq$equated[above, "IRT Tr Scr"], eq$scores[above], tolerance = 1e-4)
  expect_equal(eq$equated[, "IRT Ob Scr"], eq$scores, tolerance = 1e-6)
  tcc <- irt_tcc(eq, c(-1, 0, 1))
  expect_identical(tcc$new, tcc$old)
  expect_true(all(diff(tcc$new) > 0))
})

test_that("kernel and continuized log-linear equating of a form to itself keep its scores", {
  fx <- smooth_loglinear(x, degree = 4)
  xy <- bstats(rep(0:10, x$fd), rep(0:10, x$fd), c(0, 10), c(0, 10))
  fxy <- smooth_loglinear(xy, degree = 4, cross = list(c(1, 1), c(2, 2)))
  for (family in c("kernel", "loglinear")) {
    rg <- equate_rg(x, x, presmooth = list(fx, fx), continuize = family)
    expect_equal(rg$equated[, 1], x$scores, tolerance = 1e-4, label = paste("rg", family))
    cb <- equate_cb(fxy, fxy, continuize = family, wx = 0.3, wy = 0.7)
    sg <- equate_sg(fxy, continuize = family)
    expect_equal(cb$equated[, 1], sg$equated[, 1], tolerance = 1e-4, label = paste("cb", family))
  }
  kernel <- equate_rg(x, x, presmooth = list(fx, fx), continuize = "kernel")
  expect_identical(dim(kernel$se), c(11L, 1L))
  expect_true(all(kernel$se > 0))
  df <- as.data.frame(kernel)
  expect_identical(names(df), c("score", "kernel", "kernel_se"))
  expect_error(bootstrap(kernel), "delta-method standard errors are in se")
  expect_error(report(equate_cb(fxy, fxy, continuize = "kernel")), "no report of counterbalanced")
  expect_error(equate_rg(x, x, method = "linear", presmooth = list(fx, fx), continuize = "kernel"),
               "not a method of the random-groups design with kernel equating")
  xv <- bstats(c(3, 5, 6, 8, 9, 4, 7, 2), c(1, 2, 2, 3, 3, 1, 2, 1), c(0, 10), c(0, 4))
  f <- smooth_loglinear(xv, degree = c(2, 2))
  expect_error(equate_cineg(f, f, anchor = "external", method = "mfe", continuize = "kernel",
                            rv1 = 0.5, rv2 = 0.5), "has no modified frequency estimation")
  expect_error(equate_rg(x, x, continuize = "kernel"), "give presmooth")
})
