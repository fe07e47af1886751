# Scale scores and bootstrap standard errors.

.y_scale <- function(eq) {
  x <- eq$inputs
  switch(eq$design,
         rg = c(x$y$min, x$y$max, x$y$inc),
         sg = ,
         cb = c(x$xy$var2$min, x$xy$var2$max, x$xy$var2$inc),
         cineg = c(x$yv$var1$min, x$yv$var1$max, x$yv$var1$inc),
         irt = {
           raw <- eq$runs[[1L]]$old_form$raw
           c(raw[1L], raw[length(raw)], 1)
         })
}

#' Equated scale scores
#'
#' Converts the equated raw scores of every method of an equating into
#' unrounded and rounded scale scores through the raw-to-scale conversion
#' table of form Y.
#'
#' @param equating An equating (\code{\link{equate_rg}}, \code{\link{equate_sg}},
#'   \code{\link{equate_cineg}}, \code{\link{postsmooth}}, \code{\link{irt_equate}}).
#' @param yct Y's conversion table: a file name (read by the library), or a
#'   data frame or matrix of two columns (raw score, scale score) with one row
#'   per raw score of \code{yscale} and one below and above them
#'   (conventionally at min - inc/2 and max + inc/2).
#' @param yscale Y's raw-score scale, \code{c(min, max)} or \code{c(min, max,
#'   inc)}; the default is the scale of Y in the equating.
#' @param round 0 leaves the scale scores unrounded; 1 also rounds them to
#'   units, 2 to tens, ... within \code{range}.
#' @param range The lowest and highest rounded scale score, \code{c(low,
#'   high)}, needed with \code{round}.
#' @param name The table's name in the report when \code{yct} is in memory
#'   (default \code{"<memory>"}).
#' @return An object of class \code{scorelink_scale_scores}: \code{unrounded}
#'   and \code{rounded} (one row per raw score of X and one column per
#'   method), their moments, and the conversion \code{table}.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' eq <- equate_rg(x, y, method = "all")
#' ss <- scale_scores(eq, scorelink_example("yctmath.dat"), round = 1, range = c(100, 150))
#' head(as.data.frame(ss))
#' # a table in memory
#' tab <- data.frame(raw = c(-0.5, 0:40, 40.5), scale = seq(100, 150, length.out = 43))
#' scale_scores(eq, tab)
#' @export
scale_scores <- function(equating, yct, yscale = NULL, round = 0, range = NULL, name = NULL) {
  call <- sys.call()
  if (!inherits(equating, "scorelink_equating")) {
    .stop("equating must be the result of an equating, not ", class(equating)[1L], call = call)
  }
  ys <- if (is.null(yscale)) .y_scale(equating) else .scale(yscale, "yscale", call = call)
  digit <- .count(round, "round", 0, call = call)
  if (digit > 9L) .stop("round must be 0 (unrounded) or a digit 1..9, not ", digit, call = call)
  low <- high <- 0L
  if (digit > 0L) {
    if (is.null(range)) .stop("rounded scale scores need range = c(lowest, highest)", call = call)
    if (!is.numeric(range) || length(range) != 2L || !all(vapply(range, .is_count, logical(1)))) {
      .stop("range must be two whole numbers c(lowest, highest), not ", .show(range), call = call)
    }
    if (range[1L] > range[2L]) .stop("range ", .show(range), " must rise", call = call)
    low <- as.integer(range[1L])
    high <- as.integer(range[2L])
  } else if (!is.null(range)) {
    .stop("range limits rounded scale scores: give round as well", call = call)
  }
  if (is.character(yct)) {
    file <- .file(yct, "yct", call = call)
    runs <- lapply(equating$runs, function(r) {
      .lib(cpp_scale_file(r$ptr, ys[1L], ys[2L], ys[3L], file, digit, low, high), call)
    })
  } else {
    if (is.data.frame(yct)) yct <- as.matrix(yct)
    if (!is.matrix(yct) || !is.numeric(yct) || ncol(yct) < 2L) {
      .stop("yct must be a file name or a table of rows (raw score, scale score)", call = call)
    }
    if (anyNA(yct[, 1:2])) .stop("the conversion table holds missing values (NA)", call = call)
    label <- .name(name, call = call)
    runs <- lapply(equating$runs, function(r) {
      .lib(cpp_scale_table(r$ptr, ys[1L], ys[2L], ys[3L], as.double(yct[, 1L]),
                           as.double(yct[, 2L]), label, digit, low, high), call)
    })
  }
  cols <- function(field) {
    m <- do.call(cbind, lapply(runs, function(r) t(r[[field]])))
    dimnames(m) <- list(NULL, equating$methods)
    m
  }
  moments <- function(field) {
    m <- do.call(rbind, lapply(runs, function(r) r[[field]]))
    dimnames(m) <- list(equating$methods, .moment_names)
    if (!length(equating$runs[[1L]]$xfd)) m[] <- NA_real_  # no frequencies of X to weight them
    m
  }
  table <- t(runs[[1L]]$yct)
  colnames(table) <- c("raw", "scale")
  structure(list(equating = equating, methods = equating$methods, scores = equating$scores,
                 unrounded = cols("essu"), rounded = if (digit > 0L) cols("essr"),
                 moments_unrounded = moments("umts"),
                 moments_rounded = if (digit > 0L) moments("rmts"),
                 table = as.data.frame(table), yct_file = runs[[1L]]$yct_file, yscale = ys,
                 round = digit, range = c(low, high), runs = runs),
            class = "scorelink_scale_scores")
}

#' Bootstrap standard errors
#'
#' Estimates the standard errors of the equated raw scores (and scale
#' scores) of an equating by resampling: the persons of the data for
#' unsmoothed equatings, the fitted distributions for presmoothed ones. Each
#' replication calls the same library wrapper as the equating itself. With
#' \code{threads} above 1 the replications are equated on that many threads;
#' the numbers are the same, bit for bit, on any number of threads.
#'
#' @param equating An equating by \code{\link{equate_rg}},
#'   \code{\link{equate_sg}} or \code{\link{equate_cineg}} (with or without
#'   presmoothing; not kernel or continuized log-linear equating, which the
#'   library's bootstrap does not run: kernel equating comes with its
#'   delta-method standard errors).
#' @param reps The number of replications (at least 2).
#' @param seed The generator's seed: a negative whole number starts it afresh
#'   (L'Ecuyer's combined generator with a shuffle); a positive one continues
#'   the sequence of an earlier bootstrap (its \code{next_seed}). Each wrapper
#'   call of the equating starts from \code{seed}.
#' @param threads The number of threads (at least 1).
#' @param scale_scores The \code{\link{scale_scores}} of the same equating,
#'   for the standard errors of the scale scores as well.
#' @return An object of class \code{scorelink_bootstrap}: \code{se} and
#'   \code{mean} (one row per raw score, one column per method),
#'   \code{average_se}, and with scale scores \code{scale_se},
#'   \code{scale_mean}, \code{scale_average_se} (and \code{rounded_se}, ...
#'   when they are rounded); \code{next_seed}.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' eq <- equate_rg(x, y)
#' ss <- scale_scores(eq, scorelink_example("yctmath.dat"), round = 1, range = c(100, 150))
#' b <- bootstrap(eq, reps = 200, scale_scores = ss, threads = 2)
#' b
#' plot(b)
#' @export
bootstrap <- function(equating, reps = 1000, seed = -15, threads = 1, scale_scores = NULL) {
  call <- sys.call()
  if (!inherits(equating, "scorelink_equating")) {
    .stop("equating must be the result of an equating, not ", class(equating)[1L], call = call)
  }
  if (equating$smoothing %in% c("kernel", "continuized")) {
    .stop("the bootstrap does not run kernel or continuized log-linear equating",
          if (equating$smoothing == "kernel") "; its delta-method standard errors are in se" else "",
          call = call)
  }
  if (inherits(equating, c("scorelink_postsmoothing", "scorelink_irt_equating"))) {
    .stop("the bootstrap runs equatings by equate_rg, equate_sg and equate_cineg, not ",
          if (inherits(equating, "scorelink_irt_equating")) "IRT equating" else "postsmoothing",
          call = call)
  }
  reps <- .count(reps, "reps", 2, call = call)
  threads <- .count(threads, "threads", 1, call = call)
  if (!.is_count(seed) || seed == 0 || abs(seed) > .Machine$integer.max) {
    .stop("seed must be a non-zero whole number within the range of an integer, not ", .show(seed),
          call = call)
  }
  seed <- as.integer(seed)
  if (!is.null(scale_scores)) {
    if (!inherits(scale_scores, "scorelink_scale_scores") ||
        !identical(scale_scores$equating$runs[[1L]]$ptr, equating$runs[[1L]]$ptr)) {
      .stop("scale_scores must be the scale scores of the same equating", call = call)
    }
    scales <- lapply(scale_scores$runs, function(s) s$ptr)
  } else {
    scales <- rep(list(NULL), length(equating$runs))
  }
  runs <- Map(function(r, s) .lib(cpp_bootstrap(r$ptr, s, reps, seed, threads), call),
              equating$runs, scales)
  cols <- function(field) {
    m <- do.call(cbind, lapply(runs, function(r) t(r[[field]])))
    dimnames(m) <- list(NULL, equating$methods)
    m
  }
  averages <- function(field) setNames(unlist(lapply(runs, function(r) r[[field]])), equating$methods)
  out <- list(equating = equating, scale_scores = scale_scores, methods = equating$methods,
              scores = equating$scores, reps = reps, seed = seed, threads = threads,
              next_seed = runs[[length(runs)]]$next_seed, se = cols("bse"), mean = cols("mean"),
              average_se = averages("ave_bse"))
  if (!is.null(scale_scores)) {
    out$scale_se <- cols("bseu")
    out$scale_mean <- cols("meanu")
    out$scale_average_se <- averages("ave_bseu")
    if (scale_scores$round > 0L) {
      out$rounded_se <- cols("bser")
      out$rounded_mean <- cols("meanr")
      out$rounded_average_se <- averages("ave_bser")
    }
  }
  out$runs <- runs
  structure(out, class = "scorelink_bootstrap")
}
