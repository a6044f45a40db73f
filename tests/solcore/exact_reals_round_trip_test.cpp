// Save, restore, save gives the bytes of the first save for every kernel entity class and the
// kernel's curve and surface kinds, with -0, subnormal and 17-digit reals in their fields.
#include <gtest/gtest.h>

#include <vector>

#include "awkward_splines.hxx"
#include "save_bytes.hxx"
#include "curvix.hxx"
#include "solcore.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/torus.hxx"

namespace {

void lose_all(ENTITY_LIST& list) {
    for (int i = 0; i < list.count(); ++i)
        if (list[i] != nullptr && !list[i]->is_lost()) delete_entity(list[i]);
    flush_lost_entities();
}

TEST(ExactRealsRoundTrip, EveryGeometryKindAndEntityClassSavesItsBitsBack) {
    ENTITY_LIST list = awkward_geometry();
    ASSERT_EQ(list.count(), 14);
    expect_save_restore_save_identical(list, lose_all);
    lose_all(list);
}

}  // namespace
