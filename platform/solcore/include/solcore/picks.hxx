// Picks on the screen as the kernel sees them: the ray through the picked screen point and a
// picked entity together with its ray. Both are plain values.
#pragma once

#include "solcore/export.hxx"

#include "solcore/values.hxx"

class ENTITY;

// A ray through a picked point along the viewing direction. The default ray stands for no
// pick: its direction is zero and distances are measured from its point (the origin).
class SOLCORE_API pick_ray {
public:
    pick_ray() = default;
    pick_ray(const position& point, const unit_vector& direction) : point_(point), direction_(direction) {}

    const position& point() const { return point_; }
    const unit_vector& direction() const { return direction_; }
    // Whether the ray stands for a pick (its direction is not zero).
    bool is_pick() const { return direction_.len_sq() > 0.0; }
    // Distance of p from the ray's whole line (from its point when the ray is no pick).
    double distance_to(const position& p) const;
    // The point of the ray's line nearest to p.
    position foot(const position& p) const;

private:
    position point_;
    unit_vector direction_{0.0, 0.0, 0.0};
};

// A picked entity and the ray of the pick.
class SOLCORE_API entity_with_ray {
public:
    entity_with_ray() = default;
    entity_with_ray(ENTITY* entity, const pick_ray& ray) : entity_(entity), ray_(ray) {}

    ENTITY* entity() const { return entity_; }
    const pick_ray& ray() const { return ray_; }
    void set_entity(ENTITY* entity) { entity_ = entity; }
    void set_ray(const pick_ray& ray) { ray_ = ray; }

private:
    ENTITY* entity_ = nullptr;
    pick_ray ray_;
};
