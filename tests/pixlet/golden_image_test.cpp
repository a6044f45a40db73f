// Golden images of lit, depth-tested scenes, compared pixel by pixel. On a mismatch the test
// writes the image it got and a difference image into FAMILY_TEST_OUTPUT (or the temporary
// folder). Setting FAMILY_UPDATE_GOLDEN rewrites the golden files instead.
#include "raster_fixture.hxx"

#include "shadix.hxx"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int size = 64;

std::filesystem::path output_folder() {
  const char* folder = std::getenv("FAMILY_TEST_OUTPUT");
  std::filesystem::path dir = folder ? folder : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(dir);
  return dir;
}

// A sphere of latitude-longitude quads, counter-clockwise seen from outside, with per-vertex
// normals (vertex type 0x206).
void draw_sphere(double cx, double cy, double cz, double radius, int bands) {
  auto vertex = [&](int i, int j, std::vector<float>& out) {
    const double theta = M_PI * i / bands, phi = 2 * M_PI * j / bands;
    const double n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    out.insert(out.end(), {float(cx + radius * n[0]), float(cy + radius * n[1]), float(cz + radius * n[2]),
                           float(n[0]), float(n[1]), float(n[2])});
  };
  for (int i = 0; i < bands; ++i) {
    for (int j = 0; j < bands; ++j) {
      std::vector<float> quad;
      vertex(i, j, quad);
      vertex(i, j + 1, quad);
      vertex(i + 1, j + 1, quad);
      vertex(i + 1, j, quad);
      pqPolygon3Df(4, 0x206, 4, quad.data(), nullptr);
    }
  }
}

// An axis-aligned box as six outward quads with facet normals computed from the corners.
void draw_box(const double* low, const double* high) {
  const double x[2] = {low[0], high[0]}, y[2] = {low[1], high[1]}, z[2] = {low[2], high[2]};
  const int faces[6][4][3] = {
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}},
      {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
  };
  for (const auto& face : faces) {
    std::vector<float> v;
    for (const auto& corner : face) v.insert(v.end(), {float(x[corner[0]]), float(y[corner[1]]), float(z[corner[2]])});
    pqPolygon3Df(0, 3, 4, v.data(), nullptr);
  }
}

void set_up_scene() {
  pqEnable(2);
  pqEnable(1);  // cull back faces
  const double from[3] = {0, 1.5, 6}, to[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  pqMatrixMode(2);
  // Mirror 1 keeps world +x to the right of the image.
  pqViewCamera(from, to, up, -3, 4, 40, 0, 1);
  pqClearColor(0.1, 0.1, 0.2, 0);
  pqClear(3);
  pqEnable(7);
  const double ambient[4] = {0.15, 0.15, 0.15, 1}, white[4] = {0.9, 0.9, 0.9, 1};
  const double key[4] = {1, 1, 1, 0}, warm[4] = {0.6, 0.4, 0.2, 1}, point[4] = {-3, 2, 3, 1};
  pqLightModeldv(0, ambient);
  pqLightdv(1, 1, white);
  pqLightdv(1, 2, key);
  pqLightd(1, 0, 1);
  pqLightdv(2, 1, warm);
  pqLightdv(2, 2, point);
  pqLightd(2, 0, 1);
}

void draw_scene() {
  const double grey[4] = {0.6, 0.6, 0.6, 1}, red[4] = {0.9, 0.2, 0.15, 1}, blue[4] = {0.2, 0.35, 0.9, 1};
  const double white[4] = {1, 1, 1, 1};
  pqMaterialdv(2, 5, grey);
  const double floor_low[3] = {-2.5, -1.2, -2.5}, floor_high[3] = {2.5, -1.0, 2.5};
  draw_box(floor_low, floor_high);
  pqMaterialdv(2, 5, red);
  pqMaterialdv(2, 2, white);
  pqMateriald(2, 3, 30);
  draw_sphere(-0.6, -0.1, 0.3, 0.9, 16);
  pqMateriald(2, 3, 0);
  pqMaterialdv(2, 5, blue);
  pqMatrixMode(1);
  pqPushMatrix();
  pqTranslate(1.1, -0.4, -0.5);
  pqRotate(35, 0, 1, 0);
  const double box_low[3] = {-0.6, -0.6, -0.6}, box_high[3] = {0.6, 0.6, 0.6};
  draw_box(box_low, box_high);
  pqPopMatrix();
  pqMatrixMode(2);
}

class GoldenImageTest : public RasterTest {
 protected:
  // Renders into a fresh 64 x 64 context and answers the delivered frame.
  static std::vector<unsigned char> render(bool fog_and_edges) {
    EXPECT_EQ(pqOpenContext(PQ_ANY_CONTEXT, size, size, 2 | 8, nullptr, 0), 0);
    set_up_scene();
    if (fog_and_edges) {
      const double mist[4] = {0.7, 0.7, 0.75, 0};
      pqEnable(4);
      pqFogd(0, 0);
      pqFogd(2, 3.0);
      pqFogd(3, 9.0);
      pqFogdv(4, mist);
      pqEnable(11);
      const double dark[4] = {0.05, 0.05, 0.05, 1};
      pqMaterialdv(2, 4, dark);
    }
    draw_scene();
    rh_set_image_output_path("");
    pqFinish();
    return rh_last_frame().rgb;
  }

  static void compare_with_golden(const std::string& name, const std::vector<unsigned char>& got) {
    // The golden folder sits beside this file, whatever the working directory.
    const std::filesystem::path golden = std::filesystem::path(FAMILY_SOURCE_DIR) / "tests" / "pixlet" / "golden" / name;
    if (std::getenv("FAMILY_UPDATE_GOLDEN")) {
      ASSERT_TRUE(rh_write_png_file(golden.string(), size, size, got));
      return;
    }
    int width = 0, height = 0;
    std::vector<unsigned char> expected;
    ASSERT_TRUE(rh_read_png_file(golden.string(), width, height, expected)) << golden;
    ASSERT_EQ(width, size);
    ASSERT_EQ(height, size);
    int differing = 0;
    std::vector<unsigned char> difference(got.size(), 0);
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(int(got[i]) - int(expected[i]));
      difference[i] = static_cast<unsigned char>(std::min(255, d * 8));
      if (d) ++differing;
    }
    if (differing) {
      const std::filesystem::path dir = output_folder();
      rh_write_png_file((dir / ("got_" + name)).string(), size, size, got);
      rh_write_png_file((dir / ("difference_" + name)).string(), size, size, difference);
    }
    EXPECT_EQ(differing, 0) << name << ": images written to " << output_folder();
  }

  static const unsigned char* at(const std::vector<unsigned char>& image, int x, int row_from_top) {
    return image.data() + (static_cast<size_t>(row_from_top) * size + x) * 3;
  }
};

TEST_F(GoldenImageTest, LitDepthTestedScene) {
  const std::vector<unsigned char> image = render(false);
  ASSERT_EQ(image.size(), static_cast<size_t>(size * size * 3));
  // The top corners show the clear colour: trunc(255 * 0.1), trunc(255 * 0.2).
  EXPECT_EQ(at(image, 0, 0)[0], 25);
  EXPECT_EQ(at(image, 63, 0)[2], 51);
  // The sphere (red) is left of centre, the box (blue) right, the floor grey below both.
  const unsigned char* sphere = at(image, 22, 30);
  EXPECT_GT(sphere[0], 2 * sphere[2]);
  const unsigned char* box = at(image, 47, 34);
  EXPECT_GT(box[2], 2 * box[0]);
  const unsigned char* floor_pixel = at(image, 32, 60);
  EXPECT_NEAR(floor_pixel[0], floor_pixel[1], 40);
  // The key light comes from the upper right: the sphere's upper right is brighter than its
  // lower left.
  EXPECT_GT(at(image, 27, 22)[0], at(image, 15, 38)[0]);
  // Depth: the sphere's centre is nearer than the floor behind it.
  EXPECT_LT(depth(size, 22, 63 - 30), 0xFFFF);
  compare_with_golden("lit_scene.png", image);
}

TEST_F(GoldenImageTest, FoggedSceneWithEdges) {
  const std::vector<unsigned char> plain = render(false);
  pqCloseContext(PQ_ANY_CONTEXT);
  const std::vector<unsigned char> image = render(true);
  // Fog pulls the surfaces towards the mist colour (178, 178, 191): on average over the pixels
  // that are neither background nor edge, the fogged image lies nearer to it.
  const int mist[3] = {178, 178, 191};
  double fogged_distance = 0, plain_distance = 0;
  int surface_pixels = 0;
  for (int i = 0; i < size * size; ++i) {
    const unsigned char* f = image.data() + 3 * i;
    const unsigned char* p = plain.data() + 3 * i;
    const bool background = p[0] == 25 && p[1] == 25 && p[2] == 51;
    if (background || (f[0] < 20 && f[1] < 20 && f[2] < 20)) continue;
    ++surface_pixels;
    for (int c = 0; c < 3; ++c) {
      fogged_distance += std::abs(f[c] - mist[c]);
      plain_distance += std::abs(p[c] - mist[c]);
    }
  }
  EXPECT_GT(surface_pixels, 500);
  EXPECT_LT(fogged_distance, 0.8 * plain_distance);
  int dark_pixels = 0;
  for (int i = 0; i < size * size; ++i) dark_pixels += image[3 * i] < 20 && image[3 * i + 1] < 20 && image[3 * i + 2] < 20;
  EXPECT_GT(dark_pixels, 40);
  EXPECT_EQ(at(image, 0, 0)[0], 25);  // the background is not fogged
  compare_with_golden("fogged_scene_with_edges.png", image);
}

TEST_F(GoldenImageTest, LinesMarkersAndStippledShapes) {
  ASSERT_EQ(pqOpenContext(PQ_ANY_CONTEXT, size, size, 2 | 8, nullptr, 0), 0);
  window_space(size, size);
  pqClearColor(1, 1, 1, 0);
  pqClear(3);
  // A filled ellipse under a checkered polygon stipple.
  unsigned char rows[128];
  for (int r = 0; r < 32; ++r) {
    for (int b = 0; b < 4; ++b) rows[4 * r + b] = (r / 4) % 2 ? 0xF0 : 0x0F;
  }
  pqPolygonStipple(rows);
  pqEnable(13);
  const double teal[4] = {0.1, 0.6, 0.6, 1};
  pqMaterialdv(2, 1, teal);
  pqEllipse(20, 44, 16, 10);
  pqDisable(13);
  // A hollow star outline with edges on.
  const double purple[4] = {0.5, 0.1, 0.6, 1};
  pqMaterialdv(2, 4, purple);
  pqEnable(11);
  pqEnable(12);
  std::vector<float> star;
  for (int k = 0; k < 5; ++k) {
    const double a = M_PI / 2 + k * 4 * M_PI / 5;
    star.insert(star.end(), {float(46 + 14 * std::cos(a)), float(44 + 14 * std::sin(a))});
  }
  pqPolygon2Df(2, 5, star.data());
  pqDisable(12);
  pqDisable(11);
  // Stippled and solid lines, a polyline arc and markers of every type.
  pqLineColor(0.8, 0.1, 0.1, 1);
  pqEnable(8);
  pqLineStipple(2, 0x0F0F);
  pqLine2D(2, 26, 62, 26);
  pqDisable(8);
  pqLine2D(2, 22, 62, 30);
  pqLineColor(0.1, 0.2, 0.8, 1);
  pqArc(32, 20, 12, 8, 180, 360);
  pqMarkerColor(0, 0, 0, 1);
  for (int type = 0; type < 9; ++type) {
    pqMarkerType(type);
    pqMarker2D(4 + 7 * type, 5);
  }
  rh_set_image_output_path("");
  pqFinish();
  const std::vector<unsigned char> image = rh_last_frame().rgb;
  // Independent checks: the white background, the stipple checker inside the ellipse, the dot
  // marker's single pixel, the solid line through its end row.
  EXPECT_EQ(at(image, 0, 0)[0], 255);
  const unsigned char* inside_on = at(image, 20, 63 - 44);
  EXPECT_TRUE((inside_on[0] == 25) != (at(image, 24, 63 - 44)[0] == 25));  // alternate 4-column bands
  EXPECT_EQ(at(image, 4, 63 - 5)[0], 0);                                    // the dot marker
  EXPECT_EQ(at(image, 5, 63 - 5)[0], 255);
  EXPECT_EQ(at(image, 2, 63 - 22)[0], 204);  // trunc(255 * 0.8) at the solid line's start
  compare_with_golden("lines_markers_shapes.png", image);
}

}  // namespace
