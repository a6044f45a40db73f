// trim_edge_geom: replaces an edge's curve by a copy cut to the parameters of its vertices, so
// that the edge's geometry carries no more than the edge uses.

#include <memory>

#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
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
    (void)periodic;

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
    std::unique_ptr<curve> owned(middle);
    edge->set_geometry(make_curve(*owned));
}
