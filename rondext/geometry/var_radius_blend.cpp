// The variable-radius entity-entity blend ATT_BL_VR and its tangent-edge form ATT_BL_TAN_ED:
// records "bl_vr" and "bl_taned", copies, the supports they make and the blends they mate with.
// The geometry is in var_radius_march.cpp.
#include "rondext/var_radius_blend.hxx"

#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/supports.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius.hxx"

// Holds the definition of a variable-radius blend and manages its lifetime: a copied defining
// curve, one or two radius functions, a cross section, a list of contact slices and a counted
// blend surface. Construction, restoring and copying fill the definition, and the surface and
// slices come later, when the geometry is made. Restoring and copying a definition first empty the
// object through delete_owned, so they work on one already filled. The tangent-edge class stores
// nothing more in its record and differs in its supports, mating and sheet faces.
ENTITY_IMPLEMENT(ATT_BL_VR, ATT_BL_ENT_ENT, "bl_vr")
ENTITY_RESTORE_DEF(ATT_BL_VR, ATT_BL_ENT_ENT_subclasses)
ENTITY_IMPLEMENT(ATT_BL_TAN_ED, ATT_BL_VR, "bl_taned")
ENTITY_RESTORE_DEF(ATT_BL_TAN_ED, ATT_BL_VR_subclasses)

void link_in_ATT_BL_VR() {}
// Empty on purpose: a call from elsewhere makes the linker pull in this object file, and the class
// registrations above with it.
void link_in_ATT_BL_TAN_ED() {}

// The curve is copied, but the radii and the section are kept as passed and later deleted by
// delete_owned, so the caller must give them up. Without a right radius both sides point to the
// one left object.
ATT_BL_VR::ATT_BL_VR(ENTITY* owner, bl_convexity convexity, const position& help, const curve& def,
                     var_radius* left, var_radius* right, var_cross_section* section)
    : ATT_BL_ENT_ENT(owner, convexity, help),
      def_crv_(is_null_ref(def) ? nullptr : def.make_copy()),
      left_rad_(left),
      right_rad_(right ? right : left),
      cross_section_(section ? section : new var_cross_section(VAR_SECTION_CIRCULAR)) {
    if (def_crv_) {
        const interval range = def_crv_->param_range();
        if (left_rad_) left_rad_->set_param_range(range.start_pt(), range.end_pt());
        // A right radius that is the left object has had its range set already.
        if (right && right != left) right->set_param_range(range.start_pt(), range.end_pt());
    }
}

void ATT_BL_VR::delete_owned() {
    delete def_crv_;
    // Compared while both pointers are still valid: a shared radius must be deleted once, through
    // the left pointer.
    if (right_rad_ != left_rad_) delete right_rad_;
    delete left_rad_;
    delete cross_section_;
    delete contact_list_;
    // The attribute held one reference to the shared blend surface.
    if (blend_srf_) blend_srf_->remove_ref();
    // Cleared because restore_common and copy_common_definition go on using the object after this
    // call.
    def_crv_ = nullptr;
    left_rad_ = right_rad_ = nullptr;
    cross_section_ = nullptr;
    contact_list_ = nullptr;
    blend_srf_ = nullptr;
}

ATT_BL_VR::~ATT_BL_VR() {
    check_destroy();
    delete_owned();
}

// The template parameter lets each class create its own type while sharing the copying. The new
// blend has no owner, and it gets its supports only when this one has both.
template <class Blend>
ATTRIB_BLEND* ATT_BL_VR::copy_as() const {
    auto* made = new Blend(nullptr, convexity(), help_pos_set() ? help_pos() : NULL_REF);
    made->copy_common_definition(*this);
    support_entity* s1 = support();
    support_entity* s2 = s1 ? s1->next() : nullptr;
    if (s2) made->set_entities(s1->entity(), s2->entity());
    return made;
}

ATTRIB_BLEND* ATT_BL_VR::copy() const { return copy_as<ATT_BL_VR>(); }

// The list is made on first use, so contact_list_ stays null until a march or another caller asks
// for it.
list_of_contacts& ATT_BL_VR::contacts() {
    if (!contact_list_) contact_list_ = new list_of_contacts();
    return *contact_list_;
}

support_entity* ATT_BL_VR::make_support_entity(ENTITY* e) {
    support_entity* s = ATT_BL_ENT::make_support_entity(e);
    // A variable-radius blend always touches its face supports tangentially.
    if (s && is_FACE(e)) static_cast<support_face*>(s)->set_tangent(1);
    return s;
}

int ATT_BL_VR::mate(ATT_BL_ENT* other, cross_seg*, cross_seg*) {
    if (!is_ATT_BL_VR(other)) return 0;
    return static_cast<ATT_BL_VR*>(other)->convex() == convex();
}

// A null result, for instance when the march collects fewer than two slices, ends in a kernel
// error instead of reaching the caller. An extent already decided is left alone.
blend_geom* ATT_BL_VR::make_ent_ent_blend_geom() {
    blend_geom* geom = make_blend_geom1();
    if (geom == nullptr) sys_error(kernel_vrbln_errmod.message_code(3));
    if (extent() == extent_undecided) set_extent(extent_extended);
    return geom;
}

// ---- record ----------------------------------------------------------------------------------

void ATT_BL_VR::save_common(ENTITY_LIST& list) const {
    // Refused before anything is written: a blend without its definition has no record.
    if (left_rad_ == nullptr || def_crv_ == nullptr) abl_raise(ABL_ATTRIB_BAD_PROC);
    write_id_level(class_type_name(), class_level());
    ATT_BL_ENT_ENT::save_common(list);
    save_curve(*def_crv_);
    left_rad_->save();
    write_newline();
    // The flag tells the reader whether a second radius follows: 1 means both sides use the one
    // just written, 0 means the right one comes next. A null right radius counts as shared.
    const bool shared = right_rad_ == left_rad_ || right_rad_ == nullptr;
    write_int(shared ? 1 : 0);
    if (!shared) {
        right_rad_->save();
        write_newline();
    }
    cross_section_->save();
    write_newline();
}

// Reads in exactly the order save_common writes: base part, curve, left radius, shared flag, right
// radius if separate, section. A change to one needs the same change in the other.
void ATT_BL_VR::restore_common() {
    ATT_BL_ENT_ENT::restore_common();
    delete_owned();
    def_crv_ = restore_curve();
    left_rad_ = restore_radius();
    right_rad_ = read_int() != 0 ? left_rad_ : restore_radius();
    cross_section_ = restore_cross_section();
}

// The definition of `from` copied: the defining curve, the radius objects (one shared copy
// when from shares one) and the section; no surface, no slices, the sides undecided.
void ATT_BL_VR::copy_common_definition(const ATT_BL_VR& from) {
    // Frees this object's data before reading the source, so from must be a different object.
    delete_owned();
    def_crv_ = from.def_crv_ ? from.def_crv_->make_copy() : nullptr;
    left_rad_ = from.left_rad_ ? from.left_rad_->copy() : nullptr;
    right_rad_ = from.right_rad_ == from.left_rad_ || from.right_rad_ == nullptr
                     ? left_rad_
                     : from.right_rad_->copy();
    cross_section_ = from.cross_section_ ? from.cross_section_->copy() : new var_cross_section();
    // which_support_is_left trusts only values of 1 or more, so -1 makes it decide again from the
    // copy's own supports.
    which_left_ = -1;
}

void ATT_BL_VR::copy_common(ENTITY_LIST& list, const ATT_BL_VR* from, SCAN_TYPE reason) {
    ATT_BL_ENT_ENT::copy_common(list, from, reason);
    copy_common_definition(*from);
}

void ATT_BL_VR::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATT_BL_ENT_ENT::copy_scan_common(list, reason);
}

void ATT_BL_VR::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATT_BL_ENT_ENT::fix_common(array, reason); }

// The history copy keeps the geometry state too: its own reference to the blend surface, the
// side decided and a list of slices of its own.
void ATT_BL_VR::fixup_copy(ATT_BL_VR* copy) const {
    ATT_BL_ENT_ENT::fixup_copy(copy);
    // Balances the remove_ref that the copy's delete_owned will make.
    if (blend_srf_) blend_srf_->add_ref();
    copy->blend_srf_ = blend_srf_;
    copy->which_left_ = which_left_;
    // delete_owned deletes the list, so two blends sharing one would free it twice.
    copy->contact_list_ = contact_list_ ? new list_of_contacts(*contact_list_) : nullptr;
}

void ATT_BL_VR::debug_common(FILE* fp) const {
    ATT_BL_ENT_ENT::debug_common(fp);
    if (fp == nullptr) return;
    debug_title("Def crv", fp);
    if (def_crv_) def_crv_->debug("\t\t\t: ", fp);
    else vorn_fprintf(fp, "NULL");
    debug_newline(fp);
    if (left_rad_ == nullptr) {
        debug_string("Rad fcn", "NULL", fp);
        return;
    }
    // One shared radius is printed once under a single title, and separate ones as left and right.
    if (right_rad_ == nullptr || right_rad_ == left_rad_) {
        debug_title("Rad fcn", fp);
        left_rad_->debug("\t\t\t: ", fp);
    } else {
        debug_title("Left Rad", fp);
        left_rad_->debug("\t\t\t: ", fp);
        debug_newline(fp);
        debug_title("Right Rad", fp);
        right_rad_->debug("\t\t\t: ", fp);
    }
    debug_newline(fp);
}

// ---- the tangent-edge form ---------------------------------------------------------------------

ATT_BL_TAN_ED::ATT_BL_TAN_ED(ENTITY* owner, bl_convexity convexity, const position& help, const curve& def,
                             var_radius* left, var_radius* right, var_cross_section* section)
    : ATT_BL_VR(owner, convexity, help, def, left, right, section) {}

// The owned data is freed by the base destructor, which runs after this one.
ATT_BL_TAN_ED::~ATT_BL_TAN_ED() { check_destroy(); }

ATTRIB_BLEND* ATT_BL_TAN_ED::copy() const { return copy_as<ATT_BL_TAN_ED>(); }

// Sheet faces are not supported for this form: a call raises ABL_GEOM_NOT_IMPL.
int ATT_BL_TAN_ED::make_sheet_faces(ENTITY_LIST&, int, int, BODY*, ENTITY_LIST&) { abl_raise(ABL_GEOM_NOT_IMPL); }

// Goes past ATT_BL_VR's version, so a face gets a support_thru_face and is not marked tangent
// here.
support_entity* ATT_BL_TAN_ED::make_support_entity(ENTITY* e) {
    if (is_FACE(e)) return new support_thru_face(this, static_cast<FACE*>(e));
    return ATT_BL_ENT::make_support_entity(e);
}

// Stricter than the base rule: the other blend must also be a tangent-edge one, besides having the
// same convexity.
int ATT_BL_TAN_ED::mate(ATT_BL_ENT* other, cross_seg*, cross_seg*) {
    if (!is_ATT_BL_TAN_ED(other)) return 0;
    return static_cast<ATT_BL_TAN_ED*>(other)->convex() == convex();
}

ENTITY_FORWARDING_HELPERS(ATT_BL_TAN_ED, ATT_BL_VR)

void ATT_BL_TAN_ED::save_common(ENTITY_LIST& list) const {
    // The tangent-edge record is its identifier and level, then the whole "bl_vr" record.
    write_id_level(class_type_name(), class_level());
    ATT_BL_VR::save_common(list);
}
