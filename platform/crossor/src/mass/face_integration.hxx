// Integration of volume moments and areas over one face, in the face's parameter plane, by
// Green's theorem on the face's loops. See docs/intersections.md, "Mass properties".
#pragma once

#include <array>
#include <vector>

#include "solcore/values.hxx"

namespace mass_detail {

// The integrals gathered for a face: area, volume, the area projected on the integration plane
// (the integral of the outward normal's part along the plane's normal: what the volume term
// gains per unit the plane moves down its normal), first moment (3), second moment (6: xx, yy,
// zz, yz, zx, xy), all measured about the integration plane (see below). The volume comes with
// the projected area always.
enum moment_slot { slot_area = 0, slot_volume = 1, slot_projected = 2, slot_first = 3, slot_second = 6, slot_count = 12 };
using moment_array = std::array<double, slot_count>;

// Volumes are measured between the face and a plane: the divergence of the field used for
// each moment is the moment's integrand and the field vanishes on the plane, so a closed body
// gives its own moments whatever the plane, and an open sheet the moments of the region
// between it and the plane.
struct integration_plane {
    position root;
    unit_vector normal;
};

// A line of constant u of a non-rational B-spline surface, contracted in u once for the line:
// its points and u-rates are two B-spline curves in v, which the inner integral's nodes along
// the line evaluate at a fraction of the cost of the whole surface.
// The inner rules of one face put their nodes at the same values of v on every line (the Gauss
// nodes between the same breaks), so the basis functions in v at a node are kept, by the node's
// value, for as long as the lines have the same knots.
struct constant_u_line {
    int degree = 0;
    const std::vector<double>* knots = nullptr;  // in v, clamped
    std::vector<double> points, u_rates;         // 3 numbers per control point
    const transf* transform = nullptr;           // into model space, when not the identity
    void eval(double v, position& p, vector& su, vector& sv) const;
    // Forgets the kept basis functions unless the knots and degree are those they were kept for.
    void keep_basis_for_knots();

private:
    // Open addressing on the bits of v: `kept_v` (NaN: free), the span, and 2 (degree + 1)
    // values (the functions, then their derivatives) per slot.
    std::vector<double> basis_knots_;
    int basis_degree_ = -1;
    mutable int kept_ = 0;
    mutable std::vector<double> kept_v_;
    mutable std::vector<int> kept_span_;
    mutable std::vector<double> kept_values_;
};

// The face's surface as the integrator sees it. Parameter directions are classified once:
// `period` is 0 for a direction that does not close, `range` its parameter range (may be
// unbounded), `step` the largest parameter length that one quadrature piece may span.
class surface_view {
public:
    virtual ~surface_view() = default;
    virtual void eval(double u, double v, position& p, vector& su, vector& sv) const = 0;
    virtual par_pos param(const position& p) const = 0;
    // Prepares `line` for evaluating the line of constant u (same points and rates as eval);
    // false where the surface offers no such line.
    virtual bool line_at_u(double, constant_u_line&) const { return false; }
    // The parameter u of a point of the surface in closed form, where the surface has one that
    // costs no inversion (a cone's angle about its axis): the turn of a path past a singular
    // point reads u at many points. False elsewhere.
    virtual bool u_of(const position&, double&) const { return false; }
    // Whether the directions are exchanged against those of the coedges' parameter curves.
    virtual bool swaps_parameters() const { return false; }
    // A point (and a rate, when given) of the coedges' parameter curves in this view's
    // parameters: the surface's own, exchanged when swaps_parameters says so.
    virtual void from_curve_parameters(par_pos& uv, par_vec* duv) const {
        if (!swaps_parameters()) return;
        uv = par_pos(uv.v, uv.u);
        if (duv != nullptr) *duv = par_vec(duv->dv, duv->du);
    }
    double period_u = 0.0, period_v = 0.0;
    interval range_u = interval::infinite(), range_v = interval::infinite();
    double step_u = 0.0, step_v = 0.0;  // 0: no subdivision needed (polynomial direction)
    // The integrands are polynomials of degree at most 4 along straight boundary edges and in
    // directions with step 0 (planes and cones, whose points are linear along generators).
    bool polynomial_boundary = false;
    // Along a direction whose points, rates and area element at a fixed other parameter are
    // trigonometric polynomials of degree 1 in the parameter (spheres, ring tori), the volume's
    // integrand is one of degree 3 (each moment beyond it adds 1): the inner integral is then
    // exact from 2 D + 1 samples over the trigonometric period. -1: not such a direction.
    int trig_degree_u = -1, trig_degree_v = -1;
    // The area element |su x sv| continued analytically past the surface's own parameter range
    // (where the trigonometric samples may fall): on a sphere |cos| of the latitude turns into
    // its cosine. Equal to |su x sv| on the range.
    virtual double area_element(const position&, const vector& su, const vector& sv) const { return (su * sv).len(); }
    // Parameters inside the range where the integrands' derivatives jump (a spline surface's
    // knots), ascending, in each direction: the inner rule's pieces end there, so that each
    // piece is smooth (polynomial on a B-spline) and the rule converges as on a smooth integrand.
    // In a periodic direction they repeat with the period.
    std::vector<double> breaks_u, breaks_v;
    // The polynomial degree of the points in each direction between its breaks (a non-rational
    // B-spline evaluated as itself), or -1: the moments' integrands are then polynomials there
    // and a Gauss rule of enough nodes integrates them exactly.
    int span_degree_u = -1, span_degree_v = -1;
};

// How far a boundary node stands across from the exact edge it stands for (a node taken from a
// fitted parameter curve or a fitted curve), with the node's point, the surface's unit normal
// there and the path's speed, all in model space: the error estimate bounds what the strip
// between the node and the edge adds (docs/intersections.md, "Quadrature and accuracy").
struct node_stand_off {
    double distance = 0.0;
    position point;
    vector normal;
    double speed = 0.0;
};

// One coedge as a path in model space, traversed from t_start to t_end (which may decrease).
class coedge_path {
public:
    virtual ~coedge_path() = default;
    // Position and derivative with respect to t.
    virtual void eval(double t, position& p, vector& dp) const = 0;
    // The path in the surface's parameter plane at t, (u, v) and its derivative with respect
    // to t, when the coedge carries a parameter curve that follows it; false otherwise (the
    // integrator then inverts the model-space points). A parameter curve crosses a seam of a
    // direction that closes without being periodic, and runs into a pole, where inversion
    // cannot tell which side or which u the boundary takes.
    virtual bool parameters(double, par_pos&, par_vec&) const { return false; }
    // The same, with how far the node stands off the exact edge (distance 0 where the path is the
    // edge's own).
    virtual bool parameters_and_stand_off(double t, par_pos& uv, par_vec& duv, node_stand_off& off) const {
        off.distance = 0.0;
        return parameters(t, uv, duv);
    }
    // How far the point `on_surface` of the face's surface (its unit normal `normal`), inverted
    // from the path's point p at t (its rate dp), lies across from the exact edge (model space):
    // by default its distance from p. Asked where the path's curve is a fit (fitted_curve).
    virtual double stand_off_of(double, const position& p, const vector&, const position& on_surface,
                                const vector&) const {
        return (on_surface - p).len();
    }
    // A unit vector normal to the path's tangent at t that is known to the last bits where the
    // tangent is not: along an intersection edge, the other surface's normal (the tangent lies
    // in its tangent plane). False when nothing but the tangent is known.
    virtual bool tangent_normal(double, unit_vector&) const { return false; }
    // The derivative eval gives is the curve's own to the last bits (an analytic curve), not a
    // fitted spline's.
    bool exact_tangent = false;
    // The path's curve is a fit (an intersection curve's spline): its inverted points stand off
    // the face by as much as it strays, which the error estimate takes in.
    bool fitted_curve = false;
    double t_start = 0.0, t_end = 0.0;
    double step = 0.0;           // largest t length of one piece; 0: one piece suffices
    double period = 0.0;         // the curve's period when the path runs once round it, else 0
    bool degenerate = false;     // an edge without a curve (a point): contributes nothing
    bool seam = false;           // the face uses this edge twice
    // Parameters strictly between t_start and t_end, in the order the path runs, where its
    // derivatives jump (the knots of a spline curve, the crossings of a spline surface's knot
    // lines); empty for a path smooth throughout.
    std::vector<double> breaks;
    // Some breaks are crossings of the surface's knot lines: the integrand is then only once or
    // twice differentiable across them, and the adaptive rule starts from the pieces between
    // the breaks at any accuracy.
    bool crosses_surface_knots = false;
    // The path's rates follow a spline's second derivative (an intersection edge settled in its
    // spline's section planes), which jumps at its knots: the path goes span by span at any
    // accuracy, since equal pieces across the kinks gain only a few digits a halving.
    bool rates_kink_at_breaks = false;
};

using loop_paths = std::vector<const coedge_path*>;

// The error estimates of one integration: the difference between the result and the same
// integral by the embedded coarser rules on the same nodes (Gauss 7 inside Kronrod 15, the
// trapezoidal rule on every other node inside the periodic one).
struct face_errors {
    double volume = 0.0;
    double area = 0.0;
    // The parts of the estimates that stand for rounding (a fixed fraction of the sum of the
    // terms' magnitudes): no refinement lowers them.
    double volume_rounding = 0.0;
    double area_rounding = 0.0;
    // The parts that bound what the boundary's distance from its exact edges adds (nodes from
    // fitted parameter curves or fitted curves): no level lowers them either.
    double volume_stand_off = 0.0;
    double area_stand_off = 0.0;
};

// sign: +1 when the face's outward normal is su × sv, −1 when it is the opposite.
// level: refinement level; each level doubles the pieces of every quadrature.
// unbounded is set when the face's domain cannot be closed (then the result is zero).
// slots: how many of the moments to compute (slot_first: area and volume only; slot_second:
// also the first moment; slot_count: all); the others stay zero. errors, when given, receives
// the estimates. target, when positive, is the relative accuracy to which each coedge's
// integral is refined adaptively; refine_area false refines it for the moments alone (the area
// is then as accurate as the nodes the moments need make it, its estimate still reported).
moment_array integrate_face(const surface_view& surface, int sign,
                            const std::vector<loop_paths>& loops, const integration_plane& plane,
                            int level, bool& unbounded, int slots = slot_count,
                            face_errors* errors = nullptr, double target = 0.0, bool refine_area = true);

}  // namespace mass_detail
