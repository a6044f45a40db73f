// The advanced blending error module "rondext/msc": every failure of the entity-entity blends
// is raised as one of its codes through abl_sys_error. The enumerators are the entries' places.
#pragma once

#include "rondext/export.hxx"

#include "solcore/errors.hxx"

extern RONDEXT_API message_module rondext_abl_errmod;

enum abl_error {
    ABL_ATTRIB_BAD_PROC = 0,
    ABL_BAD_EE_START_PT,
    ABL_BAD_EF_START_PT,
    ABL_BAD_FF_START_PT,
    ABL_BAD_VF_START_PT,
    ABL_BAD_VE_START_PT,
    ABL_BAD_RAD_FCN,
    ABL_NO_GEOM,
    ABL_NO_GEOM_EE,
    ABL_NO_GEOM_EF,
    ABL_NO_GEOM_FF,
    ABL_NO_GEOM_VF,
    ABL_NO_GEOM_VE,
    ABL_RADIUS_SMALL,
    ABL_RADIUS_BIG,
    ABL_GEOM_NOT_IMPL,
    ABL_GEOM_NOT_IMPL_VE,
    ABL_GEOM_NOT_IMPL_VF,
    ABL_GEOM_NOT_IMPL_VV,
    ABL_GEOM_EDGE_STAT,
    ABL_CHG_PT_COMPLEX,
    ABL_CHG_PT_COMPLEX_EDGE,
    ABL_CHG_PT_COMPLEX_FACE,
    ABL_CHG_PT_COMPLEX_VERT,
    ABL_TRANS_COMPLEX,
    ABL_TRANS_COMPLEX_EDGE,
    ABL_TRANS_COMPLEX_FACE,
    ABL_TRANS_COMPLEX_VERT,
    ABL_CVXTY_VIOLATION,
    ABL_INSUFF_GEOM,
    ABL_EXT_FAIL,
    ABL_ENDCAP_FAIL,
    ABL_SIDECAP_FAIL,
    ABL_CAP_COMPLEX,
    ABL_ENDCAP_COMPLEX,
    ABL_SIDECAP_COMPLEX,
    ABL_OFF_SUPPORT,
    ABL_NO_SEGMS,
    ABL_INCONS_SEGMS,
    ABL_INTERNAL_ERROR
};

// Raises the kernel error code to the innermost error mark; callers pass
// rondext_abl_errmod.message_code(entry), or use the entry form.
RONDEXT_API [[noreturn]] void abl_sys_error(int code);
RONDEXT_API [[noreturn]] void abl_raise(abl_error entry);
