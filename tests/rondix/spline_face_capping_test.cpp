// Caps on parametric faces: the L-shape's concave round whose end faces carry exact bilinear
// splines of their planes. The capping search caps each end on the end face's spline, the
// capping faces' coedges get their parameter curves, and the body is the one the builder's own
// end processing gives (closed form 3000 + 10 (1 - pi/4) up to the spline intersections).
#include <gtest/gtest.h>

#include <cmath>

#include "blended_body_checks.hxx"
#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "curvix/bs3_surface.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_startup.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"

namespace {

// The L-shape with both end faces of its concave edge (y = -5 and y = 5) on splines.
BODY* l_shape_with_spline_ends() {
    BODY* b = l_shaped_block();
    ENTITY_LIST faces;
    get_faces(b, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (std::fabs(std::fabs(get_face_box(f).mid().y()) - 5) < 1e-9) make_spline_plane(f);
    }
    return b;
}

class spline_face_capping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

}  // namespace

TEST_F(spline_face_capping, concave_round_is_capped_on_spline_end_faces) {
    const double closed_form = 3000.0 + 10.0 * (1.0 - rounded_quarter_turn / 2.0);
    double volumes[2] = {0.0, 0.0};
    for (int new_capping : {0, 1}) {
        BODY* b = l_shape_with_spline_ends();
        ENTITY_LIST one;
        one.add(concave_edge_of(b));
        bl_new_capping.push(new_capping);
        outcome got;
        std::string trace = captured_trace("blend1", 30, [&] { got = api_blend_edges(one, 1.0); });
        bl_new_capping.pop();
        EXPECT_TRUE(got.ok()) << new_capping << " " << got.error_ident();
        // Both caps are the search's traced capping faces on the splines themselves, laid in by
        // the capping-body merge.
        EXPECT_EQ(occurrences(trace, "cap laid in by the capping-body merge"), 2 * new_capping);
        EXPECT_EQ(occurrences(trace, "cap laid in by the chain merge"), 0);
        EXPECT_TRUE(count_body(b) == (body_counts{9, 21, 14})) << new_capping;
        volumes[new_capping] = body_volume(b);
        EXPECT_NEAR(volumes[new_capping], closed_form, 1e-6) << new_capping;
        expect_blended(b, closed_form, "spline ends", 1e-6);
        b->lose();
    }
    // The traced caps' edges are the trace's curves on the splines: that body is the nearer to
    // the closed form (within 1e-9; the builder's within 2e-7).
    EXPECT_NEAR(volumes[1], closed_form, 1e-9);
    EXPECT_NEAR(volumes[1], volumes[0], 1e-6);
}

TEST_F(spline_face_capping, capping_faces_on_a_spline_carry_parameter_curves) {
    BODY* b = l_shape_with_spline_ends();
    EDGE* concave = concave_edge_of(b);
    int spline_caps = 0, coedges_without_pcurve = 0, open_edges = -1;
    bl_new_capping.push(1);
    outcome got = api_frame("round", [&] {
        BODY* sheet = sheet_of_round(concave);
        ENTITY_LIST faces;
        get_faces(sheet, faces);
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            if (f->geometry()->equation().type() != spline_type) continue;
            ++spline_caps;
            for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
                COEDGE* c = l->start();
                do {
                    coedges_without_pcurve += c->geometry() == nullptr;
                    c = c->next();
                } while (c != l->start());
            }
        }
        open_edges = edges_without_geometry(sheet);
        sheet->lose();
    });
    bl_new_capping.pop();
    b->lose();
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(spline_caps, 2);
    EXPECT_EQ(coedges_without_pcurve, 0);
    EXPECT_EQ(open_edges, 0);
}
