// Containment in a shell whose faces need not be planar, by the nearest face a ray crosses.
#pragma once

#include "crossor/containment.hxx"

point_containment point_in_curved_shell(const position& point, SHELL* shell);
