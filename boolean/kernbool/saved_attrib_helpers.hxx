// The save, restore, copy and fix helpers of a Boolean attribute class whose saved record holds
// only its identifier and its base attribute's data (the system attribute's, by default). The
// class writes fixup_copy (the history copy keeps every field) and debug_common itself.
#pragma once

#include "solcore/entity.hxx"
#include "solcore/save_restore.hxx"

#define BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(CLASS) BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD_ON(CLASS, ATTRIB_SYS)

// The same for a class derived from another attribute base (ATTRIB_ZQ).
#define BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD_ON(CLASS, BASE)                                  \
    void CLASS::save_common(ENTITY_LIST& list) const {                                         \
        write_id_level(class_type_name(), class_level());                                      \
        BASE::save_common(list);                                                               \
    }                                                                                          \
    ENTITY_FORWARDING_RECORD_HELPERS(CLASS, BASE)
