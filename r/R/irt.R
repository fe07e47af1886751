# IRT linking (scale transformation) and IRT true-score and observed-score
# equating.

.irt_criterion <- c(symmetric = 2L, "old-scale" = 0L, "new-scale" = 1L)
.irt_transform <- c("none" = "NL", "mean-sigma" = "MS", "mean-mean" = "MM", haebara = "HA",
                    "stocking-lord" = "SL")
.irt_methods <- c(both = "A", true = "T", observed = "O")

# (run, criterion, standardize, A0, B0) of a characteristic-curve method.
.curve_options <- function(value, defaults, what, call) {
  opts <- defaults
  run <- 1L
  if (isFALSE(value) || is.null(value)) {
    run <- 0L
  } else if (is.list(value)) {
    unknown <- setdiff(names(value), names(defaults))
    if (length(unknown) || is.null(names(value))) {
      .stop(what, " options are ", paste(names(defaults), collapse = ", "), ", not ",
            paste(unknown, collapse = ", "), call = call)
    }
    opts[names(value)] <- value
  } else if (!isTRUE(value)) {
    .stop(what, " must be TRUE, FALSE or a list of options, not ", .show(value), call = call)
  }
  if (!is.numeric(opts$start) || length(opts$start) != 2L || anyNA(opts$start)) {
    .stop(what, " start must be c(A, B), not ", .show(opts$start), call = call)
  }
  list(run = run, sym = .choice(opts$criterion, .irt_criterion, paste(what, "criterion"), call = call),
       std = if (.flag(opts$standardize, paste(what, "standardize"), call = call)) 1L else 0L,
       a0 = as.double(opts$start[1L]), b0 = as.double(opts$start[2L]))
}

#' IRT scale transformation (linking)
#'
#' Places the item parameters of a new form on the scale of an old form
#' through their common items, theta_old = A theta_new + B, by mean/sigma and
#' mean/mean and, with the ability distributions of both groups, by the
#' Haebara and Stocking-Lord characteristic-curve methods.
#'
#' @param x_items,y_items Item parameter files of the new form X and the old
#'   form Y (three-parameter logistic, graded response, partial credit and
#'   nominal response items).
#' @param common The common-item file (pairs of new-form and old-form item
#'   identifiers).
#' @param x_theta,y_theta Ability distribution files (points and weights) of
#'   the groups that took X and Y; needed by the characteristic-curve methods.
#' @param haebara,stocking_lord \code{TRUE}, \code{FALSE}, or a list of
#'   options overriding \code{criterion}, \code{standardize} and
#'   \code{start} for that method.
#' @param criterion \code{"symmetric"}, \code{"old-scale"} or
#'   \code{"new-scale"}: the scale(s) on which the characteristic-curve
#'   criterion is evaluated.
#' @param standardize Whether the criterion functions are standardized.
#' @param start Starting values \code{c(A, B)}.
#' @param transform \code{"none"}, or the method (\code{"mean-sigma"},
#'   \code{"mean-mean"}, \code{"haebara"}, \code{"stocking-lord"}) whose
#'   transformation is written to \code{x_items} and \code{x_theta} with
#'   \file{.ST} appended (the files \code{\link{irt_equate}} can read).
#' @param print_files Whether the report copies the input files.
#' @param title The report's title line.
#' @return An object of class \code{scorelink_irt_linking}: the matrix
#'   \code{coefficients} (one row per method, columns \code{A} and
#'   \code{B}), the names of the transformed \code{files} written, and the
#'   report text (\code{\link{report}}).
#' @examples
#' dir <- tempfile("irt-")
#' dir.create(dir)
#' files <- file.path(dir, c("irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
#'                           "irt_theta_x.dat", "irt_theta_y.dat"))
#' file.copy(vapply(basename(files), scorelink_example, ""), files)
#' link <- irt_link(files[1], files[2], files[3], files[4], files[5],
#'                  transform = "stocking-lord")
#' link
#' link$files
#' @export
irt_link <- function(x_items, y_items, common, x_theta = NULL, y_theta = NULL,
                     haebara = TRUE, stocking_lord = TRUE, criterion = "symmetric",
                     standardize = TRUE, start = c(1, 0), transform = "none", print_files = FALSE,
                     title = "scorelink IRT linking") {
  call <- sys.call()
  files <- c(.file(x_items, "x_items", call = call), .file(y_items, "y_items", call = call),
             .file(common, "common", call = call))
  if (is.null(x_theta) != is.null(y_theta)) {
    .stop("give both ability distributions or neither", call = call)
  }
  thetas <- if (is.null(x_theta)) c("NULL", "NULL") else
    c(.file(x_theta, "x_theta", call = call), .file(y_theta, "y_theta", call = call))
  .choice(criterion, .irt_criterion, "criterion", call = call)
  defaults <- list(criterion = criterion, standardize = standardize, start = start)
  ha <- .curve_options(haebara, defaults, "haebara", call)
  sl <- .curve_options(stocking_lord, defaults, "stocking_lord", call)
  if ((ha$run || sl$run) && is.null(x_theta)) {
    .stop("the Haebara and Stocking-Lord methods need x_theta and y_theta; pass ",
          "haebara = FALSE, stocking_lord = FALSE to run without them", call = call)
  }
  st <- .choice(transform, .irt_transform, "transform", call = call)
  if ((st == "HA" && !ha$run) || (st == "SL" && !sl$run)) {
    .stop("transform = \"", transform, "\" needs that method to run", call = call)
  }
  title <- .string(title, "title", call = call)
  out <- .lib(cpp_irt_link(title, files[1L], files[2L], files[3L], thetas[1L], thetas[2L],
                           ha$run, ha$sym, ha$std, ha$a0, ha$b0, sl$run, sl$sym, sl$std, sl$a0,
                           sl$b0, st, .flag(print_files, "print_files", call = call)), call)
  coef <- out$coefficients
  dimnames(coef) <- list(c("mean-sigma", "mean-mean", "haebara", "stocking-lord"), c("A", "B"))
  coef <- coef[!is.na(coef[, 1L]), , drop = FALSE]
  written <- character()
  if (st != "NL") {
    written["items"] <- paste0(files[1L], ".ST")
    if (!is.null(x_theta)) written["theta"] <- paste0(thetas[1L], ".ST")
  }
  structure(list(coefficients = coef, files = written, title = title, text = out$report),
            class = "scorelink_irt_linking")
}

#' IRT true-score and observed-score equating
#'
#' Equates the raw scores of the new form X to the old form Y from item
#' parameters on one scale (for example the \file{.ST} files of
#' \code{\link{irt_link}}): true-score equating through the test
#' characteristic curves, observed-score equating through the fitted score
#' distributions of a synthetic population, or both.
#'
#' @param x_items,y_items Item parameter files of the new form X and the old
#'   form Y, on one scale.
#' @param x_theta,y_theta Ability distribution files of the two groups
#'   (observed-score equating).
#' @param method \code{"both"}, \code{"true"} or \code{"observed"}.
#' @param w1 The new group's weight in the synthetic population, 0..1.
#' @param x Optional: the frequencies of X on the new form's raw scores
#'   (\code{\link{ustats}} or whole numbers), for the moments of the equated
#'   scores.
#' @return An object of class \code{scorelink_irt_equating} (also a
#'   \code{scorelink_equating}): the equated scores (\code{"IRT Tr Scr"},
#'   \code{"IRT Ob Scr"}), \code{theta} (the ability of each true-score
#'   equivalent: -99 below the lowest expected score, 99 at the highest),
#'   \code{new_form} and \code{old_form} (the fitted distributions).
#' @examples
#' dir <- tempfile("irt-")
#' dir.create(dir)
#' files <- file.path(dir, c("irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
#'                           "irt_theta_x.dat", "irt_theta_y.dat"))
#' file.copy(vapply(basename(files), scorelink_example, ""), files)
#' link <- irt_link(files[1], files[2], files[3], files[4], files[5],
#'                  transform = "stocking-lord")
#' eq <- irt_equate(link$files[["items"]], files[2], link$files[["theta"]], files[5])
#' summary(eq)
#' plot(eq)
#' @export
irt_equate <- function(x_items, y_items, x_theta = NULL, y_theta = NULL, method = "both",
                       w1 = 0.5, x = NULL) {
  call <- sys.call()
  code <- .choice(method, .irt_methods, "method", call = call)
  files <- c(.file(x_items, "x_items", call = call), .file(y_items, "y_items", call = call))
  thetas <- c(if (is.null(x_theta)) "NULL" else .file(x_theta, "x_theta", call = call),
              if (is.null(y_theta)) "NULL" else .file(y_theta, "y_theta", call = call))
  if (code %in% c("O", "A") && any(thetas == "NULL")) {
    .stop("observed-score equating needs x_theta and y_theta", call = call)
  }
  w1 <- .number(w1, "w1", call = call)
  if (w1 < 0 || w1 > 1) .stop("w1 must be a weight within 0..1, not ", w1, call = call)
  xfd <- NULL
  if (!is.null(x)) {
    xfd <- if (inherits(x, "scorelink_ustats")) x$fd else as.integer(.frequencies(x, "x", call = call))
  }
  run <- .lib(cpp_irt_equate(code, w1, files[1L], files[2L], thetas[1L], thetas[2L], xfd), call)
  eq <- .new_equating("irt", "none", list(run), list(run$names), list(x = x),
                      class = "scorelink_irt_equating")
  if (is.null(xfd)) eq$moments[] <- NA_real_  # no frequencies of X to weight them
  eq$method <- names(.irt_methods)[.irt_methods == code]
  eq$theta <- run$theta
  eq$new_form <- run$new_form
  eq$old_form <- run$old_form
  eq$files <- c(x_items = files[1L], y_items = files[2L])
  eq
}

#' Test characteristic curves of an IRT equating
#'
#' The expected raw scores of the new and the old form at given abilities.
#'
#' @param equating An \code{\link{irt_equate}} result.
#' @param theta Abilities.
#' @return A data frame with columns \code{theta}, \code{new} and \code{old}.
#' @examples
#' dir <- tempfile("irt-")
#' dir.create(dir)
#' files <- file.path(dir, c("irt_items_x.dat", "irt_items_y.dat"))
#' file.copy(vapply(basename(files), scorelink_example, ""), files)
#' eq <- irt_equate(files[1], files[2], method = "true")
#' irt_tcc(eq, c(-2, 0, 2))
#' @export
irt_tcc <- function(equating, theta = seq(-4, 4, by = 0.05)) {
  call <- sys.call()
  if (!inherits(equating, "scorelink_irt_equating")) {
    .stop("equating must be the result of irt_equate()", call = call)
  }
  if (!is.numeric(theta) || anyNA(theta)) .stop("theta must be numbers", call = call)
  m <- .lib(cpp_irt_tcc(equating$runs[[1L]]$ptr, as.double(theta)), call)
  data.frame(theta = as.double(theta), new = m[, 1L], old = m[, 2L])
}
