// The step body of the capping search's first step from the blend sheet: the nested
// intersection capping search traces the cap from the open coedge's start across the blank's
// faces along the sheet face, one capping edge per face, into a sheet of one face without
// surface; the search's root stands on its first capping coedge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "blend_test_support.hxx"
#include "body_counts.hxx"
#include "face_lookup.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_states.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/topology_queries.hxx"

namespace {

class capping_step_body : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

FACE* face_of(COEDGE* c) { return c->loop()->face(); }

struct step_body_case {
    const char* name;
    bool chamfered;
    bool stop_at_far_end;
    int capping_edges;
};

}  // namespace

TEST_F(capping_step_body, the_first_step_from_the_sheet_traces_the_cap_across_the_blank_faces) {
    const step_body_case cases[] = {
        {"plain block: the quarter circle on the end face", false, true, 1},
        // Only the end face's arc is opened: beyond its far end the sheet's boundary runs along
        // the curve on the chamfer, so the trace goes on round the block's section (end face,
        // chamfer, back face, chamfer, end face) unless it is told to end at the open coedge's far end.
        {"chamfered corner, whole trace", true, false, 5},
        {"chamfered corner, ended at the open coedge's far end", true, true, 1},
    };
    for (const step_body_case& k : cases) {
        SCOPED_TRACE(k.name);
        open_round_end fx(k.chamfered);
        ASSERT_NE(fx.open, nullptr);
        ASSERT_NE(fx.body_coedge, nullptr);
        cap_info info = fx.info(/*acwise=*/1);
        position P = fx.open->start_pos();
        position far = fx.open->end_pos();
        external_cap_state root(P, face_of(fx.body_coedge), fx.sheet_face, &info, nullptr, nullptr);
        BODY* step = cap_make_step_body(&root, k.stop_at_far_end ? &far : nullptr);
        ASSERT_NE(step, nullptr);
        // A sheet of one face without surface, holding one capping edge per blank face crossed.
        ENTITY_LIST faces, edges;
        get_faces(step, faces);
        get_edges(step, edges);
        ASSERT_EQ(faces.count(), 1);
        EXPECT_EQ(static_cast<FACE*>(faces[0])->geometry(), nullptr);
        EXPECT_EQ(edges.count(), k.capping_edges);
        std::vector<FACE*> blank_faces;
        double length = 0.0;
        int sheet_side = 0;
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            ASSERT_NE(e->geometry(), nullptr);
            length += edge_length(e);
            for (COEDGE* c : {e->coedge(), e->coedge()->partner()}) {
                ATT_CAP_INFO* ci = find_cap_att(c);
                ASSERT_NE(ci, nullptr);
                EXPECT_EQ(ci->univex(), 1);
                if (ci->face() == fx.sheet_face) {
                    ++sheet_side;
                    EXPECT_EQ(ci->external(), 0);
                } else {
                    EXPECT_EQ(ci->external(), 1);
                    EXPECT_EQ(ci->face()->shell()->lump()->body(), fx.block.body);
                    blank_faces.push_back(ci->face());
                }
            }
        }
        EXPECT_EQ(sheet_side, k.capping_edges);
        // One blank face for each capping edge, none twice.
        ASSERT_EQ(static_cast<int>(blank_faces.size()), k.capping_edges);
        for (size_t i = 0; i < blank_faces.size(); ++i)
            for (size_t j = 0; j < i; ++j) EXPECT_NE(blank_faces[i], blank_faces[j]);
        EXPECT_NE(std::find(blank_faces.begin(), blank_faces.end(), face_of(fx.body_coedge)), blank_faces.end());
        // The quarter circle of the round's section on the end face; beside the chamfer, which
        // ends the end face at y = 4.5, its first 30 degrees.
        if (k.capping_edges == 1) {
            EXPECT_NEAR(length, k.chamfered ? M_PI / 6 : M_PI / 2, 1e-6);
        }
        // The root stands on the trace's first coedge, from P beside the sheet face; the trace
        // ends at the open coedge's far end.
        root.set_cap_sheet(step);
        COEDGE* first = cap_find_state_coedge(&root);
        ASSERT_NE(first, nullptr);
        EXPECT_LT((first->start_pos() - P).len(), resabs);
        EXPECT_EQ(find_cap_att(first)->face(), fx.sheet_face);
        EXPECT_EQ(find_cap_att(first->partner())->face(), face_of(fx.body_coedge));
        bool reaches_far = false;
        for (int i = 0; i < edges.count(); ++i)
            for (const position& end : {static_cast<EDGE*>(edges[i])->start_pos(), static_cast<EDGE*>(edges[i])->end_pos()})
                reaches_far = reaches_far || (end - far).len() < resabs;
        EXPECT_TRUE(reaches_far);
        root.set_cap_sheet(nullptr);
        cap_delete_body(step);
    }
}

TEST_F(capping_step_body, a_trace_heading_away_from_the_blank_face_gives_no_step_body) {
    open_round_end fx(false);
    ASSERT_NE(fx.open, nullptr);
    ASSERT_NE(fx.body_coedge, nullptr);
    // From the open coedge's start against the cap's turning sense the curve leaves the end
    // face at once.
    cap_info info = fx.info(/*acwise=*/0);
    external_cap_state root(fx.open->start_pos(), face_of(fx.body_coedge), fx.sheet_face, &info, nullptr, nullptr);
    EXPECT_EQ(cap_make_step_body(&root), nullptr);
    // Over the end face (the face as start face of the nested trace) no cap is traced from there
    // either.
    external_cap_state on_blank(fx.open->start_pos(), fx.sheet_face, face_of(fx.body_coedge), &info, nullptr, nullptr);
    EXPECT_EQ(cap_make_step_body(&on_blank), nullptr);
}

// On a sheet without outer side the winning capping body is imprinted by the capping-body merge:
// the sheet face is split along the cap, the capping faces and the piece beyond the cap go with
// the open coedge, and the cap's edges stay in the sheet with their records against the blank
// faces they were cut from.
TEST_F(capping_step_body, the_capping_body_merge_trims_the_sheet_along_the_cap) {
    for (bool chamfered : {false, true}) {
        SCOPED_TRACE(chamfered ? "chamfered corner" : "plain block");
        int result = -1, found = -1, bare = -1, records = 0;
        body_counts before, after;
        double length = 0.0;
        outcome got = api_frame("cap", [&] {
            open_round_end fx(chamfered);
            ASSERT_NE(fx.open, nullptr);
            ASSERT_NE(fx.body_coedge, nullptr);
            ASSERT_TRUE(fx.open->partner() == nullptr || fx.open->partner() == fx.open);
            before = count_body(fx.sheet);
            VERTEX* ends[2] = {fx.open->start(), fx.open->end()};
            cap_info info = fx.info(/*acwise=*/1);
            cap_scorer first;
            ENTITY_LIST coedges;
            result = cap_open_coedge(fx.open, fx.body_coedge, &info, &first, coedges);
            found = coedges.count();
            after = count_body(fx.sheet);
            bare = edges_without_geometry(fx.sheet);
            // The sheet's vertices at the cap's ends stay, the cap's edges between them.
            for (VERTEX* v : ends) EXPECT_FALSE(v->is_lost());
            if (coedges.count() > 0) {
                EXPECT_EQ(static_cast<COEDGE*>(coedges[0])->start(), ends[0]);
                EXPECT_EQ(static_cast<COEDGE*>(coedges[coedges.count() - 1])->end(), ends[1]);
            }
            for (int i = 0; i < coedges.count(); ++i) {
                auto* c = static_cast<COEDGE*>(coedges[i]);
                EXPECT_EQ(face_of(c), fx.sheet_face);
                EXPECT_EQ(c->partner(), nullptr);
                length += edge_length(c->edge());
                records += find_efint(c->edge(), face_of(fx.body_coedge)) != nullptr ? 1 : 0;
            }
        });
        ASSERT_TRUE(got.ok()) << got.error_ident();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(found, 1);
        EXPECT_TRUE(after == before) << after;
        EXPECT_EQ(bare, 0);
        EXPECT_EQ(records, 1);
        EXPECT_NEAR(length, chamfered ? M_PI / 6 : M_PI / 2, 1e-6);
    }
}
