// ATTRIB_ROUND and ATTRIB_CHAMFER: the round and chamfer marks of models saved by older
// releases. They are restored, copied, saved and printed, never blended as they are: a blend
// replaces each by the current attribute that convert_round or convert_chamfer makes.
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_attrib.hxx"

class EDGE;
class VERTEX;

class RONDIX_API ATTRIB_ROUND : public ATTRIB_BLEND {
    ENTITY_FUNCTIONS(ATTRIB_ROUND, ATTRIB_BLEND)
public:
    explicit ATTRIB_ROUND(EDGE* owner = nullptr, double radius = 0, double setback_at_start = 0,
                          double setback_at_end = 0);
    ATTRIB_ROUND(VERTEX* owner, double radius, double bulge);
    ~ATTRIB_ROUND() override;
    double radius() const { return radius_; }
    double setback_at_start() const { return setback_at_start_; }
    double setback_at_end() const { return setback_at_end_; }
    double bulge() const { return bulge_; }

private:
    double radius_ = 0;
    double setback_at_start_ = 0;
    double setback_at_end_ = 0;
    double bulge_ = 1.0;
};
ENTITY_TYPE_DECL_API(ATTRIB_ROUND, RONDIX_API)

class RONDIX_API ATTRIB_CHAMFER : public ATTRIB_BLEND {
    ENTITY_FUNCTIONS(ATTRIB_CHAMFER, ATTRIB_BLEND)
public:
    explicit ATTRIB_CHAMFER(EDGE* owner = nullptr, double left_range = 0, double right_range = 0);
    ATTRIB_CHAMFER(VERTEX* owner, double left_range, double right_range);
    ~ATTRIB_CHAMFER() override;
    double left_range() const { return left_range_; }
    double right_range() const { return right_range_; }

private:
    double left_range_ = 0;
    double right_range_ = 0;
};
ENTITY_TYPE_DECL_API(ATTRIB_CHAMFER, RONDIX_API)

extern RONDIX_API subclass_list ATTRIB_ROUND_subclasses;
extern RONDIX_API subclass_list ATTRIB_CHAMFER_subclasses;

RONDIX_API int get_ATTRIB_ROUND_TYPE();
RONDIX_API int get_ATTRIB_CHAMFER_TYPE();

// A constant round on the old round's edge (setbacks 0 while the save version is below 105).
// The vertex form gives a vertex blend with the round's bulge (1.0 below version 105),
// slope continuous, its kind unset.
RONDIX_API ATTRIB_BLEND* convert_round(ATTRIB_ROUND* round);
// A constant chamfer on the old chamfer's owner.
RONDIX_API ATTRIB_BLEND* convert_chamfer(ATTRIB_CHAMFER* chamfer);

// Ties the unit's static registrations to the library.
RONDIX_API void link_in_ATTRIB_CHAMFER();
