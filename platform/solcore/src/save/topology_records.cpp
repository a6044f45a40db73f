// Saved records, copies and history copies of the topology entities and of the entity and
// attribute bases: which fields each class writes, copies, scans and fixes. Record contract in
// docs/save-files.md. Pointer fields hold encoded indices between restore (or copy) and fix.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

#include <cstdint>

#include "record_references.hxx"
#include "save_errors.hxx"

namespace {

template <class T>
T* encoded(ENTITY* index) {
    return reinterpret_cast<T*>(index);
}

using record_references::copied;
using record_references::read_ref;

bool any_entity(const ENTITY* e) { return e != nullptr; }

bool is_owner_of_wire(const ENTITY* e) { return is_BODY(e) || is_SHELL(e) || is_SUBSHELL(e); }
bool is_owner_of_coedge(const ENTITY* e) { return is_LOOP(e) || is_WIRE(e); }

const char* const forward_word = "forward";
const char* const reversed_word = "reversed";

void write_sense(REVBIT sense) { write_logical(sense == REVERSED, forward_word, reversed_word); }
REVBIT read_sense() { return read_logical(forward_word, reversed_word) ? REVERSED : FORWARD; }

// Intervals: the type, then the bounded ends.
void write_range(const interval& range) {
    write_int(static_cast<int>(range.type()));
    if (range.bounded_below()) write_real(range.start_pt());
    if (range.bounded_above()) write_real(range.end_pt());
}

interval read_range() {
    int type = read_int_in_range(interval_empty, interval_infinite, "interval type");
    double low = 0.0, high = 0.0;
    switch (type) {
        case interval_finite:
            low = read_real();
            high = read_real();
            return interval(low, high);
        case interval_finite_below: return interval(interval_finite_below, read_real());
        case interval_finite_above: return interval(interval_finite_above, read_real());
        case interval_infinite: return interval::infinite();
        default: return interval();
    }
}

}  // namespace

// ---- ENTITY: the attribute chain -------------------------------------------------------------

void ENTITY::save_common(ENTITY_LIST& list) const { write_ptr(attrib_, list); }
void ENTITY::restore_common() { attrib_ = read_ref<ATTRIB>(); }
// The copy's chain is rebuilt from the attributes that were copied (copy_entity_list).
void ENTITY::copy_common(ENTITY_LIST& list, const ENTITY* from, SCAN_TYPE) { attrib_ = copied(from->attrib_, list); }
void ENTITY::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE) const {
    for (ATTRIB* a = attrib_; a != nullptr; a = a->next()) list.add(a);
}
void ENTITY::fix_common(ENTITY* array[], SCAN_TYPE) { attrib_ = fix_ptr(array, attrib_, is_ATTRIB, "attribute"); }
void ENTITY::fixup_copy(ENTITY*) const {}

// ---- ATTRIB: owner and chain links ---------------------------------------------------------

void ATTRIB::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(entity_, list);
    write_ptr(next_, list);
    write_ptr(previous_, list);
}
void ATTRIB::restore_common() {
    ENTITY::restore_common();
    entity_ = read_ref<ENTITY>();
    next_ = read_ref<ATTRIB>();
    previous_ = read_ref<ATTRIB>();
}
void ATTRIB::copy_common(ENTITY_LIST& list, const ATTRIB* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    entity_ = copied(from->entity_, list);
    next_ = copied(from->next_, list);
    previous_ = copied(from->previous_, list);
}
void ATTRIB::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void ATTRIB::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    entity_ = fix_ptr(array, entity_, any_entity, "attribute owner");
    next_ = fix_ptr(array, next_, is_ATTRIB, "attribute next");
    previous_ = fix_ptr(array, previous_, is_ATTRIB, "attribute previous");
}
void ATTRIB::fixup_copy(ATTRIB* copy) const {
    ENTITY::fixup_copy(copy);
    // The history copy keeps the links as they stand.
    copy->entity_ = entity_;
    copy->next_ = next_;
    copy->previous_ = previous_;
}

// ---- ATTRIB_SYS: no fields of its own, but its identifier --------------------------------------

void ATTRIB_SYS::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB::save_common(list);
}
void ATTRIB_SYS::restore_common() { ATTRIB::restore_common(); }
void ATTRIB_SYS::copy_common(ENTITY_LIST& list, const ATTRIB_SYS* from, SCAN_TYPE reason) {
    ATTRIB::copy_common(list, from, reason);
}
void ATTRIB_SYS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ATTRIB::copy_scan_common(list, reason); }
void ATTRIB_SYS::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB::fix_common(array, reason); }
void ATTRIB_SYS::debug_common(FILE* fp) const { ATTRIB::debug_common(fp); }
void ATTRIB_SYS::fixup_copy(ATTRIB_SYS* copy) const { ATTRIB::fixup_copy(copy); }

// ---- TRANSFORM -----------------------------------------------------------------------------------

void TRANSFORM::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    const matrix& a = transform_.affine();
    for (int r = 0; r < 3; ++r) write_vector(a.row(r));
    write_real(transform_.scaling());
    write_vector(transform_.translation());
}
void TRANSFORM::restore_common() {
    ENTITY::restore_common();
    vector rows[3];
    for (auto& row : rows) row = read_vector();
    double scaling = read_real();
    vector translation = read_vector();
    matrix affine(rows[0], rows[1], rows[2]);
    // A transform that cannot be inverted would poison every later use of the body.
    if (scaling == 0.0 || affine.determinant() == 0.0)
        raise_save_fault(save_fault::bad_value, "transform cannot be inverted");
    transform_ = transf(affine, scaling, translation);
}
void TRANSFORM::copy_common(ENTITY_LIST& list, const TRANSFORM* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    transform_ = from->transform_;
}
void TRANSFORM::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void TRANSFORM::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void TRANSFORM::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void TRANSFORM::fixup_copy(TRANSFORM* copy) const {
    ENTITY::fixup_copy(copy);
    copy->use_count_ = use_count_;
}

// ---- BODY ------------------------------------------------------------------------------------------

void BODY::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(lump_, list);
    write_ptr(wire_, list);
    write_ptr(transform_, list);
}
void BODY::restore_common() {
    ENTITY::restore_common();
    lump_ = read_ref<LUMP>();
    wire_ = read_ref<WIRE>();
    transform_ = read_ref<TRANSFORM>();
}
void BODY::copy_common(ENTITY_LIST& list, const BODY* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    lump_ = copied(from->lump_, list);
    wire_ = copied(from->wire_, list);
    transform_ = copied(from->transform_, list);
}
void BODY::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    for (LUMP* l = lump_; l != nullptr && list.lookup(l) < 0; l = l->next()) list.add(l);
    for (WIRE* w = wire_; w != nullptr && list.lookup(w) < 0; w = w->next()) list.add(w);
    list.add(transform_);
}
void BODY::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    lump_ = fix_ptr(array, lump_, is_LUMP, "body lump");
    wire_ = fix_ptr(array, wire_, is_WIRE, "body wire");
    transform_ = fix_ptr(array, transform_, is_TRANSFORM, "body transform");
    if (transform_ != nullptr) transform_->add();
}
void BODY::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void BODY::fixup_copy(BODY* copy) const {
    ENTITY::fixup_copy(copy);
    copy->lump_ = lump_;
    copy->wire_ = wire_;
    copy->transform_ = transform_;
}

// ---- LUMP ------------------------------------------------------------------------------------------

void LUMP::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(shell_, list);
    write_ptr(body_, list);
}
void LUMP::restore_common() {
    ENTITY::restore_common();
    next_ = read_ref<LUMP>();
    shell_ = read_ref<SHELL>();
    body_ = read_ref<BODY>();
}
void LUMP::copy_common(ENTITY_LIST& list, const LUMP* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    next_ = copied(from->next_, list);
    shell_ = copied(from->shell_, list);
    body_ = copied(from->body_, list);
}
void LUMP::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    for (SHELL* s = shell_; s != nullptr && list.lookup(s) < 0; s = s->next()) list.add(s);
}
void LUMP::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    next_ = fix_ptr(array, next_, is_LUMP, "lump next");
    shell_ = fix_ptr(array, shell_, is_SHELL, "lump shell");
    body_ = fix_ptr(array, body_, is_BODY, "lump body");
}
void LUMP::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void LUMP::fixup_copy(LUMP* copy) const {
    ENTITY::fixup_copy(copy);
    copy->next_ = next_;
    copy->shell_ = shell_;
    copy->body_ = body_;
}

// ---- SHELL -----------------------------------------------------------------------------------------

void SHELL::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(subshell_, list);
    write_ptr(face_, list);
    write_ptr(wire_, list);
    write_ptr(lump_, list);
}
void SHELL::restore_common() {
    ENTITY::restore_common();
    next_ = read_ref<SHELL>();
    subshell_ = read_ref<SUBSHELL>();
    face_ = read_ref<FACE>();
    wire_ = read_ref<WIRE>();
    lump_ = read_ref<LUMP>();
}
void SHELL::copy_common(ENTITY_LIST& list, const SHELL* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    next_ = copied(from->next_, list);
    subshell_ = copied(from->subshell_, list);
    face_ = copied(from->face_, list);
    wire_ = copied(from->wire_, list);
    lump_ = copied(from->lump_, list);
}
void SHELL::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    for (SUBSHELL* s = subshell_; s != nullptr && list.lookup(s) < 0; s = s->sibling()) list.add(s);
    for (FACE* f = face_; f != nullptr && list.lookup(f) < 0; f = f->next()) list.add(f);
    for (WIRE* w = wire_; w != nullptr && list.lookup(w) < 0; w = w->next()) list.add(w);
}
void SHELL::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    next_ = fix_ptr(array, next_, is_SHELL, "shell next");
    subshell_ = fix_ptr(array, subshell_, is_SUBSHELL, "shell subshell");
    face_ = fix_ptr(array, face_, is_FACE, "shell face");
    wire_ = fix_ptr(array, wire_, is_WIRE, "shell wire");
    lump_ = fix_ptr(array, lump_, is_LUMP, "shell lump");
}
void SHELL::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void SHELL::fixup_copy(SHELL* copy) const {
    ENTITY::fixup_copy(copy);
    copy->next_ = next_;
    copy->subshell_ = subshell_;
    copy->face_ = face_;
    copy->wire_ = wire_;
    copy->lump_ = lump_;
}

// ---- SUBSHELL --------------------------------------------------------------------------------------

void SUBSHELL::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(shell_, list);
    write_ptr(parent_, list);
    write_ptr(sibling_, list);
    write_ptr(child_, list);
    write_ptr(face_, list);
    write_ptr(wire_, list);
}
void SUBSHELL::restore_common() {
    ENTITY::restore_common();
    shell_ = read_ref<SHELL>();
    parent_ = read_ref<SUBSHELL>();
    sibling_ = read_ref<SUBSHELL>();
    child_ = read_ref<SUBSHELL>();
    face_ = read_ref<FACE>();
    wire_ = read_ref<WIRE>();
}
void SUBSHELL::copy_common(ENTITY_LIST& list, const SUBSHELL* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    shell_ = copied(from->shell_, list);
    parent_ = copied(from->parent_, list);
    sibling_ = copied(from->sibling_, list);
    child_ = copied(from->child_, list);
    face_ = copied(from->face_, list);
    wire_ = copied(from->wire_, list);
}
void SUBSHELL::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    for (SUBSHELL* s = child_; s != nullptr && list.lookup(s) < 0; s = s->sibling()) list.add(s);
}
void SUBSHELL::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    shell_ = fix_ptr(array, shell_, is_SHELL, "subshell shell");
    parent_ = fix_ptr(array, parent_, is_SUBSHELL, "subshell parent");
    sibling_ = fix_ptr(array, sibling_, is_SUBSHELL, "subshell sibling");
    child_ = fix_ptr(array, child_, is_SUBSHELL, "subshell child");
    face_ = fix_ptr(array, face_, is_FACE, "subshell face");
    wire_ = fix_ptr(array, wire_, is_WIRE, "subshell wire");
}
void SUBSHELL::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void SUBSHELL::fixup_copy(SUBSHELL* copy) const {
    ENTITY::fixup_copy(copy);
    copy->shell_ = shell_;
    copy->parent_ = parent_;
    copy->sibling_ = sibling_;
    copy->child_ = child_;
    copy->face_ = face_;
    copy->wire_ = wire_;
}

// ---- FACE ------------------------------------------------------------------------------------------

void FACE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(loop_, list);
    write_ptr(shell_, list);
    write_ptr(subshell_, list);
    write_ptr(geometry_, list);
    write_sense(sense_);
    write_logical(sides_ == DOUBLE_SIDED, "single", "double");
    if (sides_ == DOUBLE_SIDED) write_logical(cont_ == BOTH_INSIDE, "out", "in");
}
void FACE::restore_common() {
    ENTITY::restore_common();
    next_ = read_ref<FACE>();
    loop_ = read_ref<LOOP>();
    shell_ = read_ref<SHELL>();
    subshell_ = read_ref<SUBSHELL>();
    geometry_ = read_ref<SURFACE>();
    sense_ = read_sense();
    sides_ = read_logical("single", "double") ? DOUBLE_SIDED : SINGLE_SIDED;
    if (sides_ == DOUBLE_SIDED) cont_ = read_logical("out", "in") ? BOTH_INSIDE : BOTH_OUTSIDE;
}
void FACE::copy_common(ENTITY_LIST& list, const FACE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    next_ = copied(from->next_, list);
    loop_ = copied(from->loop_, list);
    shell_ = copied(from->shell_, list);
    subshell_ = copied(from->subshell_, list);
    geometry_ = copied(from->geometry_, list);
    sense_ = from->sense_;
    sides_ = from->sides_;
    cont_ = from->cont_;
}
void FACE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    for (LOOP* l = loop_; l != nullptr && list.lookup(l) < 0; l = l->next()) list.add(l);
    list.add(geometry_);
}
void FACE::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    next_ = fix_ptr(array, next_, is_FACE, "face next");
    loop_ = fix_ptr(array, loop_, is_LOOP, "face loop");
    shell_ = fix_ptr(array, shell_, is_SHELL, "face shell");
    subshell_ = fix_ptr(array, subshell_, is_SUBSHELL, "face subshell");
    geometry_ = fix_ptr(array, geometry_, is_SURFACE, "face surface");
    if (geometry_ != nullptr) geometry_->add();
}
void FACE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void FACE::fixup_copy(FACE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->next_ = next_;
    copy->loop_ = loop_;
    copy->shell_ = shell_;
    copy->subshell_ = subshell_;
    copy->geometry_ = geometry_;
}

// ---- LOOP ------------------------------------------------------------------------------------------

void LOOP::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(start_, list);
    write_ptr(face_, list);
}
void LOOP::restore_common() {
    ENTITY::restore_common();
    next_ = read_ref<LOOP>();
    start_ = read_ref<COEDGE>();
    face_ = read_ref<FACE>();
}
void LOOP::copy_common(ENTITY_LIST& list, const LOOP* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    next_ = copied(from->next_, list);
    start_ = copied(from->start_, list);
    face_ = copied(from->face_, list);
}
void LOOP::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    // The ring of coedges; a broken ring stops at its end or at a revisit.
    for (COEDGE* c = start_; c != nullptr && list.lookup(c) < 0; c = c->next()) list.add(c);
}
void LOOP::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    next_ = fix_ptr(array, next_, is_LOOP, "loop next");
    start_ = fix_ptr(array, start_, is_COEDGE, "loop start");
    face_ = fix_ptr(array, face_, is_FACE, "loop face");
}
void LOOP::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void LOOP::fixup_copy(LOOP* copy) const {
    ENTITY::fixup_copy(copy);
    copy->next_ = next_;
    copy->start_ = start_;
    copy->face_ = face_;
}

// ---- COEDGE ----------------------------------------------------------------------------------------

void COEDGE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(previous_, list);
    write_ptr(partner_, list);
    write_ptr(edge_, list);
    write_sense(sense_);
    write_ptr(owner_, list);
    write_ptr(geometry_, list);
}
void COEDGE::restore_common() {
    ENTITY::restore_common();
    next_ = read_ref<COEDGE>();
    previous_ = read_ref<COEDGE>();
    partner_ = read_ref<COEDGE>();
    edge_ = read_ref<EDGE>();
    sense_ = read_sense();
    owner_ = read_ref<ENTITY>();
    geometry_ = read_ref<PCURVE>();
}
void COEDGE::copy_common(ENTITY_LIST& list, const COEDGE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    next_ = copied(from->next_, list);
    previous_ = copied(from->previous_, list);
    partner_ = copied(from->partner_, list);
    edge_ = copied(from->edge_, list);
    sense_ = from->sense_;
    owner_ = copied(from->owner_, list);
    geometry_ = copied(from->geometry_, list);
}
void COEDGE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    list.add(edge_);
    list.add(geometry_);
}
void COEDGE::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    next_ = fix_ptr(array, next_, is_COEDGE, "coedge next");
    previous_ = fix_ptr(array, previous_, is_COEDGE, "coedge previous");
    partner_ = fix_ptr(array, partner_, is_COEDGE, "coedge partner");
    edge_ = fix_ptr(array, edge_, is_EDGE, "coedge edge");
    owner_ = fix_ptr(array, owner_, is_owner_of_coedge, "coedge owner");
    geometry_ = fix_ptr(array, geometry_, is_PCURVE, "coedge pcurve");
    if (geometry_ != nullptr) geometry_->add();
}
void COEDGE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void COEDGE::fixup_copy(COEDGE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->next_ = next_;
    copy->previous_ = previous_;
    copy->partner_ = partner_;
    copy->edge_ = edge_;
    copy->owner_ = owner_;
    copy->geometry_ = geometry_;
}

// ---- EDGE ------------------------------------------------------------------------------------------

void EDGE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(start_, list);
    write_ptr(end_, list);
    write_ptr(coedge_, list);
    write_ptr(geometry_, list);
    write_sense(sense_);
    write_range(param_range_);
}
void EDGE::restore_common() {
    ENTITY::restore_common();
    start_ = read_ref<VERTEX>();
    end_ = read_ref<VERTEX>();
    coedge_ = read_ref<COEDGE>();
    geometry_ = read_ref<CURVE>();
    sense_ = read_sense();
    param_range_ = read_range();
}
void EDGE::copy_common(ENTITY_LIST& list, const EDGE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    start_ = copied(from->start_, list);
    end_ = copied(from->end_, list);
    coedge_ = copied(from->coedge_, list);
    geometry_ = copied(from->geometry_, list);
    sense_ = from->sense_;
    param_range_ = from->param_range_;
}
void EDGE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    list.add(start_);
    list.add(end_);
    list.add(geometry_);
}
void EDGE::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    start_ = fix_ptr(array, start_, is_VERTEX, "edge start");
    end_ = fix_ptr(array, end_, is_VERTEX, "edge end");
    coedge_ = fix_ptr(array, coedge_, is_COEDGE, "edge coedge");
    geometry_ = fix_ptr(array, geometry_, is_CURVE, "edge curve");
    if (geometry_ != nullptr) geometry_->add();
}
void EDGE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void EDGE::fixup_copy(EDGE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->start_ = start_;
    copy->end_ = end_;
    copy->coedge_ = coedge_;
    copy->geometry_ = geometry_;
}

// ---- VERTEX ----------------------------------------------------------------------------------------

void VERTEX::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(geometry_, list);
    write_long(static_cast<long>(edges_.size()));
    for (EDGE* e : edges_) write_ptr(e, list);
}
void VERTEX::restore_common() {
    ENTITY::restore_common();
    geometry_ = read_ref<APOINT>();
    long count = read_count(/*min_item_bytes=*/2);
    edges_.clear();
    edges_.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) edges_.push_back(read_ref<EDGE>());
}
void VERTEX::copy_common(ENTITY_LIST& list, const VERTEX* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    geometry_ = copied(from->geometry_, list);
    edges_.clear();
    // Edges that are not copied are left out of the copy (fix_common drops the nulls).
    for (EDGE* e : from->edges_) edges_.push_back(copied(e, list));
}
void VERTEX::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    list.add(geometry_);
}
void VERTEX::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    geometry_ = fix_ptr(array, geometry_, is_APOINT, "vertex point");
    if (geometry_ != nullptr) geometry_->add();
    std::vector<EDGE*> fixed;
    for (EDGE* e : edges_) {
        EDGE* edge = fix_ptr(array, e, is_EDGE, "vertex edge");
        if (edge != nullptr) fixed.push_back(edge);
    }
    edges_.swap(fixed);
}
void VERTEX::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void VERTEX::fixup_copy(VERTEX* copy) const {
    ENTITY::fixup_copy(copy);
    copy->geometry_ = geometry_;
    copy->edges_ = edges_;
}

// ---- WIRE ------------------------------------------------------------------------------------------

void WIRE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_ptr(next_, list);
    write_ptr(coedge_, list);
    write_ptr(owner_, list);
    write_int(cont_);
}
void WIRE::restore_common() {
    ENTITY::restore_common();
    next_ = read_ref<WIRE>();
    coedge_ = read_ref<COEDGE>();
    owner_ = read_ref<ENTITY>();
    cont_ = read_int();
}
void WIRE::copy_common(ENTITY_LIST& list, const WIRE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    next_ = copied(from->next_, list);
    coedge_ = copied(from->coedge_, list);
    owner_ = copied(from->owner_, list);
    cont_ = from->cont_;
}
void WIRE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
    // Every coedge reachable through the wire's rings.
    std::vector<COEDGE*> pending{coedge_};
    while (!pending.empty()) {
        COEDGE* c = pending.back();
        pending.pop_back();
        if (c == nullptr || list.lookup(c) >= 0) continue;
        list.add(c);
        pending.push_back(c->next());
        pending.push_back(c->previous());
        pending.push_back(c->partner());
    }
}
void WIRE::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    next_ = fix_ptr(array, next_, is_WIRE, "wire next");
    coedge_ = fix_ptr(array, coedge_, is_COEDGE, "wire coedge");
    owner_ = fix_ptr(array, owner_, is_owner_of_wire, "wire owner");
}
void WIRE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void WIRE::fixup_copy(WIRE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->next_ = next_;
    copy->coedge_ = coedge_;
    copy->owner_ = owner_;
}

// ---- TEXT_ENT --------------------------------------------------------------------------------------

void TEXT_ENT::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_string(text_.c_str());
    write_position(location_);
    write_real(height_);
}
void TEXT_ENT::restore_common() {
    ENTITY::restore_common();
    text_ = read_string();
    location_ = read_position();
    height_ = read_real();
}
void TEXT_ENT::copy_common(ENTITY_LIST& list, const TEXT_ENT* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    text_ = from->text_;
    location_ = from->location_;
    height_ = from->height_;
}
void TEXT_ENT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void TEXT_ENT::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void TEXT_ENT::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void TEXT_ENT::fixup_copy(TEXT_ENT* copy) const { ENTITY::fixup_copy(copy); }
