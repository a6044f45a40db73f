// The command functions: each one modelling operation in its bracket pattern.
#include "deskvu/commands.hxx"

#include <vector>

#include "commands_internal.hxx"
#include "drawix/display.hxx"
#include "makrin/construction.hxx"
#include "makrin/construction_faces.hxx"
#include "makrin/edges.hxx"
#include "makrin/trimming.hxx"
#include "rondix/blending_errors.hxx"
#include "setrix/boolean_driver.hxx"
#include "setrix/slicing.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/wcs.hxx"

using deskvu_detail::create_command;
using deskvu_detail::modify_command;
using deskvu_detail::step_command;

// The blending library's public functions, bound when the library provides them.
outcome api_blend_edges(ENTITY_LIST& edges, double radius) __attribute__((weak));
// A weak function that no library defines has a null address, and the program still links. Calling
// it would then crash, so both blending functions are reached through edge_treatment, which tests
// the address first.
outcome api_chamfer_edges(ENTITY_LIST& edges, double distance) __attribute__((weak));

// This is the pattern of the plain creation commands: the caller's own pointer variable goes to
// create_command and is also captured by reference in the lambda. The kernel call thus fills the
// very variable that the bracket and the caller read; passing a copy would separate them.
outcome MakeWcs(const position& origin, const position& x_point, const position& y_point, WCS*& wcs) {
    return create_command(wcs, [&] { return api_wcs_create(origin, x_point, y_point, wcs); });
}
outcome MakeText(const position& where, const char* text, const char* font, int size, TEXT_ENT*& entity) {
    return create_command(entity, [&] { return api_create_text(where, text, font, size, entity); });
}
outcome MakePoint(const position& where, APOINT*& point) {
    return create_command(point, [&] { return api_create_point(where, point); });
}
outcome MakeLine(const position& start, const position& end, EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_line(start, end, edge); });
}
outcome MakeLineTangent(const position* p1, const entity_with_ray* c1, const position* p2, const entity_with_ray* c2,
                        EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_line_tangent(p1, c1, p2, c2, edge); });
}
outcome MakeCircularArc(const position& centre, double radius, double start_angle, double end_angle, EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_arc(centre, radius, start_angle, end_angle, edge); });
}
outcome Make3ptArc(const position& p1, const position& p2, const position& p3, int full, EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_arc_3pt(p1, p2, p3, full, edge); });
}
outcome MakeArcCenterEdge(const position& centre, const position& start, const position& end, const unit_vector* normal,
                          EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_arc_center_edge(centre, start, end, normal, edge); });
}
outcome MakeArcDiagonal(const position& p1, const position& p2, int full, EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_arc_diagonal(p1, p2, full, edge); });
}
outcome MakeArcTan3curve(const entity_with_ray& c1, const entity_with_ray& c2, const entity_with_ray& c3, int full,
                         EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_arc_3curve(c1, c2, c3, full, edge); });
}
outcome MakeEllipse(const position& centre, const position& second, double r1, double r2, double r3, EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_ellipse(centre, second, r1, r2, r3, edge); });
}
outcome MakeSpline(int count, const position* points, const unit_vector* start_dir, const unit_vector* end_dir,
                   EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_spline(count, points, start_dir, end_dir, edge); });
}
outcome MakeBezierCurve(const position& p1, const position& p2, const position& p3, const position& p4, EDGE*& edge) {
    return create_command(edge, [&] { return api_curve_bezier(p1, p2, p3, p4, edge); });
}

// The new edge has its own create_command inside an outer step, which also covers the redraw of
// the curves that the fillet shortens. Only a curve whose trim flag is set is redrawn: with trim1
// = 1 and trim2 = 0 that is c1 alone.
outcome MakeFillet(const entity_with_ray& c1, const entity_with_ray& c2, double radius, int trim1, int trim2,
                   EDGE*& edge) {
    return step_command([&] {
        outcome result = create_command(edge, [&] { return api_curve_fillet(c1, c2, radius, trim1, trim2, edge); });
        if (result.ok()) {
            if (trim1) update_entity_display(c1.entity());
            if (trim2) update_entity_display(c2.entity());
        }
        return result;
    });
}

// The modifying commands change an entity that already exists, so the pointer is passed by value
// and nothing is handed back but the outcome.
outcome ModifyLine(EDGE* edge, const position& start, const position& end) {
    return modify_command(edge, [&] { return api_modify_line(edge, start, end); });
}
outcome ModifyEllipse(EDGE* edge, const position& centre, const unit_vector& normal, const vector& major_axis,
                      double r1, double r2, double r3) {
    return modify_command(edge, [&] { return api_modify_ellipse(edge, centre, normal, major_axis, r1, r2, r3); });
}
// The bracket gets the entity out of the pick, while the kernel call gets the whole pick, ray
// included.
outcome TrimCurve(const entity_with_ray& curve, const position* at, const entity_with_ray* limit) {
    return modify_command(curve.entity(), [&] { return api_trim_curve(curve, at, limit); });
}

// Both trims share one step, so they count as a single command. The second trim works on the curve
// as the first one left it, and is not tried if the first fails.
outcome TrimCurveTwoEnds(const entity_with_ray& curve, const position* p1, const entity_with_ray* c1,
                         const position* p2, const entity_with_ray* c2) {
    return step_command([&] {
        outcome result = api_trim_curve(curve, p1, c1);
        if (!result.ok()) return result;
        update_entity_display(curve.entity());
        result = api_trim_curve(curve, p2, c2);
        if (result.ok()) update_entity_display(curve.entity());
        return result;
    });
}

// The picked curve stays as one piece and is only redrawn, while the piece beyond the gap is a new
// edge and has to be recorded. The pointer starts as null, and RecordEntity ignores null, so a
// trim that yields no second piece needs no test of its own.
outcome TrimCurveMiddle(const entity_with_ray& curve, const position* p1, const entity_with_ray* c1, const position* p2,
                        const entity_with_ray* c2, EDGE*& new_edge) {
    new_edge = nullptr;
    return step_command([&] {
        outcome result = api_trim_middle(curve, p1, c1, p2, c2, new_edge);
        if (result.ok()) {
            update_entity_display(curve.entity());
            RecordEntity(new_edge);
        }
        return result;
    });
}

// Both curves are changed in place and no entity is created, hence two redraws and no record.
outcome Trim2Curves(const entity_with_ray& c1, const entity_with_ray& c2) {
    return step_command([&] {
        outcome result = api_trim_2curves(c1, c2);
        if (result.ok()) {
            update_entity_display(c1.entity());
            update_entity_display(c2.entity());
        }
        return result;
    });
}

// An empty chain returns a default outcome, which counts as success, without opening a step or
// touching the list.
outcome TrimChain(int count, const entity_with_ray* curves, int closed, ENTITY_LIST& result_list) {
    if (count <= 0) return outcome();
    return step_command([&] {
        outcome result = api_trim_chain(count, curves, closed, result_list);
        if (!result.ok()) return result;
        // The list can hold picked curves as well as new entities, and they are told apart by
        // pointer: a picked curve is redrawn, anything else is recorded as new.
        for (int i = 0; i < result_list.count(); ++i) {
            ENTITY* e = result_list[i];
            // The deleted marker is not a real entity and must be filtered out before the pointer
            // is used.
            if (e == LIST_ENTRY_DELETED || e == nullptr) continue;
            bool picked = false;
            // Entry i is compared with picks 0 to i only, and never past the last pick. With two
            // picks, entry 0 is checked against pick 0, and entry 3 against picks 0 and 1. This
            // relies on a picked curve standing in the list no earlier than in the chain;
            // otherwise it would be recorded as new.
            for (int j = 0; j <= i && j < count && !picked; ++j) picked = curves[j].entity() == e;
            if (picked)
                update_entity_display(e);
            else
                RecordEntity(e);
        }
        return result;
    });
}

// The first entry of the list is taken to be the original edge, which is redrawn, so recording
// starts at index 1. For pieces holding edge, a and b, only a and b are recorded.
outcome SplitCurve(EDGE* edge, const position* at, EDGE* other, ENTITY_LIST& pieces) {
    return step_command([&] {
        outcome result = api_split_curve(edge, at, other, pieces);
        if (result.ok()) {
            update_entity_display(edge);
            for (int i = 1; i < pieces.count(); ++i)
                if (pieces[i] != LIST_ENTRY_DELETED) RecordEntity(pieces[i]);
        }
        return result;
    });
}

outcome MakeBlock(const position& corner1, const position& corner2, BODY*& body) {
    return create_command(body, [&] { return api_solid_block(corner1, corner2, body); });
}
outcome MakeCylinderOrCone(const position& bottom, const position& top, double major_radius, double minor_radius,
                           double top_radius, const position* x_point, BODY*& body) {
    return create_command(body, [&] {
        return api_solid_cylinder_cone(bottom, top, major_radius, minor_radius, top_radius, x_point, body);
    });
}
outcome MakeSphere(const position& centre, double radius, BODY*& body) {
    return create_command(body, [&] { return api_solid_sphere(centre, radius, body); });
}
outcome MakeTorus(const position& centre, double major_radius, double minor_radius, BODY*& body) {
    return create_command(body, [&] { return api_solid_torus(centre, major_radius, minor_radius, body); });
}

namespace {
// Blends and chamfers: one step; on success each owner of a listed edge is redrawn once.
using edge_operation = outcome (*)(ENTITY_LIST&, double);
outcome edge_treatment(edge_operation operation, const char* name, ENTITY_LIST& edges, double size) {
    return step_command([&] {
        // The missing function is reported from inside the step, so it reaches the caller as a
        // failed outcome like one from the kernel itself.
        if (operation == nullptr)
            return outcome(blending_error_code(BL_NOT_IMPLEM), std::string(name) + " is not available");
        outcome result = operation(edges, size);
        if (!result.ok()) return result;
        ENTITY_LIST owners;
        // The edges are read after the operation has run, so entries it deleted are passed over
        // before get_owner is called. Owners are gathered first and redrawn afterwards: four edges
        // of one body cause one redraw, not four.
        for (int i = 0; i < edges.count(); ++i)
            if (edges[i] != LIST_ENTRY_DELETED && edges[i] != nullptr) owners.add(get_owner(edges[i]));
        for (int i = 0; i < owners.count(); ++i) update_entity_display(owners[i]);
        return result;
    });
}
} // namespace

// The name serves only for the message given when the function is absent, so it has to match the
// function passed beside it.
outcome BlendEdges(ENTITY_LIST& edges, double radius) {
    return edge_treatment(api_blend_edges, "api_blend_edges", edges, radius);
}
outcome ChamferEdges(ENTITY_LIST& edges, double distance) {
    return edge_treatment(api_chamfer_edges, "api_chamfer_edges", edges, distance);
}

// Only the slice goes to create_command; the body being cut is an input and is not handed over for
// recording.
outcome MakePlanarSlice(BODY* body, const position& root, const unit_vector& normal, BODY*& slice) {
    return create_command(slice, [&] { return api_planar_slice(body, root, normal, slice); });
}
outcome MakePlanarFace(const position& corner, double width, double height, const vector* normal, FACE*& face) {
    return create_command(face, [&] { return api_face_plane(corner, width, height, normal, face); });
}
outcome MakeCylinderOrConeFace(const position& centre, const vector& normal, double r1, double r2, double r3, double r4,
                               double r5, const position* x_point, FACE*& face) {
    return create_command(face,
                          [&] { return api_face_cylinder_cone(centre, normal, r1, r2, r3, r4, r5, x_point, face); });
}
outcome MakeSphericalFace(const position& centre, double r1, double r2, double r3, double r4, double r5,
                          const vector* normal, FACE*& face) {
    return create_command(face, [&] { return api_face_sphere(centre, r1, r2, r3, r4, r5, normal, face); });
}
outcome MakeToroidalFace(const position& centre, double r1, double r2, double r3, double r4, double r5, double r6,
                         const vector* normal, FACE*& face) {
    return create_command(face, [&] { return api_face_torus(centre, r1, r2, r3, r4, r5, r6, normal, face); });
}
outcome MakeSplineFaceCtrlpts(const splsurf* surface, FACE*& face) {
    return create_command(face, [&] { return api_face_spl_ctrlpts(surface, face); });
}
outcome MakeSplineFaceIntrpolated(const splgrid* grid, FACE*& face) {
    return create_command(face, [&] { return api_face_spl_intrp(grid, face); });
}
// Takes the same grid type as MakeSplineFaceIntrpolated and differs only in the kernel call, so
// the compiler will not notice if the two are mixed up.
outcome MakeSplineFaceFit(const splgrid* grid, FACE*& face) {
    return create_command(face, [&] { return api_face_spl_apprx(grid, face); });
}

// The blank is the body handed over as modified. Tool and blank have the same type, so swapping
// them compiles but gives another result for any operation that is not symmetric.
outcome DoBoolean(BODY* tool, BODY* blank, BOOL_TYPE type) {
    return modify_command(blank, [&] { return api_boolean(tool, blank, type); });
}

// Combines the first body of the list with each of the others in turn: for A, B and C it applies B
// to A, then C to A. The whole list is checked before anything changes, so an entity that is not a
// body leaves the model as it was. Fewer than two bodies is a success that does nothing.
outcome DoBoolean(ENTITY_LIST& bodies, BOOL_TYPE type) {
    outcome result;
    int body_count = 0;
    bodies.init();
    for (ENTITY* e = bodies.next(); e != nullptr; e = bodies.next()) {
        if (!is_BODY(e)) return outcome(kernel_api_errmod.message_code(17));
        ++body_count;
    }
    if (body_count < 2) return result;
    // Restarts the list's own iteration after the check. The next call takes the blank, and the
    // lambda carries on from the second body, so nothing may restart or advance this list in
    // between.
    bodies.init();
    auto* blank = static_cast<BODY*>(bodies.next());
    return modify_command(blank, [&] {
        outcome step;
        // The first failure ends the loop, and its outcome becomes that of the whole command.
        for (ENTITY* e = bodies.next(); e != nullptr && step.ok(); e = bodies.next())
            step = api_boolean(static_cast<BODY*>(e), blank, type);
        return step;
    });
}

outcome MakeRectangle(const position& c1, const position& c2, BODY*& body) {
    return create_command(body, [&] {
        // The sides follow the axes of the active coordinate system, so the corners are worked out
        // there. All four take the first point's z, and the second point's z is dropped: (0,0,0)
        // and (4,3,5) in that system give (0,0,0), (0,3,0), (4,3,0) and (4,0,0).
        position p1 = to_wcs(c1), p3 = to_wcs(c2);
        position corners[4] = {p1, position(p1.x(), p3.y(), p1.z()), position(p3.x(), p3.y(), p1.z()),
                               position(p3.x(), p1.y(), p1.z())};
        // The corners return to model space before the lines are made; without this the rectangle
        // would be misplaced whenever the active system differs from the model's.
        transf back = wcs_active_to_model();
        for (position& p : corners) p = p * back;
        EDGE* edges[4] = {nullptr, nullptr, nullptr, nullptr};
        outcome result;
        // The remainder closes the outline, as edge 3 runs from corner 3 back to corner 0. A
        // failed line ends the loop, and the wire is then not attempted.
        for (int i = 0; i < 4 && result.ok(); ++i) result = api_curve_line(corners[i], corners[(i + 1) % 4], edges[i]);
        if (result.ok()) result = api_make_ewire(4, edges, body);
        return result;
    });
}

namespace {
// Shared by both polyline commands, which return it before any step is opened.
outcome too_few_points() { return outcome(kernel_api_errmod.message_code(0), "a polyline needs two points or more"); }

// The segments of a polyline between points that differ, closed back to the first point when
// asked; `make` makes one segment and returns its outcome.
template <class MakeSegment>
outcome polyline_segments(int n, const position* points, int closed, MakeSegment&& make) {
    outcome result;
    // Needs at least one point; both callers turn away a null array and counts below two.
    position last = points[0];
    for (int i = 1; i < n; ++i) {
        // The comparison is with the last point kept, not simply the one before, so a run of
        // nearly equal points cannot creep away unnoticed. Points A, A, B give the single segment
        // A to B.
        if (is_equal(points[i], last)) continue;
        result = make(last, points[i]);
        last = points[i];
    }
    // A list that already ends on its first point gets no extra segment: A, B, C and A, B, C, A
    // both close with three.
    if (closed && !is_equal(last, points[0])) result = make(last, points[0]);
    return result;
}
} // namespace

outcome MakePolyline(int count, const position* points, int closed, ENTITY_LIST& edges) {
    if (count <= 1 || points == nullptr) return too_few_points();
    // The caller's list may already hold other edges, so this call's own lines are noted
    // separately and only they are removed on failure.
    ENTITY_LIST added;
    outcome result = step_command([&] {
        return polyline_segments(count, points, closed, [&](const position& a, const position& b) {
            EDGE* edge = nullptr;
            outcome made = MakeLine(a, b, edge);
            if (made.ok() && edge) {
                edges.add(edge);
                added.add(edge);
            }
            return made;
        });
    });
    // A failed step took the lines back: the list must not keep them.
    if (!result.ok())
        for (int i = 0; i < added.count(); ++i) edges.remove(added[i]);
    return result;
}

// Calls the kernel for its lines instead of MakeLine, so the edges are not recorded one by one;
// only the finished wire body is. If all points coincide there is no edge to join, and the outcome
// is a success with a null body, so callers must test the body too.
outcome MakePolylineWire(int count, const position* points, int closed, BODY*& body) {
    body = nullptr;
    if (count <= 1 || points == nullptr) return too_few_points();
    return step_command([&] {
        std::vector<EDGE*> edges;
        outcome result = polyline_segments(count, points, closed, [&](const position& a, const position& b) {
            EDGE* edge = nullptr;
            outcome made = api_curve_line(a, b, edge);
            if (made.ok() && edge) edges.push_back(edge);
            return made;
        });
        if (!edges.empty()) {
            result = api_make_ewire(static_cast<int>(edges.size()), edges.data(), body);
            if (result.ok()) RecordEntity(body);
        }
        // Keeps the caller from holding a pointer to a body that belongs to a failed step.
        if (!result.ok()) body = nullptr;
        return result;
    });
}

outcome TransformEntity(ENTITY* entity, const transf& transform) {
    return modify_command(entity, [&] { return api_transform_entity(entity, transform); });
}

// Each entity goes through the single-entity command inside one outer step. The loop stops at the
// first failure and returns that outcome; an empty list succeeds.
outcome TransformEntities(ENTITY_LIST& entities, const transf& transform) {
    return step_command([&] {
        outcome result;
        entities.init();
        for (ENTITY* e = entities.next(); e != nullptr && result.ok(); e = entities.next())
            result = TransformEntity(e, transform);
        return result;
    });
}
