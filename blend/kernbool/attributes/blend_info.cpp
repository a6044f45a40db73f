// The records of a recomputed explicit blend.
#include "rondix/blend_info.hxx"

#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/surface.hxx"

// Holds the result of a recomputed blend: a surface and a linked chain of springs, each with a
// curve or a point and the entity it lies on. Curve and surface are copied in and deleted with
// their record, while the entity and the spring chain are held by plain pointer and not deleted by
// these destructors. A point is stored only when no curve is given and the reference is not null.
spring_curve_info::spring_curve_info(const position& point, const curve* c, ENTITY* e)
    : curve_(c != nullptr ? c->copy_curve() : nullptr), entity_(e) {
    if (c == nullptr && !is_null_ref(point)) point_ = point;
}

spring_curve_info::~spring_curve_info() { delete curve_; }

void spring_curve_info::debug(FILE* fp) const {
    if (fp == nullptr) return;
    vorn_fprintf(fp, "\nspring_curve_info (");
    debug_pointer(this, fp);
    vorn_fprintf(fp, ")\n\tspring_curve is ");
    if (curve_ != nullptr) {
        curve_->debug("\t\t", fp);
    } else {
        vorn_fprintf(fp, "null");
        vorn_fprintf(fp, "\n\tspring_point is (%g %g %g)", point_.x(), point_.y(), point_.z());
    }
    vorn_fprintf(fp, "\n\ton_entity (%s) is ", entity_ != nullptr ? entity_->type_name() : "");
    debug_pointer(entity_, fp);
    vorn_fprintf(fp, "\n\tnext ");
    debug_pointer(next_, fp);
    vorn_fprintf(fp, "\n");
}

blend_info::blend_info(surface* s, spring_curve_info* springs)
    : surface_(s != nullptr ? s->copy_surf() : nullptr), springs_(springs) {}

blend_info::~blend_info() { delete surface_; }

void blend_info::debug(FILE* fp) const {
    if (fp == nullptr) return;
    vorn_fprintf(fp, "\nblend_info (");
    debug_pointer(this, fp);
    vorn_fprintf(fp, ")\n\tblend_surface is ");
    if (surface_ != nullptr) surface_->debug("\t\t", fp);
    else vorn_fprintf(fp, "null");
    vorn_fprintf(fp, "\n");
    int k = 0;
    // The cap of 1000 records ends the printout even if the chain loops back on itself.
    for (const spring_curve_info* s = springs_; s != nullptr && k < 1000; s = s->next(), ++k) {
        vorn_fprintf(fp, "\n\tspring curve %d is\n\t", k);
        s->debug(fp);
    }
    vorn_fprintf(fp, "\n");
}
