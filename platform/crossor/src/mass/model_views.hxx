// The model's faces and coedges seen by the face integrator: surface and curve equations of
// kernel entities, with the owning body's transform applied.
#pragma once

#include <memory>
#include <vector>

#include "face_integration.hxx"
#include "solcore/curve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

class cone;
class intcurve;
struct bs_surface_data;
class spline;

namespace mass_detail {

// A face's surface in model space. Directions are exchanged when only v is periodic, so that
// the integrator's inner integral runs in the direction that does not close.
class kernel_surface_view : public surface_view {
public:
    kernel_surface_view(const surface& s, const transf* t);
    void eval(double u, double v, position& p, vector& su, vector& sv) const override;
    par_pos param(const position& p) const override;
    bool u_of(const position& p, double& u) const override;
    bool line_at_u(double u, constant_u_line& line) const override;
    double area_element(const position& p, const vector& su, const vector& sv) const override;
    bool exchanged() const { return exchanged_; }
    const surface& kernel_surface() const { return surface_; }

private:
    // The spline's knots inside its ranges as the breaks of each direction (in this view's order).
    void spline_knots(const spline& s);
    // The B-spline net of a non-rational, non-periodic spline evaluated as itself, for lines
    // of constant u; null otherwise.
    const bs_surface_data* line_net_ = nullptr;
    const surface& surface_;
    const transf* transform_;
    transf inverse_;
    bool exchanged_ = false;
    // A sphere's centre and radius in model space, and the sign that makes (su x sv) . (p - c)
    // its area element times the radius; radius 0 for other surfaces.
    position sphere_centre_;
    double sphere_radius_ = 0.0;
    double sphere_sign_ = 1.0;
    // A cone's base ellipse (its frame): its angle is this view's u.
    const cone* cone_ = nullptr;
};

// One coedge of a face followed along its edge's curve in model space.
class kernel_coedge_path : public coedge_path {
public:
    kernel_coedge_path(const COEDGE* coedge, const FACE* face, const transf* t, const kernel_surface_view& view);
    void eval(double t, position& p, vector& dp) const override;
    bool parameters(double t, par_pos& uv, par_vec& duv) const override;
    bool parameters_and_stand_off(double t, par_pos& uv, par_vec& duv, node_stand_off& off) const override;
    // Along an intersection edge whose other surface the path settles onto, that surface's
    // normal at the edge's point.
    bool tangent_normal(double t, unit_vector& normal) const override;
    double stand_off_of(double t, const position& p, const vector& dp, const position& on_surface,
                        const vector& normal) const override;

private:
    // Takes the coedge's parameter curve when it follows the edge's curve on the face's
    // surface (at the parameter t or at -t), so that the integrator reads the boundary's
    // path in the parameter plane from it.
    void adopt_parameter_curve(const COEDGE* coedge, const surface& s, bool exchanged);
    // How far a point q of the face's surface (local frame, unit normal n, the edge's tangent
    // `along`; its parameters on the face's surface when known) lies across from the
    // intersection of the edge's surfaces, at the path's t: the largest over the edge's surfaces
    // other than the face's own. Across a surface the face's normal crosses (by more than a
    // thousandth of a radian) its distance from it over the sine of their angle; across one
    // tangent to the face (a round's spring) to second order, from that distance, the sine and
    // the surfaces' relative curvature across the edge (tangent_stand_off). Distances in closed
    // form where the surface has one, else from its foot (on a spline by Newton steps from the
    // edge's parameter curve on it or from the path's last foot). `floor` (the distance from
    // the edge's point) where no surface is measured.
    double intersection_stand_off(double t, const position& q, const vector& n, const vector& along, double floor,
                                  const par_pos* face_uv) const;
    // The foot of q on the edge's surface `which` (0 or 1) and the surface's normal there,
    // started from the best guess known (the edge's parameter curve on it at t, else the last
    // foot); with the principal curvatures when asked.
    void foot_on(int which, double t, const position& q, position& foot, unit_vector& normal,
                 surf_princurv* curvature) const;
    // Node's stand-off record in model space from its point, rates and distance (local frame).
    void record_stand_off(const position& p, const vector& su, const vector& sv, const vector& rate, double distance,
                          node_stand_off& off) const;
    // Moves (uv, duv), read from a fitted parameter curve at t, onto the edge: the surface's
    // foot of the edge's point, inverted from uv, and the rates of the edge's tangent there.
    void follow_edge(double t, par_pos& uv, par_vec& duv, node_stand_off* off) const;
    // Along an intersection edge: moves uv, from the fitted value at t, onto the surfaces'
    // intersection where it crosses the plane (x - b(t)) . b'(t) = c(t), b the edge's spline
    // and c the linear blend of its values at the edge's vertices (measure_end_slides), and
    // gives the rates of that path (exact: the plane's motion differentiated) and its point's
    // distance from the intersection. False where the surfaces meet too flatly or the steps do
    // not settle. The edge's own points relax in the same planes (c = 0), so the path is the
    // edge's point for point, and it ends on the vertices.
    bool settle_on_section(double t, par_pos& uv, par_vec* duv, node_stand_off* off) const;
    // The edge's spline at the path's t, with its first two derivatives by t.
    void spline_at(double t, position& b, vector& rate, vector& turn) const;
    // The edge's points at the parameters where a parameter curve is tested against it (count + 1
    // of them, evenly from t_start to t_end), each evaluated when first asked.
    struct check_points {
        static constexpr int count = 8;
        double parameter(const kernel_coedge_path& path, int i) const {
            return path.t_start + (path.t_end - path.t_start) * i / count;
        }
        const position& point(const kernel_coedge_path& path, int i);
        position points[count + 1];
        bool known[count + 1] = {};
    };
    // Picks the intersection curve's surface that is not the face's own when the parameter
    // curve settled onto it gives the edge's points (within 10 resabs at the check points).
    void adopt_other_surface(const COEDGE* coedge, check_points& edge_points);
    // The values of (x - b(t)) . b'(t) at the path's vertices, which the section planes blend
    // between along the path so that it ends on them (false where the spline has no tangent).
    bool measure_end_slides(const COEDGE* coedge);
    // The knots of an intcurve's spline inside the path's range, as breaks.
    void collect_knots(const intcurve& ic);
    // Where the path crosses a knot line of the face's spline surface, as breaks: the
    // integrand along the path has kinks there.
    void collect_knot_crossings(const kernel_surface_view& view);
    const curve* curve_ = nullptr;
    bool edge_reversed_ = false;
    const transf* transform_;
    transf inverse_;  // of transform_, when there is one
    const pcurve* pcurve_ = nullptr;
    const surface* surface_ = nullptr;  // the face's surface, in its own frame
    double pcurve_sign_ = 1.0;   // the parameter curve is read at pcurve_sign_ * t
    bool pcurve_exchanged_ = false;
    bool pcurve_fitted_ = false;  // the parameter curve is a fit: its values start an inversion
    // The other surface of an intersection edge: fitted values are settled onto it by Newton
    // steps rather than the edge's own (relaxed) point inverted.
    const surface* other_ = nullptr;
    // (x - b(t)) . b'(t) at the path's start and end vertices: the section planes' offsets.
    double end_slide_[2] = {0.0, 0.0};
    // The intersection edge's curve whose spline places the section planes, and the sign of the
    // spline's parameter against the path's.
    const intcurve* intersection_ = nullptr;
    double spline_sign_ = 1.0;
    // The face's own surface (its frame), and which of an intcurve's surfaces are it (the same
    // geometry, in either sense): the nodes lie on it, and it is measured against the other.
    const surface* face_surface_ = nullptr;
    mutable bool own_surface_[2] = {false, false};
    mutable bool own_surface_known_ = false;
    // The last foot found on each of an intcurve's surfaces, the next search's start where the
    // edge has no parameter curve on it.
    mutable par_pos last_foot_[2];
    mutable bool has_last_foot_[2] = {false, false};
};

// Everything the integrator needs of one face.
struct face_view {
    face_view(const FACE* face, const transf* t);
    std::unique_ptr<kernel_surface_view> geometry;
    int sign = 1;
    std::vector<std::unique_ptr<kernel_coedge_path>> paths;
    std::vector<loop_paths> loops;
};

// The body's transform, or null for none.
const transf* body_transform(const ENTITY* entity);

}  // namespace mass_detail
