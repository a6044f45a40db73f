// The blend's check of the edges it made (see blend_result_edges.hxx).
#include "blend_result_edges.hxx"

#include <memory>
#include <string>
#include <unordered_set>

#include "crossor/containment.hxx"

#include "crossor/face_loops.hxx"
#include "crossor/topology_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "setrix/face_check_points.hxx"
#include "setrix/same_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_tolerance.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

blend_result_edges::blend_result_edges(BODY* body) {
    if (body == nullptr) return;
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) before_.insert(static_cast<const EDGE*>(edges[i]));
}

void blend_result_edges::check_new_edges(BODY* body) const {
    if (body == nullptr) return;
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (before_.count(e) != 0) continue;
        if (std::string why = intcurve_edge_fault(e); !why.empty())
            sys_error(kernel_api_errmod.message_code(0), "blend result: " + why);
    }
}

namespace {

// Whether a loop of the face has an edge that is not among `before`.
bool has_new_edge(FACE* face, const std::unordered_set<const EDGE*>& before) {
    bool found = false;
    for (LOOP* l = face->loop(); l != nullptr && !found; l = l->next())
        if (l->start() != nullptr)
            walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
                found = c->edge() != nullptr && before.count(c->edge()) == 0;
                return !found;
            });
    return found;
}

}  // namespace

void blend_result_edges::check_changed_faces(BODY* body) const {
    if (body == nullptr) return;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (!has_new_edge(face, before_)) continue;
        if (const face_loops_fault_kind fault = face_loops_fault(face).fault; fault != face_loops_sound)
            sys_error(kernel_api_errmod.message_code(0), std::string("blend result: ") + face_loops_fault_text(fault));
        // A solid's face is bounded. Loops whose turns round a surface's closed direction do not
        // cancel leave the face the unbounded part of the surface beyond them (a cap taken round
        // the back of a round's cylinder), and the face's box, found afresh, is then infinite.
        reset_boxes(face);
        if (!get_face_box(face).finite())
            sys_error(kernel_api_errmod.message_code(0), "blend result: a face its loops leave unbounded");
    }
}

double blend_result_edges::record_new_edge_tolerances(BODY* body) const {
    if (body == nullptr) return 0.0;
    // The edges the blend made, and every edge of a face it made or trimmed: an edge kept whole
    // may now bound a face of the blend's (a fitted patch beside it).
    ENTITY_LIST faces;
    get_faces(body, faces);
    std::vector<EDGE*> measured;
    std::unordered_set<const EDGE*> seen;
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (!has_new_edge(face, before_)) continue;
        for (LOOP* l = face->loop(); l != nullptr; l = l->next())
            if (l->start() != nullptr)
                walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
                    if (c->edge() != nullptr && seen.insert(c->edge()).second) measured.push_back(c->edge());
                    return true;
                });
    }
    double worst = 0.0;
    for (EDGE* e : measured) {
        const double gap = update_edge_tolerance(e);
        worst = std::max(worst, gap);
    }
    return worst;
}

namespace {

// The side the fix's blends give a face discarded whole: every one a face-face blend of one
// convexity; a blend of another kind or of no known convexity leaves it open.
blend_discarded_faces::side side_of_blends(const ENTITY_LIST& blends) {
    bool convex = false, concave = false, other = false;
    blends.init();
    for (ENTITY* e = blends.next(); e != nullptr; e = blends.next()) {
        if (e->is_lost() || !is_ATTRIB_FFBLEND(e)) {
            other = true;
            continue;
        }
        int c = -1;
        if (catch_error([&] { c = static_cast<ATTRIB_FFBLEND*>(e)->convex(); }) != 0) c = -1;
        if (c == 1) convex = true;
        else if (c == 0) concave = true;
        else other = true;
    }
    blends.init();
    if (other || convex == concave) return blend_discarded_faces::side::either;
    return concave ? blend_discarded_faces::side::inside : blend_discarded_faces::side::outside;
}

}  // namespace

blend_discarded_faces::blend_discarded_faces(BODY* blank, BODY* sheet, const ENTITY_LIST& blends)
    : side_(side_of_blends(blends)) {
    sample(blank, sheet);
}

blend_discarded_faces::blend_discarded_faces(BODY* blank, BODY* sheet, side wanted) : side_(wanted) {
    sample(blank, sheet);
}

void blend_discarded_faces::sample(BODY* blank, BODY* sheet) {
    if (blank == nullptr || sheet == nullptr) return;
    // The sheet is made in the blank's own space and placed under its transform only by the
    // Boolean: a sheet placed already is not compared by box, and every face is sampled.
    const bool by_box = sheet->transform() == nullptr;
    const box reach = get_body_box(sheet).enlarged(10 * resabs);
    const transf* t = blank->transform() != nullptr ? &blank->transform()->transform() : nullptr;
    // The blank is a finished body: its plane faces are tested against the loops round each
    // point only.
    const valid_plane_faces_scope valid_planes;
    ENTITY_LIST faces;
    get_faces(blank, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (face->geometry() == nullptr || (by_box && !(get_face_box(face) && reach))) continue;
        sampled_face f{face, face->geometry(), {}};
        for (const position& p : face_check_points(face)) f.points.push_back(t != nullptr ? p * *t : p);
        if (!f.points.empty()) faces_.push_back(std::move(f));
    }
}

void blend_discarded_faces::check(BODY* body) const {
    if (body == nullptr || faces_.empty()) return;
    std::unordered_set<const FACE*> kept;
    std::unordered_set<const SURFACE*> surfaces;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        kept.insert(face);
        surfaces.insert(face->geometry());
    }
    std::unique_ptr<body_containment_query> query;
    for (const sampled_face& f : faces_) {
        // A face kept, or cut with a piece on its surface left, is not discarded whole.
        if (kept.count(f.face) != 0 || surfaces.count(f.surface) != 0) continue;
        // A face merged into a neighbour on its surface lies in the result's boundary still.
        bool on_kept_surface = false;
        for (const SURFACE* s : surfaces)
            if (s != nullptr && (same_surfaces(const_cast<SURFACE*>(f.surface), 0, const_cast<SURFACE*>(s), 0) != 0 ||
                                 same_surfaces(const_cast<SURFACE*>(f.surface), 1, const_cast<SURFACE*>(s), 0) != 0)) {
                on_kept_surface = true;
                break;
            }
        if (on_kept_surface) continue;
        if (!query) query = std::make_unique<body_containment_query>(body);
        bool inside = false, outside = false;
        // The points are in model space, as the query classifies them.
        for (const position& p : f.points) {
            point_containment where = point_unknown;
            if (catch_error([&] { where = query->classify(p); }) != 0) continue;
            if (where == point_boundary)
                sys_error(kernel_api_errmod.message_code(0),
                          "blend result: a face the blend discarded lies on the result's boundary");
            inside = inside || where == point_inside;
            outside = outside || where == point_outside;
            if ((where == point_inside && side_ == side::outside) || (where == point_outside && side_ == side::inside) ||
                (inside && outside))
                sys_error(kernel_api_errmod.message_code(0),
                          "blend result: a face the blend discarded lies on the wrong side of the result");
        }
    }
}
