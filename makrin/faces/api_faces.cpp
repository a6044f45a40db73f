// Public functions of the analytic face makers. A negative size asks for the face turned over:
// the maker gets the size's absolute value and the face made is reversed afterwards through
// the public reversal. Every real argument is checked finite, with checking on or off, since a
// face made from a NaN cannot be measured or saved.
#include <cmath>

#include "face_building.hxx"
#include "makrin/reversal.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Turns a new face over with the public reversal; its failure is raised as it stands.
void turn_over(FACE*& face) {
    if (face != nullptr) check_outcome(api_reverse_face(face));
}

void check_finite_all(std::initializer_list<double> values, const char* name) {
    for (double v : values) check_finite(v, name);
}

}  // namespace

outcome api_make_plface(const position& p0, const position& p1, const position& p2, FACE*& face) {
    return api_frame("api_make_plface", [] {}, [&] {
        check_finite(p0, "p0");
        check_finite(p1, "p1");
        check_finite(p2, "p2");
        return face = make_plface(p0, p1, p2);
    });
}

outcome api_make_cnface(const position& centre, const unit_vector& normal, const vector& major_axis,
                        double ratio, double sine, double cosine, double start, double end,
                        double height, FACE*& face) {
    return api_frame(
        "api_make_cnface", [&] { check_vector_perp(normal, major_axis); },
        [&] {
            check_finite(centre, "centre");
            check_finite(normal, "normal");
            check_finite(major_axis, "major_axis");
            check_finite_all({ratio, sine, cosine, start, end, height}, "cone argument");
            FACE* made = make_cnface(centre, normal, major_axis, ratio, sine, cosine, start, end, height);
            if (cosine < 0.0) turn_over(made);
            return face = made;
        });
}

outcome api_make_spface(const position& centre, double radius, const unit_vector& reference,
                        const unit_vector& pole, double latitude_low, double latitude_high,
                        double longitude_low, double longitude_high, FACE*& face) {
    return api_frame("api_make_spface", [] {}, [&] {
        check_finite(centre, "centre");
        check_finite(reference, "reference");
        check_finite(pole, "pole");
        check_finite_all({radius, latitude_low, latitude_high, longitude_low, longitude_high}, "sphere argument");
        // A reference along the pole leaves no direction for longitude 0 (a zero reference
        // or pole stands for the default axis and is allowed).
        if (reference.len() > 0.0 && pole.len() > 0.0 && (reference * pole).len() < resnor)
            check_non_zero_length((reference * pole).len(), "reference x pole (the reference lies along the pole)");
        FACE* made = make_spface(centre, std::fabs(radius), reference, pole, latitude_low, latitude_high,
                                 longitude_low, longitude_high);
        if (radius < 0.0) turn_over(made);
        return face = made;
    });
}

outcome api_make_trface(const position& centre, const unit_vector& normal, double major,
                        double minor, const position& origin, double u_low, double u_high,
                        double v_low, double v_high, FACE*& face) {
    return api_frame("api_make_trface", [] {}, [&] {
        check_finite(centre, "centre");
        check_finite(normal, "normal");
        check_finite(origin, "origin");
        check_finite_all({major, minor, u_low, u_high, v_low, v_high}, "torus argument");
        check_non_zero_length(normal.len(), "normal");
        FACE* made = make_trface(centre, normal, major, std::fabs(minor), origin, u_low, u_high, v_low, v_high);
        if (minor < 0.0) turn_over(made);
        return face = made;
    });
}
