// The boundary records of a vertex blend (vsegend) and the use-counted geometry that holds
// their ring and the blend surface (vblend_geom).
#include <vector>

#include "rondix/segment_records.hxx"
#include "rondix/vblend_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"

namespace {

// A null stays null, so the optional curves and surfaces of a vsegend can be passed through
// unchecked.
template <class T>
T* copy_of(const T* p) {
    return p != nullptr ? p->make_copy() : nullptr;
}
// A pcurve is copied by its copy constructor, not by make_copy. Being no template, this overload
// is preferred for pcurve pointers.
pcurve* copy_of(const pcurve* p) { return p != nullptr ? new pcurve(*p) : nullptr; }

void print_xyz(double x, double y, double z, FILE* fp) { vorn_fprintf(fp, "(%g %g %g)", x, y, z); }

template <class T>
void print_field(const char* label, const T* p, FILE* fp) {
    vorn_fprintf(fp, "%s", label);
    if (p == nullptr)
        vorn_fprintf(fp, "null");
    else
        p->debug("\t", fp);
}

}  // namespace

// Every curve, pcurve and surface passed in is copied, so the caller keeps its own. cross_bl_pcur
// and spring_bl_pcur are not among the arguments; whoever sets them later hands them over, as the
// destructor deletes them.
vsegend::vsegend(const position& start, const position& end, const unit_vector& sdir, const unit_vector& edir,
                 const curve* cross, const curve* spring, const pcurve* cross_other, const surface* cross_other_surface,
                 const surface* cross_aux, bl_continuity cont, const pcurve* spring_other,
                 const surface* spring_other_surface, const surface* spring_aux)
    : start_pos(start),
      end_pos(end),
      start_dir(sdir),
      end_dir(edir),
      cross_cur(copy_of(cross)),
      spring_cur(copy_of(spring)),
      cross_other_pcur(copy_of(cross_other)),
      cross_other_surf(copy_of(cross_other_surface)),
      cross_aux_surf(copy_of(cross_aux)),
      continuity(cont),
      spring_other_pcur(copy_of(spring_other)),
      spring_other_surf(copy_of(spring_other_surface)),
      spring_aux_surf(copy_of(spring_aux)) {}

// Frees the record's own geometry but not `next`: deleting one record leaves its neighbours alone,
// and a whole chain goes through delete_vsegend_chain.
vsegend::~vsegend() {
    delete cross_cur;
    delete spring_cur;
    delete cross_other_pcur;
    delete cross_other_surf;
    delete cross_bl_pcur;
    delete cross_aux_surf;
    delete spring_other_pcur;
    delete spring_other_surf;
    delete spring_bl_pcur;
    delete spring_aux_surf;
}

void vsegend::debug(FILE* fp) const {
    vorn_fprintf(fp, "\nvsegend: ");
    debug_pointer(this, fp);
    vorn_fprintf(fp, "\n\tstart_pos: ");
    print_xyz(start_pos.x(), start_pos.y(), start_pos.z(), fp);
    vorn_fprintf(fp, "\n\tend_pos: ");
    print_xyz(end_pos.x(), end_pos.y(), end_pos.z(), fp);
    vorn_fprintf(fp, "\n\tstart_dir: ");
    print_xyz(start_dir.x(), start_dir.y(), start_dir.z(), fp);
    vorn_fprintf(fp, "\n\tend_dir: ");
    print_xyz(end_dir.x(), end_dir.y(), end_dir.z(), fp);
    print_field("\n\tcross_cur: ", cross_cur, fp);
    print_field("\n\tspring_cur: ", spring_cur, fp);
    print_field("\n\tcross_other_pcur: ", cross_other_pcur, fp);
    print_field("\n\tcross_other_surf: ", cross_other_surf, fp);
    print_field("\n\tcross_bl_pcur: ", cross_bl_pcur, fp);
    print_field("\n\tcross_aux_surf: ", cross_aux_surf, fp);
    print_field("\n\tspring_other_pcur: ", spring_other_pcur, fp);
    print_field("\n\tspring_other_surf: ", spring_other_surf, fp);
    print_field("\n\tspring_bl_pcur: ", spring_bl_pcur, fp);
    print_field("\n\tspring_aux_surf: ", spring_aux_surf, fp);
    vorn_fprintf(fp, "\n\trem_cross_cur %s", rem_cross_cur ? "T" : "F");
}

void delete_vsegend_chain(vsegend* first) {
    // Collected first, so that a chain damaged into a loop is still freed once per record.
    int n = distinct_chain_length(first, [](vsegend* v) { return v->next; });
    std::vector<vsegend*> all;
    // No record is deleted while links are still being read. The count ends the walk on a ring,
    // which has no null: three records in a ring give n = 3, and the walk stops before taking the
    // first again.
    for (vsegend* v = first; v != nullptr && static_cast<int>(all.size()) < n; v = v->next) all.push_back(v);
    for (vsegend* v : all) delete v;
}

// Unlike vsegend, this takes the surface and the chain themselves, not copies, and its destructor
// frees both. The caller must not delete them afterwards.
vblend_geom::vblend_geom(surface* surf, vsegend* chain) : blend_surf(surf), vseg_chain(chain) {}

vblend_geom::~vblend_geom() {
    delete blend_surf;
    delete_vsegend_chain(vseg_chain);
}

// Returns the object so that a holder can count its use and store the pointer in one expression.
vblend_geom* vblend_geom::add() {
    ++uc_;
    return this;
}

// The last user's call deletes the object, so it must live on the heap and the caller's pointer is
// dead afterwards. A count already at zero is left alone: geometry that was never added is not
// freed here.
void vblend_geom::remove() {
    if (uc_ <= 0) return;
    if (--uc_ == 0) delete this;
}

// For geometry that nobody has claimed with add(); while it has users this does nothing.
void vblend_geom::delete_if_unused() {
    if (uc_ == 0) delete this;
}

void vblend_geom::debug(FILE* fp) const {
    vorn_fprintf(fp, "\nvblend_geom: (uc %d) at ", uc_);
    debug_pointer(this, fp);
    vorn_fprintf(fp, "\n\tblend_surf is ");
    if (blend_surf != nullptr)
        blend_surf->debug("\t", fp);
    else
        vorn_fprintf(fp, "null");
    vorn_fprintf(fp, "\n\tvseg_chain is");
    if (vseg_chain == nullptr) {
        vorn_fprintf(fp, " null");
        return;
    }
    vorn_fprintf(fp, "\n");
    // Bounded by the number of records for the same reason as the deletion: following `next` round
    // a closed ring would print for ever.
    int n = distinct_chain_length(vseg_chain, [](vsegend* v) { return v->next; });
    const vsegend* v = vseg_chain;
    for (int i = 0; i < n && v != nullptr; ++i, v = v->next) v->debug(fp);
}
