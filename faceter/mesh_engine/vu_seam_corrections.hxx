// Parameter corrections of boundary uses on closed surfaces: a node on the seam of a closed
// direction takes the end of the range on the side where its loop lies, and the pole of a
// pinched (vortex) torus takes the tube angle that continues its loop. They work on a face's
// vertex-use set in its mesh frame. See docs/faceting.md, "Model links and boundary geometry".
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_graph.hxx"

class surface;

// On a vortex torus: every face-side use m at a model vertex whose u jumps by more than pi to
// its face successor w takes (-u_m, v_w). Other surfaces are left alone.
void yf_vu_correct_pinched_torus_poles(YF_VU_SET* set, const surface& surf);

// For u (when the surface is closed in u) and then v (closed in v), every use on the seam of
// range (within resabs of its low or high end) along the walks from the model vertices is set
// to the end on its loop's side. 0 when a walk did not end within the set's size (a malformed
// loop; the walk is cut there), else 1.
int yf_vu_correct_closed_surface_parameters(YF_VU_SET* set, const surface& surf, const PAR_BOX& range);
