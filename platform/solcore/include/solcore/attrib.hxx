// Attributes: ATTRIB, the base of every attribute hung on an entity, and ATTRIB_SYS, the base
// of the system's own attributes; the lookups by type chain and leaf type, moving and
// unhooking, and the notifications of an owner that is split, merged, transformed or warped.
#pragma once

#include "solcore/export.hxx"

#include "solcore/entity.hxx"

class law;

// ---------------------------------------------------------------------------------------------
// ATTRIB (level 1). Virtual slots after ENTITY's: split_owner, merge_owner, trans_owner,
// warp_owner. The base forms do nothing: the attribute stays on the entity that keeps the
// owner, is not copied to a new piece, and is lost with an owner that disappears.
// ---------------------------------------------------------------------------------------------
class SOLCORE_API ATTRIB : public ENTITY {
    ENTITY_FUNCTIONS(ATTRIB, ENTITY)
public:
    // Attaches the new attribute at the end of the owner's chain (none when owner is null).
    explicit ATTRIB(ENTITY* owner = nullptr);
    ~ATTRIB() override;

    void lose() override;
    ENTITY* owner() const override { return entity_; }

    // The owner was split: new_piece is the part that went off on its own.
    virtual void split_owner(ENTITY* new_piece);
    // The owner is merged with other; delete_owner is true on the side that disappears.
    virtual void merge_owner(ENTITY* other, int delete_owner);
    virtual void trans_owner(const transf& t);
    virtual void warp_owner(law* warp);

    ENTITY* entity() const { return entity_; }
    ATTRIB* next() const { return next_; }
    ATTRIB* previous() const { return previous_; }
    // Moves the attribute from its owner to the end of new_owner's chain (backing up both).
    void move(ENTITY* new_owner);
    // Takes the attribute off its owner's chain; it then has no owner.
    void unhook();

    // Chain links, for the kernel's use (ENTITY::add_attrib and remove_attrib).
    void set_next(ATTRIB* next);
    void set_previous(ATTRIB* previous);
    void set_entity(ENTITY* owner);

private:
    ENTITY* entity_ = nullptr;
    ATTRIB* next_ = nullptr;
    ATTRIB* previous_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB, SOLCORE_API)

// ATTRIB_SYS (level 2): the system attributes' base.
class SOLCORE_API ATTRIB_SYS : public ATTRIB {
    ENTITY_FUNCTIONS(ATTRIB_SYS, ATTRIB)
public:
    explicit ATTRIB_SYS(ENTITY* owner = nullptr);
    ~ATTRIB_SYS() override;
};
ENTITY_TYPE_DECL_API(ATTRIB_SYS, SOLCORE_API)

// ATTRIB_ZQ (level 2): the base of the attributes that stitching and the husk operations hang on
// vertices and edges; like ATTRIB_SYS it adds nothing but its level.
class SOLCORE_API ATTRIB_ZQ : public ATTRIB {
    ENTITY_FUNCTIONS(ATTRIB_ZQ, ATTRIB)
public:
    explicit ATTRIB_ZQ(ENTITY* owner = nullptr);
    ~ATTRIB_ZQ() override;
};
ENTITY_TYPE_DECL_API(ATTRIB_ZQ, SOLCORE_API)

// The restore list under which ATTRIB_ZQ's subclasses register (save_restore.hxx).
class subclass_list;
extern SOLCORE_API subclass_list ATTRIB_ZQ_subclasses;

// The first attribute of the entity whose identifiers at levels 2, 3, 4 and 5 equal the given
// ones; -1 at a level matches anything. Null when none.
SOLCORE_API ATTRIB* find_attrib(const ENTITY* owner, int subtype = -1, int subsubtype = -1, int subsubsubtype = -1,
                                int subsubsubsubtype = -1);
// The next such attribute after `from` on the same owner.
SOLCORE_API ATTRIB* find_next_attrib(const ATTRIB* from, int subtype = -1, int subsubtype = -1, int subsubsubtype = -1,
                                     int subsubsubsubtype = -1);
// The first / next attribute whose own (leaf) identifier is the given one.
SOLCORE_API ATTRIB* find_leaf_attrib(const ENTITY* owner, int leaf_type);
SOLCORE_API ATTRIB* find_next_leaf_attrib(const ATTRIB* from, int leaf_type);

// Owner notifications: each attribute of the entity (as it was when the call began, skipping
// those lost meanwhile) gets the matching virtual operation.
SOLCORE_API void split_attrib(ENTITY* original, ENTITY* new_piece);
// kept's attributes hear merge_owner(going, 0), then going's hear merge_owner(kept, 1).
SOLCORE_API void merge_attrib(ENTITY* kept, ENTITY* going);
SOLCORE_API void trans_attrib(ENTITY* owner, const transf& t);
SOLCORE_API void warp_attrib(ENTITY* owner, law* warp);
