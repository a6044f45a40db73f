// Samples of a coedge: points at equal parameter steps and the directions across it.
#include "solcore/coedge_sampling.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

void sample_coedge(COEDGE* coedge, int along, int outward, int count, position* points, unit_vector* directions) {
    interval range = coedge_param_range(coedge);
    FACE* face = coedge->loop() != nullptr ? coedge->loop()->face() : nullptr;
    bool across = face != nullptr && face->geometry() != nullptr;
    for (int i = 0; i < count; ++i) {
        double fraction = static_cast<double>(i) / (count - 1);
        if (!along) fraction = 1.0 - fraction;
        double t = range.start_pt() + fraction * range.length();
        points[i] = coedge_param_pos(coedge, t);
        if (!across) {
            directions[i] = unit_vector(0.0, 0.0, 0.0);
            continue;
        }
        // Loops run counterclockwise about the outward normal, so the face lies to the left
        // of the coedge and direction x normal points out of it.
        vector out = coedge_param_dir(coedge, t) * coedge_param_norm(coedge, t);
        directions[i] = normalise(outward ? out : -out);
    }
}

}  // namespace

outcome api_extract_coed_info(COEDGE* coedge, int along, int outward, int count, position* points,
                              unit_vector* directions) {
    return api_frame("api_extract_coed_info", [&] {
        // Read whatever the checking switch says: nothing here may be read when absent.
        check_entity_type(coedge, 1, COEDGE_TYPE, "coedge");
        check_edge_geom(coedge->edge(), "coedge's edge");
        check_range(2, 1 << 20, count, "count");
        check_array_exists(points, "points");
        check_array_exists(directions, "directions");
        sample_coedge(coedge, along, outward, count, points, directions);
    });
}
