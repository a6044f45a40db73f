// Frames handed out to the rendering extension: when, in which form and row order.
#include "raster_fixture.hxx"

#include "shadix.hxx"

#include <cstdlib>
#include <filesystem>

namespace {

class FrameTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    rh_set_image_output_path("");
    pq_set_frame_output_mode(0);
    ASSERT_EQ(open(4, 3), 0);
    window_space(4, 3);
    pqClearColor(0, 0, 1, 0);
    pqClear(3);
    pqPoint2D(0.5, 2.5);  // top-left pixel in white
  }
  void TearDown() override {
    pq_set_frame_output_mode(0);
    RasterTest::TearDown();
  }
};

TEST_F(FrameTest, FlushDeliversTheColourBufferTopRowFirst) {
  pqFlush();
  const rh_frame& frame = rh_last_frame();
  ASSERT_EQ(frame.width, 4);
  ASSERT_EQ(frame.height, 3);
  EXPECT_EQ(frame.rgb[0], 255);  // top-left white
  EXPECT_EQ(frame.rgb[3], 0);
  EXPECT_EQ(frame.rgb[5], 255);  // blue background
  EXPECT_EQ(std::vector<unsigned char>(pq_color_buffer(), pq_color_buffer() + 36), frame.rgb);
}

TEST_F(FrameTest, DepthModeDeliversTheBottomDepthRowFirst) {
  pq_set_frame_output_mode(1);
  pqEnable(2);
  pqClear(3);
  pqPoint3D(0.5, 0.5, 0.0);  // bottom-left pixel at depth 0
  pqFlush();
  const rh_frame& frame = rh_last_frame();
  ASSERT_EQ(frame.height, 3);
  EXPECT_EQ(frame.rgb[0], 0);      // (1 - 1) / 65534 = 0 for the nearest depth
  EXPECT_EQ(frame.rgb[3], 255);    // (0xFFFF - 1) / 65534 = 1 after a clear to 1.0
  EXPECT_EQ(frame.rgb[2 * 12], 255);
}

TEST_F(FrameTest, FlushHandsOutNothingWhileDrawingToTheOtherBuffer) {
  pqFlush();
  pqSelectBuffer(1, 0);  // presents the frame first, then selects
  pqClearColor(1, 0, 0, 0);
  pqClear(1);
  pqFlush();
  EXPECT_EQ(rh_last_frame().rgb[3], 0);  // the red clear was not handed out
  pqFinish();
  EXPECT_EQ(rh_last_frame().rgb[3], 255);
  pqSelectBuffer(2, 0);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);
}

TEST_F(FrameTest, FrozenFrameDrawsNothingUntilSoftwareDrawingReturns) {
  pqFreezeFrame(1);  // the context was opened without the device bit
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);
  EXPECT_EQ(last_text(), "symbol is 1");
  pqCloseContext(0);
  ASSERT_EQ(open(4, 3, 1 | 2 | 8), 0);
  window_space(4, 3);
  pqClear(3);
  pqFreezeFrame(1);
  pqLine2D(0, 1, 4, 1);
  EXPECT_EQ(pixel(4, 3, 1, 1)[0], 0);
  pqFreezeFrame(2);
  pqLine2D(0, 1, 4, 1);
  EXPECT_EQ(pixel(4, 3, 1, 1)[0], 255);
  pqFreezeFrame(3);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);
}

TEST_F(FrameTest, FinishWritesThePngFile) {
  const char* folder = std::getenv("FAMILY_TEST_OUTPUT");
  const std::string dir = folder ? folder : "/tmp";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/pixlet_frame.png";
  rh_set_image_output_path(path.c_str());
  pqFinish();
  rh_set_image_output_path("");
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(rh_read_png_file(path, w, h, rgb));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[2], 255);
  EXPECT_EQ(rgb[5], 255);
  EXPECT_EQ(rgb[4], 0);
}

}  // namespace

namespace {

TEST_F(FrameTest, OutputAfterEveryPrimitiveHandsOutEachDrawing) {
  pqFlush();
  EXPECT_EQ(rh_last_frame().rgb[3 * 4 * 2 + 3], 0);  // bottom row, second pixel: background
  pqEnable(6);
  pqPoint2D(1.5, 0.5);
  EXPECT_EQ(rh_last_frame().rgb[3 * 4 * 2 + 3], 255);  // handed out without a flush
  pqDisable(6);
  pqPoint2D(2.5, 0.5);
  EXPECT_EQ(rh_last_frame().rgb[3 * 4 * 2 + 6], 0);
}

TEST_F(FrameTest, SelectingContextsSwitchesTheTargetOfDrawing) {
  ASSERT_EQ(open(4, 3), 1);  // the new context is current
  pqSelectContext(0);
  int id = -1;
  pqGetlv(8, &id);
  EXPECT_EQ(id, 0);
  pqSelectContext(7);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "id value requested is 7");
  pqCloseContext(7);
  EXPECT_EQ(last_text(), "id value requested is 7");
  pqCloseContext(0);
  pqLine2D(0, 0, 1, 1);
  EXPECT_EQ(last_error(), PQ_ERR_NO_CONTEXT);  // closing the current context leaves none
}

}  // namespace
