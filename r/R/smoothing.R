# Presmoothing: beta-binomial and univariate and bivariate log-linear fits.

.as_ustats <- function(x, what, call = sys.call(-1L)) {
  force(call)
  if (inherits(x, "scorelink_ustats")) return(x)
  if (inherits(x, "table") && length(dim(x)) == 1L) return(ustats(x, id = toupper(substr(what, 1, 1))))
  if (inherits(x, "scorelink_bstats")) {
    .stop(what, " must be score data of one variable (ustats), not of two", call = call)
  }
  .stop(what, " must be score data made by ustats() or a reader (or a one-way table of ",
        "frequencies), not ", class(x)[1L], "; for numbers say ustats(", what,
        ", scale = ...) for one score per person or ustats(scores, freq = ", what,
        ") for frequencies", call = call)
}

.as_bstats <- function(x, what, ids, call = sys.call(-1L)) {
  force(call)
  if (inherits(x, "scorelink_bstats")) return(x)
  if (is.matrix(x) || (inherits(x, "table") && length(dim(x)) == 2L)) return(bstats(x, ids = ids))
  if (inherits(x, "scorelink_ustats")) {
    .stop(what, " must hold two variables of the same persons (bstats), not one", call = call)
  }
  .stop(what, " must be score data of two variables made by bstats() or a reader (or a ",
        "matrix of bivariate frequencies), not ", class(x)[1L], call = call)
}

.fit_moments <- function(v) {
  names(v) <- .moment_names
  v
}

#' Beta-binomial presmoothing
#'
#' Fits a beta true-score distribution with binomial or compound binomial
#' error to a number-correct score distribution by the method of moments:
#' \code{parameters = 2} the two-parameter beta on [0, 1] with binomial error,
#' \code{parameters = 4} the four-parameter beta, with Lord's compound
#' binomial error when \code{reliability} (for example KR-20) is above 0.
#'
#' @param x Score data of one variable on the number-correct scale 0, 1,
#'   ..., K (\code{\link{ustats}}, or a one-way frequency table).
#' @param parameters 2 or 4.
#' @param reliability The reliability of the scores, for the compound
#'   binomial error (four parameters only; 0: binomial error).
#' @return An object of class \code{scorelink_betabin}: a list with the
#'   library's fit fields (\code{nitems}, \code{n}, \code{nparm}, \code{rel},
#'   \code{lordk}, \code{parm} (alpha, beta, lower, upper), \code{rmoments},
#'   \code{fmoments}, \code{tmoments}, \code{lrchi2}, \code{pchi2},
#'   \code{nmoments}, \code{density}, \code{crfd}, \code{prd}), the
#'   \code{scores} and the \code{data} fitted.
#' @seealso \code{\link{equate_rg}} with \code{presmooth}, \code{\link{report}}.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' fit <- smooth_betabin(x, parameters = 4, reliability = 0.91)
#' fit
#' plot(fit)
#' @export
smooth_betabin <- function(x, parameters = 4, reliability = 0) {
  call <- sys.call()
  x <- .as_ustats(x, "x", call = call)
  nparm <- .choice(as.character(parameters), c("2" = 2L, "4" = 4L), "parameters", call = call)
  rel <- .number(reliability, "reliability", call = call)
  if (nparm == 2L && rel != 0) .stop("reliability is used only with parameters = 4", call = call)
  if (rel < 0 || rel > 1) .stop("reliability must lie within 0..1, not ", rel, call = call)
  f <- .lib(cpp_smooth_betabin(x$ptr, nparm, rel), call)
  for (m in c("rmoments", "fmoments", "tmoments")) f[[m]] <- .fit_moments(f[[m]])
  names(f$parm) <- c("alpha", "beta", "lower", "upper")
  f$scores <- seq(0, f$nitems)
  f$data <- x
  structure(f, class = "scorelink_betabin")
}

.design_matrix <- c(scaled = 1L, powers = 0L)
.criterion_type <- c(relative = 1L, absolute = 0L)
.criterion_on <- c(raw = 1L, design = 0L)
.anchor_codes <- c(internal = 1L, external = 0L)

#' Log-linear presmoothing
#'
#' Fits a polynomial log-linear model to the distribution of one variable, or
#' to the bivariate distribution of two variables of the same persons, by
#' Newton-Raphson iteration until the moments of the fitted distribution
#' agree with the observed ones to the criterion.
#'
#' @param data Score data of one variable (\code{\link{ustats}}) or of two
#'   (\code{\link{bstats}}; also a one-way frequency table or a bivariate
#'   frequency matrix).
#' @param degree The polynomial degree; for two variables one degree for
#'   both or \code{c(first, second)}.
#' @param cross Two variables: the cross-product terms, one row (or one pair
#'   of a list) per term giving the powers of the first and the second
#'   variable; \code{NULL} for none. The default is one term, (1, 1).
#' @param anchor Two variables: \code{"internal"} when the second variable (an
#'   anchor) counts in the first, which is then modelled without it, or
#'   \code{"external"}.
#' @param design_matrix \code{"scaled"} (columns standardized) or
#'   \code{"powers"} (raw powers of the scores).
#' @param criterion The convergence criterion.
#' @param criterion_type \code{"relative"} or \code{"absolute"}.
#' @param criterion_on The moments the criterion is applied to: \code{"raw"}
#'   (of the raw-score powers) or \code{"design"} (of the design matrix).
#' @param trace \code{TRUE} keeps the library's iteration trace as the fit's
#'   \code{trace} text.
#' @return An object of class \code{scorelink_loglinear} (one variable) or
#'   \code{scorelink_bivariate_loglinear} (two): a list with the library's fit
#'   fields (\code{Beta}, \code{ap}, \code{nit}, \code{lrchisq},
#'   \code{density}, \code{crfd}, \code{prd}; for two variables \code{bfd},
#'   \code{density_x}, \code{density_v}, ...), the \code{scores} and the
#'   \code{data} fitted.
#' @seealso \code{\link{equate_rg}}, \code{\link{equate_sg}} and
#'   \code{\link{equate_cineg}} with \code{presmooth}.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' fit <- smooth_loglinear(x, degree = 6)
#' summary(fit)
#' xv <- read_fixed(scorelink_example("mondatx.dat"), c("37-38", "39-40"),
#'                  scale1 = c(0, 36), scale2 = c(0, 12), ids = c("X", "V"))
#' fxv <- smooth_loglinear(xv, degree = c(6, 6), anchor = "internal")
#' plot(fxv)
#' @export
smooth_loglinear <- function(data, degree = 6, cross = list(c(1, 1)), anchor = "external",
                             design_matrix = "scaled", criterion = 1e-6,
                             criterion_type = "relative", criterion_on = "raw",
                             trace = FALSE) {
  call <- sys.call()
  scale <- .choice(design_matrix, .design_matrix, "design_matrix", call = call)
  rel_crit <- .choice(criterion_type, .criterion_type, "criterion_type", call = call)
  raw_crit <- .choice(criterion_on, .criterion_on, "criterion_on", call = call)
  crit <- .number(criterion, "criterion", call = call)
  if (crit <= 0) .stop("criterion must be positive, not ", crit, call = call)
  trace <- .flag(trace, "trace", call = call)
  univariate <- inherits(data, "scorelink_ustats") ||
    (inherits(data, "table") && length(dim(data)) == 1L)
  if (univariate) {
    x <- .as_ustats(data, "data", call = call)
    if (length(degree) != 1L) .stop("one variable has one degree, not ", .show(degree), call = call)
    c <- .count(degree, "degree", 1, call = call)
    if (c > x$ncat - 1L) {
      .stop("degree ", c, " needs more than the ", x$ncat, " score points of the data", call = call)
    }
    f <- .lib(cpp_smooth_unill(x$ptr, c, scale, raw_crit, rel_crit, crit, trace), call)
    f$scores <- .scale_points(c(x$min, x$max, x$inc))
    f$data <- x
    return(structure(f, class = "scorelink_loglinear"))
  }
  xv <- .as_bstats(data, "data", c("X", "V"), call = call)
  a <- .choice(anchor, .anchor_codes, "anchor", call = call)
  if (!(length(degree) %in% 1:2)) .stop("degree must be one number or two", call = call)
  degree <- rep_len(degree, 2L)
  cu <- .count(degree[1L], "degree", 1, call = call)
  cv <- .count(degree[2L], "degree", 1, call = call)
  n1 <- xv$var1$ncat
  n2 <- xv$var2$ncat
  if (a == 1L && (n2 > n1 || xv$var1$inc != xv$var2$inc)) {
    .stop("an internal anchor has no more score points than the form and the same increment",
          call = call)
  }
  nu <- if (a == 1L) n1 - n2 + 1L else n1
  if (cu > nu - 1L || cv > n2 - 1L) {
    .stop("the degrees lie within 1..", nu - 1L, " and 1..", n2 - 1L, ", not ", cu, " and ", cv,
          call = call)
  }
  if (is.null(cross)) cross <- list()
  if (is.numeric(cross) && !is.matrix(cross)) cross <- list(cross)
  if (is.matrix(cross)) cross <- lapply(seq_len(nrow(cross)), function(i) cross[i, ])
  terms <- matrix(0L, length(cross), 2L)
  for (i in seq_along(cross)) {
    t <- cross[[i]]
    if (!is.numeric(t) || length(t) != 2L || !all(vapply(t, .is_count, logical(1))) || any(t < 1)) {
      .stop("a cross-product term is two powers c(u, v), not ", .show(t), call = call)
    }
    if (t[1L] > cu || t[2L] > cv) {
      .stop("the powers of the cross-product term ", .show(t), " lie within 1..", cu,
            " and 1..", cv, " (the degrees)", call = call)
    }
    if (i > 1L && any(terms[seq_len(i - 1L), 1L] == t[1L] & terms[seq_len(i - 1L), 2L] == t[2L])) {
      .stop("the cross-product term ", .show(t), " is given twice", call = call)
    }
    terms[i, ] <- as.integer(t)
  }
  f <- .lib(cpp_smooth_bivll(xv$ptr, a, cu, cv, terms, scale, raw_crit, rel_crit, crit, trace),
            call)
  f$scores_x <- f$minx + (seq_len(f$nsx) - 1) * f$incx
  f$scores_v <- f$minv + (seq_len(f$nsv) - 1) * f$incv
  f$data <- xv
  structure(f, class = "scorelink_bivariate_loglinear")
}
