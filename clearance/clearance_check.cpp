// The clearance check between two bodies or two faces: copies stripped of meshes, transforms,
// boxes and refinements, a first pair of points from projections between the true surfaces,
// then the closest triangle pairs of every face pair that can still improve, each improvement
// refined on the surfaces by alternating closest-point projections. See docs/clearance.md.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "clearance_state.hxx"
#include "crossor/closest_points.hxx"
#include "gapsor/clearance.hxx"
#include "makrin/sheets.hxx"
#include "meshor/faceter_api.hxx"
#include "meshor/polygon_point_mesh.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {
constexpr int final_refinement_steps = 256;
int final_refinement_budget = final_refinement_steps;
}  // namespace

clearance_state& wvk_state() {
    static clearance_state state;
    return state;
}

int& wvk_final_refinement_step_budget() { return final_refinement_budget; }

void wvk_check_step(const outcome& result, const char* step) {
    wvk_state().last_outcome = result;
    if (result.ok()) return;
    std::string detail = step;
    if (!result.detail().empty()) detail += ": " + result.detail();
    sys_error(result.error_number(), detail);
}

namespace {

constexpr Wvk_refine_params search_refinement{0.0, 2};

// The final refinement's tolerance: the distance settles to a hundredth of resabs (resfit would
// leave distance errors of about 1e-6 between a torus and a sphere), the points to resabs.
Wvk_refine_params final_refinement() { return {0.01 * resabs, final_refinement_budget}; }
constexpr const char* box_option_names[2] = {"Tight_sphere_box", "Tight_torus_box"};

using face_pair_step = int (*)(FACE* a, FACE* b, const Wvk_refine_params& params, const position* start,
                               double c2, double& best, position& p1, position& p2);

// The faces of a body: lumps, shells and faces in order.
std::vector<FACE*> faces_of(BODY* body) {
    std::vector<FACE*> faces;
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face()) faces.push_back(face);
    return faces;
}

position foot_on_face(const position& q, FACE* face, const char* step) {
    position foot;
    wvk_check_step(api_find_cls_ptto_face(q, face, foot), step);
    return foot;
}

void wvk_clear_body_boxes(BODY* body) {
    body->set_bound(nullptr);
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next()) {
        lump->set_bound(nullptr);
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next()) {
            shell->set_bound(nullptr);
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face()) face->set_bound(nullptr);
        }
    }
}

void wvk_strip_copy(BODY* copy) {
    wvk_check_step(api_delete_body_facets(copy), "removing copy facets");
    // The copy carries the caller's refinements, shared by use count; the check sets its own.
    wvk_check_step(api_set_body_refinement(copy, nullptr, /*propagate=*/1), "removing copy refinements");
    change_entity_trans(copy, nullptr, 0);
    wvk_clear_body_boxes(copy);
}

void wvk_tighten_box_options() {
    clearance_state& state = wvk_state();
    for (int i = 0; i < 2; ++i) {
        option_header* option = find_option(box_option_names[i]);
        if (option != nullptr && !option->on()) {
            state.remembered_options[i] = option;
            option->set(1);
        }
    }
}

void wvk_restore_box_options() {
    for (option_header*& option : wvk_state().remembered_options) {
        if (option != nullptr) option->set(0);
        option = nullptr;
    }
}

void require_faces(BODY* copy, const char* name) {
    if (faces_of(copy).empty())
        sys_error(kernel_api_errmod.message_code(10), std::string(name) + " has no faces");
}

void wvk_prepare_copies(double resolution) {
    clearance_state& state = wvk_state();
    wvk_strip_copy(state.first_copy);
    wvk_strip_copy(state.second_copy);
    wvk_tighten_box_options();
    state.resolution = resolution;
    state.face_list.clear();
    state.facet_list.clear();
    state.running = 1;
    // The application's manager is kept to be given back; its outcome, like that of the
    // installation, is not a reason to stop.
    MESH_MANAGER* current = nullptr;
    if (api_get_mesh_manager(current).ok()) state.caller_manager = current;
    state.mesh_manager = std::make_unique<PPM_ON_FACE_MESH_MANAGER>();
    api_set_mesh_manager(state.mesh_manager.get());
    state.manager_installed = true;
}

int wvk_face_point_disqualify(FACE* face, const position& q, double best) {
    return wvk_dist2_disqualify(wvk_pt_box_distance2(q, get_face_box(face)), best);
}

int wvk_face_pair_disqualify(FACE* a, FACE* b, double best) {
    return wvk_dist2_disqualify(wvk_box_box_distance2(get_face_box(a), get_face_box(b)), best);
}

position wvk_closest_point_on_body(const position& q, BODY* body, FACE*& face_out) {
    double best = wvk_huge;
    position result(0, 0, 0);
    for (FACE* face : faces_of(body)) {
        if (wvk_face_point_disqualify(face, q, best)) continue;
        const position x = foot_on_face(q, face, "finding closest pt");
        const double d2 = wvk_distance2(q, x);
        if (d2 < best) {
            best = d2;
            face_out = face;
            result = x;
        }
    }
    return result;
}

position wvk_face_pair_start(FACE* a, FACE* b) {
    const position m = interpolate(0.5, wvk_centroid(get_face_box(a)), wvk_centroid(get_face_box(b)));
    return foot_on_face(m, a, "finding closest pt");
}

int wvk_refine_closest_pair(FACE* a, FACE* b, const Wvk_refine_params& params, const position* start, double c2,
                            double& best, position& p1, position& p2) {
    position q1 = start != nullptr ? *start : wvk_face_pair_start(a, b);
    position q2;
    const double best_on_entry = best;
    double d = wvk_huge, prev = wvk_huge, d2 = wvk_huge;
    bool toward_b = true;
    int steps = 0;
    // The steps go on while the distance or the projected point still moves by more than the
    // tolerance: near the minimum the distance changes only with the square of a sideways move,
    // so the distance alone would stop with the points still off the closest pair.
    double moved = wvk_huge;
    do {
        ++steps;
        if (toward_b) {
            const position next = foot_on_face(q1, b, "finding_closest pt");
            moved = steps == 1 ? wvk_huge : std::sqrt(wvk_distance2(next, q2));
            q2 = next;
        } else {
            const position next = foot_on_face(q2, a, "finding_closest pt");
            moved = std::sqrt(wvk_distance2(next, q1));
            q1 = next;
        }
        toward_b = !toward_b;
        prev = d;
        d2 = wvk_distance2(q1, q2);
        d = std::sqrt(d2);
    } while ((std::fabs(d - prev) > params.tolerance || moved > params.tolerance) && steps < params.max_steps &&
             c2 <= best_on_entry);
    if (!(d2 < best)) return 0;
    best = d2;
    p1 = q1;
    p2 = q2;
    return 1;
}

// One cycle of the alternating projections from x: its foot on b, and that foot's foot on a.
struct projection_cycle {
    position on_b, on_a;
    double d2;
};

projection_cycle project_cycle(FACE* a, FACE* b, const position& x) {
    projection_cycle c;
    c.on_b = foot_on_face(x, b, "finding_closest pt");
    c.on_a = foot_on_face(c.on_b, a, "finding_closest pt");
    c.d2 = wvk_distance2(c.on_a, c.on_b);
    return c;
}

double largest_coordinate(const position& p) {
    return std::max({std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())});
}

// The coefficients g of the least-squares fit of f by up to two columns (newest first), by
// Gram-Schmidt; a column (nearly) in the span of those before it is left out (its coefficient
// 0). Returns the number of columns used.
int fit_columns(const vector& f, const vector* columns, int count, double* g) {
    vector q[2];
    double r[2][2] = {{0, 0}, {0, 0}};
    int used[2] = {-1, -1};
    int m = 0;
    for (int j = 0; j < count && m < 2; ++j) {
        vector w = columns[j];
        const double length = w.len();
        double along[2] = {0, 0};
        for (int i = 0; i < m; ++i) {
            along[i] = q[i] % w;
            w = w - along[i] * q[i];
        }
        const double rest = w.len();
        if (!(rest > 1e-6 * length) || !(rest > 0.0)) continue;
        for (int i = 0; i < m; ++i) r[i][m] = along[i];
        r[m][m] = rest;
        q[m] = w / rest;
        used[m] = j;
        ++m;
    }
    double c[2] = {0, 0};
    for (int i = 0; i < m; ++i) c[i] = q[i] % f;
    for (int i = m - 1; i >= 0; --i) {
        for (int k = i + 1; k < m; ++k) c[i] -= r[i][k] * c[k];
        c[i] /= r[i][i];
    }
    for (int j = 0; j < count; ++j) g[j] = 0.0;
    for (int i = 0; i < m; ++i) g[used[i]] = c[i];
    return m;
}

// The final refinement of a pair of faces: the alternating projections accelerated by Anderson
// mixing over the last two cycles. Between near-tangent surfaces of similar curvature each
// cycle gains only a factor near 1 (a sphere of radius 10 inside one of 10.1: 0.99998), so the
// plain alternation stops far from the closest pair; the mixing fits the cycles' map by its
// secants over the last cycles and steps to that fit's fixed point (a Newton step on the map).
// A mixed step that lands farther apart than the best pair so far (a poor fit far from the
// pair, or a fit aimed at a saddle) is replaced by a search along the last accepted move,
// doubling the step while the distance falls, and the cycles start again from the best pair.
// Settled when the distance moved by at most the tolerance in the last cycle, the mixed step
// puts the fixed point within resabs of the last point on a and a search along the last move
// finds no pair closer by more than the tolerance (the fit can be poor where one direction
// converges far slower than the other), or when a cycle no longer moves the point beyond
// rounding. Returns whether it settled within the step budget (projections); best, p1 and p2
// change only when the distance fell below best.
bool wvk_settle_closest_pair(FACE* a, FACE* b, const Wvk_refine_params& params, const position* start,
                             double& best, position& p1, position& p2) {
    position x = start != nullptr ? *start : wvk_face_pair_start(a, b);
    constexpr int depth = 2;
    position xs[depth + 1], gs[depth + 1];
    int history = 0;
    double best_d2 = wvk_huge, prev_d = wvk_huge;
    position q1, q2;
    bool mixed = false, settled = false;
    int projections = 0;
    // Steps from `from` along `move`, doubling while the distance falls below the best; true
    // when it found a pair closer by more than the tolerance (kept as the best) or was cut short
    // by the budget.
    auto search_along = [&](const position& from, const vector& move) {
        bool better = false;
        for (double t = 1.0;; t *= 2.0) {
            if (projections + 2 > params.max_steps) return true;
            const projection_cycle further = project_cycle(a, b, from + t * move);
            projections += 2;
            if (!(further.d2 < best_d2)) break;
            better = better || std::sqrt(best_d2) - std::sqrt(further.d2) > params.tolerance;
            best_d2 = further.d2;
            q1 = further.on_a;
            q2 = further.on_b;
        }
        return better;
    };
    auto restart_from_best = [&] {
        x = q1;
        history = 0;
        mixed = false;
        prev_d = std::sqrt(best_d2);
    };
    while (projections + 2 <= params.max_steps && !settled) {
        const projection_cycle cycle = project_cycle(a, b, x);
        projections += 2;
        const double d = std::sqrt(cycle.d2);
        if (cycle.d2 < best_d2) {
            best_d2 = cycle.d2;
            q1 = cycle.on_a;
            q2 = cycle.on_b;
        } else if (mixed && d > std::sqrt(best_d2) + params.tolerance) {
            // The mixed step overshot: search along the last accepted move instead.
            search_along(gs[0], gs[0] - xs[0]);
            restart_from_best();
            continue;
        }
        // The newest cycle first.
        for (int i = std::min(history, depth); i > 0; --i) {
            xs[i] = xs[i - 1];
            gs[i] = gs[i - 1];
        }
        xs[0] = x;
        gs[0] = cycle.on_a;
        history = std::min(history + 1, depth + 1);
        const vector f0 = gs[0] - xs[0];
        const double rounding = 64.0 * std::numeric_limits<double>::epsilon() *
                                (1.0 + largest_coordinate(xs[0]) + largest_coordinate(cycle.on_b));
        const bool distance_settled = std::fabs(d - prev_d) <= params.tolerance;
        prev_d = d;
        if (f0.len() <= rounding) {
            settled = distance_settled;
            x = gs[0];
            mixed = false;
            continue;
        }
        vector df[depth], dg[depth];
        const int columns = history - 1;
        for (int j = 0; j < columns; ++j) {
            df[j] = (gs[j] - xs[j]) - (gs[j + 1] - xs[j + 1]);
            dg[j] = gs[j] - gs[j + 1];
        }
        double g[depth] = {};
        const int used = fit_columns(f0, df, columns, g);
        position next = gs[0];
        for (int j = 0; j < columns; ++j) next = next - g[j] * dg[j];
        if (used > 0 && distance_settled && std::sqrt(wvk_distance2(next, gs[0])) <= resabs) {
            // Settled only when a search along the last move finds no closer pair either.
            if (!search_along(gs[0], f0)) {
                settled = true;
                break;
            }
            restart_from_best();
            continue;
        }
        mixed = used > 0;
        x = next;
    }
    if (best_d2 < best) {
        best = best_d2;
        p1 = q1;
        p2 = q2;
    }
    return settled;
}

struct near_triangle {
    double gap2;  // squared distance from the triangle's box to the other face's triangles' box
    Facet_box* facet;
};

// The triangles of a face whose boxes can still beat best against the box of the other face's
// triangles, nearest first (ties in mesh order).
std::vector<near_triangle> triangles_near(Face_facet_info& facets, const box& other, double best) {
    std::vector<near_triangle> near;
    for (Facet_box& facet : facets.info) {
        const double gap2 = wvk_box_box_distance2(facet.bounds, other);
        if (!wvk_dist2_disqualify(gap2, best)) near.push_back({gap2, &facet});
    }
    std::stable_sort(near.begin(), near.end(),
                     [](const near_triangle& a, const near_triangle& b) { return a.gap2 < b.gap2; });
    return near;
}

// Reports an improvement only when the refined surface pair lowered best, so that the faces
// of the best pair are the faces the final refinement works on.
int wvk_triangle_pair_search(FACE* a, FACE* b, const Wvk_refine_params&, const position*, double c2, double& best,
                             position& p1, position& p2) {
    Face_facet_info* ta = wvk_face_facets(a);
    Face_facet_info* tb = wvk_face_facets(b);
    if (ta == nullptr || tb == nullptr) {
        vorn_printf("ERROR: can't find face facets\n");
        return 0;
    }
    double local_best = best;
    int found = 0;
    position q1, q2;
    // Nearest candidates first, so that the local best falls fast; once a triangle's box is too
    // far from the other face's triangles, so are the boxes of all that follow it.
    const std::vector<near_triangle> near_a = triangles_near(*ta, tb->bounds, local_best);
    const std::vector<near_triangle> near_b = triangles_near(*tb, ta->bounds, local_best);
    for (const near_triangle& i : near_a) {
        if (wvk_dist2_disqualify(i.gap2, local_best)) break;
        for (const near_triangle& j : near_b) {
            if (wvk_dist2_disqualify(j.gap2, local_best)) break;
            // Pruned against the local best: a pair that cannot beat it cannot be recorded.
            if (wvk_box_disqualify(i.facet->bounds, j.facet->bounds, local_best)) continue;
            if (wvk_triangle_disqualify(i.facet->triangle, j.facet->triangle, local_best)) continue;
            if (wvk_improve_dist2_tri_tri(i.facet->triangle, j.facet->triangle, local_best, q1, q2)) found = 1;
        }
    }
    if (!found) return 0;
    return wvk_refine_closest_pair(a, b, search_refinement, &q1, c2, best, p1, p2);
}

void wvk_for_each_face_pair(BODY* copy1, BODY* copy2, face_pair_step step, const Wvk_refine_params& params,
                            double c2, double& best, FACE*& f1, position& p1, FACE*& f2, position& p2) {
    const std::vector<FACE*> faces2 = faces_of(copy2);
    for (FACE* a : faces_of(copy1)) {
        for (FACE* b : faces2) {
            if (wvk_face_pair_disqualify(a, b, best)) continue;
            if (!step(a, b, params, nullptr, c2, best, p1, p2)) continue;
            f1 = a;
            f2 = b;
            if (best < c2) return;
        }
    }
}

double wvk_first_estimate(BODY* copy1, BODY* copy2, double c2, FACE*& f1, position& p1, FACE*& f2, position& p2) {
    const position m = interpolate(0.5, wvk_centroid(get_body_box(copy1)), wvk_centroid(get_body_box(copy2)));
    p1 = wvk_closest_point_on_body(m, copy1, f1);
    p2 = wvk_closest_point_on_body(p1, copy2, f2);
    double d2 = wvk_distance2(p1, p2);
    if (d2 < c2) return d2;
    wvk_for_each_face_pair(copy1, copy2, wvk_refine_closest_pair, search_refinement, c2, d2, f1, p1, f2, p2);
    // A start for the triangle search: whether it settles is judged by the refinement after it.
    if (c2 <= d2) wvk_settle_closest_pair(f1, f2, final_refinement(), nullptr, d2, p1, p2);
    return d2;
}

bool state_idle() {
    const clearance_state& s = wvk_state();
    return s.first_copy == nullptr && s.second_copy == nullptr && !s.manager_installed && s.face_list.empty();
}

// The frame of both public checks: argument checks, the check itself into local results, the
// outputs set only on success, and the cleanup after a failure.
template <class Check>
outcome run_public_check(const char* name, const ENTITY* first, const ENTITY* second, bool faces, double clearance,
                         double resolution, position& p1, position& p2, double& distance, Check&& check) {
    // A check left unfinished by a raise outside a public call must not hand its copies on.
    if (!state_idle()) wvk_clearance_cleanup();
    position q1, q2;
    double d = 0.0;
    outcome result = api_frame(
        name,
        [&] {
            if (faces) {
                check_face(first, "face1");
                check_face(second, "face2");
            } else {
                check_body(first, "body1");
                check_body(second, "body2");
            }
            check_non_neg_value(clearance, "clearance", 0.0);
            check_non_neg_value(resolution, "resolution", 0.0);
        },
        [&] { check(q1, q2, d); });
    if (!result.ok()) {
        wvk_clearance_cleanup();
        return result;
    }
    p1 = q1;
    p2 = q2;
    distance = d;
    return result;
}

}  // namespace

void wvk_check_solid_clearance(BODY* body1, BODY* body2, double clearance, double resolution, position& p1,
                               position& p2, double& distance) {
    clearance_state& state = wvk_state();
    const double c2 = clearance * clearance;
    if (state.first_copy == nullptr) {
        wvk_check_step(api_copy_body(body1, state.first_copy), "copying body1");
        wvk_check_step(api_copy_body(body2, state.second_copy), "copying body2");
    }
    wvk_prepare_copies(resolution);
    // Without a face there is no point to measure from: an error, never a made-up distance.
    require_faces(state.first_copy, "body1");
    require_faces(state.second_copy, "body2");
    FACE* f1 = nullptr;
    FACE* f2 = nullptr;
    double best = wvk_first_estimate(state.first_copy, state.second_copy, c2, f1, p1, f2, p2);
    if (c2 <= best) {
        wvk_for_each_face_pair(state.first_copy, state.second_copy, wvk_triangle_pair_search, search_refinement, c2,
                               best, f1, p1, f2, p2);
        // A pair that does not settle within the bound is reported, never passed off silently.
        if (c2 <= best && !wvk_settle_closest_pair(f1, f2, final_refinement(), &p1, best, p1, p2))
            sys_warning(geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
    }
    state.running = 0;
    state.finished = 1;
    wvk_clearance_cleanup();
    distance = std::sqrt(best);
}

void wvk_check_face_clearance(FACE* face1, FACE* face2, double clearance, double resolution, position& p1,
                              position& p2, double& distance) {
    clearance_state& state = wvk_state();
    wvk_check_step(api_sheet_from_ff(1, &face1, state.first_copy), "making body from face1");
    wvk_check_step(api_sheet_from_ff(1, &face2, state.second_copy), "making body from face2");
    wvk_check_solid_clearance(state.first_copy, state.second_copy, clearance, resolution, p1, p2, distance);
}

void wvk_clearance_cleanup() {
    clearance_state& state = wvk_state();
    if (state.finished) {
        if (state.first_copy != nullptr) api_del_entity(state.first_copy);
        if (state.second_copy != nullptr) api_del_entity(state.second_copy);
    }
    state.first_copy = nullptr;
    state.second_copy = nullptr;
    state.face_list.clear();
    state.facet_list.clear();
    wvk_restore_box_options();
    if (state.manager_installed) {
        api_set_mesh_manager(state.caller_manager);
        state.manager_installed = false;
    }
    state.mesh_manager.reset();
    state.caller_manager = nullptr;
    state.running = 0;
    state.finished = 0;
}

outcome api_check_solid_clearance(BODY* body1, BODY* body2, double clearance, double resolution, position& p1,
                                  position& p2, double& distance) {
    return run_public_check("api_check_solid_clearance", body1, body2, /*faces=*/false, clearance, resolution, p1, p2,
                            distance, [&](position& q1, position& q2, double& d) {
                                wvk_check_solid_clearance(body1, body2, clearance, resolution, q1, q2, d);
                            });
}

outcome api_check_face_clearance(FACE* face1, FACE* face2, double clearance, double resolution, position& p1,
                                 position& p2, double& distance) {
    return run_public_check("api_check_face_clearance", face1, face2, /*faces=*/true, clearance, resolution, p1, p2,
                            distance, [&](position& q1, position& q2, double& d) {
                                wvk_check_face_clearance(face1, face2, clearance, resolution, q1, q2, d);
                            });
}
