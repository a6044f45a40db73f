// BODY, LUMP, SHELL, SUBSHELL and TRANSFORM: construction, links, setters and losing.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "topology_internal.hxx"

#include <algorithm>

using solcore_topology::faces_from;
using solcore_topology::lumps_of;
using solcore_topology::replace_box;
using solcore_topology::shells_of;
using solcore_topology::siblings_from;
using solcore_topology::wires_from;

ENTITY_IMPLEMENT(TRANSFORM, ENTITY, "transform")
ENTITY_IMPLEMENT(BODY, ENTITY, "body")
ENTITY_IMPLEMENT(LUMP, ENTITY, "lump")
ENTITY_IMPLEMENT(SHELL, ENTITY, "shell")
ENTITY_IMPLEMENT(SUBSHELL, ENTITY, "subshell")

// ---- TRANSFORM ------------------------------------------------------------------------------
TRANSFORM::TRANSFORM() = default;
TRANSFORM::TRANSFORM(const transf& t) : transform_(t) {}
TRANSFORM::~TRANSFORM() { check_destroy(); }

void TRANSFORM::set_transform(const transf& t) {
    backup();
    transform_ = t;
}
void TRANSFORM::add() {
    backup();
    ++use_count_;
}
void TRANSFORM::remove(int lose_if_zero) {
    backup();
    if (use_count_ > 0) --use_count_;
    if (use_count_ == 0 && lose_if_zero) lose();
}
void TRANSFORM::apply_transform(const transf& t, ENTITY_LIST& done) {
    if (done.lookup(this) >= 0) return;
    set_transform(transform_ * t);
    ENTITY::apply_transform(t, done);
}

// ---- BODY -----------------------------------------------------------------------------------
BODY::BODY(LUMP* first_lump) : lump_(first_lump) {
    for (LUMP* l : solcore_topology::chain_of(first_lump, [](LUMP* x) { return x->next(); }))
        l->set_body(this);
}
BODY::BODY(WIRE* first_wire) : wire_(first_wire) {
    for (WIRE* w : wires_from(first_wire)) w->set_owner(this);
}
BODY::~BODY() {
    check_destroy();
    delete bound_;
}

void BODY::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    // Its coedges, edges and vertices go without being unhooked from one another.
    BODY*& whole = solcore_topology::body_lost_whole();
    BODY* outer = whole;
    whole = this;
    struct restore_whole {
        BODY*& slot;
        BODY* value;
        ~restore_whole() { slot = value; }
    } restore{whole, outer};
    for (LUMP* l : lumps_of(this)) l->lose();
    for (WIRE* w : wires_from(wire_)) w->lose();
    if (transform_ != nullptr) transform_->remove();
}

void BODY::apply_transform(const transf& t, ENTITY_LIST& done) {
    if (done.lookup(this) >= 0) return;
    if (transform_ == nullptr) {
        set_transform(new TRANSFORM(t));
    } else if (transform_->use_count() > 1) {
        // Shared with another body: this body gets its own.
        set_transform(new TRANSFORM(transform_->transform() * t));
    } else {
        transform_->set_transform(transform_->transform() * t);
    }
    set_bound(nullptr);
    ENTITY::apply_transform(t, done);
}

void BODY::set_lump(LUMP* lump) {
    backup();
    lump_ = lump;
}
void BODY::set_wire(WIRE* wire) {
    backup();
    wire_ = wire;
}
void BODY::set_transform(TRANSFORM* transform) {
    if (transform == transform_) return;
    backup();
    if (transform != nullptr) transform->add();
    TRANSFORM* old = transform_;
    transform_ = transform;
    if (old != nullptr) old->remove();
}
void BODY::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}

// ---- LUMP -----------------------------------------------------------------------------------
LUMP::LUMP(SHELL* first_shell, LUMP* next) : next_(next), shell_(first_shell) {
    for (SHELL* s : solcore_topology::chain_of(first_shell, [](SHELL* x) { return x->next(); }))
        s->set_lump(this);
}
LUMP::~LUMP() {
    check_destroy();
    delete bound_;
}
void LUMP::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    for (SHELL* s : shells_of(this)) s->lose();
}
ENTITY* LUMP::owner() const { return body_; }
void LUMP::set_next(LUMP* next) {
    backup();
    next_ = next;
}
void LUMP::set_shell(SHELL* shell) {
    backup();
    shell_ = shell;
}
void LUMP::set_body(BODY* body) {
    backup();
    body_ = body;
}
void LUMP::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}

// ---- SHELL ----------------------------------------------------------------------------------
SHELL::SHELL(FACE* first_face, SUBSHELL* first_subshell, SHELL* next)
    : next_(next), subshell_(first_subshell), face_(first_face) {
    for (FACE* f : faces_from(first_face)) f->set_shell(this);
    for (SUBSHELL* s : siblings_from(first_subshell)) s->set_shell(this);
}
SHELL::SHELL(WIRE* first_wire, SUBSHELL* first_subshell, SHELL* next)
    : next_(next), subshell_(first_subshell), wire_(first_wire) {
    for (WIRE* w : wires_from(first_wire)) w->set_owner(this);
    for (SUBSHELL* s : siblings_from(first_subshell)) s->set_shell(this);
}
SHELL::~SHELL() {
    check_destroy();
    delete bound_;
}
void SHELL::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    for (SUBSHELL* s : siblings_from(subshell_)) s->lose();
    for (FACE* f : faces_from(face_)) f->lose();
    for (WIRE* w : wires_from(wire_)) w->lose();
}
ENTITY* SHELL::owner() const { return lump_; }

namespace {
// The face holders of a shell in list order: the shell itself (null in the result stands for
// it), then its subshells depth first.
// A subshell already collected is not entered again, so a damaged tree cannot recurse for ever.
void collect_subshells(SUBSHELL* first, std::vector<SUBSHELL*>& out) {
    for (SUBSHELL* s : siblings_from(first)) {
        if (std::find(out.begin(), out.end(), s) != out.end()) continue;
        out.push_back(s);
        collect_subshells(s->child(), out);
    }
}
}  // namespace

FACE* SHELL::first_face() const {
    if (face_ != nullptr) return face_;
    std::vector<SUBSHELL*> holders;
    collect_subshells(subshell_, holders);
    for (SUBSHELL* s : holders)
        if (s->face() != nullptr) return s->face();
    return nullptr;
}

WIRE* SHELL::first_wire() const {
    if (wire_ != nullptr) return wire_;
    std::vector<SUBSHELL*> holders;
    collect_subshells(subshell_, holders);
    for (SUBSHELL* s : holders)
        if (s->wire() != nullptr) return s->wire();
    return nullptr;
}

FACE* FACE::next_face() const {
    if (next_ != nullptr) return next_;
    SHELL* owning = shell_;
    if (owning == nullptr && subshell_ != nullptr) {
        SUBSHELL* top = subshell_;
        while (top->parent() != nullptr) top = top->parent();
        owning = top->shell();
    }
    if (owning == nullptr) return nullptr;
    std::vector<SUBSHELL*> holders;
    collect_subshells(owning->subshell(), holders);
    std::size_t start = 0;
    if (subshell_ != nullptr) {
        while (start < holders.size() && holders[start] != subshell_) ++start;
        ++start;
    }
    for (std::size_t i = start; i < holders.size(); ++i)
        if (holders[i]->face() != nullptr) return holders[i]->face();
    return nullptr;
}

void SHELL::set_next(SHELL* next) {
    backup();
    next_ = next;
}
void SHELL::set_subshell(SUBSHELL* subshell) {
    backup();
    subshell_ = subshell;
}
void SHELL::set_face(FACE* face) {
    backup();
    face_ = face;
}
void SHELL::set_wire(WIRE* wire) {
    backup();
    wire_ = wire;
}
void SHELL::set_lump(LUMP* lump) {
    backup();
    lump_ = lump;
}
void SHELL::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}

// ---- SUBSHELL -------------------------------------------------------------------------------
SUBSHELL::SUBSHELL() = default;
SUBSHELL::~SUBSHELL() {
    check_destroy();
    delete bound_;
}
void SUBSHELL::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    for (SUBSHELL* s : siblings_from(child_)) s->lose();
    for (FACE* f : faces_from(face_)) f->lose();
    for (WIRE* w : wires_from(wire_)) w->lose();
}
ENTITY* SUBSHELL::owner() const {
    if (parent_ != nullptr) return parent_;
    return shell_;
}
void SUBSHELL::set_shell(SHELL* shell) {
    backup();
    shell_ = shell;
}
void SUBSHELL::set_parent(SUBSHELL* parent) {
    backup();
    parent_ = parent;
}
void SUBSHELL::set_sibling(SUBSHELL* sibling) {
    backup();
    sibling_ = sibling;
}
void SUBSHELL::set_child(SUBSHELL* child) {
    backup();
    child_ = child;
}
void SUBSHELL::set_face(FACE* face) {
    backup();
    face_ = face;
}
void SUBSHELL::set_wire(WIRE* wire) {
    backup();
    wire_ = wire;
}
void SUBSHELL::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}
