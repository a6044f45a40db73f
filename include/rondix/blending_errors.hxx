// The blending error module "blend/kernbool/blending": every failure of the blending library is
// raised as one of its codes. The enumerators are the entries' places in the module's list.
#pragma once

#include "rondix/export.hxx"

#include "solcore/errors.hxx"

extern RONDIX_API message_module blend_blending_errmod;

enum blend_blending_error {
    BL_BAD_INTERCEPT = 0,
    BL_BAD_REVERSE,
    BL_BAD_SPINE,
    BL_BAD_VBL_BNDRY,
    BL_BAD_ZERO_BL_ED,
    BL_BLEND_TOO_BIG,
    BL_CAP_COMPLEX,
    BL_CHAMF_ERR,
    BL_CHAMFER_NOT_IMPL,
    BL_CI_NOT_FINITE,
    BL_CURVES_DIFFER,
    BL_CUSP_GEOM_TOO_CMPLX,
    BL_EMPTY_INT_GRAPH,
    BL_EMPTY_SEQUENCE,
    BL_EMPTY_SHEET,
    BL_END_TOO_CMPLX,
    BL_FOUR_ED_MXD,
    BL_GEOM_TOO_CMPLX,
    BL_INCONS_SHEET,
    BL_INT_OFF_CURVE,
    BL_MITRE_AWRY,
    BL_MITRE_TOO_CMPLX,
    BL_NO_CAP,
    BL_NO_CAP_EXTN,
    BL_NO_CLEAN_INT,
    BL_NO_CUTS_MIXED,
    BL_NO_FACE_AT_VERT,
    BL_NO_INIT,
    BL_NO_MATE,
    BL_NO_MITRE_MIXED,
    BL_NO_PROJ_CUR,
    BL_NO_SHEET_SURF,
    BL_NO_SPR_CUR_INT,
    BL_NO_VTX_GEOM,
    BL_NO_X_CURVE,
    BL_NON_EDVERT,
    BL_NON_MAN_EDVERT,
    BL_NON_U_CVXTY,
    BL_NOT_IMPLEM,
    BL_OBLIQUECRVS_NOT_SAVED,
    BL_ON_PROP_EDGE,
    BL_ON_SH_BNDRY,
    BL_POINT_CUR,
    BL_POINT_CUR_SURF,
    BL_SETBACK_MISSING,
    BL_SETBACK_TOO_LARGE,
    BL_TOO_MANY_SM_EDS,
    BL_UNBL_VERTEX,
    BL_UNFIN_SHEET,
    BL_UNKNOWN_BLEND,
    BL_UNKNOWN_CVXTY,
    BL_VTX_EDGE_UNBL,
    BL_VTX_NOT_IN_LIST
};

// The system-wide code of an entry, as sys_error and sys_warning take it.
inline err_mess_type blending_error_code(blend_blending_error entry) {
    return blend_blending_errmod.message_code(entry);
}

// The "blending" debug switch; the blend attributes trace their loss from level 40.
class module_debug;
extern RONDIX_API module_debug blending_module_header;
