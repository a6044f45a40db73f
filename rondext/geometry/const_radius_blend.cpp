// The constant-radius entity-entity blend ATT_BL_CR: record "bl_cr", copies, mating, the
// dispatch of geometry making by the kinds of the two entities, the trimming of analytic blend
// surfaces between their springs and the reuse of a spine computed by a sibling blend.
#include "rondext/const_radius_blend.hxx"

#include <cmath>
#include <utility>

#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include "../framework/debug_print.hxx"

ENTITY_IMPLEMENT(ATT_BL_CR, ATT_BL_ENT_ENT, "bl_cr")
ENTITY_RESTORE_DEF(ATT_BL_CR, ATT_BL_ENT_ENT_subclasses)

void link_in_ATT_BL_CR() {}

ATT_BL_CR::ATT_BL_CR(ENTITY* owner, bl_convexity convexity, const position& help, double radius)
    : ATT_BL_ENT_ENT(owner, convexity, help), radius_(radius) {}

ATT_BL_CR::~ATT_BL_CR() {
    check_destroy();
    delete spine_;
}

ATTRIB_BLEND* ATT_BL_CR::copy() const {
    auto* made = new ATT_BL_CR(nullptr, convexity(), help_pos_set() ? help_pos() : NULL_REF, radius_);
    support_entity* s1 = support();
    support_entity* s2 = s1 ? s1->next() : nullptr;
    if (s2) made->set_entities(s1->entity(), s2->entity());
    return made;
}

void ATT_BL_CR::cache_spine(const curve& spine) {
    // backup() has to come before the change so that a rollback can restore the old state. The
    // argument must not be spine_ itself, which is deleted before the copy is made.
    backup();
    delete spine_;
    spine_ = spine.make_copy();
}

bool ATT_BL_CR::start_point(position& p) const {
    // An earmark's reference point wins over the help point; with neither, p is left untouched.
    if (earmark()) {
        p = earmark()->ref_point;
        return true;
    }
    if (help_pos_set()) {
        p = help_pos();
        return true;
    }
    return false;
}

support_entity* ATT_BL_CR::make_support_entity(ENTITY* e) {
    support_entity* s = ATT_BL_ENT::make_support_entity(e);
    // A constant-radius blend always touches its faces tangentially.
    if (s && is_FACE(e)) static_cast<support_face*>(s)->set_tangent(1);
    return s;
}

int ATT_BL_CR::mate(ATT_BL_ENT* other, cross_seg*, cross_seg*) {
    if (!is_ATT_BL_CR(other)) return 0;
    const auto* cr = static_cast<const ATT_BL_CR*>(other);
    return cr->convex() == convex() && std::fabs(cr->radius_ - radius_) < resabs;
}

// Sends the pair to the maker for its kinds, then finishes the surface that comes back. The radius
// test is negated so that a NaN is refused too.
blend_geom* ATT_BL_CR::make_ent_ent_blend_geom() {
    support_entity* s1 = support();
    support_entity* s2 = s1 ? s1->next() : nullptr;
    // A request left with fewer than two supports (set_entities stopped at an entity that
    // gives none) has no pair to dispatch on.
    if (s1 == nullptr || s2 == nullptr) abl_raise(ABL_GEOM_NOT_IMPL);
    // A radius below resabs would make cylinders and tori of no radius.
    if (!(radius_ >= resabs)) abl_raise(ABL_RADIUS_SMALL);
    ENTITY* e1 = s1->entity();
    ENTITY* e2 = s2->entity();
    blend_geom* geom = nullptr;
    if (is_FACE(e1) && is_FACE(e2)) geom = make_blend_geom_ff(s1, s2);
    else if (is_EDGE(e1) && is_FACE(e2)) geom = make_blend_geom_ef(s1, s2);
    else if (is_FACE(e1) && is_EDGE(e2)) geom = make_blend_geom_ef(s2, s1);
    else if (is_EDGE(e1) && is_EDGE(e2)) geom = make_blend_geom_ee(s1, s2);
    else if (is_VERTEX(e1) && is_FACE(e2)) geom = make_blend_geom_vf(s1, s2);
    else if (is_FACE(e1) && is_VERTEX(e2)) geom = make_blend_geom_vf(s2, s1);
    else if (is_VERTEX(e1) && is_EDGE(e2)) geom = make_blend_geom_ve(s2, s1);
    else if (is_EDGE(e1) && is_VERTEX(e2)) geom = make_blend_geom_ve(s1, s2);
    else if (is_VERTEX(e1) && is_VERTEX(e2)) abl_raise(ABL_GEOM_NOT_IMPL_VV);
    else abl_raise(ABL_GEOM_NOT_IMPL);
    set_geometry(geom);
    // The springs are read only after the maker has run; if the surface or a spring is missing,
    // the trim does nothing.
    if (geom) trim_analytic_blend_surface(geom->blend_surface(), s1->spring_point_curve(), s2->spring_point_curve());
    // Only an undecided extent is filled in, so an earlier choice stands. A geometry without a
    // surface counts as not extended.
    if (geom && extent() == extent_undecided)
        set_extent(geom->blend_surface() && geom->blend_surface()->parametric() ? extent_extended
                                                                                : extent_not_extended);
    return geom;
}

void trim_analytic_blend_surface(surface* sf, const bl_point_curve* first, const bl_point_curve* second) {
    if (sf == nullptr || first == nullptr || second == nullptr) return;
    const bool is_cone = sf->type() == cone_type;
    if (!is_cone && sf->type() != torus_type) return;
    // An unbounded spring (a cylinder's generator) has no middle; any of its points lies at
    // the same angle, so its parameter 0 stands for it.
    const interval spring_range = first->param_range();
    const double t = spring_range.finite() ? spring_range.mid_pt() : 0.0;
    const par_pos p1 = sf->param(first->eval_position(t));
    const par_pos p2 = sf->param(second->eval_position(t));
    // The angle across the blend is v on a cone, round its axis, and u on a torus, round its tube.
    double a = is_cone ? p1.v : p1.u;
    double b = is_cone ? p2.v : p2.u;
    // Angles on either side of the seam look almost a turn apart, so the smaller is raised by a
    // full turn to give the shorter arc. In radians, 0.2 and 6.0 become 6.483 and 6.0, an arc of
    // 0.483 instead of 5.8.
    if (std::fabs(a - b) > rounded_half_turn) (a < b ? a : b) += rounded_full_turn;
    const interval arc(std::min(a, b), std::max(a, b));
    if (is_cone) {
        sf->limit_v(arc);
        return;
    }
    sf->limit_u(arc);
    // A raised arc can fall outside the torus's u range and leave nothing. The empty limit is
    // lifted first, so that the new one is not cut against it, and the arc is tried one turn
    // lower.
    if (sf->param_range_u().empty()) {
        sf->unlimit_u();
        sf->limit_u(interval(arc.start_pt() - rounded_full_turn, arc.end_pt() - rounded_full_turn));
    }
}

int ATT_BL_CR::cached_spine(curve*& spine, bs2_curve& pcur1, bs2_curve& pcur2, int& swapped) const {
    // Cleared first, so that a return of 0 leaves the caller with nulls and nothing to free.
    spine = nullptr;
    pcur1 = pcur2 = nullptr;
    swapped = 0;
    ENTITY_LIST* list = attributes();
    if (earmark() == nullptr || list == nullptr) return 0;
    support_entity* mine1 = support();
    support_entity* mine2 = mine1 ? mine1->next() : nullptr;
    if (mine2 == nullptr) return 0;
    for (int i = 0; i < list->count(); ++i) {
        ENTITY* e = (*list)[i];
        // An ENTITY_LIST keeps the slots of removed entries, so count() includes them and they
        // must be skipped.
        if (e == nullptr || e == LIST_ENTRY_DELETED || e == this || !is_ATT_BL_CR(e)) continue;
        const auto* other = static_cast<const ATT_BL_CR*>(e);
        if (other->spine_ == nullptr) continue;
        support_entity* o1 = other->support();
        support_entity* o2 = o1 ? o1->next() : nullptr;
        if (o2 == nullptr) continue;
        int order = -1;
        if (o1->entity() == mine1->entity() && o2->entity() == mine2->entity()) order = 0;
        else if (o1->entity() == mine2->entity() && o2->entity() == mine1->entity()) order = 1;
        if (order < 0) continue;
        // The same two entities can have more than one spine, so a match also needs the earmark's
        // point to lie on it.
        if (!other->spine_->test_point_tol(earmark()->ref_point, 0.0)) continue;
        spine = other->spine_->make_copy();
        // The copies pass to the caller. The parameter curves stay in the sibling's order: if this
        // blend has A, B and the sibling B, A, pcur1 goes with B and swapped is 1. Either may be
        // null despite the return of 1.
        pcur1 = o1->other_pp_pcur() ? bs2_curve_copy(o1->other_pp_pcur()->bs2()) : nullptr;
        pcur2 = o2->other_pp_pcur() ? bs2_curve_copy(o2->other_pp_pcur()->bs2()) : nullptr;
        swapped = order;
        return 1;
    }
    return 0;
}

void ATT_BL_CR::save_common(ENTITY_LIST& list) const {
    if (sheet_faces_made()) abl_raise(ABL_ATTRIB_BAD_PROC);
    write_id_level(class_type_name(), class_level());
    ATT_BL_ENT_ENT::save_common(list);
    // restore_common must read in the same order: the base data, then the radius. The cached spine
    // is not written.
    write_real(radius_);
}

void ATT_BL_CR::restore_common() {
    ATT_BL_ENT_ENT::restore_common();
    radius_ = read_real();
}

void ATT_BL_CR::copy_common(ENTITY_LIST& list, const ATT_BL_CR* from, SCAN_TYPE reason) {
    ATT_BL_ENT_ENT::copy_common(list, from, reason);
    radius_ = from->radius_;
    delete spine_;
    // A copy of its own, because each attribute deletes its spine_ in the destructor.
    spine_ = from->spine_ ? from->spine_->make_copy() : nullptr;
}

// The radius and the spine are not entities, so this class adds nothing to the base class's scan
// or pointer fixing.
void ATT_BL_CR::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATT_BL_ENT_ENT::copy_scan_common(list, reason);
}

void ATT_BL_CR::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATT_BL_ENT_ENT::fix_common(array, reason); }

void ATT_BL_CR::fixup_copy(ATT_BL_CR* copy) const { ATT_BL_ENT_ENT::fixup_copy(copy); }

void ATT_BL_CR::debug_common(FILE* fp) const {
    ATT_BL_ENT_ENT::debug_common(fp);
    if (fp) debug_real("Radius", radius_, fp);
}
