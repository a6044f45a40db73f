// Editing bodies in place through the public functions: merging the faces of one plane, cleaning
// entities and wires, removing and unhooking wire edges and faces, uncovering a face, and the
// errors for bad input (the model unchanged).
#include "setrix.hxx"

#include "block_splitting.hxx"
#include "makrin.hxx"
#include "setrix_test_support.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include "face_merging.hxx"

namespace {

// Edits a 2 by 2 by 2 block and small wire bodies through the public functions, then compares
// entity counts, volume, length and coedge links with what should remain. The fixture starts the
// booleans and makes the block before a test, and afterwards deletes both of its bodies before
// stopping the booleans. Wires come from polyline or wire_star, and some tests rewire coedges by
// hand to create the state under test. In an open wire, a coedge with no neighbour at one end
// links to itself there, and many of the checks rest on that rule. Entities that an operation
// removes must be read before the call.
struct counts {
    int faces, edges, vertices, wires;
};

// An entity reached by several paths counts once: a block gives 6 faces, 12 edges and 8 vertices,
// although each edge borders two faces.
counts count(BODY* body) {
    ENTITY_LIST f, e, v, w;
    get_faces(body, f);
    get_edges(body, e);
    get_vertices(body, v);
    get_wires(body, w);
    return {f.iteration_count(), e.iteration_count(), v.iteration_count(), w.iteration_count()};
}

// The mass property call fills in the centroid, inertia and axes as well, and these are dropped. A
// failed call is recorded by EXPECT, but the function still returns, so the caller's comparison
// also runs.
double volume(BODY* body) {
    double v = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    double moments[3];
    unit_vector axes[3];
    EXPECT_TRUE(api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, 1e-6, v, centroid, inertia,
                                 moments, axes, accuracy)
                    .ok());
    return v;
}

double wire_length(BODY* body) {
    double length = 0;
    EXPECT_TRUE(api_wire_len(body, length).ok());
    return length;
}

// An open (or, with `closed`, closed) wire body through the points.
BODY* polyline(const std::vector<position>& points, bool closed = false) {
    std::vector<EDGE*> edges;
    // Writing the test as i + 1 < size() avoids size() - 1, which would wrap round to a huge
    // number for an empty list. Six points give five edges.
    for (size_t i = 0; i + 1 < points.size(); ++i) edges.push_back(make_edge_line(points[i], points[i + 1]));
    // The closing edge runs from the last point to the first, so three points give three edges
    // instead of two.
    if (closed) edges.push_back(make_edge_line(points.back(), points.front()));
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_ewire(static_cast<int>(edges.size()), edges.data(), body).ok());
    return body;
}

// The wire coedges of a wire body, from the first coedge of its first wire.
std::vector<COEDGE*> wire_coedges(WIRE* wire) {
    ENTITY_LIST list;
    zq_get_coedges_of_wire(wire, list);
    std::vector<COEDGE*> coedges;
    for (int i = 0; i < list.count(); ++i) coedges.push_back(static_cast<COEDGE*>(list[i]));
    return coedges;
}

// Returns null when the body has no wire; callers that use the result directly must pass a wire
// body.
WIRE* first_wire(BODY* body) {
    ENTITY_LIST wires;
    get_wires(body, wires);
    return wires.count() > 0 ? static_cast<WIRE*>(wires[0]) : nullptr;
}

// The edge of the wire from a to b (either way).
EDGE* edge_between(BODY* body, const position& a, const position& b) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        // The points compared are in the body's own space. After a body is moved by (5, 0, 0), its
        // edges are still found at their old coordinates.
        if ((same_point(e->start_pos(), a) && same_point(e->end_pos(), b)) ||
            (same_point(e->start_pos(), b) && same_point(e->end_pos(), a)))
            return e;
    }
    return nullptr;
}

class BodyEditing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_booleans(), 1);
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    }
    void TearDown() override {
        // The bad-input test ends with checking switched off, and this keeps that from reaching
        // later tests.
        find_option("api_checking")->reset();
        // Tests that build no second body leave `other` null, so delete_body is called with null
        // here.
        for (BODY* b : {block, other}) delete_body(b);
        flush_lost_entities();
        // Starts are counted, so each one needs its stop. One left over would let the third stop
        // in StartsAndStopsByCount succeed.
        terminate_booleans();
    }
    // Looked up on each call because tests replace the block. After the diagonal split two faces
    // have this normal, and either piece may come back.
    FACE* top() const { return find_face(block, unit_vector(0, 0, 1)); }
    BODY* block = nullptr;
    BODY* other = nullptr;
};

TEST_F(BodyEditing, SplitTopMergesBackToSixFacesWithTheVolumeOfTheBlock) {
    struct way {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers; the wrapper
        // also hides the extra surface type that api_merge_faces takes.
        outcome (*merge)(BODY*);
    };
    const way ways[] = {
        {"api_merge_faces", [](BODY* b) { return api_merge_faces(b, PLANE_TYPE); }},
        {"api_clean_entity", [](BODY* b) { return api_clean_entity(b); }},
        {"api_regularise_entity", [](BODY* b) { return api_regularise_entity(b); }},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        // The previous way has already merged the old block, so each way gets a new one to split.
        delete_body(block);
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
        split_top_diagonally(top());
        // The split turns 6 faces and 12 edges into 7 and 13. This confirms that there is
        // something to merge before the result is judged.
        ASSERT_EQ(count(block).faces, 7);
        ASSERT_TRUE(w.merge(block).ok());
        const counts c = count(block);
        EXPECT_EQ(c.faces, 6);
        EXPECT_EQ(c.edges, 12);
        EXPECT_EQ(c.vertices, 8);
        EXPECT_NEAR(volume(block), 8.0, 1e-6);
    }
}

TEST_F(BodyEditing, MergeFacesOfAnotherSurfaceTypeChangesNothing) {
    split_top_diagonally(top());
    // The split pieces are planes, so a merge limited to cones must pass them by and keep the
    // diagonal as the thirteenth edge.
    ASSERT_TRUE(api_merge_faces(block, CONE_TYPE).ok());
    EXPECT_EQ(count(block).faces, 7);
    EXPECT_EQ(count(block).edges, 13);
}

TEST_F(BodyEditing, LoopWhoseLinksComeBackElsewhereIsAnErrorNotAnEndlessWalk) {
    std::vector<COEDGE*> ring = loop_ring(top()->loop());
    // The ring now runs 0, 1, 2, 3, 1, 2, 3 and so on. It never returns to coedge 0, so a walk
    // that waits for its start would not end.
    ring[3]->set_next(ring[1]);
    const outcome result = api_merge_faces(block, PLANE_TYPE);
    EXPECT_EQ(result.error_number(), tidy_error_code(BROKEN_LOOP_RING));
    // Closes the ring again before the block is counted and, in TearDown, deleted.
    ring[3]->set_next(ring[0]);
    EXPECT_EQ(count(block).faces, 6);
    EXPECT_EQ(count(block).edges, 12);
}

TEST_F(BodyEditing, CleanEntityRemovesAVertexBetweenCollinearEdgesOfABlock) {
    ENTITY_LIST edges;
    get_edges(block, edges);
    // Adds one vertex and one edge, giving 9 and 13. Both pieces lie on one line, so cleaning can
    // join them again.
    split_in_the_middle(static_cast<EDGE*>(edges[0]));
    ASSERT_EQ(count(block).vertices, 9);
    ASSERT_TRUE(api_clean_entity(block).ok());
    EXPECT_EQ(count(block).vertices, 8);
    EXPECT_EQ(count(block).edges, 12);
    EXPECT_NEAR(volume(block), 8.0, 1e-6);
}

TEST_F(BodyEditing, CleaningALoopOrCoedgeChangesNothing) {
    split_top_diagonally(top());
    FACE* face = top();
    // The loop and the coedge have different pointer types, so the list must name ENTITY* for both
    // to fit in it.
    for (ENTITY* e : std::vector<ENTITY*>{face->loop(), face->loop()->start()}) {
        ASSERT_TRUE(api_clean_entity(e).ok());
        EXPECT_EQ(count(block).faces, 7);
    }
}

TEST_F(BodyEditing, WireWithRedundantVerticesCleansToFewerEdgesOfTheSameLength) {
    // The points at x = 1 and x = 2 and the one at y = 2 lie inside straight runs. Removing these
    // three vertices leaves 5 - 3 = 2 edges with 3 vertices, and the length stays 3 + 4 = 7.
    other = polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 2, 0}, {3, 4, 0}});
    const double length = wire_length(other);
    ASSERT_EQ(count(other).edges, 5);
    ASSERT_TRUE(api_clean_entity(other).ok());
    EXPECT_EQ(count(other).edges, 2);
    EXPECT_EQ(count(other).vertices, 3);
    EXPECT_NEAR(wire_length(other), length, 1e-9);
}

TEST_F(BodyEditing, CleanWireLeavesOneCoedgePerEdgeWithCyclesAtTheVertices) {
    // The wire turns at both inner points, so no vertex is redundant and all three edges must
    // survive.
    other = polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}});
    WIRE* wire = first_wire(other);
    std::vector<COEDGE*> kept = wire_coedges(wire);
    ASSERT_EQ(kept.size(), 3u);
    // A second coedge of each edge, running the other way, as a section leaves them.
    std::vector<COEDGE*> mirrors;
    for (COEDGE* c : kept) {
        COEDGE* m = new COEDGE(c->edge(), c->sense() == FORWARD ? REVERSED : FORWARD, nullptr, nullptr);
        m->set_wire(wire);
        // The attribute lets the later check show that no surviving coedge carries one.
        new ATTRIB_INTCOED(m);
        mirrors.push_back(m);
    }
    for (size_t i = 0; i < mirrors.size(); ++i) {
        // The mirrors run against the kept coedges, so next leads to the lower index: 2, 1, 0,
        // with mirror 0 linked to itself. The previous links go 0, 1, 2 and end on mirror 2 in the
        // same way.
        mirrors[i]->set_next(i > 0 ? mirrors[i - 1] : mirrors[i]);
        mirrors[i]->set_previous(i + 1 < mirrors.size() ? mirrors[i + 1] : mirrors[i]);
    }
    // Starts the wire on a mirror, so cleaning has to leave it on a live coedge of the same middle
    // edge, whichever of the two coedges it removes.
    wire->set_coedge(mirrors[1]);
    ASSERT_TRUE(api_clean_wire(other).ok());

    ENTITY_LIST edges;
    get_edges(other, edges);
    ASSERT_EQ(edges.count(), 3);
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        EXPECT_EQ(e->coedge_count(), 1);
        EXPECT_EQ(e->coedge()->partner(), nullptr);
        EXPECT_EQ(e->coedge()->geometry(), nullptr);
        EXPECT_EQ(find_sys_attrib<ATTRIB_INTCOED>(e->coedge(), ATTRIB_INTCOED_TYPE), nullptr);
    }
    EXPECT_FALSE(wire->coedge()->is_lost());
    EXPECT_EQ(wire->coedge()->edge(), kept[1]->edge());
    // At each end vertex the end coedge links to itself; inside, neighbours link each other.
    std::vector<COEDGE*> after = wire_coedges(wire);
    ASSERT_EQ(after.size(), 3u);
    int free_ends = 0;
    for (COEDGE* c : after) {
        // Each comparison adds 0 or 1. An open run of three coedges has one self-link at its first
        // coedge and one at its last, so the sum is 2; a closed ring would give 0.
        free_ends += c->next() == c;
        free_ends += c->previous() == c;
        for (COEDGE* n : {c->next(), c->previous()}) EXPECT_FALSE(n->is_lost());
    }
    EXPECT_EQ(free_ends, 2);
}

TEST_F(BodyEditing, CleanWireOfAPlainWireKeepsItsLinks) {
    other = polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true);
    std::vector<COEDGE*> before = wire_coedges(first_wire(other));
    // Holds the previous and next of each coedge by pointer, so the comparison also notices links
    // that were rebuilt to other coedges.
    std::vector<std::pair<COEDGE*, COEDGE*>> links;
    for (COEDGE* c : before) links.emplace_back(c->previous(), c->next());
    ASSERT_TRUE(api_clean_wire(other).ok());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i]->previous(), links[i].first);
        EXPECT_EQ(before[i]->next(), links[i].second);
    }
    // The inner function treats null as nothing to do and reports success.
    EXPECT_EQ(clean_wire(nullptr), 1);
}

// Removing one edge of a wire: the counts left, and whether the wire fell in two.
struct removal_case {
    const char* name;
    std::vector<position> points;
    bool closed;
    // The ends of the edge to remove, in either order, since edge_between tries both.
    position from, to;
    // The counts expected after the removal.
    int wires, edges, vertices;
};

TEST_F(BodyEditing, RemovingAWireEdgeLeavesTheRestOfTheWire) {
    const std::vector<position> run{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 1, 1}};
    // The open run has 3 edges on 4 points. Losing an end edge also loses its free vertex, leaving
    // 2 edges and 3 vertices. Losing the middle one keeps all 4 vertices but leaves two wires of
    // one edge each. The closed triangle just opens, so it stays one wire with 3 vertices.
    const removal_case cases[] = {
        {"only edge", {{0, 0, 0}, {1, 0, 0}}, false, {0, 0, 0}, {1, 0, 0}, 0, 0, 0},
        {"end edge", run, false, {0, 0, 0}, {1, 0, 0}, 1, 2, 3},
        {"other end edge", run, false, {2, 0, 1}, {3, 1, 1}, 1, 2, 3},
        {"interior edge", run, false, {1, 0, 0}, {2, 0, 1}, 2, 2, 4},
        {"edge of closed wire", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true, {1, 0, 0}, {1, 1, 0}, 1, 2, 3},
    };
    for (const removal_case& k : cases) {
        SCOPED_TRACE(k.name);
        delete_body(other);
        other = polyline(k.points, k.closed);
        const double length = wire_length(other);
        EDGE* edge = edge_between(other, k.from, k.to);
        ASSERT_NE(edge, nullptr);
        // Taken from the case's points because the edge is gone after the call; the edges are
        // straight, so the distance between the ends is the length.
        const double removed = (k.to - k.from).len();
        ASSERT_TRUE(api_remove_wire_edge(edge).ok());
        const counts c = count(other);
        EXPECT_EQ(c.wires, k.wires);
        EXPECT_EQ(c.edges, k.edges);
        EXPECT_EQ(c.vertices, k.vertices);
        // With the only edge removed there is no wire left to measure.
        if (k.edges > 0) {
            EXPECT_NEAR(wire_length(other), length - removed, 1e-9);
        }
        // Every remaining coedge belongs to a live wire and links only to live coedges.
        ENTITY_LIST coedges;
        get_coedges(other, coedges);
        for (int i = 0; i < coedges.count(); ++i) {
            COEDGE* x = static_cast<COEDGE*>(coedges[i]);
            ASSERT_NE(x->wire(), nullptr);
            EXPECT_FALSE(x->wire()->is_lost());
            EXPECT_FALSE(x->next()->is_lost());
            EXPECT_FALSE(x->previous()->is_lost());
        }
    }
}

TEST_F(BodyEditing, InteriorEdgeOfAnOpenWireSplitsItIntoTwoLumps) {
    other = polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 1, 1}});
    WIRE* wire = first_wire(other);
    EDGE* middle = edge_between(other, {1, 0, 0}, {2, 0, 1});
    // Read before the removal, which takes the middle coedge and its links away.
    COEDGE* after = middle->coedge()->next();
    ASSERT_TRUE(api_remove_wire_edge(middle).ok());
    // The original wire keeps the part beyond the removed edge, so the part before it is what
    // moves to a wire of its own.
    EXPECT_EQ(wire->coedge(), after);
    ENTITY_LIST lumps;
    get_lumps(other, lumps);
    EXPECT_EQ(lumps.iteration_count(), 2);
}

// A wire star: spokes from the origin, their coedges linked in one cycle at the hub (each
// coedge's previous is the next spoke's coedge) and free at their far ends.
BODY* wire_star(int spokes, std::vector<COEDGE*>& coedges) {
    VERTEX* hub = new VERTEX(new APOINT(position(0, 0, 0)));
    for (int i = 0; i < spokes; ++i) {
        const double a = 2.0 * M_PI * i / spokes;
        EDGE* e = make_edge_line(position(0, 0, 0), position(std::cos(a), std::sin(a), 0));
        VERTEX* own = e->start();
        // The line comes with its own start vertex. The edge is moved to the hub first and the
        // spare vertex is lost after that, so the edge does not name a lost vertex.
        e->set_start(hub);
        own->lose();
        // The hub names only its first spoke; the others are reached through the coedge cycle
        // built below.
        if (hub->count_edges() == 0) hub->add_edge(e);
        COEDGE* c = new COEDGE(e, FORWARD, nullptr, nullptr);
        c->set_next(c);
        coedges.push_back(c);
    }
    // Needs a second loop because each coedge links to one made later. With three spokes the cycle
    // is 0, 1, 2, 0, the remainder closing it.
    for (int i = 0; i < spokes; ++i) coedges[i]->set_previous(coedges[(i + 1) % spokes]);
    return new BODY(new LUMP(new SHELL(new WIRE(coedges[0], nullptr), nullptr, nullptr), nullptr));
}

TEST_F(BodyEditing, RemovingASpokeOfAWireStarKeepsTheOthersInOneCycle) {
    for (int spokes : {3, 4, 5}) {
        SCOPED_TRACE(spokes);
        delete_body(other);
        std::vector<COEDGE*> c;
        other = wire_star(spokes, c);
        ASSERT_TRUE(api_remove_wire_edge(c[1]->edge()).ok());
        EXPECT_EQ(count(other).edges, spokes - 1);
        // Following the links at the hub from the first spoke visits every remaining one.
        std::vector<COEDGE*> left{c[0]};
        // The size limit ends the walk if the cycle does not lead back to the first spoke. With 3
        // spokes it stops at 4 entries, which fails the count instead of looping for ever.
        for (COEDGE* x = c[0]->previous(); x != c[0] && left.size() <= c.size(); x = x->previous()) left.push_back(x);
        EXPECT_EQ(static_cast<int>(left.size()), spokes - 1);
        for (COEDGE* x : left) EXPECT_FALSE(x->is_lost());
        EXPECT_EQ(first_wire(other)->coedge(), c[0]);
        // Removing the spoke the hub names moves the hub and the wire to a remaining one.
        VERTEX* hub = c[0]->start();
        ASSERT_TRUE(api_remove_wire_edge(c[0]->edge()).ok());
        ASSERT_NE(hub->edge(), nullptr);
        EXPECT_FALSE(hub->edge()->is_lost());
        // Spoke 1 is already gone, so spoke 2 follows spoke 0 in the cycle, and the wire moves on
        // to it.
        EXPECT_EQ(first_wire(other)->coedge(), c[2]);
    }
}

TEST_F(BodyEditing, CleanWireThreadsThreeSpokesAtAVertexIntoOneCycle) {
    std::vector<COEDGE*> c;
    other = wire_star(3, c);
    c[2]->set_previous(c[2]);  // the cycle at the hub is open: c0 -> c1 -> c2 only
    ASSERT_TRUE(api_clean_wire(other).ok());
    std::vector<COEDGE*> seen{c[0]};
    for (COEDGE* x = c[0]->previous(); x != c[0] && seen.size() <= c.size(); x = x->previous()) seen.push_back(x);
    // All three spokes must be reached from the first, which needs the link from the last one
    // restored; the order is left open.
    EXPECT_EQ(seen.size(), 3u);
    for (COEDGE* x : c) EXPECT_EQ(x->next(), x);  // free far ends
}

TEST_F(BodyEditing, BrokenCycleAtAVertexFailsAndRollsTheRemovalBack) {
    other = polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 1, 1}});
    EDGE* middle = edge_between(other, {1, 0, 0}, {2, 0, 1});
    COEDGE* m = middle->coedge();
    COEDGE* after = m->next();
    COEDGE* before = m->previous();
    after->set_previous(after);  // the cycle at the far vertex no longer leads back to m
    const outcome result = api_remove_wire_edge(middle);
    EXPECT_EQ(result.error_number(), tidy_error_code(BROKEN_VERTEX_CYCLE));
    EXPECT_EQ(count(other).edges, 3);
    // Rollback restores the state just before the call, in which the test had already cut the link
    // from `after`. Only the links it left alone are compared.
    EXPECT_EQ(before->next(), m);
    EXPECT_EQ(m->next(), after);
    EXPECT_FALSE(middle->is_lost());
}

TEST_F(BodyEditing, UnhookedWireEdgeOfAMovedBodyLiesWhereTheEdgeLay) {
    other = polyline({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
    ASSERT_TRUE(api_apply_transf(other, translate_transf(vector(5, 0, 0))).ok());
    // The move is held in the body's transform, so the edge is looked up at its unmoved points.
    EDGE* edge = edge_between(other, {1, 0, 0}, {1, 2, 0});
    BODY* unhooked = nullptr;
    ASSERT_TRUE(api_unhook_wire_edge(edge, unhooked).ok());
    ASSERT_NE(unhooked, nullptr);
    EXPECT_EQ(count(other).edges, 1);
    const counts c = count(unhooked);
    EXPECT_EQ(c.edges, 1);
    EXPECT_EQ(c.wires, 1);
    ENTITY_LIST edges;
    get_edges(unhooked, edges);
    EDGE* copy = static_cast<EDGE*>(edges[0]);
    // The copy's points are also in its body's own space. Carried through the transform, (1, 0, 0)
    // becomes (6, 0, 0) and (1, 2, 0) becomes (6, 2, 0).
    const transf& t = unhooked->transform()->transform();
    EXPECT_TRUE(same_point(copy->start_pos() * t, position(6, 0, 0)));
    EXPECT_TRUE(same_point(copy->end_pos() * t, position(6, 2, 0)));
    EXPECT_NEAR(wire_length(unhooked), 2.0, 1e-9);
    // The fixture does not know this body, so the test deletes it.
    delete_body(unhooked);
}

TEST_F(BodyEditing, RemovingOrUncoveringAFaceOfABlockLeavesAnOpenSheetOfFiveFaces) {
    for (auto remove : {&api_remove_face, &api_uncover_face}) {
        delete_body(block);
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
        ASSERT_TRUE(remove(top()).ok());
        const counts c = count(block);
        EXPECT_EQ(c.faces, 5);
        EXPECT_EQ(c.edges, 12);  // every edge of the top is shared with a side
        EXPECT_EQ(c.vertices, 8);
        EXPECT_EQ(c.wires, 0);
        // Five faces of a box no longer enclose a volume.
        EXPECT_FALSE(is_solid_body(block));
    }
}

TEST_F(BodyEditing, RemovingAFaceDeletesItsUnsharedEdgesAndUncoveringKeepsThemAsWires) {
    struct face_case {
        outcome (*remove)(FACE*);
        int edges, wires;
    };
    // A one-face sheet shares none of its four edges. Removing the face takes all 4 with it, while
    // uncovering keeps them joined in 1 wire.
    for (const face_case& k : {face_case{&api_remove_face, 0, 0}, face_case{&api_uncover_face, 4, 1}}) {
        delete_body(other);
        other = sheet_from_face(top());
        ENTITY_LIST faces;
        get_faces(other, faces);
        ASSERT_TRUE(k.remove(static_cast<FACE*>(faces[0])).ok());
        const counts c = count(other);
        EXPECT_EQ(c.faces, 0);
        EXPECT_EQ(c.edges, k.edges);
        EXPECT_EQ(c.wires, k.wires);
    }
}

TEST_F(BodyEditing, UnhookedFaceBecomesASheetAndLeavesTheBlockOpen) {
    ASSERT_TRUE(api_apply_transf(block, translate_transf(vector(0, 0, 3))).ok());
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_unhook_face(top(), sheet).ok());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(count(block).faces, 5);
    EXPECT_EQ(count(sheet).faces, 1);
    EXPECT_EQ(count(sheet).edges, 4);
    ASSERT_NE(sheet->transform(), nullptr);
    ENTITY_LIST vertices;
    get_vertices(sheet, vertices);
    // The block is centred on the origin, so its top lies at z = 1 in its own space. The move by 3
    // puts it at 4, which the sheet's transform must reproduce.
    const transf& t = sheet->transform()->transform();
    for (int i = 0; i < vertices.count(); ++i)
        EXPECT_NEAR((static_cast<VERTEX*>(vertices[i])->geometry()->coords() * t).z(), 4.0, 1e-9);
    double area = 0, accuracy = 0;
    ASSERT_TRUE(api_ent_area(sheet, 1e-6, area, accuracy).ok());
    EXPECT_NEAR(area, 4.0, 1e-6);
    delete_body(sheet);
}

// Bad arguments give the kernel's own error, with checks on; with checks off the operations
// still refuse what they cannot work on, and nothing changes.
TEST_F(BodyEditing, BadInputGivesTheErrorAndLeavesTheModel) {
    FACE* face = top();
    EDGE* face_edge = face->loop()->start()->edge();
    // An edge held as a plain ENTITY and later passed as a FACE, so the operation has to find out
    // the real kind by itself.
    ENTITY* not_a_face = face_edge;
    struct bad_call {
        const char* name;
        std::function<outcome()> call;
        const char* checked;    // identifier with argument checks on
        // A null identifier in either column means that the call must succeed in that mode.
        const char* unchecked;  // and off
    };
    // The calls are only stored here and run once in each mode. For an edge of a solid the
    // argument check answers NULL_ENTITY, while the operation itself answers NOT_A_WIRE_EDGE, so
    // the two columns show which layer refused.
    const bad_call calls[] = {
        {"clean null", [] { return api_clean_entity(nullptr); }, "NULL_ENTITY", nullptr},
        {"regularise null", [] { return api_regularise_entity(nullptr); }, "NULL_ENTITY", nullptr},
        {"merge faces of null", [] { return api_merge_faces(nullptr, PLANE_TYPE); }, "NULL_ENTITY", "NULL_ENTITY"},
        {"clean wire of a solid", [this] { return api_clean_wire(block); }, "NOT_A_WIRE_BODY", nullptr},
        {"remove face edge", [=] { return api_remove_wire_edge(face_edge); }, "NULL_ENTITY", "NOT_A_WIRE_EDGE"},
        {"unhook face edge",
         [=] {
             BODY* b = nullptr;
             return api_unhook_wire_edge(face_edge, b);
         },
         "NULL_ENTITY", "NOT_A_WIRE_EDGE"},
        {"remove null edge", [] { return api_remove_wire_edge(nullptr); }, "NULL_ENTITY", "NOT_A_WIRE_EDGE"},
        {"remove an edge as face", [=] { return api_remove_face(reinterpret_cast<FACE*>(not_a_face)); }, "NOT_A_FACE",
         "NOT_A_FACE"},
        {"uncover null", [] { return api_uncover_face(nullptr); }, "NULL_ENTITY", "NULL_ENTITY"},
        {"unhook null face",
         [] {
             BODY* b = nullptr;
             return api_unhook_face(nullptr, b);
         },
         "NULL_ENTITY", "NULL_ENTITY"},
    };
    for (int checking : {1, 0}) {
        find_option("api_checking")->set(checking);
        for (const bad_call& k : calls) {
            const char* expected = checking ? k.checked : k.unchecked;
            SCOPED_TRACE(std::string(k.name) + (checking ? " checked" : " unchecked"));
            const outcome result = k.call();
            if (expected == nullptr) {
                EXPECT_TRUE(result.ok());
            } else {
                EXPECT_FALSE(result.ok());
                EXPECT_STREQ(result.error_ident(), expected);
            }
            // Counting after each call, successful ones included, ties a change in the block to
            // the call named in the trace.
            const counts c = count(block);
            EXPECT_EQ(c.faces, 6);
            EXPECT_EQ(c.edges, 12);
        }
    }
}

// Runs without the fixture, so the count starts at zero: two starts allow two stops, and the third
// must fail.
TEST(BooleanStartup, StartsAndStopsByCount) {
    EXPECT_TRUE(api_initialize_booleans().ok());
    EXPECT_TRUE(api_initialize_booleans().ok());
    EXPECT_TRUE(api_terminate_booleans().ok());
    EXPECT_TRUE(api_terminate_booleans().ok());
    const outcome third = api_terminate_booleans();
    EXPECT_FALSE(third.ok());
    EXPECT_EQ(third.error_number(), kernel_api_errmod.message_code(0));
    // With nothing left to stop, the inner function reports failure by returning 0.
    EXPECT_EQ(terminate_booleans(), 0);
}

}  // namespace
