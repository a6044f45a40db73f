// The two last steps of the vertex-blend surface choice: the rolling-ball vertex blend (a
// (3, 2) ring whose two cross circles are equal) and the n-sided patch. The rolling ball is
// not made yet: a ring that needs one is reported as possible-but-failed, so the segment
// builder raises BL_NO_VTX_GEOM instead of making a face without geometry
// (docs/blending.md, "Vertex-blend geometry").
#include <cmath>
#include <vector>

#include "rondix/blend_debug.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vblend_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

extern option_header v_blend_rb_option;
extern option_header v_blend_nsurf_option;

int rolling_ball_fits(int n_segs, int n_coinc, ATTRIB_VBLEND*, vblend_geom* geom, COEDGE*, COEDGE*, int& possible) {
    possible = 0;
    if (blend1_module_header.on(30))
        vorn_fprintf(debug_file_ptr, "\n\trolling_ball_fits called: n_segs=%d n_coinc=%d", n_segs, n_coinc);
    if (!v_blend_rb_option.on() || n_segs != 3 || n_coinc != 2 || geom == nullptr) return 0;
    std::vector<vsegend*> ring;
    const int n = distinct_chain_length(geom->vseg_chain, [](vsegend* v) { return v->next; });
    for (vsegend* v = geom->vseg_chain; v != nullptr && static_cast<int>(ring.size()) < n; v = v->next) ring.push_back(v);
    int right = -1;
    for (int i = 0; i < static_cast<int>(ring.size()); ++i)
        if (ring[i]->cross_cur == nullptr) {
            right = i;
            break;
        }
    if (right < 0) return 0;
    vsegend* right_vs = ring[right];
    vsegend* end_vs = ring[(right + 1) % ring.size()];
    vsegend* start_vs = ring[(right + 2) % ring.size()];
    if ((start_vs->end_pos - right_vs->start_pos).len() >= resabs || (end_vs->start_pos - right_vs->end_pos).len() >= resabs ||
        (end_vs->end_pos - start_vs->start_pos).len() < resabs) {
        if (blend1_module_header.on(30)) vorn_fprintf(debug_file_ptr, "\n\tx_vs not set");
        return 0;
    }
    const curve* a = start_vs->cross_cur;
    const curve* b = end_vs->cross_cur;
    if (a == nullptr || b == nullptr || a->type() != ellipse_type || b->type() != ellipse_type ||
        static_cast<const ellipse*>(a)->radius_ratio() == 0.0 || static_cast<const ellipse*>(b)->radius_ratio() == 0.0)
        return 0;
    if (std::fabs(static_cast<const ellipse*>(a)->major_radius() - static_cast<const ellipse*>(b)->major_radius()) >= resabs)
        return 0;
    possible = 1;
    // The temporary round between the two faces is not made yet.
    return 0;
}

int vertex_surface_fits(ATTRIB_VBLEND* att, vblend_geom* geom) {
    if (!v_blend_nsurf_option.on() || att == nullptr || geom == nullptr) return 0;
    surface* made = make_vertex_spline_surface(geom->vseg_chain, att->bulge(), 0.0);
    if (made == nullptr) return 0;
    delete geom->blend_surf;
    geom->blend_surf = made;
    return 1;
}
