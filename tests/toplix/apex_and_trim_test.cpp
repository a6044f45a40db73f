// Apex tests on cones and tori, the edge killer keeping apex vertices, and edge trimming.

#include <gtest/gtest.h>

#include <cmath>

#include "euler_fixtures.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/errors.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"
#include "toplix.hxx"

namespace {

// A vertex at a point and a face on a surface, with nothing linked.
struct probe {
    VERTEX* vertex;
    FACE* face;
    probe(const position& p, SURFACE* surface, REVBIT sense = FORWARD)
        : vertex(new VERTEX(new APOINT(p))), face(new FACE(nullptr, nullptr, surface, sense)) {}
    ~probe() {
        vertex->lose();
        face->lose();
        flush_lost_entities();
    }
};

const double half = std::sqrt(0.5);

// A 45 degree cone on the unit circle about +z at the origin: apex at (0, 0, -1). With both
// signs flipped it is the same cone with the normal pointing inwards.
SURFACE* unit_cone(double sign = 1.0) {
    return make_surface(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, sign * half,
                             sign * half));
}

// The one face of a body fresh from minob, put on the unit cone.
FACE* face_on_unit_cone(BODY* body) {
    FACE* face = body->lump()->shell()->face();
    face->set_geometry(unit_cone());
    return face;
}

TEST(ConeApex, TipBaseAndCylinder) {
    struct row {
        const char* what;
        SURFACE* surface;
        REVBIT sense;
        position at;
        int expected;
    };
    const row rows[] = {
        {"tip", unit_cone(), FORWARD, position(0, 0, -1), 1},
        {"tip of reversed face", unit_cone(), REVERSED, position(0, 0, -1), 1},
        {"tip with inward normal", unit_cone(-1.0), FORWARD, position(0, 0, -1), 1},
        {"base circle", unit_cone(), FORWARD, position(1, 0, 0), 0},
        {"axis above the base", unit_cone(), FORWARD, position(0, 0, 1), 0},
        {"cylinder axis point", make_surface(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0)),
         FORWARD, position(0, 0, 0), 0},
        {"plane", make_surface(plane(position(0, 0, 0), unit_vector(0, 0, 1))), FORWARD, position(0, 0, 0), 0},
    };
    for (const row& r : rows) {
        probe p(r.at, r.surface, r.sense);
        EXPECT_EQ(cone_apex(p.vertex, p.face), r.expected) << r.what;
        EXPECT_EQ(torus_apex(p.vertex, p.face), 0) << r.what;
    }
}

TEST(TorusApex, RingSpindleHornAndNearlyHorn) {
    struct row {
        const char* what;
        double major, minor;
        position at;
        int expected;
    };
    const double root3 = std::sqrt(3.0);
    const row rows[] = {
        {"ring centre", 2.0, 1.0, position(0, 0, 0), 0},
        {"ring outer equator", 2.0, 1.0, position(3, 0, 0), 0},
        {"spindle upper apex", 1.0, 2.0, position(0, 0, root3), 1},
        {"spindle lower apex", 1.0, 2.0, position(0, 0, -root3), 1},
        {"spindle centre", 1.0, 2.0, position(0, 0, 0), 0},
        {"horn centre", 1.0, 1.0, position(0, 0, 0), 1},
        {"horn off centre", 1.0, 1.0, position(0, 0, 0.5), 0},
        // Minor radius short of the major by less than resabs: its hole is narrower than the
        // tolerance, so the centre is its apex (no square root of a negative number).
        {"nearly horn centre", 1.0, 1.0 - 0.5 * resabs, position(0, 0, 0), 1},
        {"nearly horn off axis", 1.0, 1.0 - 0.5 * resabs, position(0.5, 0, 0), 0},
    };
    for (const row& r : rows) {
        probe p(r.at, make_surface(torus(position(0, 0, 0), unit_vector(0, 0, 1), r.major, r.minor)));
        EXPECT_EQ(torus_apex(p.vertex, p.face), r.expected) << r.what;
        EXPECT_EQ(cone_apex(p.vertex, p.face), 0) << r.what;
    }
}

TEST(CoedgeStartAtApex, FaceWithoutSurfaceGivesZero) {
    BODY* body = minob(position(0, 0, 0));
    EXPECT_EQ(coedge_start_at_apex(body->lump()->shell()->face()->loop()->start()), 0);
    EXPECT_EQ(coedge_start_at_apex(nullptr), 0);
    discard(body);
}

TEST(CoedgeStartAtApex, DispatchesToTheConeTest) {
    BODY* body = minob(position(0, 0, -1));
    FACE* face = face_on_unit_cone(body);
    COEDGE* c = face->loop()->start();
    EXPECT_EQ(coedge_start_at_apex(c), 1);
    face->set_geometry(make_surface(plane(position(0, 0, 0), unit_vector(0, 0, 1))));
    EXPECT_EQ(coedge_start_at_apex(c), 0);
    discard(body);
}

TEST(Ke, SpurEndingAtAConeApexIsNotKilledThere) {
    // A spur from the base circle up to the apex, on a face lying on the cone: the apex end
    // is kept, so ke kills the base end (free, no apex) instead.
    BODY* body = minob(position(0, 0, -1));
    FACE* face = face_on_unit_cone(body);
    COEDGE* c = face->loop()->start();
    VERTEX* apex = c->start();
    COEDGE* spur = adev(c, new APOINT(position(1, 0, 0)),
                        make_curve(straight(position(0, 0, -1), normalise(vector(1, 0, 1)))), nullptr,
                        nullptr, nullptr, 1);
    COEDGE* spur2 = adev(spur, new APOINT(position(2, 0, 1)),
                         make_curve(straight(position(1, 0, 0), normalise(vector(1, 0, 1)))), nullptr,
                         nullptr, nullptr, 1);
    ASSERT_EQ(cone_apex(apex), 1);
    // The first edge runs apex -> base; after the second spur only its apex end is free.
    EXPECT_EQ(ke(spur2->edge()), nullptr);
    flush_lost_entities();
    EXPECT_EQ(count_topology(body).vertices, 2);
    // Now the remaining edge is free at both ends, one end at the apex: kev kills the free
    // base end and the apex vertex stays with a degenerate edge.
    EXPECT_EQ(ke(spur->edge()), nullptr);
    flush_lost_entities();
    EXPECT_FALSE(apex->is_lost());
    EXPECT_EQ(count_topology(body).vertices, 1);
    discard(body);
}

TEST(Ke, SpurWhoseOnlyFreeEndIsAnApexSplitsTheLoopInstead) {
    // P -> B, then a spur B -> apex: the apex end is free but kept, the other end is not free.
    BODY* body = minob(position(2, 0, 0));
    FACE* face = face_on_unit_cone(body);
    COEDGE* pb = adev(face->loop()->start(), new APOINT(position(1, 0, 0)), nullptr, nullptr, nullptr,
                      nullptr, 1);
    COEDGE* to_apex = adev(pb, new APOINT(position(0, 0, -1)), nullptr, nullptr, nullptr, nullptr, 1);
    VERTEX* apex = to_apex->end();
    ASSERT_EQ(cone_apex(apex, face), 1);
    LOOP* made = ke(to_apex->edge());
    flush_lost_entities();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(apex->is_lost());
    EXPECT_EQ(face->loop(), made);
    COEDGE* isolated = made->start();
    EXPECT_EQ(isolated->next(), isolated);
    EXPECT_EQ(isolated->start(), apex);
    EXPECT_EQ(isolated->edge()->geometry(), nullptr);
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.vertices, 3);
    EXPECT_EQ(n.loops, 2);
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(TrimEdgeGeom, StraightEdgeGetsACurveCutToItsVertices) {
    BODY* body = minob(position(1, 0, 0));
    CURVE* line = make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0)));
    COEDGE* c = adev(body->lump()->shell()->face()->loop()->start(), new APOINT(position(3, 0, 0)), line,
                     nullptr, nullptr, nullptr, 1);
    EDGE* e = c->edge();
    ASSERT_EQ(e->geometry(), line);
    trim_edge_geom(e);
    ASSERT_NE(e->geometry(), line);
    const curve& trimmed = e->geometry()->equation();
    ASSERT_TRUE(trimmed.subsetted());
    EXPECT_NEAR(trimmed.subset_range().start_pt(), 1.0, 1e-9);
    EXPECT_NEAR(trimmed.subset_range().end_pt(), 3.0, 1e-9);
    EXPECT_NEAR(e->start_param(), 1.0, 1e-9);
    EXPECT_NEAR(e->end_param(), 3.0, 1e-9);
    discard(body);
}

TEST(TrimEdgeGeom, ClosedEdgeAndEdgeWithoutCurveAreLeftAlone) {
    BODY* body = minob(position(1, 0, 0));
    COEDGE* c = body->lump()->shell()->face()->loop()->start();
    EDGE* bare = c->edge();
    trim_edge_geom(bare);
    EXPECT_EQ(bare->geometry(), nullptr);
    CURVE* circle = make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
    COEDGE* closed = adev(c, new APOINT(position(1, 0, 0)), circle, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(closed->edge()->geometry(), circle);
    EXPECT_FALSE(circle->equation().subsetted());
    discard(body);
}

TEST(TrimEdgeGeom, ReversedEdgeKeepsItsEnds) {
    BODY* body = minob(position(3, 0, 0));
    CURVE* line = make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0)));
    COEDGE* c = adev(body->lump()->shell()->face()->loop()->start(), new APOINT(position(1, 0, 0)), line,
                     nullptr, nullptr, nullptr, 1);
    EDGE* e = c->edge();
    e->set_sense(REVERSED);
    e->set_param_range(nullptr);
    trim_edge_geom(e);
    ASSERT_NE(e->geometry(), line);
    const curve& trimmed = e->geometry()->equation();
    ASSERT_TRUE(trimmed.subsetted());
    EXPECT_NEAR(trimmed.subset_range().start_pt(), 1.0, 1e-9);
    EXPECT_NEAR(trimmed.subset_range().end_pt(), 3.0, 1e-9);
    EXPECT_TRUE(same_point(e->start_pos(), position(3, 0, 0)));
    discard(body);
}

TEST(TrimEdgeGeom, ExplicitPcurveIsCutWithTheCurve) {
    BODY* body = minob(position(1, 0, 0));
    const straight line_eq(position(0, 0, 0), unit_vector(1, 0, 0));
    const plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    PCURVE* given = new PCURVE(pcurve(line_eq, interval(0.0, 4.0), flat));
    COEDGE* c = adev(body->lump()->shell()->face()->loop()->start(), new APOINT(position(3, 0, 0)),
                     make_curve(line_eq), nullptr, given, nullptr, 0);
    ASSERT_NE(c->geometry(), nullptr);
    EXPECT_NE(c->geometry(), given);
    const interval r = c->geometry()->equation().param_range();
    EXPECT_NEAR(r.start_pt(), 1.0, 1e-6);
    EXPECT_NEAR(r.end_pt(), 3.0, 1e-6);
    EXPECT_EQ(c->partner()->geometry(), nullptr);
    discard(body);
}

TEST(TrimEdgeGeom, PcurveShortOfAPeriodicEdgeRaisesPcurTooShort) {
    BODY* body = minob(position(1, 0, 0));
    const ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    const plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    // The edge runs half way round; its pcurve covers only a quarter.
    PCURVE* short_pcurve = new PCURVE(pcurve(circle, interval(0.0, 0.5 * M_PI), flat));
    const err_mess_type code = catch_error([&] {
        adev(body->lump()->shell()->face()->loop()->start(), new APOINT(position(-1, 0, 0)),
             make_curve(circle), nullptr, short_pcurve, nullptr, 0);
    });
    EXPECT_EQ(code, PCUR_TOO_SHORT_code());
    EXPECT_STREQ(find_err_mess(code), "given pcurve too short for edge");
    discard(body);
}

}  // namespace
