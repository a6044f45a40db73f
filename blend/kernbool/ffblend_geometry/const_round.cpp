// ATTRIB_CONST_ROUND: the constant round's data, saved record, copies, owner notifications and
// the functions that set rounds on edges and faces. Its geometry stages are the face-face
// base's until the round geometry supplies its own.
#include "rondix/const_round.hxx"

#include <cmath>

#include "rondix/blend_mark_checks.hxx"
#include "rondix/blend_support.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/blend_info_markers.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Keeps the single radius of a round that does not vary along its owner, and carries it through
// transforms, copies and save files. Setbacks, support faces and the way of blending live in the
// base class, which the overrides call alongside their own work on the radius. The free functions
// check their arguments, clear an earlier blend and then attach an attribute: directly for one
// entity, through an ownerless prototype for a list of edges, or with explicit support faces and a
// middle plane for a face.
ENTITY_IMPLEMENT(ATTRIB_CONST_ROUND, ATTRIB_FFBLEND, "const_round")
ENTITY_RESTORE_DEF(ATTRIB_CONST_ROUND, ATTRIB_FFBLEND_subclasses)

// Whether a round replaces a pipe-like blend by the rolling-ball surface (read by the geometry).
option_header rb_replace_pipe("rb_repl#ace_pipe", 0);

ATTRIB_CONST_ROUND::ATTRIB_CONST_ROUND(ENTITY* owner, double radius, double setback_at_start, double setback_at_end,
                                       FACE* left, FACE* right, double setback_diff_at_start,
                                       double setback_diff_at_end, int sbdiff_set_at_start, int sbdiff_set_at_end,
                                       blend_how how)
    : ATTRIB_FFBLEND(owner, setback_at_start, setback_at_end, left, right, setback_diff_at_start,
                     setback_diff_at_end, sbdiff_set_at_start, sbdiff_set_at_end, how, bl_stat_unset),
      radius_(radius) {}

ATTRIB_CONST_ROUND::ATTRIB_CONST_ROUND(const ATTRIB_CONST_ROUND* other)
    : ATTRIB_FFBLEND(other), radius_(other->radius_) {}

ATTRIB_CONST_ROUND::~ATTRIB_CONST_ROUND() { check_destroy(); }

// The radius is checked before backup() and the assignment, so an error from the check leaves the
// old radius in force.
void ATTRIB_CONST_ROUND::set_radius(double r) {
    check_blend_size(r, "radius");
    backup();
    radius_ = r;
}

void ATTRIB_CONST_ROUND::trans_owner(const transf& t) {
    backup();
    // Only the size of the scaling matters, not its sign: radius 2 under a scaling of -3 becomes
    // 6.
    radius_ *= std::fabs(t.scaling());
    ATTRIB_FFBLEND::trans_owner(t);
}

ATTRIB_BLEND* ATTRIB_CONST_ROUND::copy() const { return new ATTRIB_CONST_ROUND(this); }

// The base comparison goes first because the cast below it is valid only for another
// ATTRIB_CONST_ROUND. Radii closer than resabs count as equal.
int ATTRIB_CONST_ROUND::operator==(const ATTRIB_BLEND& other) const {
    if (!ATTRIB_FFBLEND::operator==(other)) return 0;
    return std::fabs(radius_ - static_cast<const ATTRIB_CONST_ROUND&>(other).radius_) < resabs;
}

bl_continuity ATTRIB_CONST_ROUND::continuity() const { return slope_continuous; }
// An exact test, not one within resabs: a very small radius is still a real round.
int ATTRIB_CONST_ROUND::is_zero() const { return radius_ == 0.0; }
// The same at both ends, so the argument has no influence.
double ATTRIB_CONST_ROUND::blend_size(int /*at_start*/) const { return radius_; }

// Writes class id, base data and radius. restore_common reads the base data and radius back in
// that order, so the two functions must change together.
void ATTRIB_CONST_ROUND::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_FFBLEND::save_common(list);
    write_real(radius_);
}

void ATTRIB_CONST_ROUND::restore_common() {
    ATTRIB_FFBLEND::restore_common();
    radius_ = read_real();
}

void ATTRIB_CONST_ROUND::copy_common(ENTITY_LIST& list, const ATTRIB_CONST_ROUND* from, SCAN_TYPE reason) {
    ATTRIB_FFBLEND::copy_common(list, from, reason);
    radius_ = from->radius_;
}
// The radius is a plain number, so this class adds no entities to the scan and no pointers to fix.
void ATTRIB_CONST_ROUND::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_FFBLEND::copy_scan_common(list, reason);
}
void ATTRIB_CONST_ROUND::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_FFBLEND::fix_common(array, reason); }
void ATTRIB_CONST_ROUND::fixup_copy(ATTRIB_CONST_ROUND* copy) const { ATTRIB_FFBLEND::fixup_copy(copy); }
void ATTRIB_CONST_ROUND::debug_common(FILE* fp) const {
    ATTRIB_FFBLEND::debug_common(fp);
    // A zero radius is left out of the listing, as is everything from this class when there is no
    // file.
    if (fp != nullptr && radius_ != 0.0) debug_real("Radius", radius_, fp);
}

// ---- setting rounds ------------------------------------------------------------------------

namespace {

// True for an edge with no coedge or whose coedge has no partner, since a round needs a face on
// each side. Entities that are not edges answer false and so pass the test in set_const_round.
bool on_sheet_boundary(const ENTITY* e) {
    if (!is_EDGE(e)) return false;
    COEDGE* c = static_cast<const EDGE*>(e)->coedge();
    return c == nullptr || c->partner() == nullptr;
}

}  // namespace

void set_const_round(ENTITY* e, double radius) {
    check_blend_edge(e);
    check_blend_size(radius, "radius");
    // The old blend goes only after the entity and radius checks have passed.
    delete_blend(e);
    if (on_sheet_boundary(e)) sys_error(blending_error_code(BL_ON_SH_BNDRY));
    new ATTRIB_CONST_ROUND(e, radius);
}

// Sizes, marks and the way of blending are all checked before the prototype is made, so an error
// from those checks has nothing to clean up.
void set_const_rounds(const ENTITY_LIST& edges, double radius, double setback_at_start, double setback_at_end,
                      double setback_diff_at_start, double setback_diff_at_end, int sbdiff_set_at_start,
                      int sbdiff_set_at_end, blend_how how) {
    check_blend_size(radius, "radius");
    check_blend_marks(edges, setback_at_start, setback_at_end, setback_diff_at_start, setback_diff_at_end);
    check_blend_how(how);
    // Without an owner, this attribute is only the pattern that set_ffblends applies to the edges.
    // It is lost afterwards whether or not that succeeds, and a failure is passed on to the
    // caller.
    auto* prototype = new ATTRIB_CONST_ROUND(nullptr, radius, setback_at_start, setback_at_end, nullptr, nullptr,
                                             setback_diff_at_start, setback_diff_at_end, sbdiff_set_at_start,
                                             sbdiff_set_at_end, how);
    try {
        prototype->set_ffblends(edges);
    } catch (...) {
        prototype->lose();
        throw;
    }
    prototype->lose();
}

// Radius, convexity and plane may arrive as null references, which is why they are tested before
// being printed or used. Returns 1 when the round was set, and 0 with the face unchanged when any
// argument is missing.
int set_exp_const_round(FACE* face, FACE* left, FACE* right, const double& radius, const int& convex,
                        const plane& mid_plane) {
    bool trace = blending_module_header.on(30);
    if (trace) {
        vorn_printf("\n\nset_exp_const_round called for face ");
        debug_pointer(face);
        vorn_printf("\n\tleft_face ");
        debug_pointer(left);
        vorn_printf("\n\tright_face ");
        debug_pointer(right);
        if (!is_null_ref(radius)) vorn_printf("\n\tradius=%g", radius);
        if (!is_null_ref(convex)) vorn_printf("\n\tcvxty %s", convex ? "T" : "F");
        if (!is_null_ref(mid_plane)) {
            vorn_printf("\n\tmid_plane ");
            mid_plane.debug("\t\t", debug_file_ptr);
        }
    }
    bool complete = face != nullptr && left != nullptr && right != nullptr && !is_null_ref(radius) &&
                    !is_null_ref(convex) && !is_null_ref(mid_plane);
    if (complete) {
        check_blend_size(radius, "radius");
        // Earlier blends are removed after the radius check and before the new attribute is
        // created, so the new one is not swept away with them.
        lose_ffblends(face);
        make_explicit_ffblend(new ATTRIB_CONST_ROUND(face, radius), left, right, convex, mid_plane);
    }
    if (blending_module_header.on(20)) vorn_printf("\n\tset_exp_const_round returning %s\n", complete ? "T" : "F");
    return complete ? 1 : 0;
}

// Ties the unit's static registrations to the library (called by initialize_blending).
void link_in_ATTRIB_CONST_ROUND() {}
