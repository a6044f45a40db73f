// The edge-face round that adds material at its edge and takes it away at its face, built as its
// two pieces: the crossing of its sheet with the face it rises over is imprinted there, then the
// edge-face piece (the crossing's edge and the face, taking the corner away) and the edge-edge
// piece (the edge and the crossing's edge, adding the bump) are requested and fixed one after the
// other through the public functions. The body is checked against the section integrated apart,
// saved and restored, and the same is built on a moved and turned block.
#include "rondext_models.hxx"
#include "blended_body_checks.hxx"
#include "rondext/sheet_convexity_split.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/rondext_hooks.hxx"
#include "solcore/values.hxx"
#include "solcore/var_radius.hxx"
#include "crossor/containment.hxx"

#include <algorithm>
#include <cmath>

namespace {

// The area between the level z0 and the upper (or lower) arc of the circle of centre (yc, zc) and
// radius r over y in [y0, y1], by n midpoint sums: the change of a section under the round's arc.
double area_under_arc(double yc, double zc, double r, bool upper, double y0, double y1, double z0,
                      int n = 200000) {
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const double y = y0 + (y1 - y0) * (i + 0.5) / n;
        const double h = std::sqrt(std::max(0.0, r * r - (y - yc) * (y - yc)));
        area += ((upper ? zc + h : zc - h) - z0) * (y1 - y0) / n;
    }
    return area;
}

// The block (0, 0, 0)-(10, 8, 10) after the round of radius r (4 < r < 8) between its top edge
// y = 0 and its face y = 8: the ball's centre (y, z) = (8 - r, 10 - sqrt(r^2 - (8 - r)^2)), and
// over y in [0, 8] the top runs along its upper arc down to the face.
double rounded_block_volume(double r = 5.0) {
    const double yc = 8.0 - r, zc = 10.0 - std::sqrt(r * r - yc * yc);
    return 800.0 + 10.0 * area_under_arc(yc, zc, r, /*upper=*/true, 0.0, 8.0, 10.0);
}

// The block (0, 0, 0)-(10, 8, 10) placed by `placed`.
struct placed_block {
    block b{position(0, 0, 0), position(10, 8, 10)};
    transf placed;
    explicit placed_block(const transf& t) : placed(t) {
        EXPECT_TRUE(api_apply_transf(b.body, placed).ok());
        change_body_trans(b.body, nullptr);
    }
    position at(double x, double y, double z) const { return position(x, y, z) * placed; }
};

// The rounded block: the top gone, the two pieces' faces merged on one cylinder (6 faces), sound
// at resfit, of the integrated volume, saved and restored with it.
void expect_rounded_block(BODY* body, double r = 5.0) {
    EXPECT_EQ(count_body(body), (body_counts{6, 12, 8}));
    EXPECT_EQ(body_fault(body, resfit), "");
    expect_blended(body, rounded_block_volume(r), "round over the top", 1e-6);
}

// Requests the round of radius 5 over the block's top (between its top edge y = 0 and its face
// y = 8, convex, help at the ball's centre (y, z) = (3, 6)), which the fix splits.
outcome request_round_over_the_top(block& b) {
    return api_set_ee_cr_blend(b.body, b.edge_at(position(5, 0, 10)), b.face_at(position(5, 8, 5)),
                               bl_convexity_convex, position(5, 4, 6), 5.0);
}

// Requests the concave round of radius 5 between the block's two top edges y = 0 and y = 8,
// which is not split: 800 - 10 * 12.5 (a - sin a), a = 2 asin(0.8), 6 faces.
outcome request_round_across_the_top(block& b) {
    return api_set_ee_cr_blend(b.body, b.edge_at(position(5, 0, 10)), b.edge_at(position(5, 8, 10)),
                               bl_convexity_concave, position(5, 4, 20), 5.0);
}

// The split of the round of radius 5 between the block's top edge y = 0 and its face y = 8
// (convex, help at the ball's centre (y, z) = (3, 6)), the block placed by `placed`: the round is
// requested, its geometry made and the request lost again, so the body is as it was.
sheet_convexity_split round_split(block& b, const transf& placed = transf()) {
    sheet_convexity_split split;
    const outcome set = api_set_ee_cr_blend(b.body, b.edge_at(position(5, 0, 10) * placed),
                                            b.face_at(position(5, 8, 5) * placed), bl_convexity_convex,
                                            position(5, 4, 6) * placed, 5.0);
    EXPECT_TRUE(set.ok()) << set.error_ident();
    auto* whole = static_cast<ATT_BL_ENT_ENT*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    if (whole == nullptr) return split;
    EXPECT_EQ(catch_error([&] { whole->make_blend_geom(); }), 0);
    EXPECT_TRUE(find_sheet_convexity_split(whole, split));
    whole->lose();
    return split;
}

// Builds the round on the block placed by `placed`, piece by piece, and checks the body.
void expect_round_built_by_pieces(const transf& placed) {
    placed_block p(placed);
    block& b = p.b;
    auto at = [&](double x, double y, double z) { return p.at(x, y, z); };
    EDGE* front = b.edge_at(at(5, 0, 10));
    FACE* back = b.face_at(at(5, 8, 5));
    ASSERT_TRUE(front && back);
    EDGE* crossing = imprint_sheet_convexity_split(round_split(b, placed));
    ASSERT_NE(crossing, nullptr);
    // The top is divided along y = 6: 7 faces, the crossing's edge from x = 0 to x = 10.
    EXPECT_EQ(count_body(b.body), (body_counts{7, 15, 10}));
    EXPECT_LT((crossing->mid_pos() - at(5, 6, 10)).len(), 1e-9);
    EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);

    // The corner piece first: its ball leaves the crossing's edge into the block.
    ASSERT_TRUE(api_set_ee_cr_blend(b.body, crossing, back, bl_convexity_convex, at(5, 4, 6), 5.0).ok());
    const outcome corner = fix_blends_of(b.body);
    ASSERT_TRUE(corner.ok()) << corner.error_ident();
    const double corner_area = 8.0 - (12.5 * M_PI / 2.0 - 6.0 - 12.5 * std::asin(0.6));
    EXPECT_NEAR(body_volume(b.body), 800.0 - 10.0 * corner_area, 1e-6);
    // Then the bump between the front edge and the crossing's edge, now the cut's edge.
    EDGE* cut_edge = b.edge_at(at(5, 6, 10));
    ASSERT_NE(cut_edge, nullptr);
    ASSERT_TRUE(api_set_ee_cr_blend(b.body, front, cut_edge, bl_convexity_convex, at(5, 4, 6), 5.0).ok());
    const outcome bump = fix_blends_of(b.body);
    ASSERT_TRUE(bump.ok()) << bump.error_ident();
    expect_rounded_block(b.body);
}

// Requests the round of radius r on the block placed by `placed` (the help at the ball's centre
// level, inside the block; the face given first or the edge) and fixes it in one call.
void expect_round_built_in_one_fix(const transf& placed, double r = 5.0, bool face_first = false) {
    placed_block p(placed);
    const double zc = 10.0 - std::sqrt(r * r - (8.0 - r) * (8.0 - r));
    ENTITY* edge = p.b.edge_at(p.at(5, 0, 10));
    ENTITY* face = p.b.face_at(p.at(5, 8, 5));
    ASSERT_TRUE(api_set_ee_cr_blend(p.b.body, face_first ? face : edge, face_first ? edge : face, bl_convexity_convex,
                                    p.at(5, 4, zc), r)
                    .ok());
    const outcome fixed = fix_blends_of(p.b.body);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    expect_rounded_block(p.b.body, r);
    EXPECT_EQ(find_attrib(p.b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

// The mirrored round on the L-block (the 10-cube with (0, 0, 10)-(10, 5, 15) on it), placed by
// `placed`: concave between the ledge's back edge (y = 10, z = 10) and the step's face y = 5,
// radius r (2.5 < r < 5), the ball above the ledge with its centre (y, z) = (5 + r, 10 +
// sqrt(r^2 - (5 - r)^2)). Its lower arc dips from the edge into the ledge (taking material away:
// the edge asks convex), crosses the ledge's plane at y = 2 r and rises to the step as a fillet
// (adding it: the face asks concave). The trough is made first, the fillet as the fix's next
// stage; the ledge is gone, 8 faces.
void expect_ledge_round_built_in_one_fix(const transf& placed, double r) {
    block b;
    add_l_block_step(b);
    ASSERT_TRUE(api_apply_transf(b.body, placed).ok());
    change_body_trans(b.body, nullptr);
    auto at = [&](double x, double y, double z) { return position(x, y, z) * placed; };
    const double yc = 5.0 + r, zc = 10.0 + std::sqrt(r * r - (5.0 - r) * (5.0 - r));
    EDGE* back_edge = b.edge_at(at(5, 10, 10));
    FACE* step = b.face_at(at(5, 5, 12.5));
    ASSERT_TRUE(back_edge && step);
    ASSERT_TRUE(api_set_ee_cr_blend(b.body, back_edge, step, bl_convexity_concave, at(5, yc, zc), r).ok());
    const outcome fixed = fix_blends_of(b.body);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    EXPECT_EQ(count_body(b.body), (body_counts{8, 18, 12}));
    EXPECT_EQ(body_fault(b.body, resfit), "");
    const double volume = 1250.0 + 10.0 * area_under_arc(yc, zc, r, /*upper=*/false, 5.0, 10.0, 10.0);
    expect_blended(b.body, volume, "round over the ledge", 1e-6);
    EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

const transf moved_and_turned = rotate_transf(0.7, vector(1, 2, 3)) * translate_transf(vector(20, -5, 3));

// The models in place and moved and turned.
const struct {
    const char* name;
    transf placed;
} placements[] = {{"in place", transf()}, {"moved and turned", moved_and_turned}};

}  // namespace

TEST(SplitRoundBodies, RoundOverTheTopBuiltByItsPiecesGivesTheRoundedBlock) {
    EXPECT_NEAR(rounded_block_volume(), 816.787, 1e-3);
    {
        SCOPED_TRACE("in place");
        expect_round_built_by_pieces(transf());
    }
    {
        SCOPED_TRACE("moved and turned");
        expect_round_built_by_pieces(moved_and_turned);
    }
}

// api_set_ee_cr_blend and api_fix_blends make the whole round in one call: the fix splits it
// at the crossing (y = 2 (8 - r)), makes the corner piece and then, as its next stage, the bump;
// the request goes with the pieces. Radii from just over 4 (the crossing near the face) to 6.5
// (the crossing near the edge), in place and on the moved and turned block; and the mirrored
// round over the L-block's ledge, which takes material away at its edge and adds it at its face.
TEST(SplitRoundBodies, RoundOverTheTopIsBuiltByOneFix) {
    for (const auto& [name, placed] : placements) {
        SCOPED_TRACE(name);
        for (double r : {4.5, 5.0, 6.5}) {
            SCOPED_TRACE(r);
            expect_round_built_in_one_fix(placed, r);
        }
        for (double r : {3.0, 4.0}) {
            SCOPED_TRACE(r);
            expect_ledge_round_built_in_one_fix(placed, r);
        }
    }
    SCOPED_TRACE("the face given first");
    expect_round_built_in_one_fix(transf(), 5.0, /*face_first=*/true);
}

// The crossing is imprinted only where it runs across the face through the inside of two of its
// edges: the block's top edges' round has none, and a crossing that misses the face changes
// nothing.
TEST(SplitRoundBodies, CrossingThatDoesNotRunAcrossTheFaceIsNotImprinted) {
    block b(position(0, 0, 0), position(10, 8, 10));
    sheet_convexity_split split = round_split(b);
    ASSERT_NE(split.crossing, nullptr);
    // Moved off the top (to y = 20), the crossing meets none of its edges.
    split.crossing->operator*=(translate_transf(vector(0, 14, 0)));
    EXPECT_EQ(imprint_sheet_convexity_split(split), nullptr);
    EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
    sheet_convexity_split none;
    EXPECT_EQ(imprint_sheet_convexity_split(none), nullptr);
    EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
}

// A fix that fails after the split (here the first piece's Boolean, its sheet left uncapped with
// the option "abl_c#aps" off: INCONS_FACE) leaves the block as it was, its request included, and no stage behind: the
// round then fixed with capping on is made once, and another block's round on its top edges
// gets its own body only.
TEST(SplitRoundBodies, FixThatFailsAfterTheSplitLeavesNoStageBehind) {
    block b(position(0, 0, 0), position(10, 8, 10));
    ASSERT_TRUE(request_round_over_the_top(b).ok());
    {
        option_setting no_caps(abl_caps_option, 0);
        const outcome fixed = fix_blends_of(b.body);
        EXPECT_FALSE(fixed.ok());
    }
    // Dropped with the split's roll back.
    EXPECT_FALSE(split_stage_waiting());
    EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
    EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
    EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    block other(position(0, 0, 0), position(10, 8, 10));
    ASSERT_TRUE(request_round_across_the_top(other).ok());
    const outcome other_fixed = fix_blends_of(other.body);
    ASSERT_TRUE(other_fixed.ok()) << other_fixed.error_ident();
    const double arc = 2.0 * std::asin(0.8);
    EXPECT_NEAR(body_volume(other.body), 800.0 - 10.0 * 12.5 * (arc - std::sin(arc)), 1e-6);
    EXPECT_EQ(count_body(other.body), (body_counts{6, 12, 8}));
    const outcome fixed = fix_blends_of(b.body);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    expect_rounded_block(b.body);
}

// Each piece is a round of one convexity, its sheet made as the driver makes it: the bump between
// the front edge and the crossing's edge adds material (sheet convexity concave, its face marked
// concave), the corner piece between the crossing's edge and the back face takes it away
// (convex); both keep the request's convexity, and each sheet is one capped face.
TEST(SplitRoundBodies, PiecesCarryTheirOwnSheetConvexity) {
    block b(position(0, 0, 0), position(10, 8, 10));
    EDGE* crossing = imprint_sheet_convexity_split(round_split(b));
    ASSERT_NE(crossing, nullptr);
    const struct {
        ENTITY* first;
        ENTITY* second;
        bl_convexity sheet;
        bl_ed_convexity marker;
    } pieces[] = {
        {b.edge_at(position(5, 0, 10)), crossing, bl_convexity_concave, bl_ed_concave},
        {crossing, b.face_at(position(5, 8, 5)), bl_convexity_convex, bl_ed_convex},
    };
    for (const auto& p : pieces) {
        SCOPED_TRACE(p.sheet);
        auto* att = new ATT_BL_CR(b.body, bl_convexity_convex, position(5, 4, 6), 5.0);
        ASSERT_EQ(att->set_entities(p.first, p.second), 1);
        BODY* sheet = new BODY();
        ENTITY_LIST blends, deletions;
        blends.add(att);
        const err_mess_type raised = catch_error([&] { att->make_sheet_faces(blends, 0, 1, sheet, deletions); });
        EXPECT_EQ(raised, 0) << find_err_ident(raised);
        EXPECT_EQ(att->convexity(), bl_convexity_convex);
        EXPECT_EQ(att->sheet_convexity(), p.sheet);
        ASSERT_EQ(att->nfaces(), 1);
        auto* marker = static_cast<ATTRIB_EXPBLEND*>(
            find_attrib(att->sheet_face(0), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->cvxty(), p.marker);
        // Capped: every edge of the sheet face has its curve.
        int open = 0;
        COEDGE* c = att->sheet_face(0)->loop()->start();
        for (int k = 0; k < 100; ++k) {
            open += c->edge()->geometry() == nullptr;
            c = c->next();
            if (c == att->sheet_face(0)->loop()->start()) break;
        }
        EXPECT_EQ(open, 0);
        init_attrib_efint_list(1);
        sheet->lose();
        att->lose();
    }
}

// Where the crossing cannot be imprinted (here the top has a pocket, so its face has a second
// loop), the round is refused before anything changes: BL_NOT_IMPLEM, the pocketed block as it
// was, its request kept.
TEST(SplitRoundBodies, RoundWhoseCrossingCannotBeImprintedIsRefusedWithTheBodyUnchanged) {
    block b(position(0, 0, 0), position(10, 8, 10));
    BODY* pocket = nullptr;
    ASSERT_TRUE(api_solid_block(position(4, 1, 8), position(5, 2, 11), pocket).ok());
    change_body_trans(pocket, nullptr);
    ASSERT_TRUE(api_subtract(pocket, b.body).ok());
    const body_counts pocketed{11, 24, 16};
    ASSERT_EQ(count_body(b.body), pocketed);
    ASSERT_TRUE(request_round_over_the_top(b).ok());
    expect_fix_refused(b.body, blending_error_code(BL_NOT_IMPLEM), pocketed, 798.0);
    EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

namespace {
// The next stage as the library makes it, after which the capping is switched off, so that the
// second piece's fix fails.
bool caps_switched_off = false;
int next_stage_then_no_caps(BODY* blank) {
    const int made = rondext_next_stage(blank);
    if (made && !caps_switched_off) {
        abl_caps_option.push(0);
        caps_switched_off = true;
    }
    return made;
}
}  // namespace

// The fix gives the whole round or none of it: where the second piece's Boolean fails (its sheet
// left uncapped), the corner piece made by the first stage goes too, and the block is as it was
// with its request.
TEST(SplitRoundBodies, FixWhoseSecondStageFailsLeavesTheBodyAsItWas) {
    block b(position(0, 0, 0), position(10, 8, 10));
    ASSERT_TRUE(request_round_over_the_top(b).ok());
    const rondext_next_stage_fn installed = rondext_next_stage_function;
    rondext_next_stage_function = &next_stage_then_no_caps;
    caps_switched_off = false;
    const outcome fixed = fix_blends_of(b.body);
    rondext_next_stage_function = installed;
    if (caps_switched_off) abl_caps_option.pop();
    EXPECT_TRUE(caps_switched_off);
    EXPECT_FALSE(fixed.ok());
    EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
    EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
    EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

namespace {
// The next stage as the library makes it, after the fix of another body has been run from within
// this hook, once: a fix run while the first one's next stage waits.
BODY* fixed_meanwhile = nullptr;
bool meanwhile_ran = false;
outcome meanwhile_outcome;
int fix_another_body_then_next_stage(BODY* blank) {
    if (!meanwhile_ran) {
        meanwhile_ran = true;
        meanwhile_outcome = fix_blends_of(fixed_meanwhile);
    }
    return rondext_next_stage(blank);
}
}  // namespace

// The split round's next stage belongs to its fix: another block fixed while it waits (from the
// next-stage hook, between the first piece and the second) neither drops it (its cleanup finds no
// split of its own) nor takes its place (a split round of its own, whose stage is made by that
// fix). Both blocks come out whole; before, the first block kept only its corner piece, reported
// made.
TEST(SplitRoundBodies, FixRunWhileAnotherFixsStageWaitsLeavesThatStageToItsFix) {
    for (const bool meanwhile_splits : {false, true}) {
        SCOPED_TRACE(meanwhile_splits ? "a split round meanwhile" : "a plain round meanwhile");
        block b(position(0, 0, 0), position(10, 8, 10));
        block other(position(0, 0, 0), position(10, 8, 10));
        ASSERT_TRUE(request_round_over_the_top(b).ok());
        ASSERT_TRUE((meanwhile_splits ? request_round_over_the_top(other) : request_round_across_the_top(other)).ok());
        const rondext_next_stage_fn installed = rondext_next_stage_function;
        rondext_next_stage_function = &fix_another_body_then_next_stage;
        fixed_meanwhile = other.body;
        meanwhile_ran = false;
        const outcome fixed = fix_blends_of(b.body);
        rondext_next_stage_function = installed;
        EXPECT_TRUE(meanwhile_ran);
        ASSERT_TRUE(meanwhile_outcome.ok()) << meanwhile_outcome.error_ident() << " " << meanwhile_outcome.detail();
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
        expect_rounded_block(b.body);
        EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        if (meanwhile_splits) {
            expect_rounded_block(other.body);
        } else {
            const double arc = 2.0 * std::asin(0.8);
            EXPECT_NEAR(body_volume(other.body), 800.0 - 10.0 * 12.5 * (arc - std::sin(arc)), 1e-6);
            EXPECT_EQ(count_body(other.body), (body_counts{6, 12, 8}));
        }
        EXPECT_FALSE(split_stage_waiting());
    }
}

namespace {

// The change of the sections along x in [0, 10] whose radius runs linearly from r0 to r1, each
// section given by `area(r)` (midpoint sums).
template <class Area>
double along_x(double r0, double r1, Area area) {
    const int n = 400;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += area(r0 + (r1 - r0) * (i + 0.5) / n) * 10.0 / n;
    return sum;
}

// The variable round's defining curve: a line along x over [0, 10] through `through`.
straight line_along_x(const position& through, const transf& placed) {
    straight line(through * placed, unit_vector(1, 0, 0) * placed, 1.0);
    line.limit(interval(0.0, 10.0));
    return line;
}

// Every point of the body's spline faces (the pieces' sheets) lies on the round's section at its
// x: the circle of radius r(x) about centre(r(x)) in the plane x = const of the unplaced model.
// A piece whose ball touched the split's edge at its nearest point (the sections tilted) lay up
// to 5e-3 off.
template <class Centre>
void expect_sheets_on_sections(BODY* body, const transf& placed, double r0, double r1, Centre centre) {
    const transf back = placed.inverse();
    ENTITY_LIST faces;
    get_faces(body, faces);
    int sheets = 0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const surface& s = f->geometry()->equation();
        if (s.type() != spline_type) continue;
        ++sheets;
        const par_box range = s.param_range();
        double worst = 0.0;
        int inside = 0;
        for (int a = 0; a <= 10; ++a)
            for (int b = 0; b <= 10; ++b) {
                const position p = s.eval_position(par_pos(range.u_range().interpolate(a / 10.0),
                                                           range.v_range().interpolate(b / 10.0)));
                if (point_in_face(p, f, nullptr) != point_inside) continue;
                ++inside;
                const position q = p * back;
                const double r = r0 + (r1 - r0) * q.x() / 10.0;
                const std::pair<double, double> c = centre(r);
                worst = std::max(worst, std::fabs(std::hypot(q.y() - c.first, q.z() - c.second) - r));
            }
        EXPECT_GT(inside, 10);
        EXPECT_LT(worst, 1e-6);
    }
    EXPECT_EQ(sheets, 2);
}

// The variable round over the block's top, radius r0 at x = 0 to r1 at x = 10 (4 < r < 8), fixed
// in one call: the sections' changes integrated apart. The two pieces' sheets are fitted apart
// and stay two faces, meeting along the split's edge (7 faces).
void expect_variable_round_built_in_one_fix(const transf& placed, double r0, double r1) {
    placed_block p(placed);
    ENTITY* edge = p.b.edge_at(p.at(5, 0, 10));
    ENTITY* face = p.b.face_at(p.at(5, 8, 5));
    const double rm = 0.5 * (r0 + r1);
    const double zm = 10.0 - std::sqrt(rm * rm - (8.0 - rm) * (8.0 - rm));
    const outcome set = api_set_ee_vr_blend(p.b.body, edge, face, bl_convexity_convex, p.at(5, 4, zm),
                                            line_along_x(position(0, 4, 10), placed),
                                            new var_rad_two_ends(r0, r1), nullptr, nullptr);
    ASSERT_TRUE(set.ok()) << set.error_ident();
    const outcome fixed = fix_blends_of(p.b.body);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    EXPECT_EQ(count_body(p.b.body), (body_counts{7, 15, 10}));
    EXPECT_EQ(body_fault(p.b.body, resfit), "");
    auto centre = [](double r) { return std::make_pair(8.0 - r, 10.0 - std::sqrt(r * r - (8.0 - r) * (8.0 - r))); };
    expect_sheets_on_sections(p.b.body, placed, r0, r1, centre);
    const double volume = 800.0 + along_x(r0, r1, [&](double r) {
        return area_under_arc(centre(r).first, centre(r).second, r, /*upper=*/true, 0.0, 8.0, 10.0, 4000);
    });
    expect_blended(p.b.body, volume, "variable round over the top", 1e-3, 1e-4);
    EXPECT_EQ(find_attrib(p.b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

// The mirrored variable round over the L-block's ledge, radius r0 at x = 0 to r1 at x = 10
// (2.5 < r < 5): the trough and the fillet stay two faces (9 faces).
void expect_variable_ledge_round_built_in_one_fix(const transf& placed, double r0, double r1) {
    block b;
    add_l_block_step(b);
    ASSERT_TRUE(api_apply_transf(b.body, placed).ok());
    change_body_trans(b.body, nullptr);
    auto at = [&](double x, double y, double z) { return position(x, y, z) * placed; };
    const double rm = 0.5 * (r0 + r1);
    const double zm = 10.0 + std::sqrt(rm * rm - (5.0 - rm) * (5.0 - rm));
    EDGE* back_edge = b.edge_at(at(5, 10, 10));
    FACE* step = b.face_at(at(5, 5, 12.5));
    ASSERT_TRUE(back_edge && step);
    const outcome set = api_set_ee_vr_blend(b.body, back_edge, step, bl_convexity_concave, at(5, 5.0 + rm, zm),
                                            line_along_x(position(0, 7.5, 10), placed),
                                            new var_rad_two_ends(r0, r1), nullptr, nullptr);
    ASSERT_TRUE(set.ok()) << set.error_ident();
    const outcome fixed = fix_blends_of(b.body);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    EXPECT_EQ(count_body(b.body), (body_counts{9, 21, 14}));
    EXPECT_EQ(body_fault(b.body, resfit), "");
    auto centre = [](double r) { return std::make_pair(5.0 + r, 10.0 + std::sqrt(r * r - (5.0 - r) * (5.0 - r))); };
    expect_sheets_on_sections(b.body, placed, r0, r1, centre);
    const double volume = 1250.0 + along_x(r0, r1, [&](double r) {
        return area_under_arc(centre(r).first, centre(r).second, r, /*upper=*/false, 5.0, 10.0, 10.0, 4000);
    });
    expect_blended(b.body, volume, "variable round over the ledge", 1e-3, 1e-4);
    EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

}  // namespace

// The variable form, radius two ends along the edge: split where its sheet crosses the top (a
// fitted line, y = 16 - 2 r(x) on the block, y = 2 r(x) over the ledge), the piece that takes
// material away made first and the other, with the request's radius object, as the fix's next
// stage.
TEST(SplitRoundBodies, VariableRoundOverTheTopIsBuiltByOneFix) {
    for (const auto& [name, placed] : placements) {
        SCOPED_TRACE(name);
        expect_variable_round_built_in_one_fix(placed, 5.0, 6.0);
    }
    expect_variable_ledge_round_built_in_one_fix(transf(), 3.0, 4.0);
}

namespace {
// The variable round over the block's top, radius 5 at x = 0 to 6 at x = 10, requested.
void request_variable_round(block& b) {
    const outcome set = api_set_ee_vr_blend(b.body, b.edge_at(position(5, 0, 10)), b.face_at(position(5, 8, 5)),
                                            bl_convexity_convex, position(5, 4, 5.5),
                                            line_along_x(position(0, 4, 10), transf()), new var_rad_two_ends(5.0, 6.0),
                                            nullptr, nullptr);
    ASSERT_TRUE(set.ok()) << set.error_ident();
}
}  // namespace

// The variable round's fix gives the whole round or none of it, and leaves no stage (with its
// radius object) behind: where the second piece's Boolean fails, or the first piece's (its sheet
// left uncapped), the block is as it was with its request, and no next stage waits.
TEST(SplitRoundBodies, VariableFixThatFailsLeavesTheBodyAndNoStage) {
    for (const bool second_fails : {true, false}) {
        SCOPED_TRACE(second_fails ? "second stage fails" : "first stage fails");
        block b(position(0, 0, 0), position(10, 8, 10));
        request_variable_round(b);
        const rondext_next_stage_fn installed = rondext_next_stage_function;
        caps_switched_off = false;
        if (second_fails) rondext_next_stage_function = &next_stage_then_no_caps;
        else abl_caps_option.push(0);
        const outcome fixed = fix_blends_of(b.body);
        rondext_next_stage_function = installed;
        if (caps_switched_off || !second_fails) abl_caps_option.pop();
        EXPECT_EQ(caps_switched_off, second_fails);
        EXPECT_FALSE(fixed.ok());
        EXPECT_FALSE(split_stage_waiting());
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
        auto* request = find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE);
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(is_ATT_BL_VR(request));
    }
}

namespace {
// The round over the block's top (radius 5, or the variable one of radius 5 to 6) requested with
// a constant round of radius 1 on the block's edge at `other_edge`, both fixed by one call (the
// body listed first or the edge).
outcome fix_with_another_round(block& b, const position& other_edge, bool body_first, bool variable = false) {
    EDGE* other = b.edge_at(other_edge);
    EXPECT_NE(other, nullptr);
    ENTITY_LIST rounded;
    rounded.add(other);
    EXPECT_TRUE(api_set_const_rounds(rounded, 1.0, 0, 0, 0, 0, 1, 1).ok());
    if (variable) {
        request_variable_round(b);
    } else {
        EXPECT_TRUE(request_round_over_the_top(b).ok());
    }
    ENTITY_LIST fixed;
    if (body_first) fixed.add(b.body);
    fixed.add(other);
    if (!body_first) fixed.add(b.body);
    return api_fix_blends(fixed);
}
}  // namespace

// Beside another blend of the same fix (a constant round of radius 1 on the block's bottom front
// edge), the round over the top is put off until the other is made and then made and split by
// the fix's next stages: the rounded block with its bottom front edge rounded, 816.79 - 10 (1 -
// pi / 4), 7 faces, whichever entity the fix lists first; the variable round likewise (its
// pieces' faces kept apart, 8 faces). No request and no round is left.
TEST(SplitRoundBodies, SplitRoundBesideAnotherRoundIsBuiltInTheSameFix) {
    for (const bool body_first : {true, false}) {
        SCOPED_TRACE(body_first ? "body first" : "edge first");
        block b(position(0, 0, 0), position(10, 8, 10));
        const outcome fixed = fix_with_another_round(b, position(5, 0, 0), body_first);
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
        EXPECT_EQ(count_body(b.body), (body_counts{7, 15, 10}));
        EXPECT_EQ(body_fault(b.body, resfit), "");
        expect_blended(b.body, rounded_block_volume() - 10.0 * (1.0 - M_PI / 4.0), "round over the top beside another",
                       1e-6);
        EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        EXPECT_FALSE(split_stage_waiting());
    }
    SCOPED_TRACE("variable");
    block b(position(0, 0, 0), position(10, 8, 10));
    const outcome fixed = fix_with_another_round(b, position(5, 0, 0), true, /*variable=*/true);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    EXPECT_EQ(count_body(b.body), (body_counts{8, 18, 12}));
    const double volume = 800.0 - 10.0 * (1.0 - M_PI / 4.0) + along_x(5.0, 6.0, [](double r) {
        const double yc = 8.0 - r, zc = 10.0 - std::sqrt(r * r - yc * yc);
        return area_under_arc(yc, zc, r, /*upper=*/true, 0.0, 8.0, 10.0, 4000);
    });
    expect_blended(b.body, volume, "variable round over the top beside another", 1e-3, 1e-4);
}

// A blend of the same fix that changes what the round rests on or crosses (the round on the top's
// back edge changes the top and the face y = 8; the one on the front left upright shortens the
// round's edge) would leave the round on what it made: refused, BL_NOT_IMPLEM with the reason,
// the block as it was with both requests.
TEST(SplitRoundBodies, SplitRoundBesideARoundThatChangesItsRestsIsRefused) {
    for (const position& other : {position(5, 8, 10), position(0, 0, 5)}) {
        SCOPED_TRACE(other.x());
        block b(position(0, 0, 0), position(10, 8, 10));
        const outcome fixed = fix_with_another_round(b, other, true);
        EXPECT_EQ(fixed.error_number(), blending_error_code(BL_NOT_IMPLEM)) << fixed.error_ident();
        EXPECT_NE(fixed.detail().find("another blend of the fix changes"), std::string::npos) << fixed.detail();
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
        EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        EXPECT_NE(find_attrib(b.edge_at(other), ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        EXPECT_FALSE(split_stage_waiting());
    }
}

// Puts a second entity-entity request of radius 5 on the block by hand (the setting functions
// keep one): the concave round across the bottom (between the bottom edges y = 0 and y = 8), or
// the convex round under the bottom (the bottom edge y = 0 and the face y = 8, mirrored from the
// round over the top), which the fix splits.
void request_by_hand_under_the_bottom(block& b, bool split) {
    auto* bottom = new ATT_BL_CR(b.body, split ? bl_convexity_convex : bl_convexity_concave,
                                 split ? position(5, 4, 4) : position(5, 4, -10), 5.0);
    bottom->set_entities(b.edge_at(position(5, 0, 0)), split ? static_cast<ENTITY*>(b.face_at(position(5, 8, 5)))
                                                             : b.edge_at(position(5, 8, 0)));
    bottom->set_convexity(split ? bl_convexity_convex : bl_convexity_concave);
}

// Two entity-entity requests on one body are both made by the one fix: the concave rounds
// across the top and across the bottom, which do not meet, give the block with its top and its
// bottom each a cylinder (6 faces, 800 less the two segments), with no request left. Two rounds
// that the fix would both split cannot both wait as its next stage: refused with BL_NOT_IMPLEM
// and its reason, the block as it was with both requests. Before, the fix made the first request
// and the clean-up lost the second, reported as made.
TEST(SplitRoundBodies, TwoRequestsOnOneBodyAreBothMadeOrTheFixIsRefused) {
    {
        SCOPED_TRACE("across the top and the bottom");
        block b(position(0, 0, 0), position(10, 8, 10));
        ASSERT_TRUE(request_round_across_the_top(b).ok());
        request_by_hand_under_the_bottom(b, /*split=*/false);
        const outcome fixed = fix_blends_of(b.body);
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
        const double arc = 2.0 * std::asin(0.8);
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        EXPECT_EQ(body_fault(b.body, resfit), "");
        expect_blended(b.body, 800.0 - 2.0 * 10.0 * 12.5 * (arc - std::sin(arc)), "rounds across the top and the bottom",
                       1e-6);
        EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        EXPECT_FALSE(split_stage_waiting());
    }
    SCOPED_TRACE("over the top and under the bottom, both split");
    block b(position(0, 0, 0), position(10, 8, 10));
    ASSERT_TRUE(request_round_over_the_top(b).ok());
    request_by_hand_under_the_bottom(b, /*split=*/true);
    const outcome fixed = fix_blends_of(b.body);
    EXPECT_EQ(fixed.error_number(), blending_error_code(BL_NOT_IMPLEM)) << fixed.error_ident();
    EXPECT_NE(fixed.detail().find("already waits"), std::string::npos) << fixed.detail();
    EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
    EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
    ATTRIB* first = find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(find_next_attrib(first, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    EXPECT_FALSE(split_stage_waiting());
}

// A fix that lists only an edge of a body carrying an entity-entity request of its own (the
// round across the top) would have the completion's clean-up take that request off the body
// unmade: refused with BL_NOT_IMPLEM and its reason, the block as it was with both requests.
// Listed with the body, both are made.
TEST(SplitRoundBodies, FixOfAnEdgeOfABodyWithARequestOfItsOwnIsRefusedUnlessTheBodyIsListed) {
    for (const bool body_listed : {false, true}) {
        SCOPED_TRACE(body_listed ? "body listed" : "edge alone");
        block b(position(0, 0, 0), position(10, 8, 10));
        ASSERT_TRUE(request_round_across_the_top(b).ok());
        ENTITY_LIST ents;
        ents.add(b.edge_at(position(5, 0, 0)));
        ASSERT_TRUE(api_set_const_rounds(ents, 1.0, 0, 0, 0, 0, 1, 1).ok());
        if (body_listed) ents.add(b.body);
        const outcome fixed = api_fix_blends(ents);
        const double arc = 2.0 * std::asin(0.8);
        if (body_listed) {
            ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
            EXPECT_EQ(count_body(b.body), (body_counts{7, 15, 10}));
            expect_blended(b.body, 800.0 - 10.0 * 12.5 * (arc - std::sin(arc)) - 10.0 * (1.0 - M_PI / 4.0),
                           "round across the top beside a round", 1e-6);
            EXPECT_EQ(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
            continue;
        }
        EXPECT_EQ(fixed.error_number(), blending_error_code(BL_NOT_IMPLEM)) << fixed.error_ident();
        EXPECT_NE(fixed.detail().find("does not list"), std::string::npos) << fixed.detail();
        EXPECT_EQ(count_body(b.body), (body_counts{6, 12, 8}));
        EXPECT_NEAR(body_volume(b.body), 800.0, 1e-9);
        EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        EXPECT_NE(find_attrib(ents[0], ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}
