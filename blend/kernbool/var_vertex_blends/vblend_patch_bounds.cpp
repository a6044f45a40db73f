// Whether a vertex blend's surface stays within the box of the body it blends. Rounds and
// chamfers remove material inside the body or add it in its concave places, so a right blend
// never leaves the body's convex hull, nor therefore its box; an n-sided patch stretched over a
// cusp (its sides meeting at straight angles) can bulge out through a face that it only
// touches, and such a patch is refused rather than built.
#include <vector>

#include "rondix/blend_debug.hxx"
#include "rondix/vblend_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The patch is fitted within resfit: a sample farther out than that is the patch's own.
double patch_excess_tolerance() { return resfit; }

constexpr int samples_per_side = 8;

void sample_curve(const curve* c, std::vector<position>& out) {
    if (c == nullptr) return;
    const interval r = c->param_range();
    if (!r.bounded()) return;
    for (int k = 0; k <= samples_per_side; ++k)
        out.push_back(c->eval_position(r.start_pt() + (r.end_pt() - r.start_pt()) * k / samples_per_side));
}

}  // namespace

int vblend_surface_within_body_box(const vblend_geom* geom, VERTEX* v) {
    // Only the n-sided patch (a spline) is sampled: it is the surface fitted across the cusp,
    // and the middle of a periodic surface's parameters need not lie inside its face.
    if (geom == nullptr || geom->blend_surf == nullptr || v == nullptr || geom->blend_surf->type() != spline_type)
        return 1;
    ENTITY* top = get_owner(v);
    if (top == nullptr || !is_BODY(top)) return 1;
    const box limits = get_body_box(static_cast<BODY*>(top));
    if (limits.empty()) return 1;
    // The boundary, and points between it and its middle in the surface's parameters: the
    // patch's domain is the polygon its sides bound.
    std::vector<position> boundary;
    const int n = distinct_chain_length(geom->vseg_chain, [](vsegend* s) { return s->next; });
    const vsegend* s = geom->vseg_chain;
    for (int i = 0; i < n && s != nullptr; ++i, s = s->next) {
        boundary.push_back(s->start_pos);
        sample_curve(s->cross_cur, boundary);
        sample_curve(s->spring_cur, boundary);
    }
    if (boundary.empty()) return 1;
    const double tol = patch_excess_tolerance();
    for (const position& p : patch_samples_towards_middle(*geom->blend_surf, boundary, {0.0, 0.25, 0.5, 0.75}))
        if (!limits.contains(p, tol)) {
            if (blend1_module_header.on(30))
                vorn_fprintf(debug_file_ptr, "\nvertex blend surface leaves the body's box at (%g %g %g)", p.x(), p.y(),
                             p.z());
            return 0;
        }
    return 1;
}

std::vector<position> patch_samples_towards_middle(const surface& sf, const std::vector<position>& boundary,
                                                   const std::vector<double>& fractions) {
    std::vector<position> out;
    if (boundary.empty()) return out;
    std::vector<par_pos> uv;
    double u = 0.0, w = 0.0;
    for (const position& p : boundary) {
        uv.push_back(sf.param(p));
        u += uv.back().u;
        w += uv.back().v;
    }
    const par_pos middle(u / uv.size(), w / uv.size());
    for (const par_pos& edge_uv : uv)
        for (double f : fractions)
            out.push_back(sf.eval_position(par_pos(middle.u + f * (edge_uv.u - middle.u), middle.v + f * (edge_uv.v - middle.v))));
    return out;
}
