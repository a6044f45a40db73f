// The save, restore, copy and fix helpers of a Boolean attribute class whose saved record holds
// only its identifier and the system attribute's data. The class writes fixup_copy (the history
// copy keeps every field) and debug_common itself.
#pragma once

#include "solcore/save_restore.hxx"

#define BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(CLASS)                                           \
    void CLASS::save_common(ENTITY_LIST& list) const {                                         \
        write_id_level(class_type_name(), class_level());                                      \
        ATTRIB_SYS::save_common(list);                                                         \
    }                                                                                          \
    void CLASS::restore_common() { ATTRIB_SYS::restore_common(); }                             \
    void CLASS::copy_common(ENTITY_LIST& list, const CLASS* from, SCAN_TYPE reason) {          \
        ATTRIB_SYS::copy_common(list, from, reason);                                           \
    }                                                                                          \
    void CLASS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {                  \
        ATTRIB_SYS::copy_scan_common(list, reason);                                            \
    }                                                                                          \
    void CLASS::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
