// Conversion of RGB rows to colour-map indices by each method.
#include "image/image_conversion.hxx"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Rows of RGB bytes pass through the start, scanline and end calls of the conversion module, and
// the indices that come back are compared with exact values, or with bounds where a method adds
// noise. The helper repeats one row, so that errors or noise carried between rows show up. Method
// and colour map are state shared by these calls: a test that needs its own map sets it before the
// helper chooses the method and starts.
std::vector<int> convert(int method, const std::vector<unsigned char>& row, int rows = 1) {
  set_conversion_method(method);
  const int width = static_cast<int>(row.size() / 3);
  convert_image_start(width, 0);
  std::vector<int> indices;
  for (int r = 0; r < rows; ++r) {
    std::vector<int> out(width, -1);
    convert_rgb_scanline(row.data(), out.data());
    indices.insert(indices.end(), out.begin(), out.end());
  }
  convert_image_end();
  return indices;
}

std::vector<unsigned char> uniform(int width, unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  return row;
}

class ImageConversionTest : public ::testing::Test {
 protected:
  // Some tests change the colour map and later ones expect the default cube, so this call has to
  // bring the cube back.
  void SetUp() override { initialise_image_utilities(); }
};

TEST_F(ImageConversionTest, WhiteAndBlackByEveryMethodWithTheDefaultCube) {
  struct method_case {
    int method;
    // The index is 36 * red + 6 * green + blue with levels 0 to 5, so white is 180 + 30 + 5 = 215.
    // Method 4 gives 180, the red part alone.
    int white, black;
  } cases[] = {{5, 215, 0}, {7, 215, 0}, {4, 180, 0}, {1, 215, 0}};
  for (const method_case& k : cases) {
    for (int i : convert(k.method, uniform(8, 255, 255, 255), 3)) EXPECT_EQ(i, k.white) << "method " << k.method;
    for (int i : convert(k.method, uniform(8, 0, 0, 0), 3)) EXPECT_EQ(i, k.black) << "method " << k.method;
  }
}

TEST_F(ImageConversionTest, DitheredWhiteAndBlackStayWithinOneLevelOfTheEnds) {
  // Random, noisy and ordered dither add offsets, so white may drop to level 4 in a channel.
  for (int method : {0, 2, 6}) {
    std::set<int> levels_of_white;
    for (int i : convert(method, uniform(40, 255, 255, 255), 4)) {
      // Splits the index back into levels: 179 gives 4, 5 and 5.
      for (int level : {i / 36, (i / 6) % 6, i % 6}) {
        EXPECT_GE(level, 4) << "method " << method;
        levels_of_white.insert(level);
      }
    }
    // Level 5 must still turn up, or a method that darkens all of white would pass.
    EXPECT_TRUE(levels_of_white.count(5)) << "method " << method;
    for (int i : convert(method, uniform(40, 0, 0, 0), 4)) {
      for (int level : {i / 36, (i / 6) % 6, i % 6}) EXPECT_LE(level, 1) << "method " << method;
    }
  }
}

TEST_F(ImageConversionTest, TwoLevelGreySetsTheRedChannelToOneLevel) {
  // Red 200 with little green and blue gives 0 while 100, 200, 100 gives 1, so red alone does not
  // decide.
  const std::vector<int> out = convert(3, {255, 255, 255, 0, 0, 0, 200, 10, 10, 100, 200, 100});
  EXPECT_EQ(out, (std::vector<int>{1, 0, 0, 1}));
  int levels[3], weights[3], offset = 0;
  get_conversion_colour_map(levels, weights, &offset);
  EXPECT_EQ(levels[0], 1);
  EXPECT_EQ(weights[0], 1);
}

TEST_F(ImageConversionTest, OrderedDitherOfMidGreyFollowsTheMatrix) {
  set_conversion_colour_map(1, 1, 1, 1, 0, 0, 0);
  const std::vector<int> out = convert(6, uniform(4, 128, 128, 128), 4);
  // Output i belongs to row i / 4 and column i % 4. Since 128 / 255 * 16 is about 8.03, the cells
  // from 8 up give level 1.
  const int matrix[16] = {0, 11, 6, 13, 9, 2, 15, 4, 12, 7, 10, 1, 5, 14, 3, 8};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], matrix[i] >= 8 ? 1 : 0) << "cell " << i;
}

TEST_F(ImageConversionTest, ErrorDiffusionOfGreyMixesNeighbouringLevels) {
  // Grey 128 lies between levels 2 (102) and 3 (153) of the red channel: the average of the
  // represented values over a long row is close to 128.
  set_conversion_colour_map(5, 0, 0, 1, 0, 0, 0);
  const std::vector<int> out = convert(1, uniform(200, 128, 0, 0), 2);
  std::set<int> seen(out.begin(), out.end());
  EXPECT_EQ(seen, (std::set<int>{2, 3}));
  double sum = 0;
  for (int i : out) sum += i * 51.0;
  // About 51 % of the 400 pixels must be level 3, from (128 - 102) / 51; the tolerance allows some
  // 15 pixels either way.
  EXPECT_NEAR(sum / out.size(), 128.0, 2.0);
}

TEST_F(ImageConversionTest, RandomDitherNoiseCarriesOverRows) {
  set_conversion_colour_map(5, 0, 0, 1, 0, 0, 0);
  const std::vector<int> out = convert(0, uniform(50, 128, 0, 0), 2);
  const std::vector<int> first(out.begin(), out.begin() + 50), second(out.begin() + 50, out.end());
  EXPECT_NE(first, second);
  EXPECT_EQ(convert(0, uniform(50, 128, 0, 0), 2), out);  // seeded afresh at every start
}

TEST_F(ImageConversionTest, FloatRowsAreConvertedThroughBytes) {
  set_conversion_method(5);
  convert_image_start(2, 0);
  const float row[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 2.0f};
  int out[2] = {-1, -1};
  convert_rgb_float_scanline(row, out);
  convert_image_end();
  EXPECT_EQ(out[0], 215);
  EXPECT_EQ(out[1], 2 * 6 + 5);  // 0.5 -> 127 -> level 2; 2.0 is held at 255
  int untouched[1] = {-7};
  const unsigned char bytes[3] = {255, 255, 255};
  convert_rgb_scanline(bytes, untouched);
  EXPECT_EQ(untouched[0], -7);  // no conversion running
}

TEST_F(ImageConversionTest, MethodOutsideTheRangeIsIgnored) {
  // A valid method is set first, so that a refused 8 or -1 shows as an unchanged 4.
  set_conversion_method(4);
  set_conversion_method(8);
  EXPECT_EQ(conversion_method(), 4);
  set_conversion_method(-1);
  EXPECT_EQ(conversion_method(), 4);
}

}  // namespace
