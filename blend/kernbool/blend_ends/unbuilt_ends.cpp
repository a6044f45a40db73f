// The blend-end service that is not built yet (intercept capping): it refuses with
// BL_NOT_IMPLEM.
#include "rondix/blending_errors.hxx"
#include "rondix/mitres.hxx"
#include "solcore/errors.hxx"

FACE* cap_intercept_edges(ATTRIB_FFBLEND*, BODY*) { sys_error(blending_error_code(BL_NOT_IMPLEM)); }
