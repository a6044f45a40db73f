// The extension's scene settings: defaults, values kept, bad values refused with the interface
// error and the old setting kept, and the sub-image that follows the resolution until one is set.
#include "shadix.hxx"
#include "solcore.hxx"

#include <gtest/gtest.h>

namespace {

// The scene settings are global, so they are reset on both sides of each test: before, so that the
// defaults checked below hold, and after, so that nothing leaks into other suites.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { rh_reset_scene(); }
  void TearDown() override { rh_reset_scene(); }
  static int bad_value() { return shadix_intrface_errmod.message_code(46); }
};

TEST_F(SceneTest, SubImageIsTheWholeImageUntilSet) {
  int left = -1, right = -1, top = -1, bottom = -1;
  // The bounds are inclusive pixel indices, so a width of 100 gives columns 0 to 99.
  ASSERT_TRUE(api_rh_set_resolution(100, 50, 1.5).ok());
  api_rh_get_sub_image(left, right, top, bottom);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 99);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 49);
  ASSERT_TRUE(api_rh_set_sub_image(10, 20, 5, 6).ok());
  api_rh_get_sub_image(left, right, top, bottom);
  EXPECT_EQ(right, 20);
  EXPECT_EQ(bottom, 6);
  // A new resolution makes the old sub-image meaningless: the whole image again.
  ASSERT_TRUE(api_rh_set_resolution(30, 40).ok());
  api_rh_get_sub_image(left, right, top, bottom);
  EXPECT_EQ(right, 29);
  EXPECT_EQ(bottom, 39);
  int width = 0, height = 0;
  double aspect = 0.0, second = 0.0;
  api_rh_get_resolution(width, height, aspect, second);
  EXPECT_EQ(width, 30);
  // The second call left the aspect out, which gives 1.0 and does not keep the earlier 1.5.
  EXPECT_EQ(aspect, 1.0);
}

TEST_F(SceneTest, BadSettingsAreRefusedAndChangeNothing) {
  // The setters run here, in the order listed, while the array is being filled; the loop below
  // only compares stored outcomes. The sub-image rows rely on the default 640 by 480: column 640
  // is one past the last, 639.
  struct {
    const char* what;
    outcome result;
  } cases[] = {
      {"zero width", api_rh_set_resolution(0, 10)},
      {"negative aspect", api_rh_set_resolution(10, 10, -1.0)},
      {"eye on target", api_rh_set_view(position(1, 1, 1), position(1, 1, 1), vector(0, 1, 0), 1, 30)},
      {"up along the view", api_rh_set_view(position(0, 0, 5), position(0, 0, 0), vector(0, 0, 2), 1, 30)},
      {"angle of 180", api_rh_set_view(position(0, 0, 5), position(0, 0, 0), vector(0, 1, 0), 1, 180)},
      {"yon before hither", api_rh_set_clipping(5.0, 2.0)},
      {"sub-image past the image", api_rh_set_sub_image(0, 640, 0, 10)},
      {"sub-image upside down", api_rh_set_sub_image(0, 10, 20, 10)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result.error_number(), bad_value()) << c.what;
  int width = 0, height = 0;
  double aspect = 0.0, second = 0.0;
  api_rh_get_resolution(width, height, aspect, second);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  position from, to;
  vector up;
  int projection = 0;
  double size = 0.0;
  api_rh_get_view(from, to, up, projection, size);
  // Compared exactly, without a tolerance, because a refused call must leave the stored eye
  // untouched.
  EXPECT_EQ((from - position(0, 0, 10)).len(), 0.0);
  EXPECT_EQ(projection, 1);
  EXPECT_EQ(size, 40.0);
  double hither = 0.0, yon = 0.0;
  api_rh_get_clipping(hither, yon);
  EXPECT_EQ(hither, 0.1);
  EXPECT_EQ(yon, 1000.0);
}

TEST_F(SceneTest, ParallelViewKeepsItsWidth) {
  // With projection 0 the size is a width, not an angle, so 250 is accepted although 180 is
  // refused for projection 1.
  ASSERT_TRUE(api_rh_set_view(position(0, 0, 5), position(0, 0, 0), vector(0, 1, 0), 0, 250.0).ok());
  position from, to;
  vector up;
  // Starts at -1 because the expected value is 0, which an unwritten variable could otherwise
  // match.
  int projection = -1;
  double size = 0.0;
  api_rh_get_view(from, to, up, projection, size);
  EXPECT_EQ(projection, 0);
  EXPECT_EQ(size, 250.0);
}

TEST_F(SceneTest, CurrentLightsAreAnOwnedCopy) {
  ENTITY_LIST empty;
  rh_set_current_lights(empty);
  EXPECT_EQ(current_lights, nullptr);
  RH_LIGHT* light = new RH_LIGHT(PdbLight{});
  ENTITY_LIST lights;
  lights.add(light);
  rh_set_current_lights(lights);
  // Emptying the caller's list must not affect the current lights: the list is copied, but its
  // entry is still the same light pointer.
  lights.clear();
  ASSERT_NE(current_lights, nullptr);
  EXPECT_EQ((*current_lights)[0], light);
  rh_clear_current_lights();
  EXPECT_EQ(current_lights, nullptr);
  // Clearing the current lights leaves the light itself alive, so the test deletes it, and does so
  // last to keep the list from holding a dangling pointer.
  api_del_entity(light);
}

}  // namespace
