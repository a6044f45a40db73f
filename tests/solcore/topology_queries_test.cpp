// Collections, owners, removals and topology tests on the hand-made box and on small wires.
#include "solcore/attrib.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_box_fixture.hxx"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A wire through the given points: open (free ends link to themselves) or closed.
struct hand_made_wire {
    BODY* body = nullptr;
    WIRE* wire = nullptr;
    std::vector<VERTEX*> vertices;
    std::vector<COEDGE*> coedges;

    hand_made_wire(const std::vector<position>& points, bool closed) {
        for (const position& p : points) vertices.push_back(new VERTEX(new APOINT(p)));
        std::size_t n = points.size();
        std::size_t edges = closed ? n : n - 1;
        for (std::size_t i = 0; i < edges; ++i) {
            EDGE* e = new EDGE(vertices[i], vertices[(i + 1) % n]);
            coedges.push_back(new COEDGE(e, FORWARD, coedges.empty() ? nullptr : coedges.back(), nullptr));
        }
        if (closed) {
            coedges.back()->set_next(coedges.front());
            coedges.front()->set_previous(coedges.back());
        } else {
            coedges.front()->set_previous(coedges.front());
            coedges.back()->set_next(coedges.back());
        }
        wire = new WIRE(coedges.front());
        body = new BODY(wire);
    }
};

class TopologyQueries : public ::testing::Test {
protected:
    void TearDown() override {
        for (BODY* b : bodies_)
            if (!b->is_lost()) b->lose();
        flush_lost_entities();
        EXPECT_EQ(live_entity_count(), live_at_start_);
    }
    BODY* keep(BODY* b) {
        bodies_.push_back(b);
        return b;
    }
    long live_at_start_ = live_entity_count();
    std::vector<BODY*> bodies_;
};

int count_of(void (*collect)(ENTITY*, ENTITY_LIST&), ENTITY* e) {
    ENTITY_LIST list;
    collect(e, list);
    return list.iteration_count();
}

TEST_F(TopologyQueries, CollectionsFromEveryLevel) {
    hand_made_box box;
    keep(box.body);
    FACE* face = box.faces[0];
    EDGE* edge = box.edge(0, 1);
    struct {
        const char* what;
        void (*collect)(ENTITY*, ENTITY_LIST&);
        ENTITY* from;
        int expected;
    } cases[] = {
        {"lumps of body", get_lumps, box.body, 1},       {"shells of body", get_shells, box.body, 1},
        {"faces of body", get_faces, box.body, 6},       {"loops of body", get_loops, box.body, 6},
        {"coedges of body", get_coedges, box.body, 24},  {"edges of body", get_edges, box.body, 12},
        {"vertices of body", get_vertices, box.body, 8}, {"wires of body", get_wires, box.body, 0},
        {"edges of face", get_edges, face, 4},           {"vertices of face", get_vertices, face, 4},
        {"faces of face", get_faces, face, 1},           {"coedges of edge", get_coedges, edge, 2},
        {"vertices of edge", get_vertices, edge, 2},     {"edges at corner", get_edges, box.vertices[0], 3},
        {"faces of edge", get_faces, edge, 0},           {"edges of null", get_edges, nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(count_of(c.collect, c.from), c.expected) << c.what;

    // Model order: the first face's edges come first, in loop order.
    ENTITY_LIST edges;
    get_edges(box.body, edges);
    EXPECT_EQ(edges[0], box.edge(0, 2));
    EXPECT_EQ(edges[1], box.edge(2, 3));
}

TEST_F(TopologyQueries, OwnersAndTheirTransform) {
    hand_made_box box;
    keep(box.body);
    COEDGE* c = box.faces[3]->loop()->start();
    EXPECT_EQ(get_owner(c), box.body);
    EXPECT_EQ(get_owner(c->edge()), box.body);
    EXPECT_EQ(get_owner(box.vertices[5]), box.body);
    ATTRIB* a = new ATTRIB(c);
    EXPECT_EQ(get_owner(a), box.body);
    EXPECT_EQ(get_owner_transf_ptr(c), nullptr);
    EXPECT_TRUE(get_owner_transf(c).identity());
    ENTITY_LIST done;
    box.body->apply_transform(translate_transf(vector(0, 0, 5)), done);
    ASSERT_NE(get_owner_transf_ptr(c), nullptr);
    EXPECT_EQ((position(0, 0, 0) * get_owner_transf(c)).z(), 5.0);
    EXPECT_TRUE(is_toplevel(box.body));
    EXPECT_FALSE(is_toplevel(c->edge()));
    EDGE* free_edge = new EDGE;
    EXPECT_TRUE(is_toplevel(free_edge));
    free_edge->lose();
}

TEST_F(TopologyQueries, RemoveFaceLeavesAnOpenSheet) {
    hand_made_box box;
    keep(box.body);
    EXPECT_TRUE(is_solid_body(box.body));
    EXPECT_FALSE(is_sheet_body(box.body));
    remove_face(box.faces[1]);
    EXPECT_EQ(count_of(get_faces, box.body), 5);
    EXPECT_EQ(count_of(get_edges, box.body), 12);   // the top edges stay on the side faces
    EXPECT_FALSE(is_solid_body(box.body));
    EXPECT_TRUE(is_sheet_body(box.body));
}

TEST_F(TopologyQueries, ExtractAndDeleteFaces) {
    hand_made_box box;
    keep(box.body);
    SHELL* shell = box.faces[0]->shell();
    // Extracted, the face leaves the shell's list but keeps its topology; relinked, it is back.
    FACE* side = box.faces[2];
    extract_face(side, 0);
    EXPECT_EQ(count_of(get_faces, box.body), 5);
    EXPECT_FALSE(side->is_lost());
    EXPECT_EQ(side->shell(), shell);
    EXPECT_EQ(side->next(), nullptr);
    side->set_next(shell->face());
    shell->set_face(side);
    EXPECT_EQ(count_of(get_faces, box.body), 6);
    // Deleting the top and then the four sides: the top edges go with the last face using them.
    delete_face(box.faces[1]);
    EXPECT_EQ(count_of(get_faces, box.body), 5);
    EXPECT_EQ(count_of(get_edges, box.body), 12);
    for (int i = 2; i < 6; ++i) delete_face(box.faces[i]);
    EXPECT_EQ(count_of(get_faces, box.body), 1);
    EXPECT_EQ(count_of(get_edges, box.body), 4);
    EXPECT_EQ(count_of(get_vertices, box.body), 4);
    EXPECT_TRUE(box.vertices[7]->is_lost());
    // A face already out of its shell is deleted as it is.
    FACE* last = box.faces[0];
    extract_face(last, 1);
    EXPECT_EQ(last->shell(), nullptr);
    delete_face(last);
    EXPECT_TRUE(last->is_lost());
    EXPECT_EQ(shell->face(), nullptr);
}

TEST_F(TopologyQueries, RemoveLoopAndLumpUnlinkFromTheirOwners) {
    hand_made_box box;
    keep(box.body);
    FACE* face = box.faces[2];
    LOOP* loop = face->loop();
    remove_loop(loop);
    EXPECT_EQ(face->loop(), nullptr);
    EXPECT_TRUE(loop->is_lost());
    LUMP* lump = box.body->lump();
    remove_lump(lump);
    EXPECT_EQ(box.body->lump(), nullptr);
    EXPECT_TRUE(lump->is_lost());
    EXPECT_TRUE(box.vertices[0]->is_lost());
}

TEST_F(TopologyQueries, EdgeGroupsAtAVertex) {
    hand_made_box box;
    keep(box.body);
    VERTEX* v = box.vertices[0];
    EXPECT_TRUE(same_edge_group(v, box.edge(0, 1), box.edge(0, 4)));
    EXPECT_TRUE(same_edge_group(v, box.edge(0, 1)->coedge(), box.edge(0, 2)->coedge()));
    // An edge that merely ends at the same point but is not connected through coedges.
    EDGE* stray = new EDGE(v, new VERTEX(new APOINT(-1, 0, 0)));
    EXPECT_FALSE(same_edge_group(v, box.edge(0, 1), stray));
    EXPECT_EQ(v->count_edges(), 1);   // the stray was not added: the vertex already had an edge
    v->add_edge(stray);
    EXPECT_EQ(count_of(get_edges, v), 4);
    v->delete_edge(stray);
    stray->lose();
    EXPECT_FALSE(v->is_lost());
}

// A wire of one closed edge (a circle, as a planar section of a cylinder gives) is closed with its
// coedge linked to itself; one open edge linked to itself is not.
TEST_F(TopologyQueries, WireOfOneEdgeIsClosedOnlyWhenTheEdgeIs) {
    VERTEX* v = new VERTEX(new APOINT(1, 0, 0));
    EDGE* circle = new EDGE(v, v, new ELLIPSE(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
    COEDGE* round = new COEDGE(circle, FORWARD, nullptr, nullptr);
    round->set_next(round);
    round->set_previous(round);
    WIRE* ring = new WIRE(round);
    keep(new BODY(ring));
    EXPECT_TRUE(closed_wire(ring));
    EXPECT_FALSE(branched_wire(ring));

    hand_made_wire segment({{0, 0, 0}, {1, 0, 0}}, false);
    keep(segment.body);
    EXPECT_FALSE(closed_wire(segment.wire));
}

TEST_F(TopologyQueries, WireTests) {
    std::vector<position> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    hand_made_wire closed(square, true);
    hand_made_wire open(square, false);
    keep(closed.body);
    keep(open.body);
    EXPECT_TRUE(closed_wire(closed.wire));
    EXPECT_FALSE(closed_wire(open.wire));
    EXPECT_FALSE(branched_wire(closed.wire));
    EXPECT_FALSE(branched_wire(open.wire));
    EXPECT_TRUE(is_wire_body(closed.body));
    EXPECT_FALSE(is_solid_body(closed.body));
    EXPECT_EQ(count_of(get_edges, closed.body), 4);
    EXPECT_EQ(count_of(get_coedges, open.body), 3);
    EXPECT_EQ(closed.coedges[2]->wire(), closed.wire);
    EXPECT_EQ(get_owner(closed.coedges[2]), closed.body);

    // A spur from the second corner makes the open wire branched there. The coedges meeting
    // at that vertex ring through it: the incoming one's next, then previous links.
    VERTEX* tip = new VERTEX(new APOINT(-1, -1, 0));
    COEDGE* spur = new COEDGE(new EDGE(open.vertices[1], tip), FORWARD, nullptr, nullptr);
    spur->set_previous(open.coedges[0]);
    open.coedges[1]->set_previous(spur);
    spur->set_next(spur);
    spur->set_owner(open.wire);
    EXPECT_TRUE(branched_wire(open.wire));

    // Taking the wire out leaves the body empty but the wire intact.
    extract_wire(closed.wire);
    EXPECT_EQ(closed.body->wire(), nullptr);
    EXPECT_EQ(closed.wire->owner(), nullptr);
    EXPECT_FALSE(closed.wire->is_lost());
    remove_wire(closed.wire);
    EXPECT_TRUE(closed.wire->is_lost());
    EXPECT_TRUE(closed.coedges[0]->is_lost());
}

TEST_F(TopologyQueries, FaceListRunsThroughSubshellsDepthFirst) {
    // Shell: own face f0; subshell a holds f1 and has a child c holding f2; sibling b holds f3.
    FACE* f[4];
    for (FACE*& face : f) face = new FACE;
    SUBSHELL* a = new SUBSHELL;
    SUBSHELL* b = new SUBSHELL;
    SUBSHELL* c = new SUBSHELL;
    a->set_face(f[1]);
    f[1]->set_subshell(a);
    c->set_face(f[2]);
    f[2]->set_subshell(c);
    b->set_face(f[3]);
    f[3]->set_subshell(b);
    a->set_child(c);
    c->set_parent(a);
    a->set_sibling(b);
    SHELL* shell = new SHELL(f[0], a, nullptr);
    BODY* body = keep(new BODY(new LUMP(shell)));
    std::vector<FACE*> walked;
    for (FACE* face = shell->first_face(); face != nullptr && walked.size() < 10; face = face->next_face())
        walked.push_back(face);
    EXPECT_EQ(walked, (std::vector<FACE*>{f[0], f[1], f[2], f[3]}));
    EXPECT_EQ(get_owner(f[2]), body);
    EXPECT_EQ(count_of(get_faces, body), 4);
    EXPECT_EQ(count_of(get_subshells, body), 3);
    // A face made like f1 goes into f1's subshell, in front of it or after it.
    FACE* front = new FACE(f[1], nullptr, /*at_front=*/1);
    FACE* after = new FACE(f[1], nullptr, /*at_front=*/0);
    EXPECT_EQ(a->face(), front);
    EXPECT_EQ(front->next(), f[1]);
    EXPECT_EQ(f[1]->next(), after);
    EXPECT_EQ(after->subshell(), a);
    // Removing the child subshell loses its face and keeps the rest of the walk.
    remove_subshell(c);
    EXPECT_EQ(a->child(), nullptr);
    EXPECT_TRUE(f[2]->is_lost());
    EXPECT_EQ(count_of(get_faces, body), 5);
}

// Damaged data (a face chain that runs back on itself, a subshell that is its own child) must
// not make collections or losing endless.
TEST_F(TopologyQueries, CyclicChainsFromDamagedDataEndTheWalks) {
    FACE* first = new FACE;
    FACE* second = new FACE(nullptr, nullptr);
    first->set_next(second);
    second->set_next(first);
    SUBSHELL* loopy = new SUBSHELL;
    loopy->set_child(loopy);
    SHELL* shell = new SHELL(first, loopy, nullptr);
    BODY* body = keep(new BODY(new LUMP(shell)));
    EXPECT_EQ(count_of(get_faces, body), 2);
    EXPECT_EQ(count_of(get_subshells, body), 1);
    int walked = 0;
    for (FACE* f = shell->first_face(); f != nullptr && walked < 10; f = f->next()) ++walked;
    EXPECT_EQ(walked, 10);   // the raw chain does cycle; the kernel's walks above did not
    EXPECT_TRUE(get_body_box(body).empty());   // faces without geometry, and it ends
    body->lose();
    EXPECT_TRUE(first->is_lost());
    EXPECT_TRUE(second->is_lost());
    EXPECT_TRUE(loopy->is_lost());
}

TEST_F(TopologyQueries, IsolatedVertexIsAPointEdgeWithoutCurve) {
    VERTEX* v = new VERTEX(new APOINT(0, 0, 0));
    EDGE* point_edge = new EDGE(v, v);
    COEDGE* c = new COEDGE(point_edge, FORWARD, nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    BODY* body = keep(new BODY(new WIRE(c)));
    EXPECT_TRUE(isolated_vertex(v));
    EXPECT_EQ(get_owner(v), body);
    hand_made_box box;
    keep(box.body);
    EXPECT_FALSE(isolated_vertex(box.vertices[0]));
    EXPECT_FALSE(isolated_vertex(nullptr));
}

}  // namespace
