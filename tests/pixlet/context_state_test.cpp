// Contexts, capabilities, enable switches, error reports, matrix stacks and queries.
#include "raster_fixture.hxx"

// The tests drive the public pq calls and judge them in two ways: by the errors the fixture
// records, and by reading state back with the pqGet queries, so that a refused call can be shown
// to have changed nothing. Errors pile up within a test, so the list is cleared wherever an older
// entry could be mistaken for a new one. Several tests expect a first context id of 0 and
// therefore need every earlier context closed; the two tests that do without the fixture close
// their own.
TEST_F(RasterTest, AnyIdTakesTheLowestFreeId) {
  EXPECT_EQ(open(8, 8), 0);
  EXPECT_EQ(open(8, 8), 1);
  EXPECT_EQ(open(8, 8), 2);
  pqCloseContext(1);
  // Ids 0 and 2 are still open, so the gap at 1 must be filled before 3 is handed out.
  EXPECT_EQ(open(8, 8), 1);
  EXPECT_TRUE(recorded_errors().empty());
}

TEST_F(RasterTest, ExplicitIdInUseIsRefused) {
  ASSERT_EQ(pqOpenContext(5, 8, 8, 2, nullptr, 0), 5);
  EXPECT_EQ(pqOpenContext(5, 8, 8, 2, nullptr, 0), PQ_ANY_CONTEXT);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "input id value is 5");
  int id = -1;
  pqGetlv(8, &id);
  EXPECT_EQ(id, 5);  // the failed open left the first context current
}

TEST_F(RasterTest, CapabilitiesFollowTheRequestedBits) {
  struct bits_case {
    int bits;
    int capabilities;
  } cases[] = {{0, 3}, {1, 3}, {8, 11}, {2 | 8, 10}};
  for (const bits_case& k : cases) {
    ASSERT_NE(open(4, 4, k.bits), PQ_ANY_CONTEXT);
    // Without this, the refusal from an earlier case would still be the last error when a case
    // with depth expects 0.
    recorded_errors().clear();
    pqEnable(2);
    // Bit 8 decides what the case expects: 11 & 8 is non-zero, so switch 2 turns on and a depth
    // buffer exists; 3 & 8 is 0, so the switch is refused and stays off.
    const bool depth = (k.capabilities & 8) != 0;
    int enabled = -1;
    pqIsEnabled(2, &enabled);
    EXPECT_EQ(enabled, depth ? 1 : 0) << "bits " << k.bits;
    EXPECT_EQ(last_error(), depth ? 0 : PQ_ERR_NO_CAPABILITY) << "bits " << k.bits;
    EXPECT_EQ(pq_depth_buffer() != nullptr, depth);
    pqCloseContext(PQ_ANY_CONTEXT);
  }
}

TEST_F(RasterTest, BadOpenArgumentsLeaveNoContext) {
  const int bad_option[2] = {1, 16};
  EXPECT_EQ(pqOpenContext(PQ_ANY_CONTEXT, 8, 8, 2, bad_option, 1), PQ_ANY_CONTEXT);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(pqOpenContext(PQ_ANY_CONTEXT, 0, 8, 2, nullptr, 0), PQ_ANY_CONTEXT);
  EXPECT_EQ(last_text(), "0 is not positive");
  EXPECT_EQ(pqOpenContext(PQ_ANY_CONTEXT, 8, 8, 128, nullptr, 0), PQ_ANY_CONTEXT);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);
  EXPECT_EQ(last_text(), "symbol bits are 0x80");
  double id = 0;
  pqGetdv(8, &id);
  // With no context current the query overwrites the 0 with INT_MIN + 3, which a double holds
  // exactly, so an exact comparison works.
  EXPECT_EQ(id, -2147483645.0);
  recorded_errors().clear();
  pqCloseContext(PQ_ANY_CONTEXT);  // nothing open: does nothing
  EXPECT_TRUE(recorded_errors().empty());
}

TEST_F(RasterTest, OperationsWithoutContextReportNoContext) {
  pqEnable(2);
  EXPECT_EQ(recorded_errors().back().operation, 14);
  EXPECT_EQ(last_error(), PQ_ERR_NO_CONTEXT);
  // A missing context leaves the text empty, unlike the stack overflow below, which gives a
  // placeholder text.
  EXPECT_EQ(last_text(), "");
  pqLine2D(0, 0, 1, 1);
  EXPECT_EQ(recorded_errors().back().operation, 31);
  EXPECT_EQ(std::string(pq_operation_name(31)), "pqLine2D");
  EXPECT_EQ(std::string(pq_error_text(6)), "No Context");
}

TEST_F(RasterTest, InvalidSymbolsAreReportedAndChangeNothing) {
  ASSERT_EQ(open(8, 8), 0);
  pqEnable(16);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);
  EXPECT_EQ(last_text(), "symbol is 16");
  // A valid operation goes in first, so that reading 6 back shows the refused 16 did not replace
  // it.
  pqLogicOp(6);
  pqLogicOp(16);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);
  int op = 0;
  pqGetlv(24, &op);
  EXPECT_EQ(op, 6);
  pqCullFace(2);
  EXPECT_EQ(last_text(), "symbol is 2");
  // Types 0 to 8 are accepted. The first one past them counts as a bad value, not a bad symbol,
  // although the text still says symbol.
  pqMarkerType(9);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "symbol is 9");
  pqClear(8);
  EXPECT_EQ(last_text(), "symbol bits are 0x8");
}

TEST_F(RasterTest, LogicFlagsFollowOperationFiveAndTheSwitches) {
  ASSERT_EQ(open(8, 8), 0);
  pqEnable(2);
  pqLogicOp(5);
  pqEnable(9);
  // Drawing a polygon with skip_polygons set writes no pixel.
  window_space(8, 8);
  pqClear(3);
  // Four x, y, z corners at depth 0.5, with pixel (3, 3) well inside. The same square is drawn
  // twice and only switch 9 differs, so a change of depth there is due to the switch.
  const float square[] = {1, 1, 0.5f, 6, 1, 0.5f, 6, 6, 0.5f, 1, 6, 0.5f};
  pqPolygon3Df(0, 3, 4, square, nullptr);
  EXPECT_EQ(depth(8, 3, 3), 0xFFFF);
  pqDisable(9);
  pqPolygon3Df(0, 3, 4, square, nullptr);
  EXPECT_LT(depth(8, 3, 3), 0xFFFF);
}

TEST_F(RasterTest, ErrorTextOfHugeValuesIsBounded) {
  ASSERT_EQ(open(8, 8), 0);
  // Written out in full, 1e300 alone has 301 digits, more than the whole text may hold. The text
  // must be cut, yet keep its beginning.
  pqClearColor(1e300, -1e300, 1e300, 1e300);
  ASSERT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_LT(last_text().size(), 256u);
  EXPECT_EQ(last_text().rfind("color is 1000000", 0), 0u);
}

TEST_F(RasterTest, MatrixStackDepthIsThirtyThree) {
  ASSERT_EQ(open(8, 8), 0);
  // The starting matrix has index 0, so 32 pushes bring the top to index 32 and fill all 33
  // places. The next push must fail and leave the top there.
  for (int i = 0; i < 32; ++i) pqPushMatrix();
  EXPECT_TRUE(recorded_errors().empty());
  pqPushMatrix();
  EXPECT_EQ(last_error(), PQ_ERR_STACK_OVERFLOW);
  EXPECT_EQ(last_text(), "(no additional information)");
  int top = 0;
  pqGetlv(39, &top);
  EXPECT_EQ(top, 32);
  for (int i = 0; i < 32; ++i) pqPopMatrix();
  recorded_errors().clear();
  pqPopMatrix();
  EXPECT_EQ(last_error(), PQ_ERR_STACK_UNDERFLOW);
}

TEST_F(RasterTest, ScaleByZeroIsRefusedAndKeepsTheMatrix) {
  ASSERT_EQ(open(8, 8), 0);
  pqMatrixMode(1);
  pqTranslate(1, 2, 3);
  pqScale(1, 0, 1);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "0.000000 is out of bounds");
  double m[16];
  pqGetdv(34, m);
  EXPECT_EQ(m[0], 1.0);
  // The y scale of 0 would have shown up here as 0.
  EXPECT_EQ(m[5], 1.0);
  EXPECT_EQ(m[13], 2.0);
  pqMatrixMode(2);
  pqLoadIdentity();
  pqGetdv(34, m);  // the modelling top is untouched by a viewing-mode load
  EXPECT_EQ(m[14], 3.0);
}

TEST_F(RasterTest, ViewportAndScissorQueries) {
  ASSERT_EQ(open(100, 100), 0);
  pqViewport(10, 20, 100, 50);
  int v[4];
  pqGetlv(49, v);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 20);
  EXPECT_EQ(v[2], 100);
  EXPECT_EQ(v[3], 50);
  double d[4];
  pqGetdv(49, d);
  EXPECT_EQ(d[3], 50.0);
  pqViewport(0, 0, -1, 5);
  EXPECT_EQ(last_text(), "-1 is negative");
  // Symbol 49 can be read as integers or doubles, but 22 only as an integer.
  pqGetdv(22, d);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);
  pqLineStipple(3, 0x00FF);
  int pattern = 0;
  pqGetlv(22, &pattern);
  EXPECT_EQ(pattern, 0x00FF);
}

TEST_F(RasterTest, ViewCameraRejectsDegenerateInput) {
  ASSERT_EQ(open(16, 16), 0);
  // The line of sight runs along z, so an up vector along z leaves the sideways direction
  // undefined.
  const double from[3] = {0, 0, 10}, to[3] = {0, 0, 0}, parallel_up[3] = {0, 0, 1}, up[3] = {0, 1, 0};
  pqViewCamera(from, to, parallel_up, -1, 1, 30, 0, 0);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text().rfind("invalid vector", 0), 0u);
  pqViewCamera(from, to, up, 1, 1, 30, 0, 0);
  EXPECT_EQ(last_text(), "1.000000 >= 1.000000");
  double m[16];
  pqGetdv(38, m);
  EXPECT_EQ(m[0], 1.0);  // refused cameras left the viewing matrix alone
  EXPECT_EQ(m[11], 0.0);
}

TEST_F(RasterTest, ClearToDepthOneStoresFFFF) {
  ASSERT_EQ(open(4, 4), 0);
  pqClearDepth(1.0);
  pqClear(2);
  EXPECT_EQ(depth(4, 0, 0), 0xFFFF);
  EXPECT_EQ(depth(4, 3, 3), 0xFFFF);
  pqClearDepth(0.0);
  pqClear(2);
  // Depths 0 to 1 are stored as 1 to 0xFFFF, that is 1 + 65534 * depth, so the nearest depth gives
  // 1 and not 0.
  EXPECT_EQ(depth(4, 2, 1), 1);
  pqClearDepth(1.5);
  EXPECT_EQ(last_text(), "1.500000 is out of bounds");
}

TEST_F(RasterTest, SecondClearFillsOnlyTheDrawnArea) {
  ASSERT_EQ(open(16, 16), 0);
  window_space(16, 16);
  pqClearColor(0, 0, 0, 0);
  pqClear(3);
  pqLine2D(2, 3, 6, 3);
  pqClearColor(0, 0, 1, 0);
  pqClear(1);  // colour changed: the whole clip area is cleared
  // Nothing was drawn at this corner, so a clear limited to the drawn box would have left it
  // black.
  EXPECT_EQ(pixel(16, 16, 15, 15)[2], 255);
  pqClear(3);
  pqLine2D(2, 3, 6, 3);  // drawn in white over blue
  pqPoint2D(12, 12);
  // Same clear colour: only the drawn box from (2, 3) to (12, 12) is cleared.
  pqLineColor(1, 0, 0, 1);
  pqPoint2D(0, 0);  // red marks the corner, inside the box now grown to (0, 0)
  pqClear(1);
  // The red channel tells cleared from drawn: the red point and the white line both have 255
  // there, the blue background 0.
  EXPECT_EQ(pixel(16, 16, 0, 0)[0], 0);
  EXPECT_EQ(pixel(16, 16, 3, 3)[0], 0);
  EXPECT_EQ(pixel(16, 16, 3, 3)[2], 255);
}

TEST(MatrixRoutines, InverseTimesMatrixIsIdentity) {
  // Checked through the public stack: load a matrix, convert a point to window and back.
  ASSERT_EQ(pqOpenContext(PQ_ANY_CONTEXT, 64, 64, 2, nullptr, 0), 0);
  pqMatrixMode(1);
  pqRotate(30, 1, 2, 3);
  pqTranslate(0.5, -0.25, 2);
  // Unequal scales make the way back need a true inverse; transposing the rotation part would not
  // be enough.
  pqScale(2, 3, 0.5);
  const double p[4] = {0.3, -0.7, 0.2, 1.0};
  double q[4], back[4];
  pqGetTransform(0, p, 1, q);
  pqGetTransform(1, q, 0, back);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], p[i], 1e-12);
  pqCloseContext(PQ_ANY_CONTEXT);
}

TEST(MatrixRoutines, RotationAboutZMapsXToY) {
  ASSERT_EQ(pqOpenContext(PQ_ANY_CONTEXT, 8, 8, 2, nullptr, 0), 0);
  pqMatrixMode(1);
  pqRotate(90, 0, 0, 1);
  const double x[4] = {1, 0, 0, 1};
  double q[4];
  pqGetTransform(0, x, 1, q);
  // Near 90 degrees a small angle error passes straight into the cosine but only as its square
  // into the sine, hence the looser bound here.
  EXPECT_NEAR(q[0], 0.0, 1e-6);
  EXPECT_NEAR(q[1], 1.0, 1e-9);
  pqCloseContext(PQ_ANY_CONTEXT);
}

TEST_F(RasterTest, DepthExtentPassMeasuresWithoutDrawing) {
  ASSERT_EQ(open(32, 32), 0);
  window_space(32, 32);
  pqClear(3);
  pqEnable(5);
  double near_distance = 0, far_distance = 0;
  // The limits start out reversed, so the first measured depth replaces both: min(1, 0.25) gives
  // 0.25 and max(0, 0.75) gives 0.75.
  pqGetdv(36, &near_distance);
  pqGetdv(37, &far_distance);
  EXPECT_DOUBLE_EQ(near_distance, 1.0);  // nothing drawn yet: the far and the near limits
  EXPECT_DOUBLE_EQ(far_distance, 0.0);
  const float v[] = {2, 2, 0.25f, 20, 2, 0.5f, 20, 20, 0.75f};
  pqPolygon3Df(0, 3, 3, v, nullptr);
  pqGetdv(36, &near_distance);
  pqGetdv(37, &far_distance);
  EXPECT_NEAR(near_distance, 0.25, 1e-6);
  EXPECT_NEAR(far_distance, 0.75, 1e-6);
  // The buffer holds its top row first, three bytes a pixel, so y = 5 is row 26. Pixel (15, 5)
  // lies inside the triangle.
  EXPECT_EQ(pq_color_buffer()[(31 - 5) * 32 * 3 + 15 * 3], 0);  // nothing was drawn
  int extent[1];
  pqGetlv(36, extent);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_SYMBOL);  // a distance is a double only
}

TEST_F(RasterTest, NullArgumentArraysAreRefused) {
  ASSERT_EQ(open(8, 8), 0);
  struct null_case {
    void (*call)();
    int operation;
  } cases[] = {
      {[] { pqLoadMatrix(nullptr); }, 81},    {[] { pqMultMatrixf(nullptr); }, 50},
      {[] { pqGetdv(5, nullptr); }, 21},      {[] { pqLightdv(0, 1, nullptr); }, 29},
      {[] { pqMaterialdv(0, 1, nullptr); }, 46}, {[] { pqFogdv(4, nullptr); }, 18},
      {[] { pqPolygonStipple(nullptr); }, 53}, {[] { pqViewCamera(nullptr, nullptr, nullptr, -1, 1, 30, 0, 1); }, 72},
  };
  for (const null_case& k : cases) {
    recorded_errors().clear();
    k.call();
    // Each call must report exactly once. The assertion also stops the test before back() is used
    // on an empty list.
    ASSERT_EQ(recorded_errors().size(), 1u);
    EXPECT_EQ(recorded_errors().back().operation, k.operation);
    EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  }
  double m[16];
  pqGetdv(38, m);
  EXPECT_EQ(m[0], 1.0);  // nothing was changed
}
