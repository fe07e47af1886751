# print, summary and as.data.frame methods of the package's results.

.fmt <- function(v, digits = 5) formatC(v, format = "f", digits = digits)

.scale_text <- function(min, max, inc) paste0(format(min), "..", format(max), " by ", format(inc))

.summary_table <- function(title, table) {
  structure(list(title = title, table = table), class = "scorelink_summary")
}

#' @export
print.scorelink_summary <- function(x, digits = 5, ...) {
  cat(x$title, sep = "\n")
  if (!is.null(x$table)) print(round(x$table, digits))
  invisible(x)
}

# --------------------------------------------------------------------------
# Score data
# --------------------------------------------------------------------------

#' Methods for score data
#'
#' \code{print} shows a one-line description, \code{summary} the moments,
#' \code{as.data.frame} one row per score of the scale (frequencies,
#' cumulative frequencies, relative and cumulative relative frequencies,
#' percentile ranks; for two variables the bivariate frequencies in long
#' form) and \code{plot} the relative frequencies.
#'
#' @param x,object A \code{scorelink_ustats} or \code{scorelink_bstats}
#'   object.
#' @param row.names,optional Not used.
#' @param main The plot's title.
#' @param ... Passed on to \code{plot} (plot methods); not used otherwise.
#' @return \code{summary}: an object that prints the moments;
#'   \code{as.data.frame}: a data frame; \code{print}, \code{plot}: \code{x},
#'   invisibly.
#' @name scorelink_ustats-methods
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' summary(x)
#' head(as.data.frame(x))
#' plot(x)
NULL

#' @rdname scorelink_ustats-methods
#' @export
print.scorelink_ustats <- function(x, ...) {
  cat(sprintf("<scorelink score data %s (%s): %d persons, scale %s, mean %s, sd %s>\n", x$id,
              x$filename, x$n, .scale_text(x$min, x$max, x$inc), .fmt(x$mts[["mean"]]),
              .fmt(x$mts[["sd"]])))
  invisible(x)
}

#' @rdname scorelink_ustats-methods
#' @export
summary.scorelink_ustats <- function(object, ...) {
  tab <- matrix(c(object$n, object$data_min, object$data_max, object$mts), nrow = 1L,
                dimnames = list(object$id, c("n", "lowest", "highest", .moment_names)))
  .summary_table(sprintf("Score data %s (%s), scale %s", object$id, object$filename,
                         .scale_text(object$min, object$max, object$inc)), tab)
}

#' @rdname scorelink_ustats-methods
#' @export
as.data.frame.scorelink_ustats <- function(x, row.names = NULL, optional = FALSE, ...) {
  data.frame(score = x$scores, fd = x$fd, cumfd = x$cumfd, rfd = x$rfd, crfd = x$crfd,
             prd = x$prd)
}

#' @rdname scorelink_ustats-methods
#' @export
print.scorelink_bstats <- function(x, ...) {
  cat(sprintf("<scorelink score data %s, %s (%s): %d persons, %s %s, %s %s, correlation %s>\n",
              x$var1$id, x$var2$id, x$filename, x$n, x$var1$id,
              .scale_text(x$var1$min, x$var1$max, x$var1$inc), x$var2$id,
              .scale_text(x$var2$min, x$var2$max, x$var2$inc), .fmt(x$corr12)))
  invisible(x)
}

#' @rdname scorelink_ustats-methods
#' @export
summary.scorelink_bstats <- function(object, ...) {
  v <- list(object$var1, object$var2)
  tab <- t(vapply(v, function(s) c(object$n, s$data_min, s$data_max, s$mts), numeric(7)))
  dimnames(tab) <- list(c(object$var1$id, object$var2$id), c("n", "lowest", "highest", .moment_names))
  .summary_table(sprintf("Score data %s, %s (%s): covariance %s, correlation %s", object$var1$id,
                         object$var2$id, object$filename, .fmt(object$cov12), .fmt(object$corr12)),
                 tab)
}

#' @rdname scorelink_ustats-methods
#' @export
as.data.frame.scorelink_bstats <- function(x, row.names = NULL, optional = FALSE, ...) {
  g <- expand.grid(a = x$var1$scores, b = x$var2$scores)
  out <- data.frame(g$a, g$b, as.vector(x$bfd), as.vector(x$bp12))
  names(out) <- c(x$var1$id, x$var2$id, "fd", "proportion")
  if (identical(x$var1$id, x$var2$id)) names(out)[1:2] <- c("score1", "score2")
  out
}

# --------------------------------------------------------------------------
# Presmoothing fits
# --------------------------------------------------------------------------

#' Methods for presmoothing fits
#'
#' \code{print} describes the fit, \code{summary} gives its fit statistics and
#' the moments of the observed and fitted distributions, \code{as.data.frame}
#' one row per score with the observed and fitted relative frequencies (both
#' margins for a bivariate fit, with a column \code{variable}), \code{plot}
#' the observed against the smoothed distribution.
#'
#' @param x,object A fit by \code{\link{smooth_betabin}} or
#'   \code{\link{smooth_loglinear}}.
#' @param row.names,optional Not used.
#' @param main The plot's title.
#' @param ... Passed on to \code{plot} (plot methods); not used otherwise.
#' @return As for \code{\link{scorelink_ustats-methods}}.
#' @name scorelink_fit-methods
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' fit <- smooth_loglinear(x, degree = 4)
#' summary(fit)
#' tail(as.data.frame(fit))
#' plot(fit)
NULL

.observed_moments <- function(scores, rfd) {
  m <- sum(scores * rfd)
  v <- sum((scores - m)^2 * rfd)
  c(m, sqrt(v), sum((scores - m)^3 * rfd) / v^1.5, sum((scores - m)^4 * rfd) / v^2)
}

#' @rdname scorelink_fit-methods
#' @export
print.scorelink_betabin <- function(x, ...) {
  cat(sprintf(paste0("<scorelink beta-binomial fit of %s: %d parameters, alpha %s, beta %s, ",
                     "lower %s, upper %s, %d moments fitted>\n"),
              x$data$filename, if (x$nparm == 2L) 2L else 4L, .fmt(x$parm[["alpha"]]),
              .fmt(x$parm[["beta"]]), .fmt(x$parm[["lower"]]), .fmt(x$parm[["upper"]]),
              x$nmoments))
  invisible(x)
}

#' @rdname scorelink_fit-methods
#' @export
summary.scorelink_betabin <- function(object, ...) {
  tab <- rbind(observed = object$rmoments, fitted = object$fmoments, "true score" = object$tmoments)
  .summary_table(sprintf(paste0("Beta-binomial fit of %s (%d items, %d persons): LR chi-square %s, ",
                                "Pearson chi-square %s, Lord's k %s"),
                         object$data$filename, object$nitems, object$n, .fmt(object$lrchi2),
                         .fmt(object$pchi2), .fmt(object$lordk)), tab)
}

#' @rdname scorelink_fit-methods
#' @export
as.data.frame.scorelink_betabin <- function(x, row.names = NULL, optional = FALSE, ...) {
  data.frame(score = x$scores, observed = x$data$rfd, fitted = x$density, crfd = x$crfd,
             prd = x$prd)
}

#' @rdname scorelink_fit-methods
#' @export
print.scorelink_loglinear <- function(x, ...) {
  cat(sprintf("<scorelink log-linear fit of %s: degree %d, %d iterations, LR chi-square %s>\n",
              x$data$filename, x$c, x$nit, .fmt(x$lrchisq)))
  invisible(x)
}

#' @rdname scorelink_fit-methods
#' @export
summary.scorelink_loglinear <- function(object, ...) {
  tab <- rbind(observed = object$data$mts,
               fitted = .observed_moments(object$scores, object$density))
  colnames(tab) <- .moment_names
  .summary_table(sprintf("Log-linear fit of %s: degree %d, %d iterations, LR chi-square %s",
                         object$data$filename, object$c, object$nit, .fmt(object$lrchisq)), tab)
}

#' @rdname scorelink_fit-methods
#' @export
as.data.frame.scorelink_loglinear <- function(x, row.names = NULL, optional = FALSE, ...) {
  data.frame(score = x$scores, observed = x$data$rfd, fitted = x$density, crfd = x$crfd,
             prd = x$prd)
}

#' @rdname scorelink_fit-methods
#' @export
print.scorelink_bivariate_loglinear <- function(x, ...) {
  cat(sprintf(paste0("<scorelink bivariate log-linear fit of %s: degrees %d and %d, %d cross ",
                     "product(s), %s anchor, %d iterations, LR chi-square %s>\n"),
              x$data$filename, x$cu, x$cv, x$cuv, if (x$anchor) "internal" else "external", x$nit,
              .fmt(x$lrchisq)))
  invisible(x)
}

#' @rdname scorelink_fit-methods
#' @export
summary.scorelink_bivariate_loglinear <- function(object, ...) {
  d <- object$data
  tab <- rbind(d$var1$mts, .observed_moments(object$scores_x, object$density_x),
               d$var2$mts, .observed_moments(object$scores_v, object$density_v))
  dimnames(tab) <- list(paste(rep(c(d$var1$id, d$var2$id), each = 2), c("observed", "fitted")),
                        .moment_names)
  .summary_table(sprintf(paste0("Bivariate log-linear fit of %s: degrees %d and %d, %d cross ",
                                "product(s), %s anchor, %d iterations, LR chi-square %s"),
                         d$filename, object$cu, object$cv, object$cuv,
                         if (object$anchor) "internal" else "external", object$nit,
                         .fmt(object$lrchisq)), tab)
}

#' @rdname scorelink_fit-methods
#' @export
as.data.frame.scorelink_bivariate_loglinear <- function(x, row.names = NULL, optional = FALSE, ...) {
  d <- x$data
  rbind(data.frame(variable = d$var1$id, score = x$scores_x, observed = d$var1$rfd,
                   fitted = x$density_x, crfd = x$crfd_x, prd = x$prd_x),
        data.frame(variable = d$var2$id, score = x$scores_v, observed = d$var2$rfd,
                   fitted = x$density_v, crfd = x$crfd_v, prd = x$prd_v))
}

# --------------------------------------------------------------------------
# Equatings, scale scores, bootstrap
# --------------------------------------------------------------------------

#' Methods for equatings
#'
#' \code{print} lists the methods with the mean and sd of their equated
#' scores; \code{summary} gives the moments of every method's equated scores
#' (weighted by the frequencies of X) with the slope and intercept of the
#' methods that are lines; \code{as.data.frame} one row per raw score of X
#' and one column per method (and, given \code{se}, a column of standard
#' errors after each method, named \code{method_se}).
#'
#' @param x,object An equating (\code{\link{equate_rg}},
#'   \code{\link{equate_sg}}, \code{\link{equate_cineg}},
#'   \code{\link{postsmooth}}, \code{\link{irt_equate}}).
#' @param se Standard errors: a \code{\link{bootstrap}} of the equating, or a
#'   matrix with one column per method.
#' @param row.names,optional Not used.
#' @param ... Not used.
#' @return \code{summary}: an object that prints the moments;
#'   \code{as.data.frame}: a data frame; \code{print}: \code{x}, invisibly.
#' @seealso \code{\link{plot.scorelink_equating}}.
#' @name scorelink_equating-methods
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' eq <- equate_rg(x, y, method = "all")
#' summary(eq)
#' head(as.data.frame(eq, se = bootstrap(eq, reps = 50)))
NULL

.design_names <- c(rg = "random groups", sg = "single group", cineg = "common-item nonequivalent groups",
                   cb = "counterbalanced", irt = "IRT")

.equating_line <- function(eq) {
  r <- eq$runs[[1L]]
  parts <- .design_names[[eq$design]]
  if (eq$design == "cineg") {
    parts <- c(parts, sprintf("%s anchor, w1 = %s", if (r$anchor) "internal" else "external",
                              .fmt(r$w1)))
  }
  if (eq$design == "irt") {
    parts <- c(parts, c(both = "true and observed score", true = "true score",
                        observed = "observed score")[[eq$method]])
  }
  smooth <- c(none = "no smoothing", betabin = "beta-binomial presmoothing",
              loglinear = "log-linear presmoothing", postsmoothing = "cubic-spline postsmoothing",
              kernel = "kernel equating with log-linear presmoothing",
              continuized = "continuized log-linear equating")
  paste(c(parts, smooth[[eq$smoothing]]), collapse = ", ")
}

#' @rdname scorelink_equating-methods
#' @export
print.scorelink_equating <- function(x, ...) {
  cat(sprintf("<scorelink equating (%s): %d scores of X, %s..%s>\n", .equating_line(x),
              length(x$scores), format(x$scores[1L]), format(x$scores[length(x$scores)])))
  w <- max(nchar(x$methods), 6L)
  for (m in x$methods) {
    cat(sprintf("  %-*s  mean %10s  sd %10s\n", w, m, .fmt(x$moments[m, "mean"]),
                .fmt(x$moments[m, "sd"])))
  }
  invisible(x)
}

#' @rdname scorelink_equating-methods
#' @export
summary.scorelink_equating <- function(object, ...) {
  tab <- object$moments
  tab <- cbind(tab, slope = NA_real_, intercept = NA_real_)
  tab[names(object$slope), "slope"] <- object$slope
  tab[names(object$intercept), "intercept"] <- object$intercept
  if (all(is.na(tab[, "slope"]))) tab <- tab[, .moment_names, drop = FALSE]
  r <- object$runs[[1L]]
  data <- if (object$design %in% c("sg", "cb")) sprintf("X and Y (%s)", r$xyfile) else
    if (object$design == "irt") sprintf("X (%s) to Y (%s)", object$files[[1L]], object$files[[2L]]) else
      sprintf("X (%s) to Y (%s)", r$xfile, r$yfile)
  heading <- "Moments of the equated scores:"
  if (object$design == "irt" && all(is.na(tab)))
    heading <- "Moments of the equated scores (give irt_equate() the frequencies of X, x =, for them):"
  .summary_table(sprintf("Equating of %s: %s\n%s", data, .equating_line(object), heading), tab)
}

.se_matrix <- function(se, eq, call) {
  if (inherits(se, "scorelink_bootstrap")) {
    if (!identical(se$equating$runs[[1L]]$ptr, eq$runs[[1L]]$ptr)) {
      .stop("se is the bootstrap of another equating", call = call)
    }
    return(se$se)
  }
  if (is.numeric(se) && is.null(dim(se)) && length(eq$methods) == 1L) se <- matrix(se, ncol = 1L)
  if (!is.matrix(se) || !is.numeric(se) || nrow(se) != length(eq$scores) ||
      ncol(se) != length(eq$methods)) {
    .stop("se must be a bootstrap of the equating or a matrix of one column per method and one ",
          "row per score", call = call)
  }
  colnames(se) <- eq$methods
  se
}

#' @rdname scorelink_equating-methods
#' @export
as.data.frame.scorelink_equating <- function(x, row.names = NULL, optional = FALSE, se = NULL, ...) {
  out <- data.frame(score = x$scores)
  s <- if (is.null(se)) x$se else .se_matrix(se, x, sys.call())
  for (m in x$methods) {
    out[[m]] <- x$equated[, m]
    if (!is.null(s)) out[[paste0(m, "_se")]] <- s[, m]
  }
  out
}

#' Methods for scale scores and bootstrap standard errors
#'
#' \code{as.data.frame} gives one row per raw score of X with, for each
#' method, the columns \code{method} (equated raw score), \code{method_ss}
#' and \code{method_ss_rounded} (scale scores) and, for a bootstrap,
#' \code{method_se}, \code{method_ss_se}, \code{method_ss_rounded_se} as far
#' as they were computed (the columns of the command-line program's CSV).
#'
#' @param x,object A \code{\link{scale_scores}} or \code{\link{bootstrap}}
#'   result.
#' @param row.names,optional Not used.
#' @param ... Not used.
#' @return \code{summary}: an object that prints a table; \code{as.data.frame}:
#'   a data frame; \code{print}: \code{x}, invisibly.
#' @name scorelink_bootstrap-methods
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' eq <- equate_rg(x, y)
#' ss <- scale_scores(eq, scorelink_example("yctmath.dat"), round = 1, range = c(100, 150))
#' summary(ss)
#' b <- bootstrap(eq, reps = 100, scale_scores = ss)
#' summary(b)
#' head(as.data.frame(b))
NULL

#' @rdname scorelink_bootstrap-methods
#' @export
print.scorelink_scale_scores <- function(x, ...) {
  rounding <- if (x$round) sprintf("rounded to digit %d within %d..%d", x$round, x$range[1L],
                                    x$range[2L]) else "unrounded"
  cat(sprintf("<scorelink scale scores of %d method(s) through %s, %s>\n", length(x$methods),
              x$yct_file, rounding))
  invisible(x)
}

#' @rdname scorelink_bootstrap-methods
#' @export
summary.scorelink_scale_scores <- function(object, ...) {
  tab <- object$moments_unrounded
  rownames(tab) <- paste(rownames(tab), "unrounded")
  if (object$round) {
    r <- object$moments_rounded
    rownames(r) <- paste(rownames(r), "rounded")
    tab <- rbind(tab, r)
  }
  .summary_table(sprintf("Scale scores through %s: moments", object$yct_file), tab)
}

.scale_columns <- function(out, ss, m) {
  out[[paste0(m, "_ss")]] <- ss$unrounded[, m]
  if (ss$round) out[[paste0(m, "_ss_rounded")]] <- ss$rounded[, m]
  out
}

#' @rdname scorelink_bootstrap-methods
#' @export
as.data.frame.scorelink_scale_scores <- function(x, row.names = NULL, optional = FALSE, ...) {
  out <- data.frame(score = x$scores)
  for (m in x$methods) {
    out[[m]] <- x$equating$equated[, m]
    out <- .scale_columns(out, x, m)
  }
  out
}

#' @rdname scorelink_bootstrap-methods
#' @export
print.scorelink_bootstrap <- function(x, ...) {
  cat(sprintf("<scorelink bootstrap of %d replications (seed %d, %d thread(s)): average standard errors\n",
              x$reps, x$seed, x$threads))
  w <- max(nchar(x$methods), 6L)
  for (m in x$methods) cat(sprintf("  %-*s %10s\n", w, m, .fmt(x$average_se[[m]])))
  cat(">\n")
  invisible(x)
}

#' @rdname scorelink_bootstrap-methods
#' @export
summary.scorelink_bootstrap <- function(object, ...) {
  tab <- cbind(raw = object$average_se)
  if (!is.null(object$scale_average_se)) tab <- cbind(tab, scale = object$scale_average_se)
  if (!is.null(object$rounded_average_se)) tab <- cbind(tab, rounded = object$rounded_average_se)
  .summary_table(sprintf("Bootstrap of %d replications (seed %d): average standard errors",
                         object$reps, object$seed), tab)
}

#' @rdname scorelink_bootstrap-methods
#' @export
as.data.frame.scorelink_bootstrap <- function(x, row.names = NULL, optional = FALSE, ...) {
  out <- data.frame(score = x$scores)
  ss <- x$scale_scores
  for (m in x$methods) {
    out[[m]] <- x$equating$equated[, m]
    out[[paste0(m, "_se")]] <- x$se[, m]
    if (!is.null(ss)) {
      out[[paste0(m, "_ss")]] <- ss$unrounded[, m]
      out[[paste0(m, "_ss_se")]] <- x$scale_se[, m]
      if (ss$round) {
        out[[paste0(m, "_ss_rounded")]] <- ss$rounded[, m]
        out[[paste0(m, "_ss_rounded_se")]] <- x$rounded_se[, m]
      }
    }
  }
  out
}

# --------------------------------------------------------------------------
# IRT
# --------------------------------------------------------------------------

#' Methods for IRT linking
#'
#' \code{print} and \code{summary} show the slope A and intercept B of each
#' method; \code{as.data.frame} gives them as a data frame.
#'
#' @param x,object An \code{\link{irt_link}} result.
#' @param row.names,optional Not used.
#' @param ... Not used.
#' @return \code{summary}: an object that prints the coefficients;
#'   \code{as.data.frame}: a data frame; \code{print}: \code{x}, invisibly.
#' @name scorelink_irt_linking-methods
#' @examples
#' dir <- tempfile("irt-")
#' dir.create(dir)
#' files <- file.path(dir, c("irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat"))
#' file.copy(vapply(basename(files), scorelink_example, ""), files)
#' link <- irt_link(files[1], files[2], files[3], haebara = FALSE, stocking_lord = FALSE)
#' as.data.frame(link)
NULL

#' @rdname scorelink_irt_linking-methods
#' @export
print.scorelink_irt_linking <- function(x, ...) {
  cat("<scorelink IRT linking: theta_old = A theta_new + B\n")
  for (m in rownames(x$coefficients)) {
    cat(sprintf("  %-14s A %10s  B %10s\n", m, .fmt(x$coefficients[m, "A"]),
                .fmt(x$coefficients[m, "B"])))
  }
  cat(">\n")
  invisible(x)
}

#' @rdname scorelink_irt_linking-methods
#' @export
summary.scorelink_irt_linking <- function(object, ...) {
  .summary_table("IRT scale transformation theta_old = A theta_new + B:", object$coefficients)
}

#' @rdname scorelink_irt_linking-methods
#' @export
as.data.frame.scorelink_irt_linking <- function(x, row.names = NULL, optional = FALSE, ...) {
  data.frame(method = rownames(x$coefficients), A = x$coefficients[, "A"],
             B = x$coefficients[, "B"], row.names = NULL)
}
