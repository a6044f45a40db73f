// The view-dependent post-check: edges whose chord strays from the surface by more than the
// flatness tolerance on screen are bisected, and visible faces larger than the pixel-area
// tolerance are refined, level by level up to a bound.
#include <cmath>

#include "mesh_engine/face_mesher.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "mesh_engine/view_environment.hxx"
#include "mesh_engine/vu_refine.hxx"

namespace {

// A face covering fewer pixels than this is left alone even under a smaller tolerance, so that
// faces collapsed on screen are not split at every level.
constexpr double measurable_area = 0.00001;

vector facing_normal(YF_MESH_ENGINE_FACE* face, const unit_vector& n) {
    return face->reversed() ? vector(-n) : vector(n);
}

position model_position(YF_MESH_ENGINE_FACE* face, const position& p) {
    position out;
    face->apply_modeling_transform(p, out);
    return out;
}

bool outside_alone(YF_ENVIRONMENT* env, const position& p) {
    env->boxtest_start();
    env->boxtest_point(p);
    return env->boxtest_all_out() != 0;
}

}  // namespace

YF_VIEW_STATE::YF_VIEW_STATE(YF_MESH_ENGINE_FACE* f, YF_ENVIRONMENT* e, double flatness_tol, double area_tol)
    : face(f), env(e), flatness_tol_sq(flatness_tol * flatness_tol), pixel_area_tol(area_tol) {
    // Squaring would turn a tolerance of -2 into a working 4; zero instead makes test_edge decline
    // every edge.
    if (!(flatness_tol > 0.0)) flatness_tol_sq = 0.0;
}

// Returns 1 to have the edge split: the surface point at the middle parameter and the middle of
// the chord are both brought to the screen and their distance is measured.
int YF_VIEW_STATE::test_edge(YF_VU_NODE* p) {
    if (!(flatness_tol_sq > 0.0)) return 0;
    YF_VU_NODE* p1 = p->fsucc();
    const position a = model_position(face, face->external_position(p));
    const position b = model_position(face, face->external_position(p1));
    if (outside_alone(env, a) && outside_alone(env, b)) return 0;
    const PAR_POS mid = interpolate(p->get_par_pos(), p1->get_par_pos(), 0.5);
    const position m = model_position(face, face->external_position(mid));
    position normal_end;
    const vector n = facing_normal(face, face->external_normal(mid));
    face->apply_modeling_transform(m + n, normal_end);
    const position c = a + (b - a) / 2.0;
    vector v3, v2;
    if (!env->oriented_visibility_test(m, normal_end - m, v3)) return 0;
    v2 = env->transform_to_view_plane(c);
    if (!(v3.z() > 0.0) || !(v2.z() > 0.0)) return 0;
    double sx3 = 0, sy3 = 0, sx2 = 0, sy2 = 0;
    env->view_window_to_screen(v3.x(), v3.y(), sx3, sy3);
    env->view_window_to_screen(v2.x(), v2.y(), sx2, sy2);
    const double dx = sx3 - sx2, dy = sy3 - sy2;
    // Comparing squares spares the root: offsets of 3 and 4 pixels give 25, which splits at a
    // tolerance of 4 (16) but not at 5, since equality counts as flat enough.
    return dx * dx + dy * dy > flatness_tol_sq ? 1 : 0;
}

// 1 asks for refinement and 2 leaves the face; one corner out of view or failing the visibility
// test is enough for 2.
YF_FACE_REFINEMENT_RESULT YF_VIEW_STATE::test_face(YF_VU_NODE* p) {
    if (!(pixel_area_tol > 0.0)) return 2;
    int count = 0;
    double twice_area = 0.0;
    vector first, previous;
    YF_VU_NODE* n = p;
    yf_vu_loop_guard guard(p);
    do {
        guard.step();
        const position at = model_position(face, face->external_position(n));
        position normal_end;
        face->apply_modeling_transform(face->external_position(n) + facing_normal(face, face->external_normal(n)),
                                       normal_end);
        vector on_plane;
        if (outside_alone(env, at) || !env->oriented_visibility_test(at, normal_end - at, on_plane)) return 2;
        const vector v = env->transform_to_view_plane(at);
        if (count == 0) first = v;
        else twice_area += previous.x() * v.y() - v.x() * previous.y();
        previous = v;
        ++count;
        n = n->fsucc();
    } while (n != p);
    if (count < 3) return 2;
    // The loop adds a term for each consecutive pair of corners; this one, from the last back to
    // the first, closes the polygon.
    twice_area += previous.x() * first.y() - first.x() * previous.y();
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    env->get_sub_image(x0, x1, y0, y1);
    double window = 0.0;
    env->view_window_area(window);
    if (!(window > 0.0)) return 2;
    // The share of the window the face covers, times the pixels of the sub-image: twice_area 4 in
    // a window of 8 over 400 by 200 pixels gives 20000. The absolute values drop the loop's
    // direction and the sign of y0 - y1.
    const double pixels = std::fabs(0.5 * twice_area * std::fabs(double(x1 - x0) * double(y0 - y1)) / window);
    if (pixels < measurable_area) return 2;
    return pixels >= pixel_area_tol ? 1 : 2;
}

void yf_postcheck_view_dependent(YF_MESH_ENGINE_FACE* face, YF_ENVIRONMENT* env, double, double flatness_tol,
                                 double pixel_area_tol) {
    if (face == nullptr || env == nullptr) return;
    YF_VIEW_STATE state(face, env, flatness_tol, pixel_area_tol);
    // Each level tests what the previous one left, as the pieces of a split may still exceed a
    // tolerance; a level without splits ends the check with no warning.
    for (int level = 0; level < yf_max_view_levels; ++level)
        if (yf_vu_refine_triangles_once(face->vu_set(), &state) == 0) return;
    // Every level still split something: the tolerances may not be met yet.
    sys_warning(yf_mesh_error(YF_MESH_LEVEL_LIMIT));
}
