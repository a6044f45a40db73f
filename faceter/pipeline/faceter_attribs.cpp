// The faceter's attribute classes: the base "yib" (read also as "qmr"), refinement and template
// holders, attached meshes, faceted marks and edge point-list headers, with their saved forms,
// copies, history behaviour and owner notifications.
#include "meshor/faceter_attribs.hxx"

#include "solcore/debug.hxx"
#include "solcore/history.hxx"
#include "solcore/save_restore.hxx"

// Keeps faceting results and settings attached to model entities, and carries them through save,
// restore, copy, split, merge, transform and history rolls. The save, restore, copy and fix steps
// of the classes chain through ATTRIB_YIB to ATTRIB, and a class adds its own handling where it
// holds something: a mesh belongs to one attribute, a point list is shared by reference count, and
// settings entities count their uses. Callers mostly come in through yf_query, yf_update and
// YF_POINT::attach, which look up the attribute on an entity and change it or create one. Setters
// call backup() before they touch a field, so that the history copy filled by fixup_copy describes
// the old state.
ENTITY_IMPLEMENT(ATTRIB_YIB, ATTRIB, "yib")
ENTITY_RESTORE_DEF(ATTRIB_YIB, ATTRIB_subclasses)
// Files written before version 107 name the base "qmr"; they read the same.
static restore_def ATTRIB_YIB_old_name_def(ATTRIB_subclasses, "qmr", &ATTRIB_YIB_TYPE, restore_ATTRIB_YIB,
                                           ATTRIB_YIB_subclasses);

ENTITY_IMPLEMENT(ATTRIB_YIB_FCTD_MARK, ATTRIB_YIB, "fctd_mark")
ENTITY_RESTORE_DEF(ATTRIB_YIB_FCTD_MARK, ATTRIB_YIB_subclasses)
ENTITY_IMPLEMENT(ATTRIB_YIB_ATTACHED_MESH, ATTRIB_YIB, "fmesh")
ENTITY_RESTORE_DEF(ATTRIB_YIB_ATTACHED_MESH, ATTRIB_YIB_subclasses)
ENTITY_IMPLEMENT(ATTRIB_YIB_REF_VT, ATTRIB_YIB, "ref_vt")
ENTITY_RESTORE_DEF(ATTRIB_YIB_REF_VT, ATTRIB_YIB_subclasses)
ENTITY_IMPLEMENT(ATTRIB_YIB_POINTLIST_HEADER, ATTRIB_YIB, "ptlist")
ENTITY_RESTORE_DEF(ATTRIB_YIB_POINTLIST_HEADER, ATTRIB_YIB_subclasses)

namespace {
constexpr int base_name_version = 107;
}

// The helpers of a subclass whose record holds only its identifier and the base's data.
#define YIB_IDENTIFIER_ONLY_HELPERS(CLASS)                                                     \
    void CLASS::save_common(ENTITY_LIST& list) const {                                         \
        write_id_level(class_type_name(), class_level());                                      \
        ATTRIB_YIB::save_common(list);                                                         \
    }                                                                                          \
    void CLASS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {                  \
        ATTRIB_YIB::copy_scan_common(list, reason);                                            \
    }

// ATTRIB_YIB.
ATTRIB_YIB::ATTRIB_YIB(ENTITY* owner) : ATTRIB(owner) {}
ATTRIB_YIB::~ATTRIB_YIB() { check_destroy(); }

void ATTRIB_YIB::save_common(ENTITY_LIST& list) const {
    // The name follows the version being written, not the version of the program: saving as 106
    // writes "qmr", saving as 107 or later writes "yib". Both are registered above, so either can
    // be restored.
    write_id_level(save_version_number >= base_name_version ? "yib" : "qmr", class_level());
    ATTRIB::save_common(list);
}
// This class adds no fields, so its steps only hand over to ATTRIB. Subclasses call them before
// touching their own fields; restore depends on that order because the base's data comes first in
// the record.
void ATTRIB_YIB::restore_common() { ATTRIB::restore_common(); }
void ATTRIB_YIB::copy_common(ENTITY_LIST& list, const ATTRIB_YIB* from, SCAN_TYPE reason) {
    ATTRIB::copy_common(list, from, reason);
}
void ATTRIB_YIB::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB::copy_scan_common(list, reason);
}
void ATTRIB_YIB::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB::fix_common(array, reason); }
void ATTRIB_YIB::debug_common(FILE* fp) const { ATTRIB::debug_common(fp); }
void ATTRIB_YIB::fixup_copy(ATTRIB_YIB* copy) const { ATTRIB::fixup_copy(copy); }

// ATTRIB_YIB_FCTD_MARK: a faceted face; any change of the face's shape drops it.
ATTRIB_YIB_FCTD_MARK::ATTRIB_YIB_FCTD_MARK(ENTITY* owner) : ATTRIB_YIB(owner) {}
ATTRIB_YIB_FCTD_MARK::~ATTRIB_YIB_FCTD_MARK() { check_destroy(); }
YIB_IDENTIFIER_ONLY_HELPERS(ATTRIB_YIB_FCTD_MARK)
void ATTRIB_YIB_FCTD_MARK::restore_common() { ATTRIB_YIB::restore_common(); }
void ATTRIB_YIB_FCTD_MARK::copy_common(ENTITY_LIST& list, const ATTRIB_YIB_FCTD_MARK* from, SCAN_TYPE reason) {
    ATTRIB_YIB::copy_common(list, from, reason);
}
void ATTRIB_YIB_FCTD_MARK::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_YIB::fix_common(array, reason); }
void ATTRIB_YIB_FCTD_MARK::debug_common(FILE* fp) const { ATTRIB_YIB::debug_common(fp); }
void ATTRIB_YIB_FCTD_MARK::fixup_copy(ATTRIB_YIB_FCTD_MARK* copy) const { ATTRIB_YIB::fixup_copy(copy); }
// Split, merge and warp drop the mark without looking at their arguments, so after a merge it goes
// whichever of the two owners survives.
void ATTRIB_YIB_FCTD_MARK::split_owner(ENTITY*) { lose(); }
void ATTRIB_YIB_FCTD_MARK::merge_owner(ENTITY*, int) { lose(); }
void ATTRIB_YIB_FCTD_MARK::warp_owner(law*) { lose(); }
// A rigid motion keeps the facets valid; a scaling, reflection or shear does not.
void ATTRIB_YIB_FCTD_MARK::trans_owner(const transf& t) {
    if (t.scaling() != 1.0 || t.reflect() || t.shear()) lose();
}

// ATTRIB_YIB_ATTACHED_MESH.
ATTRIB_YIB_ATTACHED_MESH::ATTRIB_YIB_ATTACHED_MESH(ENTITY* owner, MESH* mesh, long app_id, long user_id)
    : ATTRIB_YIB(owner), mesh_(mesh), app_id_(app_id), user_id_(user_id) {}

// Deleting null is harmless, so this also serves attributes whose mesh was freed by lose() or
// handed over in roll_notify, and history copies that were never given one.
ATTRIB_YIB_ATTACHED_MESH::~ATTRIB_YIB_ATTACHED_MESH() {
    check_destroy();
    delete mesh_;
}

// The history copy holds no mesh; a roll leaves the mesh with the version that is current,
// like the facets of a face that stay until they are replaced.
void ATTRIB_YIB_ATTACHED_MESH::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    // Here other is the version that becomes current. The mesh moves only if that version has
    // none, and this side is set to null afterwards, because two attributes holding one pointer
    // would both delete it.
    if (type == CHANGE_BULLETIN && other != nullptr && other != this) {
        auto* live = static_cast<ATTRIB_YIB_ATTACHED_MESH*>(other);
        if (live->mesh_ == nullptr && mesh_ != nullptr) {
            live->mesh_ = mesh_;
            mesh_ = nullptr;
        }
    }
    ATTRIB_YIB::roll_notify(type, other);
}

// The mesh is freed at the moment of loss instead of waiting for the destructor. The is_lost()
// test makes a second call do nothing, and the null pointer keeps the destructor from deleting the
// mesh again.
void ATTRIB_YIB_ATTACHED_MESH::lose() {
    if (is_lost()) return;
    delete mesh_;
    mesh_ = nullptr;
    ATTRIB_YIB::lose();
}

// Takes over the new mesh but does not free the one it replaces. A caller that wants the old mesh
// gone calls delete_mesh() first, as yf_update does when delete_old is set.
void ATTRIB_YIB_ATTACHED_MESH::set_mesh(MESH* mesh) {
    backup();
    mesh_ = mesh;
}
void ATTRIB_YIB_ATTACHED_MESH::set_app_id(long id) {
    backup();
    app_id_ = id;
}
void ATTRIB_YIB_ATTACHED_MESH::set_user_id(long id) {
    backup();
    user_id_ = id;
}
// Frees the mesh but keeps the attribute and its pair of ids, so a later yf_update with the same
// pair finds this attachment again. With no mesh it returns before backup(), so nothing is
// recorded for a call that changes nothing.
void ATTRIB_YIB_ATTACHED_MESH::delete_mesh() {
    if (mesh_ == nullptr) return;
    backup();
    delete mesh_;
    mesh_ = nullptr;
}

// A change of shape makes the mesh stale but not the attachment: only the mesh goes, while the
// attribute and its ids stay on the owner.
void ATTRIB_YIB_ATTACHED_MESH::split_owner(ENTITY*) { delete_mesh(); }
void ATTRIB_YIB_ATTACHED_MESH::merge_owner(ENTITY*, int) { delete_mesh(); }
void ATTRIB_YIB_ATTACHED_MESH::warp_owner(law*) { delete_mesh(); }
void ATTRIB_YIB_ATTACHED_MESH::trans_owner(const transf& t) {
    backup();
    // A result of 0 from transform() is taken to mean that the mesh could not follow the motion.
    // It is then deleted, so that the owner does not keep facets in the old position.
    if (mesh_ != nullptr && mesh_->transform(t) == 0) {
        delete mesh_;
        mesh_ = nullptr;
    }
}

// The record holds neither the mesh nor the ids, so restore_common must read nothing after the
// base's data. A field added to the saved form has to be added to both sides, or the reader loses
// its place in the file.
YIB_IDENTIFIER_ONLY_HELPERS(ATTRIB_YIB_ATTACHED_MESH)
// Meshes are not saved: a restored attachment has none and carries the reset pair.
void ATTRIB_YIB_ATTACHED_MESH::restore_common() {
    ATTRIB_YIB::restore_common();
    mesh_ = nullptr;
    app_id_ = YF_RESET_APP_ID;
    user_id_ = YF_RESET_USER_ID;
}
void ATTRIB_YIB_ATTACHED_MESH::copy_common(ENTITY_LIST& list, const ATTRIB_YIB_ATTACHED_MESH* from,
                                           SCAN_TYPE reason) {
    ATTRIB_YIB::copy_common(list, from, reason);
    // A mesh has a single owner, so a model copy starts without one. Its ids are set to 0 and not
    // taken from the source, unlike the history copy made in fixup_copy, which keeps them.
    mesh_ = nullptr;
    app_id_ = 0;
    user_id_ = 0;
}
void ATTRIB_YIB_ATTACHED_MESH::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_YIB::fix_common(array, reason); }
// The history copy keeps the pair, so that rolling back a lookup key restores it; it never
// holds the mesh.
void ATTRIB_YIB_ATTACHED_MESH::fixup_copy(ATTRIB_YIB_ATTACHED_MESH* copy) const {
    ATTRIB_YIB::fixup_copy(copy);
    copy->mesh_ = nullptr;
    copy->app_id_ = app_id_;
    copy->user_id_ = user_id_;
}
void ATTRIB_YIB_ATTACHED_MESH::debug_common(FILE* fp) const {
    ATTRIB_YIB::debug_common(fp);
    vorn_fprintf(fp, "\tATTACHED_MESH* :%p  app_id=%ld user_id=%ld\n", static_cast<const void*>(mesh_), app_id_,
                 user_id_);
    if (mesh_ != nullptr) mesh_->debug(fp);
}

// ATTRIB_YIB_REF_VT.
ATTRIB_YIB_REF_VT::ATTRIB_YIB_REF_VT(ENTITY* owner, REFINEMENT* refinement, VERTEX_TEMPLATE* vertex_template)
    : ATTRIB_YIB(owner), refinement_(refinement), template_(vertex_template) {
    // One use is taken for each entity named. It is given back by set_refinement or
    // set_vertex_template, by lose(), or by roll_notify when the creation itself is rolled back.
    if (refinement_ != nullptr) refinement_->add();
    if (template_ != nullptr) template_->add();
}

// No use is given back here. A live attribute has already done so in lose() or roll_notify, and a
// history copy holds none, so calling remove() would count the same use twice.
ATTRIB_YIB_REF_VT::~ATTRIB_YIB_REF_VT() {
    check_destroy();
    refinement_ = nullptr;
    template_ = nullptr;
}

// Setting the same refinement again returns early, which avoids a needless backup and a use
// dropped and retaken. Otherwise the new entity gains its use before the old one loses it.
void ATTRIB_YIB_REF_VT::set_refinement(REFINEMENT* refinement) {
    if (refinement == refinement_) return;
    backup();
    REFINEMENT* old = refinement_;
    refinement_ = refinement;
    if (refinement_ != nullptr) refinement_->add();
    if (old != nullptr) old->remove(1);
}

void ATTRIB_YIB_REF_VT::set_vertex_template(VERTEX_TEMPLATE* vertex_template) {
    if (vertex_template == template_) return;
    backup();
    VERTEX_TEMPLATE* old = template_;
    template_ = vertex_template;
    if (template_ != nullptr) template_->add();
    if (old != nullptr) old->remove(1);
}

// The pointers are left set after their uses are given up. If the deletion is rolled back,
// roll_notify reads them to know which entities must get their uses again.
void ATTRIB_YIB_REF_VT::lose() {
    if (is_lost()) return;
    if (refinement_ != nullptr) refinement_->remove(1);
    if (template_ != nullptr) template_->remove(1);
    ATTRIB_YIB::lose();
}

// Uses are adjusted directly while the history rolls (add() is inert then), and nothing is
// lost from inside a roll: the history itself brings back or hides the settings entities.
void ATTRIB_YIB_REF_VT::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    // Undoing a creation takes back the uses added by the constructor; undoing a deletion restores
    // those that lose() gave up.
    if (type == CREATE_BULLETIN) {
        if (refinement_ != nullptr) --refinement_->use_count_;
        if (template_ != nullptr) --template_->use_count_;
    } else if (type == DELETE_BULLETIN) {
        if (refinement_ != nullptr) ++refinement_->use_count_;
        if (template_ != nullptr) ++template_->use_count_;
    } else if (type == CHANGE_BULLETIN && other != nullptr && other != this) {
        auto* live = static_cast<ATTRIB_YIB_REF_VT*>(other);
        // Reverses what the setters did. Suppose A had one use and set_refinement replaced it with
        // B: A went to 0 and B to 1. On the roll, live names A and this names B, so A returns to 1
        // and B to 0. Equal pointers need no change.
        if (live->refinement_ != refinement_) {
            if (live->refinement_ != nullptr) ++live->refinement_->use_count_;
            if (refinement_ != nullptr) --refinement_->use_count_;
        }
        if (live->template_ != template_) {
            if (live->template_ != nullptr) ++live->template_->use_count_;
            if (template_ != nullptr) --template_->use_count_;
        }
    }
    ATTRIB_YIB::roll_notify(type, other);
}

// The new piece gets its own header naming the same settings entities, not copies of them. The
// constructor adds the extra uses, so a refinement with one use has two after the split.
void ATTRIB_YIB_REF_VT::split_owner(ENTITY* new_piece) {
    if (new_piece != nullptr) new ATTRIB_YIB_REF_VT(new_piece, refinement_, template_);
}

// The settings must end up on the owner that survives. When delete_owner is set, that is the other
// entity: its header is kept and takes in this one, or, if it has no header, this attribute moves
// there whole. When it is not set, this header stays and takes in the other's.
void ATTRIB_YIB_REF_VT::merge_owner(ENTITY* other, int delete_owner) {
    if (other == nullptr) return;
    ATTRIB_YIB_REF_VT* theirs = static_cast<ATTRIB_YIB_REF_VT*>(find_leaf_attrib(other, ATTRIB_YIB_REF_VT_TYPE));
    if (theirs == nullptr) {
        if (delete_owner != 0) move(other);
        return;
    }
    ATTRIB_YIB_REF_VT* kept = delete_owner != 0 ? theirs : this;
    const ATTRIB_YIB_REF_VT* going = delete_owner != 0 ? this : theirs;
    // If both sides have a refinement, the kept one absorbs the other through merge(). If only the
    // departing side has one, the kept header names it and takes a use through the setter. The
    // template below is handled the same way.
    if (going->refinement_ != nullptr) {
        if (kept->refinement_ != nullptr) kept->refinement_->merge(going->refinement_);
        else kept->set_refinement(going->refinement_);
    }
    if (going->template_ != nullptr) {
        if (kept->template_ != nullptr) kept->template_->merge(going->template_);
        else kept->set_vertex_template(going->template_);
    }
}

// Unlike the faceted mark, the settings stay on the owner through a transform or a warp, and their
// values are not scaled.
void ATTRIB_YIB_REF_VT::trans_owner(const transf&) {}
void ATTRIB_YIB_REF_VT::warp_owner(law*) {}

void ATTRIB_YIB_REF_VT::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_YIB::save_common(list);
    // The order, refinement and then template, must match the reads in restore_common, because the
    // record does not say which pointer is which.
    write_ptr(refinement_, list);
    write_ptr(template_, list);
}

void ATTRIB_YIB_REF_VT::restore_common() {
    ATTRIB_YIB::restore_common();
    // Marked before reading: a record that fails half way holds an index that the clean-up's
    // fix pass must clear, not follow.
    unresolved_ = 1;
    // read_ptr() gives an index into the restored entities, which is only stored in the pointer
    // field for now. It must not be followed until fix_common has replaced it.
    refinement_ = reinterpret_cast<REFINEMENT*>(read_ptr());
    template_ = reinterpret_cast<VERTEX_TEMPLATE*>(read_ptr());
}

// A model copy names the same settings entities; each copy takes its uses when fixed.
void ATTRIB_YIB_REF_VT::copy_common(ENTITY_LIST& list, const ATTRIB_YIB_REF_VT* from, SCAN_TYPE reason) {
    ATTRIB_YIB::copy_common(list, from, reason);
    refinement_ = from->refinement_;
    template_ = from->template_;
    // The copied pointers are already real entities, so fix_common must skip fix_ptr and only
    // count the uses.
    unresolved_ = 0;
}

void ATTRIB_YIB_REF_VT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_YIB::copy_scan_common(list, reason);
}

void ATTRIB_YIB_REF_VT::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_YIB::fix_common(array, reason);
    // After a restore the fields hold indices, which fix_ptr turns into entities, using the type
    // test it is given. After a model copy this step is skipped. Both paths then reach the
    // increments below, since neither restore_common nor copy_common counts a use.
    if (unresolved_ != 0) {
        refinement_ = fix_ptr(array, refinement_, is_REFINEMENT, "refinement");
        template_ = fix_ptr(array, template_, is_VERTEX_TEMPLATE, "vertex template");
        unresolved_ = 0;
    }
    if (refinement_ != nullptr) ++refinement_->use_count_;
    if (template_ != nullptr) ++template_->use_count_;
}

// The history copy names the same entities without holding uses of its own.
void ATTRIB_YIB_REF_VT::fixup_copy(ATTRIB_YIB_REF_VT* copy) const {
    ATTRIB_YIB::fixup_copy(copy);
    copy->unresolved_ = unresolved_;
}

void ATTRIB_YIB_REF_VT::debug_common(FILE* fp) const {
    ATTRIB_YIB::debug_common(fp);
    vorn_fprintf(fp, "\trefinement      : $%ld\n", refinement_ != nullptr ? refinement_->tag() : -1L);
    vorn_fprintf(fp, "\tvertex_template : $%ld\n", template_ != nullptr ? template_->tag() : -1L);
}

namespace {
// An entity may carry several of these headers, for instance one for each surface mode that has a
// refinement. This walks them in attribute order and returns the first that passes the test, or
// null if there is none or the owner is null.
template <class Test>
ATTRIB_YIB_REF_VT* first_ref_vt(const ENTITY* owner, Test test) {
    if (owner == nullptr) return nullptr;
    for (ATTRIB* a = find_leaf_attrib(owner, ATTRIB_YIB_REF_VT_TYPE); a != nullptr;
         a = find_next_leaf_attrib(a, ATTRIB_YIB_REF_VT_TYPE)) {
        auto* header = static_cast<ATTRIB_YIB_REF_VT*>(a);
        if (test(header)) return header;
    }
    return nullptr;
}
}  // namespace

ATTRIB_YIB_REF_VT* ATTRIB_YIB_REF_VT::find_vt_header(const ENTITY* owner) {
    return first_ref_vt(owner, [](const ATTRIB_YIB_REF_VT* h) { return h->template_ != nullptr; });
}
ATTRIB_YIB_REF_VT* ATTRIB_YIB_REF_VT::find_ref_header(const ENTITY* owner, YF_SURF_MODE mode) {
    return first_ref_vt(owner, [mode](const ATTRIB_YIB_REF_VT* h) {
        return h->refinement_ != nullptr && h->refinement_->get_surf_mode() == mode;
    });
}
ATTRIB_YIB_REF_VT* ATTRIB_YIB_REF_VT::find_unused(const ENTITY* owner) {
    return first_ref_vt(owner, [](const ATTRIB_YIB_REF_VT* h) {
        return h->refinement_ == nullptr && h->template_ == nullptr;
    });
}
// "Unused" refers to the refinement alone: a header that already holds a template still qualifies.
// This lets a refinement and a template share one header; find_unused above wants both fields
// empty.
ATTRIB_YIB_REF_VT* ATTRIB_YIB_REF_VT::find_unused_ref(const ENTITY* owner) {
    return first_ref_vt(owner, [](const ATTRIB_YIB_REF_VT* h) { return h->refinement_ == nullptr; });
}
ATTRIB_YIB_REF_VT* ATTRIB_YIB_REF_VT::find_unused_vt(const ENTITY* owner) {
    return first_ref_vt(owner, [](const ATTRIB_YIB_REF_VT* h) { return h->template_ == nullptr; });
}

// ATTRIB_YIB_POINTLIST_HEADER.
ATTRIB_YIB_POINTLIST_HEADER::ATTRIB_YIB_POINTLIST_HEADER(ENTITY* owner) : ATTRIB_YIB(owner) {}

// Gives up this attribute's reference only. The points go when the last holder, live or history
// copy, lets go.
ATTRIB_YIB_POINTLIST_HEADER::~ATTRIB_YIB_POINTLIST_HEADER() {
    check_destroy();
    if (list_ != nullptr) list_->Release();
}

YF_POINT* ATTRIB_YIB_POINTLIST_HEADER::get_pointlist() const { return list_ != nullptr ? list_->GetPoint() : nullptr; }

// The old list is released after backup(), since a history copy made there takes its own reference
// in fixup_copy. Released first, the list could be freed before the history had a hold on it. A
// null head leaves the edge without points.
void ATTRIB_YIB_POINTLIST_HEADER::replace_pointlist(YF_POINT* head) {
    backup();
    if (list_ != nullptr) list_->Release();
    list_ = nullptr;
    if (head != nullptr) {
        list_ = new YF_POINT_LIST(head);
        list_->AddRef();
    }
}

void ATTRIB_YIB_POINTLIST_HEADER::set_flag(unsigned long mask, int on) {
    backup();
    // Bits outside the mask keep their value. With flags 0101, switching on mask 0010 gives 0111,
    // and switching off mask 0100 then gives 0011.
    flags_ = on != 0 ? (flags_ | mask) : (flags_ & ~mask);
}

ATTRIB_YIB_POINTLIST_HEADER* ATTRIB_YIB_POINTLIST_HEADER::find(const ENTITY* owner) {
    if (owner == nullptr) return nullptr;
    return static_cast<ATTRIB_YIB_POINTLIST_HEADER*>(find_leaf_attrib(owner, ATTRIB_YIB_POINTLIST_HEADER_TYPE));
}

// A changed edge is discretised anew.
void ATTRIB_YIB_POINTLIST_HEADER::split_owner(ENTITY*) { lose(); }
void ATTRIB_YIB_POINTLIST_HEADER::merge_owner(ENTITY*, int) { lose(); }
void ATTRIB_YIB_POINTLIST_HEADER::trans_owner(const transf&) {}
void ATTRIB_YIB_POINTLIST_HEADER::warp_owner(law*) {}

YIB_IDENTIFIER_ONLY_HELPERS(ATTRIB_YIB_POINTLIST_HEADER)
void ATTRIB_YIB_POINTLIST_HEADER::restore_common() {
    ATTRIB_YIB::restore_common();
    // The record holds only the identifier and the base's data, so a restored header starts
    // without points and with its flags cleared.
    list_ = nullptr;
    flags_ = 0;
}
void ATTRIB_YIB_POINTLIST_HEADER::copy_common(ENTITY_LIST& list, const ATTRIB_YIB_POINTLIST_HEADER* from,
                                              SCAN_TYPE reason) {
    ATTRIB_YIB::copy_common(list, from, reason);
    // A model copy does not share the points, which belong to the source's discretisation, but it
    // does keep the flags. Sharing is kept for the history copy below.
    list_ = nullptr;
    flags_ = from->flags_;
}
void ATTRIB_YIB_POINTLIST_HEADER::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ATTRIB_YIB::fix_common(array, reason);
}
// The history copy shares the list (one more reference), so a roll back restores the points.
void ATTRIB_YIB_POINTLIST_HEADER::fixup_copy(ATTRIB_YIB_POINTLIST_HEADER* copy) const {
    ATTRIB_YIB::fixup_copy(copy);
    copy->list_ = list_;
    copy->flags_ = flags_;
    if (list_ != nullptr) list_->AddRef();
}
void ATTRIB_YIB_POINTLIST_HEADER::debug_common(FILE* fp) const { ATTRIB_YIB::debug_common(fp); }

// YF_POINT and YF_POINT_LIST.
YF_POINT::YF_POINT(unsigned long user_id, YF_POINT* at, int before) : user_id_(user_id) {
    if (at == nullptr) {
        next_ = previous_ = this;
        return;
    }
    YF_POINT* after = before != 0 ? at->previous_ : at;
    next_ = after->next_;
    previous_ = after;
    // The old successor is reached through after->next_, so it must be linked back to the new
    // point before that field is overwritten on the next line.
    after->next_->previous_ = this;
    after->next_ = this;
}

int YF_POINT::find(const ENTITY* entity, int reversed, YF_POINT*& first, YF_POINT*& last) {
    first = last = nullptr;
    ATTRIB_YIB_POINTLIST_HEADER* header = ATTRIB_YIB_POINTLIST_HEADER::find(entity);
    YF_POINT* head = header != nullptr ? header->get_pointlist() : nullptr;
    if (head == nullptr) return 0;
    // In a ring the head's predecessor is the last point, so both ends are found without a walk.
    // Reversed use only swaps them, and the caller then has to step backwards from first to last.
    // A ring of one gives the same point for both.
    first = reversed != 0 ? head->previous_ : head;
    last = reversed != 0 ? head : head->previous_;
    return 1;
}

// Makes this point the head of the entity's list and creates the header if there is none. The
// whole ring passes into the list's ownership, so its points must not be deleted separately
// afterwards.
void YF_POINT::attach(ENTITY* entity) {
    if (entity == nullptr) return;
    ATTRIB_YIB_POINTLIST_HEADER* header = ATTRIB_YIB_POINTLIST_HEADER::find(entity);
    if (header == nullptr) header = new ATTRIB_YIB_POINTLIST_HEADER(entity);
    header->replace_pointlist(this);
}

YF_POINT_LIST::~YF_POINT_LIST() {
    if (head_ == nullptr) return;
    // The head is deleted last because the loop compares against it to know when the ring is
    // closed. The next point is read before each delete, as the link goes with the point.
    YF_POINT* p = head_->next();
    while (p != head_) {
        YF_POINT* following = p->next();
        delete p;
        p = following;
    }
    delete head_;
}

int YF_POINT_LIST::Release() {
    // The count is kept in a local variable because the object may be gone by the time it is
    // returned.
    const int left = --count_;
    if (left <= 0) delete this;
    return left;
}

// Lookups and updates.
namespace {
// An attachment with the reset pair matches any request. One stored as (3, 7) answers to (3, 7)
// but not to (3, 8), while one that was reset answers to both, so it can be claimed again.
bool pair_matches(const ATTRIB_YIB_ATTACHED_MESH* a, long app_id, long user_id) {
    return (a->get_app_id() == app_id && a->get_user_id() == user_id) ||
           (a->get_app_id() == YF_RESET_APP_ID && a->get_user_id() == YF_RESET_USER_ID);
}
ATTRIB_YIB_ATTACHED_MESH* first_attachment(const ENTITY* entity) {
    if (entity == nullptr) return nullptr;
    return static_cast<ATTRIB_YIB_ATTACHED_MESH*>(find_leaf_attrib(entity, ATTRIB_YIB_ATTACHED_MESH_TYPE));
}
ATTRIB_YIB_ATTACHED_MESH* next_attachment(const ATTRIB_YIB_ATTACHED_MESH* a) {
    return static_cast<ATTRIB_YIB_ATTACHED_MESH*>(find_next_leaf_attrib(a, ATTRIB_YIB_ATTACHED_MESH_TYPE));
}
ATTRIB_YIB_ATTACHED_MESH* matching_attachment(const ENTITY* entity, long app_id, long user_id) {
    for (ATTRIB_YIB_ATTACHED_MESH* a = first_attachment(entity); a != nullptr; a = next_attachment(a))
        if (pair_matches(a, app_id, user_id)) return a;
    return nullptr;
}
}  // namespace

// The result says whether an attachment was found, not whether it has a mesh: after
// yf_delete_facets it can be 1 with mesh null. Callers must test the pointer as well.
int yf_query(const ENTITY* entity, long app_id, long user_id, MESH*& mesh) {
    mesh = nullptr;
    ATTRIB_YIB_ATTACHED_MESH* a = matching_attachment(entity, app_id, user_id);
    if (a == nullptr) return 0;
    mesh = a->get_mesh();
    return 1;
}

int yf_query(const ENTITY* entity, ATTRIB_YIB_ATTACHED_MESH*& attachment) {
    attachment = first_attachment(entity);
    return attachment != nullptr ? 1 : 0;
}

// Continues the walk begun by the overload above: pass the attachment last returned to get the
// next, until the result is 0. Ids are not compared, so reset attachments are visited too.
int yf_query(const ATTRIB_YIB_ATTACHED_MESH* after, ATTRIB_YIB_ATTACHED_MESH*& attachment) {
    attachment = after != nullptr ? next_attachment(after) : nullptr;
    return attachment != nullptr ? 1 : 0;
}

int yf_update(ENTITY* entity, long app_id, long user_id, MESH* mesh, int delete_old) {
    if (entity == nullptr) return 1;
    ATTRIB_YIB_ATTACHED_MESH* a = matching_attachment(entity, app_id, user_id);
    if (a == nullptr) {
        new ATTRIB_YIB_ATTACHED_MESH(entity, mesh, app_id, user_id);
        return 1;
    }
    // The old mesh has to go before set_mesh() overwrites the only pointer to it here. The
    // comparison protects a caller that passes the mesh already attached, which would otherwise be
    // deleted and then stored. With delete_old at 0, the old mesh is left to the caller.
    if (delete_old != 0 && a->get_mesh() != mesh) a->delete_mesh();
    a->set_mesh(mesh);
    // A reset attachment that was matched takes the caller's ids, and from then on it answers only
    // to that pair.
    if (a->get_app_id() == YF_RESET_APP_ID && a->get_user_id() == YF_RESET_USER_ID) {
        a->set_app_id(app_id);
        a->set_user_id(user_id);
    }
    return 1;
}

// The attributes are emptied and reset, not lost, so the walk can go on from the current one and a
// later yf_update can reuse them.
int yf_delete_facets(ENTITY* entity) {
    for (ATTRIB_YIB_ATTACHED_MESH* a = first_attachment(entity); a != nullptr; a = next_attachment(a)) {
        a->delete_mesh();
        a->set_app_id(YF_RESET_APP_ID);
        a->set_user_id(YF_RESET_USER_ID);
    }
    return 1;
}

int yf_query(const ENTITY* entity, REFINEMENT*& refinement, YF_SURF_MODE mode) {
    ATTRIB_YIB_REF_VT* header = ATTRIB_YIB_REF_VT::find_ref_header(entity, mode);
    refinement = header != nullptr ? header->refinement() : nullptr;
    return refinement != nullptr ? 1 : 0;
}

int yf_query(const ENTITY* entity, VERTEX_TEMPLATE*& vertex_template) {
    ATTRIB_YIB_REF_VT* header = ATTRIB_YIB_REF_VT::find_vt_header(entity);
    vertex_template = header != nullptr ? header->vertex_template() : nullptr;
    return vertex_template != nullptr ? 1 : 0;
}

// Keeps at most one refinement for a surface mode when headers are set through here. A header
// whose refinement has the same mode is changed in place; failing that, one without a refinement
// is filled, even if it holds a template; only then is a new one made.
int yf_update(ENTITY* entity, REFINEMENT* refinement) {
    if (entity == nullptr) return 1;
    // A null refinement names no mode, so it clears the refinement on all headers of the entity.
    // The headers stay, with their templates, and can be filled again.
    if (refinement == nullptr) {
        for (ATTRIB* a = find_leaf_attrib(entity, ATTRIB_YIB_REF_VT_TYPE); a != nullptr;
             a = find_next_leaf_attrib(a, ATTRIB_YIB_REF_VT_TYPE))
            static_cast<ATTRIB_YIB_REF_VT*>(a)->set_refinement(nullptr);
        return 1;
    }
    ATTRIB_YIB_REF_VT* header = ATTRIB_YIB_REF_VT::find_ref_header(entity, refinement->get_surf_mode());
    if (header == nullptr) header = ATTRIB_YIB_REF_VT::find_unused_ref(entity);
    if (header != nullptr) header->set_refinement(refinement);
    else new ATTRIB_YIB_REF_VT(entity, refinement, nullptr);
    return 1;
}

// A template has no mode, so the first header holding one has it replaced. Otherwise the template
// joins a header that so far has only a refinement, before a new header is considered.
int yf_update(ENTITY* entity, VERTEX_TEMPLATE* vertex_template) {
    if (entity == nullptr) return 1;
    ATTRIB_YIB_REF_VT* header = ATTRIB_YIB_REF_VT::find_vt_header(entity);
    if (header == nullptr) header = ATTRIB_YIB_REF_VT::find_unused_vt(entity);
    if (header != nullptr) header->set_vertex_template(vertex_template);
    else new ATTRIB_YIB_REF_VT(entity, nullptr, vertex_template);
    return 1;
}
