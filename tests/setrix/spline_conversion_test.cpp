// Converting bodies to splines: every face ends on a spline that lies on its old surface within
// the fit tolerance (measured at points inside the face), the topology is the split one, the
// volume is kept, and entities that cannot be converted are refused unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "makrin/mass_properties.hxx"
#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "setrix_test_support.hxx"
#include "solcore.hxx"
#include "split_model_checks.hxx"
#include "spline_conversion.hxx"

namespace {

using SplineConversion = split_fixture;

// Copies of the distinct surface equations of the body's faces.
std::vector<std::unique_ptr<surface>> surfaces_of(BODY* body) {
    std::vector<std::unique_ptr<surface>> found;
    std::vector<SURFACE*> seen;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        SURFACE* s = static_cast<FACE*>(faces[i])->geometry();
        if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
        seen.push_back(s);
        found.emplace_back(s->equation().make_copy());
    }
    return found;
}

// The largest distance from points of each face's surface that lie inside the face (a grid over
// its parameter range) to the nearest of the old surfaces; `samples` counts the points used.
double largest_departure(BODY* body, const std::vector<std::unique_ptr<surface>>& old, int& samples) {
    double worst = 0.0;
    samples = 0;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        const surface& s = face->geometry()->equation();
        const par_box range = s.param_range();
        const int n = 8;
        for (int a = 0; a <= n; ++a)
            for (int b = 0; b <= n; ++b) {
                const par_pos uv(range.u_range().start_pt() + range.u_range().length() * a / n,
                                 range.v_range().start_pt() + range.v_range().length() * b / n);
                const position p = s.eval_position(uv);
                if (point_in_face(p, face) != point_inside) continue;
                double nearest = 1e300;
                for (const auto& o : old) {
                    position foot;
                    o->point_perp(p, foot);
                    nearest = std::min(nearest, (foot - p).len());
                }
                worst = std::max(worst, nearest);
                ++samples;
            }
    }
    return worst;
}

bool all_spline_faces(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (!is_SPLINE(static_cast<FACE*>(faces[i])->geometry())) return false;
    return faces.count() > 0;
}

struct conversion_case {
    const char* name;
    BODY* (*make)();
    body_counts after;
    double volume;     // 0: not measured
    double tolerance;  // of the surfaces' departure
    // Relative, of the volume: the requested accuracy on exact forms; on fitted surfaces the
    // departure over the area.
    double volume_tolerance;
};

TEST_F(SplineConversion, FacesBecomeSplinesOnTheirOldSurfaces) {
    const conversion_case cases[] = {
        // No face is cut and no pole is added: the block keeps its topology.
        {"block", [] { return make_parallelepiped(2.0, 3.0, 4.0); }, {6, 12, 8}, 24.0, 1e-12, 1e-7},
        // The side is cut along its seam line and the opposite line first.
        {"cylinder", [] { return make_cylinder(2.0, 1.0, 1.0); }, {4, 6, 4}, 2.0 * M_PI, 1e-12, 1e-7},
        // Cut into halves along the great circle through the seam, with vertices at both poles;
        // spheres are fitted, within the fit tolerance of the spline layer.
        {"sphere", [] { return make_sphere(1.5); }, {2, 3, 3}, 4.0 / 3.0 * M_PI * 1.5 * 1.5 * 1.5, 1e-5, 3.0 * 1e-5 / 1.5},
    };
    for (const conversion_case& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* body = keep(c.make());
        const auto old = surfaces_of(body);
        ASSERT_EQ(convert_to_spline(body), 1);
        EXPECT_TRUE(all_spline_faces(body));
        const body_counts counts = count_body(body);
        EXPECT_EQ(counts.faces, c.after.faces);
        EXPECT_EQ(counts.edges, c.after.edges);
        EXPECT_EQ(counts.vertices, c.after.vertices);
        EXPECT_EQ(closure_fault(body), "");
        int samples = 0;
        EXPECT_LT(largest_departure(body, old, samples), c.tolerance);
        EXPECT_GT(samples, 10 * counts.faces);
        if (c.volume > 0.0) {
            EXPECT_NEAR(spline_body_volume(body), c.volume, c.volume_tolerance * c.volume);
        }
    }
}

// A face given alone is cut at its seam, and both of its pieces are converted; the other faces
// of the body stay as they were.
TEST_F(SplineConversion, FaceIsConvertedWithThePiecesItIsCutInto) {
    BODY* drum = keep(make_cylinder(2.0, 1.0, 1.0));
    ENTITY_LIST faces;
    get_faces(drum, faces);
    FACE* side = nullptr;
    for (int i = 0; i < faces.count(); ++i)
        if (is_CONE(static_cast<FACE*>(faces[i])->geometry())) side = static_cast<FACE*>(faces[i]);
    ASSERT_NE(side, nullptr);
    ASSERT_EQ(convert_to_spline(side), 1);
    faces.clear();
    get_faces(drum, faces);
    ASSERT_EQ(faces.count(), 4);
    int splines = 0, planes = 0;
    for (int i = 0; i < faces.count(); ++i) {
        SURFACE* s = static_cast<FACE*>(faces[i])->geometry();
        splines += is_SPLINE(s);
        planes += is_PLANE(s);
    }
    EXPECT_EQ(splines, 2);
    EXPECT_EQ(planes, 2);
    EXPECT_EQ(closure_fault(drum), "");
    EXPECT_NEAR(spline_body_volume(drum), 2.0 * M_PI, 1e-7 * 2.0 * M_PI);
}

TEST_F(SplineConversion, CopyingFormLeavesTheEntityUnchanged) {
    BODY* body = keep(make_cylinder(2.0, 1.0, 1.0));
    ENTITY* copy = nullptr;
    ASSERT_EQ(convert_to_spline(body, copy), 1);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, body);
    keep(static_cast<BODY*>(copy));
    EXPECT_EQ(count_body(body).faces, 3);
    EXPECT_FALSE(all_spline_faces(body));
    EXPECT_TRUE(all_spline_faces(static_cast<BODY*>(copy)));
    EXPECT_EQ(count_body(copy).faces, 4);
}

TEST_F(SplineConversion, LumpIsRefusedAndLeftAlone) {
    BODY* body = keep(make_cylinder(2.0, 1.0, 1.0));
    ENTITY* copy = reinterpret_cast<ENTITY*>(body);
    EXPECT_EQ(convert_to_spline(body->lump()), 0);
    EXPECT_EQ(convert_to_spline(body->lump(), copy), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(count_body(body).faces, 3);
    EXPECT_EQ(count_body(body).edges, 2);
    EXPECT_FALSE(all_spline_faces(body));
}

TEST_F(SplineConversion, SplineFaceIsNotApproximatedAgain) {
    BODY* body = keep(make_parallelepiped(1.0, 1.0, 1.0));
    ASSERT_EQ(convert_to_spline(body), 1);
    std::vector<SURFACE*> first;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) first.push_back(static_cast<FACE*>(faces[i])->geometry());
    ASSERT_EQ(convert_to_spline(body), 1);
    for (int i = 0; i < faces.count(); ++i) EXPECT_EQ(static_cast<FACE*>(faces[i])->geometry(), first[i]);
}

}  // namespace
