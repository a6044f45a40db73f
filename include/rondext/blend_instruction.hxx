// Blend instructions: what an entity-entity blend does where it runs onto a face, edge or
// vertex of the body (run out, cap or roll on), and the public function that places them.
#pragma once

#include "rondext/export.hxx"

#include "rondix/capping_record.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
struct enum_table;

enum blend_transition : int { bl_trans_unknown = 0, bl_trans_runout = 1, bl_trans_cap = 2, bl_trans_rollon = 3 };
// "unknown", "runout", "cap", "rollon".
extern RONDEXT_API const enum_table blend_transition_table[];

class RONDEXT_API ATT_BL_INST : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATT_BL_INST, ATTRIB_BLINFO)
public:
    // pos may be NULL_REF: no position.
    explicit ATT_BL_INST(ENTITY* owner = nullptr, blend_transition action = bl_trans_unknown,
                         const position& pos = NULL_REF);
    ATT_BL_INST(ENTITY* owner, blend_transition action, const position* pos);
    ~ATT_BL_INST() override;

    blend_transition action() const { return action_; }
    const position& pos() const { return pos_; }
    int pos_set() const { return pos_set_; }
    int pos_unset() const { return pos_set_ == 0; }
    int seen() const { return seen_; }
    void note_seen();
    // The action's name, or "???" for a value the table lacks.
    const char* label() const override;
    // A seen instruction is lost with the split; otherwise the new piece gets its own.
    void split_owner(ENTITY* new_piece) override;

private:
    blend_transition action_ = bl_trans_unknown;
    position pos_;
    int pos_set_ = 0;
    int seen_ = 0;  // not saved
};
ENTITY_TYPE_DECL_API(ATT_BL_INST, RONDEXT_API)

class subclass_list;
extern RONDEXT_API subclass_list ATT_BL_INST_subclasses;
RONDEXT_API void link_in_ATT_BL_INST();

// The instruction that applies at point p of the entity: the nearest positioned one (the
// first of equals), else the last unpositioned one; null when the entity has none.
RONDEXT_API ATT_BL_INST* find_inst_attrib(const ENTITY* e, const position& p);

// Places an instruction on the entity of the body; pos may be NULL_REF (no position) and is
// taken into the body's own space. "unknown" removes every instruction of the entity; any
// other action replaces the one at the same position (within resabs), or the unpositioned one.
RONDEXT_API outcome api_set_inst_blend(BODY* body, ENTITY* entity, blend_transition action, const position& pos);
