// Demo session of the modeller family: builds a model with the libraries and reports what it did.
#include <algorithm>
#include <cmath>
#include <cstdio>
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

}  // namespace

int main() {
    report_geometry();
    return 0;
}
