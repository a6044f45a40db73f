// ATTRIB_EFINT and the library-wide list of them. The list lives on the heap from the first
// attribute (or init_attrib_efint_list(1)) until init_attrib_efint_list(0) or the kernel's stop;
// every operation here tolerates its absence. Not safe for re-entry: one Boolean at a time.
#include "setrix/edge_face_attrib.hxx"

#include "crossor/intersections.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/topology.hxx"

#include "saved_attrib_helpers.hxx"

ENTITY_IMPLEMENT(ATTRIB_EFINT, ATTRIB_SYS, "efint")
ENTITY_RESTORE_DEF(ATTRIB_EFINT, ATTRIB_SYS_subclasses)

namespace {
ENTITY_LIST* efint_list = nullptr;

void remove_from_list(const ATTRIB_EFINT* attribute) {
    if (efint_list != nullptr) efint_list->remove(attribute);
}

// Frees the list when the kernel stops.
struct stop_registration {
    stop_registration() { add_kernel_stop_callback(delete_efint_list); }
} register_stop;
}  // namespace

void link_in_ATTRIB_EFINT() {}

const ENTITY_LIST* attrib_efint_list() { return efint_list; }

void init_attrib_efint_list(int keep) {
    if (efint_list != nullptr) {
        // Each lose takes its attribute out of the list (leaving a tombstone), so walk by slot.
        for (int i = 0; i < efint_list->count(); ++i) {
            ENTITY* entry = (*efint_list)[i];
            if (entry != nullptr && entry != LIST_ENTRY_DELETED && !entry->is_lost()) entry->lose();
        }
    }
    if (keep) {
        if (efint_list == nullptr) efint_list = new ENTITY_LIST;
        else efint_list->clear();
    } else {
        delete efint_list;
        efint_list = nullptr;
    }
}

void delete_efint_list() { init_attrib_efint_list(0); }

void ATTRIB_EFINT::enter_list() {
    if (efint_list == nullptr) efint_list = new ENTITY_LIST;
    efint_list->add(this);
}

ATTRIB_EFINT::ATTRIB_EFINT(ENTITY* owner, FACE* face, edge_face_int* list, double start, double end)
    : ATTRIB_SYS(owner), entity_(face), int_list_(list), range_start_(start), range_end_(end),
      owner_is_edge_(is_EDGE(owner) ? 1 : 0) {
    enter_list();
}

ATTRIB_EFINT::ATTRIB_EFINT(ENTITY* owner, EDGE* edge, edge_face_int* list, double start, double end)
    : ATTRIB_SYS(owner), entity_(edge), int_list_(list), range_start_(start), range_end_(end),
      owner_is_edge_(is_EDGE(owner) ? 1 : 0) {
    enter_list();
}

ATTRIB_EFINT::ATTRIB_EFINT(ENTITY* owner, ENTITY* other, edge_face_int* list, double start, double end)
    : ATTRIB_SYS(owner), entity_(other), int_list_(list), range_start_(start), range_end_(end),
      owner_is_edge_(is_EDGE(owner) ? 1 : 0) {
    enter_list();
}

void ATTRIB_EFINT::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    switch (type) {
        case CREATE_BULLETIN: remove_from_list(this); break;
        case CHANGE_BULLETIN:
            // After the exchange this copy holds the records the live version must keep.
            if (other != nullptr && other != this) {
                static_cast<ATTRIB_EFINT*>(other)->int_list_ = int_list_;
                int_list_ = nullptr;
            }
            break;
        case DELETE_BULLETIN: enter_list(); break;
        default: break;
    }
    ATTRIB_SYS::roll_notify(type, other);
}

ATTRIB_EFINT::~ATTRIB_EFINT() {
    check_destroy();
    // A vertex's attribute points at a record of an edge's list and never frees it.
    if (owner_is_edge_) {
        while (int_list_ != nullptr) {
            edge_face_int* record = int_list_;
            int_list_ = record->next;
            delete record;
        }
    }
}

void ATTRIB_EFINT::lose() {
    remove_from_list(this);
    ATTRIB_SYS::lose();
}

FACE* ATTRIB_EFINT::face() const { return is_FACE(entity_) ? static_cast<FACE*>(entity_) : nullptr; }
EDGE* ATTRIB_EFINT::edge() const { return is_EDGE(entity_) ? static_cast<EDGE*>(entity_) : nullptr; }

BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(ATTRIB_EFINT)

// A history copy carries the fields but never owns the records and is never listed.
void ATTRIB_EFINT::fixup_copy(ATTRIB_EFINT* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->entity_ = entity_;
    copy->range_start_ = range_start_;
    copy->range_end_ = range_end_;
    copy->owner_is_edge_ = owner_is_edge_;
    copy->int_list_ = nullptr;
    remove_from_list(copy);
}

void ATTRIB_EFINT::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    debug_old_pointer("Entity", entity_, fp);
    if (fp == nullptr) return;
    if (int_list_ == nullptr) {
        debug_string("Intersection", "NULL", fp);
        return;
    }
    debug_string("Intersection", "", fp);
    debug_ef_int(int_list_, fp);
    if (!is_EDGE(ATTRIB::entity())) return;  // a vertex prints its one record
    for (const edge_face_int* record = int_list_->next; record != nullptr; record = record->next) {
        vorn_fprintf(fp, "\t\t============\n");
        debug_ef_int(record, fp);
    }
}
