// Rasteriser throughput at 512 x 512: filled, lit, depth-tested triangles of two sizes, and
// lines; and whole renderings by the rendering back end of a meshed sphere. Each figure reports
// the triangle area, line length or triangle count it was measured on.
#include "makrin.hxx"
#include "meshor.hxx"
#include "pixlet.hxx"
#include "shadix.hxx"
#include "solcore.hxx"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int size = 512;

void quiet(int, int, const char*) {}

// Opens a 512 x 512 context with depth test and one directional light, in window space.
void open_lit_context() {
  pqRegisterErrorCallback(quiet);
  pqOpenContext(PQ_ANY_CONTEXT, size, size, 2 | 8, nullptr, 0);
  pqMatrixMode(2);
  pqTranslate(-1, -1, -1);
  pqScale(2.0 / size, 2.0 / size, 2.0);
  pqEnable(2);
  pqEnable(7);
  const double towards[4] = {0.3, 0.4, -1, 0}, white[4] = {1, 1, 1, 1}, red[4] = {0.8, 0.2, 0.2, 1};
  pqLightdv(1, 1, white);
  pqLightdv(1, 2, towards);
  pqLightd(1, 0, 1);
  pqMaterialdv(2, 5, red);
  pqClear(3);
}

// Triangles with per-vertex normals (the rendering back end's form), laid over the image in a
// grid, each a right triangle with legs of `leg` pixels, at depths that vary so that the depth
// test both passes and fails.
std::vector<float> triangle_grid(double leg, int count) {
  std::vector<float> v;
  const int per_row = std::max(1, static_cast<int>((size - 2) / leg));
  for (int t = 0; t < count; ++t) {
    const double x = 1 + (t % per_row) * leg * 0.7, y = 1 + ((t / per_row) % per_row) * leg * 0.7;
    const float z = 0.2f + 0.6f * static_cast<float>((t * 37) % 100) / 100.0f;
    const float n[3] = {0.1f, 0.2f, -0.97f};
    const float corners[3][2] = {{float(x), float(y)}, {float(std::fmod(x + leg, size - 1)), float(y)},
                                 {float(x), float(std::fmod(y + leg, size - 1))}};
    for (const auto& c : corners) v.insert(v.end(), {c[0], c[1], z, n[0], n[1], n[2]});
  }
  return v;
}

void filled_lit_triangles(benchmark::State& state) {
  const double leg = static_cast<double>(state.range(0));
  open_lit_context();
  const int count = 1000;
  const std::vector<float> v = triangle_grid(leg, count);
  for (auto _ : state) {
    for (int t = 0; t < count; ++t) pqPolygon3Df(4, 0x206, 3, v.data() + 18 * t, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["triangle_area_pixels"] = leg * leg / 2;
  state.counters["triangles_per_second"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
  pqCloseContext(PQ_ANY_CONTEXT);
}
BENCHMARK(filled_lit_triangles)->Arg(4)->Arg(200)->Unit(benchmark::kMicrosecond);

void lines(benchmark::State& state) {
  open_lit_context();
  pqDisable(7);
  const int count = 1000;
  const double length = static_cast<double>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const double angle = i * 0.01;
      const double x = 256 - length / 2 * std::cos(angle), y = 256 - length / 2 * std::sin(angle);
      pqLine3D(x, y, 0.5, x + length * std::cos(angle), y + length * std::sin(angle), 0.4);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["line_length_pixels"] = length;
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
  pqCloseContext(PQ_ANY_CONTEXT);
}
BENCHMARK(lines)->Arg(20)->Arg(400)->Unit(benchmark::kMicrosecond);

// A latitude-longitude mesh of triangles over a sphere of radius 10 with radial normals,
// attached to its face the way the indexed-mesh manager attaches meshes.
int attach_sphere_mesh(FACE* face, int around, int up) {
  INDEXED_MESH_MANAGER manager;
  const int nodes = around * (up + 1), triangles = 2 * around * up;
  manager.begin_mesh_output(face, nullptr, nullptr);
  manager.announce_counts(triangles, nodes, 3 * triangles);
  std::vector<void*> handles;
  for (int j = 0; j <= up; ++j) {
    const double v = -M_PI / 2 + M_PI * j / up;
    for (int i = 0; i < around; ++i) {
      const double u = 2 * M_PI * i / around;
      const unit_vector n(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
      handles.push_back(manager.announce_indexed_node(static_cast<int>(handles.size()), par_pos(u, v),
                                                      position(0, 0, 0) + 10.0 * n, n));
    }
  }
  int polygon = 0;
  for (int j = 0; j < up; ++j) {
    for (int i = 0; i < around; ++i) {
      const int a = j * around + i, b = j * around + (i + 1) % around;
      const int corners[2][3] = {{a, b, b + around}, {a, b + around, a + around}};
      for (const auto& corner : corners) {
        manager.start_indexed_polygon(polygon, 3);
        for (int k = 0; k < 3; ++k) manager.announce_indexed_polynode(polygon, k, handles[corner[k]]);
        ++polygon;
      }
    }
  }
  manager.end_mesh_output(face, nullptr, nullptr);
  manager.save_mesh_output(face, nullptr, nullptr);
  return triangles;
}

void rendered_sphere(benchmark::State& state) {
  initialize_constructors();
  initialize_basic_rendering();
  api_rh_set_resolution(size, size);
  api_rh_set_view(position(0, 0, 40), position(0, 0, 0), vector(0, 1, 0), 1, 40.0);
  PdbLight record;
  record.type = 1;
  record.location[0] = 10;
  record.location[2] = 40;
  RH_LIGHT* light = new RH_LIGHT(record);
  ENTITY_LIST lights;
  lights.add(light);
  rh_set_current_lights(lights);
  rh_set_image_output_path("");
  BODY* sphere = nullptr;
  api_make_sphere(10.0, sphere);
  const int around = static_cast<int>(state.range(0));
  const int triangles = attach_sphere_mesh(sphere->lump()->shell()->first_face(), around, around / 2);
  ENTITY_LIST list;
  list.add(sphere);
  for (auto _ : state) {
    api_rh_render_entities(list, 0);
    benchmark::ClobberMemory();
  }
  state.counters["triangles"] = triangles;
  state.counters["image_pixels"] = size * size;
  rh_clear_current_lights();
  api_del_entity(sphere);
  api_del_entity(light);
  terminate_basic_rendering();
  terminate_constructors();
}
BENCHMARK(rendered_sphere)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
