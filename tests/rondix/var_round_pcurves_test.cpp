// The parameter curves of a variable round's body: every coedge's pcurve, on the round's spline
// face and on the planes, lies on its edge within its recorded fit all along. The spline face's
// trimming once moved each pcurve of a loop by the whole gap between the previous one's end and
// its start, on a surface with no seam, so the spring's pcurve on the spline ran a few per cent
// of the radius off its edge.
#include <gtest/gtest.h>

#include "blend_test_support.hxx"
#include "face_lookup.hxx"
#include "pcurve_checks.hxx"

namespace {

TEST(var_round_pcurves, every_pcurve_of_a_variable_round_body_lies_on_its_edge) {
    started_blending started;
    struct round_case {
        const char* what;
        double w, d, h;
        double start, end;
    } cases[] = {
        {"a cube's top edge, 1 to 2", 10, 10, 10, 1, 2},
        {"a flat block's top edge, 0.537186 to 1.10685", 9.28192, 7.36811, 5.0559, 0.537186, 1.10685},
    };
    for (const round_case& c : cases) {
        SCOPED_TRACE(c.what);
        BODY* body = nullptr;
        ASSERT_TRUE(api_make_cuboid(c.w, c.d, c.h, body).ok());
        // The top edge along y on the +x face.
        EDGE* edge = edge_with_middle(body, position(c.w / 2, 0, c.h / 2));
        ASSERT_NE(edge, nullptr);
        ENTITY_LIST one;
        one.add(edge);
        ASSERT_TRUE(api_set_var_blends(one, c.start, c.end, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
        const outcome fixed = api_fix_blends(one);
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
        const pcurve_coverage_report r = check_pcurve_coverage(body);
        // The round's spline face has four coedges with pcurves, the planes' coedges may have
        // none; at least the spline face's are checked.
        EXPECT_GE(r.checked, 4);
        EXPECT_TRUE(r.sound()) << r.why;
        body->lose();
        flush_lost_entities();
    }
}

}  // namespace
