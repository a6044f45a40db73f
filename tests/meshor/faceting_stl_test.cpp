// Faceting with the refinement's defaults (a grid inside each face, triangles at its fringe)
// written by the STL manager: the file read back is conforming (every mesh edge used once in each
// direction, so no node of one facet lies inside the side of another) and every facet lies
// within the surface tolerance of the true surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "solcore/surface.hxx"

namespace {

// The facets of an ASCII STL file; nodes are merged by their text, so that two facets share a
// node exactly when the file gives both the same point.
struct stl_facets {
    std::vector<position> nodes;
    std::vector<std::vector<int>> loops;

    explicit stl_facets(std::FILE* fp) {
        std::map<std::string, int> numbers;
        char line[512];
        while (std::fgets(line, sizeof line, fp) != nullptr) {
            if (std::strstr(line, "outer loop") != nullptr) loops.emplace_back();
            const char* v = std::strstr(line, "vertex");
            if (v == nullptr || loops.empty()) continue;
            double x = 0.0, y = 0.0, z = 0.0;
            if (std::sscanf(v + 6, "%lf %lf %lf", &x, &y, &z) != 3) continue;
            std::string key(v + 6);
            auto [it, added] = numbers.emplace(key, static_cast<int>(nodes.size()));
            if (added) nodes.emplace_back(x, y, z);
            loops.back().push_back(it->second);
        }
    }

    // Edges not used exactly once in each direction.
    int unmatched_edges() const {
        return global_mesh_collector::unmatched_loop_edges(loops, [](const std::vector<int>& l) -> const std::vector<int>& { return l; });
    }

    // The largest distance from the surface over the centroid, edge midpoints and quarter-median
    // points of each triangle; a quadrilateral is measured split along either diagonal, a larger
    // loop as a fan from each of its nodes.
    template <class Distance>
    double max_deviation(Distance distance) const {
        double worst = 0.0;
        const double weights[][3] = {{1. / 3, 1. / 3, 1. / 3}, {.5, .5, 0}, {0, .5, .5}, {.5, 0, .5},
                                     {.5, .25, .25},       {.25, .5, .25}, {.25, .25, .5}};
        for (const std::vector<int>& loop : loops) {
            const std::size_t n = loop.size();
            for (std::size_t apex = 0; apex < (n == 3 ? 1 : n); ++apex)
                for (std::size_t k = 1; k + 1 < n; ++k) {
                    const position& a = nodes[loop[apex]];
                    const position& b = nodes[loop[(apex + k) % n]];
                    const position& c = nodes[loop[(apex + k + 1) % n]];
                    for (const auto& w : weights) {
                        const position q(w[0] * a.x() + w[1] * b.x() + w[2] * c.x(),
                                         w[0] * a.y() + w[1] * b.y() + w[2] * c.y(),
                                         w[0] * a.z() + w[1] * b.z() + w[2] * c.z());
                        worst = std::max(worst, distance(q));
                    }
                }
        }
        return worst;
    }

    double enclosed_volume() const {
        double volume = 0.0;
        const position origin(0, 0, 0);
        for (const std::vector<int>& loop : loops)
            for (std::size_t k = 1; k + 1 < loop.size(); ++k)
                volume += ((nodes[loop[0]] - origin) % ((nodes[loop[k]] - origin) * (nodes[loop[k + 1]] - origin))) / 6.0;
        return volume;
    }
};

struct stl_case {
    const char* name;
    double surface_tol;
    bool torus;  // else a sphere of radius 10
};

// The STL manager prints seven significant digits: a point near 10 from the origin moves by up
// to 5e-6 in each coordinate when written.
constexpr double print_resolution = 1e-5;

TEST(FacetingStl, DefaultRefinementMeetsTheToleranceAndIsConforming) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    constexpr double pi = 3.14159265358979323846;
    const stl_case cases[] = {{"sphere r10 at 0.1", 0.1, false},
                              {"sphere r10 at 0.01", 0.01, false},
                              {"sphere r10 at 0.001", 0.001, false},
                              {"torus 10/2 at 0.01", 0.01, true}};
    for (const stl_case& c : cases) {
        SCOPED_TRACE(c.name);
        REFINEMENT* r = nullptr;
        ASSERT_TRUE(api_create_refinement(r).ok());
        r->set_surface_tol(c.surface_tol);
        r->set_normal_tol(28.65);
        ASSERT_TRUE(api_set_default_refinement(r).ok());
        BODY* body = nullptr;
        ASSERT_TRUE((c.torus ? api_make_torus(10, 2, body) : api_make_sphere(10, body)).ok());
        std::FILE* fp = std::tmpfile();
        ASSERT_NE(fp, nullptr);
        {
            STL_MESH_MANAGER stl;
            stl.set_output_file(fp);
            ASSERT_TRUE(api_set_mesh_manager(&stl).ok());
            EXPECT_TRUE(api_facet_entity(body).ok());
            ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
        }
        std::rewind(fp);
        const stl_facets facets(fp);
        std::fclose(fp);
        EXPECT_GT(facets.loops.size(), 100u);
        EXPECT_EQ(facets.unmatched_edges(), 0);
        const auto from_surface = [&](const position& q) {
            if (!c.torus) return std::fabs((q - position(0, 0, 0)).len() - 10.0);
            const double ring = std::hypot(q.x(), q.y()) - 10.0;
            return std::fabs(std::hypot(ring, q.z()) - 2.0);
        };
        EXPECT_LE(facets.max_deviation(from_surface), c.surface_tol + print_resolution);
        const double volume = c.torus ? 2.0 * pi * pi * 10.0 * 4.0 : 4.0 / 3.0 * pi * 1000.0;
        const double area = c.torus ? 4.0 * pi * pi * 10.0 * 2.0 : 4.0 * pi * 100.0;
        EXPECT_NEAR(facets.enclosed_volume(), volume, c.surface_tol * area);
        api_del_entity(body);
        ASSERT_TRUE(api_set_default_refinement(nullptr).ok());
        r->remove(1);
    }
    EXPECT_TRUE(api_terminate_faceter().ok());
}

}  // namespace
