// Intersections of bounded curves: the curve intersector run on their whole equations or on
// their stretches, with the parameters turned into bounded ones.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "crossor/bounded_intersections.hxx"
#include "solcore/straight.hxx"

namespace {

curve_curve_int* meet(const curve& a, const curve& b, int flag) {
    if (flag == 0) return int_cur_cur(a, b, box::infinite(), 0.0);
    return intersect_bcrv_bcrv(a, b, flag);
}

// The records in the order of the first curve's parameter (stable for equal ones).
curve_curve_int* sorted_by_first(curve_curve_int* list) {
    std::vector<curve_curve_int*> records;
    for (curve_curve_int* r = list; r != nullptr; r = r->next) records.push_back(r);
    std::stable_sort(records.begin(), records.end(),
                     [](const curve_curve_int* x, const curve_curve_int* y) { return x->param1 < y->param1; });
    for (size_t i = 0; i < records.size(); ++i) records[i]->next = i + 1 < records.size() ? records[i + 1] : nullptr;
    return records.empty() ? nullptr : records.front();
}

}  // namespace

curve_curve_int* intersect_bcrv_bcrv(const bounded_curve& first, const bounded_curve& second, int flag) {
    std::unique_ptr<curve> a(first.get_vorn_curve().make_copy());
    std::unique_ptr<curve> b(second.get_vorn_curve().make_copy());
    if (flag != 0) {
        a->limit(interval(first.curve_start(), first.curve_end()));
        b->limit(interval(second.curve_start(), second.curve_end()));
    }
    // The intersector scans along its first curve and inverts onto the second. Inversion onto a
    // straight is exact and an unbounded straight has no range to scan, so a straight is met
    // as the second curve.
    const bool swapped = a->type() == straight_type && b->type() != straight_type;
    curve_curve_int* list = swapped ? meet(*b, *a, flag) : meet(*a, *b, flag);
    for (curve_curve_int* r = list; r != nullptr; r = r->next) {
        if (swapped) std::swap(r->param1, r->param2);
        r->param1 = first.bounded_param(r->param1);
        r->param2 = second.bounded_param(r->param2);
    }
    return swapped ? sorted_by_first(list) : list;
}
