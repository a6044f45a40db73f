// The Boolean error module "boolean/kernbool/boolean": every failure of the Boolean stages is
// raised as one of its codes. The enumerators are the entries' places in the module's list.
#pragma once

#include "setrix/export.hxx"

#include "solcore/errors.hxx"

extern SETRIX_API message_module boolean_boolean_errmod;

enum boolean_boolean_error {
    ADDTANG_PROBLEM = 0,
    BAD_BOUNDARY_COEDGE = 1,
    BAD_COEDGE_RING = 2,
    BAD_CONTAINMENT = 3,
    BAD_DISPOSAL = 4,
    BAD_FACE_OWNERSHIP = 5,
    BAD_INT_EDGE = 6,
    BAD_INT_VERTEX = 7,
    BAD_ISO_VERT_REL = 8,
    BAD_LOOP_OWNERSHIP = 9,
    BAD_RELINK_ENTITY = 10,
    BODY_NO_SHELLS = 11,
    COINCIDENT_WIRE = 12,
    EDGECOIN_PROBLEM = 13,
    EDGE_EDGE_COIN = 14,
    EDGE_FACE_COIN = 15,
    FACE_BOUNDARY = 16,
    FACE_NO_GEOMETRY = 17,
    FREE_COIN_BAD = 18,
    INCOMPLETE_WIRE = 19,
    INCONSISTENT_LOOPS = 20,
    INCONS_ATTRIB = 21,
    INCONS_FACE = 22,
    INCONS_REL = 23,
    INCONS_SIDES = 24,
    INCONS_VERT_INT = 25,
    INTERNAL_INCONS = 26,
    KNOWN_REL = 27,
    LOST_ON_LOOP = 28,
    MISSING_SPAN_INFO = 29,
    NO_ATTRIB_INTCOED = 30,
    NO_EF_INTS = 31,
    NO_END_BOUND = 32,
    NO_FACE_NORMAL = 33,
    NO_OUTSIDE_SHELL = 34,
    NO_START_BOUND = 35,
    NON_MANIFOLD_EDGE = 36,
    NULL_DATUM_COEDGE = 37,
    NULL_PARTNER_LOOP = 38,
    NULL_TEST_LOOP = 39,
    NULL_VERTEX = 40,
    OSCULATING_CURVES = 41,
    OUTSIDE_RANGE = 42,
    SINGLE_COEDGE = 43,
    SPARE_SHELLS = 44,
    SPLIT_AT_END = 45,
    UNKNOWN_FACE_CONT = 46,
    WIRE_GRAZE = 47,
    WIRE_NOT_IN_FACE = 48
};

// The system-wide code of an entry, as sys_error and sys_warning take it.
inline err_mess_type boolean_error_code(boolean_boolean_error entry) {
    return boolean_boolean_errmod.message_code(entry);
}
