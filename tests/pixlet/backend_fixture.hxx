// Shared fixture of the rendering back-end tests: basic rendering started, a 64 x 64 parallel
// view down -z that shows 4 units across (16 pixels a unit), a blue background and one distant
// white light shining along -z; meshes are attached to faces the way the indexed-mesh manager
// attaches them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "makrin.hxx"
#include "meshor.hxx"
#include "pixlet.hxx"
#include "shadix.hxx"
#include "solcore.hxx"

struct mesh_node {
  position at;
  unit_vector normal;
};

// Attaches one polygon over the nodes to the face as its indexed mesh.
inline void attach_polygon_mesh(FACE* face, const std::vector<mesh_node>& nodes) {
  INDEXED_MESH_MANAGER manager;
  const int n = static_cast<int>(nodes.size());
  manager.begin_mesh_output(face, nullptr, nullptr);
  manager.announce_counts(1, n, n);
  std::vector<void*> handles;
  for (int i = 0; i < n; ++i)
    handles.push_back(manager.announce_indexed_node(i, par_pos(0, 0), nodes[i].at, nodes[i].normal));
  manager.start_indexed_polygon(0, n);
  for (int k = 0; k < n; ++k) manager.announce_indexed_polynode(0, k, handles[k]);
  manager.end_mesh_output(face, nullptr, nullptr);
  manager.save_mesh_output(face, nullptr, nullptr);
}

// The corners of a planar face's outer loop in coedge order.
inline std::vector<position> loop_corners(const FACE* face) {
  std::vector<position> corners;
  COEDGE* first = face->loop()->start();
  COEDGE* c = first;
  do {
    corners.push_back(c->start()->geometry()->coords());
    c = c->next();
  } while (c != nullptr && c != first && corners.size() < 64);
  return corners;
}

// Meshes every planar face of the body by one polygon over its corners (normal from the
// polygon's winding).
inline void mesh_planar_faces(BODY* body) {
  for (FACE* face = body->lump()->shell()->first_face(); face != nullptr; face = face->next_face()) {
    const std::vector<position> corners = loop_corners(face);
    const vector normal = (corners[1] - corners[0]) * (corners[2] - corners[1]);
    std::vector<mesh_node> nodes;
    for (const position& p : corners) nodes.push_back({p, unit_vector(normal)});
    attach_polygon_mesh(face, nodes);
  }
}

// The face of the body whose corners all lie at the given z.
inline FACE* face_at_z(BODY* body, double z) {
  for (FACE* face = body->lump()->shell()->first_face(); face != nullptr; face = face->next_face()) {
    bool all = true;
    for (const position& p : loop_corners(face)) all = all && std::fabs(p.z() - z) < 1e-9;
    if (all) return face;
  }
  return nullptr;
}

class BackendTest : public ::testing::Test {
 protected:
  static constexpr int size = 64;

  void SetUp() override {
    ASSERT_EQ(initialize_constructors(), 1);
    ASSERT_EQ(initialize_basic_rendering(), 1);
    ASSERT_TRUE(api_rh_set_resolution(size, size).ok());
    ASSERT_TRUE(api_rh_set_view(position(0, 0, 10), position(0, 0, 0), vector(0, 1, 0), 0, 4.0).ok());
    ASSERT_TRUE(api_rh_set_clipping(1.0, 100.0).ok());
    rh_set_image_output_path("");
    PdbBackground blue;
    blue.colour[2] = 1.0;
    background_ = new RH_BACKGROUND(blue);
    current_background = background_;
    PdbLight light;
    light.type = 1;
    light.location[2] = 10.0;
    light_ = new RH_LIGHT(light);
    ENTITY_LIST lights;
    lights.add(light_);
    rh_set_current_lights(lights);
  }

  void TearDown() override {
    current_background = nullptr;
    current_foreground = nullptr;
    rh_clear_current_lights();
    for (ENTITY* e : owned_) api_del_entity(e);
    api_del_entity(background_);
    api_del_entity(light_);
    terminate_basic_rendering();
    terminate_constructors();
  }

  BODY* block(double side) {
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_cuboid(side, side, side, body).ok());
    owned_.push_back(body);
    return body;
  }
  RH_MATERIAL* material(double r, double g, double b) {
    PdbMaterial record;
    record.colour[0] = r;
    record.colour[1] = g;
    record.colour[2] = b;
    auto* m = new RH_MATERIAL(record);
    owned_.push_back(m);
    return m;
  }

  // Renders the list and answers the frame (RGB rows from the top).
  static const rh_frame& render(const ENTITY_LIST& list) {
    const outcome result = api_rh_render_entities(list, 0);
    EXPECT_TRUE(result.ok()) << result.error_ident();
    return rh_last_frame();
  }
  static const unsigned char* pixel(const rh_frame& frame, int column, int row_from_top) {
    return frame.rgb.data() + (static_cast<size_t>(row_from_top) * frame.width + column) * 3;
  }
  static bool background_pixel(const rh_frame& frame, int column, int row) {
    const unsigned char* p = pixel(frame, column, row);
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
  }

  RH_BACKGROUND* background_ = nullptr;
  RH_LIGHT* light_ = nullptr;
  std::vector<ENTITY*> owned_;
};
