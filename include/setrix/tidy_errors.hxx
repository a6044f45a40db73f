// The error module "boolean/kernbool/tidy" of the body-editing operations (merging faces,
// cleaning wires, removing wire edges and faces, sorting out loops, repairing torus faces):
// the failures they meet that the Boolean stages' module has no entry for. The enumerators are
// the entries' places in the module's list; entries are never reordered or removed.
#pragma once

#include "setrix/export.hxx"

#include "solcore/errors.hxx"

extern SETRIX_API message_module boolean_tidy_errmod;

enum boolean_tidy_error {
    WIRE_VERTEX_NO_EDGE = 0,
    BROKEN_VERTEX_CYCLE = 1,
    BROKEN_LOOP_RING = 2,
    NOT_A_WIRE_EDGE = 3,
    FACE_AREA_UNKNOWN = 4,
    ODD_RING_COUNT = 5,
    WIRE_BOOLEAN = 6
};

// The system-wide code of an entry, as sys_error takes it.
inline err_mess_type tidy_error_code(boolean_tidy_error entry) { return boolean_tidy_errmod.message_code(entry); }
