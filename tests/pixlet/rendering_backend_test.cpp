// The rendering back end draws meshed faces through the rasteriser into the extension's frame:
// silhouettes and depth order of a meshed block, the background frame of unmeshed faces,
// shading by render mode, and its refusals and fixed answers.
#include "backend_fixture.hxx"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

struct lit_extent {
  int count = 0;
  int min_column = INT_MAX, max_column = -1, min_row = INT_MAX, max_row = -1;
};

lit_extent non_background(const rh_frame& frame) {
  lit_extent e;
  for (int row = 0; row < frame.height; ++row) {
    for (int column = 0; column < frame.width; ++column) {
      const unsigned char* p = frame.rgb.data() + (static_cast<size_t>(row) * frame.width + column) * 3;
      if (p[0] == 0 && p[1] == 0 && p[2] == 255) continue;
      ++e.count;
      e.min_column = std::min(e.min_column, column);
      e.max_column = std::max(e.max_column, column);
      e.min_row = std::min(e.min_row, row);
      e.max_row = std::max(e.max_row, row);
    }
  }
  return e;
}

// A block spanning -1..1 in x and y, 16 pixels a unit about the centre of the 64 x 64 image,
// covers columns and rows 16..47 exactly.
void expect_centred_block_silhouette(const rh_frame& frame) {
  const lit_extent e = non_background(frame);
  EXPECT_EQ(e.min_column, 16);
  EXPECT_EQ(e.max_column, 47);
  EXPECT_EQ(e.min_row, 16);
  EXPECT_EQ(e.max_row, 47);
  EXPECT_EQ(e.count, 32 * 32);
}

void give_material(ENTITY* entity, RH_MATERIAL* material, int sides = 0) {
  ASSERT_TRUE(api_frame("give_material", [&] {
                auto* attribute = new ATTRIB_RENDER(entity);
                attribute->set_material(material);
                attribute->set_sides(sides);
              }).ok());
}

TEST_F(BackendTest, MeshedBlockGivesItsSilhouette) {
  BODY* body = block(2.0);
  mesh_planar_faces(body);
  ENTITY_LIST list;
  list.add(body);
  const rh_frame& frame = render(list);
  ASSERT_EQ(frame.width, size);
  ASSERT_EQ(frame.height, size);
  expect_centred_block_silhouette(frame);
  // The face towards the light and the eye takes the default material's diffuse 0.75 and its
  // full specular 0.5: white after clamping.
  const unsigned char* centre = pixel(frame, 32, 32);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 255);
  EXPECT_EQ(centre[2], 255);
}

TEST_F(BackendTest, NearerFaceIsInFrontWhateverTheDrawingOrder) {
  BODY* body = block(2.0);
  mesh_planar_faces(body);
  FACE* near_face = face_at_z(body, 1.0);
  FACE* far_face = face_at_z(body, -1.0);
  ASSERT_NE(near_face, nullptr);
  ASSERT_NE(far_face, nullptr);
  // Both double-sided, so that culling cannot hide the far face: only the depth test can.
  give_material(near_face, material(1.0, 0.0, 0.0), 2);
  give_material(far_face, material(0.0, 1.0, 0.0), 2);
  for (const bool far_first : {false, true}) {
    ENTITY_LIST list;
    list.add(far_first ? far_face : near_face);
    list.add(far_first ? near_face : far_face);
    const rh_frame& frame = render(list);
    const unsigned char* centre = pixel(frame, 32, 32);
    // The material's colour times its diffuse factor 1 under the full light; no specular.
    EXPECT_EQ(centre[0], 255) << "far face drawn first: " << far_first;
    EXPECT_EQ(centre[1], 0) << "far face drawn first: " << far_first;
  }
}

TEST_F(BackendTest, UnmeshedFacesGiveTheBackgroundFrame) {
  BODY* body = block(2.0);
  ENTITY_LIST list;
  list.add(body);
  const rh_frame& frame = render(list);
  ASSERT_EQ(frame.rgb.size(), static_cast<size_t>(size * size * 3));
  EXPECT_EQ(non_background(frame).count, 0);
}

TEST_F(BackendTest, RenderIntegerReachesTheImageOutput) {
  ENTITY_LIST empty;
  ASSERT_TRUE(api_rh_render_entities(empty, 17).ok());
  EXPECT_EQ(rh_last_frame().render_integer, 17);
}

// One triangle on a sphere face, seen from +z, with the sphere's radial normals at its corners.
class ShadingTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(api_make_sphere(2.0, sphere_).ok());
    owned_.push_back(sphere_);
    std::vector<mesh_node> nodes;
    for (const auto& [x, y] : {std::pair{-1.2, -1.0}, std::pair{1.2, -1.0}, std::pair{0.0, 1.3}}) {
      const position p(x, y, std::sqrt(4.0 - x * x - y * y));
      nodes.push_back({p, unit_vector(p - position(0, 0, 0))});
    }
    attach_polygon_mesh(sphere_->lump()->shell()->first_face(), nodes);
  }
  // The red values of the pixels well inside the triangle.
  std::vector<int> interior_reds(int mode) {
    EXPECT_TRUE(api_rh_set_render_mode(mode).ok());
    ENTITY_LIST list;
    list.add(sphere_);
    const rh_frame& frame = render(list);
    std::vector<int> reds;
    // Rows 26..44 from the top and columns 26..38 lie inside the triangle at 16 pixels a unit.
    for (int row = 26; row <= 44; ++row)
      for (int column = 26; column <= 38; ++column) reds.push_back(pixel(frame, column, row)[0]);
    return reds;
  }
  BODY* sphere_ = nullptr;
};

TEST_F(ShadingTest, RenderModeZeroShadesEachPolygonFlat) {
  const std::vector<int> reds = interior_reds(0);
  const auto [low, high] = std::minmax_element(reds.begin(), reds.end());
  EXPECT_GT(*low, 100);  // lit, not background
  EXPECT_LE(*high - *low, 1);
}

TEST_F(ShadingTest, RenderModeTwoInterpolatesTheVertexNormals) {
  const std::vector<int> reds = interior_reds(2);
  const auto [low, high] = std::minmax_element(reds.begin(), reds.end());
  EXPECT_GT(*low, 100);
  EXPECT_GE(*high - *low, 8);
}

TEST(BackendBeforeStart, RenderBeforeInitialisationGivesItsInterfaceError) {
  ENTITY_LIST list;
  const outcome without_backend = api_rh_render_entities(list, 0);
  EXPECT_EQ(without_backend.error_number(), shadix_intrface_errmod.message_code(44));
  br_callback unregistered;
  add_rbase_cb(&unregistered);
  const outcome uninitialised = api_rh_render_entities(list, 0);
  remove_rbase_cb(&unregistered);
  EXPECT_EQ(uninitialised.error_number(), shadix_intrface_errmod.message_code(45));
  EXPECT_STREQ(uninitialised.error_ident(), "RH_NOT_INITIALISED");
}

TEST_F(BackendTest, ModesAndControlVariablesFollowTheirRanges) {
  br_callback* backend = basic_rendering_backend();
  ASSERT_NE(backend, nullptr);
  int mode = -1;
  EXPECT_EQ(backend->set_render_mode(5), 1);
  EXPECT_EQ(backend->get_render_mode(mode), 1);
  EXPECT_EQ(mode, 2);
  Render_Arg value(99);
  EXPECT_EQ(backend->get_control_variable(7, value), 1);
  EXPECT_EQ(value, Render_Arg(99));
  EXPECT_EQ(backend->get_control_variable(3, value), 1);
  EXPECT_EQ(value, Render_Arg(0.05));
  EXPECT_EQ(backend->set_control_variable(7, value), 1);
  EXPECT_EQ(rh_errno, shadix_intrface_errmod.message_code(36));
  EXPECT_EQ(backend->set_output_mode(4), 1);
  EXPECT_EQ(rh_errno, shadix_intrface_errmod.message_code(35));
  EXPECT_EQ(backend->get_output_mode(mode), 1);
  EXPECT_EQ(mode, 0);
}

TEST_F(BackendTest, DepthOutputModeHandsOutDepthRows) {
  BODY* body = block(2.0);
  mesh_planar_faces(body);
  ENTITY_LIST list;
  list.add(body);
  ASSERT_TRUE(api_rh_set_output_mode(1).ok());
  const rh_frame& frame = render(list);
  ASSERT_TRUE(api_rh_set_output_mode(0).ok());
  // Depth rows as grey: the cleared far depth is white, the block nearer and darker.
  EXPECT_EQ(pixel(frame, 2, 2)[0], 255);
  EXPECT_LT(pixel(frame, 32, 32)[0], 255);
}

TEST_F(BackendTest, LightsWithoutHandleAreRefusedForShadows) {
  br_callback* backend = basic_rendering_backend();
  RH_LIGHT* bare = new RH_LIGHT();
  owned_.push_back(bare);
  ENTITY_LIST list;
  EXPECT_EQ(backend->create_light_shadow(bare, list), 0);
  EXPECT_EQ(rh_errno, shadix_intrface_errmod.message_code(24));
  EXPECT_EQ(backend->delete_light_shadow(nullptr), 0);
  EXPECT_EQ(backend->create_light_shadow(light_, list), 1);
}

TEST_F(BackendTest, CubeEnvironmentGetsTheFixedHandle) {
  br_callback* backend = basic_rendering_backend();
  ENTITY_LIST list;
  RH_ENVIRONMENT_MAP* map = nullptr;
  EXPECT_EQ(backend->render_cube_environment(list, 32, position(0, 0, 0), map), 1);
  ASSERT_NE(map, nullptr);
  owned_.push_back(map);
  EXPECT_EQ(map->check_handle(), 1);
  const auto* record = static_cast<const PdbEnvironment*>(map->handle());
  EXPECT_EQ(record->backend_handle, br_cube_env_handle);
}

TEST_F(BackendTest, ShadixImageReadIsBoundedByTheCallersBuffer) {
  br_callback* backend = basic_rendering_backend();
  unsigned char buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), 0xAB);
  // 4 x 4 x 3 bytes asked for, 10 available: only those 10 are written.
  backend->read_shadix_image("any.img", 4, 4, 3, buffer, 10);
  EXPECT_TRUE(std::all_of(buffer, buffer + 10, [](unsigned char b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(buffer + 10, buffer + 16, [](unsigned char b) { return b == 0xAB; }));
  int width = 7, height = 7;
  backend->read_shadix_image_size("any.img", width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST(BasicRenderingStart, CountedStartsKeepTheBackEndRegistered) {
  ASSERT_EQ(initialize_basic_rendering(), 1);
  ASSERT_EQ(initialize_basic_rendering(), 1);
  br_callback* backend = basic_rendering_backend();
  EXPECT_EQ(rh_active_backend(), backend);
  int mode = -1;
  EXPECT_EQ(backend->get_render_mode(mode), 1);
  EXPECT_EQ(mode, 2);  // the start sets render mode 2
  EXPECT_EQ(terminate_basic_rendering(), 1);
  EXPECT_EQ(rh_active_backend(), backend);
  EXPECT_EQ(terminate_basic_rendering(), 1);
  EXPECT_EQ(rh_active_backend(), nullptr);
  EXPECT_EQ(basic_rendering_backend(), nullptr);
  EXPECT_EQ(terminate_basic_rendering(), 0);
  EXPECT_TRUE(api_initialize_basic_rendering().ok());
  EXPECT_TRUE(api_terminate_basic_rendering().ok());
  EXPECT_FALSE(api_terminate_basic_rendering().ok());
}

}  // namespace

namespace {

TEST_F(BackendTest, BodyTransformMovesTheSilhouette) {
  BODY* body = block(2.0);
  // Moving a body drops the meshes of its faces, so the block is meshed after the move, in its
  // own coordinates.
  ASSERT_TRUE(api_apply_transf(body, transf(matrix::identity(), 1.0, vector(1.0, 0.5, 0.0))).ok());
  mesh_planar_faces(body);
  ENTITY_LIST list;
  list.add(body);
  const lit_extent e = non_background(render(list));
  // One unit right is 16 pixels right; half a unit up is 8 rows nearer the top.
  EXPECT_EQ(e.min_column, 32);
  EXPECT_EQ(e.max_column, 63);
  EXPECT_EQ(e.min_row, 8);
  EXPECT_EQ(e.max_row, 39);
}

TEST_F(BackendTest, SubImageLimitsTheDrawing) {
  BODY* body = block(2.0);
  mesh_planar_faces(body);
  ASSERT_TRUE(api_rh_set_sub_image(0, 31, 0, 63).ok());
  ENTITY_LIST list;
  list.add(body);
  const rh_frame& frame = render(list);
  // Inside the sub-image the block's left half on the background; outside it nothing was
  // cleared or drawn.
  int block_pixels = 0, untouched = 0;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      const unsigned char* p = pixel(frame, column, row);
      if (p[0] == 255) ++block_pixels;
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
        ++untouched;
        EXPECT_GE(column, 32);
      }
    }
  }
  EXPECT_EQ(block_pixels, 16 * 32);
  EXPECT_EQ(untouched, 32 * 64);
}

// Perspective views narrow the clipping planes to the model; the block stays whole whether it
// lies in front of the eye or reaches behind it.
TEST_F(BackendTest, PerspectiveViewsFitTheirClippingToTheModel) {
  BODY* body = block(2.0);
  mesh_planar_faces(body);
  ENTITY_LIST list;
  list.add(body);
  ASSERT_TRUE(api_rh_set_clipping(0.1, 1000.0).ok());
  ASSERT_TRUE(api_rh_set_view(position(0, 0, 10), position(0, 0, 0), vector(0, 1, 0), 1, 20.0).ok());
  const lit_extent in_front = non_background(render(list));
  EXPECT_GT(in_front.count, 0);
  EXPECT_EQ(in_front.min_column + in_front.max_column, 63);  // centred
  EXPECT_EQ(in_front.min_row + in_front.max_row, 63);
  // The near face at distance 9 seen at 20 degrees: 2 / (2 * 9 * tan 10 degrees) of the width.
  const double expected = 64.0 * 2.0 / (2.0 * 9.0 * std::tan(10.0 * M_PI / 180.0));
  EXPECT_NEAR(in_front.max_column - in_front.min_column + 1, expected, 2.0);
  // A second block behind the eye: its depth extent is measured, and the block in front is
  // drawn as before.
  BODY* behind = block(2.0);
  ASSERT_TRUE(api_apply_transf(behind, transf(matrix::identity(), 1.0, vector(0.0, 0.0, 20.0))).ok());
  mesh_planar_faces(behind);
  list.add(behind);
  const lit_extent with_behind = non_background(render(list));
  EXPECT_EQ(with_behind.count, in_front.count);
  EXPECT_EQ(with_behind.min_column, in_front.min_column);
}

TEST_F(BackendTest, LinearFogBlendsTowardsItsColour) {
  BODY* body = block(2.0);
  mesh_planar_faces(body);
  give_material(body, material(1.0, 0.0, 0.0));
  ENTITY_LIST list;
  list.add(body);
  const int clear_red = pixel(render(list), 32, 32)[0];
  PdbForeground fog;
  fog.type = 1;
  fog.start = 0.0;
  fog.end = 20.0;  // the near face at 9 from the eye is under half fogged
  fog.colour[0] = 0.0;
  fog.colour[1] = 1.0;
  fog.colour[2] = 0.0;
  auto* foreground = new RH_FOREGROUND(fog);
  owned_.push_back(foreground);
  current_foreground = foreground;
  const unsigned char* fogged = pixel(render(list), 32, 32);
  EXPECT_EQ(clear_red, 255);
  EXPECT_LT(fogged[0], 255);
  EXPECT_GT(fogged[1], 0);
}

}  // namespace

namespace {

// A face without a material after one with a material is drawn with the default material
// again, and a material shared by two faces colours both.
TEST_F(BackendTest, MaterialsFollowTheFacesThatCarryThem) {
  RH_MATERIAL* red = material(1.0, 0.0, 0.0);
  const double offsets[3] = {-1.5, 0.0, 1.5};
  ENTITY_LIST list;
  for (int i = 0; i < 3; ++i) {
    BODY* body = block(1.0);
    ASSERT_TRUE(api_apply_transf(body, transf(matrix::identity(), 1.0, vector(offsets[i], 0.0, 0.0))).ok());
    mesh_planar_faces(body);
    if (i != 1) give_material(body, red);
    list.add(body);
  }
  const rh_frame& frame = render(list);
  const int columns[3] = {8, 32, 56};  // the centres of the three blocks
  for (int i = 0; i < 3; ++i) {
    const unsigned char* p = pixel(frame, columns[i], 32);
    EXPECT_EQ(p[0], 255) << "block " << i;
    EXPECT_EQ(p[1], i == 1 ? 255 : 0) << "block " << i;
  }
}

}  // namespace

namespace {

// A block faceted by the faceter with the indexed-mesh manager current renders like the block
// meshed by hand: the same silhouette, white where it faces the light.
TEST_F(BackendTest, FacetedBlockGivesItsSilhouette) {
  BODY* body = block(2.0);
  MESH_MANAGER* previous = nullptr;
  ASSERT_TRUE(api_get_mesh_manager(previous).ok());
  INDEXED_MESH_MANAGER manager;
  ASSERT_TRUE(api_set_mesh_manager(&manager).ok());
  const outcome faceted = api_facet_entity(body);
  ASSERT_TRUE(api_set_mesh_manager(previous).ok());
  ASSERT_TRUE(faceted.ok()) << faceted.error_ident();
  ENTITY_LIST list;
  list.add(body);
  const rh_frame& frame = render(list);
  expect_centred_block_silhouette(frame);
  EXPECT_EQ(pixel(frame, 32, 32)[0], 255);
}

}  // namespace
