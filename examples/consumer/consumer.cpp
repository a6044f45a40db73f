// A block minus a cylinder, faceted into an ASCII STL file: a small program that uses only the
// installed headers and libraries of the family. It prints what it made and exits nonzero when
// a step fails or the body is not what the cut must give.
#include <makrin.hxx>
#include <meshor.hxx>
#include <setrix.hxx>
#include <solcore.hxx>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

bool report(const char* step, const outcome& result) {
    if (result.ok()) return true;
    std::fprintf(stderr, "%s failed: %s: %s\n", step, result.error_ident(), result.error_message());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "block_minus_cylinder.stl";
    if (!report("starting the constructors", api_initialize_constructors())) return 1;
    if (!report("starting the Booleans", api_initialize_booleans())) return 1;
    if (!report("starting the faceter", api_initialize_faceter())) return 1;

    // A 20 mm cube with a hole of radius 5 through it along z.
    BODY* block = nullptr;
    BODY* cylinder = nullptr;
    if (!report("making the block", api_solid_block(position(-10, -10, -10), position(10, 10, 10), block))) return 1;
    if (!report("making the cylinder",
                api_solid_cylinder_cone(position(0, 0, -20), position(0, 0, 20), 5, 5, 5, nullptr, cylinder)))
        return 1;
    if (!report("subtracting", api_boolean(cylinder, block, bool_subtract))) return 1;

    ENTITY_LIST faces;
    get_faces(block, faces);
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    if (!report("measuring", api_body_mass_pr(block, position(), unit_vector(0, 0, 1), 0, 1e-6, volume, centroid,
                                               inertia, nullptr, nullptr, accuracy)))
        return 1;
    const double expected = 20.0 * 20.0 * 20.0 - std::numbers::pi * 25.0 * 20.0;

    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    outcome faceted;
    {
        STL_MESH_MANAGER stl;
        stl.set_output_file(out);
        api_set_mesh_manager(&stl);
        faceted = api_facet_entity(block);
        api_set_mesh_manager(nullptr);
    }
    std::fclose(out);
    if (!report("faceting", faceted)) return 1;

    std::printf("block minus cylinder: %d faces, volume %.6f (expected %.6f), written to %s\n",
                faces.iteration_count(), volume, expected, path);
    api_del_entity(block);
    api_terminate_faceter();
    api_terminate_booleans();
    api_terminate_constructors();
    const bool right = faces.iteration_count() == 7 && std::fabs(volume - expected) < 1e-3 * expected;
    if (!right) std::fprintf(stderr, "the cut is not a cube with a round hole\n");
    return right ? 0 : 1;
}
