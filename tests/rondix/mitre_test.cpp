// Mitres: two equal rounds meeting at a block corner whose third edge is unblended are cut
// along the mitre plane and joined; the mitre surface of simple pairs of curves; the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "blended_body_checks.hxx"
#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "setrix.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "rondix/mitre_sheets.hxx"
#include "rondix/mitre_surfaces.hxx"
#include "rondix/mitres.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"

#include <memory>
#include "solcore/topology.hxx"

#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// A 10 x 10 x 10 block with its corner at the origin.
struct corner_block : owned_body {
    corner_block() {
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, body).ok());
        EXPECT_TRUE(api_transform_entity(body, translate_transf(vector(5, 5, 5))).ok());
    }
    // The edge from the origin along the axis direction.
    EDGE* edge_along(const vector& dir) const {
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            position a = e->start_pos(), b = e->end_pos();
            const position o(0, 0, 0);
            if ((a - o).len() > 1e-9) std::swap(a, b);
            if ((a - o).len() < 1e-9 && ((b - a) - 10.0 * dir).len() < 1e-9) return e;
        }
        return nullptr;
    }
};

}  // namespace

class mitres : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

TEST_F(mitres, two_rounds_at_a_block_corner_are_mitred) {
    corner_block block;
    ENTITY_LIST two;
    two.add(block.edge_along(vector(1, 0, 0)));
    two.add(block.edge_along(vector(0, 1, 0)));
    ASSERT_EQ(two.iteration_count(), 2);
    outcome got = api_blend_edges(two, 1.0);
    ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
    body_counts counts = count_body(block.body);
    EXPECT_EQ(counts.faces, 8);
    EXPECT_EQ(counts.edges, 17);
    EXPECT_EQ(counts.vertices, 11);
    EXPECT_NEAR(body_volume(block.body), 1000 - 20 * (1 - pi / 4) + (5.0 / 3.0 - pi / 2), 1e-4);
    ENTITY_LIST faces;
    get_faces(block.body, faces);
    std::vector<FACE*> cylinders;
    int planes = 0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        int type = f->geometry()->equation().type();
        if (type == plane_type) ++planes;
        if (type == cone_type) cylinders.push_back(f);
    }
    EXPECT_EQ(planes, 6);
    ASSERT_EQ(cylinders.size(), 2u);
    // The two rounds meet along one edge in the mitre plane x = y, from (1, 1, 0) to (0, 0, 1).
    std::vector<EDGE*> shared;
    ENTITY_LIST edges;
    get_edges(block.body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge();
        FACE* a = c->loop()->face();
        FACE* b = c->partner()->loop()->face();
        if ((a == cylinders[0] && b == cylinders[1]) || (a == cylinders[1] && b == cylinders[0])) shared.push_back(e);
    }
    ASSERT_EQ(shared.size(), 1u);
    EDGE* mitre = shared[0];
    position ends[2] = {mitre->start_pos(), mitre->end_pos()};
    if (ends[0].z() > ends[1].z()) std::swap(ends[0], ends[1]);
    EXPECT_LT((ends[0] - position(1, 1, 0)).len(), 1e-9);
    EXPECT_LT((ends[1] - position(0, 0, 1)).len(), 1e-9);
    position mid = mitre->mid_pos();
    EXPECT_NEAR(mid.x(), mid.y(), 1e-9);
    EXPECT_GT(mid.z(), 1e-3);
}


// An L-shaped block (20 x 10 x 10 with a 10 x 10 x 10 block on its half x < 10): the concave
// edge x = 10, z = 10 and the convex edge y = 0, z = 10, x in [10, 20] meet at (10, 0, 10) with
// the unblended edge along z. The mixed pair cannot be mitred and nothing changes.
TEST_F(mitres, a_concave_and_a_convex_round_are_refused_and_change_nothing) {
    owned_body base;
    BODY* upper = nullptr;
    ASSERT_TRUE(api_make_cuboid(20, 10, 10, base.body).ok());
    ASSERT_TRUE(api_make_cuboid(10, 10, 10, upper).ok());
    ASSERT_TRUE(api_transform_entity(base.body, translate_transf(vector(10, 5, 5))).ok());
    ASSERT_TRUE(api_transform_entity(upper, translate_transf(vector(5, 5, 15))).ok());
    ASSERT_TRUE(api_unite(upper, base.body).ok());
    EDGE* concave = nullptr;
    EDGE* convex = nullptr;
    ENTITY_LIST edges;
    get_edges(base.body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        position a = e->start_pos(), b = e->end_pos();
        auto at = [](const position& p, double x, double z) { return std::fabs(p.x() - x) < 1e-9 && std::fabs(p.z() - z) < 1e-9; };
        if (at(a, 10, 10) && at(b, 10, 10)) concave = e;
        if (std::fabs(a.y()) < 1e-9 && std::fabs(b.y()) < 1e-9 && std::fabs(a.z() - 10) < 1e-9 &&
            std::fabs(b.z() - 10) < 1e-9 && std::min(a.x(), b.x()) > 10 - 1e-9)
            convex = e;
    }
    ASSERT_NE(concave, nullptr);
    ASSERT_NE(convex, nullptr);
    const body_counts before = count_body(base.body);
    ASSERT_NEAR(body_volume(base.body), 3000, 1e-6);
    ENTITY_LIST two;
    two.add(concave);
    two.add(convex);
    outcome got = api_blend_edges(two, 1.0);
    EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_NO_MITRE_MIXED");
    EXPECT_TRUE(count_body(base.body) == before);
    EXPECT_NEAR(body_volume(base.body), 3000, 1e-6);
    EXPECT_EQ(find_blend(concave), nullptr);
    EXPECT_EQ(find_blend(convex), nullptr);
}

namespace {

// The coedge of e that runs into v (arriving) or out of it.
COEDGE* coedge_at(EDGE* e, bool arriving) {
    COEDGE* c = e->coedge();
    VERTEX* v = arriving ? c->end() : c->start();
    bool at_origin = (v->geometry()->coords() - position(0, 0, 0)).len() < 1e-9;
    return at_origin ? c : c->partner();
}

}  // namespace

// The mitre surface of two blends at the block corner: a plane through the corner whose
// normal is along the sum of the arriving and the leaving edge directions, and none for
// blends that differ.
TEST_F(mitres, mitre_surface_of_pairs_of_blends) {
    struct pair_case {
        const char* what;
        double first_radius;
        double second_radius;
        bool chamfer_second;
        bool plane;
    } cases[] = {
        {"equal rounds", 1.0, 1.0, false, true},
        {"unequal rounds", 1.0, 1.5, false, false},
        {"round and chamfer", 1.0, 1.0, true, false},
    };
    for (const pair_case& k : cases) {
        corner_block block;
        EDGE* x = block.edge_along(vector(1, 0, 0));
        EDGE* y = block.edge_along(vector(0, 1, 0));
        std::unique_ptr<surface> got;
        outcome o = api_frame("mitre", [&] {
            set_const_round(x, k.first_radius);
            if (k.chamfer_second)
                set_const_chamfer(y, k.second_radius, k.second_radius);
            else
                set_const_round(y, k.second_radius);
            got.reset(find_bl_mitre_surface(coedge_at(x, true), coedge_at(y, false)));
        });
        ASSERT_TRUE(o.ok()) << k.what << ": " << o.error_ident();
        ASSERT_EQ(got != nullptr, k.plane) << k.what;
        if (!k.plane) continue;
        ASSERT_EQ(got->type(), plane_type) << k.what;
        auto* p = static_cast<plane*>(got.get());
        EXPECT_LT((p->root_point() - position(0, 0, 0)).len(), 1e-9) << k.what;
        // Arriving along x means travelling -x; leaving along y: the sum is (-1, 1, 0).
        EXPECT_LT((p->normal() - normalise(vector(-1, 1, 0))).len(), 1e-9) << k.what;
    }
}

// A circle is an ellipse of radius ratio exactly 1: a nearly round ellipse meeting a straight
// gives no medial curve, the circle does.
TEST_F(mitres, medial_curve_needs_an_exact_circle) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    for (double ratio : {1.0, 0.9999999}) {
        // A circle of radius 5 in the plane z = 0 through the origin, leaving it along y.
        ellipse arc(position(5, 0, 0), unit_vector(0, 0, 1), vector(-5, 0, 0), ratio);
        std::unique_ptr<curve> medial(find_medial_curve(&line, &arc, position(0, 0, 0), unit_vector(0, 0, 1), 0.0, 0.0,
                                                        interval(-1, 1)));
        EXPECT_EQ(medial != nullptr, ratio == 1.0) << ratio;
    }
    // Two straights meeting in a cusp have no medial line.
    straight back(position(0, 0, 0), unit_vector(-1, 0, 0));
    std::unique_ptr<curve> cusp(find_medial_curve(&line, &back, position(0, 0, 0), unit_vector(0, 0, 1), 0.0, 0.0,
                                                  interval(-1, 1)));
    EXPECT_EQ(cusp, nullptr);
}

// A sheet end whose two corners are one sheet vertex is pointed: nothing to mitre.
TEST_F(mitres, a_pointed_end_needs_nothing) {
    corner_block block;
    segend pointed, other;
    COEDGE* shared = block.edge_along(vector(1, 0, 0))->coedge();
    pointed.left_intercept.sheet_vtx = shared;
    pointed.right_intercept.sheet_vtx = shared;
    EXPECT_EQ(mitre_sheet_end(&pointed, &other), 1);
    EXPECT_EQ(pointed.cross_sh_coed, nullptr);
}

// Three blended edges at the vertex, all with sheet faces, are more than a mitre can join.
TEST_F(mitres, a_third_evaluated_edge_is_too_complex) {
    corner_block block;
    FACE* some_face = block.edge_along(vector(1, 0, 0))->coedge()->loop()->face();
    ENTITY_LIST list, deletions;
    std::string got = raised([&] {
        for (const vector& d : {vector(1, 0, 0), vector(0, 1, 0), vector(0, 0, 1)}) {
            EDGE* e = block.edge_along(d);
            set_const_round(e, 1.0);
            ATTRIB_BLEND* b = find_blend(e);
            b->set_sheet_face(some_face);
            list.add(b);
        }
        VERTEX* corner = block.edge_along(vector(1, 0, 0))->coedge()->start();
        if ((corner->geometry()->coords() - position(0, 0, 0)).len() > 1e-9)
            corner = block.edge_along(vector(1, 0, 0))->coedge()->end();
        form_mitre(corner, list, deletions);
    });
    EXPECT_EQ(got, "BL_MITRE_TOO_CMPLX");
}

// The divisions of the medial-curve helpers are tested first: circles with one centre give no
// medial point, equal radii whose apex lies as far from both centres give no rho.
TEST_F(mitres, medial_helpers_refuse_degenerate_divisions) {
    ellipse a(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    ellipse b(position(0, 0, 0), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0);
    position p(2, 0, 0);
    unit_vector dir(0, 1, 0);
    EXPECT_EQ(get_pos_and_dir_for_circir(&a, &b, 0.5, p, dir), 0);
    EXPECT_LT((p - position(2, 0, 0)).len(), 1e-12);  // unchanged
    ellipse c(position(4, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    double rho = -1;
    // Equal radii, apex on the perpendicular bisector of the centres: ta equals tb.
    EXPECT_EQ(find_rho(&a, &c, position(2, -1, 0), position(2, 1, 0), position(2, 0, 0), rho), 0);
    EXPECT_EQ(rho, -1);
    // A straight through a circle's centre has no circle direction there.
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    position at_centre(0, 0, 0);
    EXPECT_EQ(get_pos_and_dir_for_strcir(&line, &a, 1, 0.5, at_centre, dir), 0);
}

namespace {

// The midpoint rule over [0, pi/2], fine enough for six figures on these smooth integrands.
template <class F> double quarter_turn_integral(F f) {
    const int n = 20000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += f((i + 0.5) * (M_PI / 2) / n);
    return sum * (M_PI / 2) / n;
}

}  // namespace

// Rounds of radius 1 and 1.5 meeting at the block corner (5, 5, 5) over an unblended edge have
// no mitre plane: each sheet end is cut by the other round's cylinder. The two cylinders touch
// where their top springs cross, at (4, 3.5, 5), so the curve where they meet passes that
// point twice; the cut runs to its first passage, and each face has the area of its strip.
TEST_F(mitres, unequal_rounds_are_cut_by_each_other_up_to_where_the_cylinders_touch) {
    block_model block;
    ENTITY_LIST three = edges_at_corner(block.body, position(5, 5, 5));
    ENTITY_LIST small, large, both;
    small.add(three[0]);
    large.add(three[1]);
    both.add(three[0]);
    both.add(three[1]);
    ASSERT_TRUE(api_set_const_rounds(small, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_rounds(large, 1.5, 0, 0, 0, 0, 1, 1).ok());
    BODY* sheet = nullptr;
    outcome made = api_make_blend_sheet(both, sheet);
    ASSERT_TRUE(made.ok()) << made.error_ident();
    // The radius-1 strip runs from the block's far face (10 along its edge) to the larger
    // cylinder, the radius-1.5 strip to the smaller cylinder, or to the end face where that
    // one no longer reaches (below z = 4).
    double small_area = quarter_turn_integral([](double t) { return 8.5 + std::sqrt(std::max(0.0, 2.25 - std::pow(0.5 + std::sin(t), 2))); });
    double large_area = 1.5 * quarter_turn_integral([](double t) {
        double z = 3.5 + 1.5 * std::sin(t);
        return z < 4.0 ? 10.0 : 9.0 + std::sqrt(std::max(0.0, 1.0 - (z - 4.0) * (z - 4.0)));
    });
    ENTITY_LIST faces;
    get_faces(sheet, faces);
    ASSERT_EQ(faces.iteration_count(), 2);
    std::vector<double> areas;
    for (int i = 0; i < faces.count(); ++i) {
        double a = 0.0, accuracy = 0.0;
        ASSERT_TRUE(api_ent_area(faces[i], 1e-10, a, accuracy).ok());
        areas.push_back(a);
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], small_area, 1e-5);
    EXPECT_NEAR(areas[1], large_area, 1e-5);
    sheet->lose();
}

// Every top edge of a regular prism rounded or chamfered: each pair of neighbours is mitred
// beside the unblended upright, in the plane halving the angle between their side faces. On
// prisms of other than four sides the mitre's record with the other round's side face held its
// cross curve, which meets that face only at the corner; where the face's box held the curve's
// far end, the Boolean built an edge along it and refused the blend (BAD_CONTAINMENT). Along an
// edge of length s the blend takes its section's area A away, less at each end the wedge the
// mitre plane cuts off: tan(pi / n) times the section's first moment M about the side face.
TEST_F(mitres, the_top_edges_of_regular_prisms_are_rounded_and_chamfered) {
    const double radius = 4.0, height = 5.0, size = 0.3;
    for (const int sides : {3, 5, 6, 7, 8}) {
        for (const bool chamfer : {false, true}) {
            const std::string what = std::to_string(sides) + " sides, " + (chamfer ? "chamfered" : "rounded");
            SCOPED_TRACE(what);
            owned_body prism;
            ASSERT_TRUE(api_make_prism(height, radius, radius, sides, prism.body).ok());
            ENTITY_LIST edges, top;
            get_edges(prism.body, edges);
            for (int i = 0; i < edges.count(); ++i) {
                auto* e = static_cast<EDGE*>(edges[i]);
                if (e->start_pos().z() > 0 && e->end_pos().z() > 0) top.add(e);
            }
            ASSERT_EQ(top.count(), sides);
            const outcome got = chamfer ? api_chamfer_edges(top, size) : api_blend_edges(top, size);
            ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
            const double s = 2 * radius * std::sin(pi / sides);
            const double section = chamfer ? size * size / 2 : size * size * (1 - pi / 4);
            const double moment = chamfer ? size * size * size / 6 : size * size * size * (5.0 / 6.0 - pi / 4);
            const double whole = 0.5 * sides * radius * radius * std::sin(2 * pi / sides) * height;
            expect_blended(prism.body, whole - sides * (s * section - 2 * std::tan(pi / sides) * moment), what.c_str(), 1e-6);
        }
    }
}
