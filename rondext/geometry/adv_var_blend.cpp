// The advanced variable blend ATTRIB_ADV_VAR_BLEND: its radius objects, section, bounds and loft
// edge; record "adv_var_blend", copies, model changes, the radius-form operations the blending
// library's variable-blend machinery calls, and the choice of the kernel blend surface.
#include "rondext/adv_var_blend.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "rondix/blend_graphs.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/var_blend_free_surface.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius.hxx"

#include "ent_ent_geometry.hxx"

ENTITY_IMPLEMENT(ATTRIB_ADV_VAR_BLEND, ATTRIB_VAR_BLEND, "adv_var_blend")
ENTITY_RESTORE_DEF(ATTRIB_ADV_VAR_BLEND, ATTRIB_VAR_BLEND_subclasses)

void link_in_ATTRIB_ADV_VAR_BLEND() {}

namespace {

// The save version from which the record holds the one/two radii logical.
constexpr int radii_flag_version = 202;

// Slices sampled along the blend, ends included, by the check of its bounds.
constexpr int bound_samples = 9;

// Whether the section, leaving the contact q with a sharp bound towards the other contact,
// enters the bounded face's material (a convex blend, which takes material away) or leaves it
// (a concave one, which adds material); false when it runs the other way, so that the sheet
// would add material beside the bound and take it away at the other side. Undecided (along the
// face) counts as agreeing.
bool section_leaves_bound_with_the_blend(const v_bl_contacts& slice, int side, FACE* face, int convex) {
    const position& q = side == 0 ? slice.left_pt : slice.right_pt;
    const position& other = side == 0 ? slice.right_pt : slice.left_pt;
    const vector radial = q - slice.centre;
    if (radial.len() < resabs) return true;
    const unit_vector u = normalise(radial);
    const vector chord = other - q;
    const vector tangent = chord - (chord % u) * u;
    if (tangent.len() < resabs) return true;
    const double into_outside = normalise(tangent) % zq_get_face_normal(face, q);
    return convex ? into_outside <= resnor : into_outside >= -resnor;
}

// Whether the contact q lies beyond the smooth bound: on the far side of the bounding edge from
// the face (within resabs), at a foot within the edge's range. The face lies on the left of its
// coedge of the edge, looking along the outward normal. False when the edge bounds no loop of the
// face (nothing to be beyond) or the foot falls past the edge's ends.
bool beyond_smooth_bound(const position& q, EDGE* bound, FACE* face) {
    COEDGE* on_face = nullptr;
    for (COEDGE* c : {bound->coedge(), bound->coedge() ? bound->coedge()->partner() : nullptr})
        if (c && c->loop() && c->loop()->face() == face) on_face = c;
    if (on_face == nullptr || bound->geometry() == nullptr) return false;
    position foot;
    unit_vector tangent;
    double t = 0.0;
    bound->geometry()->equation().point_perp(q, foot, tangent, nullptr, &t);
    const bool reversed_edge = bound->sense() == REVERSED;
    const interval range = bound->param_range();
    const double along = reversed_edge ? -t : t;
    if (!range.finite() || along < range.start_pt() - resabs || along > range.end_pt() + resabs) return false;
    const bool against_edge = (on_face->sense() == REVERSED) != reversed_edge;
    const vector direction = against_edge ? -tangent : tangent;
    const vector inward = zq_get_face_normal(face, foot) * direction;
    return (q - foot) % inward < -resabs;
}

var_cross_section* default_section_for(const var_radius* left) {
    return new var_cross_section(left && left->form() == VAR_RAD_ELLIPTICAL ? VAR_SECTION_ELLIPTICAL
                                                                             : VAR_SECTION_CIRCULAR);
}

}  // namespace

ATTRIB_ADV_VAR_BLEND::ATTRIB_ADV_VAR_BLEND(ENTITY* owner, CURVE* def, interval* range, var_radius* left,
                                           var_radius* right, var_cross_section* section, double setback_at_start,
                                           double setback_at_end, FACE* left_face, FACE* right_face, EDGE* first,
                                           EDGE* last, EDGE* loft)
    : ATTRIB_VAR_BLEND(owner, def, range, setback_at_start, setback_at_end, left_face, right_face, first, last, 0.0,
                       0.0, 0, 0),
      left_rad_obj_(left),
      right_rad_obj_(right ? right : left),
      cross_section_(section),
      loft_edge_(loft) {
    set_rads_different(right_rad_obj_ != left_rad_obj_);
    if (left_rad_obj_ && def && def->has_equation()) {
        const interval r = def->equation().param_range();
        if (r.finite()) left_rad_obj_->set_param_range(r.start_pt(), r.end_pt());
    }
    // The default object (no owner, no radius: restore and copying) holds no section until its
    // record or source gives one.
    if (cross_section_ == nullptr && (owner != nullptr || left != nullptr))
        cross_section_ = default_section_for(left_rad_obj_);
}

ATTRIB_ADV_VAR_BLEND::ATTRIB_ADV_VAR_BLEND(const ATTRIB_ADV_VAR_BLEND* other)
    : ATTRIB_VAR_BLEND(other), loft_edge_(other->loft_edge_) {
    set_rads_different(other->rads_different());
    left_rad_obj_ = other->left_rad_obj_ ? other->left_rad_obj_->copy() : nullptr;
    right_rad_obj_ = other->rads_different() && other->right_rad_obj_ ? other->right_rad_obj_->copy() : left_rad_obj_;
    cross_section_ = other->cross_section_ ? other->cross_section_->copy() : nullptr;
    for (int i = 0; i < 2; ++i) {
        bound_face_[i] = other->bound_face_[i];
        bound_edge_[i] = other->bound_edge_[i];
        bound_smooth_[i] = other->bound_smooth_[i];
    }
}

void ATTRIB_ADV_VAR_BLEND::delete_radius_objects() {
    if (right_rad_obj_ != left_rad_obj_) delete right_rad_obj_;
    delete left_rad_obj_;
    left_rad_obj_ = right_rad_obj_ = nullptr;
}

ATTRIB_ADV_VAR_BLEND::~ATTRIB_ADV_VAR_BLEND() {
    check_destroy();
    delete_radius_objects();
    delete cross_section_;
}

ATTRIB_BLEND* ATTRIB_ADV_VAR_BLEND::copy() const { return new ATTRIB_ADV_VAR_BLEND(this); }

var_cross_section* ATTRIB_ADV_VAR_BLEND::make_section_object() const {
    return cross_section_ ? cross_section_->copy() : nullptr;
}

void ATTRIB_ADV_VAR_BLEND::set_bounds(FACE* left_face, EDGE* left_edge, int left_smooth, FACE* right_face,
                                      EDGE* right_edge, int right_smooth) {
    backup();
    bound_face_[0] = left_face;
    bound_edge_[0] = left_edge;
    bound_smooth_[0] = left_smooth;
    bound_face_[1] = right_face;
    bound_edge_[1] = right_edge;
    bound_smooth_[1] = right_smooth;
}

void ATTRIB_ADV_VAR_BLEND::set_section(var_cross_section* section) {
    backup();
    delete cross_section_;
    cross_section_ = section ? section : new var_cross_section(VAR_SECTION_CIRCULAR);
}

int ATTRIB_ADV_VAR_BLEND::set_radius(var_radius* left, var_radius* right) {
    backup();
    delete_radius_objects();
    left_rad_obj_ = left;
    right_rad_obj_ = right ? right : left;
    set_rads_different(right_rad_obj_ != left_rad_obj_);
    if (var_blend_spl_sur* surf = blend_splsur()) {
        var_radius* l = make_radius_object();
        surf->set_radius(l, make_radius_object(l));
    }
    return 1;
}

int ATTRIB_ADV_VAR_BLEND::set_radius(radius_forms form, bs2_curve_def* fcn) {
    if (!ATTRIB_VAR_BLEND::set_radius(form, fcn)) return 0;
    // The base keeps the curve it was given; the radius object gets a copy of its own.
    return set_radius(new var_rad_functional(fcn ? bs2_curve_copy(fcn) : nullptr), nullptr);
}

int ATTRIB_ADV_VAR_BLEND::set_radius(radius_forms form, double r0, double r1) {
    if (!ATTRIB_VAR_BLEND::set_radius(form, r0, r1)) return 0;
    return set_radius(new var_rad_two_ends(r0, r1), nullptr);
}

radius_forms ATTRIB_ADV_VAR_BLEND::radius_form() const {
    if (left_rad_obj_ == nullptr) return unknown;
    switch (left_rad_obj_->form()) {
    case VAR_RAD_TWO_ENDS: return two_ends;
    case VAR_RAD_FUNCTIONAL: return functional;
    case VAR_RAD_FIXED_WIDTH: return fixed_width;
    default: return unknown;
    }
}

var_radius* ATTRIB_ADV_VAR_BLEND::local_make_radius_object(int which) {
    var_radius* r = which == 1 ? left_rad_obj_ : right_rad_obj_;
    return r ? r->copy() : nullptr;
}

int ATTRIB_ADV_VAR_BLEND::calibrate_radius(segend* start, segend* end) {
    backup();
    if (!ATTRIB_VAR_BLEND::calibrate_radius(start, end)) return 0;
    if (left_rad_obj_) left_rad_obj_->calibrate(rad_start_param(), rad_end_param());
    if (right_rad_obj_ && right_rad_obj_ != left_rad_obj_) right_rad_obj_->calibrate(rad_start_param(), rad_end_param());
    check_bounds();
    return 1;
}

void ATTRIB_ADV_VAR_BLEND::check_bounds() const {
    const var_blend_spl_sur* surf = blend_splsur();
    const interval range = v_param_range();
    if (surf == nullptr || !range.finite() || range.length() < resabs) return;
    for (int side = 0; side < 2; ++side) {
        FACE* face = side == 0 ? left_face() : right_face();
        if (bound_edge_[side] == nullptr || face == nullptr) continue;
        for (int i = 0; i < bound_samples; ++i) {
            const double v = range.start_pt() + static_cast<double>(i) / (bound_samples - 1) * range.length();
            std::unique_ptr<v_bl_contacts> slice(surf->eval_springs(v, 0, nullptr));
            if (!slice) continue;
            const bool refused = bound_smooth_[side] != 0
                                     ? beyond_smooth_bound(side == 0 ? slice->left_pt : slice->right_pt,
                                                           bound_edge_[side], face)
                                     : !section_leaves_bound_with_the_blend(*slice, side, face, convex());
            if (refused) sys_error(blending_error_code(BL_NOT_IMPLEM));
        }
    }
}

double ATTRIB_ADV_VAR_BLEND::eval_end_radius(int at_start) {
    if (left_rad_obj_ == nullptr) return -1.0;
    return at_start ? left_rad_obj_->start_rad() : left_rad_obj_->end_rad();
}

double ATTRIB_ADV_VAR_BLEND::blend_size(int at_start) const {
    double size = 0.0;
    if (var_blend_spl_sur* surf = blend_splsur()) {
        size = surf->end_radius(at_start);
    } else if (left_rad_obj_) {
        size = at_start ? left_rad_obj_->start_rad() : left_rad_obj_->end_rad();
        if (rads_different() && right_rad_obj_)
            size = std::max(size, at_start ? right_rad_obj_->start_rad() : right_rad_obj_->end_rad());
    }
    return size < 0.0 ? 0.0 : size;
}

int ATTRIB_ADV_VAR_BLEND::is_zero() const {
    if (left_rad_obj_ == nullptr) return 0;
    int zero = left_rad_obj_->is_zero(resabs);
    if (zero && rads_different() && right_rad_obj_) zero = right_rad_obj_->is_zero(resabs);
    return zero;
}

bl_continuity ATTRIB_ADV_VAR_BLEND::continuity() const {
    return cross_section_ ? static_cast<bl_continuity>(cross_section_->continuity()) : slope_continuous;
}

void ATTRIB_ADV_VAR_BLEND::reverse() {
    backup();
    ATTRIB_VAR_BLEND::reverse();
    if (!mirroring_) {
        if (left_rad_obj_) left_rad_obj_->reverse();
        if (rads_different() && right_rad_obj_) right_rad_obj_->reverse();
        if (cross_section_) cross_section_->reverse();
    } else if (cross_section_) {
        cross_section_->swap_sides();
    }
    if (rads_different() && right_rad_obj_) std::swap(left_rad_obj_, right_rad_obj_);
    std::swap(bound_face_[0], bound_face_[1]);
    std::swap(bound_edge_[0], bound_edge_[1]);
    std::swap(bound_smooth_[0], bound_smooth_[1]);
}

void ATTRIB_ADV_VAR_BLEND::trans_owner(const transf& t) {
    backup();
    // A mirror of an edge between faces turns the blend's sides round through reverse(); the
    // edge keeps its direction there, so the radius objects keep their v.
    mirroring_ = t.reflect();
    try {
        ATTRIB_VAR_BLEND::trans_owner(t);
    } catch (...) {
        mirroring_ = false;
        throw;
    }
    mirroring_ = false;
    if (left_rad_obj_) left_rad_obj_->transform(t);
    if (rads_different() && right_rad_obj_) right_rad_obj_->transform(t);
    if (cross_section_) cross_section_->transform(t);
}

void ATTRIB_ADV_VAR_BLEND::split_owner(ENTITY* new_piece) {
    if (new_piece == nullptr || new_piece->identity(1) != EDGE_TYPE) return;
    backup();
    (new ATTRIB_ADV_VAR_BLEND(this))->move(new_piece);
}

void ATTRIB_ADV_VAR_BLEND::merge_owner(ENTITY* other, int deleting) {
    if (!deleting) return;
    backup();
    ATTRIB* there = find_attrib(other, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, ATTRIB_VAR_BLEND_TYPE);
    if (!is_ATTRIB_ADV_VAR_BLEND(there)) move(other);
}

int ATTRIB_ADV_VAR_BLEND::operator==(const ATTRIB_BLEND& other) const {
    if (other.identity() != identity()) return 0;
    if (!ATTRIB_VAR_BLEND::operator==(other)) return 0;
    const auto& b = static_cast<const ATTRIB_ADV_VAR_BLEND&>(other);
    if (rads_different() != b.rads_different()) return 0;
    if (left_rad_obj_ && (!b.left_rad_obj_ || *left_rad_obj_ != *b.left_rad_obj_)) return 0;
    if (rads_different() && right_rad_obj_ && (!b.right_rad_obj_ || *right_rad_obj_ != *b.right_rad_obj_)) return 0;
    if (cross_section_ && (!b.cross_section_ || *cross_section_ != *b.cross_section_)) return 0;
    if ((loft_edge_ == nullptr) != (b.loft_edge_ == nullptr)) return 0;
    if (loft_edge_ && loft_edge_->geometry() && b.loft_edge_->geometry() &&
        loft_edge_->geometry()->equation() != b.loft_edge_->geometry()->equation())
        return 0;
    return 1;
}

// ---- the blend surface -------------------------------------------------------------------------

namespace {

// The loft curve: the loft edge's own curve, or the smooth sequence through it made into one.
curve* loft_curve(EDGE* loft) {
    if (loft == nullptr) return nullptr;
    curve* c = nullptr;
    if (loft->coedge() == nullptr) {
        c = loft->geometry() ? loft->geometry()->trans_curve(nullptr, 0) : nullptr;
    } else {
        ENTITY_LIST seq;
        find_smooth_edge_seq(loft, seq);
        CURVE* joined = nullptr;
        EDGE* first = nullptr;
        EDGE* last = nullptr;
        smooth_edges_to_curve(seq, joined, first, last);
        if (joined) {
            c = joined->trans_curve(nullptr, 0);
            joined->lose();
        }
    }
    if (c) c->unlimit();
    return c;
}


}  // namespace

void ATTRIB_ADV_VAR_BLEND::make_blend_surf() {
    if (blend_splsur()) return;
    backup();
    const int edges = (bound_edge_[0] != nullptr) + (bound_edge_[1] != nullptr);
    const int bounded_side = bound_edge_[0] ? 0 : 1;
    // One bounding edge: sharp, the ball touches it (curve and surface); smooth, the ball runs
    // free across it. Two sharp bounding edges: the ball touches both (two curves). None: the
    // ball rolls on both faces. Two edges of which one or both are smooth fit no form.
    const bool one_edge = edges == 1;
    const bool free_ended = one_edge && bound_smooth_[bounded_side] == 1;
    const bool curve_surface = one_edge && bound_smooth_[bounded_side] == 0;
    const bool curve_curve = edges == 2 && bound_smooth_[0] == 0 && bound_smooth_[1] == 0;
    const bool surface_surface = edges == 0;
    if (!(free_ended || curve_surface || curve_curve || surface_surface))
        sys_error(blending_error_code(BL_NOT_IMPLEM));
    // A side the ball rolls on needs its face; a side on a sharp edge rests on the edge's curve.
    for (int side = 0; side < 2; ++side) {
        const bool on_curve = bound_edge_[side] != nullptr && bound_smooth_[side] == 0;
        if (!on_curve && (side == 0 ? left_face() : right_face()) == nullptr)
            sys_error(blending_error_code(BL_NOT_IMPLEM));
    }
    std::unique_ptr<var_radius> r1(make_radius_object());
    if (!r1) return;
    var_radius* r2 = make_radius_object(r1.get());
    std::unique_ptr<var_radius> r2_owned(r2 != r1.get() ? r2 : nullptr);
    CURVE* dc = def_curve();
    if (dc == nullptr || !dc->has_equation()) return;
    std::unique_ptr<curve> def(dc->trans_curve(nullptr, edge_sense() == 1 ? 1 : 0));
    std::unique_ptr<curve> loft(loft_curve(loft_edge_));
    using ent_ent_geometry::oriented_face_surface;
    std::unique_ptr<surface> ls = oriented_face_surface(left_face()), rs = oriented_face_surface(right_face());
    if (!def) return;
    // The bounding edges' curves along the edges, limited to their ranges.
    using ent_ent_geometry::edge_running_curve;
    std::unique_ptr<curve> bounds[2] = {std::unique_ptr<curve>(edge_running_curve(bound_edge_[0])),
                                        std::unique_ptr<curve>(edge_running_curve(bound_edge_[1]))};
    var_blend_spl_sur* made = nullptr;
    if (free_ended) {
        made = new sfcv_free_bl_spl_sur(*ls, bounds[0].get(), *rs, bounds[1].get(), convex(), *def, v_param_range(),
                                        r1.release(), r2_owned.release(), nullptr, loft.get());
    } else if (curve_surface || curve_curve) {
        // The touched edges' curves run on past the edges (a foot on a limited curve would stop
        // at its end and give slices touching the end point); the march stops by the faces.
        for (auto& b : bounds)
            if (b) b->unlimit();
        if (curve_curve)
            made = new crv_crv_v_bl_spl_sur(ls.get(), bounds[0].get(), rs.get(), bounds[1].get(), convex(), *def,
                                            v_param_range(), r1.release(), r2_owned.release(), nullptr, loft.get());
        else
            made = new crv_srf_v_bl_spl_sur(ls.get(), bounds[0].get(), rs.get(), bounds[1].get(), convex(), *def,
                                            v_param_range(), r1.release(), r2_owned.release(), nullptr, loft.get());
    } else {
        made = new srf_srf_v_bl_spl_sur(*ls, *rs, convex(), *def, v_param_range(), r1.release(), r2_owned.release(),
                                        nullptr, loft.get());
    }
    made->set_cross_section(cross_section_);
    made->set_fitol(resfit);
    made->add_ref();
    set_blend_splsur(made);
}

// ---- record ----------------------------------------------------------------------------------

void ATTRIB_ADV_VAR_BLEND::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_VAR_BLEND::save_common(list);
    if (save_version_number >= radii_flag_version) write_logical(rads_different() != 0, "one_radius", "two_radii");
    // Below the flag's version the reader takes the flag from the base record, which carries
    // it only for a functional base radius: the right radius is written only when it will be
    // read, so that the file restores (with one radius).
    const bool flag_read =
        save_version_number >= radii_flag_version || ATTRIB_VAR_BLEND::radius_form() == functional;
    // A blend restored without radius objects saves the default constant zero radius.
    const var_rad_two_ends none(0.0, 0.0);
    (left_rad_obj_ ? static_cast<const var_radius&>(*left_rad_obj_) : none).save();
    if (rads_different() && flag_read)
        (right_rad_obj_ ? static_cast<const var_radius&>(*right_rad_obj_) : none).save();
    (cross_section_ ? *cross_section_ : var_cross_section()).save();
    for (int i = 0; i < 2; ++i) {
        write_ptr(bound_face_[i], list);
        write_ptr(bound_edge_[i], list);
        write_logical(bound_smooth_[i] != 0, "sharp", "smooth");
    }
    write_ptr(loft_edge_, list);
}

void ATTRIB_ADV_VAR_BLEND::restore_common() {
    ATTRIB_VAR_BLEND::restore_common();
    if (restore_version_number >= radii_flag_version) set_rads_different(read_logical("one_radius", "two_radii"));
    delete_radius_objects();
    left_rad_obj_ = restore_radius();
    right_rad_obj_ = rads_different() ? restore_radius() : left_rad_obj_;
    delete cross_section_;
    cross_section_ = restore_cross_section();
    for (int i = 0; i < 2; ++i) {
        bound_face_[i] = reinterpret_cast<FACE*>(read_ptr());
        bound_edge_[i] = reinterpret_cast<EDGE*>(read_ptr());
        bound_smooth_[i] = read_logical("sharp", "smooth");
    }
    loft_edge_ = reinterpret_cast<EDGE*>(read_ptr());
}

void ATTRIB_ADV_VAR_BLEND::copy_common(ENTITY_LIST& list, const ATTRIB_ADV_VAR_BLEND* from, SCAN_TYPE reason) {
    ATTRIB_VAR_BLEND::copy_common(list, from, reason);
    set_rads_different(from->rads_different());
    delete_radius_objects();
    left_rad_obj_ = from->left_rad_obj_ ? from->left_rad_obj_->copy() : nullptr;
    right_rad_obj_ = from->rads_different() && from->right_rad_obj_ ? from->right_rad_obj_->copy() : left_rad_obj_;
    delete cross_section_;
    cross_section_ = from->cross_section_ ? from->cross_section_->copy() : nullptr;
    for (int i = 0; i < 2; ++i) {
        bound_face_[i] = reinterpret_cast<FACE*>(copy_ptr(from->bound_face_[i], list));
        bound_edge_[i] = reinterpret_cast<EDGE*>(copy_ptr(from->bound_edge_[i], list));
        bound_smooth_[i] = from->bound_smooth_[i];
    }
    loft_edge_ = reinterpret_cast<EDGE*>(copy_ptr(from->loft_edge_, list));
}

void ATTRIB_ADV_VAR_BLEND::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_VAR_BLEND::copy_scan_common(list, reason);
    for (ENTITY* e : {static_cast<ENTITY*>(bound_face_[0]), static_cast<ENTITY*>(bound_edge_[0]),
                      static_cast<ENTITY*>(bound_face_[1]), static_cast<ENTITY*>(bound_edge_[1]),
                      static_cast<ENTITY*>(loft_edge_)})
        if (e) list.add(e);
}

void ATTRIB_ADV_VAR_BLEND::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_VAR_BLEND::fix_common(array, reason);
    for (int i = 0; i < 2; ++i) {
        bound_face_[i] = fix_ptr(array, bound_face_[i], is_FACE, "bounding face");
        bound_edge_[i] = fix_ptr(array, bound_edge_[i], is_EDGE, "bounding edge");
    }
    loft_edge_ = fix_ptr(array, loft_edge_, is_EDGE, "loft edge");
}

// The history copy shares the bound entities and the loft edge as they are.
void ATTRIB_ADV_VAR_BLEND::fixup_copy(ATTRIB_ADV_VAR_BLEND* copy) const {
    ATTRIB_VAR_BLEND::fixup_copy(copy);
    for (int i = 0; i < 2; ++i) {
        copy->bound_face_[i] = bound_face_[i];
        copy->bound_edge_[i] = bound_edge_[i];
    }
    copy->loft_edge_ = loft_edge_;
}

void ATTRIB_ADV_VAR_BLEND::debug_common(FILE* fp) const {
    ATTRIB_VAR_BLEND::debug_common(fp);
    if (fp == nullptr) return;
    if (left_rad_obj_) {
        debug_title("Radius:", fp);
        left_rad_obj_->debug("", fp);
        debug_newline(fp);
    } else {
        debug_string("Radius Form", "unknown", fp);
    }
    if (right_rad_obj_ && right_rad_obj_ != left_rad_obj_) {
        debug_title("Second  Radius:", fp);
        right_rad_obj_->debug("", fp);
        debug_newline(fp);
    }
    if (cross_section_) {
        debug_title("Section:", fp);
        cross_section_->debug("", fp);
        debug_newline(fp);
    }
    debug_old_pointer("Loft edge", loft_edge_, fp);
}
