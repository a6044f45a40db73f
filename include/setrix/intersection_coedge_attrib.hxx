// ATTRIB_INTCOED: the attribute on every coedge of the intersection graph, naming the body face
// or edge the coedge lies on and how that face lies against the other body.
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"
#include "solcore/attrib.hxx"

class COEDGE;
class EDGE;
class FACE;

class SETRIX_API ATTRIB_INTCOED : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_INTCOED, ATTRIB_SYS)
public:
    // With type coedge_unknown the type is derived: boundary with a body coedge, face without.
    explicit ATTRIB_INTCOED(COEDGE* owner = nullptr, ENTITY* body_entity = nullptr,
                            face_body_rel rel = face_unknown, COEDGE* body_coedge = nullptr,
                            coedge_type type = coedge_unknown);
    // A copy of `from`'s data (all but coin_attrib) on another graph coedge.
    ATTRIB_INTCOED(COEDGE* owner, ATTRIB_INTCOED* from);
    ~ATTRIB_INTCOED() override;
    void lose() override;

    ENTITY* body_entity() const { return body_entity_; }
    face_body_rel face_rel() const { return face_rel_; }
    coedge_type type() const { return type_; }
    COEDGE* body_coedge() const { return body_coedge_; }
    ATTRIB_INTCOED* coin_attrib() const { return coin_attrib_; }
    int face_seen() const { return face_seen_; }
    face_body_conf conf() const { return conf_; }
    // body_entity when it is of that kind, else null.
    FACE* face() const;
    EDGE* edge() const;

    void set_face(FACE* face);
    void set_edge(EDGE* edge);
    void set_body_entity(ENTITY* entity);
    void set_face_rel(face_body_rel rel, face_body_conf conf);
    void set_type(coedge_type type);
    void set_body_coedge(COEDGE* coedge);
    void set_coin_attrib(ATTRIB_INTCOED* partner);
    // Marks the relation as established; an unset confidence becomes unconfirmed.
    void set_face_seen();

private:
    ENTITY* body_entity_ = nullptr;
    face_body_rel face_rel_ = face_unknown;
    coedge_type type_ = coedge_face;
    COEDGE* body_coedge_ = nullptr;
    ATTRIB_INTCOED* coin_attrib_ = nullptr;
    int face_seen_ = 0;
    face_body_conf conf_ = conf_unset;
};
ENTITY_TYPE_DECL_API(ATTRIB_INTCOED, SETRIX_API)

class subclass_list;
extern SETRIX_API subclass_list ATTRIB_INTCOED_subclasses;

// Links the unit's static registrations into the library.
SETRIX_API void link_in_ATTRIB_INTCOED();
