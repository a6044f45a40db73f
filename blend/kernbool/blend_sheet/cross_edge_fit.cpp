// Whether a sheet face's cross edge lies on the face's surface. A sheet end taken over from a
// neighbouring blend (a mate) brings that blend's cross edge: when the two blends' sections
// differ between the same spring points (a chamfer meeting a round across a tangent edge) the
// corners agree but the edge leaves the new face's surface, and the body would be wrong.
#include "rondix/sheet_face_from_segment.hxx"

#include "blend_trace.hxx"
#include "rondix/blend_debug.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Sections and sheet edges are exact or fitted within resfit; a section of another shape
// between the same corners departs from the face by a fixed share of the blend's size (a
// quarter circle from its chord by 0.29 of the radius), beyond the fit for every blend larger
// than a few fits.
double cross_edge_fit_tolerance() { return resfit; }

}  // namespace

int cross_edge_on_face(COEDGE* c) {
    EDGE* e = c != nullptr ? c->edge() : nullptr;
    FACE* f = c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr;
    if (e == nullptr || f == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation() ||
        f->geometry() == nullptr || !f->geometry()->has_equation())
        return 1;
    const curve& cu = e->geometry()->equation();
    const surface& s = f->geometry()->equation();
    const double low = e->start_param(), high = e->end_param();
    if (!(high > low)) return 1;
    for (double fraction : {0.25, 0.5, 0.75}) {
        double t = low + fraction * (high - low);
        if (e->sense() == REVERSED) t = -t;
        const position p = cu.eval_position(t);
        if (!s.test_point_tol(p, cross_edge_fit_tolerance())) {
            if (blend1_module_header.on(30)) {
                vorn_fprintf(debug_file_ptr, "\ncross edge leaves its face by %g at ", (s.eval_position(s.param(p)) - p).len());
                blend_trace::debug_position(p, debug_file_ptr);
            }
            return 0;
        }
    }
    return 1;
}
