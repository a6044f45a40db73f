// Spline and Bezier curves of the construction layer, changes to straight and elliptical
// edges, spline copies of edges, edges along laws, points and text.
#include <cmath>
#include <memory>

#include "construction_frame.hxx"
#include "crossor/edge_relations.hxx"
#include "curvix/bs3_curve.hxx"
#include "makrin/construction.hxx"
#include "makrin/edges.hxx"
#include "makrin/spline_faces.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/law.hxx"
#include "solcore/law_curves.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

using namespace makrin_construction;

namespace {


// The entry of kernel_zqapi_errmod that a status of the edge check maps to, -1 for none.
int zqapi_entry_of(check_status status) {
    // There is no default case, so a compiler that checks enum switches can point out a status
    // added later. The return after the switch covers such a value at run time.
    switch (status) {
    case check_degenerate: return 15;
    case check_bad_parameterisation: return 14;
    case check_discontinuous: return 16;
    case check_not_tangent_continuous: return 13;
    case check_self_intersects: return 4;
    case check_bad_closure: return 17;
    case check_vertex_off_curve: return 18;
    case check_not_curvature_continuous: return 19;
    // The intersection-curve statuses map to no entry (a new spline edge is exact).
    case check_off_fit:
    case check_broken_exact_curve: return -1;
    }
    return -1;
}

// The outcome of the edge check of a new edge: the last status that maps to an entry decides.
outcome edge_check_outcome(EDGE* edge) {
    check_status_list* statuses = nullptr;
    // A failure of the check itself is raised here. What the check finds wrong with the edge
    // arrives in the list instead.
    check_outcome(api_check_edge(edge, statuses));
    outcome result;
    for (const check_status_list* s = statuses; s != nullptr; s = s->next) {
        const int entry = zqapi_entry_of(s->status);
        // Statuses without an entry leave the result alone. A list of check_degenerate and then
        // check_off_fit gives entry 15, while check_bad_closure followed by check_self_intersects
        // gives entry 4. An empty list keeps the initial success.
        if (entry >= 0) result = outcome(kernel_zqapi_errmod.message_code(entry), "the new Bezier edge fails its check");
    }
    delete_check_status_list(statuses);
    return result;
}

// The edge of a new spline (which is freed here) through the nested public function; a failure
// of that function is raised. No spline is the generic failure, with what was missing.
outcome edge_of_spline(bs3_curve bs, const char* missing, EDGE*& spline) {
    if (bs == nullptr) return outcome(kernel_api_errmod.message_code(0), missing);
    EDGE* made = nullptr;
    outcome result = api_mk_ed_bs3_curve(bs, made);
    // The spline is freed before the outcome is checked, because check_outcome raises on failure
    // and would skip the call.
    bs3_curve_delete(bs);
    check_outcome(result);
    spline = made;
    return result;
}

}  // namespace

// A null point array skips the interpolation and ends in the same generic failure as an
// interpolation that yields no spline. The fit tolerance is the session's get_resfit().
outcome create_spline_curve(int count, const position* points, const unit_vector* start_dir,
                            const unit_vector* end_dir, EDGE*& spline) {
    double achieved = 0.0;
    bs3_curve bs = points != nullptr ? bs3_curve_interp(count, points, start_dir, end_dir, get_resfit(), &achieved)
                                     : nullptr;
    return edge_of_spline(bs, "no spline interpolates the points", spline);
}

outcome create_bezier_curve(const position& p0, const position& p1, const position& p2, const position& p3,
                            EDGE*& bezier) {
    const position points[4] = {p0, p1, p2, p3};
    // Equal weights make the curve a plain polynomial cubic.
    const double weights[4] = {1.0, 1.0, 1.0, 1.0};
    // One cubic span over [0, 80].
    const double knots[6] = {0.0, 0.0, 0.0, 80.0, 80.0, 80.0};
    EDGE* made = nullptr;
    // The curve is flagged as closed when the first and last control points coincide. The knot
    // count follows from 4 control points and degree 3 with end knots held three times: 4 + 3 - 1
    // = 6.
    outcome result = api_mk_ed_int_ctrlpts(3, 0, is_equal(p0, p3) ? 1 : 0, 0, 4, points, weights, get_resabs(), 6,
                                           knots, get_resmch(), made);
    // A failed construction is raised here, so the check below gets an edge that was really made.
    check_outcome(result);
    result = edge_check_outcome(made);
    // A refused edge is not handed out: it is lost here (and rolled back by the frame).
    if (result.ok()) bezier = made;
    else made->lose();
    return result;
}

// ---- changes to edges -------------------------------------------------------------------------

outcome modify_line(EDGE* line, const position& start, const position& end) {
    // All three refusals come before the first change to the edge. The last one is needed because
    // coinciding ends give normalise no direction to work with.
    if (!is_linear_edge(line)) return geomhusk_failure(3, "the edge to change is not straight");
    if (!is_toplevel(line)) return geomhusk_failure(5, "the edge to change is not top-level");
    if (is_zero((end - start).len()))
        return outcome(kernel_api_errmod.message_code(3), "the new ends of the line coincide");
    // The line starts at the new start point with a unit direction, so parameters along it are
    // distances from there.
    line->set_geometry(new STRAIGHT(start, normalise(end - start)));
    VERTEX* first = line->start();
    VERTEX* last = line->end();
    first->geometry()->set_coords(start);
    last->geometry()->set_coords(end);
    line->set_start(first);
    line->set_end(last);
    // The old range and bound describe the former line, so both are cleared once geometry and
    // vertices are in place.
    line->set_param_range(nullptr);
    line->set_bound(nullptr);
    return outcome();
}

// Replaces the ellipse under the edge and then brings the vertices into line with it. The angles
// follow the parameterisation of the new ellipse, not that of the old one.
outcome modify_ellipse(EDGE* edge, const position& centre, const unit_vector& normal, const vector& major_axis,
                       double radius_ratio, double start_angle, double end_angle) {
    if (!is_elliptical_edge(edge)) return geomhusk_failure(4, "the edge to change is not elliptical");
    if (!is_toplevel(edge)) return geomhusk_failure(5, "the edge to change is not top-level");
    edge->set_geometry(new ELLIPSE(centre, normal, major_axis, radius_ratio));
    // The minor axis is square to both the normal and the major axis. With normal z, major axis
    // (4, 0, 0) and ratio 0.5 it is (0, 2, 0), so a quarter turn from angle 0 lies at centre + (0,
    // 2, 0).
    const vector minor_axis = (major_axis.len() * radius_ratio) * normalise(normal * major_axis);
    auto at = [&](double angle) { return centre + std::cos(angle) * major_axis + std::sin(angle) * minor_axis; };
    const position s = at(start_angle);
    // Equal angles and angles one full turn apart both mean the whole ellipse. A start and end of
    // 1 therefore give a closed edge, not an empty one.
    const bool closed = is_equal(end_angle, start_angle) || is_equal(end_angle, start_angle + rounded_full_turn);
    // A closed edge reuses the start position, so rounding in cos and sin cannot pull its ends
    // apart.
    const position e = closed ? s : at(end_angle);
    VERTEX* first = edge->start();
    VERTEX* last = edge->end();
    first->geometry()->set_coords(s);
    edge->set_start(first);
    // The number of vertices has to match the new shape. An edge that was closed and is now open
    // gets a second vertex, since its single one already marks the start.
    if (first == last) {
        if (closed) edge->set_end(first);
        else {
            VERTEX* new_end = new VERTEX(new APOINT(e));
            edge->set_end(new_end);
            new_end->add_edge(edge);
        }
    } else if (closed) {
        // An edge that was open and is now closed shares its first vertex. The end is moved over
        // before the old vertex is lost, so the edge does not refer to a lost entity.
        edge->set_end(first);
        last->lose();
    } else {
        last->geometry()->set_coords(e);
        edge->set_end(last);
    }
    // Range and bound still belong to the old ellipse and are dropped.
    edge->set_param_range(nullptr);
    edge->set_bound(nullptr);
    return outcome();
}

// Makes a new edge and leaves the given one as it is.
outcome edge_to_spline(EDGE* edge, EDGE*& spline) {
    if (!is_curve_edge(edge)) return outcome(kernel_api_errmod.message_code(16), "the edge has no curve");
    const interval range = edge->param_range();
    // The curve is reversed for a REVERSED edge, so that the copy runs the way the edge does and
    // the edge's own range can be used on it.
    std::unique_ptr<curve> copy(edge->geometry()->trans_curve(nullptr, edge->sense() == REVERSED ? 1 : 0));
    // The spline covers only the edge's range, not the whole underlying curve. edge_of_spline
    // takes it over and frees it, while the unique_ptr frees the curve copy.
    bs3_curve bs = bs3_curve_make_cur(*copy, range.start_pt(), range.end_pt(), 0.0, nullptr);
    return edge_of_spline(bs, "the edge's curve has no spline copy", spline);
}

// ---- public functions -------------------------------------------------------------------------

outcome api_curve_spline(int count, const position* points, const unit_vector* start_dir,
                         const unit_vector* end_dir, EDGE*& spline) {
    // Like the other public functions here, this one leaves the work to its worker and adds the
    // named frame.
    return api_frame("api_curve_spline",
                     [&] { return create_spline_curve(count, points, start_dir, end_dir, spline); });
}

outcome api_curve_bezier(const position& p0, const position& p1, const position& p2, const position& p3,
                         EDGE*& bezier) {
    return api_frame("api_curve_bezier", [&] { return create_bezier_curve(p0, p1, p2, p3, bezier); });
}

outcome api_modify_line(EDGE* line, const position& start, const position& end) {
    return api_frame("api_modify_line", [&] { return modify_line(line, start, end); });
}

outcome api_modify_ellipse(EDGE* ellipse, const position& centre, const unit_vector& normal,
                           const vector& major_axis, double radius_ratio, double start_angle, double end_angle) {
    return api_frame("api_modify_ellipse", [&] {
        return modify_ellipse(ellipse, centre, normal, major_axis, radius_ratio, start_angle, end_angle);
    });
}

outcome api_edge_law(law* path, double start, double end, EDGE** edge) {
    return api_frame("api_edge_law", [&] {
        // The result comes back through a pointer, so a null one is refused before anything is
        // built.
        if (edge == nullptr) return outcome(kernel_api_errmod.message_code(8), "edge");
        curve* made = nullptr;
        outcome result = api_curve_law(path, start, end, &made);
        // The law is evaluated below only once a curve could be made from it. On failure *edge
        // keeps its value.
        if (!result.ok()) return result;
        std::unique_ptr<curve> owned(made);
        // The vertices lie where the law itself is at both ends of the range. A law that returns
        // to its starting point still gets two vertices in the same place.
        VERTEX* first = new VERTEX(new APOINT(path->evaluateP(start)));
        VERTEX* last = new VERTEX(new APOINT(path->evaluateP(end)));
        EDGE* law_edge = new EDGE(first, last, new INTCURVE(*owned), FORWARD);
        // The edge keeps the law's parameter, so start and end are its range without any
        // conversion.
        const interval range(start, end);
        law_edge->set_param_range(&range);
        *edge = law_edge;
        return outcome();
    });
}

outcome api_create_point(const position& where, APOINT*& point) {
    // This lambda returns nothing, which api_frame accepts as well as one returning an outcome.
    // The caller's pointer is set last.
    return api_frame("api_create_point", [&] {
        APOINT* made = new APOINT(where);
        made->add();
        point = made;
    });
}

outcome api_create_text(const position& where, const char* first, const char* /*second*/, int value,
                        TEXT_ENT*& text) {
    return api_frame("api_create_text", [&] { text = new TEXT_ENT(first, where, static_cast<double>(value)); });
}
