# Score data: the statistics records of one variable (ustats) and of two
# variables of the same persons (bstats), built from data in R or read by the
# library's readers.

.memory_name <- "<memory>"

.name <- function(name, call = sys.call(-1L)) {
  if (is.null(name)) return(.memory_name)
  .string(name, "name", call = call)
}

.new_ustats <- function(f) {
  f$scores <- .scale_points(c(f$min, f$max, f$inc))
  names(f$mts) <- .moment_names
  structure(f, class = "scorelink_ustats")
}

.new_bstats <- function(f) {
  for (v in c("var1", "var2")) {
    f[[v]]$scores <- .scale_points(c(f[[v]]$min, f[[v]]$max, f[[v]]$inc))
    names(f[[v]]$mts) <- .moment_names
  }
  dimnames(f$bfd) <- list(f$var1$scores, f$var2$scores)
  dimnames(f$bp12) <- dimnames(f$bfd)
  structure(f, class = "scorelink_bstats")
}

# Whole, non-negative frequencies that an int holds.
.frequencies <- function(freq, what, call = sys.call(-1L)) {
  force(call)
  if (!is.numeric(freq) && !is.logical(freq)) {
    .stop(what, " must be whole numbers, not of type ", typeof(freq), call = call)
  }
  if (anyNA(freq)) .stop(what, " hold missing values (NA)", call = call)
  bad <- which(!is.finite(freq) | freq != round(freq))
  if (length(bad)) .stop(what, " must be whole numbers, not ", freq[bad[1L]], call = call)
  neg <- which(freq < 0)
  if (length(neg)) {
    .stop(what, " must not be negative: element ", neg[1L], " is ", freq[neg[1L]], call = call)
  }
  if (any(freq > .Machine$integer.max)) .stop(what, " hold counts too large", call = call)
  freq
}

.scores <- function(x, what, call = sys.call(-1L)) {
  force(call)
  if (!is.numeric(x)) .stop(what, " must be numeric scores, not of type ", typeof(x), call = call)
  if (anyNA(x)) .stop(what, " hold missing scores (NA): leave them out first", call = call)
  if (!all(is.finite(x))) .stop(what, " hold scores that are not finite", call = call)
  as.double(x)
}

# The default scale of scores: whole numbers around the data.
.data_scale <- function(x, what, call = sys.call(-1L)) {
  if (!length(x)) .stop(what, " hold no scores", call = call)
  c(floor(min(x)), ceiling(max(x)), 1)
}

# The frequencies of every point of scale from scores points and their
# counts freq.
.fill_scale <- function(points, freq, scale, what, call = sys.call(-1L)) {
  force(call)
  if (length(points) != length(freq)) {
    .stop(what, ": ", length(points), " scores but ", length(freq), " frequencies", call = call)
  }
  at <- (points - scale[1L]) / scale[3L]
  loc <- round(at)
  off <- which(abs(at - loc) > 1e-9 | loc < 0 | loc >= .nscores(scale))
  if (length(off)) {
    .stop("the score ", points[off[1L]], " is not a point of the scale ",
          scale[1L], "..", scale[2L], " by ", scale[3L], call = call)
  }
  if (anyDuplicated(loc)) .stop("the score ", points[anyDuplicated(loc)], " is given twice", call = call)
  fd <- integer(.nscores(scale))
  fd[loc + 1L] <- as.integer(freq)
  fd
}

#' Score data of one variable
#'
#' Builds the statistics (frequency distribution, cumulative frequencies,
#' percentile ranks and moments) of one variable from scores in R: one score
#' per person, scores with their frequencies, a frequency \code{table}, or a
#' data frame. The file readers \code{\link{read_frequencies}},
#' \code{\link{read_scores}} and \code{\link{read_fixed}} make the same
#' objects from files.
#'
#' @param x One score per person (numeric); with \code{freq}, the scores whose
#'   frequencies \code{freq} gives; a one-way \code{table} of frequencies whose
#'   names are scores; or a data frame.
#' @param freq The frequency of each score of \code{x} (whole numbers, none
#'   negative); scores of the scale that \code{x} does not list have
#'   frequency 0.
#' @param scale The score scale, \code{c(min, max)} or \code{c(min, max,
#'   inc)} (increment 1 when not given). The default is the whole numbers
#'   from the lowest to the highest score; give the scale of the test (for
#'   example \code{c(0, 40)} for 40 items) when scores at its ends may be
#'   missing from the data.
#' @param id A one-character identifier of the variable, shown in reports.
#' @param name The name shown in reports where a file name would stand
#'   (default \code{"<memory>"}).
#' @param score,frequency Data frames: the column of the scores and, for a
#'   frequency distribution, the column of the frequencies (names or
#'   numbers).
#' @param ... Not used.
#' @return An object of class \code{scorelink_ustats}: a list with
#'   \code{filename}, \code{id}, \code{n} (persons), \code{min}, \code{max},
#'   \code{inc}, \code{ncat}, \code{scores}, \code{fd}, \code{cumfd},
#'   \code{rfd}, \code{crfd}, \code{prd} (percentile ranks) and \code{mts}
#'   (mean, sd, skewness, kurtosis).
#' @seealso \code{\link{bstats}} for two variables, \code{\link{report}}.
#' @examples
#' # one score per person
#' x <- ustats(c(3, 5, 5, 6, 8, 9, 9, 9, 10), scale = c(0, 10))
#' x
#' # scores and their frequencies
#' y <- ustats(0:4, freq = c(2, 5, 9, 4, 1))
#' as.data.frame(y)
#' # a frequency table
#' ustats(table(c(1, 2, 2, 3, 3, 3)), scale = c(0, 4))
#' # a data frame of frequencies
#' d <- read.table(scorelink_example("vetramathfreq.dat"), col.names = c("score", "count"))
#' summary(ustats(d, score = "score", frequency = "count"))
#' @export
ustats <- function(x, ...) UseMethod("ustats")

#' @rdname ustats
#' @export
ustats.default <- function(x, freq = NULL, scale = NULL, id = "X", name = NULL, ...) {
  call <- sys.call()
  id <- .var_id(id, "id", call = call)
  name <- .name(name, call = call)
  x <- .scores(x, "x", call = call)
  sc <- if (is.null(scale)) .data_scale(x, "x", call = call) else .scale(scale, "scale", call = call)
  if (is.null(freq)) {
    f <- .lib(cpp_ustats_scores(x, sc[1L], sc[2L], sc[3L], id, name), call)
  } else {
    freq <- .frequencies(freq, "freq", call = call)
    fd <- .fill_scale(x, freq, sc, "x and freq", call = call)
    f <- .lib(cpp_ustats_frequencies(fd, sc[1L], sc[2L], sc[3L], id, name), call)
  }
  .new_ustats(f)
}

#' @rdname ustats
#' @export
ustats.table <- function(x, scale = NULL, id = "X", name = NULL, ...) {
  call <- sys.call()
  if (length(dim(x)) != 1L) {
    .stop("a table of one variable is one-way; use bstats() for a two-way table", call = call)
  }
  points <- suppressWarnings(as.numeric(names(x)))
  if (anyNA(points)) .stop("the names of the table must be scores (numbers)", call = call)
  ustats.default(points, freq = as.vector(x), scale = scale, id = id, name = name)
}

#' @rdname ustats
#' @export
ustats.data.frame <- function(x, score = 1, frequency = NULL, scale = NULL, id = "X",
                              name = NULL, ...) {
  call <- sys.call()
  col <- function(which) {
    ok <- (is.character(which) && length(which) == 1L && which %in% names(x)) ||
      (.is_count(which) && which >= 1 && which <= ncol(x))
    if (!ok) .stop("the data frame has no column ", .show(which), call = call)
    x[[which]]
  }
  s <- col(score)
  f <- if (is.null(frequency)) NULL else col(frequency)
  ustats.default(s, freq = f, scale = scale, id = id, name = name)
}

#' Score data of two variables of the same persons
#'
#' Builds the statistics of two variables of the same persons (the scores on
#' forms X and Y in a single-group design, or a total score and an anchor
#' score V in a common-item design): both marginal distributions, the
#' bivariate frequencies, the covariance and the correlation.
#'
#' @param x The first score of each person (numeric), a matrix of bivariate
#'   frequencies (rows: the points of \code{scale1}, columns: those of
#'   \code{scale2}), a two-way \code{table} whose dimnames are scores, or a
#'   data frame.
#' @param y The second score of each person, when \code{x} is numeric.
#' @param scale1,scale2 The scales of the two variables, \code{c(min, max)} or
#'   \code{c(min, max, inc)}; the default is the whole numbers covering the
#'   data (for a matrix: 0, 1, ... by rows and columns).
#' @param ids The one-character identifiers of the two variables.
#' @param name The name shown in reports (default \code{"<memory>"}).
#' @param columns Data frames: the two columns of scores (names or numbers).
#' @param ... Not used.
#' @return An object of class \code{scorelink_bstats}: a list with
#'   \code{filename}, \code{n}, \code{var1} and \code{var2} (the fields of
#'   each variable as in \code{\link{ustats}}), \code{bfd} (bivariate
#'   frequencies), \code{bp12} (their proportions), \code{cov12} and
#'   \code{corr12}.
#' @seealso \code{\link{read_bivariate}}, \code{\link{read_fixed}}.
#' @examples
#' xy <- bstats(c(1, 2, 2, 3, 4), c(2, 2, 3, 3, 4), scale1 = c(0, 5), scale2 = c(0, 5))
#' xy$corr12
#' # a frequency matrix: rows 0..2 of X, columns 0..1 of V
#' bstats(matrix(c(3, 1, 0, 2, 4, 5), nrow = 3), ids = c("X", "V"))
#' # a data frame of the sample single-group data
#' d <- read.table(scorelink_example("vetramathxy.dat"), col.names = c("x", "y"))
#' summary(bstats(d, scale1 = c(0, 40), scale2 = c(0, 40)))
#' @export
bstats <- function(x, ...) UseMethod("bstats")

#' @rdname bstats
#' @export
bstats.default <- function(x, y, scale1 = NULL, scale2 = NULL, ids = c("X", "Y"), name = NULL,
                           ...) {
  call <- sys.call()
  ids <- .ids(ids, call = call)
  name <- .name(name, call = call)
  if (missing(y)) .stop("give the second score of each person as y", call = call)
  x <- .scores(x, "x", call = call)
  y <- .scores(y, "y", call = call)
  if (length(x) != length(y)) {
    .stop("x and y must hold one score per person each, not ", length(x), " and ", length(y),
          call = call)
  }
  s1 <- if (is.null(scale1)) .data_scale(x, "x", call = call) else .scale(scale1, "scale1", call = call)
  s2 <- if (is.null(scale2)) .data_scale(y, "y", call = call) else .scale(scale2, "scale2", call = call)
  .new_bstats(.lib(cpp_bstats_scores(x, y, s1, s2, ids[1L], ids[2L], name), call))
}

#' @rdname bstats
#' @export
bstats.matrix <- function(x, scale1 = NULL, scale2 = NULL, ids = c("X", "Y"), name = NULL, ...) {
  call <- sys.call()
  ids <- .ids(ids, call = call)
  name <- .name(name, call = call)
  x <- .frequencies(x, "the frequencies", call = call)
  s1 <- if (is.null(scale1)) c(0, nrow(x) - 1, 1) else .scale(scale1, "scale1", call = call)
  s2 <- if (is.null(scale2)) c(0, ncol(x) - 1, 1) else .scale(scale2, "scale2", call = call)
  if (nrow(x) != .nscores(s1) || ncol(x) != .nscores(s2)) {
    .stop("the frequency matrix must have one row per score of scale1 (", .nscores(s1),
          ") and one column per score of scale2 (", .nscores(s2), "), not ", nrow(x), " x ",
          ncol(x), call = call)
  }
  storage.mode(x) <- "integer"
  .new_bstats(.lib(cpp_bstats_frequencies(x, s1, s2, ids[1L], ids[2L], name), call))
}

#' @rdname bstats
#' @export
bstats.table <- function(x, scale1 = NULL, scale2 = NULL, ids = c("X", "Y"), name = NULL, ...) {
  call <- sys.call()
  if (length(dim(x)) != 2L) .stop("a table of two variables is two-way", call = call)
  p1 <- suppressWarnings(as.numeric(dimnames(x)[[1L]]))
  p2 <- suppressWarnings(as.numeric(dimnames(x)[[2L]]))
  if (anyNA(p1) || anyNA(p2)) .stop("the dimnames of the table must be scores (numbers)", call = call)
  s1 <- if (is.null(scale1)) .data_scale(p1, "the table", call = call) else .scale(scale1, "scale1", call = call)
  s2 <- if (is.null(scale2)) .data_scale(p2, "the table", call = call) else .scale(scale2, "scale2", call = call)
  counts <- .frequencies(unclass(x), "the frequencies", call = call)
  full <- matrix(0L, .nscores(s1), .nscores(s2))
  rows <- .fill_scale(p1, seq_along(p1), s1, "the table's rows", call = call)
  cols <- .fill_scale(p2, seq_along(p2), s2, "the table's columns", call = call)
  full[rows > 0, cols > 0] <- counts[rows[rows > 0], cols[cols > 0]]
  bstats.matrix(full, scale1 = s1, scale2 = s2, ids = ids, name = name)
}

#' @rdname bstats
#' @export
bstats.data.frame <- function(x, columns = c(1, 2), scale1 = NULL, scale2 = NULL,
                              ids = c("X", "Y"), name = NULL, ...) {
  call <- sys.call()
  if (length(columns) != 2L) .stop("columns must name two columns", call = call)
  col <- function(which) {
    ok <- (is.character(which) && which %in% names(x)) ||
      (.is_count(which) && which >= 1 && which <= ncol(x))
    if (!ok) .stop("the data frame has no column ", .show(which), call = call)
    x[[which]]
  }
  bstats.default(col(columns[[1L]]), col(columns[[2L]]), scale1 = scale1, scale2 = scale2,
                 ids = ids, name = name)
}

.column <- function(v, what, call = sys.call(-1L)) {
  force(call)
  if (!.is_count(v) || v < 1) .stop(what, " must be a column number from 1, not ", .show(v), call = call)
  as.integer(v)
}

#' Read score data with the library's readers
#'
#' \code{read_frequencies} reads a frequency file (a score and its frequency
#' on each line), \code{read_scores} a file of one person per line,
#' \code{read_bivariate} two scores per person, and \code{read_fixed} scores
#' at fixed character positions of each line (the layout of the common-item
#' sample files). Fields are separated by white space; a field that is not one
#' number, a score outside the scale, a negative frequency or a file without
#' data are refused with a message naming the file and line.
#'
#' @param file The file name.
#' @param scale,scale1,scale2 Score scales, \code{c(min, max)} or
#'   \code{c(min, max, inc)}.
#' @param columns,column The columns read, counted from 1: score and
#'   frequency (\code{read_frequencies}), the score (\code{read_scores}), the
#'   two scores (\code{read_bivariate}).
#' @param id,ids One-character identifiers of the variables.
#' @param fields \code{read_fixed}: one or two fields, each \code{"first-last"}
#'   (character positions from 1; \code{"first-lastr"} for a real number) or
#'   \code{c(first, last)}. One field gives a \code{scorelink_ustats}, two a
#'   \code{scorelink_bstats}.
#' @param name \code{read_fixed}: the name the reports show for the data
#'   (default: \code{file}).
#' @return A \code{scorelink_ustats} (\code{\link{ustats}}) or
#'   \code{scorelink_bstats} (\code{\link{bstats}}) object.
#' @examples
#' x <- read_frequencies(scorelink_example("vetramathfreq.dat"), scale = c(0, 40))
#' xy <- read_bivariate(scorelink_example("vetramathxy.dat"), c(0, 40), c(0, 40))
#' xv <- read_fixed(scorelink_example("mondatx.dat"), fields = c("37-38", "39-40"),
#'                  scale1 = c(0, 36), scale2 = c(0, 12), ids = c("X", "V"))
#' xv
#' @export
read_frequencies <- function(file, scale, columns = c(1, 2), id = "X") {
  call <- sys.call()
  file <- .file(file, "file", call = call)
  sc <- .scale(scale, "scale", call = call)
  if (length(columns) != 2L) .stop("columns must be the score and the frequency column", call = call)
  cols <- vapply(columns, .column, integer(1), what = "columns", call = call)
  id <- .var_id(id, "id", call = call)
  .new_ustats(.lib(cpp_read_frequencies(file, cols[1L], cols[2L], sc, id), call))
}

#' @rdname read_frequencies
#' @export
read_scores <- function(file, scale, column = 1, id = "X") {
  call <- sys.call()
  file <- .file(file, "file", call = call)
  sc <- .scale(scale, "scale", call = call)
  col <- .column(column, "column", call = call)
  id <- .var_id(id, "id", call = call)
  .new_ustats(.lib(cpp_read_scores(file, col, sc, id), call))
}

#' @rdname read_frequencies
#' @export
read_bivariate <- function(file, scale1, scale2, columns = c(1, 2), ids = c("X", "Y")) {
  call <- sys.call()
  file <- .file(file, "file", call = call)
  s1 <- .scale(scale1, "scale1", call = call)
  s2 <- .scale(scale2, "scale2", call = call)
  if (length(columns) != 2L) .stop("columns must be two column numbers", call = call)
  cols <- vapply(columns, .column, integer(1), what = "columns", call = call)
  ids <- .ids(ids, call = call)
  .new_bstats(.lib(cpp_read_bivariate(file, cols[1L], cols[2L], s1, s2, ids[1L], ids[2L]), call))
}

# A field "37-38", "1-6r" or c(37, 38) as (first, last, real).
.field <- function(f, call) {
  real <- 0L
  if (is.character(f) && length(f) == 1L) {
    text <- trimws(f)
    if (endsWith(text, "r")) {
      real <- 1L
      text <- substr(text, 1L, nchar(text) - 1L)
    }
    parts <- strsplit(text, "-", fixed = TRUE)[[1L]]
    v <- suppressWarnings(as.integer(parts))
    if (length(v) != 2L || anyNA(v) || !grepl("^[0-9]+-[0-9]+$", text)) {
      .stop("a field is \"first-last\" (or \"first-lastr\" for a real number), not ", .show(f),
            call = call)
    }
  } else if (is.numeric(f) && length(f) == 2L && all(vapply(f, .is_count, logical(1)))) {
    v <- as.integer(f)
  } else {
    .stop("a field is \"first-last\" or c(first, last), not ", .show(f), call = call)
  }
  if (v[1L] < 1L || v[2L] < v[1L]) {
    .stop("the field ", .show(f), " is not a range of character positions from 1", call = call)
  }
  c(v, real)
}

#' @rdname read_frequencies
#' @export
read_fixed <- function(file, fields, scale1, scale2 = NULL, ids = c("X", "V"), name = NULL) {
  call <- sys.call()
  file <- .file(file, "file", call = call)
  name <- if (is.null(name)) file else .string(name, "name", call = call)
  if (is.numeric(fields) && length(fields) == 2L) fields <- list(fields)
  fields <- as.list(fields)
  if (!(length(fields) %in% 1:2)) .stop("give one or two fields", call = call)
  m <- do.call(rbind, lapply(fields, .field, call = call))
  storage.mode(m) <- "integer"
  s1 <- .scale(scale1, "scale1", call = call)
  if (nrow(m) == 2L) {
    if (is.null(scale2)) .stop("two fields need scale2 as well", call = call)
    s2 <- .scale(scale2, "scale2", call = call)
    ids <- .ids(ids, call = call)
  } else {
    if (!is.null(scale2)) .stop("scale2 belongs to a second field", call = call)
    s2 <- s1
    ids <- c(.var_id(ids[1L], "ids[1]", call = call), "V")
  }
  temp <- tempfile("scorelink-fields-")
  on.exit(unlink(temp))
  f <- .lib(cpp_read_fixed(file, m, s1, s2, ids[1L], ids[2L], name, temp), call)
  if (nrow(m) == 1L) .new_ustats(f) else .new_bstats(f)
}

#' Reliability of a number-correct score
#'
#' \code{reliability_kr21} gives the KR-21 reliability of a score on
#' \code{nitems} dichotomous items from its mean and standard deviation (a
#' lower bound of KR-20); \code{reliability_kr20} the KR-20 reliability from
#' the 0/1 item responses at fixed character positions of every line of a
#' file. Modified frequency estimation (\code{\link{equate_cineg}}) needs the
#' reliabilities of the anchor scores.
#'
#' @param nitems The number of items (at least 2).
#' @param mean,sd The mean and standard deviation of the scores; for
#'   \code{reliability_kr21} a \code{scorelink_ustats} may stand for both.
#' @param file A file of one person per line.
#' @param items The character positions (from 1) of the item responses.
#' @return The reliability, a number.
#' @examples
#' xv <- read_fixed(scorelink_example("mondatx.dat"), fields = c("37-38", "39-40"),
#'                  scale1 = c(0, 36), scale2 = c(0, 12))
#' reliability_kr21(12, xv$var2$mts[["mean"]], xv$var2$mts[["sd"]])
#' reliability_kr20(scorelink_example("mondatx.dat"), items = seq(3, 36, by = 3))
#' @export
reliability_kr21 <- function(nitems, mean, sd) {
  call <- sys.call()
  if (inherits(mean, "scorelink_ustats") && missing(sd)) {
    sd <- mean$mts[["sd"]]
    mean <- mean$mts[["mean"]]
  }
  k <- .count(nitems, "nitems", call = call)
  .lib(cpp_kr21(k, .number(mean, "mean", call = call), .number(sd, "sd", call = call)), call)
}

#' @rdname reliability_kr21
#' @export
reliability_kr20 <- function(file, items) {
  call <- sys.call()
  file <- .file(file, "file", call = call)
  if (!is.numeric(items) || !length(items) || !all(vapply(items, .is_count, logical(1))) ||
      any(items < 1)) {
    .stop("items must be character positions from 1", call = call)
  }
  .lib(cpp_kr20(file, as.integer(items)), call)
}
