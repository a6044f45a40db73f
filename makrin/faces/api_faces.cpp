// Public functions of the analytic face makers. A negative size asks for the face turned over:
// the maker gets the size's absolute value and the face made is reversed afterwards.
#include <cmath>

#include "face_building.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/topology_edits.hxx"

namespace {

// Turns a new face over: loops run the other way and the face's sense toggles.
void turn_over(FACE* face) {
    if (face != nullptr) reverse_face(face);
}

}  // namespace

outcome api_make_plface(const position& p0, const position& p1, const position& p2, FACE*& face) {
    return api_frame("api_make_plface", [] {}, [&] { return face = make_plface(p0, p1, p2); });
}

outcome api_make_cnface(const position& centre, const unit_vector& normal, const vector& major_axis,
                        double ratio, double sine, double cosine, double start, double end,
                        double height, FACE*& face) {
    return api_frame(
        "api_make_cnface", [&] { check_vector_perp(normal, major_axis); },
        [&] {
            face = make_cnface(centre, normal, major_axis, ratio, sine, cosine, start, end, height);
            if (cosine < 0.0) turn_over(face);
            return face;
        });
}

outcome api_make_spface(const position& centre, double radius, const unit_vector& reference,
                        const unit_vector& pole, double latitude_low, double latitude_high,
                        double longitude_low, double longitude_high, FACE*& face) {
    return api_frame("api_make_spface", [] {}, [&] {
        face = make_spface(centre, std::fabs(radius), reference, pole, latitude_low, latitude_high,
                           longitude_low, longitude_high);
        if (radius < 0.0) turn_over(face);
        return face;
    });
}

outcome api_make_trface(const position& centre, const unit_vector& normal, double major,
                        double minor, const position& origin, double u_low, double u_high,
                        double v_low, double v_high, FACE*& face) {
    return api_frame("api_make_trface", [] {}, [&] {
        face = make_trface(centre, normal, major, std::fabs(minor), origin, u_low, u_high, v_low, v_high);
        if (minor < 0.0) turn_over(face);
        return face;
    });
}
