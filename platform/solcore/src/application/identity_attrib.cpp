// The identity attribute with its revision number, normalised curve parameters and sign tests.
#include "solcore/application_services.hxx"

#include "solcore/bounded_curves.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"

ENTITY_IMPLEMENT(ID_ATTRIB, ATTRIB_SYS, "id_attrib")
ENTITY_RESTORE_DEF(ID_ATTRIB, ATTRIB_SYS_subclasses)

ID_ATTRIB::ID_ATTRIB(ENTITY* owner, long revision) : ATTRIB_SYS(owner), revision_(revision) {}
ID_ATTRIB::~ID_ATTRIB() { check_destroy(); }

void ID_ATTRIB::set_revision(long revision) {
    // The backup has to come before the assignment, so that the state it records still holds the
    // old revision.
    backup();
    revision_ = revision;
}

// The base data goes out before the revision, and restore_common reads them in that order; a field
// added to one must be added to the other at the same place.
void ID_ATTRIB::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
    write_long(revision_);
}
void ID_ATTRIB::restore_common() {
    ATTRIB_SYS::restore_common();
    revision_ = read_long();
}
void ID_ATTRIB::copy_common(ENTITY_LIST& list, const ID_ATTRIB* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    // A copy keeps the source's revision and does not count as a new one.
    revision_ = from->revision_;
}
void ID_ATTRIB::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ID_ATTRIB::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void ID_ATTRIB::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp) std::fprintf(fp, "revision: %ld\n", revision_);
}
void ID_ATTRIB::fixup_copy(ID_ATTRIB* copy) const { ATTRIB_SYS::fixup_copy(copy); }

ID_ATTRIB* find_ID_ATTRIB(const ENTITY* entity) {
    if (entity == nullptr) return nullptr;
    // Walks the owner's attribute chain and stops at the first match, so a second identity
    // attribute would go unnoticed.
    for (ATTRIB* a = entity->attrib(); a != nullptr; a = a->next())
        if (is_ID_ATTRIB(a)) return static_cast<ID_ATTRIB*>(a);
    return nullptr;
}

void update_revision(ID_ATTRIB* attribute) {
    // Null is accepted, so the result of find_ID_ATTRIB can be passed straight in.
    if (attribute) attribute->set_revision(attribute->revision() + 1);
}

double param_to_01(const bounded_curve& curve, double t) {
    double start = curve.get_start_param();
    double range = curve.get_end_param() - start;
    // The result is not clamped: over [2, 6], 5 gives 0.75 and 8 gives 1.5. An empty range gives 0
    // instead of dividing by zero.
    return range != 0.0 ? (t - start) / range : 0.0;
}

double param_from_01(const bounded_curve& curve, double fraction) {
    double start = curve.get_start_param();
    // Undoes param_to_01: over [2, 6], 0.75 gives 2 + 0.75 * 4 = 5.
    return start + fraction * (curve.get_end_param() - start);
}

// A value within resabs of zero, bounds included, is neither positive nor negative.
bool is_positive(double value) { return value > resabs; }
bool is_negative(double value) { return value < -resabs; }
