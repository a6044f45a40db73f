// ATTRIB_INTGRAPH and shell_lump. The attribute owns its records; its history copy owns a copy
// of them, so that a roll never leaves two attributes sharing one record.
#include "setrix/intersection_graph_attrib.hxx"

#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

#include "saved_attrib_helpers.hxx"

// Keeps, on a body, a linked list of records that tell how single shells or wires of the blank and
// the tool lie to the other body. Each record names its entity, its side, a relation and, where
// known, the entity of the other body it relates to. The list belongs to the attribute: it
// survives lose(), goes with the destructor and is duplicated record by record for the history.
// negate_tool_cont() rewrites the relations in place when the tool is to count as its complement.
ENTITY_IMPLEMENT(ATTRIB_INTGRAPH, ATTRIB_SYS, "intgraph")
ENTITY_RESTORE_DEF(ATTRIB_INTGRAPH, ATTRIB_SYS_subclasses)

// ---- shell_lump -----------------------------------------------------------------------------

namespace {
// Naming an entity of the other body without a relation means lying inside it. With no such
// entity, face_unknown stays and is printed as "intersects".
face_body_rel known_when_other(face_body_rel rel, const ENTITY* other) {
    return other != nullptr && rel == face_unknown ? face_inside : rel;
}

void free_records(shell_lump* head) {
    while (head != nullptr) {
        // The link must be read before the record that holds it is deleted.
        shell_lump* next = head->next();
        delete head;
        head = next;
    }
}
}  // namespace

// Stores the lump's shell, not the lump; lump() finds the way back through the shell. The default
// to face_inside depends on the lump being given, as in known_when_other().
shell_lump::shell_lump(shell_lump* next, SHELL* shell, int blank, LUMP* lump, face_body_rel rel)
    : next_(next), entity_(shell), blank_entity_(blank),
      other_entity_(lump != nullptr ? lump->shell() : nullptr),
      rel_(lump != nullptr && rel == face_unknown ? face_inside : rel) {}

shell_lump::shell_lump(shell_lump* next, ENTITY* entity, int blank, ENTITY* other, face_body_rel rel)
    : next_(next), entity_(entity), blank_entity_(blank), other_entity_(other),
      rel_(known_when_other(rel, other)) {}

// A wire record answers with the shell that the wire belongs to, so callers can treat both kinds
// alike.
SHELL* shell_lump::shell() const {
    if (is_SHELL(entity_)) return static_cast<SHELL*>(entity_);
    if (is_WIRE(entity_)) return static_cast<WIRE*>(entity_)->shell();
    return nullptr;
}

WIRE* shell_lump::wire() const { return is_WIRE(entity_) ? static_cast<WIRE*>(entity_) : nullptr; }
SHELL* shell_lump::other_shell() const { return is_SHELL(other_entity_) ? static_cast<SHELL*>(other_entity_) : nullptr; }
LUMP* shell_lump::other_lump() const { return is_LUMP(other_entity_) ? static_cast<LUMP*>(other_entity_) : nullptr; }
WIRE* shell_lump::other_wire() const { return is_WIRE(other_entity_) ? static_cast<WIRE*>(other_entity_) : nullptr; }

// The other entity may be held as a lump or as a shell; a wire gives null.
LUMP* shell_lump::lump() const {
    if (is_LUMP(other_entity_)) return static_cast<LUMP*>(other_entity_);
    if (is_SHELL(other_entity_)) return static_cast<SHELL*>(other_entity_)->lump();
    return nullptr;
}

// ---- ATTRIB_INTGRAPH ------------------------------------------------------------------------

ATTRIB_INTGRAPH::ATTRIB_INTGRAPH(BODY* owner, shell_lump* list) : ATTRIB_SYS(owner), sl_list_(list) {}

ATTRIB_INTGRAPH::~ATTRIB_INTGRAPH() {
    check_destroy();
    free_records(sl_list_);
}

// The records go when the lost attribute is finally destroyed.
void ATTRIB_INTGRAPH::lose() { ATTRIB_SYS::lose(); }

void ATTRIB_INTGRAPH::negate_tool_cont() {
    // The history copy gets its own records, so the changes made below cannot reach it.
    backup();
    for (shell_lump* record = sl_list_; record != nullptr; record = record->next()) {
        face_body_rel rel = record->rel();
        // Complementing the tool swaps inside and outside for blank records only: a blank shell
        // that was inside becomes outside, while a tool shell inside the blank stays inside.
        // Symmetric and antisymmetric swap on both sides, as the tool's face directions turn
        // round. The tests must stay one else-if chain, or a relation just changed would be
        // changed back.
        if (record->blank_entity() && rel == face_inside) rel = face_outside;
        else if (record->blank_entity() && rel == face_outside) rel = face_inside;
        else if (rel == face_symmetric) rel = face_antisymmetric;
        else if (rel == face_antisymmetric) rel = face_symmetric;
        record->set_rel(rel);
    }
}

BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(ATTRIB_INTGRAPH)

void ATTRIB_INTGRAPH::fixup_copy(ATTRIB_INTGRAPH* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    // Emptied before anything is allocated, so that the catch block can free only records made
    // here and not the source's.
    copy->sl_list_ = nullptr;
    shell_lump* reversed = nullptr;
    try {
        // Each new record goes in front, so A, B, C comes out as C, B, A; the second loop turns it
        // round again without allocating.
        for (const shell_lump* record = sl_list_; record != nullptr; record = record->next())
            reversed = new shell_lump(reversed, record->entity(), record->blank_entity(),
                                      record->other_entity(), record->rel());
        // Popping the reversed list onto the front of the copy's restores the source order.
        while (reversed != nullptr) {
            shell_lump* next = reversed->next();
            reversed->set_next(copy->sl_list_);
            copy->sl_list_ = reversed;
            reversed = next;
        }
    } catch (...) {
        // Allocation may fail halfway. The copy is left with an empty list before the error goes
        // on, so its destructor has nothing to free twice.
        free_records(reversed);
        free_records(copy->sl_list_);
        copy->sl_list_ = nullptr;
        throw;
    }
}

void ATTRIB_INTGRAPH::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    for (const shell_lump* record = sl_list_; record != nullptr; record = record->next()) {
        // Only the first record carries the title; later ones pass an empty one.
        debug_title(record == sl_list_ ? "Shell relations" : "", fp);
        debug_pointer(static_cast<const void*>(record->entity()), fp);
        if (fp != nullptr) {
            const char* side = record->blank_entity() ? "blank" : "tool";
            const char* rel = record->rel() == face_unknown ? "intersects"
                                                            : enum_table_name(face_body_rel_table, record->rel());
            vorn_fprintf(fp, " in %s %s", side, rel);
        }
        // Without a named entity the relation holds against the other body as a whole.
        if (record->other_entity() != nullptr) {
            vorn_fprintf(fp, " ");
            debug_pointer(static_cast<const void*>(record->other_entity()), fp);
        } else {
            vorn_fprintf(fp, " other body");
        }
        debug_newline(fp);
    }
}
