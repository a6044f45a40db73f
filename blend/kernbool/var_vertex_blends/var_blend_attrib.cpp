// ATTRIB_VAR_BLEND: its data, v ranges, radius, saved record, copies and answers to model
// changes. The neighbour queries and sequence functions are in var_blend_sequences.cpp. Record
// and mended behaviours: docs/blending.md, "Variable-radius blends".
#include "rondix/var_blend_attrib.hxx"

#include <cmath>
#include <utility>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/spline_library.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/plane.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_radius.hxx"

ENTITY_IMPLEMENT(ATTRIB_VAR_BLEND, ATTRIB_FFBLEND, "attrib_var_blend")
ENTITY_RESTORE_DEF(ATTRIB_VAR_BLEND, ATTRIB_FFBLEND_subclasses)

const enum_table radius_forms_table[] = {{unknown, "unknown"},
                                         {two_ends, "two_ends"},
                                         {functional, "functional"},
                                         {fixed_width, "fixed_width"},
                                         {enum_table_end, nullptr}};

// The words in both tables go into records written at version 200 or later, and restore_common
// looks them up again. Changing a word therefore changes the file format.
const enum_table var_cross_section_table[] = {{unknown_section, "unknown"},
                                              {circular_section, "circular"},
                                              {thumbweights_section, "thumbweights"},
                                              {enum_table_end, nullptr}};

// Does nothing when run. Referring to it is enough to make the linker take this object file, with
// its static data, out of a static library.
void link_in_ATTRIB_VAR_BLEND() {}

namespace {

// Gives null when the owner is not an edge, so callers test the result before use. The const_cast
// lets const queries share this helper with methods that change the attribute.
EDGE* owner_edge(const ENTITY* owner) { return is_EDGE(owner) ? static_cast<EDGE*>(const_cast<ENTITY*>(owner)) : nullptr; }

// A null edge counts as forward.
bool edge_reversed(const EDGE* e) { return e != nullptr && e->sense() == REVERSED; }

bs2_curve copy_fcn(bs2_curve f) { return f != nullptr ? bs2_curve_copy(f) : nullptr; }

// The first coordinate (the radius) of a radius function at v.
double fcn_radius(bs2_curve f, double v) { return bs2_curve_position(v, f).u; }

}  // namespace

// With no def_curve the owner edge's own curve is taken, along with the edge's sense relative to
// it. The sequence ends may be null, in which case the owner edge stands for them in
// edge_seq_start() and edge_seq_end().
ATTRIB_VAR_BLEND::ATTRIB_VAR_BLEND(ENTITY* owner, CURVE* def_curve, interval* v_range, double setback_at_start,
                                   double setback_at_end, FACE* left, FACE* right, EDGE* first, EDGE* last,
                                   double setback_diff_at_start, double setback_diff_at_end, int sbdiff_set_at_start,
                                   int sbdiff_set_at_end)
    : ATTRIB_FFBLEND(owner, setback_at_start, setback_at_end, left, right, setback_diff_at_start,
                     setback_diff_at_end, sbdiff_set_at_start, sbdiff_set_at_end, bl_how_default, bl_stat_unset),
      first_edge_(first),
      last_edge_(last) {
    if (def_curve != nullptr) {
        def_curve_ = def_curve;
    } else if (EDGE* e = owner_edge(owner)) {
        def_curve_ = e->geometry();
        edge_sense_ = edge_reversed(e) ? 1 : 0;
    }
    // This use count is given back in lose(), not in the destructor.
    if (def_curve_ != nullptr) def_curve_->add();
    // Must come last: v_range_from_edge() reads both def_curve_ and edge_sense_, which are settled
    // just above.
    v_range_ = v_range != nullptr ? *v_range : v_range_from_edge();
}

// Serves copy(). The radius functions are duplicated because each attribute deletes its own, while
// the defining curve is shared by use count.
ATTRIB_VAR_BLEND::ATTRIB_VAR_BLEND(const ATTRIB_VAR_BLEND* other)
    : ATTRIB_FFBLEND(other),
      def_curve_(other->def_curve_),
      v_range_(other->v_range_),
      calibrated_(other->calibrated_),
      rad_start_param_(other->rad_start_param_),
      rad_end_param_(other->rad_end_param_),
      radius_form_(other->radius_form_),
      start_rad_(other->start_rad_),
      end_rad_(other->end_rad_),
      left_fcn_(copy_fcn(other->left_fcn_)),
      rads_different_(other->rads_different_),
      first_edge_(other->first_edge_),
      last_edge_(other->last_edge_),
      edge_sense_(other->edge_sense_),
      fixed_width_(other->fixed_width_),
      cross_section_(other->cross_section_),
      thumbweight1_(other->thumbweight1_),
      thumbweight2_(other->thumbweight2_) {
    // When one function serves both sides, the two pointers are equal, and the copy must keep them
    // so. The destructor and free_radius_functions() compare the pointers to decide whether there
    // are one or two curves to delete.
    right_fcn_ = other->right_fcn_ != other->left_fcn_ ? copy_fcn(other->right_fcn_) : left_fcn_;
    if (def_curve_ != nullptr) def_curve_->add();
    // The blend surface is shared, the contacts copied; the cached geometry is the base's.
    blend_surf_ = other->blend_surf_;
    if (blend_surf_) blend_surf_->add_ref();
    if (other->contacts_) contacts_ = new list_of_contacts(*other->contacts_);
}

// Releases what the attribute owns outright: contacts, its reference on the blend surface and the
// radius functions. The defining curve is an entity whose use is dropped in lose() instead.
ATTRIB_VAR_BLEND::~ATTRIB_VAR_BLEND() {
    check_destroy();
    delete contacts_;
    if (blend_surf_) blend_surf_->remove_ref();
    if (right_fcn_ != left_fcn_) bs2_curve_delete(right_fcn_);
    bs2_curve_delete(left_fcn_);
}

// backup() comes before the pointer is cleared so that the history keeps the old value. Clearing
// it also means that a second call does not remove the use twice.
void ATTRIB_VAR_BLEND::lose() {
    if (def_curve_ != nullptr) {
        backup();
        def_curve_->remove();
        def_curve_ = nullptr;
    }
    ATTRIB_FFBLEND::lose();
}

// Equal pointers mean one shared function, so the right one is deleted only when it differs from
// the left. Both end up null, and callers then store the new functions or leave the form without
// any.
void ATTRIB_VAR_BLEND::free_radius_functions() {
    if (right_fcn_ != left_fcn_) bs2_curve_delete(right_fcn_);
    bs2_curve_delete(left_fcn_);
    left_fcn_ = right_fcn_ = nullptr;
}

// ---- defining curve and ranges -------------------------------------------------------------

CURVE* ATTRIB_VAR_BLEND::def_curve() {
    // Adopts the owner edge's curve on first demand, which changes the attribute and so needs
    // backup() and a use count. Const methods go through defining_curve_or_edge(), which finds the
    // same curve without storing it.
    if (def_curve_ == nullptr) {
        if (EDGE* e = owner_edge(owner()); e != nullptr && e->geometry() != nullptr) {
            backup();
            def_curve_ = e->geometry();
            def_curve_->add();
        }
    }
    return def_curve_;
}

// A null stored end means that the sequence stops at the owner edge. The result is still null if
// the owner is not an edge.
EDGE* ATTRIB_VAR_BLEND::edge_seq_start() const { return first_edge_ != nullptr ? first_edge_ : owner_edge(owner()); }
EDGE* ATTRIB_VAR_BLEND::edge_seq_end() const { return last_edge_ != nullptr ? last_edge_ : owner_edge(owner()); }

// Works out v from the edge's end positions on the defining curve. v increases along the blend, so
// it equals the curve parameter t when the sense is forward and -t when reversed. The result is
// empty without a curve equation, and is the curve's whole range when the owner is not an edge.
interval ATTRIB_VAR_BLEND::v_range_from_edge() const {
    EDGE* edge = owner_edge(owner());
    const CURVE* holder = def_curve_ != nullptr ? def_curve_ : (edge != nullptr ? edge->geometry() : nullptr);
    if (holder == nullptr || !holder->has_equation()) return interval();
    const curve& c = holder->equation();
    if (edge == nullptr) return c.param_range();
    double t0 = c.param(edge->start_pos());
    double t1 = c.param(edge->end_pos());
    interval range = c.param_range();
    // An unbounded curve has no length to wrap by, so the end parameters are used as they are.
    if (!range.finite()) return edge_sense_ ? interval(-t0, -t1) : interval(t0, t1);
    double length = range.end_pt() - range.start_pt();
    if (c.periodic()) {
        bool moved = false;
        // A point on the seam of a periodic curve may come back as either end of the range. For a
        // forward closed edge on [0, 6] with both ends found at 0, t1 moves to 6 and the result is
        // [0, 6] instead of a zero-length range.
        if (std::fabs(t0 - range.end_pt()) < resnor) {
            t0 = range.start_pt();
            moved = true;
        }
        if (std::fabs(t1 - range.start_pt()) < resnor) {
            t1 = range.end_pt();
            moved = true;
        }
        // An interval holds its ends in order, so a reversed closed edge gets
        // [-R.end, -R.start] rather than an inverted range.
        if (moved) return edge_sense_ ? interval(-t0, -t1) : interval(t0, t1);
    }
    // Against the curve t must fall from start to end, so t0 has to exceed t1. On a range [0, 6]
    // with t0 = 1 and t1 = 4 the edge crosses the seam: t1 becomes -2 and v runs over [-1, 2].
    if (edge_sense_) {
        if (t0 <= t1) {
            if (range.start_pt() >= t0) t0 += length;
            else t1 -= length;
        }
        return interval(-t0, -t1);
    }
    // Forward, t must rise. On a range [0, 6] with t0 = 5 and t1 = 1, t1 becomes 7 and v is [5,
    // 7], which runs past the seam. A start already at the range's end is moved back by one length
    // instead.
    if (t0 >= t1) {
        if (range.end_pt() > t0) t1 += length;
        else t0 -= length;
    }
    return interval(t0, t1);
}

// Prefers the stored range and falls back on the edge. base_v_range() has the opposite preference,
// so the two differ once the stored range has been set to something other than the edge's own
// extent.
interval ATTRIB_VAR_BLEND::v_param_range() const { return v_range_.empty() ? base_v_range() : v_range_; }

// The range of the owner edge itself, whatever has been stored, with the stored range used only
// when the edge gives none. It can still be empty if neither is known.
interval ATTRIB_VAR_BLEND::base_v_range() const {
    interval from_edge = v_range_from_edge();
    return from_edge.empty() ? v_range_ : from_edge;
}

// The v values at which the start and end radii apply: the calibrated pair if there is one,
// otherwise the ends of the owner edge's range.
interval ATTRIB_VAR_BLEND::rad_param_range() const {
    return calibrated_ ? interval(rad_start_param_, rad_end_param_) : base_v_range();
}

// A calibrated radius keeps its own parameters when the range changes. An uncalibrated one has
// them moved to the new ends.
void ATTRIB_VAR_BLEND::set_v_range(interval range) {
    backup();
    v_range_ = range;
    if (!calibrated_) follow_v_range();
}

// While uncalibrated the radius parameters are the ends of the stored v range; a record or a
// copy, which hold them only when calibrated, keeps that so.
void ATTRIB_VAR_BLEND::follow_v_range() {
    // An empty range has no ends to copy, so the previous radius parameters stay.
    if (v_range_.empty()) return;
    rad_start_param_ = v_range_.start_pt();
    rad_end_param_ = v_range_.end_pt();
}

// From here on set_v_range() leaves these two values alone, and they are saved, copied and
// compared as data in their own right.
void ATTRIB_VAR_BLEND::set_calibration(double start_param, double end_param) {
    backup();
    calibrated_ = 1;
    rad_start_param_ = start_param;
    rad_end_param_ = end_param;
}

// A fixed-width blend has no radius function, so any held ones are freed and the two-sided flag is
// cleared with them.
void ATTRIB_VAR_BLEND::set_fixed_width(double width) {
    backup();
    free_radius_functions();
    radius_form_ = fixed_width;
    fixed_width_ = width;
    rads_different_ = 0;
}

// The weights are stored whatever the form, but they are saved, compared and swapped only for
// thumbweights_section. The first and second weights belong to the two sides, which is why
// reverse() exchanges them.
void ATTRIB_VAR_BLEND::set_cross_section(var_cross_section_form form, double first_weight, double second_weight) {
    backup();
    cross_section_ = form;
    thumbweight1_ = first_weight;
    thumbweight2_ = second_weight;
}

namespace {

// The parameter on c of the middle of the segend's cross coedge's edge, or of its cross curve.
bool segend_mid_point(segend* s, position& p) {
    // A false result means that there is no cross geometry to measure from, and p is then left
    // untouched.
    if (s == nullptr) return false;
    // The coedge's edge takes precedence over the bare cross curve. If that edge has no equation
    // the search stops here and does not fall back on the curve.
    if (s->cross_sh_coed != nullptr && s->cross_sh_coed->edge() != nullptr) {
        EDGE* e = s->cross_sh_coed->edge();
        if (e->geometry() == nullptr || !e->geometry()->has_equation()) return false;
        // The edge's parameter range runs in the edge's direction, so the midpoint must be
        // evaluated on a copy of the curve turned to match. The copy belongs to this function and
        // is deleted once the point is taken.
        curve* c = e->geometry()->trans_curve(nullptr, e->sense() == REVERSED);
        p = c->eval_position(e->param_range().mid_pt());
        delete c;
        return true;
    }
    if (s->cross_curve != nullptr) {
        p = s->cross_curve->eval_position(s->cross_curve->param_range().mid_pt());
        return true;
    }
    return false;
}

}  // namespace

// Sets the v range from the cross geometry at the two segends by dropping each mid point
// perpendicularly onto the defining curve. It also records the foot in each segend as its spine
// data. Without a stored curve equation nothing changes.
void ATTRIB_VAR_BLEND::update_v_range_from_faces(segend* start, segend* end) {
    if (def_curve_ == nullptr || !def_curve_->has_equation()) return;
    backup();
    plane pl = def_plane();
    const curve& c = def_curve_->equation();
    double tp = c.param(pl.root_point());
    unit_vector d = c.eval_direction(tp);
    bool along = d % pl.normal() > 0.0;
    // The blend should run with the defining plane's normal. If the sense disagrees, the whole
    // blend is reversed, not just the flag, so that end radii and sided data stay matched to the
    // new direction.
    if (along != (edge_sense_ == 0)) reverse();
    const curve& dc = def_curve_->equation();
    auto foot = [&](segend* s) {
        position p;
        // A segend without usable cross geometry gets the parameter of the plane's root point, and
        // its spine fields are not set.
        if (!segend_mid_point(s, p)) return tp;
        position at;
        unit_vector tangent;
        double t = 0.0;
        dc.point_perp(p, at, tangent, nullptr, &t);
        s->spine_pos = at;
        s->spine_par = t;
        s->spine_dir = tangent;
        s->spine_set = 1;
        return t;
    };
    double t_start = foot(start);
    double t_end = foot(end);
    // The feet are curve parameters and v is negated on a reversed sense: t_start = 5 and t_end =
    // 2 give v = [-5, -2].
    v_range_ = edge_sense_ ? interval(-t_start, -t_end) : interval(t_start, t_end);
}

// Finds the sense geometrically, by comparing the curve's tangent at the edge's mid point with the
// edge's direction there. Only the flag changes: the v range and radii are not turned round as
// reverse() would do.
void ATTRIB_VAR_BLEND::set_edge_sense() {
    EDGE* e = owner_edge(owner());
    if (e == nullptr) return;
    const CURVE* holder = def_curve_ != nullptr ? def_curve_ : e->geometry();
    if (holder == nullptr || !holder->has_equation()) return;
    position mid = e->mid_pos();
    unit_vector tangent = holder->equation().point_direction(mid);
    backup();
    edge_sense_ = tangent % edge_mid_dir(e) > 0.0 ? 0 : 1;
}

// ---- radius --------------------------------------------------------------------------------

int ATTRIB_VAR_BLEND::set_radius(radius_forms form, double r0, double r1) {
    // Another form is refused with 0 before anything is backed up or changed.
    if (form != two_ends) return 0;
    backup();
    free_radius_functions();
    radius_form_ = two_ends;
    start_rad_ = r0;
    end_rad_ = r1;
    rads_different_ = 0;
    set_surface_radius();
    return 1;
}

// Takes over fcn: both sides point to it, and the attribute deletes it later. The held functions
// are freed first, so fcn must not be the one already stored.
int ATTRIB_VAR_BLEND::set_radius(radius_forms form, bs2_curve_def* fcn) {
    if (form != functional) return 0;
    backup();
    free_radius_functions();
    radius_form_ = functional;
    left_fcn_ = right_fcn_ = fcn;
    rads_different_ = 0;
    set_surface_radius();
    return 1;
}

// Builds a new radius object for one side, 1 for the left and any other value for the right. A
// functional radius gets its own copy of the curve, so the object does not depend on how long this
// attribute's function lives. The fixed-width and unknown forms give null.
var_radius* ATTRIB_VAR_BLEND::local_make_radius_object(int which) {
    switch (radius_form_) {
    case two_ends: return new var_rad_two_ends(start_rad_, end_rad_);
    case functional: {
        bs2_curve f = which == 1 ? left_fcn_ : right_fcn_;
        return f != nullptr ? new var_rad_functional(bs2_curve_copy(f)) : nullptr;
    }
    default: return nullptr;
    }
}

var_radius* ATTRIB_VAR_BLEND::make_radius_object() { return local_make_radius_object(1); }
// Makes the right side's radius, given the left's. When both sides are equal it hands back r
// itself, so the caller may hold one object under two names and must not delete it twice.
var_radius* ATTRIB_VAR_BLEND::make_radius_object(var_radius* r) {
    return rads_different_ ? local_make_radius_object(2) : r;
}

// Reads a functional radius at the ends of the function's own range, while blend_size() reads it
// at the ends of the v range. A result of -1 means that the form has no end radius to give, as
// with fixed_width.
double ATTRIB_VAR_BLEND::eval_end_radius(int at_start) {
    if (radius_form_ == two_ends) return at_start ? start_rad_ : end_rad_;
    if (radius_form_ == functional && left_fcn_ != nullptr) {
        interval r = bs2_curve_range(left_fcn_);
        return fcn_radius(left_fcn_, at_start ? r.start_pt() : r.end_pt());
    }
    return -1.0;
}

double ATTRIB_VAR_BLEND::blend_size(int at_start) const {
    double size = 0.0;
    switch (radius_form_) {
    case two_ends: size = at_start ? start_rad_ : end_rad_; break;
    case functional:
        if (left_fcn_ != nullptr) {
            interval v = v_param_range();
            double at = at_start ? v.start_pt() : v.end_pt();
            size = fcn_radius(left_fcn_, at);
            // With two different radii the larger one gives the size at this end.
            if (rads_different_ && right_fcn_ != nullptr) size = std::max(size, fcn_radius(right_fcn_, at));
        }
        break;
    case fixed_width: size = fixed_width_; break;
    default: size = 0.0; break;
    }
    // A negative radius counts as no size at all.
    return size < 0.0 ? 0.0 : size;
}

// The tests differ by form: two-end radii must be exactly 0, while functions and widths count as
// zero within resabs. An unknown form is never zero.
int ATTRIB_VAR_BLEND::is_zero() const {
    switch (radius_form_) {
    case two_ends: return start_rad_ == 0.0 && end_rad_ == 0.0;
    case functional:
        if (!bs2_radius_is_zero(left_fcn_, resabs)) return 0;
        return !rads_different_ || bs2_radius_is_zero(right_fcn_, resabs);
    case fixed_width: return fixed_width_ < resabs;
    default: return 0;
    }
}

bl_continuity ATTRIB_VAR_BLEND::continuity() const {
    if (static_cast<int>(cross_section_) == 4) return curvature_continuous;
    // A weight near zero on either side is enough to lose tangency: weights 0 and 1 give
    // position_continuous, while 0.5 and 1 give slope_continuous.
    if (cross_section_ == thumbweights_section && (thumbweight1_ < resnor || thumbweight2_ < resnor))
        return position_continuous;
    return slope_continuous;
}

// ---- geometry ------------------------------------------------------------------------------

void ATTRIB_VAR_BLEND::remove_geometry() {
    backup();
    drop_cache();
    if (contacts_) contacts_->remove_all();
    if (blend_surf_) blend_surf_->remove_ref();
    blend_surf_ = nullptr;
}

// The v value where the blend stops short of the edge's end. The setback is a length, so it is
// divided by the curve's speed at that end, an estimate that takes the speed as constant over the
// setback.
double ATTRIB_VAR_BLEND::setback_param(int at_start) const {
    interval range = base_v_range();
    if (range.empty()) return 0.0;
    double p = at_start ? range.start_pt() : range.end_pt();
    double s = at_start ? setback_at_start() : setback_at_end();
    if (s > 0.0 && def_curve_ != nullptr && def_curve_->has_equation()) {
        // The curve is evaluated at its own parameter, which is -p on a reversed sense. With speed
        // 4 and setback 2 the shift is 0.5, so a start at 1 becomes 1.5 and an end at 3 becomes
        // 2.5. A speed near zero leaves p unshifted to avoid the division.
        double k = def_curve_->equation().eval_deriv(edge_sense_ ? -p : p).len();
        if (k >= resnor) p += at_start ? s / k : -s / k;
    }
    return p;
}

// The defining curve, or the owner edge's curve while none is stored (as def_curve() takes it).
const CURVE* ATTRIB_VAR_BLEND::defining_curve_or_edge() const {
    if (def_curve_ != nullptr) return def_curve_;
    EDGE* e = owner_edge(owner());
    return e != nullptr ? e->geometry() : nullptr;
}

position ATTRIB_VAR_BLEND::def_crv_end_pos(int at_start) const {
    interval range = v_param_range();
    const CURVE* c = defining_curve_or_edge();
    if (c == nullptr || !c->has_equation() || range.empty()) return position(0, 0, 0);
    return c->equation().eval_position(at_start ? range.start_pt() : range.end_pt());
}

vector ATTRIB_VAR_BLEND::def_crv_end_tan(int at_start) const {
    interval range = v_param_range();
    const CURVE* c = defining_curve_or_edge();
    if (c == nullptr || !c->has_equation() || range.empty()) return vector(0, 0, 0);
    return c->equation().eval_deriv(at_start ? range.start_pt() : range.end_pt());
}

// ---- model changes -------------------------------------------------------------------------

void ATTRIB_VAR_BLEND::split_owner(ENTITY* new_piece) {
    backup();
    ATTRIB_FFBLEND::split_owner(new_piece);
}

void ATTRIB_VAR_BLEND::trans_owner(const transf& t) {
    backup();
    // The base turns the blend's sides round on a reflection of an edge between faces (the
    // edge keeps its direction there, so v does not change: see reverse()), or swaps the
    // convexity elsewhere.
    reflecting_ = true;
    try {
        ATTRIB_FFBLEND::trans_owner(t);
    } catch (...) {
        // The flag must be cleared on a failure too, or a later ordinary reverse() would swap only
        // the sided data and leave v and the sense as they were.
        reflecting_ = false;
        throw;
    }
    reflecting_ = false;
    // A scaling can be negative, but radii and widths only change by its size. A transform whose
    // factor is 1 within resnor leaves them exactly as they were.
    double s = std::fabs(t.scaling());
    if (1.0 - resnor < s && s < 1.0 + resnor) return;
    switch (radius_form_) {
    case two_ends:
        start_rad_ *= s;
        end_rad_ *= s;
        break;
    case functional: {
        // The scaled functions are made from the old ones, so they must exist before the old ones
        // are freed. One shared function is scaled once and stays shared.
        bs2_curve left = bs2_radius_scaled(left_fcn_, s);
        bs2_curve right = rads_different_ ? bs2_radius_scaled(right_fcn_, s) : left;
        free_radius_functions();
        left_fcn_ = left;
        right_fcn_ = right;
        break;
    }
    case fixed_width: fixed_width_ *= s; break;
    default: break;
    }
}

// Turns the blend to run the other way, or only exchanges its sides during a reflection. In the
// full case v changes sign, so radii, functions, range and sense must all change together. The
// defining curve itself is untouched.
void ATTRIB_VAR_BLEND::reverse() {
    backup();
    if (reflecting_) {
        // A mirror of the edge's faces: the edge runs as before, so only the sided data swap.
        if (rads_different_) std::swap(left_fcn_, right_fcn_);
        if (cross_section_ == thumbweights_section) std::swap(thumbweight1_, thumbweight2_);
        return;
    }
    if (radius_form_ == two_ends) {
        std::swap(start_rad_, end_rad_);
        // The radius parameters are v values: along the reversed edge they are negated too.
        double s = rad_start_param_;
        // Both values are negated and exchanged so that they stay in order: [2, 5] becomes [-5,
        // -2].
        rad_start_param_ = -rad_end_param_;
        rad_end_param_ = -s;
    } else if (radius_form_ == functional) {
        bs2_radius_reverse(left_fcn_);
        // When the sides share one function it has already been reversed above, and a second
        // reversal through the other pointer would undo that.
        if (rads_different_) {
            bs2_radius_reverse(right_fcn_);
            std::swap(left_fcn_, right_fcn_);
        }
    }
    if (!v_range_.empty()) v_range_ = interval(-v_range_.end_pt(), -v_range_.start_pt());
    edge_sense_ = edge_sense_ ? 0 : 1;
    if (cross_section_ == thumbweights_section) std::swap(thumbweight1_, thumbweight2_);
}

ATTRIB_BLEND* ATTRIB_VAR_BLEND::copy() const { return new ATTRIB_VAR_BLEND(this); }

int ATTRIB_VAR_BLEND::operator==(const ATTRIB_BLEND& other) const {
    // The cast below relies on this test of the exact class.
    if (other.identity() != identity()) return 0;
    if (!ATTRIB_FFBLEND::operator==(other)) return 0;
    const auto& o = static_cast<const ATTRIB_VAR_BLEND&>(other);
    // Compares the effective ranges, so a stored range and one worked out from the edge count as
    // equal when their ends agree within resabs.
    interval a = v_param_range(), b = o.v_param_range();
    if (a.empty() != b.empty()) return 0;
    if (!a.empty() && (std::fabs(a.start_pt() - b.start_pt()) >= resabs || std::fabs(a.end_pt() - b.end_pt()) >= resabs))
        return 0;
    if (radius_form_ != o.radius_form_ || cross_section_ != o.cross_section_) return 0;
    if (cross_section_ == thumbweights_section &&
        (std::fabs(thumbweight1_ - o.thumbweight1_) >= resnor || std::fabs(thumbweight2_ - o.thumbweight2_) >= resnor))
        return 0;
    switch (radius_form_) {
    case two_ends:
        if (std::fabs(start_rad_ - o.start_rad_) >= resabs || std::fabs(end_rad_ - o.end_rad_) >= resabs) return 0;
        // Calibration is compared whenever either side is calibrated, so that a == b and
        // b == a always agree.
        if (calibrated_ || o.calibrated_) {
            if (calibrated_ != o.calibrated_) return 0;
            if (std::fabs(rad_start_param_ - o.rad_start_param_) >= resabs ||
                std::fabs(rad_end_param_ - o.rad_end_param_) >= resabs)
                return 0;
        }
        return 1;
    case functional:
        // The flags must agree before the right functions are looked at. With one radius on both
        // sides, comparing the left functions is enough.
        if (rads_different_ != o.rads_different_) return 0;
        if ((left_fcn_ == nullptr) != (o.left_fcn_ == nullptr)) return 0;
        if (left_fcn_ != nullptr && !bs2_curve_same(left_fcn_, o.left_fcn_, 0.0)) return 0;
        if (rads_different_ && right_fcn_ != nullptr && o.right_fcn_ != nullptr &&
            !bs2_curve_same(right_fcn_, o.right_fcn_, 0.0))
            return 0;
        return 1;
    case fixed_width: return std::fabs(fixed_width_ - o.fixed_width_) < resabs;
    default: return 1;
    }
}

// A looser test than operator==: it asks for the same form and the same curve entity with the same
// direction, but does not compare this class's radius values or v ranges. other_reversed flips the
// other's sense first, so 1 is compared as 0.
int ATTRIB_VAR_BLEND::same_blend(ATTRIB_VAR_BLEND* other, int other_reversed) {
    if (other == nullptr || !ATTRIB_FFBLEND::operator==(*other)) return 0;
    int other_sense = other_reversed ? 1 - other->edge_sense_ : other->edge_sense_;
    return radius_form() == other->radius_form() && def_curve_ == other->def_curve_ && edge_sense_ == other_sense;
}

// ---- saved record --------------------------------------------------------------------------

void ATTRIB_VAR_BLEND::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_FFBLEND::save_common(list);
    write_ptr(def_curve_, list);
    interval v = v_range_;
    // An empty range is written as 0 and -1, a pair with its end before its start, which
    // restore_common() turns back into an empty range.
    write_real(v.empty() ? 0.0 : v.start_pt());
    write_real(v.empty() ? -1.0 : v.end_pt());
    write_logical(calibrated_ != 0, "uncalibrated", "calibrated");
    if (calibrated_) {
        write_real(rad_start_param_);
        write_real(rad_end_param_);
    }
    // Below version 200 the form is written as its number, so the enumerators' values are part of
    // the format as well as their names.
    if (save_version_number >= 200) write_enum(radius_form_, radius_forms_table);
    else write_int(radius_form_);
    switch (radius_form_) {
    case two_ends:
        write_real(start_rad_);
        write_real(end_rad_);
        break;
    case functional:
        write_logical(rads_different_ != 0, "one_radius", "two_radii");
        save_bs2_curve(left_fcn_);
        if (rads_different_) save_bs2_curve(right_fcn_);
        break;
    case fixed_width: write_real(fixed_width_); break;
    default: break;
    }
    if (save_version_number >= 200) write_enum(cross_section_, var_cross_section_table);
    else write_int(cross_section_);
    if (cross_section_ == thumbweights_section) {
        write_real(thumbweight1_);
        write_real(thumbweight2_);
    }
    // Formats before 107 hold neither the sense nor the sequence ends, so saving to one of them
    // loses a reversed sense.
    if (save_version_number >= 107) {
        write_logical(edge_sense_ != 0, "forward", "reversed");
        write_ptr(first_edge_, list);
        write_ptr(last_edge_, list);
    }
}

void ATTRIB_VAR_BLEND::restore_common() {
    ATTRIB_FFBLEND::restore_common();
    // The value read is not yet a usable pointer. It must not be followed until fix_common() has
    // replaced it, and the same holds for the two sequence ends.
    def_curve_ = reinterpret_cast<CURVE*>(read_ptr());
    double v0 = read_real();
    double v1 = read_real();
    v_range_ = v1 < v0 ? interval() : interval(v0, v1);
    calibrated_ = read_logical("uncalibrated", "calibrated") ? 1 : 0;
    if (calibrated_) {
        rad_start_param_ = read_real();
        rad_end_param_ = read_real();
    } else {
        follow_v_range();
    }
    // The old numeric form is accepted only from unknown to fixed_width, so a damaged number does
    // not become a form that the switch below does not know.
    radius_form_ = static_cast<radius_forms>(restore_version_number >= 200
                                                 ? read_enum(radius_forms_table)
                                                 : read_int_in_range(unknown, fixed_width, "radius form"));
    switch (radius_form_) {
    case two_ends:
        start_rad_ = read_real();
        end_rad_ = read_real();
        break;
    case functional: {
        rads_different_ = read_logical("one_radius", "two_radii") ? 1 : 0;
        // One function serves both sides unless the record holds a second, which then replaces the
        // right pointer only.
        left_fcn_ = right_fcn_ = restore_bs2_curve();
        if (left_fcn_ == nullptr)
            sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "variable blend radius function missing");
        if (rads_different_) {
            right_fcn_ = restore_bs2_curve();
            if (right_fcn_ == nullptr)
                sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "variable blend right radius function missing");
        }
        break;
    }
    case fixed_width: fixed_width_ = read_real(); break;
    default: break;
    }
    cross_section_ = static_cast<var_cross_section_form>(
        restore_version_number >= 200 ? read_enum(var_cross_section_table)
                                      : read_int_in_range(unknown_section, thumbweights_section, "cross section"));
    if (cross_section_ == thumbweights_section) {
        thumbweight1_ = read_real();
        thumbweight2_ = read_real();
    }
    if (restore_version_number >= 107) {
        edge_sense_ = read_logical("forward", "reversed") ? 1 : 0;
        first_edge_ = reinterpret_cast<EDGE*>(read_ptr());
        last_edge_ = reinterpret_cast<EDGE*>(read_ptr());
    } else {
        edge_sense_ = 0;
        first_edge_ = last_edge_ = nullptr;  // the owner, once the pointers are fixed
    }
}

// ---- copies --------------------------------------------------------------------------------

void ATTRIB_VAR_BLEND::copy_common(ENTITY_LIST& list, const ATTRIB_VAR_BLEND* from, SCAN_TYPE reason) {
    ATTRIB_FFBLEND::copy_common(list, from, reason);
    def_curve_ = reinterpret_cast<CURVE*>(copy_ptr(from->def_curve_, list));
    first_edge_ = reinterpret_cast<EDGE*>(copy_ptr(from->first_edge_, list));
    last_edge_ = reinterpret_cast<EDGE*>(copy_ptr(from->last_edge_, list));
    v_range_ = from->v_range_;
    edge_sense_ = from->edge_sense_;
    calibrated_ = from->calibrated_;
    if (calibrated_) {
        rad_start_param_ = from->rad_start_param_;
        rad_end_param_ = from->rad_end_param_;
    } else {
        // Relies on v_range_ having been copied already.
        follow_v_range();
    }
    radius_form_ = from->radius_form_;
    rads_different_ = from->rads_different_;
    // Any functions that this object holds must go before their pointers are overwritten below.
    free_radius_functions();
    switch (radius_form_) {
    case two_ends:
        start_rad_ = from->start_rad_;
        end_rad_ = from->end_rad_;
        break;
    case functional:
        left_fcn_ = copy_fcn(from->left_fcn_);
        right_fcn_ = from->rads_different_ ? copy_fcn(from->right_fcn_) : left_fcn_;
        break;
    case fixed_width: fixed_width_ = from->fixed_width_; break;
    default: break;
    }
    cross_section_ = from->cross_section_;
    if (cross_section_ == thumbweights_section) {
        thumbweight1_ = from->thumbweight1_;
        thumbweight2_ = from->thumbweight2_;
    }
    // Equal surfaces are skipped, since the reference is already held and releasing it first could
    // destroy the surface before it was added again.
    if (from->blend_surf_ != blend_surf_) {
        if (blend_surf_) blend_surf_->remove_ref();
        blend_surf_ = from->blend_surf_;
        if (blend_surf_) blend_surf_->add_ref();
    }
    // Contacts already held here stay if the source has none. The pointer test also keeps a list
    // from being deleted before it is copied from itself.
    if (from->contacts_ && from->contacts_ != contacts_) {
        delete contacts_;
        contacts_ = new list_of_contacts(*from->contacts_);
    }
}

// Lists the same three entities that copy_common() passes to copy_ptr(), so the two must be kept
// in step when a pointer is added.
void ATTRIB_VAR_BLEND::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_FFBLEND::copy_scan_common(list, reason);
    if (def_curve_ != nullptr) list.add(def_curve_);
    if (first_edge_ != nullptr) list.add(first_edge_);
    if (last_edge_ != nullptr) list.add(last_edge_);
}

void ATTRIB_VAR_BLEND::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_FFBLEND::fix_common(array, reason);
    def_curve_ = fix_ptr(array, def_curve_, is_CURVE, "defining curve");
    // The use is counted here because neither restore_common() nor copy_common() could do so
    // before the pointer was real.
    if (def_curve_ != nullptr) def_curve_->add();
    ENTITY* first = read_array(array, reinterpret_cast<const ENTITY*>(first_edge_), nullptr, "first edge");
    ENTITY* last = read_array(array, reinterpret_cast<const ENTITY*>(last_edge_), nullptr, "last edge");
    // A sequence end that is not an edge is reported and dropped, so that no query ever takes
    // another kind of entity for an edge; the owner then stands for that end.
    bool bad_first = first != nullptr && !is_EDGE(first);
    bool bad_last = last != nullptr && !is_EDGE(last);
    if (bad_first || bad_last) sys_warning(kernel_vrbln_errmod.message_code(8));
    first_edge_ = bad_first ? nullptr : static_cast<EDGE*>(first);
    last_edge_ = bad_last ? nullptr : static_cast<EDGE*>(last);
}

// The history copy shares the entities and the cache as they are (one more use of the cache);
// copy_common gave it radius functions of its own.
void ATTRIB_VAR_BLEND::fixup_copy(ATTRIB_VAR_BLEND* copy) const {
    ATTRIB_FFBLEND::fixup_copy(copy);
    copy->def_curve_ = def_curve_;
    copy->first_edge_ = first_edge_;
    copy->last_edge_ = last_edge_;
    // copy_common() skips the values that the current form or flag does not use, but a history
    // copy must carry these too, so they are copied without conditions.
    copy->rad_start_param_ = rad_start_param_;
    copy->rad_end_param_ = rad_end_param_;
    copy->start_rad_ = start_rad_;
    copy->end_rad_ = end_rad_;
    copy->fixed_width_ = fixed_width_;
    copy->thumbweight1_ = thumbweight1_;
    copy->thumbweight2_ = thumbweight2_;
    // copy_common() already gave the copy a reference on this same surface. It is released before
    // the new one is added, which cannot destroy the surface because this object still holds its
    // own reference.
    if (copy->blend_surf_) copy->blend_surf_->remove_ref();
    copy->blend_surf_ = blend_surf_;
    if (blend_surf_) blend_surf_->add_ref();
    delete copy->contacts_;
    copy->contacts_ = contacts_ ? new list_of_contacts(*contacts_) : nullptr;
}

void ATTRIB_VAR_BLEND::debug_common(FILE* fp) const {
    ATTRIB_FFBLEND::debug_common(fp);
    if (fp == nullptr) return;
    if (radius_form_ == two_ends) {
        debug_string("Radius Form", "TWO ENDS", fp);
        debug_real("Start radius", start_rad_, fp);
        debug_real("End radius", end_rad_, fp);
        if (calibrated_) {
            debug_real("Rad Start param", rad_start_param_, fp);
            debug_real("Rad End param", rad_end_param_, fp);
        } else {
            debug_string("Radius", "not calibrated", fp);
        }
    } else if (radius_form_ == functional) {
        debug_string("Radius Form", "FUNCTIONAL", fp);
    } else {
        debug_string("Radius Form", "unknown", fp);
    }
    debug_old_pointer("Defining curve", def_curve_, fp);
    debug_string("Sense", edge_sense_ ? "REVERSED" : "FORWARD", fp);
    debug_string("Blend surface", blend_surf_ != nullptr ? "present" : "NULL", fp);
    if (!v_range_.empty()) {
        debug_real("Start parameter", v_range_.start_pt(), fp);
        debug_real("End parameter", v_range_.end_pt(), fp);
    }
    debug_old_pointer("First edge", first_edge_, fp);
    debug_old_pointer("Last edge", last_edge_, fp);
}

// ---- merging -------------------------------------------------------------------------------

namespace {

// The curve's parameters of a v range: v itself, or -v along a reversed sense.
interval curve_range_of(interval v, int sense) {
    // The sign change also reverses the order: v = [-5, -2] on a reversed sense is the curve range
    // [2, 5].
    if (v.empty()) return v;
    return sense ? interval(-v.end_pt(), -v.start_pt()) : v;
}

// A B-spline approximation of the equation over the range, or null.
bs3_curve approximation(const CURVE* c, interval range) {
    // An unbounded range has no end values to fit between, so it gives null, as does a curve
    // without an equation.
    if (c == nullptr || !c->has_equation() || !range.finite()) return nullptr;
    return bs3_curve_make_cur(c->equation(), range.start_pt(), range.end_pt(), resfit);
}

}  // namespace

// Takes the neighbouring edge into this blend's sequence. The steps are to find the shared vertex,
// move the sequence end on that side, check that the curves join or extend the v range, and then
// let the base class do its part.
void ATTRIB_VAR_BLEND::merge_owner(ENTITY* other, int deleting) {
    if (deleting || !is_EDGE(owner()) || !is_EDGE(other)) return;
    auto* self = static_cast<EDGE*>(owner());
    auto* that = static_cast<EDGE*>(other);
    // The flags say which end of each edge lies at the shared vertex. Edges that share both
    // vertices take the first match, this edge's end on the other's start, and edges that share
    // none are left alone.
    bool at_my_start = false, at_other_start = false;
    if (self->end() == that->start()) at_other_start = true;
    else if (self->end() == that->end()) at_other_start = false;
    else if (self->start() == that->end()) at_my_start = true;
    else if (self->start() == that->start()) at_my_start = at_other_start = true;
    else return;
    backup();
    // The other edge may carry a blend of another kind, in which case n is set and v is null, and
    // the range and sense come from the edge itself.
    auto* n = static_cast<ATTRIB_BLEND*>(find_attrib(that, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
    ATTRIB_VAR_BLEND* v = is_ATTRIB_VAR_BLEND(n) ? static_cast<ATTRIB_VAR_BLEND*>(n) : nullptr;
    // The end of this blend's sequence on the side of the shared vertex. If it is the owner edge,
    // the sequence stops here and the other edge would extend it.
    EDGE* s = at_my_start ? edge_seq_start() : edge_seq_end();
    bool sequence_ends_here = s == self;
    EDGE* joined_end = self;
    if (v != nullptr) {
        // The sequence now ends where the other blend's sequence ends on its far side. If that is
        // the other edge itself, this edge stands in for it, as the two are becoming one.
        joined_end = at_other_start ? v->edge_seq_end() : v->edge_seq_start();
        if (joined_end == that) joined_end = self;
    }
    if (at_my_start) first_edge_ = joined_end;
    else last_edge_ = joined_end;
    if (sequence_ends_here && n != nullptr) {
        // The approximations need curve parameters, so v ranges are converted back through each
        // blend's own sense, and a plain edge's range through the edge's.
        const CURVE* other_curve = v != nullptr ? v->def_curve() : that->geometry();
        interval other_range = v != nullptr ? curve_range_of(v->base_v_range(), v->edge_sense_)
                                            : curve_range_of(that->param_range(), that->sense() == REVERSED);
        bs3_curve a = approximation(other_curve, other_range);
        bs3_curve b = approximation(def_curve(), curve_range_of(v_param_range(), edge_sense_));
        // Along the curves' own direction either may come first.
        bs3_curve joined = nullptr;
        if (a != nullptr && b != nullptr) {
            // If either approximation could not be made, the join counts as failed and the merge
            // stops below.
            joined = bs3_curve_connect(b, a);
            if (joined == nullptr) joined = bs3_curve_connect(a, b);
        }
        bs3_curve_delete(a);
        bs3_curve_delete(b);
        // The join only tests that the two curves run on into each other; it is not kept.
        if (joined == nullptr) return;
        bs3_curve_delete(joined);
    }
    if (!sequence_ends_here) {
        interval theirs = v != nullptr ? v->base_v_range() : that->param_range();
        if (at_my_start == at_other_start && !theirs.empty()) theirs = interval(-theirs.end_pt(), -theirs.start_pt());
        interval mine = base_v_range();
        if (!theirs.empty() && !mine.empty()) {
            double p = at_other_start ? theirs.end_pt() : theirs.start_pt();
            // Only the end at the shared vertex moves. For edges running head to tail with mine =
            // [0, 2] and theirs = [2, 5], p is 5 and the stored range becomes [0, 5].
            set_v_range(at_my_start ? interval(p, mine.end_pt()) : interval(mine.start_pt(), p));
        }
    }
    calibrated_ = 0;
    ATTRIB_FFBLEND::merge_owner(other, deleting);
}
