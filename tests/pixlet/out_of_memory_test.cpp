// Running out of memory while rendering: each place that catches std::bad_alloc tells the
// caller (the rasteriser's error callback or the rendering extension's error state) instead of
// printing or leaving its output unwritten.
#include "failing_allocation.hxx"
#include "raster_fixture.hxx"

#include "image/image_conversion.hxx"
#include "shadix.hxx"
#include "solcore/errors.hxx"

#include <algorithm>
#include <vector>

namespace {

TEST(ImageConversionOutOfMemory, IsToldToTheExtensionAndGivesIndexZero) {
  initialise_image_utilities();
  set_conversion_method(1);  // error diffusion: its error rows take 12 bytes a pixel
  const int width = 1000;
  const std::vector<unsigned char> row(3 * width, 200);
  rh_error_reset();
  {
    failing_allocation_scope failing(8000);
    convert_image_start(width, 0);
  }
  EXPECT_EQ(rh_errno, kernel_errors_errmod.message_code(1));
  EXPECT_EQ(rh_errsev, 3);
  std::vector<int> indices(width, -1);
  convert_rgb_scanline(row.data(), indices.data());
  EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), width);
  convert_image_end();

  // A row of floats needs a byte row of its own; without it the row's indices are 0, not left
  // as they were.
  rh_error_reset();
  convert_image_start(width, 0);
  EXPECT_EQ(rh_errno, shadix_intrface_errmod.message_code(0));
  const std::vector<float> floats(3 * width, 0.8f);
  std::fill(indices.begin(), indices.end(), -1);
  {
    failing_allocation_scope failing(2000);
    convert_rgb_float_scanline(floats.data(), indices.data());
  }
  EXPECT_EQ(rh_errno, kernel_errors_errmod.message_code(1));
  EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), width);
  convert_image_end();
}

class RasterOutOfMemory : public RasterTest {};

TEST_F(RasterOutOfMemory, AnArcWithoutRoomForItsPointsIsReported) {
  ASSERT_EQ(open(64, 64), 0);
  window_space(64, 64);
  {
    failing_allocation_scope failing(8000);  // the most points an arc takes need 14 kB
    pqArc(32, 32, 1e4, 1e4, 0, 360);
  }
  ASSERT_EQ(recorded_errors().size(), 1u);
  EXPECT_EQ(recorded_errors()[0].error, PQ_ERR_OUT_OF_MEMORY);
}

TEST_F(RasterOutOfMemory, AFrameWithoutARowBufferIsReported) {
  rh_set_image_output_path("");
  pq_set_frame_output_mode(2);  // rows handed out as floats
  ASSERT_EQ(open(2000, 1), 0);
  {
    failing_allocation_scope failing(20000);  // the row of 2000 x 3 floats needs 24 kB
    pqFlush();
  }
  pq_set_frame_output_mode(0);
  ASSERT_EQ(recorded_errors().size(), 1u);
  EXPECT_EQ(recorded_errors()[0].error, PQ_ERR_OUT_OF_MEMORY);
}

}  // namespace
