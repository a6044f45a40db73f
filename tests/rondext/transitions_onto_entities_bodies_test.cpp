// Transitions of a round onto entities other than faces, on the 10-cube's round of radius 2
// between its top and its face x = 10: instructions on the edge or the vertex where the top's
// spring x = 8 leaves the top decide whether the round is capped there or goes on.
#include "rondext_models.hxx"
#include "whole_body_checks.hxx"
#include "rondext/blend_instruction.hxx"
#include "rondix/blending_errors.hxx"

namespace {

constexpr double r = 2.0;
const double rounded_volume = 1000.0 - 10.0 * (1.0 - M_PI / 4.0) * r * r;

FACE* top_of(block& cube) { return cube.face_at(position(5, 5, 10)); }
FACE* side_of(block& cube) { return cube.face_at(position(10, 5, 5)); }

outcome request_round(block& cube) {
    return api_set_ee_cr_blend(cube.body, top_of(cube), side_of(cube), bl_convexity_convex, position(9, 5, 9), r);
}

// The front y = 0 divided along x = 8 (its edge x = 10 projected 2 into it), so that the top's
// spring leaves the top through the vertex (8, 0, 10).
void divide_front(block& cube) {
    const outcome made =
        api_qel_edge_project(cube.body, cube.edge_at(position(10, 0, 5)), 0, 2.0, 0, vector(0, -1, 0));
    EXPECT_TRUE(made.ok()) << made.error_ident();
}

}  // namespace

// The spring passes through a vertex of the top's boundary: capped there without an instruction
// or with "cap" (the front's division stays: 8 faces, 17 edges, 11 vertices, the rounded cube's
// volume); a "rollon" at that vertex has no next entity to go on to (ABL_TRANS_COMPLEX_FACE).
// Across the top's front edge between faces at a right angle, "rollon" or "runout" carries the
// round onto the edge: the copy between the edge and the face x = 10 rests on the edge at one
// point (a torus about the edge), which no sheet rule yet covers (BL_NOT_IMPLEM). Every refusal
// leaves the body as it was.
TEST(TransitionsOntoEntitiesBodies, InstructionsAtTheTopsFrontBoundary) {
    const struct {
        const char* name;
        bool divided, at_vertex;
        blend_transition action;  // unknown: no instruction
        err_mess_type error;
    } cases[] = {
        {"vertex, no instruction", true, true, bl_trans_unknown, 0},
        {"vertex, cap", true, true, bl_trans_cap, 0},
        {"vertex, rollon", true, true, bl_trans_rollon, abl_code(ABL_TRANS_COMPLEX_FACE)},
        {"edge, rollon", false, false, bl_trans_rollon, blending_error_code(BL_NOT_IMPLEM)},
        {"edge, runout", false, false, bl_trans_runout, blending_error_code(BL_NOT_IMPLEM)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block cube;
        if (c.divided) divide_front(cube);
        const body_counts before = count_body(cube.body);
        ENTITY* target = c.at_vertex ? static_cast<ENTITY*>(vertex_at_point(cube.body, position(8, 0, 10)))
                                     : static_cast<ENTITY*>(cube.edge_at(position(5, 0, 10)));
        ASSERT_NE(target, nullptr);
        if (c.action != bl_trans_unknown) {
            ASSERT_TRUE(api_set_inst_blend(cube.body, target, c.action, NULL_REF).ok());
        }
        ASSERT_TRUE(request_round(cube).ok());
        const outcome fixed = fix_blends_of(cube.body);
        EXPECT_EQ(fixed.error_number(), c.error) << fixed.error_ident();
        if (c.error != 0) {
            EXPECT_EQ(count_body(cube.body), before);
            EXPECT_NEAR(body_volume(cube.body), 1000.0, 1e-9);
            continue;
        }
        EXPECT_EQ(count_body(cube.body), (body_counts{8, 17, 11}));
        const double volume = checked_volume(cube.body);
        EXPECT_NEAR(volume, rounded_volume, 1e-6);
        EXPECT_EQ(genus_zero_closure_fault(cube.body), "");
        expect_body_saves_and_restores(cube.body, volume);
    }
}

// The blend that the round's sheet making appends to the driver's list beyond its first cross
// edge (null when none is appended), with the round's sheet made in a sheet body of its own.
struct onward_blend {
    BODY* sheet = new BODY();
    ENTITY_LIST blends, deletions;
    ATT_BL_ENT_ENT* onward = nullptr;
    explicit onward_blend(ATT_BL_CR* att) {
        blends.add(att);
        EXPECT_EQ(catch_error([&] { att->make_sheet_faces(blends, 0, 1, sheet, deletions); }), 0);
        if (blends.count() > 1) onward = dynamic_cast<ATT_BL_ENT_ENT*>(blends[1]);
    }
    ~onward_blend() {
        init_attrib_efint_list(1);
        sheet->lose();
    }
    onward_blend(const onward_blend&) = delete;
    onward_blend& operator=(const onward_blend&) = delete;
    ENTITY* entity(int i) const {
        support_entity* s = onward && onward->support() ? onward->support() : nullptr;
        if (s && i == 1) s = s->next();
        return s ? s->entity() : nullptr;
    }
};

// The transition onto the edge itself: the round's sheet is made, and the copy that joins the
// driver's list rests on the top's front edge and the face x = 10, seeded at the cross edge's
// end by an earmark naming the edge with its curve parameter.
TEST(TransitionsOntoEntitiesBodies, RollonAcrossAnEdgeCarriesTheRoundOntoTheEdge) {
    block cube;
    EDGE* front_top = cube.edge_at(position(5, 0, 10));
    ASSERT_TRUE(api_set_inst_blend(cube.body, front_top, bl_trans_rollon, NULL_REF).ok());
    auto* att = new ATT_BL_CR(cube.body, bl_convexity_convex, position(9, 5, 9), r);
    ASSERT_EQ(att->set_entities(top_of(cube), side_of(cube)), 1);
    onward_blend made(att);
    ASSERT_EQ(made.blends.count(), 2);
    ASSERT_NE(made.onward, nullptr);
    EXPECT_EQ(made.entity(0), front_top);
    EXPECT_EQ(made.entity(1), side_of(cube));
    const bl_earmark* seed = made.onward->earmark();
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->ent1, front_top);
    ASSERT_TRUE(seed->par1.param());
    position at;
    front_top->geometry()->equation().eval(seed->par1.t(), at);
    // The edge runs forward on its curve: the parameter is where the spring x = 8 crosses it.
    ASSERT_EQ(front_top->sense(), FORWARD);
    EXPECT_NEAR((at - position(8, 0, 10)).len(), 0.0, 1e-6);
}

// A round resting on edges reaches the end vertex of its edge: the block (0, 0, 0)-(10, 8, 10)'s
// top edges y = 0 and y = 8 blended at radius 5, concave with the help above (the arc fills the
// top's chip: 800 - 10 (12.5 (t - sin t)), t = 2 asin(4/5)). Without an instruction at the vertex
// (0, 0, 10), or with "cap", it is capped there; with "rollon" or "runout" it goes on onto the
// vertex, and the copy between the vertex and the far edge is a ball resting on a vertex, which
// the sheet-side rule refuses (BL_NOT_IMPLEM), the body as it was.
TEST(TransitionsOntoEntitiesBodies, InstructionsAtTheEndVertexOfAnEdgeSupport) {
    const double t = 2.0 * std::asin(0.8);
    const double chip = 10.0 * 12.5 * (t - std::sin(t));
    const struct {
        blend_transition action;
        err_mess_type error;
    } cases[] = {{bl_trans_unknown, 0},
                 {bl_trans_cap, 0},
                 {bl_trans_rollon, blending_error_code(BL_NOT_IMPLEM)},
                 {bl_trans_runout, blending_error_code(BL_NOT_IMPLEM)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        block b(position(0, 0, 0), position(10, 8, 10));
        VERTEX* corner = vertex_at_point(b.body, position(0, 0, 10));
        EDGE* front = b.edge_at(position(5, 0, 10));
        EDGE* back = b.edge_at(position(5, 8, 10));
        ASSERT_TRUE(corner && front && back);
        if (c.action != bl_trans_unknown) {
            ASSERT_TRUE(api_set_inst_blend(b.body, corner, c.action, NULL_REF).ok());
        }
        ASSERT_TRUE(api_set_ee_cr_blend(b.body, front, back, bl_convexity_concave, position(5, 4, 20), 5.0).ok());
        const outcome fixed = fix_blends_of(b.body);
        EXPECT_EQ(fixed.error_number(), c.error) << fixed.error_ident();
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        if (c.error != 0) {
            EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
            continue;
        }
        const double volume = checked_volume(b.body);
        EXPECT_NEAR(volume, 800.0 - chip, 1e-6);
        EXPECT_EQ(genus_zero_closure_fault(b.body), "");
        expect_body_saves_and_restores(b.body, volume);
    }
}

// The transition onto the vertex itself: with "rollon" at (0, 0, 10) the copy appended beyond the
// round's cross edge rests on that vertex.
TEST(TransitionsOntoEntitiesBodies, RollonAtAnEdgesEndCarriesTheRoundOntoTheVertex) {
    block b(position(0, 0, 0), position(10, 8, 10));
    VERTEX* corner = vertex_at_point(b.body, position(0, 0, 10));
    ASSERT_NE(corner, nullptr);
    ASSERT_TRUE(api_set_inst_blend(b.body, corner, bl_trans_rollon, NULL_REF).ok());
    auto* att = new ATT_BL_CR(b.body, bl_convexity_concave, position(5, 4, 20), 5.0);
    ASSERT_EQ(att->set_entities(b.edge_at(position(5, 0, 10)), b.edge_at(position(5, 8, 10))), 1);
    onward_blend made(att);
    ASSERT_NE(made.onward, nullptr);
    EXPECT_TRUE(made.entity(0) == corner || made.entity(1) == corner);
}
