// Checks of bodies after imprinting: their face, edge and vertex counts, and that they are
// sound (closed loops, two coedges of opposite sense per edge, vertices that list the edge's
// group); and the fixture that runs stages one and two on a tool and a blank.
#pragma once

#include "body_counts.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>



template <class T>
std::vector<T*> all_of(ENTITY* body, void (*get)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST list;
    get(body, list);
    std::vector<T*> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(static_cast<T*>(list[i]));
    return out;
}

// The coedges of a loop's ring; a ring that does not close within a bound is reported.
inline std::vector<COEDGE*> loop_coedges(LOOP* loop) {
    std::vector<COEDGE*> ring;
    COEDGE* c = loop->start();
    for (int n = 0; c != nullptr && n < 1000; ++n) {
        ring.push_back(c);
        c = c->next();
        if (c == loop->start()) return ring;
    }
    ADD_FAILURE() << "loop does not close";
    return ring;
}

inline int loop_count(FACE* f) {
    int n = 0;
    for (LOOP* l = f->loop(); l != nullptr && n < 1000; l = l->next()) ++n;
    return n;
}

// Every face has loops; every loop closes, its coedges are owned by it, meet end to start and
// link back; every edge of the body lies between exactly two coedges of opposite sense, and its
// live vertices list it or an edge of its group.
inline void expect_sound_solid(BODY* body) {
    for (FACE* f : all_of<FACE>(body, get_faces)) {
        EXPECT_GT(loop_count(f), 0);
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            EXPECT_EQ(l->face(), f);
            for (COEDGE* c : loop_coedges(l)) {
                EXPECT_EQ(c->owner(), l);
                EXPECT_EQ(c->next()->previous(), c);
                EXPECT_EQ(c->end(), c->next()->start());
            }
        }
    }
    for (EDGE* e : all_of<EDGE>(body, get_edges)) {
        COEDGE* c = e->coedge();
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->partner(), nullptr);
        EXPECT_EQ(c->partner()->partner(), c);
        EXPECT_NE(c->sense(), c->partner()->sense());
        for (VERTEX* v : {e->start(), e->end()}) {
            EXPECT_FALSE(v->is_lost());
            EXPECT_TRUE(same_edge_group(v, v->edge(), e));
        }
    }
}

// A cube of the given size placed at `centre` by a body transform (none for the origin).
inline BODY* placed_cube(double size, const vector& centre) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(size, size, size, b).ok());
    if (centre.len() > 0) {
        EXPECT_TRUE(api_apply_transf(b, translate_transf(centre)).ok());
    }
    return b;
}

// Runs stage one on the tool and blank, moves the tool into the blank's space and runs stage
// two; frees the list and the bodies afterwards.
class imprint_bodies_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        init_attrib_efint_list(1);
    }
    void TearDown() override {
        delete edges;
        edges = nullptr;
        for (BODY* b : {graph, tool, blank})
            if (b != nullptr && !b->is_lost()) b->lose();
        graph = tool = blank = nullptr;
        int_graph = nullptr;
        init_attrib_efint_list(0);
        flush_lost_entities();
        terminate_constructors();
    }
    void imprint() {
        graph = bool_stage_one(tool, blank);
        ASSERT_NE(graph, nullptr);
        graph_vertices = count_body(graph).vertices;
        change_body_trans(tool, blank->transform() != nullptr ? &blank->transform()->transform() : nullptr);
        first_graph_edge = graph->wire() != nullptr ? graph->wire()->coedge()->edge() : nullptr;
        // A test may imprint twice: the first result list is its own to free.
        delete edges;
        edges = bool_stage_two(graph);
    }
    // The list holds that many edges, each an edge of the blank marked as an intersection edge
    // whose mirror lies on the tool; the graph's wires were consumed.
    void expect_intersection_edges(int expected) {
        ASSERT_NE(edges, nullptr);
        ASSERT_EQ(edges->iteration_count(), expected);
        for (int i = 0; i < edges->count(); ++i) {
            auto* e = static_cast<EDGE*>((*edges)[i]);
            ASSERT_TRUE(is_EDGE(e));
            EXPECT_EQ(get_owner(e), blank);
            auto* mark = static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
            ASSERT_NE(mark, nullptr);
            ASSERT_NE(mark->partner(), nullptr);
            EXPECT_EQ(mark->partner()->partner(), mark);
            EXPECT_EQ(get_owner(mark->partner()->entity()), tool);
        }
        EXPECT_EQ(graph->wire(), nullptr);
    }
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    BODY* graph = nullptr;
    EDGE* first_graph_edge = nullptr;
    ENTITY_LIST* edges = nullptr;
    int graph_vertices = 0;  // of the graph stage one made
};
