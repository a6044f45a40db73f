// The blend-end services that are not built yet (mitres and intercept capping): each refuses
// with BL_NOT_IMPLEM.
#include "rondix/blending_errors.hxx"
#include "rondix/mitres.hxx"
#include "solcore/errors.hxx"

void form_mitre(VERTEX*, ENTITY_LIST&, ENTITY_LIST&) { sys_error(blending_error_code(BL_NOT_IMPLEM)); }

FACE* cap_intercept_edges(ATTRIB_FFBLEND*, BODY*) { sys_error(blending_error_code(BL_NOT_IMPLEM)); }
