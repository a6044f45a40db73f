// Bi-blend and roll-on vertices: the two edge blends at the vertex are joined through it.
#include "rondix/blending_errors.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/vertex_blend_sheet.hxx"
#include "solcore/errors.hxx"

int do_rollon_or_bi_blend_vertex(ENTITY_LIST&, ATTRIB_BLEND*, BODY*, ENTITY_LIST&, FACE*** faces) {
    *faces = nullptr;
    sys_error(blending_error_code(BL_NOT_IMPLEM));
}
