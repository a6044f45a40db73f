// The constant-radius blends between edges, faces and vertices: the analytic surfaces and the
// errors of each pair of entity kinds, through the attribute set on a body.
#include "rondext_models.hxx"
#include "makrin/construction.hxx"
#include "makrin/construction_faces.hxx"
#include "makrin/spline_bodies.hxx"
#include "rondix/blend_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/torus.hxx"

#include <functional>
#include <memory>

namespace {

// Free edges and faces to blend between, and the body the request lives on.
struct ent_ent_models : blend_models {
    ent_ent_models() { EXPECT_EQ(initialize_advanced_blending(), 1); }
    ~ent_ent_models() { terminate_advanced_blending(); }
    EDGE* line(const position& a, const position& b) {
        EDGE* e = nullptr;
        EXPECT_TRUE(api_curve_line(a, b, e).ok());
        return keep(e);
    }
    EDGE* circle(const position& centre, double radius) {
        EDGE* e = nullptr;
        EXPECT_TRUE(api_curve_arc(centre, radius, 0.0, 2.0 * M_PI, e).ok());
        return keep(e);
    }
    // The plane z = height facing +z (a square about the origin).
    FACE* plane_z(double height) {
        FACE* f = nullptr;
        const vector up(0, 0, 1);
        EXPECT_TRUE(api_face_plane(position(-20, -20, height), 40, 40, &up, f).ok());
        return keep(f);
    }
    VERTEX* vertex_at(const position& p) { return keep(new VERTEX(new APOINT(p))); }

    // A request between first and second on a fresh body; its geometry is made by `make`.
    ATT_BL_CR* request(ENTITY* first, ENTITY* second, double r, const position& help = NULL_REF,
                       bl_convexity cvx = bl_convexity_concave) {
        BODY* b = body();
        EXPECT_TRUE(api_set_ee_cr_blend(b, first, second, cvx, help, r).ok());
        return static_cast<ATT_BL_CR*>(find_attrib(b, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    }
    static err_mess_type make(ATT_BL_CR* att) {
        return catch_error([&] { att->make_blend_geom(); });
    }
};

const torus& torus_of(ATT_BL_CR* att) { return static_cast<const torus&>(*att->geometry()->blend_surface()); }
const cone& cylinder_of(ATT_BL_CR* att) { return static_cast<const cone&>(*att->geometry()->blend_surface()); }

// The distance of p from the cylinder's axis line.
double from_axis(const cone& c, const position& p) { return ((p - c.root_point()) * c.direction()).len(); }

}  // namespace

// Block (0, 0, 0)-(10, 8, 10): the top edges y = 0 and y = 8 lie 8 apart; a ball of radius 5
// touching both has its centre 3 above or below their plane, on the help position's side.
TEST(EdgeEdgeGeometry, TopEdgesOfABlockGiveACylinderOnTheHelpSide) {
    struct {
        position help;
        double radius;
        double axis_z;
        err_mess_type error;
    } cases[] = {{position(5, 4, 20), 5.0, 13.0, 0}, {position(5, 4, 0), 5.0, 7.0, 0},
                 {position(5, 4, 20), 4.0, 0.0, abl_code(ABL_RADIUS_SMALL)}};
    for (const auto& c : cases) {
        block b(position(0, 0, 0), position(10, 8, 10));
        EDGE* front = b.edge_at(position(5, 0, 10));
        EDGE* back = b.edge_at(position(5, 8, 10));
        ASSERT_TRUE(front && back);
        ASSERT_TRUE(api_set_ee_cr_blend(b.body, front, back, bl_convexity_convex, c.help, c.radius).ok());
        auto* att = static_cast<ATT_BL_CR*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_TRUE(is_ATT_BL_CR(att));
        EXPECT_EQ(ent_ent_models::make(att), c.error) << c.axis_z;
        if (c.error) continue;
        const cone& cyl = cylinder_of(att);
        EXPECT_TRUE(cyl.cylinder());
        EXPECT_NEAR(cyl.major_axis().len(), 5.0, 1e-9);
        EXPECT_NEAR(from_axis(cyl, position(0, 4, c.axis_z)), 0.0, 1e-9);
        EXPECT_NEAR(std::fabs(cyl.direction().x()), 1.0, 1e-12);
        // Both springs are the cylinder's generators through the edges.
        const curve* k1 = att->support()->spring_point_curve()->crv();
        const curve* k2 = att->support()->next()->spring_point_curve()->crv();
        EXPECT_TRUE(k1->test_point(position(3, 0, 10)));
        EXPECT_TRUE(k2->test_point(position(3, 8, 10)));
        EXPECT_NE(static_cast<support_edge*>(att->support())->edge_dir(), bl_ed_unset);
        // The cylinder is trimmed to the arc between the two generators, the short way.
        const interval arc = cyl.param_range_v();
        ASSERT_TRUE(arc.finite());
        EXPECT_NEAR(arc.length(), 2.0 * std::asin(4.0 / 5.0), 1e-9);
    }
}

TEST(EdgeEdgeGeometry, EdgesTwoRadiiApartOrMoreAreTooFarForTheBall) {
    ent_ent_models m;
    for (double apart : {8.0, 9.0}) {
        EDGE* a = m.line(position(0, 0, 0), position(10, 0, 0));
        EDGE* b = m.line(position(0, apart, 0), position(10, apart, 0));
        EXPECT_EQ(m.make(m.request(a, b, 4.0, position(5, 4, 5))), abl_code(ABL_RADIUS_SMALL)) << apart;
    }
}

TEST(EdgeEdgeGeometry, CoaxialCirclesGiveATorusSeamedOppositeTheHelp) {
    ent_ent_models m;
    EDGE* big = m.circle(position(0, 0, 0), 5.0);
    EDGE* small = m.circle(position(0, 0, 2), 3.0);
    const position help(2, 7, 3);
    ATT_BL_CR* att = m.request(big, small, 2.0, help);
    ASSERT_EQ(m.make(att), 0);
    const torus& tor = torus_of(att);
    EXPECT_NEAR(std::fabs(tor.normal().z()), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(tor.minor_radius()), 2.0, 1e-12);
    // Every ball centre lies 2 from both circles: test one on the tube's centre circle.
    const position centre_point = tor.centre() + tor.major_radius() * tor.uv_oridir();
    const ellipse big_circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0);
    const ellipse small_circle(position(0, 0, 2), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0);
    position f1, f2;
    big_circle.point_perp(centre_point, f1);
    small_circle.point_perp(centre_point, f2);
    EXPECT_NEAR((centre_point - f1).len(), 2.0, 1e-9);
    EXPECT_NEAR((centre_point - f2).len(), 2.0, 1e-9);
    // The seam (v = 0) lies on the side away from the help position.
    EXPECT_LT(tor.uv_oridir() % (help - tor.centre()), 0.0);
}

TEST(EdgeEdgeGeometry, NeitherSeedNorHelpIsABadStart) {
    ent_ent_models m;
    EDGE* a = m.line(position(0, 0, 0), position(10, 0, 0));
    EDGE* b = m.line(position(0, 3, 0), position(10, 3, 0));
    EXPECT_EQ(m.make(m.request(a, b, 2.0)), abl_code(ABL_BAD_EE_START_PT));
}

TEST(EdgeFaceGeometry, LineStandingOnAPlaneGivesATorusAboutIt) {
    ent_ent_models m;
    EDGE* post = m.line(position(1, 2, 0), position(1, 2, 5));
    FACE* floor = m.plane_z(0.0);
    // With the face first: the builder still takes the edge first.
    ATT_BL_CR* att = m.request(floor, post, 1.5);
    ASSERT_EQ(m.make(att), 0);
    const torus& tor = torus_of(att);
    EXPECT_NEAR((tor.centre() - position(1, 2, 1.5)).len(), 0.0, 1e-9);
    EXPECT_NEAR(tor.major_radius(), 1.5, 1e-12);
    EXPECT_NEAR(std::fabs(tor.minor_radius()), 1.5, 1e-12);
    auto* edge_support = static_cast<support_edge*>(att->support()->next());
    ASSERT_TRUE(is_EDGE(edge_support->entity()));
    EXPECT_EQ(edge_support->edge_dir(), bl_ed_across);
    // The edge's spring is one point: the ball touches the post at the torus centre.
    EXPECT_EQ(edge_support->spring_point_curve()->crv(), nullptr);
    EXPECT_NEAR((edge_support->spring_point_curve()->eval_position(0.3) - tor.centre()).len(), 0.0, 1e-12);
    // The face's spring lies on the plane, r from the post.
    const curve* floor_spring = att->support()->spring_point_curve()->crv();
    const position on = floor_spring->eval_position(0.7);
    EXPECT_NEAR(on.z(), 0.0, 1e-9);
    EXPECT_NEAR((on - position(1, 2, 0)).len(), 1.5, 1e-9);
}

TEST(EdgeFaceGeometry, LineParallelToAPlane) {
    struct {
        double height;
        bool has_help;
        position help;
        err_mess_type error;
    } cases[] = {{3.0, true, position(5, 4, 1), 0},
                 {3.0, true, position(5, -4, 1), 0},
                 {0.0, true, position(5, 4, 1), abl_code(ABL_NO_GEOM_EF)},
                 {3.0, true, position(5, 0, 8), abl_code(ABL_BAD_EF_START_PT)},
                 {3.0, false, position(), abl_code(ABL_BAD_EF_START_PT)}};
    for (const auto& c : cases) {
        ent_ent_models m;
        EDGE* rail = m.line(position(0, 0, c.height), position(10, 0, c.height));
        FACE* floor = m.plane_z(0.0);
        ATT_BL_CR* att = c.has_help ? m.request(rail, floor, 2.0, c.help) : m.request(rail, floor, 2.0);
        EXPECT_EQ(m.make(att), c.error) << c.height << " " << c.help.y();
        if (c.error) continue;
        const cone& cyl = cylinder_of(att);
        EXPECT_NEAR(cyl.major_axis().len(), 2.0, 1e-9);
        // The axis runs 2 above the plane, 2 from the rail, on the help position's side.
        const position axis_point = cyl.root_point();
        EXPECT_NEAR(axis_point.z(), 2.0, 1e-9);
        EXPECT_NEAR(from_axis(cyl, position(5, 0, c.height)), 2.0, 1e-9);
        EXPECT_GT(axis_point.y() * c.help.y(), 0.0);
        EXPECT_NEAR(std::fabs(axis_point.y()), std::sqrt(3.0), 1e-9);
    }
}

TEST(EdgeFaceGeometry, CircleParallelToAPlane) {
    struct {
        double height;
        double help_x;
        err_mess_type error;
    } cases[] = {{2.5, 9.0, abl_code(ABL_RADIUS_SMALL)}, {2.0, 9.0, 0}, {1.0, 9.0, 0}, {1.0, 2.0, 0},
                 {1.0, 5.0, abl_code(ABL_BAD_EF_START_PT)}};
    for (const auto& c : cases) {
        ent_ent_models m;
        EDGE* ring = m.circle(position(0, 0, c.height), 5.0);
        FACE* floor = m.plane_z(0.0);
        ATT_BL_CR* att = m.request(ring, floor, 1.0, position(c.help_x, 0, 0.5));
        EXPECT_EQ(m.make(att), c.error) << c.height;
        if (c.error) continue;
        const torus& tor = torus_of(att);
        // The tube centre runs sqrt(2rH - H^2) from the ring at height r: towards the axis
        // for a start point outside the ring, away from it for one inside.
        const double w = std::sqrt(2.0 * c.height - c.height * c.height);
        EXPECT_NEAR(tor.major_radius(), c.help_x > 5.0 ? 5.0 - w : 5.0 + w, 1e-9);
        EXPECT_NEAR(tor.centre().z(), 1.0, 1e-12);
    }
}

TEST(VertexFaceGeometry, VertexOverAPlane) {
    struct {
        double height;
        double major;
        err_mess_type error;
    } cases[] = {{1.5, std::sqrt(0.75), 0},
                 {2.0, 0.0, 0},
                 // Within resnor beyond the diameter the torus closes on its axis.
                 {2.0 + 0.5 * 1e-10, 0.0, 0},
                 {2.5, 0.0, abl_code(ABL_RADIUS_SMALL)},
                 {0.0, 0.0, abl_code(ABL_NO_GEOM_VF)}};
    for (const auto& c : cases) {
        ent_ent_models m;
        VERTEX* v = m.vertex_at(position(0, 0, c.height));
        FACE* floor = m.plane_z(0.0);
        ATT_BL_CR* att = m.request(v, floor, 1.0);
        EXPECT_EQ(m.make(att), c.error) << c.height;
        if (c.error) continue;
        const torus& tor = torus_of(att);
        EXPECT_NEAR((tor.centre() - position(0, 0, 1)).len(), 0.0, 1e-12);
        EXPECT_NEAR(tor.major_radius(), c.major, 1e-6);
        EXPECT_FALSE(std::isnan(tor.major_radius()));
        EXPECT_NEAR(std::fabs(tor.minor_radius()), 1.0, 1e-12);
        EXPECT_EQ(att->support()->spring_point_curve()->crv(), nullptr);
        EXPECT_EQ(att->support()->spring_point_curve()->periodic(), 1);
    }
}

TEST(VertexFaceGeometry, CornerOfACubeOverItsFarFace) {
    block b;  // the 10-cube
    VERTEX* corner = nullptr;
    ENTITY_LIST vertices;
    get_vertices(b.body, vertices);
    for (int i = 0; i < vertices.count(); ++i)
        if ((static_cast<VERTEX*>(vertices[i])->geometry()->coords() - position(0, 0, 10)).len() < 1e-9)
            corner = static_cast<VERTEX*>(vertices[i]);
    FACE* bottom = b.face_at(position(5, 5, 0));
    ASSERT_TRUE(corner && bottom);
    ASSERT_TRUE(api_set_ee_cr_blend(b.body, corner, bottom, bl_convexity_concave, NULL_REF, 6.0).ok());
    auto* att = static_cast<ATT_BL_CR*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    ASSERT_EQ(ent_ent_models::make(att), 0);
    const torus& tor = torus_of(att);
    // The bottom face's normal points down: the torus sits inside the cube, 6 over the floor.
    EXPECT_NEAR((tor.centre() - position(0, 0, 6)).len(), 0.0, 1e-9);
    EXPECT_NEAR(tor.major_radius(), std::sqrt(20.0), 1e-9);
}

TEST(VertexVertexGeometry, TwoVerticesAreNotImplemented) {
    ent_ent_models m;
    ATT_BL_CR* att = m.request(m.vertex_at(position(0, 0, 0)), m.vertex_at(position(1, 0, 0)), 1.0, position(0, 1, 0));
    EXPECT_EQ(m.make(att), abl_code(ABL_GEOM_NOT_IMPL_VV));
}

TEST(VertexEdgeGeometry, NeitherSeedNorHelpIsABadStart) {
    ent_ent_models m;
    ATT_BL_CR* att = m.request(m.line(position(0, 0, 0), position(10, 0, 0)), m.vertex_at(position(5, 1, 0)), 1.0);
    EXPECT_EQ(m.make(att), abl_code(ABL_BAD_VE_START_PT));
    EXPECT_EQ(att->geometry(), nullptr);
}

namespace {

// The contacts of a spline blend's cross-sections lie r from the centre, on the two supports.
void expect_rolling_ball(ATT_BL_CR* att, double r, const std::function<double(const position&)>& from_first,
                         const std::function<double(const position&)>& from_second) {
    ASSERT_NE(att->geometry(), nullptr);
    const interval v = att->geometry()->range();
    ASSERT_TRUE(v.finite());
    EXPECT_GT(v.length(), 0.1);
    for (int i = 0; i <= 4; ++i) {
        position a, b;
        unit_vector n;
        const double t = v.interpolate(0.1 + 0.2 * i);
        att->geometry()->eval_ent_ent(t, a, b, n);
        blend_section s;
        static_cast<blend_geom_spl*>(att->geometry())->bl_sur()->compute_section(t, 0, 0, 0, s, 0);
        EXPECT_NEAR((s.contact[0] - s.centre).len(), r, 1e-6) << t;
        EXPECT_NEAR((s.contact[1] - s.centre).len(), r, 1e-6) << t;
        EXPECT_NEAR(from_first(s.contact[0]) * from_second(s.contact[1]), 0.0, 1e-6) << t;
    }
}

// Skew lines 1.5 apart (along x, and along y 1.5 above), r = 1, help between them.
ATT_BL_CR* skew_lines_request(ent_ent_models& m) {
    EDGE* a = m.line(position(-10, 0, 0), position(10, 0, 0));
    EDGE* b = m.line(position(0, -10, 1.5), position(0, 10, 1.5));
    return m.request(a, b, 1.0, position(0.2, 0.3, 0.75));
}

}  // namespace

// Skew lines 1.5 apart, r = 1: the tubes meet in one loop, on which the ball's contact with
// each line stops and turns back; the blend runs between those stationary points.
TEST(EdgeEdgeGeometry, SkewLinesGiveARollingBallSplineBetweenStationaryPoints) {
    ent_ent_models m;
    ATT_BL_CR* att = skew_lines_request(m);
    ASSERT_EQ(m.make(att), 0);
    EXPECT_EQ(att->geometry()->blend_surface()->type(), spline_type);
    EXPECT_NE(att->spine(), nullptr);
    auto from_b = [](const position& p) { return std::hypot(p.x(), p.z() - 1.5); };
    auto from_a = [](const position& p) { return std::hypot(p.y(), p.z()); };
    // The kernel surface's first support is the second edge.
    expect_rolling_ball(att, 1.0, from_b, from_a);
    auto* s1 = static_cast<support_edge*>(att->support());
    EXPECT_NE(s1->edge_dir(), bl_ed_unset);
    EXPECT_NE(s1->ed_help(), nullptr);
    EXPECT_EQ(static_cast<blend_geom_spl*>(att->geometry())->first_at_u0(), 0);
    // The loop is cut at the stationary points: an open surface over part of the spine.
    auto* def = static_cast<rb_blend_spl_sur*>(static_cast<blend_geom_spl*>(att->geometry())->bl_sur());
    EXPECT_FALSE(def->periodic_v());
    EXPECT_TRUE(att->spine()->periodic());
    EXPECT_LT(def->param_range_v().length(), att->spine()->param_range().length());
}

// A vertex 1.5 over a straight edge, r = 1: the ball rolls along the edge touching the vertex,
// between the two places where it stops moving along the edge.
TEST(VertexEdgeGeometry, VertexOverALineGivesASplineWithAPointSpring) {
    for (bl_convexity cvx : {bl_convexity_concave, bl_convexity_convex}) {
        ent_ent_models m;
        EDGE* rail = m.line(position(-10, 0, 0), position(10, 0, 0));
        VERTEX* v = m.vertex_at(position(0, 0, 1.5));
        ATT_BL_CR* att = m.request(v, rail, 1.0, position(0.2, 0.3, 0.8), cvx);
        ASSERT_EQ(m.make(att), 0);
        auto from_rail = [](const position& p) { return std::hypot(p.y(), p.z()); };
        auto from_vertex = [](const position& p) { return (p - position(0, 0, 1.5)).len(); };
        // The edge is the kernel surface's first support, the vertex its second.
        expect_rolling_ball(att, 1.0, from_rail, from_vertex);
        support_entity* vs = att->support();
        support_entity* es = vs->next();
        EXPECT_EQ(vs->spring_point_curve()->crv(), nullptr);
        EXPECT_NEAR((vs->spring_point_curve()->eval_position(0.0) - position(0, 0, 1.5)).len(), 0.0, 0.0);
        const int convex = cvx == bl_convexity_convex;
        EXPECT_EQ(vs->reversed(), convex ? 1 : 0);
        EXPECT_EQ(es->reversed(), convex ? 0 : 1);
        EXPECT_NE(static_cast<support_edge*>(es)->edge_dir(), bl_ed_unset);
        EXPECT_EQ(static_cast<blend_geom_spl*>(att->geometry())->first_at_u0(), 0);
        // The contacts never pass the stationary points x = +-sqrt(0.75).
        const interval range = att->geometry()->range();
        for (int i = 0; i <= 8; ++i) {
            blend_section s;
            static_cast<blend_geom_spl*>(att->geometry())->bl_sur()->compute_section(range.interpolate(i / 8.0), 0, 0, 0, s, 0);
            EXPECT_LE(std::fabs(s.contact[0].x()), std::sqrt(0.75) + 1e-6);
        }
    }
}

// A vertex inside a cylindrical face of radius 3, 1.5 from its axis; a convex ball of
// radius 1 touches the vertex and the wall from inside.
TEST(VertexFaceGeometry, VertexInsideACylinderGivesASpline) {
    ent_ent_models m;
    FACE* wall = nullptr;
    ASSERT_TRUE(api_face_cylinder_cone(position(0, 0, 0), vector(0, 0, 10), 3.0, 3.0, 0.0, 360.0, 1.0, nullptr, wall).ok());
    m.keep(wall);
    VERTEX* v = m.vertex_at(position(1.5, 0, 5));
    ATT_BL_CR* att = m.request(wall, v, 1.0, position(2.2, 0.3, 5.2), bl_convexity_convex);
    ASSERT_EQ(m.make(att), 0);
    auto from_vertex = [](const position& p) { return (p - position(1.5, 0, 5)).len(); };
    auto from_wall = [](const position& p) { return std::fabs(std::hypot(p.x(), p.y()) - 3.0); };
    expect_rolling_ball(att, 1.0, from_vertex, from_wall);
    // The vertex is the attribute's second support, so its side is u = 0 and first_at_u0 is 0.
    EXPECT_EQ(static_cast<blend_geom_spl*>(att->geometry())->first_at_u0(), 0);
    EXPECT_EQ(att->support()->next()->spring_point_curve()->crv(), nullptr);
    ASSERT_NE(att->support()->spring_point_curve()->crv(), nullptr);
}

// The wiggle's sheet without bumps: a flat spline face z = 0, 30 square about the origin. The
// vertex (0, 0, h) over it with r = 1 gives the rolling-ball spline closed round the vertex whose
// sections are the plane form's: the centres 1 over the face on the circle of radius
// sqrt(2h - h^2) about the vertex's normal line (sqrt(0.75) for h = 1.5 and for h = 0.5), the
// contacts on the face under them. A vertex more than the ball's diameter over the face gives
// no geometry.
TEST(VertexFaceGeometry, VertexOverAFlatSplineFollowsThePlaneForm) {
    const struct {
        double height;
        err_mess_type error;
    } cases[] = {{1.5, 0}, {0.5, 0}, {2.5, abl_code(ABL_BAD_VF_START_PT)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        ent_ent_models m;
        BODY* sheet = nullptr;
        ASSERT_TRUE(api_wiggle(30, 30, 0, 0, 0, 0, 0, 0, sheet).ok());
        m.keep(sheet);
        FACE* flat = sheet->lump()->shell()->first_face();
        ASSERT_EQ(flat->geometry()->equation().type(), spline_type);
        const position apex(0, 0, c.height);
        ATT_BL_CR* att = m.request(m.vertex_at(apex), flat, 1.0, position(0.8, 0, 1.2));
        ASSERT_EQ(m.make(att), c.error);
        if (c.error) continue;
        auto* def = static_cast<rb_blend_spl_sur*>(static_cast<blend_geom_spl*>(att->geometry())->bl_sur());
        EXPECT_TRUE(def->periodic_v());
        const double major = std::sqrt(2.0 * c.height - c.height * c.height);
        const interval v = def->param_range_v();
        for (int i = 0; i < 16; ++i) {
            blend_section s;
            def->compute_section(v.interpolate(i / 16.0), 0, 0, 0, s, 0);
            const int at_vertex = (s.contact[0] - apex).len() < (s.contact[1] - apex).len() ? 0 : 1;
            const position& on_face = s.contact[1 - at_vertex];
            EXPECT_NEAR((s.contact[at_vertex] - apex).len(), 0.0, 1e-6) << i;
            EXPECT_NEAR(s.centre.z(), 1.0, 1e-6) << i;
            EXPECT_NEAR(std::hypot(s.centre.x(), s.centre.y()), major, 1e-6) << i;
            EXPECT_NEAR(on_face.z(), 0.0, 1e-6) << i;
            EXPECT_NEAR(std::hypot(on_face.x() - s.centre.x(), on_face.y() - s.centre.y()), 0.0, 1e-6) << i;
        }
    }
}

TEST(VertexFaceGeometry, SplineFormNeedsAStartPoint) {
    ent_ent_models m;
    FACE* wall = nullptr;
    ASSERT_TRUE(api_face_cylinder_cone(position(0, 0, 0), vector(0, 0, 10), 3.0, 3.0, 0.0, 360.0, 1.0, nullptr, wall).ok());
    m.keep(wall);
    ATT_BL_CR* att = m.request(m.vertex_at(position(1.5, 0, 5)), wall, 1.0, NULL_REF, bl_convexity_convex);
    EXPECT_EQ(m.make(att), abl_code(ABL_BAD_VF_START_PT));
}


TEST(ConstRadiusBlend, RecordKeepsTheRadiusAndCopiesOwnTheirSpine) {
    ent_ent_models m;
    ATT_BL_CR* att = skew_lines_request(m);
    ASSERT_EQ(m.make(att), 0);
    ASSERT_NE(att->spine(), nullptr);
    std::unique_ptr<ATT_BL_CR> copy(static_cast<ATT_BL_CR*>(att->make_copy()));
    ASSERT_NE(copy->spine(), nullptr);
    EXPECT_NE(copy->spine(), att->spine());
    EXPECT_EQ(copy->radius(), 1.0);
    std::unique_ptr<ATTRIB_BLEND> fresh(att->copy());
    EXPECT_EQ(static_cast<ATT_BL_CR*>(fresh.get())->spine(), nullptr);
    // Before the geometry is made the request saves and restores with its radius.
    BODY* owner = m.body();
    ASSERT_TRUE(api_set_ee_cr_blend(owner, nullptr, nullptr, bl_convexity_convex, position(1, 2, 3), 2.5).ok());
    for (bool text : {true, false}) {
        auto* back = static_cast<BODY*>(m.keep(save_and_restore(owner, text, get_save_version())));
        auto* restored = static_cast<ATT_BL_CR*>(find_attrib(back, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_TRUE(is_ATT_BL_CR(restored));
        EXPECT_EQ(restored->radius(), 2.5);
        EXPECT_EQ(restored->convexity(), bl_convexity_convex);
        EXPECT_EQ(restored->spine(), nullptr);
    }
}

TEST(ConstRadiusBlend, MatesWithTheSameConvexityAndRadiusWithinResabs) {
    struct mate_probe : ATT_BL_CR {
        using ATT_BL_CR::ATT_BL_CR;
        int mates(ATT_BL_ENT* other) { return mate(other, nullptr, nullptr); }
    };
    ent_ent_models m;
    auto* mine = new mate_probe(m.body(), bl_convexity_convex, NULL_REF, 2.0);
    auto* close = new ATT_BL_CR(m.body(), bl_convexity_convex, NULL_REF, 2.0 + resabs / 2);
    auto* far = new ATT_BL_CR(m.body(), bl_convexity_convex, NULL_REF, 2.1);
    auto* concave = new ATT_BL_CR(m.body(), bl_convexity_concave, NULL_REF, 2.0);
    EXPECT_EQ(mine->mates(close), 1);
    EXPECT_EQ(mine->mates(far), 0);
    EXPECT_EQ(mine->mates(concave), 0);
}

TEST(ConstRadiusBlend, TorusIsTrimmedTheShortWayAcrossTheSeam) {
    torus tor(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    const curve* k1 = tor.u_param_line(0.0);
    position p1, p2;
    tor.eval(par_pos(0.1, 0.0), p1);
    tor.eval(par_pos(6.2, 0.0), p2);
    bl_point_curve a(p1, interval(0, 1), 0), b(p2, interval(0, 1), 0);
    delete k1;
    trim_analytic_blend_surface(&tor, &a, &b);
    // The kernel gives tube angles in [-pi, pi]: the arc from 6.2 to 6.3832 is the one from
    // 6.2 - 2 pi to 0.1.
    const interval kept = tor.param_range_u();
    EXPECT_NEAR(kept.length(), 0.1 + 6.2831853071796 - 6.2, 1e-9);
    EXPECT_NEAR(kept.start_pt(), 6.2 - 6.2831853071796, 1e-9);
}
