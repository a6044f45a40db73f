// ATTRIB_CONST_CHAMFER: the constant chamfer's data, saved record, copies, owner notifications
// and the functions that set chamfers on edges and faces.
#include "rondix/const_chamfer.hxx"

#include <cmath>

#include "rondix/blend_mark_checks.hxx"
#include "rondix/blend_support.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/blend_info_markers.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Keeps the two ranges of a chamfer that stays the same along its whole edge or face, and follows
// the owner through splits, transforms, copies and save files. The base class carries setbacks and
// the shared blend state, so nearly each override calls its base counterpart and then handles the
// ranges. Changes to a live attribute call backup() before the fields are written. The free
// functions at the end check their arguments, clear an earlier blend and attach a new attribute,
// either directly, through an ownerless prototype for a list of edges, or with explicit left and
// right faces.
ENTITY_IMPLEMENT(ATTRIB_CONST_CHAMFER, ATTRIB_FFBLEND, "const_chamfer")
ENTITY_RESTORE_DEF(ATTRIB_CONST_CHAMFER, ATTRIB_FFBLEND_subclasses)

ATTRIB_CONST_CHAMFER::ATTRIB_CONST_CHAMFER(ENTITY* owner, double left_range, double right_range,
                                           double setback_at_start, double setback_at_end,
                                           double setback_diff_at_start, double setback_diff_at_end,
                                           int sbdiff_set_at_start, int sbdiff_set_at_end)
    : ATTRIB_FFBLEND(owner, setback_at_start, setback_at_end, nullptr, nullptr, setback_diff_at_start,
                     setback_diff_at_end, sbdiff_set_at_start, sbdiff_set_at_end, bl_how_default, bl_stat_unset),
      left_range_(left_range),
      right_range_(right_range) {}

// Unlike copy_common, this copy also takes max_offset_, so blend_size gives the same answer for
// the copy as for the source.
ATTRIB_CONST_CHAMFER::ATTRIB_CONST_CHAMFER(const ATTRIB_CONST_CHAMFER* other)
    : ATTRIB_FFBLEND(other),
      left_range_(other->left_range_),
      right_range_(other->right_range_),
      max_offset_(other->max_offset_) {}

ATTRIB_CONST_CHAMFER::~ATTRIB_CONST_CHAMFER() { check_destroy(); }

// The check runs before backup(), so a size that makes it raise an error leaves the attribute as
// it was.
void ATTRIB_CONST_CHAMFER::set_left_range(double d) {
    check_blend_size(d, "left_range");
    backup();
    left_range_ = d;
}
void ATTRIB_CONST_CHAMFER::set_right_range(double d) {
    check_blend_size(d, "right_range");
    backup();
    right_range_ = d;
}

// Swapping sides exchanges the ranges: left 2 and right 3 become left 3 and right 2.
void ATTRIB_CONST_CHAMFER::reverse() {
    backup();
    std::swap(left_range_, right_range_);
}

// The new piece gets the same ranges as this one, since the size does not vary along the edge.
// Pieces that are not edges get no chamfer.
void ATTRIB_CONST_CHAMFER::split_owner(ENTITY* new_piece) {
    if (!is_EDGE(new_piece)) return;
    // The piece starts with both end setbacks of the whole edge; split_setbacks then works on the
    // pair, so it has to come after the construction.
    auto* piece = new ATTRIB_CONST_CHAMFER(new_piece, left_range_, right_range_, setback_at_start(), setback_at_end());
    split_setbacks(piece);
}

void ATTRIB_CONST_CHAMFER::trans_owner(const transf& t) {
    backup();
    // The absolute value keeps the ranges from changing sign: a scaling of -2 turns ranges 1 and 3
    // into 2 and 6.
    double size = std::fabs(t.scaling());
    left_range_ *= size;
    right_range_ *= size;
    ATTRIB_FFBLEND::trans_owner(t);
}

ATTRIB_BLEND* ATTRIB_CONST_CHAMFER::copy() const { return new ATTRIB_CONST_CHAMFER(this); }

// Ranges count as equal when they differ by less than resabs, so two chamfers can match without
// being bitwise identical.
int ATTRIB_CONST_CHAMFER::operator==(const ATTRIB_BLEND& other) const {
    if (!ATTRIB_FFBLEND::operator==(other)) return 0;
    // The cast holds only for another ATTRIB_CONST_CHAMFER, so the base comparison must come first
    // and turn other classes away.
    const auto& o = static_cast<const ATTRIB_CONST_CHAMFER&>(other);
    return std::fabs(left_range_ - o.left_range_) < resabs && std::fabs(right_range_ - o.right_range_) < resabs;
}

bl_continuity ATTRIB_CONST_CHAMFER::continuity() const { return position_continuous; }
// Once find_ffblend_spine has stored a positive largest offset, that is the size. Before that the
// sum of the ranges stands in: ranges 2 and 3 give 5, while lateral_size gives their mean, 2.5.
double ATTRIB_CONST_CHAMFER::blend_size(int /*at_start*/) const {
    return max_offset_ > 0.0 ? max_offset_ : left_range_ + right_range_;
}
double ATTRIB_CONST_CHAMFER::lateral_size(COEDGE* /*coedge*/) const { return (left_range_ + right_range_) / 2; }

// The order is part of the file format: class id, base data, left range, right range.
// restore_common must read the last three in the same order. max_offset_ is not written, because
// the spine computation sets it again.
void ATTRIB_CONST_CHAMFER::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_FFBLEND::save_common(list);
    write_real(left_range_);
    write_real(right_range_);
}

void ATTRIB_CONST_CHAMFER::restore_common() {
    ATTRIB_FFBLEND::restore_common();
    left_range_ = read_real();
    right_range_ = read_real();
}

// Takes the two ranges only; max_offset_ is left alone here and is carried over by fixup_copy
// instead.
void ATTRIB_CONST_CHAMFER::copy_common(ENTITY_LIST& list, const ATTRIB_CONST_CHAMFER* from, SCAN_TYPE reason) {
    ATTRIB_FFBLEND::copy_common(list, from, reason);
    left_range_ = from->left_range_;
    right_range_ = from->right_range_;
}
// This class adds plain numbers and no entity pointers, so scanning and pointer fixing have
// nothing to do beyond the base.
void ATTRIB_CONST_CHAMFER::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_FFBLEND::copy_scan_common(list, reason);
}
void ATTRIB_CONST_CHAMFER::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_FFBLEND::fix_common(array, reason); }
// The history copy keeps the transient largest offset too.
void ATTRIB_CONST_CHAMFER::fixup_copy(ATTRIB_CONST_CHAMFER* copy) const {
    ATTRIB_FFBLEND::fixup_copy(copy);
    copy->max_offset_ = max_offset_;
}
void ATTRIB_CONST_CHAMFER::debug_common(FILE* fp) const {
    ATTRIB_FFBLEND::debug_common(fp);
    // The base is called even with a null file; the guard protects only the lines printed here.
    if (fp == nullptr) return;
    debug_real("Left range", left_range_, fp);
    debug_real("Right range", right_range_, fp);
}

void set_const_chamfer(ENTITY* entity, double left, double right) {
    check_blend_edge(entity);
    check_blend_size(left, "left_range");
    check_blend_size(right, "right_range");
    // The entity and size checks stand before this call, so arguments they reject do not cost the
    // entity its existing blend.
    delete_blend(entity);
    if (is_EDGE(entity)) {
        // An edge without a coedge, or whose coedge has no partner, has no second face to chamfer
        // against and is refused.
        COEDGE* c = static_cast<EDGE*>(entity)->coedge();
        if (c == nullptr || c->partner() == nullptr) sys_error(blending_error_code(BL_ON_SH_BNDRY));
    }
    new ATTRIB_CONST_CHAMFER(entity, left, right);
}

void set_const_chamfers(const ENTITY_LIST& edges, double left, double right, double setback_at_start,
                        double setback_at_end, double setback_diff_at_start, double setback_diff_at_end,
                        int sbdiff_set_at_start, int sbdiff_set_at_end) {
    check_blend_size(left, "left_range");
    check_blend_size(right, "right_range");
    check_blend_marks(edges, setback_at_start, setback_at_end, setback_diff_at_start, setback_diff_at_end);
    // The prototype has no owner and only serves as the pattern that set_ffblends applies to the
    // edges. It must be lost on both the normal and the failing path, or it would stay behind
    // unattached.
    auto* prototype = new ATTRIB_CONST_CHAMFER(nullptr, left, right, setback_at_start, setback_at_end,
                                               setback_diff_at_start, setback_diff_at_end, sbdiff_set_at_start,
                                               sbdiff_set_at_end);
    try {
        prototype->set_ffblends(edges);
    } catch (...) {
        prototype->lose();
        throw;
    }
    prototype->lose();
}

// The numbers and the plane may be passed as null references, so each is tested before it is read.
// If anything is missing the function returns 0 and leaves the face untouched.
int set_exp_const_chamfer(FACE* face, FACE* left_face, FACE* right_face, const double& left_range,
                          const double& right_range, const int& cvxty, const plane& mid_plane) {
    if (blending_module_header.on(30)) {
        vorn_printf("\n\nset_exp_const_chamfer called for face ");
        debug_pointer(face);
        vorn_printf("\n\tleft_face ");
        debug_pointer(left_face);
        vorn_printf("\n\tright_face ");
        debug_pointer(right_face);
        if (!is_null_ref(left_range)) vorn_printf("\n\tleft_range=%g", left_range);
        if (!is_null_ref(right_range)) vorn_printf("\n\tright_range=%g", right_range);
        if (!is_null_ref(cvxty)) vorn_printf("\n\tcvxty %s", cvxty ? "T" : "F");
        if (!is_null_ref(mid_plane)) {
            vorn_printf("\n\tmid_plane ");
            mid_plane.debug("\t\t", debug_file_ptr);
        }
    }
    bool complete = face != nullptr && left_face != nullptr && right_face != nullptr && !is_null_ref(left_range) &&
                    !is_null_ref(right_range) && !is_null_ref(cvxty) && !is_null_ref(mid_plane);
    if (complete) {
        check_blend_size(left_range, "left_range");
        check_blend_size(right_range, "right_range");
        // Earlier blends on the face go only after both sizes have passed their checks.
        lose_ffblends(face);
        make_explicit_ffblend(new ATTRIB_CONST_CHAMFER(face, left_range, right_range), left_face, right_face, cvxty,
                              mid_plane);
    }
    if (blending_module_header.on(20)) vorn_printf("\n\tset_exp_const_chamfer returning %s\n", complete ? "T" : "F");
    return complete ? 1 : 0;
}

// Ties the unit's static registrations to the library (called by initialize_blending).
void link_in_ATTRIB_CONST_CHAMFER() {}
