// Bodies marked by hand the way imprinting leaves them, for the face-disposal and recombination
// tests: the blank [0,1]^3 and the tool [0.5,1.5]^3, each with the three faces the other cuts
// already split into an L-shaped piece and a square along the six intersection edges, which
// carry their attributes and partners.
#pragma once

#include "test_models.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using polygon = std::vector<position>;

// A solid of planar faces, each given by its corners counterclockwise about its outward normal
// (the first three corners turn left); corners at one point are one vertex.
inline BODY* polygon_body(const std::vector<polygon>& faces) {
    std::vector<position> points;
    std::vector<std::vector<int>> indices;
    for (const polygon& f : faces) {
        std::vector<int> loop;
        for (const position& p : f) {
            int at = -1;
            for (std::size_t i = 0; i < points.size(); ++i)
                if ((points[i] - p).len() < 1e-12) at = static_cast<int>(i);
            if (at < 0) {
                at = static_cast<int>(points.size());
                points.push_back(p);
            }
            loop.push_back(at);
        }
        indices.push_back(loop);
    }
    return test_models::body_of(test_models::polyhedron_faces(points, indices));
}

// The unit cube with its faces x = 1, y = 1 and z = 1 split along the square [0.5, 1]^2 in the
// corner at (1, 1, 1).
inline std::vector<polygon> split_cube_faces() {
    return {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 1}, {1, .5, 1}, {.5, .5, 1}, {.5, 1, 1}, {0, 1, 1}},
        {{.5, .5, 1}, {1, .5, 1}, {1, 1, 1}, {.5, 1, 1}},
        {{1, 0, 0}, {1, 1, 0}, {1, 1, .5}, {1, .5, .5}, {1, .5, 1}, {1, 0, 1}},
        {{1, .5, .5}, {1, 1, .5}, {1, 1, 1}, {1, .5, 1}},
        {{0, 1, 0}, {0, 1, 1}, {.5, 1, 1}, {.5, 1, .5}, {1, 1, .5}, {1, 1, 0}},
        {{.5, 1, .5}, {.5, 1, 1}, {1, 1, 1}, {1, 1, .5}},
    };
}

// The same split cube turned through the point (0.75, 0.75, 0.75): the cube [0.5, 1.5]^3 split
// along the same six segments. The turn reflects, so each loop is reversed.
inline std::vector<polygon> turned_split_cube_faces() {
    std::vector<polygon> faces;
    for (const polygon& f : split_cube_faces()) {
        polygon turned;
        for (auto it = f.rbegin(); it != f.rend(); ++it)
            turned.push_back(position(1.5 - it->x(), 1.5 - it->y(), 1.5 - it->z()));
        faces.push_back(turned);
    }
    return faces;
}

// Straight edges from each point to the next, consecutive edges sharing their vertex.
inline std::vector<EDGE*> edges_through(const std::vector<position>& points) {
    std::vector<EDGE*> edges;
    VERTEX* start = new VERTEX(new APOINT(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) {
        VERTEX* end = new VERTEX(new APOINT(points[i]));
        edges.push_back(new EDGE(start, end, make_curve(straight(points[i - 1], normalise(points[i] - points[i - 1]))),
                                 FORWARD));
        start = end;
    }
    return edges;
}

inline vector outward_normal(FACE* f) {
    const auto& p = static_cast<const plane&>(f->geometry()->equation());
    return f->sense() == FORWARD ? vector(p.normal()) : -vector(p.normal());
}

inline bool in_overlap(const position& p) {
    auto within = [](double x) { return x > 0.5 - 1e-9 && x < 1 + 1e-9; };
    return within(p.x()) && within(p.y()) && within(p.z());
}

// A face lies in the other block when all its corners lie in the common part [0.5, 1]^3.
inline bool face_in_overlap(FACE* f) {
    COEDGE* c = f->loop()->start();
    do {
        if (!in_overlap(c->start_pos())) return false;
        c = c->next();
    } while (c != f->loop()->start());
    return true;
}

// The edges of a body between two pieces of one split face.
inline std::vector<EDGE*> split_edges(BODY* body) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    std::vector<EDGE*> found;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* a = e->coedge();
        COEDGE* b = a->partner();
        if (b != nullptr && (outward_normal(a->loop()->face()) - outward_normal(b->loop()->face())).len() < 1e-9)
            found.push_back(e);
    }
    return found;
}

inline void turn_edge_round(EDGE* e) {
    e->set_sense(e->sense() == FORWARD ? REVERSED : FORWARD);
    VERTEX* s = e->start();
    e->set_start(e->end());
    e->set_end(s);
    e->set_param_range(nullptr);
    COEDGE* c = e->coedge();
    do {
        c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        c = c->partner();
    } while (c != nullptr && c != e->coedge());
}

inline void mark_coedges(EDGE* e, face_body_rel inside, face_body_rel outside) {
    COEDGE* c = e->coedge();
    do {
        FACE* f = c->loop()->face();
        new ATTRIB_INTCOED(c, f, face_in_overlap(f) ? inside : outside, nullptr, coedge_face);
        c = c->partner();
    } while (c != nullptr && c != e->coedge());
}

inline void mark_vertex(VERTEX* v) {
    if (find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1) == nullptr) new ATTRIB_INTVERT(v);
}

// How the tool copy of each intersection edge is made to run with the blank copy: turned round
// beforehand, or left and told to stage four by the attributes' senses.
enum class tool_direction { turned_by_hand, told_by_sense, left_wrong };

struct imprinted_blocks {
    BODY* blank = nullptr;
    BODY* tool = nullptr;
    ENTITY_LIST edges;            // the blank copies, as stage two lists them
    shell_lump* shells = nullptr; // both shells touched by the intersection

    imprinted_blocks(tool_direction direction = tool_direction::turned_by_hand,
                     face_body_rel tool_inside = face_inside, face_body_rel tool_outside = face_outside) {
        blank = polygon_body(split_cube_faces());
        tool = polygon_body(turned_split_cube_faces());
        std::vector<EDGE*> tool_edges = split_edges(tool);
        for (EDGE* b : split_edges(blank)) {
            EDGE* t = nullptr;
            for (EDGE* candidate : tool_edges) {
                const bool same = (candidate->start_pos() - b->start_pos()).len() < 1e-9 &&
                                  (candidate->end_pos() - b->end_pos()).len() < 1e-9;
                const bool opposite = (candidate->start_pos() - b->end_pos()).len() < 1e-9 &&
                                      (candidate->end_pos() - b->start_pos()).len() < 1e-9;
                if (same || opposite) t = candidate;
                if (opposite && direction == tool_direction::turned_by_hand) turn_edge_round(candidate);
            }
            auto* blank_attrib = new ATTRIB_INTEDGE(b);
            auto* tool_attrib = new ATTRIB_INTEDGE(t, blank_attrib);
            if (direction == tool_direction::told_by_sense) {
                const bool runs_with = (t->start_pos() - b->start_pos()).len() < 1e-9;
                blank_attrib->set_this_body(b, 0);
                tool_attrib->set_this_body(t, runs_with ? 0 : 1);
            }
            mark_coedges(b, face_inside, face_outside);
            mark_coedges(t, tool_inside, tool_outside);
            for (VERTEX* v : {b->start(), b->end(), t->start(), t->end()}) mark_vertex(v);
            edges.add(b);
        }
        shells = new shell_lump(nullptr, blank->lump()->shell(), 1, static_cast<LUMP*>(nullptr), face_unknown);
        shells = new shell_lump(shells, tool->lump()->shell(), 0, static_cast<LUMP*>(nullptr), face_unknown);
    }
    ~imprinted_blocks() {
        while (shells != nullptr) {
            shell_lump* next = shells->next();
            delete shells;
            shells = next;
        }
    }
    imprinted_blocks(const imprinted_blocks&) = delete;
    imprinted_blocks& operator=(const imprinted_blocks&) = delete;
};

inline int count_of(ENTITY* owner, void (*get)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST list;
    get(owner, list);
    return list.iteration_count();
}

// A cube of the given size placed by its body's transform with its centre at `centre`.
inline BODY* block_at(double size, const vector& centre) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(size, size, size, b).ok());
    EXPECT_TRUE(api_apply_transf(b, translate_transf(centre)).ok());
    return b;
}

// A test that starts the Boolean library and loses the bodies it keeps at the end.
class boolean_stage_test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        for (BODY* b : made)
            if (b != nullptr && !b->is_lost()) b->lose();
        flush_lost_entities();
        terminate_booleans();
    }
    BODY* keep(BODY* b) {
        made.push_back(b);
        return b;
    }
    std::vector<BODY*> made;
};
