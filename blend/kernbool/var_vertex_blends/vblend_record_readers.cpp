// The record readers of the n-sided patch: each returns (or sets) one field of a boundary
// record and, above level 39 of the "vblend" switch, traces what it read, so that a patch that
// comes out wrong can be followed side by side in the debug file.
#include "rondix/vblend_geometry.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"

extern module_debug vblend_module_header;

namespace {

bool tracing() { return vblend_module_header.on(40); }

template <class T>
const T* traced(const char* label, const T* p) {
    if (tracing()) {
        vorn_fprintf(debug_file_ptr, "%s", label);
        if (p == nullptr)
            vorn_fprintf(debug_file_ptr, "null");
        else
            p->debug("\t", debug_file_ptr);
    }
    return p;
}

const position& traced(const char* label, const position& p) {
    if (tracing()) vorn_fprintf(debug_file_ptr, "%s(%g %g %g)", label, p.x(), p.y(), p.z());
    return p;
}

void replace(pcurve*& slot, pcurve* with) {
    if (slot != with) delete slot;
    slot = with;
}

}  // namespace

const curve* read_spring_curve(const vsegend* r) { return traced("\nreading spring curve ", r->spring_cur); }
position read_start_pos(const vsegend* r) { return traced("\nreading start pos ", r->start_pos); }
position read_end_pos(const vsegend* r) { return traced("\nreading end pos ", r->end_pos); }
const curve* read_cross_curve(const vsegend* r) { return traced("\nreading cross curve ", r->cross_cur); }

const pcurve* read_cross_other_pcurve(const vsegend* r) {
    return traced("\nreading cross other pcurve ", r->cross_cur != nullptr ? r->cross_other_pcur : nullptr);
}
const pcurve* read_spring_other_pcurve(const vsegend* r) {
    return traced("\nreading spring other pcurve ", r->spring_cur != nullptr ? r->spring_other_pcur : nullptr);
}
const surface* read_cross_other_surface(const vsegend* r) {
    return traced("\nreading cross other surface ", r->cross_cur != nullptr ? r->cross_other_surf : nullptr);
}

void set_cross_bl_pcurve(vsegend* r, pcurve* p) {
    traced("\nsetting cross bl pcurve ", static_cast<const pcurve*>(p));
    replace(r->cross_bl_pcur, p);
}
void set_spring_bl_pcurve(vsegend* r, pcurve* p) {
    traced("\nsetting spring bl pcurve ", static_cast<const pcurve*>(p));
    replace(r->spring_bl_pcur, p);
}
