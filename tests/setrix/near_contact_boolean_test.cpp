// Booleans of solids that barely overlap: a cylinder dipping a little way into a block face and
// spheres overlapping by a hundred times resabs, each against the volume of its closed form.
// The intersection curves of such pairs lie close together and the result holds thin wedges,
// where fixed probing distances used to take the sides of a curve or of a face wrongly.
#include "setrix.hxx"

#include "makrin.hxx"
#include "mass_checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

class NearContact : public ::testing::Test {
protected:
    void SetUp() override { initialize_booleans(); }
    void TearDown() override { terminate_booleans(); }
};

int face_count(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    return faces.iteration_count();
}

// The result of `type` with blank `blank` and tool `tool`, its faces and its volume against the
// expected ones (volumes to 1e-6 relative, or 1e-13 absolute for the slivers).
void expect_boolean(BODY* tool, BODY* blank, BOOL_TYPE type, int faces, double volume) {
    const outcome o = type == bool_unite ? api_unite(tool, blank)
                      : type == bool_intersect ? api_intersect(tool, blank)
                                               : api_subtract(tool, blank);
    ASSERT_TRUE(o.ok()) << o.error_ident() << ": " << o.detail();
    EXPECT_EQ(face_count(blank), faces);
    EXPECT_NEAR(body_volume(blank), volume, std::max(1e-6 * volume, 1e-13));
    delete_entity(blank);
}

const char* type_name(BOOL_TYPE type) {
    return type == bool_unite ? "unite" : type == bool_intersect ? "intersect" : "subtract";
}

// A cylinder of length 1.5 along z whose side dips `depth` into the face x = 1 of the block
// [-1, 1]^3: the Boolean cuts the face along two lines sqrt(2 r depth) either side of y = 0.
TEST_F(NearContact, CylinderDippingIntoABlockFaceGivesTheSegmentsVolume) {
    struct dip { double radius, depth; BOOL_TYPE type; };
    const dip dips[] = {{0.5, 1e-5, bool_unite},     {0.5, 1e-5, bool_subtract}, {0.5, 1e-5, bool_intersect},
                        {0.3, 1e-5, bool_subtract},  {0.8, 2e-6, bool_unite},    {0.8, 2e-6, bool_intersect},
                        {0.7, 1e-4, bool_intersect}, {0.8, 5e-6, bool_subtract}};
    for (const dip& d : dips) {
        SCOPED_TRACE(testing::Message() << type_name(d.type) << " radius " << d.radius << " depth " << d.depth);
        BODY* block = nullptr;
        BODY* cylinder = nullptr;
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
        ASSERT_TRUE(api_make_frustum(1.5, d.radius, d.radius, d.radius, cylinder).ok());
        ASSERT_TRUE(api_apply_transf(cylinder, translate_transf(vector(1 + d.radius - d.depth, 0, 0))).ok());
        const double r = d.radius, c = r - d.depth;
        const double segment = 1.5 * (r * r * std::acos(c / r) - c * std::sqrt(r * r - c * c));
        const double cylinder_volume = pi * r * r * 1.5;
        if (d.type == bool_unite) expect_boolean(cylinder, block, d.type, 9, 8 + cylinder_volume - segment);
        else if (d.type == bool_subtract) expect_boolean(cylinder, block, d.type, 9, 8 - segment);
        else expect_boolean(cylinder, block, d.type, 4, segment);
    }
}

// Spheres overlapping by 1e-5 meet in a circle of radius about 3e-3 at a crossing angle of a few
// thousandths; their lens and its thin rim are kept whatever the direction of approach (along x
// the circle rings the first sphere's seam meridian).
TEST_F(NearContact, SpheresOverlappingByAHundredResabsKeepTheLens) {
    struct pair { double r1, r2; vector along; };
    const pair pairs[] = {{1, 1, vector(1, 0, 0)}, {1, 1, vector(0, 1, 0)}, {0.7, 1.2, vector(1, 0, 0)}};
    const double overlap = 1e-5;
    for (const pair& p : pairs)
        for (BOOL_TYPE type : {bool_unite, bool_subtract, bool_intersect}) {
            SCOPED_TRACE(testing::Message() << type_name(type) << " radii " << p.r1 << ", " << p.r2);
            BODY* first = nullptr;
            BODY* second = nullptr;
            ASSERT_TRUE(api_make_sphere(p.r1, first).ok());
            ASSERT_TRUE(api_make_sphere(p.r2, second).ok());
            const double d = p.r1 + p.r2 - overlap;
            ASSERT_TRUE(api_apply_transf(second, translate_transf(d * p.along)).ok());
            const double s = p.r1 + p.r2 - d, diff = p.r1 - p.r2;
            const double lens = pi * s * s * (d * d + 2 * d * (p.r1 + p.r2) - 3 * diff * diff) / (12 * d);
            const double v1 = 4 * pi * p.r1 * p.r1 * p.r1 / 3, v2 = 4 * pi * p.r2 * p.r2 * p.r2 / 3;
            const double expected = type == bool_unite ? v1 + v2 - lens : type == bool_subtract ? v1 - lens : lens;
            expect_boolean(second, first, type, 2, expected);
        }
}

// Spheres touching at a point, or apart or overlapping by less than resabs, meet at a point:
// the union keeps both faces, the difference the blank, the intersection nothing. Along x the
// point is the middle of the first sphere's parameter box, where the result check samples it.
TEST_F(NearContact, SpheresTouchingAtAPointKeepBothOrNeither) {
    for (double gap : {0.0, 1e-7, -1e-7})
        for (const vector& along : {vector(1, 0, 0), vector(0, 1, 0)})
            for (BOOL_TYPE type : {bool_unite, bool_subtract, bool_intersect}) {
                SCOPED_TRACE(testing::Message() << type_name(type) << " gap " << gap << " along " << along.x()
                                                << ", " << along.y());
                BODY* first = nullptr;
                BODY* second = nullptr;
                ASSERT_TRUE(api_make_sphere(0.7, first).ok());
                ASSERT_TRUE(api_make_sphere(1.3, second).ok());
                ASSERT_TRUE(api_apply_transf(second, translate_transf((2 + gap) * along)).ok());
                const double v1 = 4 * pi * 0.343 / 3, v2 = 4 * pi * 2.197 / 3;
                if (type == bool_unite) expect_boolean(second, first, type, 2, v1 + v2);
                else if (type == bool_subtract) expect_boolean(second, first, type, 1, v1);
                else expect_boolean(second, first, type, 0, 0.0);
            }
}

}  // namespace
