// ATTRIB_INTEDGE and ATTRIB_INTVERT: the attributes on the edges and vertices of the
// intersection graph and on their imprinted copies. "this" describes the blank body and
// "other" the tool body; a mirror attribute on a copy has the two swapped.
#pragma once

#include "setrix/export.hxx"

#include "solcore/attrib.hxx"

class COEDGE;
class EDGE;
class VERTEX;
class edge_face_int;

class SETRIX_API ATTRIB_INTEDGE : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_INTEDGE, ATTRIB_SYS)
public:
    // Without mirror_of every field is null or 0. With it, the new attribute is its mirror and
    // joins mirror_of's partner ring right after it.
    explicit ATTRIB_INTEDGE(EDGE* owner = nullptr, ATTRIB_INTEDGE* mirror_of = nullptr);
    ~ATTRIB_INTEDGE() override;
    // Loses the tool-side coedge ring the attribute holds, then itself.
    void lose() override;

    ENTITY* this_entity() const { return this_entity_; }
    int this_sense() const { return this_sense_; }
    ENTITY* other_entity() const { return other_entity_; }
    int other_sense() const { return other_sense_; }
    COEDGE* tool_coedge() const { return tool_coedge_; }
    ATTRIB_INTEDGE* partner() const { return partner_; }
    int fuzzy_int() const { return fuzzy_int_; }

    // The sense is kept only when the entity is an EDGE; otherwise 0 is stored.
    void set_this_body(ENTITY* entity, int sense);
    void set_other_body(ENTITY* entity, int sense);
    void set_tool_coedge(COEDGE* coedge);
    void set_fuzzy_int();

private:
    ENTITY* this_entity_ = nullptr;
    int this_sense_ = 0;
    ENTITY* other_entity_ = nullptr;
    int other_sense_ = 0;
    COEDGE* tool_coedge_ = nullptr;
    ATTRIB_INTEDGE* partner_ = nullptr;
    int fuzzy_int_ = 0;
};
ENTITY_TYPE_DECL_API(ATTRIB_INTEDGE, SETRIX_API)

class SETRIX_API ATTRIB_INTVERT : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_INTVERT, ATTRIB_SYS)
public:
    explicit ATTRIB_INTVERT(VERTEX* owner = nullptr, ENTITY* this_entity = nullptr,
                            double this_edge_param = 0, edge_face_int* this_ef_int = nullptr,
                            ENTITY* other_entity = nullptr, double other_edge_param = 0,
                            edge_face_int* other_ef_int = nullptr);
    // The mirror of `from`, on from's partner vertex, with this and other swapped; its partner
    // is the vertex that owns `from`. `from` is not changed.
    explicit ATTRIB_INTVERT(ATTRIB_INTVERT* from);
    ~ATTRIB_INTVERT() override;
    void lose() override;

    ENTITY* this_entity() const { return this_entity_; }
    double this_edge_param() const { return this_edge_param_; }
    edge_face_int* this_ef_int() const { return this_ef_int_; }
    ENTITY* other_entity() const { return other_entity_; }
    double other_edge_param() const { return other_edge_param_; }
    edge_face_int* other_ef_int() const { return other_ef_int_; }
    VERTEX* partner() const { return partner_; }

    void set_this_body(ENTITY* entity, double param, edge_face_int* record);
    void set_other_body(ENTITY* entity, double param, edge_face_int* record);
    void set_partner(VERTEX* partner);
    // The record is being freed by its owner: forget it.
    void kill_this_ef_int();
    void kill_other_ef_int();

private:
    ENTITY* this_entity_ = nullptr;
    double this_edge_param_ = 0;
    edge_face_int* this_ef_int_ = nullptr;
    ENTITY* other_entity_ = nullptr;
    double other_edge_param_ = 0;
    edge_face_int* other_ef_int_ = nullptr;
    VERTEX* partner_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_INTVERT, SETRIX_API)

class subclass_list;
extern SETRIX_API subclass_list ATTRIB_INTEDGE_subclasses;
extern SETRIX_API subclass_list ATTRIB_INTVERT_subclasses;
