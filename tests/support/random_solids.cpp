// Random primitive solids with closed-form volumes and analytic inside tests, independent
// volume estimates of their Booleans, and the closure check of result bodies.
#include "random_solids.hxx"

#include "makrin.hxx"
#include "boolean_result_check.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Gives the Boolean tests an answer that does not come from the Boolean code. A random solid is
// held as a kind, up to three sizes and a placement; the same numbers build the kernel body and
// feed the closed-form volume, the box and the inside test. Two such solids give an expected
// common volume, exact where a formula exists and sampled otherwise, to set against what the mass
// properties report for a result body. The closure check then counts topology, and a summary lets
// two bodies be compared. Results repeat only for the same generator state, since draws advance
// the caller's generator.
constexpr double pi = std::numbers::pi;

double uniform(std::mt19937_64& random, double low, double high) {
    return low + (high - low) * std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

// Half-extents of the solid's box in its own coordinates.
vector local_half_extents(const random_solid& s) {
    switch (s.kind) {
    case solid_kind::cuboid: return vector(s.a / 2, s.b / 2, s.c / 2);
    case solid_kind::cylinder: return vector(s.a, s.a, s.b / 2);
    case solid_kind::cone: return vector(std::max(s.a, s.b), std::max(s.a, s.b), s.c / 2);
    case solid_kind::sphere: return vector(s.a, s.a, s.a);
    case solid_kind::torus: return vector(s.a + s.b, s.a + s.b, s.b);
    }
    return vector();
}

// Volume shared by two spheres whose centres are d apart. Radii 1 and 1 at d = 1 give s = 1 and pi
// * 5 / 12.
double sphere_lens(double r1, double r2, double d) {
    if (d >= r1 + r2) return 0;
    // One sphere lies inside the other, so the smaller one is the whole overlap. This also catches
    // d = 0, which would divide by zero below.
    if (d <= std::fabs(r1 - r2)) {
        double r = std::min(r1, r2);
        return 4.0 / 3.0 * pi * r * r * r;
    }
    double s = r1 + r2 - d;
    return pi * s * s * (d * d + 2 * d * r2 - 3 * r2 * r2 + 2 * d * r1 + 6 * r1 * r2 - 3 * r1 * r1) / (12 * d);
}

double overlap(const interval& a, const interval& b) {
    double low = std::max(a.start_pt(), b.start_pt()), high = std::min(a.end_pt(), b.end_pt());
    return std::max(0.0, high - low);
}

bool is_translation_only(const transf& t) { return !t.rotate() && !t.reflect() && !t.shear() && !t.scale(); }

}  // namespace

BODY* random_solid::make() const {
    BODY* body = nullptr;
    switch (kind) {
    case solid_kind::cuboid: body = make_parallelepiped(a, b, c); break;
    case solid_kind::cylinder: body = make_cylinder(b, a, a); break;
    case solid_kind::cone: body = make_frustum(c, a, a, b); break;
    case solid_kind::sphere: body = make_sphere(a); break;
    case solid_kind::torus: body = make_torus(a, b); break;
    }
    if (body != nullptr && !placement.identity()) api_apply_transf(body, placement);
    return body;
}

// The point is taken back into the solid's own coordinates, centred on the origin with z as axis.
// to_local must therefore stay the inverse of placement, which make and bounds use. Points on the
// boundary count as inside.
bool random_solid::contains(const position& model_point) const {
    const position p = to_local.transform(model_point);
    const double x = p.x(), y = p.y(), z = p.z();
    switch (kind) {
    case solid_kind::cuboid: return std::fabs(x) <= a / 2 && std::fabs(y) <= b / 2 && std::fabs(z) <= c / 2;
    case solid_kind::cylinder: return x * x + y * y <= a * a && std::fabs(z) <= b / 2;
    case solid_kind::cone: {
        if (std::fabs(z) > c / 2) return false;
        // The radius runs linearly from a at the bottom to b at the top: with a = 1, b = 0, c = 2,
        // the middle z = 0 gives 0.5.
        double r = a + (b - a) * (z + c / 2) / c;
        return x * x + y * y <= r * r;
    }
    case solid_kind::sphere: return x * x + y * y + z * z <= a * a;
    case solid_kind::torus: {
        double d = std::sqrt(x * x + y * y) - a;
        return d * d + z * z <= b * b;
    }
    }
    return false;
}

double random_solid::volume() const {
    switch (kind) {
    case solid_kind::cuboid: return a * b * c;
    case solid_kind::cylinder: return pi * a * a * b;
    case solid_kind::cone: return pi * c / 3 * (a * a + a * b + b * b);
    case solid_kind::sphere: return 4.0 / 3.0 * pi * a * a * a;
    case solid_kind::torus: return 2 * pi * pi * a * b * b;
    }
    return 0;
}

// Boxes the eight placed corners of the local box. The result encloses the solid but may be loose
// once rotated: a unit sphere turned 45 degrees about z gets a half-width of about 1.41 in x.
box random_solid::bounds() const {
    const vector h = local_half_extents(*this);
    box result;
    bool first = true;
    for (int corner = 0; corner < 8; ++corner) {
        position local((corner & 1) ? h.x() : -h.x(), (corner & 2) ? h.y() : -h.y(), (corner & 4) ? h.z() : -h.z());
        position p = placement.transform(local);
        result = first ? box(p) : result | box(p);
        first = false;
    }
    return result;
}

std::string random_solid::describe() const {
    // Indexed by the value of the kind, so the order must follow the enumerators.
    static const char* names[] = {"cuboid", "cylinder", "cone", "sphere", "torus"};
    const position centre = placement.transform(position(0, 0, 0));
    const vector axis = placement.transform(vector(0, 0, 1));
    char text[256];
    std::snprintf(text, sizeof text, "%s(%.4f %.4f %.4f) at (%.4f %.4f %.4f) axis (%.4f %.4f %.4f)",
                  names[static_cast<int>(kind)], a, b, c, centre.x(), centre.y(), centre.z(), axis.x(), axis.y(),
                  axis.z());
    return text;
}

random_solid random_solid_of(solid_kind kind, std::mt19937_64& random, double spread, bool rotated) {
    random_solid s;
    s.kind = kind;
    switch (kind) {
    case solid_kind::cuboid:
        s.a = uniform(random, 1, 3), s.b = uniform(random, 1, 3), s.c = uniform(random, 1, 3);
        break;
    case solid_kind::cylinder: s.a = uniform(random, 0.5, 1.5), s.b = uniform(random, 1, 3); break;
    case solid_kind::cone:
        s.a = uniform(random, 0.6, 1.5);
        // About half the cones come to a true apex; the others keep a top radius of 0.2 to 0.7 of
        // the bottom one.
        s.b = uniform(random, 0.0, 1.0) < 0.5 ? 0.0 : uniform(random, 0.2, 0.7) * s.a;
        s.c = uniform(random, 1, 3);
        break;
    case solid_kind::sphere: s.a = uniform(random, 0.7, 1.5); break;
    case solid_kind::torus:
        s.a = uniform(random, 1, 1.8);
        // The tube radius stays below 0.6 of the major radius, so the hole never closes and the
        // volume formula holds.
        s.b = uniform(random, 0.25, 0.6) * s.a;
        break;
    }
    transf rotation;
    if (rotated) {
        // A uniform height z with a uniform angle phi spreads the rotation axis evenly over the
        // unit sphere.
        double z = uniform(random, -1, 1), phi = uniform(random, 0, 2 * pi), r = std::sqrt(1 - z * z);
        rotation = rotate_transf(uniform(random, 0, 2 * pi), vector(r * std::cos(phi), r * std::sin(phi), z));
    }
    const vector centre(uniform(random, -spread, spread), uniform(random, -spread, spread),
                        uniform(random, -spread, spread));
    // The turn comes first, about the solid's own centre, so centre is where that centre ends up.
    s.place(rotation * translate_transf(centre));
    return s;
}

// Returns the volume, its error bound and whether it is exact. Sampling needs at least 2 samples,
// or the clamp bounds below would cross.
volume_estimate common_volume(const random_solid& first, const random_solid& second, int samples,
                              std::mt19937_64& random) {
    const box b1 = first.bounds(), b2 = second.bounds();
    const double vx = overlap(b1.x_range(), b2.x_range()), vy = overlap(b1.y_range(), b2.y_range()),
                 vz = overlap(b1.z_range(), b2.z_range());
    if (vx == 0 || vy == 0 || vz == 0) return {0, 0, true};
    if (first.kind == solid_kind::sphere && second.kind == solid_kind::sphere) {
        const position c1 = first.placement.transform(position(0, 0, 0)),
                       c2 = second.placement.transform(position(0, 0, 0));
        return {sphere_lens(first.a, second.a, (c1 - c2).len()), 0, true};
    }
    // Unrotated cuboids fill their boxes, so the overlap of the boxes is the common solid itself.
    if (first.kind == solid_kind::cuboid && second.kind == solid_kind::cuboid &&
        is_translation_only(first.placement) && is_translation_only(second.placement))
        return {vx * vy * vz, 0, true};
    const double low_x = std::max(b1.x_range().start_pt(), b2.x_range().start_pt()),
                 low_y = std::max(b1.y_range().start_pt(), b2.y_range().start_pt()),
                 low_z = std::max(b1.z_range().start_pt(), b2.z_range().start_pt());
    int hits = 0;
    for (int i = 0; i < samples; ++i) {
        const position p(low_x + vx * uniform(random, 0, 1), low_y + vy * uniform(random, 0, 1),
                         low_z + vz * uniform(random, 0, 1));
        hits += first.contains(p) && second.contains(p);
    }
    const double box_volume = vx * vy * vz;
    const double fraction = static_cast<double>(hits) / samples;
    // With no hits or all hits the spread would come out as zero and claim certainty, so the
    // fraction is held one sample away from 0 and 1. For 10000 samples, no hits and a box volume
    // of 8, the bound of five standard deviations is about 0.004.
    const double floor_fraction = std::clamp(fraction, 1.0 / samples, 1.0 - 1.0 / samples);
    return {box_volume * fraction, 5 * box_volume * std::sqrt(floor_fraction * (1 - floor_fraction) / samples), false};
}

measured_volume measure_volume(BODY* body) {
    measured_volume m;
    // A body without lumps is a valid empty result and measures as ok; a null body does not.
    if (body == nullptr || body->lump() == nullptr) {
        m.ok = body != nullptr;
        return m;
    }
    position centroid;
    tensor inertia;
    double relative = 0;
    m.ok = api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, 1e-6, m.value, centroid, inertia,
                            nullptr, nullptr, relative)
               .ok();
    // The floor of 1e-9 keeps the accuracy from being tighter than rounding: a volume of 10 gets
    // at least 1e-8.
    m.accuracy = std::fabs(m.value) * std::max(relative, 1e-9);
    return m;
}

namespace {

// Recognises a loop that is a single point, such as a cone's apex: one coedge that follows itself,
// on an edge without a curve.
bool point_edge_loop(LOOP* loop) {
    COEDGE* c = loop->start();
    return c != nullptr && c->next() == c && c->edge()->geometry() == nullptr;
}

}  // namespace

// Stops at the first fault and puts it in why; the counts gathered up to then stay in the report.
closure_report check_closure(BODY* body) {
    closure_report r;
    if (body == nullptr) {
        r.why = "no body";
        return r;
    }
    ENTITY_LIST faces, edges, loops, shells, lumps, vertices;
    get_faces(body, faces);
    get_edges(body, edges);
    get_loops(body, loops);
    get_shells(body, shells);
    get_lumps(body, lumps);
    r.faces = faces.iteration_count(), r.edges = edges.iteration_count(), r.loops = loops.iteration_count();
    r.shells = shells.iteration_count(), r.lumps = lumps.iteration_count();
    r.why = solid_closure_fault(body);
    if (!r.closed()) return r;
    int curved_edges = 0;
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        // Point edges bound nothing, so they and their vertices stay out of the sum, as their
        // loops do below.
        if (e->geometry() == nullptr) continue;
        if (e->coedge_count() != 2) return r.why = "an edge with " + std::to_string(e->coedge_count()) + " coedges", r;
        ++curved_edges;
        vertices.add(e->start());
        vertices.add(e->end());
    }
    r.vertices = vertices.iteration_count();
    // Vertices - edges + the sum of (2 - loops) over faces equals 2 * (shells - genus). A block
    // gives 8 - 12 + 6 = 2, so genus 0.
    int euler = r.vertices - curved_edges;
    int torus_faces_with_loops = 0;
    for (int i = 0; i < faces.count(); ++i) {
        FACE* f = static_cast<FACE*>(faces[i]);
        int face_loops = 0;
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) face_loops += !point_edge_loop(l);
        const bool torus = f->geometry() != nullptr && f->geometry()->equation().type() == torus_type;
        if (!(torus && face_loops == 0)) euler += 2 - face_loops;  // a whole torus face adds 0
        torus_faces_with_loops += torus && face_loops > 0;
    }
    if (euler % 2 != 0) return r.why = "an odd Euler-Poincare sum " + std::to_string(euler), r;
    r.genus = r.shells - euler / 2;
    // A torus face with loops may still carry its handle, which 2 - loops misses, so each such
    // face can make the genus one too low. Only a value below that allowance is a fault.
    if (r.genus < -torus_faces_with_loops) return r.why = "a negative genus " + std::to_string(r.genus), r;
    return r;
}

// Counts must match exactly; the volume tolerance is absolute.
bool body_summary::same_as(const body_summary& other, double volume_tolerance) const {
    return faces == other.faces && edges == other.edges && vertices == other.vertices && lumps == other.lumps &&
           std::fabs(volume - other.volume) <= volume_tolerance;
}

body_summary summarise_body(BODY* body) {
    body_summary s;
    if (body == nullptr) return s;
    ENTITY_LIST faces, edges, vertices, lumps;
    get_faces(body, faces);
    get_edges(body, edges);
    // Takes the body's own vertex list, so the count can differ from check_closure's, which leaves
    // out vertices found only on point edges.
    get_vertices(body, vertices);
    get_lumps(body, lumps);
    s.faces = faces.iteration_count(), s.edges = edges.iteration_count();
    s.vertices = vertices.iteration_count(), s.lumps = lumps.iteration_count();
    s.volume = measure_volume(body).value;
    return s;
}
