// ATTRIB_INTERCEPT: the marker of a sheet edge still to be capped. Its record is its
// identifier and level and the base's record; no field is saved, so a restored marker has
// unknown intercepts, both flags 0, a side cap, no preferred end and no vertex.
#include "rondix/intercept_attrib.hxx"

#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {
constexpr const char* ATTRIB_INTERCEPT_saved_id = "intercept";

const char* preferred_name(int p) { return p == -1 ? "Start" : p == 1 ? "End" : "None"; }
}  // namespace

ENTITY_IMPLEMENT(ATTRIB_INTERCEPT, ATTRIB_BLINFO, ATTRIB_INTERCEPT_saved_id)
ENTITY_RESTORE_DEF(ATTRIB_INTERCEPT, ATTRIB_BLINFO_subclasses)

ATTRIB_INTERCEPT::ATTRIB_INTERCEPT(ENTITY* owner, const intercept& start, const intercept& end, int endcap,
                                   int preferred, VERTEX* vertex)
    : ATTRIB_BLINFO(owner), endcap_(endcap), preferred_(preferred), vertex_(vertex) {
    // A caller may pass NULL_REF for an intercept it does not have, so the reference is tested
    // before it is read; the member then keeps its default.
    if (!is_null_ref(start)) start_ = start;
    if (!is_null_ref(end)) end_ = end;
}

ATTRIB_INTERCEPT::~ATTRIB_INTERCEPT() { check_destroy(); }

// A field added to this record must be read back at the same place in restore_common, or whatever
// follows it would be misread.
void ATTRIB_INTERCEPT::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLINFO::save_common(list);
}
void ATTRIB_INTERCEPT::restore_common() { ATTRIB_BLINFO::restore_common(); }
// Shared by copy_common and fixup_copy, so a new field has to be added here to survive either.
// Base fields are left to the base calls that both make first.
void ATTRIB_INTERCEPT::copy_fields(const ATTRIB_INTERCEPT& from) {
    start_ = from.start_;
    end_ = from.end_;
    start_attempted_ = from.start_attempted_;
    end_attempted_ = from.end_attempted_;
    endcap_ = from.endcap_;
    preferred_ = from.preferred_;
    vertex_ = from.vertex_;
}
// A group copy keeps every field as it stands: the vertex and the intercepts' entities are
// not entered in the copy list, so they are carried over unchanged.
void ATTRIB_INTERCEPT::copy_common(ENTITY_LIST& list, const ATTRIB_INTERCEPT* from, SCAN_TYPE reason) {
    ATTRIB_BLINFO::copy_common(list, from, reason);
    copy_fields(*from);
}
void ATTRIB_INTERCEPT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLINFO::copy_scan_common(list, reason);
}
// No array lookup is needed for this class: copy_common left real pointers in the fields, not
// indices into the array.
void ATTRIB_INTERCEPT::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLINFO::fix_common(array, reason); }
void ATTRIB_INTERCEPT::fixup_copy(ATTRIB_INTERCEPT* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->copy_fields(*this);
}

void ATTRIB_INTERCEPT::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    // The base is called even without a file; only this class's own output is skipped.
    if (fp == nullptr) return;
    debug_title("Start intercept", fp);
    start_.debug(fp);
    debug_newline(fp);
    debug_string("Attempted", start_attempted_ ? "Yes" : "No", fp);
    debug_title("End intercept", fp);
    end_.debug(fp);
    debug_newline(fp);
    debug_string("Attempted", end_attempted_ ? "Yes" : "No", fp);
    debug_string("Expected type", endcap_ ? "Endcap" : "Sidecap", fp);
    debug_string("Preferred", preferred_name(preferred_), fp);
    debug_old_pointer("Vertex", vertex_, fp);
}

// Null when the marker has no owner or its owner is not an edge; reset_far_intercepts relies on
// this to do nothing.
EDGE* ATTRIB_INTERCEPT::edge() const {
    ENTITY* o = entity();
    return o != nullptr && is_EDGE(o) ? static_cast<EDGE*>(o) : nullptr;
}

// The capping driver sets this flag before it tries the end, so a failed attempt is not offered
// again and its loop comes to a stop. backup() has to precede the write so that rollback can bring
// back the old value.
void ATTRIB_INTERCEPT::set_start_attempted(int flag) {
    backup();
    start_attempted_ = flag;
}
void ATTRIB_INTERCEPT::set_end_attempted(int flag) {
    backup();
    end_attempted_ = flag;
}

// Keeps an intercept only while it lies within resabs of the matching end of the owning edge;
// otherwise it goes back to the default, which names no entity.
void ATTRIB_INTERCEPT::reset_far_intercepts() {
    EDGE* e = edge();
    if (e == nullptr) return;
    auto far = [](const intercept& i, VERTEX* v) {
        // An intercept without an entity, or an edge end without a vertex, is never far, so the
        // vertex geometry is read only when there is a vertex.
        return i.si_ent != nullptr && v != nullptr && (i.pos - v->geometry()->coords()).len() > resabs;
    };
    if (far(start_, e->start())) start_ = intercept();
    if (far(end_, e->end())) end_ = intercept();
}

// Both pieces first hold both intercepts, then each drops those not at its own ends. If an edge
// from 0 to 10 is split at 4 and the old edge keeps 0 to 4, it retains the start intercept and the
// new piece the end one. The new marker must be built before the first reset, which would
// otherwise clear an intercept the new piece needs. The attempted flags are not handed on.
void ATTRIB_INTERCEPT::split_owner(ENTITY* new_piece) {
    auto* piece = new ATTRIB_INTERCEPT(new_piece, start_, end_, endcap_, preferred_, vertex_);
    reset_far_intercepts();
    piece->reset_far_intercepts();
}

// Returns null when the entity carries no such marker.
ATTRIB_INTERCEPT* find_intercept_att(ENTITY* e) {
    return static_cast<ATTRIB_INTERCEPT*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_INTERCEPT_TYPE));
}
