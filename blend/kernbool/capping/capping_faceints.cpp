// Known face-face intersection records in capping: deep copies, and the hand-over of a search's
// records on the blank's faces to the capping faces cut from them (docs/blending.md, "Capping
// records and next faces").
#include "rondix/capping_faceints.hxx"

#include <utility>
#include <vector>

#include "capping_detail.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/capping_info.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/topology.hxx"

namespace {

using capping_detail::body_of;

template <class T> T* copy_of(const T* p) { return p != nullptr ? p->make_copy() : nullptr; }
pcurve* copy_of(const pcurve* p) { return p != nullptr ? new pcurve(*p) : nullptr; }

// The curve record read with its two surfaces the other way round.
void exchange_surfaces(surf_surf_int* r) {
    std::swap(r->left_rel[0], r->left_rel[1]);
    std::swap(r->right_rel[0], r->right_rel[1]);
    std::swap(r->surf_data[0], r->surf_data[1]);
    // Relations come in groups of four, two pairs each: a, b, c, d becomes b, a, d, c. Adding 3 to
    // i, rather than subtracting it from the size, keeps an empty list from wrapping round.
    for (size_t i = 0; i + 3 < r->piece_rels.size(); i += 4) {
        std::swap(r->piece_rels[i], r->piece_rels[i + 1]);
        std::swap(r->piece_rels[i + 2], r->piece_rels[i + 3]);
    }
}

}  // namespace

// The curve, parameter curves and surfaces are duplicated, so the copy does not depend on the
// lifetime of r. The link to the next record is left null for the caller to set.
surf_surf_int* cap_copy_surf_surf_int(const surf_surf_int& r) {
    auto* copy = new surf_surf_int(copy_of(r.cur), nullptr, r.start_term, r.end_term);
    copy->kind = r.kind;
    for (int i = 0; i < 2; ++i) {
        copy->left_rel[i] = r.left_rel[i];
        copy->right_rel[i] = r.right_rel[i];
        copy->surf_data[i] = r.surf_data[i];
    }
    if (r.split_count > 0) copy->set_split_params(r.split_count, r.split_params);
    copy->piece_rels = r.piece_rels;
    copy->start_param = r.start_param;
    copy->end_param = r.end_param;
    copy->pcurve1 = copy_of(r.pcurve1);
    copy->pcurve2 = copy_of(r.pcurve2);
    copy->tangent = r.tangent;
    copy->surface1 = copy_of(r.surface1);
    copy->surface2 = copy_of(r.surface2);
    copy->aux_surf = copy_of(r.aux_surf);
    copy->aux_flag1 = r.aux_flag1;
    copy->aux_flag2 = r.aux_flag2;
    return copy;
}

ATTRIB_FACEINT* copy_attrib_faceint(ATTRIB_FACEINT* record, FACE* face) {
    if (record == nullptr || face == nullptr) return nullptr;
    surf_surf_int* head = nullptr;
    // Points at the link to be filled next, which keeps the copies in the source's order and
    // leaves head null for an empty list.
    surf_surf_int** tail = &head;
    for (const surf_surf_int* r = record->int_list; r != nullptr; r = r->next) {
        *tail = cap_copy_surf_surf_int(*r);
        tail = &(*tail)->next;
    }
    auto* copy = new ATTRIB_FACEINT(face, record->blank_face, head);
    split_attrib(record, copy);
    return copy;
}

ATTRIB_FACEINT* cap_copy_faceint_exchanged(ATTRIB_FACEINT* record, FACE* face, FACE* blank_face) {
    ATTRIB_FACEINT* copy = copy_attrib_faceint(record, face);
    if (copy == nullptr) return nullptr;
    copy->blank_face = blank_face;
    // Only the copies are exchanged. The caller may copy one record to several capping faces, and
    // exchanging the record itself would turn it round again for every second face.
    for (surf_surf_int* c = copy->int_list; c != nullptr; c = c->next) exchange_surfaces(c);
    return copy;
}

// A record on blank face F that names face T goes to each capping face whose information names T.
// The copy is owned by the capping face and names F, hence the exchange of surfaces.
void cap_transfer_faceints(ENTITY_LIST& records, BODY* capping_sheet, BODY* blank) {
    if (capping_sheet == nullptr || blank == nullptr) return;
    std::vector<FACE*> capping_faces;
    for (LUMP* l = capping_sheet->lump(); l != nullptr; l = l->next())
        for (SHELL* sh = l->shell(); sh != nullptr; sh = sh->next())
            for (FACE* g = sh->first_face(); g != nullptr; g = g->next_face()) capping_faces.push_back(g);
    // Records are gathered here and removed after the loop, so that the list does not change while
    // it is being iterated.
    std::vector<ATTRIB_FACEINT*> handed;
    records.init();
    for (ENTITY* e = records.next(); e != nullptr; e = records.next()) {
        auto* r = static_cast<ATTRIB_FACEINT*>(e);
        if (r->is_lost()) continue;
        auto* f = static_cast<FACE*>(r->owner());
        if (f == nullptr || body_of(f) != blank) continue;
        for (FACE* g : capping_faces) {
            ATT_CAP_INFO* info = find_cap_att(g);
            // A capping face that already has a record with f keeps it and gets no second one.
            if (info == nullptr || info->face() != r->blank_face || find_faceint(g, f) != nullptr) continue;
            cap_copy_faceint_exchanged(r, g, f);
        }
        // Reached even when no capping face matched, so each live record on the blank leaves the
        // list and is lost.
        handed.push_back(r);
    }
    for (ATTRIB_FACEINT* r : handed) {
        records.remove(r);
        r->lose();
    }
}
