// Random primitive solids for the Boolean random-case tests: each solid knows its own volume in
// closed form and an analytic inside test, so that the volume of a Boolean of two of them can
// be estimated independently of the modeller (closed forms where they exist, else Monte Carlo
// with an error bound). Also the closure check of a result body and the summary that shows
// whether a body was left as it was.
#pragma once

#include "solcore/values.hxx"

#include <random>
#include <string>

class BODY;

enum class solid_kind { cuboid, cylinder, cone, sphere, torus };
inline constexpr solid_kind all_solid_kinds[] = {solid_kind::cuboid, solid_kind::cylinder, solid_kind::cone,
                                                 solid_kind::sphere, solid_kind::torus};

// A primitive centred on the origin with its axis along +z (as the constructors make it),
// placed in the model by `placement` (a rotation followed by a translation).
struct random_solid {
    solid_kind kind = solid_kind::cuboid;
    // cuboid: width, depth, height; cylinder: radius, height; cone: bottom radius, top radius,
    // height (top 0 makes an apex); sphere: radius; torus: major, minor radius.
    double a = 1, b = 1, c = 1;
    transf placement;
    transf to_local;  // the inverse of the placement

    void place(const transf& t) {
        placement = t;
        to_local = t.inverse();
    }

    // The constructor's body moved by the placement; the caller owns it.
    BODY* make() const;
    bool contains(const position& model_point) const;
    double volume() const;
    // A box in model space that holds the solid.
    box bounds() const;
    std::string describe() const;
};

// A solid of the kind with random sizes (about 1 to 3 across), a random rotation and a centre
// uniform in [-spread, spread] on each axis. With `rotated` false the solid keeps its axes.
random_solid random_solid_of(solid_kind kind, std::mt19937_64& random, double spread, bool rotated = true);

// An estimate of a volume with the half-width of its confidence interval.
struct volume_estimate {
    double value = 0;
    double bound = 0;
    bool exact = false;  // from a closed form
};

// The volume common to the two solids: exact for two spheres, two unrotated cuboids and for
// solids whose boxes do not meet; otherwise a Monte Carlo count of `samples` points in the
// common part of their boxes, with a bound of five standard deviations.
volume_estimate common_volume(const random_solid& first, const random_solid& second, int samples,
                              std::mt19937_64& random);

// The volume of a closed solid body as the kernel measures it, with its achieved accuracy.
struct measured_volume {
    bool ok = false;
    double value = 0;
    double accuracy = 0;  // absolute
};
measured_volume measure_volume(BODY* body);

// The closure of a solid body: the library's closure test (solid_closure_fault), and the
// Euler-Poincare sum
// V - E + F - (L - F) is even and gives a genus of at least zero (a torus face without loops
// counts as a closed surface of genus one, a loop of one point edge as no loop). `why` is empty
// for a closed body.
struct closure_report {
    std::string why;
    int faces = 0, edges = 0, vertices = 0, loops = 0, shells = 0, lumps = 0;
    int genus = 0;  // as the sum gives it (a torus face with loops counted as planar)
    bool closed() const { return why.empty(); }
};
closure_report check_closure(BODY* body);

// Enough of a body to tell that it was left as it was: its counts and its volume.
struct body_summary {
    int faces = 0, edges = 0, vertices = 0, lumps = 0;
    double volume = 0;
    bool same_as(const body_summary& other, double volume_tolerance) const;
};
body_summary summarise_body(BODY* body);
