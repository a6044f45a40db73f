// The face meshing driver: grid building, fringe triangulation, smoothing, the removal of the
// boundary points the mesher made, flips, tolerance refinement, grading and the post-check,
// each switched by the face's modes and tolerances. See docs/faceting.md, "Face meshing".
#include "mesh_engine/face_mesher.hxx"

#include "mesh_engine/element_mesh_faces.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "mesh_engine/revolution_grid.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "mesh_engine/vu_refine.hxx"
#include "mesh_engine/vu_sections.hxx"
#include "mesh_engine/vu_subdivide.hxx"
#include "mesh_engine/vu_triangulate.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"

#include <algorithm>
#include <cmath>
#include <memory>

int distance_tests = 5;

namespace {

option_header adaptive_grid("adaptive#_grid", 0);
option_header common_facet_edge("common_facet#_edge", 1);

constexpr double refinement_quality_floor = 0.3;
constexpr int max_grading_calls = 10;
constexpr double grading_ratio = 0.5;
constexpr int quality_frame_slot = 2;
constexpr double flip_margin = 0.0001;

const YF_PAR_TRANS* identity_frame() { return yf_frame_trans(0); }
const YF_PAR_TRANS* half_turn_frame() { return yf_frame_trans(1); }
const YF_PAR_TRANS* u_ladder_frame() { return yf_frame_trans(2); }

// flips_settled: a flip pass over the whole set has just run.
void smooth_if_asked(YF_VU_SET* set, YF_ADJUST_MODE adjust, int flips_settled) {
    if (adjust != YF_ADJUST_NONE) yf_smooth(set, adjust == YF_ADJUST_ALL ? 1 : 0, 2, flips_settled);
}

double node_cross(const YF_VU_NODE* a, const YF_VU_NODE* b, const YF_VU_NODE* c) {
    return cross(a->get_par_pos(), b->get_par_pos(), c->get_par_pos());
}

// Takes one interior edge off the vertex of the exterior use q: flipped to join the two far
// corners when the quad is convex enough, else deleted. Returns 1 when it was deleted.
int take_edge_off_vertex(YF_VU_NODE* q) {
    YF_VU_NODE* a = q->vsucc();
    YF_VU_NODE* r = a->vsucc();
    YF_VU_NODE* b = r->fsucc();
    YF_VU_NODE* k = b->fsucc();
    YF_VU_NODE* d = b->vsucc();
    YF_VU_NODE* e = d->fpred();
    if (r->get_seam()) yf_shift_face_across_seam(r);
    const double t1 = node_cross(r, b, k), t2 = node_cross(e, d, a);
    vtwist(a, r);
    vtwist(d, b);
    const double t3 = node_cross(e, b, k), t4 = node_cross(a, e, k);
    const double margin = flip_margin * (t1 + t2);
    if (t1 > 0.0 && t2 > 0.0 && t3 > margin && t4 > margin) {
        r->copy_data(k);
        d->copy_data(e);
        r->set_grid(0);
        d->set_grid(0);
        vtwist(r, k);
        vtwist(d, e);
        return 0;
    }
    return 1;
}

// The sagitta each family of grid lines may leave. A grid cell of sides a and b on a surface
// bending by k_u and k_v along them strays by about (k_u a^2 + k_v b^2) / 8 at the middle of
// its diagonal, the sum of the two sides' sagittas: so where the surface bends both ways
// (spheres, tori, splines) each family takes half the surface tolerance, and the grid faces
// and their triangles meet the tolerance rather than twice it. Cones and cylinders bend one
// way only and keep the whole tolerance for their circles.
double grid_line_sag_tolerance(const SURFACE_PROP& prop, bool spline, double surface_tol) {
    const bool bends_both_ways = spline || (prop.u_sag_radius > 0.0 && prop.v_sag_radius > 0.0);
    return bends_both_ways ? 0.5 * surface_tol : surface_tol;
}

// The ladders' frames as the section finder takes them (it does not change them).
YF_PAR_TRANS* section_frame(const YF_LADDER* ladder) { return const_cast<YF_PAR_TRANS*>(ladder->frame()); }

void free_sections(YF_LIST_HEADER* sections) {
    YF_PTR_ARRAY none(1);
    find_boundary_sections(&none, nullptr, sections);
}

// A list of boundary sections that frees them however its scope is left: a face refused with
// an error (a tolerance unmet) raises out of the mesher between the finding and the freeing.
struct owned_sections {
    YF_LIST_HEADER list;
    owned_sections() = default;
    owned_sections(const owned_sections&) = delete;
    owned_sections& operator=(const owned_sections&) = delete;
    ~owned_sections() { free_sections(&list); }
};

// Frees the working storage of the flips, the smoothing and the triangulation once a face is
// meshed or refused, so that an error leaves none of it behind for the next face.
struct mesher_storage_freed_on_exit {
    mesher_storage_freed_on_exit() = default;
    mesher_storage_freed_on_exit(const mesher_storage_freed_on_exit&) = delete;
    mesher_storage_freed_on_exit& operator=(const mesher_storage_freed_on_exit&) = delete;
    ~mesher_storage_freed_on_exit() {
        yf_flip_free_storage();
        yf_iter_free_storage();
        yf_vutri_free_storage();
    }
};


// Farther from the surface than this many surface tolerances, a region left untriangulated on a
// surface closed both ways is not a coarse facet but a region the seam cut failed to close.
constexpr double seam_region_deviation_factor = 10.0;

// The largest distance from the face's surface of the centroids and side midpoints of the fan
// of triangles from the first of the nodes (how a consumer splits a polygon).
double fan_deviation(const std::vector<position>& nodes, const surface& eq) {
    double worst = 0.0;
    auto distance = [&](const position& q) {
        position foot;
        eq.point_perp(q, foot);
        return (q - foot).len();
    };
    const position origin(0, 0, 0);
    for (std::size_t k = 1; k + 1 < nodes.size(); ++k) {
        const position& a = nodes[0];
        const position& b = nodes[k];
        const position& c = nodes[k + 1];
        const position centroid = origin + ((a - origin) + (b - origin) + (c - origin)) / 3.0;
        worst = std::max({worst, distance(centroid), distance(interpolate(0.5, a, b)),
                          distance(interpolate(0.5, b, c)), distance(interpolate(0.5, a, c))});
    }
    return worst;
}

// On a surface closed both ways, a loop the triangulation left whole (more than four nodes) that
// strays far from the surface is a region the seam cut did not bound: the face is refused
// (YF_MESH_SEAM_CROSSINGS_INCONSISTENT) rather than handed out as a mesh far off its face.
void refuse_unbounded_seam_regions(YF_MESH_ENGINE_FACE* face, double surface_tol) {
    if (surface_tol <= 0.0 || face->surface() == nullptr) return;
    const surface& eq = face->surface()->equation();
    if (!eq.closed_u() || !eq.closed_v()) return;
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(face->vu_set(), &loops, /*interior=*/1, /*clear_first=*/1, /*skip_back=*/0);
    for (int i = 0; i < loops.count(); ++i) {
        void* item = nullptr;
        loops.read(i, item);
        auto* start = static_cast<YF_VU_NODE*>(item);
        if (start == nullptr) continue;
        std::vector<position> nodes;
        yf_vu_for_each_in_face_loop(start, [&](YF_VU_NODE* e) {
            if (!e->get_null()) nodes.push_back(face->external_position(e));
        });
        if (nodes.size() > 4 && fan_deviation(nodes, eq) > seam_region_deviation_factor * surface_tol)
            sys_error(yf_mesh_error(YF_MESH_SEAM_CROSSINGS_INCONSISTENT));
    }
}

// A face of four nodes one of which lies straight between its neighbours in the parameter plane
// is a triangle with a node on one side (a neighbour's refinement halved the side). The grid-face
// test judges it by its chords and centre, but a consumer may split it along the other diagonal
// into a sliver and the whole triangle, whose middle was never tested (0.010177 at 0.01 on a
// torus face of a Boolean result). A face with nodes on two or three sides is the same: a
// torus face of a ring lattice coarsened across its model edges kept a triangle with a node on
// two sides, 0.0133 off at 0.01 split as a fan (case 571 of the random Boolean faceting). Such
// faces are cut into triangles; returns whether a cut triangle strays from the surface, so that
// the tolerance check runs again. The new diagonals (a use of each) are listed.
constexpr int max_sided_triangle_rounds = 4;

bool straight_corner(const YF_VU_NODE* b) { return yf_vu_straight_corner(b) != 0; }

// Cuts a triangle with nodes on its sides (every corner of its loop but three straight) into
// triangles, one ear at a time at a corner that turns next to a straight one: the loop is
// convex, so each such corner cuts off a triangle of its two neighbours. True when a cut triangle strays or `strays` is
// (the test stops at the first stray triangle: the tolerance check runs again anyway).
bool cut_into_triangles(YF_VU_SET* set, YF_TOLERANCE_STATE& state, YF_VU_NODE* start, bool strays,
                        std::vector<YF_VU_NODE*>& diagonals) {
    YF_VU_NODE* n = start;
    const int size = yf_vu_face_loop_size(start);
    for (int step = 0; step < 2 * size && yf_vu_face_loop_size(n) > 3; ++step) {
        // An ear at a corner between two turning ones would leave the rest of the loop with no
        // area (its side nodes in one line): the corner cut has a straight neighbour.
        if (straight_corner(n) || !(straight_corner(n->fpred()) || straight_corner(n->fsucc()))) {
            n = n->fsucc();
            continue;
        }
        YF_VU_NODE* before = n->fpred();
        YF_VU_NODE *s = nullptr, *t = nullptr;
        set->join(before, n->fsucc(), s, t);
        diagonals.push_back(s);
        // The ear is the loop through n; the rest of the face runs through the other use at
        // `before`'s vertex.
        bool s_in_ear = false;
        for (YF_VU_NODE* m : yf_vu_face_loop_nodes(s)) s_in_ear = s_in_ear || m == n;
        YF_VU_NODE* rest = s_in_ear ? before : s;
        // The new diagonal is an edge no level tested: its length and normal turn too.
        // The new diagonal is an edge no level tested: its length and normal turn too.
        strays = strays || state.test_face(n) == 1 || state.test_edge(s) == 1;
        n = rest;
    }
    return strays || state.test_face(n) == 1;
}

bool cut_sided_triangles(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length, double normal_tol,
                         std::vector<YF_VU_NODE*>& diagonals) {
    diagonals.clear();
    YF_VU_SET* set = face->vu_set();
    YF_VU_ARRAY faces;
    yf_vu_collect_faces(set, &faces, /*interior=*/1, /*clear_first=*/1, /*skip_back=*/0);
    YF_TOLERANCE_STATE state(face, normal_tol, surface_tol, max_edge_length);
    bool strays = false;
    for (int i = 0; i < faces.count(); ++i) {
        void* item = nullptr;
        faces.read(i, item);
        auto* start = static_cast<YF_VU_NODE*>(item);
        if (start == nullptr || start->get_exterior()) continue;
        const int size = yf_vu_face_loop_size(start);
        if (size < 4) continue;
        int straight_count = 0;
        bool null_or_seam = false;
        for (YF_VU_NODE* n : yf_vu_face_loop_nodes(start)) {
            if (straight_corner(n)) ++straight_count;
            if (n->get_null() || (size > 4 && n->get_seam())) null_or_seam = true;
        }
        if (straight_count != size - 3 || null_or_seam) continue;
        strays = cut_into_triangles(set, state, start, strays, diagonals);
    }
    return strays;
}

// Spheres, tori and splines, whole or bounded by model edges, may take the ring lattice. Apple
// and lemon tori meet their axis at cone-like points; their lattice's bands once strayed up to
// 2.4 times the tolerance there (0.024 at 0.01 on an apple of major 1 and minor 2) and they kept
// the grid. With the limit normal at such points and the tolerance check's levels and cut of
// sided triangles, their lattices meet the tolerance with a third fewer triangles.
bool ring_lattice_allowed(YF_MESH_ENGINE_FACE* face) { return face->surface() != nullptr; }

// The guard every face passes before it is handed out: a mesh over any tolerance asked (the
// surface tolerance, the maximum edge length, the normal tolerance) is refused with
// YF_MESH_TOLERANCE_UNMET rather than handed out as a success. With tests_passed (the levels ended
// with every test of theirs passing) only what the levels do not test is measured.
void guard_tolerances(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length, double normal_tol,
                      int tests_passed, const std::vector<YF_VU_NODE*>* untested) {
    // A polygon a sequence of the output may hand on from any node, straying from the surface as
    // the fan from one, is handed out as the triangles of a fan that meets the tolerances
    // instead; no level tested those triangles and diagonals, so everything is measured then.
    if (yf_cut_polygons_straying_as_fans(face, surface_tol, max_edge_length, normal_tol) > 0) tests_passed = 0;
    if (yf_mesh_strays_from_surface(face, surface_tol, tests_passed, untested) ||
        yf_mesh_edges_exceed(face, max_edge_length, normal_tol, tests_passed, untested))
        sys_error(yf_mesh_error(YF_MESH_TOLERANCE_UNMET));
}

// The level check of the tolerances and the cut of the triangles it left with a node on one
// side, repeated while a cut triangle strays; nothing to do when no tolerance is asked. A face
// whose mesh is still over a tolerance (a bound of the refinement reached, a facet no test
// splits, a boundary edge the levels never split) is refused by the guard. Where the last
// levels ended with every test passing, the guard measures only what the levels do not
// (boundary sides, larger polygons as the output hands them on, faces with a pole side).
void check_tolerances(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length, double normal_tol) {
    if (!(max_edge_length > 0.0 || surface_tol > 0.0 || normal_tol > 0.0)) return;
    int passed = yf_postcheck_tolerances(face, surface_tol, max_edge_length, normal_tol);
    // Levels that ended with a test still failing (a bound of theirs reached, a facet no split
    // mends) leave the mesh to the guard: a cut of sided triangles and more levels would run
    // them to the same end again (a spline patch at 1e-3: 476,000 nodes in 9 s a round, a
    // minute in all before the refusal).
    if (!passed) {
        guard_tolerances(face, surface_tol, max_edge_length, normal_tol, 0, nullptr);
        return;
    }
    // The triangles a round cuts pass their face tests, or the levels run again after it; the new
    // diagonals of a last round no level followed are measured by the guard.
    std::vector<YF_VU_NODE*> diagonals;
    int round = 0;
    for (; round < max_sided_triangle_rounds &&
           cut_sided_triangles(face, surface_tol, max_edge_length, normal_tol, diagonals);
         ++round)
        passed = yf_postcheck_tolerances(face, surface_tol, max_edge_length, normal_tol);
    if (round == max_sided_triangle_rounds) diagonals.clear();
    guard_tolerances(face, surface_tol, max_edge_length, normal_tol, passed, &diagonals);
}

}  // namespace

int yf_adaptive_grid_option() { return adaptive_grid.on() ? 1 : 0; }
int yf_common_facet_edge_option() { return common_facet_edge.on() ? 1 : 0; }

void yf_shift_face_across_seam(YF_VU_NODE* node) {
    if (node == nullptr || !node->get_seam()) return;
    const PAR_VEC delta = node->vpred()->get_par_pos() - node->get_par_pos();
    yf_vu_for_each_in_face_loop(node, [&](YF_VU_NODE* m) { m->set_par_pos(m->get_par_pos() + delta); });
    // An edge of the face is a seam edge when its two sides lie on different copies of the
    // parameter plane. The flag is taken from the positions, not toggled: on a surface closed
    // both ways a face can be shifted across one seam while the face beyond an edge lies across
    // the other, and a toggled flag then cleared a seam whose sides still differ by a period.
    yf_vu_for_each_in_face_loop(node, [](YF_VU_NODE* m) {
        YF_VU_NODE* mate = m->edge_mate();
        if (!mate->get_exterior()) {
            const unsigned flag = yf_sides_apart(m) ? 1u : 0u;
            m->set_seam(flag);
            mate->set_seam(flag);
        }
    });
}

void yf_remove_boundary_splits(YF_VU_SET* set, int& failures) {
    failures = 0;
    if (set == nullptr) return;
    const int bound = set->node_count();
    set->for_each_live([&](YF_VU_NODE* q) {
        if (q->get_delete_mark() || !q->get_exterior() || q->get_model_ptr() != 0 || q->vsucc()->get_null()) return;
        int deleted = 0;
        for (int step = 0; step < bound && q->vsucc()->vsucc() != q; ++step) {
            YF_VU_NODE* r = q->vsucc()->vsucc();
            if (take_edge_off_vertex(q)) {
                set->delete_cc(r);
                ++deleted;
            }
        }
        if (q->vsucc()->vsucc() != q) return;
        YF_VU_NODE* t = q->vsucc()->fsucc();
        set->heal_edge(q);
        if (deleted > 1 && yf_vu_triangulate_simple_face(set, t) == 0) ++failures;
    });
}

void yf_triangulate_domain(YF_VU_SET* set, int depth, YF_VU_ARRAY* fringe, YF_VU_ARRAY* vertices) {
    yf_vu_collect_fringe_faces(set, depth, fringe, 1, 1);
    for (const YF_PAR_TRANS* frame : {identity_frame(), half_turn_frame()})
        if (yf_vu_half_regularize_individual_faces(set, fringe, frame) > 0)
            yf_vu_collect_fringe_faces(set, depth, fringe, 1, 1);
    yf_triangulate_regular_faces(set, fringe, identity_frame(), 1, quality_frame_slot);
    yf_vu_collect_interior_trianglulated_vertices(set, vertices);
    yf_vu_clear_grid_markers_around_vertices(vertices);
}

void yf_build_grids(YF_MESH_ENGINE_FACE* face, int split_first, YF_LIST_HEADER* sections, YF_VU_ARRAY* loops,
                    YF_VU_ARRAY* faces, YF_VU_ARRAY* one_loop) {
    YF_VU_SET* set = face->vu_set();
    const int count = face->ladder_count();
    YF_LADDER** ladders = face->ladders();
    if (count < 1 || ladders[0] == nullptr) return;
    if (!find_boundary_sections(loops, section_frame(ladders[0]), sections)) {
        face->dump();
        return;
    }
    if (split_first) yf_split_edges_on_grid(sections, set, ladders[0], 0, split_first);
    yf_lay_grid_lines(sections, set, ladders[0]);
    if (const auto* rings = dynamic_cast<const YF_RING_LADDER*>(ladders[0])) yf_split_ring_lines(set, rings);
    for (int i = 1; i < count; ++i) {
        if (ladders[i] == nullptr) continue;
        yf_vu_collect_faces(set, faces, 1, 1, 1);
        for (int j = 0; j < faces->count(); ++j) {
            void* item = nullptr;
            faces->read(j, item);
            auto* loop = static_cast<YF_VU_NODE*>(item);
            if (loop == nullptr || yf_vu_face_loop_size(loop) < 3) continue;
            one_loop->clear();
            one_loop->add(loop);
            if (!find_boundary_sections(one_loop, section_frame(ladders[i]), sections)) continue;
            yf_split_edges_on_grid(sections, set, ladders[i], 0, 1);
            yf_lay_grid_lines(sections, set, ladders[i]);
        }
    }
}

void yf_split_external_edges_on_grid(YF_MESH_ENGINE_FACE* face, YF_VU_ARRAY* loops) {
    YF_VU_SET* set = face->vu_set();
    yf_vu_collect_faces(set, loops, 1, 1, 1);
    owned_sections sections;
    for (int i = 0; i < face->ladder_count(); ++i) {
        YF_LADDER* ladder = face->ladders()[i];
        if (ladder == nullptr) continue;
        if (find_boundary_sections(loops, section_frame(ladder), &sections.list))
            yf_split_edges_on_grid(&sections.list, set, ladder, 1, 1);
        else
            face->dump();
        free_sections(&sections.list);
    }
}

void yf_make_rulings(YF_VU_SET* set, YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length,
                     double normal_tol, double grid_aspect_ratio, int max_grid_lines, PAR_BOX& box,
                     YF_LADDER** ladders, int& count) {
    for (int i = 0; i < count; ++i) {
        delete ladders[i];
        ladders[i] = nullptr;
    }
    count = 0;
    SURFACE_PROP prop;
    double a = 0.0, b = 0.0;
    face->get_max_curvature(box, prop, a, b, surface_tol, normal_tol);
    const double su = prop.u_scale, sv = prop.v_scale;
    if (su != sv && su != 0.0 && sv != 0.0) set->set_transform(new YF_PAR_TRANS_SCALE(1.0 / su, 1.0 / sv), 1);
    const bool spline = face->surface() != nullptr && face->surface()->identity(0) == SPLINE_TYPE;
    auto setup = spline ? yf_setup_var_ruling : yf_setup_ruling;
    const double line_tol = grid_line_sag_tolerance(prop, spline, surface_tol);
    YF_REVOLUTION_GRID sampled;
    int sampled_ok = 0;
    YF_RING_LATTICE lattice;
    bool lattice_ok = false;
    // Rings only: the lattice nodes go on them as they are laid, and the bands between them are
    // triangulated whole.
    const auto take_lattice = [&] {
        for (int i = 0; i < count; ++i) {
            delete ladders[i];
            ladders[i] = nullptr;
        }
        count = 0;
        yf_clear_rings_of_level_boundaries(set, lattice);
        ladders[count++] =
            new YF_RING_LADDER(lattice.rings, u_ladder_frame(), box.low().v, box.high().v, lattice.steps);
        if (su > 0.0 && sv > 0.0) set->set_transform(new YF_PAR_TRANS_SCALE(1.0 / su, 1.0 / sv), 2);
        else set->set_transform(new YF_PAR_TRANS, 2);
    };
    if (!(grid_aspect_ratio > 0.0) && surface_tol > 0.0) {
        // The counts the other limits ask of each direction, the sagitta left out.
        const auto floor_count = [&](const INTERVAL& range, double step, const YF_PAR_TRANS* frame, int direction) {
            const std::unique_ptr<YF_LADDER> l(yf_setup_ruling(range, prop, 0.0, max_edge_length, normal_tol, step, 1,
                                                               max_grid_lines, frame, direction, box));
            return static_cast<int>(l->count());
        };
        const int v_floor = floor_count(box.v_range(), b, identity_frame(), 2);
        const int u_floor = floor_count(box.u_range(), a, u_ladder_frame(), 1);
        // A spline's grid and lattice sample its bending once between them.
        YF_SHARED_BENDING bending;
        lattice_ok = ring_lattice_allowed(face) &&
                     yf_revolution_lattice(face, box, prop, surface_tol, v_floor, u_floor, max_grid_lines, lattice,
                                           normal_tol, &bending);
        if (lattice_ok && !spline) {
            take_lattice();
            return;
        }
        sampled_ok = spline ? yf_spline_grid(face, box, prop, surface_tol, v_floor, u_floor, max_grid_lines, sampled,
                                             &bending)
                            : yf_revolution_grid(face, box, prop, surface_tol, v_floor, u_floor, max_grid_lines, sampled);
    }
    if (spline || !sampled_ok) {
        ladders[count++] = setup(box.v_range(), prop, line_tol, max_edge_length, normal_tol, b, 1, max_grid_lines,
                                 identity_frame(), 2, box);
        ladders[count++] = setup(box.u_range(), prop, line_tol, max_edge_length, normal_tol, a, 1, max_grid_lines,
                                 u_ladder_frame(), 1, box);
    }
    // On a spline the sampled grid replaces the rulings only where it lays fewer cells: both
    // meet the tolerance, the rulings by giving each family half of it.
    const long sampled_cells = static_cast<long>(sampled.v_count) * static_cast<long>(sampled.u_lines.size() - 1);
    // A spline takes its ring lattice where the lattice lays fewer triangles than the cheaper of
    // its grids (each cell two triangles).
    if (lattice_ok && spline) {
        long cells = static_cast<long>(ladders[0]->count()) * ladders[1]->count();
        if (sampled_ok) cells = std::min(cells, sampled_cells);
        if (lattice.triangles < 2 * cells) {
            take_lattice();
            return;
        }
    }
    if (sampled_ok && (count == 0 || sampled_cells < static_cast<long>(ladders[0]->count()) * ladders[1]->count())) {
        for (int i = 0; i < count; ++i) delete ladders[i];
        count = 0;
        if (sampled.v_lines.empty())
            ladders[count++] = new YF_LADDER(static_cast<unsigned>(sampled.v_count), 2, identity_frame(), box);
        else
            ladders[count++] = new YF_VAR_LADDER(static_cast<int>(sampled.v_lines.size()), 2, identity_frame(),
                                                 box.low().v, box.high().v, sampled.v_lines.data());
        ladders[count++] = new YF_VAR_LADDER(static_cast<int>(sampled.u_lines.size()), 1, u_ladder_frame(),
                                             box.low().u, box.high().u, sampled.u_lines.data());
    }
    if (grid_aspect_ratio > 0.0) {
        auto* v0 = dynamic_cast<YF_VAR_LADDER*>(ladders[0]);
        auto* v1 = dynamic_cast<YF_VAR_LADDER*>(ladders[1]);
        if (spline && v0 != nullptr && v1 != nullptr)
            yf_dual_ruling_conditions(v0, v1, prop.v_max_speed, prop.u_max_speed, grid_aspect_ratio, max_grid_lines);
        else
            yf_dual_ruling_conditions(ladders[0], ladders[1], prop.v_max_speed, prop.u_max_speed, grid_aspect_ratio,
                                      max_grid_lines);
    }
    double ratio = 0.0;
    if (su != 0.0 && sv != 0.0 && ladders[1]->get_db() != 0.0)
        ratio = (ladders[0]->get_db() * sv) / (ladders[1]->get_db() * su);
    if (ratio != 0.0) set->set_transform(new YF_PAR_TRANS_SCALE(1.0 / (su * ratio), 1.0 / sv), 2);
    else set->set_transform(new YF_PAR_TRANS, 2);
}

void meshface(YF_MESH_ENGINE_FACE* face, YF_GRID_MODE grid, YF_TRIANG_MODE triang, YF_ADJUST_MODE adjust,
              int grading, double max_edge_length, double surface_tol, double normal_tol, double,
              int postcheck) {
    if (face == nullptr || face->vu_set() == nullptr) return;
    YF_VU_SET* set = face->vu_set();
    owned_sections grid_storage;
    const mesher_storage_freed_on_exit storage_freed;
    YF_VU_ARRAY fringe, vertices, loops, one_loop(10);
    // Faces on element-mesh surfaces take their element mesh, and no other stage runs on them.
    if (yf_is_element_mesh_face(face)) {
        yf_mesh_element_face(face);
        return;
    }
    const int adaptive = yf_adaptive_grid_option();
    if (grid == YF_GRID_INTERIOR && triang == YF_TRIANG_NONE) triang = YF_TRIANG_FRINGE_1;
    // The bands of a ring lattice are polygons round the whole face, and not every one reaches
    // the boundary (a torus face cut along both seams): all of them are triangulated.
    // Smoothing in the parameter plane would pull the lattice nodes off their rings (far off
    // near a pole, where the plane is stretched round the axis): the lattice is kept as laid.
    const bool ring_lattice = grid != YF_GRID_NONE && face->ladder_count() > 0 &&
                              dynamic_cast<const YF_RING_LADDER*>(face->ladders()[0]) != nullptr;
    if (ring_lattice) {
        triang = YF_TRIANG_ALL;
        adjust = YF_ADJUST_NONE;
    }
    const int depth = yf_triang_depth(triang);
    bool checked = false;  // whether the tolerance check has run on the face
    yf_vu_collect_faces(set, &loops, 1, 1, 1);
    int regularised = 0;
    if (loops.count() >= 2) {
        bool small_loop = false;
        for (int i = 0; i < loops.count(); ++i) {
            void* item = nullptr;
            loops.read(i, item);
            if (item != nullptr && !(area(static_cast<YF_VU_NODE*>(item)) > resabs * resabs)) small_loop = true;
        }
        if (small_loop && yf_vu_half_regularize_faces(set, &loops, identity_frame(), 1, nullptr, 0, 0) > 0) {
            yf_vu_collect_faces(set, &loops, 1, 1, 1);
            regularised = 1;
        }
    }
    if (grid != YF_GRID_NONE) {
        yf_build_grids(face, regularised, &grid_storage.list, &loops, &fringe, &vertices);
        if (adaptive && grid != YF_GRID_INTERIOR) {
            const int bound = set->node_count();
            for (int i = 0; i < bound && face->delete_edges_within_tol(surface_tol, max_edge_length, normal_tol); ++i) {
            }
        }
    }
    if (triang != YF_TRIANG_NONE) {
        yf_triangulate_domain(set, depth, &fringe, &vertices);
        smooth_if_asked(set, adjust, /*flips_settled=*/0);
        if (grid != YF_GRID_TO_EDGES) {
            int failures = 0;
            yf_remove_boundary_splits(set, failures);
            if (failures > 0) yf_triangulate_domain(set, depth, &fringe, &vertices);
            const bool refine = distance_tests != 0 && grid == YF_GRID_NONE && triang == YF_TRIANG_ALL &&
                                face->nonplanar() && (surface_tol > 0.0 || max_edge_length > 0.0 || normal_tol > 0.0);
            yf_flip_quads(set, 1, quality_frame_slot);
            smooth_if_asked(set, adjust, /*flips_settled=*/1);
            if (refine) {
                // The passes' split limit is not a result: the level check below always follows
                // them on a refined face, finishes the refinement and reports its own bounds.
                for (int pass = 0; pass < distance_tests; ++pass) {
                    if (yf_refine_to_tolerance(face, surface_tol, max_edge_length, normal_tol,
                                               refinement_quality_floor, /*report_split_limit=*/0) == 0)
                        break;
                    yf_flip_quads(set, 1, quality_frame_slot);
                    smooth_if_asked(set, adjust, /*flips_settled=*/1);
                }
            }
            if (grading)
                for (int i = 0; i < max_grading_calls; ++i)
                    if (yf_triangulate_by_parametric_aspect_ratio(set, grading_ratio, quality_frame_slot, 1, 0) == 0)
                        break;
            // The priority passes are bounded (splits per pass, passes) and judge edges only; the
            // level check that follows them finishes the tolerance refinement of a refined face
            // whether or not the post-check was asked for (see docs/faceting.md).
            if ((postcheck || refine) && grid == YF_GRID_NONE) {
                check_tolerances(face, surface_tol, max_edge_length, normal_tol);
                checked = true;
            }
        }
    }
    // Grid faces are checked in every grid mode: the grid-line limit can leave the lines farther
    // apart than the tolerance asks, and a grid carried to the edges leaves triangles between
    // its lines and the model edges that nothing else measures (0.109 at 0.1 on a spline torus).
    // The check never splits a boundary edge, so the neighbours' meshes still meet this one.
    if (grid != YF_GRID_NONE) {
        check_tolerances(face, surface_tol, max_edge_length, normal_tol);
        checked = true;
    }
    // Every other face is checked too: a triangulated face the priority passes never refined
    // (triangles at a fringe only, a planar face, the passes switched off) by the levels, which
    // split what is over, an untriangulated one by the guard alone. A plane's facets lie on it
    // and share its normal: only their edge lengths can be over.
    if (!checked) {
        const bool curved = face->nonplanar() != 0;
        const double face_surface_tol = curved ? surface_tol : 0.0, face_normal_tol = curved ? normal_tol : 0.0;
        if (triang != YF_TRIANG_NONE)
            check_tolerances(face, face_surface_tol, max_edge_length, face_normal_tol);
        else
            guard_tolerances(face, face_surface_tol, max_edge_length, face_normal_tol, /*tests_passed=*/0, nullptr);
    }
    if (triang != YF_TRIANG_NONE && face->nonplanar()) refuse_unbounded_seam_regions(face, surface_tol);
}
