// Umbrella header of the sweeping layer glidex.
#pragma once

#include "glidex/startup.hxx"
#include "glidex/sweeping.hxx"
