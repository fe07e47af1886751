// Polynomial log-linear presmoothing: fitting engine, univariate and bivariate fits.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
