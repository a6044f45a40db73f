// Blends whose ball rests on a vertex of the body (vertex-face and vertex-edge), carried to the
// body. A ball rolling round the apex of a pyramid standing on a plate (or pointing down into a
// pit in it) gives the plate with a tent over the spike (or a flared hole in place of the pit);
// the rest are refused with the body, its volume and its blend request as they were
// (docs/blending.md, "Blends resting on edges or vertices").
#include "rondext_models.hxx"
#include "blended_body_checks.hxx"
#include "body_counts.hxx"
#include "makrin/primitives.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/torus.hxx"
#include "solcore/values.hxx"

#include <cmath>

namespace {

enum class other_support { face, edge };

struct vertex_case {
    const char* what;
    position far_corner;      // the block runs from the origin to it
    other_support other;
    position other_middle;    // the middle of the face or edge the ball also touches
    double radius;
    bl_convexity convexity;
    position help;
};

// The request's geometry, made on its own (the attribute's first blend on the body).
err_mess_type make_geometry_of(BODY* body) {
    auto* att = static_cast<ATT_BL_CR*>(find_attrib(body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    if (att == nullptr) return -1;
    return catch_error([&] { att->make_blend_geom(); });
}

// The request between the block's vertex at `corner` and `other`, with its geometry made on its
// own; the request's attribute (null where either step fails, after a test failure).
ATT_BL_CR* request_with_geometry(block& b, const position& corner, ENTITY* other, bl_convexity convexity,
                                 const position& help, double radius) {
    VERTEX* vertex = vertex_at_point(b.body, corner);
    EXPECT_TRUE(vertex && other);
    if (vertex == nullptr || other == nullptr) return nullptr;
    EXPECT_TRUE(api_set_ee_cr_blend(b.body, vertex, other, convexity, help, radius).ok());
    EXPECT_EQ(make_geometry_of(b.body), 0);
    return static_cast<ATT_BL_CR*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
}

ENTITY* other_entity(block& b, const vertex_case& c) {
    if (c.other == other_support::face) return b.face_at(c.other_middle);
    return b.edge_at(c.other_middle);
}

// The square pyramid of height 4 whose base's corners lie 1 from its axis, standing on the top
// z = 0 of a plate 2 thick (a spike, apex (0, 0, 4)), or cut into a plate 14 thick (a pit, apex
// (0, 0, -4)); the plates run from -w to w in y and from -w to `x_high` (w unless given) in x.
// The model is then moved by `moved`.
enum class apex_kind { spike, pit };

struct apex_plate {
    block plate;
    apex_kind kind;
    double half_width;
    double x_high;
    transf moved;
    explicit apex_plate(apex_kind k, double w = 15.0, const transf& m = transf(), double high = 0.0)
        : plate(position(-w, -w, k == apex_kind::spike ? -2 : -14), position(high > 0.0 ? high : w, w, 0)), kind(k),
          half_width(w), x_high(high > 0.0 ? high : w), moved(m) {
        BODY* pyramid = nullptr;
        EXPECT_TRUE(api_make_pyramid(4.0, 1.0, 1.0, 0.0, 4, pyramid).ok());
        const transf placed = kind == apex_kind::spike
                                  ? translate_transf(vector(0, 0, 2))
                                  : rotate_transf(M_PI, vector(1, 0, 0)) * translate_transf(vector(0, 0, -2));
        EXPECT_TRUE(api_apply_transf(pyramid, placed).ok());
        change_body_trans(pyramid, nullptr);
        const outcome joined = kind == apex_kind::spike ? api_unite(pyramid, plate.body) : api_subtract(pyramid, plate.body);
        EXPECT_TRUE(joined.ok()) << joined.error_ident();
        EXPECT_TRUE(api_apply_transf(plate.body, moved).ok());
        change_body_trans(plate.body, nullptr);
    }
    double plate_volume() const {
        return (half_width + x_high) * 2.0 * half_width * (kind == apex_kind::spike ? 2.0 : 14.0);
    }
    // The plate with the spike on it or the pit in it (the pyramid's volume is 8/3).
    double volume() const { return plate_volume() + (kind == apex_kind::spike ? 8.0 / 3.0 : -8.0 / 3.0); }
    outcome request(bl_convexity convexity, double radius) {
        VERTEX* apex = vertex_at_point(plate.body, position(0, 0, kind == apex_kind::spike ? 4 : -4) * moved);
        FACE* top = plate.face_at(position(0.5 * (x_high - half_width), 0, 0) * moved);
        EXPECT_TRUE(apex && top);
        const position help = position(4, 0, kind == apex_kind::spike ? 5 : -5) * moved;
        return api_set_ee_cr_blend(plate.body, apex, top, convexity, help, radius);
    }
};

// The solid under the ball's arc from the apex, h over (or under) the plate, to its contact with
// the plate, turned about the apex's axis: 2 pi times the integral over the contact circle's
// radius R = sqrt(2 r h - h^2) of r - sqrt(r^2 - (s - R)^2) by s ds.
double tent_volume(double r, double h) {
    const double R = std::sqrt(2.0 * r * h - h * h);
    const double under_circle = 0.5 * (R * (r - h) + r * r * std::asin(R / r));
    const double moment = (r * r * r - (r - h) * (r - h) * (r - h)) / 3.0;
    return 2.0 * M_PI * (0.5 * r * R * R - R * under_circle + moment);
}

// The tent over the square |x|, |y| <= w (the contact circle of radius R crossing its sides, its
// corners outside it: w < R < w sqrt 2): the whole tent less four caps beyond the sides, each 2
// times the integral over s from w to R of the tent's height r - sqrt(r^2 - (s - R)^2) by s
// acos(w / s) ds, taken with s = w + u^2 (smooth in u) by Simpson's rule.
double tent_volume_over_square(double r, double h, double w) {
    const double R = std::sqrt(2.0 * r * h - h * h);
    const auto integrand = [&](double u) {
        const double s = w + u * u;
        const double height = r - std::sqrt(r * r - (s - R) * (s - R));
        return 2.0 * height * s * std::acos(w / s) * 2.0 * u;
    };
    const int steps = 4000;
    const double top = std::sqrt(R - w), du = top / steps;
    double sum = integrand(0.0) + integrand(top);
    for (int i = 1; i < steps; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(i * du);
    return tent_volume(r, h) - 4.0 * sum * du / 3.0;
}

}  // namespace

// A ball of radius 6 rolling round the apex of the spike (4 over the plate) touches the plate on
// the circle of radius sqrt(32) about the spike's foot and never touches the spike's edges: the
// concave round's sheet is a cone at the apex, flaring out to the plate, and the spike lies
// inside it; the body is the plate with the tent over the spike, 1800 + 50.22 (the sheet's face,
// the plate's top with the contact circle for its hole, the other five: 7 faces, 14 edges, 10
// vertices). Mirrored, the convex round about the apex of the pit 4 deep flares the pit into a
// hole of the same shape, 12600 - 50.22. Each body is checked, measured, and saved and restored;
// the spike's and the pit's, turned about (1, 1, 0) and moved, give the same bodies.
TEST(VertexSupportBlendedBodies, RoundAboutTheApexOfASpikeOrAPitGivesItsBody) {
    EXPECT_NEAR(tent_volume(6.0, 4.0), 50.22080, 1e-5);
    const transf turned = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(3, -2, 5));
    const struct {
        apex_kind kind;
        bl_convexity convexity;
        double sign;
        transf moved;
    } cases[] = {
        {apex_kind::spike, bl_convexity_concave, 1.0, transf()},
        {apex_kind::pit, bl_convexity_convex, -1.0, transf()},
        {apex_kind::spike, bl_convexity_concave, 1.0, turned},
        {apex_kind::pit, bl_convexity_convex, -1.0, turned},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        apex_plate model(c.kind, 15.0, c.moved);
        ASSERT_EQ(count_body(model.plate.body), (body_counts{10, 20, 13}));
        ASSERT_NEAR(body_volume(model.plate.body), model.volume(), 1e-9);
        ASSERT_TRUE(model.request(c.convexity, 6.0).ok());
        const outcome fixed = fix_blends_of(model.plate.body);
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident();
        EXPECT_EQ(count_body(model.plate.body), (body_counts{7, 14, 10}));
        EXPECT_EQ(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        expect_blended(model.plate.body, model.plate_volume() + c.sign * tent_volume(6.0, 4.0), "round about the apex",
                       1e-6);
        ENTITY* restored = save_and_restore(model.plate.body, /*text=*/false, 200);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(count_body(restored), (body_counts{7, 14, 10}));
        restored->lose();
    }
}

// On the plate (-5, -5, -2)-(5, 5, 0) the spike's contact circle (radius sqrt(32) = 5.66) runs off
// the top over the plate's sides (the corners, 7.07 from the axis, stay outside it): the sheet is
// capped by the sides' planes grown over it, and the body is the plate with the tent over the
// square, 200 + 50.1451 (10 faces: the tent, the top's four corners, the four sides grown by the
// tent's sections, the bottom; 26 edges; 18 vertices). On the plate (-15, -15, -2)-(5, 15, 0)
// only the side x = 5 cuts the tent, 1200 + 50.2208 less one cap of 0.0189 (7 faces, 17 edges, 12
// vertices). Mirrored, the pit in the plate (-5, -5, -14)-(5, 5, 0): the flare breaks out through
// the plate's four sides, which cut the sheet below the top (the blending library's capping
// intersects the spindle torus with each side): the same counts, 1400 - 50.1451; on the plate
// (-15, -15, -14)-(5, 15, 0), through the side x = 5 alone, 8400 - (50.2208 - 0.0189). Each body
// is checked, measured, saved and restored; turned about (1, 1, 0) and moved they give the same
// bodies. The pit's side cuts carry the capping's fitted parameter curves, through which the
// volume is measured to about 1e-8 of itself (up to 1.2e-5 here), the spikes' to 1e-9.
TEST(VertexSupportBlendedBodies, RoundAboutASpikeOnANarrowPlateIsCappedByThePlatesSides) {
    const double tent = tent_volume(6.0, 4.0);
    const double over_square = tent_volume_over_square(6.0, 4.0, 5.0);
    EXPECT_NEAR(over_square, 50.14505, 1e-5);
    const double one_cap = 0.25 * (tent - over_square);
    const transf turned = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(3, -2, 5));
    const struct {
        apex_kind kind;
        double half_width;
        double x_high;
        body_counts before, after;
        double tent_kept;
    } cases[] = {
        {apex_kind::spike, 5.0, 5.0, {10, 20, 13}, {10, 26, 18}, over_square},
        {apex_kind::spike, 15.0, 5.0, {10, 20, 13}, {7, 17, 12}, tent - one_cap},
        {apex_kind::pit, 5.0, 5.0, {10, 20, 13}, {10, 26, 18}, over_square},
        {apex_kind::pit, 15.0, 5.0, {10, 20, 13}, {7, 17, 12}, tent - one_cap},
    };
    int index = 0;
    for (const auto& c : cases)
        for (const transf& moved : {transf(), turned}) {
            SCOPED_TRACE(index++);
            const bool spike = c.kind == apex_kind::spike;
            apex_plate model(c.kind, c.half_width, moved, c.x_high);
            ASSERT_EQ(count_body(model.plate.body), c.before);
            ASSERT_TRUE(model.request(spike ? bl_convexity_concave : bl_convexity_convex, 6.0).ok());
            const outcome fixed = fix_blends_of(model.plate.body);
            ASSERT_TRUE(fixed.ok()) << fixed.error_ident();
            EXPECT_EQ(count_body(model.plate.body), c.after);
            EXPECT_EQ(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
            expect_blended(model.plate.body, model.plate_volume() + (spike ? c.tent_kept : -c.tent_kept),
                           "apex on a narrow plate", spike ? 1e-5 : 2e-5);
            ENTITY* restored = save_and_restore(model.plate.body, /*text=*/false, 200);
            ASSERT_NE(restored, nullptr);
            EXPECT_EQ(count_body(restored), c.after);
            restored->lose();
        }
}

// What the rule does not cover is refused with the body as it was: the spike's round convex (the
// sheet's normal would point into the tent it adds: once kept the tent less the spike, inside
// out) and the pit's concave; the spike's round at radius 4.5 (the ball's centres 0.5 over the
// apex, the circle of radius sqrt(20) about the axis: the ball swallows the spike's edges over
// part of its round, where it leaves the apex for an edge and the sheet would end in no face of
// the body); at radius 3 the ball's centres lie 1 under the apex, and the arc from the apex to the
// plate runs across the axis (the torus is a spindle there).
TEST(VertexSupportBlendedBodies, RoundsAboutAnApexThatTheRuleDoesNotCoverAreRefused) {
    const struct {
        apex_kind kind;
        bl_convexity convexity;
        double radius;
        double half_width;
    } cases[] = {
        {apex_kind::spike, bl_convexity_convex, 6.0, 15.0},  {apex_kind::pit, bl_convexity_concave, 6.0, 15.0},
        {apex_kind::spike, bl_convexity_concave, 4.5, 15.0}, {apex_kind::spike, bl_convexity_concave, 3.0, 15.0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        apex_plate model(c.kind, c.half_width);
        ASSERT_TRUE(model.request(c.convexity, c.radius).ok());
        EXPECT_EQ(make_geometry_of(model.plate.body), 0);
        expect_fix_refused(model.plate.body, blending_error_code(BL_NOT_IMPLEM), body_counts{10, 20, 13},
                           model.volume());
        EXPECT_NE(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}

// The ball resting on the block's top corner (0, 0, 10). With the bottom face z = 0 the blend
// surface is a torus about the corner's vertical edge, centred r over the floor, of major radius
// sqrt(2 r h - h^2) (h = 10), never more than its minor radius r. At r = 6 (the 10-cube) the arc
// between the contacts that faces the corner crosses the axis and the sheet runs into the
// opposite quadrant; at r = 12 (a block 20 wide) the arc keeps off the axis, but the ball only
// rests on the corner (touches none of its edges) with its centre over the quadrant outside the
// block, where the floor is not, so no part of the sheet lies between two springs on the body:
// with the refusal lifted the concave sheet's open run reached the blending library's end
// capping as a side cap of one coedge and crashed there, and the convex one reached the Boolean
// with the wrong part of the torus (INCONS_REL). With the far bottom edge (y = 10, z = 0) the
// vertex-edge geometry is a rolling-ball spline, and its edge's side was never decided either.
// Every one is refused (BL_NOT_IMPLEM) with the body as it was.
TEST(VertexSupportBlendedBodies, BlendsRestingOnACornerAreRefusedWithTheBodyUnchanged) {
    const auto face = other_support::face, edge = other_support::edge;
    const auto convex = bl_convexity_convex, concave = bl_convexity_concave;
    const vertex_case cases[] = {
        {"10-cube corner with its floor, convex", position(10, 10, 10), face, position(5, 5, 0), 6.0, convex,
         position(1, 1, 6)},
        {"wide block corner with its floor, convex", position(20, 20, 10), face, position(10, 10, 0), 12.0, convex,
         position(5, 5, 12)},
        {"wide block corner with its floor, concave", position(20, 20, 10), face, position(10, 10, 0), 12.0, concave,
         position(5, 5, 12)},
        {"10-cube corner with the far bottom edge, convex", position(10, 10, 10), edge, position(5, 10, 0), 8.0,
         convex, position(2, 5, 5)},
        {"10-cube corner with the far bottom edge, concave", position(10, 10, 10), edge, position(5, 10, 0), 8.0,
         concave, position(2, 5, 5)},
    };
    for (const vertex_case& c : cases) {
        SCOPED_TRACE(c.what);
        block b(position(0, 0, 0), c.far_corner);
        const double volume = c.far_corner.x() * c.far_corner.y() * c.far_corner.z();
        VERTEX* corner = vertex_at_point(b.body, position(0, 0, 10));
        ENTITY* other = other_entity(b, c);
        ASSERT_TRUE(corner && other);
        ASSERT_TRUE(api_set_ee_cr_blend(b.body, corner, other, c.convexity, c.help, c.radius).ok());
        EXPECT_EQ(make_geometry_of(b.body), 0);
        expect_fix_refused(b.body, blending_error_code(BL_NOT_IMPLEM), body_counts{6, 12, 8}, volume);
        EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}

// The wide block's corner over its floor at r = 12: the torus is centred on the corner's edge 12
// over the floor, major radius sqrt(240 - 100) = 11.83 below its minor radius 12, so the floor's
// spring is the circle of radius 11.83 about the edge's foot and the arc from it to the corner
// (dipping 2 below the ball's centre) keeps off the axis.
TEST(VertexSupportBlendedBodies, CornerOfAWideBlockOverItsFloorIsATorusOffTheAxis) {
    block b(position(0, 0, 0), position(20, 20, 10));
    ATT_BL_CR* att = request_with_geometry(b, position(0, 0, 10), b.face_at(position(10, 10, 0)), bl_convexity_convex,
                                           position(5, 5, 12), 12.0);
    ASSERT_TRUE(att != nullptr && att->geometry() != nullptr);
    const surface* s = att->geometry()->blend_surface();
    ASSERT_EQ(s->type(), torus_type);
    const auto& tor = static_cast<const torus&>(*s);
    EXPECT_NEAR((tor.centre() - position(0, 0, 12)).len(), 0.0, 1e-9);
    EXPECT_NEAR(tor.major_radius(), std::sqrt(140.0), 1e-9);
    EXPECT_NEAR(std::fabs(tor.minor_radius()), 12.0, 1e-9);
}

// A spike of height 1 on a pedestal (the block (-w, -w, 0)-(w, w, 2) on the plate), its apex 4
// over the plate: the ball of radius 6 rests on the apex all round, but its sheet (2 - sqrt(36 -
// (s - sqrt(32))^2) over the plate at s from the axis: 0.62 at the pedestal's sides for w = 3,
// 1.76 at its corners for w = 1) runs through the pedestal, which the ball would run into. The
// union with the tent once came out as success (13 faces for w = 3); no face but the apex's and
// the plate's top may come near the sheet, so it is refused with the body as it was.
TEST(VertexSupportBlendedBodies, SpikeOnAPedestalThatPokesThroughTheSheetIsRefused) {
    for (double w : {3.0, 1.0}) {
        SCOPED_TRACE(w);
        block plate(position(-15, -15, -2), position(15, 15, 0));
        BODY* pedestal = nullptr;
        ASSERT_TRUE(api_solid_block(position(-w, -w, 0), position(w, w, 2), pedestal).ok());
        change_body_trans(pedestal, nullptr);
        ASSERT_TRUE(api_unite(pedestal, plate.body).ok());
        BODY* spike = nullptr;
        ASSERT_TRUE(api_make_pyramid(2.0, 0.5, 0.5, 0.0, 4, spike).ok());
        ASSERT_TRUE(api_apply_transf(spike, translate_transf(vector(0, 0, 3))).ok());
        change_body_trans(spike, nullptr);
        ASSERT_TRUE(api_unite(spike, plate.body).ok());
        const double volume = 1800.0 + 8.0 * w * w + 1.0 / 3.0;
        ASSERT_NEAR(body_volume(plate.body), volume, 1e-9);
        VERTEX* apex = vertex_at_point(plate.body, position(0, 0, 4));
        FACE* top = plate.face_at(position(0, 0, 0));
        ASSERT_TRUE(apex && top);
        ASSERT_TRUE(api_set_ee_cr_blend(plate.body, apex, top, bl_convexity_concave, position(4, 0, 5), 6.0).ok());
        expect_fix_refused(plate.body, blending_error_code(BL_NOT_IMPLEM), body_counts{15, 32, 21}, volume);
    }
}


// A square hole (4, -1)-(6, 1) through the plate beside the spike, under the sheet: its walls lie
// below the plate's top, but the near one (x = 4) faces the axis, and the contact circle reaches
// over the hole. With only the walls' planes asked for, the sides' capping took the hole's walls
// away and reported an 11-face body as success; a face beyond the plane that faces the axis
// blocks the rest, and the blend is refused with the body as it was (14 faces, 1800 + 8/3 - 8).
TEST(VertexSupportBlendedBodies, SpikeBesideAHoleUnderTheSheetIsRefused) {
    apex_plate model(apex_kind::spike, 15.0);
    BODY* hole = nullptr;
    ASSERT_TRUE(api_solid_block(position(4, -1, -3), position(6, 1, 1), hole).ok());
    change_body_trans(hole, nullptr);
    ASSERT_TRUE(api_subtract(hole, model.plate.body).ok());
    const double volume = model.volume() - 8.0;
    ASSERT_NEAR(body_volume(model.plate.body), volume, 1e-9);
    ASSERT_TRUE(model.request(bl_convexity_concave, 6.0).ok());
    expect_fix_refused(model.plate.body, blending_error_code(BL_NOT_IMPLEM), body_counts{14, 32, 21}, volume);
    EXPECT_NE(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

// The ball touching the 10-cube's corner V = (0, 0, 10) and rolling on its top edge E along y at
// x = z = 10 (V 10 from E's line), radius 8: its centres lie where the sphere about V meets the
// tube about E, x = (100 + y^2) / 20 from V's side, and the contact runs along E and back over
// |y| <= sqrt(2 d r - d^2) = sqrt(60). The geometry ends where the contact stops moving along E:
// the edge spring runs from y = -sqrt(60) to sqrt(60) (the ball's centre then in the plane
// z = 10 through E and V, where the band turns into its return half), and the vertex spring is
// V. The band's end sections lie in no face of the body, and the blend is refused
// (docs/blending.md, "Blends resting on edges or vertices").
TEST(VertexSupportBlendedBodies, VertexEdgeSheetEndsWhereItsContactStopsOnTheEdge) {
    block b;
    ATT_BL_CR* att = request_with_geometry(b, position(0, 0, 10), b.edge_at(position(10, 5, 10)), bl_convexity_concave,
                                           position(5, 2, 14), 8.0);
    ASSERT_TRUE(att != nullptr && att->geometry() != nullptr);
    const bl_point_curve* edge_spring = nullptr;
    const bl_point_curve* vertex_spring = nullptr;
    for (support_entity* s = att->support(); s != nullptr; s = s->next())
        (is_EDGE(s->entity()) ? edge_spring : vertex_spring) = s->spring_point_curve();
    ASSERT_TRUE(edge_spring && edge_spring->crv() && vertex_spring);
    const interval range = edge_spring->crv()->param_range();
    const position ends[2] = {edge_spring->eval_position(range.start_pt()), edge_spring->eval_position(range.end_pt())};
    const double stretch = std::sqrt(60.0);
    EXPECT_NEAR(std::min(ends[0].y(), ends[1].y()), -stretch, 1e-3);
    EXPECT_NEAR(std::max(ends[0].y(), ends[1].y()), stretch, 1e-3);
    for (const position& p : ends) {
        EXPECT_NEAR(p.x(), 10.0, 1e-6);
        EXPECT_NEAR(p.z(), 10.0, 1e-6);
    }
    EXPECT_NEAR((vertex_spring->eval_position(range.start_pt()) - position(0, 0, 10)).len(), 0.0, 1e-9);
    expect_fix_refused(b.body, blending_error_code(BL_NOT_IMPLEM), body_counts{6, 12, 8}, 1000.0);
}


// The pit in the plate (-3, -3, -14)-(3, 3, 0): the top's corners (4.24 from the axis) lie inside
// the contact circle (5.66), which so lies wholly outside the top: the flare would take the whole
// support face away, and the face's spring touches it nowhere. The fix is refused
// (ABL_OFF_SUPPORT) with the body as it was.
TEST(VertexSupportBlendedBodies, PitWhoseContactCircleCoversThePlatesTopIsRefused) {
    apex_plate model(apex_kind::pit, 3.0, transf(), 3.0);
    ASSERT_TRUE(model.request(bl_convexity_convex, 6.0).ok());
    expect_fix_refused(model.plate.body, abl_code(ABL_OFF_SUPPORT), body_counts{10, 20, 13}, model.volume());
    EXPECT_NE(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}
