# Shared helpers of the tests.

# The folder of the sample data: the repository's data/ under ctest, the
# package's copy otherwise.
data_dir <- function() {
  d <- Sys.getenv("SCORELINK_DATA_DIR")
  if (nzchar(d)) d else system.file("extdata", package = "scorelink")
}

# A fresh folder holding copies of the sample data.
data_copy <- function() {
  dir <- tempfile("scorelink-test-")
  dir.create(dir)
  file.copy(list.files(data_dir(), pattern = "[.]dat$", full.names = TRUE), dir)
  dir
}

# Evaluates code in a fresh folder holding the sample data, with file names
# relative to it (as the C++ examples use them).
in_data <- function(code) {
  dir <- data_copy()
  old <- setwd(dir)
  on.exit({
    setwd(old)
    unlink(dir, recursive = TRUE)
  })
  force(code)
}

# Runs the C++ example program example_<name> in a fresh folder holding the
# sample data and returns the bytes of its report file. Skipped where the
# example programs are not at hand (ctest passes their folder).
cpp_example_report <- function(name, report) {
  exe_dir <- Sys.getenv("SCORELINK_EXAMPLES_DIR")
  exe <- file.path(exe_dir, paste0("example_", name))
  if (!nzchar(exe_dir) || !file.exists(exe)) skip("the C++ example programs are not built here")
  dir <- data_copy()
  on.exit(unlink(dir, recursive = TRUE))
  old <- setwd(dir)
  status <- system2(exe, stdout = FALSE, stderr = FALSE)
  setwd(old)
  if (status != 0) stop("example_", name, " ended with status ", status)
  path <- file.path(dir, report)
  readChar(path, file.size(path), useBytes = TRUE)
}

text_of <- function(...) paste0(vapply(list(...), function(r) unclass(r), ""), collapse = "")

expect_same_report <- function(actual, expected) {
  actual <- unclass(actual)
  if (!identical(actual, expected)) {
    a <- strsplit(actual, "\n", fixed = TRUE)[[1L]]
    e <- strsplit(expected, "\n", fixed = TRUE)[[1L]]
    n <- min(length(a), length(e))
    first <- which(a[seq_len(n)] != e[seq_len(n)])[1L]
    if (is.na(first)) first <- n + 1L
    fail(sprintf("reports differ at line %d (of %d and %d):\n  R:   %s\n  C++: %s", first,
                 length(a), length(e), a[first], e[first]))
  } else {
    succeed()
  }
}

# The common-item data of the examples: total score in columns 37-38, anchor
# score in 39-40, named as the examples' converted files are.
common_items <- function(file, id, name) {
  read_fixed(file, c("37-38", "39-40"), scale1 = c(0, 36), scale2 = c(0, 12), ids = c(id, "V"),
             name = name)
}
