// Cases of the Boolean families that were refused although the right body exists, each named
// after the fault that refused it: every one must now come out right (closed, of the expected
// volume, saved and restored). The mends are described in docs/booleans.md, "Refusals mended".
#include "body_counts.hxx"
#include "boolean_families.hxx"
#include "mass_checks.hxx"
#include "restored_bodies.hxx"

#include "setrix.hxx"
#include "crossor/containment.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

struct mended_case {
    const char* name;
    boolean_family family;
    int index;
};

class RefusalsMended : public ::testing::TestWithParam<mended_case> {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_booleans();
    }
};

TEST_P(RefusalsMended, CaseComesOutRight) {
    const mended_case& m = GetParam();
    const boolean_case c = family_case(m.family, m.index);
    const case_result r = run_boolean_case(c);
    EXPECT_EQ(r.verdict, case_verdict::right) << c.name << ": " << r.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalsMended,
    ::testing::Values(
        // The third rod meets the bicylinder's faces in branch vertices of four spokes.
        mended_case{"three_rods_intersected", boolean_family::sequences, 2},
        // A closed marched branch's edge a period on from its spline's range (a torus and a
        // block; a cone and a torus at 1e4).
        mended_case{"torus_and_block_closed_branch", boolean_family::mixed, 94},
        mended_case{"cylinder_and_sphere_closed_branch_at_ten_thousand", boolean_family::scale, 271},
        mended_case{"cone_and_torus_closed_branch_at_ten_thousand", boolean_family::scale, 167},
        // The circle about a torus's axis at the top of its tube, in a face of the result at
        // 1e4: the cut plane is tangent to the torus along it.
        mended_case{"torus_top_circle_at_ten_thousand", boolean_family::scale, 21},
        // A marched branch starting on the box: a cone and a block a thousandth across.
        mended_case{"cone_and_block_branch_from_the_box_at_a_thousandth", boolean_family::scale, 252},
        // A cylinder less a torus: a sample of the torus 2.7e-6 outside the cylinder, whose side
        // points 4e-6 off the torus reach into it, was taken as bounding the region.
        mended_case{"torus_sample_just_outside_the_cylinder_at_a_thousandth", boolean_family::scale, 180},
        // A cone less a block: a block edge passes within resabs of the cone's base circle, so
        // the circle learnt the edge's point as a second crossing of the block face 2.6e-6 on
        // from its own.
        mended_case{"block_edge_beside_the_cone_base_circle_at_a_thousandth", boolean_family::scale, 278}),
    [](const auto& info) { return std::string(info.param.name); });

// The case's single step made with both bodies scaled by factor first: through their transforms
// only, or with the geometry itself scaled and the transforms taken off (bake). Returns the
// blank, which holds the result; the caller deletes it.
BODY* scaled_case_result(const boolean_case& c, double factor, bool bake) {
    BODY* blank = c.blank.make();
    BODY* tool = c.steps[0].tool.make();
    if (factor != 1.0)
        for (BODY* b : {blank, tool}) {
            EXPECT_TRUE(api_apply_transf(b, scale_transf(factor)).ok());
            if (bake) change_body_trans(b, nullptr);
        }
    const outcome r = api_boolean(tool, blank, c.steps[0].type);
    EXPECT_TRUE(r.ok()) << "at factor " << factor << ": " << r.error_ident() << " " << r.detail();
    return blank;
}

// The mended case at a thousandth gives the body the same case gives built ten times larger,
// scaled back: volume, counts and Euler-Poincare sum.
TEST_F(RefusalsMended, CylinderLessTorusAtAThousandthAsAtAHundredth) {
    const boolean_case c = family_case(boolean_family::scale, 180);
    ASSERT_EQ(c.steps.size(), 1u);
    struct made {
        measured_volume volume;
        body_counts counts;
        closure_report closure;
    };
    auto run = [&](double factor) {
        BODY* blank = scaled_case_result(c, factor, false);
        made m{measure_volume(blank), count_body(blank), check_closure(blank)};
        delete_body(blank);
        return m;
    };
    const made small = run(1.0), large = run(10.0);
    ASSERT_TRUE(small.volume.ok && large.volume.ok);
    EXPECT_NEAR(small.volume.value, large.volume.value * 1e-3, 1e-4 * small.volume.value);
    EXPECT_NEAR(small.volume.value, c.expected.value, c.expected.bound + small.volume.accuracy);
    EXPECT_EQ(small.counts, large.counts);
    EXPECT_TRUE(small.closure.closed()) << small.closure.why;
    EXPECT_EQ(small.closure.genus, large.closure.genus);
    EXPECT_EQ(small.closure.shells, large.closure.shells);
}

// The cone less a block at a thousandth gives the body the case built ten times larger gives
// (the geometry itself scaled, not the bodies' transforms), scaled back: three lumps (the
// main part, the apex and a sliver of the rim cut off by one block face), the same counts,
// Euler-Poincare sum and shells, the volume and every face's area. A vertex of the main part
// lies where the block edge meets the circle within resabs, so the areas differ by up to
// 1e-10 (2e-4 of the faces) and the volume by 1.3e-4; a sliver touching the main part at that
// point (one crossing moved onto the other) made the base face 8.7e-10 too large and the
// volume 1.3e-3. The body saves and restores alike.
TEST_F(RefusalsMended, ConeLessBlockAtAThousandthAsAtAHundredth) {
    const boolean_case c = family_case(boolean_family::scale, 278);
    ASSERT_EQ(c.steps.size(), 1u);
    struct made {
        measured_volume volume;
        body_counts counts;
        closure_report closure;
        std::vector<std::pair<double, int>> faces;  // area, surface type
    };
    auto run = [&](double factor) {
        BODY* blank = scaled_case_result(c, factor, true);
        const double cube = factor * factor * factor;
        made m{measure_volume(blank), count_body(blank), check_closure(blank), {}};
        m.volume.value /= cube;
        ENTITY_LIST faces;
        get_faces(blank, faces);
        faces.init();
        for (ENTITY* e = faces.next(); e != nullptr; e = faces.next()) {
            auto* f = static_cast<FACE*>(e);
            m.faces.emplace_back(entity_area(f) / (factor * factor), f->geometry()->equation().type());
        }
        std::sort(m.faces.begin(), m.faces.end());
        if (factor == 1.0)
            expect_restored_alike(blank, [&](BODY* copy) {
                EXPECT_EQ(count_body(copy), m.counts);
                EXPECT_NEAR(measure_volume(copy).value, m.volume.value, 1e-6 * m.volume.value);
            });
        delete_body(blank);
        return m;
    };
    const made small = run(1.0), large = run(10.0);
    ASSERT_TRUE(small.volume.ok && large.volume.ok);
    EXPECT_NEAR(small.volume.value, large.volume.value, 2e-4 * large.volume.value);
    EXPECT_NEAR(small.volume.value, c.expected.value, c.expected.bound + small.volume.accuracy);
    EXPECT_EQ(small.counts, large.counts);
    EXPECT_TRUE(small.closure.closed()) << small.closure.why;
    EXPECT_EQ(small.closure.lumps, 3);
    EXPECT_EQ(small.closure.lumps, large.closure.lumps);
    EXPECT_EQ(small.closure.shells, large.closure.shells);
    EXPECT_EQ(small.closure.genus, large.closure.genus);
    ASSERT_EQ(small.faces.size(), large.faces.size());
    for (std::size_t i = 0; i < small.faces.size(); ++i) {
        EXPECT_EQ(small.faces[i].second, large.faces[i].second) << "face " << i;
        const double area = large.faces[i].first, off = std::fabs(small.faces[i].first - area);
        EXPECT_LE(off, 2e-10) << "face " << i << " of area " << area;
        EXPECT_LE(off, 5e-4 * area) << "face " << i << " of area " << area;
    }
}

// Containment in the result's torus face near its edge with the cylinder, at the case's
// scale: along the tube circle through the sample the coverage check refused on, points a few
// resabs and more either side of where the circle leaves the cylinder are inside the face
// exactly when they are inside the cylinder.
TEST_F(RefusalsMended, TorusFaceContainmentNearTheCylinderAtAThousandth) {
    const boolean_case c = family_case(boolean_family::scale, 180);
    ASSERT_EQ(c.steps.size(), 1u);
    BODY* blank = c.blank.make();
    ASSERT_TRUE(api_boolean(c.steps[0].tool.make(), blank, c.steps[0].type).ok());
    ASSERT_NE(blank->transform(), nullptr);
    const transf& placed = blank->transform()->transform();
    FACE* torus_face = nullptr;
    for (LUMP* l = blank->lump(); l != nullptr; l = l->next())
        for (SHELL* sh = l->shell(); sh != nullptr; sh = sh->next())
            for (FACE* f = sh->face(); f != nullptr; f = f->next())
                if (f->geometry() != nullptr && f->geometry()->equation().type() == torus_type) torus_face = f;
    ASSERT_NE(torus_face, nullptr);
    const surface& torus = torus_face->geometry()->equation();
    // The sample (in the result's own space), 2.7e-6 outside the cylinder.
    const par_pos sample = torus.param(position(-6.698878e-05, -9.57013893e-4, -6.39731423e-4));
    auto at = [&](double u) { return torus.eval_position(par_pos(u, sample.v)) * placed; };
    auto in_cylinder = [&](double u) { return c.blank.contains(at(u)); };
    // Where the tube circle leaves the cylinder between the sample and 0.05 back along it.
    double inside_u = sample.u - 0.05, outside_u = sample.u;
    ASSERT_TRUE(in_cylinder(inside_u));
    ASSERT_FALSE(in_cylinder(outside_u));
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (inside_u + outside_u);
        (in_cylinder(mid) ? inside_u : outside_u) = mid;
    }
    const double tube = (at(sample.u + 1e-3) - at(sample.u)).len() / 1e-3;  // length per unit of u
    int tried = 0;
    for (double resabs_along : {3.0, 5.0, 15.0, 50.0, 200.0})
        for (double side : {-1.0, 1.0}) {
            const double u = inside_u + side * resabs_along * resabs / tube;
            const point_containment expected = in_cylinder(u) ? point_inside : point_outside;
            EXPECT_EQ(point_in_face(at(u), torus_face, placed), expected)
                << resabs_along << " resabs " << (side < 0 ? "into" : "out of") << " the cylinder";
            ++tried;
        }
    EXPECT_EQ(tried, 10);
    delete_body(blank);
}

// Cases of some seconds (twenty under the sanitisers), labelled slow.
INSTANTIATE_TEST_SUITE_P(
    Slow, RefusalsMended,
    ::testing::Values(
        // Two tori meeting along two curves that each turn round both the tube and the axis:
        // the volume of the faces between them was measured wrong and the result check refused.
        mended_case{"torus_less_a_torus_along_curves_winding_both_ways", boolean_family::mixed, 257}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
