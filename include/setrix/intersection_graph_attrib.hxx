// ATTRIB_INTGRAPH, on the intersection graph body, and its shell_lump records: how each shell
// or wire that no intersection crosses lies against the other body.
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"
#include "solcore/attrib.hxx"

class BODY;
class LUMP;
class SHELL;
class WIRE;

// One classification record; plain heap record in a singly linked list. A record with another
// entity never has relation unknown: unknown given with one is stored as inside.
class SETRIX_API shell_lump {
public:
    // other_entity is the lump's first shell when a lump is given.
    shell_lump(shell_lump* next, SHELL* shell, int blank, LUMP* lump, face_body_rel rel);
    shell_lump(shell_lump* next, ENTITY* entity, int blank, ENTITY* other, face_body_rel rel);
    shell_lump(const shell_lump&) = default;
    shell_lump& operator=(const shell_lump&) = default;

    shell_lump* next() const { return next_; }
    void set_next(shell_lump* next) { next_ = next; }
    ENTITY* entity() const { return entity_; }
    int blank_entity() const { return blank_entity_; }
    int blank_shell() const { return blank_entity_; }
    ENTITY* other_entity() const { return other_entity_; }
    face_body_rel rel() const { return rel_; }
    void set_rel(face_body_rel rel) { rel_ = rel; }

    // The classified entity: the shell itself or a wire's shell / the wire.
    SHELL* shell() const;
    WIRE* wire() const;
    // The other entity by kind; lump() is the other body's lump (a shell's lump for a shell).
    SHELL* other_shell() const;
    LUMP* other_lump() const;
    WIRE* other_wire() const;
    LUMP* lump() const;

private:
    shell_lump* next_;
    ENTITY* entity_;
    int blank_entity_;
    ENTITY* other_entity_;
    face_body_rel rel_;
};

class SETRIX_API ATTRIB_INTGRAPH : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_INTGRAPH, ATTRIB_SYS)
public:
    // Takes ownership of the list.
    explicit ATTRIB_INTGRAPH(BODY* owner = nullptr, shell_lump* list = nullptr);
    ~ATTRIB_INTGRAPH() override;
    void lose() override;

    shell_lump* sl_list() const { return sl_list_; }
    // The relations as they become when the tool's inside and outside are exchanged.
    void negate_tool_cont();

private:
    shell_lump* sl_list_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_INTGRAPH, SETRIX_API)

class subclass_list;
extern SETRIX_API subclass_list ATTRIB_INTGRAPH_subclasses;
