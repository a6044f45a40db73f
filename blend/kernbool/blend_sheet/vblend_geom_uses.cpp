// The use count and print of the vertex-blend geometry as the segment records see it: they
// forward to the geometry's own (include/rondix/vblend_geometry.hxx).
#include "rondix/segment_records.hxx"
#include "rondix/vblend_geometry.hxx"
#include "solcore/debug.hxx"

vblend_geom* vblend_geom_add_use(vblend_geom* geom) { return geom != nullptr ? geom->add() : nullptr; }

void vblend_geom_remove_use(vblend_geom* geom) {
    if (geom != nullptr) geom->remove();
}

void vblend_geom_debug(const vblend_geom* geom, FILE* fp) {
    if (geom == nullptr)
        vorn_fprintf(fp, "\n\tvblend_geom: null");
    else
        geom->debug(fp);
}
