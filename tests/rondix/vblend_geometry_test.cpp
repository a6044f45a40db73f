// The geometry of vertex blends: the boundary records and their holder, the corner surface
// choice (plane, cone, sphere, torus, none), the torus through two sections, and the spring
// curves on a plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "blend_test_support.hxx"
#include "rondix/vblend_geometry.hxx"
#include "setrix.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"
#include "solcore/vbl_surf.hxx"

namespace {

// A ring of records built from cross curves (each copied), corners taken from the curves'
// ends so that neighbouring corners coincide.
vsegend* ring_of_cross_curves(const std::vector<const curve*>& crosses, const surface* other) {
    vsegend* first = nullptr;
    vsegend* last = nullptr;
    for (const curve* c : crosses) {
        interval r = c->param_range();
        auto* v = new vsegend(c->eval_position(r.start_pt()), c->eval_position(r.end_pt()), unit_vector(0, 0, 0),
                              unit_vector(0, 0, 0), c, nullptr, nullptr, other, nullptr, slope_continuous, nullptr,
                              nullptr, nullptr);
        if (last == nullptr)
            first = v;
        else
            last->next = v;
        last = v;
    }
    return first;
}

// A geometry holding the ring, freed at the end.
struct held_ring {
    vblend_geom* g;
    explicit held_ring(vsegend* chain) : g((new vblend_geom(nullptr, chain))->add()) {}
    ~held_ring() { g->remove(); }
};

// The three quarter circles of radius r about (4, 4, 4) where the rounds of a block corner at
// (5, 5, 5) end.
std::vector<std::unique_ptr<ellipse>> corner_arcs(double r = 1.0) {
    const position c(4, 4, 4);
    std::vector<std::unique_ptr<ellipse>> arcs;
    const unit_vector axes[3] = {unit_vector(1, 0, 0), unit_vector(0, 1, 0), unit_vector(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        const unit_vector a = axes[i], b = axes[(i + 1) % 3];
        auto e = std::make_unique<ellipse>(c, normalise(a * b), r * a, 1.0);
        e->limit(interval(0.0, M_PI / 2));
        arcs.push_back(std::move(e));
    }
    return arcs;
}

int surface_kind(const vblend_geom* g) { return g != nullptr && g->blend_surf != nullptr ? g->blend_surf->type() : 0; }

// Blending started, a block and a vertex blend on its corner (5, 5, 5), all gone at the end.
struct blended_corner {
    struct started {
        started() { EXPECT_EQ(initialize_blending(), 1); }
        ~started() { terminate_blending(); }
    } blending;
    block_model block;
    ATTRIB_VBLEND* att = new ATTRIB_VBLEND(vertex_at_point(block.body, position(5, 5, 5)));
};

}  // namespace

TEST(vblend_geometry, a_default_record_prints_null_everywhere_and_a_chain_frees_once) {
    vsegend v;
    std::string text = printed([&](std::FILE* fp) { v.debug(fp); });
    EXPECT_NE(text.find("\n\tcross_cur: null"), std::string::npos);
    EXPECT_NE(text.find("\n\tspring_aux_surf: null"), std::string::npos);
    EXPECT_NE(text.find("\n\trem_cross_cur F"), std::string::npos);
    // A record made with no spring curve nor spring pcurve owns only what it was given.
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    plane face(position(0, 0, 0), unit_vector(0, 0, 1));
    auto* a = new vsegend(position(0, 0, 0), position(1, 0, 0), unit_vector(1, 0, 0), unit_vector(1, 0, 0), &line,
                          nullptr, nullptr, nullptr, nullptr, position_continuous, nullptr, &face, nullptr);
    EXPECT_NE(a->cross_cur, &line);
    EXPECT_EQ(a->spring_cur, nullptr);
    EXPECT_EQ(a->spring_other_pcur, nullptr);
    a->next = new vsegend();
    vsegend* second = a->next;
    delete a;  // does not follow next
    EXPECT_EQ(second->cross_cur, nullptr);
    delete second;
}

TEST(vblend_geometry, the_geometry_is_deleted_by_the_remove_that_ends_its_last_use) {
    auto* g = new vblend_geom(new plane(position(0, 0, 0), unit_vector(0, 0, 1)), new vsegend());
    EXPECT_EQ(g->use_count(), 0);
    g->add();
    g->add();
    g->remove();
    EXPECT_EQ(g->use_count(), 1);
    g->remove();  // deletes the surface and the chain: the sanitiser build sees any leak
}

TEST(vblend_geometry, three_straight_cross_curves_give_a_plane_and_parallel_ones_nothing) {
    straight a(position(0, 0, 0), unit_vector(1, 0, 0)), b(position(1, 0, 0), normalise(vector(-1, 1, 0))),
        c(position(0, 1, 0), unit_vector(0, -1, 0));
    a.limit(interval(0, 1));
    b.limit(interval(0, std::sqrt(2.0)));
    c.limit(interval(0, 1));
    held_ring ring(ring_of_cross_curves({&a, &b, &c}, nullptr));
    ASSERT_EQ(plane_fits(3, 3, nullptr, ring.g), 1);
    ASSERT_NE(ring.g->blend_surf, nullptr);
    ASSERT_EQ(ring.g->blend_surf->type(), plane_type);
    EXPECT_NEAR(std::fabs(static_cast<plane*>(ring.g->blend_surf)->normal().z()), 1.0, 1e-12);
    // Parallel first two cross lines span no plane.
    straight p(position(0, 0, 0), unit_vector(1, 0, 0)), q(position(0, 1, 0), unit_vector(1, 0, 0));
    held_ring flat(ring_of_cross_curves({&p, &q, &c}, nullptr));
    EXPECT_EQ(plane_fits(3, 3, nullptr, flat.g), 0);
    EXPECT_EQ(flat.g->blend_surf, nullptr);
    // Any other count of records is not a plane's.
    EXPECT_EQ(plane_fits(3, 2, nullptr, flat.g), 0);
}

TEST(vblend_geometry, three_equal_arcs_about_one_centre_give_a_sphere_signed_by_the_corner) {
    ASSERT_EQ(initialize_blending(), 1);
    {
        block_model block;
        ATTRIB_VBLEND* att = new ATTRIB_VBLEND(vertex_at_point(block.body, position(5, 5, 5)));
        auto arcs = corner_arcs();
        held_ring ring(ring_of_cross_curves({arcs[0].get(), arcs[1].get(), arcs[2].get()}, nullptr));
        EXPECT_EQ(surface_kind(make_vbl_surface(att, ring.g, nullptr, nullptr)), sphere_type);
        auto* s = static_cast<sphere*>(ring.g->blend_surf);
        EXPECT_NEAR(s->radius(), 1.0, 1e-12);
        EXPECT_NEAR((s->centre() - position(4, 4, 4)).len(), 0.0, 1e-12);
        // Arcs of two radii fit no sphere.
        auto small = corner_arcs(0.5);
        held_ring mixed(ring_of_cross_curves({arcs[0].get(), small[1].get(), arcs[2].get()}, nullptr));
        EXPECT_EQ(sphere_fits(3, 3, att, mixed.g), 0);
    }
    {
        // The inner corner of a block with an octant cut away: its edges are concave.
        block_model block;
        BODY* tool = nullptr;
        ASSERT_TRUE(api_make_cuboid(10, 10, 10, tool).ok());
        ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(5, 5, 5))).ok());
        ASSERT_TRUE(api_subtract(tool, block.body).ok());
        VERTEX* inner = vertex_at_point(block.body, position(0, 0, 0));
        ASSERT_NE(inner, nullptr);
        ATTRIB_VBLEND* att = new ATTRIB_VBLEND(inner);
        auto arcs = corner_arcs();
        held_ring ring(ring_of_cross_curves({arcs[0].get(), arcs[1].get(), arcs[2].get()}, nullptr));
        ASSERT_EQ(sphere_fits(3, 3, att, ring.g), 1);
        EXPECT_NEAR(static_cast<sphere*>(ring.g->blend_surf)->radius(), -1.0, 1e-12);
    }
    terminate_blending();
}

TEST(vblend_geometry, a_ring_that_fits_nothing_keeps_no_surface_with_both_options_off) {
    blended_corner corner;
    ATTRIB_VBLEND* att = corner.att;
    // Three quarter circles about three different centres: no simple surface fits.
    auto arcs = corner_arcs();
    ellipse moved(position(4, 4, 3), arcs[2]->normal(), arcs[2]->major_axis(), 1.0);
    moved.limit(interval(0.0, M_PI / 2));
    find_option("v_blend_rb")->push(0);
    find_option("v_blend_nsurf")->push(0);
    held_ring ring(ring_of_cross_curves({arcs[0].get(), arcs[1].get(), &moved}, nullptr));
    EXPECT_EQ(make_vbl_surface(att, ring.g, nullptr, nullptr), ring.g);
    EXPECT_EQ(ring.g->blend_surf, nullptr);
    find_option("v_blend_nsurf")->pop();
    find_option("v_blend_rb")->pop();
}

TEST(vblend_geometry, a_cone_needs_three_curves_and_fails_on_fewer) {
    blended_corner corner;
    ATTRIB_VBLEND* att = corner.att;
    auto arcs = corner_arcs();
    straight a(position(0, 0, 0), unit_vector(1, 0, 0)), b(position(1, 0, 0), unit_vector(0, 1, 0));
    a.limit(interval(0, 1));
    b.limit(interval(0, 1));
    cone other(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    // Only the ellipse's record names its far surface: one curve is listed, so the cone is
    // refused instead of reading past the list.
    held_ring ring(ring_of_cross_curves({arcs[0].get(), &a, &b}, nullptr));
    delete ring.g->vseg_chain->cross_other_surf;
    ring.g->vseg_chain->cross_other_surf = other.make_copy();
    EXPECT_EQ(cone_fits(3, 3, att, ring.g), 0);
    EXPECT_EQ(ring.g->blend_surf, nullptr);
}

TEST(vblend_geometry, the_torus_through_two_sections_and_the_refusals) {
    // Two sections of the torus about z with R = 3, r = 1, at angles 0 and 90 degrees.
    ellipse a(position(3, 0, 0), unit_vector(0, 1, 0), vector(1, 0, 0), 1.0);
    ellipse b(position(0, 3, 0), unit_vector(-1, 0, 0), vector(0, 1, 0), 1.0);
    cone convex(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    cone hollow(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, -1.0);
    std::unique_ptr<torus> t(get_torus(&convex, &a, &b));
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR((t->centre() - position(0, 0, 0)).len(), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(t->major_radius()), 3.0, 1e-9);
    EXPECT_NEAR(t->minor_radius(), 1.0, 1e-9);
    std::unique_ptr<torus> h(get_torus(&hollow, &a, &b));
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->minor_radius(), -1.0, 1e-9);
    // A surface of unknown convexity gives none.
    plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    EXPECT_EQ(get_torus(&flat, &a, &b), nullptr);
    // The second section lifted out of the first's reach: the coplanarity value is -2 and is
    // refused whatever its sign.
    ellipse lifted(position(0, 3, -2), unit_vector(-1, 0, 0), vector(0, 1, 0), 1.0);
    EXPECT_EQ(get_torus(&convex, &a, &lifted), nullptr);
    ellipse lifted_up(position(0, 3, 2), unit_vector(-1, 0, 0), vector(0, 1, 0), 1.0);
    EXPECT_EQ(get_torus(&convex, &a, &lifted_up), nullptr);
    // Parallel circle planes give no spine axis.
    ellipse parallel(position(3, 5, 0), unit_vector(0, 1, 0), vector(1, 0, 0), 1.0);
    EXPECT_EQ(get_torus(&convex, &a, &parallel), nullptr);
}

TEST(vblend_geometry, spring_curves_on_a_plane_are_lines_circles_and_fitted_curves) {
    plane face(position(0, 0, 0), unit_vector(0, 0, 1));
    auto spring_for = [&](const position& pa, const vector& da, const position& pb, const vector& db) {
        auto* v = new vsegend();
        make_vertex_spring_curve(pa, da, pb, db, &face, 0, &v, NULL_REF, NULL_REF);
        return std::unique_ptr<vsegend>(v);
    };
    // Collinear corners along the tangents: a straight line.
    auto line = spring_for(position(0, 0, 0), vector(1, 0, 0), position(2, 0, 0), vector(1, 0, 0));
    ASSERT_NE(line->spring_cur, nullptr);
    EXPECT_EQ(line->spring_cur->type(), straight_type);
    ASSERT_NE(line->spring_aux_surf, nullptr);
    EXPECT_EQ(line->spring_aux_surf->type(), plane_type);
    // Anti-parallel tangents across a chord at equal distance from a centre: a half circle on
    // a cylinder, its start a period back when it lay past its end.
    auto arc = spring_for(position(1, 0, 0), vector(0, 1, 0), position(-1, 0, 0), vector(0, -1, 0));
    ASSERT_NE(arc->spring_cur, nullptr);
    ASSERT_EQ(arc->spring_cur->type(), ellipse_type);
    auto* circle = static_cast<ellipse*>(arc->spring_cur);
    EXPECT_NEAR(circle->major_radius(), 1.0, 1e-9);
    EXPECT_NEAR((circle->centre() - position(0, 0, 0)).len(), 0.0, 1e-9);
    interval r = circle->param_range();
    EXPECT_LT(r.start_pt(), r.end_pt());
    EXPECT_NEAR((circle->eval_position(r.start_pt()) - position(1, 0, 0)).len(), 0.0, 1e-9);
    EXPECT_NEAR((circle->eval_position(r.end_pt()) - position(-1, 0, 0)).len(), 0.0, 1e-9);
    ASSERT_NE(arc->spring_aux_surf, nullptr);
    EXPECT_EQ(arc->spring_aux_surf->type(), cone_type);
    // Tangent lines that meet behind the first corner: an interpolated curve from corner to
    // corner, leaving along the first tangent.
    auto fitted = spring_for(position(0, 0, 0), vector(1, 1, 0), position(1, 0, 0), vector(1, 1, 0));
    ASSERT_NE(fitted->spring_cur, nullptr);
    EXPECT_EQ(fitted->spring_cur->type(), intcurve_type);
    interval fr = fitted->spring_cur->param_range();
    EXPECT_NEAR((fitted->spring_cur->eval_position(fr.start_pt()) - position(0, 0, 0)).len(), 0.0, 1e-9);
    EXPECT_NEAR((fitted->spring_cur->eval_position(fr.end_pt()) - position(1, 0, 0)).len(), 0.0, 1e-9);
    // A second call on the same record replaces its spring (the old one is freed).
    make_vertex_spring_curve(position(0, 0, 0), vector(1, 0, 0), position(2, 0, 0), vector(1, 0, 0), &face, 0,
                             reinterpret_cast<vsegend**>(&fitted), NULL_REF, NULL_REF);
    EXPECT_EQ(fitted->spring_cur->type(), straight_type);
}

TEST(vblend_geometry, a_spring_on_a_plane_stays_on_it_when_a_corner_brings_a_tilted_direction) {
    // At a cusp a corner's direction is the neighbouring face's spring direction, tilted out of
    // the plane the side runs on: the fitted curve follows the direction's part along the
    // plane, so it lies on the plane, and still starts and ends at the corners.
    plane face(position(0, -5, 0), unit_vector(0, -1, 0));
    struct tilted_case {
        vector start_dir, end_dir;
    } cases[] = {
        {vector(0.8, -0.6, 0), vector(1, 0, 0)},   // the start leaves the plane sideways
        {vector(0.6, 0.8, 0), vector(0.6, 0, -0.8)},  // the start leaves into the body
    };
    const position a(-1.5, -5, 5), b(2, -5, 4.5);
    for (const tilted_case& c : cases) {
        auto* raw = new vsegend();
        make_vertex_spring_curve(a, c.start_dir, b, c.end_dir, &face, /*cuspate=*/1, &raw, NULL_REF, NULL_REF);
        std::unique_ptr<vsegend> v(raw);
        ASSERT_NE(v->spring_cur, nullptr);
        const interval r = v->spring_cur->param_range();
        EXPECT_NEAR((v->spring_cur->eval_position(r.start_pt()) - a).len(), 0.0, 1e-9);
        EXPECT_NEAR((v->spring_cur->eval_position(r.end_pt()) - b).len(), 0.0, 1e-9);
        for (int k = 0; k <= 8; ++k) {
            const position p = v->spring_cur->eval_position(r.start_pt() + (r.end_pt() - r.start_pt()) * k / 8.0);
            EXPECT_NEAR(p.y(), -5.0, 1e-9) << k;
        }
    }
}

TEST(vblend_geometry, shift_into_period_moves_to_the_value_nearest_the_target) {
    const double p = 2 * M_PI;
    EXPECT_NEAR(shift_into_period(0.1, 6.0, p), 0.1 + p, 1e-12);
    EXPECT_NEAR(shift_into_period(20.0, 0.0, p), 20.0 - 3 * p, 1e-12);
    EXPECT_NEAR(shift_into_period(-20.0, 0.0, p), -20.0 + 3 * p, 1e-12);
    EXPECT_EQ(shift_into_period(1.0, 1.0, 0.0), 1.0);
}

TEST(vblend_geometry, the_patch_has_a_side_per_cross_and_spring_curve_with_the_shortest_spring_first) {
    // Three records; the second and third have spring curves, the third's chord the shorter.
    auto arcs = corner_arcs();
    held_ring ring(ring_of_cross_curves({arcs[0].get(), arcs[1].get(), arcs[2].get()}, nullptr));
    vsegend* r1 = ring.g->vseg_chain->next;
    vsegend* r2 = r1->next;
    r1->spring_cur = new straight(r1->end_pos, unit_vector(1, 0, 0));
    r2->spring_cur = new straight(r2->end_pos, unit_vector(1, 0, 0));
    ring.g->vseg_chain->start_pos = r2->end_pos + vector(0.1, 0, 0);  // the first record, after r2
    r1->next->start_pos = r1->end_pos + vector(0.5, 0, 0);   // r2
    int shortest = -1;
    EXPECT_EQ(vblend_surf(ring.g->vseg_chain, &shortest), 5);
    EXPECT_EQ(shortest, 4);  // r2's spring side: cross 0, cross 1, spring 2, cross 3, spring 4
    held_ring plain(ring_of_cross_curves({arcs[0].get(), arcs[1].get(), arcs[2].get()}, nullptr));
    EXPECT_EQ(vblend_surf(plain.g->vseg_chain, &shortest), 3);
    EXPECT_EQ(shortest, 0);
}

TEST(vblend_geometry, a_side_line_joins_its_two_polygon_corners_and_runs_back_when_its_range_falls) {
    plane on(position(0, 0, 0), unit_vector(0, 0, 1));
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<pcurve> up(make_vbl_pcurve(i, 4, on, 2.0, 5.0));
        const double a0 = (2 * i - 1) * M_PI / 4, a1 = (2 * i + 1) * M_PI / 4;
        const par_pos p0 = up->eval_position(2.0), p1 = up->eval_position(5.0);
        EXPECT_NEAR(p0.u, std::sqrt(2.0) * std::cos(a0), 1e-12);
        EXPECT_NEAR(p0.v, std::sqrt(2.0) * std::sin(a0), 1e-12);
        EXPECT_NEAR(p1.u, std::sqrt(2.0) * std::cos(a1), 1e-12);
        EXPECT_NEAR(p1.v, std::sqrt(2.0) * std::sin(a1), 1e-12);
        // A falling range: the line from corner 2i + 1 to corner 2i - 1 over [end, start],
        // negated, which maps start to corner 2i - 1 again.
        std::unique_ptr<pcurve> down(make_vbl_pcurve(i, 4, on, 5.0, 2.0));
        const par_pos q = down->eval_position(-5.0);
        EXPECT_NEAR(q.u, std::sqrt(2.0) * std::cos(a0), 1e-12);
        EXPECT_NEAR(q.v, std::sqrt(2.0) * std::sin(a0), 1e-12);
    }
}

TEST(vblend_geometry, a_straight_side_without_a_magic_vector_still_fits_and_every_read_is_traced) {
    // Three straight cross sides round a triangle, each with equal start and end directions
    // (a zero magic vector), on planes tilted away from the patch.
    const position p[3] = {position(2, 0, 0), position(0, 2, 0), position(0, 0, 2)};
    std::vector<std::unique_ptr<straight>> sides;
    std::vector<std::unique_ptr<plane>> beyond;
    vsegend* first = nullptr;
    vsegend* last = nullptr;
    for (int i = 0; i < 3; ++i) {
        const position a = p[i], b = p[(i + 1) % 3];
        sides.push_back(std::make_unique<straight>(a, normalise(b - a)));
        sides.back()->limit(interval(0.0, (b - a).len()));
        const position opposite = p[(i + 2) % 3];
        const vector out = (a - opposite) - (((a - opposite) % normalise(b - a)) * normalise(b - a));
        beyond.push_back(std::make_unique<plane>(a, normalise(out + vector(1, 1, 1))));
        const unit_vector d = normalise(vector(1, 1, 1));
        auto* r = new vsegend(a, b, d, d, sides.back().get(), nullptr, nullptr, beyond.back().get(), nullptr,
                              slope_continuous, nullptr, nullptr, nullptr);
        if (last == nullptr)
            first = r;
        else
            last->next = r;
        last = r;
    }
    held_ring ring(first);
    const std::string trace = captured_trace("vblend", 40, [&] {
        std::unique_ptr<surface> patch(make_vertex_spline_surface(ring.g->vseg_chain, 1.0, 0.0));
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->type(), spline_type);
    });
    int sides_with_lines = 0;
    for (vsegend* r = ring.g->vseg_chain; r != nullptr; r = r->next) sides_with_lines += r->cross_bl_pcur != nullptr;
    EXPECT_EQ(sides_with_lines, 3);
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = trace.find(what); at != std::string::npos; at = trace.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\nreading cross curve "), 3);
    EXPECT_EQ(count("\nreading cross other surface "), 3);
    EXPECT_EQ(count("\nreading spring curve "), 3);
    EXPECT_EQ(count("\nsetting cross bl pcurve "), 3);
    EXPECT_EQ(count("\nsetting spring bl pcurve "), 0);
}

namespace {

// Three straight cross sides round the triangle (2, 0, 0), (0, 2, 0), (0, 0, 2), on planes
// beyond them tilted away from the patch, every record of the given continuity and without a
// spring curve.
vsegend* tilted_triangle_ring(bl_continuity continuity) {
    const position p[3] = {position(2, 0, 0), position(0, 2, 0), position(0, 0, 2)};
    vsegend* first = nullptr;
    vsegend* last = nullptr;
    for (int i = 0; i < 3; ++i) {
        const position a = p[i], b = p[(i + 1) % 3];
        straight side(a, normalise(b - a));
        side.limit(interval(0.0, (b - a).len()));
        const position opposite = p[(i + 2) % 3];
        const vector out = (a - opposite) - (((a - opposite) % normalise(b - a)) * normalise(b - a));
        plane beyond(a, normalise(out + vector(1, 1, 1)));
        const unit_vector start_dir = normalise(a - p[(i + 2) % 3]), end_dir = normalise(p[(i + 2) % 3] - b);
        auto* r = new vsegend(a, b, start_dir, end_dir, &side, nullptr, nullptr, &beyond, nullptr, continuity, nullptr,
                              nullptr, nullptr);
        if (last == nullptr)
            first = r;
        else
            last->next = r;
        last = r;
    }
    return first;
}

}  // namespace

TEST(vblend_geometry, a_smooth_neighbour_makes_the_patch_leave_a_side_along_it_at_their_corner) {
    // The flags of a cross side say its neighbours meet it smoothly when they have spring
    // curves or slope or curvature continuity. Then, near the corner, the patch leaves the side
    // along the neighbouring side, so that the patch's tangent plane at the corner is the two
    // sides'; with position continuity it leaves along the side's own cross tangent, square to
    // it in the tilted plane beyond.
    auto patch_of = [](bl_continuity c) {
        held_ring ring(tilted_triangle_ring(c));
        return std::unique_ptr<surface>(make_vertex_spline_surface(ring.g->vseg_chain, 1.0, 0.0));
    };
    std::unique_ptr<surface> smooth = patch_of(slope_continuous), sharp = patch_of(position_continuous);
    ASSERT_NE(smooth, nullptr);
    ASSERT_NE(sharp, nullptr);
    ASSERT_EQ(smooth->type(), spline_type);
    const auto& smooth_kind = static_cast<const VBL_SURF&>(static_cast<const spline&>(*smooth).get_spl_sur());
    const auto& sharp_kind = static_cast<const VBL_SURF&>(static_cast<const spline&>(*sharp).get_spl_sur());
    // Side 0 runs from (2, 0, 0) to (0, 2, 0); at its start the last side runs away towards
    // (0, 0, 2).
    const vector along_neighbour = position(0, 0, 2) - position(2, 0, 0);
    auto leaving_angle = [&](const VBL_SURF& s) {
        const par_pos q0 = s.corner(-1), q1 = s.corner(1);
        const par_pos on(q0.u + 0.02 * (q1.u - q0.u), q0.v + 0.02 * (q1.v - q0.v));
        const par_pos inside(on.u - 1e-5, on.v);
        const vector step = s.exact_point(inside) - s.exact_point(on);
        return std::acos(std::clamp(normalise(step) % normalise(along_neighbour), -1.0, 1.0));
    };
    EXPECT_LT(leaving_angle(smooth_kind), 0.1);
    EXPECT_GT(leaving_angle(sharp_kind), 0.3);
}
