# Every family against the C++ library: each example program's report,
# byte for byte, from the same analysis made with the package (the numbers
# of the reports are the library's to five or six decimals; bootstrap
# standard errors agree only when every draw and every equating does).

test_that("random groups: mean, linear and equipercentile with scale scores", {
  expected <- cpp_example_report("random_groups", "random_groups.out")
  actual <- in_data({
    x <- read_frequencies("vetramathfreq.dat", scale = c(0, 40), id = "X")
    y <- read_frequencies("vetramathyfreq.dat", scale = c(0, 40), id = "Y")
    parts <- list(report(x, "Form X (new form)"), report(y, "Form Y (old form)"))
    titles <- c(mean = "Random groups: mean equating", linear = "Random groups: linear equating",
                equipercentile = "Random groups: equipercentile equating")
    for (m in names(titles)) {
      eq <- equate_rg(x, y, method = m)
      ss <- scale_scores(eq, "yctmath.dat", round = 1, range = c(100, 150))
      parts <- c(parts, list(report(eq, titles[[m]]), report(ss, titles[[m]])))
    }
    do.call(text_of, parts)
  })
  expect_same_report(actual, expected)
})

test_that("single group: the three methods with scale scores", {
  expected <- cpp_example_report("single_group", "single_group.out")
  actual <- in_data({
    xy <- read_bivariate("vetramathxy.dat", c(0, 40), c(0, 40))
    parts <- list(report(xy, "Forms X and Y taken by one group", tables = FALSE))
    # All three methods in one call: the same reports as three calls.
    eq <- equate_sg(xy, method = "all")
    titles <- c("Single group: mean equating", "Single group: linear equating",
                "Single group: equipercentile equating")
    ss <- scale_scores(eq, "yctmath.dat", round = 1, range = c(100, 150))
    for (k in 1:3) {
      one <- equate_sg(xy, method = eq$methods[k])
      expect_identical(one$equated[, 1], eq$equated[, k])
      parts <- c(parts, list(report(one, titles[k]),
                             report(scale_scores(one, "yctmath.dat", round = 1, range = c(100, 150)),
                                    titles[k])))
    }
    do.call(text_of, parts)
  })
  expect_same_report(actual, expected)
})

test_that("CINEG: linear and equipercentile methods, synthetic densities", {
  expected <- cpp_example_report("cineg", "cineg out")
  actual <- in_data({
    xv <- common_items("mondatx.dat", "X", "mondatx-temp")
    yv <- common_items("mondaty.dat", "Y", "mondaty-temp")
    lin <- equate_cineg(xv, yv, anchor = "internal", method = "linear", rv1 = "kr21", rv2 = "kr21")
    eqp <- equate_cineg(xv, yv, anchor = "internal", method = "equipercentile", rv1 = "kr21",
                        rv2 = "kr21")
    text_of(report(lin, "Mondat X to Y: linear methods, internal anchor"),
            report(eqp, "Mondat X to Y: equipercentile methods, internal anchor"),
            report(eqp, "Mondat X to Y: synthetic densities", what = "densities"))
  })
  expect_same_report(actual, expected)
})

test_that("beta-binomial presmoothing: two and four parameters", {
  expected <- cpp_example_report("beta_binomial", "BetaBinomial.out")
  actual <- in_data({
    parts <- list()
    for (form in list(c("vetramathfreq.dat", "X", "0.91"), c("vetramathyfreq.dat", "Y", "0.90"))) {
      x <- read_frequencies(form[1], scale = c(0, 40), id = form[2])
      parts <- c(parts, list(
        report(smooth_betabin(x, parameters = 2),
               sprintf("Form %s: two-parameter beta, binomial error", form[2])),
        report(smooth_betabin(x, parameters = 4, reliability = as.numeric(form[3])),
               sprintf("Form %s: four-parameter beta, compound binomial error", form[2]))))
    }
    do.call(text_of, parts)
  })
  expect_same_report(actual, expected)
})

test_that("univariate log-linear presmoothing, with the iteration trace", {
  expected <- cpp_example_report("loglinear_univariate", "loglinear_univariate.out")
  expected_trace <- cpp_example_report("loglinear_univariate", "loglinear_univariate_trace.out")
  in_data({
    x <- read_frequencies("vetramathfreq.dat", scale = c(0, 40))
    f2 <- smooth_loglinear(x, 2, design_matrix = "scaled", criterion = 0.00001,
                           criterion_type = "absolute", criterion_on = "design")
    f4 <- smooth_loglinear(x, 4, design_matrix = "powers", criterion = 0.000001)
    f6 <- smooth_loglinear(x, 6, trace = TRUE)
    expect_same_report(text_of(report(f2, "Form X, degree 2 (scaled design)", print_B = 1),
                               report(f4, "Form X, degree 4 (raw powers)", print_mts = 1),
                               report(f6, "Form X, degree 6 (scaled design)")), expected)
    expect_same_report(f6$trace, expected_trace)
  })
})

test_that("bivariate log-linear presmoothing, internal anchor and single group", {
  expected <- cpp_example_report("loglinear_bivariate", "loglinear_bivariate.out")
  expected_trace <- cpp_example_report("loglinear_bivariate", "loglinear_bivariate_trace.out")
  in_data({
    xv <- common_items("mondatx.dat", "X", "mondatx-xv.dat")
    fxv <- smooth_loglinear(xv, c(6, 6), anchor = "internal", trace = TRUE)
    xy <- read_bivariate("vetramathxy.dat", c(0, 40), c(0, 40))
    fxy <- smooth_loglinear(xy, c(4, 4), cross = rbind(c(1, 1), c(2, 1)), criterion = 0.00001,
                            criterion_type = "absolute", criterion_on = "design")
    expect_same_report(text_of(
      report(fxv, "Form X and common items, internal anchor", print_bfd = 1),
      report(fxy, "Forms X and Y, single group", print_mts = 1)), expected)
    expect_same_report(fxv$trace, expected_trace)
  })
})

test_that("CINEG with log-linear presmoothing, scale scores and a parametric bootstrap", {
  expected <- cpp_example_report("cineg_loglinear_bootstrap", "cineg_loglinear_bootstrap.out")
  actual <- in_data({
    xv <- common_items("mondatx.dat", "X", "mondatx-xv.dat")
    yv <- common_items("mondaty.dat", "Y", "mondaty-yv.dat")
    fxv <- smooth_loglinear(xv, c(6, 6), anchor = "internal")
    fyv <- smooth_loglinear(yv, c(6, 6), anchor = "internal")
    eq <- equate_cineg(xv, yv, anchor = "internal", method = "equipercentile",
                       rv1 = reliability_kr21(12, xv$var2$mts[["mean"]], xv$var2$mts[["sd"]]),
                       rv2 = "kr21", presmooth = list(fxv, fyv))
    ss <- scale_scores(eq, "yctmondat.dat", round = 1, range = c(1, 36))
    b <- bootstrap(eq, reps = 1000, seed = -20261221, scale_scores = ss, threads = 4)
    text_of(report(fxv, "Population 1: form X and common items", print_mts = 1),
            report(fyv, "Population 2: form Y and common items", print_mts = 1),
            report(eq, "Mondat X to Y: log-linear presmoothing"),
            report(ss, "Mondat X to Y: scale scores"),
            report(b, "Mondat X to Y: parametric bootstrap"))
  })
  expect_same_report(actual, expected)
})

test_that("random groups: nonparametric bootstrap of raw and scale scores", {
  expected <- cpp_example_report("random_groups_bootstrap", "random_groups_bootstrap.out")
  actual <- in_data({
    x <- read_frequencies("vetramathfreq.dat", scale = c(0, 40))
    y <- read_frequencies("vetramathyfreq.dat", scale = c(0, 40), id = "Y")
    eq <- equate_rg(x, y)
    ss <- scale_scores(eq, "yctmath.dat", round = 1, range = c(100, 150))
    b <- bootstrap(eq, reps = 500, seed = -15235, scale_scores = ss)
    raw_only <- bootstrap(eq, reps = 500, seed = -15235)
    expect_identical(raw_only$se, b$se)
    # The bias table belongs to the raw scores only in the example.
    both <- unclass(report(b, "Random groups: bootstrap standard errors", bias = TRUE))
    plain <- unclass(report(b, "Random groups: bootstrap standard errors"))
    raw <- unclass(report(raw_only, "Random groups: bootstrap standard errors", bias = TRUE))
    scale_part <- substring(plain, nchar(unclass(report(raw_only,
                                                       "Random groups: bootstrap standard errors"))) + 1L)
    text_of(report(eq, "Random groups: equipercentile equating"),
            report(ss, "Random groups: equipercentile equating"), raw, scale_part)
  })
  expect_same_report(actual, expected)
})

test_that("IRT linking: symmetric and old-scale criteria", {
  expected <- cpp_example_report("irt_linking", "irt_linking.out")
  actual <- in_data({
    files <- c("irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat", "irt_theta_x.dat",
               "irt_theta_y.dat")
    a <- irt_link(files[1], files[2], files[3], files[4], files[5], transform = "stocking-lord",
                  title = "IRT linking: symmetric, standardized criteria")
    b <- irt_link(files[1], files[2], files[3], files[4], files[5], criterion = "old-scale",
                  standardize = FALSE, title = "IRT linking: old-scale criteria")
    expect_identical(unname(a$files), c("irt_items_x.dat.ST", "irt_theta_x.dat.ST"))
    text_of(report(a), report(b))
  })
  expect_same_report(actual, expected)
})

test_that("IRT true-score and observed-score equating with scale scores", {
  expected <- cpp_example_report("irt_equating", "irt_equating.out")
  actual <- in_data({
    link <- irt_link("irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat", "irt_theta_x.dat",
                     "irt_theta_y.dat", haebara = FALSE, transform = "stocking-lord",
                     title = "IRT linking of X to the scale of Y")
    eq <- irt_equate(link$files[["items"]], "irt_items_y.dat", link$files[["theta"]],
                     "irt_theta_y.dat", method = "both", w1 = 0.5)
    ss <- scale_scores(eq, "yctirt.dat", round = 1, range = c(100, 150))
    text_of(report(link), report(eq, "IRT true-score and observed-score equating of X to Y"),
            report(ss, "IRT equated scale scores of X"))
  })
  expect_same_report(actual, expected)
})

test_that("postsmoothing: both directions, bootstrap standard errors, two smoothing parameters", {
  expected <- cpp_example_report("postsmoothing", "postsmoothing.out")
  actual <- in_data({
    x <- read_frequencies("vetramathfreq.dat", scale = c(0, 40))
    y <- read_frequencies("vetramathyfreq.dat", scale = c(0, 40), id = "Y")
    xy <- equate_rg(x, y)
    yx <- equate_rg(y, x)
    bxy <- bootstrap(xy, reps = 500, seed = -15235)
    # The example's second bootstrap continues the generator's sequence.
    byx <- bootstrap(yx, reps = 500, seed = bxy$next_seed)
    parts <- list(report(xy, "Random groups: X equated to Y"),
                  report(yx, "Random groups: Y equated to X"))
    for (s in c(0.1, 0.3)) {
      ps <- postsmooth(xy, yx, se_xy = bxy, se_yx = byx, s = s, prlow = 0.5, prhigh = 99.5)
      parts <- c(parts, list(report(ps, sprintf("Random groups: cubic-spline postsmoothing, s = %.1f", s))))
    }
    do.call(text_of, parts)
  })
  expect_same_report(actual, expected)
})

test_that("kernel equating with its standard errors: random groups and CINEG", {
  expected <- cpp_example_report("kernel_equating", "kernel_equating.out")
  actual <- in_data({
    x <- read_frequencies("vetramathfreq.dat", scale = c(0, 40))
    y <- read_frequencies("vetramathyfreq.dat", scale = c(0, 40), id = "Y")
    rg <- equate_rg(x, y, presmooth = list(smooth_loglinear(x, 6), smooth_loglinear(y, 6)),
                    continuize = "kernel")
    table <- paste0(sprintf("   %12.5f %12.5f %12.5f\n", rg$scores, rg$equated[, "kernel"],
                            rg$se[, "kernel"]), collapse = "")
    xv <- common_items("mondatx.dat", "X", "mondatx-xv.dat")
    yv <- common_items("mondaty.dat", "Y", "mondaty-yv.dat")
    cg <- equate_cineg(xv, yv, anchor = "internal", method = "fe-chained", continuize = "kernel",
                       presmooth = list(smooth_loglinear(xv, c(6, 6), anchor = "internal"),
                                        smooth_loglinear(yv, c(6, 6), anchor = "internal")))
    expect_identical(colnames(cg$se), c("FE", "ChainedE"))
    expect_true(all(cg$se > 0))
    text_of(report(rg, "Random groups: kernel equating"),
            "\n\nRandom groups: kernel equating with standard errors\n\n",
            "  Raw Score (X)      y-equiv         S.E.\n\n", table,
            report(cg, "Mondat X to Y: kernel equating"))
  })
  expect_same_report(actual, expected)
  expect_false(file.exists("Bmatrix.out"))  # the diagnostic file went to a folder of the session
})

test_that("continuized log-linear equating: random groups and CINEG", {
  expected <- cpp_example_report("continuized_loglinear", "continuized_loglinear.out")
  actual <- in_data({
    x <- read_frequencies("vetramathfreq.dat", scale = c(0, 40))
    y <- read_frequencies("vetramathyfreq.dat", scale = c(0, 40), id = "Y")
    fx <- smooth_loglinear(x, 6)
    fy <- smooth_loglinear(y, 6)
    rg <- equate_rg(fx, fy, continuize = "loglinear")
    expect_identical(rg$methods, "cll")
    xv <- common_items("mondatx.dat", "X", "mondatx-xv.dat")
    yv <- common_items("mondaty.dat", "Y", "mondaty-yv.dat")
    cg <- equate_cineg(smooth_loglinear(xv, c(6, 6), anchor = "internal"),
                       smooth_loglinear(yv, c(6, 6), anchor = "internal"), anchor = "internal",
                       continuize = "loglinear")
    expect_identical(cg$methods, c("FE", "ChainedE"))
    text_of(report(fx, "Form X: log-linear fit of degree 6", print_mts = 1),
            report(fy, "Form Y: log-linear fit of degree 6", print_mts = 1),
            report(rg, "Random groups: continuized log-linear equating"),
            report(cg, "Mondat X to Y: continuized log-linear equating"))
  })
  expect_same_report(actual, expected)
})
