// ATT_CAP_INFO: the transient marker on the entities of a capping sheet while the sheet is built
// and merged into a blend sheet: the model face a capping edge was cut from, the face-face
// intersections where its curve starts and ends, how it lies on that face and its sense. It
// carries no data in a saved file (docs/blending.md, "Capping").
#pragma once

#include "rondix/export.hxx"

#include "solcore/attrib.hxx"

class BODY;
class COEDGE;
class FACE;
class face_face_int;
class pcurve;

class RONDIX_API ATT_CAP_INFO : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATT_CAP_INFO, ATTRIB_SYS)
public:
    // Takes over the pcurve and the two records (callers pass copies). With every argument left
    // at its default the attribute is a bare marker.
    explicit ATT_CAP_INFO(ENTITY* owner = nullptr, FACE* face = nullptr, int univex = 0, int external = 0,
                          pcurve* pcur = nullptr, int index = 0, face_face_int* start_ff_int = nullptr,
                          face_face_int* end_ff_int = nullptr, int fwd = 0);
    ~ATT_CAP_INFO() override;
    void split_owner(ENTITY* new_piece) override;

    FACE* face() const { return face_; }
    int univex() const { return univex_; }
    int external() const { return external_; }
    const face_face_int* start_ff_int() const { return start_ff_int_; }
    const face_face_int* end_ff_int() const { return end_ff_int_; }
    const pcurve* pcur() const { return pcur_; }
    int index() const { return index_; }
    int fwd() const { return fwd_; }
    int rev() const { return fwd_ == 0 ? 1 : 0; }
    // The body coedge on whose edge the capping curve starts, or null.
    COEDGE* coi_coedge() const;

private:
    FACE* face_ = nullptr;
    int univex_ = 0;
    int external_ = 0;
    face_face_int* start_ff_int_ = nullptr;
    face_face_int* end_ff_int_ = nullptr;
    pcurve* pcur_ = nullptr;
    int index_ = 0;
    int fwd_ = 0;
};
ENTITY_TYPE_DECL_API(ATT_CAP_INFO, RONDIX_API)

class subclass_list;
extern RONDIX_API subclass_list ATT_CAP_INFO_subclasses;

// Null for null, else a copy with its list link cleared / a copy.
RONDIX_API face_face_int* cap_copy_ff_int(const face_face_int* record);
RONDIX_API pcurve* cap_copy_pcurve(const pcurve* pc);

RONDIX_API ATT_CAP_INFO* find_cap_att(ENTITY* e);
// The first whose face is set and lies in body b.
RONDIX_API ATT_CAP_INFO* find_cap_att(ENTITY* e, BODY* b);

RONDIX_API void link_in_capping_info();
