// Checks shared by the splitting and conversion tests: counts of a body's faces, edges and
// vertices, and the closure of its topology (loops that close, edges with two coedges of
// opposite senses in faces of the body).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owned_bodies.hxx"
#include "body_counts.hxx"
#include "setrix/startup.hxx"

#include "makrin/mass_properties.hxx"
#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// The fixture of the splitting tests: the library started, and the bodies kept deleted after.
class split_fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        kept.clear();
        terminate_booleans();
    }
    BODY* keep(BODY* b) { return kept.keep(b); }
    owned_bodies kept;
};


// Empty when every loop of every face closes (each coedge ends where its next starts and the
// walk comes back within the loop's coedges) and every edge has exactly two coedges of
// opposite senses, both in loops of the body; otherwise what is wrong.
inline std::string closure_fault(ENTITY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        if (face->loop() == nullptr) return "face without loops";
        for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
            COEDGE* c = l->start();
            for (int n = 0;; ++n) {
                if (c == nullptr || c->next() == nullptr) return "open loop";
                if (n > 10000) return "loop does not come back";
                if (c->loop() != l) return "coedge owned by another loop";
                if (c->end() != c->next()->start()) return "coedge does not end where its next starts";
                c = c->next();
                if (c == l->start()) break;
            }
        }
    }
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        COEDGE* a = e->coedge();
        COEDGE* b = a != nullptr ? a->partner() : nullptr;
        if (a == nullptr || b == nullptr || b->partner() != a) return "edge without exactly two coedges";
        if (a->sense() == b->sense()) return "edge whose coedges run the same way";
        if (a->loop() == nullptr || b->loop() == nullptr) return "coedge outside a loop";
        if (e->geometry() != nullptr && e->param_range().length() <= 0.0) return "edge with an empty range";
    }
    return "";
}

// The volume to a relative accuracy of 1e-7 by default (the best accuracy is slow on spline faces).
inline double spline_body_volume(BODY* body, double relative_accuracy = 1e-7) {
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    EXPECT_TRUE(api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, relative_accuracy, volume, centroid,
                                 inertia, nullptr, nullptr, accuracy)
                    .ok());
    return volume;
}
