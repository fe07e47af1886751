// Linear solvers and matrix products.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
