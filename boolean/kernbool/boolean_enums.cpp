// Name tables of the Boolean enumerations and the regularised test.
#include "setrix/boolean_enums.hxx"

// Gives the Boolean enumerations their printable names and tells regularised types from the
// others. Both tables end with an enum_table_end entry whose name is null, so new entries go
// before it.
const enum_table face_body_rel_table[] = {
    {face_unknown, "unknown"},     {face_inside, "inside"},
    {face_outside, "outside"},     {face_symmetric, "symmetric"},
    {face_antisymmetric, "antisymmetric"}, {face_retain, "retain"},
    {face_discard, "discard"},     {enum_table_end, nullptr}};

const enum_table coedge_type_table[] = {{coedge_edge, "edge"},
                                        {coedge_boundary, "boundary"},
                                        {coedge_face, "face"},
                                        {coedge_unknown, "unknown"},
                                        {enum_table_end, nullptr}};

const char* face_body_conf_name(face_body_conf conf) {
    switch (conf) {
        case conf_unset: return "unset";
        case conf_unconfirmed: return "unconfirmed";
        case conf_confirmed: return "confirmed";
    }
    // Reached by a value outside the three enumerators.
    return "unset";
}

// Rests on BOOL_TYPE's numbering: 2 gives 1, 3 gives 0. Renumbering would change which results get
// checked.
int regularised(BOOL_TYPE type) { return static_cast<int>(type) <= 2 ? 1 : 0; }
