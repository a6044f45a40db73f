// Checks shared by the face makers' tests: the face's topology counts, the links of its loops,
// its area, and whether the face lies to the left of every coedge (seen from the side its
// outward normal points to), judged by a predicate that says which points the face covers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "makrin.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "topology_counts.hxx"

struct face_shape {
    std::vector<int> coedges_per_loop;
    int edges = 0, vertices = 0;
    bool operator==(const face_shape&) const = default;
};

inline void PrintTo(const face_shape& s, std::ostream* os) {
    *os << "loops {";
    for (int n : s.coedges_per_loop) *os << n << " ";
    *os << "} edges " << s.edges << " vertices " << s.vertices;
}

inline face_shape shape_of(FACE* face) {
    face_shape s;
    ENTITY_LIST edges, vertices;
    for (LOOP* l : loops_of(face)) {
        std::vector<COEDGE*> ring = coedges_of(l);
        s.coedges_per_loop.push_back(static_cast<int>(ring.size()));
        for (COEDGE* c : ring) {
            edges.add(c->edge());
            vertices.add(c->edge()->start());
            vertices.add(c->edge()->end());
        }
    }
    s.edges = edges.iteration_count();
    s.vertices = vertices.iteration_count();
    return s;
}

// Every coedge is linked both ways, owned by its loop, and ends where the next one starts; the
// face is free and every loop belongs to it.
inline void expect_well_linked(FACE* face) {
    EXPECT_EQ(face->shell(), nullptr);
    EXPECT_EQ(face->next(), nullptr);
    for (LOOP* l : loops_of(face)) {
        EXPECT_EQ(l->face(), face);
        for (COEDGE* c : coedges_of(l)) {
            EXPECT_EQ(c->next()->previous(), c);
            EXPECT_EQ(c->loop(), l);
            EXPECT_EQ(c->end(), c->next()->start());
        }
    }
}

inline double area_of(FACE* face) {
    double area = -1, achieved = -1;
    EXPECT_TRUE(api_ent_area(face, 1e-9, area, achieved).ok());
    return area;
}

// At the middle of every edge with a curve, a step of `step` to the left of its coedge (about
// the face's outward normal) lands on the face and a step to the right does not.
inline void expect_face_left_of_coedges(FACE* face, const std::function<bool(const position&)>& covers,
                                        double step) {
    const surface& surf = face->geometry()->equation();
    for (LOOP* l : loops_of(face)) {
        for (COEDGE* c : coedges_of(l)) {
            EDGE* e = c->edge();
            if (e->geometry() == nullptr) continue;
            const curve& crv = e->geometry()->equation();
            double mid = e->param_range().mid_pt();
            double t = e->sense() == REVERSED ? -mid : mid;
            position p = crv.eval_position(t);
            vector along = crv.eval_direction(t);
            if (e->sense() == REVERSED) along = -along;
            if (c->sense() == REVERSED) along = -along;
            vector normal = surf.eval_normal(surf.param(p));
            if (face->sense() == REVERSED) normal = -normal;
            vector left = normalise(normal * along);
            EXPECT_TRUE(covers(p + step * left)) << "left of the coedge at " << p.x() << " " << p.y() << " " << p.z();
            EXPECT_FALSE(covers(p - step * left)) << "right of the coedge at " << p.x() << " " << p.y() << " " << p.z();
        }
    }
}

// Whether angle a lies in [low, high] modulo a full turn, within tol.
inline bool in_angle_range(double a, double low, double high, double tol = 1e-9) {
    double span = high - low;
    if (span >= 2 * M_PI - tol) return true;
    double d = std::fmod(a - low + tol, 2 * M_PI);
    if (d < 0) d += 2 * M_PI;
    return d <= span + 2 * tol;
}

class FaceMakers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_constructors(), 1); }
    void TearDown() override {
        if (option_header* checking = find_option("api_checking")) checking->reset();
        flush_lost_entities();
        terminate_constructors();
    }
};

// An output the public functions must leave alone when they fail.
inline FACE* const untouched_face = reinterpret_cast<FACE*>(0x10);

// The face error module's entry a code belongs to, or -1.
inline int face_entry(const outcome& result) {
    for (int i = 0; i < 6; ++i)
        if (result.error_number() == makrin_face_errmod.message_code(i)) return i;
    return -1;
}
