// Presmoothing and equating with presmoothed distributions.
#pragma once

#include "scorelink/smooth/betabin.hpp"
#include "scorelink/smooth/loglinear.hpp"
#include "scorelink/smooth/presmoothed.hpp"
