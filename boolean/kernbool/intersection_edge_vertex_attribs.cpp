// ATTRIB_INTEDGE and ATTRIB_INTVERT. No field of either is saved or copied with a model: they
// describe one running Boolean (docs/booleans.md).
#include "setrix/intersection_edge_vertex_attribs.hxx"

#include "solcore/debug.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

#include "saved_attrib_helpers.hxx"

// Marks edges and vertices of the intersection graph with what they meet on each body: "this" for
// the side the owner belongs to, "other" for the opposite one. When stage two copies the graph for
// the tool, the mirroring constructors swap the two halves, so that the same imprinting code can
// serve either side. Partner links then lead from an original to its copy and back. An edge
// attribute can also own the tool-side coedge ring, until that ring is handed to the copied edge.
ENTITY_IMPLEMENT(ATTRIB_INTEDGE, ATTRIB_SYS, "intedge")
ENTITY_RESTORE_DEF(ATTRIB_INTEDGE, ATTRIB_SYS_subclasses)
ENTITY_IMPLEMENT(ATTRIB_INTVERT, ATTRIB_SYS, "intvert")
ENTITY_RESTORE_DEF(ATTRIB_INTVERT, ATTRIB_SYS_subclasses)

// ---- ATTRIB_INTEDGE -------------------------------------------------------------------------

ATTRIB_INTEDGE::ATTRIB_INTEDGE(EDGE* owner, ATTRIB_INTEDGE* mirror_of) : ATTRIB_SYS(owner) {
    // A plain attribute stops here. The code below builds the mirror, which does not take
    // tool_coedge_: the copied edge reaches that ring through its own coedge pointer.
    if (mirror_of == nullptr) return;
    this_entity_ = mirror_of->other_entity_;
    this_sense_ = mirror_of->other_sense_;
    other_entity_ = mirror_of->this_entity_;
    other_sense_ = mirror_of->this_sense_;
    fuzzy_int_ = mirror_of->fuzzy_int_;
    // Inserts this attribute into a circle of partners. The first mirror B of A gives A to B to A;
    // a second mirror C of A takes over A's link to B, giving A to C to B to A.
    partner_ = mirror_of->partner_ != nullptr ? mirror_of->partner_ : mirror_of;
    // The source changes too, so its old partner must be backed up before the next line overwrites
    // it.
    mirror_of->backup();
    mirror_of->partner_ = this;
}

ATTRIB_INTEDGE::~ATTRIB_INTEDGE() { check_destroy(); }

void ATTRIB_INTEDGE::lose() {
    if (COEDGE* first = tool_coedge_) {
        // The kernel reaches only the blank-side ring through the edge; this ring is ours.
        COEDGE* coedge = first;
        while (coedge != nullptr) {
            // Read before lose(), which may cut the coedge out of its ring. The walk ends on a
            // null partner as well as on return to the first coedge, so an open ring is also
            // handled.
            COEDGE* next = coedge->partner();
            // A coedge may have been lost already by another route and must not be lost twice.
            if (!coedge->is_lost()) coedge->lose();
            if (next == first) break;
            coedge = next;
        }
    }
    ATTRIB_SYS::lose();
}

void ATTRIB_INTEDGE::set_this_body(ENTITY* entity, int sense) {
    backup();
    this_entity_ = entity;
    // A sense has meaning only against an edge; for a face or no entity it is forced to 0, so a
    // stale value cannot be read later.
    this_sense_ = is_EDGE(entity) ? sense : 0;
}

void ATTRIB_INTEDGE::set_other_body(ENTITY* entity, int sense) {
    backup();
    other_entity_ = entity;
    other_sense_ = is_EDGE(entity) ? sense : 0;
}

// Whoever moves the ring to another edge must pass null here first, as copy_graph_edge() does, or
// lose() would destroy coedges that are in use elsewhere.
void ATTRIB_INTEDGE::set_tool_coedge(COEDGE* coedge) {
    backup();
    tool_coedge_ = coedge;
}

void ATTRIB_INTEDGE::set_fuzzy_int() {
    backup();
    fuzzy_int_ = 1;
}

BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(ATTRIB_INTEDGE)

void ATTRIB_INTEDGE::fixup_copy(ATTRIB_INTEDGE* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->this_entity_ = this_entity_;
    copy->this_sense_ = this_sense_;
    copy->other_entity_ = other_entity_;
    copy->other_sense_ = other_sense_;
    // Only the pointer is copied; the history copy names the same ring and does not duplicate it.
    copy->tool_coedge_ = tool_coedge_;
    copy->partner_ = partner_;
    copy->fuzzy_int_ = fuzzy_int_;
}

void ATTRIB_INTEDGE::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    debug_old_pointer("This body entity", this_entity_, fp);
    debug_string("Sense", this_sense_ == 0 ? "forward" : "reversed", fp);
    debug_old_pointer("Other body entity", other_entity_, fp);
    debug_string("Sense", other_sense_ == 0 ? "forward" : "reversed", fp);
    debug_new_pointer("Tool coedge", tool_coedge_, fp);
    debug_old_pointer("Partner", partner_, fp);
}

// ---- ATTRIB_INTVERT -------------------------------------------------------------------------

ATTRIB_INTVERT::ATTRIB_INTVERT(VERTEX* owner, ENTITY* this_entity, double this_edge_param,
                               edge_face_int* this_ef_int, ENTITY* other_entity,
                               double other_edge_param, edge_face_int* other_ef_int)
    : ATTRIB_SYS(owner), this_entity_(this_entity), this_edge_param_(this_edge_param),
      this_ef_int_(this_ef_int), other_entity_(other_entity), other_edge_param_(other_edge_param),
      other_ef_int_(other_ef_int) {}

// The new attribute goes on the vertex that the source names as partner, so set_partner() must
// have run before. If the source has a blank edge at 0.25 as "this" and a tool face as "other",
// the mirror has the tool face as "this" and the blank edge at 0.25 as "other".
ATTRIB_INTVERT::ATTRIB_INTVERT(ATTRIB_INTVERT* from)
    : ATTRIB_SYS(from != nullptr ? from->partner_ : nullptr) {
    if (from == nullptr) return;
    this_entity_ = from->other_entity_;
    this_edge_param_ = from->other_edge_param_;
    this_ef_int_ = from->other_ef_int_;
    other_entity_ = from->this_entity_;
    other_edge_param_ = from->this_edge_param_;
    other_ef_int_ = from->this_ef_int_;
    // Points back at the source's vertex, closing the link that set_partner() opened from the
    // other end.
    partner_ = static_cast<VERTEX*>(from->entity());
}

ATTRIB_INTVERT::~ATTRIB_INTVERT() { check_destroy(); }

void ATTRIB_INTVERT::lose() { ATTRIB_SYS::lose(); }

// The parameter is stored for any entity but means something only for an edge; stage two and the
// debug output test for an edge before they read it.
void ATTRIB_INTVERT::set_this_body(ENTITY* entity, double param, edge_face_int* record) {
    backup();
    this_entity_ = entity;
    this_edge_param_ = param;
    this_ef_int_ = record;
}

void ATTRIB_INTVERT::set_other_body(ENTITY* entity, double param, edge_face_int* record) {
    backup();
    other_entity_ = entity;
    other_edge_param_ = param;
    other_ef_int_ = record;
}

void ATTRIB_INTVERT::set_partner(VERTEX* partner) {
    backup();
    partner_ = partner;
}

// Drops the pointer without freeing the record. A mirror made earlier still holds the same record
// as its "other" one and needs its own call.
void ATTRIB_INTVERT::kill_this_ef_int() {
    backup();
    this_ef_int_ = nullptr;
}

void ATTRIB_INTVERT::kill_other_ef_int() {
    backup();
    other_ef_int_ = nullptr;
}

BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(ATTRIB_INTVERT)

void ATTRIB_INTVERT::fixup_copy(ATTRIB_INTVERT* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->this_entity_ = this_entity_;
    copy->this_edge_param_ = this_edge_param_;
    copy->this_ef_int_ = this_ef_int_;
    copy->other_entity_ = other_entity_;
    copy->other_edge_param_ = other_edge_param_;
    copy->other_ef_int_ = other_ef_int_;
    copy->partner_ = partner_;
}

void ATTRIB_INTVERT::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    debug_old_pointer("This entity", this_entity_, fp);
    // For a face or vertex the stored parameter is meaningless, so it is not printed.
    if (is_EDGE(this_entity_)) debug_real("This parameter", this_edge_param_, fp);
    debug_old_pointer("Other entity", other_entity_, fp);
    if (is_EDGE(other_entity_)) debug_real("Other parameter", other_edge_param_, fp);
}
