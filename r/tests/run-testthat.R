# Runs the package's testthat tests on the installed package (R_LIBS names
# its library) and fails when a test fails: ctest's entry to the R tests.
args <- commandArgs(trailingOnly = TRUE)
library(testthat)
library(scorelink)
result <- test_dir(args[1L], package = "scorelink", load_package = "installed",
                   reporter = ProgressReporter$new(show_praise = FALSE), stop_on_failure = TRUE)
