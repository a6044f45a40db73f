// Polygon clipping against each plane of the clip box, whole rejection, non-convex contours
// with many crossings, and clipping of a perspective view before the divide.
#include "raster_fixture.hxx"

namespace {

constexpr int size = 32;

struct lit_box {
  int xmin = size, ymin = size, xmax = -1, ymax = -1, count = 0;
};

lit_box lit_pixels() {
  lit_box box;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (!RasterTest::lit_pixel(x, y)) continue;
      box.xmin = std::min(box.xmin, x);
      box.xmax = std::max(box.xmax, x);
      box.ymin = std::min(box.ymin, y);
      box.ymax = std::max(box.ymax, y);
      ++box.count;
    }
  }
  return box;
}

class ClipTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    ASSERT_EQ(open(size, size), 0);
    window_space(size, size);
    pqEnable(2);
    pqClear(3);
    pqSetl(50, 0);
  }
  static int status() {
    int s = 0;
    pqGetlv(50, &s);
    return s;
  }
};

TEST_F(ClipTest, EachPlaneCutsThePolygonAtItsBound) {
  struct plane_case {
    const char* plane;
    std::vector<float> quad;  // four (x, y, z) corners
    lit_box expected;         // bounds of the lit pixels
  } cases[] = {
      {"xmin", {-10, 4, 0.5f, 10, 4, 0.5f, 10, 12, 0.5f, -10, 12, 0.5f}, {0, 4, 9, 11, 0}},
      {"xmax", {20, 4, 0.5f, 50, 4, 0.5f, 50, 12, 0.5f, 20, 12, 0.5f}, {20, 4, 31, 11, 0}},
      {"ymin", {4, -10, 0.5f, 12, -10, 0.5f, 12, 10, 0.5f, 4, 10, 0.5f}, {4, 0, 11, 9, 0}},
      {"ymax", {4, 20, 0.5f, 12, 20, 0.5f, 12, 50, 0.5f, 4, 50, 0.5f}, {4, 20, 11, 31, 0}},
      // Depth runs from -0.5 at x = 0 to 0.5 at x = 32: only x >= 16 lies in front of zmin.
      {"zmin", {0, 4, -0.5f, 32, 4, 0.5f, 32, 12, 0.5f, 0, 12, -0.5f}, {16, 4, 31, 11, 0}},
      // Depth runs from 0.5 to 1.5: only x < 16 lies before zmax.
      {"zmax", {0, 4, 0.5f, 32, 4, 1.5f, 32, 12, 1.5f, 0, 12, 0.5f}, {0, 4, 15, 11, 0}},
  };
  for (const plane_case& k : cases) {
    pqClear(3);
    pqSetl(50, 0);
    pqPolygon3Df(0, 3, 4, k.quad.data(), nullptr);
    const lit_box box = lit_pixels();
    EXPECT_EQ(status(), 0x02) << k.plane;
    EXPECT_EQ(box.xmin, k.expected.xmin) << k.plane;
    EXPECT_EQ(box.xmax, k.expected.xmax) << k.plane;
    EXPECT_EQ(box.ymin, k.expected.ymin) << k.plane;
    EXPECT_EQ(box.ymax, k.expected.ymax) << k.plane;
    EXPECT_EQ(box.count, (box.xmax - box.xmin + 1) * (box.ymax - box.ymin + 1)) << k.plane;
  }
}

TEST_F(ClipTest, PolygonOutsideOnePlaneIsRejectedWhole) {
  const float left[] = {-20, 4, 0.5f, -5, 4, 0.5f, -5, 12, 0.5f};
  pqPolygon3Df(0, 3, 3, left, nullptr);
  EXPECT_EQ(status(), 0x10);
  EXPECT_EQ(lit_pixels().count, 0);
  const float inside[] = {2, 2, 0.5f, 8, 2, 0.5f, 8, 8, 0.5f};
  pqPolygon3Df(0, 3, 3, inside, nullptr);
  EXPECT_EQ(status(), 0x11);
}

TEST_F(ClipTest, ContourOutsideIsDroppedWhileAnotherSurvives) {
  const float v[] = {2, 2, 0.5f, 10, 2, 0.5f, 10, 10, 0.5f, 2, 10, 0.5f,
                     40, 2, 0.5f, 50, 2, 0.5f, 50, 10, 0.5f};
  const int counts[] = {4, 3};
  pqPolygonSet3Df(2, counts, 0, 3, 7, v, nullptr);
  const lit_box box = lit_pixels();
  EXPECT_EQ(status(), 0x02);
  EXPECT_EQ(box.count, 8 * 8);
}

TEST_F(ClipTest, NonConvexCombWithManyCrossingsIsClippedWhole) {
  // A comb whose 12 teeth each cross the right edge twice: far more output vertices than the
  // 2n + 4 that convex contours can need.
  std::vector<float> v;
  const int teeth = 12;
  v.insert(v.end(), {20, 0.25f, 0.5f});
  for (int t = 0; t < teeth; ++t) {
    const float y0 = 0.25f + 2.5f * t;
    v.insert(v.end(), {40, y0, 0.5f, 40, y0 + 1.25f, 0.5f, 25, y0 + 1.25f, 0.5f, 25, y0 + 2.5f, 0.5f});
  }
  v.insert(v.end(), {20, 0.25f + 2.5f * teeth, 0.5f});
  pqPolygon3Df(2, 3, static_cast<int>(v.size() / 3), v.data(), nullptr);  // clockwise flag: no effect unlit
  EXPECT_EQ(status(), 0x02);
  for (int t = 0; t < teeth; ++t) {
    const int row = static_cast<int>(0.25f + 2.5f * t + 0.6f);
    EXPECT_TRUE(lit_pixel(31, row)) << "tooth " << t;
    EXPECT_TRUE(lit_pixel(21, row)) << "tooth " << t;
  }
  EXPECT_FALSE(lit_pixel(30, 2));  // the gap between the first two teeth, right of x = 25
}

TEST_F(ClipTest, PerspectiveGroundPlaneIsClippedBeforeTheDivide) {
  // A camera at height 1 looking along -z over a ground square that reaches behind it.
  const double from[3] = {0, 1, 0}, to[3] = {0, 1, -10}, up[3] = {0, 1, 0};
  pqMatrixMode(2);
  pqLoadIdentity();
  pqViewCamera(from, to, up, -9.9, 90, 90, 0, 0);
  ASSERT_TRUE(recorded_errors().empty()) << last_text();
  const float ground[] = {-50, 0, 50, 50, 0, 50, 50, 0, -100, -50, 0, -100};
  pqPolygon3Df(0, 3, 4, ground, nullptr);
  const lit_box box = lit_pixels();
  EXPECT_EQ(status(), 0x02);
  EXPECT_GT(box.count, 0);
  EXPECT_LT(box.ymax, size / 2);  // all of it below the horizon
  EXPECT_EQ(box.ymin, 0);
  EXPECT_EQ(box.xmin, 0);
  EXPECT_EQ(box.xmax, size - 1);
}

TEST_F(ClipTest, LineCrossingTheNearPlaneIsCut) {
  // z from -1 to 1 along x: only the half at z >= 0 is drawn.
  pqLine3D(0, 5, -1, 32, 5, 1);
  const lit_box box = lit_pixels();
  EXPECT_EQ(box.xmin, 16);
  EXPECT_EQ(box.xmax, 31);
}

}  // namespace

namespace {

TEST_F(ClipTest, ClipBoundaryIsNeverDrawnAsAnEdge) {
  pqDisable(2);
  const double red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  pqMaterialdv(2, 4, red);
  pqMaterialdv(2, 1, green);
  pqEnable(11);
  const float v[] = {20.5f, 4.5f, 0.5f, 40, 4.5f, 0.5f, 40, 12.5f, 0.5f, 20.5f, 12.5f, 0.5f};
  pqPolygon3Df(0, 3, 4, v, nullptr);
  EXPECT_EQ(pixel(size, size, 31, 8)[1], 255);  // the cut along the right edge is fill
  EXPECT_EQ(pixel(size, size, 31, 8)[0], 0);
  EXPECT_EQ(pixel(size, size, 20, 8)[0], 255);  // the left side is a true edge
  EXPECT_EQ(pixel(size, size, 26, 4)[0], 255);  // so are the bottom and top
}

TEST_F(ClipTest, ScissorClampsToTheBufferAndLimitsDrawing) {
  pqScissor(-10, -10, 20, 20);
  pqEnable(14);
  int box[4];
  pqGetlv(41, box);
  EXPECT_EQ(box[0], -10);
  EXPECT_EQ(box[2], 20);
  const float v[] = {0, 0, 0.5f, 32, 0, 0.5f, 32, 32, 0.5f, 0, 32, 0.5f};
  pqPolygon3Df(0, 3, 4, v, nullptr);
  const lit_box lit = lit_pixels();
  EXPECT_EQ(lit.xmin, 0);
  EXPECT_EQ(lit.ymin, 0);
  EXPECT_EQ(lit.xmax, 9);
  EXPECT_EQ(lit.ymax, 9);
  EXPECT_EQ(lit.count, 100);
  pqScissor(0, 0, -1, 4);
  EXPECT_EQ(last_text(), "-1 is negative");
}

TEST_F(ClipTest, AccumulationClearWithoutBufferDoesNothing) {
  pqLine2D(0, 3, 10, 3);
  pqClear(4);
  EXPECT_TRUE(lit_pixel(3, 3));
  EXPECT_TRUE(recorded_errors().empty());
}

}  // namespace
