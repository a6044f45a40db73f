// ATTRIB_EFINT: an edge's (or vertex's) intersections with one face or edge of the other body,
// and the one library-wide list holding every live ATTRIB_EFINT so that a Boolean can throw
// the whole set away at its start and end.
#pragma once

#include "setrix/export.hxx"

#include "solcore/attrib.hxx"

class EDGE;
class FACE;
class edge_face_int;

class SETRIX_API ATTRIB_EFINT : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_EFINT, ATTRIB_SYS)
public:
    // On an EDGE the attribute owns the records; on a vertex it only points at a record that
    // belongs to an edge's attribute. Both enter the library-wide list.
    explicit ATTRIB_EFINT(ENTITY* owner = nullptr, FACE* face = nullptr, edge_face_int* list = nullptr,
                          double start = 0, double end = 0);
    ATTRIB_EFINT(ENTITY* owner, EDGE* edge, edge_face_int* list, double start, double end);
    // For callers holding the other face or edge as an entity.
    ATTRIB_EFINT(ENTITY* owner, ENTITY* other, edge_face_int* list, double start, double end);
    // History notices: 1 leaves the list, 2 hands the records to `other`, 3 rejoins the list.
    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;
    ~ATTRIB_EFINT() override;
    void lose() override;

    ENTITY* entity() const { return entity_; }
    FACE* face() const;
    EDGE* edge() const;
    edge_face_int* int_list() const { return int_list_; }
    // The head may be replaced by callers that extend the records in place.
    void set_int_list(edge_face_int* list) { int_list_ = list; }
    double range_start() const { return range_start_; }
    double range_end() const { return range_end_; }
    int owner_is_edge() const { return owner_is_edge_; }
    // No lookup by entity finds the attribute any more (no backup: working state only).
    void disable() { entity_ = nullptr; }

private:
    void enter_list();
    ENTITY* entity_ = nullptr;
    edge_face_int* int_list_ = nullptr;
    double range_start_ = 0;
    double range_end_ = 0;
    int owner_is_edge_ = 0;
};
ENTITY_TYPE_DECL_API(ATTRIB_EFINT, SETRIX_API)

class subclass_list;
extern SETRIX_API subclass_list ATTRIB_EFINT_subclasses;

// Loses every listed attribute, then empties the list (keep non-zero, creating it when absent)
// or frees it (keep zero).
SETRIX_API void init_attrib_efint_list(int keep);
// init_attrib_efint_list(0); run when the kernel stops.
SETRIX_API void delete_efint_list();
// The library-wide list, or null while it does not exist (for inspection).
SETRIX_API const ENTITY_LIST* attrib_efint_list();

SETRIX_API void link_in_ATTRIB_EFINT();
