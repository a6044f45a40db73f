// A tour of covering through the public libraries only: a closed square wire, a circuit of
// wire edges and the rims of an open tube are covered, and the areas and the volume are
// checked against their closed forms. The exit status is the number of checks that failed.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "makrin.hxx"
#include "setrix.hxx"
#include "skinor.hxx"
#include "solcore.hxx"

namespace {

// Three independent cases each build a small model, cover it and measure the result. Every
// mismatch or failed call goes through check_near or require, which add to this one counter, and
// main returns it. A case that loses a step it depends on returns early, while the later cases
// still run. The covering library has to be started before the first case, and a failed start ends
// the program with status 1.
int failures = 0;

// The tolerance is absolute and inclusive, so a tolerance of 0 demands an exact match. A NaN
// result fails the comparison and is reported as FAIL.
void check_near(const char* what, double got, double want, double tol) {
    bool ok = std::fabs(got - want) <= tol;
    std::printf("%-44s %-4s got %.9g, want %.9g\n", what, ok ? "ok" : "FAIL", got, want);
    if (!ok) ++failures;
}

// Prints only on failure and returns whether the call succeeded, so a caller can leave its case
// early.
bool require(const char* what, const outcome& result) {
    if (result.ok()) return true;
    std::printf("%-44s FAIL %s (%s)\n", what, result.error_ident(), result.detail().c_str());
    ++failures;
    return false;
}

double area_of(ENTITY* entity) {
    double area = 0, accuracy = 0;
    require("area", api_ent_area(entity, 0.0, area, accuracy));
    return area;
}

// Gives null for a body without wires, so the list is not indexed when it is empty.
WIRE* first_wire(BODY* body) {
    ENTITY_LIST wires;
    get_wires(body, wires);
    return wires.iteration_count() > 0 ? static_cast<WIRE*>(wires[0]) : nullptr;
}

void cover_square_wire() {
    // The fifth point repeats the first, which closes the wire.
    position square[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    BODY* body = nullptr;
    FACE* face = nullptr;
    if (!require("square wire", api_make_wire(nullptr, 5, square, body))) return;
    if (!require("cover wire", api_cover_wire(first_wire(body), NULL_REF, face)) || face == nullptr) return;
    check_near("square wire face area", area_of(face), 1.0, 1e-9);
}

void cover_circuit_of_edges() {
    const position corners[4] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
    EDGE* edges[4];
    ENTITY_LIST circuit;
    for (int i = 0; i < 4; ++i) {
        // The modulo joins the last corner to the first: i = 3 ends at corner 0.
        if (!require("edge", api_curve_line(corners[i], corners[(i + 1) % 4], edges[i]))) return;
        circuit.add(edges[i]);
    }
    BODY* body = nullptr;
    if (!require("edge wire", api_make_ewire(4, edges, body))) return;
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    if (!require("cover circuit", api_cover_circuits(1, circuits, NULL_REF, faces))) return;
    check_near("circuit face area", area_of(body), 6.0, 1e-9);
}

void cover_tube_rims() {
    const double radius = 1.0, height = 3.0;
    BODY* tube = nullptr;
    if (!require("cylinder", api_make_frustum(height, radius, radius, radius, tube))) return;
    ENTITY_LIST faces;
    // The faces are listed before any is removed, so the loop does not walk a body that is
    // changing.
    get_faces(tube, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (is_PLANE(static_cast<FACE*>(faces[i])->geometry()))
            require("remove cap", api_remove_face(static_cast<FACE*>(faces[i])));
    ENTITY_LIST caps;
    if (!require("cover sheet", api_cover_sheet(tube, NULL_REF, caps))) return;
    check_near("tube caps made", caps.iteration_count(), 2, 0);
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    require("volume", api_body_mass_pr(tube, position(0, 0, 0), unit_vector(0, 0, 1), 2, 0.0, volume, centroid,
                                       inertia, nullptr, nullptr, accuracy));
    // With radius 1 and height 3 the wanted volume is 3 pi, about 9.42478.
    check_near("capped tube volume", volume, std::numbers::pi * radius * radius * height, 1e-5);
}

}  // namespace

int main() {
    if (!require("start", api_initialize_covering())) return 1;
    cover_square_wire();
    cover_circuit_of_edges();
    cover_tube_rims();
    require("stop", api_terminate_covering());
    return failures;
}
