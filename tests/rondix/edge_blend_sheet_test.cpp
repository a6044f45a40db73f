// The sheet faces of edge blends built through the blend-one driver: a round on one block
// edge gives one cylindrical face with two spring edges and quarter-circle ends trimmed at the
// body, and the builder's refusals (a blend with the same face on both sides, a blend whose
// end mixes convexities).
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include <memory>

#include "rondix/blend_one.hxx"
#include "rondix/open_ends.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/straight.hxx"
#include "toplix/euler_ops.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "setrix/face_face_attrib.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

std::string ident(const outcome& got) { return got.ok() ? "" : got.error_ident(); }

template <class T> T* marker(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, type));
}

double curve_length(EDGE* e) {
    const curve& c = e->geometry()->equation();
    double t0 = e->start_param(), t1 = e->end_param();
    if (e->sense() == REVERSED) {
        t0 = -e->end_param();
        t1 = -e->start_param();
    }
    return c.length(std::min(t0, t1), std::max(t0, t1));
}

struct sheet_faces {
    std::vector<FACE*> faces;
    std::vector<EDGE*> edges;
};

double area_of(FACE* f) {
    double a = 0.0, accuracy = 0.0;
    EXPECT_TRUE(api_ent_area(f, 1e-10, a, accuracy).ok());
    return a;
}

sheet_faces contents(BODY* sheet) {
    sheet_faces s;
    ENTITY_LIST faces, edges;
    get_faces(sheet, faces);
    get_edges(sheet, edges);
    for (int i = 0; i < faces.count(); ++i) s.faces.push_back(static_cast<FACE*>(faces[i]));
    for (int i = 0; i < edges.count(); ++i) s.edges.push_back(static_cast<EDGE*>(edges[i]));
    return s;
}

TEST(EdgeBlendSheet, BlockEdgeRoundIsOneCylindricalFaceWithQuarterCircleEnds) {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    BODY* sheet = nullptr;
    double area = 0.0;
    int springs = 0, arcs = 0, spring_sides[2] = {0, 0};
    size_t face_count = 0;
    int faceints = 0;
    outcome got = api_frame("round", [&] {
        set_const_round(edge, 1.0);
        ENTITY_LIST list;
        ATTRIB_BLEND* att = find_blend(edge);
        list.add(att);
        // Staged, to see the faces recorded on the blend before the construction closes.
        sheet = initialise_blend_one(list);
        for (int i = 0; do_one_blended_ent(i, sheet) != 0; ++i) {
        }
        // A blend without mates is built (not taken for an open end), and only the faces made
        // are recorded on it.
        EXPECT_EQ(att->nfaces(), 1);
        FACE* recorded = att->sheet_face(0);
        conclude_blend_one(sheet);
        sheet_faces s = contents(sheet);
        face_count = s.faces.size();
        ASSERT_EQ(s.faces.size(), 1u);
        EXPECT_EQ(recorded, s.faces[0]);
        EXPECT_EQ(s.faces[0]->geometry()->equation().type(), cone_type);
        // No intercepts along the springs: n = 0 + 0 + 4 sides.
        int sides = 0;
        COEDGE* c0 = s.faces[0]->loop()->start();
        COEDGE* c = c0;
        do {
            ++sides;
            c = c->next();
        } while (c != c0 && sides < 100);
        EXPECT_EQ(sides, 4);
        area = area_of(s.faces[0]);
        for (EDGE* e : s.edges) {
            if (auto* sp = marker<ATTRIB_SPRING>(e, ATTRIB_SPRING_TYPE)) {
                ++springs;
                spring_sides[sp->lateral_face() == find_ffblend(edge)->left_face() ? 1 : 0]++;
                EXPECT_NEAR(curve_length(e), 10.0, 1e-9);
            } else if (e->geometry() != nullptr && e->geometry()->equation().type() == ellipse_type) {
                ++arcs;
                EXPECT_NEAR(curve_length(e), pi / 2, 1e-9);
            }
        }
        // Each univex end was trimmed against the end face of the block beyond it.
        for (ATTRIB* a = find_attrib(s.faces[0], ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE); a != nullptr;
             a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE))
            ++faceints;
        sheet->lose();
    });
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(faceints, 2);
    EXPECT_EQ(face_count, 1u);
    EXPECT_NEAR(area, pi * 1.0 * 10.0 / 2.0, 1e-9);
    EXPECT_EQ(springs, 2);
    EXPECT_EQ(spring_sides[0], 1);
    EXPECT_EQ(spring_sides[1], 1);
    EXPECT_EQ(arcs, 2);
}

TEST(EdgeBlendSheet, CylinderTopEdgeRoundIsOneClosedToroidalFace) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_frustum(10.0, 5.0, 5.0, 5.0, cylinder).ok());
    EDGE* top = nullptr;
    ENTITY_LIST edges;
    get_edges(cylinder, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->geometry() != nullptr && e->geometry()->equation().type() == ellipse_type && e->start_pos().z() > 4.0)
            top = e;
    }
    ASSERT_NE(top, nullptr);
    double area = 0.0;
    int faces = -1, torus = 0;
    outcome got = api_frame("round", [&] {
        set_const_round(top, 1.0);
        ENTITY_LIST list;
        list.add(find_blend(top));
        BODY* sheet = make_sheet_from_blend_list(list);
        sheet_faces s = contents(sheet);
        faces = static_cast<int>(s.faces.size());
        for (FACE* f : s.faces) {
            if (f->geometry()->equation().type() == torus_type) ++torus;
            area += area_of(f);
        }
        sheet->lose();
    });
    cylinder->lose();
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(torus, 1);
    // 2 pi r ((R - r) pi / 2 + r) for R = 5, r = 1.
    EXPECT_NEAR(area, 4 * pi * pi + 2 * pi, 1e-6);
}

// A block edge split into two collinear edges, each rounded, with the Booleans' merging of the
// blended edges off: the second blend meets the first one's sheet face at the split vertex, so
// the two faces share their cross edge.
TEST(EdgeBlendSheet, CollinearEdgesGiveTwoFacesSharingOneCrossEdge) {
    block_model block;
    EDGE* first = static_cast<EDGE*>(block.top_edges()[0]);
    EDGE* second = nullptr;
    // The Booleans' option, registered here when no library has registered it.
    std::unique_ptr<option_header> registered;
    if (find_option("kernbool/merge") == nullptr) registered = std::make_unique<option_header>("kernbool/merge", 1);
    option_header* merge = find_option("kernbool/merge");
    ASSERT_NE(merge, nullptr);
    merge->push(0);
    int faces = -1, shared = 0;
    double area = 0.0;
    outcome got = api_frame("round", [&] {
        second = split_edge_at_middle(first);
        set_const_round(first, 1.0);
        set_const_round(second, 1.0);
        ENTITY_LIST list;
        list.add(find_blend(first));
        list.add(find_blend(second));
        BODY* sheet = make_sheet_from_blend_list(list);
        sheet_faces s = contents(sheet);
        faces = static_cast<int>(s.faces.size());
        for (EDGE* e : s.edges) {
            COEDGE* c = e->coedge();
            if (c != nullptr && c->partner() != nullptr && c->loop()->face() != c->partner()->loop()->face()) ++shared;
        }
        for (FACE* f : s.faces) {
            area += area_of(f);
        }
        sheet->lose();
    });
    merge->pop();
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(faces, 2);
    EXPECT_EQ(shared, 1);
    EXPECT_NEAR(area, pi * 10.0 / 2.0, 1e-9);
}

// A round marked concave on a convex edge contradicts the convexity at the edge's ends: the
// builder refuses it and the roll back leaves the body and the attribute as they were.
TEST(EdgeBlendSheet, ConvexityContradictingTheEdgeIsRefusedAndChangesNothing) {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    ASSERT_TRUE(api_frame("mark", [&] { set_const_round(edge, 1.0); }).ok());
    auto* att = find_ffblend(edge);
    ASSERT_NE(att, nullptr);
    ASSERT_TRUE(api_frame("concave", [&] { att->set_cvxty(bl_ed_concave); }).ok());
    body_counts before = count_body(block.body);
    FACE* left = att->stored_left_face();
    outcome got = api_frame("round", [&] {
        ENTITY_LIST list;
        list.add(att);
        make_sheet_from_blend_list(list);
    });
    EXPECT_EQ(ident(got), "BL_NON_U_CVXTY");
    EXPECT_TRUE(count_body(block.body) == before);
    EXPECT_EQ(find_ffblend(edge), att);
    EXPECT_EQ(att->stored_left_face(), left);
    EXPECT_EQ(att->nfaces(), 0);
    EXPECT_EQ(blend_one_open(), 0);
}

// A spur edge inside the top face has that face on both sides.
TEST(EdgeBlendSheet, EdgeWithTheSameFaceOnBothSidesIsRefused) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    ASSERT_NE(top, nullptr);
    outcome got = api_frame("spur", [&] {
        COEDGE* c = top->loop()->start();
        position from = c->end()->geometry()->coords();
        position to = interpolate(0.5, from, get_face_box(top).mid());
        COEDGE* spur = adev(c, new APOINT(to), make_curve(straight(from, normalise(to - from))), nullptr, nullptr,
                            nullptr, 0);
        auto* att = new ATTRIB_CONST_ROUND(spur->edge(), 1.0);
        att->set_cvxty(bl_ed_convex);
        ENTITY_LIST list;
        list.add(att);
        make_sheet_from_blend_list(list);
    });
    EXPECT_EQ(ident(got), "BL_ON_PROP_EDGE");
}

TEST(EdgeBlendSheet, SpringEdgeSearchRefusesUnknownAndUnplacedIntercepts) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    VERTEX* v = static_cast<EDGE*>(block.top_edges()[0])->start();
    EDGE* e = nullptr;
    double t = 0.0;
    EXPECT_EQ(raised([&] { find_spring_edge(intercept(), 0, v, e, t); }), "BL_BAD_INTERCEPT");
    // A point in the face that lies on none of its edges at the vertex.
    intercept inside(get_face_box(top).mid(), top, unit_vector(0, 0, 0), NULL_REF);
    EXPECT_EQ(raised([&] { find_spring_edge(inside, 0, v, e, t); }), "BL_NO_CAP");
    // At the vertex itself the first edge of the face there is found.
    intercept at_vertex(v->geometry()->coords(), top, unit_vector(0, 0, 0), NULL_REF);
    EXPECT_EQ(raised([&] { find_spring_edge(at_vertex, 0, v, e, t); }), "");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->start() == v || e->end() == v);
}

// A vertex moved off the curves of its edges is inconsistent; "bl_smooth_check" off accepts it.
TEST(EdgeBlendSheet, CrossEdgeConsistencyFollowsTheSmoothCheckOption) {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    EXPECT_EQ(sheet_edge_consistent(edge), 1);
    outcome moved = api_frame("move", [&] {
        edge->start()->set_geometry(new APOINT(edge->start()->geometry()->coords() + vector(0.1, 0.2, 0.3)));
        EXPECT_EQ(vertex_edges_consistent(edge->start()), 0);
        EXPECT_EQ(sheet_edge_consistent(edge), 0);
        bl_smooth_check.push(0);
        EXPECT_EQ(sheet_edge_consistent(edge), 1);
        bl_smooth_check.pop();
    });
    EXPECT_TRUE(moved.ok());
}

// An L-shaped block (a 20 x 10 x 10 block with a 10 x 10 x 10 block on half its top): the
// concave edge between them rounded. Each end meets convex edges of the front or back face, so
// each is capped by a face on that face's plane between the arc and the two edge pieces.
TEST(EdgeBlendSheet, ConcaveEdgeOfAnLShapeIsCappedAtBothEnds) {
    BODY* base = l_shaped_block();
    EDGE* concave = concave_edge_of(base);
    ASSERT_NE(concave, nullptr);
    int faces = -1, blend_faces = 0, planar = 0;
    double cap_area = 0.0;
    std::string failed;
    outcome got = api_frame("round", [&] {
        set_const_round(concave, 1.0);
        ENTITY_LIST list;
        list.add(find_blend(concave));
        BODY* sheet = make_sheet_from_blend_list(list);
        sheet_faces s = contents(sheet);
        faces = static_cast<int>(s.faces.size());
        for (FACE* f : s.faces) {
            int type = f->geometry()->equation().type();
            if (type == cone_type) ++blend_faces;
            if (type == plane_type) {
                ++planar;
                cap_area += area_of(f);
            }
        }
        sheet->lose();
    });
    base->lose();
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(blend_faces, 1);
    EXPECT_EQ(planar, 2);
    EXPECT_EQ(faces, 3);
    // Each cap is the unit square's corner outside the quarter disc: 1 - pi/4.
    EXPECT_NEAR(cap_area, 2 * (1 - pi / 4), 1e-6);
}

} // namespace
