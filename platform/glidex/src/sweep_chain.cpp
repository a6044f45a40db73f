// The sweep of a wire's coedge chain along a vector: one ruled face per edge between the edge
// and its translated copy, joined by straight side edges.
#include "glidex/sweeping.hxx"

#include <memory>
#include <vector>

#include "curvix/bs3_surface.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// A chain walk is bounded by the coedges a wire can hold.
constexpr int chain_limit = 1000000;

struct extrusion {
    const curve* c;
    vector path;
};

position extruded_point(double u, double v, const void* context) {
    const auto* e = static_cast<const extrusion*>(context);
    return e->c->eval_position(u) + v * e->path;
}

// The surface through the edge's curve moved along path: u the curve's parameter over the
// edge, v from 0 to 1 along path; its normal is the curve's direction x path. Null when the
// curve does not move off the path's line.
surface* extruded_surface(EDGE* e, const vector& path) {
    const curve& c = e->geometry()->equation();
    const interval range = e->param_range();
    if (c.type() == straight_type) {
        const vector n = static_cast<const straight&>(c).direction() * path;
        if (n.len() < resnor * path.len()) return nullptr;
        return new plane(static_cast<const straight&>(c).root_point(), unit_vector(n));
    }
    extrusion ex{&c, path};
    bs3_surface made = bs3_surface_approximate(extruded_point, &ex, par_box(range, interval(0.0, 1.0)), resfit);
    return made ? new spline(made, resfit) : nullptr;
}

WIRE* wire_of(COEDGE* c) { return is_WIRE(c->owner()) ? static_cast<WIRE*>(c->owner()) : nullptr; }

void link(COEDGE* a, COEDGE* b) {
    a->set_next(b);
    b->set_previous(a);
}

}  // namespace

int zq_sw_chain_vec(COEDGE* first, int solid, const vector& path, double draft, int gap, int sheet) {
    if (first == nullptr || solid != 0 || draft != 0.0 || gap != 0 || sheet != 1 || path.len() < resabs) return 0;
    WIRE* wire = wire_of(first);
    if (wire == nullptr || (wire->body() == nullptr && wire->shell() == nullptr)) return 0;
    std::vector<COEDGE*> chain;
    COEDGE* c = first;
    for (int n = 0; c && n < chain_limit; ++n) {
        if (c->edge() == nullptr || c->edge()->geometry() == nullptr) return 0;
        chain.push_back(c);
        c = c->next();
        if (c == first) break;
    }
    if (c != nullptr && c != first) return 0;  // the bound was reached
    const bool closed = c == first;
    std::vector<surface*> surfaces;
    for (COEDGE* k : chain) {
        surface* s = extruded_surface(k->edge(), path);
        if (s == nullptr) {
            for (surface* made : surfaces) delete made;
            return 0;
        }
        surfaces.push_back(s);
    }
    // Side edges at the chain's vertices: from each vertex to its copy moved along path.
    const size_t n = chain.size();
    const size_t vertex_count = closed ? n : n + 1;
    std::vector<VERTEX*> bottom(vertex_count), top(vertex_count);
    std::vector<EDGE*> sides(vertex_count);
    for (size_t i = 0; i < vertex_count; ++i) {
        bottom[i] = i < n ? chain[i]->start() : chain[n - 1]->end();
        const position p = bottom[i]->geometry()->coords();
        top[i] = new VERTEX(new APOINT(p + path));
        sides[i] = new EDGE(bottom[i], top[i], make_curve(straight(p, unit_vector(path), path.len())), FORWARD);
    }
    BODY* body = wire->body();
    SHELL* shell = wire->shell();
    // The wire gives up its coedges, then leaves its owner.
    wire->set_coedge(nullptr);
    if (shell) shell->set_wire(wire->next());
    else body->set_wire(wire->next());
    wire->set_next(nullptr);
    wire->lose();
    if (shell == nullptr) {
        shell = new SHELL();
        auto* lump = new LUMP(shell);
        lump->set_body(body);
        body->set_lump(lump);
    }
    FACE* faces = nullptr;
    FACE* last_face = nullptr;
    COEDGE* previous_end_side = nullptr;
    COEDGE* first_start_side = nullptr;
    for (size_t i = 0; i < n; ++i) {
        COEDGE* bottom_coedge = chain[i];
        EDGE* e = bottom_coedge->edge();
        const size_t a = i, b = (i + 1) % vertex_count;
        const bool edge_forward = e->sense() == FORWARD;
        // The top edge runs like the bottom edge, moved along path.
        const bool starts_at_a = (e->start() == bottom[a]);
        transf move = translate_transf(path);
        CURVE* moved = make_curve(*std::unique_ptr<curve>(e->geometry()->equation().make_transformed_copy(&move)));
        auto* top_edge = new EDGE(starts_at_a ? top[a] : top[b], starts_at_a ? top[b] : top[a], moved, e->sense());
        auto* end_side = new COEDGE(sides[b], FORWARD);
        auto* top_coedge = new COEDGE(top_edge, bottom_coedge->sense() == FORWARD ? REVERSED : FORWARD);
        auto* start_side = new COEDGE(sides[a], REVERSED);
        link(bottom_coedge, end_side);
        link(end_side, top_coedge);
        link(top_coedge, start_side);
        link(start_side, bottom_coedge);
        if (previous_end_side) {
            previous_end_side->set_partner(start_side);
            start_side->set_partner(previous_end_side);
        } else {
            first_start_side = start_side;
        }
        previous_end_side = end_side;
        auto* loop = new LOOP(bottom_coedge);
        // The surface's normal is the edge curve's direction x path; the loop turns about
        // the coedge's direction x path.
        const bool with_curve = (bottom_coedge->sense() == FORWARD) == edge_forward;
        auto* face = new FACE(loop, nullptr, make_surface(*surfaces[i]), with_curve ? FORWARD : REVERSED);
        delete surfaces[i];
        face->set_shell(shell);
        if (last_face) last_face->set_next(face);
        else faces = face;
        last_face = face;
    }
    if (closed && previous_end_side && first_start_side) {
        previous_end_side->set_partner(first_start_side);
        first_start_side->set_partner(previous_end_side);
    }
    last_face->set_next(shell->face());
    shell->set_face(faces);
    return 1;
}
