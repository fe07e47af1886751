// Random-groups and single-group equating and their reports.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
