// Variable rounds whose sections are shaped by thumbweights or by a loft curve, carried through to
// the body: the 10-cube's round of radius 2 between its top and its face x = 10, whose removed
// volume is ten times the area between the section and the cube's corner edge.
#include "rondext_models.hxx"
#include "thumbweighted_arc.hxx"
#include "whole_body_checks.hxx"
#include "rondix/blending_api.hxx"
#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/straight.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double r = 2.0;

// The area between a section from the top's contact (8, 10) to the side's (10, 8) and the corner
// (10, 10): Green's integral round the corner and back along the section.
double removed_area(const std::function<planar_point(double)>& section) {
    constexpr int steps = 20000;
    double twice = 0;
    planar_point prev = {10, 8};
    for (int i = steps; i >= 0; --i) {
        const planar_point p = section(static_cast<double>(i) / steps);
        twice += prev.x * p.z - p.x * prev.z;
        prev = p;
    }
    // From the top's contact to the corner and on to the side's contact.
    for (const planar_point p : {planar_point{10, 10}, planar_point{10, 8}}) {
        twice += prev.x * p.z - p.x * prev.z;
        prev = p;
    }
    return std::fabs(0.5 * twice);
}

// The ball's arc raised to a rational cubic, its inner points drawn to the contacts by the
// weights (the first on the top's side).
planar_point thumbweighted(double first, double second, double t) {
    return thumbweighted_quarter({10, 10}, r, first, second, t);
}

// The conic between the contacts, tangent to the faces, through (x, z).
planar_point lofted(double x, double z, double t) {
    const double b0 = (10 - x) / r, b2 = (10 - z) / r, b1 = 1 - b0 - b2;
    return rational_bezier({{8, 10}, {10, 10}, {10, 8}}, {1, b1 / (2 * std::sqrt(b0 * b2)), 1}, t);
}

void expect_rounded_cube(BODY* body, double removed) {
    EXPECT_EQ(count_body(body), (body_counts{7, 15, 10}));
    const double volume = checked_volume(body);
    EXPECT_NEAR(volume, 1000.0 - 10.0 * removed, 2e-3);
    EXPECT_EQ(genus_zero_closure_fault(body), "");
    expect_body_saves_and_restores(body, volume);
}

}  // namespace

struct weights {
    double first, second;
};

class ThumbweightedEntityRound : public testing::TestWithParam<weights> {};

std::string weights_name(const testing::TestParamInfo<weights>& info) {
    static const char* const names[] = {"UnitWeightsKeepTheArc", "HalfWeights", "UnequalWeights"};
    return names[info.index];
}

// The entity-entity variable round with a thumbweights section: unit weights give the ball's
// arc; drawn in, the shoulders remove more than the arc and less than the chamfer.
TEST_P(ThumbweightedEntityRound, ShapesTheRemovedCorner) {
    const weights c = GetParam();
    const double arc = (1.0 - M_PI / 4.0) * r * r, chamfer = 0.5 * r * r;
    block cube;
    ASSERT_TRUE(api_set_ee_vr_blend(cube.body, cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5)),
                                    bl_convexity_convex, position(9, 5, 9), cube_edge_line(), new var_rad_two_ends(r, r),
                                    nullptr, new var_cross_section(VAR_SECTION_THUMBWEIGHTS, c.first, c.second))
                    .ok());
    const outcome result = fix_blends_of(cube.body);
    ASSERT_TRUE(result.ok()) << result.error_ident();
    const double removed = removed_area([&](double t) { return thumbweighted(c.first, c.second, t); });
    if (c.first == 1.0 && c.second == 1.0) {
        EXPECT_NEAR(removed, arc, 1e-7);
    } else {
        EXPECT_TRUE(removed > arc + 0.01 && removed < chamfer) << removed;
    }
    expect_rounded_cube(cube.body, removed);
}

INSTANTIATE_TEST_SUITE_P(Weights, ThumbweightedEntityRound,
                         testing::Values(weights{1.0, 1.0}, weights{0.5, 0.5}, weights{1.0, 0.3}),
                         weights_name);

// The advanced variable blend on the cube's edge: a loft edge along y makes every section the
// conic through it; a thumbweights section shapes it as for the entity round.
TEST(ShapedSectionsBodies, LoftEdgeAndThumbweightsShapeTheAdvancedBlend) {
    const struct {
        const char* name;
        bool loft;
        double x, z;           // where the loft edge crosses the sections' plane
        double first, second;  // thumbweights when not lofted
    } cases[] = {{"loft on the bisector", true, 9.6, 9.6, 0, 0},
                 {"loft off the bisector", true, 9.2, 9.8, 0, 0},
                 {"thumbweights", false, 0, 0, 0.5, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block cube;
        EDGE* edge = cube.edge_at(position(10, 5, 10));
        ASSERT_NE(edge, nullptr);
        // A free edge along y (no coedge): its own curve is the loft curve.
        std::unique_ptr<EDGE, void (*)(EDGE*)> loft(nullptr, [](EDGE* e) { delete_entity(e); });
        if (c.loft) {
            const position from(c.x, -1, c.z), to(c.x, 11, c.z);
            loft.reset(new EDGE(new VERTEX(new APOINT(from)), new VERTEX(new APOINT(to)),
                                make_curve(straight(from, unit_vector(0, 1, 0), 1.0)), FORWARD));
        }
        const auto section_curve = [&](double t) {
            return c.loft ? lofted(c.x, c.z, t) : thumbweighted(c.first, c.second, t);
        };
        ENTITY_LIST edges;
        edges.add(edge);
        var_radius* radius = nullptr;
        ASSERT_TRUE(api_make_radius_two_ends(r, r, radius).ok());
        var_cross_section* section = c.loft ? nullptr : new var_cross_section(VAR_SECTION_THUMBWEIGHTS, c.first, c.second);
        const outcome set = api_set_qel_blends(edges, radius, nullptr, section, edge->geometry(), edge, edge, nullptr,
                                               nullptr, 0, 0, 0.0, 0.0, loft.get());
        ASSERT_TRUE(set.ok()) << set.error_ident();
        const outcome result = api_fix_blends(edges);
        ASSERT_TRUE(result.ok()) << result.error_ident();
        expect_rounded_cube(cube.body, removed_area(section_curve));
    }
}

// A request whose section has a thumbweight of 0 (position continuity on that side) is saved and
// restored with its weights.
TEST(ShapedSectionsBodies, ThumbweightOfZeroIsSavedAndRestored) {
    block cube;
    ASSERT_TRUE(api_set_ee_vr_blend(cube.body, cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5)),
                                    bl_convexity_convex, position(9, 5, 9), cube_edge_line(), new var_rad_two_ends(r, r),
                                    nullptr, new var_cross_section(VAR_SECTION_THUMBWEIGHTS, 0.0, 0.5))
                    .ok());
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::unique_ptr<ENTITY, void (*)(ENTITY*)> back(save_and_restore(cube.body, text, get_save_version()),
                                                        [](ENTITY* e) { delete_entity(e); });
        ASSERT_NE(back, nullptr);
        auto* restored = static_cast<ATT_BL_VR*>(find_attrib(back.get(), ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_TRUE(is_ATT_BL_VR(restored));
        const var_cross_section* section = restored->cross_section();
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->form(), VAR_SECTION_THUMBWEIGHTS);
        EXPECT_EQ(section->first_weight(), 0.0);
        EXPECT_EQ(section->second_weight(), 0.5);
        EXPECT_EQ(section->continuity(), 1);
    }
}
