// The blend-information base and the capping record. Only identifiers, levels and the kernel
// attribute's data are saved (docs/blending.md, "Capping").
#include "rondix/capping_record.hxx"

#include "solcore/debug.hxx"
#include "solcore/save_restore.hxx"

// ATT_CAP_RECORD is registered beneath ATTRIB_BLINFO, and find_cap_record has to name both levels
// in that same order to reach it.
ENTITY_IMPLEMENT(ATTRIB_BLINFO, ATTRIB_SYS, "blinfo")
ENTITY_RESTORE_DEF(ATTRIB_BLINFO, ATTRIB_SYS_subclasses)
ENTITY_IMPLEMENT(ATT_CAP_RECORD, ATTRIB_BLINFO, "capping_record")
ENTITY_RESTORE_DEF(ATT_CAP_RECORD, ATTRIB_BLINFO_subclasses)

void link_in_capping_record() {}

ATTRIB_BLINFO::ATTRIB_BLINFO(ENTITY* owner) : ATTRIB_SYS(owner) {}
ATTRIB_BLINFO::~ATTRIB_BLINFO() { check_destroy(); }
const char* ATTRIB_BLINFO::label() const { return nullptr; }

void ATTRIB_BLINFO::save_common(ENTITY_LIST& list) const {
    // The identifier is written before the base's data, so a saved record runs from the most
    // derived class down to the kernel attribute.
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
}
void ATTRIB_BLINFO::restore_common() { ATTRIB_SYS::restore_common(); }
void ATTRIB_BLINFO::copy_common(ENTITY_LIST& list, const ATTRIB_BLINFO* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
}
void ATTRIB_BLINFO::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATTRIB_BLINFO::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void ATTRIB_BLINFO::fixup_copy(ATTRIB_BLINFO* copy) const { ATTRIB_SYS::fixup_copy(copy); }
void ATTRIB_BLINFO::debug_common(FILE* fp) const { ATTRIB_SYS::debug_common(fp); }

ATT_CAP_RECORD::ATT_CAP_RECORD(ENTITY* owner, int start, int end)
    : ATTRIB_BLINFO(owner), start_flag(start), end_flag(end) {}
ATT_CAP_RECORD::~ATT_CAP_RECORD() { check_destroy(); }

// The new piece gets its own record with both flags unchanged, attached through the constructor's
// owner argument; this record stays on the old piece.
void ATT_CAP_RECORD::split_owner(ENTITY* new_piece) { new ATT_CAP_RECORD(new_piece, start_flag, end_flag); }

void ATT_CAP_RECORD::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLINFO::save_common(list);
}
// Nothing is read here because save_common writes neither flag. A flag added to the saved data
// must be read at the matching place, or the rest of the record is read out of step.
void ATT_CAP_RECORD::restore_common() { ATTRIB_BLINFO::restore_common(); }
void ATT_CAP_RECORD::copy_common(ENTITY_LIST& list, const ATT_CAP_RECORD* from, SCAN_TYPE reason) {
    ATTRIB_BLINFO::copy_common(list, from, reason);
    // Copying is the one route besides split_owner that carries the flags to another record; they
    // are plain integers, so the scan and fix steps have no pointers of this class to follow.
    start_flag = from->start_flag;
    end_flag = from->end_flag;
}
void ATT_CAP_RECORD::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLINFO::copy_scan_common(list, reason);
}
void ATT_CAP_RECORD::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLINFO::fix_common(array, reason); }
void ATT_CAP_RECORD::fixup_copy(ATT_CAP_RECORD* copy) const { ATTRIB_BLINFO::fixup_copy(copy); }
void ATT_CAP_RECORD::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    // Any nonzero flag prints as Yes, so a value of 2 looks the same as 1 here although a copy
    // keeps it as 2.
    debug_string("Start flag", start_flag ? "Yes" : "No", fp);
    debug_string("End flag", end_flag ? "Yes" : "No", fp);
}

ATT_CAP_RECORD* find_cap_record(const ENTITY* e) {
    return static_cast<ATT_CAP_RECORD*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_CAP_RECORD_TYPE));
}
