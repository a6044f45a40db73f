// The checks of a blended body that the blending tests share: a sound closed body (loops,
// partner coedges, edge curves ending at their vertices and lying on both faces, Euler's
// formula, each face's loops lying soundly against each other), its volume, and the same volume after a save and restore.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "attribute_test_models.hxx"
#include "crossor/face_loops.hxx"
#include "mass_checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// Empty when every loop closes, every edge has two coedges of opposite senses in loops, every
// edge's ends are its vertices and its middle lies on both faces' surfaces, and
// V - E + F - (L - F) = 2 (one shell of genus 0, L loops: a face with a hole or a wall
// between two circles has one loop more than its one face), and no face's loops meet or nest
// wrongly (crossor's face_loops_fault); otherwise what is wrong. Edges
// lie on their faces within `on_face` (a fitted n-sided patch is within resfit, not 1e-6).
// With `open` set (a sheet), an edge may have one coedge and Euler's formula is not asked.
inline std::string body_fault(BODY* body, double on_face = 1e-6, bool open = false) {
    ENTITY_LIST faces, edges, vertices;
    get_faces(body, faces);
    get_edges(body, edges);
    get_vertices(body, vertices);
    int loops = 0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
            ++loops;
            COEDGE* c = l->start();
            for (int n = 0;; ++n) {
                if (c == nullptr || c->next() == nullptr || n > 10000) return "open loop";
                if (c->end() != c->next()->start()) return "coedge does not end where its next starts";
                c = c->next();
                if (c == l->start()) break;
            }
        }
    }
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* a = e->coedge();
        COEDGE* b = a != nullptr ? a->partner() : nullptr;
        if (open && a != nullptr && b == nullptr) b = a;
        else if (b == nullptr || b->partner() != a || a->sense() == b->sense()) return "edge without two opposite coedges";
        if (a->loop() == nullptr || b->loop() == nullptr) return "coedge outside a loop";
        if (e->geometry() == nullptr) return "edge without a curve";
        const curve& k = e->geometry()->equation();
        const interval r = e->param_range();
        position at_start, at_end;
        k.eval(e->sense() == REVERSED ? -r.start_pt() : r.start_pt(), at_start);
        k.eval(e->sense() == REVERSED ? -r.end_pt() : r.end_pt(), at_end);
        if ((at_start - e->start_pos()).len() > 1e-6 || (at_end - e->end_pos()).len() > 1e-6)
            return "edge whose curve does not end at its vertices";
        const position mid = e->mid_pos();
        for (COEDGE* c : {a, b}) {
            position foot;
            c->loop()->face()->geometry()->equation().point_perp(mid, foot);
            if ((foot - mid).len() > on_face) return "edge off its face";
        }
    }
    if (!open && vertices.count() - edges.count() + faces.count() - (loops - faces.count()) != 2)
        return "Euler's formula fails";
    for (int i = 0; i < faces.count(); ++i)
        if (const face_loops_fault_kind fault = face_loops_fault(static_cast<FACE*>(faces[i])).fault; fault != face_loops_sound)
            return face_loops_fault_text(fault);
    return "";
}

inline std::string sheet_fault(BODY* sheet) { return body_fault(sheet, 1e-6, /*open=*/true); }

// The blended body's checks: a sound body of the expected volume (within `tolerance`, measured
// to the relative accuracy `asked`, 0 for the full accuracy), which survives save and restore
// with that volume; its edges on their faces within `on_face` (a fitted spring beside a curved
// support lies within the fit, resfit, of it).
inline void expect_blended(BODY* body, double volume, const char* what, double tolerance = 1e-5, double asked = 0.0,
                           double on_face = 1e-6) {
    double accuracy = 0.0;
    EXPECT_EQ(body_fault(body, on_face), "") << what;
    EXPECT_NEAR(body_volume_to(body, asked, accuracy), volume, tolerance) << what;
    ENTITY* restored = save_and_restore(body, /*text=*/true, 200);
    ASSERT_NE(restored, nullptr) << what;
    EXPECT_NEAR(body_volume_to(static_cast<BODY*>(restored), asked, accuracy), volume, tolerance) << what;
    restored->lose();
}
