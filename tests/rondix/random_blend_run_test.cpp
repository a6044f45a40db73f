// A fixed-seed random run of blends through the public functions alone. Each case makes a model
// (a block, a prism, a block with a boss, a pocket, a hole or a step cut by the Booleans, a
// cylinder or a cone; half of them turned and moved), then asks one blend of it: a constant round
// or chamfer on one edge, on a chain of a face's edges, on every edge at a vertex or on every
// edge of a face, a variable round on one edge, or a round or chamfer on one edge of the body
// another constant blend made first, at sizes from small to larger than the faces allow.
//
// A blend that reports success is checked apart from the blender's own checks: the body sound
// (loops, partners, Euler's formula, face loops), every edge within
// its tolerance of its faces at samples along it and its pcurves covering it, save and restore
// giving the same bytes and volume, the faceted mesh watertight and enclosing the body's volume
// to the surface tolerance times its area, the volume changed the way the edges' convexity
// gives (a convex blend takes material away, a concave one adds it), and, for a straight edge
// between planes ending on planes square to it or a circle between a plane and a cylinder
// square to it (the blend held within both faces), the change against its closed form. A
// blend that reports failure must leave the body's saved bytes as they were and give an error
// with its message. A table by request kind is printed: cases, succeeded, refused, wrong (success with a
// check failed) and changed (a refusal that left the body changed).
//
// The suite runs 40 slices of two cases; RONDIX_BLEND_CASES runs that many cases in one go
// (RONDIX_BLEND_FROM the first of them, RONDIX_BLEND_ONLY one case alone), as
// scripts/blend_long_run.sh does in chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "blended_body_checks.hxx"
#include "body_counts.hxx"
#include "body_volume.hxx"
#include "mass_checks.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "pcurve_checks.hxx"
#include "rondix.hxx"
#include "save_bytes.hxx"
#include "setrix.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

constexpr int slices = 40;
constexpr int cases_per_slice = 2;
constexpr double surface_tolerance = 0.01;
constexpr double normal_tolerance = 30.0;

enum class model_kind { block, prism, boss, pocket, hole, step, cylinder, cone };
constexpr model_kind all_models[] = {model_kind::block, model_kind::prism,  model_kind::boss,     model_kind::pocket,
                                     model_kind::hole,  model_kind::step,   model_kind::cylinder, model_kind::cone};

enum class request_kind { round_edge, chamfer_edge, round_chain, chamfer_chain, round_vertex, chamfer_vertex,
                          round_face, chamfer_face, variable_round, round_after_blend, chamfer_after_blend };
constexpr request_kind all_requests[] = {request_kind::round_edge,   request_kind::chamfer_edge,
                                         request_kind::round_chain,  request_kind::chamfer_chain,
                                         request_kind::round_vertex, request_kind::chamfer_vertex,
                                         request_kind::round_face,   request_kind::chamfer_face,
                                         request_kind::variable_round, request_kind::round_after_blend,
                                         request_kind::chamfer_after_blend};

const char* request_name(request_kind k) {
    switch (k) {
    case request_kind::round_edge: return "round one edge";
    case request_kind::chamfer_edge: return "chamfer one edge";
    case request_kind::round_chain: return "round a chain";
    case request_kind::chamfer_chain: return "chamfer a chain";
    case request_kind::round_vertex: return "round a vertex";
    case request_kind::chamfer_vertex: return "chamfer a vertex";
    case request_kind::round_face: return "round a face";
    case request_kind::chamfer_face: return "chamfer a face";
    case request_kind::variable_round: return "variable round";
    case request_kind::round_after_blend: return "round a blended";
    case request_kind::chamfer_after_blend: return "chamfer a blended";
    }
    return "?";
}

bool is_chamfer(request_kind k) {
    return k == request_kind::chamfer_edge || k == request_kind::chamfer_chain || k == request_kind::chamfer_vertex ||
           k == request_kind::chamfer_face || k == request_kind::chamfer_after_blend;
}

std::string number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

// The sizes of a model drawn from the random sequence, so that the case can be made again from
// its description alone.
struct model_spec {
    model_kind kind = model_kind::block;
    double w = 1, d = 1, h = 1;     // the block's (or the prism's radius and height in w, h)
    double a = 0, b = 0, c = 0;     // the feature's sizes
    double x = 0, y = 0;            // the feature's place on the top face
    int sides = 0;                  // a prism's
    bool through = false;           // a hole through the block
    // Half the models are turned about an axis through the origin and moved.
    double turn = 0;
    vector axis = vector(0, 0, 1), shift = vector(0, 0, 0);

    std::string describe() const {
        if (turn == 0) return shape();
        return shape() + ", turned by " + number(turn) + " about (" + number(axis.x()) + ", " + number(axis.y()) + ", " +
               number(axis.z()) + ") and moved by (" + number(shift.x()) + ", " + number(shift.y()) + ", " +
               number(shift.z()) + ")";
    }

    std::string shape() const {
        switch (kind) {
        case model_kind::block: return "block " + number(w) + " x " + number(d) + " x " + number(h);
        case model_kind::prism: return "prism of " + std::to_string(sides) + " sides, radius " + number(w) + ", height " + number(h);
        case model_kind::boss:
            return "block " + number(w) + " x " + number(d) + " x " + number(h) + " with a boss of radius " + number(a) +
                   ", height " + number(b) + " at (" + number(x) + ", " + number(y) + ")";
        case model_kind::pocket:
            return "block " + number(w) + " x " + number(d) + " x " + number(h) + " with a pocket " + number(a) + " x " +
                   number(b) + ", depth " + number(c) + " at (" + number(x) + ", " + number(y) + ")";
        case model_kind::hole:
            return "block " + number(w) + " x " + number(d) + " x " + number(h) + " with a hole of radius " + number(a) +
                   (through ? " through" : ", depth " + number(c)) + " at (" + number(x) + ", " + number(y) + ")";
        case model_kind::step:
            return "block " + number(w) + " x " + number(d) + " x " + number(h) + " with a step " + number(a) + " wide, " +
                   number(c) + " deep at its +x top edge";
        case model_kind::cylinder: return "cylinder of radius " + number(w) + ", height " + number(h);
        case model_kind::cone: return "cone of radii " + number(w) + " and " + number(a) + ", height " + number(h);
        }
        return "?";
    }

    // The smallest size across the model: the blend sizes are drawn against it.
    double scale() const {
        switch (kind) {
        case model_kind::prism: return std::min(w, h);
        case model_kind::cylinder:
        case model_kind::cone: return std::min(2 * a > 0 ? std::min(w, a) * 2 : 2 * w, h);
        default: return std::min({w, d, h});
        }
    }
};

model_spec random_model(std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto real = [&](double low, double high) { return low + (high - low) * unit(random); };
    model_spec m;
    m.kind = all_models[random() % 8];
    m.w = real(4, 12);
    m.d = real(4, 12);
    m.h = real(3, 10);
    switch (m.kind) {
    case model_kind::prism:
        m.sides = 3 + static_cast<int>(random() % 6);
        m.w = real(2, 6);
        break;
    case model_kind::boss:
        m.a = real(0.4, std::min(m.w, m.d) / 4);
        m.b = real(0.5, 3);
        m.x = real(-0.5, 0.5) * (m.w - 3 * m.a);
        m.y = real(-0.5, 0.5) * (m.d - 3 * m.a);
        break;
    case model_kind::pocket:
        m.a = real(1, m.w - 2);
        m.b = real(1, m.d - 2);
        m.c = real(0.5, m.h - 1);
        m.x = real(-0.5, 0.5) * (m.w - m.a - 1.5);
        m.y = real(-0.5, 0.5) * (m.d - m.b - 1.5);
        break;
    case model_kind::hole:
        m.a = real(0.4, std::min(m.w, m.d) / 4);
        m.through = random() % 2 == 0;
        m.c = real(0.5, m.h - 1);
        m.x = real(-0.5, 0.5) * (m.w - 3 * m.a);
        m.y = real(-0.5, 0.5) * (m.d - 3 * m.a);
        break;
    case model_kind::step:
        m.a = real(0.5, m.w - 1);
        m.c = real(0.5, m.h - 1);
        break;
    case model_kind::cylinder:
        m.w = real(1.5, 6);
        break;
    case model_kind::cone:
        m.w = real(1.5, 6);
        m.a = m.w * real(0.2, 0.8);
        break;
    default: break;
    }
    if (random() % 2 == 0) {
        m.turn = real(0.1, 3.0);
        m.axis = vector(real(-1, 1), real(-1, 1), real(0.2, 1));
        m.shift = vector(real(-5, 5), real(-5, 5), real(-5, 5));
    }
    return m;
}

// A block of the sizes with its top face at z = top, centred over (x, y).
BODY* placed_block(double w, double d, double h, double x, double y, double top) {
    BODY* b = nullptr;
    if (!api_make_cuboid(w, d, h, b).ok()) return nullptr;
    api_apply_transf(b, translate_transf(vector(x, y, top - h / 2)));
    return b;
}
BODY* placed_cylinder(double r, double h, double x, double y, double top) {
    BODY* b = nullptr;
    if (!api_make_frustum(h, r, r, r, b).ok()) return nullptr;
    api_apply_transf(b, translate_transf(vector(x, y, top - h / 2)));
    return b;
}

// The model before it is turned and moved, or null when a Boolean making it failed (its tools
// deleted).
BODY* make_unplaced_model(const model_spec& m) {
    BODY* body = nullptr;
    BODY* tool = nullptr;
    const double top = m.h / 2;
    switch (m.kind) {
    case model_kind::block: api_make_cuboid(m.w, m.d, m.h, body); return body;
    case model_kind::prism: api_make_prism(m.h, m.w, m.w, m.sides, body); return body;
    case model_kind::cylinder: api_make_frustum(m.h, m.w, m.w, m.w, body); return body;
    case model_kind::cone: api_make_frustum(m.h, m.w, m.w, m.a, body); return body;
    case model_kind::boss: tool = placed_cylinder(m.a, m.b, m.x, m.y, top + m.b); break;
    case model_kind::pocket: tool = placed_block(m.a, m.b, m.c + 1, m.x, m.y, top + 1); break;
    case model_kind::hole: tool = placed_cylinder(m.a, m.through ? m.h + 2 : m.c + 1, m.x, m.y, top + 1); break;
    case model_kind::step: tool = placed_block(m.a + 1, m.d + 2, m.c + 1, m.w / 2 - m.a + (m.a + 1) / 2, 0, top + 1); break;
    }
    if (!api_make_cuboid(m.w, m.d, m.h, body).ok() || tool == nullptr) return body;
    const outcome made = m.kind == model_kind::boss ? api_unite(tool, body) : api_subtract(tool, body);
    if (!made.ok()) {
        delete_body(tool);
        delete_body(body);
        return nullptr;
    }
    return body;
}

// The model, turned and moved as drawn.
BODY* make_model(const model_spec& m) {
    BODY* body = make_unplaced_model(m);
    if (body != nullptr && m.turn != 0)
        api_apply_transf(body, rotate_transf(m.turn, m.axis) * translate_transf(m.shift));
    return body;
}

// ---------------------------------------------------------------------------------------------
// Geometry read independently of the blender.

using pcurve_check_detail::edge_point;
vector edge_direction(const EDGE* e, double t) {
    const unit_vector d = e->geometry()->equation().eval_direction(e->sense() == REVERSED ? -t : t);
    return e->sense() == REVERSED ? -1.0 * d : vector(d);
}
FACE* coedge_face(const COEDGE* c) { return c->loop() != nullptr ? c->loop()->face() : nullptr; }
unit_vector outward_normal(const FACE* f, const position& p) {
    const surface& s = f->geometry()->equation();
    position foot;
    unit_vector n;
    s.point_perp(p, foot, n);
    return f->sense() == REVERSED ? -n : n;
}

enum class convexity { convex, concave, other };

// The convexity of an edge between two faces at its middle: along the coedge (its face on the
// left seen from outside) the outward normals of its face and of its partner's turn convexly
// when their cross product runs with it.
convexity edge_convexity(const EDGE* e) {
    const COEDGE* c = e->coedge();
    if (c == nullptr || c->partner() == nullptr || c->partner()->partner() != c || e->geometry() == nullptr)
        return convexity::other;
    const FACE* f1 = coedge_face(c);
    const FACE* f2 = coedge_face(c->partner());
    if (f1 == nullptr || f2 == nullptr) return convexity::other;
    const interval r = e->param_range();
    const double t = r.mid_pt();
    const position p = edge_point(e, t);
    vector along = edge_direction(e, t);
    if (c->sense() == REVERSED) along = -1.0 * along;
    const double turn = (outward_normal(f1, p) * outward_normal(f2, p)) % along;
    if (turn > 1e-6) return convexity::convex;
    if (turn < -1e-6) return convexity::concave;
    return convexity::other;
}

std::vector<EDGE*> edges_of(ENTITY* owner) {
    ENTITY_LIST list;
    get_edges(owner, list);
    std::vector<EDGE*> edges;
    for (int i = 0; i < list.count(); ++i) edges.push_back(static_cast<EDGE*>(list[i]));
    return edges;
}
std::vector<FACE*> faces_of(ENTITY* owner) {
    ENTITY_LIST list;
    get_faces(owner, list);
    std::vector<FACE*> faces;
    for (int i = 0; i < list.count(); ++i) faces.push_back(static_cast<FACE*>(list[i]));
    return faces;
}

// The distance from p to the edge: the least over samples, or the curve's foot where that lies
// within the edge's range.
double distance_to_edge(const EDGE* e, const position& p) {
    const interval r = e->param_range();
    double best = 1e300;
    for (int k = 0; k <= 32; ++k) best = std::min(best, (edge_point(e, r.start_pt() + r.length() * k / 32.0) - p).len());
    const curve& k = e->geometry()->equation();
    position foot;
    unit_vector tangent;
    k.point_perp(p, foot, tangent);
    double t = k.param(foot);
    if (e->sense() == REVERSED) t = -t;
    if (t >= r.start_pt() && t <= r.end_pt()) best = std::min(best, (foot - p).len());
    return best;
}

// The least distance between two edges, over samples of the second.
double edge_gap(const EDGE* from, const EDGE* to) {
    const interval r = to->param_range();
    double best = 1e300;
    for (int k = 0; k <= 32; ++k) best = std::min(best, distance_to_edge(from, edge_point(to, r.start_pt() + r.length() * k / 32.0)));
    return best;
}

bool shares_vertex(const EDGE* a, const EDGE* b) {
    return a->start() == b->start() || a->start() == b->end() || a->end() == b->start() || a->end() == b->end();
}

// Every edge of the face other than the blended one, and those sharing its vertices, lies
// farther than `reach` from it: the blend's strip on the face holds no other boundary.
bool strip_clear(FACE* f, const EDGE* e, double reach) {
    for (EDGE* other : edges_of(f)) {
        if (other == e || shares_vertex(other, e)) continue;
        if (edge_gap(e, other) <= reach) return false;
    }
    return true;
}

// The section of a round of radius r (or a chamfer of range d along each face) in a wedge of
// angle alpha between two planes: its area and the distance from the edge to where it meets
// the faces. The centroid's distance from each face is given too (for the circles' Pappus
// rule, at alpha = pi / 2 only).
struct wedge_section {
    double area = 0, reach = 0, centroid = 0;
};
wedge_section section_of(bool chamfer, double size, double alpha) {
    wedge_section s;
    if (chamfer) {
        s.area = 0.5 * size * size * std::sin(alpha);
        s.reach = size;
        s.centroid = size / 3.0;
    } else {
        const double cot = 1.0 / std::tan(alpha / 2);
        s.area = size * size * (cot - (M_PI - alpha) / 2);
        s.reach = size * cot;
        s.centroid = size * (10 - 3 * M_PI) / (3 * (4 - M_PI));
    }
    return s;
}

// The volume a blend of one edge changes the body by, where a closed form holds (else NaN):
// a straight edge between two planes whose ends each meet one more plane square to the edge
// (a vertex of three edges), or a full circle between a plane and a cylinder square to it. The
// strips of both faces (and of the end faces near the ends) must be clear of other edges.
// `sign` is -1 for a convex edge (material taken away), +1 for a concave one.
double closed_form_change(EDGE* e, bool chamfer, double size, double end_size, int sign) {
    const double nan = std::nan("");
    const COEDGE* c = e->coedge();
    if (c == nullptr || c->partner() == nullptr || e->geometry() == nullptr) return nan;
    FACE* f1 = coedge_face(c);
    FACE* f2 = coedge_face(c->partner());
    if (f1 == nullptr || f2 == nullptr || f1 == f2) return nan;
    const surface& s1 = f1->geometry()->equation();
    const surface& s2 = f2->geometry()->equation();
    const curve& k = e->geometry()->equation();
    if (k.type() == straight_type && s1.type() == plane_type && s2.type() == plane_type) {
        if (e->start() == e->end()) return nan;
        const position p = e->mid_pos();
        const unit_vector n1 = outward_normal(f1, p), n2 = outward_normal(f2, p);
        const double alpha = M_PI - std::acos(std::clamp(n1 % n2, -1.0, 1.0));
        const vector along = edge_direction(e, e->param_range().mid_pt());
        const double length = (e->end_pos() - e->start_pos()).len();
        // A variable round's sections: the area is as r^2, the reach taken at the larger end.
        const wedge_section at_start = section_of(chamfer, size, alpha);
        const wedge_section at_end = section_of(chamfer, end_size, alpha);
        const double reach = std::max(at_start.reach, at_end.reach);
        if (!strip_clear(f1, e, 1.05 * reach) || !strip_clear(f2, e, 1.05 * reach)) return nan;
        for (VERTEX* v : {e->start(), e->end()}) {
            const std::vector<EDGE*> at = edges_of(v);
            if (at.size() != 3) return nan;
            std::set<FACE*> faces;
            for (EDGE* x : at) {
                if (x != e && (x->geometry() == nullptr || x->geometry()->equation().type() != straight_type ||
                               (x->end_pos() - x->start_pos()).len() <= 1.05 * reach))
                    return nan;
                for (FACE* f : faces_of(x)) faces.insert(f);
            }
            faces.erase(f1);
            faces.erase(f2);
            if (faces.size() != 1) return nan;
            FACE* end_face = *faces.begin();
            if (end_face->geometry()->equation().type() != plane_type) return nan;
            const unit_vector n = outward_normal(end_face, v->geometry()->coords());
            if (std::fabs(std::fabs(n % normalise(along)) - 1) > 1e-9) return nan;
            for (EDGE* x : edges_of(end_face)) {
                if (x->start() == v || x->end() == v) continue;
                const interval r = x->param_range();
                for (int i = 0; i <= 32; ++i)
                    if ((edge_point(x, r.start_pt() + r.length() * i / 32.0) - v->geometry()->coords()).len() <= 2 * reach)
                        return nan;
            }
        }
        // Constant: L A. A variable round's section grows as r^2 with r running linearly.
        const double mean_square = (size * size + size * end_size + end_size * end_size) / 3.0;
        return sign * length * at_start.area * mean_square / (size * size);
    }
    if (k.type() == ellipse_type && e->start() == e->end() && size == end_size) {
        const auto& circle = static_cast<const ellipse&>(k);
        if (!circle.is_circle() || edges_of(e->start()).size() != 1) return nan;
        const FACE* flat = s1.type() == plane_type ? f1 : s2.type() == plane_type ? f2 : nullptr;
        const FACE* side = flat == f1 ? f2 : f1;
        if (flat == nullptr || side->geometry()->equation().type() != cone_type) return nan;
        const auto& wall = static_cast<const cone&>(side->geometry()->equation());
        if (!wall.cylinder() || !wall.circular()) return nan;
        if (std::fabs(std::fabs(wall.direction() % circle.normal()) - 1) > 1e-9 ||
            ((wall.root_point() - circle.centre()) * wall.direction()).len() > 1e-9)
            return nan;
        const wedge_section s = section_of(chamfer, size, M_PI / 2);
        if (!strip_clear(f1, e, 1.05 * s.reach) || !strip_clear(f2, e, 1.05 * s.reach)) return nan;
        // Which side of the circle the flat face lies on: left of its coedge, seen from outside.
        const COEDGE* on_flat = coedge_face(c) == flat ? c : c->partner();
        const double t = e->param_range().mid_pt();
        const position p = edge_point(e, t);
        vector along = edge_direction(e, t);
        if (on_flat->sense() == REVERSED) along = -1.0 * along;
        const vector into_flat = outward_normal(flat, p) * along;
        const vector radial = (p - circle.centre()) - ((p - circle.centre()) % circle.normal()) * circle.normal();
        const double outside = into_flat % radial > 0 ? 1.0 : -1.0;
        const double radius = circle.major_radius();
        if (outside < 0 && s.reach >= radius) return nan;
        return sign * 2 * M_PI * (radius + outside * s.centroid) * s.area;
    }
    return nan;
}

// ---------------------------------------------------------------------------------------------
// The request and the checks.

struct request {
    request_kind kind = request_kind::round_edge;
    std::vector<EDGE*> edges;
    std::string what;  // the edges, for the reproduction
    double size = 0, end_size = 0;
};

std::string describe_edge(const EDGE* e) {
    const position a = e->start_pos(), b = e->end_pos(), m = e->mid_pos();
    auto p = [](const position& q) { return "(" + number(q.x()) + ", " + number(q.y()) + ", " + number(q.z()) + ")"; };
    return std::string(e->geometry() != nullptr ? e->geometry()->equation().type_name() : "no curve") + " " + p(a) +
           " - " + p(m) + " - " + p(b);
}

// Picks the request's edges from the model with the random sequence; false when the model has
// nothing of the kind (a vertex of a closed edge alone).
bool pick_edges(BODY* body, request& r, std::mt19937_64& random) {
    const std::vector<EDGE*> all = edges_of(body);
    if (all.empty()) return false;
    switch (r.kind) {
    case request_kind::round_edge:
    case request_kind::chamfer_edge:
    case request_kind::variable_round:
    case request_kind::round_after_blend:
    case request_kind::chamfer_after_blend: r.edges.push_back(all[random() % all.size()]); break;
    case request_kind::round_chain:
    case request_kind::chamfer_chain: {
        // A run of two or more consecutive coedges of a loop, not the whole loop.
        ENTITY_LIST loops;
        get_loops(body, loops);
        LOOP* loop = static_cast<LOOP*>(loops[static_cast<int>(random() % loops.count())]);
        std::vector<COEDGE*> ring;
        COEDGE* c = loop->start();
        for (int guard = 0; c != nullptr && guard < 1000; ++guard) {
            ring.push_back(c);
            c = c->next();
            if (c == loop->start()) break;
        }
        if (ring.size() < 3) {
            for (COEDGE* x : ring) r.edges.push_back(x->edge());
        } else {
            const std::size_t first = random() % ring.size();
            const std::size_t run = 2 + random() % (ring.size() - 2);
            for (std::size_t i = 0; i < run; ++i) r.edges.push_back(ring[(first + i) % ring.size()]->edge());
        }
        break;
    }
    case request_kind::round_vertex:
    case request_kind::chamfer_vertex: {
        ENTITY_LIST vertices;
        get_vertices(body, vertices);
        auto* v = static_cast<VERTEX*>(vertices[static_cast<int>(random() % vertices.count())]);
        r.edges = edges_of(v);
        break;
    }
    case request_kind::round_face:
    case request_kind::chamfer_face: {
        const std::vector<FACE*> faces = faces_of(body);
        r.edges = edges_of(faces[random() % faces.size()]);
        break;
    }
    }
    std::set<EDGE*> unique(r.edges.begin(), r.edges.end());
    std::vector<EDGE*> kept;
    for (EDGE* e : r.edges)
        if (unique.erase(e) == 1 && e->geometry() != nullptr) kept.push_back(e);
    r.edges = kept;
    return !r.edges.empty();
}

std::string body_bytes(BODY* body, bool text = true) {
    ENTITY_LIST list;
    list.add(body);
    return save_bytes(list, text);
}

struct volume_reading {
    bool ok = false;
    double value = 0, error = 0;  // absolute
};
volume_reading read_volume(BODY* body) {
    volume_reading v;
    double relative = 0;
    v.ok = measure_body_volume(body, 1e-9, v.value, relative).ok();
    v.error = std::fabs(v.value) * std::max(relative, 1e-11) + 1e-9;
    return v;
}

// The largest distance, over 17 samples along every edge, from the edge to the surface of each
// face it bounds (the tests' shared `edge_off_faces`), less the edge's own tolerance (an
// intcurve's fit, else resabs): positive is a fault. `where` tells the worst edge.
double edges_off_faces(BODY* body, std::string& where) {
    double worst = -1e300;
    for (EDGE* e : edges_of(body)) {
        if (e->geometry() == nullptr) continue;
        const curve& k = e->geometry()->equation();
        const double allowed = std::max(resabs, k.type() == intcurve_type ? static_cast<const intcurve&>(k).fitol() : 0.0);
        const double off = edge_off_faces(e, 16) - allowed;
        if (off > worst) {
            worst = off;
            where = describe_edge(e) + " from its faces by " + number(off + allowed) + " (allowed " + number(allowed) + ")";
        }
    }
    return worst;
}

// V - E + F - (L - F), which is 2 - 2g for a closed body of genus g.
int euler_characteristic(BODY* body) {
    const body_counts c = count_body(body);
    ENTITY_LIST loops;
    get_loops(body, loops);
    return c.vertices - c.edges + c.faces - (loops.iteration_count() - c.faces);
}

void debug_pcurves(BODY* body) {
    for (EDGE* e : edges_of(body)) {
        const interval r = e->param_range();
        COEDGE* c = e->coedge();
        for (int guard = 0; c != nullptr && guard < 4; ++guard) {
            if (c->geometry() != nullptr) {
                const pcurve& pc = c->geometry()->equation();
                const double sign = c->sense() == REVERSED ? -1 : 1;
                double same = 0, geometric = 0, off_surface = 0;
                for (int k = 0; k <= 32; ++k) {
                    const double t = r.start_pt() + r.length() * k / 32.0;
                    const position q = pc.eval_model(sign * t);
                    position foot;
                    unit_vector nn;
                    coedge_face(c)->geometry()->equation().point_perp(q, foot, nn);
                    off_surface = std::max(off_surface, (foot - q).len());
                    same = std::max(same, (q - edge_point(e, t)).len());
                    geometric = std::max(geometric, distance_to_edge(e, q));
                }
                const curve& k = e->geometry()->equation();
                std::printf("    %s coedge %s: at the same parameter %.6g, from the curve %.6g, its point from the face's foot %.3g, pcurve fit %.3g, curve fit %.3g, range %g %g edge %g %g\n",
                            describe_edge(e).c_str(), c->sense() == REVERSED ? "reversed" : "forward", same, geometric, off_surface,
                            pc.fitol(), k.type() == intcurve_type ? static_cast<const intcurve&>(k).fitol() : 0.0, pc.param_range().start_pt(), pc.param_range().end_pt(), r.start_pt(), r.end_pt());
            }
            c = c->partner();
            if (c == e->coedge()) break;
        }
    }
}

void debug_doubled_nodes(const global_mesh_collector& mesh) {
    std::map<int, std::vector<FACE*>> faces_of_node;
    for (const auto& p : mesh.polygons)
        for (int n : p.nodes) faces_of_node[n].push_back(p.face);
    for (const auto& [a, fa] : faces_of_node)
        for (const auto& [b, fb] : faces_of_node)
            if (a < b && (mesh.nodes[a] - mesh.nodes[b]).len() < 1e-7)
                std::printf("    nodes %d and %d at (%g %g %g): faces %s / %s, in %zu and %zu polygons\n", a, b, mesh.nodes[a].x(),
                            mesh.nodes[a].y(), mesh.nodes[a].z(), fa.front()->geometry()->equation().type_name(),
                            fb.front()->geometry()->equation().type_name(), fa.size(), fb.size());
}

void debug_faces(BODY* body) {
    for (FACE* f : faces_of(body)) {
        double area = 0, accuracy = 0;
        api_ent_area(f, 1e-6, area, accuracy);
        const box b = get_face_box(f);
        std::printf("    face %s area %.9g (%.2g) box (%g %g %g) - (%g %g %g)\n", f->geometry()->equation().type_name(), area,
                    accuracy, b.low().x(), b.low().y(), b.low().z(), b.high().x(), b.high().y(), b.high().z());
        if (accuracy < 0) f->geometry()->equation().debug("      ", stdout);
        if (accuracy < 0)
            for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
                COEDGE* c = l->start();
                for (int guard = 0; c != nullptr && guard < 100; ++guard) {
                    const interval r = c->edge()->param_range();
                    const box eb = get_edge_box(c->edge());
                    const par_pos uv0 = f->geometry()->equation().param(c->edge()->start_pos());
                    const par_pos uv1 = f->geometry()->equation().param(c->edge()->mid_pos());
                    std::printf("      loop %p coedge %s: %s range %g %g box (%g %g %g)-(%g %g %g) uv start %g %g mid %g %g\n", static_cast<void*>(l),
                                c->sense() == REVERSED ? "reversed" : "forward", describe_edge(c->edge()).c_str(), r.start_pt(),
                                r.end_pt(), eb.low().x(), eb.low().y(), eb.low().z(), eb.high().x(), eb.high().y(), eb.high().z(), uv0.u, uv0.v, uv1.u, uv1.v);
                    c = c->next();
                    if (c == l->start()) break;
                }
            }
    }
    for (double tol : {0.05, 0.02, 0.01, 0.005}) {
        global_mesh_collector mesh;
        const outcome faceted = facet_with_refinement(body, tol, normal_tolerance, mesh);
        double v = 0, a = 0;
        mesh.enclosed_volume_and_area(v, a);
        std::printf("    mesh at %g: %s volume %.9g, on surfaces %.9g, area %.9g, open %d\n", tol, faceted.error_ident(), v,
                    mesh.volume_on_surfaces(), a, mesh.open_or_misoriented_edges());
    }
    double v = 0, accuracy = 0;
    for (double asked : {1e-3, 1e-6, 1e-9}) {
        measure_body_volume(body, asked, v, accuracy);
        std::printf("    volume asked %g: %.12g (%.3g)\n", asked, v, accuracy);
    }
}

enum class verdict { succeeded, refused, wrong, changed, skipped };

struct case_result {
    verdict how = verdict::skipped;
    request_kind kind = request_kind::round_edge;
    bool closed_form = false;
    std::string faults;  // what was wrong, for the report
    std::string name;
    double seconds = 0, blend_seconds = 0;  // the whole case's, the blend's alone
};

// The checks of a body a blend reports made; empty when every one passes.
// A pcurve leaving its edge is told apart in `pcurve_fault`, a mesh that is not watertight or a
// faceting that fails in `mesh_fault`.
std::string check_success(BODY* body, convexity common, int euler_before, const volume_reading& before, double closed,
                          bool& closed_form, std::string& pcurve_fault, std::string& mesh_fault) {
    std::string faults;
    auto fault = [&](const std::string& f) { faults += (faults.empty() ? "" : "; ") + f; };
    if (body->lump() == nullptr) return "the body has no lump";
    // The body check asks Euler's formula of a body of genus 0. A body with a hole through it
    // (or one a large round opens into a blind hole) needs an even characteristic of at most 2,
    // and is then checked for the rest as a sheet would be (its partners were found sound
    // before the formula was asked).
    std::string check = body_fault(body, 1e300);
    const int euler = euler_characteristic(body);
    if (check == "Euler's formula fails" && euler <= 2 && euler % 2 == 0) check = body_fault(body, 1e300, true);
    if (check == "Euler's formula fails")
        check += " (V - E + F - (L - F) = " + std::to_string(euler) + ", " + std::to_string(euler_before) + " before)";
    if (!check.empty()) fault("body check: " + check);
    // Every face bounded, of an area measured to an accuracy.
    for (FACE* f : faces_of(body)) {
        double area = 0, accuracy = 0;
        const outcome measured = api_ent_area(f, 1e-6, area, accuracy);
        if (!get_face_box(f).finite() || !measured.ok() || !(accuracy >= 0 && accuracy < 1e-3) || !(area > 0)) {
            fault(std::string("a ") + f->geometry()->equation().type_name() + " face of area " + number(area) + " (accuracy " +
                  number(accuracy) + (get_face_box(f).finite() ? ")" : ") and an infinite box"));
            break;
        }
    }
    std::string where;
    if (edges_off_faces(body, where) > 0) fault("edge off its face: " + where);
    if (const pcurve_coverage_report pc = check_pcurve_coverage(body); !pc.sound()) {
        pcurve_fault = "pcurves: " + pc.why;
        if (std::getenv("RONDIX_BLEND_DEBUG") != nullptr) debug_pcurves(body);
    }
    const volume_reading after = read_volume(body);
    if (!after.ok || !std::isfinite(after.error)) {
        fault("volume not measured to an accuracy: " + number(after.value) + " within " + number(after.error));
        return faults;
    }
    // Save and restore, both forms: the same bytes again and the same volume.
    for (bool text : {true, false}) {
        const std::string saved = body_bytes(body, text);
        ENTITY_LIST restored;
        const outcome got = restore_bytes(saved, text, restored);
        if (!got.ok() || restored.count() != 1) {
            fault(std::string("restore (") + (text ? "text" : "binary") + ") failed: " + got.error_ident());
            continue;
        }
        auto* copy = static_cast<BODY*>(restored[0]);
        if (save_bytes(restored, text) != saved) fault(std::string("restored body saves other bytes (") + (text ? "text" : "binary") + ")");
        const volume_reading again = read_volume(copy);
        if (!again.ok || std::fabs(again.value - after.value) > after.error + again.error)
            fault("restored volume " + number(again.value) + " against " + number(after.value));
        delete_body(copy);
    }
    if (std::getenv("RONDIX_BLEND_DEBUG") != nullptr) debug_faces(body);
    // The faceted mesh: watertight, holding the body's volume.
    global_mesh_collector mesh;
    const outcome faceted = facet_with_refinement(body, surface_tolerance, normal_tolerance, mesh);
    if (!faceted.ok()) {
        mesh_fault = std::string("faceting failed: ") + faceted.error_ident();
    } else {
        const int open = mesh.open_or_misoriented_edges(), doubled = mesh.nodes_at_one_place();
        if (doubled != 0 && std::getenv("RONDIX_BLEND_DEBUG") != nullptr) debug_doubled_nodes(mesh);
        if (open != 0 || doubled != 0)
            mesh_fault = "mesh not watertight: " + std::to_string(open) + " edges not used once each way, " +
                         std::to_string(doubled) + " nodes at one place";
        double mesh_volume = 0, area = 0;
        mesh.enclosed_volume_and_area(mesh_volume, area);
        if (std::fabs(mesh_volume - after.value) > surface_tolerance * area + after.error)
            fault("mesh volume " + number(mesh_volume) + " against the body's " + number(after.value) + " (area " +
                  number(area) + ")");
    }
    // The volume's change: of the sign the edges' convexity gives, and its closed form.
    const double change = after.value - before.value;
    const double noise = after.error + before.error;
    const std::string measured = number(change) + " (" + number(before.value) + " to " + number(after.value) + ", within " +
                                 number(noise) + ")";
    if (common == convexity::convex && !(change < -noise)) fault("a convex blend changed the volume by " + measured);
    if (common == convexity::concave && !(change > noise)) fault("a concave blend changed the volume by " + measured);
    closed_form = !std::isnan(closed);
    if (closed_form && std::fabs(change - closed) > noise + 1e-4 * std::fabs(closed) + 1e-9)
        fault("volume change " + number(change) + " against the closed form " + number(closed));
    return faults;
}

// The convexity common to all the request's edges, read before the blend.
convexity common_convexity(const std::vector<EDGE*>& edges) {
    convexity common = edge_convexity(edges.front());
    for (EDGE* e : edges)
        if (edge_convexity(e) != common) return convexity::other;
    return common;
}

// Asks the request of the body: the outcome, and in `refused_bytes` the bytes a refusal must
// leave (a variable round's marks stay when its fix fails).
outcome apply_request(const request& r, BODY* body, std::string& refused_bytes) {
    ENTITY_LIST list;
    for (EDGE* e : r.edges) list.add(e);
    if (r.kind == request_kind::variable_round) {
        outcome got = api_set_var_blends(list, r.size, r.end_size, 0, 0, nullptr, nullptr, nullptr);
        if (!got.ok()) return got;
        refused_bytes = body_bytes(body);
        return api_fix_blends(list);
    }
    return is_chamfer(r.kind) ? api_chamfer_edges(list, r.size) : api_blend_edges(list, r.size);
}

// Runs case `index` of the sequence whose draws `random` holds at its start.
case_result run_case(int index, std::mt19937_64& random, bool run) {
    case_result result;
    const model_spec m = random_model(random);
    request r;
    r.kind = all_requests[random() % 11];
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Sizes from 1% to 80% of the model's smallest size, evenly in their logarithm.
    r.size = m.scale() * std::exp(std::log(0.01) + (std::log(0.8) - std::log(0.01)) * unit(random));
    r.end_size = r.kind == request_kind::variable_round ? r.size * (0.3 + 2.7 * unit(random)) : r.size;
    const std::uint64_t pick_seed = random();
    // A blend of a blended body: the first blend, drawn from the constant ones, is made first
    // (the case is skipped when it is refused).
    request first;
    first.kind = all_requests[random() % 8];
    first.size = first.end_size = m.scale() * std::exp(std::log(0.01) + (std::log(0.5) - std::log(0.01)) * unit(random));
    const bool second = r.kind == request_kind::round_after_blend || r.kind == request_kind::chamfer_after_blend;
    result.kind = r.kind;
    if (!run) return result;
    const auto started = std::chrono::steady_clock::now();
    BODY* body = make_model(m);
    if (body == nullptr) return result;
    std::mt19937_64 picking(pick_seed);
    std::string first_name;
    if (second) {
        std::string unused;
        if (!pick_edges(body, first, picking) || !apply_request(first, body, unused).ok()) {
            delete_body(body);
            return result;
        }
        first_name = std::string(request_name(first.kind)) + " of size " + number(first.size) + " on " +
                     std::to_string(first.edges.size()) + " edge(s), first " + describe_edge(first.edges.front()) + ", then ";
    }
    if (!pick_edges(body, r, picking)) {
        delete_body(body);
        return result;
    }
    result.name = "case " + std::to_string(index) + ": " + m.describe() + "; " + first_name + request_name(r.kind) +
                  " of size " + number(r.size) + (r.kind == request_kind::variable_round ? " to " + number(r.end_size) : "") +
                  " on " + std::to_string(r.edges.size()) + " edge(s), first " + describe_edge(r.edges.front());
    const convexity common = common_convexity(r.edges);
    const double closed = r.edges.size() == 1 && common != convexity::other
                              ? closed_form_change(r.edges.front(), is_chamfer(r.kind), r.size, r.end_size,
                                                   common == convexity::convex ? -1 : 1)
                              : std::nan("");
    const volume_reading before = read_volume(body);
    const int euler_before = euler_characteristic(body);
    const std::string bytes_before = body_bytes(body);
    std::string refused_bytes = bytes_before;
    const auto asked = std::chrono::steady_clock::now();
    const outcome got = apply_request(r, body, refused_bytes);
    result.blend_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (got.ok()) {
        std::string pcurve_fault, mesh_fault;
        result.faults =
            check_success(body, common, euler_before, before, closed, result.closed_form, pcurve_fault, mesh_fault);
        for (const std::string* f : {&pcurve_fault, &mesh_fault})
            if (!f->empty()) result.faults += (result.faults.empty() ? "" : "; ") + *f;
        result.how = result.faults.empty() ? verdict::succeeded : verdict::wrong;
    } else {
        std::string faults;
        if (body_bytes(body) != refused_bytes) faults = "the refused blend changed the body";
        const std::string ident = got.error_ident(), message = got.error_message();
        if (ident.empty() || message.empty() || message == "no error")
            faults += std::string(faults.empty() ? "" : "; ") + "refused without an error and its message";
        result.faults = faults.empty() ? std::string("refused: ") + ident + " (" + message + ") " + got.detail() : faults;
        result.how = faults.empty() ? verdict::refused : verdict::changed;
    }
    delete_body(body);
    flush_lost_entities();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

struct kind_row {
    int cases = 0, succeeded = 0, refused = 0, wrong = 0, changed = 0, closed_forms = 0;
    double seconds = 0;
};

void print_table(const std::map<request_kind, kind_row>& table) {
    std::printf("%-18s %6s %9s %8s %6s %8s %11s %9s\n", "request", "cases", "succeeded", "refused", "wrong", "changed",
                "closed form", "seconds");
    kind_row total;
    for (const auto& [kind, row] : table) {
        std::printf("%-18s %6d %9d %8d %6d %8d %11d %9.2f\n", request_name(kind), row.cases, row.succeeded, row.refused,
                    row.wrong, row.changed, row.closed_forms, row.seconds);
        total.cases += row.cases;
        total.succeeded += row.succeeded;
        total.refused += row.refused;
        total.wrong += row.wrong;
        total.changed += row.changed;
        total.closed_forms += row.closed_forms;
        total.seconds += row.seconds;
    }
    std::printf("%-18s %6d %9d %8d %6d %8d %11d %9.2f\n", "all", total.cases, total.succeeded, total.refused, total.wrong,
                total.changed, total.closed_forms, total.seconds);
}

// Runs the cases [from, to) of the fixed sequence (only `only` when it is not negative), each
// wrong body and changing refusal failing the test with its reproduction.
void run_cases(int from, int to, int only, bool verbose, std::map<request_kind, kind_row>& table) {
    std::mt19937_64 random(6067);
    for (int i = 0; i < to; ++i) {
        const bool run = i >= from && (only < 0 || i == only);
        const case_result c = run_case(i, random, run);
        if (!run || c.how == verdict::skipped) continue;
        kind_row& row = table[c.kind];
        ++row.cases;
        row.seconds += c.seconds;
        row.closed_forms += c.closed_form && c.how != verdict::refused;
        switch (c.how) {
        case verdict::succeeded: ++row.succeeded; break;
        case verdict::refused: ++row.refused; break;
        case verdict::wrong: ++row.wrong; break;
        case verdict::changed: ++row.changed; break;
        case verdict::skipped: break;
        }
        if (verbose) std::printf("  %s: %s %.3f s (the blend %.3f s)%s%s\n", c.name.c_str(),
                                 c.how == verdict::succeeded ? "made" : c.how == verdict::refused ? "refused" : "WRONG",
                                 c.seconds, c.blend_seconds, c.faults.empty() ? "" : ": ", c.faults.c_str());
        EXPECT_TRUE(c.how == verdict::succeeded || c.how == verdict::refused)
            << c.name << ": " << c.faults;
    }
}

class RandomBlendRun : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_blending(), 1);
        ASSERT_TRUE(api_initialize_faceter().ok());
    }
    void TearDown() override {
        api_terminate_faceter();
        flush_lost_entities();
        terminate_blending();
    }
};

TEST_P(RandomBlendRun, EveryMadeBlendIsSoundAndEveryRefusalLeavesTheBody) {
    const char* asked = std::getenv("RONDIX_BLEND_CASES");
    const char* only_text = std::getenv("RONDIX_BLEND_ONLY");
    const char* from_text = std::getenv("RONDIX_BLEND_FROM");
    std::map<request_kind, kind_row> table;
    if (asked != nullptr || only_text != nullptr) {
        if (GetParam() != 0) GTEST_SKIP() << "a run by hand goes in the first slice";
        const int only = only_text != nullptr ? std::atoi(only_text) : -1;
        const int from = from_text != nullptr ? std::atoi(from_text) : 0;
        const int to = only >= 0 ? only + 1 : from + std::max(1, asked != nullptr ? std::atoi(asked) : 1);
        run_cases(from, to, only, true, table);
    } else {
        run_cases(GetParam() * cases_per_slice, (GetParam() + 1) * cases_per_slice, -1, true, table);
    }
    print_table(table);
}

INSTANTIATE_TEST_SUITE_P(FixedSeed, RandomBlendRun, ::testing::Range(0, slices));

}  // namespace
