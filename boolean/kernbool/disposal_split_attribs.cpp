// ATTRIB_DISPOSE, ATTRIB_SPLIT and the edge_split records. Neither attribute saves or copies a
// field: both live only inside one Boolean (docs/booleans.md).
#include "setrix/disposal_split_attribs.hxx"

#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

#include "saved_attrib_helpers.hxx"

ENTITY_IMPLEMENT(ATTRIB_DISPOSE, ATTRIB_SYS, "dispose")
ENTITY_RESTORE_DEF(ATTRIB_DISPOSE, ATTRIB_SYS_subclasses)
ENTITY_IMPLEMENT(ATTRIB_SPLIT, ATTRIB_SYS, "split")
ENTITY_RESTORE_DEF(ATTRIB_SPLIT, ATTRIB_SYS_subclasses)

void link_in_ATTRIB_SPLIT() {}
// Does nothing when run, but a reference to it from another object file makes the linker take this
// one from a static library.
void link_in_ATTRIB_DISPOSE() {}

// The enumerator's value is the index into the table, so the names must stay in the order of
// face_dispose and the bound 8 must grow with them. Value 5 gives "convert_to_double_outside",
// while 8 or a negative value falls back to "unknown_disposal".
const char* dispose_text(face_dispose disposal) {
    static const char* const names[] = {"unknown_disposal",          "discard_face",
                                        "retain_face",               "convert_to_forward",
                                        "convert_to_reverse",        "convert_to_double_outside",
                                        "convert_to_double_inside",  "reverse_sense"};
    int index = static_cast<int>(disposal);
    return index >= 0 && index < 8 ? names[index] : names[0];
}

// ---- ATTRIB_DISPOSE -------------------------------------------------------------------------

ATTRIB_DISPOSE::ATTRIB_DISPOSE(ENTITY* owner, face_dispose disposal, int from_blank)
    : ATTRIB_SYS(owner), disposal_(disposal), from_blank_(from_blank) {}

ATTRIB_DISPOSE::~ATTRIB_DISPOSE() { check_destroy(); }

void ATTRIB_DISPOSE::lose() { ATTRIB_SYS::lose(); }

void ATTRIB_DISPOSE::set_disposal(face_dispose disposal) {
    // Must come before the assignment, so that the history state keeps the old disposal.
    backup();
    disposal_ = disposal;
}

BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(ATTRIB_DISPOSE)

void ATTRIB_DISPOSE::fixup_copy(ATTRIB_DISPOSE* copy) const {
    // The base class fills in its part first, then the fields of this class are carried over by
    // hand. A new field has to be added here too, or history copies will lack it.
    ATTRIB_SYS::fixup_copy(copy);
    copy->disposal_ = disposal_;
    copy->from_blank_ = from_blank_;
}

void ATTRIB_DISPOSE::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    debug_string("Face disposal", dispose_text(disposal_), fp);
    debug_string("Containing body", from_blank_ ? "blank" : "tool", fp);
}

// ---- edge_split -----------------------------------------------------------------------------

namespace {
// The list is a function-local static, so it is built on first use and is ready even if another
// static initializer allocates an edge_split early.
free_list_desc& edge_split_free_list() {
    static free_list_desc list("edge_split", sizeof(edge_split));
    return list;
}
// Registers the list by name when the library loads, before any record is made.
[[maybe_unused]] free_list_desc& registered_edge_split_list = edge_split_free_list();
}  // namespace

// Takes the record that is to follow, so passing the current head builds a list from the front.
edge_split::edge_split(edge_split* next_split, VERTEX* vertex, double param)
    : next(next_split), split_vertex(vertex), split_param(param) {}

void* edge_split::operator new(std::size_t size) { return edge_split_free_list().allocate(size); }
// The block goes back to the same list that allocated it, with the size the list was asked for, so
// new and delete must be changed together.
void edge_split::operator delete(void* block, std::size_t size) { edge_split_free_list().discard(block, size); }

// ---- ATTRIB_SPLIT ---------------------------------------------------------------------------

ATTRIB_SPLIT::ATTRIB_SPLIT(EDGE* owner, edge_split* list) : ATTRIB_SYS(owner), split_list_(list) {}

ATTRIB_SPLIT::~ATTRIB_SPLIT() { check_destroy(); }

void ATTRIB_SPLIT::lose() { ATTRIB_SYS::lose(); }

// Only the head pointer is exchanged. The records of the previous list are neither freed nor
// copied, so a caller that still needs them must hold their head.
void ATTRIB_SPLIT::set_split_list(edge_split* list) {
    backup();
    split_list_ = list;
}

BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(ATTRIB_SPLIT)

// The history copy points at the same records as the live attribute.
void ATTRIB_SPLIT::fixup_copy(ATTRIB_SPLIT* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->split_list_ = split_list_;
}

// Prints the base part first and then one line for each split in list order, with the title only
// on the first. An empty list prints "none", and a null file ends the work after the base part.
void ATTRIB_SPLIT::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp == nullptr) return;
    if (split_list_ == nullptr) {
        debug_string("Splits", "none", fp);
        return;
    }
    for (const edge_split* split = split_list_; split != nullptr; split = split->next) {
        debug_title(split == split_list_ ? "Splits" : "", fp);
        debug_pointer(static_cast<const void*>(split->split_vertex), fp);
        vorn_fprintf(fp, " at ");
        // Fifteen significant digits keep nearly the full precision of a double, so close split
        // parameters can be told apart.
        vorn_fprintf(fp, "%.*g", 15, split->split_param);
        debug_newline(fp);
    }
}
