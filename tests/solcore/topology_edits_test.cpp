// Edits in place: reversing a face of the hand-made box, the radial order of the coedges
// round a non-manifold edge, and the traversals by type.
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"
#include "kept_entities_fixture.hxx"
#include "topology_box_fixture.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

class TopologyEdits : public kept_entities_test {};

TEST_F(TopologyEdits, ReversedFaceKeepsItsLoopClosedAndTurnsItsNormal) {
    hand_made_box box3(1.0, 1.0, 1.0, /*with_geometry=*/true);
    keep(box3.body);
    FACE* top = box3.faces[1];
    COEDGE* first = top->loop()->start();
    // Taken before the call because reverse_face edits the face in place; afterwards the old
    // normal can no longer be read from it.
    vector normal_before = coedge_mid_norm(first);
    std::vector<REVBIT> senses;
    // Records the senses in the old next order, so senses[k] belongs to the coedge k steps after
    // first.
    for (COEDGE* c = first;;) {
        senses.push_back(c->sense());
        c = c->next();
        if (c == first) break;
    }
    EXPECT_EQ(reverse_face(top), top);
    EXPECT_EQ(top->sense(), REVERSED);
    int k = 0;
    // The reversal swaps next and previous, so stepping by previous revisits the coedges in the
    // order in which senses was filled. At k = 0 the step reaches the second coedge, compared with
    // senses[1]. At k = 3 it returns to first and breaks before senses[4] would be read, which
    // also skips the last ++k and leaves k at 3 for four coedges.
    for (COEDGE* c = first;; ++k) {
        EXPECT_EQ(c->end(), c->next()->start()) << "coedge " << k;
        EXPECT_EQ(c->next()->previous(), c);
        // Partners on the box start with opposite senses; turning the coedges of one face alone
        // makes them equal.
        EXPECT_EQ(c->sense(), c->partner()->sense()) << "both faces now run the same way";
        c = c->previous();   // the old next
        if (c == first) break;
        EXPECT_NE(c->sense(), senses[static_cast<std::size_t>(k + 1)]);
    }
    EXPECT_EQ(k, 3);
    vector normal_after = coedge_mid_norm(first);
    EXPECT_NEAR((normal_before + normal_after).len(), 0.0, 1e-12);
    EXPECT_EQ(reverse_face(nullptr), nullptr);
}

TEST_F(TopologyEdits, CoedgesRoundANonManifoldEdgeComeInAngleOrder) {
    // Four fins meet along the z axis; fin k leaves the edge in direction (cos a, sin a, 0).
    VERTEX* bottom = new VERTEX(new APOINT(0, 0, 0));
    VERTEX* top = new VERTEX(new APOINT(0, 0, 1));
    EDGE* spine = keep(new EDGE(bottom, top, new STRAIGHT(position(0, 0, 0), unit_vector(0, 0, 1))));
    const double degrees[] = {0, 180, 90, 270};   // the order the coedges are made in
    // Indexed by quarter turn, not by creation order, so that it holds the expected ring.
    std::vector<COEDGE*> by_angle(4);
    for (int k = 0; k < 4; ++k) {
        // For 90 degrees the normal is (-1, 0, 0), and (-1, 0, 0) x (0, 0, 1) = (0, 1, 0), the
        // direction into that fin.
        double a = degrees[k] * std::numbers::pi / 180.0;
        // normal x (0, 0, 1) must be the direction into the fin.
        unit_vector normal(-std::sin(a), std::cos(a), 0);
        COEDGE* c = new COEDGE(spine, FORWARD, nullptr, nullptr);
        // One coedge linked to itself is the whole loop of a fin: the sort needs a face normal on
        // each side, not a closed boundary.
        c->set_next(c);
        c->set_previous(c);
        keep(new FACE(new LOOP(c), nullptr, new PLANE(position(0, 0, 0), normal)));
        // The creation order 0, 180, 90, 270 fills slots 0, 2, 1, 3, so the ring has to be
        // reordered to pass.
        by_angle[static_cast<std::size_t>(degrees[k] / 90)] = c;
    }
    EXPECT_EQ(sort_coedges(spine), 4);
    EXPECT_EQ(spine->coedge(), by_angle[0]);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(by_angle[k]->partner(), by_angle[(k + 1) % 4]) << "after fin " << k * 90;
    // Sorting again changes nothing.
    sort_coedges(spine);
    // The link that closes the ring, from 270 degrees back to 0.
    EXPECT_EQ(by_angle[3]->partner(), by_angle[0]);
    EXPECT_EQ(sort_coedges(nullptr), 0);
}

TEST_F(TopologyEdits, TraversalsVisitEveryEntityOfTheType) {
    hand_made_box box3;
    keep(box3.body);
    struct {
        int type;
        // Entities shared between faces count once: 6 faces of 4 coedges give 24 coedges but 12
        // edges. The body being traversed is not itself visited, hence 0 for BODY_TYPE.
        int expected;
    } cases[] = {{LUMP_TYPE, 1}, {SHELL_TYPE, 1}, {FACE_TYPE, 6}, {LOOP_TYPE, 6},
                 {COEDGE_TYPE, 24}, {EDGE_TYPE, 12}, {VERTEX_TYPE, 8}, {WIRE_TYPE, 0}, {BODY_TYPE, 0}};
    for (const auto& c : cases) {
        int visited = 0;
        traverse_body(box3.body, [&](ENTITY* e) { visited += e->identity(1) == c.type; }, c.type);
        EXPECT_EQ(visited, c.expected) << entity_type_class_name(c.type);
    }
    int faces = 0;
    // Counts every call without looking at the type, so a visit to anything but a face would show
    // up here.
    traverse_shell(box3.body->lump()->shell(), [&](ENTITY*) { ++faces; }, FACE_TYPE);
    EXPECT_EQ(faces, 6);
}

TEST_F(TopologyEdits, CoedgesOfAWireAreReachableFromItsFirst) {
    VERTEX* a = new VERTEX(new APOINT(0, 0, 0));
    VERTEX* b = new VERTEX(new APOINT(1, 0, 0));
    VERTEX* c = new VERTEX(new APOINT(2, 0, 0));
    COEDGE* first = new COEDGE(new EDGE(a, b), FORWARD, nullptr, nullptr);
    // The third argument is the previous coedge, which joins second to first at b.
    COEDGE* second = new COEDGE(new EDGE(b, c), FORWARD, first, nullptr);
    // The free ends of an open wire link to themselves, which is where a walk along it stops.
    first->set_previous(first);
    second->set_next(second);
    // The wire starts at its last coedge, so first can be reached only backwards, through the
    // previous link.
    WIRE* wire = new WIRE(second);
    keep(new BODY(wire));
    ENTITY_LIST coedges;
    zq_get_coedges_of_wire(wire, coedges);
    EXPECT_EQ(coedges.iteration_count(), 2);
    EXPECT_EQ(coedges[0], second);
    // List positions follow discovery: second is at 0 as the start, first at 1.
    EXPECT_EQ(coedges.lookup(first), 1);
}

}  // namespace
