// The nearest point of a bounded face: the surface foot when the face holds it, else the
// nearest point of its boundary (each edge's curve inverted within the edge's range, which
// includes the vertices at its ends).

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "crossor/closest_points.hxx"
#include "crossor/containment.hxx"
#include "crossor/topology_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/surface.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The nearest point of the edge to p (face space).
position nearest_on_edge(EDGE* e, const position& p) {
    CURVE* geometry = e->geometry();
    if (geometry == nullptr || !geometry->has_equation() || e->start() == nullptr) return e->start_pos();
    const interval r = e->param_range();
    std::unique_ptr<curve> piece(geometry->equation().subset(e->sense() == REVERSED ? -r : r));
    position foot;
    piece->point_perp(p, foot);
    // The inversion clamps to the range ends; compare with the vertices all the same, since a
    // periodic range may have been shifted.
    const position a = e->start_pos(), b = e->end_pos();
    position best = foot;
    if ((a - p).len() < (best - p).len()) best = a;
    if ((b - p).len() < (best - p).len()) best = b;
    return best;
}

}  // namespace

position find_cls_ptto_face(const position& point, FACE* face) {
    SURFACE* s = face->geometry();
    if (s == nullptr || !s->has_equation())
        sys_error(kernel_api_errmod.message_code(10), "face has no surface");
    const transf tf = get_owner_transf(face);
    const position p = point * tf.inverse();
    position foot;
    par_pos uv;
    s->equation().point_perp(p, foot, nullptr, &uv);
    if (point_in_face(foot, face, nullptr, &uv) != point_outside) return foot * tf;
    double best = std::numeric_limits<double>::infinity();
    position nearest = foot;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
            if (c->edge() == nullptr) return false;
            const position q = nearest_on_edge(c->edge(), p);
            const double d = (q - p).len();
            if (d < best) {
                best = d;
                nearest = q;
            }
            return true;
        });
    }
    return nearest * tf;
}

outcome api_find_cls_ptto_face(const position& point, FACE* face, position& foot) {
    return api_frame(
        "api_find_cls_ptto_face", [&] { check_face(face); },
        [&] { foot = find_cls_ptto_face(point, face); });
}

int zq_q_edges_around_vertex(VERTEX* vertex, ENTITY_LIST& edges) {
    if (vertex == nullptr) return 0;
    const int before = edges.iteration_count();
    std::vector<EDGE*> pending;
    auto visit = [&](EDGE* e) {
        if (e != nullptr && edges.lookup(e) < 0) {
            edges.add(e);
            pending.push_back(e);
        }
    };
    for (int i = 0; i < vertex->count_edges(); ++i) visit(vertex->edge(i));
    for (std::size_t k = 0; k < pending.size(); ++k) {
        EDGE* e = pending[k];
        if (e->coedge() == nullptr) continue;
        walk_partner_ring(e->coedge(), broken_ring_error(), [&](COEDGE* c) {
            if (c->start() == vertex && c->previous() != nullptr) visit(c->previous()->edge());
            if (c->end() == vertex && c->next() != nullptr) visit(c->next()->edge());
            return true;
        });
    }
    return edges.iteration_count() - before;
}
