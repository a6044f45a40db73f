// Bad settings of the rendering extension and the back end: each is refused with the
// renderer's own error, the old setting stays, the model saves the same bytes, and a rendering
// afterwards still gives the image of the old settings.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "save_bytes.hxx"
#include "backend_fixture.hxx"
#include "pixlet/rasteriser.hxx"

namespace {

// The call is stored rather than made while the table is built, so that each bad setting is tried
// only after the model's bytes and image have been recorded.
struct bad_setting {
  const char* what;
  std::function<outcome()> call;
  const char* error;
};

class BadRenderSettings : public BackendTest {};

TEST_F(BadRenderSettings, AreRefusedWithTheRenderersErrorAndChangeNothing) {
  // Ordered comparisons with a NaN are false, so a check that only asks whether a value is too
  // small or too large would let it pass.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The sizes fail for different reasons: 100000 x 100000 is 10^10 pixels, more than 32 bits hold,
  // while 16385 x 1 has few pixels but one side over the limit.
  const bad_setting cases[] = {
      {"resolution 100000 x 100000", [] { return api_rh_set_resolution(100000, 100000); }, "RH_BAD_SCENE_VALUE"},
      {"resolution INT_MAX x INT_MAX", [] { return api_rh_set_resolution(INT_MAX, INT_MAX); }, "RH_BAD_SCENE_VALUE"},
      {"resolution 16385 x 1", [] { return api_rh_set_resolution(rh_image_side_limit + 1, 1); },
       "RH_BAD_SCENE_VALUE"},
      {"resolution 0 x 0", [] { return api_rh_set_resolution(0, 0); }, "RH_BAD_SCENE_VALUE"},
      {"resolution -1 x -1", [] { return api_rh_set_resolution(-1, -1); }, "RH_BAD_SCENE_VALUE"},
      {"NaN aspect", [nan] { return api_rh_set_resolution(64, 64, nan); }, "RH_BAD_SCENE_VALUE"},
      {"render mode 99", [] { return api_rh_set_render_mode(99); }, "RH_BAD_RENDER_MODE"},
      {"render mode -1", [] { return api_rh_set_render_mode(-1); }, "RH_BAD_RENDER_MODE"},
      {"output mode 4", [] { return api_rh_set_output_mode(4); }, "RH_BAD_OUTPUT_MODE"},
      {"output mode -7", [] { return api_rh_set_output_mode(-7); }, "RH_BAD_OUTPUT_MODE"},
      {"control variable 5", [] { return api_rh_set_control_variable(5, Render_Arg(1)); },
       "RH_BAD_CONTROL_VARIABLE"},
      {"control variable -1", [] { return api_rh_set_control_variable(-1, Render_Arg(1)); },
       "RH_BAD_CONTROL_VARIABLE"},
      {"NaN control value", [nan] { return api_rh_set_control_variable(3, Render_Arg(nan)); },
       "RH_BAD_CONTROL_VARIABLE"},
      {"huge control value", [] { return api_rh_set_control_variable(3, Render_Arg(1e300)); },
       "RH_BAD_CONTROL_VARIABLE"},
      {"negative control value", [] { return api_rh_set_control_variable(0, Render_Arg(-8)); },
       "RH_BAD_CONTROL_VARIABLE"},
  };
  BODY* body = block(2.0);
  mesh_planar_faces(body);
  ENTITY_LIST list;
  list.add(body);
  const std::string before = save_bytes(list, /*text=*/true);
  // render() answers a reference to the last frame, so the pixels are copied; without the copy,
  // later renderings would be compared with themselves.
  const std::vector<unsigned char> image = render(list).rgb;
  for (const bad_setting& c : cases) {
    SCOPED_TRACE(c.what);
    const outcome result = c.call();
    EXPECT_STREQ(result.error_ident(), c.error);
    // The starting values differ from the expected ones, so a getter that wrote nothing would fail
    // the checks.
    int width = 0, height = 0;
    double aspect = 0.0, second = 0.0;
    api_rh_get_resolution(width, height, aspect, second);
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    int mode = -1;
    ASSERT_EQ(rh_active_backend()->get_output_mode(mode), 1);
    EXPECT_EQ(mode, 0);
    ASSERT_TRUE(api_rh_get_render_mode(mode).ok());
    EXPECT_EQ(mode, 2);
    Render_Arg value;
    // Variable 3 is the one that the NaN and 1e300 cases try to change.
    ASSERT_TRUE(api_rh_get_control_variable(3, value).ok());
    EXPECT_EQ(value.real_value(), 0.05);
    EXPECT_EQ(save_bytes(list, /*text=*/true), before);
    EXPECT_EQ(render(list).rgb, image);
  }
}

// The bound here is on the pixel count: 8192 x 8192 is 67108864 pixels and passes, and one more
// row is refused although both sides are below the side limit. The last call puts back the
// fixture's size.
TEST_F(BadRenderSettings, TheLargestImageIsAcceptedAndOneBeyondIsNot) {
  EXPECT_TRUE(api_rh_set_resolution(8192, 8192).ok());
  EXPECT_STREQ(api_rh_set_resolution(8192, 8193).error_ident(), "RH_BAD_SCENE_VALUE");
  EXPECT_TRUE(api_rh_set_resolution(size, size).ok());
}

// The rasteriser refuses an image beyond the limit as out of memory, without an overflow.
TEST(RasteriserContextSize, TooLargeAContextIsReportedAsOutOfMemory) {
  // Static because the callback is a plain function pointer and its lambda can capture nothing. It
  // is reset on the next line since a static keeps its value if the test is repeated in one
  // process.
  static int last_error = -1;
  last_error = -1;
  pqRegisterErrorCallback([](int, int error, const char*) { last_error = error; });
  EXPECT_EQ(pqOpenContext(7, INT_MAX, INT_MAX, 14, nullptr, 0), PQ_ANY_CONTEXT);
  EXPECT_EQ(last_error, PQ_ERR_OUT_OF_MEMORY);
  // The refused open must leave number 7 free for this one. ASSERT, because the resize below needs
  // an open context.
  ASSERT_EQ(pqOpenContext(7, 16, 16, 14, nullptr, 0), 7);
  // Cleared so that the error seen next comes from the resize and not from the refused open.
  last_error = -1;
  pqResizeContext(100000, 100000);
  EXPECT_EQ(last_error, PQ_ERR_OUT_OF_MEMORY);
  pqCloseContext(7);
  // Unregistered so that errors in later tests do not reach this test's lambda.
  pqRegisterErrorCallback(nullptr);
}

}  // namespace
