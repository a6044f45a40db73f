// Cutting periodic faces at their seams: cylinders, spheres and tori come out with every face
// inside one period of its surface, the surfaces untouched, the body closed and its volume
// kept; faces that need no cut and entities without faces are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mass_checks.hxx"
#include "crossor/containment.hxx"
#include "crossor/mass_props.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "setrix_test_support.hxx"
#include "solcore/history.hxx"
#include "split_model_checks.hxx"

namespace {

using PeriodicFaceSplitting = split_fixture;

// The surface entities of the body's faces, each once.
std::vector<SURFACE*> surfaces_of(BODY* body) {
    std::vector<SURFACE*> found;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        SURFACE* s = static_cast<FACE*>(faces[i])->geometry();
        bool seen = false;
        for (SURFACE* k : found) seen = seen || k == s;
        if (!seen) found.push_back(s);
    }
    return found;
}

// Whether samples of one periodic parameter surround its whole period: the largest gap between
// the sorted values round the circle is below a quarter period.
bool spans_period(std::vector<double>& values, double period) {
    if (period == 0.0 || values.empty()) return false;
    std::sort(values.begin(), values.end());
    double gap = values.front() + period - values.back();
    for (size_t n = 1; n < values.size(); ++n) gap = std::max(gap, values[n] - values[n - 1]);
    return gap < period / 4.0;
}

// Whether every face's boundary stays within one period of each periodic direction of its
// surface: the parameters of points along its edges span less than a period.
bool faces_within_one_period(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        const surface& s = face->geometry()->equation();
        ENTITY_LIST edges;
        get_edges(face, edges);
        std::vector<double> us, vs;
        for (int j = 0; j < edges.count(); ++j) {
            EDGE* e = static_cast<EDGE*>(edges[j]);
            if (e->geometry() == nullptr) continue;
            for (int k = 1; k < 16; ++k) {
                const double t = e->start_param() + e->param_range().length() * k / 16.0;
                const double ct = e->sense() == REVERSED ? -t : t;
                const par_pos uv = s.param(e->geometry()->equation().eval_position(ct));
                us.push_back(uv.u);
                vs.push_back(uv.v);
            }
        }
        if (spans_period(us, s.param_period_u()) || spans_period(vs, s.param_period_v())) return false;
    }
    return true;
}

// Points each of which must lie inside exactly one face of the result.
struct split_case {
    const char* name;
    BODY* (*make)();
    body_counts before, after;
    double volume;  // 0: not measured
    std::vector<position> probes;
};

TEST_F(PeriodicFaceSplitting, SolidsAreCutIntoFacesWithinOnePeriod) {
    const split_case cases[] = {
        // Side face bounded by two circles: cut along the seam line and the opposite line; the
        // circles fall in halves.
        {"cylinder", [] { return make_cylinder(2.0, 1.0, 1.0); }, {3, 2, 2}, {4, 6, 4}, M_PI * 2.0,
         {position(0, 1, 0), position(0, -1, 0)}},
        // The sphere's one face is cut along the great circle through the seam (the plane
        // y = 0): two halves, one on each side.
        {"sphere", [] { return make_sphere(1.5); }, {1, 0, 0}, {2, 1, 1}, 4.0 / 3.0 * M_PI * 1.5 * 1.5 * 1.5,
         {position(0, 1.5, 0), position(0, -1.5, 0), position(0.3, 1.2, 0.5), position(-0.3, -1.2, -0.5)}},
        {"cone", [] { return make_frustum(2.0, 1.0, 1.0, 0.5); }, {3, 2, 2}, {4, 6, 4},
         M_PI * 2.0 / 3.0 * (1.0 + 0.5 + 0.25), {}},
        // The torus's one face is cut by the plane through its axis along two tube circles into
        // two sleeves, then each sleeve by the equator plane along the outer and inner equators:
        // four quarters, each inside one period both ways.
        {"torus", [] { return make_torus(2.0, 0.5); }, {1, 0, 0}, {4, 8, 4}, 2.0 * M_PI * M_PI * 2.0 * 0.25,
         {position(0, 2.3, 0.3), position(0, 1.7, -0.3), position(0, -2.3, 0.3), position(0, -1.7, -0.3),
          position(0.3, 2.4, -0.3), position(-0.3, -1.6, 0.3)}},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* body = keep(c.make());
        const body_counts before = count_body(body);
        ASSERT_EQ(before.faces, c.before.faces);
        ASSERT_EQ(before.edges, c.before.edges);
        const std::vector<SURFACE*> surfaces = surfaces_of(body);
        const outcome result = api_split_periodic_faces(body);
        ASSERT_TRUE(result.ok()) << result.error_number();
        const body_counts after = count_body(body);
        EXPECT_EQ(after.faces, c.after.faces);
        EXPECT_EQ(after.edges, c.after.edges);
        EXPECT_EQ(after.vertices, c.after.vertices);
        EXPECT_EQ(closure_fault(body), "");
        EXPECT_EQ(surfaces_of(body), surfaces);
        EXPECT_TRUE(faces_within_one_period(body));
        if (c.volume > 0.0) {
            EXPECT_NEAR(body_volume(body), c.volume, 1e-3 * c.volume);
        }
        ENTITY_LIST faces;
        get_faces(body, faces);
        for (const position& p : c.probes) {
            int holding = 0;
            for (int i = 0; i < faces.count(); ++i)
                holding += point_in_face(p, static_cast<FACE*>(faces[i])) == point_inside ? 1 : 0;
            EXPECT_EQ(holding, 1) << p.x() << " " << p.y() << " " << p.z();
        }
    }
}

// A sphere cut along a meridian plane away from its seam: two halves of equal area whose
// boundary runs through both poles inside its one edge, the ball's volume kept.
TEST_F(PeriodicFaceSplitting, SphereIsCutAlongAnyMeridian) {
    const double r = 1.5;
    for (double fraction : {0.25, 0.6}) {
        SCOPED_TRACE(fraction);
        BODY* body = keep(make_sphere(r));
        ENTITY_LIST faces;
        get_faces(body, faces);
        zq_split_analytic_face_at_p(0, fraction, static_cast<FACE*>(faces[0]));
        faces.clear();
        get_faces(body, faces);
        ASSERT_EQ(faces.count(), 2);
        EXPECT_EQ(closure_fault(body), "");
        for (int i = 0; i < faces.count(); ++i) {
            double accuracy = -1;
            EXPECT_NEAR(ent_area(faces[i], 1e-10, accuracy), 2 * M_PI * r * r, 1e-6);
        }
        EXPECT_NEAR(body_volume(body), 4.0 / 3.0 * M_PI * r * r * r, 1e-6);
    }
}

}  // namespace
