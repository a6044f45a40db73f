// Test bodies for the Euler operators, built with the operators themselves.

#include "euler_fixtures.hxx"

#include <cmath>
#include <unordered_set>

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

namespace {

// Grows solid and sheet test bodies from a single vertex, and counts, checks, reverses and
// discards them. Construction starts with minob, adds edges with adev and closes faces with aded,
// each call using coedges that earlier calls returned as its place in the topology. The counts and
// checks only read the body through entity-list queries, while reverse_body_faces rewrites links
// and senses directly. A body ends in discard, which also drops the modeller's history.
CURVE* line_between(const position& a, const position& b) {
    return make_curve(straight(a, normalise(b - a)));
}

// The normal may have any non-zero length because it is normalised here, so build_triangle can
// pass a raw cross product.
SURFACE* plane_through(const position& root, const vector& normal) {
    return make_surface(plane(root, normalise(normal)));
}

// Stops at a null link or at the first repeated coedge, so a damaged ring still ends. The result
// alone does not show whether the ring closed; loops_consistent tests that separately.
std::vector<COEDGE*> ring(COEDGE* start) {
    std::vector<COEDGE*> out;
    std::unordered_set<COEDGE*> seen;
    for (COEDGE* c = start; c != nullptr && seen.insert(c).second; c = c->next()) out.push_back(c);
    return out;
}

}  // namespace

topology_counts count_topology(BODY* body) {
    topology_counts n;
    ENTITY_LIST list;
    get_lumps(body, list);
    n.lumps = list.iteration_count();
    // One list serves every query, so it is emptied between them; otherwise each count would
    // include the entities gathered before it.
    list.clear();
    get_shells(body, list);
    n.shells = list.iteration_count();
    list.clear();
    get_subshells(body, list);
    n.subshells = list.iteration_count();
    list.clear();
    get_faces(body, list);
    n.faces = list.iteration_count();
    list.clear();
    get_loops(body, list);
    n.loops = list.iteration_count();
    list.clear();
    get_coedges(body, list);
    n.coedges = list.iteration_count();
    list.clear();
    get_edges(body, list);
    n.edges = list.iteration_count();
    list.clear();
    get_vertices(body, list);
    n.vertices = list.iteration_count();
    list.clear();
    get_wires(body, list);
    n.wires = list.iteration_count();
    return n;
}

bool every_edge_two_coedges(BODY* body) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge();
        // Requiring the partner's partner to be the coedge itself limits an edge to two coedges:
        // with three in the partner ring, two steps would not lead back.
        if (c == nullptr || c->partner() == nullptr || c->partner()->partner() != c) return false;
        // A coedge that is its own partner passes the test above, so it is ruled out here.
        if (c->partner() == c || c->sense() == c->partner()->sense()) return false;
        if (c->loop() == nullptr || c->partner()->loop() == nullptr) return false;
        if (c->edge() != e || c->partner()->edge() != e) return false;
    }
    // A body without edges gives false, so an empty body cannot pass by having nothing to check.
    return edges.count() > 0;
}

bool loops_consistent(BODY* body) {
    ENTITY_LIST loops;
    get_loops(body, loops);
    for (int i = 0; i < loops.count(); ++i) {
        LOOP* l = static_cast<LOOP*>(loops[i]);
        std::vector<COEDGE*> r = ring(l->start());
        // ring() also ends at a null or at a link back into its middle; only a last coedge leading
        // to the start proves closure. After this test every next() used below is non-null.
        if (r.empty() || r.back()->next() != l->start()) return false;
        for (COEDGE* c : r) {
            if (c->loop() != l || c->next()->previous() != c) return false;
            if (c->end() != c->next()->start()) return false;
        }
    }
    return true;
}

BODY* build_prism(int sides, double radius, double height, double phase, const vector& offset) {
    std::vector<position> top, bottom;
    for (int i = 0; i < sides; ++i) {
        const double a = phase + 2.0 * M_PI * i / sides;
        top.push_back(position(radius * std::cos(a), radius * std::sin(a), height) + offset);
        bottom.push_back(position(radius * std::cos(a), radius * std::sin(a), 0.0) + offset);
    }
    BODY* body = minob(top[0]);
    COEDGE* c = body->lump()->shell()->face()->loop()->start();
    // The top polygon as a chain of spurs, then closed into the top face.
    std::vector<COEDGE*> top_forward;
    for (int i = 1; i < sides; ++i) {
        c = adev(c, new APOINT(top[i]), line_between(top[i - 1], top[i]), nullptr, nullptr, nullptr, 0);
        top_forward.push_back(c);
    }
    // Joins the end of the last spur to the start of the first. The upward plane goes to the face
    // this closes, and the other face stays without a surface.
    COEDGE* closing = aded(c, top_forward.front(), line_between(top[sides - 1], top[0]),
                           plane_through(top[0], vector(0, 0, 1)), nullptr, nullptr, 0);
    top_forward.push_back(closing);
    // top_forward[i] runs top[i] -> top[i+1] (mod sides); its partner, in the surfaceless
    // face, runs back and ends at top[i]. The spur down to bottom[i] goes in after it.
    std::vector<COEDGE*> down(sides), up(sides);
    for (int i = 0; i < sides; ++i) {
        COEDGE* ending_at_top_i = top_forward[i]->partner();
        down[i] = adev(ending_at_top_i, new APOINT(bottom[i]), line_between(top[i], bottom[i]),
                       nullptr, nullptr, nullptr, 0);
        // At the tip of a spur the loop turns back along the same edge, so the next coedge runs
        // from bottom[i] up to top[i].
        up[i] = down[i]->next();
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        const position mid = interpolate(0.5, bottom[i], bottom[j]);
        const vector outward = mid - (position(0, 0, 0) + offset);
        // Each call closes one side face: down[i], the new bottom edge, up[j], then the top edge
        // back to top[i]. With four sides, i = 3 gives j = 0 and closes the last side.
        aded(down[i], up[j], line_between(bottom[i], bottom[j]),
             plane_through(bottom[i], vector(outward.x(), outward.y(), 0.0)), nullptr, nullptr, 0);
    }
    // The surfaceless face left over is the bottom.
    FACE* bottom_face = nullptr;
    for (FACE* f = body->lump()->shell()->face(); f != nullptr; f = f->next())
        if (f->geometry() == nullptr) bottom_face = f;
    if (bottom_face != nullptr) bottom_face->set_geometry(plane_through(bottom[0], vector(0, 0, -1)));
    return body;
}

BODY* build_cube(const position& base_centre, double side) {
    // The circumradius of a square is side / sqrt(2), and the eighth of a turn sets its edges
    // parallel to the axes: side 1 gives corners at x and y of plus or minus 0.5.
    return build_prism(4, side / std::sqrt(2.0), side, M_PI / 4.0, base_centre - position(0, 0, 0));
}

BODY* build_triangle(const position& a, const position& b, const position& c) {
    BODY* body = minob(a);
    COEDGE* start = body->lump()->shell()->face()->loop()->start();
    COEDGE* ab = adev(start, new APOINT(b), line_between(a, b), nullptr, nullptr, nullptr, 0);
    COEDGE* bc = adev(ab, new APOINT(c), line_between(b, c), nullptr, nullptr, nullptr, 0);
    // The points must not be collinear, or the cross product is zero and gives no normal.
    aded(bc, ab, line_between(c, a), plane_through(a, (b - a) * (c - a)), nullptr, nullptr, 0);
    return body;
}

void reverse_body_faces(BODY* body) {
    ENTITY_LIST loops;
    get_loops(body, loops);
    for (int i = 0; i < loops.count(); ++i) {
        LOOP* l = static_cast<LOOP*>(loops[i]);
        // The ring is collected before any link changes, since following next() during the swap
        // would run into links already reversed.
        std::vector<COEDGE*> r = ring(l->start());
        for (COEDGE* c : r) {
            COEDGE* n = c->next();
            c->set_next(c->previous());
            c->set_previous(n);
            // Swapping the links alone would leave neighbours not meeting; flipping the sense
            // exchanges start and end, so each coedge again ends where its new next one starts.
            c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        }
    }
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* f = static_cast<FACE*>(faces[i]);
        f->set_sense(f->sense() == FORWARD ? REVERSED : FORWARD);
    }
}

void discard(BODY* body) {
    // A null body is accepted, and the history is still cleared.
    if (body != nullptr) body->lose();
    // Public functions leave their changes in the history; forget it so the entities go.
    api_delete_all_states();
    flush_lost_entities();
}

COEDGE* isolated_coedge(BODY* body) { return body->lump()->shell()->face()->loop()->start(); }

option_header& dangling_wires_option() {
    if (option_header* found = find_option("new_dangling_wires")) return *found;
    // Constructed only on a call where the lookup finds nothing, so an option already registered
    // is not doubled.
    static option_header registered("new_dangling_wires", 1);
    return registered;
}
