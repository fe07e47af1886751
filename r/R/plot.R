# Plots of an equating review, in base graphics.

.colours <- function(n) if (n <= 1L) "black" else hcl.colors(max(n, 2L), "Dark 3")[seq_len(n)]

.selected <- function(x, methods, call) {
  if (is.null(methods)) return(x$methods)
  if (!is.character(methods) || !all(methods %in% x$methods)) {
    bad <- setdiff(methods, x$methods)
    .stop(.show(if (length(bad)) bad[1L] else methods), " is not among the methods ",
          paste0("\"", x$methods, "\"", collapse = ", "), call = call)
  }
  methods
}

#' Plot an equating
#'
#' \code{type = "equating"} draws the equating function of each method (the
#' equated raw score against the raw score of X) with the identity line;
#' \code{type = "differences"} the equated minus the raw score, with bands of
#' plus and minus two standard errors when standard errors are given (a
#' \code{\link{bootstrap}} of the equating, a matrix with one column per
#' method, or the delta-method standard errors of kernel equating). The plot
#' method of a bootstrap draws the differences with its standard errors.
#'
#' @param x An equating, or a \code{\link{bootstrap}} of one.
#' @param methods The methods drawn (default: all).
#' @param type \code{"equating"} or \code{"differences"}.
#' @param se Standard errors for the bands of \code{type = "differences"}.
#' @param main,xlab,ylab Titles.
#' @param legend The position of the legend (as \code{\link[graphics]{legend}}
#'   takes it), or \code{NULL} for none.
#' @param ... Passed on to \code{\link[graphics]{matplot}}.
#' @return \code{x}, invisibly.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' eq <- equate_rg(x, y, method = "all")
#' plot(eq)
#' plot(eq, type = "differences", se = bootstrap(eq, reps = 100))
#' @export
plot.scorelink_equating <- function(x, methods = NULL, type = "equating", se = NULL, main = NULL,
                                    xlab = "Raw score of X", ylab = NULL, legend = "topleft", ...) {
  call <- sys.call()
  chosen <- .selected(x, methods, call)
  type <- .choice(type, c(equating = "equating", differences = "differences"), "type", call = call)
  cols <- .colours(length(chosen))
  s <- x$scores
  eq <- x$equated[, chosen, drop = FALSE]
  if (type == "equating") {
    matplot(s, eq, type = "l", lty = 1, lwd = 1.5, col = cols,
            main = if (is.null(main)) "Equating functions" else main, xlab = xlab,
            ylab = if (is.null(ylab)) "Equated raw score on Y" else ylab, ...)
    abline(0, 1, col = "grey50", lty = 3)
    labels <- c(chosen, "identity")
    lcols <- c(cols, "grey50")
    ltys <- c(rep(1, length(chosen)), 3)
  } else {
    d <- eq - s
    bands <- NULL
    if (is.null(se) && !is.null(x$se)) se <- x$se
    if (!is.null(se)) bands <- 2 * .se_matrix(se, x, call)[, chosen, drop = FALSE]
    range <- if (is.null(bands)) range(d, 0) else range(d - bands, d + bands, 0)
    matplot(s, d, type = "l", lty = 1, lwd = 1.5, col = cols, ylim = range,
            main = if (is.null(main)) "Differences from the identity" else main, xlab = xlab,
            ylab = if (is.null(ylab)) "Equated minus raw score" else ylab, ...)
    abline(h = 0, col = "grey50", lty = 3)
    labels <- chosen
    lcols <- cols
    ltys <- rep(1, length(chosen))
    if (!is.null(bands)) {
      for (k in seq_along(chosen)) {
        polygon(c(s, rev(s)), c(d[, k] + bands[, k], rev(d[, k] - bands[, k])),
                col = adjustcolor(cols[k], alpha.f = 0.15), border = NA)
        lines(s, d[, k] + bands[, k], col = cols[k], lty = 2)
        lines(s, d[, k] - bands[, k], col = cols[k], lty = 2)
      }
      labels <- c(labels, "\u00b1 2 SE")
      lcols <- c(lcols, "grey30")
      ltys <- c(ltys, 2)
    }
  }
  if (!is.null(legend)) legend(legend, legend = labels, col = lcols, lty = ltys, bty = "n", cex = 0.8)
  invisible(x)
}

#' @rdname plot.scorelink_equating
#' @export
plot.scorelink_bootstrap <- function(x, methods = NULL, main = NULL, ...) {
  plot.scorelink_equating(x$equating, methods = methods, type = "differences", se = x,
                          main = if (is.null(main)) "Differences with bootstrap standard errors" else main,
                          ...)
  invisible(x)
}

# A data file's name without its folder, short enough for a plot's title.
.data_name <- function(filename) basename(filename)

.distribution_panel <- function(scores, observed, fitted, xlab, main, ...) {
  plot(scores, observed, pch = 16, cex = 0.6, xlab = xlab, ylab = "Relative frequency",
       ylim = range(0, observed, fitted), main = main, ...)
  lines(scores, fitted, lwd = 1.5, col = "firebrick")
  legend("topleft", legend = c("observed", "smoothed"), pch = c(16, NA), lty = c(NA, 1),
         col = c("black", "firebrick"), bty = "n", cex = 0.8)
}

#' @rdname scorelink_fit-methods
#' @export
plot.scorelink_betabin <- function(x, main = NULL, ...) {
  .distribution_panel(x$scores, x$data$rfd, x$density, paste("Score of", x$data$id),
                      if (is.null(main)) paste("Beta-binomial fit of", .data_name(x$data$filename)) else main, ...)
  invisible(x)
}

#' @rdname scorelink_fit-methods
#' @export
plot.scorelink_loglinear <- function(x, main = NULL, ...) {
  .distribution_panel(x$scores, x$data$rfd, x$density, paste("Score of", x$data$id),
                      if (is.null(main)) paste("Log-linear fit of", .data_name(x$data$filename)) else main, ...)
  invisible(x)
}

#' @rdname scorelink_fit-methods
#' @export
plot.scorelink_bivariate_loglinear <- function(x, main = NULL, ...) {
  old <- par(mfrow = c(1, 2))
  on.exit(par(old))
  d <- x$data
  title <- if (is.null(main)) paste("Log-linear fit of", .data_name(d$filename)) else main
  .distribution_panel(x$scores_x, d$var1$rfd, x$density_x, paste("Score of", d$var1$id),
                      paste0(title, ": ", d$var1$id), ...)
  .distribution_panel(x$scores_v, d$var2$rfd, x$density_v, paste("Score of", d$var2$id),
                      paste0(title, ": ", d$var2$id), ...)
  invisible(x)
}

#' @rdname scorelink_ustats-methods
#' @export
plot.scorelink_ustats <- function(x, main = NULL, ...) {
  plot(x$scores, x$rfd, type = "h", lwd = 3, xlab = paste("Score of", x$id),
       ylab = "Relative frequency", main = if (is.null(main)) .data_name(x$filename) else main, ...)
  invisible(x)
}

#' @rdname scorelink_ustats-methods
#' @export
plot.scorelink_bstats <- function(x, main = NULL, ...) {
  g <- expand.grid(a = x$var1$scores, b = x$var2$scores)
  fd <- as.vector(x$bfd)
  keep <- fd > 0
  plot(g$a[keep], g$b[keep], cex = 2.5 * sqrt(fd[keep] / max(fd)), pch = 16,
       col = adjustcolor("steelblue", 0.6), xlab = paste("Score of", x$var1$id),
       ylab = paste("Score of", x$var2$id),
       main = if (is.null(main)) paste("Bivariate frequencies of", .data_name(x$filename)) else main, ...)
  invisible(x)
}

#' @rdname scorelink_bootstrap-methods
#' @param methods The methods drawn (default: all).
#' @param main The plot's title.
#' @export
plot.scorelink_scale_scores <- function(x, methods = NULL, main = NULL, ...) {
  chosen <- .selected(x, methods, sys.call())
  cols <- .colours(length(chosen))
  matplot(x$scores, x$unrounded[, chosen, drop = FALSE], type = "l", lty = 1, lwd = 1.5, col = cols,
          xlab = "Raw score of X", ylab = "Scale score",
          main = if (is.null(main)) "Equated scale scores" else main, ...)
  if (x$round) {
    matplot(x$scores, x$rounded[, chosen, drop = FALSE], type = "s", lty = 2, col = cols, add = TRUE)
  }
  legend("topleft", legend = chosen, col = cols, lty = 1, bty = "n", cex = 0.8)
  invisible(x)
}

#' Plot an IRT equating
#'
#' \code{type = "tcc"} draws the test characteristic curves (expected raw
#' score against ability) of the new form X and the old form Y;
#' \code{type = "equating"} the equating functions as
#' \code{\link{plot.scorelink_equating}} does.
#'
#' @param x An \code{\link{irt_equate}} result.
#' @param type \code{"tcc"} or \code{"equating"}.
#' @param theta The abilities of the curves.
#' @param main The plot's title.
#' @param ... Passed on to \code{plot}.
#' @return \code{x}, invisibly.
#' @examples
#' dir <- tempfile("irt-")
#' dir.create(dir)
#' files <- file.path(dir, c("irt_items_x.dat", "irt_items_y.dat"))
#' file.copy(vapply(basename(files), scorelink_example, ""), files)
#' eq <- irt_equate(files[1], files[2], method = "true")
#' plot(eq)
#' @export
plot.scorelink_irt_equating <- function(x, type = "tcc", theta = seq(-4, 4, by = 0.05),
                                        main = NULL, ...) {
  call <- sys.call()
  type <- .choice(type, c(tcc = "tcc", equating = "equating"), "type", call = call)
  if (type == "equating") return(invisible(plot.scorelink_equating(x, main = main, ...)))
  tcc <- irt_tcc(x, theta)
  matplot(tcc$theta, cbind(tcc$new, tcc$old), type = "l", lty = c(1, 2), lwd = 1.5,
          col = c("black", "firebrick"), xlab = "Ability (theta)", ylab = "Expected raw score",
          main = if (is.null(main)) "Test characteristic curves" else main, ...)
  legend("topleft", legend = c("new form X", "old form Y"), lty = c(1, 2),
         col = c("black", "firebrick"), bty = "n", cex = 0.8)
  invisible(x)
}
