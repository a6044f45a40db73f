// ATT_CAP_INFO: the capping-sheet marker. Nothing of its own is saved; a restored one is a bare
// marker (docs/blending.md, "Capping").
#include "rondix/capping_info.hxx"

#include "crossor/intersections.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Ties an entity to a face and, for a coedge, keeps the intersection records at its two ends and a
// pcurve, all owned by the attribute. The constructor takes over the pointers it is given and the
// destructor deletes them, so splitting and copying go through the two clone helpers. After a
// split, an end record that no longer sits at its coedge's end is rebuilt on the coincident coedge
// found by coi_coedge, or dropped when there is none. The finders look a marker up by owner alone
// or by the body its face belongs to.
ENTITY_IMPLEMENT(ATT_CAP_INFO, ATTRIB_SYS, "cap_info")
ENTITY_RESTORE_DEF(ATT_CAP_INFO, ATTRIB_SYS_subclasses)

void link_in_capping_info() {}

face_face_int* cap_copy_ff_int(const face_face_int* record) {
    if (record == nullptr) return nullptr;
    auto* copy = new face_face_int(*record);
    // The copy stands alone: a kept next would lead into the source's chain.
    copy->next = nullptr;
    return copy;
}

pcurve* cap_copy_pcurve(const pcurve* pc) { return pc != nullptr ? new pcurve(*pc) : nullptr; }

ATT_CAP_INFO::ATT_CAP_INFO(ENTITY* owner, FACE* face, int univex, int external, pcurve* pcur, int index,
                           face_face_int* start_ff_int, face_face_int* end_ff_int, int fwd)
    : ATTRIB_SYS(owner), face_(face), univex_(univex), external_(external), start_ff_int_(start_ff_int),
      end_ff_int_(end_ff_int), pcur_(pcur), index_(index), fwd_(fwd) {}

ATT_CAP_INFO::~ATT_CAP_INFO() {
    check_destroy();
    delete start_ff_int_;
    delete end_ff_int_;
    delete pcur_;
}

// Finds the coedge the owner runs along, or null when the start record is not cont_on on the
// owner's side. The start record's coedge_order picks it: 0 with fwd_ 1 gives coedge2, 0 with fwd_
// 0 gives coedge1. Order 1 does not decide, so the end record is asked, with the choice mirrored:
// 0 with fwd_ 1 gives coedge1.
COEDGE* ATT_CAP_INFO::coi_coedge() const {
    const face_face_int* s = start_ff_int_;
    if (s == nullptr) return nullptr;
    containment cont = fwd_ == 1 ? s->high_cont : s->low_cont;
    if (cont != cont_on) return nullptr;
    if (s->coedge_order != 1) return ((s->coedge_order == 0) == (fwd_ != 0)) ? s->coedge2 : s->coedge1;
    const face_face_int* e = end_ff_int_;
    if (e == nullptr || e->coedge_order == 1) return nullptr;
    return ((e->coedge_order == 0) == (fwd_ != 0)) ? e->coedge1 : e->coedge2;
}

namespace {

// The record re-based at the start (at_start) or end of coedge k, on coedge c; null without c.
face_face_int* rebased(const COEDGE* k, bool at_start, COEDGE* c, const face_face_int* old) {
    if (c == nullptr || k->edge() == nullptr) return nullptr;
    EDGE* edge = k->edge();
    VERTEX* v = at_start ? k->start() : k->end();
    double t = v == edge->start() ? edge->start_param() : edge->end_param();
    auto* record = new face_face_int(t, nullptr, c, cont_on, old->coedge_order);
    position p = v->geometry() != nullptr ? v->geometry()->coords() : position();
    record->int_point = p;
    double on_c = 0.0;
    EDGE* ce = c->edge();
    if (ce != nullptr && ce->geometry() != nullptr && ce->geometry()->has_equation()) {
        on_c = ce->geometry()->equation().param(p);
        // The record wants the edge's parameter, not the curve's, so curve parameter 3 becomes -3
        // on a reversed edge.
        if (ce->sense() == REVERSED) on_c = -on_c;
    }
    record->edge_param = on_c;
    record->edge_param2 = on_c;
    return record;
}

bool far_from(const face_face_int* record, const VERTEX* v) {
    // Without a point there is nothing to compare, and the record counts as in place.
    if (v == nullptr || v->geometry() == nullptr) return false;
    return (record->int_point - v->geometry()->coords()).len() > get_resabs();
}

void rebase_ends(ATT_CAP_INFO* info, face_face_int*& start, face_face_int*& end, COEDGE* c) {
    auto* k = static_cast<COEDGE*>(info->owner());
    if (start != nullptr && far_from(start, k->start())) {
        // The replacement is built first because it reads coedge_order from the old record; a null
        // c leaves the end with no record.
        face_face_int* next = rebased(k, true, c, start);
        delete start;
        start = next;
    }
    if (end != nullptr && far_from(end, k->end())) {
        face_face_int* next = rebased(k, false, c, end);
        delete end;
        end = next;
    }
}

}  // namespace

void ATT_CAP_INFO::split_owner(ENTITY* new_piece) {
    // The piece clones the records before this marker's own are re-based, so each side tests the
    // original ends against its own coedge.
    auto* piece = new ATT_CAP_INFO(new_piece, face_, univex_, external_, cap_copy_pcurve(pcur_), index_,
                                   cap_copy_ff_int(start_ff_int_), cap_copy_ff_int(end_ff_int_), fwd_);
    if (!is_COEDGE(owner())) return;
    // Asked before re-basing, which replaces or drops the very records the answer is read from.
    COEDGE* c = coi_coedge();
    backup();
    rebase_ends(this, start_ff_int_, end_ff_int_, c);
    if (is_COEDGE(new_piece)) rebase_ends(piece, piece->start_ff_int_, piece->end_ff_int_, c);
}

void ATT_CAP_INFO::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
}
void ATT_CAP_INFO::restore_common() { ATTRIB_SYS::restore_common(); }
// The face is copied as it stands: a copy names the same face as its source.
void ATT_CAP_INFO::copy_common(ENTITY_LIST& list, const ATT_CAP_INFO* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    face_ = from->face_;
    univex_ = from->univex_;
    external_ = from->external_;
    index_ = from->index_;
    fwd_ = from->fwd_;
    start_ff_int_ = cap_copy_ff_int(from->start_ff_int_);
    end_ff_int_ = cap_copy_ff_int(from->end_ff_int_);
    pcur_ = cap_copy_pcurve(from->pcur_);
}
void ATT_CAP_INFO::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATT_CAP_INFO::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
// copy_common has already given the copy its own records and pcurve.
void ATT_CAP_INFO::fixup_copy(ATT_CAP_INFO* copy) const { ATTRIB_SYS::fixup_copy(copy); }
void ATT_CAP_INFO::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Face", face_, fp);
    if (!is_COEDGE(owner())) return;
    debug_string("Univex", univex_ ? "Yes" : "No", fp);
    debug_string("External", external_ ? "Yes" : "No", fp);
    debug_string("Sense", fwd_ ? "FORWARD" : "REVERSED", fp);
}

ATT_CAP_INFO* find_cap_att(ENTITY* e) {
    return static_cast<ATT_CAP_INFO*>(find_attrib(e, ATTRIB_SYS_TYPE, ATT_CAP_INFO_TYPE));
}

// An entity can carry several markers, so the chain is searched for one whose face lies in b. A
// marker with no face, or with a face outside any lump, never matches.
ATT_CAP_INFO* find_cap_att(ENTITY* e, BODY* b) {
    for (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATT_CAP_INFO_TYPE); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATT_CAP_INFO_TYPE)) {
        FACE* f = static_cast<ATT_CAP_INFO*>(a)->face();
        if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) continue;
        if (f->shell()->lump()->body() == b) return static_cast<ATT_CAP_INFO*>(a);
    }
    return nullptr;
}
