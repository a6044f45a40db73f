// The entity blend attribute ATT_BL_ENT: its supports, geometry, seed and record.
#include "rondext/entity_blend.hxx"

#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/supports.hxx"
#include "solcore/debug.hxx"

#include "debug_print.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

// Keeps the faces, edges, coedges or vertices a blend runs between as a linked list of support
// objects, and carries them through save, restore, copy and history. Saving writes the entities
// behind the supports. Restoring and group copying first gather references in pending_entities_,
// which fix_common resolves and make_pending_supports turns into supports again. A history copy
// takes another path: fixup_copy duplicates the supports directly and leaves the geometry behind.
// Setters call backup() before they change a member, so that the old state can be rolled back.
ENTITY_IMPLEMENT(ATT_BL_ENT, ATTRIB_BLEND, "bl_ent")
ENTITY_RESTORE_DEF(ATT_BL_ENT, ATTRIB_BLEND_subclasses)

void link_in_ATT_BL_ENT() {}

// These three pointers are static, so the attributes share one set. They are replaced together by
// store(), which keeps the pointers as given and frees nothing.
ENTITY_LIST* ATT_BL_ENT::bl_attributes_ = nullptr;
BODY* ATT_BL_ENT::sheet_ = nullptr;
ENTITY_LIST* ATT_BL_ENT::delete_faces_ = nullptr;

ATT_BL_ENT::ATT_BL_ENT(ENTITY* owner) : ATTRIB_BLEND(owner, bl_stat_unset) {}

// Deleting through the head of the list removes the whole chain of supports. The geometry and the
// earmark belong to this attribute alone, which is why fixup_copy must not share them.
ATT_BL_ENT::~ATT_BL_ENT() {
    check_destroy();
    if (supports_) supports_->delete_all();
    delete geometry_;
    delete earmark_;
}

void ATT_BL_ENT::lose() { ATTRIB_BLEND::lose(); }

// A blend is not divided between the pieces of a split owner: the attribute is dropped.
void ATT_BL_ENT::split_owner(ENTITY*) { lose(); }

// Each support points back to its attribute. After a change bulletin the support lists may hang on
// the other attribute of the pair, so both lists are walked and their supports set to the
// attribute that now holds them.
void ATT_BL_ENT::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    ATTRIB_BLEND::roll_notify(type, other);
    if (type != CHANGE_BULLETIN || other == nullptr) return;
    auto repoint = [](ATT_BL_ENT* att) {
        for (support_entity* s = att->supports_; s; s = s->next()) s->set_att(att);
    };
    repoint(this);
    repoint(static_cast<ATT_BL_ENT*>(other));
}

// The caller receives an array made with new[] and must release it. With no supports the array
// still has one element, which is not set, so the returned count has to be checked before reading.
int ATT_BL_ENT::supports(ENTITY**& list) const {
    int n = 0;
    for (support_entity* s = supports_; s; s = s->next()) ++n;
    list = new ENTITY*[n > 0 ? n : 1];
    int i = 0;
    for (support_entity* s = supports_; s; s = s->next()) list[i++] = s->entity();
    return n;
}

// Replaces the whole list and keeps the order of the input. An entity of another kind ends the run
// with 0; the old supports are gone by then and those made before that entity stay linked.
int ATT_BL_ENT::set_entities(int n, ENTITY** entities) {
    backup();
    if (supports_) supports_->delete_all();
    supports_ = nullptr;
    support_entity* last = nullptr;
    for (int i = 0; i < n; ++i) {
        support_entity* s = make_support_entity(entities[i]);
        if (s == nullptr) return 0;
        if (last) last->set_next(s);
        else supports_ = s;
        last = s;
    }
    return 1;
}

// Takes ownership of the geometry. The one held so far is deleted first, so the argument must not
// be that same object; null simply clears it. The backup is unaffected because history copies hold
// no geometry.
void ATT_BL_ENT::set_geometry(blend_geom* geometry) {
    backup();
    delete geometry_;
    geometry_ = geometry;
}

void ATT_BL_ENT::set_parent(COEDGE* parent) {
    backup();
    parent_ = parent;
}

void ATT_BL_ENT::set_dead() {
    backup();
    dead_ = 1;
}

// From here on save_common and a group copy refuse this attribute, while a history copy still
// works and carries the flag.
void ATT_BL_ENT::set_sheet_faces_made() {
    backup();
    sheet_faces_made_ = 1;
    geomless_copy_ = 0;
}

void ATT_BL_ENT::store(ENTITY_LIST* attributes, BODY* sheet, ENTITY_LIST* delete_faces) {
    bl_attributes_ = attributes;
    sheet_ = sheet;
    delete_faces_ = delete_faces;
}

// There is no general way to make the geometry at this level, so the call raises and returns no
// value.
blend_geom* ATT_BL_ENT::make_blend_geom() { abl_raise(ABL_GEOM_NOT_IMPL); }

// Succeeds as soon as at least one support exists.
int ATT_BL_ENT::establish_parameters() { return supports_ != nullptr; }

// The kind of the entity picks the support class, and the new support is given this attribute as
// its owner. Null tells the caller that the kind cannot support a blend; the caller must link or
// delete the result.
support_entity* ATT_BL_ENT::make_support_entity(ENTITY* e) {
    if (is_FACE(e)) return new support_face(this, static_cast<FACE*>(e));
    if (is_EDGE(e)) return new support_edge(this, static_cast<EDGE*>(e));
    if (is_COEDGE(e)) return new support_coedge(this, static_cast<COEDGE*>(e));
    if (is_VERTEX(e)) return new support_vertex(this, static_cast<VERTEX*>(e));
    return nullptr;
}

// A blend whose sheet faces exist refuses to be saved: the check comes before anything is
// written, so a refused save leaves no half record in the file.
void ATT_BL_ENT::save_common(ENTITY_LIST& list) const {
    if (sheet_faces_made_) abl_raise(ABL_ATTRIB_BAD_PROC);
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLEND::save_common(list);
    int n = 0;
    for (support_entity* s = supports_; s; s = s->next()) ++n;
    // The count goes ahead of the pointers because restore_common reads it to know how many
    // follow. The two methods must change together.
    write_int(n);
    for (support_entity* s = supports_; s; s = s->next()) write_ptr(s->entity(), list);
}

void ATT_BL_ENT::restore_common() {
    ATTRIB_BLEND::restore_common();
    long n = read_count();
    // The values read here are symbolic references, not usable entities. Supports cannot be made
    // yet, since make_support_entity has to ask each entity for its kind.
    pending_entities_.clear();
    for (long i = 0; i < n; ++i) pending_entities_.push_back(read_ptr());
}

// A group copy of a blend whose sheet faces are made is refused: by the scan, before any copy
// is allocated, so that nothing is left behind; copy_common checks again for callers that copy
// without scanning. The history copy of make_copy works on an empty list and never refuses
// (a made blend must still be backed up).
void ATT_BL_ENT::copy_common(ENTITY_LIST& list, const ATT_BL_ENT* from, SCAN_TYPE reason) {
    ATTRIB_BLEND::copy_common(list, from, reason);
    if (from->sheet_faces_made_ && list.iteration_count() > 0) abl_raise(ABL_ATTRIB_BAD_PROC);
    pending_entities_.clear();
    for (support_entity* s = from->supports_; s; s = s->next()) pending_entities_.push_back(copy_ptr(s->entity(), list));
    dead_ = from->dead_;
}

// Adding the supporting entities to the list brings them into the copy, so that the references
// taken by copy_common can be resolved.
void ATT_BL_ENT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    if (reason == SCAN_COPY && sheet_faces_made_) abl_raise(ABL_ATTRIB_BAD_PROC);
    ATTRIB_BLEND::copy_scan_common(list, reason);
    for (support_entity* s = supports_; s; s = s->next())
        if (s->entity()) list.add(s->entity());
}

namespace {
bool is_support_kind(const ENTITY* e) { return is_FACE(e) || is_EDGE(e) || is_COEDGE(e) || is_VERTEX(e); }
}  // namespace

void ATT_BL_ENT::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_BLEND::fix_common(array, reason);
    // The references are exchanged for real pointers in place, with the kind test passed along;
    // this must come before the supports are made.
    for (ENTITY*& e : pending_entities_) e = fix_ptr(array, e, is_support_kind, "blend support");
    make_pending_supports();
}

void ATT_BL_ENT::make_pending_supports() {
    std::vector<ENTITY*> entities;
    // Swapping leaves the pending list empty, so a second call cannot reuse stale references.
    entities.swap(pending_entities_);
    if (supports_) supports_->delete_all();
    supports_ = nullptr;
    support_entity* last = nullptr;
    for (ENTITY* e : entities) {
        support_entity* s = e ? make_support_entity(e) : nullptr;
        // Unlike set_entities, a missing or unsuitable entity is passed over and the rest are
        // kept: a face, a null and an edge give two supports.
        if (s == nullptr) continue;
        if (last) last->set_next(s);
        else supports_ = s;
        last = s;
    }
}

// The history copy: deep-copied supports on the copy, no geometry, segments or seed, and the
// geometry-less flag.
void ATT_BL_ENT::fixup_copy(ATT_BL_ENT* copy) const {
    ATTRIB_BLEND::fixup_copy(copy);
    copy->pending_entities_.clear();
    copy->supports_ = supports_ ? supports_->copy_all() : nullptr;
    // A copied support is built with the attribute of its source, so it has to be pointed at the
    // copy.
    for (support_entity* s = copy->supports_; s; s = s->next()) s->set_att(copy);
    // The destructor deletes geometry_ and earmark_; sharing them with the copy would free them
    // twice.
    copy->geometry_ = nullptr;
    copy->segments_ = nullptr;
    copy->earmark_ = nullptr;
    copy->sheet_faces_made_ = sheet_faces_made_;
    copy->geomless_copy_ = 1;
    copy->dead_ = dead_;
    copy->parent_ = parent_;
}

void ATT_BL_ENT::debug_common(FILE* fp) const {
    ATTRIB_BLEND::debug_common(fp);
    if (fp == nullptr) return;
    for (support_entity* s = supports_; s; s = s->next()) debug_new_pointer("Entity", s->entity(), fp);
    debug_string("Geometry",
                 geometry_ && geometry_->blend_surface() ? geometry_->blend_surface()->type_name() : "not made", fp);
    int segments = 0;
    debug_int("Segments", segments, fp);
    debug_title("Earmark", fp);
    debug_pointer(earmark_, fp);
    if (earmark_) {
        debug_newline(fp);
        debug_title("", fp);
        debug_point_value(earmark_->ref_point, fp);
        vorn_fprintf(fp, " -> (%g, %g, %g)", earmark_->dir.x(), earmark_->dir.y(), earmark_->dir.z());
    }
    debug_newline(fp);
    debug_string("Active", dead_ ? "No" : "Yes", fp);
}
