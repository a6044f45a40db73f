// Lines, points, stipple, logic operations, markers and arcs, checked pixel by pixel.
#include "raster_fixture.hxx"

namespace {

// Primitives are drawn into a small cleared window whose object coordinates equal pixel
// coordinates, and the colour buffer is read back to see which pixels they touched. Most tests
// compare the lit columns of one row, or the number of lit pixels, with values worked out by hand.
// Rows count from the bottom, and a pixel counts as lit only by its red channel, so a drawing
// without red would go unseen by these helpers.
constexpr int size = 32;

class LineTest : public RasterTest {
 protected:
  void SetUp() override {
    // The base class goes first: it registers the error callback, so a failure to open the window
    // is recorded too.
    RasterTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_cleared_window(size));
  }
  static std::vector<int> lit_columns(int row) {
    std::vector<int> columns;
    for (int x = 0; x < size; ++x) {
      if (lit(size, size, x, row)) columns.push_back(x);
    }
    return columns;
  }
  // Both ends are included, so a line from 0 to 10 is expected as range(0, 9).
  static std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int x = from; x <= to; ++x) r.push_back(x);
    return r;
  }
  static int count_lit() { return lit_count(size, size); }
};

TEST_F(LineTest, LineLeavesItsEndPixelForTheNextSegment) {
  pqLine2D(0, 0, 10, 0);
  EXPECT_EQ(lit_columns(0), range(0, 9));
  // Pixel 10, left out by the first line, is the first one of this line, so joined segments draw
  // their common pixel once.
  pqLine2D(10, 0, 20, 0);
  EXPECT_EQ(lit_columns(0), range(0, 19));
}

TEST_F(LineTest, SegmentClippedAtTheRightEdgeIncludesTheLastPixel) {
  pqLine2D(20, 5, 40, 5);
  // The end pixel left out would be column 40, outside the window, so column 31 is drawn.
  EXPECT_EQ(lit_columns(5), range(20, 31));
  pqLine2D(5, 7, -10, 7);  // leaving through the left edge
  EXPECT_EQ(lit_columns(7), range(0, 5));
}

TEST_F(LineTest, ZeroLengthUnclippedSegmentDrawsNothing) {
  pqLine2D(4, 4, 4, 4);
  EXPECT_EQ(count_lit(), 0);
}

TEST_F(LineTest, DiagonalStepsOnEveryPixel) {
  pqLine2D(2, 2, 12, 12);
  for (int i = 2; i < 12; ++i) EXPECT_TRUE(lit(size, size, i, i)) << i;
  EXPECT_EQ(count_lit(), 10);
}

TEST_F(LineTest, StippleRunsLowBitsFirstAndScalesByFactor) {
  struct stipple_case {
    int factor;
    std::vector<int> expected;
  } cases[] = {{1, {}}, {2, {}}};
  // Bits 0 to 7 of 0x00FF are set and 8 to 15 clear. At factor 1 the 32 columns hold two periods;
  // at factor 2 each bit lasts two pixels, which lights 0 to 15 only.
  cases[0].expected = range(0, 7);
  for (int x : range(16, 23)) cases[0].expected.push_back(x);
  cases[1].expected = range(0, 15);
  pqEnable(8);
  for (const stipple_case& k : cases) {
    pqClear(3);
    pqLineStipple(k.factor, 0x00FF);
    pqLine2D(0, 3, 32, 3);
    EXPECT_EQ(lit_columns(3), k.expected) << "factor " << k.factor;
  }
  pqLineStipple(0, 0xFFFF);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "0 is out of bounds");
}

TEST_F(LineTest, StippleContinuesAcrossSegments) {
  pqEnable(8);
  pqLineStipple(1, 0x00FF);
  pqMoveTo2D(0, 3);
  pqLineTo2D(4, 3);  // pixels 0..3, then the next segment goes on with bit 4
  pqLineTo2D(32, 3);
  // If the pattern restarted at the second segment, columns 4 to 11 would be lit instead of
  // stopping at 7.
  std::vector<int> expected = range(0, 7);
  for (int x : range(16, 23)) expected.push_back(x);
  EXPECT_EQ(lit_columns(3), expected);
}

TEST_F(LineTest, XorDrawnTwiceRestoresTheBuffer) {
  pqClearColor(0.2, 0.4, 0.6, 0);
  pqClear(3);
  // The bytes are copied because pixel() points into the live buffer, which the lines below
  // change.
  const unsigned char before[3] = {pixel(size, size, 5, 5)[0], pixel(size, size, 5, 5)[1], pixel(size, size, 5, 5)[2]};
  pqLogicOp(6);
  pqEnable(9);
  pqLineColor(1, 0.5, 0.25, 1);
  pqLine2D(0, 5, 20, 5);
  EXPECT_NE(pixel(size, size, 5, 5)[0], before[0]);
  pqLine2D(0, 5, 20, 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel(size, size, 5, 5)[i], before[i]);
}

TEST_F(LineTest, DepthTestedLineHidesBehindNearerOne) {
  pqEnable(2);
  pqLineColor(1, 0, 0, 1);
  pqLine3D(0, 6, 0.25, 20, 6, 0.25);
  // Green is drawn last, so without the depth test it would replace the red.
  pqLineColor(0, 1, 0, 1);
  pqLine3D(0, 6, 0.75, 20, 6, 0.75);
  EXPECT_EQ(pixel(size, size, 10, 6)[0], 255);
  EXPECT_EQ(pixel(size, size, 10, 6)[1], 0);
}

TEST_F(LineTest, PointsAreDrawnInsideOnly) {
  pqPoint2D(3.7, 4.2);
  pqPoint2D(-1, 4);
  pqPoint2D(40, 4);
  EXPECT_TRUE(lit(size, size, 3, 4));
  EXPECT_EQ(count_lit(), 1);
}

TEST_F(LineTest, PolylineSetsThePenToItsLastVertex) {
  const float v[] = {1, 1, 10, 1, 10, 10};
  pqPolyLine2Df(2, 3, v);
  double pen[3];
  pqGetdv(9, pen);
  EXPECT_EQ(pen[0], 10.0);
  EXPECT_EQ(pen[1], 10.0);
  EXPECT_EQ(lit_columns(1), range(1, 10));  // the second segment starts at (10, 1)
  pqPolyLine2Df(1, 3, v);
  EXPECT_EQ(last_text(), "vtype 0x1 has size of 1 but needs 2");
}

TEST_F(LineTest, DotMarkerIsOnePixelAndNothingOutside) {
  pqMarkerType(0);
  pqMarker2D(5.5, 6.5);
  EXPECT_TRUE(lit(size, size, 5, 6));
  EXPECT_EQ(count_lit(), 1);
  pqMarker2D(-5, 6);
  EXPECT_EQ(count_lit(), 1);
}

TEST_F(LineTest, MarkersSpanTheirScaledBox) {
  struct marker_case {
    int type;
    double size;
    int half_span;
  } cases[] = {{2, 1.0, 3}, {1, 2.0, 6}, {6, 1.0, 3}};
  for (const marker_case& k : cases) {
    pqClear(3);
    pqMarkerType(k.type);
    pqMarkerSize(k.size);
    pqMarker2D(16.5, 16.5);
    // The limits start reversed, so if nothing is drawn they stay at 32 and -1 and the checks
    // below fail.
    int xmin = size, xmax = -1, ymin = size, ymax = -1;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (!lit(size, size, x, y)) continue;
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
      }
    }
    // The half span is 3 pixels times the marker size: size 2 about pixel 16 reaches from 10 to
    // 22.
    EXPECT_EQ(xmin, 16 - k.half_span) << "type " << k.type;
    EXPECT_EQ(xmax, 16 + k.half_span) << "type " << k.type;
    EXPECT_EQ(ymin, 16 - k.half_span) << "type " << k.type;
    EXPECT_EQ(ymax, 16 + k.half_span) << "type " << k.type;
    EXPECT_TRUE(lit(size, size, 16, 16) || k.type == 6) << "type " << k.type;
  }
}

TEST_F(LineTest, MarkerPartlyOutsideIsClippedToTheBuffer) {
  pqMarkerType(1);
  pqMarker2D(0.5, 16.5);  // the left stroke reaches x = -3
  EXPECT_EQ(lit_columns(16), range(0, 3));
}

TEST_F(LineTest, FullCircleArcHasNoGap) {
  pqArc(16, 16, 10, 10, 0, 720);
  int on_circle = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (!lit(size, size, x, y)) continue;
      // Measures from the pixel's centre, hence the 0.5.
      const double r = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
      EXPECT_NEAR(r, 10.0, 1.5) << x << "," << y;
      ++on_circle;
    }
  }
  // A one-pixel circle of radius 10 with diagonal steps has about 4 * sqrt(2) * 10 = 56 pixels, so
  // larger gaps would fall below 50.
  EXPECT_GT(on_circle, 50);
  EXPECT_TRUE(lit(size, size, 26, 16) || lit(size, size, 25, 16));  // angle 0 is drawn
  pqArc(16, 16, 0, 10, 0, 90);
  EXPECT_EQ(last_text(), "0.000000 is out of bounds");
}

}  // namespace
