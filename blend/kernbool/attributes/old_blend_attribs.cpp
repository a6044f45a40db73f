// The old-format round and chamfer attributes and their conversion to the current ones.
// Records below version 105 hold a round's radius only (docs/blending.md, "Old-format blends").
#include "rondix/old_blend_attribs.hxx"
#include "rondix/vblend_attrib.hxx"

#include "rondix/blending_errors.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "solcore/debug.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

// Registers the two old attribute classes under the record names "round" and "chamfer", and gives
// them their save, restore, copy and debug steps. Each step calls the ATTRIB_BLEND version first
// and then handles the class's own numbers, so the save and restore routines must keep the same
// field order. convert_round and convert_chamfer read an old attribute and build a current one on
// the same owner. They leave the old attribute in place, so removing it is up to the caller.
ENTITY_IMPLEMENT(ATTRIB_ROUND, ATTRIB_BLEND, "round")
ENTITY_RESTORE_DEF(ATTRIB_ROUND, ATTRIB_BLEND_subclasses)
ENTITY_IMPLEMENT(ATTRIB_CHAMFER, ATTRIB_BLEND, "chamfer")
ENTITY_RESTORE_DEF(ATTRIB_CHAMFER, ATTRIB_BLEND_subclasses)

int get_ATTRIB_ROUND_TYPE() { return ATTRIB_ROUND_TYPE; }
int get_ATTRIB_CHAMFER_TYPE() { return ATTRIB_CHAMFER_TYPE; }

// The edge form takes setbacks and the vertex form below takes a bulge; convert_round later tells
// the two apart by the type of the owner.
ATTRIB_ROUND::ATTRIB_ROUND(EDGE* owner, double radius, double setback_at_start, double setback_at_end)
    : ATTRIB_BLEND(owner), radius_(radius), setback_at_start_(setback_at_start), setback_at_end_(setback_at_end) {}
ATTRIB_ROUND::ATTRIB_ROUND(VERTEX* owner, double radius, double bulge)
    : ATTRIB_BLEND(owner), radius_(radius), bulge_(bulge) {}
ATTRIB_ROUND::~ATTRIB_ROUND() { check_destroy(); }

void ATTRIB_ROUND::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLEND::save_common(list);
    write_real(radius_);
    // The version being written decides the layout: at 104 the record ends after the radius, at
    // 105 three more reals follow. restore_common tests the same limit, and a change to one side
    // alone would misalign all later reads.
    if (save_version_number >= 105) {
        write_real(setback_at_start_);
        write_real(setback_at_end_);
        write_real(bulge_);
    }
}
void ATTRIB_ROUND::restore_common() {
    ATTRIB_BLEND::restore_common();
    radius_ = read_real();
    if (restore_version_number >= 105) {
        setback_at_start_ = read_real();
        setback_at_end_ = read_real();
        bulge_ = read_real();
    } else {
        // A short record still leaves every field set: no setback, and a bulge of 1.0. These are
        // the same values that debug_common treats as defaults and does not print.
        setback_at_start_ = setback_at_end_ = 0.0;
        bulge_ = 1.0;
    }
}
// A group copy carries the round's values (they are the request itself).
void ATTRIB_ROUND::copy_common(ENTITY_LIST& list, const ATTRIB_ROUND* from, SCAN_TYPE reason) {
    ATTRIB_BLEND::copy_common(list, from, reason);
    radius_ = from->radius_;
    setback_at_start_ = from->setback_at_start_;
    setback_at_end_ = from->setback_at_end_;
    bulge_ = from->bulge_;
}
void ATTRIB_ROUND::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLEND::copy_scan_common(list, reason);
}
// The round adds only numbers and no entity pointers, so there is nothing of its own to scan or to
// turn from index back into pointer.
void ATTRIB_ROUND::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLEND::fix_common(array, reason); }
void ATTRIB_ROUND::fixup_copy(ATTRIB_ROUND* copy) const { ATTRIB_BLEND::fixup_copy(copy); }
void ATTRIB_ROUND::debug_common(FILE* fp) const {
    ATTRIB_BLEND::debug_common(fp);
    // The base class is called even with a null file, but the round's own fields need a real one.
    if (fp == nullptr) return;
    if (radius_ != 0.0) debug_real("Radius", radius_, fp);
    if (setback_at_start_ != 0.0) debug_real("Setback at start", setback_at_start_, fp);
    if (setback_at_end_ != 0.0) debug_real("Setback at end", setback_at_end_, fp);
    if (bulge_ != 1.0) debug_real("Bulge", bulge_, fp);
}

ATTRIB_CHAMFER::ATTRIB_CHAMFER(EDGE* owner, double left_range, double right_range)
    : ATTRIB_BLEND(owner), left_range_(left_range), right_range_(right_range) {}
ATTRIB_CHAMFER::ATTRIB_CHAMFER(VERTEX* owner, double left_range, double right_range)
    : ATTRIB_BLEND(owner), left_range_(left_range), right_range_(right_range) {}
ATTRIB_CHAMFER::~ATTRIB_CHAMFER() { check_destroy(); }

// Both ranges are written for every save version, so unlike the round there is no version test
// here or in restore_common.
void ATTRIB_CHAMFER::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLEND::save_common(list);
    write_real(left_range_);
    write_real(right_range_);
}
void ATTRIB_CHAMFER::restore_common() {
    ATTRIB_BLEND::restore_common();
    left_range_ = read_real();
    right_range_ = read_real();
}
void ATTRIB_CHAMFER::copy_common(ENTITY_LIST& list, const ATTRIB_CHAMFER* from, SCAN_TYPE reason) {
    ATTRIB_BLEND::copy_common(list, from, reason);
    left_range_ = from->left_range_;
    right_range_ = from->right_range_;
}
void ATTRIB_CHAMFER::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLEND::copy_scan_common(list, reason);
}
void ATTRIB_CHAMFER::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLEND::fix_common(array, reason); }
void ATTRIB_CHAMFER::fixup_copy(ATTRIB_CHAMFER* copy) const { ATTRIB_BLEND::fixup_copy(copy); }
void ATTRIB_CHAMFER::debug_common(FILE* fp) const {
    ATTRIB_BLEND::debug_common(fp);
    if (fp == nullptr) return;
    debug_real("Left range", left_range_, fp);
    debug_real("Right range", right_range_, fp);
}

// Returns a new attribute built from the old one, or null for a null round. The owner picks the
// class: a vertex gets an ATTRIB_VBLEND, and any other owner gets an ATTRIB_CONST_ROUND with the
// radius and setbacks.
ATTRIB_BLEND* convert_round(ATTRIB_ROUND* round) {
    if (round == nullptr) return nullptr;
    ENTITY* owner = round->owner();
    bool old_file = save_version_number < 105;
    // A vertex round becomes a vertex blend; files before version 105 kept no bulge.
    if (is_VERTEX(owner))
        return new ATTRIB_VBLEND(static_cast<VERTEX*>(owner), old_file ? 1.0 : round->bulge(), slope_continuous,
                                 bl_v_unset);
    double at_start = old_file ? 0.0 : round->setback_at_start();
    double at_end = old_file ? 0.0 : round->setback_at_end();
    return new ATTRIB_CONST_ROUND(owner, round->radius(), at_start, at_end, nullptr, nullptr, 0.0, 0.0, 1, 1,
                                  bl_how_default);
}

// Carries over the owner and the two ranges; the other values passed are fixed. A null chamfer
// gives null.
ATTRIB_BLEND* convert_chamfer(ATTRIB_CHAMFER* chamfer) {
    if (chamfer == nullptr) return nullptr;
    return new ATTRIB_CONST_CHAMFER(chamfer->owner(), chamfer->left_range(), chamfer->right_range(), 0.0, 0.0, 0.0,
                                    0.0, 1, 1);
}

// Ties the unit's static registrations to the library (called by initialize_blending).
void link_in_ATTRIB_CHAMFER() {}
