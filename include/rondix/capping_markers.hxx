// Transient markers the capping of blend ends hangs on model entities: the box an entity's data
// was computed for, links between an entity and its copy, lists of entities to delete that
// follow their members through splitting and losing, and a face's surface saved before the
// capping extends it. None of them carries data in a saved file (docs/blending.md, "Capping").
#pragma once

#include "rondix/export.hxx"

#include "solcore/attrib.hxx"
#include "solcore/values.hxx"

class ENTITY_LIST;
class surface;

class RONDIX_API ATTRIB_BOX : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_BOX, ATTRIB_SYS)
public:
    // The region is the default (empty) box unless one is given.
    explicit ATTRIB_BOX(ENTITY* owner = nullptr, const box* region = nullptr);
    ATTRIB_BOX(ENTITY* owner, const box& region);
    ~ATTRIB_BOX() override;
    void split_owner(ENTITY* new_piece) override;

    const box& region() const { return region_; }
    // Overwrites the region in place, without a history backup.
    void set_region(const box& region) { region_ = region; }

private:
    box region_;
};
ENTITY_TYPE_DECL_API(ATTRIB_BOX, RONDIX_API)

class RONDIX_API ATT_COPY_MARKER : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATT_COPY_MARKER, ATTRIB_SYS)
public:
    explicit ATT_COPY_MARKER(ENTITY* owner = nullptr);
    ~ATT_COPY_MARKER() override;
    void split_owner(ENTITY* new_piece) override;
    void lose() override;

    // The marker on the owner's latest copy, and the marker this one was copied from.
    ATT_COPY_MARKER* duplicate() const { return duplicate_; }
    ATT_COPY_MARKER* original() const { return original_; }
    // The entity carrying the duplicate or the original marker (null without one).
    ENTITY* duplicate_owner() const { return duplicate_ != nullptr ? duplicate_->owner() : nullptr; }
    ENTITY* original_owner() const { return original_ != nullptr ? original_->owner() : nullptr; }

private:
    ATT_COPY_MARKER* duplicate_ = nullptr;
    ATT_COPY_MARKER* original_ = nullptr;
    ATT_COPY_MARKER* self_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATT_COPY_MARKER, RONDIX_API)

class RONDIX_API ATTRIB_DEL : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_DEL, ATTRIB_SYS)
public:
    // Stores the list (not owned); the owner is not added to it.
    explicit ATTRIB_DEL(ENTITY* owner = nullptr, ENTITY_LIST* list = nullptr);
    ~ATTRIB_DEL() override;
    void split_owner(ENTITY* new_piece) override;
    void lose() override;

    ENTITY_LIST* list() const { return list_; }

private:
    ENTITY_LIST* list_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_DEL, RONDIX_API)

class RONDIX_API ATT_CAP_EXT : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATT_CAP_EXT, ATTRIB_SYS)
public:
    // Takes the surface over; with no box the region is unbounded in x, y and z.
    explicit ATT_CAP_EXT(ENTITY* owner = nullptr, surface* saved = nullptr, const box* region = nullptr);
    ATT_CAP_EXT(ENTITY* owner, surface* saved, const box& region);
    ~ATT_CAP_EXT() override;

    const surface* saved_surface() const { return surface_; }
    const box& region() const { return region_; }
    // Backs up, then grows the region to cover b.
    void add_box(const box& b);

private:
    surface* surface_ = nullptr;
    box region_;
};
ENTITY_TYPE_DECL_API(ATT_CAP_EXT, RONDIX_API)

class subclass_list;
extern RONDIX_API subclass_list ATTRIB_BOX_subclasses;
extern RONDIX_API subclass_list ATT_COPY_MARKER_subclasses;
extern RONDIX_API subclass_list ATTRIB_DEL_subclasses;
extern RONDIX_API subclass_list ATT_CAP_EXT_subclasses;

RONDIX_API ATTRIB_BOX* find_box_att(ENTITY* e);
RONDIX_API ATTRIB_BOX* set_box_att(ENTITY* e, const box& b);
RONDIX_API ATT_COPY_MARKER* find_copy_att(const ENTITY* e);
RONDIX_API ATTRIB_DEL* find_del_att(ENTITY* e, ENTITY_LIST* list);
RONDIX_API ATTRIB_DEL* add_del_att(ENTITY* e, ENTITY_LIST* list);
RONDIX_API ATT_CAP_EXT* find_cap_ext(ENTITY* e);
RONDIX_API ATT_CAP_EXT* get_cap_ext(ENTITY* e, const surface& s, const box& b);

// Links the unit's static registrations into the library.
RONDIX_API void link_in_capping_markers();
