// The result of recomputing an explicit blend: a copy of its new surface and a chain of its
// springs (left, then right), each a curve or a point with the edge it runs along. The caller
// owns every record; deleting a record deletes only what it holds itself.
#pragma once

#include "rondix/export.hxx"

#include <cstdio>

#include "solcore/values.hxx"

class BLEND_EDIT;
class ENTITY;
class FACE;
class curve;
class surface;

class RONDIX_API spring_curve_info {
public:
    // With a curve, a copy of it; without, the point ((0, 0, 0) for NULL_REF).
    explicit spring_curve_info(const position& point = position(0, 0, 0), const curve* c = nullptr, ENTITY* e = nullptr);
    spring_curve_info(const spring_curve_info&) = delete;
    spring_curve_info& operator=(const spring_curve_info&) = delete;
    ~spring_curve_info();

    const curve* spring_curve() const { return curve_; }
    const position& spring_point() const { return point_; }
    ENTITY* entity() const { return entity_; }
    spring_curve_info* next() const { return next_; }
    void set_next(spring_curve_info* next) { next_ = next; }
    void debug(FILE* fp) const;

private:
    curve* curve_ = nullptr;  // owned
    position point_;
    ENTITY* entity_ = nullptr;
    spring_curve_info* next_ = nullptr;
};

class RONDIX_API blend_info {
public:
    // A copy of s (none for null) and the chain, taken as it is.
    explicit blend_info(surface* s = nullptr, spring_curve_info* springs = nullptr);
    blend_info(const blend_info&) = delete;
    blend_info& operator=(const blend_info&) = delete;
    ~blend_info();

    const surface* blend_surface() const { return surface_; }
    spring_curve_info* springs() const { return springs_; }
    void debug(FILE* fp) const;

private:
    surface* surface_ = nullptr;  // owned
    spring_curve_info* springs_ = nullptr;
};

// Fresh geometry for each blend face: the editor is lent to the face's blend attribute while
// it recomputes. A new array of n entries (an empty one for n = 0), null where a face has no
// blend; the caller frees the array with delete[], each entry and each record of its chain.
// An error while one blend recomputes takes the editor back, frees what was made and passes
// on (docs/blending.md, "Recomputing blends").
RONDIX_API blend_info** recompute_all_blends(int n, FACE** faces, BLEND_EDIT* editor);
// A cross curve through a position: none (always null).
RONDIX_API curve* find_cross_curve(position p);
