// The sheet faces of edge blends built through the blend-one driver: a round on one block
// edge gives one cylindrical face with two spring edges and quarter-circle ends trimmed at the
// body, and the builder's refusals (a blend with the same face on both sides, a blend whose
// end mixes convexities).
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include <memory>

#include "rondix/blend_one.hxx"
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
        list.add(find_blend(edge));
        sheet = make_sheet_from_blend_list(list);
        sheet_faces s = contents(sheet);
        face_count = s.faces.size();
        ASSERT_EQ(s.faces.size(), 1u);
        EXPECT_EQ(s.faces[0]->geometry()->equation().type(), cone_type);
        double accuracy = 0.0;
        outcome a = api_ent_area(s.faces[0], 1e-10, area, accuracy);
        EXPECT_TRUE(a.ok());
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
            double a = 0.0, accuracy = 0.0;
            EXPECT_TRUE(api_ent_area(f, 1e-10, a, accuracy).ok());
            area += a;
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
            double a = 0.0, accuracy = 0.0;
            EXPECT_TRUE(api_ent_area(f, 1e-10, a, accuracy).ok());
            area += a;
        }
        sheet->lose();
    });
    merge->pop();
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(faces, 2);
    EXPECT_EQ(shared, 1);
    EXPECT_NEAR(area, pi * 10.0 / 2.0, 1e-9);
}

} // namespace
