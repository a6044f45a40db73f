// trim_edge_geom: replaces an edge's curve by a copy cut to the parameters of its vertices, so
// that the edge's geometry carries no more than the edge uses.

#include <algorithm>
#include <memory>
#include <vector>

#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

// The part of `work` between a and b (positions pa and pb there), or null when the curve
// cannot be split at a. Takes ownership of `work`.
curve* cut_between(curve* work, double a, const position& pa, double b, const position& pb) {
    std::unique_ptr<curve> remaining(work);
    curve* pieces[2] = {nullptr, nullptr};
    remaining->split(a, &pa, pieces);
    if (pieces[0] != nullptr && pieces[0] != remaining.get()) delete pieces[0];
    if (pieces[1] == nullptr) return nullptr;
    curve* after[2] = {nullptr, nullptr};
    remaining->split(b, &pb, after);
    if (after[1] == nullptr) {
        // b lies at or beyond the end: what remains is the middle already.
        if (after[0] != nullptr && after[0] != remaining.get()) delete after[0];
        return remaining.release();
    }
    return after[0];
}

// The coedges of the edge's partner ring, from the edge's coedge round to it again.
std::vector<COEDGE*> edge_coedges(EDGE* edge) {
    std::vector<COEDGE*> ring;
    for (COEDGE* c = edge->coedge(); c != nullptr;) {
        ring.push_back(c);
        c = c->partner();
        if (c == edge->coedge() || ring.size() > 64) break;
    }
    return ring;
}

// Cuts one coedge's explicit pcurve to the coedge's range [s0, s1]. With a periodic edge curve
// and a pcurve that is not periodic, the pcurve must cover the range to within resabs of model
// space (`slack0`, `slack1` are resabs over the curve's speed at the two ends).
void trim_pcurve(COEDGE* coedge, double s0, double s1, bool check_cover, double slack0, double slack1) {
    PCURVE* old_pcurve = coedge->geometry();
    if (old_pcurve == nullptr || !old_pcurve->has_equation()) return;
    const pcurve& equation = old_pcurve->equation();
    if (equation.empty()) return;
    const interval covered = equation.param_range();
    if (check_cover && equation.param_period() == 0.0 &&
        (covered.start_pt() > s0 + slack0 || covered.end_pt() < s1 - slack1)) {
        trace(euler_module_header, 20, "\tpcurve covers %g to %g of %g to %g\n", covered.start_pt(),
              covered.end_pt(), s0, s1);
        sys_error(PCUR_TOO_SHORT_code(), "pcurve of coedge");
    }
    pcurve work = equation;
    pcurve middle = work.split(s0);
    if (middle.empty()) middle = work;  // s0 at or before the start: nothing lies before it
    pcurve after = middle.split(s1);
    (void)after;
    if (middle.empty() || !(middle.param_range().length() > 0.0)) {
        coedge->set_geometry(nullptr);
        return;
    }
    coedge->set_geometry(new PCURVE(middle));
}

}  // namespace

void trim_edge_geom(EDGE* edge) {
    trace_entity(euler_module_header, 20, "\ntrim_edge_geom for edge ", edge);
    CURVE* old_curve = edge->geometry();
    if (old_curve == nullptr || !old_curve->has_equation()) return;
    const curve& equation = old_curve->equation();
    const bool periodic = equation.periodic();
    position start_pos = edge->start_pos();
    position end_pos = edge->end_pos();
    edge->set_start(edge->start());
    edge->set_end(edge->end());
    edge->set_param_range(nullptr);
    const double t0 = edge->start_param();
    const double t1 = edge->end_param();
    const bool closed = edge->start() != nullptr && edge->end() != nullptr &&
                        edge->start()->geometry() == edge->end()->geometry();
    trace(euler_module_header, 40, "new start param %g end param %g\n", t0, t1);
    trace(euler_module_header, 40, "\tedge is %s and %s on curve\n", closed ? "closed" : "open",
          edge->sense() == REVERSED ? "REVERSED" : "forward");
    if (closed) return;

    double a = t0;
    double b = t1;
    if (edge->sense() == REVERSED) {
        a = -t1;
        b = -t0;
        std::swap(start_pos, end_pos);
    }
    if (!(a < b)) return;
    curve* middle = cut_between(equation.make_copy(), a, start_pos, b, end_pos);
    if (middle == nullptr) {
        trace(euler_module_header, 40, "\tcurve not splittable\n");
        return;
    }
    // Slack for the pcurves' cover, taken before the old curve may go.
    const double slack0 = resabs / std::max(equation.eval_deriv(a).len(), resmch);
    const double slack1 = resabs / std::max(equation.eval_deriv(b).len(), resmch);
    std::unique_ptr<curve> owned(middle);
    edge->set_geometry(make_curve(*owned));

    // The coedges' pcurves follow: a reversed coedge runs the negated edge parameter.
    CURVE* new_curve = edge->geometry();
    for (COEDGE* c : edge_coedges(edge)) {
        PCURVE* pc = c->geometry();
        if (pc != nullptr && pc->index() != 0) {
            // A numbered parameter curve of the edge's procedural curve: take the same one of
            // the new curve. A curve without it means the pcurve came from elsewhere: kept.
            if (new_curve->equation().type() != intcurve_type) continue;
            PCURVE* renewed = nullptr;
            const err_mess_type failed = catch_error([&] { renewed = new PCURVE(new_curve, pc->index()); });
            if (failed == 0 && renewed != nullptr) c->set_geometry(renewed);
            continue;
        }
        const bool reversed = c->sense() == REVERSED;
        trim_pcurve(c, reversed ? -t1 : t0, reversed ? -t0 : t1, periodic, slack0, slack1);
    }
}
