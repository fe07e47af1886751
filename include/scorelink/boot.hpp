// Bootstrap standard errors.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
