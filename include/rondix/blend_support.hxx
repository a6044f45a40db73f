// ATTRIB_BLEND_SUPPORT: the back-pointer an explicit blend keeps on each of its support faces.
// When a support face is split every piece gets one, linked into a chain whose head's entity is
// the blend's support; merges shrink the chain again. Choices: docs/blending.md, "Supports".
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_attrib.hxx"

class RONDIX_API ATTRIB_BLEND_SUPPORT : public ATTRIB_BLEND {
    ENTITY_FUNCTIONS(ATTRIB_BLEND_SUPPORT, ATTRIB_BLEND)
public:
    explicit ATTRIB_BLEND_SUPPORT(ENTITY* owner = nullptr, ATTRIB_BLEND* blend = nullptr, int index = 0);
    // Used by copy(): no owner, the same index, no related blend, no links.
    explicit ATTRIB_BLEND_SUPPORT(const ATTRIB_BLEND_SUPPORT* other);
    ~ATTRIB_BLEND_SUPPORT() override;

    void lose() override;
    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int delete_owner) override;
    ATTRIB_BLEND* copy() const override;
    // A short name for traces; none for a support.
    virtual const char* label() const;

    int support_index() const { return support_index_; }
    ATTRIB_BLEND* blend_att() const { return blend_att_; }
    ATTRIB_BLEND_SUPPORT* previous_supp() const { return previous_supp_; }
    ATTRIB_BLEND_SUPPORT* next_supp() const { return next_supp_; }
    void set_support_index(int index);
    void set_blend_att(ATTRIB_BLEND* blend);
    void set_previous_supp(ATTRIB_BLEND_SUPPORT* previous);
    void set_next_supp(ATTRIB_BLEND_SUPPORT* next);

private:
    int support_index_ = 0;
    ATTRIB_BLEND* blend_att_ = nullptr;
    ATTRIB_BLEND_SUPPORT* previous_supp_ = nullptr;
    ATTRIB_BLEND_SUPPORT* next_supp_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_BLEND_SUPPORT, RONDIX_API)

extern RONDIX_API subclass_list ATTRIB_BLEND_SUPPORT_subclasses;

// The first support attribute on e whose related blend is `blend`; null for a null e or none.
RONDIX_API ATTRIB_BLEND_SUPPORT* find_blend_support(ENTITY* e, const ATTRIB_BLEND* blend);
// 1 when every member reached from start either way has start's related blend. Traces only.
RONDIX_API int check_chain(const ATTRIB_BLEND_SUPPORT* start);
