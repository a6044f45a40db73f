// Picking by ray among the displayed entities.
#include "drawix/picking.hxx"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "drawix/display.hxx"
#include "drawix/views.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Where the ray's line enters and leaves the box grown by `margin`; false when it misses.
bool ray_box_span(const pick_ray& ray, const box& b, double margin, double& enter, double& leave) {
    // An empty box has no usable corners, and growing it by the margin would not give it any.
    if (b.empty()) return false;
    // Starts with the whole line, both ways from the ray's point, so enter may be negative: the
    // span is that of the line, not of a half-line. Each axis then narrows it.
    enter = -std::numeric_limits<double>::infinity();
    leave = std::numeric_limits<double>::infinity();
    position lo = b.low(), hi = b.high();
    for (int axis = 0; axis < 3; ++axis) {
        double origin = ray.point().coordinate(axis);
        double dir = ray.direction()[axis];
        double low = lo.coordinate(axis) - margin, high = hi.coordinate(axis) + margin;
        // The line runs parallel to this pair of sides, so dividing would give infinities or NaN.
        // It is either between them all along, and the axis sets no limit, or it misses the box.
        if (std::fabs(dir) < 1e-300) {
            if (origin < low || origin > high) return false;
            continue;
        }
        double t1 = (low - origin) / dir, t2 = (high - origin) / dir;
        // A negative direction meets the high side first. With sides at 2 and 6, origin 0 and
        // direction -0.5, the parameters are -4 and -12, swapped to -12 and -4.
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        // One axis is left before another is entered, so the line passes the box by.
        if (enter > leave) return false;
    }
    return true;
}

// The candidates: the listed entities, or every one that shows.
const ENTITY_LIST& candidates(const ENTITY_LIST* list) {
    // A caller's list is used as it stands. Otherwise the shared static list is refilled, so the
    // reference is good only until the next call without a list, and a visitor must not make one.
    if (list) return *list;
    static ENTITY_LIST shown;
    shown.clear();
    shown_entities(shown);
    return shown;
}

// Calls `visit` on each entity that `collect` gathers below every candidate still in the model.
template <class Visit>
void for_each_below(const ENTITY_LIST& from, void (*collect)(ENTITY*, ENTITY_LIST&), Visit&& visit) {
    for (int i = 0; i < from.count(); ++i) {
        ENTITY* e = from[i];
        // Deleted entries keep their slot in the list, so the marker has to be tested before the
        // entry is used as an entity.
        if (e == LIST_ENTRY_DELETED || e == nullptr || e->is_lost()) continue;
        ENTITY_LIST below;
        collect(e, below);
        for (int k = 0; k < below.count(); ++k) visit(below[k]);
    }
}

// The nearest hit of the ray on the face (its parameter along the ray), false when none.
bool ray_hits_face(const pick_ray& ray, FACE* face, double& along) {
    if (face->geometry() == nullptr) return false;
    const transf* t = get_owner_transf_ptr(face);
    double enter, leave;
    box face_box = get_face_box(face, t);
    // The cheap test comes first: it spares the surface intersection for most misses and also
    // gives the finite stretch of line that the intersection is bounded to.
    if (!ray_box_span(ray, face_box, resabs, enter, leave)) return false;
    // The line inside the box, in the face's own space.
    pick_ray local = ray;
    if (t) {
        // The surface equation and point_in_face() work in the face's own space, so the ray goes
        // there by the inverse transform instead of the face coming out to the ray.
        transf inverse = t->inverse();
        local = pick_ray(ray.point() * inverse, normalise(ray.direction() * inverse));
    }
    straight line(local.point(), local.direction());
    // Both ends are pushed out a little, so that a hit lying right on the box's side, as on a flat
    // face square to an axis, is not lost to rounding.
    position start = local.point() + (enter - resabs) * local.direction();
    position end = local.point() + (leave + resabs) * local.direction();
    curve_bounds bounds(false, start, enter - resabs, false, end, leave + resabs);
    curve_surf_int* hits = int_cur_sur(line, face->geometry()->equation(), bounds);
    bool found = false;
    for (curve_surf_int* h = hits; h != nullptr; h = h->next) {
        // Tested before the containment query, so a hit no nearer than the best so far costs
        // nothing more. The first hit has no rival, which is why `found` guards the unset
        // distance.
        if (found && h->param >= along) continue;
        point_containment where = point_in_face(h->int_point, face);
        // The intersection is with the whole underlying surface, so hits outside the face's
        // boundary are dropped; one on an edge counts.
        if (where == point_inside || where == point_boundary) {
            along = h->param;
            found = true;
        }
    }
    delete_curve_surf_ints(hits);
    return found;
}

// One struck face with its nearest hit, the record that faces_hit() sorts.
struct face_hit {
    double along;
    long order; // candidate order, to break ties without addresses
    FACE* face;
};

// Gives each struck face once per visit, nearest first. Distances along the ray order them, and
// may be negative for faces behind the ray's point.
std::vector<face_hit> faces_hit(const pick_ray& ray) {
    std::vector<face_hit> hits;
    long order = 0;
    for_each_below(candidates(nullptr), &get_faces, [&](ENTITY* e) {
        auto* face = static_cast<FACE*>(e);
        double along = 0.0;
        if (ray_hits_face(ray, face, along)) hits.push_back({along, order, face});
        // Counted for misses too, so the number is the face's place among all the candidates'
        // faces. Equal distances, as where two faces share the edge that is struck, thus sort the
        // same way on each run.
        ++order;
    });
    std::sort(hits.begin(), hits.end(), [](const face_hit& a, const face_hit& b) {
        return a.along != b.along ? a.along < b.along : a.order < b.order;
    });
    return hits;
}

// Picks are queries: they run without a bulletin board, so that the boxes they cache are not
// recorded as a change of the model (which would become an undo step of its own). An error
// raised inside becomes the outcome.
template <class Body>
outcome pick_query(Body&& body) {
    std::string detail;
    err_mess_type code = catch_error(std::forward<Body>(body), &detail);
    // A zero code means that the body ran to its end. What it had stored in the caller's variables
    // before an error stays there.
    return code ? outcome(code, detail) : outcome();
}

} // namespace

double pick_tolerance(const pick_event& event) {
    int w = 0, h = 0;
    get_pick_aperture(w, h);
    double pixel = event.pixel_size();
    // Without a view there is no scale, and a zero tolerance would make edges and vertices all but
    // impossible to hit.
    if (pixel <= 0.0) pixel = 1000.0 * resabs;
    return 0.5 * std::max(w, h) * pixel;
}

entity_with_ray pick_edge_with_ray(const pick_event& event, const entity_filter* filter, const ENTITY_LIST* list) {
    pick_ray ray = event.ray();
    if (!ray.is_pick()) return entity_with_ray();
    double tolerance = pick_tolerance(event);
    EDGE* best = nullptr;
    // Starting at the tolerance makes it the limit for the first edge and the distance to beat for
    // those after it.
    double best_distance = tolerance;
    for_each_below(candidates(list), &get_edges, [&](ENTITY* e) {
        auto* edge = static_cast<EDGE*>(e);
        if (filter && !filter->test(edge)) return;
        double enter, leave;
        // The box is grown by the same tolerance as the distance test, so no edge within reach is
        // discarded here.
        if (!ray_box_span(ray, get_edge_box(edge, get_owner_transf_ptr(edge)), tolerance, enter, leave)) return;
        std::unique_ptr<bounded_curve> curve(get_bounded_curve(edge, 1));
        if (!curve) return;
        // Compares distance from the ray, not depth along it: an edge further back wins if it
        // passes closer to the cursor.
        double distance = ray.distance_to(curve->eval_position(curve->eval_t(ray)));
        // The first edge may lie exactly at the tolerance; later ones must be strictly nearer, so
        // a tie keeps the earlier candidate.
        if (distance <= best_distance && (best == nullptr || distance < best_distance)) {
            best = edge;
            best_distance = distance;
        }
    });
    return best ? entity_with_ray(best, ray) : entity_with_ray();
}

// Uses the ray given for the distances but the event for the tolerance, so the two should belong
// to the same pick.
VERTEX* pick_vertex(const pick_event& event, const pick_ray& ray, const entity_filter* filter,
                    const ENTITY_LIST* list) {
    if (!ray.is_pick()) return nullptr;
    double tolerance = pick_tolerance(event);
    VERTEX* best = nullptr;
    double best_distance = tolerance;
    for_each_below(candidates(list), &get_vertices, [&](ENTITY* e) {
        auto* vertex = static_cast<VERTEX*>(e);
        if ((filter && !filter->test(vertex)) || vertex->geometry() == nullptr) return;
        position p = vertex->geometry()->coords();
        // Vertex coordinates are in the owner's space and must be moved to model space, where the
        // ray is.
        if (const transf* t = get_owner_transf_ptr(vertex)) p = p * *t;
        double distance = ray.distance_to(p);
        if (distance <= best_distance && (best == nullptr || distance < best_distance)) {
            best = vertex;
            best_distance = distance;
        }
    });
    return best;
}

outcome api_gi_pick_faces(const pick_event& event, ENTITY_LIST& faces) {
    return pick_query([&] {
        // Added nearest first, so the order of the list tells the depth.
        for (const face_hit& hit : faces_hit(event.ray())) faces.add(hit.face);
    });
}

// Faces take precedence over edges: the owner of the nearest face that passes the filter wins.
// Only when there is none is an edge tried, which lets wires, having no faces, be picked. Success
// with a null entity means nothing was hit.
outcome api_gi_pick_entity(const pick_event& event, ENTITY*& entity, const entity_filter* filter) {
    entity = nullptr;
    return pick_query([&] {
        for (const face_hit& hit : faces_hit(event.ray())) {
            ENTITY* owner = get_owner(hit.face);
            if (filter == nullptr || filter->test(owner)) {
                entity = owner;
                return;
            }
        }
        entity_with_ray edge = pick_edge_with_ray(event, nullptr, nullptr);
        if (edge.entity() && (filter == nullptr || filter->test(get_owner(edge.entity()))))
            entity = get_owner(edge.entity());
    });
}

outcome api_gi_pick_edge(const pick_event& event, EDGE*& edge) {
    // Cleared ahead of the query, so a miss or an error leaves null instead of the caller's old
    // value.
    edge = nullptr;
    return pick_query([&] { edge = static_cast<EDGE*>(pick_edge_with_ray(event, nullptr, nullptr).entity()); });
}

// Takes the top-level entities whose whole box projects into the rectangle; one that is merely
// crossed by it is left out. The two corners may come in any order.
outcome api_gi_pick_in_region(view3d* view, int x1, int y1, int x2, int y2, ENTITY_LIST& entities) {
    return pick_query([&] {
        if (view == nullptr) return;
        double left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
        const ENTITY_LIST& list = candidates(nullptr);
        for (int i = 0; i < list.count(); ++i) {
            ENTITY* e = list[i];
            if (e == LIST_ENTRY_DELETED || e == nullptr || e->is_lost() || !is_toplevel(e)) continue;
            box b = get_entity_box(e, get_owner_transf_ptr(e));
            if (b.empty()) continue;
            bool inside = true;
            position lo = b.low(), hi = b.high();
            for (int corner = 0; corner < 8 && inside; ++corner) {
                // The three low bits of the number choose low or high for x, y and z, so 0 to 7
                // visit all corners; 5 is high x, low y, high z.
                position p((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(),
                           (corner & 4) ? hi.z() : lo.z());
                double px, py;
                view->project(p, px, py);
                inside = px >= left && px <= right && py >= top && py <= bottom;
            }
            if (inside) entities.add(e);
        }
    });
}

outcome api_gi_pick_ray(const pick_event& event, pick_ray& ray) {
    ray = event.ray();
    return ray.is_pick() ? outcome() : outcome(kernel_api_errmod.message_code(0), "the event has no view");
}
