// Ordering spokes round a vertex on the top face of a block: a scrambled star comes out in
// angular order about the face normal (clockwise seen from it) or about a given normal, spokes
// leaving in one direction are ordered by curvature, and spokes that cannot be told apart,
// a missing normal or a missing datum are errors.
#include "setrix.hxx"

#include "makrin.hxx"
#include "setrix_test_support.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "coedge_sequencing.hxx"

namespace {

const position centre(0, 0, 1);

class CoedgeSequencing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_booleans(), 1);
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
        top = find_face(block, unit_vector(0, 0, 1));
        hub = new VERTEX(new APOINT(centre));
    }
    void TearDown() override {
        // The spokes' coedges own their attributes and, the last of a ring, their edge.
        std::vector<COEDGE*> coedges;
        for (COEDGE* c : spokes) coedges.insert(coedges.end(), {c, c->partner()});
        for (COEDGE* c : coedges) c->lose();
        for (EDGE* e : edges) e->lose();
        delete_body(block);
        flush_lost_entities();
        terminate_booleans();
    }
    // A spoke from the hub: a leaving and an arriving coedge turning round at the far end,
    // each with an attribute naming the top face (or no face).
    COEDGE* add_spoke(EDGE* edge, bool on_face = true) {
        VERTEX* own_start = edge->start();
        edge->set_start(hub);
        own_start->lose();
        if (hub->count_edges() == 0) hub->add_edge(edge);
        COEDGE* leaving = new COEDGE(edge, FORWARD, nullptr, nullptr);
        COEDGE* back = new COEDGE(edge, REVERSED, nullptr, nullptr);
        leaving->set_next(back);
        back->set_previous(leaving);
        new ATTRIB_INTCOED(leaving, on_face ? top : nullptr, face_unknown, nullptr, coedge_face);
        new ATTRIB_INTCOED(back, on_face ? top : nullptr, face_unknown, nullptr, coedge_face);
        edges.push_back(edge);
        spokes.push_back(leaving);
        return leaving;
    }
    COEDGE* straight_spoke(double degrees, double length = 0.5, bool on_face = true) {
        const double a = degrees * M_PI / 180.0;
        return add_spoke(make_edge_line(centre, centre + length * vector(std::cos(a), std::sin(a), 0)), on_face);
    }
    // An arc of radius 1 leaving the hub along +x, turning left (+y) or right.
    COEDGE* arc_spoke(bool left) {
        const vector side(0, left ? 1 : -1, 0);
        EDGE* edge = make_edge_ellipse(centre + side, unit_vector(0, 0, left ? 1 : -1), -side, 1.0, 0.0, 0.5);
        return add_spoke(edge);
    }
    // Links the spokes round the hub in the given order of their indices.
    void link_cycle(const std::vector<int>& order) {
        for (size_t i = 0; i < order.size(); ++i) {
            COEDGE* arriving = spokes[order[i]]->partner();
            COEDGE* next = spokes[order[(i + 1) % order.size()]];
            arriving->set_next(next);
            next->set_previous(arriving);
        }
    }
    // The spokes round the hub from `first`, as indices.
    std::vector<int> cycle_from(COEDGE* first) const {
        std::vector<int> order;
        COEDGE* c = first;
        do {
            order.push_back(static_cast<int>(std::find(spokes.begin(), spokes.end(), c) - spokes.begin()));
            c = c->partner()->next();
        } while (c != first && order.size() <= spokes.size());
        return order;
    }
    BODY* block = nullptr;
    FACE* top = nullptr;
    VERTEX* hub = nullptr;
    std::vector<EDGE*> edges;
    std::vector<COEDGE*> spokes;
};

TEST_F(CoedgeSequencing, ScrambledStarComesOutClockwiseAboutTheFaceNormal) {
    for (double a : {0.0, 90.0, 200.0, 300.0, 45.0}) straight_spoke(a);
    link_cycle({0, 3, 1, 4, 2});
    sequence_vertex(hub, NULL_REF);
    // From the datum (0 degrees) the others follow by decreasing angle about +z.
    EXPECT_EQ(cycle_from(spokes[0]), (std::vector<int>{0, 3, 2, 1, 4}));
}

TEST_F(CoedgeSequencing, GivenNormalTurnsTheOrder) {
    for (double a : {0.0, 90.0, 200.0, 300.0}) straight_spoke(a);
    link_cycle({0, 2, 1, 3});
    COEDGE* first = sequence_coedges(spokes[0], nullptr, unit_vector(0, 0, -1), spokes[0], spokes[0], NULL_REF);
    EXPECT_EQ(first, spokes[0]);
    EXPECT_EQ(cycle_from(first), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(CoedgeSequencing, SpokesLeavingTogetherAreOrderedByCurvature) {
    straight_spoke(180);
    straight_spoke(0);
    arc_spoke(/*left=*/false);
    arc_spoke(/*left=*/true);
    link_cycle({0, 2, 1, 3});
    ENTITY_LIST branches;
    sequence_coedges(spokes[0], nullptr, unit_vector(0, 0, 1), spokes[0], spokes[0], branches);
    // Clockwise about +z: the arc bending left first, then the straight, then the one bending right.
    EXPECT_EQ(cycle_from(spokes[0]), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_EQ(branches.count(), 1);
}

TEST_F(CoedgeSequencing, SpokeAlongTheDatumGoesLastWithoutACuspAndOnlyTheFirstKeepsTheBodyCoedge) {
    straight_spoke(0);
    straight_spoke(90);
    straight_spoke(200);
    arc_spoke(/*left=*/false);
    // Without a body coedge the datum counts as a cusp: the more curved arc goes to the front.
    link_cycle({0, 3, 1, 2});
    sequence_coedges(spokes[0], nullptr, unit_vector(0, 0, 1), spokes[0], spokes[0], NULL_REF);
    EXPECT_EQ(cycle_from(spokes[0]), (std::vector<int>{0, 3, 2, 1}));
    // Beside a body coedge whose loop arrives from elsewhere it goes after all others.
    link_cycle({0, 3, 1, 2});
    COEDGE* body_coedge = top->loop()->start();
    auto attrib = [](COEDGE* c) {
        return static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
    };
    for (COEDGE* c : spokes) attrib(c)->set_body_coedge(body_coedge);
    COEDGE* first = sequence_coedges(spokes[0], body_coedge, unit_vector(0, 0, 1), spokes[0], spokes[0], NULL_REF);
    EXPECT_EQ(first, spokes[0]);
    EXPECT_EQ(cycle_from(first), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(attrib(spokes[0])->body_coedge(), body_coedge);
    for (int i : {1, 2, 3}) EXPECT_EQ(attrib(spokes[i])->body_coedge(), nullptr);
}

TEST_F(CoedgeSequencing, SpokesThatCannotBeToldApartAreAnError) {
    straight_spoke(180);
    straight_spoke(0, 0.5);
    straight_spoke(0, 0.7);
    link_cycle({0, 1, 2});
    EXPECT_EQ(raised([this] { sequence_vertex(hub, NULL_REF); }), boolean_error_code(OSCULATING_CURVES));
}

TEST_F(CoedgeSequencing, OneSpokeHasItsFreeEndsCut) {
    COEDGE* only = straight_spoke(30);
    link_cycle({0});
    sequence_vertex(hub, NULL_REF);
    EXPECT_EQ(only->previous(), nullptr);
    EXPECT_EQ(only->partner()->next(), nullptr);
}

TEST_F(CoedgeSequencing, MissingNormalOrDatumIsAnError) {
    straight_spoke(0, 0.5, /*on_face=*/false);
    straight_spoke(120, 0.5, /*on_face=*/false);
    straight_spoke(240, 0.5, /*on_face=*/false);
    link_cycle({0, 2, 1});
    EXPECT_EQ(raised([this] { sequence_vertex(hub, NULL_REF); }), boolean_error_code(NO_FACE_NORMAL));
    EXPECT_EQ(cycle_from(spokes[0]), (std::vector<int>{0, 2, 1}));

    COEDGE* body_coedge = top->loop()->start();
    static_cast<ATTRIB_INTCOED*>(find_attrib(spokes[0], ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1))
        ->set_body_coedge(body_coedge);
    EXPECT_EQ(raised([this] { sequence_coedge_chunk(nullptr, spokes[0], spokes[0], NULL_REF); }),
              boolean_error_code(NULL_DATUM_COEDGE));
}

}  // namespace
