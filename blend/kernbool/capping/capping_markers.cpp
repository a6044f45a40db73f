// Capping markers: ATTRIB_BOX, ATT_COPY_MARKER, ATTRIB_DEL and ATT_CAP_EXT. Each saves only its
// identifier, level and the kernel attribute's data; a restored one has default fields
// (docs/blending.md, "Capping").
#include "rondix/capping_markers.hxx"

#include "../blend_trace.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/surface.hxx"

// Holds the small attributes the capping code hangs on entities, each with its own rule for what a
// split, a copy or a loss does to its data. A box marker passes its region to split pieces but not
// through copy_common; a copy marker links source and duplicate both ways; a deletion marker keeps
// a caller's list in step when its owner is split or lost; a cap_ext marker owns a surface and
// grows a region. The finders at the end return the existing attribute, and the set, add and get
// forms create one only when none matches.
ENTITY_IMPLEMENT(ATTRIB_BOX, ATTRIB_SYS, "box")
ENTITY_RESTORE_DEF(ATTRIB_BOX, ATTRIB_SYS_subclasses)
ENTITY_IMPLEMENT(ATT_COPY_MARKER, ATTRIB_SYS, "copy_marker")
ENTITY_RESTORE_DEF(ATT_COPY_MARKER, ATTRIB_SYS_subclasses)
ENTITY_IMPLEMENT(ATTRIB_DEL, ATTRIB_SYS, "delete")
ENTITY_RESTORE_DEF(ATTRIB_DEL, ATTRIB_SYS_subclasses)
ENTITY_IMPLEMENT(ATT_CAP_EXT, ATTRIB_SYS, "cap_ext")
ENTITY_RESTORE_DEF(ATT_CAP_EXT, ATTRIB_SYS_subclasses)

void link_in_capping_markers() {}

namespace {

using blend_trace::debug_box;

// Used when no region is given. Joining another box to it leaves it unbounded, so add_box changes
// nothing on such a marker.
box unbounded_box() {
    return box(interval(interval_infinite), interval(interval_infinite), interval(interval_infinite));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ATTRIB_BOX

ATTRIB_BOX::ATTRIB_BOX(ENTITY* owner, const box* region) : ATTRIB_SYS(owner) {
    if (region != nullptr) region_ = *region;
}

ATTRIB_BOX::ATTRIB_BOX(ENTITY* owner, const box& region) : ATTRIB_SYS(owner), region_(region) {}

ATTRIB_BOX::~ATTRIB_BOX() { check_destroy(); }

void ATTRIB_BOX::split_owner(ENTITY* new_piece) { new ATTRIB_BOX(new_piece, region_); }

void ATTRIB_BOX::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
}
void ATTRIB_BOX::restore_common() { ATTRIB_SYS::restore_common(); }
// A copied entity's data has not been computed for any box yet: the copy keeps the default.
void ATTRIB_BOX::copy_common(ENTITY_LIST& list, const ATTRIB_BOX* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
}
void ATTRIB_BOX::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATTRIB_BOX::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
// Hands over the region, which copy_common leaves at its default.
void ATTRIB_BOX::fixup_copy(ATTRIB_BOX* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->region_ = region_;
}
void ATTRIB_BOX::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp == nullptr) return;
    debug_box("Box", region_, fp);
}

// ---------------------------------------------------------------------------------------------
// ATT_COPY_MARKER

ATT_COPY_MARKER::ATT_COPY_MARKER(ENTITY* owner) : ATTRIB_SYS(owner), self_(this) {}

ATT_COPY_MARKER::~ATT_COPY_MARKER() { check_destroy(); }

// A piece of a split entity is no copy of anything yet.
void ATT_COPY_MARKER::split_owner(ENTITY* new_piece) { new ATT_COPY_MARKER(new_piece); }

// Each neighbour is cleared only if it still points back here. When one source was copied twice,
// its duplicate_ names the second copy, so losing the first leaves that link alone. Every marker
// touched is backed up before its pointer changes.
void ATT_COPY_MARKER::lose() {
    if (duplicate_ != nullptr && duplicate_->original_ == this) {
        duplicate_->backup();
        duplicate_->original_ = nullptr;
    }
    if (original_ != nullptr && original_->duplicate_ == this) {
        original_->backup();
        original_->duplicate_ = nullptr;
    }
    backup();
    duplicate_ = nullptr;
    original_ = nullptr;
    ATTRIB_SYS::lose();
}

void ATT_COPY_MARKER::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
}
void ATT_COPY_MARKER::restore_common() {
    ATTRIB_SYS::restore_common();
    self_ = this;
}
// The new marker names its source here; the source is told of its new duplicate only when the
// copy's pointers are fixed, so a history backup (which copies without fixing) links nothing.
void ATT_COPY_MARKER::copy_common(ENTITY_LIST& list, const ATT_COPY_MARKER* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    self_ = this;
    // Taking self_ rather than from matters when from was itself filled by fixup_copy: its self_
    // still names the marker it was duplicated from, and that marker becomes the original.
    original_ = from->self_;
}
void ATT_COPY_MARKER::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATT_COPY_MARKER::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_SYS::fix_common(array, reason);
    // original_ is a plain pointer, not an index into array, so it is used as it stands. A later
    // copy of the same source overwrites duplicate_, which then names the latest copy.
    if (original_ != nullptr && original_ != this) {
        original_->backup();
        original_->duplicate_ = this;
    }
}
// Carries the links over unchanged, self_ included, so the duplicate stands for this marker and
// does not become a linked copy of it.
void ATT_COPY_MARKER::fixup_copy(ATT_COPY_MARKER* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->duplicate_ = duplicate_;
    copy->original_ = original_;
    copy->self_ = self_;
}
void ATT_COPY_MARKER::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Original", original_, fp);
    debug_old_pointer("Duplicate", duplicate_, fp);
}

// ---------------------------------------------------------------------------------------------
// ATTRIB_DEL

ATTRIB_DEL::ATTRIB_DEL(ENTITY* owner, ENTITY_LIST* list) : ATTRIB_SYS(owner), list_(list) {}

// The list belongs to the caller and is not deleted here; it must outlive the attribute, since
// split_owner and lose write to it.
ATTRIB_DEL::~ATTRIB_DEL() { check_destroy(); }

// A piece of a listed entity goes on the same list, with an attribute of its own so that losing
// the piece takes it off again.
void ATTRIB_DEL::split_owner(ENTITY* new_piece) {
    new ATTRIB_DEL(new_piece, list_);
    if (list_ != nullptr) list_->add(new_piece);
}

void ATTRIB_DEL::lose() {
    // Done before the base call, while owner() still names the entity to take off.
    if (list_ != nullptr && owner() != nullptr) list_->remove(owner());
    ATTRIB_SYS::lose();
}

void ATTRIB_DEL::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
}
void ATTRIB_DEL::restore_common() { ATTRIB_SYS::restore_common(); }
void ATTRIB_DEL::copy_common(ENTITY_LIST& list, const ATTRIB_DEL* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    list_ = from->list_;
}
void ATTRIB_DEL::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATTRIB_DEL::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void ATTRIB_DEL::fixup_copy(ATTRIB_DEL* copy) const { ATTRIB_SYS::fixup_copy(copy); }
void ATTRIB_DEL::debug_common(FILE* fp) const { ATTRIB_SYS::debug_common(fp); }

// ---------------------------------------------------------------------------------------------
// ATT_CAP_EXT

ATT_CAP_EXT::ATT_CAP_EXT(ENTITY* owner, surface* saved, const box* region)
    : ATTRIB_SYS(owner), surface_(saved), region_(region != nullptr ? *region : unbounded_box()) {}

ATT_CAP_EXT::ATT_CAP_EXT(ENTITY* owner, surface* saved, const box& region)
    : ATTRIB_SYS(owner), surface_(saved), region_(region) {}

// The attribute owns the surface passed to its constructor, so callers hand over one made for it,
// as get_cap_ext does with make_copy.
ATT_CAP_EXT::~ATT_CAP_EXT() {
    check_destroy();
    delete surface_;
}

void ATT_CAP_EXT::add_box(const box& b) {
    backup();
    region_ |= b;
}

void ATT_CAP_EXT::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
}
void ATT_CAP_EXT::restore_common() { ATTRIB_SYS::restore_common(); }
void ATT_CAP_EXT::copy_common(ENTITY_LIST& list, const ATT_CAP_EXT* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    delete surface_;
    surface_ = from->surface_ != nullptr ? from->surface_->make_copy() : nullptr;
    region_ = from->region_;
}
void ATT_CAP_EXT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATT_CAP_EXT::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
// copy_common has already given the copy its own surface and the region.
void ATT_CAP_EXT::fixup_copy(ATT_CAP_EXT* copy) const { ATTRIB_SYS::fixup_copy(copy); }
void ATT_CAP_EXT::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp == nullptr) return;
    vorn_fprintf(fp, "Surface:");
    if (surface_ != nullptr) surface_->debug("", fp);
    else vorn_fprintf(fp, " none");
    vorn_fprintf(fp, "\n");
    debug_box("Box: ", region_, fp);
}

// ---------------------------------------------------------------------------------------------
// Finders

ATTRIB_BOX* find_box_att(ENTITY* e) {
    return static_cast<ATTRIB_BOX*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BOX_TYPE));
}

// An existing region is replaced, not widened, and e keeps a single box marker.
ATTRIB_BOX* set_box_att(ENTITY* e, const box& b) {
    if (ATTRIB_BOX* found = find_box_att(e)) {
        found->set_region(b);
        return found;
    }
    return new ATTRIB_BOX(e, b);
}

ATT_COPY_MARKER* find_copy_att(const ENTITY* e) {
    return static_cast<ATT_COPY_MARKER*>(find_attrib(e, ATTRIB_SYS_TYPE, ATT_COPY_MARKER_TYPE));
}

// An entity may be on several lists, with one attribute for each; the match is on the list's
// address.
ATTRIB_DEL* find_del_att(ENTITY* e, ENTITY_LIST* list) {
    for (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_DEL_TYPE); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_DEL_TYPE))
        if (static_cast<ATTRIB_DEL*>(a)->list() == list) return static_cast<ATTRIB_DEL*>(a);
    return nullptr;
}

// Asking twice for the same list gives the same attribute. Only the attribute is made here; e is
// not added to the list.
ATTRIB_DEL* add_del_att(ENTITY* e, ENTITY_LIST* list) {
    if (ATTRIB_DEL* found = find_del_att(e, list)) return found;
    return new ATTRIB_DEL(e, list);
}

ATT_CAP_EXT* find_cap_ext(ENTITY* e) {
    return static_cast<ATT_CAP_EXT*>(find_attrib(e, ATTRIB_SYS_TYPE, ATT_CAP_EXT_TYPE));
}

// A found attribute comes back unchanged: s and b count only for a new one, and widening the
// region is left to add_box. The caller keeps s, as the attribute gets a copy.
ATT_CAP_EXT* get_cap_ext(ENTITY* e, const surface& s, const box& b) {
    if (ATT_CAP_EXT* found = find_cap_ext(e)) return found;
    return new ATT_CAP_EXT(e, s.make_copy(), b);
}
