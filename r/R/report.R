# The library's reports, as text.

#' The library's report of a result
#'
#' Returns the text the library's print function writes for the object,
#' byte for byte: the descriptive report of score data, the report of a
#' presmoothing fit, of an equating (one report per wrapper call), of scale
#' scores, of bootstrap standard errors, of IRT linking or equating. The text
#' prints as it stands; \code{cat(report(x), file = "x.out")} writes it to a
#' file.
#'
#' @param x A result of the package.
#' @param title The title line of the report; each kind of result has a
#'   default naming its data.
#' @param tables \code{scorelink_bstats}: whether the bivariate tables are
#'   included.
#' @param print_B,print_mts,print_freq,print_bfd Log-linear fits: which
#'   design matrices (0, 1, 2), moments, frequencies and bivariate
#'   frequencies the report shows, as the library's print functions take them.
#' @param what Equatings: \code{"equating"} (the equated raw scores) or
#'   \code{"densities"} (the synthetic densities of frequency estimation and
#'   modified frequency estimation, CINEG only).
#' @param detail Postsmoothing: 0 the averaged equivalents only, 1 with the
#'   X-to-Y fit, 2 with both fits.
#' @param print_files IRT equating: whether the report copies the input files.
#' @param irt_moments Scale scores of an IRT observed-score equating: whether
#'   the moments under the IRT fitted distributions follow (default: when
#'   they exist).
#' @param bias Bootstrap: whether the bias tables are included.
#' @param ... Not used.
#' @return A character string of class \code{scorelink_report}.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' y <- read_frequencies(scorelink_example("vetramathyfreq.dat"), scale = c(0, 40), id = "Y")
#' report(x, "Form X")
#' report(equate_rg(x, y, method = "linear"), "Random groups: linear equating")
#' @export
report <- function(x, ...) UseMethod("report")

.title <- function(title, default, call) {
  if (is.null(title)) return(default)
  .string(title, "title", call = call)
}

#' @rdname report
#' @export
report.scorelink_ustats <- function(x, title = NULL, ...) {
  call <- sys.call()
  t <- .title(title, paste("scorelink describe:", x$filename), call)
  .report_text(.lib(cpp_ustats_report(x$ptr, t), call))
}

#' @rdname report
#' @export
report.scorelink_bstats <- function(x, title = NULL, tables = TRUE, ...) {
  call <- sys.call()
  t <- .title(title, paste("scorelink describe:", x$filename), call)
  .report_text(.lib(cpp_bstats_report(x$ptr, t, .flag(tables, "tables", call = call)), call))
}

.level <- function(v, what, call) {
  v <- .count(v, what, 0, call = call)
  if (v > 2L) .stop(what, " must be 0, 1 or 2, not ", v, call = call)
  v
}

#' @rdname report
#' @export
report.scorelink_betabin <- function(x, title = NULL, ...) {
  call <- sys.call()
  t <- .title(title, paste("scorelink presmoothing:", x$data$filename), call)
  .report_text(.lib(cpp_betabin_report(x$ptr, t), call))
}

#' @rdname report
#' @export
report.scorelink_loglinear <- function(x, title = NULL, print_B = 0, print_mts = 2, ...) {
  call <- sys.call()
  t <- .title(title, paste("scorelink presmoothing:", x$data$filename), call)
  .report_text(.lib(cpp_unill_report(x$ptr, t, .level(print_B, "print_B", call),
                                     .level(print_mts, "print_mts", call)), call))
}

#' @rdname report
#' @export
report.scorelink_bivariate_loglinear <- function(x, title = NULL, print_B = 0, print_mts = 2,
                                                 print_freq = 0, print_bfd = 2, ...) {
  call <- sys.call()
  t <- .title(title, paste("scorelink presmoothing:", x$data$filename), call)
  .report_text(.lib(cpp_bivll_report(x$ptr, t, .level(print_B, "print_B", call),
                                     .level(print_mts, "print_mts", call),
                                     .level(print_freq, "print_freq", call),
                                     .level(print_bfd, "print_bfd", call)), call))
}

.default_title <- function(eq) {
  r <- eq$runs[[1L]]
  if (eq$design == "irt") return("scorelink IRT equating")
  if (eq$design %in% c("sg", "cb")) return(paste("scorelink equate:", r$xyfile))
  paste("scorelink equate:", r$xfile, "to", r$yfile)
}

#' @rdname report
#' @export
report.scorelink_equating <- function(x, title = NULL, what = "equating", ...) {
  call <- sys.call()
  if (x$design == "cb") .stop("the library writes no report of counterbalanced equating", call = call)
  t <- .title(title, .default_title(x), call)
  what <- .choice(what, c(equating = "equating", densities = "densities"), "what", call = call)
  if (what == "densities") {
    runs <- Filter(function(r) r$family %in% c("cineg", "cineg-loglinear") &&
                     !(r$method %in% c("M", "L", "C")), x$runs)
    if (!length(runs)) {
      .stop("synthetic densities belong to CINEG frequency estimation and modified frequency ",
            "estimation", call = call)
    }
    return(.report_text(paste(vapply(runs, function(r) .lib(cpp_densities_report(r$ptr, t), call),
                                     ""), collapse = "")))
  }
  .report_text(paste(vapply(x$runs, function(r) .lib(cpp_run_report(r$ptr, t, 2L, FALSE), call), ""),
                     collapse = ""))
}

#' @rdname report
#' @export
report.scorelink_postsmoothing <- function(x, title = NULL, detail = 2, ...) {
  call <- sys.call()
  t <- .title(title, .default_title(x), call)
  .report_text(.lib(cpp_run_report(x$runs[[1L]]$ptr, t, .level(detail, "detail", call), FALSE),
                    call))
}

#' @rdname report
#' @export
report.scorelink_irt_equating <- function(x, title = NULL, print_files = FALSE, ...) {
  call <- sys.call()
  t <- .title(title, .default_title(x), call)
  .report_text(.lib(cpp_run_report(x$runs[[1L]]$ptr, t, 2L,
                                   .flag(print_files, "print_files", call = call)), call))
}

#' @rdname report
#' @export
report.scorelink_irt_linking <- function(x, ...) .report_text(x$text)

#' @rdname report
#' @export
report.scorelink_scale_scores <- function(x, title = NULL, irt_moments = NULL, ...) {
  call <- sys.call()
  t <- .title(title, .default_title(x$equating), call)
  irt <- inherits(x$equating, "scorelink_irt_equating") && x$equating$method != "true"
  if (!is.null(irt_moments)) irt <- irt && .flag(irt_moments, "irt_moments", call = call)
  .report_text(paste(vapply(x$runs, function(s) .lib(cpp_scale_report(s$ptr, t, irt), call), ""),
                     collapse = ""))
}

#' @rdname report
#' @export
report.scorelink_bootstrap <- function(x, title = NULL, bias = FALSE, ...) {
  call <- sys.call()
  t <- .title(title, .default_title(x$equating), call)
  bias <- .flag(bias, "bias", call = call)
  .report_text(paste(vapply(x$runs, function(b) .lib(cpp_boot_report(b$ptr, t, bias), call), ""),
                     collapse = ""))
}
