// Mass properties and areas of bodies, entities and planar faces, as published results.
#pragma once

#include "makrin/export.hxx"

#include "crossor/mass_props.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class ENTITY;
class FACE;

// Volume, centroid, inertia tensor about the model origin, principal moments and axes, and
// the relative accuracy achieved. selector 0 asks for everything, 1 for volume and centroid,
// 2 for the volume alone; what is not asked for comes out as zeros and the x axis. Volumes are
// measured between the body and the plane through root with the given normal (a closed solid
// gives its own volume).
MAKRIN_API outcome api_body_mass_pr(BODY* body, const position& root, const unit_vector& normal, int selector,
                                    double requested_accuracy, double& volume, position& centroid, tensor& inertia,
                                    double principal_moments[3], unit_vector principal_axes[3],
                                    double& achieved_accuracy);
MAKRIN_API outcome api_ent_area(ENTITY* entity, double requested_accuracy, double& area, double& achieved_accuracy);
MAKRIN_API outcome api_planar_face_pr(FACE* face, double requested_accuracy, double& area, position& centroid,
                                      double& min_moment, double& max_moment, unit_vector& min_axis,
                                      unit_vector& max_axis, double& achieved_accuracy);
