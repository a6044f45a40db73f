// ATTRIB_FFBLEND: its data, the values derived from the owning edge, saving, copying, the debug
// print and the base forms of the geometry stages. Placement and model changes are in
// ffblend_model_changes.cpp. Record and choices: docs/blending.md, "Face-face blends".
#include "rondix/ffblend_attrib.hxx"
#include "rondix/segment_records.hxx"

#include "rondix/blend_mark_checks.hxx"

#include <cmath>

#include "rondix/blend_geometry.hxx"
#include "rondix/blend_info.hxx"
#include "rondix/blend_support.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

// Holds the data of one face-face blend and turns it into geometry on request. A convexity, side
// face or plane that is not stored is worked out from the owning edge: the const accessors only
// return it, the others also store it after backup(). find_ffblend_geometry() runs spine, spring
// curves and surface in turn and shares the result through a use-counted cache, so whoever
// receives a geometry must end with remove(). Changing a side face drops that cache. Saving and
// restoring have to pass through the fields in the same order with the same version limits, and
// face pointers that are copied or read become usable only after fix_common().
ENTITY_IMPLEMENT(ATTRIB_FFBLEND, ATTRIB_BLEND, "ffblend")
ENTITY_RESTORE_DEF(ATTRIB_FFBLEND, ATTRIB_BLEND_subclasses)

const enum_table bl_ed_convexity_table[] = {
    {bl_ed_undefined_cvxty, "undefined"}, {bl_ed_convex, "convex"},
    {bl_ed_concave, "concave"},           {bl_ed_convex_smooth, "convex_smooth"},
    {bl_ed_concave_smooth, "concave_smooth"}, {bl_ed_smooth, "smooth"},
    {bl_ed_convex_cusp, "convex_cusp"},   {bl_ed_concave_cusp, "concave_cusp"},
    {bl_ed_cusp, "cusp"},                 {enum_table_end, nullptr}};

// The words here and in the convexity table go into saved records from version 200 on and are
// looked up again on restore, so a renamed word no longer matches records already written. The
// integer values matter as well, because older records hold them directly.
const enum_table blend_how_table[] = {{bl_how_default, "default"},
                                      {bl_how_cap, "cap"},
                                      {bl_how_roll_on, "roll_on"},
                                      {bl_how_error, "error"},
                                      {enum_table_end, nullptr}};

// A value that gets no name from the table comes back as "unknown", so the result can go straight
// to a print call.
const char* blend_how_name(blend_how how) {
    const char* name = enum_table_name(blend_how_table, how);
    return name != nullptr ? name : "unknown";
}

namespace {

const char* convexity_name(bl_ed_convexity c) {
    const char* name = enum_table_name(bl_ed_convexity_table, c);
    return name != nullptr ? name : "unknown";
}

// The face of the edge's coedge running with the edge (left) or against it (right).
FACE* edge_side_face(const ENTITY* owner, bool left) {
    if (!is_EDGE(owner)) return nullptr;
    COEDGE* c = static_cast<const EDGE*>(owner)->coedge();
    if (c == nullptr) return nullptr;
    bool reversed = c->sense() == REVERSED;
    // The edge's coedge may run either way, so the partner is taken when that coedge lies on the
    // other side. With a REVERSED coedge the left face comes from the partner and the right face
    // from the coedge itself; with a forward one it is the other way round.
    if (left == reversed) c = c->partner();
    // A free boundary has no partner and a wire coedge has no loop. Both give null, so callers
    // must expect an edge without a face on a side.
    if (c == nullptr || c->loop() == nullptr) return nullptr;
    return c->loop()->face();
}

}  // namespace

// The values are taken as given; the range checks are made in the setters. A null face is allowed
// and means that left_face() or right_face() looks it up from the edge when asked.
ATTRIB_FFBLEND::ATTRIB_FFBLEND(ENTITY* owner, double setback_at_start, double setback_at_end, FACE* left,
                               FACE* right, double setback_diff_at_start, double setback_diff_at_end,
                               int sbdiff_set_at_start, int sbdiff_set_at_end, blend_how how, blend_status status)
    : ATTRIB_BLEND(owner, status),
      left_face_(left),
      right_face_(right),
      setback_at_start_(setback_at_start),
      setback_at_end_(setback_at_end),
      setback_diff_at_start_(setback_diff_at_start),
      setback_diff_at_end_(setback_diff_at_end),
      sbdiff_set_at_start_(sbdiff_set_at_start),
      sbdiff_set_at_end_(sbdiff_set_at_end),
      bl_how_(how) {}

// The side faces, convexity, plane and cached geometry are not taken over. A copy placed on
// another edge therefore works them out from that edge instead of carrying those of the source.
ATTRIB_FFBLEND::ATTRIB_FFBLEND(const ATTRIB_FFBLEND* other)
    : ATTRIB_BLEND(other),
      setback_at_start_(other->setback_at_start_),
      setback_at_end_(other->setback_at_end_),
      setback_diff_at_start_(other->setback_diff_at_start_),
      setback_diff_at_end_(other->setback_diff_at_end_),
      sbdiff_set_at_start_(other->sbdiff_set_at_start_),
      sbdiff_set_at_end_(other->sbdiff_set_at_end_),
      bl_how_(other->bl_how_) {}

// The plane belongs to this attribute alone and is deleted. The cached geometry may have other
// holders, so only this attribute's use of it is given up.
ATTRIB_FFBLEND::~ATTRIB_FFBLEND() {
    check_destroy();
    delete def_plane_;
    if (cache_ != nullptr) cache_->remove();
}

// The backup comes before the use is given up, so that the history copy can take a use of its own
// while the geometry is still there. Without a cache nothing is recorded.
void ATTRIB_FFBLEND::drop_cache() {
    if (cache_ == nullptr) return;
    backup();
    cache_->remove();
    cache_ = nullptr;
}

// ---- derived values ------------------------------------------------------------------------

bl_ed_convexity ATTRIB_FFBLEND::cvxty() const {
    // A stored convexity wins and is not compared with the edge again. Otherwise the edge is
    // classified on the spot without storing the answer, and an owner that is not an edge leaves
    // it undefined.
    if (cvxty_ != bl_ed_undefined_cvxty) return cvxty_;
    if (is_EDGE(owner())) return bl_edge_mid_convex(static_cast<EDGE*>(owner()));
    return bl_ed_undefined_cvxty;
}

// Stores what the const form finds. The backup is made only when the value changes, so asking for
// a known convexity, or for one that stays undefined, adds nothing to the history.
bl_ed_convexity ATTRIB_FFBLEND::cvxty() {
    bl_ed_convexity value = static_cast<const ATTRIB_FFBLEND*>(this)->cvxty();
    if (value != cvxty_) {
        backup();
        cvxty_ = value;
    }
    return cvxty_;
}

// Reduces the convexity to 1 or 0, the smooth and cusp variants counting with their side. Plain
// smooth, plain cusp and undefined have no side and raise BL_UNKNOWN_CVXTY. The function has no
// value to give after sys_error(), so it relies on that call not returning.
int ATTRIB_FFBLEND::convex() const {
    switch (cvxty()) {
    case bl_ed_convex:
    case bl_ed_convex_smooth:
    case bl_ed_convex_cusp: return 1;
    case bl_ed_concave:
    case bl_ed_concave_smooth:
    case bl_ed_concave_cusp: return 0;
    default: sys_error(blending_error_code(BL_UNKNOWN_CVXTY));
    }
}

FACE* ATTRIB_FFBLEND::left_face() const { return left_face_ != nullptr ? left_face_ : edge_side_face(owner(), true); }
FACE* ATTRIB_FFBLEND::right_face() const {
    return right_face_ != nullptr ? right_face_ : edge_side_face(owner(), false);
}

// Once stored, the face is no longer looked up from the edge, even if the coedges change. If the
// edge has no face on this side the member stays null without a backup, and the next call tries
// again.
FACE* ATTRIB_FFBLEND::left_face() {
    if (left_face_ == nullptr) {
        FACE* derived = edge_side_face(owner(), true);
        if (derived != nullptr) {
            backup();
            left_face_ = derived;
        }
    }
    return left_face_;
}

FACE* ATTRIB_FFBLEND::right_face() {
    if (right_face_ == nullptr) {
        FACE* derived = edge_side_face(owner(), false);
        if (derived != nullptr) {
            backup();
            right_face_ = derived;
        }
    }
    return right_face_;
}

plane ATTRIB_FFBLEND::def_plane() const {
    // The derived plane passes through the middle of the edge with the edge direction as its
    // normal, so it cuts the edge squarely. An owner that is not an edge has nothing to derive
    // from and gives an undefined plane.
    if (def_plane_ != nullptr && !def_plane_->undef()) return *def_plane_;
    if (is_EDGE(owner())) {
        EDGE* edge = static_cast<EDGE*>(owner());
        return plane(edge_mid_pos(edge), edge_mid_dir(edge));
    }
    return plane::undefined_plane();
}

// An undefined stored plane counts as none, so that it is derived and stored again.
plane ATTRIB_FFBLEND::def_plane() {
    if (def_plane_ == nullptr || def_plane_->undef()) {
        plane value = static_cast<const ATTRIB_FFBLEND*>(this)->def_plane();
        // With nothing stored, even an undefined result is kept, because the return below
        // dereferences def_plane_. When the stored plane and the derived one are both undefined
        // nothing is replaced, so repeated calls do not fill the history.
        if (def_plane_ == nullptr || !value.undef()) {
            backup();
            delete def_plane_;
            def_plane_ = new plane(value);
        }
    }
    return *def_plane_;
}

SURFACE* ATTRIB_FFBLEND::left_tw_surf() const {
    FACE* face = left_face();
    if (face == nullptr) return nullptr;
    // For a blend on a face with lop() set, the surface is asked of lop() through the first coedge
    // of the side face. A side face without a loop has no coedge to ask with and falls back on its
    // own geometry, as does a blend on an edge.
    if (is_FACE(owner()) && lop() != nullptr && face->loop() != nullptr)
        return lop()->support_surface(face->loop()->start());
    return face->geometry();
}

SURFACE* ATTRIB_FFBLEND::right_tw_surf() const {
    FACE* face = right_face();
    if (face == nullptr) return nullptr;
    if (is_FACE(owner()) && lop() != nullptr && face->loop() != nullptr)
        return lop()->support_surface(face->loop()->start());
    return face->geometry();
}

// ---- setters -------------------------------------------------------------------------------

void ATTRIB_FFBLEND::set_cvxty(bl_ed_convexity c) {
    backup();
    cvxty_ = c;
}
void ATTRIB_FFBLEND::set_left_face(FACE* face) {
    backup();
    left_face_ = face;
    // The cached geometry was built against the former face and must not outlive the change.
    drop_cache();
}
void ATTRIB_FFBLEND::set_right_face(FACE* face) {
    backup();
    right_face_ = face;
    drop_cache();
}
// The check stands before backup() and the assignment, so a value it refuses by raising an error
// leaves both attribute and history as they were. The other checked setters keep this order.
void ATTRIB_FFBLEND::set_setback_at_start(double d) {
    check_blend_setback(d, "setback_at_start");
    backup();
    setback_at_start_ = d;
}
void ATTRIB_FFBLEND::set_setback_at_end(double d) {
    check_blend_setback(d, "setback_at_end");
    backup();
    setback_at_end_ = d;
}
void ATTRIB_FFBLEND::set_setback_diff_at_start(double d) {
    check_blend_setback_difference(d, "setback_diff_at_start");
    backup();
    setback_diff_at_start_ = d;
}
void ATTRIB_FFBLEND::set_setback_diff_at_end(double d) {
    check_blend_setback_difference(d, "setback_diff_at_end");
    backup();
    setback_diff_at_end_ = d;
}
// Zero marks the difference at this end as free, anything else as set. Saving keeps only that
// distinction, so a flag of 5 comes back as 1.
void ATTRIB_FFBLEND::set_sbdiff_set_at_start(int flag) {
    backup();
    sbdiff_set_at_start_ = flag;
}
void ATTRIB_FFBLEND::set_sbdiff_set_at_end(int flag) {
    backup();
    sbdiff_set_at_end_ = flag;
}
void ATTRIB_FFBLEND::set_bl_how(blend_how how) {
    check_blend_how(how);
    backup();
    bl_how_ = how;
}
// Stores a copy of p. A null reference clears the stored plane, after which def_plane() derives it
// from the edge again; merge_owner() relies on this when the blend moves to another edge.
void ATTRIB_FFBLEND::set_def_plane(const plane& p) {
    backup();
    delete def_plane_;
    def_plane_ = is_null_ref(p) ? nullptr : new plane(p);
}

// ---- blend operations ----------------------------------------------------------------------

int ATTRIB_FFBLEND::supports(ENTITY**& list) const {
    // The array is new on each call and belongs to the caller, who must delete[] it. Slot 0 is the
    // left face and slot 1 the right, the numbering set_support() takes, and either may be null.
    // The const accessors are used here, so asking stores nothing.
    list = new ENTITY*[2];
    list[0] = left_face();
    list[1] = right_face();
    return 2;
}

void ATTRIB_FFBLEND::set_support(int i, ENTITY* entity) {
    backup();
    // Null is let through and clears the side. An entity that is not a face is ignored, which
    // keeps the casts below valid, and an index other than 0 or 1 sets nothing.
    if (entity != nullptr && !is_FACE(entity)) return;
    if (blending_module_header.on(40)) {
        vorn_printf("\n\tsetting support %d to ", i);
        debug_pointer(entity);
    }
    if (i == 0) set_left_face(static_cast<FACE*>(entity));
    else if (i == 1) set_right_face(static_cast<FACE*>(entity));
}

ATTRIB_BLEND* ATTRIB_FFBLEND::copy() const { return new ATTRIB_FFBLEND(this); }

// Beyond the base class test only the convexity counts; setbacks, faces, plane and ending play no
// part. Either convexity may be derived from its edge for the comparison without being stored.
int ATTRIB_FFBLEND::operator==(const ATTRIB_BLEND& other) const {
    if (!ATTRIB_BLEND::operator==(other)) return 0;
    if (!is_ATTRIB_FFBLEND(&other)) return 0;
    return cvxty() == static_cast<const ATTRIB_FFBLEND&>(other).cvxty();
}

bl_continuity ATTRIB_FFBLEND::continuity() const { return unset_continuity; }

namespace {

// The record of one spring: its curve or its point, and the edge it runs along.
spring_curve_info* spring_record(const point_cur& spring, ENTITY* along) {
    // adjacent() answers with a face when both of its faces are the same one, and with null when
    // they do not touch. Only a real edge is recorded.
    ENTITY* edge = is_EDGE(along) ? along : nullptr;
    // The origin is a filler where the curve describes the spring. A spring that is neither curve
    // nor point gets the filler together with a null curve.
    if (spring.is_curve()) return new spring_curve_info(position(0, 0, 0), spring.cur(), edge);
    if (spring.is_point()) return new spring_curve_info(spring.pos(), nullptr, edge);
    return new spring_curve_info(position(0, 0, 0), nullptr, edge);
}

}  // namespace

blend_info* ATTRIB_FFBLEND::recompute_blend_geom(int /*n*/, FACE** /*faces*/) {
    if (blending_module_header.on(40)) {
        vorn_printf("\n\trecompute_blend_geom called for bl_att ");
        debug_pointer(this);
    }
    // find_ffblend_geometry() hands back a cached geometry unchanged, so the cache has to go first
    // for anything to be computed again.
    drop_cache();
    ffblend_geom* geom = find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
    if (geom == nullptr) return nullptr;
    // Only a blend that already has its own face can share an edge with its supports. For a blend
    // on an edge this is null, adjacent() then answers null, and the spring records carry no edge.
    FACE* blend_face = is_FACE(owner()) ? static_cast<FACE*>(owner()) : nullptr;
    ENTITY* left_along = adjacent(blend_face, left_face());
    ENTITY* right_along = adjacent(blend_face, right_face());
    spring_curve_info* left = spring_record(geom->left_spring, left_along);
    spring_curve_info* right = spring_record(geom->right_spring, right_along);
    // blend_info receives only the head of the list, so the right record must be linked behind the
    // left one before it is built.
    left->set_next(right);
    auto* result = new blend_info(geom->blend_surf, left);
    // Gives up the use that came with the geometry, after its springs and surface have been read.
    // The use held by the cache is separate, so a later request can still be answered from there.
    geom->remove();
    if (blending_module_header.on(30)) {
        vorn_printf("\n\trecompute_blend_geom returning\n");
        vorn_printf("\n\tleft_adj_ent ");
        debug_pointer(left->entity());
        vorn_printf("\n\tright_adj_ent ");
        debug_pointer(right->entity());
        result->debug(debug_file_ptr);
    }
    return result;
}

// ---- the stages' base forms ----------------------------------------------------------------

void ATTRIB_FFBLEND::reverse() {}
int ATTRIB_FFBLEND::is_zero() const { return 0; }
double ATTRIB_FFBLEND::blend_size(int /*at_start*/) const { return 0.0; }

// With h halfway between the two normals, the length of s * h is the sine and s % h the cosine of
// half the angle between them, so t is the tangent of that half angle. Normals 90 degrees apart
// give t = 1 and the full blend_size(1); 60 degrees apart give about 0.577 of it. When the cosine
// is exactly zero, t is set to 0 instead of dividing. A coedge without a partner gives 0.
double ATTRIB_FFBLEND::lateral_size(COEDGE* coedge) const {
    if (coedge == nullptr || coedge->partner() == nullptr) return 0.0;
    unit_vector s = coedge_start_norm(coedge);
    unit_vector u = coedge_end_norm(coedge->partner());
    unit_vector h(s + u);
    double along = s % h;
    double t = along != 0.0 ? std::fabs((s * h).len() / along) : 0.0;
    return blend_size(1) * t;
}

// The base forms of the stages produce nothing. find_ffblend_geometry() stops at the first stage
// that returns null, so a kind of blend that has geometry must supply all the stages that sequence
// calls.
ffblend_geom* ATTRIB_FFBLEND::find_ffblend_spine(int, int, segend*, segend*, const box&) { return nullptr; }
ffblend_geom* ATTRIB_FFBLEND::find_ffblend_spring_curves(ffblend_geom*, int, int, segend*, segend*, const box&) {
    return nullptr;
}
curve* ATTRIB_FFBLEND::find_ffblend_cross_curve(ffblend_geom*, const plane&, const box&, position&, position&,
                                                position&) {
    return nullptr;
}
ffblend_geom* ATTRIB_FFBLEND::find_ffblend_surface(ffblend_geom*) { return nullptr; }

ffblend_geom* ATTRIB_FFBLEND::find_ffblend_geometry(int open_start, int open_end, segend* start, segend* end,
                                                    const box& region) {
    if (blending_module_header.on(30)) vorn_printf("\n\nATTRIB_FFBLEND::find_ffblend_geometry:");
    // A cached geometry is returned before the open flags, segment ends and region are looked at.
    // They matter only when the geometry is computed anew.
    if (cache_ != nullptr) return cached_use();
    ffblend_geom* result = nullptr;
    if (ffblend_geom* spine = find_ffblend_spine(open_start, open_end, start, end, region)) {
        ffblend_geom* springs = find_ffblend_spring_curves(spine, open_start, open_end, start, end, region);
        // The use of a stage's result is given up as soon as the next stage has run, whether or
        // not that stage succeeded. A stage that returns its own input must therefore add a use to
        // it first.
        spine->remove();
        if (springs != nullptr) {
            result = find_ffblend_surface(springs);
            springs->remove();
        }
    }
    // A null result passes through here too, so that the trace reports it. It is not cached, and
    // the next call runs the stages again.
    return finish_geometry(result, "ffblend");
}

ffblend_geom* ATTRIB_FFBLEND::cached_use() {
    if (blending_module_header.on(30)) {
        vorn_printf("\n\treturning already-stored geometry");
        cache_->debug(debug_file_ptr);
    }
    // The caller gets a use of its own and must remove() it just as for a newly computed geometry.
    return cache_->add();
}

ffblend_geom* ATTRIB_FFBLEND::finish_geometry(ffblend_geom* result, const char* kind) {
    if (result != nullptr) {
        // The left spring is turned once, before the result is cached. cached_use() thus hands out
        // the turned curve and must not turn it again. A point has no direction to turn.
        if (result->left_spring.is_curve()) result->left_spring.negate();
        store_cache(result);
    }
    if (blending_module_header.on(20)) {
        vorn_printf("\nspring curves and surface for %s: ", kind);
        if (result != nullptr) result->debug(debug_file_ptr);
        else vorn_printf("none");
    }
    return result;
}

// add() takes a separate use for the cache, so the caller still holds the one it came with. A
// geometry cached earlier loses this attribute's use.
void ATTRIB_FFBLEND::store_cache(ffblend_geom* g) {
    backup();
    if (cache_ != nullptr) cache_->remove();
    cache_ = g->add();
}

// The larger of the two end sizes governs the margins. With a size of 5 each face box is widened
// by 5.5 on all sides, and the point at an open end lies 10 beyond the vertex. A size of 0 adds no
// margin.
box ATTRIB_FFBLEND::find_ffblend_region(int open_start, int open_end, segend* start, segend* end) {
    double size = std::max(blend_size(1), blend_size(0));
    double e = 1.1 * size;
    vector grow(e, e, e);
    auto widened = [&](FACE* face) {
        if (face == nullptr) return box();
        box b = get_face_box(face);
        return box(b.low() - grow, b.high() + grow);
    };
    box left = widened(left_face());
    box right = widened(right_face());
    // With both ends closed and left && right true, the part common to the two widened boxes is
    // enough. An open end may carry the blend past that part, so the whole of both boxes is kept
    // then.
    box region = (!open_start && !open_end && (left && right)) ? (left & right) : (left | right);
    if (blending_module_header.on(40)) vorn_printf("\nfind_ffblend_region:");
    double d = 2.0 * size;
    EDGE* edge = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr;
    // A given segment end bounds the region at its end; otherwise the edge's vertex does,
    // moved past the vertex along the edge at an open end.
    if (start != nullptr) {
        region = region | box_from_segend(start);
    } else if (edge != nullptr) {
        position p = edge->start_pos();
        if (open_start) p = p - d * vector(edge_start_dir(edge));
        region = region | box(p - grow, p + grow);
    }
    if (end != nullptr) {
        region = region | box_from_segend(end);
    } else if (edge != nullptr) {
        position q = edge->end_pos();
        if (open_end) q = q + d * vector(edge_end_dir(edge));
        region = region | box(q - grow, q + grow);
    }
    return region;
}

// ---- saved record --------------------------------------------------------------------------

void ATTRIB_FFBLEND::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLEND::save_common(list);
    // The order of the writes is the record format: restore_common() reads the same fields with
    // the same version limits, and a change on one side needs the same change on the other.
    if (save_version_number >= 200) write_enum(cvxty_, bl_ed_convexity_table);
    else write_int(cvxty_);
    // Stored faces are written only when no_out_of_body_ptrs() is set; otherwise nulls take their
    // places, so the record does not point at a face that may lie outside the body. Faces that are
    // merely derivable are not written as such.
    bool inside = no_out_of_body_ptrs() != 0;
    write_ptr(inside ? left_face_ : nullptr, list);
    write_ptr(inside ? right_face_ : nullptr, list);
    write_real(setback_at_start_);
    write_real(setback_at_end_);
    if (save_version_number >= 107) {
        write_real(setback_diff_at_start_);
        write_real(setback_diff_at_end_);
        write_logical(sbdiff_set_at_start_ != 0, "free", "set");
        write_logical(sbdiff_set_at_end_ != 0, "free", "set");
    } else if (setback_diff_at_start_ != 0.0 || setback_diff_at_end_ != 0.0 || sbdiff_set_at_start_ == 0 ||
               sbdiff_set_at_end_ == 0) {
        // The older record has no room for the differences or the free ends: a free end would
        // come back fixed, so the loss is reported whatever the differences are.
        sys_warning(blending_error_code(BL_OBLIQUECRVS_NOT_SAVED));
    }
    // Versions 108 to 199 hold the ending as an integer and later ones as a word. A version 107
    // record holds the differences but no ending, and is read back with bl_how_default.
    if (save_version_number >= 200) write_enum(bl_how_, blend_how_table);
    else if (save_version_number >= 108) write_int(bl_how_);
    // An absent plane is written as an undefined one to fill its place in the record, and
    // restore_common() turns it back into none.
    save_surface(def_plane_ != nullptr ? *def_plane_ : plane::undefined_plane());
}

void ATTRIB_FFBLEND::restore_common() {
    ATTRIB_BLEND::restore_common();
    // Words are looked up in the table. An older integer goes through a range check before the
    // cast.
    cvxty_ = static_cast<bl_ed_convexity>(restore_version_number >= 200
                                              ? read_enum(bl_ed_convexity_table)
                                              : read_int_in_range(bl_ed_undefined_cvxty, bl_ed_cusp, "convexity"));
    // What is read here is not yet the address of a face. fix_common() exchanges it through the
    // entity array, and until then nothing may follow these pointers.
    left_face_ = reinterpret_cast<FACE*>(read_ptr());
    right_face_ = reinterpret_cast<FACE*>(read_ptr());
    setback_at_start_ = read_real();
    setback_at_end_ = read_real();
    if (restore_version_number >= 107) {
        setback_diff_at_start_ = read_real();
        setback_diff_at_end_ = read_real();
        sbdiff_set_at_start_ = read_logical("free", "set") ? 1 : 0;
        sbdiff_set_at_end_ = read_logical("free", "set") ? 1 : 0;
    } else {
        // Records before version 107 say nothing about differences, so both ends come back set
        // with a difference of zero. These are the values save_common() can leave out of such a
        // record without a warning.
        setback_diff_at_start_ = setback_diff_at_end_ = 0.0;
        sbdiff_set_at_start_ = sbdiff_set_at_end_ = 1;
    }
    if (restore_version_number >= 200)
        bl_how_ = static_cast<blend_how>(read_enum(blend_how_table));
    else if (restore_version_number >= 108)
        bl_how_ = static_cast<blend_how>(read_int_in_range(bl_how_default, bl_how_error, "blend ending"));
    else
        bl_how_ = bl_how_default;
    surface* restored = restore_surface();
    // The restored surface is owned here: a defined plane is kept, while an undefined plane or
    // another type of surface is deleted and counts as no plane.
    delete def_plane_;
    def_plane_ = nullptr;
    if (restored != nullptr && restored->type() == plane_type && !restored->undef())
        def_plane_ = static_cast<plane*>(restored);
    else
        delete restored;
}

// ---- copies --------------------------------------------------------------------------------

void ATTRIB_FFBLEND::copy_common(ENTITY_LIST& list, const ATTRIB_FFBLEND* from, SCAN_TYPE reason) {
    ATTRIB_BLEND::copy_common(list, from, reason);
    cvxty_ = from->cvxty_;
    // A blend on an edge leaves the copy's faces null, and the copy finds them from its own edge.
    // A blend on a face has no such source, so its pointers are translated, provided they stay
    // inside the body. The condition must match copy_scan_common(), which puts those same faces
    // into the list.
    bool keep_faces = is_FACE(from->owner()) && from->no_out_of_body_ptrs() != 0;
    left_face_ = keep_faces ? reinterpret_cast<FACE*>(copy_ptr(from->left_face_, list)) : nullptr;
    right_face_ = keep_faces ? reinterpret_cast<FACE*>(copy_ptr(from->right_face_, list)) : nullptr;
    setback_at_start_ = from->setback_at_start_;
    setback_at_end_ = from->setback_at_end_;
    setback_diff_at_start_ = from->setback_diff_at_start_;
    setback_diff_at_end_ = from->setback_diff_at_end_;
    sbdiff_set_at_start_ = from->sbdiff_set_at_start_;
    sbdiff_set_at_end_ = from->sbdiff_set_at_end_;
    bl_how_ = from->bl_how_;
    // The plane as the source holds it: one that is derived from the edge stays derived, so the
    // copy saves the bytes of the source (and derives the same plane when asked).
    delete def_plane_;
    def_plane_ = from->def_plane_ != nullptr ? new plane(*from->def_plane_) : nullptr;
}

void ATTRIB_FFBLEND::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLEND::copy_scan_common(list, reason);
    if (is_FACE(owner()) && no_out_of_body_ptrs() != 0) {
        // Faces that copy_common() is going to translate have to be in the list. Null sides are
        // left out.
        if (left_face_ != nullptr) list.add(left_face_);
        if (right_face_ != nullptr) list.add(right_face_);
    }
}

void ATTRIB_FFBLEND::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_BLEND::fix_common(array, reason);
    // Turns the values left by copy_common() or restore_common() into face pointers, with is_FACE
    // given as the test of their type.
    left_face_ = fix_ptr(array, left_face_, is_FACE, "left face");
    right_face_ = fix_ptr(array, right_face_, is_FACE, "right face");
}

// The history copy holds every field as it stands: its own plane and one more use of the cache.
void ATTRIB_FFBLEND::fixup_copy(ATTRIB_FFBLEND* copy) const {
    ATTRIB_BLEND::fixup_copy(copy);
    copy->left_face_ = left_face_;
    copy->right_face_ = right_face_;
    // Each attribute deletes its own plane and removes its own use of the cache when it is
    // destroyed. The copy therefore needs a separate plane and an added use, and what it held
    // before is released first.
    delete copy->def_plane_;
    copy->def_plane_ = def_plane_ != nullptr ? new plane(*def_plane_) : nullptr;
    if (copy->cache_ != nullptr) copy->cache_->remove();
    copy->cache_ = cache_ != nullptr ? cache_->add() : nullptr;
}

// Convexity, faces and plane are printed only as stored and are not derived for the occasion, so
// printing changes nothing in the blend.
void ATTRIB_FFBLEND::debug_common(FILE* fp) const {
    ATTRIB_BLEND::debug_common(fp);
    if (fp == nullptr) return;
    if (cvxty_ != bl_ed_undefined_cvxty) debug_string("Convexity", convexity_name(cvxty_), fp);
    if (left_face_ != nullptr) debug_old_pointer("Left face", left_face_, fp);
    if (right_face_ != nullptr) debug_old_pointer("Right face", right_face_, fp);
    if (setback_at_start_ > 0.0) debug_real("Start setback", setback_at_start_, fp);
    if (setback_at_end_ > 0.0) debug_real("End setback", setback_at_end_, fp);
    // A free end is printed as such whatever its difference: flag 0 with 0.5 prints "free", while
    // a set end prints 0.5 and prints nothing at all for 0.
    if (sbdiff_set_at_start_ == 0) debug_string("Start sb diff", "free", fp);
    else if (setback_diff_at_start_ != 0.0) debug_real("Start sb diff", setback_diff_at_start_, fp);
    if (sbdiff_set_at_end_ == 0) debug_string("End sb diff", "free", fp);
    else if (setback_diff_at_end_ != 0.0) debug_real("End sb diff", setback_diff_at_end_, fp);
    if (bl_how_ != bl_how_default) debug_string("Blend_how", blend_how_name(bl_how_), fp);
    debug_title("Normal plane", fp);
    if (def_plane_ != nullptr) def_plane_->debug("", fp);
    else vorn_fprintf(fp, "none");
    debug_newline(fp);
    debug_title("Cached geometry", fp);
    vorn_fprintf(fp, "%s", cache_ != nullptr ? "present" : "absent");
    debug_newline(fp);
}

// Gives one match per call, or null when there is none. Code that clears an entity of its blends
// loses the match and asks again.
ATTRIB_FFBLEND* find_ffblend(const ENTITY* e) {
    return static_cast<ATTRIB_FFBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1));
}
