// Intersections of bounded curves: the curve intersector run on their whole equations or on
// their stretches, with the parameters turned into bounded ones.
#include <memory>

#include "crossor/bounded_intersections.hxx"

curve_curve_int* intersect_bcrv_bcrv(const bounded_curve& first, const bounded_curve& second, int flag) {
    std::unique_ptr<curve> a(first.get_vorn_curve().make_copy());
    std::unique_ptr<curve> b(second.get_vorn_curve().make_copy());
    curve_curve_int* list = nullptr;
    if (flag == 0) {
        list = int_cur_cur(*a, *b, box::infinite(), 0.0);
    } else {
        a->limit(interval(first.curve_start(), first.curve_end()));
        b->limit(interval(second.curve_start(), second.curve_end()));
        list = intersect_bcrv_bcrv(*a, *b, flag);
    }
    for (curve_curve_int* r = list; r != nullptr; r = r->next) {
        r->param1 = first.bounded_param(r->param1);
        r->param2 = second.bounded_param(r->param2);
    }
    return list;
}
