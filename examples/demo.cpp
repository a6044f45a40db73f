// Demo session of the modeller family: builds a model with the libraries and reports what it did.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <makrin.hxx>
#include <memory>
#include <solcore.hxx>
#include <vector>

namespace {

// Evaluates each analytic surface kind on a grid, inverts every point and prints the largest
// parameter and distance errors, with the normal and curvature at the middle of the grid.
void report_geometry() {
    struct named_surface {
        const char* name;
        std::unique_ptr<surface> equation;
    };
    std::vector<named_surface> surfaces;
    surfaces.push_back({"plane", std::make_unique<plane>(position(0, 0, 1), unit_vector(0, 1, 1))});
    surfaces.push_back({"cylinder", std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1),
                                                           vector(2, 0, 0), 1.0, 0.0, 1.0)});
    surfaces.push_back({"cone", std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1),
                                                       vector(1, 0, 0), 1.0, 0.6, 0.8)});
    surfaces.push_back({"sphere", std::make_unique<sphere>(position(1, 2, 3), 2.0)});
    surfaces.push_back({"ring torus", std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), 10.0, 2.0)});
    surfaces.push_back({"lemon torus", std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), -1.0, 2.0)});

    std::printf("geometry: evaluation and inversion on a 9 x 9 grid per surface\n");
    for (const named_surface& entry : surfaces) {
        const surface& s = *entry.equation;
        interval ur = s.param_range_u(), vr = s.param_range_v();
        if (!ur.finite()) ur = ur & interval(-1.5, 1.5);
        if (!ur.finite()) ur = interval(-1.5, 1.5);
        if (!vr.finite()) vr = interval(-1.5, 1.5);
        double worst_distance = 0.0, worst_param = 0.0;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                par_pos uv(ur.interpolate((i + 0.5) / 9), vr.interpolate((j + 0.5) / 9));
                position p = s.eval_position(uv);
                par_pos back = s.param(p, &uv);
                worst_param = std::max({worst_param, std::fabs(back.u - uv.u), std::fabs(back.v - uv.v)});
                position foot;
                s.point_perp(p + 0.5 * s.eval_normal(uv), foot, &uv);
                worst_distance = std::max(worst_distance, (foot - p).len());
            }
        par_pos mid = par_box(ur, vr).mid();
        unit_vector n = s.eval_normal(mid);
        surf_princurv k = s.eval_prin_curv(mid);
        std::printf("  %-12s param error %.1e, foot error %.1e, normal (%+.3f %+.3f %+.3f), "
                    "curvatures %.4f %.4f%s\n",
                    entry.name, worst_param, worst_distance, n.x(), n.y(), n.z(), k.cur1, k.cur2,
                    s.left_handed_uv() ? ", left-handed uv" : "");
    }
}

// ---------------------------------------------------------------------------------------------
// A first modelling session with the constructors: each primitive made through its public
// function, with its topology counts, volume, centroid and area, and one refused call.
// ---------------------------------------------------------------------------------------------

struct demo_primitive {
    const char* name;
    std::function<outcome(BODY*&)> make;
    double closed_form_volume;
};

struct demo_counts {
    int vertices = 0, edges = 0, faces = 0;
};

demo_counts count_body(BODY* body) {
    demo_counts n;
    ENTITY_LIST edges, vertices;
    for (LUMP* l = body->lump(); l; l = l->next())
        for (SHELL* s = l->shell(); s; s = s->next())
            for (FACE* f = s->first_face(); f; f = f->next_face()) {
                ++n.faces;
                for (LOOP* loop = f->loop(); loop; loop = loop->next()) {
                    COEDGE* c = loop->start();
                    for (int guard = 0; c && guard < 10000; ++guard) {
                        edges.add(c->edge());
                        if (c->edge()->start()) vertices.add(c->edge()->start());
                        if (c->edge()->end()) vertices.add(c->edge()->end());
                        c = c->next();
                        if (c == loop->start()) break;
                    }
                }
            }
    n.edges = edges.iteration_count();
    n.vertices = vertices.iteration_count();
    return n;
}

int modelling_session() {
    std::printf("\nA modelling session with the constructors\n");
    if (!api_initialize_constructors().ok()) {
        std::printf("  the constructors library did not start\n");
        return 1;
    }
    const double pi = 3.14159265358979323846;
    const demo_primitive primitives[] = {
        {"box 2 x 4 x 6", [](BODY*& b) { return api_make_cuboid(2, 4, 6, b); }, 48.0},
        {"hexagonal prism", [](BODY*& b) { return api_make_prism(2, 1, 1, 6, b); }, 3 * std::sqrt(3.0)},
        {"square pyramid", [](BODY*& b) { return api_make_pyramid(3, std::sqrt(2.0), std::sqrt(2.0), 0, 4, b); }, 4.0},
        {"frustum", [](BODY*& b) { return api_make_frustum(2, 2, 2, 1, b); }, pi * 2 / 3 * (4 + 2 + 1)},
        {"cone", [](BODY*& b) { return api_make_frustum(3, 1, 1, 0, b); }, pi},
        {"cylinder", [](BODY*& b) { return api_make_frustum(2, 1, 1, 1, b); }, 2 * pi},
        {"sphere", [](BODY*& b) { return api_make_sphere(2, b); }, 32 * pi / 3},
        {"ring torus", [](BODY*& b) { return api_make_torus(3, 1, b); }, 6 * pi * pi},
    };
    int failures = 0;
    std::printf("  %-16s %3s %3s %3s  %14s %10s  %-24s %12s\n", "primitive", "V", "E", "F", "volume", "rel. err",
                "centroid", "area");
    for (const demo_primitive& p : primitives) {
        BODY* body = nullptr;
        outcome made = p.make(body);
        if (!made.ok()) {
            std::printf("  %-16s failed: %s\n", p.name, made.error_message());
            ++failures;
            continue;
        }
        demo_counts n = count_body(body);
        double volume = 0, accuracy = 0, moments[3], area = 0, area_accuracy = 0;
        position centroid;
        tensor inertia;
        unit_vector axes[3];
        api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 0, 1e-9, volume, centroid, inertia, moments, axes,
                         accuracy);
        api_ent_area(body, 1e-9, area, area_accuracy);
        double error = std::fabs(volume - p.closed_form_volume) / p.closed_form_volume;
        if (error > 1e-9) ++failures;
        std::printf("  %-16s %3d %3d %3d  %14.10f %10.1e  (%6.3f, %6.3f, %6.3f) %12.6f\n", p.name, n.vertices, n.edges,
                    n.faces, volume, error, centroid.x(), centroid.y(), centroid.z(), area);
        body->lose();
        flush_lost_entities();
    }
    BODY* refused = nullptr;
    outcome no_sphere = api_make_sphere(-1, refused);
    std::printf("  api_make_sphere(-1): %s: %s (%s)\n", no_sphere.error_ident(), no_sphere.error_message(),
                no_sphere.detail().c_str());
    if (no_sphere.ok() || refused != nullptr) ++failures;
    api_terminate_constructors();
    std::printf("  %s\n", failures == 0 ? "every volume matches its closed form to 1e-9" : "some results are wrong");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main() {
    report_geometry();
    return modelling_session();
}
