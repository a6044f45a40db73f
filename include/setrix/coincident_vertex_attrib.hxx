// ATTRIB_COINVERT: marks a vertex found, while two bodies are stitched, to lie on the same point
// as other vertices. The marks of one group of coincident vertices form a doubly linked ring,
// so the join can walk from any member to all the others. Saved as "coinvert"; the links are
// not saved or copied with a model (a restored or copied mark is a ring of one).
#pragma once

#include "setrix/export.hxx"

#include "solcore/attrib.hxx"

class VERTEX;

class SETRIX_API ATTRIB_COINVERT : public ATTRIB_ZQ {
    ENTITY_FUNCTIONS(ATTRIB_COINVERT, ATTRIB_ZQ)
public:
    // Attaches a new mark to the vertex as a ring of one.
    explicit ATTRIB_COINVERT(VERTEX* owner);
    // For restore and copies: no owner, a ring of one.
    ATTRIB_COINVERT();
    ~ATTRIB_COINVERT() override;
    // Unlinks the mark from its ring (the other members stay linked to each other), then loses it.
    void lose() override;

    ATTRIB_COINVERT* prev_coinvert() const { return prev_coinvert_; }
    ATTRIB_COINVERT* next_coinvert() const { return next_coinvert_; }
    void set_prev_coinvert(ATTRIB_COINVERT* a);
    void set_next_coinvert(ATTRIB_COINVERT* a);
    // Splices the ring holding `other` into this ring right after this mark. Given two members
    // of one ring it cuts that ring in two, so callers check membership first.
    void merge_coinvert(ATTRIB_COINVERT* other);

private:
    ATTRIB_COINVERT* prev_coinvert_ = nullptr;
    ATTRIB_COINVERT* next_coinvert_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_COINVERT, SETRIX_API)

class subclass_list;
extern SETRIX_API subclass_list ATTRIB_COINVERT_subclasses;

// The vertex's mark, or null.
SETRIX_API ATTRIB_COINVERT* find_coinvert(const VERTEX* vertex);

SETRIX_API void link_in_ATTRIB_COINVERT();
