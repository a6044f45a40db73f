// Faces on spline surfaces: the boundary topology round the parameter rectangle, the makers
// from control nets, interpolated and fitted grids, and law surfaces, edges from control
// points, and their public functions.
#include <cmath>
#include <memory>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "makrin/edges.hxx"
#include "makrin/pcurves.hxx"
#include "makrin/spline_faces.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/law.hxx"
#include "solcore/law_curves.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Evaluates the surface itself at (u, v) rather than reading a control point, so the vertex lies
// on the surface whatever net or law made it.
VERTEX* corner_vertex(const spline& s, double u, double v) {
    position p;
    s.eval(par_pos(u, v), p);
    return new VERTEX(new APOINT(p));
}

// The side's curve: a copy of the given one, else the exact parameter line of the surface.
CURVE* side_curve(const curve& given, const spline& s, bool constant_v, double value) {
    if (!is_null_ref(given)) return make_curve(given);
    bs3_surface b = s.sur();
    // The same parameter line is taken twice, in space and in the parameter plane, and both go
    // into one curve. With constant_v true, value is a v and the line runs along u; otherwise
    // value is a u and the line runs along v.
    bs3_curve model = constant_v ? bs3_curve_u_param_line(b, value) : bs3_curve_v_param_line(b, value);
    bs2_curve param = constant_v ? bs2_curve_u_param_line(b, value) : bs2_curve_v_param_line(b, value);
    return new INTCURVE(intcurve(new par_int_cur(model, s.fitol(), s, param, 1)));
}

// interior_rows skips neighbours that both lie on one border of the net, so a border drawn
// together to a point, as at a pole, is not refused. whole_grid tests the borders too.
enum spacing_pairs { interior_rows, whole_grid };

// The first pair of neighbours in the u-major net closer than tol raises `entry`.
void check_net_spacing(int nu, int nv, const position* p, double tol, int entry, spacing_pairs which) {
    auto too_close = [&](int a, int b) {
        if ((p[a] - p[b]).len() < tol)
            sys_error(kernel_zqapi_errmod.message_code(entry),
                      "points " + std::to_string(a) + " and " + std::to_string(b));
    };
    // k and k + 1 are flat indices. With nu = 4 and nv = 3, interior_rows runs k from 3 to 8 and
    // whole_grid from 0 to 10, so k + 1 stays inside the 12 points. With nu = 2 the interior range
    // is empty.
    int first = which == interior_rows ? nv : 0;
    int last = which == interior_rows ? (nu - 1) * nv - 1 : nu * nv - 2;
    for (int k = first; k <= last; ++k) too_close(k, k + 1);
    // For neighbours along u the first and last v columns are the borders. With nu = 4 and nv = 3,
    // interior_rows leaves only j = 1 and compares 1 with 4, 4 with 7 and 7 with 10. With nv = 2
    // no column is left.
    int j_lo = which == interior_rows ? 1 : 0;
    int j_hi = which == interior_rows ? nv - 2 : nv - 1;
    for (int i = 0; i + 1 < nu; ++i)
        for (int j = j_lo; j <= j_hi; ++j) too_close(i * nv + j, (i + 1) * nv + j);
}

// The counts and arrays a grid maker reads, refused also with checking off.
void check_grid(int nu, int nv, const position* points, const char* name) {
    // The counts must be checked before the loop below multiplies them. At the upper limit 4096 *
    // 4096 is 16777216, which still fits an int and bounds the number of points read.
    check_range(2, 1 << 12, nu, "u_count");
    check_range(2, 1 << 12, nv, "v_count");
    check_array_exists(points, name);
    for (int k = 0; k < nu * nv; ++k) check_finite(points[k], name);
}

// Entries in kernel_zqapi_errmod for points that lie too close: the first for control nets, the
// second shared by the interpolated and fitted grids.
constexpr int spline_ctrlpts_entry = 11;
constexpr int spline_grid_entry = 12;

// Makes the face on a new B-spline surface and frees the surface (the face holds a copy).
FACE* face_on_new_surface(bs3_surface made) {
    if (made == nullptr) return nullptr;
    FACE* face = nullptr;
    std::unique_ptr<spline> equation;
    // Ownership of the B-spline changes hands inside the block. If the spline object cannot be
    // made, the cleanup still has to delete the raw surface; once it exists, the unique_ptr frees
    // it on success and on failure alike.
    error_block(
        [&] {
            equation = std::make_unique<spline>(made);  // owns the B-spline from here on
            made = nullptr;
            // Four null references make side_curve take each side that has a curve from the
            // surface's own parameter lines.
            face = make_face_spline(*equation, NULL_REF, NULL_REF, NULL_REF, NULL_REF);
        },
        [&] {
            // Deleting without this test would free the surface a second time when
            // make_face_spline fails, since equation already owns it.
            if (!equation) bs3_surface_delete(made);
        });
    return face;
}

}  // namespace

// Builds vertices, curves, edges and coedges in that order, each step reusing the earlier objects
// where the surface closes on itself or a side shrinks to a point. A null curve reference means
// the side is made from the surface; a given curve is copied by side_curve and is not tested here
// against the surface. A spline without a B-spline surface gives a null face.
FACE* make_face_spline(const spline& s, const curve& low_v_curve, const curve& high_v_curve,
                       const curve& low_u_curve, const curve& high_u_curve) {
    bs3_surface b = s.sur();
    if (b == nullptr) return nullptr;
    interval ru = bs3_surface_range_u(b), rv = bs3_surface_range_v(b);
    double u0 = ru.start_pt(), u1 = ru.end_pt(), v0 = rv.start_pt(), v1 = rv.end_pt();
    // A pole flag means that a whole side of the rectangle is one point in space. Such a side gets
    // no curve, and its two corners share a vertex.
    bool pole_u0 = bs3_surface_singular_u(u0, b) != 0, pole_u1 = bs3_surface_singular_u(u1, b) != 0;
    bool pole_v0 = bs3_surface_singular_v(v0, b) != 0, pole_v1 = bs3_surface_singular_v(v1, b) != 0;
    bool closed_u = bs3_surface_closed_u(b) != 0, closed_v = bs3_surface_closed_v(b) != 0;

    // The names give the u end and then the v end, so v10 is at (u1, v0). Sharing is by pointer:
    // on a surface closed in u, v10 is v00 and v11 is v01; if it is closed in v as well, all four
    // are one vertex.
    VERTEX* v00 = corner_vertex(s, u0, v0);
    VERTEX* v10 = (closed_u || pole_v0) ? v00 : corner_vertex(s, u1, v0);
    VERTEX* v01 = (closed_v || pole_u0) ? v00 : corner_vertex(s, u0, v1);
    VERTEX* v11 = closed_u ? v01 : (closed_v || pole_u1) ? v10 : pole_v1 ? v01 : corner_vertex(s, u1, v1);

    CURVE* c_v0 = pole_v0 ? nullptr : side_curve(low_v_curve, s, true, v0);
    // On a surface closed in v both v sides are the same curve in space, so the low one is reused
    // and high_v_curve is not read. The u sides work the same way with high_u_curve.
    CURVE* c_v1 = pole_v1 ? nullptr : closed_v ? c_v0 : side_curve(high_v_curve, s, true, v1);
    CURVE* c_u0 = pole_u0 ? nullptr : side_curve(low_u_curve, s, false, u0);
    CURVE* c_u1 = pole_u1 ? nullptr : closed_u ? c_u0 : side_curve(high_u_curve, s, false, u1);

    // Edges run towards rising u or rising v, whichever side they are on. The coedge senses below,
    // not the edges, turn them into a circuit.
    EDGE* e_v0 = c_v0 ? new EDGE(v00, v10, c_v0, FORWARD) : nullptr;
    EDGE* e_v1 = pole_v1 ? nullptr : closed_v ? e_v0 : new EDGE(v01, v11, c_v1, FORWARD);
    EDGE* e_u0 = c_u0 ? new EDGE(v00, v01, c_u0, FORWARD) : nullptr;
    EDGE* e_u1 = closed_u ? e_u0 : pole_u1 ? nullptr : new EDGE(v10, v11, c_u1, FORWARD);

    // The circuit is v low forward, u high forward, v high reversed, u low reversed, which is
    // counterclockwise in the (u, v) rectangle. The last two arguments are the previous and the
    // next coedge; where a side is a pole, its neighbour is linked instead. A surface closed in u
    // with poles at both v ends gets two coedges on one seam edge, each following the other.
    COEDGE* k_v0 = e_v0 ? new COEDGE(e_v0, FORWARD, nullptr, nullptr) : nullptr;
    COEDGE* k_u1 = e_u1 ? new COEDGE(e_u1, FORWARD, k_v0, nullptr) : nullptr;
    COEDGE* k_v1 = e_v1 ? new COEDGE(e_v1, REVERSED, pole_u1 ? k_v0 : k_u1, pole_u0 ? k_v0 : nullptr) : nullptr;
    COEDGE* k_u0 = e_u0 ? new COEDGE(e_u0, REVERSED, pole_v1 ? k_u1 : k_v1, pole_v0 ? k_u1 : k_v0) : nullptr;

    // The loop starts on the low v side, or on the high u side when low v is a pole and has no
    // coedge.
    COEDGE* first = pole_v0 ? k_u1 : k_v0;
    LOOP* loop = first != nullptr ? new LOOP(first, nullptr) : nullptr;
    // The face gets its own SPLINE made from s, which is why callers may let their spline go out
    // of scope after the call.
    FACE* face = new FACE(loop, nullptr, new SPLINE(s), FORWARD);
    const std::pair<COEDGE*, bndy_type> sides[] = {
        {k_v0, bndy_v_low}, {k_v1, bndy_v_high}, {k_u0, bndy_u_low}, {k_u1, bndy_u_high}};
    // The side has to be named because a seam edge has two coedges on the same curve. On a surface
    // closed in u, k_u0 and k_u1 share an edge but lie at opposite ends of the u range, and the
    // tag tells them apart.
    for (const auto& [coedge, side] : sides)
        if (coedge != nullptr) zq_add_pcurve_to_coedge(coedge, 1, side);
    return face;
}

// Tests nothing itself: the public function checks the net first. If the spline layer returns no
// surface, the result is a null face.
FACE* make_face_spl_ctrlpts(int u_degree, int u_rational, int u_form, int u_pole, int u_count, int v_degree,
                            int v_rational, int v_form, int v_pole, int v_count, const position* ctrlpts,
                            const double* weights, double point_tol, int u_knot_count, const double* u_knots,
                            int v_knot_count, const double* v_knots, double knot_tol) {
    // The spline layer writes the pole flags; these are this function's own copies.
    int u_pole_copy = u_pole, v_pole_copy = v_pole;
    return face_on_new_surface(bs3_surface_from_ctrlpts(u_degree, u_rational, u_form, u_pole_copy, u_count, v_degree,
                                                        v_rational, v_form, v_pole_copy, v_count, ctrlpts, weights,
                                                        point_tol, u_knot_count, u_knots, v_knot_count, v_knots,
                                                        knot_tol));
}

// The start and end direction arrays go straight to the spline layer, and no surface there means
// no face. Unlike the fitted maker, this one takes directions on the v sides as well as the u
// sides.
FACE* make_face_spl_intp(int u_count, int v_count, const position* points, const unit_vector* u_start,
                         const unit_vector* u_end, const unit_vector* v_start, const unit_vector* v_end) {
    return face_on_new_surface(bs3_surface_intp(u_count, v_count, points, u_start, u_end, v_start, v_end));
}

FACE* make_face_spl_fit(double tolerance, int u_count, int v_count, const position* points,
                        const unit_vector* u_start, const unit_vector* u_end) {
    return face_on_new_surface(bs3_surface_fit(tolerance, u_count, v_count, points, u_start, u_end));
}

// The surface evaluates the law over the two ranges, and each boundary is the same law with one
// variable held fixed, so the sides come from the law rather than from a spline approximation of
// it. Returns null if a side fails.
FACE* make_lawface(const law* surface_law, double u_lo, double u_hi, double v_lo, double v_hi) {
    spline surface(new law_spl_sur(surface_law, interval(u_lo, u_hi), interval(v_lo, v_hi)));
    // The four sides as laws of one variable: (t, v_lo), (u_hi, t), (t, v_hi), (u_lo, t).
    struct side_law {
        double fixed;
        bool fixed_first;
        double start, end;
    };
    // The order goes round the rectangle. For u in 0..2 and v in 0..5, the second entry holds u at
    // 2 and lets t run from 0 to 5.
    const side_law sides[4] = {
        {v_lo, false, u_lo, u_hi}, {u_hi, true, v_lo, v_hi}, {v_hi, false, u_lo, u_hi}, {u_lo, true, v_lo, v_hi}};
    std::unique_ptr<curve> curves[4];
    bool all_made = true;
    for (int i = 0; i < 4; ++i) {
        // Each law made here is released with remove() once the law built on it exists; that law
        // keeps its parts in use, so along is still valid after t, fixed and pair are released.
        auto* t = new identity_law(1);
        auto* fixed = new constant_law(sides[i].fixed);
        auto* pair = sides[i].fixed_first ? new vector_law({fixed, t}) : new vector_law({t, fixed});
        auto* along = new composite_law(surface_law, pair);
        t->remove();
        fixed->remove();
        pair->remove();
        curve* made = nullptr;
        outcome result = api_curve_law(along, sides[i].start, sides[i].end, &made);
        along->remove();
        // Ownership is taken before the result is tested, so a curve returned with a failed
        // outcome is freed too.
        curves[i].reset(made);
        // A side that cannot be made leaves no face: a null curve here would be read as
        // "make the side from the surface" and give a face the law does not bound.
        if (!result.ok() || made == nullptr) all_made = false;
    }
    if (!all_made) return nullptr;
    // The curves were made in circuit order, but the parameters want low v, high v, low u, high u,
    // hence 0, 2, 3, 1. Passing them in array order would put curves on the wrong sides.
    return make_face_spline(surface, *curves[0], *curves[2], *curves[3], *curves[1]);
}

EDGE* make_edge_int_ctrlpts(int degree, int rational, int closed, int periodic, int count, const position* ctrlpts,
                            const double* weights, double point_tol, int knot_count, const double* knots,
                            double knot_tol) {
    bs3_curve c = bs3_curve_from_ctrlpts(degree, rational, closed, periodic, count, ctrlpts, weights, point_tol,
                                         knot_count, knots, knot_tol, nullptr);
    if (c == nullptr) return nullptr;
    EDGE* edge = nullptr;
    // The curve is deleted on success as well as on failure, so the edge must not depend on c
    // after this block.
    error_block([&] { edge = make_edge_bs3_curve(c, NULL_REF, NULL_REF); }, [&] { bs3_curve_delete(c); },
                /*always_cleanup=*/true);
    return edge;
}

outcome api_mk_fa_spl_ctrlpts(int u_degree, int u_rational, int u_form, int u_pole, int u_count, int v_degree,
                              int v_rational, int v_form, int v_pole, int v_count, const position* ctrlpts,
                              const double* weights, double point_tol, int u_knot_count, const double* u_knots,
                              int v_knot_count, const double* v_knots, double knot_tol, FACE*& face) {
    return api_frame(
        "api_mk_fa_spl_ctrlpts",
        [&] {
            // The grid check must come first, because the spacing check reads all u_count *
            // v_count points.
            check_grid(u_count, v_count, ctrlpts, "ctrlpts");
            check_net_spacing(u_count, v_count, ctrlpts, point_tol, spline_ctrlpts_entry, interior_rows);
        },
        [&] {
            // Repeated because the block above depends on the checking switch, while this one does
            // the work in either case and must not read a bad array.
            check_grid(u_count, v_count, ctrlpts, "ctrlpts");
            return face = make_face_spl_ctrlpts(u_degree, u_rational, u_form, u_pole, u_count, v_degree, v_rational,
                                                v_form, v_pole, v_count, ctrlpts, weights, point_tol, u_knot_count,
                                                u_knots, v_knot_count, v_knots, knot_tol);
        });
}

outcome api_mk_fa_spl_intp(int u_count, int v_count, const position* points, const unit_vector* u_start,
                           const unit_vector* u_end, const unit_vector* v_start, const unit_vector* v_end,
                           FACE*& face) {
    return api_frame(
        "api_mk_fa_spl_intp",
        [&] {
            check_grid(u_count, v_count, points, "points");
            // There is no caller's tolerance for interpolated points, so resabs is the least
            // spacing. Border rows may still collapse to a point.
            check_net_spacing(u_count, v_count, points, resabs, spline_grid_entry, interior_rows);
        },
        [&] {
            check_grid(u_count, v_count, points, "points");
            return face = make_face_spl_intp(u_count, v_count, points, u_start, u_end, v_start, v_end);
        });
}

outcome api_mk_fa_spl_fit(double tolerance, int u_count, int v_count, const position* points,
                          const unit_vector* u_start, const unit_vector* u_end, FACE*& face) {
    return api_frame(
        "api_mk_fa_spl_fit",
        [&] {
            check_finite(tolerance, "tolerance");
            check_grid(u_count, v_count, points, "points");
            // Fitting tests the borders as well, so a grid with a row collapsed to one point is
            // refused here although interpolation lets it through.
            check_net_spacing(u_count, v_count, points, resabs, spline_grid_entry, whole_grid);
        },
        [&] {
            check_grid(u_count, v_count, points, "points");
            return face = make_face_spl_fit(tolerance, u_count, v_count, points, u_start, u_end);
        });
}

outcome api_mk_ed_int_ctrlpts(int degree, int rational, int closed, int periodic, int count,
                              const position* ctrlpts, const double* weights, double point_tol, int knot_count,
                              const double* knots, double knot_tol, EDGE*& edge) {
    return api_frame("api_mk_ed_int_ctrlpts", [&] {
        // The one assignment sets the caller's edge and hands the same pointer, null if no curve
        // was made, to api_frame.
        return edge = make_edge_int_ctrlpts(degree, rational, closed, periodic, count, ctrlpts, weights, point_tol,
                                            knot_count, knots, knot_tol);
    });
}
