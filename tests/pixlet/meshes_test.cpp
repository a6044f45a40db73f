// Meshes and shapes broken into polygons: strips keep one orientation, quad meshes draw one
// polygon per cell, polyhedra fill holes, wide strides are held, and shapes fill their area.
#include "raster_fixture.hxx"

namespace {

constexpr int size = 32;

class MeshTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_cleared_window(size));
    pqSetl(50, 0);
  }
  static int count_lit() {
    int n = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) n += lit_pixel(x, y);
    }
    return n;
  }
  static int status() {
    int s = 0;
    pqGetlv(50, &s);
    return s;
  }
};

TEST_F(MeshTest, StripTrianglesKeepOneOrientation) {
  // A zig-zag strip of 5 vertices: 3 triangles, all facing the viewer. Culling back faces
  // keeps all of them and culling front faces removes all of them only when the computed
  // normals of the three agree (a mixed strip would set both status bits).
  const float v[] = {2, 2, 0.5f, 2, 12, 0.5f, 10, 2, 0.5f, 10, 12, 0.5f, 18, 2, 0.5f};
  pqEnable(1);
  pqTriStrip3Df(0, 3, 5, v, nullptr);
  EXPECT_EQ(status(), 0x01);
  EXPECT_TRUE(lit_pixel(6, 7));
  EXPECT_TRUE(lit_pixel(14, 5));
  EXPECT_EQ(count_lit(), 8 * 10 + 8 * 10 / 2);  // a rectangle and the last triangle
  pqClear(3);
  pqCullFace(0);
  pqSetl(50, 0);
  pqTriStrip3Df(0, 3, 5, v, nullptr);
  EXPECT_EQ(status(), 0x04);
  EXPECT_EQ(count_lit(), 0);
}

TEST_F(MeshTest, QuadMeshDrawsOneQuadrilateralPerCellWithFullEdges) {
  // 3 columns by 2 rows: 2 cells side by side; edges drawn in red over a white fill.
  const float v[] = {2, 2, 0.5f, 10, 2, 0.5f, 18, 2, 0.5f, 2, 10, 0.5f, 10, 10, 0.5f, 18, 10, 0.5f};
  const double red[4] = {1, 0, 0, 1};
  pqMaterialdv(2, 4, red);
  pqEnable(11);
  pqQuadMesh3Df(0, 3, 3, 2, v, nullptr);
  EXPECT_EQ(pixel(size, size, 10, 6)[1], 0);  // the shared middle edge is an edge
  EXPECT_EQ(pixel(size, size, 10, 6)[0], 255);
  EXPECT_EQ(pixel(size, size, 6, 6)[1], 255);  // inside the first cell
  EXPECT_EQ(pixel(size, size, 14, 6)[1], 255);  // inside the second cell
  pqQuadMesh3Df(0, 3, 1, 5, v, nullptr);  // fewer than 2 columns: nothing
  EXPECT_TRUE(recorded_errors().empty());
  pqQuadMesh3Df(0, 3, -1, 2, v, nullptr);
  EXPECT_EQ(last_text(), "-1 is negative");
}

TEST_F(MeshTest, PolyhedronFaceWithTwoContoursHasAHole) {
  const float v[] = {2, 2, 0.5f, 20, 2, 0.5f, 20, 20, 0.5f, 2, 20, 0.5f,
                     8, 8, 0.5f, 14, 8, 0.5f, 14, 14, 0.5f, 8, 14, 0.5f};
  const int faces[] = {2, 4, 0, 1, 2, 3, 4, 4, 5, 6, 7};
  pqPolyhedron3Df(1, faces, 0, 3, 8, v, nullptr);
  EXPECT_EQ(count_lit(), 18 * 18 - 6 * 6);
  EXPECT_FALSE(lit_pixel(10, 10));
  const int bad[] = {1, 3, 0, 1, 9};
  pqPolyhedron3Df(1, bad, 0, 3, 8, v, nullptr);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);  // index 9 lies outside the 8 vertices
  pqPolyhedron3Df(-1, faces, 0, 3, 8, v, nullptr);
  EXPECT_EQ(last_text(), "-1 is negative");
}

TEST_F(MeshTest, WideStridesAreHeldWhole) {
  // Stride 255 with per-vertex colours: far beyond a fixed 13-float vertex buffer.
  const int stride = 255, vertex_type = stride | 0x100;
  std::vector<float> v(static_cast<size_t>(stride) * 6, -1.0f);
  const float corners[6][3] = {{2, 2, 0.5f}, {2, 12, 0.5f}, {12, 2, 0.5f}, {12, 12, 0.5f}, {22, 2, 0.5f}, {22, 12, 0.5f}};
  for (int i = 0; i < 6; ++i) {
    float* p = v.data() + static_cast<size_t>(i) * stride;
    p[0] = corners[i][0];
    p[1] = corners[i][1];
    p[2] = corners[i][2];
    p[3] = 0.0f;
    p[4] = 1.0f;
    p[5] = 0.0f;  // green
  }
  pqTriStrip3Df(0, vertex_type, 6, v.data(), nullptr);
  EXPECT_EQ(pixel(size, size, 7, 7)[1], 255);
  EXPECT_EQ(pixel(size, size, 7, 7)[0], 0);
  pqClear(3);
  pqQuadMesh3Df(0, vertex_type, 2, 3, v.data(), nullptr);
  EXPECT_EQ(pixel(size, size, 7, 7)[1], 255);
}

TEST_F(MeshTest, RectangleAndEllipseFillTheirArea) {
  pqRectangle(2.0, 3.0, 12.0, 9.0);
  EXPECT_EQ(count_lit(), 10 * 6);
  pqClear(3);
  pqEllipse(16, 16, 10, 6);
  const int n = count_lit();
  EXPECT_NEAR(n, 3.14159 * 10 * 6, 12);
  EXPECT_TRUE(lit_pixel(16, 16));
  EXPECT_FALSE(lit_pixel(16, 23));
  pqEllipse(16, 16, 0, 6);
  EXPECT_EQ(last_error(), PQ_ERR_INVALID_VALUE);
  EXPECT_EQ(last_text(), "0.000000 is out of bounds");
}

TEST_F(MeshTest, HugeCoordinatesAreClippedWithoutOverflow) {
  // Window positions far beyond 32-bit pixel range, and depths far outside 0..1.
  pqEnable(2);
  const float v[] = {-1e12f, -1e12f, 0.5f, 1e12f, -1e12f, 0.5f, 0, 1e12f, 0.5f};
  pqPolygon3Df(0, 3, 3, v, nullptr);
  EXPECT_EQ(status(), 0x02);
  EXPECT_TRUE(lit_pixel(16, 16));
  pqLine3D(-1e15, 3, -1e9, 1e15, 3, 1e9);
  pqLine2D(-1e300, 5, 1e300, 5);
  EXPECT_TRUE(lit_pixel(0, 5));
  EXPECT_TRUE(lit_pixel(31, 5));
  EXPECT_TRUE(recorded_errors().empty());
}

}  // namespace

namespace {

TEST_F(MeshTest, NonFiniteCoordinatesDrawNothing) {
  const float nan = std::nanf("");
  const float v[] = {2, 2, 0.5f, 20, 2, 0.5f, nan, 20, 0.5f};
  pqPolygon3Df(0, 3, 3, v, nullptr);
  EXPECT_EQ(status(), 0x10);
  pqLine2D(0, 4, std::nan(""), 4);
  pqPoint2D(std::nan(""), 3);
  pqPolyLine2Df(2, 3, nullptr);
  EXPECT_EQ(count_lit(), 0);
  const float strip[] = {2, 2, 0.5f, 12, 2, 0.5f, 2, 12, 0.5f};
  pqTriStrip3Df(0, 3, 3, strip, nullptr);  // a valid strip still draws afterwards
  EXPECT_TRUE(lit_pixel(4, 4));
  EXPECT_FALSE(lit_pixel(10, 10));
  EXPECT_TRUE(recorded_errors().empty());
}

}  // namespace
