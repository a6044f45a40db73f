// Shared by the Boolean and faceting tests: whether every coedge's parameter curve covers its
// edge. A coedge's pcurve runs at the coedge's parameter (the edge's parameter, negated on a
// reversed coedge); it must span the edge's whole range (short of it by no more than the fit
// tolerance along the edge) and its surface points must lie on the edge within the pcurve's
// fit tolerance (or resfit, whichever is larger) all along.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/topology_tolerance.hxx"

struct pcurve_coverage_report {
    int checked = 0;      // coedges with a parameter curve
    int short_range = 0;  // whose pcurve's range stops short of the edge's
    int off_edge = 0;     // whose pcurve's surface points leave the edge
    std::string why;      // the first fault found
    bool sound() const { return short_range == 0 && off_edge == 0; }
};

namespace pcurve_check_detail {

// How far the edge's curve may stand from the true curve: an intcurve's fit tolerance.
inline double curve_fit(const EDGE* edge) {
    const curve& c = edge->geometry()->equation();
    return c.type() == intcurve_type ? static_cast<const intcurve&>(c).fitol() : 0.0;
}

// The edge's point at its own parameter t (the curve's at -t on a reversed edge).
inline position edge_point(const EDGE* edge, double t) {
    return edge->geometry()->equation().eval_position(edge->sense() == REVERSED ? -t : t);
}

}  // namespace pcurve_check_detail

// Checks the parameter curve of every coedge of the entity against its edge, at `samples`
// places along the edge and at its two ends.
inline pcurve_coverage_report check_pcurve_coverage(ENTITY* entity, int samples = 32) {
    using pcurve_check_detail::curve_fit;
    using pcurve_check_detail::edge_point;
    pcurve_coverage_report r;
    ENTITY_LIST edges;
    get_edges(entity, edges);
    for (int i = 0; i < edges.count(); ++i) {
        const EDGE* edge = static_cast<EDGE*>(edges[i]);
        if (edge->geometry() == nullptr || !edge->geometry()->has_equation()) continue;
        const interval range = edge->param_range();
        const double a = range.start_pt(), b = range.end_pt();
        if (!(b > a)) continue;
        COEDGE* start = edge->coedge();
        COEDGE* c = start;
        for (int guard = 0; c != nullptr && guard < 64; ++guard) {
            const PCURVE* entity_pc = c->geometry();
            if (entity_pc != nullptr && entity_pc->has_equation() && !entity_pc->equation().empty()) {
                const pcurve& pc = entity_pc->equation();
                const double sign = c->sense() == REVERSED ? -1.0 : 1.0;
                // A tolerant edge lies off its faces, so off their pcurves, by its tolerance.
                const double tolerance = std::max(pc.fitol(), resfit) + curve_fit(edge) + resabs +
                                         (is_tolerant(edge) ? edge_tolerance(edge) : 0.0);
                ++r.checked;
                // The range asked of the pcurve, and how far short of it its own range may stop:
                // the parameter length the edge covers in the tolerance at each end.
                const double low = std::min(sign * a, sign * b), high = std::max(sign * a, sign * b);
                const interval held = pc.param_range();
                auto slack_at = [&](double t) {
                    const double speed = edge->geometry()->equation().eval_deriv(edge->sense() == REVERSED ? -t : t).len();
                    return speed > 0.0 ? tolerance / speed : 0.0;
                };
                const double slack_low = slack_at(sign > 0 ? a : b), slack_high = slack_at(sign > 0 ? b : a);
                if (!pc.periodic() && (held.start_pt() > low + slack_low || held.end_pt() < high - slack_high)) {
                    if (r.short_range++ == 0 && r.why.empty())
                        r.why = "pcurve range " + std::to_string(held.start_pt()) + " .. " + std::to_string(held.end_pt()) +
                                " short of the coedge's " + std::to_string(low) + " .. " + std::to_string(high) +
                                " (curve type " + std::to_string(edge->geometry()->equation().type()) + ", index " +
                                std::to_string(entity_pc->index()) + ", coedge " +
                                (c->sense() == REVERSED ? "reversed" : "forward") + ", edge " +
                                (edge->sense() == REVERSED ? "reversed" : "forward") + ")";
                }
                double worst = 0.0;
                for (int k = 0; k <= samples; ++k) {
                    const double t = a + (b - a) * k / samples;
                    worst = std::max(worst, (pc.eval_model(sign * t) - edge_point(edge, t)).len());
                }
                if (worst > tolerance && r.off_edge++ == 0 && r.why.empty())
                    r.why = "pcurve leaves its edge by " + std::to_string(worst) + " (tolerance " +
                            std::to_string(tolerance) + ", pcurve fit " + std::to_string(pc.fitol()) + ", curve fit " +
                            std::to_string(curve_fit(edge)) + ", curve type " +
                            std::to_string(edge->geometry()->equation().type()) + ", surface type " +
                            std::to_string(pc.surf() != nullptr ? pc.surf()->type() : -1) + ", index " +
                            std::to_string(entity_pc->index()) + ")";
            }
            c = c->partner();
            if (c == start) break;
        }
    }
    return r;
}
