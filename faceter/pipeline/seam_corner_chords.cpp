// Chords of an edge's chain that would pass round the corner where the two seams of a surface
// closed both ways meet: they are split before any face is meshed, so that every face sharing
// the edge takes the same points (docs/faceting.md, "Seams and poles").
#include "pipeline/edge_discretise.hxx"

#include "pipeline/coedge_chain_params.hxx"

#include "meshor/faceter_attribs.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Halvings of one chord at most: a chord still crossing both seams then is left to the seam
// cut, which refuses the face (YF_MESH_SEAM_CORNERS_UNBUILT).
constexpr int corner_split_depth = 16;

// The seams of a face's surface that closes both ways: where each closed direction's unlimited
// parameter range starts, and its period.
struct double_seam {
    double u0 = 0.0, pu = 0.0, v0 = 0.0, pv = 0.0;
};

bool seams_of(const FACE* face, double_seam& seams) {
    if (face == nullptr || face->geometry() == nullptr) return false;
    const surface& eq = face->geometry()->equation();
    if (!eq.closed_u() || !eq.closed_v()) return false;
    std::unique_ptr<surface> unlimited(eq.make_copy());
    unlimited->unlimit();
    const interval ur = unlimited->param_range_u(), vr = unlimited->param_range_v();
    if (!ur.finite() || !vr.finite()) return false;
    seams = {ur.start_pt(), ur.length(), vr.start_pt(), vr.length()};
    return seams.pu > 0.0 && seams.pv > 0.0;
}

// Where a value lies in its period from the seam, in [0, period); false when it lies on the
// seam (within resnor of the period), where the seam cut meets it as a touching record.
bool in_period(double value, double seam, double period, double& out) {
    out = std::fmod(value - seam, period);
    if (out < 0.0) out += period;
    const double margin = resnor * period;
    return out > margin && out < period - margin;
}

// Whether the chord between two parameter points, taken the short way, crosses both seams.
bool crosses_both(const par_pos& a, const par_pos& b, const double_seam& s) {
    double au = 0.0, bu = 0.0, av = 0.0, bv = 0.0;
    if (!in_period(a.u, s.u0, s.pu, au) || !in_period(b.u, s.u0, s.pu, bu)) return false;
    if (!in_period(a.v, s.v0, s.pv, av) || !in_period(b.v, s.v0, s.pv, bv)) return false;
    return std::fabs(bu - au) > 0.5 * s.pu && std::fabs(bv - av) > 0.5 * s.pv;
}

int split_chord(const curve& eq, YF_POINT* p, const yf_coedge_chain_params& view, const double_seam& seams, int depth) {
    YF_POINT* q = p->next();
    if (!crosses_both(view.at(p), view.at(q), seams)) return 0;
    if (depth == 0) return 0;
    const double t = 0.5 * (p->get_parameter() + q->get_parameter());
    auto* middle = new YF_POINT(0, p);
    middle->set_parameter(t);
    middle->set_position(eq.eval_position(t));
    const int right = split_chord(eq, middle, view, seams, depth - 1);
    return 1 + split_chord(eq, p, view, seams, depth - 1) + right;
}

}  // namespace

int yf_split_seam_corner_chords(EDGE* edge) {
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation()) return 0;
    YF_POINT *first = nullptr, *last = nullptr;
    if (!YF_POINT::find(edge, 0, first, last) || first == last) return 0;
    const curve& eq = edge->geometry()->equation();
    int added = 0;
    COEDGE* start = edge->coedge();
    COEDGE* c = start;
    for (int guard = 0; c != nullptr && guard < 1 << 16; ++guard) {
        const FACE* face = c->loop() != nullptr ? c->loop()->face() : nullptr;
        double_seam seams;
        if (seams_of(face, seams)) {
            const yf_coedge_chain_params view(face->geometry()->equation(), c, edge);
            // The chords from the first point to the last, each with the points added into it.
            std::vector<YF_POINT*> chord_starts;
            for (YF_POINT* p = first; p != last; p = p->next()) chord_starts.push_back(p);
            for (YF_POINT* p : chord_starts) added += split_chord(eq, p, view, seams, corner_split_depth);
        }
        c = c->partner();
        if (c == start) break;
    }
    return added;
}
