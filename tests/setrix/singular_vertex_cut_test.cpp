// Booleans whose section runs through the singular points of a face: an apple or lemon torus
// cut by a plane through its axis points, a pinched doubly periodic spline cut through its pole,
// and a block touching a lemon at its tip.
#include "body_counts.hxx"
#include "body_volume.hxx"
#include "boolean_result_check.hxx"
#include "pcurve_checks.hxx"
#include "closed_spline_bodies.hxx"
#include "faceted_boolean_fixture.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "random_solids.hxx"
#include "save_bytes.hxx"
#include "setrix.hxx"
#include "crossor/containment.hxx"
#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology.hxx"
#include "curvix/bs_arrays.hxx"
#include "solcore/spline.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr double surface_tolerance = 0.01;
constexpr double normal_tolerance = 28.65;
// A facet whose height over its longest side is below this has no area.
constexpr double no_height = 1e-6;
// The normal tolerances every faceted cut is held to: the default and two tight ones. Below 10
// degrees the levels once refined the edges from a pole's nodes towards it without end, leaving
// triangles of no area there (130 on the whole pinched torus at 10 degrees, 602 and nodes at one
// place at 5): see docs/faceting.md, "Seams and poles".
constexpr double normal_tolerances[] = {normal_tolerance, 10.0, 5.0};
// The normals the check takes at a mesh's nodes are the feet of their positions, which the
// faceter's own lie within rounding of.
constexpr double normal_rounding = 1e-6;

using SingularVertexCut = faceted_boolean_test;

// The volume of the half (x < 0) of a torus about z of major R and minor r > |R| (apple for
// R > 0, lemon for R < 0): by Pappus, pi times the first moment about the axis of the part of
// the tube's disc (centre (R, 0), radius r) on the side x >= 0 of the meridian half-plane.
double half_spindle_torus_volume(double major, double minor) {
    const double theta = std::acos(std::fabs(major) / minor);
    const double segment = minor * minor * (theta - std::sin(theta) * std::cos(theta));
    const double segment_centroid = 2 * minor * std::pow(std::sin(theta), 3) / (3 * (theta - std::sin(theta) * std::cos(theta)));
    const double moment = major > 0 ? std::numbers::pi * minor * minor * major - segment * (major - segment_centroid)
                                    : segment * (major + segment_centroid);
    return std::numbers::pi * moment;
}

// The body restores from its save to the same, and (when `facet`) facets watertight within the
// tolerances, holding its volume as measured.
void expect_restores_and_facets(BODY* body, const measured_volume& measured, const std::string& name,
                                bool facet = true) {
    ENTITY_LIST list;
    list.add(body);
    ENTITY_LIST restored;
    ASSERT_TRUE(restore_bytes(save_bytes(list, /*text=*/true), /*text=*/true, restored).ok()) << name;
    ASSERT_EQ(restored.count(), 1) << name;
    auto* copy = static_cast<BODY*>(restored[0]);
    EXPECT_EQ(count_body(copy), count_body(body)) << name;
    EXPECT_NEAR(measure_volume(copy).value, measured.value, 2 * measured.accuracy + 1e-9) << name;
    api_del_entity(copy);
    if (!facet) return;

    for (const double normal_tol : normal_tolerances) {
        SCOPED_TRACE(testing::Message() << "normal tolerance " << normal_tol);
        global_mesh_collector mesh;
        const outcome faceted = facet_with_refinement(body, surface_tolerance, normal_tol, mesh);
        ASSERT_TRUE(faceted.ok()) << name << ": " << faceted.error_ident();
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0) << name;
        EXPECT_EQ(mesh.nodes_at_one_place(), 0) << name;
        EXPECT_LE(mesh.max_surface_deviation(), surface_tolerance) << name;
        EXPECT_LE(mesh.max_normal_turn(), normal_tol + normal_rounding) << name;
        EXPECT_EQ(mesh.flat_triangles(no_height), 0) << name;
        double mesh_volume = 0, mesh_area = 0;
        mesh.enclosed_volume_and_area(mesh_volume, mesh_area);
        EXPECT_NEAR(mesh_volume, measured.value, surface_tolerance * mesh_area + measured.accuracy) << name;
    }
}

// The result is a closed body of the volume, restores to it, and facets watertight within the
// tolerances, holding the volume.
void expect_sound_body(BODY* body, double volume, double allowed, const std::string& name) {
    const closure_report closure = check_closure(body);
    EXPECT_TRUE(closure.closed()) << name << ": " << closure.why;
    const measured_volume measured = measure_volume(body);
    ASSERT_TRUE(measured.ok) << name;
    EXPECT_NEAR(measured.value, volume, allowed + measured.accuracy) << name;
    expect_restores_and_facets(body, measured, name);
}

// A block's side on the plane x = 0 through the axis points of a spindle torus: the section
// is two meridian arcs from one axis point to the other. The marcher stalled a little over
// resabs short of the lower point, so the arcs' ends there were not the torus's vertex and the
// imprint left both arcs hanging in the torus face (INCONS_FACE). The half left is a torus face
// bounded by the two arcs and a half-disc-like plane face, meeting at the two axis points. The
// thin lemon (-0.6, 1) was refused INCONS_FACE: its torus face kept both sides of the cut, as the
// loop of the two arcs was set aside as a ring (see the latitude cuts below).
TEST_F(SingularVertexCut, SpindleTorusLessAHalfSpaceThroughItsAxisPoints) {
    struct torus_case {
        const char* name;
        double major, minor;
    };
    const torus_case cases[] = {
        {"apple", 1, 2}, {"lemon", -1, 2}, {"thin apple", 0.3, 1}, {"thin lemon", -0.6, 1}};
    for (const torus_case& c : cases) {
        BODY* blank = nullptr;
        ASSERT_TRUE(api_make_torus(c.major, c.minor, blank).ok()) << c.name;
        BODY* tool = nullptr;
        ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
        api_apply_transf(tool, translate_transf(vector(5, 0, 0)));
        const outcome cut = api_boolean(tool, blank, bool_subtract);
        ASSERT_TRUE(cut.ok()) << c.name << ": " << cut.error_ident();
        EXPECT_EQ(count_body(blank), (body_counts{2, 2, 2})) << c.name;
        const double volume = half_spindle_torus_volume(c.major, c.minor);
        expect_sound_body(blank, volume, 1e-9 * volume, c.name);
        api_del_entity(blank);
    }
}
// The thin lemons' halves (major -0.6 and -0.7, minor 1) at fine surface tolerances are meshed
// watertight within the tolerance, holding the volume, with one node at each axis point. Where
// the lemon meets its axis a whole side of the face's parameter box is one point: the refinement
// once halved the edges along it at every depth and every level (their normals never agree), and
// one face loop grew to a million nodes, whose diagonal search then ran for hours. The torus
// face's loop started at its lower axis point, where the seam cut's walk never split the pole
// point: the loop crossed the whole box there in one chord, the cut closed the pole with a ring
// of its own, and the face's mesh held a second node at the axis point. At the normal tolerance
// of 15 degrees the lemon -0.7 at 0.005 holds a pentagon whose fan from another node than the
// output's first strays over the tolerance: the faceter's final tolerance check measures the fan
// the output hands on, and the face is not refused.
TEST_F(SingularVertexCut, ThinLemonHalfIsMeshedWatertightAtFineTolerances) {
    for (double normal_tol : {normal_tolerance, 15.0})
        for (double major : {-0.6, -0.7})
            for (double tol : {0.01, 0.005}) {
                SCOPED_TRACE(testing::Message() << "major " << major << " tolerance " << tol << " normal tolerance "
                                                << normal_tol);
                BODY* blank = nullptr;
                ASSERT_TRUE(api_make_torus(major, 1, blank).ok());
                BODY* tool = nullptr;
                ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
                api_apply_transf(tool, translate_transf(vector(5, 0, 0)));
                ASSERT_TRUE(api_boolean(tool, blank, bool_subtract).ok());
                global_mesh_collector mesh;
                const outcome faceted = facet_with_refinement(blank, tol, normal_tol, mesh);
                ASSERT_TRUE(faceted.ok()) << faceted.error_ident();
                EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
                EXPECT_EQ(mesh.nodes_at_one_place(), 0);
                EXPECT_GT(mesh.triangle_count(), 0);
                EXPECT_LE(mesh.max_surface_deviation(), tol);
                double mesh_volume = 0, mesh_area = 0;
                mesh.enclosed_volume_and_area(mesh_volume, mesh_area);
                EXPECT_NEAR(mesh_volume, half_spindle_torus_volume(major, 1), tol * mesh_area);
                api_del_entity(blank);
            }
}

// The half spindle tori's volumes lie within the accuracy they report of the closed form, at
// each accuracy asked, and meet the accuracy asked. The singular gap between the two meridian
// arcs at an axis point took its u from the arcs' parameter curves next to the point, 1e-4 off
// on the lemon: its volume came 3.5e-5 off (the apple's 7.8e-7) while reporting 7e-13. On the
// thin apple the arcs' nodes next to the axis points were settled onto the cutting plane to a
// thousandth of resabs only, which left their rates 1e-3 off there: asked 1e-9, it came 1.2e-7
// off, reporting 8.5e-7.
TEST_F(SingularVertexCut, HalfSpindleTorusMassWithinItsReportedAccuracy) {
    const double cases[][2] = {{1, 2}, {-1, 2}, {0.3, 1}, {-0.6, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "major " << c[0] << " minor " << c[1]);
        BODY* blank = nullptr;
        ASSERT_TRUE(api_make_torus(c[0], c[1], blank).ok());
        BODY* tool = nullptr;
        ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
        api_apply_transf(tool, translate_transf(vector(5, 0, 0)));
        ASSERT_TRUE(api_boolean(tool, blank, bool_subtract).ok());
        const double exact = half_spindle_torus_volume(c[0], c[1]);
        for (double asked : {1e-4, 1e-6, 1e-9, 0.0}) {
            SCOPED_TRACE(asked);
            double accuracy = 0;
            const double volume = body_volume_to(blank, asked, accuracy);
            EXPECT_LE(std::fabs(volume - exact), accuracy * exact);
            if (asked > 0) {
                // At 1e-9 the cut face's boundary nodes are measured against the torus too (once
                // only against the edge's points): they stand off it by about 1e-9, which the
                // estimate holds, and that accuracy is reported as not met, by a few times.
                EXPECT_LE(accuracy, asked >= 1e-6 ? asked : 10.0 * asked);
                EXPECT_LE(std::fabs(volume - exact), asked * exact);
            }
        }
        double accuracy = 0;
        EXPECT_NEAR(body_volume_to(blank, 1e-6, accuracy), exact, 1e-6 * exact);
        api_del_entity(blank);
    }
}

// A torus about z (major, minor) less a 10-cube moved by the shift: the blank as it was, and the
// Boolean's outcome. The tool is lost when the Boolean refuses.
struct torus_less_block {
    BODY* blank = nullptr;
    body_counts before;
    double volume_before = 0.0;
    outcome cut;
};

torus_less_block subtract_block_from_torus(double major, double minor, const vector& shift) {
    torus_less_block r;
    EXPECT_TRUE(api_make_torus(major, minor, r.blank).ok());
    r.before = count_body(r.blank);
    r.volume_before = measure_volume(r.blank).value;
    BODY* tool = nullptr;
    EXPECT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
    api_apply_transf(tool, translate_transf(shift));
    r.cut = api_boolean(tool, r.blank, bool_subtract);
    if (!r.cut.ok()) api_del_entity(tool);
    return r;
}

// The volume of the part below z = h of a torus about z of major R and minor r > |R|: the solid
// is the tube's disc (centre (R, 0), radius r) on the side x >= 0 of the axis swept round it, so
// by Pappus pi times the integral over z of x1^2 - x0^2, the disc's chord at height z running
// from x0 = max(0, R - w) to x1 = R + w, w = sqrt(r^2 - z^2).
double spindle_torus_volume_below(double major, double minor, double h) {
    const double R = major, r = minor, a = std::sqrt(r * r - R * R);
    auto chord_area = [&](double z) { return 0.5 * (z * std::sqrt(std::max(0.0, r * r - z * z)) + r * r * std::asin(std::clamp(z / r, -1.0, 1.0))); };
    // Where the chord starts on the axis (|z| < a): (R + w)^2; elsewhere (R + w)^2 - (R - w)^2.
    auto on_axis = [&](double z0, double z1) {
        return (R * R + r * r) * (z1 - z0) - (z1 * z1 * z1 - z0 * z0 * z0) / 3 + 2 * R * (chord_area(z1) - chord_area(z0));
    };
    auto off_axis = [&](double z0, double z1) { return 4 * R * (chord_area(z1) - chord_area(z0)); };
    double sum = 0;
    if (R < 0) {
        sum = h > -a ? on_axis(-a, std::min(h, a)) : 0.0;
    } else {
        const double ends[4] = {-r, -a, a, r};
        for (int k = 0; k < 3; ++k) {
            const double top = std::min(ends[k + 1], h);
            if (top > ends[k]) sum += k == 1 ? on_axis(ends[k], top) : off_axis(ends[k], top);
        }
    }
    return std::numbers::pi * sum;
}

// Apple and lemon tori less the half-space z > h: the section is a circle of latitude (two on
// an apple cut above its upper axis point, one round the dimple). An apple or lemon was taken as
// of genus one, so the circle was set aside as a ring that the torus repair left alone, and the
// face kept both sides of the cut (INCONS_FACE); the thin lemon cut through its axis points met
// the same fault. Each is a closed body of the closed form's volume, restored and faceted
// watertight.
TEST_F(SingularVertexCut, SpindleTorusLessAHalfSpaceAboveALatitude) {
    struct latitude_case {
        const char* name;
        double major, minor, height;
        body_counts counts;
    };
    const latitude_case cases[] = {
        {"thin lemon above 0.3", -0.6, 1, 0.3, {2, 2, 2}},
        {"thin lemon above its equator", -0.6, 1, 0, {2, 2, 2}},
        {"lemon above 0.3", -1, 2, 0.3, {2, 2, 2}},
        {"apple above 0.5", 1, 2, 0.5, {2, 2, 2}},
        {"thin apple above 0.2", 0.3, 1, 0.2, {2, 2, 2}},
        // Above the upper axis point the plane meets the outside and the dimple: two torus faces
        // and a ring of plane.
        {"apple above 1.8", 1, 2, 1.8, {3, 4, 4}},
        {"thin apple above 0.99", 0.3, 1, 0.99, {3, 4, 4}},
    };
    for (const latitude_case& c : cases) {
        SCOPED_TRACE(c.name);
        const torus_less_block r = subtract_block_from_torus(c.major, c.minor, vector(0, 0, 5 + c.height));
        ASSERT_TRUE(r.cut.ok()) << r.cut.error_ident();
        EXPECT_EQ(count_body(r.blank), c.counts);
        const double volume = spindle_torus_volume_below(c.major, c.minor, c.height);
        expect_sound_body(r.blank, volume, 1e-9 * volume, c.name);
        api_del_entity(r.blank);
    }
}

// A block whose bottom face touches a lemon (major -1, minor 2) at its upper tip only, taken
// away from it: the right result is the lemon as it was, and the Boolean gives it (it once
// refused, INTERNAL_INCONS in stage four, with no body to sew).
TEST_F(SingularVertexCut, BlockTouchingALemonAtItsTipLeavesTheLemon) {
    const torus_less_block r = subtract_block_from_torus(-1.0, 2.0, vector(0, 0, std::sqrt(3.0) + 5));
    ASSERT_TRUE(r.cut.ok()) << r.cut.error_ident();
    EXPECT_EQ(count_body(r.blank), r.before);
    EXPECT_NEAR(measure_volume(r.blank).value, r.volume_before, 1e-6 * r.volume_before);
    api_del_entity(r.blank);
}

// The volume inside a closed spline surface, (1/3) of the integral of P . (Pu x Pv) over its
// parameter box, by a Gauss-Legendre rule of `nodes` points in each direction between the
// spline's knots: independent of the mass integrator, and exact to rounding at enough nodes
// where the integrand is smooth between the knots (a rational spline).
double spline_enclosed_volume(const spline& s, int nodes) {
    std::vector<double> x(nodes), w(nodes);
    for (int i = 0; i < nodes; ++i) {
        double z = std::cos(std::numbers::pi * (i + 0.75) / (nodes + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = z;
            for (int k = 2; k <= nodes; ++k) std::tie(p0, p1) = std::pair(p1, ((2 * k - 1) * z * p1 - (k - 1) * p0) / k);
            dp = nodes * (z * p1 - p0) / (z * z - 1);
            const double step = p1 / dp;
            z -= step;
            if (std::fabs(step) < 1e-16) break;
        }
        x[i] = z;
        w[i] = 2 / ((1 - z * z) * dp * dp);
    }
    const bs_surface_arrays net = bs3_surface_arrays(s.sur());
    auto breaks = [](const double* knots, int count) {
        std::vector<double> out;
        for (int i = 0; i < count; ++i)
            if (out.empty() || knots[i] > out.back()) out.push_back(knots[i]);
        return out;
    };
    const std::vector<double> bu = breaks(net.uknots.get(), net.num_uknots), bv = breaks(net.vknots.get(), net.num_vknots);
    double sum = 0;
    for (std::size_t a = 0; a + 1 < bu.size(); ++a)
        for (std::size_t b = 0; b + 1 < bv.size(); ++b)
            for (int i = 0; i < nodes; ++i)
                for (int j = 0; j < nodes; ++j) {
                    const double hu = 0.5 * (bu[a + 1] - bu[a]), hv = 0.5 * (bv[b + 1] - bv[b]);
                    const par_pos uv(bu[a] + hu * (1 + x[i]), bv[b] + hv * (1 + x[j]));
                    position p;
                    vector d[2];
                    s.eval(uv, p, d);
                    sum += w[i] * w[j] * hu * hv * ((p - position(0, 0, 0)) % (d[0] * d[1]));
                }
    return std::fabs(sum) / 3;
}

// The pinched spline torus about z (symmetric about the planes y = 0 and z = 0, its pole on
// the x axis), as one face.
BODY* pinched_torus_body() {
    return one_face_spline_body(pinched_torus_spline(), [](const position& p) {
        return std::hypot(std::hypot(p.x(), p.y()) - 3.0, p.z()) - 0.5;
    });
}

// The 10-cube about the origin moved `shift` along z, then turned by `degrees` about the x axis:
// its face at z = 0 (before the turn) is a plane through the x axis and so through the pole.
BODY* block_on_pole_plane(double shift, double degrees) {
    BODY* tool = nullptr;
    if (!api_make_cuboid(10, 10, 10, tool).ok()) return nullptr;
    api_apply_transf(tool, translate_transf(vector(0, 0, shift)));
    if (degrees != 0.0) api_apply_transf(tool, rotate_transf(degrees * std::numbers::pi / 180, vector(1, 0, 0)));
    return tool;
}

// A cut of the pinched torus by the block on the plane through its pole (z = 0).
struct pole_cut {
    const char* name;
    double shift;  // of the 10-cube about the origin, along z
    BOOL_TYPE type;
    double side;  // the sign of z on the half kept
};

// The four cuts that the Booleans of every kind build: from below, and from above by the
// non-regularised kinds.
const pole_cut pole_cuts[] = {{"less the half below", -5, bool_subtract, 1},
                              {"with the half below", -5, bool_intersect, -1},
                              {"less the half above", 5, bool_nonreg_subtract, -1},
                              {"with the half above", 5, bool_nonreg_intersect, 1}};

// The pinched torus after the cut; null, with the failure recorded, when it is refused.
BODY* cut_pinched_torus(const pole_cut& c) {
    BODY* blank = pinched_torus_body();
    BODY* tool = block_on_pole_plane(c.shift, 0);
    if (blank == nullptr || tool == nullptr) {
        ADD_FAILURE() << "no pinched torus or block";
        return nullptr;
    }
    const outcome cut = api_boolean(tool, blank, c.type);
    if (cut.ok()) return blank;
    ADD_FAILURE() << cut.error_ident() << " " << cut.detail();
    api_del_entity(tool);
    api_del_entity(blank);
    return nullptr;
}

// A half of the pinched torus made by a plane through its pole: two faces on two edges and the
// pole's vertex (along the equators; `counts` for other cuts), closed by the library's test (two
// sheets meet at the pole's vertex, which the Euler-Poincare sum counts once, so the pinched
// torus itself has an odd sum), holding the volume, with parameter curves on their edges,
// restored from its save to the same, and (when `facet`) faceted watertight within the
// tolerances.
void expect_pole_half(BODY* body, double volume, double allowed, const std::string& name,
                      const body_counts& counts = {2, 2, 1}, bool facet = true) {
    EXPECT_EQ(count_body(body), counts) << name;
    EXPECT_EQ(solid_closure_fault(body), "") << name;
    const measured_volume measured = measure_volume(body);
    ASSERT_TRUE(measured.ok) << name;
    EXPECT_NEAR(measured.value, volume, allowed + measured.accuracy) << name;
    const pcurve_coverage_report pcurves = check_pcurve_coverage(body);
    EXPECT_TRUE(pcurves.sound()) << name << ": " << pcurves.why;
    expect_restores_and_facets(body, measured, name, facet);
}

// Each cut is made and gives the half (expect_pole_half) of the given volume, to 1e-7 of it.
template <std::size_t N>
void expect_pole_halves(const pole_cut (&cuts)[N], double volume) {
    for (const pole_cut& c : cuts) {
        SCOPED_TRACE(c.name);
        BODY* blank = cut_pinched_torus(c);
        ASSERT_NE(blank, nullptr);
        expect_pole_half(blank, volume, 1e-7 * volume, c.name);
        api_del_entity(blank);
    }
}

// Doubly periodic spline tori as one face each, measured whole: the ring torus (3, 1) fitted
// exactly (2 pi^2 R r^2) and the same pinched to a point at one meridian (the independent
// integration). The rational spline's speed kinks at its knots, where the periodic rule over
// the whole parameter box converges only as the square of its spacing: the pinched torus
// measured 4.2e-5 of its volume short, reporting an accuracy of 0.057.
TEST_F(SingularVertexCut, DoublyPeriodicSplineToriMeasureTheirVolumes) {
    BODY* ring = nullptr;
    ASSERT_TRUE(api_make_torus(3.0, 1.0, ring).ok());
    ASSERT_TRUE(put_face_on_periodic_spline(ring));
    BODY* pinched = pinched_torus_body();
    ASSERT_NE(pinched, nullptr);
    const std::pair<BODY*, double> cases[] = {{ring, 2 * std::numbers::pi * std::numbers::pi * 3.0},
                                              {pinched, spline_enclosed_volume(spline(pinched_torus_spline()), 24)}};
    for (const auto& [body, volume] : cases) {
        const measured_volume measured = measure_volume(body);
        ASSERT_TRUE(measured.ok);
        EXPECT_NEAR(measured.value, volume, 1e-8 * volume);
        EXPECT_LT(measured.accuracy, 1e-5 * volume);
        api_del_entity(body);
    }
}

// A plane through the pole of a doubly periodic spline torus pinched to a point at one meridian
// (the block's face z = 0 of the pinched torus about z, symmetric about that plane): the plane
// meets the surface along its outer and inner equators, each a loop from the pole round the
// axis back to it, the inner along the body's seam. Each half left is one spline face bounded by
// the two equators and one plane face (the tube's section, its two sides meeting at the pole),
// on two edges and the pole's vertex, holding half the torus's volume. Refused with INCONS_FACE
// and then INTERNAL_INCONS until: an equator that crosses the seam edge at the pole was taken to
// run along it; the loops' splines ran smoothly through the pole, where the sheets meet at an
// angle, so that their spokes on the plane were ordered as a figure of eight; the pole's spokes
// on the spline went into one corner although two sheets meet there; each half's loop was read
// as a ring round the surface; and the mass integrator took rates at the pole itself.
// From above (the block's face there facing down), INCONS_FACE in stage two: the seam's two
// coedges' points at the pole were merged into one corner point that took one coedge's order
// with the other's sense, so the section along the seam named the two sides of the seam the
// wrong way round; and the mass integrator read the half left as of no volume (the pole's line
// topping its parameter domain was taken at the domain's bottom). Those from above are the
// non-regularised kinds; the regularised ones are the next test.
TEST_F(SingularVertexCut, PinchedSplineTorusCutThroughItsPole) {
    const spline whole(pinched_torus_spline());
    const double volume = spline_enclosed_volume(whole, 24);
    ASSERT_NEAR(volume, spline_enclosed_volume(whole, 16), 1e-10 * volume);
    expect_pole_halves(pole_cuts, 0.5 * volume);
}

// The regularised cuts from above: the half, as the non-regularised ones give (above). Refused
// by the result check (INTERNAL_INCONS, "a part of an input's boundary missing from the
// result", "a face not on the boundary of the result") while the containment test of a point
// in the half's spline face lost crossings of its parameter lines with the equator leaving the
// pole (next test).
TEST_F(SingularVertexCut, PinchedSplineTorusCutFromAboveIsTheHalf) {
    const double volume = spline_enclosed_volume(spline(pinched_torus_spline()), 24);
    const pole_cut regularised[] = {{"less the half above", 5, bool_subtract, -1},
                                    {"with the half above", 5, bool_intersect, 1}};
    expect_pole_halves(regularised, 0.5 * volume);
}

// Points of the pinched torus's halves (cut through the pole along the equators, from below and
// from above) against each half's spline face: a point off the pole and the seam lies in the
// face exactly when it lies on the half's side of z = 0 (points of the surface in a grid of its
// parameters). The face is tested along the parameter lines through the point, whose crossings
// with the edges are found by inverting the edges' points one after another, each from the one
// before: from the pole, where the equator starts, the inversion stayed at the pole for points
// far along the equator, and the jump where it let go was bisected as a crossing that is none,
// so that the crossing at the line was lost and points on one side of the axis read on the
// wrong side ((0, 3, -1) outside the lower half's face from above, which the result check
// refused).
TEST_F(SingularVertexCut, PointsOfThePinchedTorusHalvesLieInTheirOwnSplineFace) {
    // Points of the surface off the equators and the pole's meridian, in a grid of its parameters.
    const spline whole(pinched_torus_spline());
    const interval ur = whole.param_range_u(), vr = whole.param_range_v();
    std::vector<position> probes;
    for (int i : {1, 2, 3, 5, 6, 7})
        for (int j = 1; j < 8; ++j)
            probes.push_back(whole.eval_position(par_pos(ur.start_pt() + ur.length() * i / 8, vr.start_pt() + vr.length() * j / 8)));
    for (const pole_cut& h : pole_cuts) {
        SCOPED_TRACE(h.name);
        BODY* blank = cut_pinched_torus(h);
        ASSERT_NE(blank, nullptr);
        ENTITY_LIST faces;
        get_faces(blank, faces);
        FACE* spline_face = nullptr;
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            if (f->geometry()->equation().type() != plane_type) spline_face = f;
        }
        ASSERT_NE(spline_face, nullptr);
        for (const position& p : probes)
            EXPECT_EQ(point_in_face(p, spline_face), p.z() * h.side > 0 ? point_inside : point_outside)
                << p.x() << " " << p.y() << " " << p.z();
        // The point the result check found off the lower half's face from above, and its mirror
        // (both taken onto the surface by the test).
        EXPECT_EQ(point_in_face(position(0, 3, -h.side), spline_face), point_outside);
        EXPECT_EQ(point_in_face(position(0, 3, h.side), spline_face), point_inside);
        api_del_entity(blank);
    }
}

// The section of the pinched torus by the plane z = 0 trimmed to its face: the inner equator
// runs along the body's seam edge, which starts and ends at the pole, where the seam's two
// coedges meet at both corners of the face's loop. At the pole each coedge keeps its own point,
// in curve order leaving the pole along it (unknown before, on after): the coedge the curve
// runs with tangency 0, the other 2. They were merged across the two corners into one corner
// point with one coedge's tangency and the other as the coedge the curve runs along, and the
// record at the seam's far end, where the loop closes, was read with the loop's start tangent.
// The same with the plane facing either way (the curve running either way along the seam).
TEST_F(SingularVertexCut, SeamCoedgesKeepTheirOwnPointsWhereTheSectionLeavesThePole) {
    BODY* body = pinched_torus_body();
    ASSERT_NE(body, nullptr);
    ENTITY_LIST faces;
    get_faces(body, faces);
    ASSERT_EQ(faces.count(), 1);
    auto* face = static_cast<FACE*>(faces[0]);
    std::unique_ptr<surface> surf(face->geometry()->trans_surface(nullptr, face->sense() == REVERSED ? 1 : 0));
    const position pole = surf->eval_position(par_pos(0.0, surf->param_range_v().start_pt()));
    for (double up : {1.0, -1.0}) {
        SCOPED_TRACE(up > 0 ? "plane facing up" : "plane facing down");
        const plane cut(position(0, 0, 0), unit_vector(0, 0, up));
        const box region(position(-6, -6, -6), position(6, 6, 6));
        surf_surf_int* curves = int_surf_surf(*surf, nullptr, nullptr, cut, nullptr, nullptr, region);
        // The inner equator: the curve whose middle lies on the circle of radius 2.
        surf_surf_int* inner = nullptr;
        for (surf_surf_int* r = curves; r != nullptr; r = r->next) {
            const position mid = r->cur->eval_position(0.5 * (r->start_param + r->end_param));
            if (std::fabs(std::hypot(mid.x(), mid.y()) - 2.0) < 1e-3) inner = r;
        }
        ASSERT_NE(inner, nullptr);
        ff_header header;
        trim_line_to_face(face, nullptr, *surf, inner, &header, cut);
        std::vector<const face_face_int*> at_pole;
        for (const face_face_int* p = header.ff_list; p != nullptr; p = p->next)
            if ((p->int_point - pole).len() <= resabs) at_pole.push_back(p);
        ASSERT_EQ(at_pole.size(), 2u);
        EXPECT_NE(at_pole[0]->coedge1, at_pole[1]->coedge1);
        int with_curve = 0;
        for (const face_face_int* p : at_pole) {
            EXPECT_EQ(p->coedge1, p->coedge2);
            ASSERT_NE(p->coedge1, nullptr);
            EXPECT_EQ(p->coedge1->edge(), at_pole[0]->coedge1->edge());
            EXPECT_EQ(p->high_cont, cont_on);
            EXPECT_NE(p->coedge_order, 1);
            // The curve leaves the pole along the coedge's direction for tangency 0.
            const position ahead = inner->cur->eval_position(p->param + 1e-3 * (inner->end_param - inner->start_param));
            EDGE* seam = p->coedge1->edge();
            const double t = p->edge_param;
            const vector d = seam->geometry()->equation().eval_deriv(seam->sense() == REVERSED ? -t : t);
            const double travel = (ahead - pole) % d * (seam->sense() == REVERSED ? -1 : 1) *
                                  (p->coedge1->sense() == REVERSED ? -1 : 1);
            EXPECT_EQ(p->coedge_order, travel > 0 ? 0 : 2);
            with_curve += p->coedge_order == 0;
        }
        EXPECT_EQ(with_curve, 1);
        zq_delete_ss_list(curves);
    }
    api_del_entity(body);
}

// Other planes through the pole: through the x axis at an angle to z = 0 (90 degrees is the
// plane y = 0, through the torus's axis; the torus turned half a turn about the x axis is the
// same torus, so each side holds half its volume), from either side, the torus less the block
// and with it; and a block beside the torus whose face x = (the pole's x) touches it at the
// pole only. A plane at an angle meets the tube in one loop round it beside the far meridian,
// and the surface at the pole only (the two cones of the pinch stand off the plane). Each half
// is one spline face bounded by that loop and the seam's piece from the loop to the pole, and
// the plane's face inside the loop: two faces, two edges, the loop's vertex on the seam and the
// pole's. The two halves of one block together hold the whole, each half of it by the
// independent integration, and a point of the surface off the cut lies in a half's spline face
// exactly when it lies on the half's side. Refused (blank unchanged) until: the loop, winding
// round the tube, was taken as a ring that does not divide a doubly periodic face (INCONS_FACE
// in stage two), though on the pinched surface it slides onto the pole; one half's verdict
// crossed the pole's vertex, which the graph does not hold, to the other half (INCONS_FACE in
// stage three); and the lines through a point of a half that pass the pole read the crossings
// beyond it, the crossing guided from a point near the pole inverted at the pole (the result
// check found a half's face off the boundary). Made so, the halves measured 2e-5 of their
// volume short (the line along the pole that tops a half's parameter domain was integrated by
// the periodic rule across the spline's knots), and the pole listed only one half's piece of
// the seam (with the torus, the pole's vertex was left with no edge and saved apart). Faceted,
// the halves at 30, 60 and 135 degrees less the block held fans of no area from the pole to the
// last chord of the seam's piece, halved towards the pole to the depth limit, on both sides of
// it (edges used twice each way): the pcurve's end stood just past the pole, where the spline's
// other sheet gave the chord a normal turned past the tolerance.
TEST_F(SingularVertexCut, PinchedSplineTorusCutFromOtherDirections) {
    const spline whole(pinched_torus_spline());
    const double volume = spline_enclosed_volume(whole, 24);
    // Points of the surface in a grid of its parameters, off its seams.
    const interval ur = whole.param_range_u(), vr = whole.param_range_v();
    std::vector<position> probes;
    for (int i = 1; i < 16; ++i)
        for (int j = 1; j < 16; ++j)
            probes.push_back(whole.eval_position(
                par_pos(ur.start_pt() + ur.length() * (i + 0.1) / 16, vr.start_pt() + vr.length() * (j + 0.1) / 16)));
    struct pole_direction {
        const char* name;
        double shift, degrees;  // of the block on the plane through the pole
    };
    const pole_direction cases[] = {{"the side below 30 degrees", -5, 30},
                                    {"the side above 30 degrees", 5, 30},
                                    {"the side above 60 degrees", 5, 60},
                                    {"the side y > 0", -5, 90},
                                    {"the side y < 0", 5, 90},
                                    {"the side below 135 degrees", -5, 135}};
    for (const pole_direction& c : cases) {
        SCOPED_TRACE(c.name);
        double halves = 0.0, accuracy = 0.0;
        for (BOOL_TYPE type : {bool_subtract, bool_intersect}) {
            const std::string name = std::string(type == bool_subtract ? "less " : "with ") + c.name;
            BODY* blank = pinched_torus_body();
            ASSERT_NE(blank, nullptr);
            BODY* tool = block_on_pole_plane(c.shift, c.degrees);
            ASSERT_NE(tool, nullptr);
            // The block's own frame: a point lies in it where its z there is within 5 of 0.
            const transf to_block = tool->transform() != nullptr ? tool->transform()->transform().inverse() : transf();
            const outcome cut = api_boolean(tool, blank, type);
            ASSERT_TRUE(cut.ok()) << name << ": " << cut.error_ident() << " " << cut.detail();
            expect_pole_half(blank, 0.5 * volume, 1e-7 * volume, name, body_counts{2, 2, 2});
            const measured_volume measured = measure_volume(blank);
            // Within the volume's own accuracy is not enough: that once reported 0.01 for a half
            // measured 4.6e-4 short.
            EXPECT_LT(measured.accuracy, 1e-5 * volume) << name;
            halves += measured.value;
            accuracy += measured.accuracy;
            FACE* spline_face = nullptr;
            ENTITY_LIST faces;
            get_faces(blank, faces);
            for (int i = 0; i < faces.count(); ++i)
                if (static_cast<FACE*>(faces[i])->geometry()->equation().type() == spline_type)
                    spline_face = static_cast<FACE*>(faces[i]);
            ASSERT_NE(spline_face, nullptr);
            int wrong = 0;
            for (const position& p : probes) {
                const double depth = std::fabs((p * to_block).z());
                if (std::fabs(depth - 5.0) < 1e-2) continue;
                const bool kept = (depth < 5.0) == (type == bool_intersect);
                wrong += point_in_face(p, spline_face) != (kept ? point_inside : point_outside);
            }
            EXPECT_EQ(wrong, 0) << name;
            api_del_entity(blank);
        }
        EXPECT_NEAR(halves, volume, 1e-7 * volume + accuracy);
    }
    // The block beside the torus touching it at the pole: less it, the torus as it was; with it,
    // nothing.
    const position pole = spline(pinched_torus_spline()).eval_position(par_pos(0.0, -std::numbers::pi));
    for (BOOL_TYPE type : {bool_subtract, bool_intersect}) {
        SCOPED_TRACE(type == bool_subtract ? "less the block touching the pole" : "with the block touching the pole");
        BODY* blank = pinched_torus_body();
        ASSERT_NE(blank, nullptr);
        const body_counts before = count_body(blank);
        const measured_volume volume_before = measure_volume(blank);
        BODY* tool = nullptr;
        ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
        api_apply_transf(tool, translate_transf(vector(pole.x() - 5, 0, 0)));
        const outcome cut = api_boolean(tool, blank, type);
        ASSERT_TRUE(cut.ok()) << cut.error_ident() << " " << cut.detail();
        if (type == bool_subtract) {
            EXPECT_EQ(count_body(blank), before);
            EXPECT_NEAR(measure_volume(blank).value, volume_before.value, 1e-9 * volume);
        } else {
            EXPECT_EQ(count_body(blank), (body_counts{0, 0, 0}));
        }
        api_del_entity(blank);
    }
}

}  // namespace

