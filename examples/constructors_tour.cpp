// A tour of the constructors that build wires, sheets and spline and law faces: each kind is
// made through the public functions and its length, area or closure checked against the
// closed form. Links the constructors library and the platform layers only; the exit status
// is the number of checks that failed.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/law.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

namespace {

// Shapes are chosen so that the exact answer is simple, then measured by the library and compared
// with it. A failed call is reported by require and the tour goes on, so one run shows as many
// failures as it can reach. Each tour loses the bodies or faces it made, and main flushes them
// before it stops the constructors.
int failures = 0;

void check(const char* what, bool ok, double got, double want) {
    // Only ok decides the result; got and want are just printed, which is why yes-or-no checks can
    // pass 1 for both.
    std::printf("%-44s %-4s got %.9g, want %.9g\n", what, ok ? "ok" : "FAIL", got, want);
    if (!ok) ++failures;
}

void check_near(const char* what, double got, double want, double tol) {
    // The tolerance is absolute and inclusive, so a tolerance of 0 asks for an exact match, and a
    // result that is not a number fails.
    check(what, std::fabs(got - want) <= tol, got, want);
}

void require(const char* what, const outcome& result) {
    // Success prints nothing: lines from here appear only when a call fails.
    if (result.ok()) return;
    std::printf("%-44s FAIL %s (%s)\n", what, result.error_ident(), result.detail().c_str());
    ++failures;
}

double wire_length(BODY* body) {
    double length = 0;
    require("wire length", api_wire_len(body, length));
    // After a failure this is still 0, so a caller that expects a real length reports a second
    // failure.
    return length;
}

double area(ENTITY* entity) {
    double a = 0, accuracy = 0;
    require("area", api_ent_area(entity, 1e-9, a, accuracy));
    return a;
}

void tour_wires() {
    position point(1, 2, 3);
    BODY* dot = nullptr;
    require("point wire", api_make_wire(nullptr, 1, &point, dot));
    check_near("point wire has no length", wire_length(dot), 0.0, 0.0);

    // The first point is repeated to close the path: five points, four sides of 2, length 8.
    position square[5] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    BODY* polyline = nullptr;
    require("closed polyline", api_make_wire(nullptr, 5, square, polyline));
    check("closed polyline is closed", api_closed_wire(polyline).ok(), 1, 1);
    check_near("closed polyline length", wire_length(polyline), 8.0, 1e-12);

    position slot[5] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    // There is one bulge per side, so four for five points. A bulge of 1 is a half circle: on the
    // short sides of length 2 it has radius 1 and length pi, which with two sides of 4 gives 8 + 2
    // pi.
    double bulges[4] = {0, 1, 0, 1};  // two straight sides joined by semicircles
    BODY* kwire = nullptr;
    require("bulge profile", api_make_kwire(nullptr, unit_vector(0, 0, 1), 5, slot, bulges, kwire));
    check("bulge profile is closed", api_closed_wire(kwire).ok(), 1, 1);
    check_near("bulge profile length", wire_length(kwire), 8.0 + 2 * std::numbers::pi, 1e-9);

    position ends[2] = {{0, 0, 0}, {0, 0, 3}};
    // The line itself is unbounded; the two end positions cut it to a length of 3.
    straight axis(position(0, 0, 0), unit_vector(0, 0, 1));
    curve* curves[1] = {&axis};
    BODY* built = nullptr;
    require("wire from curves", api_build_wire(nullptr, 0, 2, ends, curves, built));
    // The closure test answers through its outcome, so an open wire shows as a call that does not
    // succeed.
    check("wire from curves is open", !api_closed_wire(built).ok(), 1, 1);
    check_near("wire from curves length", wire_length(built), 3.0, 1e-12);

    // The wire is reversed in place, so the same body is measured again afterwards.
    WIRE* w = kwire->lump()->shell()->wire();
    require("reversed profile", api_reverse_wire(w));
    check_near("reversed profile keeps its length", wire_length(kwire), 8.0 + 2 * std::numbers::pi, 1e-9);
    for (BODY* b : {dot, polyline, kwire, built}) b->lose();
}

void tour_sheets() {
    BODY* block = nullptr;
    require("block", api_make_cuboid(2, 3, 4, block));
    FACE* top = nullptr;
    require("top face", api_find_face(block, unit_vector(0, 0, 1), top));
    BODY* sheet = nullptr;
    require("sheet from a face", api_sheet_from_ff(1, &top, sheet));
    // The block is 2 x 3 x 4, so its top measures 2 x 3 = 6.
    check_near("sheet area", area(sheet), 6.0, 1e-9);

    // The two edges run in opposite directions, so that together with the gaps at their ends they
    // go round one 2 x 1 rectangle, of area 2.
    EDGE* a = make_edge_line(position(0, 0, 0), position(2, 0, 0));
    EDGE* b = make_edge_line(position(2, 0, 1), position(0, 0, 1));
    BODY *wa = nullptr, *wb = nullptr;
    require("first bridge edge", api_make_ewire(1, &a, wa));
    require("second bridge edge", api_make_ewire(1, &b, wb));
    BODY* bridge = zq_bridge(wa->lump()->shell()->wire()->coedge(), wb->lump()->shell()->wire()->coedge(), 6);
    check("bridge made", bridge != nullptr, bridge != nullptr, 1);
    if (bridge) check_near("bridge area", area(bridge), 2.0, 1e-6);

    BODY* flat = nullptr;
    require("block to flatten", api_make_cuboid(1, 1, 1, flat));
    require("body to double-sided sheets", api_body_to_2d(flat));
    int double_sided = 0;
    // Each comparison adds 1 when true, so the sum is the number of double-sided faces.
    for (FACE* f = flat->lump()->shell()->first_face(); f; f = f->next_face()) double_sided += f->sides() == DOUBLE_SIDED;
    check("every flattened face double-sided", double_sided == 6, double_sided, 6);

    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    require("reversed block", api_reverse_body(block));
    require("volume", api_body_mass_pr(block, position(0, 0, 0), unit_vector(0, 0, 1), 2, 0.0, volume, centroid,
                                       inertia, nullptr, nullptr, accuracy));
    // Reversal turns the face normals inwards, so the integral changes sign: -(2 x 3 x 4) = -24.
    check_near("reversed block volume", volume, -24.0, 1e-9);
    for (BODY* x : {block, sheet, wa, wb, flat}) x->lose();
    if (bridge) bridge->lose();
}

void saddle(const double* x, double* out, const void*) {
    out[0] = x[0];
    out[1] = x[1];
    // The third coordinate is constant, so the surface is the plane z = 0 and its area equals that
    // of the parameter rectangle.
    out[2] = 0.0;
}

void tube(const double* x, double* out, const void*) {
    // x[0] is the angle round a cylinder of radius 2 and x[1] the height, so angles 0 to pi and
    // heights 0 to 1 give 2 x pi x 1.
    out[0] = 2 * std::cos(x[0]);
    out[1] = 2 * std::sin(x[0]);
    out[2] = x[1];
}

void tour_faces() {
    std::vector<position> net;
    // j varies fastest. The 4 x 4 points lie one unit apart, so the face spans 3 x 3 = 9.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) net.emplace_back(i, j, 0);
    // Four control points of degree 3 need 4 + 3 - 1 = 6 knots in this form, where an end knot is
    // repeated as often as the degree. The same knots serve both directions.
    std::vector<double> knots = {0, 0, 0, 1, 1, 1};
    FACE* control = nullptr;
    require("face from control points", api_mk_fa_spl_ctrlpts(3, 0, 0, 0, 4, 3, 0, 0, 0, 4, net.data(), nullptr,
                                                               1e-9, 6, knots.data(), 6, knots.data(), 1e-9, control));
    check_near("control-point face area", area(control), 9.0, 1e-6);

    FACE* interpolated = nullptr;
    require("interpolated face", api_mk_fa_spl_intp(4, 4, net.data(), nullptr, nullptr, nullptr, nullptr, interpolated));
    check_near("interpolated face area", area(interpolated), 9.0, 1e-6);

    FACE* fitted = nullptr;
    // The fit may deviate by 1e-4, so its area is checked more loosely than the two faces above.
    require("fitted face", api_mk_fa_spl_fit(1e-4, 4, 4, net.data(), nullptr, nullptr, fitted));
    check_near("fitted face area", area(fitted), 9.0, 1e-4);

    const law* plane_law = new function_law(2, 3, saddle);
    FACE* flat = make_lawface(plane_law, 0, 2, 0, 3);
    check("law face on a plane made", flat != nullptr, flat != nullptr, 1);
    if (flat) check_near("law face on a plane area", area(flat), 6.0, 1e-6);
    const law* tube_law = new function_law(2, 3, tube);
    FACE* half_tube = make_lawface(tube_law, 0, std::numbers::pi, 0, 1);
    check("law face on a cylinder made", half_tube != nullptr, half_tube != nullptr, 1);
    if (half_tube) check_near("law face on a cylinder area", area(half_tube), 2 * std::numbers::pi, 1e-4);
    // The laws are given up through remove(), not delete, once both faces have been measured.
    plane_law->remove();
    tube_law->remove();
    for (FACE* f : {control, interpolated, fitted, flat, half_tube})
        if (f) f->lose();
}

}  // namespace

int main() {
    // A start that does not return 1 ends the program at once, since no tour could run.
    if (initialize_constructors() != 1) {
        std::printf("the constructors did not start\n");
        return 1;
    }
    tour_wires();
    tour_sheets();
    tour_faces();
    flush_lost_entities();
    terminate_constructors();
    std::printf("%d check(s) failed\n", failures);
    return failures;
}
