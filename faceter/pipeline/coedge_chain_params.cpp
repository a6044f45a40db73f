// Surface parameters and normals of an edge's chain points on its faces (docs/faceting.md,
// "Boundary chords and the faces' normals").
#include "pipeline/coedge_chain_params.hxx"

#include "solcore/tolerance.hxx"

#include <algorithm>

namespace {

// At a point where the surface has no normal (a cone's apex, an apple or lemon torus's axis
// point), the normal a chord ends with is the limit along it, taken this share of its length
// from the end, as the face's guard takes it.
constexpr double singular_chord_step = 1e-3;

}  // namespace

std::vector<position> yf_surface_poles(const surface& eq) {
    std::vector<position> poles;
    for (const bool along_u : {true, false}) {
        const interval range = along_u ? eq.param_range_v() : eq.param_range_u();
        const interval across = along_u ? eq.param_range_u() : eq.param_range_v();
        if (!range.finite() || !across.finite()) continue;
        for (const double end : {range.start_pt(), range.end_pt()})
            if (along_u ? eq.singular_v(end) : eq.singular_u(end))
                poles.push_back(eq.eval_position(along_u ? par_pos(across.mid_pt(), end) : par_pos(end, across.mid_pt())));
    }
    return poles;
}

bool yf_at_pole(const std::vector<position>& poles, const position& p) {
    return std::any_of(poles.begin(), poles.end(), [&](const position& pole) { return (p - pole).len() < resabs; });
}

unit_vector yf_chord_end_normal(const surface& eq, const par_pos& at, const position& end, const position& other,
                                const par_pos& other_at, bool pole) {
    if (!pole) {
        const unit_vector n = eq.eval_outdir(at);
        if (n % n > 0.5) return n;
    }
    return eq.point_outdir(end + singular_chord_step * (other - end), &other_at);
}
