// The blend-end services that are not built yet (intercept capping, the capping search's cap
// builder): they refuse with BL_NOT_IMPLEM.
#include "rondix/blending_errors.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/mitres.hxx"
#include "solcore/errors.hxx"

FACE* cap_intercept_edges(ATTRIB_FFBLEND*, BODY*) { sys_error(blending_error_code(BL_NOT_IMPLEM)); }

int cap_open_coedge(COEDGE*, COEDGE*, cap_info*, cap_scorer*, ENTITY_LIST&, int&) {
    sys_error(blending_error_code(BL_NOT_IMPLEM));
}

int cap_open_coedge(COEDGE*, COEDGE*, cap_info*, cap_scorer*, ENTITY_LIST&) {
    sys_error(blending_error_code(BL_NOT_IMPLEM));
}
