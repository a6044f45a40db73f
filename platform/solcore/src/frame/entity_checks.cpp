// Argument checks on entities: present, of the class required, and for some classes in the
// state required (an edge with a curve, a body of wires).
#include <string>

#include "solcore/checks.hxx"
#include "solcore/entity.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"

namespace {

// kernel_api_errmod entries raised by these checks.
enum api_entry {
    // These values are positions in the api_entries table of solcore_errors.cpp; if they differ,
    // the wrong message is raised. Position 18, for edge lists, is not raised here.
    null_entity = 9,
    wrong_entity_type = 10,
    not_a_face = 11,
    not_a_vertex = 12,
    not_a_wire = 13,
    not_a_lump = 14,
    not_a_shell = 15,
    edge_without_curve = 16,
    not_a_body = 17,
    not_a_wire_body = 19,
    not_an_edge = 21,
};

// The argument's name starts the detail, so "rail" and "has no curve" give "rail has no curve". A
// null name becomes "entity".
[[noreturn]] void fail(api_entry entry, const char* name, const std::string& what) {
    sys_error(kernel_api_errmod.message_code(entry),
              std::string(name ? name : "entity") + " " + what);
}

const char* class_of(const ENTITY* entity) {
    const char* type = entity->type_name();
    return type && *type ? type : "unknown class";
}

// Whether `entity` is of class `type` or of a class derived from it.
bool derives_from(const ENTITY* entity, int type) {
    // Climbs from the entity's own identifier through the registered parents. With type 5 under 2
    // and 2 under 0, it tries 5, then 2, then stops.
    for (int current = entity->identity(0); current > 0; current = entity_type_parent(current))
        if (current == type) return true;
    return false;
}

// Null raises NULL_ENTITY; an entity that fails `is_class` raises `entry`.
template <class Test>
void check_class(const ENTITY* entity, const char* name, Test is_class, api_entry entry,
                 const char* wanted) {
    // The order matters: null must be ruled out before is_lost() is called, and a lost entity is
    // refused before its class is looked at. Both raise NULL_ENTITY and differ only in the detail.
    if (!entity) fail(null_entity, name, "is null");
    if (entity->is_lost()) fail(null_entity, name, "has been lost");
    if (!is_class(entity)) fail(entry, name, std::string("is a ") + class_of(entity) + ", not " + wanted);
}

}  // namespace

// The test accepts every class, so only null and lost entities fail.
void check_entity(const ENTITY* entity, const char* name) {
    check_class(entity, name, [](const ENTITY*) { return true; }, null_entity, "an entity");
}

void check_body(const ENTITY* body, const char* name) {
    check_class(body, name, is_BODY, not_a_body, "a body");
}

void check_lump(const ENTITY* lump, const char* name) {
    check_class(lump, name, is_LUMP, not_a_lump, "a lump");
}

void check_shell(const ENTITY* shell, const char* name) {
    check_class(shell, name, is_SHELL, not_a_shell, "a shell");
}

void check_face(const ENTITY* face, const char* name) {
    check_class(face, name, is_FACE, not_a_face, "a face");
}

void check_edge(const ENTITY* edge, const char* name) {
    check_class(edge, name, is_EDGE, not_an_edge, "an edge");
}

void check_vertex(const ENTITY* vertex, const char* name) {
    check_class(vertex, name, is_VERTEX, not_a_vertex, "a vertex");
}

void check_wire(const ENTITY* wire, const char* name) {
    check_class(wire, name, is_WIRE, not_a_wire, "a wire");
}

// The class check comes first because it throws on anything but an edge, which makes the cast
// below valid.
void check_edge_geom(const ENTITY* edge, const char* name) {
    check_edge(edge, name);
    if (!static_cast<const EDGE*>(edge)->geometry()) fail(edge_without_curve, name, "has no curve");
}

void check_wire_body(const ENTITY* entity, const char* name) {
    check_body(entity, name);
    const BODY* body = static_cast<const BODY*>(entity);
    // Wires may hang directly from the body or from its shells; either is enough.
    bool has_wire = body->wire() != nullptr;
    bool has_face = false;
    for (LUMP* lump = body->lump(); lump; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell; shell = shell->next()) {
            if (shell->first_face()) has_face = true;
            if (shell->first_wire()) has_wire = true;
        }
    // Faces are reported first, so a body with both faces and wires fails as having faces.
    if (has_face) fail(not_a_wire_body, name, "has faces");
    if (!has_wire) fail(not_a_wire_body, name, "has no wire");
}

// Compares the one identifier the entity gives for `level`, without climbing the parents as
// check_entity_types does. An unregistered type has no class name, so the message falls back to a
// general phrase.
void check_entity_type(const ENTITY* entity, int level, int type, const char* name) {
    check_class(
        entity, name,
        [&](const ENTITY* e) { return e->identity(level) == type; }, wrong_entity_type,
        entity_type_class_name(type) ? entity_type_class_name(type) : "the class required");
}

void check_entity_types(const ENTITY* entity, std::initializer_list<int> types, const char* name) {
    check_class(
        entity, name,
        [&](const ENTITY* e) {
            // One match is enough, and a derived class matches its base. An empty list refuses
            // every entity.
            for (int type : types)
                if (derives_from(e, type)) return true;
            return false;
        },
        wrong_entity_type, "of a class allowed here");
}
