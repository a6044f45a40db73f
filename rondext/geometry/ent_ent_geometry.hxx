// What the constant-radius geometry builders share: the analytic blend surfaces with their
// convexity applied, the results they store on supports, and the spline pipeline of the
// rolling-ball blends between edges, faces and vertices (the spine traced by the
// surface-surface intersector from a seed, the kernel's rolling-ball surface limited where the
// ball stops moving and approximated, the springs on its u = 0 and u = 1 lines).
#pragma once

#include <memory>

#include "curvix/bs2_curve.hxx"
#include "rondext/abl_errors.hxx"
#include "solcore/values.hxx"

class ATT_BL_CR;
class EDGE;
class FACE;
class bl_point_curve;
class curve;
class rb_blend_spl_sur;
class spline;
class support_entity;
class surface;

namespace ent_ent_geometry {

// The cylinder (a kernel cone) about the line through root along axis with the given major
// axis: its u-reversal flag set when convex, else negated.
surface* blend_cylinder(const position& root, const unit_vector& axis, const vector& major, int convex);
// The torus with its seam opposite the start point (when one is given and lies off the axis):
// v-reversal flag set when convex, else negated.
surface* blend_torus(const position& centre, const unit_vector& axis, double major, double minor,
                     const position* start, int convex);
// The analytic surface's reversal flag set when convex (a cone's u, a torus's v), else the
// surface negated.
void orient_by_convexity(surface* sf, int convex);
// The origin direction of a torus about axis through centre with its seam opposite p; false
// when p lies on the axis.
bool seam_opposite(const position& p, const position& centre, const unit_vector& axis, unit_vector& origin);

// Writes "\n" and the line to the debug file when "blend1" is at level 20 or more.
void blend1_trace(const char* line);
// Passes the surface to write_approx_geometry when "output_qel_vr_blend_geom" (the blending
// library's option, looked up by its full name) is on.
void output_approx_geometry(const surface* sf);

// The two supports' boxes united and grown by r at both corners.
box grown_box(support_entity* a, support_entity* b, double r);

// Replaces the support's spring (deleting the old one).
void replace_spring(support_entity* s, bl_point_curve* spring, int sense);
// Replaces the support's curve on its own side by a new one on pcur (null: none).
void replace_other_pcur(support_entity* s, bs2_curve pcur, const surface* on);
// The parameter-space line u = const over v, made periodic, closed or open after closure.
bs2_curve constant_u_line(double u, const interval& v, int closure);

// A copy of the face's surface oriented like the face (the caller's), or null.
std::unique_ptr<surface> oriented_face_surface(FACE* f);
// The edge's curve as the edge runs (reversed with a reversed edge), limited to the edge's
// parameter range; null for an edge without geometry. The caller owns it.
curve* edge_running_curve(EDGE* e);

// Brings a periodic curve's parameter into its range within resnor.
double into_periodic_range(const curve& c, double t);

// A rolling-ball spline blend under construction: the spine with the parameter curves of its
// contacts (owned until handed on), and the surface definition once made.
struct spline_blend_work {
    curve* spine = nullptr;
    bs2_curve pcur_a = nullptr;
    bs2_curve pcur_b = nullptr;
    ~spline_blend_work();
    spline_blend_work() = default;
    spline_blend_work(const spline_blend_work&) = delete;
    spline_blend_work& operator=(const spline_blend_work&) = delete;
};

// The spine of the ball of a given offset from two surfaces (the intersection of the second
// offset by offset2 with the first offset by offset1), seeded at the parameters uv1, uv2 and
// relaxed (uv2 null: the second parameters are completed from the first by the function value).
// With a seed (`earmark`), the relaxed point must lie within resabs of p. The failures
// raise `no_geom` (with an earmark) or `bad_start` (without); the intersection must be one
// curve (`no_geom`). p becomes the relaxed point and uv1, uv2 its parameters. The records'
// parameter curves go to work.pcur_a (first surface) and work.pcur_b (second).
void trace_spine(const surface& s1, const surface& s2, double offset1, double offset2, const box& region,
                 par_pos uv1, const par_pos* uv2, bool earmark, position& p, par_pos& relaxed1, par_pos& relaxed2,
                 abl_error no_geom, abl_error bad_start, spline_blend_work& work);

// Limits the blend surface where the ball stops moving (from t0 with the seed's direction:
// +1, -1, or 0 for both ways) and approximates it over the box; `bad_start` for a legal range
// of no length, `no_geom` for an empty v range afterwards.
void limit_and_approximate(rb_blend_spl_sur& def, const curve& spine, double t0, int direction, const box& region,
                           abl_error no_geom, abl_error bad_start);
// The closure of the approximated surface along v: 2 periodic, 1 closed, 0 open.
int v_closure(const rb_blend_spl_sur& def);
// +1, -1 or 0: the spine's direction at t0 against the seed's direction (0 without a seed).
int seed_direction(const ATT_BL_CR& att, const curve& spine, double t0);
// Reseats a periodic spine so that its range starts at its parameter of p.
void reseat_periodic_spine(curve*& spine, const position& p);
// The spring on the u = side line of the spline over its v range.
bl_point_curve* u_line_spring(const spline& sp, double side, const interval& v, int closure);

}  // namespace ent_ent_geometry
