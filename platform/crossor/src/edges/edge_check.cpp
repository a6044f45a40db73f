// An edge's self-intersections (pieces of its curve intersected pairwise, neighbours left out)
// and the checks of a new edge's curve: degenerate, badly parameterised, broken, kinked,
// self-intersecting, wrongly closed, or with its vertices off the curve.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/edge_relations.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Pieces the edge is cut into for the self-intersection search. Neighbouring pieces share an
// end and are not intersected with each other; a loop of the curve shorter than two pieces is
// therefore not seen, which for 16 pieces is a loop under an eighth of the edge.
constexpr int self_pieces = 16;
// Samples of the continuity checks.
constexpr int check_samples = 64;
// A kink: the tangent turns by more than this sine over the tiny step across a sample.
constexpr double kink_sine = 1e-3;

std::unique_ptr<curve> edge_curve(EDGE* e) {
    if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) return nullptr;
    std::unique_ptr<curve> c(e->geometry()->equation().make_transformed_copy(nullptr, e->sense() == REVERSED));
    c->limit(e->param_range());
    return c;
}

curve_curve_int* self_intersections(const curve& c) {
    const interval r = c.param_range();
    if (!r.finite() || !(r.length() > 0.0)) return nullptr;
    std::vector<std::unique_ptr<curve>> pieces;
    for (int i = 0; i < self_pieces; ++i) {
        const double a = r.start_pt() + r.length() * i / self_pieces;
        const double b = r.start_pt() + r.length() * (i + 1) / self_pieces;
        pieces.emplace_back(c.subset(interval(a, b)));
    }
    const bool closed = c.closed();
    std::vector<curve_curve_int*> found;
    for (int i = 0; i < self_pieces; ++i)
        for (int j = i + 2; j < self_pieces; ++j) {
            if (closed && i == 0 && j == self_pieces - 1) continue;  // they share the closing point
            curve_curve_int* list = int_cur_cur(*pieces[i], *pieces[j]);
            while (list != nullptr) {
                curve_curve_int* next = list->next;
                list->next = nullptr;
                found.push_back(list);
                list = next;
            }
        }
    std::stable_sort(found.begin(), found.end(),
                     [](const curve_curve_int* a, const curve_curve_int* b) { return a->param1 < b->param1; });
    curve_curve_int* head = nullptr;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        (*it)->next = head;
        head = *it;
    }
    return head;
}

void push(std::vector<check_status>& out, check_status s) {
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
}

std::vector<check_status> check_curve_of(EDGE* edge, const curve& c) {
    std::vector<check_status> statuses;
    const interval r = c.param_range();
    if (!r.finite() || !(r.length() > 0.0)) {
        push(statuses, check_bad_parameterisation);
        return statuses;
    }
    if (c.length(r.start_pt(), r.end_pt()) < resabs) push(statuses, check_degenerate);
    const double step = r.length() * 1e-7;
    for (int i = 0; i <= check_samples; ++i) {
        const double t = r.start_pt() + r.length() * i / check_samples;
        if (c.eval_deriv(t).len() < resabs) push(statuses, check_bad_parameterisation);
        if (i == 0 || i == check_samples) continue;
        const position a = c.eval_position(t - step), b = c.eval_position(t + step);
        const vector da = c.eval_deriv(t - step), db = c.eval_deriv(t + step);
        const double expected = 0.5 * (da.len() + db.len()) * 2.0 * step;
        if ((b - a).len() > expected + 10.0 * resabs) push(statuses, check_discontinuous);
        if ((normalise(da) * normalise(db)).len() > kink_sine) push(statuses, check_not_tangent_continuous);
    }
    if (c.type() == intcurve_type) {
        const intcurve_fault fault = check_intcurve(static_cast<const intcurve&>(c), r).fault;
        if (fault == intcurve_fault::strays_from_fit) push(statuses, check_off_fit);
        else if (fault != intcurve_fault::none) push(statuses, check_broken_exact_curve);
    }
    curve_curve_int* self = self_intersections(c);
    if (self != nullptr) push(statuses, check_self_intersects);
    delete_curve_curve_ints(self);
    const position s = c.eval_position(r.start_pt()), e = c.eval_position(r.end_pt());
    const bool same_vertex = edge->start() != nullptr && edge->start() == edge->end();
    if (same_vertex != ((s - e).len() <= resabs)) push(statuses, check_bad_closure);
    if ((edge->start() && (edge->start_pos() - s).len() > resabs) ||
        (edge->end() && (edge->end_pos() - e).len() > resabs))
        push(statuses, check_vertex_off_curve);
    std::sort(statuses.begin(), statuses.end());
    return statuses;
}

}  // namespace

void delete_check_status_list(check_status_list* list) {
    while (list != nullptr) {
        check_status_list* next = list->next;
        delete list;
        list = next;
    }
}

outcome api_ed_self_inters(EDGE* edge, curve_curve_int*& list) {
    return api_frame(
        "api_ed_self_inters", [&] { check_edge_geom(edge); },
        [&] {
            std::unique_ptr<curve> c = edge_curve(edge);
            list = c ? self_intersections(*c) : nullptr;
        });
}

outcome api_check_edge(EDGE* edge, check_status_list*& list) {
    return api_frame(
        "api_check_edge", [&] { check_edge_geom(edge); },
        [&] {
            list = nullptr;
            std::unique_ptr<curve> c = edge_curve(edge);
            if (c == nullptr) return;
            const std::vector<check_status> statuses = check_curve_of(edge, *c);
            for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) list = new check_status_list{*it, list};
        });
}
