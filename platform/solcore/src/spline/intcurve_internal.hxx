// Bounds of the intcurve's own iterations, settable so that tests can reach them.
#pragma once

// The Newton steps refining a foot on an intcurve's true curve (intcurve::point_perp); reaching
// them records the geometry warning NO_CONVERGENCE (docs/intersections.md, "Bounds and budgets").
int& intcurve_foot_step_budget();
