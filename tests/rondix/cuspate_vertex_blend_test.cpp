// Cuspate vertices on real bodies: a block cut by a spike between a tilted plane and a
// cylinder that the plane touches at the block's top, so that the top edges along the plane and
// along the cylinder, and the edge where plane and cylinder meet, all leave one vertex in one
// direction; and a block with a boss standing flush with its front face, whose base circle
// touches the front top edge. Their corners by the cusp rule of `reflex`, and the vertex
// blends there.
#include <gtest/gtest.h>

#include <set>

#include "blended_body_checks.hxx"
#include "face_lookup.hxx"
#include "faceting_checks.hxx"
#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "restored_bodies.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"
#include "solcore/cone.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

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

// Runs `fix` on a body of the given counts and expects it refused with `ident`, the body as it
// was (counts and volume).
template <class Fix>
void expect_refused_unchanged(BODY* body, const body_counts& counts, const char* ident, Fix&& fix) {
    EXPECT_EQ(count_body(body), counts);
    const double volume = body_volume(body);
    outcome fixed = fix();
    EXPECT_STREQ(fixed.ok() ? "" : fixed.error_ident(), ident);
    EXPECT_EQ(count_body(body), counts);
    EXPECT_NEAR(body_volume(body), volume, 1e-9);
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
    ENTITY_LIST curved;
    for (COEDGE* c : m.leaving())
        if (c->edge()->geometry()->equation().type() == ellipse_type) curved.add(c->edge());
    ASSERT_EQ(curved.count(), 2);
    expect_refused_unchanged(m.body, body_counts{11, 27, 18}, "BL_CUSP_GEOM_TOO_CMPLX", [&] {
        EXPECT_TRUE(api_set_const_rounds(curved, 0.3, 0, 0, 0, 0, 1, 1).ok());
        EXPECT_TRUE(api_set_vblend(m.cusp, 1.0, 0.0, slope_continuous, bl_v_unset).ok());
        ENTITY_LIST graph;
        EXPECT_TRUE(api_blend_graph(curved[0], graph).ok());
        EXPECT_EQ(graph.count(), 3);
        return api_fix_blends(graph);
    });
}

namespace {

constexpr double boss_radius = 2.0;

// The 10-block with an upright boss of radius 2 about (0, -3) standing 3 above its top: the
// boss's wall is flush with the front face y = -5 at x = 0, where its base circle (one closed
// edge) touches the front top edge at the vertex (0, -5, 5), splitting that edge in two.
struct flush_boss_block : owned_body {
    VERTEX* cusp = nullptr;
    flush_boss_block() {
        BODY* boss = nullptr;
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, body).ok());
        EXPECT_TRUE(api_solid_cylinder_cone(position(0, -3, 4), position(0, -3, 8), boss_radius, boss_radius, boss_radius,
                                            nullptr, boss).ok());
        EXPECT_TRUE(api_unite(boss, body).ok());
        cusp = vertex_at_point(body, position(0, -5, 5));
    }
    // Rounds of radius r on the three edges at the cusp, a vertex blend of the given fullness
    // there, and the blends fixed.
    outcome round_cusp(double r, double bulge) { return round_cusp(r, r, bulge); }
    // The same with the radius of the front edge's rounds and of the base circle's apart.
    outcome round_cusp(double line_radius, double circle_radius, double bulge) {
        ENTITY_LIST edges, lines, circle;
        get_edges(cusp, edges);
        EXPECT_EQ(edges.count(), 3);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            (e->start() == e->end() ? circle : lines).add(e);
        }
        EXPECT_TRUE(api_set_const_rounds(lines, line_radius, 0, 0, 0, 0, 1, 1).ok());
        EXPECT_TRUE(api_set_const_rounds(circle, circle_radius, 0, 0, 0, 0, 1, 1).ok());
        EXPECT_TRUE(api_set_vblend(cusp, bulge, 0.0, slope_continuous, bl_v_unset).ok());
        ENTITY_LIST graph;
        EXPECT_TRUE(api_blend_graph(edges[0], graph).ok());
        return api_fix_blends(graph);
    }
};

// The largest distance that the body's spline faces reach in front of the plane y = -5, from
// the feet of points in front of the cusp.
double bulge_in_front(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    double worst = 0.0;
    for (int i = 0; i < faces.count(); ++i) {
        const surface& s = static_cast<FACE*>(faces[i])->geometry()->equation();
        if (s.type() != spline_type) continue;
        for (double x : {-1.0, 0.0, 1.0})
            for (double z : {4.6, 5.0, 5.4}) {
                const position q(x, -6, z);
                worst = std::max(worst, -5.0 - s.eval_position(s.param(q)).y());
            }
    }
    return worst;
}

}  // namespace

TEST(cuspate_vertex_blend, a_walk_round_the_boss_cusp_visits_both_coedges_of_its_closed_base_circle) {
    // The base circle starts and ends at the cusp: a walk from a leaving coedge that meets it
    // steps on by its previous coedge, as from any leaving coedge, and so visits all four.
    flush_boss_block m;
    ASSERT_NE(m.cusp, nullptr);
    EXPECT_EQ(cuspate(m.cusp), 1);
    COEDGE* first = nullptr;
    ENTITY_LIST edges;
    get_edges(m.cusp, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->start() != e->end()) first = e->coedge()->start() == m.cusp ? e->coedge() : e->coedge()->partner();
    }
    ASSERT_NE(first, nullptr);
    int visited = 0, closed = 0;
    vertex_walk w = walk_round_vertex(first, m.cusp, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        ++visited;
        EXPECT_EQ(c->start(), m.cusp);
        closed += c->edge()->start() == c->edge()->end();
        return true;
    });
    EXPECT_EQ(w.end, walk_end::closed);
    EXPECT_EQ(visited, 4);
    EXPECT_EQ(closed, 2);
    // From a coedge of the circle itself the walk goes all round too (it closes on its first
    // coedge, not on meeting the circle's other one), so the count of edges round the cusp,
    // the circle counted once per coedge, does not depend on the edge the vertex names first.
    COEDGE* circle = nullptr;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->start() == e->end()) circle = e->coedge();
    }
    ASSERT_NE(circle, nullptr);
    int from_circle = 0;
    walk_round_vertex(circle, m.cusp, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        EXPECT_EQ(c->start(), m.cusp);
        ++from_circle;
        return true;
    });
    EXPECT_EQ(from_circle, 4);
    EXPECT_EQ(num_edges_at_vertex(m.cusp), 4);
}

TEST(cuspate_vertex_blend, a_boss_flush_with_a_face_rounds_through_its_cusp) {
    // The front top edge (convex) and the boss's base circle (concave) rounded 0.5 and a flat
    // vertex blend at the cusp: the base fillet's ring ends where its spring on the top face
    // meets the front edge's rounds, and one n-sided face joins the two line rounds, the
    // fillet's two ends and the front face across the cusp.
    started_blending started;
    constexpr double r = 0.5;
    flush_boss_block m;
    ASSERT_NE(m.cusp, nullptr);
    const double before = body_volume(m.body);
    EXPECT_NEAR(before, 1000.0 + 3.0 * M_PI * boss_radius * boss_radius, 1e-6);
    outcome fixed = m.round_cusp(r, 0.0);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    const body_counts counts{12, 26, 17};
    EXPECT_EQ(count_body(m.body), counts);
    // The block's six planes and the boss's top; the two line rounds and the boss wall; the
    // fillet; the patch.
    EXPECT_EQ(faces_of_kind(m.body, plane_type), 7);
    EXPECT_EQ(faces_of_kind(m.body, cone_type), 3);
    EXPECT_EQ(faces_of_kind(m.body, torus_type), 1);
    EXPECT_EQ(faces_of_kind(m.body, spline_type), 1);
    EXPECT_EQ(body_fault(m.body, 10 * resfit), "");
    // The patch's edges with the rounds, the fillet and the front face lie off them by its fit
    // (up to 7.4e-5): tolerant edges that say so.
    EXPECT_EQ(tolerance_fault(m.body), "");
    EXPECT_LT(bulge_in_front(m.body), resfit);
    // The line rounds end 2 from the cusp, where the vertex blend is set back. Outside that
    // they take their full section; within it the patch takes at most a chamfer's (r^2 / 2, a
    // flat patch between the same springs) and at least nothing. The fillet adds at most its
    // full ring (its section about the axis at its centroid, Pappus).
    constexpr double vertex_region = 4.0;
    ENTITY_LIST faces;
    get_faces(m.body, faces);
    int line_rounds_at_setback = 0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const box b = get_face_box(f);
        if (f->geometry()->equation().type() != cone_type || b.z_range().start_pt() > 5.0 - r + 1e-6 ||
            b.y_range().start_pt() > -5.0 + 1e-6)
            continue;
        const double inner = std::min(std::fabs(b.x_range().start_pt()), std::fabs(b.x_range().end_pt()));
        line_rounds_at_setback += std::fabs(inner - vertex_region / 2.0) < 1e-6;
    }
    EXPECT_EQ(line_rounds_at_setback, 2);
    const double section = (1.0 - M_PI / 4.0) * r * r;
    const double ring = section * 2.0 * M_PI * (boss_radius + r * (10.0 - 3.0 * M_PI) / (12.0 - 3.0 * M_PI));
    // Measured to a relative 1e-5 (a hundredth here, well inside both bounds' margins): the
    // patch's full-accuracy mass takes seconds.
    double reached = 0.0;
    const double after = body_volume_to(m.body, 1e-5, reached);
    EXPECT_LT(reached, 1e-5);
    EXPECT_GT(after, before - (10.0 - vertex_region) * section - vertex_region * r * r / 2.0);
    EXPECT_LT(after, before + ring - (10.0 - vertex_region) * section);
    // The copy saves to the same bytes, so its geometry is the body's (its volume is not
    // measured again: the patch's mass takes seconds).
    expect_restored_alike(m.body, [&](BODY* copy) {
        EXPECT_EQ(count_body(copy), counts);
        EXPECT_EQ(body_fault(copy, 10 * resfit), "");
    });
}

TEST(cuspate_vertex_blend, unequal_rounds_at_the_boss_cusp_give_a_sealed_body_behind_the_flush_face) {
    started_blending started;
    const struct {
        double line_radius, circle_radius;
    } cases[] = {{0.3, 0.6}, {0.6, 0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line_radius << " circle " << c.circle_radius);
        flush_boss_block m;
        ASSERT_NE(m.cusp, nullptr);
        outcome fixed = m.round_cusp(c.line_radius, c.circle_radius, 0.0);
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
        EXPECT_EQ(count_body(m.body), (body_counts{12, 26, 17}));
        EXPECT_EQ(faces_of_kind(m.body, spline_type), 1);
        EXPECT_EQ(body_fault(m.body, 10 * resfit), "");
        EXPECT_LT(bulge_in_front(m.body), resfit);
    }
}

TEST(cuspate_vertex_blend, a_full_patch_bulging_out_through_the_flush_face_is_refused_and_changes_nothing) {
    // With fullness 1 the n-sided patch over the cusp bulges a quarter of the radius out in
    // front of the face it only touches there: no blend of the body does that.
    started_blending started;
    flush_boss_block m;
    ASSERT_NE(m.cusp, nullptr);
    expect_refused_unchanged(m.body, body_counts{8, 15, 10}, "BL_CUSP_GEOM_TOO_CMPLX",
                             [&] { return m.round_cusp(0.5, 1.0); });
}

namespace {

// The block raised by 3 on its left half, and a boss of radius 2 (3 high) whose base circle
// touches the lower front top edge at the foot of the step: the boss's wall meets the raised
// front tangentially along the line up from the cusp, and the front face wraps round the cusp
// (a reflex corner between the front edge and that line).
struct stepped_boss_block : owned_body {
    VERTEX* cusp = nullptr;
    stepped_boss_block() {
        BODY* raised = nullptr;
        BODY* boss = nullptr;
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, body).ok());
        EXPECT_TRUE(api_solid_block(position(-5, -5, 4), position(0, 5, 8), raised).ok());
        EXPECT_TRUE(api_unite(raised, body).ok());
        EXPECT_TRUE(api_solid_cylinder_cone(position(0, -3, 4), position(0, -3, 7), 2, 2, 2, nullptr, boss).ok());
        EXPECT_TRUE(api_unite(boss, body).ok());
        cusp = vertex_at_point(body, position(0, -5, 5));
    }
    // Whether the edge at the cusp runs up the line where the boss meets the raised front.
    bool upright(EDGE* e) const {
        return std::fabs((e->start() == cusp ? e->end_pos() : e->start_pos()).z() - 7.0) < 1e-6;
    }
    // The front edge and the base circle rounded r, the line left sharp, a flat vertex blend at
    // the cusp; the graph's size in `graph_size`.
    outcome round_cusp(double r, int& graph_size) {
        ENTITY_LIST edges, rounded;
        get_edges(cusp, edges);
        for (int i = 0; i < edges.count(); ++i)
            if (!upright(static_cast<EDGE*>(edges[i]))) rounded.add(edges[i]);
        outcome set = api_set_const_rounds(rounded, r, 0, 0, 0, 0, 1, 1);
        if (set.ok()) set = api_set_vblend(cusp, 0.0, 0.0, slope_continuous, bl_v_unset);
        ENTITY_LIST graph;
        if (set.ok() && rounded.count() > 0) set = api_blend_graph(rounded[0], graph);
        graph_size = graph.count();
        return set.ok() ? api_fix_blends(graph) : set;
    }
};

// The least distance from p to the surface over a grid of its parameter box, refined about the
// best sample: the measure an inversion's foot must not exceed.
double sampled_least_distance(const surface& s, const position& p) {
    const interval u = s.param_range_u(), v = s.param_range_v();
    par_pos centre(u.mid_pt(), v.mid_pt());
    double half_u = u.length() / 2.0, half_v = v.length() / 2.0, best = HUGE_VAL;
    for (int level = 0; level < 6; ++level) {
        constexpr int n = 60;
        par_pos at = centre;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const par_pos uv(std::clamp(centre.u - half_u + 2.0 * half_u * i / n, u.start_pt(), u.end_pt()),
                                 std::clamp(centre.v - half_v + 2.0 * half_v * j / n, v.start_pt(), v.end_pt()));
                const double d = (s.eval_position(uv) - p).len();
                if (d < best) {
                    best = d;
                    at = uv;
                }
            }
        centre = at;
        half_u *= 0.15;
        half_v *= 0.15;
    }
    return best;
}

}  // namespace

TEST(cuspate_vertex_blend, an_unblended_line_at_a_reflex_corner_of_a_cusp_rounds_through_the_face_wrapping_round) {
    // The front edge and the base circle rounded 0.5, the line left sharp, a flat vertex blend
    // at the cusp: the line's segend runs from the fillet's spring on the line to the front
    // round's spring behind the cusp, and the five-sided patch has a side along the front
    // round's spring on from its setback (x = 2) to the line (x = 0) and one down the line
    // from the fillet's spring (z = 5.5) to there (z = 4.5), both in the front face, the second
    // in the step's plane x = 0 too. (Before, the spring side had no surface and so no curve,
    // the line side stopped at the vertex, and the Boolean that joins the sheet to the body
    // left them out of the front face's imprint: INCONS_FACE.)
    started_blending started;
    constexpr double r = 0.5;
    stepped_boss_block m;
    ASSERT_NE(m.cusp, nullptr);
    const double before = body_volume(m.body);
    EXPECT_NEAR(before, 1000.0 + 150.0 + 4.0 * M_PI, 1e-6);
    EXPECT_EQ(cuspate(m.cusp), 1);
    ENTITY_LIST edges;
    get_edges(m.cusp, edges);
    ASSERT_EQ(edges.count(), 3);
    int reflex_corners = 0, uprights = 0;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge()->start() == m.cusp ? e->coedge() : e->coedge()->partner();
        reflex_corners += reflex(c->previous(), c, 1);
        uprights += m.upright(e) ? 1 : 0;
    }
    EXPECT_EQ(reflex_corners, 1);
    ASSERT_EQ(uprights, 1);
    int graph_size = 0;
    outcome fixed = m.round_cusp(r, graph_size);
    EXPECT_EQ(graph_size, 3);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    const body_counts counts{13, 33, 22};
    EXPECT_EQ(count_body(m.body), counts);
    // The block's seven planes, the boss's top and the step; the front round and the boss
    // wall; the fillet; the patch.
    EXPECT_EQ(faces_of_kind(m.body, cone_type), 2);
    EXPECT_EQ(faces_of_kind(m.body, torus_type), 1);
    EXPECT_EQ(faces_of_kind(m.body, spline_type), 1);
    EXPECT_EQ(body_fault(m.body, 10 * resfit), "");
    // Loose bounds: outside the vertex region the front round takes its full section (x from 2
    // to 5) and the fillet adds its ring (Pappus, the section's centroid outside the boss) from
    // the step at (0, -1) round to its end at the angle of (1.6, -1.2) from the boss's axis. In
    // the region the patch takes at most a chamfer's (r^2 / 2 over the 2 of the front edge it
    // rounds) and adds at most the rest of the fillet's ring round to the cusp.
    const double section = (1.0 - M_PI / 4.0) * r * r;
    const double centroid = 2.0 + r * (10.0 - 3.0 * M_PI) / (12.0 - 3.0 * M_PI);
    const double fillet_turn = M_PI / 2.0 + std::atan2(1.2, 1.6);
    const double outside_region = before - 3.0 * section + section * fillet_turn * centroid;
    const double after = body_volume(m.body);
    EXPECT_GT(after, outside_region - 2.0 * r * r / 2.0);
    EXPECT_LT(after, outside_region + section * (M_PI - fillet_turn) * centroid);
    // Faceted, the body is closed and every facet is within the tolerance as handed out (the
    // patch once kept a triangle with seven nodes on its sides, handed out as a ten-node polygon
    // 0.0137 off the surface at 0.01; below 5e-3 the patch was refused, its grid levels leaving
    // triangles with nodes on their sides and cutting needles into thinner needles). Measured
    // here down to 5e-3 (at 1e-3 the measure of the patch's 2,800 facets takes 10 s; the
    // faceter's own guard holds every tolerance, and measured it stood at 0.000999). The patch
    // keeps no polygon of more than four nodes, and at 1e-3 no more nodes than twice a sphere
    // of the rounds' radius (0.5) would take for its area (1,635 on 2.2 against 1,440 on the
    // sphere's 3.1).
    ASSERT_TRUE(api_initialize_faceter().ok());
    const auto patch_nodes_and_area = [](const global_mesh_collector& mesh, double& patch_area) {
        std::set<int> nodes;
        patch_area = 0.0;
        for (const auto& p : mesh.polygons) {
            if (p.face->geometry()->equation().type() != spline_type) continue;
            EXPECT_LE(p.nodes.size(), 4u);
            nodes.insert(p.nodes.begin(), p.nodes.end());
            for (std::size_t k = 1; k + 1 < p.nodes.size(); ++k)
                patch_area += 0.5 * ((mesh.nodes[p.nodes[k]] - mesh.nodes[p.nodes[0]]) *
                                     (mesh.nodes[p.nodes[k + 1]] - mesh.nodes[p.nodes[0]])).len();
        }
        return static_cast<double>(nodes.size());
    };
    // An independent volume: the faceted body with each facet moved onto its surface (its
    // offsets measured at its edges' midpoints) holds the mass integration's volume to 2e-8 of
    // it at 1e-3 and 5e-4 (1.3e-5 and 0.9e-5 above it; the faceted volumes alone lie 4.9e-3 and
    // 3.0e-3 below; at 2e-4 and 1e-4 it stays within 4e-7 of its value at 5e-4). It replaces the
    // bounds above as the tight check.
    for (const double tol : {0.01, 5e-3, 1e-3, 5e-4}) {
        SCOPED_TRACE(testing::Message() << "tolerance " << tol);
        global_mesh_collector mesh;
        const outcome faceted = facet_with_refinement(m.body, tol, 0.0, mesh);
        ASSERT_TRUE(faceted.ok()) << faceted.error_ident();
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
        if (tol >= 5e-3) {
            EXPECT_LE(mesh.max_surface_deviation(), tol);
        }
        double patch_area = 0.0;
        const double patch_nodes = patch_nodes_and_area(mesh, patch_area);
        EXPECT_GT(patch_area, 2.0);
        if (tol == 1e-3) {
            BODY* ball = nullptr;
            ASSERT_TRUE(api_make_sphere(r, ball).ok());
            global_mesh_collector sphere_mesh;
            ASSERT_TRUE(facet_with_refinement(ball, tol, 0.0, sphere_mesh).ok());
            double ball_volume = 0.0, ball_area = 0.0;
            sphere_mesh.enclosed_volume_and_area(ball_volume, ball_area);
            EXPECT_LT(patch_nodes, 2.0 * sphere_mesh.nodes.size() * patch_area / ball_area);
            api_del_entity(ball);
        }
        double faceted_volume = 0.0, area = 0.0;
        mesh.enclosed_volume_and_area(faceted_volume, area);
        EXPECT_NEAR(faceted_volume, after, 10.0 * tol);
        if (tol <= 1e-3) {
            EXPECT_NEAR(mesh.volume_on_surfaces(), after, 2e-8 * after);
        }
    }
    // Finer, the patch takes nodes as a surface of bounded curvature does: at 1e-4 not five
    // times its nodes at 2e-4 (3.9 times: 63,081 against 15,976). Its edges' chords were once
    // halved to the depth limit wherever the surface point at the mean of a chord's ends'
    // parameters lay more than the tolerance from the chord, though the foot of the
    // perpendicular lay within it; the triangles on those pieces, 2e-5 long, were cut into
    // slivers of no area, and at 1e-4 the patch took 219,593 nodes (13.3 times its 16,456 at
    // 2e-4) in 8 s.
    double finer_nodes[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        const double tol = k == 0 ? 2e-4 : 1e-4;
        SCOPED_TRACE(testing::Message() << "tolerance " << tol);
        global_mesh_collector mesh;
        const outcome faceted = facet_with_refinement(m.body, tol, 0.0, mesh);
        ASSERT_TRUE(faceted.ok()) << faceted.error_ident();
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
        double patch_area = 0.0;
        finer_nodes[k] = patch_nodes_and_area(mesh, patch_area);
        double faceted_volume = 0.0, area = 0.0;
        mesh.enclosed_volume_and_area(faceted_volume, area);
        EXPECT_NEAR(faceted_volume, after, 10.0 * tol);
    }
    EXPECT_LT(finer_nodes[1], 5.0 * finer_nodes[0]);
    EXPECT_TRUE(api_terminate_faceter().ok());
    expect_restored_alike(m.body, [&](BODY* copy) {
        EXPECT_EQ(count_body(copy), counts);
        EXPECT_EQ(body_fault(copy, 10 * resfit), "");
        EXPECT_NEAR(body_volume(copy), after, 1e-9);
    });
}

TEST(cuspate_vertex_blend, the_foot_of_a_point_beside_the_reflex_cusp_patch_is_its_nearest_point) {
    // The patch of no fullness folds back on itself along its sides (no cross derivative
    // there): points beside its sides have a foot on each sheet. Points of its facets at 0.01
    // where the inversion without a guess once ended on the farther sheet (the third 0.0097
    // off, against 0.00098 on the nearer) are inverted to within rounding of the least distance
    // over a dense sampling of the patch.
    started_blending started;
    stepped_boss_block m;
    ASSERT_NE(m.cusp, nullptr);
    int graph_size = 0;
    outcome fixed = m.round_cusp(0.5, graph_size);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    const FACE* patch = nullptr;
    ENTITY_LIST faces;
    get_faces(m.body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (static_cast<FACE*>(faces[i])->geometry()->equation().type() == spline_type) patch = static_cast<FACE*>(faces[i]);
    ASSERT_NE(patch, nullptr);
    const surface& s = patch->geometry()->equation();
    const position probes[] = {position(1.2706558, -4.99851925, 4.50269675), position(1.80110268, -4.35839813, 5.07621436),
                               position(1.84307538, -4.39366321, 5.04109824), position(1.79523298, -4.36068522, 5.07849614),
                               position(1.6562952, -4.24651661, 5.25400994)};
    for (const position& p : probes) {
        SCOPED_TRACE(testing::Message() << "probe " << p.x() << " " << p.y() << " " << p.z());
        position foot;
        unit_vector normal;
        s.point_perp(p, foot, normal);
        EXPECT_LT((foot - p).len(), sampled_least_distance(s, p) + 1e-9);
    }
}

