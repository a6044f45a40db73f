// Lighting values of flat polygons: diffuse at an angle, scaling above 1, spot edges,
// fog, and the parameter checks of lights and materials.
#include "raster_fixture.hxx"

#include <cmath>

namespace {

constexpr int size = 32;
constexpr double degree = 0.017453292519943334;

class LightingTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_cleared_window(size));
    const double black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    pqLightModeldv(0, black);
    pqMaterialdv(2, 1, white);
    pqEnable(7);
  }
  // A square at depth 0.5 facing the viewer's side (its lit normal is -z).
  static void square() {
    const float v[] = {0, 0, 0.5f, 32, 0, 0.5f, 32, 32, 0.5f, 0, 32, 0.5f};
    pqPolygon3Df(0, 3, 4, v, nullptr);
  }
  static void directional_light(int light, const double* towards, const double* colour) {
    const double direction[4] = {towards[0], towards[1], towards[2], 0};
    pqLightdv(light, 1, colour);
    pqLightdv(light, 2, direction);
    pqLightd(light, 0, 1.0);
  }
};

TEST_F(LightingTest, WhiteLightAtFortyFiveDegrees) {
  const double towards[3] = {0, 1, -1}, white[4] = {1, 1, 1, 1};
  directional_light(1, towards, white);
  square();
  const int expected = static_cast<int>(255.0 * std::cos(45 * degree));  // 180.3
  EXPECT_EQ(expected, 180);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel(size, size, 16, 16)[i], expected);
}

TEST_F(LightingTest, SumsAboveOneKeepTheirHue) {
  struct scaling_case {
    std::vector<std::array<double, 4>> lights;
    std::array<int, 3> expected;
  } cases[] = {
      {{{1, 1, 1, 1}, {1, 1, 1, 1}}, {255, 255, 255}},
      {{{2, 1, 0.5, 1}}, {255, 127, 63}},
      {{{0.5, 0.25, 0, 1}}, {127, 63, 0}},
  };
  const double straight[3] = {0, 0, -1};
  for (const scaling_case& k : cases) {
    for (int l = 0; l < 16; ++l) pqLightd(l, 0, 0.0);
    for (std::size_t l = 0; l < k.lights.size(); ++l) directional_light(static_cast<int>(l) + 1, straight, k.lights[l].data());
    pqClear(3);
    square();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel(size, size, 16, 16)[i], k.expected[i]) << "channel " << i;
  }
}

TEST_F(LightingTest, SpotWithSmoothEdgeScalesBetweenInnerAndOuterCone) {
  // A spot 10 units in front of the square, cut-off 30, spread 10, exponent 0; the triangle's
  // corners lie 25 degrees off the axis, so every pixel gets the same smooth-edge factor.
  const double height = 10.0, radius = height * std::tan(25 * degree);
  const double position[4] = {16, 16, 0.5 - height, 1}, axis[3] = {0, 0, 1}, white[4] = {1, 1, 1, 1};
  pqLightdv(1, 1, white);
  pqLightdv(1, 2, position);
  pqLightdv(1, 3, axis);
  pqLightd(1, 5, 30);
  pqLightd(1, 6, 10);
  pqLightd(1, 0, 1);
  std::vector<float> v;
  for (int k = 0; k < 3; ++k) {
    const double a = (90 + 120 * k) * degree;
    v.insert(v.end(), {float(16 + radius * std::cos(a)), float(16 + radius * std::sin(a)), 0.5f});
  }
  pqPolygon3Df(0, 3, 3, v.data(), nullptr);
  const double factor = (std::cos(25 * degree) - std::cos(30 * degree)) / (std::cos(20 * degree) - std::cos(30 * degree));
  EXPECT_NEAR(factor, 0.547, 0.001);
  const int expected = static_cast<int>(255.0 * factor * std::cos(25 * degree));
  EXPECT_NEAR(pixel(size, size, 16, 16)[0], expected, 1);
  EXPECT_NEAR(pixel(size, size, 16, 15)[1], expected, 1);
}

TEST_F(LightingTest, VertexAtThePositionalLightReceivesNothingFromIt) {
  const double position[4] = {16, 16, 0.5, 1}, white[4] = {1, 1, 1, 1};
  pqLightdv(1, 1, white);
  pqLightdv(1, 2, position);
  pqLightd(1, 0, 1);
  // Per-vertex colours: the one vertex at the light is black, the others are lit.
  const float v[] = {16, 16, 0.5f, 31, 16, 0.5f, 16, 31, 0.5f};
  pqEnable(15);
  EXPECT_EQ(last_error(), PQ_ERR_NO_CAPABILITY);  // per-vertex shading needs capability 0x10
  pqPolygon3Df(0, 3, 3, v, nullptr);
  EXPECT_LT(pixel(size, size, 16, 16)[0], 20);
}

TEST_F(LightingTest, WithLightingOffTheColourIsTheDiffuseAndFogIsIgnored) {
  pqDisable(7);
  const double diffuse[4] = {0.5, 0.25, 1, 1}, fog[4] = {1, 0, 0, 0};
  pqMaterialdv(2, 1, diffuse);
  pqEnable(4);
  pqFogdv(4, fog);
  square();
  EXPECT_EQ(pixel(size, size, 16, 16)[0], 127);
  EXPECT_EQ(pixel(size, size, 16, 16)[1], 63);
  EXPECT_EQ(pixel(size, size, 16, 16)[2], 255);
}

TEST_F(LightingTest, LinearFogTurnsFarSurfacesToTheFogColour) {
  const double towards[3] = {0, 0, -1}, white[4] = {1, 1, 1, 1}, fog[4] = {0, 0, 1, 0};
  directional_light(1, towards, white);
  pqEnable(4);
  pqFogd(0, 0);
  pqFogd(2, 0.0);
  pqFogd(3, 0.1);  // the square lies farther than the fog end
  pqFogdv(4, fog);
  square();
  EXPECT_EQ(pixel(size, size, 16, 16)[0], 0);
  EXPECT_EQ(pixel(size, size, 16, 16)[2], 255);
}

TEST_F(LightingTest, ParameterChecksGiveTheirTexts) {
  struct check_case {
    void (*call)();
    int error;
    const char* text;
  } cases[] = {
      {[] { pqLightd(0, 5, 180); }, 0, ""},
      {[] { pqLightd(0, 5, 120); }, PQ_ERR_INVALID_VALUE, "120.000000 > 90.000000"},
      {[] { pqLightd(0, 4, -1); }, PQ_ERR_INVALID_VALUE, "-1.000000 < 0.000000"},
      {[] { pqLightd(0, 1, 0.5); }, PQ_ERR_INVALID_SYMBOL, "symbol is 1"},
      {[] { pqLightd(16, 0, 1); }, PQ_ERR_INVALID_SYMBOL, "symbol is 16"},
      {[] { pqFogd(0, 3); }, PQ_ERR_INVALID_SYMBOL, "symbol is 3"},
      {[] { pqMateriald(3, 3, 1); }, PQ_ERR_INVALID_SYMBOL, "symbol is 3"},
      {[] { const double zero[3] = {0, 0, 0}; pqLightdv(2, 3, zero); }, PQ_ERR_INVALID_VALUE,
       "0.000000,0.000000,0.000000 transforms to 0,0,0"},
      {[] { const double bad[4] = {0.5, 2, 0, 1}; pqMaterialdv(0, 4, bad); }, PQ_ERR_INVALID_VALUE,
       "color is 0.500000 2.000000 0.000000 1.000000"},
  };
  for (const check_case& k : cases) {
    recorded_errors().clear();
    k.call();
    EXPECT_EQ(last_error(), k.error) << k.text;
    EXPECT_EQ(last_text(), k.text);
  }
  double cutoff = 0;
  pqGetLightdv(0, 5, &cutoff);
  EXPECT_EQ(cutoff, 180.0);  // the refused 120 did not replace it
  pqFogd(0, 2.7);
  int mode = 0;
  pqGetlv(17, &mode);
  EXPECT_EQ(mode, 2);
}

TEST_F(LightingTest, LightColourIsStoredWithItsScaledForm) {
  const double colour[4] = {2, 1, 0, 1};
  pqLightdv(3, 1, colour);
  double stored[4];
  pqGetLightdv(3, 1, stored);
  EXPECT_EQ(stored[0], 2.0);
  EXPECT_EQ(stored[1], 1.0);
}

TEST_F(LightingTest, SpecularHighlightAppearsWithShininess) {
  const double towards[3] = {0, 0, -1}, white[4] = {1, 1, 1, 1}, grey[4] = {0.5, 0.5, 0.5, 1};
  pqMaterialdv(2, 1, grey);
  directional_light(1, towards, white);
  square();
  const int matte = pixel(size, size, 16, 16)[0];
  EXPECT_EQ(matte, 127);
  pqMateriald(2, 3, 10);
  pqClear(3);
  square();
  EXPECT_EQ(pixel(size, size, 16, 16)[0], 255);  // 0.5 diffuse + 1.0 specular, scaled
}

}  // namespace

namespace {

TEST_F(LightingTest, UnitNormalFlagSkipsRenormalisation) {
  // Vertex normals of length 2 with polygon type 4 are used as given (twice the light); with
  // polygon type 0 they are renormalised.
  const double towards[3] = {0, 0, -1}, white[4] = {1, 1, 1, 1}, dim[4] = {0.3, 0.3, 0.3, 1};
  pqMaterialdv(2, 1, dim);
  directional_light(1, towards, white);
  const float v[] = {0, 0, 0.5f, 0, 0, 2, 32, 0, 0.5f, 0, 0, 2, 32, 32, 0.5f, 0, 0, 2, 0, 32, 0.5f, 0, 0, 2};
  // The square is back-facing here, so its vertex normals are turned to -z for shading.
  pqPolygon3Df(4, 0x206, 4, v, nullptr);
  EXPECT_NEAR(pixel(size, size, 16, 16)[0], 153, 1);
  pqClear(3);
  pqPolygon3Df(0, 0x206, 4, v, nullptr);
  EXPECT_NEAR(pixel(size, size, 16, 16)[0], 76, 1);
}

}  // namespace
