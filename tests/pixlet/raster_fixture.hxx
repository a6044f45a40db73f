// Shared fixture of the rasteriser tests: records every error report and opens a context
// with colour and depth buffers, and reads pixels back with y counted from the bottom.
#pragma once

#include "pixlet.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <initializer_list>

#include <string>
#include <vector>

struct recorded_error {
  int operation;
  int error;
  std::string text;
};

inline std::vector<recorded_error>& recorded_errors() {
  static std::vector<recorded_error> errors;
  return errors;
}

inline void record_error(int operation, int error, const char* text) {
  recorded_errors().push_back({operation, error, text ? text : ""});
}

class RasterTest : public ::testing::Test {
 public:
  // Whether pixel (x, y) of the current context is not black.
  static bool lit_pixel(int x, int y) {
    int extent[2] = {0, 0};
    pqGetlv(33, extent);
    const unsigned char* p = pixel(extent[0], extent[1], x, y);
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
  static const unsigned char* pixel(int width, int height, int x, int y) {
    return pq_color_buffer() + (static_cast<size_t>(x) + static_cast<size_t>(height - 1 - y) * width) * 3;
  }

 protected:
  static constexpr int colour_and_depth = 2 | 8;

  void SetUp() override {
    recorded_errors().clear();
    pqRegisterErrorCallback(record_error);
  }
  void TearDown() override {
    pqCloseContext(PQ_ANY_CONTEXT);
    pqRegisterErrorCallback(nullptr);
  }

  // Opens a context whose window coordinates equal pixel coordinates (identity matrices).
  int open(int width, int height, int bits = colour_and_depth) {
    return pqOpenContext(PQ_ANY_CONTEXT, width, height, bits, nullptr, 0);
  }
  // Sets up a window-space 2D mapping: object x, y are pixel coordinates, z 0..1 is depth.
  void window_space(int width, int height) {
    pqMatrixMode(2);
    pqLoadIdentity();
    pqTranslate(-1, -1, -1);
    pqScale(2.0 / width, 2.0 / height, 2.0);
  }
  // Opens a size x size context in window space and clears its colour and depth.
  void open_cleared_window(int size) {
    ASSERT_EQ(open(size, size), 0);
    window_space(size, size);
    pqClear(3);
  }
  static std::uint16_t depth(int width, int x, int y) {
    return pq_depth_buffer()[static_cast<size_t>(y) * width + x];
  }
  static bool lit(int width, int height, int x, int y) { return pixel(width, height, x, y)[0] != 0; }
  // How many pixels of a width x height context have a non-zero red channel.
  static int lit_count(int width, int height) {
    int n = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) n += lit(width, height, x, y);
    }
    return n;
  }
  static int last_error() { return recorded_errors().empty() ? 0 : recorded_errors().back().error; }
  static std::string last_text() { return recorded_errors().empty() ? "" : recorded_errors().back().text; }
};
