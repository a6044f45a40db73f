// Checks of a body that an advanced-blending operation carried through to the end: a closed
// manifold (every edge in two coedges of the body's faces, running opposite ways, and the
// Euler-Poincare sum of a body of genus zero) and a save and restore that gives back the same
// counts and volume.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "body_counts.hxx"
#include "mass_checks.hxx"
#include "save_bytes.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// Empty for a closed manifold solid of genus zero; otherwise what is wrong.
inline std::string genus_zero_closure_fault(BODY* body) {
    ENTITY_LIST edges, loops;
    get_edges(body, edges);
    get_loops(body, loops);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge();
        if (c == nullptr || c->partner() == nullptr || c->partner()->partner() != c)
            return "an edge without two coedges";
        if (c->sense() == c->partner()->sense()) return "an edge whose coedges run the same way";
        for (COEDGE* side : {c, c->partner()})
            if (side->loop() == nullptr || side->loop()->face() == nullptr) return "a coedge in no face";
    }
    const body_counts n = count_body(body);
    // V - E + F - (L - F) = 2 for one closed shell of genus zero.
    const int euler = n.vertices - n.edges + n.faces - (loops.iteration_count() - n.faces);
    if (euler != 2) return "Euler-Poincare sum " + std::to_string(euler);
    return {};
}

// The volume to a relative accuracy of 1e-6: the full accuracy on the spline faces of a
// variable round takes seconds and changes nothing the checks compare.
inline double checked_volume(BODY* body) {
    double accuracy = 0;
    return body_volume_to(body, 1e-6, accuracy);
}

// Saves the body, restores it and compares counts and volume (the original's, as measured by
// checked_volume) with the original.
inline void expect_body_saves_and_restores(BODY* body, double volume) {
    ENTITY_LIST to_save;
    to_save.add(body);
    ENTITY_LIST restored;
    const outcome read = restore_bytes(save_bytes(to_save, /*text=*/true), /*text=*/true, restored);
    ASSERT_TRUE(read.ok()) << read.error_ident();
    ASSERT_EQ(restored.count(), 1);
    auto* copy = static_cast<BODY*>(restored[0]);
    EXPECT_EQ(count_body(copy), count_body(body));
    EXPECT_NEAR(checked_volume(copy), volume, 1e-6 * std::max(1.0, std::fabs(volume)));
    EXPECT_EQ(genus_zero_closure_fault(copy), "");
    copy->lose();
}
