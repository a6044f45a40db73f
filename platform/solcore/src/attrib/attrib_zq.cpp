// ATTRIB_ZQ: the second attribute base of the kernel, with its saved record (its identifier and
// level before the attribute base's data) and its restore definition.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"

ENTITY_IMPLEMENT(ATTRIB_ZQ, ATTRIB, "zq")
ENTITY_RESTORE_DEF(ATTRIB_ZQ, ATTRIB_subclasses)

ATTRIB_ZQ::ATTRIB_ZQ(ENTITY* owner) : ATTRIB(owner) {}
ATTRIB_ZQ::~ATTRIB_ZQ() { check_destroy(); }

void ATTRIB_ZQ::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB::save_common(list);
}
void ATTRIB_ZQ::restore_common() { ATTRIB::restore_common(); }
void ATTRIB_ZQ::copy_common(ENTITY_LIST& list, const ATTRIB_ZQ* from, SCAN_TYPE reason) {
    ATTRIB::copy_common(list, from, reason);
}
void ATTRIB_ZQ::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB::copy_scan_common(list, reason);
}
void ATTRIB_ZQ::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB::fix_common(array, reason); }
void ATTRIB_ZQ::debug_common(FILE* fp) const { ATTRIB::debug_common(fp); }
void ATTRIB_ZQ::fixup_copy(ATTRIB_ZQ* copy) const { ATTRIB::fixup_copy(copy); }
