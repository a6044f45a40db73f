// Edge intersections on real bodies: the edges of one cuboid against the faces of another
// (counts, points, parameters, relations, vertex records), reuse of stored lists, the box
// checks, closed edges, edges against edges, and the relation checks at graph vertices.
#include "setrix_test_support.hxx"

#include "body_models.hxx"

#include "makrin.hxx"
#include "crossor/intersections.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "body_intersection_settings.hxx"

namespace {

// Intersects the edges of one body with the faces of another through int_edge_sur and
// int_edges_surf, and checks both the returned records and the attributes stored on edges and
// vertices. A face is turned into an outward surface in the common space, the boxes of the two
// bodies are cut down to a region, and the edge is passed with the transform of its body. A later
// request for the same pair finds the stored list, so what a test asked for earlier affects what
// it sees next. TouchingBoxes adds a body that meets the blank in a face, which brings vertices
// and coincident edges into play.
class EdgeIntersections : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        init_attrib_efint_list(1);
        // The blank is [0,1]^3 in its own space; the tool is [0.5,1.5]^3 through its transform.
        blank = cuboid_at(1, vector(0.5, 0.5, 0.5));
        // The cuboid is built around the origin, [-0.5,0.5]^3, and moved by (1,1,1). The move has
        // to stay on the body as a transform, which is checked below, because the tests pass it
        // along separately.
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, tool).ok());
        ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(1, 1, 1))).ok());
        ASSERT_NE(tool->transform(), nullptr);
        tool_tf = tool->transform()->transform();
    }
    // The trace level is set back here because several tests raise it, and it would otherwise stay
    // raised for the tests that follow. The lists go off before the bodies are deleted.
    void TearDown() override {
        bool1_module_header.set_level(0);
        init_attrib_efint_list(0);
        api_del_entity(blank);
        api_del_entity(tool);
        flush_lost_entities();
        terminate_constructors();
    }

    static std::vector<EDGE*> edges_of(BODY* body) {
        ENTITY_LIST list;
        get_edges(body, list);
        std::vector<EDGE*> edges;
        for (int i = 0; i < list.count(); ++i) edges.push_back(static_cast<EDGE*>(list[i]));
        return edges;
    }
    // The position is measured after the transform. The tool face at x = 0.5 in the common space
    // lies at -0.5 in the tool's own space and is found with at = 0.5 and tool_tf.
    static FACE* face_at(BODY* body, int axis, double at, const transf* t = nullptr) {
        return face_flat_at(body, axis, at, t);
    }
    // A reversed face has its surface flipped, so the normal points out of the body; the in and
    // out relations in the records depend on that side. The caller owns the copy.
    static std::unique_ptr<surface> outward_surface(FACE* f, const transf* t = nullptr) {
        return std::unique_ptr<surface>(f->geometry()->trans_surface(t, f->sense() == REVERSED));
    }
    // Every tool edge against the blank face, in the common (blank) space.
    std::vector<edge_face_int*> tool_edges_against(FACE* blank_face) {
        std::unique_ptr<surface> s = outward_surface(blank_face);
        // The face box is cut with the tool's box moved into the common space. For the face x = 1
        // this leaves about y and z from 0.5 to 1; for x = 0 the boxes do not meet.
        box region = get_face_box(blank_face) & get_body_box(tool, &tool_tf);
        std::vector<edge_face_int*> found;
        for (EDGE* e : edges_of(tool))
            for (edge_face_int* r = int_edge_sur(e, tool_tf, *s, blank_face, NULL_REF, region); r; r = r->next)
                found.push_back(r);
        return found;
    }

    BODY* blank = nullptr;
    BODY* tool = nullptr;
    transf tool_tf;
};

// The point of the edge at a record's parameter, in the common space.
position edge_point(EDGE* e, const transf& t, double param) {
    // The curve gets the body's transform and the edge's sense, so the record's parameter can be
    // used on it as it is.
    std::unique_ptr<curve> c(e->geometry()->trans_curve(&t, e->sense() == REVERSED));
    return c->eval_position(param);
}

struct face_case {
    int axis;
    double at;
    int records;
    position point;
};

// The tool's corner (0.5,0.5,0.5) is inside the blank and three edges leave it. The one along x,
// at y = z = 0.5, goes through the face x = 1 at (1,0.5,0.5), and likewise for y and z. The tool
// does not reach the faces at 0, so they get no records and their point is unused.
TEST_F(EdgeIntersections, ToolEdgesCrossEachNearBlankFaceOnce) {
    const face_case cases[] = {
        {0, 1.0, 1, position(1, 0.5, 0.5)}, {1, 1.0, 1, position(0.5, 1, 0.5)}, {2, 1.0, 1, position(0.5, 0.5, 1)},
        {0, 0.0, 0, position()},             {1, 0.0, 0, position()},             {2, 0.0, 0, position()},
    };
    for (const face_case& fc : cases) {
        FACE* f = face_at(blank, fc.axis, fc.at);
        ASSERT_NE(f, nullptr);
        std::vector<edge_face_int*> found = tool_edges_against(f);
        // Checked before the loop, since a face with no records would pass the loop without
        // testing anything.
        ASSERT_EQ(static_cast<int>(found.size()), fc.records) << "axis " << fc.axis << " at " << fc.at;
        for (edge_face_int* r : found) {
            EXPECT_LT((r->int_point - fc.point).len(), resabs);
            EXPECT_LT((edge_point(r->edge, tool_tf, r->param) - fc.point).len(), resabs);
            // The crossing edges run from 0.5 to 1.5 and cross at 1, halfway along, so no vertex
            // is involved.
            EXPECT_EQ(r->vertex, nullptr);
            EXPECT_EQ(r->rel, ef_unknown);
            EXPECT_LE(r->cs_int->low_param, r->param);
            EXPECT_GE(r->cs_int->high_param, r->param);
            // The blank's material lies below its face: an edge running outward leaves it.
            unit_vector dir = r->edge->geometry()->equation().eval_direction(
                r->edge->sense() == REVERSED ? -r->param : r->param);
            // The underlying curve ignores the edge's sense, so for a reversed edge both the
            // parameter and the direction are negated. The tool's transform is a pure move and
            // cannot change a direction, so it is left out.
            double outward = (fc.axis == 0 ? dir.x() : fc.axis == 1 ? dir.y() : dir.z()) *
                             (r->edge->sense() == REVERSED ? -1 : 1);
            EXPECT_EQ(r->cs_int->low_rel, outward > 0 ? curve_in : curve_out);
            EXPECT_EQ(r->cs_int->high_rel, outward > 0 ? curve_out : curve_in);
            ATTRIB_EFINT* stored = find_efint(r->edge, f);
            ASSERT_NE(stored, nullptr);
            // The stored list remembers the stretch of the edge it was worked out for, here the
            // whole edge.
            EXPECT_EQ(stored->range_start(), r->edge->start_param());
            EXPECT_EQ(stored->range_end(), r->edge->end_param());
        }
    }
}

// Roles swapped: edges of the blank face y = 1 against the tool face x = 0.5, which spans y and z
// from 0.5 to 1.5. Of the two edges along x, the one at z = 1 hits it at (0.5,1,1), while the one
// at z = 0 passes below it.
TEST_F(EdgeIntersections, BlankEdgesAgainstToolFacesGiveTheMirrorPoints) {
    FACE* tool_face = face_at(tool, 0, 0.5, &tool_tf);
    ASSERT_NE(tool_face, nullptr);
    std::unique_ptr<surface> s = outward_surface(tool_face, &tool_tf);
    box region = get_face_box(tool_face, &tool_tf) & get_body_box(blank);
    bool1_module_header.set_level(30);
    std::string trace = printed([&](std::FILE* fp) {
        // The previous debug file is put back inside the callback, so that nothing is written to
        // fp after printed() is done with it.
        std::FILE* previous = debug_file_ptr;
        set_debug_file(fp);
        int_edges_surf(face_at(blank, 1, 1.0), NULL_REF, *s, tool_face, tool_tf, region);
        set_debug_file(previous);
    });
    EXPECT_NE(trace.find("\n****** Edges of face "), std::string::npos) << trace;
    EXPECT_NE(trace.find(" with face "), std::string::npos) << trace;
    EXPECT_NE(trace.find("Intersections:"), std::string::npos) << trace;
    // All edges of the blank are searched, not just those of the face y = 1, so a record on a
    // wrong edge would raise the count.
    int records = 0;
    for (EDGE* e : edges_of(blank))
        if (ATTRIB_EFINT* a = find_efint(e, tool_face))
            for (edge_face_int* r = a->int_list(); r; r = r->next) {
                ++records;
                EXPECT_LT((r->int_point - position(0.5, 1, 1)).len(), resabs);
                EXPECT_EQ(r->body, blank);
                EXPECT_NEAR(r->cross_sine, 1.0, 1e-9);  // perpendicular planes
            }
    EXPECT_EQ(records, 1);
}

// The edge of the body from a to b (either way round).
EDGE* edge_between(BODY* body, const position& a, const position& b) {
    // Positions are compared in the body's own space, without its transform, so the tool corner at
    // (0.5,0.5,0.5) in the common space has to be given as (-0.5,-0.5,-0.5). Null is returned when
    // no edge fits.
    ENTITY_LIST list;
    get_edges(body, list);
    for (int i = 0; i < list.count(); ++i) {
        auto* e = static_cast<EDGE*>(list[i]);
        position s = e->start_pos(), t = e->end_pos();
        if (((s - a).len() < 1e-9 && (t - b).len() < 1e-9) || ((s - b).len() < 1e-9 && (t - a).len() < 1e-9)) return e;
    }
    return nullptr;
}

// The end vertex is returned without being checked, so p must be one of the two ends of the edge.
VERTEX* vertex_at(EDGE* e, const position& p) {
    return (e->start_pos() - p).len() < 1e-9 ? e->start() : e->end();
}

// The edge runs along x at y = z = 0.5 in the common space and crosses x = 1 once. Asking twice
// must give the same record, not an equal one.
TEST_F(EdgeIntersections, SecondRequestReusesTheStoredList) {
    FACE* f = face_at(blank, 0, 1.0);
    EDGE* e = edge_between(tool, position(-0.5, -0.5, -0.5), position(0.5, -0.5, -0.5));
    ASSERT_NE(e, nullptr);
    std::unique_ptr<surface> s = outward_surface(f);
    box region = get_face_box(f) & get_body_box(tool, &tool_tf);
    edge_face_int* first = int_edge_sur(e, tool_tf, *s, f, NULL_REF, region);
    ASSERT_NE(first, nullptr);
    // Raised after the first request, so the trace holds the second one alone.
    bool1_module_header.set_level(30);
    std::string trace = printed([&](std::FILE* fp) {
        std::FILE* previous = debug_file_ptr;
        set_debug_file(fp);
        EXPECT_EQ(int_edge_sur(e, tool_tf, *s, f, NULL_REF, region), first);
        set_debug_file(previous);
    });
    EXPECT_NE(trace.find("Already evaluated:\n\t\tedge-face point "), std::string::npos) << trace;
    EXPECT_NE(trace.find("**** Intersect edge "), std::string::npos) << trace;
    // Counts the intersection attributes on the edge: the second request must not have added
    // another beside the first.
    int stored = 0;
    for (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); a;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1))
        ++stored;
    EXPECT_EQ(stored, 1);
}

// A tool [1,2]x[0,1]x[0,1] touching the blank along its face x = 1, without a transform.
class TouchingBoxes : public EdgeIntersections {
protected:
    // The base comes first, because the face is looked up on the blank that it makes.
    void SetUp() override {
        EdgeIntersections::SetUp();
        touching = cuboid_at(1, vector(1.5, 0.5, 0.5));
        face = face_at(blank, 0, 1.0);
        surf = outward_surface(face);
    }
    // The base comes last, because it shuts down the constructors.
    void TearDown() override {
        api_del_entity(touching);
        surf.reset();
        EdgeIntersections::TearDown();
    }
    // This body has no transform, so its own space is the common one and no transform is passed.
    // The region is infinite unless a test wants the box to cut.
    edge_face_int* against_face(EDGE* e, const box& region = box::infinite()) {
        return int_edge_sur(e, NULL_REF, *surf, face, NULL_REF, region);
    }
    BODY* touching = nullptr;
    FACE* face = nullptr;
    std::unique_ptr<surface> surf;
};

// The edge runs from x = 1 to x = 2, so it leaves the plane at its vertex and has one record
// there.
TEST_F(TouchingBoxes, EdgeStartingOnTheSurfaceSharesItsRecordWithTheVertex) {
    const position corner(1, 0, 0);
    EDGE* across = edge_between(touching, corner, position(2, 0, 0));
    ASSERT_NE(across, nullptr);
    edge_face_int* r = against_face(across);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->next, nullptr);
    VERTEX* v = vertex_at(across, corner);
    EXPECT_EQ(r->vertex, v);
    // The distance must be exactly zero: the record takes the vertex's own position and parameter
    // in place of computed ones.
    EXPECT_EQ((r->int_point - corner).len(), 0.0);
    double t_vertex = v == across->start() ? across->start_param() : across->end_param();
    EXPECT_EQ(r->param, t_vertex);
    EXPECT_TRUE(r->cs_int->low_param <= t_vertex && t_vertex <= r->cs_int->high_param);
    ATTRIB_EFINT* mark = find_vfint(v, face);
    ASSERT_NE(mark, nullptr);
    // The mark on the vertex points at the edge's record itself, so a change made through one is
    // seen through the other.
    EXPECT_EQ(mark->int_list(), r);
    // The far vertex was tested and is off the surface.
    ATTRIB_EFINT* far = find_vfint(across->start() == v ? across->end() : across->start(), face);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->int_list(), nullptr);

    // A second edge at the vertex (lying in the plane) takes the vertex's graph vertex.
    attrib_models m;
    VERTEX* graph_vertex = m.vertex(7);
    // Planted on the first edge's record, which the vertex mark shares. The second edge is
    // intersected afterwards and must find it through the vertex.
    r->graph_vertex = graph_vertex;
    EDGE* along = edge_between(touching, corner, position(1, 1, 0));
    ASSERT_NE(along, nullptr);
    edge_face_int* run = against_face(along);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->next, nullptr);
    EXPECT_EQ(run->next->next, nullptr);
    // The edge may run either way, so the record at the corner can be the first or the second.
    edge_face_int* at_corner = run->vertex == v ? run : run->next;
    EXPECT_EQ(at_corner->vertex, v);
    EXPECT_EQ(at_corner->graph_vertex, graph_vertex);
    EXPECT_EQ(mark->int_list(), r);  // still the first edge's record
}

// The whole edge lies in the plane x = 1, so the run starts at one vertex and stops at the other,
// with a coincident side facing inward on both records.
TEST_F(TouchingBoxes, EdgeInThePlaneGivesACoincidentStretch) {
    EDGE* along = edge_between(touching, position(1, 0, 0), position(1, 1, 0));
    ASSERT_NE(along, nullptr);
    edge_face_int* run = against_face(along);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->next, nullptr);
    EXPECT_EQ(run->next->next, nullptr);
    EXPECT_EQ(run->cs_int->high_rel, curve_coincident);
    EXPECT_EQ(run->next->cs_int->low_rel, curve_coincident);
    EXPECT_EQ(run->vertex, along->start());
    EXPECT_EQ(run->param, along->start_param());
    EXPECT_EQ(run->next->vertex, along->end());
    EXPECT_EQ(run->next->param, along->end_param());
    // Lying in the plane does not yet tell whether the edge is inside the face's boundary, so the
    // relation stays unknown.
    EXPECT_EQ(run->rel, ef_unknown);
}

// The first request leaves a list on the edge and a mark on the vertex. A later region that misses
// the edge must remove both, not just return null while the old results stay behind.
TEST_F(TouchingBoxes, EdgeMissingTheRegionLosesWhatItHad) {
    const position corner(1, 0, 0);
    EDGE* across = edge_between(touching, corner, position(2, 0, 0));
    ASSERT_NE(against_face(across), nullptr);
    VERTEX* v = vertex_at(across, corner);
    ASSERT_NE(find_vfint(v, face), nullptr);
    box far_away(interval(10, 11), interval(10, 11), interval(10, 11));
    EXPECT_EQ(against_face(across, far_away), nullptr);
    EXPECT_EQ(find_efint(across, face), nullptr);
    EXPECT_EQ(find_vfint(v, face), nullptr);
}

// The edge runs from y = 0 to y = 1 and the box stops at y = 0.5, so the record at y = 1 falls
// outside. Dropping it would leave the coincident run without an end, so it stays in the list but
// gives up its vertex and the mark there.
TEST_F(TouchingBoxes, StretchCutByTheBoxKeepsItsRecordsAsDummyCoincidence) {
    EDGE* along = edge_between(touching, position(1, 0, 0), position(1, 1, 0));
    // This request without a box stores the list and the marks that the smaller box then has to
    // cut.
    ASSERT_NE(against_face(along), nullptr);
    VERTEX* far_vertex = vertex_at(along, position(1, 1, 0));
    ASSERT_NE(find_vfint(far_vertex, face), nullptr);
    box lower(interval(0.9, 1.1), interval(-0.1, 0.5), interval(-0.1, 0.1));
    edge_face_int* run = nullptr;
    bool1_module_header.set_level(35);
    std::string trace = printed([&](std::FILE* fp) {
        std::FILE* previous = debug_file_ptr;
        set_debug_file(fp);
        run = against_face(along, lower);
        set_debug_file(previous);
    });
    EXPECT_NE(trace.find(" check ints against box\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" inside box\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" coincidence\n"), std::string::npos) << trace;
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->next, nullptr);
    // The outside record is found by its point, because the direction of the edge decides which
    // comes first. If it is the first, its coincident side is the high one, otherwise the low one.
    edge_face_int* cut = (run->int_point - position(1, 1, 0)).len() < resabs ? run : run->next;
    edge_face_int* kept = cut == run ? run->next : run;
    EXPECT_EQ(cut->vertex, nullptr);
    EXPECT_EQ(find_vfint(far_vertex, face), nullptr);
    EXPECT_NE(kept->vertex, nullptr);
    // The coincident side of the cut record is now a coincidence cut short.
    curve_surf_rel cut_side = cut == run ? cut->cs_int->high_rel : cut->cs_int->low_rel;
    EXPECT_EQ(cut_side, curve_dummy_coin);
}

// The list and the vertex mark share one record. When pruning removes it from a disabled list, the
// mark has to go too, or it would point at freed memory.
TEST_F(TouchingBoxes, DisabledListPrunedByTheBoxLeavesNoMarkOnAFreedRecord) {
    const position corner(1, 0, 0);
    EDGE* across = edge_between(touching, corner, position(2, 0, 0));
    edge_face_int* r = against_face(across);
    ASSERT_NE(r, nullptr);
    VERTEX* v = vertex_at(across, corner);
    ASSERT_EQ(find_vfint(v, face)->int_list(), r);
    ATTRIB_EFINT* stored = find_efint(across, face);
    stored->disable();
    box far_away(interval(10, 11), interval(10, 11), interval(10, 11));
    // From here on r is not touched again; the test looks at the attributes only.
    check_face_ints_against_box(stored, nullptr, far_away);
    EXPECT_EQ(stored->int_list(), nullptr);
    EXPECT_EQ(find_vfint(v, face), nullptr);
}

// The rim of a cylinder's top is one closed edge whose start and end are the same vertex. Its two
// records share that vertex and the same point but differ in parameter, and they must not be
// merged, since together they bound the coincident run.
TEST_F(EdgeIntersections, ClosedEdgeOnTheSurfaceKeepsBothEnds) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_frustum(1, 0.5, 0.5, 0.5, cylinder).ok());
    // The cylinder has height 1 and is centred on the origin, which puts its top at z = 0.5.
    FACE* top = face_at(cylinder, 2, 0.5);
    ASSERT_NE(top, nullptr);
    EDGE* circle = top->loop()->start()->edge();
    ASSERT_EQ(circle->start(), circle->end());
    std::unique_ptr<surface> s = outward_surface(top);
    edge_face_int* r = int_edge_sur(circle, NULL_REF, *s, top, NULL_REF, box::infinite());
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->next, nullptr);
    EXPECT_EQ(r->next->next, nullptr);
    EXPECT_EQ(r->vertex, circle->start());
    EXPECT_EQ(r->next->vertex, circle->start());
    EXPECT_EQ(r->param, circle->start_param());
    EXPECT_EQ(r->next->param, circle->end_param());
    // The one vertex can point at a single record, and that is the one at the start.
    EXPECT_EQ(find_vfint(circle->start(), top)->int_list(), r);
    api_del_entity(cylinder);
}

struct curved_blank_case {
    const char* name;
    double crossing_x;  // where the cube's edges along x cross the curved face
};

// The cube is [0.5,1.5]x[-0.5,0.5]x[-0.5,0.5], so its four edges along x lie at y and z of plus or
// minus 0.5. On the unit sphere x^2 = 1 - 0.25 - 0.25 = 0.5; on the unit cylinder about z it is 1
// - 0.25 = 0.75. The remaining edges lie wholly inside or wholly outside.
TEST_F(EdgeIntersections, CubeEdgesCrossASphereAndACylinderFourTimes) {
    const curved_blank_case cases[] = {{"sphere", std::sqrt(0.5)}, {"cylinder", std::sqrt(0.75)}};
    for (const curved_blank_case& c : cases) {
        // Needed in each pass, because the end of the previous one switched the lists off before
        // deleting its bodies.
        init_attrib_efint_list(1);
        BODY* curved = nullptr;
        if (std::string(c.name) == "sphere") ASSERT_TRUE(api_make_sphere(1, curved).ok());
        else ASSERT_TRUE(api_make_frustum(2, 1, 1, 1, curved).ok());
        BODY* cube = cuboid_at(1, vector(1, 0, 0));
        FACE* round = nullptr;
        ENTITY_LIST faces;
        get_faces(curved, faces);
        // The cylinder also has two flat ends; the face that is not a plane is the one wanted.
        for (int i = 0; i < faces.count(); ++i)
            if (static_cast<FACE*>(faces[i])->geometry()->equation().type() != plane_type) round = static_cast<FACE*>(faces[i]);
        ASSERT_NE(round, nullptr) << c.name;
        std::unique_ptr<surface> s = outward_surface(round);
        box region = get_face_box(round) & get_body_box(cube);
        int crossings = 0;
        for (EDGE* e : edges_of(cube))
            for (edge_face_int* r = int_edge_sur(e, NULL_REF, *s, round, NULL_REF, region); r; r = r->next) {
                ++crossings;
                EXPECT_NEAR(r->int_point.x(), c.crossing_x, resabs) << c.name;
                EXPECT_NEAR(std::fabs(r->int_point.y()), 0.5, resabs) << c.name;
                unit_vector dir = e->geometry()->equation().eval_direction(e->sense() == REVERSED ? -r->param : r->param);
                // The crossings lie at positive x, so an edge running towards larger x leaves the
                // body there and goes from in to out.
                bool outward = dir.x() * (e->sense() == REVERSED ? -1 : 1) > 0;
                EXPECT_EQ(r->cs_int->low_rel, outward ? curve_in : curve_out) << c.name;
                EXPECT_EQ(r->cs_int->high_rel, outward ? curve_out : curve_in) << c.name;
            }
        EXPECT_EQ(crossings, 4) << c.name;
        init_attrib_efint_list(0);
        api_del_entity(cube);
        api_del_entity(curved);
    }
}

// The edge has no curve and the same vertex at both ends, so start and end give the same point on
// the face x = 1. Without a curve there is no run to bound, so they become one record, whereas the
// closed rim keeps two.
TEST_F(EdgeIntersections, IsolatedVertexOnTheFaceIsOneRecordOfTwoMergedPoints) {
    FACE* f = face_at(blank, 0, 1.0);
    std::unique_ptr<surface> s = outward_surface(f);
    attrib_models m;
    VERTEX* v = m.keep(new VERTEX(new APOINT(1, 0.5, 0.5)));
    EDGE* point_edge = m.keep(new EDGE(v, v, nullptr));
    bool1_module_header.set_level(20);
    edge_face_int* r = nullptr;
    std::string trace = printed([&](std::FILE* fp) {
        std::FILE* previous = debug_file_ptr;
        set_debug_file(fp);
        r = int_edge_sur(point_edge, NULL_REF, *s, f, NULL_REF, get_face_box(f));
        set_debug_file(previous);
    });
    EXPECT_NE(trace.find("**** Intersect isolated vertex "), std::string::npos) << trace;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->next, nullptr);
    ASSERT_NE(r->cs_int->next, nullptr);  // the end's point merged into the start's record
    EXPECT_EQ(r->cs_int->next->next, nullptr);
    EXPECT_EQ(r->vertex, v);
    EXPECT_EQ(find_vfint(v, f)->int_list(), r);

    // Off the face's surface the vertex gives nothing and is marked as tested.
    VERTEX* off = m.keep(new VERTEX(new APOINT(0.5, 0.5, 0.5)));
    EDGE* off_edge = m.keep(new EDGE(off, off, nullptr));
    EXPECT_EQ(int_edge_sur(off_edge, NULL_REF, *s, f, NULL_REF, box::infinite()), nullptr);
    ASSERT_NE(find_vfint(off, f), nullptr);
    EXPECT_EQ(find_vfint(off, f)->int_list(), nullptr);
}

// A vertex known to lie on the sphere from an earlier edge, outside the region of a later
// edge that also crosses the sphere inside it: the crossing stays where it is.
TEST_F(EdgeIntersections, SharedVertexOutsideTheRegionDoesNotPullTheCrossingOntoIt) {
    BODY* ball = nullptr;
    ASSERT_TRUE(api_make_sphere(1, ball).ok());
    FACE* f = ball->lump()->shell()->first_face();
    std::unique_ptr<surface> s = outward_surface(f);
    attrib_models m;
    VERTEX* on_sphere = new VERTEX(new APOINT(1, 0, 0));
    VERTEX* outer = new VERTEX(new APOINT(2, 0, 0));
    VERTEX* beyond = new VERTEX(new APOINT(-2, 0, 0));
    // Runs from (2,0,0) to (1,0,0) and ends on the sphere, which puts a record on the shared
    // vertex.
    EDGE* first = m.keep(new EDGE(outer, on_sphere, make_curve(straight(position(2, 0, 0), unit_vector(-1, 0, 0)))));
    // Starts at that vertex, goes through the ball and leaves the sphere again at (-1,0,0) on its
    // way to (-2,0,0).
    EDGE* second = m.keep(new EDGE(on_sphere, beyond, make_curve(straight(position(1, 0, 0), unit_vector(-1, 0, 0)))));
    ASSERT_NE(int_edge_sur(first, NULL_REF, *s, f, NULL_REF, box::infinite()), nullptr);
    ASSERT_NE(find_vfint(on_sphere, f)->int_list(), nullptr);
    // Holds (-1,0,0) but not the shared vertex at (1,0,0).
    box far_side(interval(-1.5, -0.5), interval(-0.5, 0.5), interval(-0.5, 0.5));
    bool crossing_kept = false;
    // A record at the shared vertex is allowed but not required. If there is one, it must sit at
    // (1,0,0) and name that vertex, while the crossing at (-1,0,0) must name none.
    for (edge_face_int* r = int_edge_sur(second, NULL_REF, *s, f, NULL_REF, far_side); r; r = r->next) {
        if ((r->int_point - position(-1, 0, 0)).len() < resabs) {
            crossing_kept = true;
            EXPECT_EQ(r->vertex, nullptr);
        } else {
            EXPECT_EQ(r->vertex, on_sphere);
            EXPECT_LT((r->int_point - position(1, 0, 0)).len(), resabs);
        }
    }
    EXPECT_TRUE(crossing_kept);
    init_attrib_efint_list(0);
    api_del_entity(ball);
}

// A missing edge and an edge without vertices raise different errors.
TEST_F(EdgeIntersections, NullEdgeAndEdgeWithoutVerticesRaise) {
    FACE* f = face_at(blank, 0, 1.0);
    std::unique_ptr<surface> s = outward_surface(f);
    EXPECT_EQ(raised([&] { int_edge_sur(nullptr, NULL_REF, *s, f, NULL_REF, box::infinite()); }),
              boolean_error_code(INCONS_ATTRIB));
    attrib_models m;
    EDGE* loose = m.keep(new EDGE(nullptr, nullptr, nullptr));
    EXPECT_EQ(raised([&] { int_edge_sur(loose, NULL_REF, *s, f, NULL_REF, box::infinite()); }),
              boolean_error_code(NULL_VERTEX));
    // The failed request must leave no list behind, since an empty one would read as tested with
    // nothing found.
    EXPECT_EQ(find_efint(loose, f), nullptr);
}

}  // namespace
