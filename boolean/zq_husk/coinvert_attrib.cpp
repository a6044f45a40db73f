// ATTRIB_COINVERT, the ring of coincident vertices that a stitch builds while it compares
// edges, and the stitch debug switch (the stitch error module is in kernbool/setrix_errors.cpp).
#include "setrix/coincident_vertex_attrib.hxx"
#include "setrix/stitching.hxx"

#include "solcore/debug.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

#include "../kernbool/saved_attrib_helpers.hxx"

ENTITY_IMPLEMENT(ATTRIB_COINVERT, ATTRIB_ZQ, "coinvert")
ENTITY_RESTORE_DEF(ATTRIB_COINVERT, ATTRIB_ZQ_subclasses)

void link_in_ATTRIB_COINVERT() {}

module_debug stitch_module_header("stitch");

ATTRIB_COINVERT::ATTRIB_COINVERT(VERTEX* owner)
    : ATTRIB_ZQ(owner), prev_coinvert_(this), next_coinvert_(this) {}

// Restores and copies come here; the line is a trace, so it goes to the debug file only when
// the stitch switch asks for traces.
ATTRIB_COINVERT::ATTRIB_COINVERT() : prev_coinvert_(this), next_coinvert_(this) {
    if (stitch_module_header.on(30)) {
        vorn_printf("coinvert: empty constructor ");
        vorn_printf("\n");
    }
}

ATTRIB_COINVERT::~ATTRIB_COINVERT() { check_destroy(); }

void ATTRIB_COINVERT::set_prev_coinvert(ATTRIB_COINVERT* a) {
    backup();
    prev_coinvert_ = a;
}

void ATTRIB_COINVERT::set_next_coinvert(ATTRIB_COINVERT* a) {
    backup();
    next_coinvert_ = a;
}

void ATTRIB_COINVERT::merge_coinvert(ATTRIB_COINVERT* other) {
    if (other == nullptr) return;
    ATTRIB_COINVERT* after_this = next_coinvert_;
    ATTRIB_COINVERT* before_other = other->prev_coinvert_;
    backup();
    after_this->set_prev_coinvert(before_other);
    before_other->set_next_coinvert(after_this);
    other->set_prev_coinvert(this);
    next_coinvert_ = other;
}

void ATTRIB_COINVERT::lose() {
    if (is_lost()) return;
    if (prev_coinvert_ != this && prev_coinvert_ != nullptr) prev_coinvert_->set_next_coinvert(next_coinvert_);
    if (next_coinvert_ != this && next_coinvert_ != nullptr) next_coinvert_->set_prev_coinvert(prev_coinvert_);
    ATTRIB_ZQ::lose();
}

// The record holds the identifier and the base's data only: the ring describes one running
// stitch and is rebuilt by the next one.
BOOLEAN_ATTRIB_IDENTIFIER_ONLY_RECORD_ON(ATTRIB_COINVERT, ATTRIB_ZQ)

void ATTRIB_COINVERT::fixup_copy(ATTRIB_COINVERT* copy) const {
    ATTRIB_ZQ::fixup_copy(copy);
    copy->prev_coinvert_ = prev_coinvert_;
    copy->next_coinvert_ = next_coinvert_;
}

void ATTRIB_COINVERT::debug_common(FILE* fp) const {
    ATTRIB_ZQ::debug_common(fp);
    debug_old_pointer("Previous", prev_coinvert_, fp);
    debug_old_pointer("Next", next_coinvert_, fp);
}

ATTRIB_COINVERT* find_coinvert(const VERTEX* vertex) {
    return static_cast<ATTRIB_COINVERT*>(find_attrib(vertex, ATTRIB_ZQ_TYPE, ATTRIB_COINVERT_TYPE, -1, -1));
}
