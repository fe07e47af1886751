# Argument checks, the translation of library endings into R errors, and the
# report text class shared by the package.

#' @useDynLib scorelink, .registration = TRUE
#' @importFrom Rcpp evalCpp
#' @importFrom graphics abline axis legend lines matplot par plot points polygon
#' @importFrom grDevices adjustcolor hcl.colors
#' @importFrom stats setNames
#' @importFrom utils head
NULL

# Runs a call into the compiled library. A library ending (the library's own
# message) becomes an R error of class "scorelink_error"; every error gets the
# call of the user's function.
.lib <- function(expr, call = sys.call(-1L)) {
  force(call)
  tryCatch(expr, error = function(e) {
    msg <- trimws(conditionMessage(e))
    if (inherits(e, "scorelink::EndingError")) {
      stop(structure(class = c("scorelink_error", "error", "condition"),
                     list(message = msg, call = call)))
    }
    stop(simpleError(msg, call))
  })
}

# An argument error with the call of the user's function.
.stop <- function(..., call = sys.call(-1L)) {
  stop(simpleError(paste0(...), call))
}

.is_count <- function(v) {
  is.numeric(v) && length(v) == 1L && !is.na(v) && is.finite(v) && v == round(v)
}

# A whole number of at least lo.
.count <- function(v, what, lo = NULL, call = sys.call(-1L)) {
  force(call)
  if (!.is_count(v)) .stop(what, " must be a whole number, not ", .show(v), call = call)
  if (!is.null(lo) && v < lo) .stop(what, " must be at least ", lo, ", not ", v, call = call)
  as.integer(v)
}

.number <- function(v, what, call = sys.call(-1L)) {
  force(call)
  if (!is.numeric(v) || length(v) != 1L || is.na(v) || !is.finite(v)) {
    .stop(what, " must be one finite number, not ", .show(v), call = call)
  }
  as.double(v)
}

.flag <- function(v, what, call = sys.call(-1L)) {
  force(call)
  if (!is.logical(v) || length(v) != 1L || is.na(v)) {
    .stop(what, " must be TRUE or FALSE, not ", .show(v), call = call)
  }
  v
}

.string <- function(v, what, call = sys.call(-1L)) {
  force(call)
  if (!is.character(v) || length(v) != 1L || is.na(v)) {
    .stop(what, " must be one character string, not ", .show(v), call = call)
  }
  v
}

# A short printed form of a value for messages.
.show <- function(v) {
  if (is.null(v)) return("NULL")
  if (is.character(v) && length(v) == 1L) return(paste0("\"", v, "\""))
  text <- paste(format(utils::head(v, 4L)), collapse = ", ")
  if (length(v) > 4L) text <- paste0(text, ", ...")
  if (length(v) != 1L) text <- paste0("c(", text, ")")
  text
}

# The code of a named choice; unknown names list the known ones.
.choice <- function(value, table, what, call = sys.call(-1L)) {
  force(call)
  if (!is.character(value) || length(value) != 1L || is.na(value) || !(value %in% names(table))) {
    .stop(what, " must be one of ", paste0("\"", names(table), "\"", collapse = ", "),
          ", not ", .show(value), call = call)
  }
  table[[value]]
}

# c(min, max, inc) from c(min, max) or c(min, max, inc).
.scale <- function(scale, what, call = sys.call(-1L)) {
  force(call)
  if (!is.numeric(scale) || !(length(scale) %in% 2:3) || anyNA(scale) || !all(is.finite(scale))) {
    .stop(what, " must be c(min, max) or c(min, max, inc), not ", .show(scale), call = call)
  }
  if (length(scale) == 2L) scale <- c(scale, 1)
  if (scale[3L] <= 0 || scale[2L] < scale[1L]) {
    .stop(what, " ", .show(scale), " is not a rising scale with a positive increment", call = call)
  }
  as.double(scale)
}

# The library's number of score locations of a scale, nscores(max, min, inc).
.nscores <- function(scale) as.integer((scale[2L] - scale[1L]) / scale[3L] + 0.5) + 1L

.scale_points <- function(scale) scale[1L] + (seq_len(.nscores(scale)) - 1L) * scale[3L]

.file <- function(file, what, call = sys.call(-1L)) {
  force(call)
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    .stop(what, " must be a file name, not ", .show(file), call = call)
  }
  path.expand(file)
}

.var_id <- function(id, what, call = sys.call(-1L)) {
  force(call)
  if (!is.character(id) || length(id) != 1L || is.na(id) || nchar(id, type = "bytes") != 1L) {
    .stop(what, " must be one character, not ", .show(id), call = call)
  }
  id
}

.ids <- function(ids, call = sys.call(-1L)) {
  force(call)
  if (!is.character(ids) || length(ids) != 2L) {
    .stop("ids must be two one-character identifiers, not ", .show(ids), call = call)
  }
  c(.var_id(ids[1L], "ids[1]", call = call), .var_id(ids[2L], "ids[2]", call = call))
}

.moment_names <- c("mean", "sd", "skewness", "kurtosis")

# The text of a library report: prints as the text itself.
.report_text <- function(text) structure(text, class = c("scorelink_report", "character"))

#' @export
print.scorelink_report <- function(x, ...) {
  cat(x)
  invisible(x)
}

#' The path of a sample data file shipped with the package
#'
#' The package ships the synthetic sample data of the scorelink library (the
#' files the examples of every help page use): frequency files of two 40-item
#' forms (\file{vetramathfreq.dat}, \file{vetramathyfreq.dat}), a single-group
#' file (\file{vetramathxy.dat}), the common-item files of two 36-item forms
#' with a 12-item internal anchor (\file{mondatx.dat}, \file{mondaty.dat}: 36
#' item responses, the total score in columns 37-38 and the anchor score in
#' 39-40), raw-to-scale conversion tables (\file{yctmath.dat},
#' \file{yctmondat.dat}, \file{yctirt.dat}) and IRT item, common-item and
#' ability files (\file{irt_items_x.dat}, \file{irt_items_y.dat},
#' \file{irt_common_xy.dat}, \file{irt_theta_x.dat}, \file{irt_theta_y.dat}).
#'
#' @param file The name of a sample file; \code{NULL} lists them.
#' @return The full path of the file, or the names of all sample files.
#' @examples
#' scorelink_example()
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' x
#' @export
scorelink_example <- function(file = NULL) {
  dir <- system.file("extdata", package = "scorelink", mustWork = TRUE)
  if (is.null(file)) return(list.files(dir))
  file <- .string(file, "file")
  path <- file.path(dir, file)
  if (!file.exists(path)) {
    .stop("\"", file, "\" is not a sample file; scorelink_example() lists them")
  }
  path
}
