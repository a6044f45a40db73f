// reverse_face and sort_coedges.
#include "solcore/topology_edits.hxx"

#include "solcore/geometry_entities.hxx"
#include "solcore/topology_differentials.hxx"
#include "topology_internal.hxx"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace solcore_topology {
// Turns a face over and puts the coedges round an edge in angular order. Reversing a face
// exchanges each coedge's next and previous links and toggles its sense, then toggles the face's
// own sense. Sorting measures, at the middle of the edge, the angle at which each coedge's face
// leaves it, then relinks the partner ring in that order and points the edge at the first coedge.
void turn_face_loops(FACE* face) {
    for (LOOP* l : loops_of(face)) {
        // The ring is collected first: the walk must follow the old next links.
        for (COEDGE* c : next_ring(l->start())) {
            COEDGE* old_next = c->next();
            COEDGE* old_previous = c->previous();
            c->set_next(old_previous);
            c->set_previous(old_next);
            c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
            if (c->geometry() != nullptr) c->geometry()->negate();
        }
    }
}
}  // namespace solcore_topology

FACE* reverse_face(FACE* face) {
    if (face == nullptr) return nullptr;
    face->backup();
    solcore_topology::turn_face_loops(face);
    face->set_sense(face->sense() == FORWARD ? REVERSED : FORWARD);
    return face;
}

int sort_coedges(EDGE* edge) {
    if (edge == nullptr || edge->coedge() == nullptr) return 0;
    std::vector<COEDGE*> ring = solcore_topology::partner_ring(edge->coedge());
    // One or two coedges have only one cyclic order, so the ring and the edge's coedge stay as
    // they are.
    if (ring.size() < 3) return static_cast<int>(ring.size());

    double mid = edge->param_range().mid_pt();
    unit_vector axis = edge_param_dir(edge, mid);
    // Each face leaves the edge in the direction normal x coedge direction (loops run
    // counterclockwise about the outward normal, so that direction points into the face).
    struct entry {
        COEDGE* coedge;
        double angle;
        bool has_face;
    };
    std::vector<entry> entries;
    vector reference, side;
    for (COEDGE* c : ring) {
        // A reversed coedge is evaluated at the negated edge parameter: a middle of 2.5 is read at
        // -2.5.
        double t = c->sense() == REVERSED ? -mid : mid;
        vector into = coedge_param_norm(c, t) * coedge_param_dir(c, t);
        bool has_face = into.len_sq() > 0.0 && axis.len_sq() > 0.0;
        double angle = 0.0;
        if (has_face) {
            // The first usable direction becomes the zero of the angles; side, a quarter turn on
            // about the edge, fixes which way they grow.
            if (reference.len_sq() == 0.0) {
                reference = into;
                side = axis * reference;
            }
            angle = std::atan2(into % side, into % reference);
            // atan2 gives -pi to pi, so a face at -pi/2 becomes 3pi/2 and the angles run through
            // one full turn.
            if (angle < 0.0) angle += 2.0 * std::numbers::pi;
        }
        entries.push_back({c, angle, has_face});
    }
    // Coedges without a usable direction go last; they and coedges of equal angle keep their ring
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
        if (a.has_face != b.has_face) return a.has_face;
        return a.has_face && a.angle < b.angle;
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].coedge->set_partner(entries[(i + 1) % entries.size()].coedge);
    edge->set_coedge(entries.front().coedge);
    return static_cast<int>(entries.size());
}
