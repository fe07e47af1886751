# Bad input gives R errors with clear messages; the library's own endings
# become errors of class "scorelink_error" and never end the session.

x <- ustats(0:10, freq = c(2, 5, 9, 14, 20, 25, 21, 15, 10, 6, 3))
y <- ustats(0:10, freq = c(1, 3, 8, 12, 18, 22, 24, 19, 12, 7, 4), id = "Y")
xv <- bstats(c(3, 5, 6, 8, 9, 4), c(1, 2, 2, 3, 3, 1), c(0, 10), c(0, 4), ids = c("X", "V"))

test_that("argument errors name what is wrong", {
  cases <- list(
    list(quote(ustats(c(1, 2), freq = c(1, 2, 3))), "2 scores but 3 frequencies"),
    list(quote(ustats(0:3, freq = c(1, -1, 2, 0))), "must not be negative: element 2 is -1"),
    list(quote(ustats(0:3, freq = c(1, 1.5, 2, 0))), "must be whole numbers"),
    list(quote(ustats(c(1, NA, 3))), "missing scores"),
    list(quote(ustats(c(1, 3), freq = c(1, 1), scale = c(0, 4, 2))), "not a point of the scale"),
    list(quote(ustats(1:3, scale = c(5, 1))), "not a rising scale"),
    list(quote(ustats(1:3, id = "XY")), "id must be one character"),
    list(quote(bstats(1:3, 1:4)), "one score per person each, not 3 and 4"),
    list(quote(bstats(matrix(1:6, 2), scale1 = c(0, 2))), "one row per score of scale1"),
    list(quote(equate_rg(x, y, method = "fast")),
         "\"fast\" is not a method of the random-groups design; choose \"mean\""),
    list(quote(equate_rg(1:11, y)), "x must be score data made by ustats()"),
    list(quote(equate_rg(x, y, method = "linear", presmooth = list(smooth_loglinear(x, 2),
                                                                   smooth_loglinear(y, 2)))),
         "not a method of the random-groups design with presmoothing"),
    list(quote(equate_rg(x, y, presmooth = list(smooth_loglinear(y, 2), smooth_loglinear(y, 2)))),
         "made from other data than x"),
    list(quote(equate_cineg(xv, xv)), "give anchor"),
    list(quote(equate_cineg(xv, xv, anchor = "inside")), "anchor must be one of \"internal\""),
    list(quote(equate_cineg(xv, xv, anchor = "external", method = "mfe")),
         "modified frequency estimation needs the anchor reliabilities"),
    list(quote(equate_cineg(xv, xv, anchor = "external", w1 = 2)), "w1 must be a weight"),
    list(quote(equate_cineg(xv, xv, anchor = "external", method = "tucker", rv1 = 1.5, rv2 = 0.5)),
         "rv1 must lie in"),
    list(quote(smooth_loglinear(x, degree = 11)), "degree 11 needs more than the 11 score points"),
    list(quote(smooth_loglinear(xv, degree = 2, cross = list(c(3, 1)))), "lie within 1..2"),
    list(quote(smooth_betabin(x, parameters = 3)), "parameters must be one of"),
    list(quote(bootstrap(equate_rg(x, y), reps = 1)), "reps must be at least 2"),
    list(quote(bootstrap(equate_rg(x, y), threads = 0)), "threads must be at least 1"),
    list(quote(bootstrap(equate_rg(x, y), seed = 0)), "seed must be a non-zero whole number"),
    list(quote(scale_scores(equate_rg(x, y), cbind(c(-0.5, 0:10, 10.5), 1:13), round = 1)),
         "rounded scale scores need range"),
    list(quote(postsmooth(equate_rg(x, y, "linear"), equate_rg(y, x), rep(1, 11), rep(1, 11), s = 1)),
         "xy must be an unsmoothed equipercentile equating"),
    list(quote(postsmooth(equate_rg(x, y), equate_rg(y, x), rep(1, 10), rep(1, 11), s = 1)),
         "se_xy must hold one standard error per score \\(11\\)"),
    list(quote(plot(equate_rg(x, y), methods = "linear")), "\"linear\" is not among the methods"),
    list(quote(irt_equate("a", "b", method = "all")), "method must be one of \"both\"")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = !grepl("\\\\", case[[2]]),
                 label = deparse(case[[1]]))
  }
})

test_that("library endings are R errors with the library's message and the user's call", {
  cases <- list(
    list(quote(ustats(c(1, 2, 50), scale = c(0, 10))),
         "RawGet_USTATS: score 50 of person 3 lies outside the scale 0..10"),
    list(quote(read_frequencies(file.path(tempdir(), "no-such-file.dat"), scale = c(0, 40))),
         "no-such-file.dat\" cannot be opened for reading"),
    list(quote(scale_scores(equate_rg(x, y), cbind(1:5, 1:5))),
         "the conversion table has 5 rows, but the raw scores 0 to 10 by 1 need 13"),
    list(quote(reliability_kr21(1, 0.5, 0.5)), "reliability_kr21")
  )
  for (case in cases) {
    e <- tryCatch(eval(case[[1]]), error = identity)
    expect_s3_class(e, "scorelink_error")
    expect_match(conditionMessage(e), case[[2]], fixed = TRUE)
    expect_match(deparse(conditionCall(e))[1], paste0("^", deparse(case[[1]][[1]])))
  }
  # The package goes on working after an ending.
  expect_s3_class(ustats(c(1, 2), scale = c(0, 10)), "scorelink_ustats")
})

test_that("an ending in a bootstrap replication, also on a worker thread, is an R error", {
  two <- ustats(c(1, 2), scale = c(0, 3))
  four <- ustats(0:3, id = "Y")
  eq <- equate_rg(two, four, method = "linear")
  for (threads in c(1, 2, 4)) {
    expect_error(bootstrap(eq, reps = 50, threads = threads),
                 "linear equating needs scores that vary", class = "scorelink_error")
  }
  expect_s3_class(bootstrap(equate_rg(two, four, method = "mean"), reps = 20, threads = 4),
                  "scorelink_bootstrap")
})

test_that("objects loaded from a file say that their records are gone", {
  saved <- unserialize(serialize(x, NULL))
  expect_error(equate_rg(saved, y), "saved and loaded again")
  expect_error(report(saved), "make it again in this session")
})
