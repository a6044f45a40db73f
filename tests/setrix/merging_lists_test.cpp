// Merging lists on small blocks: an edge splitting a face on one plane goes and the faces join,
// a spur dangling into a face goes with its free vertex, edges between faces of two planes
// stay; a vertex between two collinear edges goes and the edges join; a double-sided face goes.
#include "body_counts.hxx"
#include "setrix.hxx"

#include "block_splitting.hxx"

#include "curvix/bs3_surface.hxx"
#include "makrin.hxx"
#include "solcore/spline.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {


// For a closed solid without through holes this is 2, as in the plain block: 8 - 12 + 6. Splitting
// a face with one edge adds an edge and a face, so 8 - 13 + 7 is 2 again, and a correct merge must
// keep it there.
int euler_characteristic(const body_counts& c) { return c.vertices - c.edges + c.faces; }

// Each test starts with a fresh 2 x 2 x 2 block, whose counts are 6 faces, 12 edges and 8
// vertices. The tests rely on its top face lying at z = 1 with the point (0, 0, 1) inside it.
class MergingLists : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        ASSERT_EQ(initialize_euler_ops(), 1);
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    }
    void TearDown() override {
        // The options and the trace level outlive a test, so they are put back here even when a
        // test stops early at a failed assertion. The block is null if SetUp failed before making
        // it.
        keep_second_face.set(0);
        keep_second_edge.set(0);
        merge_module_header.set_level(0);
        if (block != nullptr) block->lose();
        flush_lost_entities();
        terminate_euler_ops();
        terminate_constructors();
    }
    // The face whose outward normal is +z.
    FACE* top() const {
        ENTITY_LIST faces;
        get_faces(block, faces);
        for (int i = 0; i < faces.count(); ++i) {
            FACE* f = static_cast<FACE*>(faces[i]);
            const plane& p = static_cast<const plane&>(f->geometry()->equation());
            // The plane's normal belongs to the surface, not the face, so it is turned round for a
            // reversed face to get the outward direction. On a block the product is 1, 0 or -1,
            // and 0.5 separates the top from the rest. The cast above holds only for planar faces.
            const double up = p.normal() % unit_vector(0, 0, 1) * (f->sense() == REVERSED ? -1 : 1);
            if (up > 0.5) return f;
        }
        return nullptr;
    }
    BODY* block = nullptr;
};

std::string traced(const std::function<void()>& run) {
    // Level 30 makes the merge write its decisions, which go to a temporary file while the
    // callable runs. The earlier debug file is restored before the text is read back.
    merge_module_header.set_level(30);
    std::FILE* fp = std::tmpfile();
    std::FILE* previous = debug_file_ptr;
    set_debug_file(fp);
    run();
    set_debug_file(previous);
    merge_module_header.set_level(0);
    std::rewind(fp);
    std::string text;
    // A trace line longer than the buffer arrives in several pieces, and appending them joins it
    // up again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, fp) != nullptr) text += buffer;
    std::fclose(fp);
    return text;
}

TEST_F(MergingLists, EdgeOnOnePlaneJoinsTheFaces) {
    EDGE* diagonal = split_top_diagonally(top());
    // The counts read faces, edges, vertices. The diagonal adds one face and one edge to the
    // block's 6 and 12 and no vertex, as it runs between existing corners.
    ASSERT_EQ(count_body(block), (body_counts{7, 13, 8}));
    // The face of the edge's first coedge survives.
    FACE* face = diagonal->coedge()->loop()->face();
    ENTITY_LIST edges, vertices;
    edges.add(diagonal);
    const std::string trace = traced([&] { merge_edge_list(edges, vertices, nullptr); });
    EXPECT_NE(trace.find("\tsame surfaces - combine faces\n"), std::string::npos) << trace;
    const body_counts after = count_body(block);
    EXPECT_EQ(after, (body_counts{6, 12, 8}));
    EXPECT_EQ(euler_characteristic(after), 2);
    EXPECT_EQ(edges.iteration_count(), 0);
    EXPECT_EQ(vertices.iteration_count(), 2);  // both ends stay, with the block's other edges
    ASSERT_FALSE(face->is_lost());
    EXPECT_EQ(face, top());
    EXPECT_EQ(face->loop()->next(), nullptr);
    // Each triangle had three coedges; the two on the diagonal go, so 3 + 3 - 2 = 4 remain in one
    // ring.
    EXPECT_EQ(loop_ring(face->loop()).size(), 4u);
    // The joined ring must be whole in three ways: each coedge names the surviving loop, the next
    // and previous links mirror each other, and each coedge ends where its follower starts.
    for (COEDGE* c : loop_ring(face->loop())) {
        EXPECT_EQ(c->loop(), face->loop());
        EXPECT_EQ(c->next()->previous(), c);
        EXPECT_TRUE(same_point(c->end_pos(), c->next()->start_pos()));
    }
}

// Which face of the two survives: the option, or a predicate in its place.
int keep_second(FACE*, FACE*) { return 0; }
// A nonzero answer keeps the first face, the one on the edge's first coedge; zero keeps the
// partner's face.
int keep_first(FACE*, FACE*) { return 1; }

TEST_F(MergingLists, SurvivingFaceFollowsOptionOrPredicate) {
    // The rows show the precedence: the option decides only when no predicate is given, and a
    // predicate wins even when the option says otherwise.
    struct row {
        const char* name;
        int option;
        face_keep_predicate predicate;
        bool first_survives;
    } rows[] = {{"default", 0, nullptr, true},
                {"option", 1, nullptr, false},
                {"predicate over option", 1, keep_first, true},
                {"predicate alone", 0, keep_second, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        BODY* body = nullptr;
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, body).ok());
        // The helper top() and the counts look at the fixture's block, so the row's own body is
        // swapped in for the merge. It is swapped out again below and lost, leaving the original
        // block for TearDown.
        std::swap(body, block);
        EDGE* diagonal = split_top_diagonally(top());
        FACE* first = diagonal->coedge()->loop()->face();
        FACE* second = diagonal->coedge()->partner()->loop()->face();
        keep_second_face.set(r.option);
        ENTITY_LIST edges;
        edges.add(diagonal);
        // NULL_REF stands in for the vertex list when the caller has no use for the vertices the
        // merge would collect.
        merge_edge_list(edges, NULL_REF, r.predicate);
        EXPECT_EQ(count_body(block), (body_counts{6, 12, 8}));
        EXPECT_EQ(first->is_lost(), !r.first_survives);
        EXPECT_EQ(second->is_lost(), r.first_survives);
        std::swap(body, block);
        body->lose();
    }
}

TEST_F(MergingLists, SpurIntoFaceGoesWithItsFreeVertex) {
    FACE* face = top();
    COEDGE* corner = face->loop()->start();
    const position from = corner->end_pos();
    const position inside(0, 0, 1);
    // The spur starts at the end of an existing coedge and stops at a new vertex inside the face,
    // adding one edge and one vertex but no face. Both of its coedges lie in the same loop, which
    // grows from four to six, and that is why the merge reports the same loop instead of two
    // faces.
    COEDGE* spur = adev(corner, new APOINT(inside), line(from, inside), face->geometry(), nullptr, nullptr, 0);
    ASSERT_EQ(count_body(block), (body_counts{6, 13, 9}));
    ENTITY_LIST edges, vertices;
    edges.add(spur->edge());
    const std::string trace = traced([&] { merge_edge_list(edges, vertices, nullptr); });
    EXPECT_NE(trace.find("\tsame loop\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" - disconnect\n"), std::string::npos) << trace;
    EXPECT_EQ(count_body(block), (body_counts{6, 12, 8}));
    // Only the corner where the spur was attached is offered as a vertex to look at next. The free
    // end went with the edge and must not be listed.
    ASSERT_EQ(vertices.iteration_count(), 1);
    EXPECT_TRUE(same_point(static_cast<VERTEX*>(vertices[0])->geometry()->coords(), from));
    EXPECT_EQ(loop_ring(face->loop()).size(), 4u);
}

TEST_F(MergingLists, EdgesBetweenTwoPlanesStay) {
    ENTITY_LIST edges, vertices;
    get_edges(block, edges);
    const std::string trace = traced([&] { merge_edge_list(edges, vertices, nullptr); });
    EXPECT_EQ(count_body(block), (body_counts{6, 12, 8}));
    // Every edge of the block lies between two perpendicular faces, so all twelve are turned down
    // and remain in the list.
    EXPECT_EQ(edges.iteration_count(), 12);
    EXPECT_NE(trace.find("\tsurfaces mot mergeable\n"), std::string::npos) << trace;
}

TEST_F(MergingLists, VertexBetweenCollinearEdgesGoes) {
    ENTITY_LIST block_edges;
    get_edges(block, block_edges);
    EDGE* edge = static_cast<EDGE*>(block_edges[0]);
    const position start = edge->start_pos(), end = edge->end_pos();
    const double length = edge->param_range().length();
    VERTEX* middle = split_in_the_middle(edge);
    ASSERT_EQ(count_body(block), (body_counts{6, 13, 9}));
    // The first round uses the split made above. It leaves the block whole, so the second round
    // has to split the joined edge again, this time with the option that keeps the second edge.
    for (int second : {0, 1}) {
        SCOPED_TRACE(second ? "keep second edge" : "keep first edge");
        if (second) {
            middle = split_in_the_middle(edge);
            keep_second_edge.set(1);
        }
        ENTITY_LIST vertices, lost;
        vertices.add(middle);
        const std::string trace = traced([&] { merge_vertex_list(vertices, nullptr, lost); });
        // The merge's trace is attached to every failure reported in the rest of this round.
        SCOPED_TRACE(trace);
        const body_counts after = count_body(block);
        EXPECT_EQ(after, (body_counts{6, 12, 8}));
        EXPECT_EQ(euler_characteristic(after), 2);
        EXPECT_EQ(vertices.iteration_count(), 0);
        // One edge and its two coedges went.
        int lost_edges = 0, lost_coedges = 0;
        for (int i = 0; i < lost.count(); ++i) {
            lost_edges += is_EDGE(lost[i]);
            lost_coedges += is_COEDGE(lost[i]);
        }
        // The two halves have two coedges each, one for each adjoining face. Joining them turns
        // two edges and four coedges into one edge and two coedges, so one edge and two coedges
        // are recorded as lost.
        EXPECT_EQ(lost_edges, 1);
        EXPECT_EQ(lost_coedges, 2);
        ENTITY_LIST edges_now;
        get_edges(block, edges_now);
        EDGE* joined = nullptr;
        // The joined edge is found by its end points in either direction, since the surviving edge
        // need not run from start to end. Only one edge of the block links these two corners.
        for (int i = 0; i < edges_now.count(); ++i) {
            EDGE* e = static_cast<EDGE*>(edges_now[i]);
            if (same_point(e->start_pos(), start) || same_point(e->end_pos(), start))
                if (same_point(e->start_pos(), end) || same_point(e->end_pos(), end)) joined = e;
        }
        ASSERT_NE(joined, nullptr);
        // By default the edge that was split survives as the same object; with the option set, the
        // other half survives instead and the old pointer must not be reused.
        EXPECT_EQ(joined == edge, second == 0);
        EXPECT_NEAR(joined->param_range().length(), length, resabs);
        // Carries the survivor into the next round, because the edge held before may have been
        // lost.
        edge = joined;
    }
}

TEST_F(MergingLists, VerticesThatStay) {
    ENTITY_LIST corners;
    get_vertices(block, corners);
    // The merge edits the list it is given, so it works on a copy of the corners. Three edges meet
    // at each corner of a block, one too many for a join, and all eight vertices stay.
    ENTITY_LIST vertices = corners, lost;
    const std::string trace = traced([&] { merge_vertex_list(vertices, nullptr, lost); });
    EXPECT_EQ(count_body(block), (body_counts{6, 12, 8}));
    EXPECT_EQ(vertices.iteration_count(), 8);
    EXPECT_EQ(lost.iteration_count(), 0);
    EXPECT_NE(trace.find("\tmore than two spokes\n"), std::string::npos) << trace;
}

TEST_F(MergingLists, IsolatedVertexIsLost) {
    VERTEX* alone = new VERTEX(new APOINT(5, 5, 5));
    ENTITY_LIST vertices;
    vertices.add(alone);
    merge_vertex_list(vertices, nullptr, NULL_REF);
    // The vertex has no edge and belongs to no body, so the merge itself loses it and drops it
    // from the list; the test has nothing left to release.
    EXPECT_TRUE(alone->is_lost());
    EXPECT_EQ(vertices.iteration_count(), 0);
}

TEST_F(MergingLists, DoubleSidedFaceGoesAndItsEdgesBecomeCandidates) {
    FACE* face = top();
    face->set_sides(DOUBLE_SIDED);
    ENTITY_LIST faces, edges, vertices;
    ENTITY_LIST all;
    get_faces(block, all);
    faces.add(all);
    get_vertices(block, vertices);
    merge_face_list(faces, edges, vertices);
    // Only the top face was marked double-sided, so it alone goes while the other five remain
    // listed. Its four edges are handed on as candidates for the edge merge. The vertex list
    // already held all eight corners and neither grows nor shrinks.
    EXPECT_TRUE(face->is_lost());
    EXPECT_EQ(faces.iteration_count(), 5);
    EXPECT_EQ(count_body(block), (body_counts{5, 12, 8}));
    EXPECT_EQ(edges.iteration_count(), 4);
    EXPECT_EQ(vertices.iteration_count(), 8);
    // The list keeps its own position, so init() must rewind it before next() is called; a null
    // pointer ends the walk.
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        EDGE* edge = static_cast<EDGE*>(e);
        // Each is now a free edge of the open box: one coedge left.
        EXPECT_EQ(edge->coedge_count(), 1);
    }
}

TEST_F(MergingLists, PointLoopOnAFaceIsRemoved) {
    FACE* face = top();
    VERTEX* point = new VERTEX(new APOINT(0.2, 0.3, 1));
    // The point is represented by an edge without a curve that starts and ends at the same vertex.
    // It counts as one edge and one vertex, giving 13 and 9 below.
    EDGE* degenerate = new EDGE(point, point, nullptr, FORWARD);
    // The link is added only if it is not there yet, so the vertex never lists the edge twice.
    if (!point->edge_linked(degenerate)) point->add_edge(degenerate);
    add_one_edge_loop(face, degenerate);
    ASSERT_EQ(count_body(block), (body_counts{6, 13, 9}));
    ENTITY_LIST edges, vertices;
    edges.add(degenerate);
    vertices.add(point);
    const std::string trace = traced([&] { merge_edge_list(edges, vertices, nullptr); });
    EXPECT_NE(trace.find("\tisolated vertex removed\n"), std::string::npos) << trace;
    EXPECT_EQ(count_body(block), (body_counts{6, 12, 8}));
    EXPECT_TRUE(point->is_lost());
    // The vertex was put in the list beforehand, so this shows that a lost vertex is also taken
    // out of a list the caller had filled.
    EXPECT_EQ(vertices.iteration_count(), 0);
    EXPECT_EQ(face->loop()->next(), nullptr);
}

// A square tube closed in u: its seam edge joins the face to itself and must stay.
bs3_surface square_tube() {
    // The fifth point repeats the first, which closes the tube in u and puts the seam where the
    // ends meet.
    const position ring[5] = {position(1, 1, 0), position(-1, 1, 0), position(-1, -1, 0), position(1, -1, 0),
                              position(1, 1, 0)};
    // The net holds 5 x 2 = 10 points with the height varying fastest, so point (i, j) is at index
    // 2 * i + j: i = 3, j = 1 is entry 7, at (1, -1, 1).
    std::vector<position> net;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 2; ++j) net.push_back(ring[i] + vector(0, 0, j));
    const double u_knots[5] = {0, 1, 2, 3, 4}, v_knots[2] = {0, 1};
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(1, 0, 1, u_pole, 5, 1, 0, 0, v_pole, 2, net.data(), nullptr, resabs, 5,
                                    u_knots, 2, v_knots, resabs);
}

TEST_F(MergingLists, SeamOfClosedSplineFaceStays) {
    BODY* tube = make_spline(spline(square_tube()));
    ENTITY_LIST edges;
    get_edges(tube, edges);
    // The counts are taken from the tube itself and compared before and after, since the test
    // needs them unchanged and not at particular values.
    const body_counts before = count_body(tube);
    const std::string trace = traced([&] { merge_edge_list(edges, NULL_REF, nullptr); });
    EXPECT_EQ(count_body(tube), before);
    EXPECT_EQ(edges.iteration_count(), before.edges);
    EXPECT_NE(trace.find("\ton u prop edge\n"), std::string::npos) << trace;
    // The tube is not the fixture's block, so TearDown would not release it.
    tube->lose();
}

TEST_F(MergingLists, FailedPublicFunctionRollsTheMergeBack) {
    EDGE* diagonal = split_top_diagonally(top());
    // Both faces are noted before the merge, so the checks after the rollback can ask for these
    // very objects and not just for equal counts.
    FACE* first = diagonal->coedge()->loop()->face();
    FACE* second = diagonal->coedge()->partner()->loop()->face();
    outcome result = api_frame("api_merge_then_fail", [&] {
        ENTITY_LIST edges;
        edges.add(diagonal);
        merge_edge_list(edges, NULL_REF, nullptr);
        // This proves that the merge had really taken effect before the error is raised, so the
        // counts found afterwards come from undoing it.
        EXPECT_EQ(count_body(block), (body_counts{6, 12, 8}));
        // The error leaves the callable, and api_frame turns it into a failed outcome and restores
        // the model. The lost edge and face come back, with each triangle holding its three
        // coedges again.
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(count_body(block), (body_counts{7, 13, 8}));
    EXPECT_FALSE(diagonal->is_lost());
    EXPECT_EQ(diagonal->coedge()->loop()->face(), first);
    EXPECT_EQ(diagonal->coedge()->partner()->loop()->face(), second);
    EXPECT_EQ(loop_ring(first->loop()).size(), 3u);
    EXPECT_EQ(loop_ring(second->loop()).size(), 3u);
}

TEST_F(MergingLists, BridgeToAPointLoopSplitsTheLoopAgain) {
    FACE* face = top();
    VERTEX* point = new VERTEX(new APOINT(0.2, 0.3, 1));
    EDGE* degenerate = new EDGE(point, point, nullptr, FORWARD);
    if (!point->edge_linked(degenerate)) point->add_edge(degenerate);
    COEDGE* dot = new COEDGE(degenerate, FORWARD, nullptr, nullptr);
    // A loop of one coedge is a ring in which the coedge is its own next and previous.
    dot->set_next(dot);
    dot->set_previous(dot);
    // The point loop is put ahead of the face's existing loop, which is why loop->next() below
    // leads to the outer square.
    LOOP* loop = new LOOP(dot, face->loop());
    dot->set_loop(loop);
    loop->set_face(face);
    face->set_loop(loop);
    COEDGE* outer = loop->next()->start();
    // The bridge runs from a corner to the point and joins both loops into one of 4 + 1 + 2 = 7
    // coedges. The counts are now 14 edges, with the point edge and the bridge added, and 9
    // vertices.
    COEDGE* bridge = aded(outer, dot, line(outer->end_pos(), point->geometry()->coords()), face->geometry(),
                          nullptr, nullptr, 0);
    ASSERT_EQ(count_body(block), (body_counts{6, 14, 9}));
    ASSERT_EQ(face->loop()->next(), nullptr);
    ENTITY_LIST edges, vertices;
    edges.add(bridge->edge());
    const std::string trace = traced([&] { merge_edge_list(edges, vertices, nullptr); });
    EXPECT_NE(trace.find("\tdisconnect and create loop\n"), std::string::npos) << trace;
    EXPECT_EQ(count_body(block), (body_counts{6, 13, 9}));
    ASSERT_NE(face->loop()->next(), nullptr);
    EXPECT_EQ(face->loop()->next()->next(), nullptr);
    // The two sizes are packed into one number, the first loop's as tens: 14 is the point loop
    // followed by the square, 41 the reverse. Either order is accepted, as the test does not fix
    // which loop comes first.
    size_t sizes = loop_ring(face->loop()).size() * 10 + loop_ring(face->loop()->next()).size();
    EXPECT_TRUE(sizes == 14 || sizes == 41) << sizes;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        for (COEDGE* c : loop_ring(l)) EXPECT_EQ(c->loop(), l);
    // Both ends of the removed bridge are collected, the corner and the isolated point, since each
    // still has edges of its own.
    EXPECT_EQ(vertices.iteration_count(), 2);
}

}  // namespace
