// ATTRIB_BLEND: the blend attribute root. None of its fields is saved; the driver's progress
// (the sheet faces) and the lent editor live only for the length of a blend (docs/blending.md).
#include "rondix/blend_attrib.hxx"

#include "rondix/blend_support.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/debug.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

// Gives blend attributes their common behaviour: a status, a list of sheet faces, a borrowed
// editor and a flag about out-of-body pointers. Setters that change these fields call backup()
// first, so that history can keep the old state, and fixup_copy fills in that history copy.
// supports() and the geometry methods are neutral defaults here, except make_sheet_faces, which
// reports an error. lose() takes down the support chains that serve the blend before it loses the
// attribute itself.
ENTITY_IMPLEMENT(ATTRIB_BLEND, ATTRIB_SYS, "blend")
ENTITY_RESTORE_DEF(ATTRIB_BLEND, ATTRIB_SYS_subclasses)

void link_in_ATTRIB_BLEND() {}
int get_ATTRIB_BLEND_TYPE() { return ATTRIB_BLEND_TYPE; }

const char* blend_status_name(blend_status status) {
    switch (status) {
    case bl_stat_unset: return "bl_stat_unset";
    case bl_stat_agree: return "bl_stat_agree";
    case bl_stat_disagree: return "bl_stat_disagree";
    }
    return "unknown";
}

ATTRIB_BLEND::ATTRIB_BLEND(ENTITY* owner, blend_status status) : ATTRIB_SYS(owner), bl_status_(status) {}

// The argument is ignored: the new attribute has no owner and starts with its default field
// values.
ATTRIB_BLEND::ATTRIB_BLEND(const ATTRIB_BLEND* /*other*/) : ATTRIB_SYS(nullptr) {}

ATTRIB_BLEND::~ATTRIB_BLEND() {
    check_destroy();
    delete[] sheet_face_list_;
}

FACE* ATTRIB_BLEND::sheet_face(int i) const {
    if (i < 0 || i >= nfaces_ || sheet_face_list_ == nullptr) return nullptr;
    return sheet_face_list_[i];
}

// Keeps its own array of the n pointers. The array is replaced only when the count changes, so
// going from 2 faces to 2 others reuses it. An n of 0 frees it, and null faces with an n of 3 give
// three null entries.
void ATTRIB_BLEND::set_sheet_face_list(int n, FACE** faces) {
    backup();
    if (n != nfaces_) {
        delete[] sheet_face_list_;
        sheet_face_list_ = n > 0 ? new FACE*[n]() : nullptr;
        nfaces_ = n;
    }
    for (int i = 0; i < n; ++i) sheet_face_list_[i] = faces != nullptr ? faces[i] : nullptr;
}

// Null empties the list. Otherwise the address of the parameter can be passed, because the pointer
// is copied out before the call returns.
void ATTRIB_BLEND::set_sheet_face(FACE* face) {
    if (face == nullptr) set_sheet_face_list(0, nullptr);
    else set_sheet_face_list(1, &face);
}

void ATTRIB_BLEND::set_blend_status(blend_status status) {
    backup();
    bl_status_ = status;
}

// The editor is only borrowed: neither this setter nor the destructor deletes it.
void ATTRIB_BLEND::set_lop(BLEND_EDIT* editor) {
    backup();
    lop_ = editor;
}

void ATTRIB_BLEND::set_no_out_of_body_ptrs(int flag) {
    backup();
    no_out_of_body_ptrs_ = flag;
}

// Leaves list untouched, which is why lose() starts with it null. An implementation that fills
// list must allocate it with new[], as lose() frees it with delete[].
int ATTRIB_BLEND::supports(ENTITY**& /*list*/) const { return 0; }
void ATTRIB_BLEND::set_support(int /*i*/, ENTITY* /*entity*/) {}
void ATTRIB_BLEND::normalise_supports() {}
ATTRIB_BLEND* ATTRIB_BLEND::copy() const { return new ATTRIB_BLEND(this); }

// Compares the type alone: two blends of the same type are equal whatever their status or sheet
// faces.
int ATTRIB_BLEND::operator==(const ATTRIB_BLEND& other) const { return identity(0) == other.identity(0); }

bl_continuity ATTRIB_BLEND::continuity() const { return unset_continuity; }

int ATTRIB_BLEND::make_sheet_faces(ENTITY_LIST& /*blends*/, int /*index*/, int /*count*/, BODY* /*sheet*/,
                                   ENTITY_LIST& /*deletions*/) {
    sys_error(blending_error_code(BL_UNKNOWN_BLEND), type_name());
}

int ATTRIB_BLEND::attach_ints(BODY* /*sheet*/, BODY* /*blank*/) { return 1; }
blend_info* ATTRIB_BLEND::recompute_blend_geom(int /*n*/, FACE** /*faces*/) { return nullptr; }

void ATTRIB_BLEND::lose() {
    const bool trace = blending_module_header.on(40);
    if (trace) {
        vorn_printf("\nstarting to lose blend att ");
        debug_pointer(this);
    }
    ENTITY** list = nullptr;
    int count = 0;
    if (is_FACE(owner())) {
        count = supports(list);
        if (trace) {
            vorn_printf("\nIn lose bl att, n_supports=%d", count);
            for (int i = 0; i < count && list != nullptr; ++i) {
                vorn_printf("\n\t\tsupport %d is ", i);
                debug_pointer(list[i]);
            }
        }
    }
    // Every support chain that serves this blend dies with it. Each member's related blend is
    // cleared before it is lost, so that it hands no support on to the next member.
    for (int i = 0; i < count && list != nullptr; ++i) {
        ATTRIB_BLEND_SUPPORT* member = find_blend_support(list[i], this);
        if (member == nullptr) continue;
        if (trace) {
            vorn_printf("\n\tbl_supp_att (i=%d) at chain head is ", i);
            debug_pointer(member);
        }
        // One more than the number of support attributes in use, counted before any is lost here.
        // A chain of 3 is therefore walked to its end, while a chain that ran in a circle would
        // still stop.
        const long bound = ATTRIB_BLEND_SUPPORT::free_list().in_use() + 1;
        for (long steps = 0; member != nullptr && steps < bound; ++steps) {
            if (trace) {
                vorn_printf("\n\tabout to lose bl_supp_att ");
                debug_pointer(member);
            }
            member->set_blend_att(nullptr);
            // The next member must be read before lose() takes this one out of the chain.
            ATTRIB_BLEND_SUPPORT* next = member->next_supp();
            member->lose();
            member = next;
        }
    }
    delete[] list;
    if (trace) {
        vorn_printf("\nlosing blend att ");
        debug_pointer(this);
    }
    ATTRIB_SYS::lose();
}

void ATTRIB_BLEND::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
    // Formats before version 105 have an extra integer here. restore_common reads it back and
    // drops it, so that the data after it stays in step.
    if (save_version_number < 105) write_int(0);
}

void ATTRIB_BLEND::restore_common() {
    ATTRIB_SYS::restore_common();
    if (restore_version_number < 105) (void)read_int();
}

// Copies of a group of entities start as fresh requests: only the kernel attribute is copied.
void ATTRIB_BLEND::copy_common(ENTITY_LIST& list, const ATTRIB_BLEND* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
}

void ATTRIB_BLEND::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}

void ATTRIB_BLEND::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }

// The history copy holds every field, with an array of its own holding the same faces.
void ATTRIB_BLEND::fixup_copy(ATTRIB_BLEND* copy) const {
    ATTRIB_SYS::fixup_copy(copy);
    copy->nfaces_ = nfaces_;
    // set_sheet_face_list can rewrite an array in place, so a shared one would let later changes
    // alter the recorded state.
    copy->sheet_face_list_ = nullptr;
    if (nfaces_ > 0) {
        copy->sheet_face_list_ = new FACE*[nfaces_];
        for (int i = 0; i < nfaces_; ++i) copy->sheet_face_list_[i] = sheet_face_list_[i];
    }
    copy->bl_status_ = bl_status_;
    copy->error_ = error_;
    copy->lop_ = lop_;
    copy->no_out_of_body_ptrs_ = no_out_of_body_ptrs_;
}

void ATTRIB_BLEND::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp == nullptr) return;
    if (bl_status_ != bl_stat_unset) debug_string("Status", blend_status_name(bl_status_), fp);
    if (no_out_of_body_ptrs_ == 0) debug_string("Out-of-body ptrs", "possible", fp);
    for (int i = 0; i < nfaces_ && sheet_face_list_ != nullptr; ++i)
        debug_old_pointer(i == 0 ? "Sheet faces" : "", sheet_face_list_[i], fp);
    if (error_ != 0) {
        debug_title("Error", fp);
        vorn_fprintf(fp, "%s\n", find_err_ident(error_));
    }
}
