// Volumes and areas measured through the public functions, for tests that compare them with
// closed forms.
#pragma once

#include <gtest/gtest.h>

#include "body_volume.hxx"
#include "makrin/mass_properties.hxx"

// The volume of a body (its own for a closed solid; measured against z = 0 for a sheet).
inline double body_volume(BODY* body) {
    double volume = 0, accuracy = 0;
    EXPECT_TRUE(measure_body_volume(body, 0.0, volume, accuracy).ok());
    return volume;
}

// The area of a body, face or other entity with faces.
inline double entity_area(ENTITY* entity) {
    double area = 0, accuracy = 0;
    EXPECT_TRUE(api_ent_area(entity, 0.0, area, accuracy).ok());
    return area;
}
