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
};

// One coedge of a face followed along its edge's curve in model space.
class kernel_coedge_path : public coedge_path {
public:
    kernel_coedge_path(const COEDGE* coedge, const FACE* face, const transf* t, const kernel_surface_view& view);
    void eval(double t, position& p, vector& dp) const override;
    bool parameters(double t, par_pos& uv, par_vec& duv) const override;
    // Along an intersection edge whose other surface the path settles onto, that surface's
    // normal at the edge's point.
    bool tangent_normal(double t, unit_vector& normal) const override;

private:
    // Takes the coedge's parameter curve when it follows the edge's curve on the face's
    // surface (at the parameter t or at -t), so that the integrator reads the boundary's
    // path in the parameter plane from it.
    void adopt_parameter_curve(const COEDGE* coedge, const surface& s, bool exchanged);
    // Moves (uv, duv), read from a fitted parameter curve at t, onto the edge: the surface's
    // foot of the edge's point, inverted from uv, and the rates of the edge's tangent there.
    void follow_edge(double t, par_pos& uv, par_vec& duv) const;
    // For an intersection curve of the face's surface and `other_`: moves uv on the face's
    // surface across the curve onto the other surface by Newton steps, and gives the curve's
    // unit tangent there (the normals' cross product). False when the surfaces meet at too
    // small an angle there or the steps do not settle.
    bool settle_on_curve(par_pos& uv, unit_vector& along) const;
    // Picks the intersection curve's surface that is not the face's own when the parameter
    // curve settled onto it gives the edge's points (within 10 resabs at the check points).
    void adopt_other_surface();
    // The settled fitted values' offsets along the curve from the edge's own points at the
    // path's two ends (false where either end does not settle).
    bool measure_end_slides();
    // The knots of an intcurve's spline inside the path's range, as breaks.
    void collect_knots(const intcurve& ic);
    // Where the path crosses a knot line of the face's spline surface, as breaks: the
    // integrand along the path has kinks there.
    void collect_knot_crossings(const kernel_surface_view& view);
    const curve* curve_ = nullptr;
    bool edge_reversed_ = false;
    const transf* transform_;
    const pcurve* pcurve_ = nullptr;
    const surface* surface_ = nullptr;  // the face's surface, in its own frame
    double pcurve_sign_ = 1.0;   // the parameter curve is read at pcurve_sign_ * t
    bool pcurve_exchanged_ = false;
    bool pcurve_fitted_ = false;  // the parameter curve is a fit: its values start an inversion
    // The other surface of an intersection edge: fitted values are settled onto it by Newton
    // steps rather than the edge's own (relaxed) point inverted.
    const surface* other_ = nullptr;
    // Along the curve's tangent, how far the edge's end points lie beyond the settled fitted
    // values at t_start and t_end: the settled values are slid by the linear blend of the two.
    double end_slide_[2] = {0.0, 0.0};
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
