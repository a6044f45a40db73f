// Wire makers: wires through points with given curves, straight polylines, bulge profiles of
// lines and circular arcs, and point wires, and the public functions.
#include <cmath>
#include <memory>
#include <vector>

#include "makrin/wires.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The segment number in the message is zero-based: segment q runs from points[q] towards points[q
// + 1].
[[noreturn]] void raise_wire(makrin_wire_error entry, int segment) {
    sys_error(makrin_wire_errmod.message_code(entry), "segment " + std::to_string(segment));
}

// Puts a new wire into the body (a new empty body when none is given), as the option
// "new_dangling_wires" says: off, at the head of the body's own wires; on or absent, in a new
// shell of a new lump placed first.
BODY* attach_wire(BODY* body, WIRE* wire) {
    if (body == nullptr) body = new BODY(static_cast<LUMP*>(nullptr));
    option_header* dangling = find_option("new_dangling_wires");
    if (dangling != nullptr && !dangling->on()) {
        body->backup();
        // The old head of the list becomes the new wire's successor, so it has to be read before
        // set_wire replaces it; otherwise the body's earlier wires would drop off the list.
        wire->set_next(body->wire());
        wire->set_body(body);
        body->set_wire(wire);
        return body;
    }
    SHELL* shell = new SHELL(wire, nullptr, nullptr);
    // The body's present lumps are chained behind the new one here, before set_lump makes the new
    // lump the head.
    LUMP* lump = new LUMP(shell, body->lump());
    shell->set_lump(lump);
    lump->set_body(body);
    body->backup();
    body->set_lump(lump);
    return body;
}

// The chain of point and curve entities: the wire grows by spurs and closes by a bridge.
WIRE* chain_wire(int closed, int n, APOINT** points, CURVE** curves) {
    // curves[i - 1] joins points[i - 1] to points[i], so an open chain uses n - 1 curves and a
    // closed one n. With n = 3 and closed set, two spurs take curves[0] and curves[1], and the
    // bridge takes curves[2] back to the start. With n = 1 and closed set, end is still start, and
    // the bridge turns the isolated vertex's own edge into a closed edge on curves[0].
    WIRE* wire = make_isolated_wire_vertex(points[0]);
    VERTEX* start = wire->coedge()->start();
    VERTEX* end = start;
    // The first spur makes no new edge: it gives the isolated vertex's edge its curve and a new
    // end vertex, so start stays the first vertex of the chain. Each spur returns the coedge whose
    // end is the vertex just added, from which the next one grows.
    for (int i = 1; i < n; ++i) end = add_wire_spur(end, points[i], curves[i - 1])->end();
    if (closed) add_wire_bridge(end, start, curves[n - 1]);
    return wire;
}

// Whether a profile of n points is closed: the last point repeats the first.
bool profile_closed(int n, const position* points) { return n >= 2 && (points[n - 1] - points[0]).len() < resabs; }

// The last segment of a closed profile ends at points[0] itself, not at the repeated point, which
// may differ from it by less than resabs. For n = 5 and closed, segment 3 runs from points[3] to
// points[0].
position segment_end(int q, int n, bool closed, const position* points) {
    return (closed && q == n - 2) ? points[0] : points[q + 1];
}

// Builds the wire of a profile from its segment curves and drops the curves.
BODY* build_profile(BODY* body, bool closed, int n, const position* points, std::vector<std::unique_ptr<curve>>& segments) {
    std::vector<curve*> pointers;
    for (auto& s : segments) pointers.push_back(s.get());
    // A closed profile drops its repeated last point: five points describing a square become four
    // points with four curves. The pointers are only borrowed; the caller's vector still owns the
    // curves.
    return build_wire(body, closed ? 1 : 0, closed ? n - 1 : n, points, pointers.data());
}

}  // namespace

BODY* build_wire(BODY* body, int closed, int n, const position* points, curve* const* curves) {
    if (n < 1 || points == nullptr) return nullptr;
    if (wire_module_header.on(30)) {
        vorn_printf("build_wire: length %d  %s\n", n, closed ? "closed" : "open");
        vorn_printf("points and curves are\n");
        for (int i = 0; i < n; ++i) {
            vorn_printf("\npoint:\n(%g, %g, %g)\n", points[i].x(), points[i].y(), points[i].z());
            if (curves != nullptr && (i < n - 1 || closed)) curves[i]->debug("", debug_file_ptr);
        }
    }
    // A single point in an open wire needs no curve, so a null curve array is refused only when
    // the count is above zero.
    int curve_count = closed ? n : n - 1;
    if (curve_count > 0 && curves == nullptr) return nullptr;
    std::vector<APOINT*> point_entities;
    std::vector<CURVE*> curve_entities;
    for (int i = 0; i < n; ++i) point_entities.push_back(new APOINT(points[i]));
    // build_wire makes its own CURVE entities from the given curves, which stay the caller's;
    // build_wire_u puts the caller's entities into the wire directly.
    for (int i = 0; i < curve_count; ++i) curve_entities.push_back(make_curve(*curves[i]));
    return attach_wire(body, chain_wire(closed, n, point_entities.data(), curve_entities.data()));
}

BODY* build_wire_u(BODY* body, int closed, int n, APOINT** points, CURVE** curves) {
    if (n < 1 || points == nullptr) return nullptr;
    if ((closed || n > 1) && curves == nullptr) return nullptr;
    if (wire_module_header.on(30)) vorn_printf("build_wire called length: %d  %s\n", n, closed ? "closed" : "open");
    return attach_wire(body, chain_wire(closed, n, points, curves));
}

BODY* make_poly_wire(BODY* body, int n, const position* points) {
    if (n < 1 || points == nullptr) return nullptr;
    if (wire_module_header.on(10)) {
        vorn_printf("make_poly_wire called with array length: %d\n\tpoints are:\n", n);
        for (int i = 0; i < n; ++i) vorn_printf("(%g, %g, %g)\n", points[i].x(), points[i].y(), points[i].z());
    }
    bool closed = profile_closed(n, points);
    if (wire_module_header.on(30)) vorn_printf("Wire is %s%c", closed ? "closed" : "open", '\n');
    // Every segment is checked and made before the first entity is created, so a refused segment
    // leaves the body untouched.
    std::vector<std::unique_ptr<curve>> segments;
    for (int q = 0; q < n - 1; ++q) {
        position a = points[q], b = segment_end(q, n, closed, points);
        // Two coincident points count as a closed profile whose only segment runs from points[0]
        // to itself, so they are refused here.
        if ((b - a).len() < resabs) raise_wire(ENDS_TOO_CLOSE, q);
        segments.push_back(std::make_unique<straight>(a, normalise(b - a), 1.0));
    }
    return build_profile(body, closed, n, points, segments);
}

// bulges[q] shapes the segment that starts at points[q], so n points need n - 1 bulges. The bulge
// is twice the arc's height over its chord length: 0 gives a line, 1 or -1 a semicircle, and the
// sign picks the side.
BODY* make_kwire(BODY* body, const unit_vector& normal, int n, const position* points, const double* bulges) {
    if (n < 1 || points == nullptr || (n > 1 && bulges == nullptr)) return nullptr;
    if (wire_module_header.on(10)) {
        vorn_printf("Make_kwire called with array length: %d\n", n);
        vorn_printf("Plane normal is (%g, %g, %g)\nPoints and bulges are\n", normal.x(), normal.y(), normal.z());
        for (int i = 0; i < n; ++i) {
            vorn_printf("\t(%g, %g, %g)", points[i].x(), points[i].y(), points[i].z());
            if (i < n - 1) vorn_printf("\t%f", bulges[i]);
            else vorn_printf("\n");
        }
    }
    bool closed = profile_closed(n, points);
    // Three points are enough when closed, since the last repeats the first: A, B, A with bulges 1
    // and 1 gives two semicircles that make a full circle.
    if (closed && n < 3) sys_error(makrin_wire_errmod.message_code(LESS_3_PTS), std::to_string(n) + " points");
    if (wire_module_header.on(30)) vorn_printf("Profile is %s%c", closed ? "closed" : "open", '\n');
    std::vector<std::unique_ptr<curve>> segments;
    for (int q = 0; q < n - 1; ++q) {
        position a = points[q], b = segment_end(q, n, closed, points);
        vector chord = b - a;
        double length = chord.len();
        if (length < resabs) raise_wire(ENDS_TOO_CLOSE, q);
        unit_vector direction = normalise(chord);
        // Both vectors have unit length, so this is the cosine of the angle between them. The arc
        // formulas below need it to be zero within resnor, or the cross product would be shorter
        // than the chord.
        double lean = direction % normal;
        if (lean > resnor || lean < -resnor) raise_wire(CHORD_NOT_PERP, q);
        double bulge = bulges[q];
        double sagitta = length * bulge * 0.5;
        // An arc that rises less than resabs above its chord is made straight. This also catches a
        // bulge of zero before 1.0 / bulge is evaluated.
        if (-resabs < sagitta && sagitta < resabs) {
            segments.push_back(std::make_unique<straight>(a, direction, 1.0));
            continue;
        }
        // The circle through a, b and the bulge point mid + (bulge / 2) P, whose parameter 0
        // lies at the bulge point: P = chord x normal has the chord's length.
        vector across = chord * normal;
        position mid = interpolate(0.5, a, b);
        // For a = (0, 0, 0), b = (2, 0, 0), normal (0, 0, 1) and bulge 0.5, across is (0, -2, 0),
        // major (0, -1.25, 0) and centre (1, 0.75, 0). The radius is 1.25 and the arc passes
        // through (1, -0.5, 0).
        vector major = (bulge + 1.0 / bulge) * 0.25 * across;
        position centre = mid + (bulge - 1.0 / bulge) * 0.25 * across;
        // A negative bulge puts the arc on the other side of the chord; turning the normal over as
        // well keeps the parameter increasing from a to b.
        unit_vector arc_normal = bulge > 0.0 ? normal : -normal;
        segments.push_back(std::make_unique<ellipse>(centre, arc_normal, major, 1.0));
    }
    return build_profile(body, closed, n, points, segments);
}

BODY* make_point_wire(BODY* body, const position& point) {
    WIRE* wire = make_isolated_wire_vertex(new APOINT(point));
    COEDGE* c = wire->coedge();
    // The isolated vertex comes with null links; here its coedge becomes its own neighbour in both
    // directions.
    c->set_next(c);
    c->set_previous(c);
    return attach_wire(body, wire);
}

namespace {

void check_given_body(BODY* body) {
    // A null body is allowed, because attach_wire then makes a new one.
    if (body != nullptr) check_body(body);
}

// The wire makers need at least one point and the arrays their count reads; refused also with
// checking off, since nothing may be read past what was given.
void check_points(int n, const void* points) {
    check_range(1, 1 << 24, n, "n");
    check_array_exists(points, "points");
}

// Looks in the two places where attach_wire puts wires, the body's own list first. Beyond that,
// only the first shell of the first lump is searched.
WIRE* body_first_wire(BODY* body) {
    if (body->wire() != nullptr) return body->wire();
    if (body->lump() != nullptr && body->lump()->shell() != nullptr) return body->lump()->shell()->first_wire();
    return nullptr;
}

}  // namespace

outcome api_build_wire(BODY* body, int closed, int n, position* points, curve** curves, BODY*& wire) {
    return api_frame("api_build_wire", [&] { check_given_body(body); }, [&] {
        check_points(n, points);
        if (closed || n > 1) check_array_exists(curves, "curves");
        for (int i = 0; i < n; ++i) check_finite(points[i], "points");
        return wire = build_wire(body, closed, n, points, curves);
    });
}

outcome api_make_kwire(BODY* body, const unit_vector& normal, int n, position* points, double* bulges, BODY*& wire) {
    return api_frame(
        "api_make_kwire",
        [&] {
            check_given_body(body);
            check_pos_length(normal.len(), "normal");
        },
        [&] {
            check_points(n, points);
            if (n > 1) check_array_exists(bulges, "bulges");
            for (int i = 0; i < n; ++i) check_finite(points[i], "points");
            // The last point starts no segment, so only n - 1 bulges are read.
            for (int i = 0; i + 1 < n; ++i) check_finite(bulges[i], "bulges");
            return wire = make_kwire(body, normal, n, points, bulges);
        });
}

outcome api_make_wire(BODY* body, int n, position* points, BODY*& wire) {
    return api_frame("api_make_wire", [&] { check_given_body(body); }, [&] {
        check_points(n, points);
        for (int i = 0; i < n; ++i) check_finite(points[i], "points");
        // A lone point has no segment to build, so it becomes a point wire.
        return wire = n == 1 ? make_point_wire(body, points[0]) : make_poly_wire(body, n, points);
    });
}

outcome api_closed_wire(BODY* body) {
    return api_frame("api_closed_wire", [&] { check_wire_body(body); }, [&] {
        // Only the first wire found is tested. A null body or one with no wire gives 0, the same
        // answer as an open wire.
        WIRE* w = body != nullptr ? body_first_wire(body) : nullptr;
        return w != nullptr && closed_wire(w) ? 1 : 0;
    });
}

outcome api_closed_wire(WIRE* wire) {
    return api_frame("api_closed_wire", [&] { check_wire(wire); }, [&] { return wire != nullptr && closed_wire(wire) ? 1 : 0; });
}

outcome api_wire_to_chain(BODY* body, ENTITY_LIST& chain) {
    // Coedges are appended to what the list already holds, and the walk stops on meeting one that
    // is in it, so a list with coedges of this wire can cut the chain short.
    return api_frame("api_wire_to_chain", [&] { check_wire_body(body); }, [&] { wire_to_chain(body, chain); });
}
