// Pixel-exact coverage of filled polygons: scanline and span sampling at pixel centres, the
// even-odd rule, depth test, polygon stipple and shared edges.
#include "raster_fixture.hxx"

namespace {

constexpr int size = 32;

class ScanTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_cleared_window(size));
  }
  // Draws a flat, unlit polygon of (x, y) corners at depth z.
  static void polygon(std::initializer_list<float> xy, float z = 0.5f) {
    std::vector<float> v;
    for (auto it = xy.begin(); it != xy.end(); it += 2) {
      v.push_back(it[0]);
      v.push_back(it[1]);
      v.push_back(z);
    }
    pqPolygon3Df(0, 3, static_cast<int>(v.size() / 3), v.data(), nullptr);
  }
  static int covered_rows(int x_from, int x_to, int& lowest, int& highest) {
    lowest = size;
    highest = -1;
    int rows = 0;
    for (int y = 0; y < size; ++y) {
      bool any = false;
      for (int x = x_from; x <= x_to; ++x) any = any || lit(size, size, x, y);
      if (any) {
        ++rows;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
      }
    }
    return rows;
  }
  static int count_lit() { return lit_count(size, size); }
};

TEST_F(ScanTest, TriangleCoversScanlinesWhoseCentresItSpans) {
  // Scanline s (centre s + 0.5) belongs to an edge when its lower y < s + 0.5 <= its upper y.
  struct triangle_case {
    std::initializer_list<float> corners;
    int lit_rows, lowest, highest;
  } cases[] = {
      // The apex at 14.5 gives scanline 14 a span of zero width.
      {{5, 10.5f, 20, 12.5f, 9, 14.5f}, 3, 11, 13},
      {{10, 10.5f, 20, 14.5f, 2, 14.5f}, 4, 11, 14},
      {{2, 10.5f, 20, 10.5f, 10, 14.5f}, 3, 11, 13},
  };
  for (const triangle_case& k : cases) {
    pqClear(3);
    polygon(k.corners);
    int lowest = 0, highest = 0;
    EXPECT_EQ(covered_rows(0, size - 1, lowest, highest), k.lit_rows);
    EXPECT_EQ(lowest, k.lowest);
    EXPECT_EQ(highest, k.highest);
  }
}

TEST_F(ScanTest, SpanCoversPixelsWhoseCentresItSpans) {
  polygon({3.2f, 2.2f, 7.2f, 2.2f, 7.2f, 3.7f, 3.2f, 3.7f});
  for (int x = 0; x < 10; ++x) EXPECT_EQ(lit(size, size, x, 3), x >= 3 && x <= 6) << "x " << x;
  EXPECT_EQ(count_lit(), 8);  // scanlines 2 and 3 (centres 2.5, 3.5) lie between 2.2 and 3.7
}

TEST_F(ScanTest, InnerContourMakesAHole) {
  const float v[] = {2, 2, 0.5f, 20, 2, 0.5f, 20, 20, 0.5f, 2, 20, 0.5f,
                     8, 8, 0.5f, 14, 8, 0.5f, 14, 14, 0.5f, 8, 14, 0.5f};
  const int counts[] = {4, 4};
  pqPolygonSet3Df(2, counts, 0, 3, 8, v, nullptr);
  EXPECT_TRUE(lit(size, size, 4, 4));
  EXPECT_FALSE(lit(size, size, 10, 10));
  EXPECT_EQ(count_lit(), 18 * 18 - 6 * 6);
}

TEST_F(ScanTest, SharedEdgeIsWrittenByExactlyOnePolygon) {
  // Two triangles splitting a 16 x 12 rectangle along a slanted diagonal.
  polygon({2, 3, 18, 3, 18, 15});
  const int first = count_lit();
  pqClear(3);
  polygon({2, 3, 18, 15, 2, 15});
  const int second = count_lit();
  polygon({2, 3, 18, 3, 18, 15});
  EXPECT_EQ(first + second, 16 * 12);
  EXPECT_EQ(count_lit(), 16 * 12);
}

TEST_F(ScanTest, DepthTestKeepsTheNearerAndLetsEqualDepthOverwrite) {
  pqEnable(2);
  pqMaterialdv(2, 1, std::array<double, 4>{1, 0, 0, 1}.data());
  polygon({2, 2, 12, 2, 12, 12, 2, 12}, 0.25f);
  pqMaterialdv(2, 1, std::array<double, 4>{0, 1, 0, 1}.data());
  polygon({6, 6, 16, 6, 16, 16, 6, 16}, 0.75f);  // farther: hidden where they overlap
  EXPECT_EQ(pixel(size, size, 8, 8)[0], 255);
  EXPECT_EQ(pixel(size, size, 14, 14)[1], 255);
  EXPECT_EQ(depth(size, 8, 8), static_cast<int>((0.25 * 2147450879.999 + 32768)) >> 15);
  pqMaterialdv(2, 1, std::array<double, 4>{0, 0, 1, 1}.data());
  polygon({2, 2, 12, 2, 12, 12, 2, 12}, 0.25f);  // equal depth passes
  EXPECT_EQ(pixel(size, size, 8, 8)[2], 255);
}

TEST_F(ScanTest, PolygonStippleSelectsColumnsFromTheTopBit) {
  unsigned char rows[128] = {};
  rows[0] = 0x80;  // bit 31 of word 0: column 0 of row 0
  pqPolygonStipple(rows);
  pqEnable(13);
  polygon({0, 0, 32, 0, 32, 32, 0, 32});
  EXPECT_EQ(count_lit(), 1);
  EXPECT_TRUE(lit(size, size, 0, 0));
  unsigned char back[128];
  pqGetPolygonStipple(back);
  EXPECT_EQ(back[0], 0x80);
  EXPECT_EQ(back[1], 0);
  for (unsigned char& r : rows) r = 0xFF;
  pqPolygonStipple(rows);
  pqClear(3);
  polygon({0, 0, 32, 0, 32, 32, 0, 32});
  EXPECT_EQ(count_lit(), size * size);
}

TEST_F(ScanTest, PerVertexColoursAreInterpolated) {
  // Vertex type 0x106: stride 6, a colour behind each position; lighting off gives 255 * c.
  const float v[] = {0, 0, 0.5f, 1, 0, 0, 32, 0, 0.5f, 0, 0, 1, 32, 32, 0.5f, 0, 0, 1, 0, 32, 0.5f, 1, 0, 0};
  pqPolygon3Df(0, 0x106, 4, v, nullptr);
  EXPECT_GT(pixel(size, size, 0, 16)[0], 240);
  EXPECT_GT(pixel(size, size, 31, 16)[2], 240);
  const unsigned char* middle = pixel(size, size, 16, 16);
  EXPECT_NEAR(middle[0], 127, 4);
  EXPECT_NEAR(middle[2], 127, 4);
}

TEST_F(ScanTest, CullingRemovesTheChosenFacing) {
  pqEnable(1);
  pqSetl(50, 0);
  // Counter-clockwise in the window faces away from a viewer looking along +z: back-facing.
  polygon({2, 2, 10, 2, 10, 10});
  int status = 0;
  pqGetlv(50, &status);
  EXPECT_EQ(status, 0x04);
  EXPECT_EQ(count_lit(), 0);
  pqCullFace(0);
  pqSetl(50, 0);
  polygon({2, 2, 10, 2, 10, 10});
  pqGetlv(50, &status);
  EXPECT_EQ(status, 0x01);
  EXPECT_GT(count_lit(), 0);
}

TEST_F(ScanTest, HollowQuadrilateralDrawsOnlyFlaggedEdges) {
  pqEnable(11);
  pqEnable(12);
  // Vertex type 0x1004: stride 4, the edge flag last.
  const float v[] = {4, 4, 0.5f, 1, 20, 4, 0.5f, 0, 20, 20, 0.5f, 1, 4, 20, 0.5f, 0};
  pqPolygon3Df(0, 0x1004, 4, v, nullptr);
  EXPECT_TRUE(lit(size, size, 4, 12));    // fourth -> first, the left side
  EXPECT_TRUE(lit(size, size, 20, 12));   // second -> third, the right side
  EXPECT_FALSE(lit(size, size, 12, 4));   // first -> second is not flagged
  EXPECT_FALSE(lit(size, size, 12, 20));  // third -> fourth is not flagged
  EXPECT_FALSE(lit(size, size, 12, 12));  // hollow: no fill
}

TEST_F(ScanTest, FilledPolygonWithEdgesKeepsTrueDepthsOnItsEdges) {
  pqEnable(2);
  pqEnable(11);
  pqMaterialdv(2, 4, std::array<double, 4>{1, 0, 0, 1}.data());
  pqMaterialdv(2, 1, std::array<double, 4>{0, 1, 0, 1}.data());
  polygon({4.3f, 4.3f, 20.3f, 4.3f, 20.3f, 20.3f, 4.3f, 20.3f}, 0.5f);
  const int expected = static_cast<int>(0.5 * 2147450879.999 + 32768) >> 15;
  int edge_pixels = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const unsigned char* p = pixel(size, size, x, y);
      if (p[0] == 255 && p[1] == 0) {
        ++edge_pixels;
        EXPECT_NEAR(depth(size, x, y), expected, 1) << x << "," << y;
      }
    }
  }
  EXPECT_GE(edge_pixels, 4 * 15);
  EXPECT_EQ(pixel(size, size, 12, 12)[1], 255);  // the inside is the fill colour
}

TEST_F(ScanTest, BadPolygonArgumentsAreReported) {
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  pqPolygon3Df(0, 0x1003, 3, v, nullptr);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "vtype 0x1003 has size of 3 but needs 4");
  pqPolygon3Df(8, 3, 3, v, nullptr);
  EXPECT_EQ(last_text(), "symbol is 8");
  pqPolygon3Df(0, 3, -1, v, nullptr);
  EXPECT_EQ(last_text(), "-1 is negative");
  EXPECT_EQ(count_lit(), 0);
}

}  // namespace

namespace {

TEST_F(ScanTest, FortyFiveDegreeEdgeStepsExactlyDiagonally) {
  pqEnable(11);
  const double red[4] = {1, 0, 0, 1};
  pqMaterialdv(2, 4, red);
  // Only the edge into the first vertex is flagged: from (10.2, 10.2) down to (0.2, 0.2).
  const float v[] = {0.2f, 0.2f, 0.5f, 1, 10.2f, 0.2f, 0.5f, 0, 10.2f, 10.2f, 0.5f, 0};
  pqPolygon3Df(0, 0x1004, 3, v, nullptr);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(pixel(size, size, i, i)[0], 255) << i;
    EXPECT_EQ(pixel(size, size, i, i)[1], 0) << i;
  }
  EXPECT_EQ(pixel(size, size, 8, 2)[1], 255);  // the fill, not an edge
}

TEST_F(ScanTest, ContourCountsMustAddUpToTheTotal) {
  const float v[] = {2, 2, 0.5f, 10, 2, 0.5f, 10, 10, 0.5f};
  const int too_many[] = {3, 5};
  pqPolygonSet3Df(2, too_many, 0, 3, 3, v, nullptr);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "8 is out of bounds");
  const int negative[] = {-1};
  pqPolygonSet2Df(1, negative, 3, 3, v);
  EXPECT_EQ(last_text(), "-1 is negative");
  EXPECT_EQ(count_lit(), 0);
}

TEST_F(ScanTest, ResizedContextDrawsIntoTheNewExtent) {
  pqResizeContext(48, 40);
  int extent[2] = {0, 0};
  pqGetlv(33, extent);
  EXPECT_EQ(extent[0], 48);
  EXPECT_EQ(extent[1], 40);
  pqClear(3);
  pqLine2D(0, 35, 48, 35);  // beyond the old 32 x 32 buffer, window_space kept its matrices
  EXPECT_TRUE(lit_pixel(47, 35));
  pqResizeContext(0, 5);
  EXPECT_EQ(last_text(), "0 is not positive");
  pqGetlv(33, extent);
  EXPECT_EQ(extent[0], 48);
}

}  // namespace
