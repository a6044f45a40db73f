// The batch containment query's shortcuts against the rays: the classes by signs of a solid
// proven convex (outside one gauge, in the inner region, on the boundary by the gauges alone),
// the tree of face boxes of a shell of many faces, and the proof itself, which must accept the
// convex primitives and nothing that is not the intersection of its faces' convex regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "containment/convex_classes.hxx"
#include "crossor/containment.hxx"
#include "solcore/errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "test_models.hxx"

using namespace test_models;
using containment_detail::convex_solid;
using containment_detail::gauged_face;

namespace {

EDGE* point_edge(const position& p) {
    VERTEX* v = new VERTEX(new APOINT(p));
    return new EDGE(v, v, nullptr, FORWARD);
}

LOOP* loop_of(COEDGE* c, LOOP* next = nullptr) { return new LOOP(c, next); }

// A cylinder of radius 1 from z = -1 to z = 1 whose side is one loop through a seam line at
// x = 1, y = 0.
FACE* seamed_cylinder() {
    EDGE* bottom = circle_edge(position(0, 0, -1), unit_vector(0, 0, -1), 1.0);
    EDGE* top = circle_edge(position(0, 0, 1), unit_vector(0, 0, 1), 1.0);
    EDGE* seam = new EDGE(bottom->start(), top->start(), new STRAIGHT(position(1, 0, -1), unit_vector(0, 0, 1)), FORWARD);
    FACE* top_face = new FACE(loop_of(self_linked(top, FORWARD)), nullptr,
                              new PLANE(position(0, 0, 1), unit_vector(0, 0, 1)), FORWARD);
    FACE* bottom_face = new FACE(loop_of(self_linked(bottom, FORWARD)), top_face,
                                 new PLANE(position(0, 0, -1), unit_vector(0, 0, -1)), FORWARD);
    COEDGE* ring[4] = {new COEDGE(bottom, REVERSED, nullptr, nullptr), new COEDGE(seam, FORWARD, nullptr, nullptr),
                       new COEDGE(top, REVERSED, nullptr, nullptr), new COEDGE(seam, REVERSED, nullptr, nullptr)};
    for (int i = 0; i < 4; ++i) {
        ring[i]->set_next(ring[(i + 1) % 4]);
        ring[(i + 1) % 4]->set_previous(ring[i]);
    }
    CONE* side = new CONE(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0));
    return new FACE(loop_of(ring[0]), bottom_face, side, FORWARD);
}

// A round cone on the base circle of radius 1 in z = 0, narrowing upwards at a rise of 2 per
// unit of radius: to its apex at z = 2, or cut off by a plane at z = 1 (radius 1/2; the apex
// then lies outside the body's box).
FACE* cone_faces(bool with_tip) {
    EDGE* base = circle_edge(position(0, 0, 0), unit_vector(0, 0, -1), 1.0);
    FACE* base_face = new FACE(loop_of(self_linked(base, FORWARD)), nullptr,
                               new PLANE(position(0, 0, 0), unit_vector(0, 0, -1)), FORWARD);
    CONE* side = new CONE(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, -1.0, 2.0));
    if (with_tip) {
        LOOP* loops = loop_of(self_linked(base, REVERSED), loop_of(self_linked(point_edge(position(0, 0, 2)), FORWARD)));
        return new FACE(loops, base_face, side, FORWARD);
    }
    EDGE* rim = circle_edge(position(0, 0, 1), unit_vector(0, 0, 1), 0.5);
    FACE* top_face = new FACE(loop_of(self_linked(rim, FORWARD)), base_face,
                              new PLANE(position(0, 0, 1), unit_vector(0, 0, 1)), FORWARD);
    LOOP* loops = loop_of(self_linked(base, REVERSED), loop_of(self_linked(rim, REVERSED)));
    return new FACE(loops, top_face, side, FORWARD);
}

// A block [-6, 6] x [-6, 6] x [0, 2] drilled through by four holes of radius 1 at (+-3, +-3):
// ten faces, enough for the query's tree of face boxes.
FACE* drilled_block() {
    FACE* faces = polyhedron_faces({{-6, -6, 0}, {6, -6, 0}, {6, 6, 0}, {-6, 6, 0},
                                    {-6, -6, 2}, {6, -6, 2}, {6, 6, 2}, {-6, 6, 2}},
                                   {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    FACE* bottom = faces;
    FACE* top = faces->next_face();
    FACE* last = faces;
    while (last->next_face() != nullptr) last = last->next_face();
    for (double cx : {-3.0, 3.0})
        for (double cy : {-3.0, 3.0}) {
            // The top's hole runs clockwise seen from above, the bottom's anticlockwise: each
            // face lies to the left of its loops seen from outside.
            EDGE* upper = circle_edge(position(cx, cy, 2), unit_vector(0, 0, -1), 1.0);
            EDGE* lower = circle_edge(position(cx, cy, 0), unit_vector(0, 0, 1), 1.0);
            for (auto [face, rim] : {std::pair{top, upper}, std::pair{bottom, lower}}) {
                LOOP* hole = loop_of(self_linked(rim, FORWARD), face->loop());
                hole->set_face(face);
                face->set_loop(hole);
            }
            CONE* wall = new CONE(cone(position(cx, cy, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0));
            FACE* f = new FACE(loop_of(self_linked(upper, REVERSED), loop_of(self_linked(lower, REVERSED))), nullptr,
                               wall, REVERSED);
            last->set_next(f);
            last = f;
        }
    return faces;
}

// An L-shaped block: [0, 2] x [0, 2] x [0, 1] less the quarter [1, 2] x [1, 2] x [0, 1]. Every
// face is a plane, so each has the solid on a convex side; the notch's two faces do not bound
// the solid alone.
FACE* l_block() {
    return polyhedron_faces({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0},
                             {0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}, {1, 2, 1}, {0, 2, 1}},
                            {{0, 5, 4, 3, 2, 1}, {6, 7, 8, 9, 10, 11}, {0, 1, 7, 6}, {1, 2, 8, 7}, {2, 3, 9, 8},
                             {3, 4, 10, 9}, {4, 5, 11, 10}, {5, 0, 6, 11}});
}

// An L with its notch at the low corner: [0, 2] x [0, 2] x [0, 1] less [0, 1] x [0, 1.25] x
// [0, 1]. A ray from the notch along the first fixed direction enters the solid through a notch
// face and leaves it through the top.
FACE* l_block_notched_low() {
    return polyhedron_faces({{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 1.25, 0}, {1, 1.25, 0},
                             {1, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {0, 1.25, 1}, {1, 1.25, 1}},
                            // Each face from a convex corner: its normal is taken from its first three.
                            {{1, 0, 5, 4, 3, 2}, {6, 7, 8, 9, 10, 11}, {0, 1, 7, 6}, {1, 2, 8, 7}, {2, 3, 9, 8},
                             {3, 4, 10, 9}, {4, 5, 11, 10}, {5, 0, 6, 11}});
}

// A cone standing tangent on a unit ball: the apex at z = 2, the tangent circle at z = 1/2 of
// radius sqrt(3)/2, the ball's face below it. The solid is convex and every face has it on the
// surface's convex side, yet its tip lies outside the ball: it is not the intersection of the
// ball and the cone's region.
FACE* cone_on_ball() {
    const double r = std::sqrt(3.0) / 2.0;
    EDGE* circle = circle_edge(position(0, 0, 0.5), unit_vector(0, 0, 1), r);
    FACE* ball = new FACE(loop_of(self_linked(circle, REVERSED)), nullptr, new SPHERE(sphere(position(), 1.0)), FORWARD);
    CONE* side = new CONE(cone(position(0, 0, 0.5), unit_vector(0, 0, 1), vector(r, 0, 0), 1.0, -0.5, std::sqrt(3.0) / 2.0));
    LOOP* loops = loop_of(self_linked(circle, FORWARD), loop_of(self_linked(point_edge(position(0, 0, 2)), FORWARD)));
    return new FACE(loops, ball, side, FORWARD);
}

// The faces of a body as the proof reads them.
std::vector<gauged_face> gauged_faces_of(BODY* b) {
    std::vector<gauged_face> out;
    for (FACE* f = b->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
        out.push_back({&f->geometry()->equation(), f->sense() == REVERSED, get_face_box(f), f, nullptr});
    return out;
}

struct model_case {
    const char* name;
    FACE* (*make)();
    bool convex;
};

FACE* cube() { return cube_faces(); }
FACE* cylinder() { return cylinder_faces(1, 2); }
FACE* ball() { return new FACE(nullptr, nullptr, new SPHERE(sphere(position(1, 2, 3), 1.5)), FORWARD); }
FACE* tipped_cone() { return cone_faces(true); }
FACE* frustum() { return cone_faces(false); }
FACE* ring() { return new FACE(nullptr, nullptr, new TORUS(torus(position(0, 0, 0), unit_vector(0, 0, 1), 3, 1)), FORWARD); }

const model_case models[] = {
    {"cube", cube, true},
    {"cylinder", cylinder, true},
    {"seamed_cylinder", seamed_cylinder, true},
    {"ball", ball, true},
    {"cone_with_its_tip", tipped_cone, true},
    {"frustum_apex_outside_the_box", frustum, true},
    {"torus", ring, false},
    {"drilled_block", drilled_block, false},
    {"l_block", l_block, false},
    {"l_block_notched_low", l_block_notched_low, false},
    {"cone_on_a_ball", cone_on_ball, false},
};

// Points to classify: a lattice through the box grown by a tenth; each face's interior point
// with points on its normal at 0.5, 1.5, 2.5, 4 and 10 resabs and a thousandth of the box either
// side (the band and just beyond it); points on the seams of periodic surfaces (where bounded
// across them) and off them; the vertices and the edges' middles, and points a few resabs off
// them.
std::vector<position> table_of(BODY* b) {
    std::vector<position> points;
    const box bounds = get_body_box(b).enlarged(0.1 * get_body_box(b).diagonal());
    const position low = bounds.low(), high = bounds.high();
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            for (int k = 0; k <= 8; ++k)
                points.emplace_back(low.x() + (high.x() - low.x()) * (i + 0.013) / 8.0,
                                    low.y() + (high.y() - low.y()) * (j + 0.029) / 8.0,
                                    low.z() + (high.z() - low.z()) * (k + 0.007) / 8.0);
    const double thousandth = 1e-3 * bounds.diagonal();
    for (FACE* f = b->lump()->shell()->first_face(); f != nullptr; f = f->next_face()) {
        position p;
        par_pos uv;
        if (!find_interior_point(f, p, uv)) continue;
        vector n = f->geometry()->equation().eval_normal(uv);
        if (f->sense() == REVERSED) n = -n;
        points.push_back(p);
        for (double d : {0.5 * resabs, 1.5 * resabs, 2.5 * resabs, 4 * resabs, 10 * resabs, thousandth}) {
            points.push_back(p + d * n);
            points.push_back(p - d * n);
        }
        // On the seam of a periodic surface (a sphere's, cylinder's, cone's or torus's start
        // of longitude), and just off it.
        const surface& surf = f->geometry()->equation();
        if (surf.periodic_v()) {
            // Along the axis between the face box's ends where the surface runs on unbounded.
            const double a = surf.param(get_face_box(f).low()).u, b = surf.param(get_face_box(f).high()).u;
            const interval u = surf.param_range_u().finite() ? surf.param_range_u() : interval(std::min(a, b), std::max(a, b));
            for (int i = 1; i < 8; ++i) {
                const par_pos at(u.interpolate(i / 8.0), surf.param_range_v().start_pt());
                const position q = surf.eval_position(at);
                vector m = surf.eval_normal(at);
                if (f->sense() == REVERSED) m = -m;
                for (double d : {0.0, 1.5 * resabs, 4 * resabs, thousandth}) {
                    points.push_back(q + d * m);
                    points.push_back(q - d * m);
                }
            }
        }
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            COEDGE* c = l->start();
            do {
                EDGE* e = c->edge();
                for (const position& q : {e->start_pos(), edge_mid_pos(e)}) {
                    points.push_back(q);
                    for (double d : {3 * resabs, thousandth}) {
                        points.push_back(q + d * n);
                        points.push_back(q - d * n);
                    }
                }
                c = c->next();
            } while (c != nullptr && c != l->start());
        }
    }
    return points;
}

// The class by rays alone (a lump query casts rays for every point), or unknown when the
// rays cannot tell.
point_containment by_rays(const position& p, BODY* b) {
    point_containment c = point_unknown;
    if (catch_error([&] { c = point_in_lump(p, b->lump()); }) != 0) return point_unknown;
    return c;
}

using ConvexContainment = kept_bodies_test;

// The proof accepts the convex primitives and refuses the torus, the drilled block, the L block
// (a test that each face has the solid on a convex side of its surface accepts it) and the cone
// on the ball (convex, every edge convex, yet not its faces' regions' intersection).
TEST_F(ConvexContainment, TheProofAcceptsConvexPrimitivesAlone) {
    for (const model_case& m : models) {
        BODY* b = keep(m.make());
        EXPECT_EQ(convex_solid::prove(gauged_faces_of(b)) != nullptr, m.convex) << m.name;
    }
}

// Every class the signs give is the rays' class: outside where a gauge is beyond its reach,
// the inner region's class (inside, from the proof) where all gauges are below the band, and
// the boundary where the gauges alone put the point there. On the convex primitives the signs
// decide most of the lattice.
TEST_F(ConvexContainment, EachSignClassIsTheRaysClass) {
    for (const model_case& m : models) {
        if (!m.convex) continue;
        SCOPED_TRACE(m.name);
        BODY* b = keep(m.make());
        std::unique_ptr<convex_solid> solid = convex_solid::prove(gauged_faces_of(b));
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->inner_class(), point_inside);
        int decided = 0, on_boundary = 0, wrong = 0;
        const std::vector<position> points = table_of(b);
        for (const position& p : points) {
            const point_containment rays = by_rays(p, b);
            const convex_solid::sign_class s = solid->classify(p);
            if (s == convex_solid::sign_class::outside) {
                ++decided;
                wrong += rays != point_outside;
            } else if (s == convex_solid::sign_class::inner) {
                ++decided;
                wrong += rays != point_inside;
            } else if (solid->on_boundary(p)) {
                ++on_boundary;
                wrong += rays != point_boundary;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(decided, 600) << "of " << points.size();
        EXPECT_GT(on_boundary, 0);
    }
}

// The batch query classifies every point of the table as the rays do, one by one and with its
// sides, on every model: by signs on the convex ones, by rays (through the tree of face boxes on
// the drilled block) on the others.
TEST_F(ConvexContainment, TheBatchQueryAgreesWithTheRays) {
    for (const model_case& m : models) {
        SCOPED_TRACE(m.name);
        BODY* b = keep(m.make());
        const std::vector<position> points = table_of(b);
        body_containment_query query(b);
        int wrong = 0, compared = 0;
        for (const position& p : points) {
            const point_containment rays = by_rays(p, b);
            if (rays == point_unknown) continue;
            point_containment batch = point_unknown;
            if (catch_error([&] { batch = query.classify(p); }) != 0) batch = point_unknown;
            ++compared;
            wrong += batch != rays;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(compared, 700);
        // Each point with its sides along the normals of the lattice's diagonal and of z.
        int wrong_sides = 0;
        for (const unit_vector& n : {unit_vector(0, 0, 1), normalise(vector(1, 1, 1))})
            for (std::size_t i = 729; i < points.size(); ++i) {
                const double d = 4 * resabs;
                const position& p = points[i];
                const point_containment at = by_rays(p, b), ahead = by_rays(p + d * n, b), behind = by_rays(p - d * n, b);
                if (at == point_unknown || ahead == point_unknown || behind == point_unknown) continue;
                body_containment_query::point_with_sides s;
                if (catch_error([&] { s = query.classify_with_sides(p, n, d); }) != 0) continue;
                wrong_sides += s.at != at || s.ahead != ahead || s.behind != behind;
            }
        EXPECT_EQ(wrong_sides, 0);
    }
}

// A query told where its points lie (its focus) classifies every point of the table as the
// rays do, one by one and with sides, whatever the focus: the whole box, each octant of it, and
// on the drilled block and the L block regions where the top's and bottom's planes hold no
// loop (between the holes, where their part lies inside the faces; in the L's notch, where it
// lies outside) and one round a hole.
TEST_F(ConvexContainment, AFocusedQueryAgreesWithTheRays) {
    struct focus_case {
        const char* model;
        box region;
    };
    const focus_case named[] = {
        {"drilled_block", box(position(-1.5, -1.5, -1), position(1.5, 1.5, 3))},
        {"drilled_block", box(position(-5.5, -1.5, 0.5), position(5.5, 1.5, 1.5))},
        {"drilled_block", box(position(2, 2, -1), position(4, 4, 3))},
        {"l_block", box(position(1.3, 1.3, -0.5), position(1.7, 1.7, 1.5))},
        {"l_block", box(position(0.2, 0.2, -0.5), position(0.8, 1.7, 1.5))},
        // Its top 3 resabs under the top face: the face is not in the focus, yet within the
        // sides' reach of the focus's points just under it.
        {"l_block", box(position(0.2, 0.2, 0.2), position(0.8, 1.7, 1 - 3 * resabs))},
        // In the notch: the rays leave the focus, enter the solid through a notch face (not in
        // the focus) and leave it through the top (in it, beyond the focus).
        {"l_block_notched_low", box(position(0.3, 0.3, -0.5), position(0.7, 0.7, 1.5))},
    };
    int focused = 0;
    for (const model_case& m : models) {
        BODY* b = keep(m.make());
        const box whole = get_body_box(b).enlarged(0.1 * get_body_box(b).diagonal());
        std::vector<box> regions = {whole};
        const position low = whole.low(), mid = whole.mid(), high = whole.high();
        for (int corner = 0; corner < 8; ++corner)
            regions.push_back(box(position(corner & 1 ? mid.x() : low.x(), corner & 2 ? mid.y() : low.y(),
                                           corner & 4 ? mid.z() : low.z()),
                                  position(corner & 1 ? high.x() : mid.x(), corner & 2 ? high.y() : mid.y(),
                                           corner & 4 ? high.z() : mid.z())));
        for (const focus_case& f : named)
            if (std::string(f.model) == m.name) regions.push_back(f.region);
        const std::vector<position> points = table_of(b);
        std::vector<point_containment> rays;
        for (const position& p : points) rays.push_back(by_rays(p, b));
        for (const box& region : regions) {
            SCOPED_TRACE(std::string(m.name) + " focus " + std::to_string(region.low().x()) + " " +
                         std::to_string(region.low().y()) + " " + std::to_string(region.low().z()));
            body_containment_query query(b);
            query.focus(region);
            int wrong = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (rays[i] == point_unknown) continue;
                point_containment c = point_unknown;
                if (catch_error([&] { c = query.classify(points[i]); }) != 0) c = point_unknown;
                wrong += c != rays[i];
                focused += region.contains(points[i]);
            }
            EXPECT_EQ(wrong, 0);
            const double d = 4 * resabs;
            int wrong_sides = 0;
            for (const unit_vector& n : {unit_vector(0, 0, 1), normalise(vector(1, 1, 1))})
                for (std::size_t i = 729; i < points.size(); ++i) {
                    const position& p = points[i];
                    const point_containment ahead = by_rays(p + d * n, b), behind = by_rays(p - d * n, b);
                    if (rays[i] == point_unknown || ahead == point_unknown || behind == point_unknown) continue;
                    body_containment_query::point_with_sides s;
                    if (catch_error([&] { s = query.classify_with_sides(p, n, d); }) != 0) continue;
                    wrong_sides += s.at != rays[i] || s.ahead != ahead || s.behind != behind;
                }
            EXPECT_EQ(wrong_sides, 0);
        }
    }
    EXPECT_GT(focused, 5000);
}

// The tip of the cone on the ball lies outside the ball and inside the solid: a query that took
// the ball's and the cone's regions for the solid would put it outside.
TEST_F(ConvexContainment, TheConeOnTheBallKeepsItsTip) {
    BODY* b = keep(cone_on_ball());
    body_containment_query query(b);
    const position tip(0, 0, 1.8), in_ball(0, 0, -0.5), beside(0.8, 0, 1.2);
    EXPECT_EQ(query.classify(in_ball), point_inside);
    EXPECT_EQ(query.classify(tip), point_inside);
    EXPECT_EQ(query.classify(beside), point_outside);
    EXPECT_EQ(by_rays(tip, b), point_inside);
}

}  // namespace
