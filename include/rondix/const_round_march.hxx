// The marched constant round: ball centres marched along the blended edge (or a curve fitted
// between the end sections), trimmed or extended where the contacts leave their faces, and
// fitted as a spine, two spring curves and a pipe surface. The entry point is
// ATTRIB_CONST_ROUND::march_ffround_geometry (const_round.hxx). Choices: docs/blending.md,
// "Marched rounds".
#pragma once

#include "rondix/export.hxx"

#include "rondix/ball_centre.hxx"
#include "solcore/values.hxx"

class COEDGE;
class FACE;
class curve;
class segend;
class surface;

// A curve from pos_a (leaving along dir_a, parameter par_a) to pos_b (arriving along dir_b,
// parameter par_b): a line, a circle, a conic or a cubic; null when the ends coincide or no
// curve fits. The caller owns it.
RONDIX_API curve* fit_curve(const position& pos_a, const vector& dir_a, double par_a, const position& pos_b,
                            const vector& dir_b, double par_b);

// Fills a ball centre (whose param is set) from an end record.
RONDIX_API void set_values(off_sfsf_pos* pos, segend* seg, int at_start, int convex, double s_rad, FACE* left_face,
                           FACE* right_face);

// Inserts new_pos into the ordered list; 1 when inserted (the list owns it), 0 when refused
// (a point within resabs of a listed one, or behind the end of a periodic list).
RONDIX_API int add_to_list(off_sfsf_pos* new_pos, off_sfsf_pos*& list, int increasing, int at_start, int check_dirs,
                           int periodic);

// Whether the support is not too curved for the offset at the side's foot.
RONDIX_API int curvature_ok(surf_data* side);

// Shifts uv by whole periods of sf towards previous.
RONDIX_API void align_periodic_uv(par_pos& uv, const par_pos& previous, const surface* sf);

// Whether the coedge's edge carries no blend attribute.
RONDIX_API int edge_unblended(COEDGE* c);

// The fit tolerance of a marched round through the points (a negative count: a closed round):
// the spline layer's estimate, at most resfit and a thousandth of the radius, never below resabs.
RONDIX_API double marched_round_fit_tolerance(int signed_count, const position* points, double radius);

// The number of steps of a march along an edge curve whose B-spline turns in `complexity`
// steps of 0.15 radian: a third of it, and never fewer than 8.
RONDIX_API int march_steps_for_complexity(int complexity);
