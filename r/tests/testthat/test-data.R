# Score data from vectors, tables, data frames and files, against values
# worked out by hand.

small <- c(0, 1, 1, 2, 2, 2, 3)  # scale 0..4: frequencies 1, 2, 3, 1, 0

test_that("the statistics of one variable are those of the data", {
  x <- ustats(small, scale = c(0, 4))
  expect_identical(x$fd, c(1L, 2L, 3L, 1L, 0L))
  expect_identical(x$n, 7L)
  expect_equal(x$mts[["mean"]], 11 / 7)
  expect_equal(x$mts[["sd"]], sqrt(40) / 7)  # divisor n
  expect_equal(x$crfd, cumsum(x$fd) / 7)
  # percentile rank of score k: 100 (F(k - 1) + f(k) / 2)
  expect_equal(x$prd, 100 * (c(0, head(x$crfd, -1)) + x$rfd / 2))
  expect_identical(x$scores, c(0, 1, 2, 3, 4))
})

test_that("scores, frequencies, tables and data frames make the same record", {
  by_scores <- ustats(small, scale = c(0, 4))
  same <- function(a, b) {
    a$ptr <- b$ptr <- NULL
    expect_identical(a, b)
  }
  cases <- list(
    ustats(0:4, freq = c(1, 2, 3, 1, 0)),
    ustats(c(3, 0, 2, 1), freq = c(1, 1, 3, 2), scale = c(0, 4)),
    ustats(table(small), scale = c(0, 4)),
    ustats(data.frame(s = small), score = "s", scale = c(0, 4)),
    ustats(data.frame(a = 0:4, n = c(1, 2, 3, 1, 0)), score = 1, frequency = "n")
  )
  for (case in cases) same(case, by_scores)
})

test_that("a scale with another increment places the scores on it", {
  x <- ustats(c(0.5, 1, 1, 2.5), scale = c(0, 3, 0.5))
  expect_identical(x$fd, c(0L, 1L, 2L, 0L, 0L, 1L, 0L))
  expect_identical(x$scores, seq(0, 3, by = 0.5))
})

test_that("two variables: margins, bivariate frequencies and correlation", {
  a <- c(1, 2, 2, 3, 4)
  b <- c(2, 2, 3, 3, 4)
  xy <- bstats(a, b, scale1 = c(0, 4), scale2 = c(0, 4))
  expect_identical(xy$var1$fd, c(0L, 1L, 2L, 1L, 1L))
  expect_equal(xy$cov12, mean(a * b) - mean(a) * mean(b))
  expect_equal(xy$corr12, cor(a, b))
  expect_identical(xy$bfd[["2", "3"]], 1L)
  from_table <- bstats(table(a, b), scale1 = c(0, 4), scale2 = c(0, 4))
  from_matrix <- bstats(unclass(xy$bfd), scale1 = c(0, 4), scale2 = c(0, 4))
  from_frame <- bstats(data.frame(p = a, q = b), columns = c("p", "q"), scale1 = c(0, 4),
                       scale2 = c(0, 4))
  for (other in list(from_table, from_matrix, from_frame)) {
    expect_identical(other$bfd, xy$bfd)
    expect_identical(other$corr12, xy$corr12)
  }
})

test_that("the readers give the records of the same data in memory", {
  dir <- data_dir()
  x <- read_frequencies(file.path(dir, "vetramathfreq.dat"), scale = c(0, 40))
  d <- read.table(file.path(dir, "vetramathfreq.dat"))
  m <- ustats(d[[1]], freq = d[[2]], scale = c(0, 40))
  expect_identical(m$fd, x$fd)
  expect_identical(m$mts, x$mts)
  xy <- read_bivariate(file.path(dir, "vetramathxy.dat"), c(0, 40), c(0, 40))
  s <- read.table(file.path(dir, "vetramathxy.dat"))
  expect_identical(bstats(s[[1]], s[[2]], c(0, 40), c(0, 40))$bfd, xy$bfd)
  one <- read_scores(file.path(dir, "vetramathxy.dat"), scale = c(0, 40), column = 2, id = "Y")
  expect_identical(one$fd, xy$var2$fd)
  lines <- readLines(file.path(dir, "mondatx.dat"))
  xv <- read_fixed(file.path(dir, "mondatx.dat"), list(c(37, 38), c(39, 40)), c(0, 36), c(0, 12))
  expect_identical(xv$var1$fd, tabulate(as.integer(substr(lines, 37, 38)) + 1L, 37L))
  expect_identical(xv$var2$fd, tabulate(as.integer(substr(lines, 39, 40)) + 1L, 13L))
  total <- read_fixed(file.path(dir, "mondatx.dat"), "37-38", c(0, 36))
  expect_s3_class(total, "scorelink_ustats")
  expect_identical(total$fd, xv$var1$fd)
})

test_that("KR-21 is the closed form and KR-20 the one of the item responses", {
  expect_equal(reliability_kr21(12, 7.5, 2.8), 12 / 11 * (1 - 7.5 * 4.5 / (12 * 2.8^2)))
  file <- file.path(data_dir(), "mondatx.dat")
  items <- seq(3, 36, by = 3)
  lines <- readLines(file)
  resp <- sapply(items, function(i) as.integer(substr(lines, i, i)))
  total <- rowSums(resp)
  p <- colMeans(resp)
  kr20 <- 12 / 11 * (1 - sum(p * (1 - p)) / mean((total - mean(total))^2))
  expect_equal(reliability_kr20(file, items), kr20)
})
