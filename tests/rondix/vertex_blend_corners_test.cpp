// Rounds on prisms and pyramids with the public functions only: the rolling-ball corner where
// an odd round meets two equal ones, an apex edge of a square pyramid whose sheet runs out past
// the apex, and one top edge of a 12-sided prism; each checked by its faces and its volume.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "face_lookup.hxx"
#include "makrin/mass_properties.hxx"
#include "solcore/options.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"

namespace {

// The volume to a relative accuracy of 1e-4: the corner's spline makes the full accuracy slow.
double quick_volume(BODY* body) {
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    EXPECT_TRUE(api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, 1e-4, volume, centroid, inertia,
                                 nullptr, nullptr, accuracy)
                    .ok());
    return volume;
}

ENTITY_LIST edges_where(BODY* b, const std::function<bool(EDGE*)>& pick) {
    ENTITY_LIST all, out;
    get_edges(b, all);
    for (int i = 0; i < all.count(); ++i)
        if (pick(static_cast<EDGE*>(all[i]))) out.add(all[i]);
    return out;
}

// The cross-section a round of radius r takes off an edge whose faces meet at the interior
// angle theta.
double round_section(double r, double theta) { return r * r * (1.0 / std::tan(theta / 2.0) - (M_PI - theta) / 2.0); }

}  // namespace

// A top corner of a triangular prism: the top edge there rounded 1.5, the other top edge and
// the upright edge 1. The two rounds of 1 go on round the odd one as one rolling ball of
// radius 1 between the top face and the odd round: one spline corner face.
TEST(vertex_blend_corners, an_odd_round_at_a_prism_corner_gets_a_rolling_ball_corner) {
    started_blending started;
    BODY* prism = nullptr;
    ASSERT_TRUE(api_make_prism(10, 5, 5, 3, prism).ok());
    const double before = quick_volume(prism);
    ENTITY_LIST top = edges_where(prism, [](EDGE* e) { return e->start_pos().z() > 4 && e->end_pos().z() > 4; });
    auto* odd = static_cast<EDGE*>(top[0]);
    VERTEX* corner = odd->start();
    ENTITY_LIST at;
    get_edges(corner, at);
    ASSERT_EQ(at.count(), 3);
    double radii[3];
    for (int k = 0; k < 3; ++k) {
        ENTITY_LIST one;
        one.add(at[k]);
        radii[k] = at[k] == odd ? 1.5 : 1.0;
        ASSERT_TRUE(api_set_const_rounds(one, radii[k], 0, 0, 0, 0, 1, 1).ok());
    }
    ASSERT_TRUE(api_set_vblend(corner, 1.0, 0.0, slope_continuous, bl_v_unset).ok());
    ENTITY_LIST graph;
    ASSERT_TRUE(api_blend_graph(at[0], graph).ok());
    outcome rounded = api_fix_blends(graph);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    EXPECT_TRUE(count_body(prism) == (body_counts{9, 19, 12}))
        << count_body(prism).faces << " " << count_body(prism).edges << " " << count_body(prism).vertices;
    EXPECT_EQ(faces_of_kind(prism, plane_type), 5);
    EXPECT_EQ(faces_of_kind(prism, cone_type), 3);
    EXPECT_EQ(faces_of_kind(prism, spline_type), 1);
    // The swept round's fitted sheet lies off the rounds' springs it meets by up to 1.7e-4:
    // tolerant edges that say so.
    EXPECT_EQ(tolerance_fault(prism), "");
    // The corner is the rolling ball's swept round, not the n-sided patch.
    ENTITY_LIST faces;
    get_faces(prism, faces);
    for (int i = 0; i < faces.count(); ++i) {
        const surface& s = static_cast<FACE*>(faces[i])->geometry()->equation();
        if (s.type() == spline_type) {
            EXPECT_STRNE(static_cast<const spline&>(s).get_spl_sur().type_name(), "vblsur");
        }
    }
    // Each round takes its section off at most its whole edge and at least the edge less the
    // largest setback at this corner (3, twice the odd radius); the corner takes at most the
    // box of the largest radius's setbacks.
    const double top_angle = M_PI / 3.0, side_angle = M_PI / 2.0;
    double full = 0.0, shortened = 0.0;
    for (int k = 0; k < 3; ++k) {
        auto* e = static_cast<EDGE*>(at[k]);
        const double length = (e->end_pos() - e->start_pos()).len();
        const bool upright = std::fabs(e->start_pos().z() - e->end_pos().z()) > 1.0;
        const double section = round_section(radii[k], upright ? top_angle : side_angle);
        full += section * length;
        shortened += section * (length - 3.0);
    }
    const double after = quick_volume(prism);
    EXPECT_LT(after, before - shortened);
    EXPECT_GT(after, before - full - 27.0);
    prism->lose();
}

// One edge from the apex of a square pyramid rounded: its sheet runs out past the apex and
// crosses the far side face twice, once beyond the sheet, which the Boolean walk must not
// take for an inconsistent containment.
TEST(vertex_blend_corners, an_apex_edge_of_a_square_pyramid_rounds) {
    started_blending started;
    BODY* pyramid = nullptr;
    ASSERT_TRUE(api_make_pyramid(10, 5, 5, 0, 4, pyramid).ok());
    const double before = quick_volume(pyramid);
    ENTITY_LIST apex = edges_where(pyramid, [](EDGE* e) { return e->start_pos().z() > 4.9 || e->end_pos().z() > 4.9; });
    ASSERT_EQ(apex.count(), 4);
    // The interior angle between the two faces at an apex edge.
    auto* e = static_cast<EDGE*>(apex[0]);
    const vector along = normalise(e->end_pos() - e->start_pos());
    ASSERT_NE(e->coedge()->partner(), nullptr);
    FACE* faces[2] = {e->coedge()->loop()->face(), e->coedge()->partner()->loop()->face()};
    vector n[2];
    for (int i = 0; i < 2; ++i) {
        FACE* f = faces[i];
        const surface& s = f->geometry()->equation();
        n[i] = s.eval_normal(s.param(interpolate(0.5, e->start_pos(), e->end_pos())));
        if (f->sense() == REVERSED) n[i] = -n[i];
        n[i] = normalise(n[i] - (n[i] % along) * along);
    }
    const double theta = M_PI - std::acos(n[0] % n[1]);
    const double length = (e->end_pos() - e->start_pos()).len();
    const double section = round_section(0.5, theta);
    ENTITY_LIST one;
    one.add(apex[0]);
    outcome rounded = api_blend_edges(one, 0.5);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    EXPECT_EQ(faces_of_kind(pyramid, plane_type), 5);
    EXPECT_EQ(faces_of_kind(pyramid, cone_type), 1);
    const double after = quick_volume(pyramid);
    EXPECT_LT(after, before - 0.5 * section * length);
    EXPECT_GT(after, before - section * length - 1e-6);
    pyramid->lose();
}

// One top edge of a 12-sided prism rounded alone: both ends are open, trimmed by the next side
// faces, whose sections of the round touch the top edge and the upright edge at the springs'
// ends. The upright edge's touching point is the section's major-axis end, which the kernel's
// ellipse foot once missed (BL_INT_OFF_CURVE).
TEST(vertex_blend_corners, one_top_edge_of_a_twelve_sided_prism_rounds) {
    started_blending started;
    BODY* prism = nullptr;
    ASSERT_TRUE(api_make_prism(10, 5, 5, 12, prism).ok());
    const double before = quick_volume(prism);
    ENTITY_LIST top = edges_where(prism, [](EDGE* e) { return e->start_pos().z() > 4 && e->end_pos().z() > 4; });
    ASSERT_EQ(top.count(), 12);
    ENTITY_LIST one;
    one.add(top[0]);
    auto* e = static_cast<EDGE*>(top[0]);
    const double length = (e->end_pos() - e->start_pos()).len();
    outcome rounded = api_blend_edges(one, 0.5);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    EXPECT_TRUE(count_body(prism) == (body_counts{15, 39, 26}))
        << count_body(prism).faces << " " << count_body(prism).edges << " " << count_body(prism).vertices;
    EXPECT_EQ(faces_of_kind(prism, cone_type), 1);
    // The round takes its section off the edge and, past its ends, up to where its spring on
    // the top reaches the next top edges (r cot(30 degrees) beyond each end): the edge
    // lengthened by twice that at each end bounds it.
    const double section = round_section(0.5, M_PI / 2);
    const double after = quick_volume(prism);
    EXPECT_LT(after, before - section * length);
    EXPECT_GT(after, before - section * (length + 4 * 0.5 / std::tan(M_PI / 6)));
    prism->lose();
}
