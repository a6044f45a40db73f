// Where a capping trace goes on and whether it has closed the cap: the faces meeting at the
// far end of a trace, read from the crossings ahead and the capping information round them,
// and the closing test (docs/blending.md, "Capping records and next faces"). Both only read
// the model.
#include <utility>
#include <vector>

#include "rondix/capping_imprints.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_utilities.hxx"
#include "solcore/attrib.hxx"
#include "solcore/topology.hxx"

namespace {

// Walks round a partner ring or a vertex fan stop after this many steps (a broken ring).
constexpr int ring_walk_bound = 1024;

COEDGE* along_loop(COEDGE* c, bool forwards) { return c == nullptr ? nullptr : forwards ? c->next() : c->previous(); }

// Round a vertex whose fan is open: from c along the loop (previous when acwise) and over
// partners the other way until no partner is left; the last coedge reached.
COEDGE* far_side_of_open_fan(COEDGE* c, int acwise, int convex) {
    COEDGE* k = c;
    // cap_partner gets the opposite convexity here, so the fan is walked against the direction the
    // callers use. A step with no loop neighbour yields k and a step with no partner yields n, the
    // outermost coedge. Coming back to c means the fan is closed, and null then tells the caller
    // there is no far side.
    for (int step = 0; k != nullptr && step < ring_walk_bound; ++step) {
        COEDGE* n = along_loop(k, acwise == 0);
        if (n == nullptr) return k;
        COEDGE* p = cap_partner(n, convex ? 0 : 1);
        if (p == nullptr) return n;
        if (p == c) return nullptr;
        k = p;
    }
    return nullptr;
}

void add_face(ENTITY_LIST& list, FACE* f) {
    if (f != nullptr) list.add(f);
}

// The faces an attribute's own crossings name.
void attribute_suggestions(ATT_CAP_INFO* att, bool at_vertex, int acwise, int convex, ENTITY_LIST& out) {
    if (att == nullptr) return;
    if (!at_vertex) {
        if (COEDGE* coi = att->coi_coedge(); coi != nullptr)
            if (COEDGE* p = cap_partner(coi, convex); p != nullptr) add_face(out, cap_get_face(p));
        return;
    }
    bool owner_is_vertex = att->owner() != nullptr && is_VERTEX(att->owner());
    // A vertex attribute is read through its start record whichever way the trace runs; for
    // another owner acwise picks the end record, otherwise the start.
    const face_face_int* rec = !owner_is_vertex && acwise ? att->end_ff_int() : att->start_ff_int();
    if (rec == nullptr) return;
    if (!cap_ff_int_at_vertex(rec)) {
        if (COEDGE* p = rec->coedge1 != nullptr ? cap_partner(rec->coedge1, convex) : nullptr; p != nullptr)
            add_face(out, cap_get_face(p));
        return;
    }
    COEDGE* start = acwise ? rec->coedge1 : rec->coedge2;
    COEDGE* c = start;
    // Each step adds a face, goes along the loop and crosses to the partner. It ends back at
    // start, or at the first edge without a partner, so an open fan is covered on one side only.
    for (int step = 0; c != nullptr && step < ring_walk_bound; ++step) {
        add_face(out, cap_get_face(c));
        COEDGE* n = along_loop(c, acwise != 0);
        c = n != nullptr ? cap_partner(n, convex) : nullptr;
        if (c == start) break;
    }
}

void record_suggestions(const face_face_int* r, int acwise, int convex, ENTITY_LIST& out) {
    bool v = cap_ff_int_at_vertex(r) != 0;
    COEDGE* c = acwise ? r->coedge1 : r->coedge2;
    if (v) c = along_loop(c, acwise != 0);
    if (c == nullptr) return;
    COEDGE* c0 = cap_partner(c, convex);
    // Without a partner, a vertex walk starts from the far side of the open fan, so that it still
    // sweeps the whole fan; a walk round an edge starts from c itself.
    if (c0 == nullptr) c0 = v ? far_side_of_open_fan(c, acwise, convex) : c;
    if (c0 == nullptr) return;
    COEDGE* k = c0;
    for (int step = 0; k != nullptr && step < ring_walk_bound; ++step) {
        add_face(out, cap_get_face(k));
        attribute_suggestions(find_cap_att(k), v, acwise, convex, out);
        COEDGE* from = k;
        if (v) {
            COEDGE* n = along_loop(k, acwise != 0);
            if (n != nullptr) {
                add_face(out, cap_get_face(n));
                // The direction is flipped because k and n meet at the vertex by opposite ends:
                // with acwise 1, k is asked for its end record and n for its start record.
                attribute_suggestions(find_cap_att(n), v, acwise ? 0 : 1, convex, out);
                from = n;
            }
        }
        COEDGE* next = cap_partner(from, convex);
        if (next == nullptr) {
            if (!v) break;
            // An open fan does not end the walk: it jumps to the other side and goes on until it
            // meets c0, so faces on both sides of the gap are suggested.
            next = far_side_of_open_fan(from, acwise, convex);
        }
        if (next == nullptr || next == c0) break;
        k = next;
    }
    if (v && r->coedge1 != nullptr && r->coedge1->end() != nullptr) {
        VERTEX* end = r->coedge1->end();
        for (ATTRIB* a = find_attrib(end, ATTRIB_SYS_TYPE, ATT_CAP_INFO_TYPE); a != nullptr;
             a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATT_CAP_INFO_TYPE)) {
            auto* att = static_cast<ATT_CAP_INFO*>(a);
            add_face(out, att->face());
            if (att->start_ff_int() != nullptr) attribute_suggestions(att, v, acwise, convex, out);
        }
    }
}

// Whether a capping coedge stands round the crossing.
bool capped_ahead(const face_face_int* r, int acwise, int convex) {
    if (r == nullptr) return false;
    bool v = cap_ff_int_at_vertex(r) != 0;
    // The start coedge and the loop direction are the reverse of those in record_suggestions,
    // which is why far_side_of_open_fan below is also given the flipped acwise.
    COEDGE* start = acwise ? r->coedge2 : r->coedge1;
    COEDGE* c = start;
    for (int step = 0; c != nullptr && step < ring_walk_bound; ++step) {
        if (find_cap_att(c) != nullptr) return true;
        COEDGE* from = v ? along_loop(c, acwise == 0) : c;
        if (from == nullptr) return false;
        if (v && find_cap_att(from) != nullptr) return true;
        COEDGE* next = cap_partner(from, convex);
        if (next == nullptr) {
            if (!v) return false;
            next = far_side_of_open_fan(from, acwise ? 0 : 1, convex);
        }
        if (next == nullptr || next == start) return false;
        c = next;
    }
    return false;
}

}  // namespace

void cap_suggest_next_faces(face_face_int** const* records, int count, int split, int acwise, int convex,
                            ENTITY_LIST& faces, ENTITY_LIST& other_faces) {
    if (records == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // The index decides the list: with count 4 and split 2, records 0 and 1 feed faces, 2 and
        // 3 feed other_faces. Empty slots are skipped but still count towards split.
        if (records[i] == nullptr || *records[i] == nullptr) continue;
        record_suggestions(*records[i], acwise, convex, i < split ? faces : other_faces);
    }
}

int cap_check_complete(face_face_int* face_ahead, face_face_int* other_ahead, face_face_int* cap_ahead, int univex,
                       int acwise, int convex, ENTITY_LIST& faces, ENTITY_LIST& other_faces) {
    // For a univex cap any capping information round either crossing ahead is enough, and the
    // faces it names are not compared.
    if (univex && (capped_ahead(face_ahead, acwise, convex) || capped_ahead(other_ahead, acwise, convex))) return 1;
    if (cap_ahead == nullptr || cap_ahead->coedge1 == nullptr) return 0;
    bool v = cap_ff_int_at_vertex(cap_ahead) != 0;
    COEDGE* start = cap_ahead->coedge1;
    COEDGE* c = start;
    for (int step = 0; c != nullptr && step < ring_walk_bound; ++step) {
        ATT_CAP_INFO* ca = find_cap_att(c);
        ATT_CAP_INFO* cb = c->partner() != nullptr ? find_cap_att(c->partner()) : nullptr;
        // Both sides of the edge must carry capping information, since the test needs a face from
        // each.
        if (ca != nullptr && cb != nullptr) {
            FACE* fa = ca->face();
            FACE* fb = cb->face();
            bool closed = false;
            if (ca->univex()) {
                closed = (other_faces.lookup(fa) >= 0 && faces.lookup(fb) >= 0) ||
                         (other_faces.lookup(fb) >= 0 && faces.lookup(fa) >= 0);
            } else {
                // After the swap fb is the external side's face when ca is external, so that face
                // is looked up in faces and the other in other_faces. A univex pair has no such
                // order and may match either way round.
                if (ca->external()) std::swap(fa, fb);
                closed = faces.lookup(fb) >= 0 && other_faces.lookup(fa) >= 0;
            }
            if (closed) return 1;
        }
        // At a vertex the walk turns through the loop before crossing over; at an edge it stays on
        // the one partner ring. A missing partner ends it with no closure found.
        COEDGE* from = v ? c->next() : c;
        c = from != nullptr ? from->partner() : nullptr;
        if (c == start) break;
    }
    return 0;
}
