// ATTRIB_INTCOED: the graph coedge attribute. Only face_rel is saved and copied; the rest is
// the graph's working state (docs/booleans.md).
#include "setrix/intersection_coedge_attrib.hxx"

#include "solcore/debug.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

// Ties a coedge of the intersection graph to the body face or edge it lies on, with a verdict on
// how the face there lies to the other body and how firm that verdict is. Setters call backup()
// before they write, so that the history can hold the old state, which fixup_copy() passes on.
// Stage two reads the type to pick the edges for its result list, and the relation to check that
// no face is both inside and outside. Two attributes can also name each other as a coincident
// pair.
ENTITY_IMPLEMENT(ATTRIB_INTCOED, ATTRIB_SYS, "intcoed")
ENTITY_RESTORE_DEF(ATTRIB_INTCOED, ATTRIB_SYS_subclasses)

void link_in_ATTRIB_INTCOED() {}

ATTRIB_INTCOED::ATTRIB_INTCOED(COEDGE* owner, ENTITY* body_entity, face_body_rel rel,
                               COEDGE* body_coedge, coedge_type type)
    : ATTRIB_SYS(owner), body_entity_(body_entity), face_rel_(rel), body_coedge_(body_coedge) {
    // With coedge_unknown the type follows from body_coedge: a given coedge makes it
    // coedge_boundary, null makes it coedge_face. A coedge_edge is not derived here, so a caller
    // that needs it must pass it.
    if (type == coedge_unknown) type_ = body_coedge != nullptr ? coedge_boundary : coedge_face;
    else type_ = type;
}

// The coincident partner is not taken over: that link joins two attributes, and lose() on the
// partner would clear only the one it names. A null source leaves a bare attribute on the owner.
ATTRIB_INTCOED::ATTRIB_INTCOED(COEDGE* owner, ATTRIB_INTCOED* from) : ATTRIB_SYS(owner) {
    if (from == nullptr) return;
    body_entity_ = from->body_entity_;
    face_rel_ = from->face_rel_;
    body_coedge_ = from->body_coedge_;
    type_ = from->type_;
    face_seen_ = from->face_seen_;
    conf_ = from->conf_;
}

ATTRIB_INTCOED::~ATTRIB_INTCOED() { check_destroy(); }

void ATTRIB_INTCOED::lose() {
    // The partner of a coincident pair must not keep pointing at a lost attribute.
    if (coin_attrib_ != nullptr) coin_attrib_->set_coin_attrib(nullptr);
    ATTRIB_SYS::lose();
}

FACE* ATTRIB_INTCOED::face() const { return is_FACE(body_entity_) ? static_cast<FACE*>(body_entity_) : nullptr; }
EDGE* ATTRIB_INTCOED::edge() const { return is_EDGE(body_entity_) ? static_cast<EDGE*>(body_entity_) : nullptr; }

// Both setters write the one body entity field, so setting an edge replaces a face set before, and
// face() then gives null.
void ATTRIB_INTCOED::set_face(FACE* face) { set_body_entity(face); }
void ATTRIB_INTCOED::set_edge(EDGE* edge) { set_body_entity(edge); }

void ATTRIB_INTCOED::set_body_entity(ENTITY* entity) {
    backup();
    body_entity_ = entity;
}

void ATTRIB_INTCOED::set_face_rel(face_body_rel rel, face_body_conf conf) {
    backup();
    face_rel_ = rel;
    conf_ = conf;
}

void ATTRIB_INTCOED::set_type(coedge_type type) {
    backup();
    type_ = type;
}

void ATTRIB_INTCOED::set_body_coedge(COEDGE* coedge) {
    backup();
    body_coedge_ = coedge;
}

// Sets this end only; a pair needs a call on each attribute.
void ATTRIB_INTCOED::set_coin_attrib(ATTRIB_INTCOED* partner) {
    backup();
    coin_attrib_ = partner;
}

void ATTRIB_INTCOED::set_face_seen() {
    backup();
    face_seen_ = 1;
    // Only an unset confidence moves to unconfirmed; a firmer verdict from set_face_rel() must not
    // be weakened by a later visit.
    if (conf_ == conf_unset) conf_ = conf_unconfirmed;
}

void ATTRIB_INTCOED::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
    // restore_common() tests the same threshold of 200: names from there on, plain integers below
    // it, which are range-checked on reading.
    if (save_version_number >= 200) write_enum(face_rel_, face_body_rel_table);
    else write_int(face_rel_);
}

void ATTRIB_INTCOED::restore_common() {
    ATTRIB_SYS::restore_common();
    face_rel_ = static_cast<face_body_rel>(restore_version_number >= 200
                                               ? read_enum(face_body_rel_table)
                                               : read_int_in_range(face_unknown, face_discard, "face relation"));
}

void ATTRIB_INTCOED::copy_common(ENTITY_LIST& list, const ATTRIB_INTCOED* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    // The body pointers stay behind, as they name entities of the running Boolean and not of the
    // copied model.
    face_rel_ = from->face_rel_;
}

void ATTRIB_INTCOED::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}

void ATTRIB_INTCOED::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }

// The history copy holds every field as it stands, pointers included.
void ATTRIB_INTCOED::fixup_copy(ATTRIB_INTCOED* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->body_entity_ = body_entity_;
    copy->type_ = type_;
    copy->body_coedge_ = body_coedge_;
    copy->coin_attrib_ = coin_attrib_;
    copy->face_seen_ = face_seen_;
    copy->conf_ = conf_;
}

void ATTRIB_INTCOED::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp == nullptr) return;
    debug_old_pointer("Body entity", body_entity_, fp);
    debug_title("Containment", fp);
    // An unset confidence prints "unset" whatever face_rel_ holds, even a relation given to the
    // constructor.
    if (conf_ == conf_unset) vorn_fprintf(fp, "unset\n");
    else vorn_fprintf(fp, "%s %s\n", enum_table_name(face_body_rel_table, face_rel_), face_body_conf_name(conf_));
    debug_string("Coedge type", enum_table_name(coedge_type_table, type_), fp);
    debug_old_pointer("Body coedge", body_coedge_, fp);
    if (coin_attrib_ != nullptr) debug_old_pointer("Coin attrib", coin_attrib_, fp);
}
