library(testthat)
library(scorelink)

test_check("scorelink")
