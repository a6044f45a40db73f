// The extension's image output: frames delivered row by row become PNG files that read back
// pixel for pixel; out-of-order rows and empty frames are refused with an interface error.
#include "shadix.hxx"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Uses the system's temporary folder when FAMILY_TEST_OUTPUT is unset. The folder is created
// first, because opening a file for writing does not make missing folders.
std::string output_file(const std::string& name) {
  const char* folder = std::getenv("FAMILY_TEST_OUTPUT");
  const std::filesystem::path dir = folder ? folder : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(ShadixImageOutput, ByteRowsRoundTripThroughThePngFile) {
  const std::string path = output_file("shadix_bytes.png");
  // A file left by an earlier run could pass the read-back even if this run wrote nothing.
  std::filesystem::remove(path);
  rh_set_image_output_path(path.c_str());
  const int width = 5, height = 3;
  ASSERT_EQ(rh_image_start(0, 0, 0, width, height, 0.0, 7), 1);
  std::vector<unsigned char> expected;
  for (int y = 0; y < height; ++y) {
    std::vector<unsigned char> row;
    // Red grows with x, green with y and blue stays fixed, so swapped channels or flipped rows
    // change the bytes: the pixel at x = 4, y = 2 is 160, 200, 7.
    for (int x = 0; x < width; ++x) row.insert(row.end(), {static_cast<unsigned char>(40 * x), static_cast<unsigned char>(100 * y), 7});
    EXPECT_EQ(rh_image_scanline(y, row.data()), 1);
    expected.insert(expected.end(), row.begin(), row.end());
  }
  ASSERT_EQ(rh_image_end(0), 1);
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(rh_read_png_file(path, w, h, rgb));
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(rgb, expected);  // the first delivered row is the top row of the file
  EXPECT_EQ(rh_last_frame().rgb, expected);
  rh_set_image_output_path("");
}

TEST(ShadixImageOutput, FloatRowsOfOneChannelBecomeGrey) {
  rh_set_image_output_path("");
  rh_set_image_channels(1);
  ASSERT_EQ(rh_image_start(0, 0, 0, 3, 1, 0.0, 0), 1);
  const float row[3] = {0.0f, 1.0f, 2.0f};
  EXPECT_EQ(rh_image_scanline(0, row), 1);
  EXPECT_EQ(rh_image_end(0), 1);
  // The channel count outlasts the frame, and the byte test delivers three values per pixel
  // without setting it, so 3 is put back.
  rh_set_image_channels(3);
  // Each value fills three equal bytes, so three one-channel pixels give nine.
  const std::vector<unsigned char> grey = {0, 0, 0, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(rh_last_frame().rgb, grey);  // values above 1 are clamped
}

TEST(ShadixImageOutput, BadFramesAreRefused) {
  rh_set_image_output_path("");
  rh_error_reset();
  EXPECT_EQ(rh_image_start(0, 0, 0, 0, 4, 0.0, 0), 0);
  EXPECT_EQ(rh_errsev, 3);
  EXPECT_EQ(rh_errno, shadix_intrface_errmod.message_code(41));
  // Row 1 lies inside a frame of two rows, so its refusal below can only be about order.
  ASSERT_EQ(rh_image_start(0, 0, 0, 2, 2, 0.0, 0), 1);
  const unsigned char row[6] = {};
  EXPECT_EQ(rh_image_scanline(1, row), 0);  // row 0 must come first
  EXPECT_EQ(rh_errno, shadix_intrface_errmod.message_code(42));
  EXPECT_STREQ(rh_errstr, "image row out of order");
  rh_error_reset();
  EXPECT_EQ(rh_errsev, 0);
  EXPECT_EQ(rh_errstr, nullptr);
}

TEST(ShadixImageOutput, UnwritablePathIsReported) {
  rh_set_image_output_path("/nonexistent-folder/frame.png");
  // Starting succeeds even though the path cannot be written; the failure is expected when the
  // frame ends.
  ASSERT_EQ(rh_image_start(0, 0, 0, 1, 1, 0.0, 0), 1);
  const unsigned char row[3] = {1, 2, 3};
  rh_image_scanline(0, row);
  EXPECT_EQ(rh_image_end(0), 0);
  EXPECT_EQ(rh_errno, shadix_intrface_errmod.message_code(43));
  rh_set_image_output_path("");
}

}  // namespace
