// FACE and LOOP: construction, links, setters and losing.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "topology_internal.hxx"

using solcore_topology::replace_box;

// Builds faces and loops, links them to their owners and neighbours, and takes them down again.
// Constructors point the whole chain below at the new owner, while setters change one link and
// leave the other side to the caller. Each setter that writes calls backup() first, while the old
// value is still in place. A surface may serve several faces, so a face adds a use when it takes
// one and drops it when it is lost or given another. Losing runs down from face to loop to coedge.
ENTITY_IMPLEMENT(FACE, ENTITY, "face")
ENTITY_IMPLEMENT(LOOP, ENTITY, "loop")

// ---- FACE -----------------------------------------------------------------------------------
FACE::FACE(LOOP* first_loop, FACE* next, SURFACE* geometry, REVBIT sense)
    : next_(next), loop_(first_loop), geometry_(geometry), sense_(sense) {
    // Every loop of the chain is claimed, not just the first, even one that named another face
    // before.
    for (LOOP* l : solcore_topology::chain_of(first_loop, [](LOOP* x) { return x->next(); }))
        l->set_face(this);
    if (geometry_ != nullptr) geometry_->add();
}

// Splits off a face beside `like`: it shares the surface under a use of its own, copies the sides
// and sense, and enters the same face list, before `like` when at_front is set and after it
// otherwise. Without `like` it only claims its loops.
FACE::FACE(FACE* like, LOOP* first_loop, int at_front) : loop_(first_loop) {
    for (LOOP* l : solcore_topology::chain_of(first_loop, [](LOOP* x) { return x->next(); }))
        l->set_face(this);
    if (like == nullptr) return;
    geometry_ = like->geometry();
    if (geometry_ != nullptr) geometry_->add();
    sense_ = like->sense();
    sides_ = like->sides();
    cont_ = like->cont();
    shell_ = like->shell();
    subshell_ = like->subshell();
    if (!at_front) {
        // The old successor is read before `like` is relinked; the other way round, the new face
        // would follow itself.
        next_ = like->next();
        like->set_next(this);
        return;
    }
    // The list is singly linked, so the predecessor is found by walking from the head. A
    // subshell's list takes precedence over the shell's.
    FACE* head = subshell_ != nullptr ? subshell_->face() : shell_ != nullptr ? shell_->face() : nullptr;
    FACE* before = nullptr;
    for (FACE* f : solcore_topology::faces_from(head)) {
        if (f == like) break;
        before = f;
    }
    // With A, like, B the list becomes A, new, like, B. When `like` is the head, the owner's
    // first-face link moves instead.
    next_ = like;
    if (before != nullptr && before->next() == like) before->set_next(this);
    else if (head == like && subshell_ != nullptr) subshell_->set_face(this);
    else if (head == like && shell_ != nullptr) shell_->set_face(this);
}

FACE::~FACE() {
    check_destroy();
    // Only the box is freed here; the use of the surface is given up in lose().
    delete bound_;
}

void FACE::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    for (LOOP* l : solcore_topology::loops_of(this)) l->lose();
    if (geometry_ != nullptr) geometry_->remove();
}

ENTITY* FACE::owner() const {
    if (subshell_ != nullptr) return subshell_;
    return shell_;
}

void FACE::set_next(FACE* next) {
    backup();
    next_ = next;
}
void FACE::set_loop(LOOP* loop) {
    backup();
    loop_ = loop;
}
void FACE::set_shell(SHELL* shell) {
    backup();
    shell_ = shell;
}
void FACE::set_subshell(SUBSHELL* subshell) {
    backup();
    subshell_ = subshell;
}
void FACE::set_geometry(SURFACE* geometry) {
    if (geometry == geometry_) return;
    backup();
    // The new use is added and the link switched before the old one is dropped, since remove() may
    // lose the old surface.
    if (geometry != nullptr) geometry->add();
    SURFACE* old = geometry_;
    geometry_ = geometry;
    if (old != nullptr) old->remove();
}
void FACE::set_sense(REVBIT sense) {
    backup();
    sense_ = sense;
}
void FACE::set_sides(FACE_SIDES sides) {
    backup();
    sides_ = sides;
}
void FACE::set_cont(FACE_CONT cont) {
    backup();
    cont_ = cont;
}
void FACE::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}

// ---- LOOP -----------------------------------------------------------------------------------
LOOP::LOOP(COEDGE* first, LOOP* next) : next_(next), start_(first) {
    for (COEDGE* c : solcore_topology::next_ring(first)) c->set_owner(this);
}

LOOP::~LOOP() {
    check_destroy();
    delete bound_;
}

void LOOP::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    // The ring is gathered into a vector before the first coedge is lost, so losing one cannot
    // upset the walk.
    for (COEDGE* c : solcore_topology::next_ring(start_)) c->lose();
}

ENTITY* LOOP::owner() const { return face_; }

void LOOP::set_next(LOOP* next) {
    backup();
    next_ = next;
}
void LOOP::set_start(COEDGE* start) {
    backup();
    start_ = start;
}
void LOOP::set_face(FACE* face) {
    backup();
    face_ = face;
}
void LOOP::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}
