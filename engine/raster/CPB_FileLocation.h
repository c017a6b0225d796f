// File specifications of the software rasteriser's platform layer. The record and its three
// functions live in the base library (its file object and XML tree use them); the platform
// layer shares them from there.
#pragma once

#include "base/CPB_FileLocation.h"
