// Blend instructions on faces, edges and vertices, and the public function that sets them.
#include "rondext/blend_instruction.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/debug.hxx"

#include "debug_print.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Stores on an entity a transition action and an optional position, as an attribute that is saved,
// copied and split along with its owner. api_set_inst_blend hands over to set_instruction, which
// brings the position into body space, loses the instruction being replaced and creates the new
// one. find_inst_attrib later picks the one nearest a point. The pos_set_ flag decides whether
// pos_ means anything, and seen_ decides what a split does.
ENTITY_IMPLEMENT(ATT_BL_INST, ATTRIB_BLINFO, "bl_inst")
ENTITY_RESTORE_DEF(ATT_BL_INST, ATTRIB_BLINFO_subclasses)

const enum_table blend_transition_table[] = {{bl_trans_unknown, "unknown"},
                                             {bl_trans_runout, "runout"},
                                             {bl_trans_cap, "cap"},
                                             {bl_trans_rollon, "rollon"},
                                             {enum_table_end, nullptr}};

// The body is empty because a reference to it is enough to draw this object file out of a static
// library, and with it the class registration above.
void link_in_ATT_BL_INST() {}

ATT_BL_INST::ATT_BL_INST(ENTITY* owner, blend_transition action, const position& pos)
    : ATT_BL_INST(owner, action, is_null_ref(pos) ? nullptr : &pos) {}

ATT_BL_INST::ATT_BL_INST(ENTITY* owner, blend_transition action, const position* pos)
    : ATTRIB_BLINFO(owner), action_(action), pos_(pos ? *pos : position()), pos_set_(pos ? 1 : 0) {}

ATT_BL_INST::~ATT_BL_INST() { check_destroy(); }

// The backup must come before the change, or a roll back could not bring the old flag value back.
void ATT_BL_INST::note_seen() {
    backup();
    seen_ = 1;
}

const char* ATT_BL_INST::label() const {
    const char* name = enum_table_name(blend_transition_table, action_);
    return name ? name : "???";
}

// Until it is seen, an instruction is duplicated onto the new piece, so both halves carry it. Once
// seen, it is lost from the owner and the new piece gets none.
void ATT_BL_INST::split_owner(ENTITY* new_piece) {
    if (seen_) {
        lose();
        return;
    }
    new ATT_BL_INST(new_piece, action_, pos_set_ ? &pos_ : nullptr);
}

void ATT_BL_INST::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLINFO::save_common(list);
    write_enum(action_, blend_transition_table);
    write_logical(pos_set_ != 0, "unset", "set");
    // Written even when unset, because restore_common reads a position unconditionally; the two
    // must keep the same field order.
    write_position(pos_);
}

void ATT_BL_INST::restore_common() {
    ATTRIB_BLINFO::restore_common();
    action_ = static_cast<blend_transition>(read_enum(blend_transition_table));
    pos_set_ = read_logical("unset", "set") ? 1 : 0;
    pos_ = read_position();
}

void ATT_BL_INST::copy_common(ENTITY_LIST& list, const ATT_BL_INST* from, SCAN_TYPE reason) {
    ATTRIB_BLINFO::copy_common(list, from, reason);
    action_ = from->action_;
    pos_ = from->pos_;
    pos_set_ = from->pos_set_;
}

void ATT_BL_INST::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLINFO::copy_scan_common(list, reason);
}

void ATT_BL_INST::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLINFO::fix_common(array, reason); }

// The history copy holds every field, the unsaved seen flag too.
void ATT_BL_INST::fixup_copy(ATT_BL_INST* copy) const {
    ATTRIB_BLINFO::fixup_copy(copy);
    copy->seen_ = seen_;
}

void ATT_BL_INST::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    debug_string("Action", label(), fp);
    if (pos_set_) {
        debug_title("Position", fp);
        debug_point_value(pos_, fp);
        debug_newline(fp);
    } else {
        debug_string("Position", "Unset", fp);
    }
}

namespace {
ATT_BL_INST* first_instruction(const ENTITY* e) {
    return static_cast<ATT_BL_INST*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_BL_INST_TYPE));
}
ATT_BL_INST* next_instruction(const ATT_BL_INST* from) {
    return static_cast<ATT_BL_INST*>(find_next_attrib(from, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_BL_INST_TYPE));
}

// The instruction to replace: with a position, the first within resabs of it; without one,
// the first unpositioned one.
ATT_BL_INST* instruction_to_replace(const ENTITY* e, const position* pos) {
    for (ATT_BL_INST* inst = first_instruction(e); inst; inst = next_instruction(inst)) {
        // Positioned and unpositioned instructions do not replace each other, so an entity can
        // hold both kinds.
        if (pos ? inst->pos_set() && (inst->pos() - *pos).len() < resabs : inst->pos_unset())
            return inst;
    }
    return nullptr;
}

void set_instruction(BODY* body, ENTITY* entity, blend_transition action, const position* given) {
    position body_pos;
    const position* pos = nullptr;
    if (given) {
        body_pos = *given;
        // Instructions are kept in body space. With a body moved by (10,0,0), a given point
        // (12,0,0) is stored as (2,0,0).
        if (body && body->transform()) body_pos = body_pos * body->transform()->transform().inverse();
        pos = &body_pos;
    }
    // The unknown action only clears: every instruction on the entity goes, whatever position was
    // given.
    if (action == bl_trans_unknown) {
        while (ATT_BL_INST* inst = first_instruction(entity)) inst->lose();
        return;
    }
    if (ATT_BL_INST* old = instruction_to_replace(entity, pos)) old->lose();
    new ATT_BL_INST(entity, action, pos);
}
}  // namespace

ATT_BL_INST* find_inst_attrib(const ENTITY* e, const position& p) {
    ATT_BL_INST* best = nullptr;
    double best_distance = -1.0;
    for (ATT_BL_INST* inst = first_instruction(e); inst; inst = next_instruction(inst)) {
        double d = inst->pos_set() ? (p - inst->pos()).len() : -1.0;
        // An unpositioned instruction has distance -1 and gives way to any later one, while a
        // positioned best yields only to a nearer one. Distances -1, 5, 2, -1 in turn therefore
        // select the third.
        if (best_distance < 0.0 || (d >= 0.0 && d < best_distance)) {
            best = inst;
            best_distance = d;
        }
    }
    return best;
}

outcome api_set_inst_blend(BODY* body, ENTITY* entity, blend_transition action, const position& pos) {
    return api_frame("api_set_inst_blend",
                     [&] { set_instruction(body, entity, action, is_null_ref(pos) ? nullptr : &pos); });
}
