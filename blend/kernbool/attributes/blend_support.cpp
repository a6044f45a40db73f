// ATTRIB_BLEND_SUPPORT: the support chains of explicit blends. Every change of a member, the
// neighbours' links included, goes through a setter that backs the member up first.
#include "rondix/blend_support.hxx"

#include "rondix/blending_errors.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

// Keeps, for a blend, a doubly linked chain of attributes sitting on the entities that support it.
// Each member points to the blend, and the head, the one without a previous member, answers for
// its owner's place in the blend's own support list. Splitting a face inserts a member after the
// current one, merging moves a member or leaves it to be lost, and losing one closes the gap and
// passes the head's place on. The save, copy and fix methods carry the same pointers through files
// and body copies, where they are indices until fix_common resolves them.
ENTITY_IMPLEMENT(ATTRIB_BLEND_SUPPORT, ATTRIB_BLEND, "bl_support")
ENTITY_RESTORE_DEF(ATTRIB_BLEND_SUPPORT, ATTRIB_BLEND_subclasses)

namespace {
bool trace40() { return blending_module_header.on(40); }
}  // namespace

ATTRIB_BLEND_SUPPORT::ATTRIB_BLEND_SUPPORT(ENTITY* owner, ATTRIB_BLEND* blend, int index)
    : ATTRIB_BLEND(owner), support_index_(index), blend_att_(blend) {
    if (owner != nullptr && trace40()) {
        vorn_printf("\n\tATTRIB_BLEND_SUPPORT (%d) made for rel bl att ", index);
        debug_pointer(blend);
        vorn_printf(" set on ");
        debug_pointer(owner);
        vorn_printf("\n");
        debug_ent(debug_file_ptr);
    }
}

// Takes over only the index; the related blend and the chain links are for the caller to set, as
// split_owner does.
ATTRIB_BLEND_SUPPORT::ATTRIB_BLEND_SUPPORT(const ATTRIB_BLEND_SUPPORT* other)
    : ATTRIB_BLEND(other), support_index_(other->support_index_) {}

ATTRIB_BLEND_SUPPORT::~ATTRIB_BLEND_SUPPORT() { check_destroy(); }

ATTRIB_BLEND* ATTRIB_BLEND_SUPPORT::copy() const { return new ATTRIB_BLEND_SUPPORT(this); }
const char* ATTRIB_BLEND_SUPPORT::label() const { return nullptr; }

void ATTRIB_BLEND_SUPPORT::set_support_index(int index) {
    // backup comes before the assignment, here and in the other setters, so that the old value is
    // what gets recorded for roll back.
    backup();
    support_index_ = index;
}
void ATTRIB_BLEND_SUPPORT::set_blend_att(ATTRIB_BLEND* blend) {
    backup();
    blend_att_ = blend;
}
void ATTRIB_BLEND_SUPPORT::set_previous_supp(ATTRIB_BLEND_SUPPORT* previous) {
    backup();
    previous_supp_ = previous;
}
void ATTRIB_BLEND_SUPPORT::set_next_supp(ATTRIB_BLEND_SUPPORT* next) {
    backup();
    next_supp_ = next;
}

// An entity can carry supports of several blends, so the related blend picks the right one. A null
// blend finds a support that has no related blend.
ATTRIB_BLEND_SUPPORT* find_blend_support(ENTITY* e, const ATTRIB_BLEND* blend) {
    if (e == nullptr) return nullptr;
    for (ATTRIB* a = find_leaf_attrib(e, ATTRIB_BLEND_SUPPORT_TYPE); a != nullptr;
         a = find_next_leaf_attrib(a, ATTRIB_BLEND_SUPPORT_TYPE)) {
        auto* support = static_cast<ATTRIB_BLEND_SUPPORT*>(a);
        if (support->blend_att() == blend) return support;
    }
    return nullptr;
}

// Returns 0 if a member reached from start, in either direction, names a different blend, and 1
// otherwise, a null start included. Whether next and previous links agree with each other is not
// tested.
int check_chain(const ATTRIB_BLEND_SUPPORT* start) {
    if (start == nullptr) return 1;
    if (trace40()) {
        vorn_printf("\nchecking chain starting at ");
        debug_pointer(start);
        vorn_printf(" with rel_bl_att ");
        debug_pointer(start->blend_att());
    }
    int good = 1;
    // A damaged chain may loop: no walk takes more steps than there are live supports.
    const long bound = ATTRIB_BLEND_SUPPORT::free_list().in_use() + 1;
    auto walk = [&](bool forward) {
        const ATTRIB_BLEND_SUPPORT* member = start;
        for (long steps = 0; member != nullptr && steps < bound; ++steps) {
            const ATTRIB_BLEND_SUPPORT* neighbour = forward ? member->next_supp() : member->previous_supp();
            if (neighbour == nullptr) break;
            if (neighbour->blend_att() != start->blend_att()) {
                // The walk goes on after a mismatch, so the trace shows each one.
                good = 0;
                if (trace40()) {
                    vorn_printf("\n\tcheck_chain: error for supp ");
                    debug_pointer(member);
                    vorn_printf(" rel_bl_att is ");
                    debug_pointer(neighbour->blend_att());
                }
            }
            member = neighbour;
        }
    };
    walk(true);
    walk(false);
    return good;
}

// Unlinks this member before the base class disposes of it. In a chain A, B, C, losing B links A
// and C; losing A makes B the head and puts B's owner into the blend's support list.
void ATTRIB_BLEND_SUPPORT::lose() {
    if (trace40()) {
        vorn_printf("\nstarting to lose blend support ");
        debug_pointer(this);
        vorn_printf("\n\tbl_att_ptr ");
        debug_pointer(blend_att_);
    }
    if (previous_supp_ != nullptr) {
        previous_supp_->set_next_supp(next_supp_);
    } else if (blend_att_ != nullptr) {
        // The head hands its support on to its successor (or to none).
        ENTITY** list = nullptr;
        // supports hands over an array that is deleted here after use.
        int count = blend_att_->supports(list);
        if (trace40()) {
            vorn_printf("\n\tn_supports=%d", count);
            vorn_printf("  owner of support is ");
            debug_pointer(owner());
            for (int i = 0; i < count && list != nullptr; ++i) {
                vorn_printf("\n\t\tsupport %d is ", i);
                debug_pointer(list[i]);
            }
        }
        for (int i = 0; i < count && list != nullptr; ++i) {
            // Only the slot naming this owner changes. If merge_owner has already redirected it,
            // nothing matches and the new entry stays.
            if (list[i] != owner()) continue;
            ENTITY* successor = next_supp_ != nullptr ? next_supp_->owner() : nullptr;
            if (trace40()) {
                vorn_printf("\n\tsetting supp %d to ", i);
                debug_pointer(successor);
            }
            blend_att_->set_support(i, successor);
            break;
        }
        delete[] list;
    }
    // Runs for head and middle members alike; for a head it passes on null, which makes the
    // successor the new head.
    if (next_supp_ != nullptr) next_supp_->set_previous_supp(previous_supp_);
    if (trace40()) {
        vorn_printf("\nlosing blend support ");
        debug_pointer(this);
        vorn_printf("\n");
    }
    ATTRIB_BLEND::lose();
}

// Gives the new face a support of its own, placed directly after this one: A, B becomes A, P, B
// when A's face is split. This member keeps its place, so a head stays head and the blend's
// support list needs no change.
void ATTRIB_BLEND_SUPPORT::split_owner(ENTITY* new_piece) {
    backup();
    if (trace40()) {
        vorn_printf("\n\nsplit_owner (bl support): this ");
        debug_pointer(this);
        vorn_printf(" on ");
        debug_pointer(owner());
        vorn_printf(" new_ent ");
        debug_pointer(new_piece);
        vorn_printf("\n");
    }
    // Only faces get a further support; for other pieces the chain stays as it was.
    if (!is_FACE(new_piece)) return;
    auto* piece = static_cast<ATTRIB_BLEND_SUPPORT*>(copy());
    // The copy brought only the index along, so the blend has to be set before the piece joins the
    // chain, or check_chain would report a mismatch.
    piece->set_blend_att(blend_att_);
    piece->set_no_out_of_body_ptrs(no_out_of_body_ptrs());
    piece->move(new_piece);
    if (trace40()) {
        vorn_printf("\n\tCOPY blend support to new ent");
        vorn_printf("\n\tnew supp is ");
        debug_pointer(piece);
    }
    // Kept aside because set_next_supp below overwrites it.
    ATTRIB_BLEND_SUPPORT* old_next = next_supp_;
    if (old_next != nullptr) old_next->set_previous_supp(piece);
    piece->set_next_supp(old_next);
    piece->set_previous_supp(this);
    set_next_supp(piece);
    if (trace40()) {
        vorn_printf("\n\tsplitting blend support ");
        debug_pointer(this);
        vorn_printf(" to new_ent ");
        debug_pointer(new_piece);
        vorn_printf("\n\tbl_att_ptr ");
        debug_pointer(blend_att_);
        vorn_printf("\n");
    }
    // The result is not used; the call matters for what it prints when tracing is on.
    check_chain(this);
}

void ATTRIB_BLEND_SUPPORT::merge_owner(ENTITY* other, int delete_owner) {
    backup();
    if (trace40()) {
        vorn_printf("\n\nmerge_owner (bl support): (delete_owner %s) this ", delete_owner ? "T" : "F");
        debug_pointer(this);
        vorn_printf(" on ");
        debug_pointer(owner());
        vorn_printf(" other_ent ");
        debug_pointer(other);
    }
    // If this owner survives the merge, its support stays where it is.
    if (!delete_owner) return;
    // A head whose related blend was dropped (by a save or copy) has no supports to move.
    if (previous_supp_ == nullptr && blend_att_ != nullptr) {
        ENTITY** list = nullptr;
        // Each slot that names the vanishing owner is pointed at the surviving entity, so the list
        // is right whether this support moves or is lost.
        int count = blend_att_->supports(list);
        for (int i = 0; i < count && list != nullptr; ++i)
            if (list[i] == owner()) blend_att_->set_support(i, other);
        delete[] list;
    }
    const long bound = free_list().in_use() + 1;
    // Looks both ways along the chain for a member already on the surviving entity. Moving there
    // as well would leave two supports for one blend on one entity. With F1 merged into F2 and
    // both in the chain, this one stays on F1, and its loss makes F2's support the head.
    for (int forward = 0; forward < 2; ++forward) {
        ATTRIB_BLEND_SUPPORT* member = forward ? next_supp_ : previous_supp_;
        for (long steps = 0; member != nullptr && steps < bound; ++steps) {
            if (member->owner() == other) return;  // goes with its face; losing it unlinks it
            member = forward ? member->next_supp() : member->previous_supp();
        }
    }
    if (trace40()) vorn_printf("\nmoving blend support to other_ent");
    move(other);
}

void ATTRIB_BLEND_SUPPORT::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLEND::save_common(list);
    // The blend is written only when the flag says that no pointer leads out of the body;
    // otherwise null goes in its place, which keeps the number of fields constant.
    write_ptr(no_out_of_body_ptrs() != 0 ? blend_att_ : nullptr, list);
    write_ptr(previous_supp_, list);
    write_ptr(next_supp_, list);
    write_int(support_index_);
}

// Reads in the order save_common writes: blend, previous, next, index. The pointers hold record
// numbers at this stage and must not be followed before fix_common has run.
void ATTRIB_BLEND_SUPPORT::restore_common() {
    ATTRIB_BLEND::restore_common();
    blend_att_ = reinterpret_cast<ATTRIB_BLEND*>(read_ptr());
    previous_supp_ = reinterpret_cast<ATTRIB_BLEND_SUPPORT*>(read_ptr());
    next_supp_ = reinterpret_cast<ATTRIB_BLEND_SUPPORT*>(read_ptr());
    support_index_ = read_int();
}

void ATTRIB_BLEND_SUPPORT::copy_common(ENTITY_LIST& list, const ATTRIB_BLEND_SUPPORT* from, SCAN_TYPE reason) {
    ATTRIB_BLEND::copy_common(list, from, reason);
    // The flag is read from the source, whose pointer is being copied. copy_ptr returns a position
    // in the list in pointer form, hence the cast.
    blend_att_ = from->no_out_of_body_ptrs() != 0 ? reinterpret_cast<ATTRIB_BLEND*>(copy_ptr(from->blend_att_, list))
                                                  : nullptr;
    previous_supp_ = reinterpret_cast<ATTRIB_BLEND_SUPPORT*>(copy_ptr(from->previous_supp_, list));
    next_supp_ = reinterpret_cast<ATTRIB_BLEND_SUPPORT*>(copy_ptr(from->next_supp_, list));
    support_index_ = from->support_index_;
}

void ATTRIB_BLEND_SUPPORT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLEND::copy_scan_common(list, reason);
    // The condition must agree with the one in copy_common, so that the blend is added to the scan
    // just when its pointer is going to be copied.
    if (no_out_of_body_ptrs() != 0 && blend_att_ != nullptr) list.add(blend_att_);
    if (previous_supp_ != nullptr) list.add(previous_supp_);
    if (next_supp_ != nullptr) list.add(next_supp_);
}

namespace {
bool is_blend_attribute(const ENTITY* e) { return is_ATTRIB_BLEND(e); }
bool is_support_attribute(const ENTITY* e) { return is_ATTRIB_BLEND_SUPPORT(e); }
}  // namespace

void ATTRIB_BLEND_SUPPORT::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_BLEND::fix_common(array, reason);
    // Turns each stored index into an address in array, with a predicate that tells which type of
    // entity the pointer may lead to.
    blend_att_ = fix_ptr(array, blend_att_, is_blend_attribute, "related blend");
    previous_supp_ = fix_ptr(array, previous_supp_, is_support_attribute, "previous support");
    next_supp_ = fix_ptr(array, next_supp_, is_support_attribute, "next support");
}

// Assigns the members directly instead of through the setters, since the target is the record
// being filled and must not be backed up itself.
void ATTRIB_BLEND_SUPPORT::fixup_copy(ATTRIB_BLEND_SUPPORT* copy) const {
    ATTRIB_BLEND::fixup_copy(copy);
    copy->blend_att_ = blend_att_;
    copy->previous_supp_ = previous_supp_;
    copy->next_supp_ = next_supp_;
    copy->support_index_ = support_index_;
}

void ATTRIB_BLEND_SUPPORT::debug_common(FILE* fp) const {
    ATTRIB_BLEND::debug_common(fp);
    if (fp == nullptr) return;
    if (blend_att_ != nullptr) debug_old_pointer("Related bl att", blend_att_, fp);
    if (previous_supp_ != nullptr) debug_new_pointer("Previous supp.", previous_supp_, fp);
    if (next_supp_ != nullptr) debug_new_pointer("Next supp.", next_supp_, fp);
    debug_int("Support index", support_index_, fp);
}
