// The vertex-blend sheet builder's decisions: the deferral of a corner that may become a
// rolling ball, the refusals (a two-edge vertex, an unblended edge at a general vertex), a
// deleted list entry, and the kinds of vertex that make nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "blend_test_support.hxx"
#include "rondix/bi_blend_chain.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/vertex_blend_sheet.hxx"
#include "solcore/options.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"

namespace {

VERTEX* corner_vertex(BODY* b) { return vertex_at_point(b, position(5, 5, 5)); }

// The three edges at v in walking order.
std::vector<EDGE*> edges_round(VERTEX* v) {
    ENTITY_LIST es;
    get_edges(v, es);
    std::vector<EDGE*> out;
    for (int i = 0; i < es.count(); ++i) out.push_back(static_cast<EDGE*>(es[i]));
    return out;
}

// The block corner (5, 5, 5) with rounds of radii 1, 2 and 1 on its edges, none of them built,
// and a vertex blend there; the three blends and the vertex blend in a list.
struct unequal_corner {
    block_model block;
    VERTEX* v = corner_vertex(block.body);
    ENTITY_LIST list;
    ATTRIB_VBLEND* vb = nullptr;
    unequal_corner() {
        std::vector<EDGE*> edges = edges_round(v);
        const double radii[3] = {1.0, 2.0, 1.0};
        for (int i = 0; i < 3; ++i) {
            ENTITY_LIST one;
            one.add(edges[i]);
            EXPECT_TRUE(api_set_const_rounds(one, radii[i], 0, 0, 0, 0, 1, 1).ok());
            list.add(find_blend(edges[i]));
        }
        vb = new ATTRIB_VBLEND(v);
        list.add(vb);
    }
};

}  // namespace

class vertex_blend_sheet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

TEST_F(vertex_blend_sheet, a_corner_waits_for_its_edges_only_while_its_largest_blend_is_unique) {
    struct sizes_case {
        double r[3];
        int defers;
    } cases[] = {
        {{5, 7, 5}, 1}, {{7, 5, 5}, 1}, {{5, 5, 7}, 1},
        {{7, 5, 7}, 0}, {{7, 7, 5}, 0}, {{5, 7, 7}, 0},
    };
    for (const sizes_case& c : cases) {
        block_model block(20.0);
        VERTEX* v = vertex_at_point(block.body, position(10, 10, 10));
        ASSERT_NE(v, nullptr);
        std::vector<EDGE*> edges = edges_round(v);
        ASSERT_EQ(edges.size(), 3u);
        ENTITY_LIST list;
        for (int i = 0; i < 3; ++i) {
            ENTITY_LIST one;
            one.add(edges[i]);
            ASSERT_TRUE(api_set_const_rounds(one, c.r[i], 0, 0, 0, 0, 1, 1).ok());
            list.add(find_blend(edges[i]));
        }
        EXPECT_EQ(rb_vertex_blend_defer(v, list), c.defers) << c.r[0] << " " << c.r[1] << " " << c.r[2];
        // An edge out of the list never lets the corner wait.
        ENTITY_LIST two;
        two.add(list[0]);
        two.add(list[1]);
        EXPECT_EQ(rb_vertex_blend_defer(v, two), 0);
    }
}

TEST_F(vertex_blend_sheet, a_deferred_corner_moves_to_the_list_end_until_three_times_the_count) {
    unequal_corner corner;
    ENTITY_LIST& list = corner.list;
    ATTRIB_VBLEND* vb = corner.vb;
    ENTITY_LIST deleted;
    // Position 3 of 4 entries, below 3 x 4: the corner moves to the end of the list.
    std::string got = raised([&] { make_sheet_faces_for_vertex(list, 3, 4, nullptr, deleted); });
    EXPECT_EQ(got, "");
    EXPECT_EQ(list.lookup(vb), 4);
    EXPECT_EQ(vb->nfaces(), 0);
    // With "v_blend_rb" off it never waits: it is built at once, here on a torus between the
    // two equal rounds' ends and the larger one, as a face of its own on the sheet.
    find_option("v_blend_rb")->push(0);
    owned_body sheet;
    sheet.body = new BODY();
    got = raised([&] { make_sheet_faces_for_vertex(list, 4, 4, sheet.body, deleted); });
    find_option("v_blend_rb")->pop();
    EXPECT_EQ(got, "");
    EXPECT_EQ(list.lookup(vb), 4);
    ASSERT_EQ(vb->nfaces(), 1);
    const surface& s = vb->sheet_face(0)->geometry()->equation();
    EXPECT_EQ(s.type(), torus_type);
}

TEST_F(vertex_blend_sheet, a_corner_at_or_past_three_times_the_count_is_built_at_once) {
    unequal_corner corner;
    VERTEX* v = corner.v;
    ENTITY_LIST& list = corner.list;
    ATTRIB_VBLEND* vb = corner.vb;
    ASSERT_EQ(rb_vertex_blend_defer(v, list), 1);
    owned_body sheet;
    sheet.body = new BODY();
    ENTITY_LIST deleted;
    // Position 3 with a count of 1: 3 is not below 3 x 1, so the corner waits no longer.
    EXPECT_EQ(raised([&] { make_sheet_faces_for_vertex(list, 3, 1, sheet.body, deleted); }), "");
    EXPECT_EQ(list.lookup(vb), 3);
    EXPECT_EQ(vb->nfaces(), 1);
}

TEST_F(vertex_blend_sheet, a_general_vertex_blend_at_a_two_edge_vertex_is_refused) {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    EDGE* piece = split_edge_at_middle(static_cast<EDGE*>(top[0]));
    VERTEX* middle = piece->start();
    auto* vb = new ATTRIB_VBLEND(middle);
    ENTITY_LIST list, deleted;
    list.add(vb);
    EXPECT_EQ(raised([&] { make_sheet_faces_for_vertex(list, 0, 1, nullptr, deleted); }), "BL_BAD_VBL_BNDRY");
}

TEST_F(vertex_blend_sheet, a_corner_with_no_blended_edge_is_refused) {
    block_model block;
    auto* vb = new ATTRIB_VBLEND(corner_vertex(block.body));
    ENTITY_LIST list;
    list.add(vb);
    EXPECT_EQ(raised([&] { delete vertex_blend_vsegment(list, vb); }), "BL_VTX_EDGE_UNBL");
}

TEST_F(vertex_blend_sheet, deleted_entries_and_other_kinds_of_vertex_make_nothing) {
    block_model block;
    VERTEX* v = corner_vertex(block.body);
    ENTITY_LIST list, deleted;
    for (bl_v_property p : {bl_v_cusp, bl_v_cap, bl_v_runout}) {
        auto* vb = new ATTRIB_VBLEND(v, 1.0, slope_continuous, p);
        list.clear();
        list.add(vb);
        EXPECT_EQ(raised([&] { make_sheet_faces_for_vertex(list, 0, 1, nullptr, deleted); }), "");
        EXPECT_EQ(vb->nfaces(), 0);
        vb->lose();
    }
    auto* vb = new ATTRIB_VBLEND(v);
    list.clear();
    list.add(vb);
    list.remove(vb);
    EXPECT_EQ(raised([&] { make_sheet_faces_for_vertex(list, 0, 1, nullptr, deleted); }), "");
    EXPECT_EQ(vb->nfaces(), 0);
}

namespace {

// A block corner with rounds on two of its edges (radius r0 on the first, r1 on the second)
// and a vertex blend of the given kind, with the three blends in a list.
struct two_round_corner {
    block_model block;
    VERTEX* v = nullptr;
    ATTRIB_VBLEND* vb = nullptr;
    ENTITY_LIST list;
    two_round_corner(double r0, double r1, bl_v_property kind) {
        v = corner_vertex(block.body);
        std::vector<EDGE*> edges = edges_round(v);
        const double radii[2] = {r0, r1};
        for (int i = 0; i < 2; ++i) {
            // A zero radius is put directly: the public setter refuses it.
            if (radii[i] == 0.0) {
                new ATTRIB_CONST_ROUND(edges[i], 0.0);
            } else {
                ENTITY_LIST one;
                one.add(edges[i]);
                EXPECT_TRUE(api_set_const_rounds(one, radii[i], 0, 0, 0, 0, 1, 1).ok());
            }
            list.add(find_blend(edges[i]));
        }
        vb = new ATTRIB_VBLEND(v, 1.0, slope_continuous, kind);
        list.add(vb);
    }
};

}  // namespace

TEST_F(vertex_blend_sheet, a_zero_sized_edge_blend_at_a_bi_blend_vertex_is_refused) {
    two_round_corner corner(0.0, 1.0, bl_v_bi_blend);
    ENTITY_LIST deleted;
    EXPECT_EQ(raised([&] { make_sheet_faces_for_vertex(corner.list, 2, 3, nullptr, deleted); }), "BL_BAD_ZERO_BL_ED");
    EXPECT_EQ(corner.vb->nfaces(), 0);
}

TEST_F(vertex_blend_sheet, a_roll_on_vertex_without_sheets_waits_at_the_list_end) {
    two_round_corner corner(1.0, 1.0, bl_v_roll_on);
    ENTITY_LIST deleted;
    // Each visit moves it to the end of the list through the driver's deferral, which refuses
    // to wait past three times the driver's first count (BL_UNFIN_SHEET).
    for (int visit = 0; visit < 3; ++visit) {
        const int at = corner.list.lookup(corner.vb);
        EXPECT_EQ(raised([&] { make_sheet_faces_for_vertex(corner.list, at, 3, nullptr, deleted); }), "");
        EXPECT_GT(corner.list.lookup(corner.vb), at);
        EXPECT_EQ(corner.vb->nfaces(), 0);
    }
}

TEST_F(vertex_blend_sheet, a_bi_blend_vertex_without_mates_is_left_alone) {
    two_round_corner corner(1.0, 1.0, bl_v_bi_blend);
    ENTITY_LIST deleted;
    EXPECT_EQ(raised([&] { make_sheet_faces_for_vertex(corner.list, 2, 3, nullptr, deleted); }), "");
    EXPECT_EQ(corner.list.lookup(corner.vb), 2);
    EXPECT_EQ(corner.vb->nfaces(), 0);
}

// The block's top front edge rounded (not built), with a bi-blend vertex blend at each end; the
// edge blend and both vertex blends in a list.
struct z_edge {
    block_model block;
    EDGE* edge = nullptr;
    ENTITY_LIST list;
    ATTRIB_BLEND* round = nullptr;
    ATTRIB_VBLEND* here = nullptr;
    ATTRIB_VBLEND* there = nullptr;
    z_edge(bl_v_property far_kind) {
        ENTITY_LIST top = block.top_edges();
        for (int i = 0; i < top.count() && edge == nullptr; ++i) {
            auto* e = static_cast<EDGE*>(top[i]);
            if (e->start_pos().y() < -4.9 && e->end_pos().y() < -4.9) edge = e;
        }
        ENTITY_LIST one;
        one.add(edge);
        EXPECT_TRUE(api_set_const_rounds(one, 1.0, 0, 0, 0, 0, 1, 1).ok());
        round = find_blend(edge);
        here = new ATTRIB_VBLEND(edge->start(), 1.0, slope_continuous, bl_v_bi_blend);
        there = new ATTRIB_VBLEND(edge->end(), 1.0, slope_continuous, far_kind);
        list.add(round);
        list.add(here);
        list.add(there);
    }
    COEDGE* leaving() const { return edge->coedge()->start() == edge->start() ? edge->coedge() : edge->coedge()->partner(); }
    // A segend lying on the far loop's edge on its left and in the near face on its right.
    segend* z_segend() const {
        COEDGE* c = leaving();
        auto* s = new segend();
        s->left_intercept.si_rel = si_on_edge;
        s->left_intercept.si_ent = c->previous()->partner()->loop()->start();
        s->right_intercept.si_rel = si_in_face;
        s->right_intercept.si_ent = c->partner()->previous()->partner()->loop()->face();
        return s;
    }
};

TEST_F(vertex_blend_sheet, a_z_configuration_hands_the_one_face_to_the_edge_blend) {
    struct z_case {
        bl_v_property far_kind;
        int faces_made;
        int found;
    } cases[] = {
        {bl_v_bi_blend, 1, 1},  // two simple bi-blends, one face: the edge blend takes it
        {bl_v_bi_blend, 2, 0},  // more than one face is no z
        {bl_v_unset, 1, 0},     // the far vertex is no bi-blend
    };
    for (const z_case& k : cases) {
        z_edge z(k.far_kind);
        std::unique_ptr<segend> s(z.z_segend());
        FACE* face = z.block.face_towards(vector(0, 0, 1));
        FACE* faces[2] = {face, face};
        int found = -1;
        ASSERT_TRUE(api_frame("z", [&] {
            found = check_z_config(z.leaving(), z.here, z.round, s.get(), z.list, k.faces_made, faces);
        }).ok());
        EXPECT_EQ(found, k.found) << k.far_kind << " " << k.faces_made;
        EXPECT_EQ(z.round->sheet_face(0), k.found ? face : nullptr);
        EXPECT_EQ(z.here->nfaces(), k.found ? -1 : 0);
        EXPECT_EQ(z.there->nfaces(), k.found ? -1 : 0);
    }
    // A segend off the far loop is no z, and a vertex blend already suspended is left alone.
    z_edge z(bl_v_bi_blend);
    std::unique_ptr<segend> off(new segend());
    FACE* faces[1] = {z.block.face_towards(vector(0, 0, 1))};
    EXPECT_EQ(check_z_config(z.leaving(), z.here, z.round, off.get(), z.list, 1, faces), 0);
    z.here->set_sheet_face_list(-1, nullptr);
    std::unique_ptr<segend> s(z.z_segend());
    EXPECT_EQ(check_z_config(z.leaving(), z.here, z.round, s.get(), z.list, 1, faces), 0);
    EXPECT_EQ(z.round->sheet_face(0), nullptr);
}

TEST_F(vertex_blend_sheet, a_zero_radius_corner_without_a_cross_pcurve_records_no_made_up_face_parameters) {
    // Where a zero-radius blend leaves a cross side a point, the sheet vertex's ATTRIB_XVERTED
    // records the face parameters of that point: the middle of the segend's vertex-blend cross
    // pcurve, else the vertex surface's parameters at the vertex, else none at all (never
    // (0, 0) taken for a point on the face).
    block_model block;
    VERTEX* w = corner_vertex(block.body);
    const plane surf(position(0, 0, 5), unit_vector(0, 0, 1));
    segend bare;
    std::optional<par_pos> none = zero_radius_face_params(&bare, nullptr, w);
    EXPECT_FALSE(none.has_value());
    std::optional<par_pos> from_surface = zero_radius_face_params(&bare, &surf, w);
    ASSERT_TRUE(from_surface.has_value());
    EXPECT_LT((surf.eval_position(*from_surface) - position(5, 5, 5)).len(), 1e-12);
    segend with_pcurve;
    with_pcurve.vbl_cross_pcurve =
        new pcurve(straight(position(0, 0, 5), unit_vector(1, 0, 0)), interval(0.0, 2.0), surf);
    std::optional<par_pos> from_pcurve = zero_radius_face_params(&with_pcurve, &surf, w);
    ASSERT_TRUE(from_pcurve.has_value());
    EXPECT_LT((surf.eval_position(*from_pcurve) - position(1, 0, 5)).len(), 1e-9);

    // The marker says whether it has them, and a copy keeps that.
    EDGE* e = edges_round(w)[0];
    outcome marked = api_frame("xverted", [&] {
        auto* without = new ATTRIB_XVERTED(w, e, 0.5, NULL_REF);
        EXPECT_FALSE(without->has_face_param());
        auto* with = new ATTRIB_XVERTED(w, e, 0.5, *from_surface);
        EXPECT_TRUE(with->has_face_param());
        EXPECT_NEAR(with->face_param().u, from_surface->u, 1e-12);
        const std::string printed_without = printed([&](std::FILE* fp) { without->debug_ent(fp); });
        EXPECT_NE(printed_without.find("none"), std::string::npos);
        without->lose();
        with->lose();
    });
    EXPECT_TRUE(marked.ok()) << marked.error_ident();
}
