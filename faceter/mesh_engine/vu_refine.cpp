// Tolerance refinement of a triangulated face against its surface: the priority pass of
// meshface and the tolerance post-check level, with the three-dimensional flip that follows
// each split of the pass.
#include "mesh_engine/vu_refine.hxx"

#include <algorithm>
#include <cmath>

#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/vu_array.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_subdivide.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/sphere.hxx"
#include "solcore/surface.hxx"
#include "solcore/torus.hxx"
#include "solcore/tolerance.hxx"

bool yf_closed_form_distance(const surface& eq, const position& point, double& distance) {
    if (eq.limited()) return false;
    if (eq.type() == sphere_type) {
        const auto& s = static_cast<const sphere&>(eq);
        distance = std::fabs((point - s.centre()).len() - std::fabs(s.radius()));
        return true;
    }
    if (eq.type() == torus_type) {
        const auto& t = static_cast<const torus&>(eq);
        if (t.shape() != torus_ring) return false;
        const vector d = point - t.centre();
        const double along_axis = d % t.normal();
        const double from_axis = (d - along_axis * t.normal()).len();
        // A plain root: hypot's guard against overflow costs a third of the measure, and facet
        // points lie at model sizes.
        const double across = from_axis - std::fabs(t.major_radius());
        const double from_spine = std::sqrt(across * across + along_axis * along_axis);
        distance = std::fabs(from_spine - std::fabs(t.minor_radius()));
        return true;
    }
    return false;
}

namespace {

constexpr double equilateral_scale = 0.288675134;
// How far along an edge from a singular end its limit normal is taken (of the edge's length):
// far enough for the surface's normal to be defined at the foot, near enough to be the limit.
constexpr double singular_edge_step = 1e-3;
constexpr double degree = rounded_half_turn / 180.0;

// The record of one tolerance pass.
struct tolerance_pass {
    double surface_tol_sq;
    double quality_floor;
    double max_length_sq;
    double normal_cos;
    YF_MESH_ENGINE_FACE* face;
    int failing = 0;
};

// How far a point of a facet lies from the face's surface: the distance to the foot of its
// perpendicular, the parameters uv (the point's own, interpolated over the facet) guessing the
// foot. The surface point at uv is not the measure: where the parameters are not spread
// evenly over the surface (next to a pole, along a diagonal of a grid cell) it lies away from
// a facet that is itself close to the surface.
double off_surface(YF_MESH_ENGINE_FACE* face, const position& point, const PAR_POS& uv) {
    const SURFACE* entity = face->surface();
    if (entity == nullptr || !entity->has_equation()) return (face->external_position(uv) - point).len();
    const PAR_POS external = face->vu_set()->external_par_pos(uv);
    const par_pos guess(external.u, external.v);
    position foot;
    entity->equation().point_perp(point, foot, &guess);
    return (foot - point).len();
}

// A parameter moved into the surface's range in a direction that is not periodic, so that the
// point evaluated there lies on the surface.
double into_range(double x, const interval& range, bool periodic) {
    if (periodic || range.empty()) return x;
    return std::clamp(x, range.start_pt(), range.end_pt());
}

// Whether a point of a facet lies farther than tol from the face's surface. Any point of the
// surface is at least as far from the point as the foot of its perpendicular, so the surface
// point one Gauss-Newton step from the guess bounds the distance from above: within tol, the
// point passes without the inversion (which iterates, and finds the normal and curvatures too);
// only a bound over tol is settled by the inversion (off_surface).
bool strays_from_surface(YF_MESH_ENGINE_FACE* face, const position& point, const PAR_POS& uv, double tol) {
    const SURFACE* entity = face->surface();
    if (entity == nullptr || !entity->has_equation()) return off_surface(face, point, uv) > tol;
    const surface& eq = entity->equation();
    double closed_form = 0.0;
    if (yf_closed_form_distance(eq, point, closed_form)) return closed_form > tol;
    const PAR_POS external = face->vu_set()->external_par_pos(uv);
    const par_pos guess(external.u, external.v);
    // Nearly every point passes at the guess itself: its derivatives are evaluated only for
    // the Gauss-Newton step (a spline's position alone costs about a third less).
    position at = eq.eval_position(guess);
    const vector r = point - at;
    if (r.len() <= tol) return false;
    vector first[2];
    eq.eval(guess, at, first);
    const double a = first[0] % first[0], b = first[0] % first[1], c = first[1] % first[1];
    const double det = a * c - b * b;
    if (det > resnor * a * c) {
        const double ru = r % first[0], rv = r % first[1];
        const par_pos step(into_range(guess.u + (c * ru - b * rv) / det, eq.param_range_u(), eq.periodic_u()),
                           into_range(guess.v + (a * rv - b * ru) / det, eq.param_range_v(), eq.periodic_v()));
        if ((point - eq.eval_position(step)).len() <= tol) return false;
    }
    return off_surface(face, point, uv) > tol;
}

// Whether the midpoint of the facet edge from e to its successor (a and b: their points) strays.
bool edge_midpoint_strays(YF_MESH_ENGINE_FACE* face, YF_VU_NODE* e, const position& a, const position& b, double tol) {
    return strays_from_surface(face, a + (b - a) / 2.0, interpolate(e->get_par_pos(), e->fsucc()->get_par_pos(), 0.5),
                               tol);
}

bool edge_midpoint_strays(YF_MESH_ENGINE_FACE* face, YF_VU_NODE* e, double tol) {
    return edge_midpoint_strays(face, e, face->external_position(e), face->external_position(e->fsucc()), tol);
}

// Whether the surface has no normal at the node's parameters (a cone's apex, the axis points of
// an apple or lemon torus), or the node lies on a side of the parameter box that collapses to a
// point (a pole of a sphere or of a spline pinched to a point): every way into a pole has its own
// normal, and the normal at a pole's parameters is the limit along one line of the box only. A
// pinched spline's pole has a node on every grid line there; judged by those nodes' own normals,
// an edge from the pole's node of one line to a node beside another turned the normal by the
// lines' angle however short, and at normal tolerances of 10 degrees and below the levels halved
// such edges towards the pole without end (triangles of no area, and nodes at one place).
bool singular_at(YF_MESH_ENGINE_FACE* face, const YF_VU_NODE* node) {
    const SURFACE* entity = face->surface();
    if (entity == nullptr || !entity->has_equation()) return false;
    const PAR_POS external = face->vu_set()->external_par_pos(node->get_par_pos());
    const surface& eq = entity->equation();
    // Poles lie at the ends of the parameter ranges; the test of a spline's side evaluates a
    // whole line of its net, so it is asked there only.
    const auto at_range_end = [](double x, const interval& range) {
        if (!range.finite()) return false;
        const double margin = resnor * std::max(1.0, range.length());
        return std::fabs(x - range.start_pt()) <= margin || std::fabs(x - range.end_pt()) <= margin;
    };
    if ((at_range_end(external.u, eq.param_range_u()) && eq.singular_u(external.u)) ||
        (at_range_end(external.v, eq.param_range_v()) && eq.singular_v(external.v)))
        return true;
    const unit_vector normal = eq.eval_outdir(par_pos(external.u, external.v));
    return !(normal % normal > 0.5);
}

// The normal of a facet edge at its end `end`: the surface's, or at a singular point the limit
// along the edge towards `other`, taken at the foot of a point of the edge next to the end. Each
// use of the point has its own parameters, but the edges from one use run to nodes of other
// generators (a cone face's grid columns closing at its apex): the use's own normal, and the
// normal along the edge in the parameter plane, are one generator's, and every other edge
// there failed the normal test however short, bisected towards the point to the depth limit
// (nodes met within 1e-7 of each other: case 2043 of the random Boolean faceting, a cone and a
// block).
unit_vector edge_end_normal(YF_MESH_ENGINE_FACE* face, YF_VU_NODE* end, YF_VU_NODE* other) {
    if (!singular_at(face, end)) return face->external_normal(end);
    const surface& eq = face->surface()->equation();
    const position a = face->external_position(end), b = face->external_position(other);
    const PAR_POS other_external = face->vu_set()->external_par_pos(other->get_par_pos());
    const par_pos guess(other_external.u, other_external.v);
    const unit_vector limit = eq.point_outdir(a + singular_edge_step * (b - a), &guess);
    const unit_vector at_other = face->external_normal(other);
    // Where even the foot has no normal, the edge is judged by its other end's alone.
    if (!(limit % limit > 0.5)) return at_other;
    // The face's sense against the surface's, at the other end.
    const bool reversed = at_other % eq.eval_outdir(guess) < 0.0;
    return reversed ? -limit : limit;
}

// Whether the surface normal turns past the normal tolerance along the edge p, p1; the ends'
// limit normals are taken only when their own normals fail (the test of most edges evaluates
// no more than their cached normals).
bool normal_turns_past(YF_MESH_ENGINE_FACE* face, YF_VU_NODE* p, YF_VU_NODE* p1, double normal_cos) {
    if (!(normal_cos > 0.0) || face->external_normal(p) % face->external_normal(p1) >= normal_cos) return false;
    return edge_end_normal(face, p, p1) % edge_end_normal(face, p1, p) < normal_cos;
}

double normal_cosine(double normal_tol) { return normal_tol > 0.0 ? std::cos(normal_tol * degree) : 0.0; }

double quality(const position& a, const position& b, const position& c) {
    return yf_model_triangle_quality(a, b, c, nullptr);
}

int surface_test(YF_VU_NODE* p, void* data, double& value, PAR_POS& a, PAR_POS& b) {
    auto* pass = static_cast<tolerance_pass*>(data);
    if (p->get_null()) return 0;
    YF_VU_NODE* p1 = p->fsucc();
    YF_MESH_ENGINE_FACE* face = pass->face;
    a = interpolate(p->get_par_pos(), p1->get_par_pos(), 0.5);
    const position mid_surface = face->external_position(a);
    const position p0 = face->external_position(p);
    const position q1 = face->external_position(p1);
    const vector e = q1 - p0;
    const position chord_mid = p0 + e / 2.0;
    const double dev_sq = (mid_surface - chord_mid).len_sq();
    const double len_sq = e.len_sq();
    const double r = len_sq > resabs ? dev_sq / len_sq : 0.0;
    const double cq = 2.0 * ((1.0 - r) / (1.0 + r)) * ((1.0 - r) / (1.0 + r)) - 1.0;
    value = 0.0;
    bool failed = false;
    if (pass->surface_tol_sq > 0.0 && dev_sq > pass->surface_tol_sq) {
        failed = true;
        value = std::max(value, dev_sq / pass->surface_tol_sq);
    }
    if (pass->max_length_sq > 0.0 && len_sq > pass->max_length_sq) {
        failed = true;
        value = std::max(value, len_sq / pass->max_length_sq);
    }
    if (pass->normal_cos > 0.0 && cq < pass->normal_cos && 9.0 * dev_sq < len_sq) {
        failed = true;
        const double d = face->external_normal(p) % face->external_normal(p1);
        value = std::max(value, 10.0 * d > pass->normal_cos ? pass->normal_cos / d : 10.0);
    }
    if (!failed || !yf_both_faces_triangles(p)) return 0;
    YF_VU_NODE* m = p->edge_mate();
    const position pt = face->external_position(p1->fsucc());
    const position pm2 = face->external_position(m->fsucc()->fsucc());
    const double q = std::min(quality(p0, q1, pt), quality(q1, p0, pm2));
    for (const double split_quality : {quality(p0, mid_surface, pt), quality(mid_surface, q1, pt),
                                       quality(q1, mid_surface, pm2), quality(mid_surface, p0, pm2)})
        if (!(split_quality > q) && !(split_quality > pass->quality_floor)) return 0;
    b = interpolate(m->get_par_pos(), m->fsucc()->get_par_pos(), 0.5);
    ++pass->failing;
    return 1;
}

// The flip of the pass, judged on model-space triangles. The flipped pair must also keep a
// positive area in the parameter plane, so that a quad that is not convex there never folds.
int model_space_flip(YF_VU_NODE* p, void* data) {
    auto* pass = static_cast<tolerance_pass*>(data);
    if (!yf_both_faces_triangles(p)) return 0;
    YF_VU_NODE* p1 = p->fsucc();
    YF_VU_NODE* p2 = p1->fsucc();
    YF_VU_NODE* m = p1->vsucc();
    YF_VU_NODE* m1 = m->fsucc();
    YF_VU_NODE* m2 = m1->fsucc();
    if (p->get_fixed() || m->get_fixed()) return 0;
    YF_MESH_ENGINE_FACE* face = pass->face;
    const position A = face->external_position(p), B = face->external_position(p1), C = face->external_position(p2),
                   D = face->external_position(m2);
    const double present = std::min(quality(A, B, C), quality(B, A, D));
    vector n1, n2;
    const double flipped = std::min(yf_model_triangle_quality(D, C, A, &n1), yf_model_triangle_quality(C, D, B, &n2));
    if (!(flipped > present) || !(n1 % n2 > 0.0)) return 0;
    if (!(cross(m2->get_par_pos(), p2->get_par_pos(), p->get_par_pos()) > 0.0) ||
        !(cross(p2->get_par_pos(), m2->get_par_pos(), p1->get_par_pos()) > 0.0))
        return 0;
    yf_flip_diagonal(p);
    return 1;
}

// The barycentric weights of a triangle's circumcentre, where the triangle is acute (the centre
// lies inside) and the centre is not the centroid (more than a thousandth of the circumradius
// from it; nearer, the centroid's sample stands for it, a millionth lower). Where the surface bends alike
// every way (a sphere, a spline fitted to one), a facet strays most at its circumcentre: an
// elongated acute facet of a spline sphere, passed at its centroid and quarter-median points,
// stood 1.1% over the tolerance there.
bool circumcentre_weights(const position& a, const position& b, const position& c, double (&w)[3]) {
    const vector ab = b - a, ac = c - a, bc = c - b;
    const double la = bc % bc, lb = ac % ac, lc = ab % ab;
    // Unnormalised barycentric weights of the circumcentre.
    const double wa = la * (lb + lc - la), wb = lb * (lc + la - lb), wc = lc * (la + lb - lc);
    const double total = wa + wb + wc;
    if (!(wa > 0.0 && wb > 0.0 && wc > 0.0 && total > 0.0)) return false;
    w[0] = wa / total;
    w[1] = wb / total;
    w[2] = wc / total;
    const position centre(w[0] * a.x() + w[1] * b.x() + w[2] * c.x(), w[0] * a.y() + w[1] * b.y() + w[2] * c.y(),
                          w[0] * a.z() + w[1] * b.z() + w[2] * c.z());
    const position centroid = a + (ab + ac) / 3.0;
    constexpr double near_share_sq = 1e-6;
    return (centre - centroid).len_sq() > near_share_sq * (centre - a).len_sq();
}

}  // namespace

double yf_model_triangle_quality(const position& a, const position& b, const position& c, vector* normal) {
    const vector n = (b - a) * (c - b);
    if (normal != nullptr) *normal = n;
    const double sides = (b - a).len_sq() + (c - b).len_sq() + (a - c).len_sq();
    if (sides < resabs) return 0.0;
    return n.len() / sides / equilateral_scale;
}

int yf_refine_to_tolerance(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length, double normal_tol,
                           double quality_floor, int report_split_limit) {
    if (face == nullptr || face->vu_set() == nullptr) return 0;
    tolerance_pass pass{surface_tol * surface_tol, quality_floor, max_edge_length * max_edge_length,
                        normal_cosine(normal_tol), face};
    if (!(surface_tol > 0.0)) pass.surface_tol_sq = 0.0;
    if (!(max_edge_length > 0.0)) pass.max_length_sq = 0.0;
    yf_subdivide_domain(face->vu_set(), surface_test, &pass, -1.0, model_space_flip, report_split_limit);
    return pass.failing;
}

// A grid face (four nodes, or more where the refinement of a neighbour put nodes on its sides)
// asks to be refined when the middle of any chord between two nodes that are not neighbours, or
// the face's centre, strays from the surface by more than the surface tolerance: a consumer may
// split it along any of them (a quadrilateral along either diagonal, a larger polygon as a fan
// from any node). Grid faces on the boundary are tested too, since their nodes are grid nodes,
// not boundary points.
YF_FACE_REFINEMENT_RESULT YF_TOLERANCE_STATE::test_grid_face(YF_VU_NODE* p) {
    std::vector<YF_VU_NODE*>& corners = grid_face_nodes;
    corners.clear();
    YF_VU_NODE* k = p;
    do {
        corners.push_back(k);
        k = k->fsucc();
    } while (k != p && corners.size() <= static_cast<std::size_t>(face->vu_set()->node_count()));
    if (k != p) return 0;
    const std::size_t n = corners.size();
    std::vector<position>& at = grid_face_points;
    at.resize(n);
    for (std::size_t i = 0; i < n; ++i) at[i] = face->external_position(corners[i]);
    auto strays = [&](const position& point, const PAR_POS& uv) { return strays_from_surface(face, point, uv, surface_tol); };
    // Every chord of a small face, the fan's chords of a large one.
    const std::size_t chord_starts = n <= max_grid_face_nodes ? n : 1;
    for (std::size_t i = 0; i < chord_starts && i + 2 < n; ++i)
        for (std::size_t j = i + 2; j < n && !(i == 0 && j == n - 1); ++j) {
            const position middle = at[i] + (at[j] - at[i]) / 2.0;
            if (strays(middle, interpolate(corners[i]->get_par_pos(), corners[j]->get_par_pos(), 0.5))) return 1;
        }
    double x = 0.0, y = 0.0, z = 0.0, u = 0.0, v = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        x += at[i].x();
        y += at[i].y();
        z += at[i].z();
        u += corners[i]->u();
        v += corners[i]->v();
    }
    const double w = 1.0 / static_cast<double>(n);
    return strays(position(x * w, y * w, z * w), PAR_POS(u * w, v * w)) ? 1 : 2;
}

YF_TOLERANCE_STATE::YF_TOLERANCE_STATE(YF_MESH_ENGINE_FACE* f, double ntol, double stol, double hmax)
    : face(f), normal_tol(ntol), surface_tol(stol), max_edge_length(hmax), normal_cos(normal_cosine(ntol)) {}

int YF_TOLERANCE_STATE::test_edge(YF_VU_NODE* p) {
    YF_VU_NODE* p1 = p->fsucc();
    if (normal_turns_past(face, p, p1, normal_cos)) return 1;
    const position a = face->external_position(p), b = face->external_position(p1);
    if (max_edge_length > 0.0 && (b - a).len() > max_edge_length) return 1;
    if (surface_tol > 0.0 && edge_midpoint_strays(face, p, a, b, surface_tol)) return 1;
    return 0;
}

// An interior triangle whose middle strays from the surface by more than the surface tolerance
// asks to be refined: edge midpoints within it do not bound the deviation inside (on a sphere the
// middle of an equilateral facet strays a third further than its edge midpoints).
YF_FACE_REFINEMENT_RESULT YF_TOLERANCE_STATE::test_face(YF_VU_NODE* p) {
    if (!(surface_tol > 0.0)) return 0;
    YF_VU_NODE* p1 = p->fsucc();
    YF_VU_NODE* p2 = p1->fsucc();
    if (p2->fsucc() != p) return test_grid_face(p);
    const position a = face->external_position(p), b = face->external_position(p1), c = face->external_position(p2);
    // The centroid and the points half way from each corner to the centroid's far side (a
    // quarter along each median from the opposite side): a long facet can stray most off its
    // centre.
    static constexpr double weights[][3] = {
        {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}, {0.5, 0.25, 0.25}, {0.25, 0.5, 0.25}, {0.25, 0.25, 0.5}};
    const auto strays_at = [&](const double (&w)[3]) {
        const position point(w[0] * a.x() + w[1] * b.x() + w[2] * c.x(), w[0] * a.y() + w[1] * b.y() + w[2] * c.y(),
                             w[0] * a.z() + w[1] * b.z() + w[2] * c.z());
        const PAR_POS uv(w[0] * p->u() + w[1] * p1->u() + w[2] * p2->u(), w[0] * p->v() + w[1] * p1->v() + w[2] * p2->v());
        return strays_from_surface(face, point, uv, surface_tol);
    };
    for (const auto& w : weights)
        if (strays_at(w)) return 1;
    double centre[3];
    if (circumcentre_weights(a, b, c, centre) && strays_at(centre)) return 1;
    return 2;
}

namespace {

// The points a facet is measured at (barycentric weights): its centroid and the points a quarter
// along each median from a side, then its edges' midpoints.
constexpr double facet_inner_samples[][3] = {
    {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}, {0.5, 0.25, 0.25}, {0.25, 0.5, 0.25}, {0.25, 0.25, 0.5}};
constexpr double facet_edge_samples[][3] = {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}};

struct facet_corner {
    position point;
    PAR_POS uv;
};

bool sample_strays(YF_MESH_ENGINE_FACE* face, const facet_corner& a, const facet_corner& b, const facet_corner& c,
                   const double (&w)[3], double tol) {
    const position point(w[0] * a.point.x() + w[1] * b.point.x() + w[2] * c.point.x(),
                         w[0] * a.point.y() + w[1] * b.point.y() + w[2] * c.point.y(),
                         w[0] * a.point.z() + w[1] * b.point.z() + w[2] * c.point.z());
    const PAR_POS uv(w[0] * a.uv.u + w[1] * b.uv.u + w[2] * c.uv.u, w[0] * a.uv.v + w[1] * b.uv.v + w[2] * c.uv.v);
    return strays_from_surface(face, point, uv, tol);
}

// On a whole sphere, a bound of a triangle's distance from the surface over the whole triangle:
// every point p of it lies at least the plane's distance d from the centre and at most its
// farthest corner's, so | |p - c| - r | is at most the larger of r - d and the corners' own
// distance. Negative when the surface is not a whole sphere (or the triangle has no plane).
double sphere_triangle_bound(YF_MESH_ENGINE_FACE* face, const facet_corner& a, const facet_corner& b,
                             const facet_corner& c) {
    const SURFACE* entity = face->surface();
    if (entity == nullptr || !entity->has_equation()) return -1.0;
    const surface& eq = entity->equation();
    if (eq.type() != sphere_type || eq.limited()) return -1.0;
    const auto& s = static_cast<const sphere&>(eq);
    const double r = std::fabs(s.radius());
    const vector n = (b.point - a.point) * (c.point - a.point);
    const double length = n.len();
    if (!(length > 0.0)) return -1.0;
    const double d = std::fabs((s.centre() - a.point) % n) / length;
    double corners = 0.0;
    for (const facet_corner* k : {&a, &b, &c}) corners = std::max(corners, std::fabs((k->point - s.centre()).len() - r));
    return std::max(r - d, corners);
}

// A triangle a, b, c at its inner samples, and at the midpoints of the edges `edges` asks for
// (bit k: the edge from corner k to the next). A triangle of a whole sphere that its bound holds
// within the tolerance needs no sample.
bool triangle_strays(YF_MESH_ENGINE_FACE* face, const facet_corner& a, const facet_corner& b, const facet_corner& c,
                     double tol, unsigned edges = 7u) {
    const double bound = sphere_triangle_bound(face, a, b, c);
    if (bound >= 0.0 && bound <= tol) return false;
    for (const auto& w : facet_inner_samples)
        if (sample_strays(face, a, b, c, w, tol)) return true;
    double centre[3];
    if (circumcentre_weights(a.point, b.point, c.point, centre) && sample_strays(face, a, b, c, centre, tol)) return true;
    for (unsigned k = 0; k < 3; ++k)
        if ((edges >> k & 1u) && sample_strays(face, a, b, c, facet_edge_samples[k], tol)) return true;
    return false;
}

// Whether a polygon of the mesh (its nodes off the null sides, from the node the output hands it
// on from) strays from the surface as its consumers split it: a quadrilateral along either
// diagonal, a larger polygon as the fan from its first node. The output starts a polygon that
// begins a sequence at that node, but one that goes on a sequence (across an edge of the
// polygon before it, by the mesh manager's search order) at the node where the sequence enters
// it, which may be any: such a polygon (`any_start`) is measured as the fan from every node.
bool polygon_strays(YF_MESH_ENGINE_FACE* face, const std::vector<facet_corner>& corners, double tol, bool any_start) {
    const std::size_t n = corners.size();
    const std::size_t fan_starts = n == 4 ? 2 : any_start ? n : 1;
    for (std::size_t i = 0; i < fan_starts; ++i)
        for (std::size_t k = 1; k + 1 < n; ++k)
            if (triangle_strays(face, corners[i], corners[(i + k) % n], corners[(i + k + 1) % n], tol)) return true;
    return false;
}

// The corners of the polygon of n from its first node, and whether a sequence of the output can
// enter it (an edge shared with another facet).
bool polygon_corners(YF_MESH_ENGINE_FACE* face, YF_VU_NODE* n, std::vector<facet_corner>& corners) {
    corners.clear();
    bool any_start = false;
    yf_vu_for_each_in_face_loop(yf_vu_polygon_start(n), [&](YF_VU_NODE* k) {
        if (!k->get_null()) corners.push_back({face->external_position(k), k->get_par_pos()});
        if (!k->edge_mate()->get_exterior()) any_start = true;
    });
    return any_start;
}

}  // namespace

// Each face loop is visited once (marked whole when reached); a triangle measures the midpoint of
// an edge only when the face across it has not been visited, so every midpoint is measured once.
int yf_mesh_strays_from_surface(YF_MESH_ENGINE_FACE* face, double surface_tol, int tests_passed,
                                const std::vector<YF_VU_NODE*>* untested) {
    YF_VU_SET* set = face != nullptr ? face->vu_set() : nullptr;
    if (set == nullptr || !(surface_tol > 0.0)) return 0;
    if (tests_passed && untested != nullptr)
        for (YF_VU_NODE* e : *untested)
            if (edge_midpoint_strays(face, e, surface_tol)) return 1;
    std::vector<facet_corner> corners;
    std::vector<YF_VU_NODE*> loop;
    int strays = 0;
    set->clear_markers();
    set->for_each_live([&](YF_VU_NODE* n) {
        if (strays || n->get_exterior() || n->marked()) return;
        loop.clear();
        corners.clear();
        bool null_side = false;
        yf_vu_for_each_in_face_loop(n, [&](YF_VU_NODE* k) {
            k->set_mark(1);
            loop.push_back(k);
            if (k->get_null()) null_side = true;
        });
        if (tests_passed && !null_side && loop.size() <= 4) {
            // Measured by the levels: only the sides on the boundary are left.
            for (YF_VU_NODE* k : loop)
                if (!strays && k->edge_mate()->get_exterior() && edge_midpoint_strays(face, k, surface_tol)) strays = 1;
            return;
        }
        for (YF_VU_NODE* k : loop)
            if (!k->get_null()) corners.push_back({face->external_position(k), k->get_par_pos()});
        if (corners.size() < 3) return;
        if (corners.size() > 3 || null_side) {
            corners.clear();
            const bool any_start = polygon_corners(face, n, corners);
            strays = polygon_strays(face, corners, surface_tol, any_start) ? 1 : 0;
            return;
        }
        unsigned edges = 0;
        for (unsigned k = 0; k < 3; ++k) {
            const YF_VU_NODE* mate = loop[k]->edge_mate();
            if (mate->get_exterior() || !mate->marked()) edges |= 1u << k;
        }
        strays = triangle_strays(face, corners[0], corners[1], corners[2], surface_tol, edges) ? 1 : 0;
    });
    set->clear_markers();
    return strays;
}

namespace {

// Boundary points are laid at a tolerance exactly (a circle cut into steps of the normal
// tolerance, a straight edge into pieces of the maximum length): the guard allows the rounding
// of those divisions, this share of the tolerance.
constexpr double guard_rounding_share = 1e-9;

// Whether the facet edge from e to its successor is longer than max_edge_length or turns the
// surface normal past normal_cos (each test off at 0). Null (pole) sides and edges whose ends
// are one point are not facet edges of the output and are passed over.
bool edge_exceeds(YF_MESH_ENGINE_FACE* face, YF_VU_NODE* e, double max_edge_length, double normal_cos) {
    YF_VU_NODE* e1 = e->fsucc();
    if (e->get_null() || e1 == e) return false;
    const double length = (face->external_position(e1) - face->external_position(e)).len();
    if (!(length > resabs)) return false;
    if (max_edge_length > 0.0 && length > max_edge_length) return true;
    return normal_turns_past(face, e, e1, normal_cos);
}

}  // namespace

// Each edge once: at the first of its uses the pass reaches (both are marked as they are
// passed), or at its only interior use on the boundary.
int yf_mesh_edges_exceed(YF_MESH_ENGINE_FACE* face, double max_edge_length, double normal_tol, int tests_passed,
                         const std::vector<YF_VU_NODE*>* untested) {
    YF_VU_SET* set = face != nullptr ? face->vu_set() : nullptr;
    const double normal_cos = normal_cosine(normal_tol * (1.0 + guard_rounding_share));
    max_edge_length *= 1.0 + guard_rounding_share;
    if (set == nullptr || !(max_edge_length > 0.0 || normal_cos > 0.0)) return 0;
    if (tests_passed && untested != nullptr)
        for (YF_VU_NODE* e : *untested)
            if (edge_exceeds(face, e, max_edge_length, normal_cos)) return 1;
    int exceeds = 0;
    set->clear_markers();
    set->for_each_live([&](YF_VU_NODE* n) {
        if (exceeds || n->get_exterior()) return;
        n->set_mark(1);
        YF_VU_NODE* mate = n->edge_mate();
        const bool boundary = mate->get_exterior();
        // The levels tested every interior edge when they ended with every test passing. A
        // boundary edge is the edge discretisation's, which no face may split (its neighbours
        // take the same points): that discretisation holds it to the maximum length and splits
        // it where the normal of a face it bounds turns past the tolerance, both measured here.
        if (!boundary && (tests_passed || mate->marked())) return;
        if (edge_exceeds(face, n, max_edge_length, normal_cos)) exceeds = 1;
    });
    set->clear_markers();
    return exceeds;
}

int yf_cut_polygons_straying_as_fans(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length,
                                     double normal_tol) {
    YF_VU_SET* set = face != nullptr ? face->vu_set() : nullptr;
    if (set == nullptr || !(surface_tol > 0.0)) return 0;
    const double normal_cos = normal_cosine(normal_tol * (1.0 + guard_rounding_share));
    max_edge_length *= 1.0 + guard_rounding_share;
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(set, &loops, /*interior=*/1, /*clear_first=*/1, /*skip_back=*/0);
    std::vector<facet_corner> corners;
    std::vector<YF_VU_NODE*> nodes;
    int cut = 0;
    for (int i = 0; i < loops.count(); ++i) {
        void* item = nullptr;
        loops.read(i, item);
        auto* start = static_cast<YF_VU_NODE*>(item);
        if (start == nullptr || start->get_exterior() || yf_vu_face_loop_size(start) <= 4) continue;
        bool null_or_seam = false;
        yf_vu_for_each_in_face_loop(start, [&](YF_VU_NODE* k) { null_or_seam = null_or_seam || k->get_null() || k->get_seam(); });
        if (null_or_seam || !polygon_corners(face, start, corners) || !polygon_strays(face, corners, surface_tol, true))
            continue;
        // The fan of the first node whose triangles all meet the surface tolerance and whose
        // diagonals hold the maximum length and the normal tolerance (the new edges of the mesh).
        nodes.clear();
        yf_vu_for_each_in_face_loop(yf_vu_polygon_start(start), [&](YF_VU_NODE* k) { nodes.push_back(k); });
        const std::size_t n = nodes.size();
        YF_VU_NODE* first = nullptr;
        for (std::size_t f = 0; f < n && first == nullptr; ++f) {
            bool fits = true;
            for (std::size_t k = 2; fits && k + 1 < n; ++k) {
                YF_VU_NODE* d = nodes[(f + k) % n];
                const double length = (face->external_position(d) - face->external_position(nodes[f])).len();
                fits = !(max_edge_length > 0.0 && length > max_edge_length) && !normal_turns_past(face, nodes[f], d, normal_cos);
            }
            for (std::size_t k = 1; fits && k + 1 < n; ++k)
                fits = !triangle_strays(face, corners[f], corners[(f + k) % n], corners[(f + k + 1) % n], surface_tol);
            if (fits) first = nodes[f];
        }
        if (first == nullptr) continue;  // left to the guard, which refuses it
        // A triangle at a time: each join cuts off the triangle of the first node and the next
        // two, the rest of the loop going on from the new use there.
        while (yf_vu_face_loop_size(first) > 3) {
            YF_VU_NODE* next = first->fsucc();
            YF_VU_NODE *p = nullptr, *q = nullptr;
            set->join(first, next->fsucc(), p, q);
            first = first->fsucc() == next ? p : first;
        }
        ++cut;
    }
    return cut;
}

int yf_postcheck_tolerances(YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length,
                            double normal_tol) {
    if (face == nullptr) return 0;
    YF_TOLERANCE_STATE state(face, normal_tol, surface_tol, max_edge_length);
    // A level re-triangulates the faces it split with edges it has not tested, so levels run
    // until one splits nothing (see docs/faceting.md); the bound is that of the view check.
    // Each level after the first tests only what the level before changed.
    if (!yf_vu_refine_levels(face->vu_set(), &state, yf_max_view_levels)) sys_warning(yf_mesh_error(YF_MESH_LEVEL_LIMIT));
    return state.unresolved ? 0 : 1;
}
