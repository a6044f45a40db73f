// Faceting of random Boolean results (fixed seed) with the refinement's defaults: every mesh
// is watertight (each mesh edge used once in each direction, and no two nodes at one place, so
// that nodes are shared along every model edge), lies within the surface tolerance of the true
// faces, turns their normal across no triangle past the normal tolerance (boundary chords of
// torus and cone faces cut by block faces once turned it by up to 58 degrees at 28.65: 203 of
// the 2,828 meshes of the run of 3,000 cases, cases 28, 38 and 40 among the first 60), and encloses the body's volume to within the tolerance times the body's area. A table
// by the kinds of faces meeting in the results is printed. No faceting failure is allowed: case
// 38 (a torus face where one chord of a boundary edge crossed both seams) was refused with
// YF_MESH_SEAM_CORNERS_UNBUILT until such chords were split at the edge stage. Case 15 once had a chord crossing both seams split at the
// wrong place (the crossing taken the long way round the other seam). The cases run in
// slices of one; a run by hand takes SETRIX_FACETING_CASES cases (SETRIX_FACETING_ONLY: one).
// Cases 1, 39, 40, 48 and 49 hold cone faces running to their apex with a reversed orientation,
// once meshed over the wrong region; cases 4, 22, 50 and 54 once had facets on the boundary over
// the tolerance.
#include "random_solids.hxx"

#include "body_counts.hxx"
#include "closed_spline_bodies.hxx"
#include "faceted_boolean_fixture.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "pcurve_checks.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int default_cases = 60;
constexpr int slice_cases = 1;
constexpr double surface_tolerance = 0.01;
constexpr double normal_tolerance = 28.65;
// The normals the check takes at a mesh's nodes are the feet of their positions, which the
// faceter's own lie within rounding of.
constexpr double normal_rounding = 1e-6;

// The kinds of surface in a body, as one name ("cone+cylinder+plane").
std::string face_kinds(BODY* body) {
    std::set<std::string> kinds;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        const surface& s = static_cast<FACE*>(faces[i])->geometry()->equation();
        switch (s.type()) {
        case plane_type: kinds.insert("plane"); break;
        case cone_type: kinds.insert("cone"); break;
        case sphere_type: kinds.insert("sphere"); break;
        case torus_type: kinds.insert("torus"); break;
        case spline_type: kinds.insert("spline"); break;
        default: kinds.insert("other"); break;
        }
    }
    std::string name;
    for (const std::string& k : kinds) name += (name.empty() ? "" : "+") + k;
    return name;
}

struct mesh_report {
    int bad_edges = 0;       // not used once in each direction
    int coincident_nodes = 0;  // distinct nodes at one place (a node not shared along an edge)
    double deviation = 0;
    double normal_turn = 0;  // degrees, across a triangle's edge
    double volume = 0, area = 0;
};

mesh_report examine(const global_mesh_collector& mesh) {
    mesh_report r;
    r.bad_edges = mesh.open_or_misoriented_edges();
    r.coincident_nodes = mesh.nodes_at_one_place();
    r.deviation = mesh.max_surface_deviation();
    r.normal_turn = mesh.max_normal_turn();
    mesh.enclosed_volume_and_area(r.volume, r.area);
    return r;
}

// Facets the body into the mesh with the refinement of these tests.
outcome facet_to_tolerances(BODY* body, global_mesh_collector& mesh) {
    return facet_with_refinement(body, surface_tolerance, normal_tolerance, mesh);
}

// Facets the body and checks its mesh: watertight, within the surface tolerance and holding
// the body's volume; `name` tells the case in the failures.
void expect_sound_mesh(BODY* body, const std::string& name) {
    const measured_volume body_volume = measure_volume(body);
    ASSERT_TRUE(body_volume.ok) << name;
    global_mesh_collector mesh;
    const outcome faceted = facet_to_tolerances(body, mesh);
    ASSERT_TRUE(faceted.ok()) << name << ": " << faceted.error_ident();
    const mesh_report m = examine(mesh);
    EXPECT_EQ(m.bad_edges, 0) << name;
    EXPECT_EQ(m.coincident_nodes, 0) << name;
    EXPECT_LE(m.deviation, surface_tolerance) << name;
    EXPECT_LE(m.normal_turn, normal_tolerance + normal_rounding) << name;
    EXPECT_NEAR(m.volume, body_volume.value, surface_tolerance * m.area + body_volume.accuracy) << name;
}

struct kind_row {
    int cases = 0, reported = 0, watertight = 0, within_tolerance = 0, volume_right = 0;
    long triangles = 0;  // polygons split into triangles, a grid face counted as two
};

using BooleanFaceting = faceted_boolean_test;

// Runs the cases [from, to) of the fixed sequence (only the one at `only` when it is not
// negative), adding each faceted result to the table by face kinds.
void run_faceting_cases(int from, int to, int only, std::map<std::string, kind_row>& table) {
    std::mt19937_64 random(5309);
    const BOOL_TYPE types[] = {bool_unite, bool_intersect, bool_subtract};
    for (int i = 0; i < to; ++i) {
        const solid_kind ka = all_solid_kinds[random() % 5], kb = all_solid_kinds[random() % 5];
        const random_solid a = random_solid_of(ka, random, 1.2), b = random_solid_of(kb, random, 1.2);
        const BOOL_TYPE type = types[random() % 3];
        if ((only >= 0 && i != only) || i < from) continue;  // the draws above keep the sequence
        BODY* blank = a.make();
        BODY* tool = b.make();
        if (!api_boolean(tool, blank, type).ok()) {
            delete_body(tool);
            delete_body(blank);
            continue;  // a reported failure; the Boolean tests judge those
        }
        const measured_volume body_volume = measure_volume(blank);
        if (blank->lump() == nullptr || !body_volume.ok || body_volume.value <= 0.0) {
            delete_body(blank);
            continue;  // nothing left to facet
        }
        const std::string kinds = face_kinds(blank);
        const std::string name = "case " + std::to_string(i) + " (" + kinds + ", " + a.describe() + " and " +
                                 b.describe() + ")";
        const pcurve_coverage_report pcurves = check_pcurve_coverage(blank);
        EXPECT_TRUE(pcurves.sound()) << name << ": " << pcurves.short_range << " pcurves short of their edges, "
                                     << pcurves.off_edge << " off them (" << pcurves.why << ")";
        global_mesh_collector mesh;
        const outcome faceted = facet_to_tolerances(blank, mesh);
        kind_row& row = table[kinds];
        ++row.cases;
        if (!faceted.ok()) {
            // No faceting failure is known any more (case 38, a torus face where one chord of a
            // boundary edge crossed both seams, was refused until such chords were split).
            ADD_FAILURE() << name << ": " << faceted.error_ident();
            ++row.reported;
            delete_body(blank);
            flush_lost_entities();
            continue;
        }
        const mesh_report m = examine(mesh);
        const bool watertight = m.bad_edges == 0 && m.coincident_nodes == 0;
        const bool within = m.deviation <= surface_tolerance && m.normal_turn <= normal_tolerance + normal_rounding;
        const double volume_gap = std::fabs(m.volume - body_volume.value);
        const bool volume_right = volume_gap <= surface_tolerance * m.area + body_volume.accuracy;
        for (const auto& p : mesh.polygons) row.triangles += static_cast<long>(p.nodes.size()) - 2;
        row.watertight += watertight;
        row.within_tolerance += within;
        row.volume_right += volume_right;
        EXPECT_TRUE(watertight) << name << ": " << m.bad_edges << " edges not used once each way, "
                                << m.coincident_nodes << " nodes at one place";
        EXPECT_TRUE(within) << name << ": deviation " << m.deviation << ", normal turn " << m.normal_turn;
        EXPECT_TRUE(volume_right) << name << ": mesh volume " << m.volume << ", body " << body_volume.value
                                  << ", area " << m.area;
        delete_body(blank);
        flush_lost_entities();
    }
}

// A ring torus (major 2, minor 1, about z) cut by a plane passing just beside the point where
// its two seams meet (the inner equator at v = pi): the cut edge has chords that would pass
// round that corner, crossing both seams at once. Each plane tilt gives another such chord.
// With normal (1, 1, 1) the cut edge runs diagonally through the whole parameter box, round the
// corner: faces next to it were shifted across one seam and then across the other, and the
// seam flag of their edges, toggled at each shift, was cleared while the two sides still lay a
// period apart. A flip then joined corners across the whole box and left regions of the face
// untriangulated, up to 0.99 off the torus (refused with YF_MESH_SEAM_CROSSINGS_INCONSISTENT).
TEST_F(BooleanFaceting, TorusCutBesideItsSeamCornerIsMeshedWatertight) {
    const vector normals[] = {vector(1, -1, 2), vector(-1, 2, 1), vector(2, 1, -1), vector(1, 1, 1)};
    for (const vector& n : normals) {
        BODY* blank = nullptr;
        BODY* tool = nullptr;
        ASSERT_TRUE(api_make_torus(2.0, 1.0, blank).ok());
        ASSERT_TRUE(api_make_cuboid(20, 20, 20, tool).ok());
        // The tool's top face on the plane through the point beside the corner, facing -n: the
        // tool takes the side n points to.
        const box b = get_body_box(tool);
        const unit_vector down = normalise(-1.0 * n);
        const position beside(-1.0, 0.013, 0.007);
        transf place = translate_transf(vector(0, 0, -b.high().z())) * rotate_transf(std::acos(down.z()), vector(0, 0, 1) * down);
        if (std::fabs(down.z()) > 1.0 - 1e-12) place = translate_transf(vector(0, 0, -b.high().z()));
        api_apply_transf(tool, place * translate_transf(beside - position(0, 0, 0)));
        ASSERT_TRUE(api_boolean(tool, blank, bool_subtract).ok());
        expect_sound_mesh(blank, "normal (" + std::to_string(n.x()) + ", " + std::to_string(n.y()) + ", " +
                                     std::to_string(n.z()) + ")");
        api_del_entity(blank);
    }
}

// A doubly periodic spline with a pole (a torus pinched to a point at one meridian) cut by a
// block's face away from the pole: its face has loops across the seam round the axis and is
// meshed watertight within tolerance.
TEST_F(BooleanFaceting, PinchedTorusSplineCutAwayFromItsPoleIsMeshedWatertight) {
    struct cut {
        const char* name;
        vector shift;  // of the 10-cube about the origin
    };
    const cut cuts[] = {{"top at z = 0.3", vector(0, 0, -4.7)},
                        {"bottom at z = -0.5", vector(0, 0, 4.5)},
                        {"side at y = 1.5", vector(0, -3.5, 0)}};
    for (const cut& c : cuts) {
        BODY* blank = one_face_spline_body(pinched_torus_spline(), [](const position& p) {
            return std::hypot(std::hypot(p.x(), p.y()) - 3.0, p.z()) - 0.5;
        });
        ASSERT_NE(blank, nullptr);
        BODY* tool = nullptr;
        ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
        api_apply_transf(tool, translate_transf(c.shift));
        const outcome cut_made = api_boolean(tool, blank, bool_subtract);
        ASSERT_TRUE(cut_made.ok()) << c.name << ": " << cut_made.error_ident();
        expect_sound_mesh(blank, c.name);
        api_del_entity(blank);
    }
}

// The halves of the same torus cut through its pole by the block below (the torus less it, and
// their intersection; SingularVertexCut.PinchedSplineTorusCutThroughItsPole): each is one spline
// face bounded by the two equators, which meet at the pole where the two sheets meet, and one
// plane face. The spline face's loop reached the pole at both ends of the pinched direction's
// range, which is the other seam, and the faceter refused it (YF_MESH_SEAM_CORNERS_UNBUILT) until
// such a face was cut along the one seam and closed at its poles.
TEST_F(BooleanFaceting, PinchedTorusSplineHalvesThroughItsPoleAreMeshedWatertight) {
    for (BOOL_TYPE type : {bool_subtract, bool_intersect}) {
        const std::string name = type == bool_subtract ? "less the half below" : "with the half below";
        BODY* blank = one_face_spline_body(pinched_torus_spline(), [](const position& p) {
            return std::hypot(std::hypot(p.x(), p.y()) - 3.0, p.z()) - 0.5;
        });
        ASSERT_NE(blank, nullptr);
        BODY* tool = nullptr;
        ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
        api_apply_transf(tool, translate_transf(vector(0, 0, -5)));
        const outcome cut_made = api_boolean(tool, blank, type);
        ASSERT_TRUE(cut_made.ok()) << name << ": " << cut_made.error_ident();
        expect_sound_mesh(blank, name);
        api_del_entity(blank);
    }
}

void print_table(const std::map<std::string, kind_row>& table) {
    std::printf("%-24s %6s %9s %10s %10s %8s %10s\n", "face kinds", "cases", "reported", "watertight", "tolerance",
                "volume", "triangles");
    for (const auto& [kinds, row] : table)
        std::printf("%-24s %6d %9d %10d %10d %8d %10ld\n", kinds.c_str(), row.cases, row.reported, row.watertight,
                    row.within_tolerance, row.volume_right, row.triangles);
}

// The Boolean results examined (faceted, or with a reported faceting failure).
int examined_cases(const std::map<std::string, kind_row>& table) {
    int examined = 0;
    for (const auto& entry : table) examined += entry.second.cases;
    return examined;
}

// Cases of the long run (1,500 cases by hand) that once failed. In 423, 461, 854, 923 and 1352
// a torus face meets a sphere, plane or cone face at a thin wedge: both faces cut the same
// triangle of boundary points, or joined the same two boundary points inside them, and the
// shell's mesh held those edges twice each way. In 239 a torus facet with a node on one side
// (a quadrilateral to the grid-face test) stood at 0.010177, split along its other diagonal. In
// 571 (3,000 cases by hand), its torus face's rings coarsened across its model edges, a triangle
// between two model edges with a node on two sides stood at 0.0133 split as a fan.
TEST_F(BooleanFaceting, LongRunCasesOfThinWedgesAndSidedTrianglesAreSound) {
    for (const int only : {239, 423, 461, 571, 854, 923, 1352}) {
        std::map<std::string, kind_row> table;
        run_faceting_cases(0, only + 1, only, table);
        EXPECT_EQ(examined_cases(table), 1) << "case " << only << ": the Boolean failed";
    }
}

// Case 2043 of the long run (3,000 cases by hand): a cone face of a cone cut by a block runs
// round the cone's apex, its grid columns closing there. The apex has no normal, and the edges
// from it to the next nodes of other generators failed the normal test however short: bisected
// to the depth limit, their nodes met within 1e-7 of each other (two nodes at one place).
TEST_F(BooleanFaceting, ConeFaceRoundItsApexHasNoNodesAtOnePlace) {
    std::map<std::string, kind_row> table;
    run_faceting_cases(0, 2044, 2043, table);
    EXPECT_EQ(examined_cases(table), 1) << "the Boolean failed";
}

// Case 1966 of the long run: a torus cut by a block, one of whose edges on the torus has a
// pcurve ending short of the edge (its range 0 to 2.763 against the edge's 3.6). The points
// past the pcurve's end all evaluated to that end, so a chord of the edge passing round the
// torus's seam corner went unseen and unsplit, and the face was refused with
// YF_MESH_SEAM_CORNERS_UNBUILT. The pcurve came short from the Boolean: the edge's span ran
// across the start of its closed intersection curve and took the curve's one-period pcurve; it
// now takes a pcurve over its span, every case's coedges are checked to cover their edges
// (check_pcurve_coverage), and the faceter reads the chain's parameters from the pcurves alone
// (its work-round placing points past a pcurve's end by inversion is gone).
TEST_F(BooleanFaceting, TorusEdgeWithAShortPcurvePassingItsSeamCornerIsMeshed) {
    std::map<std::string, kind_row> table;
    run_faceting_cases(0, 1967, 1966, table);
    EXPECT_EQ(examined_cases(table), 1) << "the Boolean failed";
}

class BooleanFacetingSlices : public BooleanFaceting, public ::testing::WithParamInterface<int> {};

TEST_P(BooleanFacetingSlices, ResultsAreWatertightWithinToleranceAndHoldTheirVolume) {
    const char* asked = std::getenv("SETRIX_FACETING_CASES");
    const char* only_text = std::getenv("SETRIX_FACETING_ONLY");
    std::map<std::string, kind_row> table;
    if (asked != nullptr || only_text != nullptr) {
        if (GetParam() != 0) GTEST_SKIP() << "a run by hand goes in the first slice";
        const int only = only_text != nullptr ? std::atoi(only_text) : -1;
        const int cases = only >= 0 ? only + 1 : std::max(1, std::atoi(asked));
        run_faceting_cases(0, cases, only, table);
    } else {
        run_faceting_cases(GetParam() * slice_cases, (GetParam() + 1) * slice_cases, -1, table);
        if (examined_cases(table) == 0) GTEST_SKIP() << "the Boolean reported its failure; the Boolean tests judge it";
    }
    print_table(table);
}

INSTANTIATE_TEST_SUITE_P(FixedSeed, BooleanFacetingSlices, ::testing::Range(0, default_cases / slice_cases));

// Case 408 of the fixed seed: a sphere face of a sphere and torus united, whose model edges run
// across the rings where the lattice's steps fall towards a pole. A ring there crossed a model
// edge 0.0032 from one of its points, in a thin wedge between two model edges, and the nearly
// collinear triangles it left were folded by the boundary clean-up (a polygon of seven nodes
// passing twice over two mesh edges); the face kept the same steps on every ring (the body took
// 1,906 triangles). Rings now end on boundary nodes within 3% of their mean spacing, and the
// rings of its sphere and torus faces take fewer steps where they are smaller (1,862 with the
// sphere's alone).
TEST_F(BooleanFaceting, SphereFaceCutAcrossItsRingTransitionsIsMeshedWatertight) {
    std::map<std::string, kind_row> table;
    run_faceting_cases(408, 409, -1, table);
    EXPECT_EQ(examined_cases(table), 1);
    long triangles = 0;
    for (const auto& entry : table) triangles += entry.second.triangles;
    EXPECT_LE(triangles, 1710);
    EXPECT_GT(triangles, 1000);
    print_table(table);
}

}  // namespace
namespace {

// The torus 10/2 less a block whose face x = 5 cuts the tube twice: its torus face, bounded by
// the two cut curves and cut along both seams, takes the ring lattice. On the quadrilateral grid
// it took 742 triangles at 0.1 and 5,338 at 0.01 (grid faces counted as two), with the same
// steps on every ring 4,474 at 0.01 (its model edges reach the transition bands). Forced onto the
// lattice before its seam edges along the inner equator took the end rings' nodes (their first
// uses carry the model edges' crossings) the bands there merged into fans (888 at 0.1); before
// the rings' clearance of level boundaries read the face side, the model edges' exterior uses,
// holding (0, t), looked like a boundary along the outer equator and moved a ring off it (664).
TEST_F(BooleanFaceting, TorusCutByABlockTakesTheRingLatticeWithinTheTolerance) {
    struct cut_case {
        double tol;
        int most_triangles;
    };
    for (const cut_case& c : {cut_case{0.1, 650}, cut_case{0.01, 4120}}) {
        SCOPED_TRACE(c.tol);
        BODY* torus = nullptr;
        BODY* block = nullptr;
        ASSERT_TRUE(api_make_torus(10, 2, torus).ok());
        ASSERT_TRUE(api_make_cuboid(30, 30, 30, block).ok());
        ASSERT_TRUE(api_apply_transf(block, translate_transf(vector(20, 0, 0))).ok());
        ASSERT_TRUE(api_subtract(block, torus).ok());
        const measured_volume body_volume = measure_volume(torus);
        ASSERT_TRUE(body_volume.ok);
        global_mesh_collector mesh;
        ASSERT_TRUE(facet_with_refinement(torus, c.tol, normal_tolerance, mesh).ok());
        int triangles = 0;
        for (const auto& p : mesh.polygons) triangles += static_cast<int>(p.nodes.size()) - 2;
        EXPECT_LE(triangles, c.most_triangles);
        EXPECT_GT(triangles, c.most_triangles / 2);
        const mesh_report m = examine(mesh);
        EXPECT_EQ(m.bad_edges, 0);
        EXPECT_EQ(m.coincident_nodes, 0);
        EXPECT_LE(m.deviation, c.tol);
        EXPECT_LE(m.normal_turn, normal_tolerance + normal_rounding);
        EXPECT_NEAR(m.volume, body_volume.value, c.tol * m.area + body_volume.accuracy);
        api_del_entity(torus);
    }
}

// Apple (major 1, minor 2) and lemon (major -1) tori meet their axis at two cone-like points,
// where the surface has no normal. Every edge at such a point failed the normal test however
// short, and the refinement split towards it until its node limit: the whole apple was handed
// out with hundreds of nodes a few 1e-7 from each point and a polygon of thousands of nodes
// there, 0.016 off the surface. Each case is the torus, whole or less a block across its seam.
TEST_F(BooleanFaceting, AppleAndLemonToriAreMeshedWatertightAtTheirAxisPoints) {
    struct torus_case {
        const char* name;
        double major, minor;
        position block_centre;
        double block_size;  // 0: the whole torus
    };
    const torus_case cases[] = {
        {"whole apple", 1, 2, position(0, 0, 0), 0},
        {"whole lemon", -1, 2, position(0, 0, 0), 0},
        {"apple less a block across its seam", 1, 2, position(-3, 0.1, 0.2), 1},
        {"apple less a block across its seam above the equator", 1, 2, position(-2.9, 0.05, 1.3), 1.2},
        {"lemon less a block across its seam", -1, 2, position(-1, 0.1, 0.1), 0.6},
    };
    for (const torus_case& c : cases) {
        BODY* blank = nullptr;
        ASSERT_TRUE(api_make_torus(c.major, c.minor, blank).ok()) << c.name;
        if (c.block_size > 0.0) {
            BODY* tool = nullptr;
            ASSERT_TRUE(api_make_cuboid(c.block_size, c.block_size, c.block_size, tool).ok());
            api_apply_transf(tool, translate_transf(c.block_centre - position(0, 0, 0)));
            ASSERT_TRUE(api_boolean(tool, blank, bool_subtract).ok()) << c.name;
        }
        expect_sound_mesh(blank, c.name);
        api_del_entity(blank);
    }
}

}  // namespace
namespace {

// Equal input gives equal output: the Boolean results of the first cases of the fixed sequence,
// each faceted once, then again after other allocations have moved where the faceter's own
// objects fall in memory (so that an order taken from addresses, or a value read before it is
// written, would show), give the same polygons on the same nodes at the same places.
TEST_F(BooleanFaceting, EqualBodiesFacetTheSameAfterOtherAllocations) {
    std::mt19937_64 random(5309);
    const BOOL_TYPE types[] = {bool_unite, bool_intersect, bool_subtract};
    int compared = 0;
    for (int i = 0; i < 12; ++i) {
        const solid_kind ka = all_solid_kinds[random() % 5], kb = all_solid_kinds[random() % 5];
        const random_solid a = random_solid_of(ka, random, 1.2), b = random_solid_of(kb, random, 1.2);
        const BOOL_TYPE type = types[random() % 3];
        BODY* blank = a.make();
        BODY* tool = b.make();
        if (!api_boolean(tool, blank, type).ok()) {
            delete_body(tool);
            delete_body(blank);
            continue;
        }
        if (blank->lump() == nullptr) {
            delete_body(blank);  // nothing left to facet; the Boolean took the tool
            continue;
        }
        global_mesh_collector first, second;
        ASSERT_TRUE(facet_to_tolerances(blank, first).ok()) << "case " << i;
        std::vector<std::unique_ptr<char[]>> other;
        for (int k = 0; k < 4000; ++k) other.emplace_back(new char[16 + (k * 37) % 500]);
        for (std::size_t k = 0; k < other.size(); k += 3) other[k].reset();
        ASSERT_TRUE(facet_to_tolerances(blank, second).ok()) << "case " << i;
        ASSERT_EQ(first.polygons.size(), second.polygons.size()) << "case " << i;
        ASSERT_EQ(first.nodes.size(), second.nodes.size()) << "case " << i;
        for (std::size_t k = 0; k < first.polygons.size(); ++k) EXPECT_EQ(first.polygons[k].nodes, second.polygons[k].nodes) << "case " << i;
        for (std::size_t k = 0; k < first.nodes.size(); ++k) EXPECT_EQ((first.nodes[k] - second.nodes[k]).len(), 0.0) << "case " << i;
        ++compared;
        delete_body(blank);
        flush_lost_entities();
    }
    EXPECT_GE(compared, 6);
}

}  // namespace
