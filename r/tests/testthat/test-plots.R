# Every plot method draws on a null device without error.

test_that("each plot method draws", {
  x <- read_frequencies(file.path(data_dir(), "vetramathfreq.dat"), scale = c(0, 40))
  y <- read_frequencies(file.path(data_dir(), "vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
  xv <- read_fixed(file.path(data_dir(), "mondatx.dat"), c("37-38", "39-40"), c(0, 36), c(0, 12))
  eq <- equate_rg(x, y, method = "all")
  b <- bootstrap(eq, reps = 20)
  ss <- scale_scores(eq, file.path(data_dir(), "yctmath.dat"), round = 1, range = c(100, 150))
  ps <- postsmooth(equate_rg(x, y), equate_rg(y, x), rep(0.3, 41), rep(0.3, 41), s = 0.2)
  dir <- data_copy()
  on.exit(unlink(dir, recursive = TRUE))
  irt <- irt_equate(file.path(dir, "irt_items_x.dat"), file.path(dir, "irt_items_y.dat"),
                    file.path(dir, "irt_theta_x.dat"), file.path(dir, "irt_theta_y.dat"))
  objects <- list(x, bstats(c(1, 2, 2, 3), c(0, 1, 1, 2)), eq, b, ss, ps, smooth_betabin(x),
                  smooth_loglinear(x, 4), smooth_loglinear(xv, c(4, 4), anchor = "internal"), irt)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  for (o in objects) expect_no_error(plot(o), message = class(o)[1])
  expect_no_error(plot(eq, type = "differences", se = b, methods = c("linear", "equipercentile")))
  expect_no_error(plot(irt, type = "equating"))
})
