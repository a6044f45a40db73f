// The two error modules of the Euler operators and the debug switches of their source units.
// Both modules and all four switches are registered when the library loads.
#pragma once

#include "toplix/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/errors.hxx"

// "euler/kerndata/euler": the operators' module. Entries keep their places so that the
// codes stay stable even though only PCUR_TOO_SHORT and OWNER_NOT_LOOP are raised.
extern TOPLIX_API message_module euler_errmod;
enum euler_error_index {
    EULER_COEDS_DIFF_FACE = 0,
    EULER_LOOP_BRIDGE = 1,
    EULER_PCUR_TOO_SHORT = 2,
    EULER_OWNER_NOT_LOOP = 3,
    EULER_SPUR_AT_BOTH_ENDS = 4,
    EULER_TOO_MANY_LOOPS = 5,
};

// "euler/kerndata/seplumps": raised by the regrouping of shells into lumps.
extern TOPLIX_API message_module seplumps_errmod;
enum seplumps_error_index { SEPLUMPS_NO_OUTSIDE_SHELL = 0 };

// The system-wide codes of the raised entries.
inline err_mess_type PCUR_TOO_SHORT_code() { return euler_errmod.message_code(EULER_PCUR_TOO_SHORT); }
inline err_mess_type OWNER_NOT_LOOP_code() { return euler_errmod.message_code(EULER_OWNER_NOT_LOOP); }
inline err_mess_type NO_OUTSIDE_SHELL_code() { return seplumps_errmod.message_code(SEPLUMPS_NO_OUTSIDE_SHELL); }

// Trace switches, one per source unit.
extern TOPLIX_API module_debug seplumps_module_header; // shell and lump separation: 30, 40
extern TOPLIX_API module_debug subshell_module_header; // registered only
extern TOPLIX_API module_debug euler_module_header;    // the operators: 10, 20, 30, 40
extern TOPLIX_API module_debug bodylump_module_header; // body division: 20
