#include "mesh_engine/vu_seam_corrections.hxx"

#include <gtest/gtest.h>

#include <vector>

#include "solcore/plane.hxx"
#include "solcore/torus.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"

namespace {

// A ring torus is closed in both directions; the mesh range below is u in [0, 6], v in [-1, 5].
const torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0);
const PAR_BOX mesh_range(PAR_POS(0, -1), PAR_POS(6, 5));

std::vector<double> us(const vu_polygon& p) {
    std::vector<double> out;
    for (YF_VU_NODE* n : p.inside) out.push_back(n->u());
    return out;
}

}  // namespace

TEST(VuSeamCorrections, SeamNodeTakesTheEndOfItsNeighbours) {
    YF_VU_SET set;
    vu_polygon p = make_vu_polygon(set, {{5, 0}, {0, 2}, {5, 4}}, true, false);
    ASSERT_EQ(p.inside[1]->vsucc(), p.outside[1]);
    p.outside[1]->set_vert(1);  // a model vertex at the seam node
    EXPECT_EQ(yf_vu_correct_closed_surface_parameters(&set, ring, mesh_range), 1);
    EXPECT_EQ(us(p), (std::vector<double>{5, 6, 5}));
    EXPECT_EQ(p.inside[1]->v(), 2.0);
}

TEST(VuSeamCorrections, RunAlongTheSeamTakesItsSideFromTheLoopDirection) {
    struct Case { std::vector<PAR_POS> corners; std::vector<double> expected; };
    const Case cases[] = {
        // Rising in v along the seam: the face lies at lower u, so the seam is the high end.
        {{{0, 0}, {0, 1}, {0, 2}, {4, 1}}, {6, 6, 6, 4}},
        // Falling in v: the face lies at higher u, the low end.
        {{{6, 2}, {6, 1}, {6, 0}, {2, 1}}, {0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        YF_VU_SET set;
        vu_polygon p = make_vu_polygon(set, c.corners, true, false);
        p.outside[0]->set_vert(1);
        EXPECT_EQ(yf_vu_correct_closed_surface_parameters(&set, ring, mesh_range), 1);
        EXPECT_EQ(us(p), c.expected);
    }
}

TEST(VuSeamCorrections, OpenSurfacesAndNodesOffTheSeamAreLeftAlone) {
    const plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    YF_VU_SET set;
    vu_polygon p = make_vu_polygon(set, {{0, 0}, {0, 1}, {0, 2}, {4, 1}}, true, false);
    p.outside[0]->set_vert(1);
    EXPECT_EQ(yf_vu_correct_closed_surface_parameters(&set, flat, mesh_range), 1);
    EXPECT_EQ(us(p), (std::vector<double>{0, 0, 0, 4}));
    // A walk only starts at a model vertex on the seam.
    YF_VU_SET other;
    vu_polygon q = make_vu_polygon(other, {{4, 1}, {0, 0}, {0, 1}, {0, 2}}, true, false);
    q.outside[0]->set_vert(1);
    yf_vu_correct_closed_surface_parameters(&other, ring, mesh_range);
    EXPECT_EQ(us(q), (std::vector<double>{4, 0, 0, 0}));
}

TEST(VuSeamCorrections, PinchedTorusPoleTakesTheMirroredTubeAngle) {
    const torus vortex(position(0, 0, 0), unit_vector(0, 0, 1), 0.0, 1.0);
    ASSERT_TRUE(vortex.vortex());
    const double pi = 3.141592653589793;
    for (const torus* surf : {&vortex, &ring}) {
        YF_VU_SET set;
        vu_polygon p = make_vu_polygon(set, {{-pi, 0.5}, {3.0, 1.5}, {2.0, 1.0}}, true, false);
        p.outside[0]->set_vert(1);
        yf_vu_correct_pinched_torus_poles(&set, *surf);
        if (surf == &vortex) {
            EXPECT_EQ(p.inside[0]->u(), pi);
            EXPECT_EQ(p.inside[0]->v(), 1.5);
        } else {
            EXPECT_EQ(p.inside[0]->u(), -pi);
            EXPECT_EQ(p.inside[0]->v(), 0.5);
        }
        // Not at a model vertex: kept, although its successor's u lies more than pi away.
        EXPECT_EQ(p.inside[2]->u(), 2.0);
    }
}
