// scorelink: test equating and linking. One header for the whole library.
#pragma once

#include "scorelink/core.hpp"
