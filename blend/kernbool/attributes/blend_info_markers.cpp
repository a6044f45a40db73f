// The blend-information markers and delete_blend. Each marker's record is its identifier, the
// base's identifier and the kernel attribute's data; a group copy keeps only the kernel part,
// while the history copy (make_copy) keeps every field, with its own surfaces and pcurves.
#include "rondix/blend_info_markers.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/errors.hxx"

#include "rondix/ffblend_attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

// The record and group-copy helpers every marker shares: nothing of the marker's own.
#define BLEND_MARKER_HELPERS(CLASS)                                                            \
    ENTITY_IMPLEMENT(CLASS, ATTRIB_BLINFO, CLASS##_saved_id)                                   \
    ENTITY_RESTORE_DEF(CLASS, ATTRIB_BLINFO_subclasses)                                        \
    void CLASS::save_common(ENTITY_LIST& list) const {                                         \
        write_id_level(class_type_name(), class_level());                                      \
        ATTRIB_BLINFO::save_common(list);                                                      \
    }                                                                                          \
    void CLASS::restore_common() { ATTRIB_BLINFO::restore_common(); }                          \
    void CLASS::copy_common(ENTITY_LIST& list, const CLASS* from, SCAN_TYPE reason) {          \
        ATTRIB_BLINFO::copy_common(list, from, reason);                                        \
    }                                                                                          \
    void CLASS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {                  \
        ATTRIB_BLINFO::copy_scan_common(list, reason);                                         \
    }                                                                                          \
    void CLASS::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLINFO::fix_common(array, reason); }

namespace {
// Implements small attributes that tie a face, edge or vertex to related entities such as a blend,
// an adjacent edge or face, a coedge or another vertex. Setters call backup() before they change a
// field, and fixup_copy carries the fields into the history copy. A split_owner builds an
// ownerless twin, fills it and moves it onto the new piece, so both pieces keep the same
// information. Entity pointers are plain references, while auxiliary surfaces and pcurves are
// owned and therefore copied. delete_blend, at the end, clears the blend attributes from an
// entity.
constexpr const char* ATTRIB_EXPBLEND_saved_id = "expblend";
constexpr const char* ATTRIB_SPRING_saved_id = "spring";
constexpr const char* ATTRIB_ADJEDGE_saved_id = "adjedge";
constexpr const char* ATTRIB_ADJFACE_saved_id = "adjface";
constexpr const char* ATTRIB_XEDGE_saved_id = "xedge";
constexpr const char* ATTRIB_TAN_XEDGE_saved_id = "tan_xedge";
constexpr const char* ATTRIB_XVERT_saved_id = "xvert";
constexpr const char* ATTRIB_XVERTED_saved_id = "xverted";
constexpr const char* ATTRIB_ECOIN_saved_id = "ecoin";

// Returns a new surface that the caller must delete. Null gives null, so constructors and setters
// can pass on missing geometry without a test of their own.
surface* copy_surface(const surface* s) { return s != nullptr ? s->make_copy() : nullptr; }
pcurve* copy_pcurve(const pcurve* p) { return p != nullptr ? new pcurve(*p) : nullptr; }

void debug_geometry(const char* title, const surface* s, FILE* fp) {
    debug_title(title, fp);
    if (s != nullptr) s->debug("", fp);
    else vorn_fprintf(fp, "none");
    debug_newline(fp);
}
void debug_geometry(const char* title, const pcurve* p, FILE* fp) {
    debug_title(title, fp);
    if (p != nullptr) p->debug("", fp);
    else vorn_fprintf(fp, "none");
    debug_newline(fp);
}
void debug_par_pos(const char* title, const par_pos& uv, FILE* fp) {
    debug_title(title, fp);
    vorn_fprintf(fp, "(%g, %g)", uv.u, uv.v);
    debug_newline(fp);
}
}  // namespace

// The macro joins the class name and _saved_id, so each class listed here needs a constant of
// exactly that name above. Adding a marker means adding both.
BLEND_MARKER_HELPERS(ATTRIB_EXPBLEND)
BLEND_MARKER_HELPERS(ATTRIB_SPRING)
BLEND_MARKER_HELPERS(ATTRIB_ADJEDGE)
BLEND_MARKER_HELPERS(ATTRIB_ADJFACE)
BLEND_MARKER_HELPERS(ATTRIB_XEDGE)
BLEND_MARKER_HELPERS(ATTRIB_TAN_XEDGE)
BLEND_MARKER_HELPERS(ATTRIB_XVERT)
BLEND_MARKER_HELPERS(ATTRIB_XVERTED)
BLEND_MARKER_HELPERS(ATTRIB_ECOIN)

// Only the spring and the tangent cross edge own geometry.
ATTRIB_EXPBLEND::~ATTRIB_EXPBLEND() { check_destroy(); }
// Frees the three geometry copies; a null one is fine, since delete accepts it. The lateral entity
// is not owned and is left alone.
ATTRIB_SPRING::~ATTRIB_SPRING() {
    check_destroy();
    delete aux_surface_;
    delete lateral_pcur_;
    delete lateral_other_pcur_;
}
ATTRIB_ADJEDGE::~ATTRIB_ADJEDGE() { check_destroy(); }
ATTRIB_ADJFACE::~ATTRIB_ADJFACE() { check_destroy(); }
ATTRIB_XEDGE::~ATTRIB_XEDGE() { check_destroy(); }
// Owns two copies, the surface and one pcurve. The coedge and the lateral face are not owned.
ATTRIB_TAN_XEDGE::~ATTRIB_TAN_XEDGE() {
    check_destroy();
    delete aux_surface_;
    delete lateral_pcur_;
}
ATTRIB_XVERT::~ATTRIB_XVERT() { check_destroy(); }
ATTRIB_XVERTED::~ATTRIB_XVERTED() { check_destroy(); }
ATTRIB_ECOIN::~ATTRIB_ECOIN() { check_destroy(); }

// ---- ATTRIB_EXPBLEND -----------------------------------------------------------------------

ATTRIB_EXPBLEND::ATTRIB_EXPBLEND(FACE* owner, ATTRIB_BLEND* blend, bl_ed_convexity cvxty)
    : ATTRIB_BLINFO(owner), imp_blend_(blend), cvxty_(cvxty) {}
// The end-cap form: end_cap_ is set and no implicit blend is given. The other constructor makes
// the form that points to a blend.
ATTRIB_EXPBLEND::ATTRIB_EXPBLEND(FACE* owner, VERTEX* end_vert, FACE* end_face, bl_ed_convexity cvxty)
    : ATTRIB_BLINFO(owner), cvxty_(cvxty), end_cap_(1), end_vert_(end_vert), end_face_(end_face) {}

// A marker describes either a blend or an end cap, so naming a blend clears all three end-cap
// fields. This happens for a null blend too.
void ATTRIB_EXPBLEND::set_imp_blend(ATTRIB_BLEND* blend) {
    backup();
    imp_blend_ = blend;
    end_cap_ = 0;
    end_vert_ = nullptr;
    end_face_ = nullptr;
}
// Turns the marker into an end cap and drops the blend. end_face_ is left as it was, so calling
// this and set_end_face, in either order, gives an end cap with both.
void ATTRIB_EXPBLEND::set_end_vert(VERTEX* v) {
    backup();
    imp_blend_ = nullptr;
    end_cap_ = 1;
    end_vert_ = v;
}
void ATTRIB_EXPBLEND::set_end_face(FACE* f) {
    backup();
    imp_blend_ = nullptr;
    end_cap_ = 1;
    end_face_ = f;
}
void ATTRIB_EXPBLEND::set_cvxty(bl_ed_convexity c) {
    backup();
    cvxty_ = c;
}

// The constructor used here covers only the blend and the convexity, so the end-cap fields are
// copied one by one. Going through set_end_vert instead would clear the blend pointer and force
// end_cap_ to 1.
void ATTRIB_EXPBLEND::split_owner(ENTITY* new_piece) {
    auto* piece = new ATTRIB_EXPBLEND(nullptr, imp_blend_, cvxty_);
    piece->end_cap_ = end_cap_;
    piece->end_vert_ = end_vert_;
    piece->end_face_ = end_face_;
    piece->move(new_piece);
}

void ATTRIB_EXPBLEND::fixup_copy(ATTRIB_EXPBLEND* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->imp_blend_ = imp_blend_;
    copy->cvxty_ = cvxty_;
    copy->end_cap_ = end_cap_;
    copy->end_vert_ = end_vert_;
    copy->end_face_ = end_face_;
}

void ATTRIB_EXPBLEND::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    if (imp_blend_ != nullptr) debug_old_pointer("Implicit blend", imp_blend_, fp);
    if (end_cap_) debug_string("Mixed convexity end", "TRUE", fp);
    if (end_vert_ != nullptr) debug_old_pointer("End vertex", end_vert_, fp);
    if (end_face_ != nullptr) debug_old_pointer("End face", end_face_, fp);
    // A null name, for a value without a table entry, is printed as unknown.
    const char* name = enum_table_name(bl_ed_convexity_table, cvxty_);
    debug_string("Convexity", name != nullptr ? name : "unknown", fp);
}

// ---- ATTRIB_SPRING -------------------------------------------------------------------------

ATTRIB_SPRING::ATTRIB_SPRING(EDGE* owner, ENTITY* lateral, const surface* aux, const pcurve* lateral_pcur,
                             const pcurve* lateral_other_pcur)
    : ATTRIB_BLINFO(owner),
      lateral_ent_(lateral),
      aux_surface_(copy_surface(aux)),
      lateral_pcur_(copy_pcurve(lateral_pcur)),
      lateral_other_pcur_(copy_pcurve(lateral_other_pcur)) {}

namespace {

// Returns a pointer into the segment end, not a copy, so it is valid only as long as that end is.
// A null end gives null, which spring_lateral takes as no match.
const intercept* side_intercept(const segend* end, int left) {
    if (end == nullptr) return nullptr;
    return left ? &end->left_intercept : &end->right_intercept;
}

// The body edge the side runs along when both its ends lie along one coedge, else the
// segment's face of that side.
ENTITY* spring_lateral(int left, const ffsegment* segment) {
    // Lets a pending interrupt stop the work before anything is read from the segment.
    raise_if_interrupted();
    if (segment == nullptr) return nullptr;
    const intercept* at_start = side_intercept(segment->start, left);
    const intercept* at_end = side_intercept(segment->end, left);
    // All of this must hold: both ends known, both marked as along an edge, and both naming the
    // same non-null entity, which must be a coedge for the cast below. For example, a side that
    // starts along one coedge and ends along another falls through to the face.
    if (at_start != nullptr && at_end != nullptr && at_start->si_rel == si_along_edge &&
        at_end->si_rel == si_along_edge && at_start->si_ent != nullptr && at_start->si_ent == at_end->si_ent &&
        is_COEDGE(at_start->si_ent))
        return static_cast<COEDGE*>(at_start->si_ent)->edge();
    return left ? segment->left_face : segment->right_face;
}

// The side's spring when it is a curve: only a curve has an auxiliary surface and parameter
// curves to copy.
const point_cur* spring_of(int left, const ffsegment* segment) {
    // A missing segment or missing geometry counts as no spring curve, and the ATTRIB_SPRING
    // constructor then stores no surface and no pcurve.
    if (segment == nullptr || segment->ffbl_geom == nullptr) return nullptr;
    const point_cur* spring = left ? &segment->ffbl_geom->left_spring : &segment->ffbl_geom->right_spring;
    return spring->is_curve() ? spring : nullptr;
}

}  // namespace

// Hands over to the constructor above, which makes the copies, so the segment keeps its own
// geometry. spring_of is tested before each use because it may return null. The spring's other
// pcurve becomes the lateral pcurve, and the lateral other pcurve stays null until
// set_lateral_other_pcur supplies one.
ATTRIB_SPRING::ATTRIB_SPRING(EDGE* owner, int left, ffsegment* segment)
    : ATTRIB_SPRING(owner, spring_lateral(left, segment),
                    spring_of(left, segment) != nullptr ? spring_of(left, segment)->aux_surf() : nullptr,
                    spring_of(left, segment) != nullptr ? spring_of(left, segment)->other_pcur() : nullptr, nullptr) {}

// The lateral entity can be an edge, when spring_lateral found the side running along one. The
// result is then null, just as when there is no lateral entity, so a null here does not prove that
// none is stored.
FACE* ATTRIB_SPRING::lateral_face() const {
    return lateral_ent_ != nullptr && lateral_ent_->identity(1) == FACE_TYPE ? static_cast<FACE*>(lateral_ent_)
                                                                               : nullptr;
}
void ATTRIB_SPRING::set_lateral_face(FACE* face) {
    backup();
    lateral_ent_ = face;
}
void ATTRIB_SPRING::set_aux_surface(surface* s) {
    // The history copy must be taken while the old surface still exists, because fixup_copy
    // duplicates it. That is why backup() stands before the delete.
    backup();
    delete aux_surface_;
    // The marker stores a copy and the caller keeps s. A null s leaves the marker with no surface.
    aux_surface_ = copy_surface(s);
}
void ATTRIB_SPRING::set_lateral_pcur(pcurve* p) {
    backup();
    delete lateral_pcur_;
    lateral_pcur_ = copy_pcurve(p);
}
void ATTRIB_SPRING::set_lateral_other_pcur(pcurve* p) {
    backup();
    delete lateral_other_pcur_;
    lateral_other_pcur_ = copy_pcurve(p);
}

void ATTRIB_SPRING::split_owner(ENTITY* new_piece) {
    // The constructor copies the surface and both pcurves, so the markers on the two pieces can be
    // destroyed independently.
    auto* piece = new ATTRIB_SPRING(nullptr, lateral_ent_, aux_surface_, lateral_pcur_, lateral_other_pcur_);
    piece->move(new_piece);
}

// The history copy owns copies of the geometry, so that no two markers share it.
void ATTRIB_SPRING::fixup_copy(ATTRIB_SPRING* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->lateral_ent_ = lateral_ent_;
    // Geometry the copy already holds is freed before it is replaced. Where it holds none, delete
    // on a null pointer does nothing.
    delete copy->aux_surface_;
    delete copy->lateral_pcur_;
    delete copy->lateral_other_pcur_;
    copy->aux_surface_ = copy_surface(aux_surface_);
    copy->lateral_pcur_ = copy_pcurve(lateral_pcur_);
    copy->lateral_other_pcur_ = copy_pcurve(lateral_other_pcur_);
}

void ATTRIB_SPRING::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Lateral entity", lateral_ent_, fp);
    debug_geometry("Aux. surface", aux_surface_, fp);
    debug_geometry("Lateral pcurve", lateral_pcur_, fp);
    debug_geometry("Lateral other pcurve", lateral_other_pcur_, fp);
}

// ---- ATTRIB_ADJEDGE, ATTRIB_ADJFACE --------------------------------------------------------

ATTRIB_ADJEDGE::ATTRIB_ADJEDGE(VERTEX* owner, EDGE* edge, double edge_param)
    : ATTRIB_BLINFO(owner), edge_(edge), edge_param_(edge_param) {}
void ATTRIB_ADJEDGE::set_edge(EDGE* e) {
    backup();
    edge_ = e;
}
void ATTRIB_ADJEDGE::set_edge_param(parameter t) {
    backup();
    edge_param_ = t;
}
void ATTRIB_ADJEDGE::fixup_copy(ATTRIB_ADJEDGE* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->edge_ = edge_;
    copy->edge_param_ = edge_param_;
}
void ATTRIB_ADJEDGE::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Adjacent edge", edge_, fp);
    debug_real("Edge param", edge_param_, fp);
}

ATTRIB_ADJFACE::ATTRIB_ADJFACE() : ATTRIB_BLINFO(nullptr) {}
// A null reference for uv is stored as (0, 0), so afterwards a missing position looks the same as
// a real (0, 0). ATTRIB_XVERTED keeps a flag for that difference.
ATTRIB_ADJFACE::ATTRIB_ADJFACE(ENTITY* owner, FACE* face, const par_pos& uv)
    : ATTRIB_BLINFO(owner), face_(face), face_param_(is_null_ref(uv) ? par_pos(0, 0) : uv) {}
void ATTRIB_ADJFACE::set_face(FACE* f) {
    backup();
    face_ = f;
}
void ATTRIB_ADJFACE::set_face_param(par_pos uv) {
    backup();
    face_param_ = uv;
}
void ATTRIB_ADJFACE::fixup_copy(ATTRIB_ADJFACE* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->face_ = face_;
    copy->face_param_ = face_param_;
}
void ATTRIB_ADJFACE::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Adjacent face", face_, fp);
    debug_par_pos("Face par_pos", face_param_, fp);
}

// ---- ATTRIB_XEDGE, ATTRIB_TAN_XEDGE --------------------------------------------------------

ATTRIB_XEDGE::ATTRIB_XEDGE(EDGE* owner, COEDGE* coedge) : ATTRIB_BLINFO(owner), coedge_(coedge) {}
void ATTRIB_XEDGE::set_coedge(COEDGE* c) {
    backup();
    coedge_ = c;
}
void ATTRIB_XEDGE::set_rem_xcur(int flag) {
    backup();
    rem_xcur_ = flag;
}
void ATTRIB_XEDGE::split_owner(ENTITY* new_piece) {
    auto* piece = new ATTRIB_XEDGE(nullptr, coedge_);
    // The constructor takes no value for this flag, so it has to be passed on separately, or the
    // new piece would start with the default.
    piece->set_rem_xcur(rem_xcur_);
    piece->move(new_piece);
}
void ATTRIB_XEDGE::fixup_copy(ATTRIB_XEDGE* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->coedge_ = coedge_;
    copy->rem_xcur_ = rem_xcur_;
}
void ATTRIB_XEDGE::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Blend coedge", coedge_, fp);
    if (rem_xcur_) debug_string("rem_xcur", "TRUE", fp);
}

// The surface and pcurve are copied in, so the caller's objects may be deleted afterwards. The
// coedge and lateral face are stored as pointers.
ATTRIB_TAN_XEDGE::ATTRIB_TAN_XEDGE(EDGE* owner, COEDGE* coedge, FACE* lateral, const surface* aux,
                                   const pcurve* lateral_pcur)
    : ATTRIB_BLINFO(owner),
      coedge_(coedge),
      lateral_face_(lateral),
      aux_surface_(copy_surface(aux)),
      lateral_pcur_(copy_pcurve(lateral_pcur)) {}
void ATTRIB_TAN_XEDGE::set_coedge(COEDGE* c) {
    backup();
    coedge_ = c;
}
void ATTRIB_TAN_XEDGE::set_lateral_face(FACE* f) {
    backup();
    lateral_face_ = f;
}
void ATTRIB_TAN_XEDGE::set_aux_surface(surface* s) {
    // As in the spring marker, backup() has to come before the delete for the old surface to reach
    // the history copy.
    backup();
    delete aux_surface_;
    aux_surface_ = copy_surface(s);
}
void ATTRIB_TAN_XEDGE::set_lateral_pcur(pcurve* p) {
    backup();
    delete lateral_pcur_;
    lateral_pcur_ = copy_pcurve(p);
}
void ATTRIB_TAN_XEDGE::split_owner(ENTITY* new_piece) {
    // The new piece gets its own surface and pcurve but names the same coedge and lateral face.
    auto* piece = new ATTRIB_TAN_XEDGE(nullptr, coedge_, lateral_face_, aux_surface_, lateral_pcur_);
    piece->move(new_piece);
}
void ATTRIB_TAN_XEDGE::fixup_copy(ATTRIB_TAN_XEDGE* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->coedge_ = coedge_;
    copy->lateral_face_ = lateral_face_;
    // Both destructors delete their geometry, so the copy needs duplicates; sharing the pointers
    // would free the same surface and pcurve twice.
    delete copy->aux_surface_;
    delete copy->lateral_pcur_;
    copy->aux_surface_ = copy_surface(aux_surface_);
    copy->lateral_pcur_ = copy_pcurve(lateral_pcur_);
}
void ATTRIB_TAN_XEDGE::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Blend coedge", coedge_, fp);
    debug_old_pointer("Lateral face", lateral_face_, fp);
    debug_geometry("Aux. surface", aux_surface_, fp);
    debug_geometry("Lateral pcurve", lateral_pcur_, fp);
}

// ---- ATTRIB_XVERT, ATTRIB_XVERTED, ATTRIB_ECOIN --------------------------------------------

ATTRIB_XVERT::ATTRIB_XVERT(VERTEX* owner, VERTEX* vertex) : ATTRIB_BLINFO(owner), vertex_(vertex) {}
void ATTRIB_XVERT::set_vertex(VERTEX* v) {
    backup();
    vertex_ = v;
}
void ATTRIB_XVERT::fixup_copy(ATTRIB_XVERT* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->vertex_ = vertex_;
}
void ATTRIB_XVERT::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp != nullptr) debug_old_pointer("Pointed vertex", vertex_, fp);
}

ATTRIB_XVERTED::ATTRIB_XVERTED(VERTEX* owner, EDGE* edge, double edge_param, const par_pos& uv)
    : ATTRIB_BLINFO(owner), edge_(edge), edge_param_(edge_param) {
    // Only a real reference sets the flag. Without one, face_param_ keeps its default and
    // debug_common prints none rather than a position.
    if (!is_null_ref(uv)) {
        face_param_ = uv;
        has_face_param_ = true;
    }
}
void ATTRIB_XVERTED::fixup_copy(ATTRIB_XVERTED* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->edge_ = edge_;
    copy->edge_param_ = edge_param_;
    copy->face_param_ = face_param_;
    // The flag must travel with the position: without it, the copy would report a stored position
    // as none.
    copy->has_face_param_ = has_face_param_;
}
void ATTRIB_XVERTED::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Zero radius edge", edge_, fp);
    debug_real("Edge param", edge_param_, fp);
    if (has_face_param_)
        debug_par_pos("Face param", face_param_, fp);
    else
        debug_string("Face param", "none", fp);
}

ATTRIB_ECOIN::ATTRIB_ECOIN(EDGE* owner, EDGE* edge) : ATTRIB_BLINFO(owner) {
    backup();
    edge_ = edge;
}
void ATTRIB_ECOIN::set_edge(EDGE* e) {
    backup();
    edge_ = e;
}
void ATTRIB_ECOIN::split_owner(ENTITY* new_piece) {
    // Both pieces of the divided owner go on pointing to the same edge_.
    auto* piece = new ATTRIB_ECOIN(nullptr, edge_);
    piece->move(new_piece);
}
void ATTRIB_ECOIN::fixup_copy(ATTRIB_ECOIN* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->edge_ = edge_;
}
void ATTRIB_ECOIN::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp != nullptr) debug_old_pointer("Blank body edge", edge_, fp);
}

// ---- delete_blend --------------------------------------------------------------------------

void delete_blend(ENTITY* entity) {
    // Without an entity there is nothing to search. With two blend attributes that are lost
    // separately, the loop below searches three times: the first two searches each find one to
    // lose, and the third finds none and ends it.
    if (entity == nullptr) return;
    // Losing one blend may lose others (an explicit blend takes its support chains with it),
    // so the search starts again after each loss. Each pass removes one attribute, so the loop
    // ends with the chain.
    while (ATTRIB* blend = find_attrib(entity, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1)) blend->lose();
}
