// ATTRIB_FACEINT: owns its surf_surf_int records; a history copy never owns them.
#include "setrix/face_face_attrib.hxx"

#include "crossor/surf_surf.hxx"
#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

#include "saved_attrib_helpers.hxx"

ENTITY_IMPLEMENT(ATTRIB_FACEINT, ATTRIB_SYS, "faceint")
ENTITY_RESTORE_DEF(ATTRIB_FACEINT, ATTRIB_SYS_subclasses)

ATTRIB_FACEINT::ATTRIB_FACEINT(FACE* owner, FACE* blank, surf_surf_int* list)
    : ATTRIB_SYS(owner), blank_face(blank), int_list(list) {}

// A roll over a change of this attribute (a neighbour linked into the face's chain is one)
// exchanges it with its history copy, which holds no records; the copy now holding them hands
// them back so that the roll loses no curves.
void ATTRIB_FACEINT::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    if (type == CHANGE_BULLETIN && other != nullptr && other != this) {
        auto* live = static_cast<ATTRIB_FACEINT*>(other);
        if (live->int_list == nullptr) {
            live->int_list = int_list;
            int_list = nullptr;
        }
    }
    ATTRIB_SYS::roll_notify(type, other);
}

ATTRIB_FACEINT::~ATTRIB_FACEINT() {
    check_destroy();
    while (int_list != nullptr) {
        surf_surf_int* record = int_list;
        int_list = record->next;
        delete record;
    }
}

void ATTRIB_FACEINT::lose() { ATTRIB_SYS::lose(); }

BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD(ATTRIB_FACEINT)

void ATTRIB_FACEINT::fixup_copy(ATTRIB_FACEINT* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->blank_face = blank_face;
    copy->int_list = nullptr;
}

void ATTRIB_FACEINT::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    debug_old_pointer("Blank face", blank_face, fp);
    if (fp == nullptr) return;
    debug_string("Intersection", int_list == nullptr ? "NULL" : "", fp);
    for (const surf_surf_int* record = int_list; record != nullptr; record = record->next) {
        if (record != int_list) vorn_fprintf(fp, "\t\t============\n");
        record->debug("", fp);
    }
}
