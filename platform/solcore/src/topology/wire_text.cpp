// WIRE and TEXT_ENT: construction, setters and losing.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "topology_internal.hxx"

using solcore_topology::replace_box;

ENTITY_IMPLEMENT(WIRE, ENTITY, "wire")
ENTITY_IMPLEMENT(TEXT_ENT, ENTITY, "text")

// ---- WIRE -----------------------------------------------------------------------------------
// A wire's coedges are linked at its vertices through next and previous (a free end links to
// itself) and to the other coedges of their edges through partner; a loop's coedges are never
// claimed.
WIRE::WIRE(COEDGE* first, WIRE* next) : next_(next), coedge_(first) {
    for (COEDGE* c : solcore_topology::connected_coedges(first))
        if (!is_LOOP(c->owner())) c->set_owner(this);
}

WIRE::~WIRE() {
    check_destroy();
    delete bound_;
}

void WIRE::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    for (COEDGE* c : solcore_topology::connected_coedges(coedge_))
        if (c->owner() == this) c->lose();
}

BODY* WIRE::body() const { return is_BODY(owner_) ? static_cast<BODY*>(owner_) : nullptr; }
SHELL* WIRE::shell() const { return is_SHELL(owner_) ? static_cast<SHELL*>(owner_) : nullptr; }
SUBSHELL* WIRE::subshell() const {
    return is_SUBSHELL(owner_) ? static_cast<SUBSHELL*>(owner_) : nullptr;
}

void WIRE::set_next(WIRE* next) {
    backup();
    next_ = next;
}
void WIRE::set_coedge(COEDGE* coedge) {
    backup();
    coedge_ = coedge;
}
void WIRE::set_owner(ENTITY* owner) {
    backup();
    owner_ = owner;
}
void WIRE::set_cont(int cont) {
    backup();
    cont_ = cont;
}
void WIRE::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}

// ---- TEXT_ENT -------------------------------------------------------------------------------
TEXT_ENT::TEXT_ENT() = default;
TEXT_ENT::TEXT_ENT(const char* text, const position& location, double height)
    : text_(text ? text : ""), location_(location), height_(height) {}
TEXT_ENT::~TEXT_ENT() { check_destroy(); }

void TEXT_ENT::set_text(const char* text) {
    backup();
    text_ = text ? text : "";
}
void TEXT_ENT::set_location(const position& location) {
    backup();
    location_ = location;
}
void TEXT_ENT::set_height(double height) {
    backup();
    height_ = height;
}
void TEXT_ENT::apply_transform(const transf& t, ENTITY_LIST& done) {
    if (done.lookup(this) >= 0) return;
    backup();
    location_ = location_ * t;
    height_ *= t.scaling();
    ENTITY::apply_transform(t, done);
}
