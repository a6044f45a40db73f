// Repairing a torus face whose loops are rings round the tube: neighbouring rings pair into one
// face per band; too few loops or rings change nothing, an odd number of rings is refused.
#include "setrix.hxx"

#include "block_splitting.hxx"
#include "closed_spline_bodies.hxx"
#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "setrix_test_support.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/torus.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include "non_zero_genus.hxx"

namespace {

constexpr double major = 3.0, minor = 1.0;

class NonZeroGenus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_booleans(), 1);
        ASSERT_TRUE(api_make_torus(major, minor, ring).ok());
        ENTITY_LIST faces;
        get_faces(ring, faces);
        ASSERT_EQ(faces.count(), 1);
        face = static_cast<FACE*>(faces[0]);
        ASSERT_EQ(face->loop(), nullptr);
    }
    void TearDown() override {
        delete_body(ring);
        flush_lost_entities();
        terminate_booleans();
    }
    // A circle round the tube at the angle (degrees) about the axis, as a loop of the face;
    // `flip` runs it the other way.
    LOOP* add_meridian(double degrees, bool flip) {
        const double a = degrees * M_PI / 180.0;
        const vector out(std::cos(a), std::sin(a), 0);
        const unit_vector along = normalise(vector(-std::sin(a), std::cos(a), 0) * (flip ? -1.0 : 1.0));
        EDGE* edge = make_edge_ellipse(position(0, 0, 0) + major * out, along, minor * out, 1.0, 0.0, 2.0 * M_PI);
        LOOP* loop = add_one_edge_loop(face, edge);
        loops.push_back(loop);
        return loop;
    }
    std::vector<FACE*> torus_faces() const {
        ENTITY_LIST list;
        get_faces(ring, list);
        std::vector<FACE*> faces;
        for (int i = 0; i < list.count(); ++i) faces.push_back(static_cast<FACE*>(list[i]));
        return faces;
    }
    static int loop_count(FACE* f) {
        int n = 0;
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) ++n;
        return n;
    }
    BODY* ring = nullptr;
    FACE* face = nullptr;
    std::vector<LOOP*> loops;
};

TEST_F(NonZeroGenus, GenusOfSurfaces) {
    EXPECT_EQ(get_surface_genus(torus(position(0, 0, 0), unit_vector(0, 0, 1), 3, 1)), 1);
    EXPECT_EQ(get_surface_genus(plane(position(0, 0, 0), unit_vector(0, 0, 1))), 0);
    EXPECT_EQ(get_surface_genus(sphere(position(0, 0, 0), 1)), 0);
}

// A loop winding round a periodic direction rings the surface unless the surface's line along
// that direction collapses to a point (then the loop slides onto the point and divides the
// surface): on a doubly periodic spline torus pinched at one meridian (the line of constant v
// at the v range's ends), a loop round the tube (winding u) is no ring, one round the axis is;
// on the ring torus both are; a loop that winds nothing is none.
TEST_F(NonZeroGenus, LoopsRoundACollapsedDirectionAreNoRings) {
    const spline pinched(pinched_torus_spline());
    ASSERT_TRUE(pinched.singular_v(pinched.param_range_v().start_pt()));
    const torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 3, 1);
    auto loop = [](int type, int winding_u, int winding_v) {
        loop_class_data d;
        d.loop_type = d.u_class = d.v_class = type;
        d.winding_u = winding_u;
        d.winding_v = winding_v;
        return d;
    };
    EXPECT_FALSE(loop_rings_surface(pinched, loop(3, 1, 0)));
    EXPECT_FALSE(loop_rings_surface(pinched, loop(3, -1, 0)));
    EXPECT_TRUE(loop_rings_surface(pinched, loop(3, 0, 1)));
    EXPECT_TRUE(loop_rings_surface(pinched, loop(3, 1, 1)));
    EXPECT_TRUE(loop_rings_surface(ring, loop(3, 1, 0)));
    EXPECT_TRUE(loop_rings_surface(ring, loop(3, 0, 1)));
    EXPECT_FALSE(loop_rings_surface(ring, loop(1, 0, 0)));
    EXPECT_FALSE(loop_rings_surface(pinched, loop(2, 0, 0)));
}

TEST_F(NonZeroGenus, FourRingsRoundTheTubeMakeTwoBandsOfNeighbours) {
    const double angles[] = {45, 135, 225, 315};
    for (int i = 0; i < 4; ++i) add_meridian(angles[i], i % 2 == 1);
    fix_non_zero_genus_face(face);
    std::vector<FACE*> faces = torus_faces();
    ASSERT_EQ(faces.size(), 2u);
    for (FACE* f : faces) {
        EXPECT_EQ(f->geometry(), face->geometry());
        ASSERT_EQ(loop_count(f), 2);
        // The two rings of a band are neighbours along the tube: 90 degrees apart.
        auto index = [this](LOOP* l) { return static_cast<int>(std::find(loops.begin(), loops.end(), l) - loops.begin()); };
        const int a = index(f->loop()), b = index(f->loop()->next());
        EXPECT_EQ(std::abs(a - b) % 2, 1) << a << " " << b;
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) EXPECT_EQ(l->face(), f);
    }
}

TEST_F(NonZeroGenus, TooFewLoopsChangeNothingAndAnOddRingCountIsRefused) {
    for (double a : {45.0, 135.0, 225.0}) add_meridian(a, false);
    fix_non_zero_genus_face(face);
    EXPECT_EQ(torus_faces().size(), 1u);
    EXPECT_EQ(loop_count(face), 3);

    add_meridian(300, true);
    add_meridian(330, false);
    const err_mess_type code = raised([this] { fix_non_zero_genus_face(face); });
    EXPECT_EQ(code, tidy_error_code(ODD_RING_COUNT));
    EXPECT_EQ(torus_faces().size(), 1u);
    EXPECT_EQ(loop_count(face), 5);
}

}  // namespace
