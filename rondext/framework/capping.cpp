// The capping region of an entity-entity blend: boxes about its cross sections.
#include "rondext/capping.hxx"

#include <algorithm>

#include "rondext/blend_geom.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "rondix/intercept_capping.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"

namespace {

void add_point(box& region, const position& p) { region |= box(p, p); }

}  // namespace

void cap_box_of_cross_section(blend_int* a, blend_int* b, int flip, box& region) {
    const position pa = a->point(), pb = b->point();
    const double w = (pb - pa).len();
    if (w < resabs) {
        // No section to span: its two points are all the region it needs.
        add_point(region, pa);
        add_point(region, pb);
        return;
    }
    position first, second;
    unit_vector dir;
    a->support()->att()->geometry()->eval_xcrv_info(a, first, second, dir);
    // The box is symmetric about the section: the direction's sense and `flip` do not change it.
    (void)flip;
    add_cap_box_of_section(pa, pb, vector(dir), region);
}

void cap_box_between(blend_int* a, blend_int* b, int flip, box& region) {
    support_entity* sa = a->support();
    support_entity* sb = b->support();
    support_entity* other_a = sa->next_support();
    support_entity* other_b = sb->next_support();
    cap_box_of_cross_section(a, other_a->request_int(a->param()), flip, region);
    cap_box_of_cross_section(other_b->request_int(b->param()), b, flip, region);
    if (sb->request_int(a->param()) == b) return;
    double ta = a->param(), tb = b->param();
    const bl_point_curve* spring = sa->spring_point_curve();
    if (spring && spring->periodic()) {
        const double period = spring->param_period();
        if (sa->fwd() && ta > tb) tb += period;
        else if (!sa->fwd() && ta < tb) tb -= period;
    }
    double mid = 0.5 * (ta + tb);
    if (spring && spring->periodic()) {
        const interval range = spring->param_range();
        const double period = spring->param_period();
        if (mid > range.end_pt()) mid -= period;
        else if (mid < range.start_pt()) mid += period;
    }
    cap_box_of_cross_section(sa->request_int(mid), other_a->request_int(mid), flip, region);
}
