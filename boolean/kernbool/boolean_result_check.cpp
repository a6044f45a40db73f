// Checking the result of a regularised Boolean of two closed solids against its inputs: closure,
// bounded faces and volume bounds (docs/booleans.md, "The Boolean driver").
#include "boolean_result_check.hxx"

#include "result_check_face_forms.hxx"
#include "result_check_kept_faces.hxx"
#include "result_check_pointer_set.hxx"

#include "crossor/containment.hxx"
#include "makrin/mass_properties.hxx"
#include "setrix/boolean_errors.hxx"
#include "setrix/face_check_points.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/topology_tolerance.hxx"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Whether the body holds a wire, or a shell with subshells: its edges are then gathered by the
// general walk (get_edges), which reaches wire edges and subshells' faces.
bool has_wires_or_subshells(BODY* body) {
    if (body->wire() != nullptr) return true;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            if (s->wire() != nullptr || s->subshell() != nullptr) return true;
    return false;
}

// A ring or chain longer than this is taken as broken rather than walked for ever.
constexpr int longest_walk = 1000000;

std::string loop_fault(LOOP* loop) {
    COEDGE* first = loop->start();
    if (first == nullptr) return "a loop without coedges";
    COEDGE* c = first;
    for (int steps = 0; steps < longest_walk; ++steps) {
        COEDGE* n = c->next();
        if (n == nullptr) return "a loop coedge without next";
        if (n->previous() != c) return "a loop coedge whose next does not link back";
        if (n->start() != c->end()) return "a loop coedge whose next starts elsewhere";
        if (c->loop() != loop) return "a coedge of another loop in a loop's chain";
        c = n;
        if (c == first) return {};
    }
    return "a loop chain that does not come back";
}

std::string edge_fault(EDGE* edge) {
    COEDGE* first = edge->coedge();
    if (first == nullptr) return "an edge without coedges";
    if (edge->geometry() == nullptr) return {};
    int forward = 0, reversed = 0;
    COEDGE* c = first;
    for (int steps = 0; c != nullptr && steps < longest_walk; ++steps) {
        // A wire's coedge, or a coedge of a double-sided (sheet) face, bounds no volume (a
        // coedge lies in a loop or in a wire, never both: its owner is asked once).
        LOOP* loop = c->loop();
        const bool bounds_nothing = loop != nullptr
                                        ? loop->face() != nullptr && loop->face()->sides() == DOUBLE_SIDED
                                        : c->wire() != nullptr;
        if (bounds_nothing) {
            c = c->partner() != nullptr ? c->partner() : first;
            if (c == first) break;
            continue;
        }
        if (loop == nullptr) return "an edge coedge outside any loop";
        (c->sense() == FORWARD ? forward : reversed)++;
        c = c->partner();
        if (c == first) break;
    }
    if (c != first) return "an edge whose coedge ring does not close";
    if (forward != reversed) return "an edge whose coedges do not pair in opposite senses";
    return {};
}

// The body's faces and edges, each once, in the order the loops reach them (get_edges' order
// for a body of faces alone), and the first fault of a loop (loop_fault, in the faces' order),
// found by one walk without the general collector's list lookups: the closure test walks every
// body a Boolean checks, before and after it, and the other tests read the faces it gathers.
struct faces_and_edges {
    std::vector<FACE*> faces;
    std::vector<EDGE*> edges;
    std::string loop_fault;
};
faces_and_edges gather_faces_and_edges(BODY* body) {
    faces_and_edges out;
    if (has_wires_or_subshells(body)) {
        ENTITY_LIST faces, edges;
        get_faces(body, faces);
        get_edges(body, edges);
        for (int i = 0; i < faces.count(); ++i) out.faces.push_back(static_cast<FACE*>(faces[i]));
        for (int i = 0; i < edges.count(); ++i) out.edges.push_back(static_cast<EDGE*>(edges[i]));
        for (FACE* face : out.faces)
            for (LOOP* l = face->loop(); l != nullptr && out.loop_fault.empty(); l = l->next()) out.loop_fault = loop_fault(l);
        return out;
    }
    // Each face once: a chain that comes back on itself ends there, as the general walk's does.
    result_check::pointer_set faces_seen(64);
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->face(); f != nullptr && faces_seen.insert(f); f = f->next()) out.faces.push_back(f);
    // A closed body of faces has about three edges a face: sized so, the set seldom grows.
    result_check::pointer_set seen(4 * out.faces.size() + 16);
    out.edges.reserve(3 * out.faces.size() + 8);
    const char* first_fault = nullptr;
    for (FACE* f : out.faces)
        for (LOOP* loop = f->loop(); loop != nullptr; loop = loop->next()) {
            // The walk loop_coedges makes (to the start again, a missing link or a million
            // coedges), testing each link as loop_fault does until the loop's first fault.
            COEDGE* first = loop->start();
            const bool checking = first_fault == nullptr;
            const char* fault = first == nullptr ? "a loop without coedges" : nullptr;
            COEDGE* c = first;
            bool closed = false;
            for (int steps = 0; c != nullptr && steps < longest_walk; ++steps) {
                if (EDGE* e = c->edge(); e != nullptr && seen.insert(e)) out.edges.push_back(e);
                COEDGE* n = c->next();
                if (checking && fault == nullptr) {
                    if (n == nullptr) fault = "a loop coedge without next";
                    else if (n->previous() != c) fault = "a loop coedge whose next does not link back";
                    else if (n->start() != c->end()) fault = "a loop coedge whose next starts elsewhere";
                    // Owned by the loop exactly when it is the loop's: the owner is compared
                    // directly, without asking its kind as COEDGE::loop() does.
                    else if (c->owner() != loop) fault = "a coedge of another loop in a loop's chain";
                }
                c = n;
                if (c == first) {
                    closed = true;
                    break;
                }
            }
            if (checking && fault == nullptr && !closed) fault = "a loop chain that does not come back";
            if (checking) first_fault = fault;
        }
    if (first_fault != nullptr) out.loop_fault = first_fault;
    return out;
}

std::string closure_fault(const faces_and_edges& parts) {
    for (EDGE* e : parts.edges)
        if (std::string why = edge_fault(e); !why.empty()) return why;
    return parts.loop_fault;
}

// The relative accuracy the volumes are measured to, and the coarser one a result's volume is
// first measured to: when that already puts it well inside its bounds, the finer measurement
// could not put it outside them.
constexpr double volume_accuracy = 1e-6;
constexpr double coarse_volume_accuracy = 1e-3;
// How many times its reported error a coarse volume must lie inside the bounds to be taken.
constexpr double coarse_volume_margin = 10.0;

// The body's volume about the plane through `root` normal to z, face by face over its faces (as
// get_faces finds them; the terms of faces measured before are kept), with its absolute accuracy.
double body_volume(BODY* body, const std::vector<FACE*>& faces, const position& root, double& accuracy, bool& ok,
                   double asked = volume_accuracy) {
    const transf* t = body->transform() != nullptr ? &body->transform()->transform() : nullptr;
    const result_check::volume_sum sum = result_check::volume_by_faces(faces, t, root, asked);
    ok = sum.ok;
    accuracy = std::max(sum.error, 1e-9 * std::fabs(sum.volume));
    return sum.volume;
}

// Whether the edge's curve, over the edge's parameter range, ends at the edge's vertices.
bool edge_ends_at_vertices(EDGE* edge) {
    if (edge->geometry() == nullptr || edge->start() == nullptr || edge->end() == nullptr) return true;
    // A tolerant vertex may lie off the curve's end by its tolerance.
    auto tolerance = [](VERTEX* v) { return std::max(100 * resabs, vertex_tolerance(v)); };
    return (edge_param_pos(edge, edge->start_param()) - edge->start()->geometry()->coords()).len() <= tolerance(edge->start()) &&
           (edge_param_pos(edge, edge->end_param()) - edge->end()->geometry()->coords()).len() <= tolerance(edge->end());
}

[[noreturn]] void refuse(const std::string& why) {
    sys_error(boolean_error_code(INTERNAL_INCONS), "result of the Boolean: " + why);
}

// How many points of each face are tested away from its boundary (from the places of its
// parameter box below) and how many beside its edges.
constexpr int points_per_face = 5;
constexpr int edge_points_per_face = 5;
// The face test's points away from the boundary: a face on the wrong side of an input, or
// turned the wrong way, is wrong all over, and where its boundary lies wrong it is wrong beside
// its edges first, which are sampled apart.
constexpr int interior_points_per_face = 2;
constexpr double box_fractions[][2] = {{0.5, 0.5},   {0.25, 0.25},   {0.75, 0.75},   {0.25, 0.75},   {0.75, 0.25},
                                       {0.5, 0.25},  {0.5, 0.75},    {0.25, 0.5},    {0.75, 0.5},    {0.125, 0.125},
                                       {0.875, 0.875}, {0.125, 0.875}, {0.875, 0.125}, {0.375, 0.625}, {0.625, 0.375}};

// The finest grid (2^levels cells a side) searched for a face's interior point.
constexpr int interior_point_levels = 3;

// A point of a face with its outward normal, both in model space, and its surface parameters.
struct face_sample {
    position point;
    unit_vector normal;
    par_pos uv;
};

// The parameter box of the face's loops (empty for a face without loops). On a plane the
// parameters are an affine map of space, so the parameters of the face's box's corners span
// the face: a plate's face with many holes is not followed round every hole for it.
// A plane face as it was (`as_it_was`) is spanned by its box as it was.
par_box loops_parameter_box(FACE* face, const face_with_loops* as_it_was = nullptr) {
    par_box uv;
    if (face->loop() != nullptr && face->geometry() != nullptr && face->geometry()->equation().type() == plane_type) {
        const box b = as_it_was != nullptr ? as_it_was->bounds : get_face_box(face);
        if (!b.empty() && b.finite()) {
            const surface& surf = face->geometry()->equation();
            for (const double x : {b.low().x(), b.high().x()})
                for (const double y : {b.low().y(), b.high().y()})
                    for (const double z : {b.low().z(), b.high().z()}) {
                        const par_pos corner = surf.param(position(x, y, z));
                        uv = uv | par_box(corner, corner);
                    }
            return uv;
        }
    }
    // Elsewhere the loops are followed at quarters of each coedge, each parameter found from the
    // one before (unwrapped across a seam as the face's containment follows them): the box only
    // spreads the samples, so it need not reach every extreme between those points, and an
    // intersection curve is followed along its spline (within its fit of the exact curve, which
    // is found by relaxing each point onto both surfaces).
    if (face->geometry() == nullptr) return uv;
    const surface& surf = face->geometry()->equation();
    auto point_at = [](COEDGE* c, double t) {
        const EDGE* e = c->edge();
        if (e->geometry()->has_equation() && e->geometry()->equation().type() == intcurve_type) {
            const intcurve& ic = static_cast<const intcurve&>(e->geometry()->equation());
            // The coedge's parameter to the edge's, the edge's to the curve's.
            const double on_edge = c->sense() == REVERSED ? -t : t;
            const double on_curve = e->sense() == REVERSED ? -on_edge : on_edge;
            position p;
            bs3_curve_eval(ic.reversed() ? -on_curve : on_curve, ic.cur(), p);
            return p;
        }
        return coedge_param_pos(c, t);
    };
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        bool have_guess = false;
        par_pos guess;
        for (COEDGE* c : result_check::loop_coedges(l)) {
            const bool curve = c->edge() != nullptr && c->edge()->geometry() != nullptr;
            const interval range = curve ? coedge_param_range(c) : interval();
            for (const double f : {0.0, 0.25, 0.5, 0.75}) {
                const position p = curve && range.finite() ? point_at(c, range.interpolate(f)) : coedge_start_pos(c);
                guess = surf.param(p, have_guess ? &guess : nullptr);
                have_guess = true;
                uv = uv | par_box(guess, guess);
                if (!curve || !range.finite()) break;
            }
        }
    }
    return uv;
}

// The face's point at uv with its outward normal, in model space; none where the normal is
// not defined.
std::optional<face_sample> sample_at(FACE* face, const surface& surf, const par_pos& uv, const transf* t) {
    unit_vector normal = surf.eval_normal(uv);
    if (is_zero(vector(normal))) return std::nullopt;
    if (face->sense() == REVERSED) normal = unit_vector(-normal.x(), -normal.y(), -normal.z());
    return face_sample{surf.eval_position(uv) * t, normal * t, uv};
}

// The parameter box the samples are spread over: the loops' box, or the surface's for a face
// without loops.
par_box sampled_parameter_box(const surface& surf, const par_box& loops_box) {
    return loops_box.empty() ? surf.param_range() : loops_box;
}

// Whether a place of the face is settled without testing it against the face (it lies on the
// result already, so whether it is a point of the face does not matter), by model-space point.
using place_settled = std::function<bool(const position&)>;

// The point (on the face's surface) against the face, or the face as it was when given.
// In closed form where the face's boundary allows (`form`, the face's or the face as it was;
// result_check_face_forms.hxx).
point_containment in_sampled_face(const position& p, FACE* face, const face_with_loops* as_it_was, const par_pos& uv,
                                  const result_check::face_form& form) {
    if (const std::optional<point_containment> in = form.in_face(p)) return *in;
    return as_it_was != nullptr ? point_in_face(p, *as_it_was, &uv) : point_in_face(p, face, nullptr, &uv);
}

// Up to `limit` points strictly inside the face (or the face as it was, when given), spread over
// its parameter box, where its normal is defined: the places of the box first; the grid search
// for an interior point only when none of them lies inside (its first candidates are places of
// the box already). A place `settled` passes counts towards the limit and is not returned; so
// does a place that is not inside the face and that `counted` passes (asked only of those).
std::vector<face_sample> sample_face(FACE* face, const transf* t, int limit = points_per_face,
                                     const place_settled& settled = {}, const face_with_loops* as_it_was = nullptr,
                                     const place_settled& counted = {}) {
    std::vector<face_sample> samples;
    if (face->geometry() == nullptr) return samples;
    const surface& surf = face->geometry()->equation();
    int taken = 0;
    auto take = [&](const par_pos& uv) {
        if (const std::optional<face_sample> s = sample_at(face, surf, uv, t)) {
            samples.push_back(*s);
            ++taken;
        }
    };
    // The loops' box is found once for the places below and the interior point's search, and
    // the face's boundary is gathered once for the places' tests.
    const par_box loops_box = loops_parameter_box(face, as_it_was);
    std::optional<result_check::face_form> form;  // made when a place is first tested
    // The parameter box of the face's loops, or of its surface for a face without loops.
    auto take_places = [&](const par_box& range) {
        if (!range.finite()) return;
        for (const auto& f : box_fractions) {
            if (taken >= limit) break;
            const par_pos at{range.u_range().low() + f[0] * range.u_range().length(),
                             range.v_range().low() + f[1] * range.v_range().length()};
            const position p = surf.eval_position(at);
            if (settled && settled(p * t)) {
                ++taken;
                continue;
            }
            if (!form) form.emplace(face, as_it_was != nullptr ? &as_it_was->loops : nullptr);
            if (in_sampled_face(p, face, as_it_was, at, *form) == point_inside) take(at);
            else if (counted && counted(p * t)) ++taken;
        }
    };
    // A face the loops' box does not span (a cap round a sphere's pole, bounded by a ring whose
    // box is a line) is looked for over its surface's parameter box: the places of a line lie on
    // the loops, never strictly inside the face, so they are not tried.
    const bool spans = loops_box.empty() || (loops_box.u_range().length() > 0 && loops_box.v_range().length() > 0);
    if (spans) take_places(sampled_parameter_box(surf, loops_box));
    if (taken == 0 && !loops_box.empty()) take_places(surf.param_range());
    if (taken > 0) return samples;
    // A face too narrow for the places: a coarse grid is enough to start from, and such a face
    // is still tested beside its edges.
    position point;
    par_pos uv;
    if (as_it_was != nullptr ? find_interior_point(*as_it_was, point, uv, interior_point_levels, &loops_box)
                             : find_interior_point(face, point, uv, interior_point_levels, &loops_box))
        take(surf.param(point, &uv));
    return samples;
}

// The length of the coedge's chord through its middle, the scale of its side samples.
double coedge_extent(COEDGE* c) {
    if (c->edge() == nullptr || c->edge()->geometry() == nullptr) return 0;
    const interval range = coedge_param_range(c);
    if (!range.finite()) return 0;
    const position start = coedge_param_pos(c, range.low()), middle = coedge_param_pos(c, range.mid_pt()),
                   end = coedge_param_pos(c, range.high());
    return (middle - start).len() + (end - middle).len();
}

// Whether the straight from `at` (a point inside the coedge's edge, not at its ends) along the
// unit `inward` for `depth` is proven to lie in the face, with no point of it but `at` on the
// face's boundary, so that its far end lies strictly inside the face (which lies left of its
// coedges): the straight lies on the face's surface (any straight square to the normal of a
// plane, one along a cylinder's generators), meets the coedge's own curve at `at` alone (a
// straight square to it; a circle's radius for less than its radius, or a straight square to the
// circle's plane), and lies beyond 2 resabs of the box of every other edge of the face (its
// loops' boxes first). Otherwise the far end is left to point_in_face.
// Whether two boxes (neither empty) share a point, read from their corners.
bool boxes_meet(const box& a, const box& b) {
    for (int i = 0; i < 3; ++i)
        if (a.range(i).low() > b.range(i).high() || b.range(i).low() > a.range(i).high()) return false;
    return true;
}
bool beside_coedge_in_face(FACE* face, COEDGE* c, const position& at, const unit_vector& inward, double depth) {
    if (!(depth >= 4 * resabs) || c->edge() == nullptr || c->edge()->geometry() == nullptr) return false;
    const surface& surf = face->geometry()->equation();
    constexpr double square = 1e-9;  // the sine below which two directions count as one
    if (surf.type() == cone_type) {
        const cone& k = static_cast<const cone&>(surf);
        if (!k.cylinder() || (vector(k.direction()) * vector(inward)).len() > square) return false;
    } else if (surf.type() != plane_type) {
        return false;
    }
    const curve& own = c->edge()->geometry()->equation();
    if (own.type() == ellipse_type) {
        const ellipse& e = static_cast<const ellipse&>(own);
        const double across = std::fabs(vector(e.normal()) % vector(inward));
        const bool in_its_plane = across <= square && std::fabs(e.radius_ratio() - 1.0) <= 1e-12 &&
                                  2.0 * depth <= e.major_radius();
        const bool square_to_it = (vector(e.normal()) * vector(inward)).len() <= square;
        if (!in_its_plane && !square_to_it) return false;
    } else if (own.type() != straight_type) {
        return false;
    }
    // A loop or edge whose box misses the straight's box grown by 2 resabs lies farther than that
    // from the straight.
    const box reach = box(at, at + depth * vector(inward)).enlarged(2 * resabs);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        const box loop_box = get_loop_box(l);
        if (loop_box.empty() || !boxes_meet(loop_box, reach)) continue;
        COEDGE* first = l->start();
        COEDGE* other = first;
        for (int steps = 0;; ++steps) {
            if (other == nullptr || steps >= longest_walk) return false;  // a broken loop
            if (other != c) {
                const box b = other->edge() != nullptr ? get_edge_box(other->edge()) : box(other->start_pos());
                if (b.empty() || boxes_meet(b, reach)) return false;
            }
            other = other->next();
            if (other == first) break;
        }
    }
    return true;
}

// The point of the face beside its coedge at `fraction` of the coedge's parameter range, moved
// into the face by 2% of the coedge's length (less within a quarter of the range of either end,
// in proportion to the distance from the end, so that it stays inside a narrow corner), found on
// the surface; none where that foot is not inside the face or the coedge is too short.
std::optional<face_sample> sample_beside_coedge(FACE* face, COEDGE* c, double fraction, const transf* t) {
    if (c->edge() == nullptr || c->edge()->geometry() == nullptr || face->geometry() == nullptr) return std::nullopt;
    const surface& surf = face->geometry()->equation();
    const interval range = coedge_param_range(c);
    if (!range.finite()) return std::nullopt;
    const position start = coedge_param_pos(c, range.low()), middle = coedge_param_pos(c, range.mid_pt()),
                   end = coedge_param_pos(c, range.high());
    const double length = (middle - start).len() + (end - middle).len();
    if (length < 1000 * resabs) return std::nullopt;
    const double param = range.interpolate(fraction);
    const position at = coedge_param_pos(c, param);
    const unit_vector along = coedge_param_dir(c, param);
    par_pos uv = surf.param(at);
    vector normal = surf.eval_normal(uv);
    if (face->sense() == REVERSED) normal = -1.0 * normal;
    // The face lies to the left of its coedges seen from outside.
    const vector inward = normal * along;
    if (is_zero(inward)) return std::nullopt;
    const double depth = 0.02 * length * std::min(1.0, 4.0 * std::min(fraction, 1.0 - fraction));
    const unit_vector into(inward.x(), inward.y(), inward.z());
    position foot;
    surf.point_perp(at + depth * vector(into), foot, &uv, &uv);
    if (!beside_coedge_in_face(face, c, at, into, depth) && point_in_face(foot, face, nullptr, &uv) != point_inside)
        return std::nullopt;
    std::optional<face_sample> s = sample_at(face, surf, uv, t);
    if (s) s->point = foot * t;  // the foot itself, as found on the surface
    return s;
}

// Up to `edge_points_per_face` points inside the face just beside the middles of coedges spread
// over its loops: a face whose boundary lies in the wrong place is wrong there first.
// Coedges of an input kept as they were, away from the other input (`kept`), are passed over:
// beside them the face is the input's face as it was, whose points and sides class as the
// input's own, so the samples go beside the edges the Boolean made or cut.
// Coedges of loops in `unchanged_loops` (held as they were by a face kept in place, found
// unchanged bit for bit) are known to be the input's as they were without finding their shapes.
void sample_beside_edges(FACE* face, const transf* t, std::vector<face_sample>& samples,
                         const result_check::kept_faces* kept = nullptr, double offset = 0,
                         const result_check::pointer_set* unchanged_loops = nullptr) {
    if (face->geometry() == nullptr) return;
    std::vector<COEDGE*> coedges;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        const bool unchanged = unchanged_loops != nullptr && unchanged_loops->contains(l);
        auto kept_apart = [&](COEDGE* c, double margin) {
            return unchanged ? kept->unchanged_coedge_kept_apart(c, t, margin) : kept->coedge_kept_apart(c, t, margin);
        };
        // The loop walked in place (a plate's face holds a loop for every hole).
        COEDGE* first = l->start();
        COEDGE* c = first;
        for (int steps = 0; c != nullptr && steps < longest_walk; ++steps, c = c->next() == first ? nullptr : c->next()) {
            // The sample lies 2% of the coedge's length into the face, its sides `offset` off it.
            // Each of the two chords of the coedge's extent lies in its edge's box, so the extent
            // is at most twice the box's diagonal: an edge apart with that margin is apart with
            // its own (the extent is found only where the bound does not settle it).
            if (kept == nullptr) {
                coedges.push_back(c);
                continue;
            }
            const double most_extent =
                c->edge() != nullptr ? 2.0 * get_edge_box(c->edge()).diagonal() : 0.0;
            if (std::isfinite(most_extent) && kept_apart(c, offset + 0.05 * most_extent)) continue;
            if (!kept_apart(c, offset + 0.05 * coedge_extent(c))) coedges.push_back(c);
        }
    }
    const std::size_t count = coedges.size();
    const std::size_t step = std::max<std::size_t>(1, (count + edge_points_per_face - 1) / edge_points_per_face);
    for (std::size_t i = 0; i < count; i += step)
        if (std::optional<face_sample> s = sample_beside_coedge(face, coedges[i], 0.5, t)) samples.push_back(*s);
}

// Points inside the face beside coedges spread over its loops (up to `discarded_face_coedges`
// of them), at the middle and at fractions of each coedge's range that close in on its ends:
// the samples of a face the Boolean discarded whole, in model space (the face has no transform).
constexpr int discarded_face_coedges = 8;
constexpr double discarded_face_fractions[] = {1.0 / 64, 1.0 / 16, 0.5, 15.0 / 16, 63.0 / 64};
std::vector<face_sample> samples_near_edge_ends(FACE* face) {
    std::vector<COEDGE*> coedges;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        for (COEDGE* c : result_check::loop_coedges(l)) coedges.push_back(c);
    std::vector<face_sample> samples;
    const std::size_t count = coedges.size();
    const std::size_t step = std::max<std::size_t>(1, (count + discarded_face_coedges - 1) / discarded_face_coedges);
    for (std::size_t i = 0; i < count; i += step)
        for (double f : discarded_face_fractions)
            if (std::optional<face_sample> s = sample_beside_coedge(face, coedges[i], f, nullptr)) samples.push_back(*s);
    return samples;
}

// The point against a body (through its query, built once for all the check's points), or
// point_unknown when the test cannot tell.
point_containment classify(const position& point, body_containment_query& body) {
    point_containment where = point_unknown;
    if (catch_error([&] { where = body.classify(point); }) != 0) return point_unknown;
    return where;
}

// How far beyond the tool's box, in parts of its diagonal, the points asked of the blank as it
// was reach: samples beside the loops the tool made lie 2% of a coedge's length off them (a
// circle's length is at most pi diagonals), their sides a side offset further.
constexpr double tool_reach_margin = 0.08;

// An input as the checks classify points against it: a body that bounds no volume (a wire, a
// sheet) has nothing inside it, so every point is outside it.
class input_query {
public:
    input_query(BODY* body, bool open) : query_(std::make_unique<body_containment_query>(body)), open_(open) {}
    // The blank as the copies keep it: whole, or of its copied faces and its faces kept in place.
    // The points asked of the blank as it was lie where the tool reached (the faces it made or
    // cut, and beside the loops it added), which the query is told.
    input_query(const boolean_input_copies& copies, bool blank)
        : query_(blank && copies.partial()
                     ? std::make_unique<body_containment_query>(copies.blank_as_it_was(), copies.faces_with_loops_as_they_were())
                     : std::make_unique<body_containment_query>(blank ? copies.blank() : copies.tool())),
          open_(blank ? copies.blank_open() : copies.tool_open()) {
        if (blank && copies.partial() && copies.tool() != nullptr) {
            const box reach = get_body_box(copies.tool());
            query_->focus(reach.enlarged(tool_reach_margin * reach.diagonal()));
        }
    }
    point_containment classify(const position& point) { return open_ ? point_outside : ::classify(point, *query_); }
    // The sample and its sides `d` ahead of it and behind it along its normal, at once; unknown
    // where the test cannot tell.
    body_containment_query::point_with_sides classify_with_sides(const position& point, const unit_vector& normal,
                                                                 double d) {
        body_containment_query::point_with_sides out;
        if (open_) {
            out.at = out.ahead = out.behind = point_outside;
            return out;
        }
        if (catch_error([&] { out = query_->classify_with_sides(point, normal, d); }) != 0) return {};
        return out;
    }

private:
    std::unique_ptr<body_containment_query> query_;
    bool open_;
};

point_containment classify(const position& point, input_query& input) { return input.classify(point); }

// Both inputs as the checks classify against them, built once for the face and coverage tests
// (each shell's faces, boxes and void status are gathered when a point first needs them).
struct input_queries {
    input_query blank, tool;
    explicit input_queries(const boolean_input_copies& copies) : blank(copies, /*blank=*/true), tool(copies, /*blank=*/false) {}
};

// The sample moved a thousandth of the face's parameter box along both parameters, when that
// stays inside the face. A sample on both inputs' boundaries lies where they meet, on a shared
// region or on a curve or point of contact; at a point of contact (two spheres touching where a
// sample falls) its sides tell nothing, and the point beside it tells whether the face is right.
std::optional<face_sample> sample_beside(FACE* face, const transf* t, const face_sample& s) {
    if (face->geometry() == nullptr) return std::nullopt;
    const surface& surf = face->geometry()->equation();
    const par_box range = sampled_parameter_box(surf, loops_parameter_box(face));
    if (!range.finite()) return std::nullopt;
    const par_pos at{s.uv.u + 1e-3 * range.u_range().length(), s.uv.v + 1e-3 * range.v_range().length()};
    if (point_in_face(surf.eval_position(at), face, nullptr, &at) != point_inside) return std::nullopt;
    return sample_at(face, surf, at, t);
}

// Whether a point, given its places against the blank and the tool, lies strictly inside or
// strictly outside the Boolean's region.
bool strictly_inside(BOOL_TYPE type, point_containment blank, point_containment tool) {
    switch (type) {
    case bool_unite: return blank == point_inside || tool == point_inside;
    case bool_intersect: return blank == point_inside && tool == point_inside;
    default: return blank == point_inside && tool == point_outside;
    }
}
bool strictly_outside(BOOL_TYPE type, point_containment blank, point_containment tool) {
    switch (type) {
    case bool_unite: return blank == point_outside && tool == point_outside;
    case bool_intersect: return blank == point_outside || tool == point_outside;
    default: return blank == point_outside || tool == point_inside;
    }
}

// Whether a point lies on the boundary of the Boolean's region as its inputs' boundaries give it.
bool on_region_boundary(BOOL_TYPE type, point_containment blank, point_containment tool) {
    const bool on_blank = blank == point_boundary, on_tool = tool == point_boundary;
    switch (type) {
    case bool_unite: return (on_blank && tool != point_inside) || (on_tool && blank != point_inside);
    case bool_intersect: return (on_blank && tool != point_outside) || (on_tool && blank != point_outside);
    default: return (on_blank && tool != point_inside) || (on_tool && blank != point_outside);
    }
}

// Whether the classes of a sample's sides agree with its outward normal: ahead not strictly
// inside the Boolean's region, behind not strictly outside it. Unknown classes tell nothing and
// pass.
bool sides_agree(BOOL_TYPE type, point_containment ahead_blank, point_containment ahead_tool,
                 point_containment behind_blank, point_containment behind_tool) {
    if (ahead_blank == point_unknown || ahead_tool == point_unknown || behind_blank == point_unknown ||
        behind_tool == point_unknown)
        return true;
    return !strictly_inside(type, ahead_blank, ahead_tool) && !strictly_outside(type, behind_blank, behind_tool);
}

// Whether the sample's sides, `d` ahead along its outward normal and `d` behind, agree with the
// normal.
bool sides_point_right(BOOL_TYPE type, const face_sample& s, input_query& blank, input_query& tool, double d) {
    const position ahead = s.point + d * vector(s.normal);
    const position behind = s.point - d * vector(s.normal);
    return sides_agree(type, classify(ahead, blank), classify(ahead, tool), classify(behind, blank),
                       classify(behind, tool));
}

// The classes of the points of an input face (on it, ahead of it, behind it) against the
// blank and the tool where the other input lies apart from the face: on, outside and inside
// its own input, outside the other.
struct apart_classes {
    point_containment on_blank, on_tool, ahead_blank, ahead_tool, behind_blank, behind_tool;
};
apart_classes classes_apart(const result_check::input_face& f) {
    if (f.from_blank)
        return {point_boundary, point_outside, point_outside, point_outside, point_inside, point_outside};
    return {point_outside, point_boundary, point_outside, point_outside, point_outside, point_inside};
}

// How far off a face its sides are tested: beyond the containment tolerance (resabs), and
// below any gap or wall a Boolean keeps, which can be as thin as a few resabs (two blocks 1e-5
// apart) or a thousandth of a small solid: four resabs, or a thousandth of the smaller input's
// box diagonal when that is less, never under twice resabs.
double side_offset_of(const box& tool, const box& blank) {
    double size = 4e3 * resabs;
    for (const box& b : {blank, tool})
        if (b.finite()) size = std::min(size, b.diagonal());
    return std::max(2 * resabs, 1e-3 * size);
}
double side_offset_of(BODY* tool, BODY* blank) { return side_offset_of(get_body_box(tool), get_body_box(blank)); }

}  // namespace

boolean_input_copies::boolean_input_copies() = default;

boolean_input_copies::boolean_input_copies(BODY* tool, BODY* blank, const boolean_input_volumes& inputs) {
    if (!inputs.measured) return;
    copy_whole(tool, blank, inputs);
}

boolean_input_copies::boolean_input_copies(BODY* tool, BODY* blank, const boolean_input_volumes& inputs,
                                           BOOL_TYPE type) {
    if (!inputs.measured) return;
    copy_keeping_in_place(tool, blank, inputs, type);
    if (tool_ == nullptr) copy_whole(tool, blank, inputs);
}

void boolean_input_copies::copy_whole(BODY* tool, BODY* blank, const boolean_input_volumes& inputs,
                                      BODY* tool_copy) {
    tool_ = tool_copy != nullptr ? tool_copy : copy_body_from_body(tool);
    blank_ = copy_body_from_body(blank);
    // A copy without a transform is in model space already (and needs no walk).
    for (BODY* copy : {tool_, blank_})
        if (copy->transform() != nullptr) change_body_trans(copy, nullptr);
    // An input without a transform gives its copy its boxes as kept_faces gathers the faces.
    if (tool_copy == nullptr && tool->transform() != nullptr) result_check::give_copy_face_boxes(tool, tool_);
    if (blank->transform() != nullptr) result_check::give_copy_face_boxes(blank, blank_);
    // The copies are the inputs as measured: they bound a volume as the inputs do.
    tool_open_ = inputs.tool_open;
    blank_open_ = inputs.blank_open;
    // A sheet's faces bound nothing: what is known of a solid's faces does not hold for them.
    if (!tool_open_ && !blank_open_) {
        faces_ = std::make_unique<result_check::kept_faces>(tool, tool_, blank, blank_);
        if (!faces_->known()) faces_.reset();
    }
    side_offset_ = side_offset_of(tool_, blank_);
}

namespace {

// Whether the Boolean must leave the blank's faces apart from the tool as they were: a union
// and a difference keep them (they lie outside the tool), an intersection loses them.
bool keeps_blank_faces_apart(BOOL_TYPE type) { return type == bool_unite || type == bool_subtract; }

// Whether the face's surface is one the Boolean's tidying never replaces on a face it leaves
// alone: trimming gives spline faces (and mesh faces) new surfaces.
bool analytic_face(FACE* f) {
    if (f->geometry() == nullptr || !f->geometry()->has_equation()) return false;
    const int kind = f->geometry()->equation().type();
    return kind == plane_type || kind == cone_type || kind == sphere_type || kind == torus_type;
}

// Whether the Boolean may only add loops to the plane face: its box is bounded, it has loops, and
// every edge of them, grown by `offset`, lies apart from the tool's box. The tool's section of the
// plane lies in the tool's box, which is convex and meets none of the face's loops, so what it
// cuts out of the face lies inside the face away from its loops, which a right result keeps as
// they were in the face (docs/booleans.md, "Checking the result").
bool loops_apart(FACE* f, const box& tool_box, double offset) {
    if (f->geometry() == nullptr || !f->geometry()->has_equation() || f->geometry()->equation().type() != plane_type)
        return false;
    if (f->loop() == nullptr || !get_face_box(f).finite()) return false;
    // Each loop is followed by its links as loop_coedges follows it (up to a million coedges),
    // without gathering it: a plate's top holds a loop for every hole.
    for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
        COEDGE* first = l->start();
        if (first == nullptr) return false;
        COEDGE* c = first;
        for (int steps = 0; c != nullptr && steps < longest_walk; ++steps) {
            if (c->edge() == nullptr || !result_check::apart(get_edge_box(c->edge()), tool_box, offset)) return false;
            c = c->next();
            if (c == first) break;
        }
    }
    return true;
}

}  // namespace

// The tool is copied whole; of the blank (closed, without a transform, wires or subshells) the
// faces apart from the tool that the Boolean must keep are recorded by their structure and kept
// in place, and the others are copied into a body of their own. Leaves nothing made when no
// face is kept in place (the caller then copies both whole).
void boolean_input_copies::copy_keeping_in_place(BODY* tool, BODY* blank, const boolean_input_volumes& inputs,
                                                 BOOL_TYPE type) {
    if (!keeps_blank_faces_apart(type) || inputs.tool_open || inputs.blank_open || blank->transform() != nullptr ||
        has_wires_or_subshells(blank))
        return;
    BODY* tool_copy = copy_body_from_body(tool);
    if (tool_copy->transform() != nullptr) change_body_trans(tool_copy, nullptr);
    result_check::give_copy_face_boxes(tool, tool_copy);
    const box tool_box = get_body_box(tool_copy), blank_box = get_body_box(blank);
    const double offset = side_offset_of(tool_box, blank_box);
    // The blank's faces shell by shell, each marked kept in place (whole, or with its loops as
    // they were) or copied.
    std::vector<FACE*> to_copy, faces;
    std::vector<bool> keep, with_loops;
    std::vector<std::vector<std::size_t>> shells;  // indices into `faces`, per shell
    std::vector<std::size_t> lump_of_shell;
    std::size_t lumps = 0, kept = 0, kept_with_loops = 0;
    for (LUMP* l = blank->lump(); l != nullptr; l = l->next(), ++lumps)
        for (SHELL* sh = l->shell(); sh != nullptr; sh = sh->next()) {
            shells.emplace_back();
            lump_of_shell.push_back(lumps);
            for (FACE* f = sh->face(); f != nullptr; f = f->next()) {
                const bool single = f->sides() == SINGLE_SIDED;
                const bool in_place = single && analytic_face(f) && result_check::apart(get_face_box(f), tool_box, offset);
                const bool loops_added = !in_place && single && loops_apart(f, tool_box, offset);
                shells.back().push_back(faces.size());
                faces.push_back(f);
                keep.push_back(in_place || loops_added);
                with_loops.push_back(loops_added);
                if (in_place || loops_added) ++kept;
                else to_copy.push_back(f);
                if (loops_added) ++kept_with_loops;
            }
        }
    if (kept == 0) {
        // Nothing to keep in place: the tool's copy serves, and the blank is copied whole.
        copy_whole(tool, blank, inputs, tool_copy);
        return;
    }
    ENTITY_LIST listed, copies;
    for (FACE* f : to_copy) listed.add(f);
    copy_entity_list(listed, copies);
    std::vector<FACE*> as_it_was(faces.size(), nullptr);
    in_place_ = std::make_unique<std::vector<result_check::face_structure>>();
    in_place_->reserve(kept);
    // The entries' addresses are kept by the queries: the vector is filled once, as reserved.
    as_they_were_.reserve(kept_with_loops);
    for (std::size_t i = 0, copied = 0; i < faces.size(); ++i) {
        if (keep[i]) {
            as_it_was[i] = faces[i];
            in_place_->emplace_back(faces[i], with_loops[i]);
            if (with_loops[i]) {
                as_they_were_.push_back(face_with_loops{faces[i], in_place_->back().loops(), get_face_box(faces[i])});
                with_loops_.push_back(&as_they_were_.back());
                with_loops_by_face_.emplace(faces[i], &as_they_were_.back());
            }
        } else {
            as_it_was[i] = static_cast<FACE*>(copies[static_cast<int>(copied++)]);
        }
    }
    // The copies go into shells of a body of their own (so that they are lost together), in the
    // blank's order; the blank as it was is the copies and the faces kept in place, shell by shell.
    blank_lumps_.assign(lumps, {});
    std::vector<std::vector<SHELL*>> made_shells(lumps);
    for (std::size_t s = 0; s < shells.size(); ++s) {
        std::vector<FACE*> whole, copied;
        for (std::size_t i : shells[s]) {
            whole.push_back(as_it_was[i]);
            if (!keep[i]) copied.push_back(as_it_was[i]);
        }
        blank_lumps_[lump_of_shell[s]].push_back(whole);
        for (std::size_t i = 0; i < copied.size(); ++i) copied[i]->set_next(i + 1 < copied.size() ? copied[i + 1] : nullptr);
        if (!copied.empty()) made_shells[lump_of_shell[s]].push_back(new SHELL(copied.front()));
    }
    LUMP* first_lump = nullptr;
    for (std::size_t l = lumps; l-- > 0;) {
        std::vector<SHELL*>& chain = made_shells[l];
        if (chain.empty()) continue;
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->set_next(chain[i + 1]);
        first_lump = new LUMP(chain.front(), first_lump);
    }
    blank_faces_ = as_it_was;
    tool_ = tool_copy;
    blank_ = new BODY(first_lump);
    tool_open_ = blank_open_ = false;
    result_check::input_faces_as_they_were tool_faces, blank_faces;
    tool_faces.original = tool;
    tool_faces.faces = result_check::faces_of(tool);
    tool_faces.as_they_were = result_check::faces_of(tool_copy);
    tool_faces.bounds = tool_box;
    blank_faces.original = blank;
    blank_faces.faces = faces;
    blank_faces.as_they_were = as_it_was;
    blank_faces.bounds = blank_box;
    blank_faces.in_place = in_place_.get();
    faces_ = std::make_unique<result_check::kept_faces>(tool_faces, blank_faces);
    side_offset_ = offset;
    if (!faces_->known()) {
        // What is known of the faces does not hold: copied whole after all.
        faces_.reset();
        in_place_.reset();
        blank_lumps_.clear();
        blank_faces_.clear();
        with_loops_.clear();
        with_loops_by_face_.clear();
        as_they_were_.clear();
        delete_entity(tool_);
        delete_entity(blank_);
        tool_ = blank_ = nullptr;
    }
}

const face_with_loops* boolean_input_copies::face_as_it_was(const FACE* face) const {
    const auto it = with_loops_by_face_.find(face);
    return it != with_loops_by_face_.end() ? it->second : nullptr;
}

const std::vector<result_check::face_structure>& boolean_input_copies::in_place() const {
    static const std::vector<result_check::face_structure> none;
    return in_place_ != nullptr ? *in_place_ : none;
}

boolean_input_copies::~boolean_input_copies() {
    if (tool_ != nullptr) delete_entity(tool_);
    if (blank_ != nullptr) delete_entity(blank_);
}

namespace {

// The result's faces as the checks read them, gathered once: in get_faces' order, as a set, and
// for each the input face it is unchanged (or null); and the blank's faces kept in place that
// were found so (their structures unchanged), which the test of those faces reads again.
struct result_faces {
    std::vector<FACE*> faces;
    result_check::pointer_set set;
    std::vector<const result_check::input_face*> unchanged;
    result_check::pointer_set in_place_unchanged;
    result_faces(BODY* result, const boolean_input_copies& copies) : result_faces(result, copies, result_check::faces_of(result)) {}
    // From the result's faces gathered already (get_faces' order).
    result_faces(BODY* result, const boolean_input_copies& copies, std::vector<FACE*> gathered) : faces(std::move(gathered)) {
        set = result_check::pointer_set(faces.size());
        set.insert(faces.begin(), faces.end());
        const transf* t = result->transform() != nullptr ? &result->transform()->transform() : nullptr;
        unchanged.reserve(faces.size());
        for (FACE* f : faces) {
            unchanged.push_back(copies.faces() != nullptr ? copies.faces()->unchanged_input_face(f, t) : nullptr);
            if (unchanged.back() != nullptr && unchanged.back()->in_place != nullptr) in_place_unchanged.insert(f);
        }
    }
};

// What the test of the faces kept in place proved of those the Boolean may add loops to: each
// holds its loops as they were, unchanged (a sound input's loops), and the loops it gained, each
// with its box (model space; the result has no transform). The later tests need then look only
// where the Boolean worked: the loops it added, and the places of the face they reach.
struct loops_kept_in_place {
    result_check::pointer_set as_they_were;
    std::unordered_map<const FACE*, std::vector<box>> gained;
    // Whether the point lies outside the boxes of every loop the face gained, grown by `margin`:
    // there the face holds what the face as it was holds.
    bool beyond_gained_loops(const FACE* face, const position& p, double margin) const {
        const auto it = gained.find(face);
        if (it == gained.end()) return false;
        // A loop without a bounded box (broken, or without coedges) could hold anything.
        for (const box& b : it->second)
            if (b.empty() || !b.finite() || b.enlarged(margin).contains(p)) return false;
        return true;
    }
};

// The blank's faces kept in place must all be in the result, unchanged: each lies apart from
// the tool and bounds the region of a union or a difference everywhere, so a right result holds
// it as it was. One lost or changed (or moved with the result) is a part of the blank's boundary
// missing from the result, and nothing else is known of it as it was.
loops_kept_in_place check_faces_in_place(BODY* result, const boolean_input_copies& copies, const result_faces& gathered) {
    loops_kept_in_place proved;
    if (!copies.partial()) return proved;
    if (result->transform() != nullptr) refuse("a part of an input's boundary missing from the result");
    // A face the tool reached away from its loops keeps them as they were, beside its new loops;
    // any other must be unchanged, as the result's faces were found already (unchanged_input_face
    // reads the same structure).
    for (const result_check::face_structure& s : copies.in_place()) {
        const bool stands = s.loops_may_be_added() ? gathered.set.contains(s.face()) && s.holds_its_loops()
                                                   : gathered.in_place_unchanged.contains(s.face());
        if (!stands) refuse("a part of an input's boundary missing from the result");
    }
    for (const result_check::face_structure& s : copies.in_place()) {
        if (!s.loops_may_be_added()) continue;
        const std::vector<LOOP*> old_loops = s.loops();
        proved.as_they_were.insert(old_loops.begin(), old_loops.end());
        std::vector<box>& gained = proved.gained[s.face()];
        // A loop's box is its edges' (as the face's box finds it, from the edges' own boxes).
        box gained_bounds;
        for (LOOP* l = s.face()->loop(); l != nullptr; l = l->next()) {
            if (proved.as_they_were.contains(l)) continue;
            box b;
            for (COEDGE* c : result_check::loop_coedges(l))
                if (c->edge() != nullptr) b |= get_edge_box(c->edge());
            gained.push_back(b);
            gained_bounds |= b;
        }
        // A plane face's box is its loops' boxes together: with its loops as they were unchanged,
        // it is its box as it was with the gained loops' boxes, found here without a walk round
        // every old loop (the structure and face tests read it).
        const face_with_loops* as_it_was = copies.face_as_it_was(s.face());
        if (as_it_was != nullptr && s.face()->bound() == nullptr && as_it_was->bounds.finite())
            s.face()->set_bound(new box(as_it_was->bounds | gained_bounds));
    }
    return proved;
}

}  // namespace

namespace {

// The face test, with the blank's faces kept in place found unchanged already.
void faces_bound_the_region(BODY* result, BOOL_TYPE type, const boolean_input_copies& inputs,
                            const result_faces& gathered, input_queries& queries, const loops_kept_in_place& proved) {
    if (!inputs.kept() || !regularised(type) || result == nullptr) return;
    const transf* t = result->transform() != nullptr ? &result->transform()->transform() : nullptr;
    const double offset = inputs.side_offset();
    input_query& blank_query = queries.blank;
    input_query& tool_query = queries.tool;
    for (std::size_t i = 0; i < gathered.faces.size(); ++i) {
        FACE* e = gathered.faces[i];
        // A sheet's face bounds no volume; check_sheets_and_wires judges it.
        if (e->sides() == DOUBLE_SIDED) continue;
        // A face of an input left as it was, with the other input apart from it: every point of
        // it classes as every sample would, so it is judged once from those classes.
        if (const result_check::input_face* kept = gathered.unchanged[i];
            kept != nullptr && result_check::apart(kept->bounds, inputs.faces()->other_input_box(*kept), offset)) {
            const apart_classes c = classes_apart(*kept);
            if (!on_region_boundary(type, c.on_blank, c.on_tool)) refuse("a face not on the boundary of the result");
            if (!sides_agree(type, c.ahead_blank, c.ahead_tool, c.behind_blank, c.behind_tool))
                refuse("a face whose outward normal does not point out of the result");
            continue;
        }
        // A face kept in place that gained loops is the face as it was (a sound input's face) away
        // from them: its places beyond the tool's reach lie on the blank and outside the tool, sides
        // and all, as its own faces apart from the tool do, and pass untested. Beside the gained
        // loops, and in the tool's reach, it is sampled as any face.
        place_settled beyond_the_tool;
        if (proved.gained.count(e) != 0 && inputs.faces() != nullptr) {
            const box tool_reach = inputs.faces()->tool_box().enlarged(2 * offset);
            beyond_the_tool = [tool_reach](const position& p) { return !tool_reach.contains(p); };
        }
        std::vector<face_sample> samples = sample_face(static_cast<FACE*>(e), t, interior_points_per_face, beyond_the_tool);
        sample_beside_edges(static_cast<FACE*>(e), t, samples, inputs.faces(), offset, &proved.as_they_were);
        for (face_sample s : samples) {
            auto blank = blank_query.classify_with_sides(s.point, s.normal, offset);
            auto tool = tool_query.classify_with_sides(s.point, s.normal, offset);
            if (blank.at == point_boundary && tool.at == point_boundary) {
                if (const std::optional<face_sample> beside = sample_beside(static_cast<FACE*>(e), t, s)) {
                    s = *beside;
                    blank = blank_query.classify_with_sides(s.point, s.normal, offset);
                    tool = tool_query.classify_with_sides(s.point, s.normal, offset);
                }
            }
            if (blank.at == point_unknown || tool.at == point_unknown) continue;
            if (!on_region_boundary(type, blank.at, tool.at)) refuse("a face not on the boundary of the result");
            // Near an edge where the result is a thin wedge (faces meeting at a shallow angle)
            // the side points can pass the other face of the wedge; a face turned the wrong way
            // is wrong at every distance, so the test is taken again closer to the face before
            // a refusal, down to where containment stops telling the sides apart.
            bool sides_right = sides_agree(type, blank.ahead, tool.ahead, blank.behind, tool.behind);
            for (double d = 0.5 * offset; !sides_right && d >= 1.5 * resabs; d *= 0.5)
                sides_right = sides_point_right(type, s, blank_query, tool_query, d);
            if (!sides_right) refuse("a face whose outward normal does not point out of the result");
        }
    }
}

}  // namespace

void check_boolean_faces(BODY* result, BOOL_TYPE type, const boolean_input_copies& inputs) {
    if (!inputs.kept() || !regularised(type) || result == nullptr) return;
    const result_faces gathered(result, inputs);
    const loops_kept_in_place proved = check_faces_in_place(result, inputs, gathered);
    input_queries queries(inputs);
    faces_bound_the_region(result, type, inputs, gathered, queries, proved);
}

// What the result must hold beyond its own faces: the inputs' boundary that bounds the region
// must be on it, and its lumps must not overlap. These are the criteria; the points they test
// come from the sampling above.
namespace {

// Whether the input's sample point bounds the Boolean's region: strictly inside it on one side
// of the face and strictly outside on the other. A face that two inputs share (touching faces
// of a union) has the region on both sides or on neither and need not be on the result.
bool classes_bound_region(BOOL_TYPE type, point_containment ahead_blank, point_containment ahead_tool,
                          point_containment behind_blank, point_containment behind_tool) {
    for (point_containment c : {ahead_blank, ahead_tool, behind_blank, behind_tool})
        if (c == point_unknown) return false;
    return (strictly_inside(type, ahead_blank, ahead_tool) && strictly_outside(type, behind_blank, behind_tool)) ||
           (strictly_outside(type, ahead_blank, ahead_tool) && strictly_inside(type, behind_blank, behind_tool));
}
// Whether a point whose classes against one input (the blank, or the tool) are all `c` (the point
// and both its sides) lies on the same side of the Boolean's region on both sides, whatever the
// other input says: inside the tool for a union or a difference, outside the blank for a
// difference or an intersection, outside the tool for an intersection, inside the blank for a
// union.
bool one_input_settles(BOOL_TYPE type, bool blank, const body_containment_query::point_with_sides& c) {
    if (c.at != c.ahead || c.at != c.behind) return false;
    switch (type) {
    case bool_unite: return c.at == point_inside;
    case bool_intersect: return c.at == point_outside;
    default: return c.at == (blank ? point_outside : point_inside);
    }
}

// Whether the sample of an input face bounds the region (the face from the blank when
// `from_blank`, from the tool when not, or not known): the other input is asked first, and where
// its classes settle the region on both sides (one_input_settles) the face's own input is not
// asked, since the answer is no whatever it says (a point of the blank inside the tool of a
// difference, a point of one input outside the other of an intersection).
bool bounds_region(BOOL_TYPE type, const face_sample& s, input_query& blank, input_query& tool,
                   double offset, std::optional<bool> from_blank = std::nullopt) {
    const bool blank_first = from_blank.has_value() && !*from_blank;
    const auto first = (blank_first ? blank : tool).classify_with_sides(s.point, s.normal, offset);
    if (one_input_settles(type, blank_first, first)) return false;
    const auto on_blank = blank_first ? first : blank.classify_with_sides(s.point, s.normal, offset);
    const auto on_tool = blank_first ? tool.classify_with_sides(s.point, s.normal, offset) : first;
    // A sample on its input's boundary that itself lies beyond resabs outside the other input
    // (or inside it, for a union) is off the region's boundary, whatever its sides say: they lie
    // `offset` away and can reach across the other input's face where the sample is nearer to
    // it than that (a torus face 2.7e-6 outside a cylinder, side points 4e-6 off it, at a
    // thousandth's scale). A sample its own input does not find on its boundary is judged by
    // its sides as before.
    const bool on_an_input = on_blank.at == point_boundary || on_tool.at == point_boundary;
    if (on_an_input && !on_region_boundary(type, on_blank.at, on_tool.at)) return false;
    return classes_bound_region(type, on_blank.ahead, on_tool.ahead, on_blank.behind, on_tool.behind);
}


// Where a point lies against a face: on it, off it, or not told (the face's test failed).
enum class face_hold { on, off, untold };

// Whether the point (in the face's space) lies on the face (point_on_face; in closed form where
// the face's boundary allows), as the result's boundary test asks of each face that bounds volume.
// The face's boundary may be given gathered already (`form`, of the face's own loops).
face_hold face_holds(FACE* face, const position& local, const result_check::face_form* form = nullptr) {
    if (face->geometry() == nullptr || face->sides() == DOUBLE_SIDED) return face_hold::off;
    point_containment where = point_unknown;
    if (catch_error([&] { where = form != nullptr ? form->on_face(local) : result_check::on_face(face, local); }) != 0)
        return face_hold::untold;
    return where == point_outside ? face_hold::off : where == point_unknown ? face_hold::untold : face_hold::on;
}

// The result's boundary as the coverage test asks of it: whether a point (model space) lies on
// one of its faces that bound volume. The faces likeliest to hold it are asked first: the given
// face (the input face's original, cut or not), then the faces on its surface (the pieces of a
// face the Boolean cut share its surface), then the others. Whether some face holds the point
// does not depend on the order, so the answer is the one a test of every face gives; a point a
// right result holds is mostly found on the first face asked.
class result_boundary {
public:
    result_boundary(BODY* result, const std::vector<FACE*>& faces) {
        if (result->transform() != nullptr) inverse_ = result->transform()->transform().inverse();
        placed_ = result->transform() != nullptr;
        for (FACE* f : faces)
            if (f->sides() == SINGLE_SIDED && f->geometry() != nullptr) faces_.push_back(f);
    }
    position local(const position& point) const { return placed_ ? point * inverse_ : point; }
    // A face found already not to hold the point (`passed_over`) is not asked again.
    face_hold holds(const position& point, FACE* first = nullptr, const SURFACE* surface = nullptr,
                    const FACE* passed_over = nullptr) const {
        const position p = local(point);
        bool untold = false;
        auto ask = [&](FACE* f) {
            const face_hold h = face_holds(f, p);
            untold = untold || h == face_hold::untold;
            return h == face_hold::on;
        };
        if (first == passed_over) first = nullptr;
        if (first != nullptr && ask(first)) return face_hold::on;
        auto asked = [&](const FACE* f) { return f == first || f == passed_over; };
        if (surface != nullptr)
            for (FACE* f : faces_)
                if (!asked(f) && f->geometry() == surface && ask(f)) return face_hold::on;
        for (FACE* f : faces_)
            if (!asked(f) && (surface == nullptr || f->geometry() != surface) && ask(f)) return face_hold::on;
        return untold ? face_hold::untold : face_hold::off;
    }

private:
    std::vector<FACE*> faces_;
    transf inverse_;
    bool placed_ = false;
};

}  // namespace

namespace {

// The coverage test, with the blank's faces kept in place found unchanged already.
void result_covers_inputs(BODY* result, BOOL_TYPE type, const boolean_input_copies& inputs,
                          const result_faces& gathered, input_queries& queries, const loops_kept_in_place& proved) {
    if (!inputs.kept() || !regularised(type) || result == nullptr) return;
    const double offset = inputs.side_offset();
    // An input face can bound the region over a small part of it only (a torus just reaching
    // into a block): every place of the parameter box is tried.
    constexpr int input_points_per_face = static_cast<int>(std::size(box_fractions)) + 1;
    input_query& blank_query = queries.blank;
    input_query& tool_query = queries.tool;
    const result_boundary on_result(result, gathered.faces);
    auto holder_in_result = [&](FACE* original) -> FACE* {
        return gathered.set.contains(original) ? original : nullptr;
    };
    const result_check::kept_faces* kept = inputs.faces();
    // The surfaces the result's faces lie on: the pieces of a face the Boolean cut share its
    // surface, so an input face whose surface none of them lies on was discarded whole.
    result_check::pointer_set result_surfaces(gathered.faces.size());
    for (FACE* f : gathered.faces)
        if (f->geometry() != nullptr) result_surfaces.insert(f->geometry());
    auto discarded_whole = [&](const result_check::input_face* f) {
        return f != nullptr && f->original != nullptr && holder_in_result(f->original) == nullptr &&
               !result_surfaces.contains(f->original->geometry());
    };
    // The inputs' faces the result holds unchanged.
    result_check::pointer_set unchanged(gathered.faces.size());
    for (const result_check::input_face* f : gathered.unchanged)
        if (f != nullptr) unchanged.insert(f->copy);
    // The input faces in the copies' order, with what is known of them.
    std::vector<std::pair<FACE*, const result_check::input_face*>> input_faces;
    if (kept != nullptr) {
        for (const result_check::input_face& f : kept->faces()) input_faces.emplace_back(f.copy, &f);
    } else {
        for (BODY* input : {inputs.blank(), inputs.tool()}) {
            ENTITY_LIST faces;
            get_faces(input, faces);
            for (int i = 0; i < faces.count(); ++i) input_faces.emplace_back(static_cast<FACE*>(faces[i]), nullptr);
        }
    }
    for (const auto& [face, known] : input_faces) {
        if (face->sides() == DOUBLE_SIDED) continue;
        const std::optional<bool> from_blank = known != nullptr ? std::optional<bool>(known->from_blank) : std::nullopt;
        // An input face the result holds unchanged is on its boundary everywhere.
        if (unchanged.contains(face)) continue;
        // A face with the other input apart from it bounds the region everywhere or nowhere, as
        // the classes of its sides tell.
        const bool apart = known != nullptr && result_check::apart(known->bounds, kept->other_input_box(*known), offset);
        if (apart) {
            const apart_classes c = classes_apart(*known);
            if (!classes_bound_region(type, c.ahead_blank, c.ahead_tool, c.behind_blank, c.behind_tool)) continue;
        }
        // The result's face that is this input face's original, cut or not, holds most of its
        // places that bound the region.
        FACE* holder = known != nullptr ? holder_in_result(known->original) : nullptr;
        // A place outside the other input's box (grown beyond the side offset) is outside the
        // other input, sides and all: where a point of this face outside the other cannot bound
        // the region (an intersection; the tool's faces in a difference), it is settled untested.
        const bool outside_other_settles =
            known != nullptr && (type == bool_intersect || (type == bool_subtract && !known->from_blank));
        const box other_reach = known != nullptr ? kept->other_input_box(*known).enlarged(2 * offset) : box();
        // A face kept in place that gained loops holds its loops as they were (proved): a place of
        // the face as it was beyond the boxes of the loops it gained lies on it.
        const bool kept_with_loops = holder != nullptr && proved.gained.count(holder) != 0;
        // Which is asked first of a place, the result's faces or the region, goes by their cost;
        // the verdict is the same either way (a place that does not bound the region passes
        // whether or not the result holds it, and one the result holds passes whether or not
        // it bounds the region). Where the holder's edges are lines and circles its test is
        // cheaper than the inputs' classification: it is asked first, and a place it holds is
        // settled without a test against the input face. Where they are intersection curves or
        // other fitted curves (each crossing found on the exact curve), the region is asked
        // first, and the result's faces only for a place that bounds it.
        // Found when a place first needs it (most places of a plate's faces settle untested).
        int plain_holder = -1;
        auto holder_first = [&] {
            if (plain_holder < 0)
                plain_holder = holder != nullptr && face->loop() != nullptr && result_check::plain_edges(holder) ? 1 : 0;
            return plain_holder == 1;
        };
        std::vector<position> off_holder;  // places the holder was found not to hold
        // The holder's boundary, gathered when a place first asks it.
        std::optional<result_check::face_form> holder_form;
        auto holder_holds = [&](const position& p) {
            if (!holder_form) holder_form.emplace(holder);
            return face_holds(holder, on_result.local(p), &*holder_form);
        };
        const place_settled settled = [&](const position& p) {
            if (outside_other_settles && !other_reach.contains(p)) return true;
            if (kept_with_loops && proved.beyond_gained_loops(holder, p, 2 * offset)) return true;
            if (!holder_first()) return false;
            const face_hold h = holder_holds(p);
            if (h == face_hold::off) off_holder.push_back(p);
            return h == face_hold::on;
        };
        // With the region asked first, a place the holder holds is taken as a sample when it lies
        // inside the input face, and counts as settled as before when it does not (on the input
        // face's boundary): the holder is asked of those alone, so that the same places are
        // tried as with the holder asked first (the surface's places and the grid search only
        // where none of the box's places is taken or settled).
        const place_settled held_outside = [&](const position& p) {
            return holder != nullptr && face->loop() != nullptr && !holder_first() && holder_holds(p) == face_hold::on;
        };
        // The result's faces the input face's places can lie on are asked first: its original,
        // then the faces on the original's surface.
        const SURFACE* surface = known != nullptr && known->original != nullptr ? known->original->geometry() : nullptr;
        // A face kept in place that gained loops is sampled as it was.
        for (const face_sample& s : sample_face(face, nullptr, input_points_per_face, settled, inputs.face_as_it_was(face), held_outside)) {
            // A place whose class or whose place on a face cannot be told passes, as before.
            const bool holder_off = std::any_of(off_holder.begin(), off_holder.end(), [&](const position& p) {
                return p.x() == s.point.x() && p.y() == s.point.y() && p.z() == s.point.z();
            });
            if (holder_first()) {
                if (on_result.holds(s.point, nullptr, surface, holder_off ? holder : nullptr) != face_hold::off) continue;
                if (!apart && !bounds_region(type, s, blank_query, tool_query, offset, from_blank)) continue;
            } else {
                if (!apart && !bounds_region(type, s, blank_query, tool_query, offset, from_blank)) continue;
                if (on_result.holds(s.point, holder, surface) != face_hold::off) continue;
            }
            refuse(result->lump() == nullptr ? "no lump left where the inputs bound some volume"
                                             : "a part of an input's boundary missing from the result");
        }
        // A face the Boolean discarded whole (neither it nor a face on its surface is in the
        // result), reaching the other input, is tested beside its edges too, near their ends: where the Boolean
        // missed its intersections with the other input (curves that start at a vertex, such as
        // a cone's point), the part that bounds the region can lie within a corner, away from
        // every place of the box. Whether a sample bounds the region is asked first: for a right
        // result it does not, and the result's faces are not searched.
        if (apart || !discarded_whole(known)) continue;
        for (const face_sample& s : samples_near_edge_ends(face)) {
            if (outside_other_settles && !other_reach.contains(s.point)) continue;
            if (!bounds_region(type, s, blank_query, tool_query, offset, from_blank)) continue;
            if (on_result.holds(s.point) != face_hold::off) continue;
            refuse(result->lump() == nullptr ? "no lump left where the inputs bound some volume"
                                             : "a part of an input's boundary missing from the result");
        }
    }
}

}  // namespace

void check_boolean_covers_inputs(BODY* result, BOOL_TYPE type, const boolean_input_copies& inputs) {
    if (!inputs.kept() || !regularised(type) || result == nullptr) return;
    const result_faces gathered(result, inputs);
    const loops_kept_in_place proved = check_faces_in_place(result, inputs, gathered);
    input_queries queries(inputs);
    result_covers_inputs(result, type, inputs, gathered, queries, proved);
}

void check_lumps_apart(BODY* result) {
    if (result == nullptr || result->lump() == nullptr || result->lump()->next() == nullptr) return;
    std::vector<LUMP*> lumps;
    for (LUMP* l = result->lump(); l != nullptr; l = l->next()) lumps.push_back(l);
    std::vector<box> boxes;
    for (LUMP* l : lumps) boxes.push_back(get_lump_box(l));
    for (std::size_t i = 0; i < lumps.size(); ++i)
        for (std::size_t j = 0; j < lumps.size(); ++j) {
            if (i == j || !(boxes[i] && boxes[j])) continue;
            for (FACE* f : result_check::faces_of(lumps[i]))
                // A sheet's face may lie inside a solid (embedded in it): it bounds no volume.
                for (const face_sample& s : f->sides() == DOUBLE_SIDED ? std::vector<face_sample>{} : sample_face(f, nullptr)) {
                    point_containment where = point_unknown;
                    if (catch_error([&] { where = point_in_lump(s.point, lumps[j]); }) != 0) continue;
                    if (where == point_inside) refuse("lumps that overlap");
                }
        }
}

// ---- the parts of an input that bounds no volume ----------------------------------------------

namespace {

// How far a point may lie from a wire edge or a sheet face and still be on it.
double on_part_tolerance() { return 100 * resabs; }

// Whether the edge is a wire's (it bounds no face).
bool is_wire_edge(EDGE* edge) {
    COEDGE* c = edge->coedge();
    return c != nullptr && c->wire() != nullptr && c->loop() == nullptr;
}

// The wire edges and double-sided faces of the body.
struct lower_dimensional_parts {
    std::vector<EDGE*> edges;
    std::vector<FACE*> faces;
    explicit lower_dimensional_parts(BODY* body) {
        ENTITY_LIST list;
        get_edges(body, list);
        for (int i = 0; i < list.count(); ++i)
            if (is_wire_edge(static_cast<EDGE*>(list[i]))) edges.push_back(static_cast<EDGE*>(list[i]));
        ENTITY_LIST face_list;
        get_faces(body, face_list);
        for (int i = 0; i < face_list.count(); ++i)
            if (static_cast<FACE*>(face_list[i])->sides() == DOUBLE_SIDED) faces.push_back(static_cast<FACE*>(face_list[i]));
    }
};

// Points inside the parts (in model space): three along each wire edge, up to five inside each
// sheet face.
std::vector<position> part_samples(const lower_dimensional_parts& parts, const transf* t) {
    std::vector<position> points;
    for (EDGE* e : parts.edges) {
        if (e->geometry() == nullptr) continue;
        const interval range = e->param_range();
        if (!range.finite()) continue;
        for (double f : {0.25, 0.5, 0.75}) points.push_back(edge_param_pos(e, interpolate(f, range.start_pt(), range.end_pt()), t));
    }
    for (FACE* f : parts.faces)
        for (const face_sample& s : sample_face(f, t)) points.push_back(s.point);
    return points;
}

// Whether the edge holds the point (given in the edge's body space).
bool edge_holds(EDGE* edge, const position& p) {
    if (edge->geometry() == nullptr) return false;
    const curve& c = edge->geometry()->equation();
    position foot;
    c.point_perp(p, foot);
    if ((foot - p).len() > on_part_tolerance()) return false;
    if ((p - edge->start_pos()).len() <= on_part_tolerance() || (p - edge->end_pos()).len() <= on_part_tolerance()) return true;
    const double sign = edge->sense() == REVERSED ? -1.0 : 1.0;
    const interval range = edge->param_range();
    double s = sign * c.param(p);
    if (const double period = c.param_period(); period > 0) s = move_param_near(s, period, range.mid_pt());
    return s >= range.start_pt() && s <= range.end_pt();
}

// Whether the point (in model space) lies on a wire edge or a sheet face of the parts.
bool parts_hold(const lower_dimensional_parts& parts, const position& point, const transf* t) {
    const position p = t != nullptr ? point * t->inverse() : point;
    for (EDGE* e : parts.edges)
        if (edge_holds(e, p)) return true;
    for (FACE* f : parts.faces) {
        if (f->geometry() == nullptr) continue;
        position foot;
        f->geometry()->equation().point_perp(p, foot);
        if ((foot - p).len() <= on_part_tolerance() && point_in_face(p, f) != point_outside) return true;
    }
    return false;
}

// Whether a part of the input that bounds no volume, at a point with the given place against the
// other input, may stay in the result, and whether it must.
bool part_may_stay(BOOL_TYPE type, bool from_blank, point_containment other) {
    if (type == bool_intersect || (type == bool_subtract && !from_blank)) return other != point_outside;
    return other != point_inside;
}
bool part_must_stay(BOOL_TYPE type, bool from_blank, point_containment other) {
    if (type == bool_intersect || (type == bool_subtract && !from_blank)) return other == point_inside;
    return other == point_outside;
}

}  // namespace

void check_sheets_and_wires(BODY* result, BOOL_TYPE type, const boolean_input_copies& copies) {
    if (!copies.kept() || !regularised(type) || result == nullptr) return;
    const bool blank_open = copies.blank_open(), tool_open = copies.tool_open();
    if (blank_open == tool_open) return;
    BODY* open = blank_open ? copies.blank() : copies.tool();
    BODY* solid = blank_open ? copies.tool() : copies.blank();
    const transf* t = result->transform() != nullptr ? &result->transform()->transform() : nullptr;
    const lower_dimensional_parts kept(result), given(open);
    body_containment_query solid_query(solid);
    for (const position& p : part_samples(kept, t)) {
        if (!parts_hold(given, p, nullptr)) refuse("a wire or sheet face that is not a part of the input");
        const point_containment where = classify(p, solid_query);
        if (where != point_unknown && !part_may_stay(type, blank_open, where))
            refuse("a part of a wire or sheet that the Boolean does not keep");
    }
    for (const position& p : part_samples(given, nullptr)) {
        const point_containment where = classify(p, solid_query);
        if (part_must_stay(type, blank_open, where) && !parts_hold(kept, p, t))
            refuse("a part of a wire or sheet missing from the result");
    }
}

std::string solid_closure_fault(BODY* body) {
    if (body == nullptr) return "no body";
    return closure_fault(gather_faces_and_edges(body));
}

namespace {

// Whether the body whose parts these are bounds no volume (see bounds_no_volume).
bool parts_bound_no_volume(const faces_and_edges& parts) {
    if (!closure_fault(parts).empty()) return true;
    for (FACE* f : parts.faces)
        if (f->sides() == SINGLE_SIDED) return false;
    return true;
}

}  // namespace

bool bounds_no_volume(BODY* body) {
    if (body == nullptr) return true;
    // The closure test's walk gathers the faces it reads: each face once, as get_faces finds them.
    return parts_bound_no_volume(gather_faces_and_edges(body));
}

namespace {

box model_box(BODY* body) {
    return get_body_box(body, body->transform() != nullptr ? &body->transform()->transform() : nullptr);
}

// The root the inputs and the result are measured about: the origin, or the middle of the
// inputs' box (model space) when that lies farther from the origin than the box's diagonal,
// where terms about the origin would lose the digits of the distance.
position volume_root(const box& all) {
    if (all.empty() || !all.finite()) return position(0, 0, 0);
    const position middle = all.mid();
    return (middle - position(0, 0, 0)).len() <= all.diagonal() ? position(0, 0, 0) : middle;
}

// The volume of the meet of the inputs' boxes (model space; each holds its body), which bounds
// the volume the inputs share; negative when a box is unbounded.
double boxes_overlap(const box& a, const box& b) {
    if (!a.finite() || !b.finite()) return -1;
    const box meet = a & b;
    if (meet.empty()) return 0;
    return meet.x_range().length() * meet.y_range().length() * meet.z_range().length();
}

// How far up the second plane the result is measured about lies from the first: the height of
// the inputs' box, rounded up to a power of two (the drilled plate's Booleans, whose inputs keep
// their height, measure about the same planes).
double root_shift(const box& all) {
    const double height = all.finite() && !all.empty() ? all.z_range().length() : 0.0;
    if (!(height > 0)) return 1.0;
    return std::exp2(std::ceil(std::log2(height)));
}

}  // namespace

boolean_input_volumes measure_boolean_inputs(BODY* tool, BODY* blank, BOOL_TYPE type, bool open_inputs_are_sheets,
                                             double accuracy) {
    boolean_input_volumes v;
    v.accuracy = accuracy;
    v.open_inputs_are_sheets = open_inputs_are_sheets;
    if (!regularised(type) || tool == nullptr || blank == nullptr) return v;
    if (tool->wire() != nullptr || blank->wire() != nullptr) return v;
    // A body that is not closed (a sheet) bounds no volume: a regularised Boolean with a solid
    // leaves the solid's volume to a union or a difference and none to an intersection.
    // One walk of each input gives its closure and the faces its volume is summed over.
    const faces_and_edges tool_parts = gather_faces_and_edges(tool), blank_parts = gather_faces_and_edges(blank);
    const bool tool_sheet = parts_bound_no_volume(tool_parts), blank_sheet = parts_bound_no_volume(blank_parts);
    v.tool_open = tool_sheet;
    v.blank_open = blank_sheet;
    if ((tool_sheet && blank_sheet) || ((tool_sheet || blank_sheet) && !open_inputs_are_sheets)) return v;
    // The inputs' boxes, found once for the root, the planes' distance and the shared volume.
    const box tool_box = model_box(tool), blank_box = model_box(blank);
    const box all = tool_box | blank_box;
    v.root = volume_root(all);
    v.boxes_overlap = boxes_overlap(tool_box, blank_box);
    v.root_shift = root_shift(all);
    double tool_accuracy = 0, blank_accuracy = 0;
    bool tool_ok = tool_sheet, blank_ok = blank_sheet;
    if (!tool_sheet) v.tool = body_volume(tool, tool_parts.faces, v.root, tool_accuracy, tool_ok, accuracy);
    if (!blank_sheet) v.blank = body_volume(blank, blank_parts.faces, v.root, blank_accuracy, blank_ok, accuracy);
    v.error = tool_accuracy + blank_accuracy;
    // An inside-out input (negative volume) has no bounds of this kind.
    v.measured = tool_ok && blank_ok && (tool_sheet || v.tool > 0) && (blank_sheet || v.blank > 0);
    // The bodies' sizes give the modelling tolerance of the result's volume.
    v.tolerance = tool_accuracy + blank_accuracy + 1e-6 * (v.tool + v.blank);
    return v;
}

namespace {

// The result's closure, its edges' ends and its faces' boxes, from its faces and edges gathered
// by one walk (the closure, edge-end and box tests read them).
void check_result_structure(const faces_and_edges& parts) {
    if (std::string why = closure_fault(parts); !why.empty()) refuse(why);
    for (EDGE* e : parts.edges)
        if (!edge_ends_at_vertices(e)) refuse("an edge whose curve does not end at its vertices");
    // Every point of a broken intersection curve can lie on both its surfaces (a march that bent
    // onto another branch): only its spline tells.
    for (EDGE* e : parts.edges)
        if (std::string why = intcurve_edge_fault(e); !why.empty()) refuse(why);
    for (FACE* f : parts.faces)
        if (!get_face_box(f).finite()) refuse("a face without a bounded box");
}

// How far the two measurements of a closed body may differ beyond their errors: the modelling
// tolerance of the inputs' sizes, and what the faces' boundaries standing off their edges leave
// of their projected areas (measured).
double closure_slack(const boolean_input_volumes& inputs, const result_volume_measure& m) {
    return 1e-6 * (std::fabs(inputs.tool) + std::fabs(inputs.blank)) + m.shifted_slack;
}

bool closure_fails(const boolean_input_volumes& inputs, const result_volume_measure& m) {
    return m.ok && m.shifted_measured &&
           std::fabs(m.volume - m.shifted_volume) > closure_slack(inputs, m) + m.error + m.shifted_error;
}

// The share of the faces' projected areas (summed in magnitude) the two planes' measurements may
// leave unclosed: the parameter curves of a fitted intersection curve on its two faces stray from
// it apart, by up to the fit's tolerance, which at a thousandth's scale is a part in ten thousand
// of the faces' sizes (scale case 278 leaves one in fifty thousand). A face read as zero leaves
// its whole projected area.
constexpr double unclosed_projected_share = 1e-3;

// Whether the measured volume lies inside [low, high] by `margin` times its error (a finer
// measurement, whose bounds are wider still, could not put it outside them).
bool clearly_within(const result_volume_measure& m, double low, double high, double margin) {
    return m.ok && m.error > 0 && m.volume - margin * m.error >= low && m.volume + margin * m.error <= high;
}

}  // namespace

void result_volume_bounds(BOOL_TYPE type, const boolean_input_volumes& inputs, double& low, double& high) {
    // The most volume the inputs can share: no more than the smaller holds, nor than the meet of
    // their boxes (a tool larger than the blank that takes a part of it away shares with it no
    // more than its box's part of the blank's box).
    double shared = std::min(inputs.blank, inputs.tool);
    if (inputs.boxes_overlap >= 0) shared = std::min(shared, inputs.boxes_overlap);
    shared = std::max(shared, 0.0);
    switch (type) {
    case bool_unite: low = inputs.blank + inputs.tool - shared, high = inputs.blank + inputs.tool; break;
    case bool_intersect: low = 0, high = shared; break;
    default: low = inputs.blank - shared, high = inputs.blank; break;
    }
}

result_volume_measure measure_result_volume(BODY* result, const boolean_input_volumes& inputs, double accuracy) {
    return measure_result_volume(result, result_check::faces_of(result), inputs, accuracy);
}

result_volume_measure measure_result_volume(BODY* result, const std::vector<FACE*>& faces,
                                            const boolean_input_volumes& inputs, double accuracy) {
    // One measurement gives both: each face's term about the plane moved up by d is its term less
    // d times its projected area.
    const transf* t = result->transform() != nullptr ? &result->transform()->transform() : nullptr;
    const result_check::volume_sum sum = result_check::volume_by_faces(faces, t, inputs.root, accuracy);
    result_volume_measure m;
    m.ok = sum.ok;
    m.volume = sum.volume;
    m.error = std::max(sum.error, 1e-9 * std::fabs(sum.volume));
    const double d = inputs.root_shift;
    m.shifted_root = inputs.root + vector(0, 0, d);
    m.shifted_volume = sum.volume - d * sum.projected;
    m.shifted_error = m.error + d * sum.projected_error;
    m.shifted_slack = d * unclosed_projected_share * sum.projected_magnitude;
    m.shifted_measured = true;
    return m;
}

std::string result_volume_fault(BOOL_TYPE type, const boolean_input_volumes& inputs, const result_volume_measure& m,
                                double margin) {
    if (!m.ok) return {};  // nothing to compare with
    double low = 0, high = 0;
    result_volume_bounds(type, inputs, low, high);
    char text[200];
    const double tolerance = inputs.tolerance + margin * m.error;
    if (m.volume < low - tolerance || m.volume > high + tolerance) {
        std::snprintf(text, sizeof text, "volume %.9g outside [%.9g, %.9g]", m.volume, low, high);
        return text;
    }
    if (m.shifted_measured && std::fabs(m.volume - m.shifted_volume) >
                                  closure_slack(inputs, m) + margin * (m.error + m.shifted_error)) {
        std::snprintf(text, sizeof text, "faces that do not close: volume %.9g about z = %.9g, %.9g about z = %.9g",
                      m.volume, inputs.root.z(), m.shifted_volume, m.shifted_root.z());
        return text;
    }
    return {};
}

std::string coarse_inputs_volume_fault(BOOL_TYPE type, const boolean_input_volumes& inputs,
                                       const result_volume_measure& fine) {
    if (!fine.ok) return {};  // nothing to compare with, as result_volume_fault
    // Beyond the bounds widened by the coarse errors (and the modelling tolerance): wrong.
    if (std::string why = result_volume_fault(type, inputs, fine); !why.empty()) return why;
    // Inside the bounds narrowed by the coarse errors, less the modelling tolerance the fine
    // judgement allows (1e-6 of the inputs' volumes, at least what the coarse volumes less their
    // errors give): within the fine bounds whatever the fine volumes are.
    double low = 0, high = 0;
    result_volume_bounds(type, inputs, low, high);
    const double size_tolerance = 1e-6 * std::max(0.0, std::fabs(inputs.tool) + std::fabs(inputs.blank) - inputs.error);
    if (clearly_within(fine, low + inputs.error - size_tolerance, high - inputs.error + size_tolerance, 1.0)) return {};
    char text[200];
    std::snprintf(text, sizeof text, "volume %.9g that the inputs' measurements cannot place within [%.9g, %.9g]",
                  fine.volume, low, high);
    return text;
}

namespace {

boolean_input_volumes fine_input_volumes(const boolean_input_copies& copies, BOOL_TYPE type,
                                         const boolean_input_volumes& coarse);

// The result's volume against the inputs'. Measured coarsely about both planes first: faces whose
// measurements do not close are measured finely and refused when they still do not; a volume
// well inside the bounds (narrowed by the inputs' errors) is taken. Otherwise the result is
// measured finely, against the inputs measured finely when they were measured coarsely (from
// their copies, when given).
void judge_result_volume(BODY* result, const std::vector<FACE*>& faces, BOOL_TYPE type,
                         const boolean_input_volumes& inputs, const boolean_input_copies* copies) {
    double low = 0, high = 0;
    result_volume_bounds(type, inputs, low, high);
    if (result->lump() == nullptr) {
        if (low > inputs.tolerance) refuse("no lump left where some volume must be");
        return;
    }
    const result_volume_measure coarse = measure_result_volume(result, faces, inputs, coarse_volume_accuracy);
    if (closure_fails(inputs, coarse)) {
        // The coarse errors can be read low: refused only when the fine measurements agree.
        const result_volume_measure fine = measure_result_volume(result, faces, inputs, volume_accuracy);
        if (closure_fails(inputs, fine)) refuse(result_volume_fault(type, inputs, fine));
    }
    // Inputs measured coarsely: the bounds are narrowed by their errors (the finer bounds lie
    // within them), so a result the finer measurements would refuse never passes here.
    const bool coarse_inputs = inputs.accuracy > volume_accuracy && copies != nullptr && copies->kept();
    if (coarse_inputs ? clearly_within(coarse, low + inputs.error, high - inputs.error, coarse_volume_margin)
                      : clearly_within(coarse, low - inputs.tolerance, high + inputs.tolerance, coarse_volume_margin))
        return;
    boolean_input_volumes fine_inputs = inputs;
    if (coarse_inputs) {
        fine_inputs = fine_input_volumes(*copies, type, inputs);
        if (!fine_inputs.measured) {
            // The copies cannot be measured finely: the result, measured finely, is judged against
            // the coarse measurements as far as they can judge it, and refused where they cannot
            // (never reported right without a verdict).
            const result_volume_measure fine = measure_result_volume(result, faces, inputs, volume_accuracy);
            if (closure_fails(inputs, fine)) refuse(result_volume_fault(type, inputs, fine));
            if (std::string why = coarse_inputs_volume_fault(type, inputs, fine); !why.empty()) refuse(why);
            return;
        }
    }
    const result_volume_measure fine = measure_result_volume(result, faces, fine_inputs, volume_accuracy);
    if (std::string why = result_volume_fault(type, fine_inputs, fine); !why.empty()) refuse(why);
}

}  // namespace

namespace {

// The inputs measured finely from what the copies keep of them: the copies, or (with faces kept
// in place) the tool's copy and the blank's faces as they were, about the same root.
boolean_input_volumes fine_input_volumes(const boolean_input_copies& copies, BOOL_TYPE type,
                                         const boolean_input_volumes& coarse) {
    if (!copies.partial()) return measure_boolean_inputs(copies.tool(), copies.blank(), type, coarse.open_inputs_are_sheets);
    boolean_input_volumes v = coarse;
    v.accuracy = volume_accuracy;
    const result_check::volume_sum tool = result_check::volume_by_faces(copies.tool(), v.root, volume_accuracy);
    // The faces kept in place that gained loops are measured with their loops as they were.
    const result_check::volume_sum blank = result_check::volume_by_faces(
        copies.blank_faces_as_they_were(), nullptr, v.root, volume_accuracy,
        [&](const FACE* f) -> const std::vector<LOOP*>* {
            const face_with_loops* as_it_was = copies.face_as_it_was(f);
            return as_it_was != nullptr ? &as_it_was->loops : nullptr;
        });
    v.tool = tool.volume;
    v.blank = blank.volume;
    const double tool_accuracy = std::max(tool.error, 1e-9 * std::fabs(tool.volume));
    const double blank_accuracy = std::max(blank.error, 1e-9 * std::fabs(blank.volume));
    v.error = tool_accuracy + blank_accuracy;
    v.measured = tool.ok && blank.ok && v.tool > 0 && v.blank > 0;
    v.tolerance = tool_accuracy + blank_accuracy + 1e-6 * (v.tool + v.blank);
    return v;
}

}  // namespace

void check_boolean_result(BODY* result, BOOL_TYPE type, const boolean_input_volumes& inputs) {
    if (!inputs.measured || !regularised(type)) return;
    if (result == nullptr) refuse("no body");
    const faces_and_edges parts = gather_faces_and_edges(result);
    check_result_structure(parts);
    judge_result_volume(result, parts.faces, type, inputs, nullptr);
}

void check_whole_result(BODY* result, BOOL_TYPE type, const boolean_input_volumes& inputs,
                        const boolean_input_copies& copies) {
    // Nothing changes while the result is checked: each face is fingerprinted once.
    const result_check::fingerprint_scope unchanged;
    // The copies are the inputs, valid solids, and the result's faces are finished: a plane face
    // is tested against the loops round each point only (its loops are tested to lie in its
    // plane first, and not to meet: check_face_loops).
    const valid_plane_faces_scope finished_faces;
    // The result's faces, and the input face each is unchanged, found once for the loop, face and
    // coverage tests (nothing changes while the result is checked).
    std::optional<result_faces> gathered;
    // One walk of the result gathers its faces and edges for every test (the structure and volume
    // tests and these).
    std::optional<faces_and_edges> parts;
    if (result != nullptr) parts.emplace(gather_faces_and_edges(result));
    // The blank's faces kept in place stand for it as it was only while they are unchanged: found
    // so first, so that the loop test takes the loops they hold as they were as a sound input's.
    loops_kept_in_place proved;
    if (result != nullptr && copies.kept()) {
        gathered.emplace(result, copies, parts->faces);
        if (regularised(type)) proved = check_faces_in_place(result, copies, *gathered);
        check_face_loops(result, &copies, gathered->faces, gathered->unchanged, &proved.as_they_were);
    } else {
        check_face_loops(result, nullptr);
    }
    if (inputs.measured && regularised(type)) {
        // Inputs measured coarsely are measured again, finely, from their copies when the coarse
        // measurements do not already settle the volume.
        if (result == nullptr) refuse("no body");
        check_result_structure(*parts);
        judge_result_volume(result, parts->faces, type, inputs, &copies);
    }
    if (regularised(type) && inputs.measured) check_lumps_apart(result);
    // The faces kept in place were found unchanged above.
    if (!copies.kept() || !regularised(type) || result == nullptr) {
        check_sheets_and_wires(result, type, copies);
        return;
    }
    input_queries queries(copies);
    faces_bound_the_region(result, type, copies, *gathered, queries, proved);
    result_covers_inputs(result, type, copies, *gathered, queries, proved);
    check_sheets_and_wires(result, type, copies);
}

std::vector<position> face_check_points(FACE* face) {
    std::vector<position> points;
    if (face == nullptr || face->geometry() == nullptr) return points;
    for (const face_sample& s : sample_face(face, nullptr)) points.push_back(s.point);
    for (const face_sample& s : samples_near_edge_ends(face)) points.push_back(s.point);
    return points;
}
