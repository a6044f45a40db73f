// Renders a lit, depth-tested scene of a few hundred triangles with the pixlet rasteriser and
// writes it as a PNG file through the rendering extension's image output.
//
//   render_scene [output.png]
#include "pixlet.hxx"
#include "shadix.hxx"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Counts the triangles handed to the rasteriser, whether or not they end up visible. The scene in
// main gives 72 for the floor, 360 for the sphere and 256 for the torus, 688 in all.
int triangles_drawn = 0;

// One triangle with a normal behind each position (vertex type 0x206, normals of unit length).
void triangle(const float* a, const float* b, const float* c) {
  // Three vertices of six floats: x, y, z at offsets 0 to 2 of a vertex and its normal at 3 to 5.
  float v[18];
  for (int i = 0; i < 6; ++i) {
    v[i] = a[i];
    v[6 + i] = b[i];
    v[12 + i] = c[i];
  }
  pqPolygon3Df(4, 0x206, 3, v, nullptr);
  ++triangles_drawn;
}

// The normal is the unit direction from the centre and the position is the centre plus r times it.
// There are twice as many steps round as down, so both angles advance by pi / bands, 18 degrees
// for 10 bands.
void sphere(double cx, double cy, double cz, double r, int bands) {
  auto point = [&](int i, int j, float* out) {
    const double theta = M_PI * i / bands, phi = 2 * M_PI * j / (2 * bands);
    const double n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    const float values[6] = {float(cx + r * n[0]), float(cy + r * n[1]), float(cz + r * n[2]),
                             float(n[0]), float(n[1]), float(n[2])};
    for (int k = 0; k < 6; ++k) out[k] = values[k];
  };
  for (int i = 0; i < bands; ++i) {
    for (int j = 0; j < 2 * bands; ++j) {
      float p00[6], p01[6], p11[6], p10[6];
      point(i, j, p00);
      point(i, j + 1, p01);
      point(i + 1, j + 1, p11);
      point(i + 1, j, p10);
      // At i = 0 both p00 and p01 are the pole, and in the last band p10 and p11 are the other
      // pole, so one triangle of the cell would have no area and is left out.
      if (i > 0) triangle(p00, p01, p11);
      if (i + 1 < bands) triangle(p00, p11, p10);
    }
  }
}

// The ring lies in the xz plane round the y axis. The tube has steps / 2 sections, and the angle
// and the loop use the same integer half, so an odd count still closes.
void torus(double cx, double cy, double cz, double major, double minor, int steps) {
  auto point = [&](int i, int j, float* out) {
    const double u = 2 * M_PI * i / steps, v = 2 * M_PI * j / (steps / 2);
    const double n[3] = {std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
    const double centre[3] = {major * std::cos(u), 0, major * std::sin(u)};
    const float values[6] = {float(cx + centre[0] + minor * n[0]), float(cy + centre[1] + minor * n[1]),
                             float(cz + centre[2] + minor * n[2]), float(n[0]), float(n[1]), float(n[2])};
    for (int k = 0; k < 6; ++k) out[k] = values[k];
  };
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps / 2; ++j) {
      float p00[6], p01[6], p11[6], p10[6];
      point(i, j, p00);
      point(i, j + 1, p01);
      point(i + 1, j + 1, p11);
      point(i + 1, j, p10);
      triangle(p00, p01, p11);
      triangle(p00, p11, p10);
    }
  }
}

void floor_tiles(double y, double half, int tiles) {
  const double step = 2 * half / tiles;
  const double light[4] = {0.75, 0.75, 0.72, 1}, dark[4] = {0.35, 0.35, 0.4, 1};
  for (int i = 0; i < tiles; ++i) {
    for (int k = 0; k < tiles; ++k) {
      // The material is state that applies to the polygons after it, so it is set before the
      // tile's two triangles. Tile (0, 0) is dark.
      pqMaterialdv(2, 5, (i + k) % 2 ? light : dark);
      const float x0 = float(-half + i * step), x1 = float(x0 + step);
      const float z0 = float(-half + k * step), z1 = float(z0 + step);
      const float a[6] = {x0, float(y), z1, 0, 1, 0}, b[6] = {x1, float(y), z1, 0, 1, 0};
      const float c[6] = {x1, float(y), z0, 0, 1, 0}, d[6] = {x0, float(y), z0, 0, 1, 0};
      // The corners run counter-clockwise seen from above, which agrees with the upward normal.
      // The sphere and torus keep the same winding seen from outside.
      triangle(a, b, c);
      triangle(a, c, d);
    }
  }
}

void report(int operation, int error, const char* text) {
  std::fprintf(stderr, "%s: %s (%s)\n", pq_operation_name(operation), pq_error_text(error), text);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "render_scene.png";
  // With these sizes the viewport's y offset is (240 - 320) / 2 = -40, so 40 rows of the square
  // fall outside the image at both top and bottom.
  const int width = 320, height = 240;
  pqRegisterErrorCallback(report);
  if (pqOpenContext(PQ_ANY_CONTEXT, width, height, 2 | 8, nullptr, 0) == PQ_ANY_CONTEXT) return 1;
  pqEnable(2);
  pqEnable(1);
  const double from[3] = {0, 2.2, 7}, to[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  pqMatrixMode(2);
  // A square viewport as wide as the image keeps circles round; the clip box is the image.
  pqViewport(0, (height - width) / 2, width, width);
  pqViewCamera(from, to, up, -4, 6, 45, 0, 1);
  pqClearColor(0.08, 0.1, 0.16, 0);
  pqClear(3);
  pqEnable(7);
  const double ambient[4] = {0.12, 0.12, 0.14, 1}, key_colour[4] = {0.95, 0.92, 0.85, 1};
  const double key[4] = {2, 3, 2, 0}, fill_colour[4] = {0.25, 0.3, 0.45, 1}, fill[4] = {-3, 1, 1, 0};
  pqLightModeldv(0, ambient);
  pqLightdv(1, 1, key_colour);
  pqLightdv(1, 2, key);
  pqLightd(1, 0, 1);
  pqLightdv(2, 1, fill_colour);
  pqLightdv(2, 2, fill);
  pqLightd(2, 0, 1);
  floor_tiles(-1.0, 3.0, 6);
  const double red[4] = {0.85, 0.15, 0.1, 1}, gold[4] = {0.85, 0.65, 0.2, 1}, white[4] = {1, 1, 1, 1};
  pqMaterialdv(2, 2, white);
  pqMateriald(2, 3, 40);
  pqMaterialdv(2, 5, red);
  sphere(-1.1, 0.0, 0.2, 1.0, 10);
  // The torus changes two of the three material settings; the white one made for the sphere stays
  // in force.
  pqMateriald(2, 3, 15);
  pqMaterialdv(2, 5, gold);
  torus(1.3, -0.55, -0.3, 0.9, 0.35, 16);
  rh_set_image_output_path(path);
  pqFinish();
  pqCloseContext(PQ_ANY_CONTEXT);
  const rh_frame& frame = rh_last_frame();
  std::printf("rendered %d triangles into %d x %d pixels: %s\n", triangles_drawn, frame.width, frame.height, path);
  // The exit status is 0 when the last frame has the requested width and the error severity is not
  // 3; the height is not compared.
  return frame.width == width && rh_errsev != 3 ? 0 : 1;
}
