// ATTRIB_BLINFO: the base of the blend-information markers, all lost together when blending
// completes; ATT_CAP_RECORD: the record on a blend-sheet coedge that capping of its start or end
// has been tried. Neither carries data in a saved file (docs/blending.md, "Capping").
#pragma once

#include "rondix/export.hxx"

#include "solcore/attrib.hxx"

class RONDIX_API ATTRIB_BLINFO : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_BLINFO, ATTRIB_SYS)
public:
    explicit ATTRIB_BLINFO(ENTITY* owner = nullptr);
    ~ATTRIB_BLINFO() override;
    // A short name of the marker for traces; none for the markers of the blending library.
    virtual const char* label() const;
};
ENTITY_TYPE_DECL_API(ATTRIB_BLINFO, RONDIX_API)

class RONDIX_API ATT_CAP_RECORD : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATT_CAP_RECORD, ATTRIB_BLINFO)
public:
    explicit ATT_CAP_RECORD(ENTITY* owner = nullptr, int start = 0, int end = 0);
    ~ATT_CAP_RECORD() override;
    void split_owner(ENTITY* new_piece) override;

    // Whether capping of the coedge's start / end has been tried; callers set them directly.
    int start_flag = 0;
    int end_flag = 0;
};
ENTITY_TYPE_DECL_API(ATT_CAP_RECORD, RONDIX_API)

class subclass_list;
extern RONDIX_API subclass_list ATTRIB_BLINFO_subclasses;
extern RONDIX_API subclass_list ATT_CAP_RECORD_subclasses;

RONDIX_API ATT_CAP_RECORD* find_cap_record(const ENTITY* e);

RONDIX_API void link_in_capping_record();
