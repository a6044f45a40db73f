// ATTRIB_FACEINT: known intersection curves of a tool face with a blank face, recorded before a
// Boolean so that stage one uses them instead of intersecting the two surfaces.
#pragma once

#include "setrix/export.hxx"

#include "solcore/attrib.hxx"

class FACE;
class surf_surf_int;

class SETRIX_API ATTRIB_FACEINT : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_FACEINT, ATTRIB_SYS)
public:
    // Takes ownership of the list; a null list means the faces are known not to meet.
    explicit ATTRIB_FACEINT(FACE* owner = nullptr, FACE* blank_face = nullptr, surf_surf_int* list = nullptr);
    // A change notice hands the records to the version rolled to (docs/booleans.md).
    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;
    ~ATTRIB_FACEINT() override;
    void lose() override;

    // Read and extended in place by stage one and the callers that record curves.
    FACE* blank_face = nullptr;
    surf_surf_int* int_list = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_FACEINT, SETRIX_API)

class subclass_list;
extern SETRIX_API subclass_list ATTRIB_FACEINT_subclasses;
