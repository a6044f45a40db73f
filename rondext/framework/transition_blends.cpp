// The blends that carry an entity-entity blend on beyond a cross edge of its sheet: where an
// interference at the edge's end leaves its support, the blend goes on to the entity beyond;
// a copy of the blend between the two next entities, seeded by an earmark, joins the driver's
// list and is built later in the same pass.
#include "rondext/blend_segments.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/supports.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

namespace {

struct next_entity {
    ENTITY* ent = nullptr;
    bl_par_info info;
};

// Where the blend goes on at interference i: beyond the support when the pair (first, second)
// shows it leaving there, else on the support itself.
next_entity beyond(blend_int* i, bool forward_pair, double width) {
    const bl_containment first = forward_pair ? i->before() : i->after();
    const bl_containment second = forward_pair ? i->after() : i->before();
    next_entity n;
    if (!first.out() && second.out()) {
        i->intercepted(width, n.ent, n.info);
    } else {
        support_entity* s = i->support();
        n.ent = s->entity();
        n.info = s->param(i->point(), i->param());
    }
    return n;
}

}  // namespace

void ATT_BL_ENT::make_transition_blends(FACE* face) {
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        COEDGE* c = l->start();
        for (int steps = 0; c != nullptr && steps < ring_walk_bound; ++steps) {
            if (ATT_BL_SEG* m = find_seg_attrib(c); m != nullptr && m->cross()) make_transition_blend(m);
            c = c->next();
            if (c == l->start()) break;
        }
    }
}

void ATT_BL_ENT::make_transition_blend(ATT_BL_SEG* marker) {
    COEDGE* c = marker->coedge();
    if (marker->new_att() != nullptr) return;
    // A cross edge shared with another sheet face of the blend: the blend goes on there.
    if (c != nullptr && c->partner() != nullptr && find_seg_attrib(c->partner()) != nullptr) return;
    blend_int* start = marker->start();
    blend_int* end = marker->end();
    if (start == nullptr || end == nullptr) abl_raise(ABL_TRANS_COMPLEX);
    const double width = (end->point() - start->point()).len();
    const next_entity from = beyond(start, start->support()->fwd() != 0, width);
    const next_entity to = beyond(end, end->support()->reversed() != 0, width);
    if (from.ent == nullptr || to.ent == nullptr) abl_raise(ABL_TRANS_COMPLEX);
    ATTRIB_BLEND* copied = copy();
    auto* made = dynamic_cast<ATT_BL_ENT_ENT*>(copied);
    // Only a two-entity blend can be carried on between two next entities.
    if (made == nullptr) {
        if (copied != nullptr) copied->lose();
        abl_raise(ABL_TRANS_COMPLEX);
    }
    if (!made->set_entities(from.ent, to.ent)) {
        made->lose();
        return;
    }
    made->set_earmark(new bl_earmark(from.ent, start->point(), from.info, to.ent, end->point(), to.info,
                                     marker->ref_point(), marker->spine_point(), marker->dir(), start->param()));
    // The copy is a request on the same body as this one, removed with the others after the
    // Boolean.
    if (owner() != nullptr) made->move(owner());
    if (ENTITY_LIST* list = attributes()) list->add(made);
    marker->set_new_att(made);
}
