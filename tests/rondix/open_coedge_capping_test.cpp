// Capping open sheet ends by the capping search: the one-edge block round and the concave
// round of an L-shape finished by intercept capping ("bl_new_c#apping" on), and the search's
// own contract (the base scorer takes the first cap, a rejecting scorer leaves the sheet and
// the blank unchanged, a region without the start finds nothing, the intercept scorer's end
// and side caps).
#include <gtest/gtest.h>

#include <functional>

#include "face_lookup.hxx"
#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/intercept_attrib.hxx"
#include "rondix/intercept_capping.hxx"
#include "rondix/segment_records.hxx"
#include "setrix/face_face_attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "toplix/euler_ops.hxx"

namespace {

int faceints_on(BODY* b) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    int n = 0;
    for (int i = 0; i < faces.count(); ++i)
        for (ATTRIB* a = find_attrib(faces[i], ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE); a != nullptr;
             a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE))
            ++n;
    return n;
}

// Scores every cap the same and counts them.
class fixed_scorer : public cap_scorer {
public:
    explicit fixed_scorer(double value) : value_(value) {}
    double score(cap_state*, ENTITY_LIST& chain) override {
        ++calls;
        chain_length = chain.count();
        return value_;
    }
    int calls = 0;
    int chain_length = 0;

private:
    double value_;
};

class open_coedge_capping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// The one-edge block round, a mitred corner, three rounds on a corner's vertex blend, a round
// whose end runs over two faces, a convex round of an L-shape running into its wall and the
// concave round of an L-shape: intercept capping gives the bodies the builder's own end
// processing gives, closed forms where they are known, and no edge without geometry.
TEST_F(open_coedge_capping, intercept_capping_finishes_the_bodies_the_builder_finishes) {
    struct model_case {
        const char* name;
        std::function<BODY*()> make;
        std::function<ENTITY_LIST(BODY*)> pick;
        body_counts counts;
        double volume;  // 0: compared with the builder's own result only
    };
    auto block = [] {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, b).ok());
        return b;
    };
    auto corner = [](BODY* b, int n) {
        ENTITY_LIST three = edges_at_corner(b, position(5, 5, 5)), some;
        for (int i = 0; i < n; ++i) some.add(three[i]);
        return some;
    };
    const double quarter = 1.0 - M_PI / 4.0;
    const model_case cases[] = {
        {"one edge", block, [&](BODY* b) { return corner(b, 1); }, {7, 15, 10}, 1000.0 - 10.0 * quarter},
        {"mitred corner", block, [&](BODY* b) { return corner(b, 2); }, {8, 17, 11},
         1000.0 - 20.0 * quarter + (5.0 / 3.0 - M_PI / 2.0)},
        {"vertex blend", block, [&](BODY* b) { return corner(b, 3); }, {10, 21, 13}, 0.0},
        // The block with its corner edge at x = y = 5 chamfered first: the round's end runs
        // across the end face and the chamfer face (two steps of the search).
        {"end over two faces",
         [&] {
             BODY* b = block();
             ENTITY_LIST vertical = edges_along(b, [](const position& a, const position& c) {
                 return std::fabs(a.x() - 5) + std::fabs(c.x() - 5) + std::fabs(a.y() - 5) + std::fabs(c.y() - 5) < 1e-9;
             });
             EXPECT_TRUE(api_chamfer_edges(vertical, 0.5).ok());
             return b;
         },
         [](BODY* b) {
             return edges_along(b, [](const position& a, const position& c) {
                 return std::fabs(a.y() - 5) + std::fabs(c.y() - 5) + std::fabs(a.z() - 5) + std::fabs(c.z() - 5) < 1e-9;
             });
         },
         {8, 18, 12}, 0.0},
        // The L's convex edge along x at y = -5, z = 5 runs into the upper block's wall, whose
        // face ends above the round's lower spring: the cap on the wall's plane reaches past the
        // wall face, down the front face.
        {"convex round into a wall", l_shaped_block,
         [](BODY* b) {
             return edges_along(b, [](const position& a, const position& c) {
                 return std::fabs(a.y() + 5) + std::fabs(c.y() + 5) + std::fabs(a.z() - 5) + std::fabs(c.z() - 5) < 1e-9;
             });
         },
         {9, 21, 14}, 3000.0 - 10.0 * quarter},
        {"concave L", l_shaped_block, [](BODY* b) {
             ENTITY_LIST one;
             one.add(concave_edge_of(b));
             return one;
         }, {9, 21, 14}, 3000.0 + 10.0 * quarter},
    };
    for (const model_case& c : cases) {
        double volumes[2] = {0.0, 0.0};
        for (int new_capping : {0, 1}) {
            BODY* body = c.make();
            ENTITY_LIST edges = c.pick(body);
            bl_new_capping.push(new_capping);
            outcome got = api_blend_edges(edges, 1.0);
            bl_new_capping.pop();
            EXPECT_TRUE(got.ok()) << c.name << " " << new_capping << " " << got.error_ident();
            EXPECT_TRUE(count_body(body) == c.counts) << c.name << " " << new_capping;
            EXPECT_EQ(edges_without_geometry(body), 0) << c.name;
            volumes[new_capping] = body_volume(body);
            if (c.volume > 0.0) {
                EXPECT_NEAR(volumes[new_capping], c.volume, 1e-6) << c.name << " " << new_capping;
            }
            body->lose();
        }
        EXPECT_NEAR(volumes[1], volumes[0], 1e-9) << c.name;
    }
}

TEST_F(open_coedge_capping, base_scorer_takes_the_first_cap_and_trims_the_end_along_it) {
    int result = -1, expanded = -1, calls = 0, edges_before = 0, edges_after = 0, found = 0;
    double length = 0.0;
    bool geometry = false;
    outcome got = api_frame("cap", [&] {
        open_round_end fx;
        ASSERT_NE(fx.open, nullptr);
        ASSERT_NE(fx.body_coedge, nullptr);
        edges_before = fx.edge_count();
        cap_info info = fx.info();
        fixed_scorer scorer(0.0);
        ENTITY_LIST coedges;
        result = cap_open_coedge(fx.open, fx.body_coedge, &info, &scorer, coedges, expanded);
        calls = scorer.calls;
        found = coedges.count();
        if (found == 1) {
            auto* c = static_cast<COEDGE*>(coedges[0]);
            geometry = c->edge()->geometry() != nullptr && c->loop()->face() == fx.sheet_face;
            if (geometry) length = edge_length(c->edge());
        }
        edges_after = fx.edge_count();
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(expanded, 1);
    ASSERT_EQ(found, 1);
    EXPECT_TRUE(geometry);
    // The quarter circle where the round's cylinder meets the block's end face.
    EXPECT_NEAR(length, M_PI / 2, 1e-6);
    EXPECT_EQ(edges_after, edges_before);
}

TEST_F(open_coedge_capping, rejected_caps_leave_the_sheet_and_the_blank_as_they_were) {
    int result = -1, found = -1, calls = 0, edges_before = 0, edges_after = 0;
    int faceints_before = -1, faceints_after = -1;
    bool still_open = false;
    outcome got = api_frame("cap", [&] {
        open_round_end fx;
        ASSERT_NE(fx.open, nullptr);
        ASSERT_NE(fx.body_coedge, nullptr);
        edges_before = fx.edge_count();
        faceints_before = faceints_on(fx.block.body);
        cap_info info = fx.info();
        fixed_scorer scorer(-1.0);
        ENTITY_LIST coedges;
        coedges.add(fx.open);  // cleared on entry
        result = cap_open_coedge(fx.open, fx.body_coedge, &info, &scorer, coedges);
        calls = scorer.calls;
        found = coedges.count();
        still_open = fx.open->edge()->geometry() == nullptr && fx.open->loop()->face() == fx.sheet_face;
        edges_after = fx.edge_count();
        faceints_after = faceints_on(fx.block.body);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(edges_after, edges_before);
    EXPECT_EQ(faceints_after, faceints_before);
}

TEST_F(open_coedge_capping, a_region_that_leaves_out_the_start_finds_no_cap) {
    int result = -1, calls = 0;
    outcome got = api_frame("cap", [&] {
        open_round_end fx;
        ASSERT_NE(fx.open, nullptr);
        position p = fx.open->start_pos();
        cap_info info(fx.block.body, fx.sheet, nullptr, fx.sheet_face, 1, 1, box(p, p + vector(1, 1, 1)), nullptr);
        fixed_scorer scorer(0.0);
        ENTITY_LIST coedges;
        result = cap_open_coedge(fx.open, fx.body_coedge, &info, &scorer, coedges);
        calls = scorer.calls;
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls, 0);
}

// The intercept scorer on the one-face cap of the fixture, which ends on the blend's other
// spring: ideal for an end cap, rejected for a side cap (a side cap must come back to its own
// side).
TEST_F(open_coedge_capping, intercept_scorer_takes_an_end_cap_and_rejects_a_side_cap_across_the_blend) {
    struct recording_scorer : bl_cap_scorer {
        using bl_cap_scorer::bl_cap_scorer;
        double score(cap_state* s, ENTITY_LIST& chain) override { return last = bl_cap_scorer::score(s, chain); }
        double last = 99.0;
    };
    for (int endcap : {1, 0}) {
        int result = -1;
        double score = 99.0;
        outcome got = api_frame("cap", [&] {
            open_round_end fx;
            ASSERT_NE(fx.open, nullptr);
            new ATTRIB_INTERCEPT(fx.open->edge(), intercept(), intercept(), endcap, 0, nullptr);
            cap_info info = fx.info();
            recording_scorer scorer(fx.open);
            ENTITY_LIST coedges;
            result = cap_open_coedge(fx.open, fx.body_coedge, &info, &scorer, coedges);
            score = scorer.last;
        });
        ASSERT_TRUE(got.ok()) << got.error_ident();
        EXPECT_EQ(score, endcap ? 0.0 : -1.0) << "endcap " << endcap;
        EXPECT_EQ(result, endcap ? 1 : 0) << "endcap " << endcap;
    }
}


// At each end the arc leaves the wall's capping edge tangentially at the spring, bending into
// the cap: the traced capping face over the end face closes there, and no walk along the end
// face's boundary is needed.
TEST_F(open_coedge_capping, concave_sheet_gets_two_planar_caps_outside_the_quarter_discs) {
    BODY* base = l_shaped_block();
    EDGE* concave = concave_edge_of(base);
    int planar = 0, cylindrical = 0, faces = 0, open_edges = -1;
    double cap_area = 0.0;
    std::string trace;
    bl_new_capping.push(1);
    outcome got = api_frame("round", [&] {
        BODY* sheet = nullptr;
        trace = captured_trace("blend1", 30, [&] { sheet = sheet_of_round(concave); });
        ASSERT_NE(sheet, nullptr);
        ENTITY_LIST fs;
        get_faces(sheet, fs);
        faces = fs.iteration_count();
        for (int i = 0; i < fs.count(); ++i)
            cylindrical += static_cast<FACE*>(fs[i])->geometry()->equation().type() == cone_type;
        planar = planar_faces(sheet, cap_area);
        open_edges = edges_without_geometry(sheet);
        sheet->lose();
    });
    bl_new_capping.pop();
    base->lose();
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_NE(trace.find("capping step across face"), std::string::npos);
    EXPECT_EQ(trace.find("capping step along the boundary"), std::string::npos);
    EXPECT_EQ(faces, 3);
    EXPECT_EQ(cylindrical, 1);
    EXPECT_EQ(planar, 2);
    EXPECT_EQ(open_edges, 0);
    EXPECT_NEAR(cap_area, 2 * (1 - M_PI / 4), 1e-6);
}

// A cap on the blank's end face, found by walking that face's boundary between the springs,
// becomes a face of its own in the sheet beside the arc, from either end of the open coedge.
TEST_F(open_coedge_capping, concave_end_without_an_outer_side_gets_its_own_capping_face) {
    for (int acwise : {1, 0}) {
        int result = -1, faces = 0, planar = 0, open_edges = -1;
        double cap_area = 0.0;
        outcome got = api_frame("cap", [&] {
            open_concave_end fx;
            ASSERT_NE(fx.open, nullptr);
            COEDGE* body_coedge = fx.end_face_coedge_at(acwise ? fx.open->start_pos() : fx.open->end_pos());
            ASSERT_NE(body_coedge, nullptr);
            cap_info info(fx.base, fx.sheet, nullptr, fx.sheet_face, acwise, 0,
                          box(position(-30, -30, -30), position(30, 30, 30)), nullptr);
            cap_scorer first;
            ENTITY_LIST coedges;
            result = cap_open_coedge(fx.open, body_coedge, &info, &first, coedges);
            ENTITY_LIST fs;
            get_faces(fx.sheet, fs);
            faces = fs.iteration_count();
            for (int i = 0; i < fs.count(); ++i) {
                auto* f = static_cast<FACE*>(fs[i]);
                if (f->geometry()->equation().type() != plane_type || get_face_box(f).mid().y() > 0) continue;
                ++planar;
                double a = 0.0, accuracy = 0.0;
                EXPECT_TRUE(api_ent_area(f, 1e-10, a, accuracy).ok());
                cap_area = a;
            }
            open_edges = edges_without_geometry(fx.sheet);
        });
        ASSERT_TRUE(got.ok()) << got.error_ident();
        EXPECT_EQ(result, 1) << acwise;
        EXPECT_EQ(faces, 3) << acwise;
        EXPECT_EQ(planar, 1) << acwise;
        EXPECT_NEAR(cap_area, 1 - M_PI / 4, 1e-6) << acwise;
        EXPECT_EQ(open_edges, 0) << acwise;
    }
}

}  // namespace
