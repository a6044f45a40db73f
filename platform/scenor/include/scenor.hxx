// Umbrella header of the scenor layer (the part manager).
#pragma once

#include "scenor/part.hxx"
#include "scenor/part_manager.hxx"
