// Picking by ray among displayed entities, in a view looking down the z axis.
#include <gtest/gtest.h>

#include "drawix.hxx"
#include "makrin/construction.hxx"
#include "makrin/construction_faces.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Blocks are built and displayed in front of a fixed camera, then picked through pixels whose rays
// have known hits. Picking searches the displayed entities, so a body has to be displayed before a
// pick can find it. The later tests leave the fixture aside and check sampled edges and
// silhouettes against the exact cylinder, and the redraws a highlight causes. Bodies made through
// the fixture are freed by it, while the other tests delete their own.
class Picking : public ::testing::Test {
  protected:
    void SetUp() override {
        vorn_camera camera = view.camera();
        camera.camera_position = position(0, 0, 50);
        camera.target = position(0, 0, 0);
        camera.width = camera.height = 100; // 1 unit a pixel
        view.set_camera(camera);
        view.set_viewport(0, 0, 100, 100);
    }
    void TearDown() override {
        // The display is emptied before the bodies are freed, so it holds no pointer to a deleted
        // one.
        clear_display();
        for (BODY* b : made) api_del_entity(b);
    }
    BODY* block(const position& low, const position& high) {
        BODY* body = nullptr;
        // A fatal ASSERT needs a function returning void, so this helper can only use EXPECT.
        EXPECT_TRUE(api_solid_block(low, high, body).ok());
        made.push_back(body);
        api_gi_display_entity(body);
        return body;
    }
    // The pixel above a model point.
    pick_event over(double x, double y, unsigned keys = pick_event::no_keys) {
        // The y axis is flipped because pixel rows grow downward: over(5, 1) is pixel (55, 49).
        // The casts drop fractions, so only whole coordinates are hit exactly.
        return pick_event(static_cast<int>(50 + x), static_cast<int>(50 - y), 1, &view, keys);
    }
    view3d view;
    std::vector<BODY*> made;
};

TEST_F(Picking, TheNearestFaceAlongTheRayComesFirst) {
    BODY* low = block(position(-5, -5, 0), position(5, 5, 2));
    BODY* high = block(position(-2, -2, 10), position(2, 2, 12));
    ENTITY_LIST faces;
    ASSERT_TRUE(api_gi_pick_faces(over(0, 0), faces).ok());
    ASSERT_EQ(faces.count(), 4); // top and bottom of each block
    // The ray comes down from z = 50 and meets z = 12, 10, 2 and 0 in turn, so the first face is
    // the high block's and the last the low one's.
    EXPECT_EQ(get_owner(faces[0]), high);
    EXPECT_EQ(get_owner(faces[3]), low);
    ENTITY* picked = nullptr;
    // The point (4, 4) is outside the high block, which reaches 2, but inside the low one, which
    // reaches 5.
    ASSERT_TRUE(api_gi_pick_entity(over(4, 4), picked).ok());
    EXPECT_EQ(picked, low);
    // A pick that hits nothing still succeeds and sets the entity to null.
    ASSERT_TRUE(api_gi_pick_entity(over(40, 40), picked).ok());
    EXPECT_EQ(picked, nullptr);
}

TEST_F(Picking, ErasedEntitiesAreNotPicked) {
    BODY* body = block(position(-5, -5, 0), position(5, 5, 2));
    api_gi_erase_entity(body);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_gi_pick_faces(over(0, 0), faces).ok());
    EXPECT_EQ(faces.count(), 0);
}

TEST_F(Picking, EdgesAndVerticesWithinTheAperture) {
    block(position(0, 0, 0), position(10, 10, 10));
    api_gi_set_pick_aperture(4, 4); // 2 units either side
    // The point (5, 1) is 1 unit from the edge along y = 0, within the 2 allowed; (5, 5) below is
    // 5 units from the nearest edge.
    entity_with_ray edge = pick_edge_with_ray(over(5, 1), nullptr, nullptr);
    ASSERT_NE(edge.entity(), nullptr);
    EXPECT_TRUE(is_EDGE(edge.entity()));
    EXPECT_EQ(pick_edge_with_ray(over(5, 5), nullptr, nullptr).entity(), nullptr);
    VERTEX* vertex = pick_vertex(over(1, 1), over(1, 1).ray(), nullptr, nullptr);
    ASSERT_NE(vertex, nullptr);
    // The aperture is not part of the fixture and would stay at 4 for later tests.
    api_gi_set_pick_aperture(10, 10);
}

TEST_F(Picking, RegionPicksWholeBoxesOnly) {
    BODY* inside = block(position(-5, -5, 0), position(5, 5, 2));
    block(position(20, 20, 0), position(45, 30, 2));
    ENTITY_LIST found;
    // Pixels 40 to 60 cover -10 to 10 in x and y. The first block spans 45 to 55; the second
    // begins at pixel 70 in x.
    ASSERT_TRUE(api_gi_pick_in_region(&view, 40, 40, 60, 60, found).ok());
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found[0], inside);
}

TEST(DisplayLists, EdgesAreSampledWithinTheTolerance) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_solid_cylinder_cone(position(0, 0, 0), position(0, 0, 5), 10, 10, 10, nullptr, cylinder).ok());
    for (double tolerance : {0.1, 0.001}) {
        std::vector<position_array> lists = sample_entity_edges(cylinder, tolerance);
        ASSERT_EQ(lists.size(), 2u); // the two circles
        const position_array& circle = lists[0];
        ASSERT_GT(circle.count(), 8);
        for (int i = 0; i + 1 < circle.count(); ++i) {
            position mid = circle[i] + 0.5 * (circle[i + 1] - circle[i]);
            // The gap between chord and circle is widest at the chord's middle. With radius 10 and
            // equal steps, a tolerance of 0.1 needs at least 23 segments and 0.001 at least 223.
            double sagitta = 10.0 - std::hypot(mid.x(), mid.y());
            EXPECT_LE(sagitta, tolerance * 1.0001);
        }
    }
    api_del_entity(cylinder);
}

TEST(DisplayLists, ACylinderSeenFromTheSideShowsTwoSilhouettes) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_solid_cylinder_cone(position(0, 0, 0), position(0, 0, 5), 2, 2, 2, nullptr, cylinder).ok());
    // Seen along x, the outline lies where the surface normal is square to x: the lines x = 0, y =
    // 2 and y = -2.
    std::vector<position_array> outline = sample_entity_silhouettes(cylinder, unit_vector(1, 0, 0), 1e-3);
    ASSERT_EQ(outline.size(), 2u);
    for (const position_array& line : outline) {
        ASSERT_GE(line.count(), 2);
        // Starting beyond any real height lets the loop find both ends without assuming which way
        // the line runs.
        double z_low = 1e9, z_high = -1e9;
        for (int i = 0; i < line.count(); ++i) {
            EXPECT_NEAR(std::fabs(line[i].y()), 2.0, 1e-6);
            EXPECT_NEAR(line[i].x(), 0.0, 1e-6);
            z_low = std::min(z_low, line[i].z());
            z_high = std::max(z_high, line[i].z());
        }
        EXPECT_NEAR(z_low, 0.0, 1e-6);
        EXPECT_NEAR(z_high, 5.0, 1e-6);
    }
    // Seen along the axis, the round face has no silhouette inside its ends.
    EXPECT_TRUE(sample_entity_silhouettes(cylinder, unit_vector(0, 0, -1), 1e-3).empty());
    api_del_entity(cylinder);
}

TEST(Displaying, EveryViewIsAskedToRedraw) {
    view3d first, second;
    BODY* body = nullptr;
    ASSERT_TRUE(api_solid_block(position(0, 0, 0), position(1, 1, 1), body).ok());
    // One starting count serves both views, as they were made together and nothing has refreshed
    // either alone.
    int before = first.refresh_count();
    api_gi_highlight_entity(body, 1);
    EXPECT_TRUE(is_highlighted(body));
    EXPECT_EQ(first.refresh_count(), before + 1);
    EXPECT_EQ(second.refresh_count(), before + 1);
    api_del_entity(body); // forgotten once freed
    // If the mark outlived the entity, a new one at the same address could appear highlighted.
    EXPECT_FALSE(is_highlighted(body));
    EXPECT_EQ(api_gi_highlight_entity(nullptr, 1).ok(), false);
}

} // namespace
