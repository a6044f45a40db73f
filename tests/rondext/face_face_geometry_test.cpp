// The constant-radius blends between two faces: the cylinders and tori of the closed forms,
// their springs and errors, the rolling-ball spline between other surfaces, and the dispatch's
// guards (missing supports, radius of no length).
#include "rondext_models.hxx"
#include "face_lookup.hxx"

#include "makrin/construction_faces.hxx"
#include "makrin/spline_bodies.hxx"
#include "rondix/blend_attrib.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/attrib.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"

namespace {

// Bodies whose faces are blended; the request lives on the first.
struct face_models {
    std::vector<BODY*> bodies;
    face_models() { EXPECT_EQ(initialize_advanced_blending(), 1); }
    ~face_models() {
        for (BODY* b : bodies)
            if (!b->is_lost()) b->lose();
        flush_lost_entities();
        terminate_advanced_blending();
    }
    BODY* keep(BODY* b) {
        change_body_trans(b, nullptr);
        bodies.push_back(b);
        return b;
    }
    BODY* block(const position& low, const position& high) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_solid_block(low, high, b).ok());
        return keep(b);
    }
    BODY* sphere_body(const position& centre, double radius) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_solid_sphere(centre, radius, b).ok());
        return keep(b);
    }
    BODY* cylinder_body(const position& base, const position& top, double radius) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_solid_cylinder_cone(base, top, radius, radius, radius, nullptr, b).ok());
        return keep(b);
    }
    // The face of the body whose surface is of the kind and holds p.
    static FACE* face_of(BODY* b, int kind, const position& p) { return face_through(b, kind, p); }
    ATT_BL_CR* request(FACE* first, FACE* second, double r, bl_convexity cvx, const position& help = NULL_REF) {
        BODY* owner = bodies.front();
        EXPECT_TRUE(api_set_ee_cr_blend(owner, first, second, cvx, help, r).ok());
        return static_cast<ATT_BL_CR*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    }
    static err_mess_type make(ATT_BL_CR* att) {
        return catch_error([&] { att->make_blend_geom(); });
    }
};

const curve& spring_of(support_entity* s) { return *s->spring_point_curve()->crv(); }

}  // namespace

// Block (-10, -10, -10)-(0, 10, 0): its top is z = 0 (normal +z), its side x = 0 (normal +x).
TEST(FaceFaceGeometry, TwoPlanesGiveACylinderOnTheConvexitySide) {
    struct {
        bl_convexity cvx;
        position axis_point;
        position left_point;
        position right_point;
        double along_y;
    } cases[] = {{bl_convexity_concave, position(1, 0, 1), position(1, 0, 0), position(0, 0, 1), 1.0},
                 {bl_convexity_convex, position(-1, 0, -1), position(-1, 0, 0), position(0, 0, -1), -1.0}};
    for (const auto& c : cases) {
        face_models m;
        BODY* b = m.block(position(-10, -10, -10), position(0, 10, 0));
        FACE* top = face_models::face_of(b, plane_type, position(-5, 0, 0));
        FACE* side = face_models::face_of(b, plane_type, position(0, 0, -5));
        ASSERT_TRUE(top && side && top != side);
        ATT_BL_CR* att = m.request(top, side, 1.0, c.cvx);
        ASSERT_EQ(face_models::make(att), 0);
        const auto& cyl = static_cast<const cone&>(*att->geometry()->blend_surface());
        ASSERT_EQ(cyl.type(), cone_type);
        EXPECT_TRUE(cyl.cylinder());
        EXPECT_NEAR(cyl.major_axis().len(), 1.0, 1e-12);
        EXPECT_NEAR(((c.axis_point - cyl.root_point()) * cyl.direction()).len(), 0.0, 1e-12);
        EXPECT_NEAR(std::fabs(cyl.direction().y()), 1.0, 1e-12);
        // The reversal flag marks a convex blend; a concave one is negated instead.
        EXPECT_EQ(cyl.reverse_u(), c.cvx == bl_convexity_convex);
        EXPECT_EQ(cyl.hollow(), c.cvx == bl_convexity_concave);
        if (c.cvx == bl_convexity_concave) {
            EXPECT_NEAR((cyl.major_axis() - vector(0, 0, -1)).len(), 0.0, 1e-12);
        }
        support_entity* left = att->support();
        support_entity* right = left->next();
        EXPECT_EQ(left->reversed(), 0);
        EXPECT_EQ(right->reversed(), 1);
        ASSERT_EQ(spring_of(left).type(), straight_type);
        const auto& l = static_cast<const straight&>(spring_of(left));
        const auto& r = static_cast<const straight&>(spring_of(right));
        EXPECT_TRUE(l.test_point(c.left_point)) << c.along_y;
        EXPECT_TRUE(r.test_point(c.right_point)) << c.along_y;
        EXPECT_NEAR(l.direction().y(), c.along_y, 1e-12);
        EXPECT_NEAR(r.direction().y(), c.along_y, 1e-12);
        // Trimmed to the quarter between the two springs.
        EXPECT_NEAR(cyl.param_range_v().length(), M_PI / 2, 1e-9);
    }
}

TEST(FaceFaceGeometry, ParallelPlanesHaveNoBlendButATinyAngleHasOne) {
    face_models m;
    BODY* slab = m.block(position(-10, -10, 0), position(10, 10, 1));
    FACE* top = face_models::face_of(slab, plane_type, position(0, 0, 1));
    FACE* bottom = face_models::face_of(slab, plane_type, position(0, 0, 0));
    EXPECT_EQ(face_models::make(m.request(top, bottom, 1.0, bl_convexity_convex)), abl_code(ABL_NO_GEOM_FF));
    // A face tilted by 1e-6 about y still meets the top in a line.
    FACE* tilted = nullptr;
    const vector n(std::sin(1e-6), 0, std::cos(1e-6));
    ASSERT_TRUE(api_face_plane(position(0, 0, 5), 10, 10, &n, tilted).ok());
    ATT_BL_CR* att = m.request(top, tilted, 1.0, bl_convexity_concave);
    EXPECT_EQ(face_models::make(att), 0);
    EXPECT_EQ(att->geometry()->blend_surface()->type(), cone_type);
    tilted->lose();
}

// Plane z = 0 and the cylinder of radius 1 along x through (0, 0, 0.5), concave, r = 1: the
// ball centres lie at height 1, 2 from the axis: y = -+sqrt(3.75).
TEST(FaceFaceGeometry, PlaneAndParallelCylinderChooseTheCandidateByTheHelp) {
    const double w = std::sqrt(3.75);
    struct {
        position help;
        double centre_y;
        bool with_help;
    } cases[] = {{position(0, 5, 0), w, true}, {position(0, -5, 0), -w, true}, {position(), 0.0, false}};
    for (const auto& c : cases) {
        face_models m;
        BODY* slab = m.block(position(-10, -10, -10), position(10, 10, 0));
        BODY* rod = m.cylinder_body(position(-5, 0, 0.5), position(5, 0, 0.5), 1.0);
        FACE* top = face_models::face_of(slab, plane_type, position(0, 0, 0));
        FACE* round = face_models::face_of(rod, cone_type, position(0, 0, 1.5));
        ASSERT_TRUE(top && round);
        ATT_BL_CR* att = c.with_help ? m.request(top, round, 1.0, bl_convexity_concave, c.help)
                                     : m.request(top, round, 1.0, bl_convexity_concave);
        if (!c.with_help) {
            EXPECT_EQ(face_models::make(att), abl_code(ABL_BAD_FF_START_PT));
            continue;
        }
        ASSERT_EQ(face_models::make(att), 0);
        const auto& cyl = static_cast<const cone&>(*att->geometry()->blend_surface());
        EXPECT_NEAR(((position(0, c.centre_y, 1) - cyl.root_point()) * cyl.direction()).len(), 0.0, 1e-9);
        EXPECT_NEAR(std::fabs(cyl.direction().x()), 1.0, 1e-12);
        // The plane's spring lies on the plane under the axis, the cylinder's 1 from its axis.
        EXPECT_TRUE(spring_of(att->support()).test_point(position(2, c.centre_y, 0)));
        const position on_rod = position(0, 0, 0.5) + 1.0 * vector(unit_vector(vector(0, c.centre_y, 0.5)));
        EXPECT_TRUE(spring_of(att->support()->next()).test_point(on_rod));
        EXPECT_EQ(att->support()->reversed(), 0);
    }
}

TEST(FaceFaceGeometry, CylinderTooHighAboveThePlaneFitsNoBall) {
    face_models m;
    BODY* slab = m.block(position(-10, -10, -10), position(10, 10, 0));
    BODY* rod = m.cylinder_body(position(-5, 0, 6), position(5, 0, 6), 1.0);
    FACE* top = face_models::face_of(slab, plane_type, position(0, 0, 0));
    FACE* round = face_models::face_of(rod, cone_type, position(0, 0, 7));
    // Not hollow, 6 above the plane: concave (the hollow flag equals the convexity flag) the
    // offset cylinder of radius 2 stays 5 above the offset plane: too small; convex (the flags
    // differ): too big.
    EXPECT_EQ(face_models::make(m.request(top, round, 1.0, bl_convexity_concave, position(0, 5, 0))),
              abl_code(ABL_RADIUS_SMALL));
    EXPECT_EQ(face_models::make(m.request(top, round, 1.0, bl_convexity_convex, position(0, 5, 0))),
              abl_code(ABL_RADIUS_BIG));
}

TEST(FaceFaceGeometry, CylinderStandingOnAPlaneGivesATorusAtHeightR) {
    face_models m;
    BODY* slab = m.block(position(-10, -10, -10), position(10, 10, 0));
    BODY* post = m.cylinder_body(position(0, 0, -1), position(0, 0, 5), 1.5);
    FACE* top = face_models::face_of(slab, plane_type, position(0, 0, 0));
    FACE* round = face_models::face_of(post, cone_type, position(1.5, 0, 2));
    ATT_BL_CR* att = m.request(top, round, 0.5, bl_convexity_concave);
    ASSERT_EQ(face_models::make(att), 0);
    const auto& tor = static_cast<const torus&>(*att->geometry()->blend_surface());
    ASSERT_EQ(tor.type(), torus_type);
    EXPECT_NEAR((tor.centre() - position(0, 0, 0.5)).len(), 0.0, 1e-9);
    EXPECT_NEAR(tor.major_radius(), 2.0, 1e-9);
    EXPECT_NEAR(std::fabs(tor.minor_radius()), 0.5, 1e-12);
    EXPECT_TRUE(spring_of(att->support()).test_point(position(0, 2, 0)));
    EXPECT_TRUE(spring_of(att->support()->next()).test_point(position(-1.5, 0, 0.5)));
}

// The must-show: a block top united with a sphere of radius 2 at (0, 0, 1).
TEST(FaceFaceGeometry, SphereOnAPlaneGivesATorusOfMajorRadiusThree) {
    face_models m;
    BODY* slab = m.block(position(-10, -10, -10), position(10, 10, 0));
    BODY* ball = nullptr;
    ASSERT_TRUE(api_solid_sphere(position(0, 0, 1), 2.0, ball).ok());
    change_body_trans(ball, nullptr);
    ASSERT_TRUE(api_unite(ball, slab).ok());
    FACE* top = face_models::face_of(slab, plane_type, position(5, 5, 0));
    FACE* cap = face_models::face_of(slab, sphere_type, position(0, 0, 3));
    ASSERT_TRUE(top && cap);
    ATT_BL_CR* att = m.request(top, cap, 1.0, bl_convexity_concave);
    ASSERT_EQ(face_models::make(att), 0);
    const auto& tor = static_cast<const torus&>(*att->geometry()->blend_surface());
    ASSERT_EQ(tor.type(), torus_type);
    EXPECT_NEAR((tor.centre() - position(0, 0, 1)).len(), 0.0, 1e-9);
    EXPECT_NEAR(tor.normal().z(), 1.0, 1e-12);
    EXPECT_NEAR(tor.major_radius(), 3.0, 1e-9);
    EXPECT_NEAR(std::fabs(tor.minor_radius()), 1.0, 1e-12);
    // The springs: the circle of radius 3 on the plane and the sphere's circle 2 from (0, 0, 1)
    // towards the ball centre.
    const position plane_contact(3, 0, 0);
    const position sphere_contact = position(0, 0, 1) + 2.0 / 3.0 * vector(3, 0, 0);
    for (double turn : {0.0, 1.0, 2.5}) {
        const transf about_z = rotate_transf(turn, vector(0, 0, 1));
        EXPECT_TRUE(spring_of(att->support()).test_point(plane_contact * about_z)) << turn;
        EXPECT_TRUE(spring_of(att->support()->next()).test_point(sphere_contact * about_z)) << turn;
    }
    // (2 - 1)^2 - 2^2 < 0: a convex ball of radius 1 never reaches the plane.
    EXPECT_EQ(face_models::make(m.request(top, cap, 1.0, bl_convexity_convex)), abl_code(ABL_RADIUS_BIG));
}

TEST(FaceFaceGeometry, TwoSpheresGiveATorusAboutTheirCentreLine) {
    face_models m;
    BODY* a = m.sphere_body(position(0, 0, 0), 2.0);
    BODY* b = m.sphere_body(position(3, 0, 0), 2.0);
    FACE* fa = face_models::face_of(a, sphere_type, position(0, 0, 2));
    FACE* fb = face_models::face_of(b, sphere_type, position(3, 0, 2));
    ATT_BL_CR* att = m.request(fa, fb, 1.0, bl_convexity_concave, position(1.5, 0, 10));
    ASSERT_EQ(face_models::make(att), 0);
    const auto& tor = static_cast<const torus&>(*att->geometry()->blend_surface());
    EXPECT_NEAR((tor.centre() - position(1.5, 0, 0)).len(), 0.0, 1e-12);
    EXPECT_NEAR(tor.normal().x(), 1.0, 1e-12);
    EXPECT_NEAR(tor.major_radius(), std::sqrt(6.75), 1e-9);
    // The seam lies away from the help position (above the centre line).
    EXPECT_NEAR(tor.origin_dir().z(), -1.0, 1e-12);
    EXPECT_EQ(att->support()->reversed() + att->support()->next()->reversed(), 1);
    // Concentric spheres have no blend.
    BODY* c = m.sphere_body(position(0, 0, 0), 5.0);
    FACE* fc = face_models::face_of(c, sphere_type, position(0, 0, 5));
    EXPECT_EQ(face_models::make(m.request(fa, fc, 1.0, bl_convexity_concave)), abl_code(ABL_NO_GEOM_FF));
}

TEST(FaceFaceGeometry, SplineBlendNeedsAStartPointBeforeIntersecting) {
    face_models m;
    BODY* ball = m.sphere_body(position(0, 0, 0), 2.0);
    BODY* rod = m.cylinder_body(position(-5, 0, 0), position(5, 0, 0), 1.0);
    FACE* fs = face_models::face_of(ball, sphere_type, position(0, 0, 2));
    FACE* fc = face_models::face_of(rod, cone_type, position(0, 0, 1));
    EXPECT_EQ(face_models::make(m.request(fs, fc, 0.5, bl_convexity_concave)), abl_code(ABL_BAD_FF_START_PT));
}

// The wiggle's top (a spline) against a plane across it: one spine, springs on the kernel
// surface's u = 1 line (left) and u = 0 line (right).
TEST(FaceFaceGeometry, SplineTopAgainstAPlaneGivesARollingBallSpline) {
    for (bl_convexity cvx : {bl_convexity_convex, bl_convexity_concave}) {
        face_models m;
        BODY* w = nullptr;
        ASSERT_TRUE(api_wiggle(10, 10, 2, 1, 1, 1, 1, 1, w).ok());
        m.keep(w);
        FACE* top = nullptr;
        ENTITY_LIST faces;
        get_faces(w, faces);
        for (int i = 0; i < faces.count(); ++i)
            if (static_cast<FACE*>(faces[i])->geometry()->equation().type() == spline_type) {
                const box fb = get_face_box(static_cast<FACE*>(faces[i]));
                if (fb.high().z() > 0.5 && (top == nullptr || fb.high().z() > get_face_box(top).high().z()))
                    top = static_cast<FACE*>(faces[i]);
            }
        ASSERT_NE(top, nullptr);
        BODY* wall = m.block(position(0, -10, -10), position(10, 10, 10));
        FACE* side = face_models::face_of(wall, plane_type, position(0, 0, 0));
        ASSERT_NE(side, nullptr);
        const box tb = get_face_box(top);
        const position help(0, 0, tb.high().z());
        ATT_BL_CR* att = m.request(top, side, 0.5, cvx, help);
        blend_geom* geom = nullptr;
        // The full geometry step: the builder, then the extension past the supports, which
        // leaves the surface as it is where the ball cannot be carried past the spline top.
        const err_mess_type made = catch_error([&] { geom = att->make_blend_geom(); });
        ASSERT_EQ(made, 0) << find_err_ident(made);
        ASSERT_NE(geom, nullptr);
        ASSERT_TRUE(geom->blend_surface()->parametric());
        ASSERT_NE(att->spine(), nullptr);
        const int left_sense = cvx == bl_convexity_convex ? 1 : 0;
        EXPECT_EQ(att->support()->reversed(), left_sense);
        EXPECT_EQ(att->support()->next()->reversed(), 1 - left_sense);
        // Every spring point lies on its face's surface.
        const bl_point_curve* left = att->support()->spring_point_curve();
        const interval range = left->param_range();
        ASSERT_TRUE(range.finite());
        const surface& on_top = top->geometry()->equation();
        for (double f : {0.1, 0.5, 0.9}) {
            position p = left->eval_position(range.start_pt() + f * range.length());
            position foot;
            on_top.point_perp(p, foot);
            EXPECT_LT((foot - p).len(), 1e-4) << f;
        }
    }
}

TEST(FaceFaceGeometry, GuardsOfTheDispatch) {
    face_models m;
    BODY* b = m.block(position(0, 0, 0), position(10, 10, 10));
    FACE* top = face_models::face_of(b, plane_type, position(5, 5, 10));
    FACE* side = face_models::face_of(b, plane_type, position(10, 5, 5));
    // A radius below resabs would give a cylinder of radius 0.
    EXPECT_EQ(face_models::make(m.request(top, side, resabs / 4, bl_convexity_convex)), abl_code(ABL_RADIUS_SMALL));
    EXPECT_EQ(face_models::make(m.request(top, side, 0.0, bl_convexity_convex)), abl_code(ABL_RADIUS_SMALL));
    // A request without entities has no support; one whose second entity gives no support (a
    // loop) keeps its first alone: neither has a pair to dispatch on.
    EXPECT_EQ(face_models::make(m.request(top, nullptr, 1.0, bl_convexity_convex)), abl_code(ABL_GEOM_NOT_IMPL));
    BODY* holder = m.bodies.front();
    ASSERT_TRUE(api_set_ee_cr_blend(holder, top, side->loop(), bl_convexity_convex, NULL_REF, 1.0).ok());
    auto* one_sided = static_cast<ATT_BL_CR*>(find_attrib(holder, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    ASSERT_NE(one_sided->support(), nullptr);
    EXPECT_EQ(one_sided->support()->next(), nullptr);
    EXPECT_EQ(face_models::make(one_sided), abl_code(ABL_GEOM_NOT_IMPL));
    // An edge and a coedge are no pair of the table.
    EDGE* e = face_models::face_of(b, plane_type, position(5, 5, 10))->loop()->start()->edge();
    COEDGE* ce = side->loop()->start();
    BODY* owner = m.bodies.front();
    ASSERT_TRUE(api_set_ee_cr_blend(owner, e, ce, bl_convexity_convex, position(5, 5, 5), 1.0).ok());
    auto* att = static_cast<ATT_BL_CR*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    ASSERT_TRUE(att->support() && att->support()->next());
    EXPECT_EQ(face_models::make(att), abl_code(ABL_GEOM_NOT_IMPL));
}

TEST(SetEeCrBlend, ASecondRequestLosesTheFirstAndANegativeRadiusIsRefused) {
    face_models m;
    BODY* b = m.block(position(0, 0, 0), position(10, 10, 10));
    FACE* top = face_models::face_of(b, plane_type, position(5, 5, 10));
    FACE* side = face_models::face_of(b, plane_type, position(10, 5, 5));
    ATT_BL_CR* first = m.request(top, side, 1.0, bl_convexity_convex);
    ATT_BL_CR* second = m.request(top, side, 2.0, bl_convexity_concave);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->radius(), 2.0);
    EXPECT_EQ(find_next_attrib(second, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    const outcome refused = api_set_ee_cr_blend(b, top, side, bl_convexity_convex, NULL_REF, -1.0);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(std::string(refused.detail()).find("length"), std::string::npos) << refused.detail();
    // The refused request changed nothing.
    EXPECT_EQ(find_attrib(b, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), second);
}
