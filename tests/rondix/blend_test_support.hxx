// Small models for the blend attribute tests: the shared attribute-test owners, save and
// restore round trip and print capture, a lookup of the blend attribute, a 10 x 10 x 10 block
// with its top edges, an edge split at its middle as the Booleans split edges, and the
// warnings a call records; the blending library started for a test.
#pragma once

#include "attribute_test_models.hxx"
#include "body_counts.hxx"
#include "face_lookup.hxx"
#include "owned_bodies.hxx"
#include "solcore/api_frame.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "rondix/capping_search.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/copy.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/curve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/euler_ops.hxx"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <vector>

using blend_models = attribute_models;

inline ATTRIB_BLEND* find_blend(const ENTITY* owner) {
    return static_cast<ATTRIB_BLEND*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
}

// The blending library started for the life of a test and stopped at its end.
struct started_blending {
    started_blending() { EXPECT_EQ(initialize_blending(), 1); }
    ~started_blending() { terminate_blending(); }
};

// A solid block of side `side` centred at the origin, lost at the end of the test.
struct block_model {
    BODY* body = nullptr;
    explicit block_model(double side = 10.0) {
        outcome made = api_make_cuboid(side, side, side, body);
        EXPECT_TRUE(made.ok()) << made.error_ident();
    }
    ~block_model() {
        if (body != nullptr && !body->is_lost()) body->lose();
        flush_lost_entities();
    }
    block_model(const block_model&) = delete;
    block_model& operator=(const block_model&) = delete;
    // The edges whose two ends lie at height z, in the body's order.
    ENTITY_LIST edges_at_height(double z) const {
        ENTITY_LIST all, result;
        get_edges(body, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            if (std::fabs(e->start_pos().z() - z) < 1e-9 && std::fabs(e->end_pos().z() - z) < 1e-9) result.add(e);
        }
        return result;
    }
    ENTITY_LIST top_edges() const { return edges_at_height(5.0); }
    // The face whose outward normal is the given axis direction.
    FACE* face_towards(const vector& direction) const {
        ENTITY_LIST faces;
        get_faces(body, faces);
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            position mid = get_face_box(f).mid();
            if ((mid - position(0, 0, 0)) % direction > 4.0) return f;
        }
        return nullptr;
    }
};


// Gives the planar face an exact bilinear spline of its own plane, reaching `reach` from the
// face's middle along the plane (well past the face by default), with its outward side kept.
inline void make_spline_plane(FACE* f, double reach = 30.0) {
    box b = get_face_box(f);
    const auto& pl = static_cast<const plane&>(f->geometry()->equation());
    unit_vector n = pl.normal();
    unit_vector a = std::fabs(n.x()) < 0.9 ? normalise(n * vector(1, 0, 0)) : normalise(n * vector(0, 1, 0));
    unit_vector c = normalise(n * a);
    position m = b.mid();
    position net[4] = {m - reach * a - reach * c, m - reach * a + reach * c, m + reach * a - reach * c,
                       m + reach * a + reach * c};
    double knots[2] = {0.0, 1.0};
    int pole_u = 0, pole_v = 0;
    bs3_surface bs = bs3_surface_from_ctrlpts(1, 0, 0, pole_u, 2, 1, 0, 0, pole_v, 2, net, nullptr, resabs, 2, knots, 2,
                                              knots, resabs);
    ASSERT_NE(bs, nullptr);
    spline sp(bs);
    unit_vector outward = f->sense() == REVERSED ? -n : n;
    bool same = (sp.eval_normal(sp.param(m)) % outward) > 0;
    f->set_geometry(make_surface(sp));
    f->set_sense(same ? FORWARD : REVERSED);
}

// The length of an edge along its curve, over the curve's own parameters (an edge reversed on
// its curve runs over the negated range).
inline double edge_length(EDGE* e) {
    const curve& c = e->geometry()->equation();
    interval r = e->sense() == FORWARD ? e->param_range() : interval(-e->end_param(), -e->start_param());
    return c.length(r.start_pt(), r.end_pt());
}

// Splits the edge at its middle: the original keeps the first half, the new edge (returned)
// runs from the new vertex to the old end, with a coedge beside each old one in its loop; the
// attributes of the edge and its coedges are told of the split.
inline EDGE* split_edge_at_middle(EDGE* e) {
    VERTEX* w = e->end();
    VERTEX* v = new VERTEX(new APOINT(e->mid_pos()));
    auto* piece = new EDGE(v, w, e->geometry(), e->sense());
    e->set_end(v);
    e->set_param_range(nullptr);
    if (w->edge_linked(e)) {
        w->delete_edge(e);
        w->add_edge(piece);
    }
    piece->set_param_range(nullptr);
    std::vector<COEDGE*> coedges;
    COEDGE* c = e->coedge();
    for (int n = 0; c != nullptr && n < 8; ++n) {
        coedges.push_back(c);
        c = c->partner();
        if (c == e->coedge()) break;
    }
    std::vector<std::pair<COEDGE*, COEDGE*>> pairs;
    for (COEDGE* old : coedges) {
        COEDGE* fresh = old->sense() == FORWARD ? new COEDGE(piece, FORWARD, old, old->next())
                                                : new COEDGE(piece, REVERSED, old->previous(), old);
        fresh->set_owner(old->owner());
        pairs.emplace_back(old, fresh);
    }
    split_attrib(e, piece);
    for (auto& [old, fresh] : pairs) split_attrib(old, fresh);
    return piece;
}

// A block whose top edge is cut into three tangent (collinear) pieces: the first half, then two
// quarters.
struct three_tangent_pieces {
    block_model block;
    EDGE* first = nullptr;
    EDGE* middle = nullptr;
    EDGE* last = nullptr;
    three_tangent_pieces() {
        first = static_cast<EDGE*>(block.top_edges()[0]);
        middle = split_edge_at_middle(first);
        last = split_edge_at_middle(middle);
    }
    // The three listed middle, last, first.
    ENTITY_LIST out_of_order() const {
        ENTITY_LIST list;
        list.add(middle);
        list.add(last);
        list.add(first);
        return list;
    }
};

// The union of [0, 20] x [0, 10] x [0, 10] and [0, 10] x [0, 10] x [10, 20], moved by
// (-10, -5, -5) so that the lower block is the one the constructor makes: its concave edge
// runs along y at x = 0, z = 5. The caller owns the body.
inline BODY* l_shaped_block() {
    BODY* base = nullptr;
    BODY* upper = nullptr;
    EXPECT_TRUE(api_make_cuboid(20, 10, 10, base).ok());
    EXPECT_TRUE(api_make_cuboid(10, 10, 10, upper).ok());
    EXPECT_TRUE(api_apply_transf(upper, translate_transf(vector(-5, 0, 10))).ok());
    EXPECT_TRUE(api_unite(upper, base).ok());
    return base;
}

// The body's edges whose two end points pass the test.
template <class Test> ENTITY_LIST edges_along(BODY* b, Test test) {
    ENTITY_LIST all, chosen;
    get_edges(b, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (test(e->start_pos(), e->end_pos())) chosen.add(e);
    }
    return chosen;
}

// The L-shape's concave edge, along y at x = 0, z = 5.
inline EDGE* concave_edge_of(BODY* l_shape) {
    ENTITY_LIST edges;
    get_edges(l_shape, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (std::fabs(e->start_pos().x()) < 1e-9 && std::fabs(e->end_pos().x()) < 1e-9 &&
            std::fabs(e->start_pos().z() - 5) < 1e-9 && std::fabs(e->end_pos().z() - 5) < 1e-9)
            return e;
    }
    return nullptr;
}

// The L-shape with its concave edge split at its middle into two halves.
struct l_shape_halves : owned_body {
    EDGE* half = nullptr;
    EDGE* other = nullptr;
    l_shape_halves() {
        body = l_shaped_block();
        half = concave_edge_of(body);
        EXPECT_NE(half, nullptr);
        if (half != nullptr) other = split_edge_at_middle(half);
    }
};

// The sheet of a round of radius 1 on the edge, as the builder makes it.
inline BODY* sheet_of_round(EDGE* edge) {
    set_const_round(edge, 1.0);
    ENTITY_LIST list;
    list.add(find_blend(edge));
    return make_sheet_from_blend_list(list);
}

// Takes the first end arc off the round's sheet face again (its edge and coedges lose their
// curves), as an open end is before its processing; returns that arc's coedge, null when none.
inline COEDGE* open_first_end_arc(FACE* sheet_face) {
    COEDGE* open = nullptr;
    walk_loop(sheet_face->loop()->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        if (open == nullptr && c->edge()->geometry()->equation().type() == ellipse_type) open = c;
        return true;
    });
    if (open == nullptr) return nullptr;
    open->edge()->set_geometry(nullptr);
    open->set_geometry(nullptr);
    if (open->partner() != nullptr) open->partner()->set_geometry(nullptr);
    return open;
}

// How many of the body's edges have no curve.
// The planar faces of a body: their number, their total area added to `area`.
inline int planar_faces(BODY* b, double& area) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    int planar = 0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() == nullptr || f->geometry()->equation().type() != plane_type) continue;
        ++planar;
        double a = 0.0, accuracy = 0.0;
        EXPECT_TRUE(api_ent_area(f, 1e-10, a, accuracy).ok());
        area += a;
    }
    return planar;
}

// The planar faces of a body across y through y = at (the step and flat-end faces on the top
// edge along y) and their total area.
inline int planar_faces_across_y(BODY* b, double at, double& area) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    int n = 0;
    area = 0.0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() == nullptr || f->geometry()->equation().type() != plane_type) continue;
        const auto& p = static_cast<const plane&>(f->geometry()->equation());
        if (std::fabs(std::fabs(p.normal().y()) - 1) > 1e-9 || std::fabs(p.root_point().y() - at) > 1e-9) continue;
        ++n;
        double a = 0.0, accuracy = 0.0;
        EXPECT_TRUE(api_ent_area(f, 0.0, a, accuracy).ok());
        area += a;
    }
    return n;
}

inline int edges_without_geometry(BODY* b) {
    ENTITY_LIST edges;
    get_edges(b, edges);
    int n = 0;
    for (int i = 0; i < edges.count(); ++i) n += static_cast<EDGE*>(edges[i])->geometry() == nullptr;
    return n;
}

// The edges with an end at `corner`, in the body's order, and the vertex there (null when none).
inline ENTITY_LIST edges_at_corner(BODY* b, const position& corner) {
    ENTITY_LIST all, at;
    get_edges(b, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        for (VERTEX* v : {e->start(), e->end()})
            if ((v->geometry()->coords() - corner).len() < 1e-9) at.add(e);
    }
    return at;
}

// The edge's variable-radius blend, or null.
inline ATTRIB_VAR_BLEND* var_blend_of(const ENTITY* e) {
    ATTRIB_FFBLEND* a = find_ffblend(e);
    return is_ATTRIB_VAR_BLEND(a) ? static_cast<ATTRIB_VAR_BLEND*>(a) : nullptr;
}

// The identifier of the error `f` raises inside a public-function frame; "" when none.
inline std::string raised(const std::function<void()>& f) {
    outcome o = api_frame("api_test_blend", [&] { f(); });
    return o.ok() ? "" : o.error_ident();
}

// The identifiers of the warnings recorded so far.
inline std::vector<std::string> warning_idents() {
    std::vector<std::string> idents;
    for (err_mess_type code : get_warnings()) idents.push_back(find_err_ident(code));
    return idents;
}

// Saves the owner at the given version, notes the warnings the save recorded, and returns the
// restored owner.
inline ENTITY* save_and_restore_noting_warnings(ENTITY* owner, bool text, int version,
                                                std::vector<std::string>& warnings) {
    return save_and_restore(owner, text, version, [&] { warnings = warning_idents(); });
}

// The debug file's text while `run` works with the named debug switch at `level`.
template <class Run>
std::string traced_at(const char* module, int level, Run&& run) {
    return printed([&](std::FILE* fp) {
        set_debug_file(fp);
        set_module_debug(module, level);
        run();
        set_module_debug(module, 0);
        set_debug_file(nullptr);
    });
}


// The wiggle solid (40 x 40 x 20, wiggle types 1 1 1 1) and the first of its edges whose curve
// is a spline, lost at the end of the test.
struct wiggle_model : owned_body {
    EDGE* edge = nullptr;
    wiggle_model() {
        EXPECT_TRUE(api_wiggle(40, 40, 20, 1, 1, 1, 1, 1, body).ok());
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count() && !edge; ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if (e->geometry() && e->geometry()->equation().type() == intcurve_type) edge = e;
        }
    }
};

// How many times `what` appears in `text`.
inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// What `run` writes to the debug file with the named debug switch at `level`.
inline std::string captured_trace(const char* module, int level, const std::function<void()>& run) {
    std::FILE* fp = std::tmpfile();
    set_debug_file(fp);
    set_module_debug(module, level);
    run();
    set_module_debug(module, 0);
    set_debug_file(nullptr);
    std::string text;
    std::rewind(fp);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, fp)) > 0;) text.append(buffer, got);
    std::fclose(fp);
    return text;
}

// The sheet of a round on a block's top edge (the block's vertical edges at y = 5 chamfered
// first when asked), built as the builder closes univex ends, with its first end arc opened
// again as the intercept capping meets it. `body_coedge` is the block's coedge on the edge
// where the open coedge starts, on the face the round runs out against.
struct open_round_end {
    block_model block;
    BODY* sheet = nullptr;
    FACE* sheet_face = nullptr;
    COEDGE* open = nullptr;
    COEDGE* body_coedge = nullptr;
    explicit open_round_end(bool chamfered = false) {
        BODY* b = block.body;
        if (chamfered) {
            ENTITY_LIST corners = edges_along(b, [](const position& p, const position& q) {
                return std::fabs(p.x() - q.x()) + std::fabs(std::fabs(p.x()) - 5) + std::fabs(p.y() - 5) +
                           std::fabs(q.y() - 5) <
                       1e-9;
            });
            EXPECT_EQ(corners.count(), 2);
            EXPECT_TRUE(api_chamfer_edges(corners, 0.5).ok());
        }
        ENTITY_LIST top = edges_along(b, [](const position& p, const position& q) {
            return std::fabs(p.y() - 5) + std::fabs(q.y() - 5) + std::fabs(p.z() - 5) + std::fabs(q.z() - 5) < 1e-9;
        });
        if (top.count() != 1) return;
        auto* edge = static_cast<EDGE*>(top[0]);
        vector along = normalise(edge->end_pos() - edge->start_pos());
        sheet = sheet_of_round(edge);
        ENTITY_LIST faces;
        get_faces(sheet, faces);
        sheet_face = static_cast<FACE*>(faces[0]);
        open = open_first_end_arc(sheet_face);
        if (open != nullptr) body_coedge = coedge_through_facing(b, open->start_pos(), along);
    }
    open_round_end(const open_round_end&) = delete;
    open_round_end& operator=(const open_round_end&) = delete;
    ~open_round_end() {
        if (sheet != nullptr && !sheet->is_lost()) sheet->lose();
    }
    // The search parameters: convex, a box round the block; acwise from the open coedge's
    // start by default.
    cap_info info(int acwise = 1) const {
        return cap_info(block.body, sheet, nullptr, sheet_face, acwise, 1,
                        box(position(-20, -20, -20), position(20, 20, 20)), nullptr);
    }
    int edge_count() const {
        ENTITY_LIST edges;
        get_edges(sheet, edges);
        return edges.iteration_count();
    }
};

// The concave round's sheet as the builder closes it (a planar cap on each end face of the L),
// with the cap at y = -5 taken off and its arc made open again: the open coedge has no partner.
struct open_concave_end {
    BODY* base = nullptr;
    BODY* sheet = nullptr;
    FACE* sheet_face = nullptr;
    COEDGE* open = nullptr;
    explicit open_concave_end() {
        base = l_shaped_block();
        sheet = sheet_of_round(concave_edge_of(base));
        ENTITY_LIST faces;
        get_faces(sheet, faces);
        FACE* cap = nullptr;
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            if (f->geometry()->equation().type() == cone_type) sheet_face = f;
            else if (get_face_box(f).mid().y() < 0) cap = f;
        }
        if (sheet_face == nullptr || cap == nullptr) return;
        kf(cap, /*delete_free_edges=*/1);
        walk_loop(sheet_face->loop()->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
            if (c->partner() == nullptr && c->start_pos().y() < -4.9 && c->end_pos().y() < -4.9) open = c;
            return true;
        });
        if (open == nullptr) return;
        open->edge()->set_geometry(nullptr);
        open->set_geometry(nullptr);
    }
    ~open_concave_end() {
        if (sheet != nullptr && !sheet->is_lost()) sheet->lose();
        if (base != nullptr && !base->is_lost()) base->lose();
    }
    // The L's coedge on its end face y = -5 on the edge through p.
    COEDGE* end_face_coedge_at(const position& p) const { return coedge_through_facing(base, p, vector(0, 1, 0)); }
};
