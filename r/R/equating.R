# Equating: random groups, single group, common-item non-equivalent groups
# (with or without presmoothing) and cubic-spline postsmoothing.

# Method names (those of the command-line program) and the wrapper codes.
.rs_codes <- c(mean = "M", linear = "L", equipercentile = "E")
.rs_names <- c(M = "mean", L = "linear", E = "equipercentile")

# A CINEG name: the linear wrapper code, or the equipercentile methods it
# asks for.
.cg_names <- list(
  mean = "M", linear = "L", tucker = "L", "levine-observed" = "L", "levine-true" = "L",
  "chained-linear" = "L",
  fe = "FE", "frequency-estimation" = "FE", mfe = "MFE", "modified-frequency-estimation" = "MFE",
  "fe-mfe" = c("FE", "MFE"), "chained-equipercentile" = "ChainedE",
  "fe-chained" = c("FE", "ChainedE"), equipercentile = c("FE", "MFE", "ChainedE")
)

# The wrapper code computing a set of equipercentile methods (MFE with chained
# equipercentile comes only with every method).
.cg_equipercentile <- function(wanted) {
  key <- paste(sort(unique(wanted)), collapse = "+")
  switch(key, "FE" = "E", "MFE" = "F", "FE+MFE" = "G", "ChainedE" = "C",
         "ChainedE+FE" = "H", "ChainedE+MFE" = "A", "ChainedE+FE+MFE" = "A")
}

.method_names <- function(method, call) {
  if (!is.character(method) || !length(method) || anyNA(method)) {
    .stop("method must be one or more method names, not ", .show(method), call = call)
  }
  method
}

.unknown_method <- function(name, known, design, presmoothed, call) {
  smooth <- if (is.character(presmoothed)) paste0(" with ", presmoothed, " equating") else
    if (presmoothed) " with presmoothing" else ""
  .stop("\"", name, "\" is not a method of the ", design, " design", smooth, "; choose ",
        paste0("\"", known, "\"", collapse = ", "), " or \"all\"", call = call)
}

.rs_method_codes <- function(method, presmoothed, design, call, family = NULL) {
  known <- if (presmoothed) "equipercentile" else names(.rs_codes)
  codes <- character()
  for (name in .method_names(method, call)) {
    new <- if (name == "all") .rs_codes[known] else if (name %in% known) .rs_codes[[name]] else
      .unknown_method(name, known, design, if (is.null(family)) presmoothed else family, call)
    codes <- union(codes, unname(new))
  }
  codes
}

# The one wrapper code of a kernel or continuized log-linear CINEG equating
# (family: "kernel" or "loglinear"); neither has modified frequency
# estimation.
.cg_continuized_code <- function(method, family, call) {
  names_ok <- c("fe", "frequency-estimation", "chained", "chained-equipercentile", "fe-chained")
  wanted <- character()
  for (name in .method_names(method, call)) {
    kind <- if (name == "all") c("FE", "ChainedE") else if (name == "chained") "ChainedE" else
      .cg_names[[name]]
    if (is.null(kind) || kind[1L] %in% c("M", "L")) .unknown_method(name, names_ok, "CINEG", family, call)
    if ("MFE" %in% kind) {
      .stop(family, " equating has no modified frequency estimation; choose \"fe\", ",
            "\"chained\", \"fe-chained\" or \"all\", not \"", name, "\"", call = call)
    }
    wanted <- c(wanted, kind)
  }
  .cg_equipercentile(wanted)
}

.cg_method_codes <- function(method, presmoothed, with_mfe, call) {
  linear <- character()
  wanted <- character()
  for (name in .method_names(method, call)) {
    if (name == "all") {
      if (!presmoothed) linear <- c(linear, "L")
      wanted <- c(wanted, "FE", "ChainedE", if (with_mfe) "MFE")
      next
    }
    kind <- .cg_names[[name]]
    if (is.null(kind) || (presmoothed && kind[1L] %in% c("M", "L"))) {
      known <- names(.cg_names)
      if (presmoothed) known <- known[!vapply(.cg_names, function(k) k[1L] %in% c("M", "L"), logical(1))]
      .unknown_method(name, known, "CINEG", presmoothed, call)
    }
    if (kind[1L] %in% c("M", "L")) linear <- c(linear, kind) else wanted <- c(wanted, kind)
  }
  codes <- intersect(c("M", "L"), linear)
  if (length(wanted)) codes <- c(codes, .cg_equipercentile(wanted))
  codes
}

# An equating result from the fields of its wrapper calls (runs) and the
# names of each run's columns.
.new_equating <- function(design, smoothing, runs, keys, inputs, class = NULL) {
  methods <- unlist(keys)
  if (anyDuplicated(methods)) .stop("the methods ", .show(methods), " repeat a name", call = NULL)
  first <- runs[[1L]]
  scores <- .scale_points(c(first$min, first$max, first$inc))
  equated <- do.call(cbind, lapply(runs, function(r) t(r$eraw)))
  dimnames(equated) <- list(NULL, methods)
  moments <- do.call(rbind, lapply(runs, function(r) r$mts))
  dimnames(moments) <- list(methods, .moment_names)
  slope <- intercept <- numeric()
  synthetic <- list()
  for (i in seq_along(runs)) {
    r <- runs[[i]]
    for (k in seq_along(keys[[i]])) {
      label <- r$names[k]
      index <- NA_integer_
      if (r$family %in% c("rg", "sg") && r$method %in% c("M", "L")) index <- 1L
      else if (r$family == "cineg" && r$method %in% c("M", "L")) index <- k
      else if (label == "BH-FE") index <- 1L
      else if (label == "BH-MFE") index <- 2L
      if (!is.na(index)) {
        slope[keys[[i]][k]] <- r$a[index]
        intercept[keys[[i]][k]] <- r$b[index]
      }
    }
    if (r$family %in% c("cineg", "cineg-loglinear") && !(r$method %in% c("M", "L", "C"))) {
      y <- inputs[[2L]]$var1
      for (m in intersect(c("FE", "MFE"), r$names)) {
        row <- if (m == "FE") 1L else 2L
        synthetic[[m]] <- list(x = data.frame(score = scores, density = r$fxs[row, ]),
                               y = data.frame(score = y$scores, density = r$gys[row, ]))
      }
    }
  }
  structure(list(design = design, smoothing = smoothing, methods = methods, scores = scores,
                 equated = equated, moments = moments, slope = slope, intercept = intercept,
                 synthetic = synthetic, inputs = inputs, runs = runs),
            class = c(class, "scorelink_equating"))
}

# The fits of presmooth (one or a pair), each made from the data it must fit.
.checked_fits <- function(data, presmooth, classes, count, call) {
  fits <- if (inherits(presmooth, classes)) list(presmooth) else presmooth
  if (!is.list(fits) || length(fits) != count) {
    .stop("presmooth must be ", if (count == 2L) "a list of the two fits" else "one fit",
          call = call)
  }
  for (f in fits) {
    if (!inherits(f, classes)) {
      .stop("presmooth takes fits made by ", paste(classes, collapse = " or "), ", not ",
            class(f)[1L], call = call)
    }
  }
  if (count == 2L && !identical(class(fits[[1L]]), class(fits[[2L]]))) {
    .stop("the fits of presmooth must be of one kind", call = call)
  }
  for (i in seq_len(count)) {
    d <- data[[i]]
    if (!is.null(d) && !identical(fits[[i]]$data$ptr, d$ptr)) {
      .stop("the fit ", i, " of presmooth was made from other data than ", names(data)[i],
            "; give the score data the fit was made from", call = call)
    }
  }
  fits
}

.fit_classes <- c("scorelink_betabin", "scorelink_loglinear")

# Kernel (TRUE) or continuized log-linear (FALSE) equating, or neither (NULL).
.continuization <- function(value, presmooth, call) {
  if (is.null(value)) return(NULL)
  kernel <- .choice(value, c(kernel = TRUE, loglinear = FALSE), "continuize", call = call)
  if (is.null(presmooth)) {
    .stop("continuize = \"", value, "\" equates through log-linear fits: give presmooth",
          call = call)
  }
  kernel
}

.continuized_smoothing <- function(kernel) if (kernel) "kernel" else "continuized"
# The column of a random-groups, single-group or counterbalanced equating,
# as the command-line program names it.
.continuized_key <- function(kernel) if (kernel) "kernel" else "cll"

# The delta-method standard errors of a kernel equating (one column per
# method; none for the reserved MFE column). The library's routines write
# their diagnostic file Bmatrix.out to the current folder: here a folder of
# the session's own.
.kernel_se <- function(eq, call) {
  se <- do.call(cbind, lapply(eq$runs, function(r) .in_temp_dir(t(.lib(cpp_kernel_se(r$ptr), call)))))
  dimnames(se) <- list(NULL, eq$methods)
  se
}

# Evaluates code with the session's temporary folder as the current folder
# (for the library's kernel routines, which write Bmatrix.out there).
.in_temp_dir <- function(code) {
  old <- setwd(tempdir())
  on.exit(setwd(old))
  force(code)
}

#' Random-groups equating
#'
#' Equates form X to form Y from two independent groups, one per form, by
#' mean, linear and equipercentile equating; with presmoothed distributions
#' (\code{\link{smooth_betabin}}, \code{\link{smooth_loglinear}}) by
#' equipercentile equating of the fitted distributions.
#'
#' @param x,y Score data of forms X and Y (\code{\link{ustats}} or a reader),
#'   or their presmoothing fits (then \code{presmooth} is taken from them).
#' @param method \code{"mean"}, \code{"linear"}, \code{"equipercentile"}, a
#'   vector of them, or \code{"all"}: one wrapper call of the library each.
#'   With presmoothing only \code{"equipercentile"}.
#' @param presmooth \code{NULL}, or the list of the two fits of \code{x} and
#'   \code{y} (both beta-binomial or both log-linear).
#' @param continuize \code{NULL} (the default) equates the discrete
#'   distributions; \code{"kernel"} (kernel equating, with the delta-method
#'   standard errors in \code{se}) or \code{"loglinear"} (continuized
#'   log-linear equating) equates the continuous distributions of the
#'   log-linear fits of \code{presmooth}. The column is named \code{"kernel"}
#'   or \code{"cll"}.
#' @return An object of class \code{scorelink_equating}: a list with
#'   \code{design}, \code{smoothing}, \code{methods}, \code{scores} (the raw
#'   scores of X), \code{equated} (a matrix, one row per score and one column
#'   per method), \code{moments} (of the equated scores, weighted by the
#'   frequencies of X), \code{slope} and \code{intercept} (of the methods that
#'   are lines), \code{inputs} and \code{runs} (every field of the library's
#'   settings and results records).
#' @seealso \code{\link{scale_scores}}, \code{\link{bootstrap}},
#'   \code{\link{report}}, \code{\link{plot.scorelink_equating}}.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' eq <- equate_rg(x, y, method = "all")
#' eq
#' head(as.data.frame(eq))
#' plot(eq)
#' # with log-linear presmoothing
#' sm <- equate_rg(x, y, presmooth = list(smooth_loglinear(x, 6), smooth_loglinear(y, 6)))
#' summary(sm)
#' @export
equate_rg <- function(x, y, method = "equipercentile", presmooth = NULL, continuize = NULL) {
  call <- sys.call()
  if (is.null(presmooth) && inherits(x, .fit_classes) && inherits(y, .fit_classes)) {
    presmooth <- list(x, y)
    x <- x$data
    y <- y$data
  }
  x <- .as_ustats(x, "x", call = call)
  y <- .as_ustats(y, "y", call = call)
  inputs <- list(x = x, y = y)
  kernel <- .continuization(continuize, presmooth, call)
  if (is.null(presmooth)) {
    codes <- .rs_method_codes(method, FALSE, "random-groups", call)
    runs <- lapply(codes, function(m) .lib(cpp_equate_rg(x$ptr, y$ptr, m), call))
    return(.new_equating("rg", "none", runs, as.list(.rs_names[codes]), inputs))
  }
  fits <- .checked_fits(inputs, presmooth, .fit_classes, 2L, call)
  .rs_method_codes(method, TRUE, "random-groups", call, family = continuize)
  if (!is.null(kernel)) {
    if (!inherits(fits[[1L]], "scorelink_loglinear")) {
      .stop(continuize, " equating takes log-linear fits, not ", class(fits[[1L]])[1L], call = call)
    }
    run <- .lib(.in_temp_dir(cpp_equate_rg_continuized(fits[[1L]]$ptr, fits[[2L]]$ptr, kernel)), call)
    return(.continuized_equating("rg", kernel, list(run), list(.continuized_key(kernel)), inputs,
                                 fits, call))
  }
  if (inherits(fits[[1L]], "scorelink_betabin")) {
    run <- .lib(cpp_equate_rg_betabin(fits[[1L]]$ptr, fits[[2L]]$ptr), call)
    smoothing <- "betabin"
  } else {
    run <- .lib(cpp_equate_rg_loglin(fits[[1L]]$ptr, fits[[2L]]$ptr), call)
    smoothing <- "loglinear"
  }
  eq <- .new_equating("rg", smoothing, list(run), list("equipercentile"), inputs)
  eq$fits <- fits
  eq
}

#' Single-group equating
#'
#' Equates form X to form Y from one group that took both forms: X is the
#' first variable of \code{xy} and Y the second.
#'
#' @param xy Score data of X and Y (\code{\link{bstats}},
#'   \code{\link{read_bivariate}}, or a bivariate frequency matrix), or its
#'   bivariate log-linear fit with an external anchor (then \code{presmooth}
#'   is taken from it).
#' @param method As in \code{\link{equate_rg}}.
#' @param presmooth \code{NULL}, or the bivariate log-linear fit of \code{xy}
#'   (\code{anchor = "external"}).
#' @param continuize As in \code{\link{equate_rg}}: \code{"kernel"} or
#'   \code{"loglinear"} through the fit of \code{presmooth}.
#' @return A \code{scorelink_equating} object (see \code{\link{equate_rg}}).
#' @examples
#' xy <- read_bivariate(scorelink_example("vetramathxy.dat"), c(0, 40), c(0, 40))
#' eq <- equate_sg(xy, method = c("linear", "equipercentile"))
#' summary(eq)
#' fit <- smooth_loglinear(xy, degree = 4, cross = list(c(1, 1), c(2, 1)))
#' equate_sg(xy, presmooth = fit)
#' @export
equate_sg <- function(xy, method = "equipercentile", presmooth = NULL, continuize = NULL) {
  call <- sys.call()
  if (is.null(presmooth) && inherits(xy, "scorelink_bivariate_loglinear")) {
    presmooth <- xy
    xy <- xy$data
  }
  xy <- .as_bstats(xy, "xy", c("X", "Y"), call = call)
  inputs <- list(xy = xy)
  kernel <- .continuization(continuize, presmooth, call)
  if (is.null(presmooth)) {
    codes <- .rs_method_codes(method, FALSE, "single-group", call)
    runs <- lapply(codes, function(m) .lib(cpp_equate_sg(xy$ptr, m), call))
    return(.new_equating("sg", "none", runs, as.list(.rs_names[codes]), inputs))
  }
  fit <- .checked_fits(inputs, presmooth, "scorelink_bivariate_loglinear", 1L, call)[[1L]]
  if (fit$anchor != 0L) .stop("the single-group fit must be made with anchor = \"external\"", call = call)
  .rs_method_codes(method, TRUE, "single-group", call, family = continuize)
  if (!is.null(kernel)) {
    run <- .lib(cpp_equate_sg_continuized(fit$ptr, kernel), call)
    return(.continuized_equating("sg", kernel, list(run), list(.continuized_key(kernel)), inputs,
                                 list(fit), call))
  }
  run <- .lib(cpp_equate_sg_loglin(fit$ptr), call)
  eq <- .new_equating("sg", "loglinear", list(run), list("equipercentile"), inputs)
  eq$fits <- list(fit)
  eq
}

.reliability <- function(value, what, xv, call) {
  if (is.null(value)) return(0)
  if (identical(value, "kr21")) {
    v <- xv$var2
    k <- v$ncat - 1L
    if (v$min != 0 || v$inc != 1 || k < 2L) {
      .stop(what, " = \"kr21\" needs an anchor scale 0..K by 1 with K >= 2 items", call = call)
    }
    return(.lib(cpp_kr21(k, v$mts[["mean"]], v$mts[["sd"]]), call))
  }
  r <- .number(value, what, call = call)
  if (!(r > 0 && r <= 1)) .stop(what, " must lie in (0, 1], not ", r, call = call)
  r
}

#' Common-item non-equivalent groups equating
#'
#' Equates form X, taken by population 1, to form Y, taken by population 2,
#' through the scores V on common items that both took: Tucker, Levine
#' observed-score, Levine true-score and chained linear equating (one library
#' call computes all four, \code{"linear"}, or their mean versions,
#' \code{"mean"}); frequency estimation (\code{"fe"}), modified frequency
#' estimation (\code{"mfe"}, which needs the anchor reliabilities), their
#' Braun-Holland lines and chained equipercentile equating; with bivariate
#' log-linear presmoothing the equipercentile methods.
#'
#' @param xv Score data of X (first variable) and V (second) in population 1
#'   (\code{\link{bstats}}, \code{\link{read_fixed}}, ...), or its bivariate
#'   log-linear fit.
#' @param yv Score data of Y and V in population 2, or its fit.
#' @param anchor \code{"internal"} (V counts in the total scores) or
#'   \code{"external"}.
#' @param method Names of the command-line program: \code{"tucker"},
#'   \code{"levine-observed"}, \code{"levine-true"}, \code{"chained-linear"}
#'   or \code{"linear"} (the linear call computing all four), \code{"mean"},
#'   \code{"fe"}, \code{"mfe"}, \code{"fe-mfe"},
#'   \code{"chained-equipercentile"}, \code{"fe-chained"},
#'   \code{"equipercentile"}; a vector of them, or \code{"all"} (linear, then
#'   every equipercentile method, modified frequency estimation when
#'   \code{rv1} and \code{rv2} are given).
#' @param w1 The weight of population 1 in the synthetic population, 0..1;
#'   \code{NULL} weights the populations by their numbers of persons.
#' @param rv1,rv2 The reliabilities of the anchor scores in the two
#'   populations for modified frequency estimation: numbers in (0, 1], or
#'   \code{"kr21"} to estimate them from the anchor's mean and sd.
#' @param presmooth \code{NULL}, or the list of the bivariate log-linear fits
#'   of \code{xv} and \code{yv} (made with the same \code{anchor}).
#' @param continuize \code{"kernel"} or \code{"loglinear"}: kernel or
#'   continuized log-linear equating through the fits of \code{presmooth},
#'   by \code{"fe"} (frequency estimation; post-stratification for kernel
#'   equating), \code{"chained"} (or \code{"chained-equipercentile"}),
#'   \code{"fe-chained"} or \code{"all"} (both); neither family has modified
#'   frequency estimation.
#' @return A \code{scorelink_equating} object (see \code{\link{equate_rg}});
#'   its methods are the library's labels (\code{"Tucker"}, \code{"Lev Obs"},
#'   \code{"Lev True"}, \code{"ChainedL"}, \code{"FE"}, \code{"BH-FE"},
#'   \code{"MFE"}, \code{"BH-MFE"}, \code{"ChainedE"}, mean versions with
#'   \code{" (mean)"}), and \code{synthetic} holds the synthetic densities of
#'   frequency estimation.
#' @examples
#' xv <- read_fixed(scorelink_example("mondatx.dat"), c("37-38", "39-40"),
#'                  scale1 = c(0, 36), scale2 = c(0, 12), ids = c("X", "V"))
#' yv <- read_fixed(scorelink_example("mondaty.dat"), c("37-38", "39-40"),
#'                  scale1 = c(0, 36), scale2 = c(0, 12), ids = c("Y", "V"))
#' eq <- equate_cineg(xv, yv, anchor = "internal", rv1 = "kr21", rv2 = "kr21")
#' summary(eq)
#' plot(eq, methods = c("Tucker", "FE", "ChainedE"))
#' @export
equate_cineg <- function(xv, yv, anchor, method = "all", w1 = NULL, rv1 = NULL, rv2 = NULL,
                         presmooth = NULL, continuize = NULL) {
  call <- sys.call()
  if (missing(anchor)) .stop("give anchor = \"internal\" or \"external\"", call = call)
  fit_class <- "scorelink_bivariate_loglinear"
  if (is.null(presmooth) && inherits(xv, fit_class) && inherits(yv, fit_class)) {
    presmooth <- list(xv, yv)
    xv <- xv$data
    yv <- yv$data
  }
  xv <- .as_bstats(xv, "xv", c("X", "V"), call = call)
  yv <- .as_bstats(yv, "yv", c("Y", "V"), call = call)
  a <- .choice(anchor, .anchor_codes, "anchor", call = call)
  weight <- -1
  if (!is.null(w1)) {
    weight <- .number(w1, "w1", call = call)
    if (weight < 0 || weight > 1) .stop("w1 must be a weight within 0..1, not ", weight, call = call)
  }
  r1 <- .reliability(rv1, "rv1", xv, call)
  r2 <- .reliability(rv2, "rv2", yv, call)
  with_mfe <- r1 > 0 && r2 > 0
  kernel <- .continuization(continuize, presmooth, call)
  codes <- if (is.null(kernel)) .cg_method_codes(method, !is.null(presmooth), with_mfe, call) else
    .cg_continuized_code(method, continuize, call)
  if (any(codes %in% c("F", "G", "A")) && !with_mfe) {
    .stop("modified frequency estimation needs the anchor reliabilities rv1 and rv2 ",
          "(numbers in (0, 1] or \"kr21\")", call = call)
  }
  inputs <- list(xv = xv, yv = yv)
  fits <- NULL
  if (is.null(presmooth)) {
    runs <- lapply(codes, function(m) .lib(cpp_equate_cg(xv$ptr, yv$ptr, m, weight, a, r1, r2), call))
    smoothing <- "none"
  } else {
    fits <- .checked_fits(inputs, presmooth, fit_class, 2L, call)
    for (i in 1:2) {
      if (fits[[i]]$anchor != a) {
        .stop("the fit of ", names(inputs)[i], " was made with anchor = \"",
              names(.anchor_codes)[.anchor_codes == fits[[i]]$anchor], "\", the equating asks for \"",
              anchor, "\"", call = call)
      }
    }
    if (!is.null(kernel)) {
      run <- .lib(cpp_equate_cg_continuized(fits[[1L]]$ptr, fits[[2L]]$ptr, codes, weight, a, r1,
                                            r2, kernel), call)
      return(.continuized_equating("cineg", kernel, list(run), list(run$names), inputs, fits, call))
    }
    runs <- lapply(codes, function(m) {
      .lib(cpp_equate_cg_loglin(fits[[1L]]$ptr, fits[[2L]]$ptr, m, weight, a, r1, r2), call)
    })
    smoothing <- "loglinear"
  }
  keys <- lapply(runs, function(r) if (r$method == "M") paste(r$names, "(mean)") else r$names)
  eq <- .new_equating("cineg", smoothing, runs, keys, inputs)
  eq$fits <- fits
  eq
}

.continuized_equating <- function(design, kernel, runs, keys, inputs, fits, call) {
  eq <- .new_equating(design, .continuized_smoothing(kernel), runs, keys, inputs)
  eq$fits <- fits
  if (kernel) eq$se <- .kernel_se(eq, call)
  eq
}

#' Counterbalanced equating
#'
#' Kernel or continuized log-linear equating of X to Y when both groups took
#' both forms (in opposite orders): the distribution of X is \code{wx} times
#' group 1's plus \code{1 - wx} times group 2's, that of Y \code{wy} times
#' group 1's plus \code{1 - wy} times group 2's. The library writes no report
#' of this design.
#'
#' @param fit1,fit2 The bivariate log-linear fits (\code{anchor = "external"})
#'   of (X, Y) in group 1 and in group 2, on the same scales.
#' @param continuize \code{"kernel"} or \code{"loglinear"}.
#' @param wx,wy The weights of group 1 in the distributions of X and Y.
#' @return A \code{scorelink_equating} object (see \code{\link{equate_rg}})
#'   with one column (\code{"kernel"} or \code{"cll"}); the moments are
#'   weighted by group 1's frequencies of X; kernel equating has its
#'   delta-method standard errors in \code{se}.
#' @examples
#' d <- read.table(scorelink_example("vetramathxy.dat"))
#' g1 <- bstats(d[1:1000, 1], d[1:1000, 2], c(0, 40), c(0, 40))
#' g2 <- bstats(d[1001:2000, 1], d[1001:2000, 2], c(0, 40), c(0, 40))
#' f1 <- smooth_loglinear(g1, degree = 4)
#' f2 <- smooth_loglinear(g2, degree = 4)
#' cb <- equate_cb(f1, f2, continuize = "kernel")
#' head(as.data.frame(cb))
#' @export
equate_cb <- function(fit1, fit2, continuize, wx = 0.5, wy = 0.5) {
  call <- sys.call()
  if (missing(continuize)) .stop("give continuize = \"kernel\" or \"loglinear\"", call = call)
  for (f in list(list(fit1, "fit1"), list(fit2, "fit2"))) {
    if (!inherits(f[[1L]], "scorelink_bivariate_loglinear")) {
      .stop(f[[2L]], " must be a bivariate log-linear fit, not ", class(f[[1L]])[1L], call = call)
    }
    if (f[[1L]]$anchor != 0L) .stop(f[[2L]], " must be made with anchor = \"external\"", call = call)
  }
  for (w in list(list(wx, "wx"), list(wy, "wy"))) {
    v <- .number(w[[1L]], w[[2L]], call = call)
    if (v < 0 || v > 1) .stop(w[[2L]], " must be a weight within 0..1, not ", v, call = call)
  }
  kernel <- .choice(continuize, c(kernel = TRUE, loglinear = FALSE), "continuize", call = call)
  run <- .lib(.in_temp_dir(cpp_equate_cb_continuized(fit1$ptr, fit2$ptr, as.double(wx),
                                                     as.double(wy), kernel)), call)
  .continuized_equating("cb", kernel, list(run), list(.continuized_key(kernel)),
                        list(xy = fit1$data, xy2 = fit2$data), list(fit1, fit2), call)
}

.single_equipercentile <- function(eq, what, call) {
  if (!inherits(eq, "scorelink_equating") || inherits(eq, "scorelink_postsmoothing") ||
      length(eq$runs) != 1L || eq$smoothing != "none" || !(eq$design %in% c("rg", "sg", "cineg")) ||
      !(eq$runs[[1L]]$method %in% c("E", "F", "C"))) {
    .stop(what, " must be an unsmoothed equipercentile equating with one method (equate_rg or ",
          "equate_sg with method \"equipercentile\", or equate_cineg with \"fe\", \"mfe\" or ",
          "\"chained-equipercentile\")", call = call)
  }
  eq$runs[[1L]]
}

.standard_errors <- function(se, eq, what, call) {
  if (inherits(se, "scorelink_bootstrap")) {
    if (!identical(se$equating$runs[[1L]]$ptr, eq$runs[[1L]]$ptr)) {
      .stop(what, " is the bootstrap of another equating", call = call)
    }
    se <- se$se[, 1L]
  }
  if (!is.numeric(se) || length(se) != length(eq$scores) || anyNA(se)) {
    .stop(what, " must hold one standard error per score (", length(eq$scores), "), not ",
          .show(se), call = call)
  }
  as.double(se)
}

#' Cubic-spline postsmoothing
#'
#' Smooths an equipercentile equating of X to Y and one of Y to X (the same
#' design) with cubic smoothing splines over the scores whose percentile ranks
#' lie within \code{prlow}..\code{prhigh}, continued linearly outside them,
#' and averages the smoothed X-to-Y function with the inverse of the smoothed
#' Y-to-X function.
#'
#' @param xy,yx Unsmoothed equipercentile equatings of X to Y and of Y to X
#'   with one method each.
#' @param se_xy,se_yx The standard errors of their equivalents: numbers, one
#'   per score, or the \code{\link{bootstrap}} of each equating.
#' @param s The smoothing parameter (larger is smoother).
#' @param prlow,prhigh The percentile ranks bounding the scores the splines
#'   are fitted over.
#' @return An object of class \code{scorelink_postsmoothing} (also a
#'   \code{scorelink_equating}); \code{fit_xy} and \code{fit_yx} hold the two
#'   splines (knot range \code{low}..\code{high}, coefficients, smoothed
#'   equivalents).
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' xy <- equate_rg(x, y)
#' yx <- equate_rg(y, x)
#' ps <- postsmooth(xy, yx, se_xy = bootstrap(xy, reps = 100), se_yx = bootstrap(yx, reps = 100),
#'                  s = 0.3)
#' plot(ps)
#' @export
postsmooth <- function(xy, yx, se_xy, se_yx, s, prlow = 0.5, prhigh = 99.5) {
  call <- sys.call()
  rxy <- .single_equipercentile(xy, "xy", call)
  ryx <- .single_equipercentile(yx, "yx", call)
  exy <- .standard_errors(se_xy, xy, "se_xy", call)
  eyx <- .standard_errors(se_yx, yx, "se_yx", call)
  s <- .number(s, "s", call = call)
  run <- .lib(cpp_postsmooth(rxy$ptr, ryx$ptr, exy, eyx, .number(prlow, "prlow", call = call),
                             .number(prhigh, "prhigh", call = call), s), call)
  eq <- .new_equating(xy$design, "postsmoothing", list(run), list(run$names), xy$inputs,
                      class = "scorelink_postsmoothing")
  eq$fit_xy <- run$cubspl_xy
  eq$fit_yx <- run$cubspl_yx
  eq$sources <- list(xy = xy, yx = yx)
  eq
}
