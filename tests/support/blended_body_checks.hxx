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
#include "solcore/topology_tolerance.hxx"

#include <algorithm>
#include <cstdio>

// Empty when every loop closes, every edge has two coedges of opposite senses in loops, every
// edge's ends are its vertices and its middle lies on both faces' surfaces, and
// V - E + F - (L - F) = 2 (one shell of genus 0, L loops: a face with a hole or a wall
// between two circles has one loop more than its one face), and no face's loops meet or nest
// wrongly (crossor's face_loops_fault); otherwise what is wrong. Edges
// lie on their faces within `on_face` (a fitted n-sided patch is within resfit, not 1e-6), or
// within their own tolerance where they are tolerant edges.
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
        if ((at_start - e->start_pos()).len() > std::max(1e-6, vertex_tolerance(e->start())) ||
            (at_end - e->end_pos()).len() > std::max(1e-6, vertex_tolerance(e->end())))
            return "edge whose curve does not end at its vertices";
        // A tolerant edge lies on its faces within its recorded tolerance; a vertex is never
        // tighter than its edges.
        const double on = std::max(on_face, is_tolerant(e) ? edge_tolerance(e) : 0.0);
        if (is_tolerant(e) && (vertex_tolerance(e->start()) < edge_tolerance(e) || vertex_tolerance(e->end()) < edge_tolerance(e)))
            return "tolerant edge with a vertex tighter than itself";
        const position mid = e->mid_pos();
        for (COEDGE* c : {a, b}) {
            position foot;
            c->loop()->face()->geometry()->equation().point_perp(mid, foot);
            if ((foot - mid).len() > on) return "edge off its face";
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

// The farthest an edge's curve lies from the surfaces of its faces, over `samples` points evenly
// along its range (measured apart from the kernel's own measurement).
inline double edge_off_faces(EDGE* e, int samples = 400) {
    if (e->geometry() == nullptr || e->coedge() == nullptr) return 0.0;
    const curve& k = e->geometry()->equation();
    const interval r = e->param_range();
    double worst = 0.0;
    COEDGE* c = e->coedge();
    do {
        if (c->loop() != nullptr && c->loop()->face() != nullptr && c->loop()->face()->geometry() != nullptr) {
            const surface& s = c->loop()->face()->geometry()->equation();
            for (int i = 0; i <= samples; ++i) {
                const double t = r.interpolate(static_cast<double>(i) / samples);
                position p, foot;
                k.eval(e->sense() == REVERSED ? -t : t, p);
                s.point_perp(p, foot);
                worst = std::max(worst, (foot - p).len());
            }
        }
        c = c->partner();
    } while (c != nullptr && c != e->coedge());
    return worst;
}

// Empty when every edge of the body lies on its faces within its own tolerance (resabs for an
// exact edge; a tolerant one's measured here densely, with a hundredth of slack for the kernel's
// sampled measurement) and no tolerance stands far above its edge's gap, and every vertex
// covers its edges' tolerances; otherwise what is wrong.
// `tolerant` counts the tolerant edges.
inline std::string tolerance_fault(BODY* body, int* tolerant = nullptr) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    if (tolerant) *tolerant = 0;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        const double off = edge_off_faces(e);
        const double allowed = is_tolerant(e) ? 1.01 * edge_tolerance(e) : 1e-6;
        if (off > allowed) {
            char why[160];
            std::snprintf(why, sizeof why, "edge %d (curve kind %d) lies %.3g off its faces, its tolerance %.3g", i,
                          e->geometry()->equation().type(), off, edge_tolerance(e));
            return why;
        }
        // A tolerance far above the gap (past any fit's, 1e-3) says the kernel's measurement
        // settled on a wrong foot: it would let the Booleans match points that far off.
        if (is_tolerant(e) && edge_tolerance(e) > 1e-3 + 100 * off) {
            char why[160];
            std::snprintf(why, sizeof why, "edge %d (curve kind %d) has the tolerance %.3g, lying %.3g off its faces", i,
                          e->geometry()->equation().type(), edge_tolerance(e), off);
            return why;
        }
        if (is_tolerant(e)) {
            if (tolerant) ++*tolerant;
            for (VERTEX* v : {e->start(), e->end()})
                if (v != nullptr && vertex_tolerance(v) < edge_tolerance(e)) return "vertex tighter than its tolerant edge";
        }
    }
    return "";
}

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
