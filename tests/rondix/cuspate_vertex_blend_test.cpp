// A cuspate vertex on a real body: a block cut by a spike between a tilted plane and a
// cylinder that the plane touches at the block's top, so that the top edges along the plane and
// along the cylinder, and the edge where plane and cylinder meet, all leave one vertex in one
// direction. Its corners by the cusp rule of `reflex`, and the vertex blend there.
#include <gtest/gtest.h>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

struct started_blending {
    started_blending() { EXPECT_EQ(initialize_blending(), 1); }
    ~started_blending() { terminate_blending(); }
};

// The 10-block less the spike: the part of the slab x in [0, 4] beyond the plane through the
// top line y = 0, z = 5 tilted by 0.3 about it, outside the upright cylinder of radius 2 about
// (0, 2) that touches that line at (0, 0, 5). The spike narrows to nothing at the vertex there.
struct spiked_block : owned_body {
    VERTEX* cusp = nullptr;
    spiked_block() {
        BODY* slab = nullptr;
        BODY* cylinder = nullptr;
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, body).ok());
        EXPECT_TRUE(api_solid_block(position(0, 0, -3), position(4, 6, 3), slab).ok());
        EXPECT_TRUE(api_apply_transf(slab, rotate_transf(0.3, vector(1, 0, 0)) * translate_transf(vector(0, 0, 5))).ok());
        EXPECT_TRUE(api_solid_cylinder_cone(position(0, 2, -8), position(0, 2, 8), 2, 2, 2, nullptr, cylinder).ok());
        EXPECT_TRUE(api_subtract(cylinder, slab).ok());
        EXPECT_TRUE(api_subtract(slab, body).ok());
        cusp = vertex_at_point(body, position(0, 0, 5));
    }
    // The coedges leaving the cusp, one per edge.
    std::vector<COEDGE*> leaving() const {
        ENTITY_LIST edges;
        get_edges(cusp, edges);
        std::vector<COEDGE*> out;
        for (int i = 0; i < edges.count(); ++i) {
            COEDGE* c = static_cast<EDGE*>(edges[i])->coedge();
            out.push_back(c->start() == cusp ? c : c->partner());
        }
        return out;
    }
};

bool is_top_face(FACE* f) {
    const surface& s = f->geometry()->equation();
    return s.type() == plane_type && std::fabs(static_cast<const plane&>(s).normal().z()) > 1.0 - 1e-9 &&
           std::fabs(static_cast<const plane&>(s).root_point().z() - 5.0) < 1e-9;
}

}  // namespace

TEST(cuspate_vertex_blend, a_corner_whose_edges_leave_it_in_one_direction_is_reflex_where_its_face_wraps_round) {
    started_blending started;
    spiked_block m;
    ASSERT_NE(m.cusp, nullptr);
    std::vector<COEDGE*> out = m.leaving();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(cuspate(m.cusp), 1);
    // The arriving and leaving directions at each corner are opposite, so the turn between them
    // gives no sign: the corner is judged by which side of the leaving edge the arriving one
    // runs. The top face wraps round the spike (reflex); the spike's two walls end in it as
    // thin wedges.
    int reflex_corners = 0;
    for (COEDGE* c : out) {
        EXPECT_LT(coedge_end_dir(c->previous()) % coedge_start_dir(c), -1.0 + 1e-6);
        const int r = reflex(c->previous(), c, 1);
        reflex_corners += r;
        EXPECT_EQ(r == 1, is_top_face(c->loop()->face()));
    }
    EXPECT_EQ(reflex_corners, 1);
}

TEST(cuspate_vertex_blend, rounds_on_the_spike_edges_at_the_cusp_are_refused_and_change_nothing) {
    // Rounds on the top arc and on the spike's inner edge, the top line left sharp, a vertex
    // blend at the cusp: the line's segend is sought from the rounds beside it, and the top
    // arc's spring on the top face curves away from the line without meeting it, so the cusp
    // geometry is refused (BL_CUSP_GEOM_TOO_CMPLX) and the body is as it was.
    started_blending started;
    spiked_block m;
    ASSERT_NE(m.cusp, nullptr);
    const body_counts before = count_body(m.body);
    EXPECT_EQ(before, (body_counts{11, 27, 18}));
    const double volume = body_volume(m.body);
    ENTITY_LIST curved;
    for (COEDGE* c : m.leaving())
        if (c->edge()->geometry()->equation().type() == ellipse_type) curved.add(c->edge());
    ASSERT_EQ(curved.count(), 2);
    ASSERT_TRUE(api_set_const_rounds(curved, 0.3, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_vblend(m.cusp, 1.0, 0.0, slope_continuous, bl_v_unset).ok());
    ENTITY_LIST graph;
    ASSERT_TRUE(api_blend_graph(curved[0], graph).ok());
    EXPECT_EQ(graph.count(), 3);
    outcome fixed = api_fix_blends(graph);
    EXPECT_STREQ(fixed.ok() ? "" : fixed.error_ident(), "BL_CUSP_GEOM_TOO_CMPLX");
    EXPECT_EQ(count_body(m.body), before);
    EXPECT_NEAR(body_volume(m.body), volume, 1e-9);
}
