// Completing the capping faces of a step body on the surface of the blank face they were cut
// from: each face takes that face's surface and face-face records, and each of its capping
// coedges gets its parameter curve and loses its capping information (docs/blending.md,
// "Capping-sheet assembly").
#include "capping_detail.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_faceints.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_utilities.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/attrib.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/topology.hxx"

using capping_detail::for_cycle;

// Does nothing unless the coedge and its face both carry capping information naming the same face,
// so the face's record must exist before its coedges are visited. A stored parameter curve is
// preferred; the index is used only when there is none.
void cap_complete_coedge(COEDGE* x) {
    if (x == nullptr || x->loop() == nullptr || x->loop()->face() == nullptr) return;
    ATT_CAP_INFO* i = find_cap_att(x);
    ATT_CAP_INFO* j = find_cap_att(x->loop()->face());
    if (i == nullptr || j == nullptr || i->face() != j->face()) return;
    EDGE* edge = x->edge();
    if (i->pcur() != nullptr) {
        // Works on a copy, leaving the curve held by the capping information as it was.
        pcurve* piece = cap_trim_pcurve(cap_copy_pcurve(i->pcur()), edge->param_range());
        if (piece != nullptr) {
            // The trim uses the edge's range, so the turn to a reversed coedge's direction has to
            // come after it.
            if (x->sense() == REVERSED) piece->negate();
            x->set_geometry(new PCURVE(*piece));
            delete piece;
        }
    } else if (i->index() != 0 && edge->geometry() != nullptr) {
        // The sign of the index carries the direction: -2 gives index 2 with flag 1, and 2 gives
        // index 2 with flag 0.
        int index = i->index() < 0 ? -i->index() : i->index();
        x->set_geometry(new PCURVE(edge->geometry(), index, i->index() < 0 ? 1 : 0));
    }
    i->lose();
}

void cap_complete_capping_face(COEDGE* c, FACE* f) {
    if (c == nullptr || f == nullptr || c->loop() == nullptr || c->loop()->face() == nullptr) return;
    FACE* g = c->loop()->face();
    if (g->geometry() != f->geometry()) {
        // The surface entity is shared with f, not copied, and f's sense goes with it so that both
        // faces point the same way.
        g->set_geometry(f->geometry());
        g->set_sense(f->sense());
    }
    for (ATTRIB* a = find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE)) {
        auto* r = static_cast<ATTRIB_FACEINT*>(a);
        // Faces that g already has a record with are passed over, so completing another loop of g
        // adds no duplicates.
        if (find_faceint(g, r->blank_face) == nullptr) copy_attrib_faceint(r, g);
    }
    // Has to precede the walk below, which checks each coedge against this information.
    if (find_cap_att(g) == nullptr) new ATT_CAP_INFO(g, f);
    for_cycle(c, [](COEDGE* x) { cap_complete_coedge(x); });
}

void cap_complete_capping_faces(BODY* b, FACE* f) {
    if (b == nullptr || f == nullptr) return;
    for (LUMP* l = b->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* g = s->first_face(); g != nullptr; g = g->next_face())
                for (LOOP* lp = g->loop(); lp != nullptr; lp = lp->next()) {
                    // One coedge is enough as a way into the loop. It is picked before anything is
                    // completed, because completion takes away the information tested here.
                    COEDGE* first = nullptr;
                    for_cycle(lp->start(), [&](COEDGE* k) {
                        if (first != nullptr || k->partner() == nullptr || k->partner()->loop() == lp) return;
                        ATT_CAP_INFO* ci = find_cap_att(k);
                        if (ci != nullptr && ci->face() == f) first = k;
                    });
                    if (first != nullptr) cap_complete_capping_face(first, f);
                }
}
