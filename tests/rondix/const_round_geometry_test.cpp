// The closed-form geometry of constant rounds and chamfers on the edges of primitive solids:
// the spine, the springs and the blend surface, the cache and its uses, zero radius, cross
// curves, the chamfer's contact iteration and its errors, and the recompute of blend faces.
#include "blend_test_support.hxx"

#include <numbers>

#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/spline.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/sphere.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

// Used where the expected value comes from a closed form. Results that are iterated or fitted,
// such as chamfer contacts and pipe points, are compared with looser literals of 1e-6 or 1e-3
// instead.
constexpr double tol = 1e-9;

// The block's top edge shared with the face towards +y, and the block itself.
struct block_edge {
    // Must stay the first member: members are initialised in the order they are declared, and top,
    // side and edge are each found from the ones above them.
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* side = block.face_towards(vector(0, 1, 0));
    EDGE* edge = shared_edge(top, side);

    // Static, so it reads no member while the struct is still being initialised. When adjacent
    // answers with something other than an edge the result is nullptr, which the tests can check
    // before placing a blend.
    static EDGE* shared_edge(FACE* a, FACE* b) {
        ENTITY* e = adjacent(a, b);
        return is_EDGE(e) ? static_cast<EDGE*>(e) : nullptr;
    }
};

// The cast is unchecked, so it is meant for an entity known to carry a constant round. A null
// result from find_ffblend stays null through the cast, so it can still be tested for.
ATTRIB_CONST_ROUND* round_on(ENTITY* e) { return static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(e)); }
ATTRIB_CONST_CHAMFER* chamfer_on(ENTITY* e) { return static_cast<ATTRIB_CONST_CHAMFER*>(find_ffblend(e)); }

// Asks for the geometry with no further arguments filled in. The result comes with one use that
// belongs to the caller, who has to give it up with remove(); the attribute's cache holds a use of
// its own.
ffblend_geom* geometry_of(ATTRIB_FFBLEND* blend) {
    return blend->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
}

// The distance of p from the line of the edge.
double distance_from_edge(EDGE* edge, const position& p) {
    // The foot is taken on the curve's equation, so for a straight edge this is the distance from
    // the whole line, and the position of the point along the edge does not matter.
    position foot;
    edge->geometry()->equation().point_perp(p, foot);
    return (p - foot).len();
}

// A cylinder is held as a cone too, so cone_type covers both and a caller that needs a true
// cylinder must also ask cylinder().
const cone& as_cone(const surface* s) {
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(s->type(), cone_type);
    return static_cast<const cone&>(*s);
}

// With radius 2 the spine lies 2 from both faces, hence 2 * sqrt(2), about 2.83, from their edge,
// and the springs are the feet on the faces, 2 from the edge. These distances are the same for
// both convexities; the sign of the cosine is what tells them apart.
TEST(ConstRoundGeometry, PerpendicularPlanesGiveACylinderOfTheRadius) {
    struct row {
        bl_ed_convexity cvxty;
        double cosine;
    } rows[] = {{bl_ed_convex, 1.0}, {bl_ed_concave, -1.0}};
    // Each row gets a fresh block, because placing a round leaves an attribute, and later a cache,
    // on the edge.
    for (const row& r : rows) {
        block_edge m;
        ASSERT_NE(m.edge, nullptr);
        set_const_round(m.edge, 2.0);
        ATTRIB_CONST_ROUND* round = round_on(m.edge);
        // The convexity is overridden while nothing is cached yet, so the geometry built below is
        // made for this row's value and one block edge can serve both rows.
        round->set_cvxty(r.cvxty);
        // A copy, taken before the geometry is asked for, since such a request can write a new
        // plane back to the attribute, as the point spine test further down shows.
        plane section = round->def_plane();
        EXPECT_TRUE(simple_intersection(m.top->geometry()->equation(), m.side->geometry()->equation(),
                                        round->signed_radius()));
        ffblend_geom* g = geometry_of(round);
        ASSERT_NE(g, nullptr);
        const cone& cyl = as_cone(g->blend_surf);
        EXPECT_TRUE(cyl.cylinder());
        EXPECT_NEAR(cyl.major_axis().len(), 2.0, tol);
        EXPECT_EQ(cyl.cosine_angle(), r.cosine);
        ASSERT_TRUE(g->spine.is_straight() && g->left_spring.is_straight() && g->right_spring.is_straight());
        const auto& spine = static_cast<const straight&>(*g->spine.cur());
        const auto& left = static_cast<const straight&>(*g->left_spring.cur());
        const auto& right = static_cast<const straight&>(*g->right_spring.cur());
        // The spine runs along the plane's normal; the left spring was turned against it.
        EXPECT_GT(spine.direction() % section.normal(), 0.0);
        EXPECT_NEAR(left.direction() % spine.direction(), -1.0, tol);
        EXPECT_NEAR(right.direction() % spine.direction(), 1.0, tol);
        EXPECT_NEAR(distance_from_edge(m.edge, spine.root_point()), 2.0 * std::numbers::sqrt2, tol);
        // Springs lie on the two faces, 2 from the edge, and the axis lies on the spine.
        EXPECT_NEAR(distance_from_edge(m.edge, left.root_point()), 2.0, tol);
        EXPECT_NEAR(distance_from_edge(m.edge, right.root_point()), 2.0, tol);
        // The cross product vanishes when the two root points differ only along the spine. The
        // points themselves need not coincide, as a line or an axis may be rooted anywhere along
        // itself.
        EXPECT_NEAR(((cyl.root_point() - spine.root_point()) * spine.direction()).len(), 0.0, tol);
        EXPECT_EQ(g->use_count(), 2);  // the caller's and the cache's
        // Gives up the caller's use only; the cached one stays with the attribute.
        g->remove();
    }
}

// The first request leaves two uses, the cache's and the caller's, and the second adds one without
// building anything, which makes three. Both callers' uses are then dropped, one remove() for each
// request.
TEST(ConstRoundGeometry, ASecondCallReturnsTheCachedObjectWithOneMoreUse) {
    block_edge m;
    set_const_round(m.edge, 2.0);
    ffblend_geom* first = geometry_of(round_on(m.edge));
    ffblend_geom* second = geometry_of(round_on(m.edge));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->use_count(), 3);
    EXPECT_EQ(round_on(m.edge)->cached_geometry(), first);
    first->remove();
    second->remove();
}

// The attribute is made directly, with setbacks of 1 at both ends. With no radius there is no ball
// to roll, so the springs carry points instead of curves: the left one is measured from the start
// of the edge and the right one from its end.
TEST(ConstRoundGeometry, ZeroRadiusGivesSetbackPointsAndNoSurface) {
    block_edge m;
    auto* round = new ATTRIB_CONST_ROUND(m.edge, 0.0, 1.0, 1.0);
    ffblend_geom* g = geometry_of(round);
    ASSERT_NE(g, nullptr);
    // Code that uses the geometry of a blend must allow for this: a successful request can still
    // come back without a surface and with an unset spine.
    EXPECT_EQ(g->blend_surf, nullptr);
    EXPECT_EQ(g->spine.type(), pc_unset);
    ASSERT_TRUE(g->left_spring.is_point() && g->right_spring.is_point());
    EXPECT_NEAR((g->left_spring.pos() - m.edge->start_pos()).len(), 1.0, 1e-6);
    EXPECT_NEAR((g->right_spring.pos() - m.edge->end_pos()).len(), 1.0, 1e-6);
    g->remove();
}

// The geometry is put together by hand from three fixed points, so the arc can be checked without
// any spine or spring computation. The round on the edge supplies just the method and its radius
// of 3.
TEST(ConstRoundGeometry, CrossCurveIsTheArcAboutTheSpinePoint) {
    block_edge m;
    set_const_round(m.edge, 3.0);
    ATTRIB_CONST_ROUND* round = round_on(m.edge);
    ffblend_geom* g = new ffblend_geom(point_cur(position(1, 0, 0), 0, NULL_REF),
                                       point_cur(position(0, 1, 0), 0, NULL_REF),
                                       point_cur(position(0, 0, 0), 0, NULL_REF), nullptr);
    // All three points lie in this plane. Its normal is +z, the direction about which the turn
    // from the left point on x to the right point on y is a positive quarter.
    plane cut(position(0, 0, 0), unit_vector(0, 0, 1));
    // Points not supplied (NULL_REF) are found from the springs and the spine.
    std::unique_ptr<curve> arc(round->find_ffblend_cross_curve(g, cut, NULL_REF, NULL_REF, NULL_REF, NULL_REF));
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(arc->type(), ellipse_type);
    const auto& quarter = static_cast<const ellipse&>(*arc);
    // The radius here is the distance from the spine point to the spring, which is 1, and not the
    // round's own 3. Compare the call with given points below.
    EXPECT_NEAR(quarter.major_radius(), 1.0, tol);
    EXPECT_NEAR(quarter.normal().z(), 1.0, tol);
    EXPECT_NEAR(arc->param_range().length(), std::numbers::pi / 2, tol);
    // The arc runs from the left spring to the right one, so its start must be the left point and
    // its end the right.
    EXPECT_NEAR((arc->eval_position(arc->param_range().start_pt()) - position(1, 0, 0)).len(), 0.0, tol);
    EXPECT_NEAR((arc->eval_position(arc->param_range().end_pt()) - position(0, 1, 0)).len(), 0.0, tol);
    // Points the caller gives are taken as they are, with the round's own radius.
    position gl(1, 0, 0), gr(0, 1, 0), gc(0, 0, 0);
    std::unique_ptr<curve> given(round->find_ffblend_cross_curve(g, cut, NULL_REF, gl, gr, gc));
    ASSERT_NE(given, nullptr);
    // The given points are still 1 from the centre, yet the radius is 3: with the points supplied,
    // the arc takes its size from the attribute and not from their distance.
    EXPECT_NEAR(static_cast<const ellipse&>(*given).major_radius(), 3.0, tol);
    // Springs that meet give no arc.
    ffblend_geom* pinched = new ffblend_geom(point_cur(position(1, 0, 0), 0, NULL_REF),
                                             point_cur(position(1, 0, 0), 0, NULL_REF),
                                             point_cur(position(0, 0, 0), 0, NULL_REF), nullptr);
    position found_left;
    // Left and right are both at (1, 0, 0), so the arc would sweep no angle. The answer is a null
    // pointer and not an error, so callers have to test for it.
    EXPECT_EQ(round->find_ffblend_cross_curve(pinched, cut, NULL_REF, found_left, NULL_REF, NULL_REF), nullptr);
    pinched->remove();
    g->remove();
}


// Checks which pairs of supports count as having a closed form. The question is about the kinds of
// surface and how they lie: one plane paired with itself passes, although it has no single line of
// intersection with itself.
TEST(ConstRoundGeometry, SimpleIntersectionOfSupportPairs) {
    const plane top(position(0, 0, 10), unit_vector(0, 0, 1));
    const cone side(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0, 0.0, 1.0);
    // Same radius of 5 as the upright cylinder, with an axis through the same centre. Equal
    // cylinders whose axes cross meet in ellipses, and they stay equal when both are offset by the
    // same amount. That suits a pipe, but the pair is refused once the rolling option is on.
    const cone crossing(position(0, 0, 0), unit_vector(1, 0, 0), vector(0, 5, 0), 1.0, 0.0, 1.0);
    // The ratio of 0.5 makes the section an ellipse with half-axes 5 and 2.5. The offset of an
    // ellipse is not an ellipse, so this pair is refused in both columns.
    const cone elliptic(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 0.5, 0.0, 1.0);
    // The centre is 3 away from the z axis, so the sphere and the cylinder are not coaxial and do
    // not meet in circles.
    const sphere off_axis(position(3, 0, 0), 2.0);
    struct row {
        const char* name;
        // The rows hold references, so the surfaces must be declared before the table and outlive
        // it.
        const surface& left;
        const surface& right;
        bool plain;    // with "rb_replace_pipe" off
        bool rolling;  // with it on
    } rows[] = {
        {"plane and plane", top, top, true, true},
        {"plane and coaxial cylinder", top, side, true, true},
        {"equal cylinders crossing at their base centres", side, crossing, true, false},
        {"elliptic cylinder", top, elliptic, false, false},
        {"sphere off the cylinder's axis", off_axis, side, false, false},
    };
    option_header* option = find_option("rb_replace_pipe");
    ASSERT_NE(option, nullptr);
    for (const row& r : rows) {
        EXPECT_EQ(simple_intersection(r.left, r.right, 1.0), r.plain) << r.name;
        // The option is switched on for one check and popped straight after, so the next row
        // starts with it off again. The check in between is an EXPECT, which does not leave the
        // function, so the pop is reached even when it fails.
        option->push(1);
        EXPECT_EQ(simple_intersection(r.left, r.right, 1.0), r.rolling) << r.name;
        option->pop();
    }
}

// A tube is degenerate when the signed offset takes its radius to exactly zero. For the cylinder
// of radius 3, an offset of 3 gives 3 - 3 = 0, while -3 gives 3 + 3 = 6.
TEST(ConstRoundGeometry, DegenerateTubesCollapseOntoTheirSpine) {
    const cone cylinder(position(0, 0, 0), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0, 0.0, 1.0);
    EXPECT_TRUE(degenerate_tube(cylinder, 3.0));
    EXPECT_FALSE(degenerate_tube(cylinder, -3.0));
    cone hollow = cylinder;
    // Negating turns the surface normal round, so the offset that reaches the axis changes sign as
    // well and -3 now collapses the tube.
    hollow.negate();
    EXPECT_TRUE(degenerate_tube(hollow, -3.0));
    const torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    EXPECT_TRUE(degenerate_tube(ring, 1.0));
    // The offset has to match the tube radius: 1 - 2 passes beyond the centre circle instead of
    // ending on it. The major radius of 5 plays no part here.
    EXPECT_FALSE(degenerate_tube(ring, 2.0));
    EXPECT_FALSE(degenerate_tube(plane(position(0, 0, 0), unit_vector(0, 0, 1)), 1.0));
}

// The top edge of an upright cylinder of radius 5 and height 10.
struct cylinder_model : owned_body {
    EDGE* top = nullptr;
    cylinder_model() {
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from the function
        // and cannot be used in a constructor. Tests that need the edge therefore check top for
        // null themselves.
        EXPECT_TRUE(api_make_frustum(10.0, 5.0, 5.0, 5.0, body).ok());
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            // Keeps the highest of the circular edges by comparing midpoints, so nothing is
            // assumed about where the solid sits in z. For the same reason the tests read the top
            // height from the edge.
            if (e->geometry()->equation().type() == ellipse_type &&
                (top == nullptr || e->mid_pos().z() > top->mid_pos().z()))
                top = e;
        }
    }
};

// Offsetting the side inwards by its own radius, 5 - 5 = 0, leaves just the axis, and the top
// plane moves down by 5. The two meet in the single point (0, 0, top_z - 5), so the ball cannot
// roll and the blend surface is the ball itself.
TEST(ConstRoundGeometry, RadiusOfTheCylinderGivesASphereAboutAPointSpine) {
    cylinder_model m;
    ASSERT_NE(m.top, nullptr);
    set_const_round(m.top, 5.0);
    ffblend_geom* g = geometry_of(round_on(m.top));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->spine.is_point());
    const double top_z = m.top->mid_pos().z();
    EXPECT_NEAR((g->spine.pos() - position(0, 0, top_z - 5.0)).len(), 0.0, tol);
    ASSERT_NE(g->blend_surf, nullptr);
    ASSERT_EQ(g->blend_surf->type(), sphere_type);
    EXPECT_NEAR(static_cast<const sphere&>(*g->blend_surf).radius(), 5.0, tol);
    // One spring is the foot on the top plane, the other the whole rim of feet on the side.
    EXPECT_TRUE(g->left_spring.is_point() != g->right_spring.is_point());
    g->remove();
}

// Places the defining plane's root exactly on the point spine and checks that the request moves it
// off again. The new root is written back to the attribute, so a caller that needs the old plane
// must copy it first.
TEST(ConstRoundGeometry, APointSpineOnThePlaneRootMovesTheRootTowardsTheEdge) {
    cylinder_model m;
    set_const_round(m.top, 5.0);
    ATTRIB_CONST_ROUND* round = round_on(m.top);
    const plane before = round->def_plane();
    const position centre(0, 0, m.top->mid_pos().z() - 5.0);
    round->set_def_plane(plane(centre, before.normal()));
    ffblend_geom* g = geometry_of(round);
    ASSERT_NE(g, nullptr);
    const vector to_mid = m.top->mid_pos() - centre;
    const unit_vector& n = before.normal();
    // The part of to_mid along the normal is taken out, so the new root stays in the same plane;
    // the root then moves by a tenth of what is left.
    const position expected = centre + 0.1 * (to_mid - (to_mid % n) * n);
    EXPECT_NEAR((round->def_plane().root_point() - expected).len(), 0.0, tol);
    g->remove();
}

// The tightest bend of an ellipse has radius b * b / a at the ends of its long axis, here 0.5 *
// 0.5 / 1 = 0.25. That is far below the round's radius of 2, so a pipe about this spine would fold
// over itself.
TEST(ConstRoundGeometry, ASpineTighterThanTheRadiusIsTooBigForAPipe) {
    block_edge m;
    set_const_round(m.edge, 2.0);
    const unit_vector up(0, 0, 1);
    const ellipse spine(position(0, 0, 0), up, vector(1, 0, 0), 0.5);
    const ellipse outside(position(0, 0, 0), up, vector(2, 0, 0), 0.5);
    const ellipse inside(position(0, 0, 0), up, vector(0.5, 0, 0), 0.5);
    ffblend_geom* g = new ffblend_geom(point_cur(outside), point_cur(inside), point_cur(spine), nullptr);
    // The range includes parameter 0, the end of the major axis, where the spine bends most.
    g->spine.set_range(interval(-1.0, 1.0));
    // The surface step is called on its own with hand-made curves, which lets the test reach an
    // error that the block's straight edge would not give.
    EXPECT_EQ(raised([&] { round_on(m.edge)->find_ffblend_surface(g); }), "BL_BLEND_TOO_BIG");
    EXPECT_EQ(g->blend_surf, nullptr);
    g->remove();
}

// The ball's centre runs on a circle of radius 5 - 1 = 4, which is the major radius of the torus,
// and its own radius of 1 is the minor one. It touches the top plane on a circle of radius 4 and
// the side on one of radius 5.
TEST(ConstRoundGeometry, TopEdgeOfACylinderGivesATorus) {
    cylinder_model m;
    ASSERT_NE(m.top, nullptr);
    set_const_round(m.top, 1.0);
    ffblend_geom* g = geometry_of(round_on(m.top));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->blend_surf, nullptr);
    ASSERT_EQ(g->blend_surf->type(), torus_type);
    const auto& tor = static_cast<const torus&>(*g->blend_surf);
    EXPECT_NEAR(tor.major_radius(), 4.0, tol);
    EXPECT_NEAR(tor.minor_radius(), 1.0, tol);
    ASSERT_TRUE(g->left_spring.is_circle() && g->right_spring.is_circle());
    double radii[2] = {static_cast<const ellipse*>(g->left_spring.cur())->major_radius(),
                       static_cast<const ellipse*>(g->right_spring.cur())->major_radius()};
    // Sorted because which face is left and which is right is not fixed by this test; the smaller
    // circle is the one on the top.
    if (radii[0] > radii[1]) std::swap(radii[0], radii[1]);
    EXPECT_NEAR(radii[0], 4.0, tol);
    EXPECT_NEAR(radii[1], 5.0, tol);
    g->remove();
}

TEST(ConstChamferGeometry, BlockEdgeGivesAPlaneThroughTheContactLines) {
    block_edge m;
    set_const_chamfer(m.edge, 2.0, 3.0);
    ATTRIB_CONST_CHAMFER* chamfer = chamfer_on(m.edge);
    // Before any geometry exists the size is the sum of the ranges, 2 + 3 = 5. The request below
    // replaces this estimate with a tighter one, so the same call gives 3 at the end of the test.
    EXPECT_EQ(chamfer->blend_size(1), 5.0);
    ffblend_geom* g = geometry_of(chamfer);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->blend_surf, nullptr);
    EXPECT_EQ(g->blend_surf->type(), plane_type);
    ASSERT_TRUE(g->left_spring.is_straight() && g->right_spring.is_straight());
    const position lp = static_cast<const straight*>(g->left_spring.cur())->root_point();
    const position rp = static_cast<const straight*>(g->right_spring.cur())->root_point();
    EXPECT_NEAR(distance_from_edge(m.edge, lp), 2.0, 1e-6);
    EXPECT_NEAR(distance_from_edge(m.edge, rp), 3.0, 1e-6);
    // Left contact on the left face, right on the right face; the plane holds both lines.
    EXPECT_TRUE(chamfer->left_face()->geometry()->equation().test_point_tol(lp, 1e-9));
    EXPECT_TRUE(chamfer->right_face()->geometry()->equation().test_point_tol(rp, 1e-9));
    EXPECT_TRUE(g->blend_surf->test_point_tol(lp, 1e-9));
    EXPECT_TRUE(g->blend_surf->test_point_tol(rp, 1e-9));
    // The spine is the corner where the contact normals meet: offsets 3 and 2.
    EXPECT_NEAR(chamfer->blend_size(1), 3.0, 1e-6);
    g->remove();
}

// A circle paired with a straight line is a combination for which no chamfer surface is made. The
// error must come before anything is stored, so the surface pointer is still null afterwards.
TEST(ConstChamferGeometry, SpringKindsWithoutASurfaceAreRefused) {
    block_edge m;
    set_const_chamfer(m.edge, 2.0, 3.0);
    ATTRIB_CONST_CHAMFER* chamfer = chamfer_on(m.edge);
    const ellipse ring(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    const straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    ffblend_geom* g = new ffblend_geom(point_cur(ring), point_cur(line), point_cur(), nullptr);
    EXPECT_EQ(raised([&] { chamfer->find_ffblend_surface(g); }), "BL_CHAMFER_NOT_IMPL");
    EXPECT_EQ(g->blend_surf, nullptr);
    // The separate spring curve step is refused for a chamfer. The full request in the tests
    // around this one still delivers the springs.
    EXPECT_EQ(raised([&] { chamfer->find_ffblend_spring_curves(nullptr, 0, 0, nullptr, nullptr, NULL_REF); }),
              "BL_CHAMFER_NOT_IMPL");
    g->remove();
}

TEST(ConstChamferGeometry, ContactNormalsThatNeverMeetRaiseChamferError) {
    // Both sides on the top plane: each contact normal lies across the other side's direction.
    block_edge m;
    set_const_chamfer(m.edge, 2.0, 3.0);
    ATTRIB_CONST_CHAMFER* chamfer = chamfer_on(m.edge);
    // With one plane on both sides the two contact normals are parallel, so there is no corner in
    // which the spine could lie.
    chamfer->set_right_face(chamfer->left_face());
    EXPECT_EQ(raised([&] { (void)geometry_of(chamfer); }), "BL_CHAMF_ERR");
    // A failed request must leave nothing in the cache, or the next one would return half-made
    // geometry as if it were finished.
    EXPECT_EQ(chamfer->cached_geometry(), nullptr);
}

// A return of 0 means that the iteration did not converge, but the point is filled in all the
// same. A caller has to look at the return value before using it.
TEST(ConstChamferGeometry, ContactIterationStopsWithItsFirstEstimateWhenTheCircleIsMissed) {
    // The support x = 5 lies beyond the range 2 from the root: the step along the section
    // misses the circle of the range.
    const plane support(position(5, 0, 0), unit_vector(1, 0, 0));
    position p;
    unit_vector n, t;
    // The foot of the root on the support is (5, 0, 0). The step of 2 goes along the normal
    // crossed with the section direction, x cross z = -y, which gives (5, -2, 0).
    EXPECT_EQ(iterate_to_chamfer_point(support, position(0, 0, 0), vector(0, 0, 1), 2.0, 1, p, n, t), 0);
    EXPECT_NEAR((p - position(5, -2, 0)).len(), 0.0, tol);
    EXPECT_NEAR(n.x(), 1.0, tol);
    // On a plane through the root it converges after one step onto the range.
    const plane through(position(0, 0, 0), unit_vector(0, 0, 1));
    EXPECT_EQ(iterate_to_chamfer_point(through, position(0, 0, 0), vector(1, 0, 0), 2.0, 1, p, n, t), 1);
    EXPECT_NEAR((p - position(0, 0, 0)).len(), 2.0, tol);
}

// An editor that keeps the faces' own surfaces; optionally it fails when asked to move the
// defining point.
class keeping_editor : public BLEND_EDIT {
public:
    explicit keeping_editor(bool fail = false) : fail_(fail) {}
    box blend_region() override { return box(position(-6, -6, -6), position(6, 6, 6)); }
    // Handing back the face's present surface makes the recompute work on unchanged supports, so
    // the blend should come out as it was recorded.
    SURFACE* support_surface(COEDGE* coedge) override { return coedge->loop()->face()->geometry(); }
    int adjust_def_point(COEDGE*, const position&, double, position&) override {
        // The error is raised from inside a callback, so it has to travel out through the
        // recompute. That is the path on which the editor must still be taken back from the blend.
        if (fail_) sys_error(blending_error_code(BL_BAD_SPINE), "editor refused");
        return 0;
    }

private:
    bool fail_;
};

// The top face of a block recorded as an explicit round of radius 1 between two sides.
struct explicit_round_model {
    // The block comes first because the three faces below are looked up in it while the members
    // are initialised.
    block_model block;
    FACE* face = block.face_towards(vector(0, 0, 1));
    FACE* left = block.face_towards(vector(0, 1, 0));
    FACE* right = block.face_towards(vector(1, 0, 0));
    explicit_round_model() {
        // The supports face +y and +x and so meet along the z direction, which makes a plane with
        // a z normal a square section of the round.
        plane mid(position(4.5, 4.5, 0), unit_vector(0, 0, 1));
        EXPECT_EQ(set_exp_const_round(face, left, right, 1.0, 1, mid), 1);
    }
};

// The caller owns everything the recompute returns: the array, the entries and the spring list of
// each entry. Entries are null for faces that had no blend.
void free_results(blend_info** results, int n) {
    for (int i = 0; i < n; ++i) {
        if (results[i] == nullptr) continue;
        for (spring_curve_info* s = results[i]->springs(); s != nullptr;) {
            // The link has to be read before the node is deleted.
            spring_curve_info* next = s->next();
            delete s;
            s = next;
        }
        delete results[i];
    }
    delete[] results;
}

// With a count of zero the face array may be null. The result is still a real array, which the
// caller has to free like any other.
TEST(RecomputeAllBlends, NoFacesGiveAnEmptyArray) {
    keeping_editor editor;
    blend_info** results = recompute_all_blends(0, nullptr, &editor);
    EXPECT_NE(results, nullptr);
    free_results(results, 0);
}

TEST(RecomputeAllBlends, ExplicitRoundGetsFreshGeometryAndGivesTheEditorBack) {
    explicit_round_model m;
    keeping_editor editor;
    FACE* faces[2] = {m.left, m.face};  // a face without a blend, then the blend face
    blend_info** results = recompute_all_blends(2, faces, &editor);
    ASSERT_NE(results, nullptr);
    // The results keep the places of the input faces, so a face without a blend leaves a null slot
    // and does not shift the others.
    EXPECT_EQ(results[0], nullptr);
    ASSERT_NE(results[1], nullptr);
    ASSERT_NE(results[1]->blend_surface(), nullptr);
    EXPECT_EQ(results[1]->blend_surface()->type(), cone_type);
    // The springs come as a list in the order left, right. Each is tied to the edge that the blend
    // face shares with the support on that side.
    spring_curve_info* left = results[1]->springs();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(left->next(), nullptr);
    EXPECT_NE(left->spring_curve(), nullptr);
    EXPECT_EQ(left->entity(), adjacent(m.face, m.left));
    EXPECT_EQ(left->next()->entity(), adjacent(m.face, m.right));
    auto* blend = static_cast<ATTRIB_FFBLEND*>(find_ffblend(m.face));
    // The editor is attached to the blend just for the recompute. A pointer left behind would
    // outlive the local editor of the caller.
    EXPECT_EQ(blend->lop(), nullptr);
    // The fresh geometry stays cached on the blend after the editor has gone.
    EXPECT_NE(blend->cached_geometry(), nullptr);
    free_results(results, 2);
}

TEST(RecomputeAllBlends, AnErrorTakesTheEditorBackAndPassesOn) {
    explicit_round_model m;
    keeping_editor failing(/*fail=*/true);
    FACE* faces[1] = {m.face};
    EXPECT_EQ(raised([&] { (void)recompute_all_blends(1, faces, &failing); }), "BL_BAD_SPINE");
    // The same rule as on the normal path: the editor must be detached even when the callback
    // raises an error.
    EXPECT_EQ(find_ffblend(m.face)->lop(), nullptr);
}

TEST(RecomputeAllBlends, FacesAreAnnouncedWithOrdinalSuffixes) {
    block_model block;
    ENTITY_LIST all;
    get_faces(block.body, all);
    FACE* faces[12];
    // A block has six faces, so the index wraps round and each face is passed twice. Twelve
    // entries are needed to reach the ordinal 11th, which must not follow the rule that gives 1st.
    for (int i = 0; i < 12; ++i) faces[i] = static_cast<FACE*>(all[i % all.count()]);
    keeping_editor editor;
    std::string trace = traced_at("blending", 30, [&] { free_results(recompute_all_blends(12, faces, &editor), 12); });
    EXPECT_NE(trace.find("recompute_all_blends called for 12 faces"), std::string::npos);
    EXPECT_NE(trace.find("processing 1st face"), std::string::npos);
    EXPECT_NE(trace.find("processing 2nd face"), std::string::npos);
    EXPECT_NE(trace.find("processing 3rd face"), std::string::npos);
    EXPECT_NE(trace.find("processing 11th face"), std::string::npos);
    EXPECT_EQ(trace.find("processing 11st face"), std::string::npos);
}

}  // namespace

namespace {

// A round of radius 1 recorded on a face between the side of an upright cylinder of radius 5
// and a plane tilted 30 degrees across it: the spine is an ellipse, so the surface is a pipe.
TEST(ConstRoundGeometry, ObliquePlaneAcrossACylinderGivesAPipe) {
    cylinder_model cyl;
    block_model block(20.0);
    const double tilt = std::numbers::pi / 6;
    // The z direction after a turn of 30 degrees about x, and so the normal that the block's top
    // face has after the transform below.
    const unit_vector tilted(0, -std::sin(tilt), std::cos(tilt));
    ASSERT_TRUE(api_transform_entity(block.body, rotate_transf(tilt, vector(1, 0, 0))).ok());
    // The block is 20 wide, so its top face lies 10 from its centre. Moving the centre to 10 below
    // (0, 0, 5) along the tilted normal puts that face through the point (0, 0, 5) on the
    // cylinder's axis.
    ASSERT_TRUE(api_transform_entity(block.body, translate_transf(position(0, 0, 5) - 10.0 * tilted - position(0, 0, 0)))
                    .ok());
    FACE* side = nullptr;
    ENTITY_LIST faces;
    get_faces(cyl.body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (static_cast<FACE*>(faces[i])->geometry()->equation().type() == cone_type) side = static_cast<FACE*>(faces[i]);
    ASSERT_NE(side, nullptr);
    FACE* cut = block.face_towards(tilted);
    // This face only carries the attribute. It is not a support, and its own shape plays no part
    // in the blend.
    FACE* record = block.face_towards(-tilted);
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(record, nullptr);
    // The cut plane moves 1 along its normal, which lowers it by 1 / cos(30 degrees), about 1.155,
    // when measured along z. The spine plane therefore crosses the axis at about 3.845.
    const double spine_z = 5.0 - 1.0 / std::cos(tilt);
    // The point (4, 0, spine_z) is on the spine: 4 = 5 - 1 from the axis, and the tilted plane
    // does not change height along x. The normal is the direction of the ellipse at that point, so
    // the section is square to it.
    plane mid(position(4, 0, spine_z), unit_vector(0, std::cos(tilt), std::sin(tilt)));
    ASSERT_EQ(set_exp_const_round(record, side, cut, 1.0, 1, mid), 1);
    ffblend_geom* g = geometry_of(round_on(record));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->spine.is_curve());
    EXPECT_EQ(g->spine.cur()->type(), ellipse_type);
    ASSERT_NE(g->blend_surf, nullptr);
    ASSERT_EQ(g->blend_surf->type(), spline_type);
    EXPECT_STREQ(static_cast<const spline*>(g->blend_surf)->get_spl_sur().type_name(), "pipesur");
    ASSERT_NE(g->left_spring.bl_pcur(), nullptr);
    ASSERT_NE(g->right_spring.bl_pcur(), nullptr);
    // Points of the pipe lie at the radius from the spine.
    interval v = g->spine.cur()->param_range();
    for (double f : {0.1, 0.5, 0.9}) {
        // The second parameter is taken from the spine's range and runs along the pipe. The three
        // fractions sample it near both ends and in the middle.
        position p = g->blend_surf->eval_position(par_pos(0.5, v.interpolate(f)));
        position foot;
        g->spine.cur()->point_perp(p, foot);
        // The tolerance is wider than for the closed-form surfaces, because the pipe is a spline
        // surface.
        EXPECT_NEAR((p - foot).len(), 1.0, 1e-3) << f;
    }
    g->remove();
}

}  // namespace

namespace {

TEST(ConstRoundGeometry, RequestsAreTracedUnderBlending) {
    block_edge m;
    set_const_round(m.edge, 2.0);
    ATTRIB_CONST_ROUND* round = round_on(m.edge);
    // This quiet request also fills the cache, so the recompute lines expected next would be
    // absent if the cache were not dropped first. The lambda gives back its use at once, here and
    // in the requests below.
    std::string quiet = traced_at("blending", 10, [&] { geometry_of(round)->remove(); });
    EXPECT_EQ(quiet.find("spring curves and surface"), std::string::npos);
    round->set_left_face(nullptr);  // drops the cache
    std::string first = traced_at("blending", 30, [&] { geometry_of(round)->remove(); });
    EXPECT_NE(first.find("recomputing blend geometry"), std::string::npos);
    EXPECT_NE(first.find("round surface made is "), std::string::npos);
    EXPECT_NE(first.find("spring curves and surface for const round: "), std::string::npos);
    std::string again = traced_at("blending", 30, [&] { geometry_of(round)->remove(); });
    EXPECT_NE(again.find("returning already-stored geometry"), std::string::npos);
    EXPECT_EQ(again.find("recomputing blend geometry"), std::string::npos);
}

// Level 20 reports the contact points that were found, and the single steps of the iteration wait
// for level 30. The closing line names an ffblend where a round's names a const round.
TEST(ConstChamferGeometry, ContactPointsAreTracedFromLevel20) {
    block_edge m;
    set_const_chamfer(m.edge, 2.0, 3.0);
    std::string trace = traced_at("blending", 20, [&] { geometry_of(chamfer_on(m.edge))->remove(); });
    EXPECT_NE(trace.find("Chamfer pt: at "), std::string::npos);
    EXPECT_EQ(trace.find("Chamfer pt: 0, res"), std::string::npos);  // a level-30 line
    EXPECT_NE(trace.find("spring curves and surface for ffblend: "), std::string::npos);
}

}  // namespace

namespace {

// A round between the spline top of the wiggle solid and a plane side has no closed form: it is
// marched, and the marched geometry is cached like the closed form's.
TEST(ConstRoundGeometry, WithoutAClosedFormTheRoundIsMarched) {
    wiggle_model w;
    EDGE* edge = w.edge;
    ASSERT_NE(edge, nullptr);
    set_const_round(edge, 1.0);
    ATTRIB_CONST_ROUND* round = round_on(edge);
    EXPECT_FALSE(simple_intersection(round->left_face()->geometry()->equation(),
                                     round->right_face()->geometry()->equation(), round->signed_radius()));
    ffblend_geom* g = nullptr;
    // The helper returns an empty string when nothing was raised. Running the request through it
    // turns an error into a readable failure with its identifier.
    EXPECT_EQ(raised([&] { g = geometry_of(round); }), "");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->blend_surf, nullptr);
    EXPECT_STREQ(static_cast<const spline*>(g->blend_surf)->get_spl_sur().type_name(), "pipesur");
    EXPECT_TRUE(g->left_spring.is_curve() && g->right_spring.is_curve());
    EXPECT_EQ(round->cached_geometry(), g);
    g->remove();
}

TEST(ConstRoundGeometry, WithTheRollingBallOptionTheFallbackIsARollingBallSurface) {
    wiggle_model w;
    EDGE* edge = w.edge;
    ASSERT_NE(edge, nullptr);
    set_const_round(edge, 1.0);
    option_header* option = find_option("rb_replace_pipe");
    option->push(1);
    ffblend_geom* g = nullptr;
    std::string error = raised([&] { g = geometry_of(round_on(edge)); });
    // Popped before the first ASSERT that follows, since a failing ASSERT leaves the test and
    // would keep the option on for later ones. An error from the request is caught by raised, so
    // this line is reached in that case too.
    option->pop();
    EXPECT_EQ(error, "");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->blend_surf, nullptr);
    ASSERT_EQ(g->blend_surf->type(), spline_type);
    // The one difference from the test above is the option, which changes the surface from a pipe
    // to a rolling ball one. The caching is the same.
    EXPECT_STREQ(static_cast<const spline*>(g->blend_surf)->get_spl_sur().type_name(), "rbblnsur");
    EXPECT_EQ(round_on(edge)->cached_geometry(), g);
    g->remove();
}

}  // namespace

namespace {

// A chamfer on the top edge of a cylinder: coaxial circular springs, and a cone between them
// through both.
TEST(ConstChamferGeometry, CylinderTopEdgeGivesAConeThroughBothSprings) {
    cylinder_model m;
    ASSERT_NE(m.top, nullptr);
    set_const_chamfer(m.top, 1.0, 2.0);
    ATTRIB_CONST_CHAMFER* chamfer = chamfer_on(m.top);
    ffblend_geom* g = geometry_of(chamfer);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->left_spring.is_circle() && g->right_spring.is_circle());
    ASSERT_NE(g->blend_surf, nullptr);
    ASSERT_EQ(g->blend_surf->type(), cone_type);
    const auto& chamfer_cone = static_cast<const cone&>(*g->blend_surf);
    // The axis may point up or down, so only its line is checked.
    EXPECT_NEAR(std::fabs(chamfer_cone.direction().z()), 1.0, tol);
    for (const point_cur* spring : {&g->left_spring, &g->right_spring}) {
        const curve& c = *spring->cur();
        for (double t : {0.0, 1.0, 2.5})
            EXPECT_TRUE(chamfer_cone.test_point_tol(c.eval_position(t), 1e-6)) << t;
    }
    // The contact on each face lies at its range from the edge, measured in the cross-section.
    const double top_z = m.top->mid_pos().z();
    double radii[2] = {static_cast<const ellipse*>(g->left_spring.cur())->major_radius(),
                       static_cast<const ellipse*>(g->right_spring.cur())->major_radius()};
    double heights[2] = {static_cast<const ellipse*>(g->left_spring.cur())->centre().z(),
                         static_cast<const ellipse*>(g->right_spring.cur())->centre().z()};
    // Which spring lies on the top face is read from its height, because the left and right faces
    // are not fixed here.
    int on_top = std::fabs(heights[0] - top_z) < tol ? 0 : 1;
    EXPECT_NEAR(heights[on_top], top_z, tol);
    EXPECT_NEAR(radii[1 - on_top], 5.0, tol);
    // The first difference is the range on the top and the second the range down the side. Their
    // sum is 1 + 2 = 3 whichever face is left; with left on top the circle has radius 4 and the
    // other lies 2 below the edge.
    EXPECT_NEAR(5.0 - radii[on_top] + top_z - heights[1 - on_top], 3.0, 1e-6);
    g->remove();
}

}  // namespace

namespace {

// The side of a cylinder of radius 5 offset by 5 collapses onto its axis; the spline top of the
// wiggle solid has no closed-form offset, so the axis meets its general (fitted) offset.
TEST(ConstRoundGeometry, AnAxisMeetsTheGeneralOffsetOfASplineSupport) {
    cylinder_model cyl;
    wiggle_model w;
    FACE* side = nullptr;
    ENTITY_LIST faces;
    get_faces(cyl.body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (static_cast<FACE*>(faces[i])->geometry()->equation().type() == cone_type) side = static_cast<FACE*>(faces[i]);
    FACE* top = nullptr;
    FACE* record = nullptr;
    // The list is used again for the second body, and clearing it makes sure that no face of the
    // cylinder is taken as the record.
    faces.clear();
    get_faces(w.body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        // The first spline face becomes the support, and the first face not taken for that becomes
        // the record, which merely carries the attribute.
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry()->equation().type() == spline_type && top == nullptr) top = f;
        else if (record == nullptr) record = f;
    }
    ASSERT_NE(side, nullptr);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(record, nullptr);
    // The supports belong to two separate bodies, and the blend is recorded between them all the
    // same. The radius equals the cylinder's, which is what reduces its offset to the axis.
    ASSERT_EQ(set_exp_const_round(record, side, top, 5.0, 1, plane(position(0, 0, 0), unit_vector(1, 0, 0))), 1);
    // Only the spine is asked for, so the test does not depend on springs or a surface being found
    // for this unusual pair.
    ffblend_geom* g = round_on(record)->find_ffblend_spine(0, 0, nullptr, nullptr, NULL_REF);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->spine.is_point());
    const position centre = g->spine.pos();
    EXPECT_NEAR(std::hypot(centre.x(), centre.y()), 0.0, 1e-6);  // on the cylinder's axis
    position foot;
    top->geometry()->equation().point_perp(centre, foot);
    EXPECT_NEAR((centre - foot).len(), 5.0, 1e-3);  // within the fitted offset's tolerance
    g->remove();
}

}  // namespace
