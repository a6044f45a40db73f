// The use count and print of the vertex-blend geometry as the segment records see it. The
// geometry's class comes with the vertex blends; until then no vertex-blend geometry can be
// made, so a request to hold one is refused with BL_NOT_IMPLEM rather than counted wrongly.
#include "rondix/blending_errors.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"

vblend_geom* vblend_geom_add_use(vblend_geom* geom) {
    if (geom != nullptr) sys_error(blending_error_code(BL_NOT_IMPLEM));
    return geom;
}

// Nothing to give back: no use of a vertex-blend geometry can have been taken.
void vblend_geom_remove_use(vblend_geom*) {}

void vblend_geom_debug(const vblend_geom* geom, FILE* fp) {
    if (geom == nullptr) vorn_fprintf(fp, "\n\tvblend_geom: null");
}
