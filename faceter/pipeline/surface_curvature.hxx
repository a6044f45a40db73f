// Curvature estimation: how long a unit of each parameter is on a face's surface and how strongly
// the surface bends over a parameter box, for the ruling set-up of the mesh engine. Choices are
// written in docs/faceting.md ("Edge discretisation and curvature estimation").
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/values.hxx"

#include <vector>

class surface;

// Fills the record for the surface over the box and returns the largest parameter step the u
// and v grids may take (0: no limit). The parameter transform is not used. A spline surface
// raises YF_CURVATURE_NO_SPLINE_SAMPLING, leaving the record as it was.
void yf_get_max_curvature(const SURFACE* surface, const PAR_BOX& box, YF_PAR_TRANS* frame,
                                     SURFACE_PROP& prop, double& u_step, double& v_step, double surface_tol,
                                     double normal_tol);

void yf_get_max_curvature(const CONE* cone, const PAR_BOX& box, SURFACE_PROP& prop);
void yf_get_max_curvature(const PLANE* plane, const PAR_BOX& box, SURFACE_PROP& prop);
void yf_get_max_curvature(const SPHERE* sphere, const PAR_BOX& box, SURFACE_PROP& prop);
void yf_get_max_curvature(const TORUS* torus, const PAR_BOX& box, SURFACE_PROP& prop);

// Whether the ends of the u range are poles (sense < 0: the range negated), with an exact apex
// test for cones.
void yf_check_singular_u(const SURFACE* surface, const INTERVAL& u_range, int& low_singular,
                                    int& high_singular, int sense);

// The unit normal of the polygon's vector-area sum; 0 and (1, 0, 0) when the sum vanishes.
int yf_pseudo_polygon_normal(position* points, int n, vector& normal);
// The polygon's area projected on the normal (fan from the first point).
double yf_pseudo_polygon_area(position* points, int n, vector normal);

// The knot-space sample lists of a spline's two control-net samplers (the sampler along u
// yields the u sweep's samples) and the knot ranges they lie in.
struct YF_SPLINE_SAMPLES {
    std::vector<PAR_POS> along_u;
    std::vector<PAR_POS> along_v;
    double u_knot_low = 0.0, u_knot_high = 1.0;
    double v_knot_low = 0.0, v_knot_high = 1.0;
};

// Moves the samples lying exactly on one end knot of a direction (0: u, 1: v) off it: end
// condition 1 concerns the first knot, 2 the last; other conditions leave the samples alone.
void yf_adjust_spline_end_samples(std::vector<PAR_POS>& samples, int direction, int end_condition,
                                             double first_knot, double last_knot);

// The spline part of the record from the samplers' lists: samples mapped into the box (1% to
// 99% of each span), speeds and curvatures of the parameter lines through them, and the speed
// defaults where a direction has none. The sag radii (the samplers' turning angles) are left
// as they are.
void yf_spline_curvature_from_samples(const surface& equation, const PAR_BOX& box,
                                                 const YF_SPLINE_SAMPLES& samples, SURFACE_PROP& prop);

extern message_module yf_curvature_errors;
enum yf_curvature_error_index { YF_CURVATURE_NO_SPLINE_SAMPLING = 0 };
inline err_mess_type yf_curvature_error(yf_curvature_error_index i) { return yf_curvature_errors.message_code(i); }
