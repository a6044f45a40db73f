// The families of Boolean cases (fixed seeds per family and index), their expected volumes and
// the run that judges each case.
#include "boolean_families.hxx"

#include "makrin.hxx"
#include "setrix.hxx"
#include "boolean_result_check.hxx"
#include "pcurve_checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
// Sets both the cost and the width of the error band. monte_carlo reports five standard errors, at
// worst 5 * sqrt(0.25 / 200000), about 0.0056 of the sampled box's volume. pair_case passes the
// same count to common_volume.
constexpr int monte_carlo_samples = 200000;
const BOOL_TYPE regularised_types[] = {bool_unite, bool_intersect, bool_subtract};

double uniform(std::mt19937_64& random, double low, double high) {
    return low + (high - low) * std::uniform_real_distribution<double>(0.0, 1.0)(random);
}
// n must be positive, since it is the divisor. The result lies in 0 to n - 1, so callers can use
// it directly as an array index or compare it with 0 for an even choice.
int pick(std::mt19937_64& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
// The 3 must match the length of regularised_types.
BOOL_TYPE any_type(std::mt19937_64& random) { return regularised_types[pick(random, 3)]; }

// The sizes are set before place is called. What a, b and c mean depends on the kind: the callers
// below pass three edge lengths for a cuboid, radius and length for a cylinder, and only a radius
// for a sphere, with 0 for sizes the kind does not use.
random_solid solid(solid_kind kind, double a, double b, double c, const transf& placement = transf()) {
    random_solid s;
    s.kind = kind, s.a = a, s.b = b, s.c = c;
    s.place(placement);
    return s;
}

// A random rotation, or none (half the time) so that faces stay on the axes.
transf maybe_rotation(std::mt19937_64& random) {
    if (pick(random, 2) == 0) return transf();
    // A uniform z with a uniform angle phi spreads the axis evenly over the unit sphere, where
    // drawing two angles uniformly would crowd it towards the poles. Since z stays within -1 and
    // 1, the square root never gets a negative argument.
    const double z = uniform(random, -1, 1), phi = uniform(random, 0, 2 * pi), r = std::sqrt(1 - z * z);
    return rotate_transf(uniform(random, 0, 2 * pi), vector(r * std::cos(phi), r * std::sin(phi), z));
}

// The solid moved on by `t` (applied after its own placement).
random_solid moved(random_solid s, const transf& t) {
    // Transforms compose left to right, so the solid's own placement acts first and t second. The
    // families rely on this: they set a tool against a block on the axes, then move both by one
    // turn, which keeps the contact between them.
    s.place(s.placement * t);
    return s;
}

// The solid and its place scaled by `factor` about the origin.
random_solid scaled(random_solid s, double factor) {
    s.a *= factor, s.b *= factor, s.c *= factor;
    // The image of the origin gives the translation part of the placement. Taking it off leaves
    // the rotation, and the translation goes back on multiplied by the factor. The placement thus
    // stays rigid and the scaling sits in a, b and c: an offset of (1, 0, 0) at factor 1e4 becomes
    // (10000, 0, 0) with the rotation unchanged.
    const position centre = s.placement.transform(position(0, 0, 0));
    const vector offset = centre - position(0, 0, 0);
    const transf rotation = s.placement * translate_transf(-offset);
    s.place(rotation * translate_transf(factor * offset));
    return s;
}

// The volume of the region the steps leave, by a Monte Carlo count over the box of the solids.
volume_estimate monte_carlo(const boolean_case& c, std::mt19937_64& random) {
    // The sampled box must cover every solid that can add volume, because a unite can reach beyond
    // the blank. Tools without a contains function, such as the sheets and wires, are left out
    // here and count as outside everywhere in the test below.
    box all = c.blank.bounds;
    for (const boolean_step& s : c.steps)
        if (s.tool.contains) all = all | s.tool.bounds;
    // Classifies a point by replaying the steps in order, just as the Booleans are applied to the
    // blank. The order matters: a point in a tool that is united and then in one that is
    // subtracted ends outside, while the reverse order leaves it inside.
    auto inside = [&](const position& p) {
        bool in = c.blank.contains && c.blank.contains(p);
        for (const boolean_step& s : c.steps) {
            const bool t = s.tool.contains && s.tool.contains(p);
            in = s.type == bool_unite ? in || t : s.type == bool_intersect ? in && t : in && !t;
        }
        return in;
    };
    const double vx = all.x_range().length(), vy = all.y_range().length(), vz = all.z_range().length();
    int hits = 0;
    for (int i = 0; i < monte_carlo_samples; ++i) {
        const position p(all.x_range().start_pt() + vx * uniform(random, 0, 1),
                         all.y_range().start_pt() + vy * uniform(random, 0, 1),
                         all.z_range().start_pt() + vz * uniform(random, 0, 1));
        hits += inside(p);
    }
    const double fraction = static_cast<double>(hits) / monte_carlo_samples;
    // With no hits, or nothing but hits, the standard error would come out as zero and the
    // estimate would look exact. Clamping to one sample keeps a band: no hits in 200000 gives 5 *
    // sqrt(5e-6 / 200000), about 2.5e-5 of the box. Only the bound uses the clamped fraction; the
    // value keeps the counted one.
    const double floor_fraction =
        std::clamp(fraction, 1.0 / monte_carlo_samples, 1.0 - 1.0 / monte_carlo_samples);
    const double whole = vx * vy * vz;
    return {whole * fraction, 5 * whole * std::sqrt(floor_fraction * (1 - floor_fraction) / monte_carlo_samples), false};
}

// A pair of solids: the expected volume from their common volume (exact where it is known).
boolean_case pair_case(const std::string& name, const random_solid& a, const random_solid& b, BOOL_TYPE type,
                       std::mt19937_64& random) {
    boolean_case c{name, body_of(a), {{body_of(b), type}}, {}};
    // One common volume serves all three types by inclusion and exclusion. For volumes 8 and 2
    // with 1 in common, unite expects 9, subtract 7 and intersect 1. The bound and the exact flag
    // are copied from the common volume unchanged, as it enters each formula once with a factor of
    // 1 or -1.
    const volume_estimate common = common_volume(a, b, monte_carlo_samples, random);
    c.expected = common;
    if (type == bool_unite) c.expected.value = a.volume() + b.volume() - common.value;
    if (type == bool_subtract) c.expected.value = a.volume() - common.value;
    return c;
}

random_solid random_any(std::mt19937_64& random, double spread) {
    // The 5 must not exceed the length of all_solid_kinds. The kind is drawn before
    // random_solid_of draws the sizes and place from the same generator.
    return random_solid_of(all_solid_kinds[pick(random, 5)], random, spread);
}

boolean_case mixed_case(std::mt19937_64& random) {
    const random_solid a = random_any(random, 1.2), b = random_any(random, 1.2);
    return pair_case("mixed", a, b, any_type(random), random);
}

boolean_case coincident_case(int index, std::mt19937_64& random) {
    // The turn, the type and the three block sizes are drawn whatever the index selects, although
    // the cylinder and sphere cases use no block sizes. Every layout is built on the axes and then
    // turned as a whole, so faces that coincide before the turn still do after it, up to rounding.
    const transf turn = maybe_rotation(random);
    const BOOL_TYPE type = any_type(random);
    const double w = uniform(random, 1, 3), d = uniform(random, 1, 3), h = uniform(random, 1, 3);
    const random_solid block = moved(solid(solid_kind::cuboid, w, d, h), turn);
    switch (index % 6) {
    case 0: {  // a block standing on another's top face (shared face region)
        const double w2 = uniform(random, 0.5, 2), d2 = uniform(random, 0.5, 2), h2 = uniform(random, 0.5, 2);
        // Solids are centred on their own origin, so half of each height brings the faces
        // together: with h = 2 and h2 = 1 the upper centre is at 1.5 and its bottom at 1, the
        // block's top. The centre stays over the top face, so the shared region has area, though
        // the upper block may overhang.
        const vector at(uniform(random, -w / 2, w / 2), uniform(random, -d / 2, d / 2), h / 2 + h2 / 2);
        return pair_case("block_on_block", block,
                         moved(solid(solid_kind::cuboid, w2, d2, h2, translate_transf(at)), turn), type, random);
    }
    case 1: {  // blocks sharing their top and bottom planes, crossing
        const double w2 = uniform(random, 0.5, 2), d2 = uniform(random, 2, 4);
        // Equal heights and no shift in z make the top planes coincide, and the bottom planes too,
        // while the bars overlap in volume. The Boolean must merge coplanar faces here, not just
        // cut one solid with the other.
        const vector at(uniform(random, -w / 2, w / 2), uniform(random, -0.3, 0.3), 0);
        return pair_case("bars_sharing_planes", block,
                         moved(solid(solid_kind::cuboid, w2, d2, h, translate_transf(at)), turn), type, random);
    }
    case 2: {  // a cylinder standing on a block face
        // The foot circle may cross the rim of the face: with w = 2, a radius of 0.8 and a shift
        // of 0.3 it reaches 1.1, past the edge at 1. Both contained and overhanging feet therefore
        // occur.
        const double r = uniform(random, 0.2, 0.45) * std::min(w, d), length = uniform(random, 0.5, 2);
        const vector at(uniform(random, -0.2, 0.2) * w, uniform(random, -0.2, 0.2) * d, h / 2 + length / 2);
        return pair_case("cylinder_on_a_face", block,
                         moved(solid(solid_kind::cylinder, r, length, 0, translate_transf(at)), turn), type, random);
    }
    case 3: {  // coaxial equal cylinders shifted along their axis
        const double r = uniform(random, 0.5, 1.5), length = uniform(random, 1, 3);
        const random_solid first = moved(solid(solid_kind::cylinder, r, length, 0), turn);
        // The shift is less than the length, so the side surfaces coincide over the overlap: a
        // length of 2 shifted by 0.5 leaves 1.5 in common.
        const random_solid second =
            moved(solid(solid_kind::cylinder, r, length, 0, translate_transf(vector(0, 0, uniform(random, 0.2, 0.8) * length))), turn);
        return pair_case("coaxial_cylinders", first, second, type, random);
    }
    case 4: {  // equal parallel cylinders touching along a line
        const double r = uniform(random, 0.5, 1.5), length = uniform(random, 1, 3);
        const random_solid first = moved(solid(solid_kind::cylinder, r, length, 0), turn);
        // Axes 2r apart leave no common volume, only a line of contact. Uniting them can give an
        // edge with four coedges, which run_boolean_case accepts on purpose.
        const random_solid second =
            moved(solid(solid_kind::cylinder, r, length, 0, translate_transf(vector(2 * r, 0, 0))), turn);
        return pair_case("tangent_cylinders", first, second, type, random);
    }
    default: {  // spheres touching at a point
        const double r1 = uniform(random, 0.5, 1.5), r2 = uniform(random, 0.5, 1.5);
        const random_solid first = moved(solid(solid_kind::sphere, r1, 0, 0), turn);
        const random_solid second =
            moved(solid(solid_kind::sphere, r2, 0, 0, translate_transf(vector(0, 0, r1 + r2))), turn);
        return pair_case("tangent_spheres", first, second, type, random);
    }
    }
}

boolean_case near_degenerate_case(int index, std::mt19937_64& random) {
    // The index runs through the six gaps first and then the three shapes, so 18 consecutive
    // indices meet every pairing once. Index 8, for example, takes gap 1e-5 (8 % 6 = 2) and the
    // spheres (8 / 6 = 1).
    static const double gaps[] = {1e-7, -1e-7, 1e-5, -1e-5, 1e-3, -1e-3};  // negative: overlap
    const double gap = gaps[index % 6];
    const BOOL_TYPE type = any_type(random);
    const transf turn = maybe_rotation(random);
    switch ((index / 6) % 3) {
    case 0: {  // blocks face to face
        const double h = uniform(random, 1, 2), h2 = uniform(random, 1, 2);
        const random_solid a = moved(solid(solid_kind::cuboid, 2, 2, h), turn);
        // The smaller block's foot stays inside the larger face: half its side is 0.75, so it
        // reaches 0.95 in x and -0.85 in y, against edges at 1 and -1. Only the gap between the
        // two faces is near degenerate.
        const random_solid b = moved(
            solid(solid_kind::cuboid, 1.5, 1.5, h2, translate_transf(vector(0.2, -0.1, h / 2 + h2 / 2 + gap))), turn);
        return pair_case("blocks_" + std::to_string(gap), a, b, type, random);
    }
    case 1: {  // spheres nearly touching
        const double r1 = uniform(random, 0.5, 1.5), r2 = uniform(random, 0.5, 1.5);
        const random_solid a = moved(solid(solid_kind::sphere, r1, 0, 0), turn);
        const random_solid b = moved(solid(solid_kind::sphere, r2, 0, 0, translate_transf(vector(r1 + r2 + gap, 0, 0))), turn);
        return pair_case("spheres_" + std::to_string(gap), a, b, type, random);
    }
    default: {  // a cylinder beside a block face
        const double r = uniform(random, 0.3, 0.8);
        const random_solid a = moved(solid(solid_kind::cuboid, 2, 2, 2), turn);
        // The cylinder's side runs parallel to the block face at x = 1 and nearly touches it along
        // a line. Its length of 1.5 against the block's 2 keeps its end faces away from the
        // block's top and bottom planes.
        const random_solid b = moved(solid(solid_kind::cylinder, r, 1.5, 0, translate_transf(vector(1 + r + gap, 0, 0))), turn);
        return pair_case("cylinder_beside_a_face_" + std::to_string(gap), a, b, type, random);
    }
    }
}

boolean_case scale_case(int index, std::mt19937_64& random) {
    // Sizes and positions scale together, so the layout stays that of a pair of ordinary size.
    // Volumes change by the cube of the factor, 1e-9 or 1e12, which is why run_boolean_case judges
    // them relative to the solids' volumes.
    const double factor = index % 2 == 0 ? 1e-3 : 1e4;
    const random_solid a = scaled(random_any(random, 1.2), factor), b = scaled(random_any(random, 1.2), factor);
    return pair_case(index % 2 == 0 ? "at_a_thousandth" : "at_ten_thousand", a, b, any_type(random), random);
}

boolean_case self_case(std::mt19937_64& random) {
    const random_solid a = random_any(random, 1.2);
    const BOOL_TYPE type = any_type(random);
    // Blank and tool come from separate make calls, so they are two bodies of one shape, not one
    // body passed twice. Every face of one coincides with a face of the other.
    boolean_case c{"self", body_of(a), {{body_of(a), type}}, {}};
    // Uniting or intersecting a solid with itself gives it back, and subtracting it leaves
    // nothing. Marking the result exact with a bound of 0 stops family_case from replacing it by a
    // sampled estimate.
    c.expected = {type == bool_subtract ? 0.0 : a.volume(), 0, true};
    return c;
}

boolean_case drilled_plate(int holes, bool blind, std::mt19937_64& random) {
    // holes must be a perfect square: per_side squared holes are cut, but the expected volume is
    // computed from holes. Rounding guards against a square root that falls just under the whole
    // number; 16 gives 4 by 4.
    const int per_side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(holes))));
    const double pitch = 1.0, thickness = uniform(random, 0.3, 1), size = per_side * pitch;
    // A radius of at most 0.4 of the pitch keeps neighbouring holes apart and clear of the plate's
    // sides, which lie half a pitch from the outer centres. The expected volume depends on this,
    // since it takes off each hole in full.
    const double r = uniform(random, 0.15, 0.4) * pitch, depth = blind ? thickness / 2 : thickness;
    const transf turn = maybe_rotation(random);
    boolean_case c{(blind ? "blind_holes_" : "through_holes_") + std::to_string(holes),
                   body_of(moved(solid(solid_kind::cuboid, size, size, thickness), turn)),
                   {},
                   {}};
    // Through holes stand out of both faces; blind ones out of the top face only.
    const double length = blind ? depth + thickness : 2 * thickness;
    // A blind tool starts at the hole's floor and ends a whole thickness above the top face. For
    // thickness 0.8 the depth is 0.4, the length 1.2 and the centre 0.6, so the tool spans 0 to
    // 1.2 while the plate's top is at 0.4.
    const double centre_z = blind ? thickness / 2 - depth + length / 2 : 0;
    for (int i = 0; i < per_side; ++i)
        for (int j = 0; j < per_side; ++j) {
            // Centres the grid on the plate: four holes a side lie at -1.5, -0.5, 0.5 and 1.5 with
            // a pitch of 1.
            const vector at((i + 0.5) * pitch - size / 2, (j + 0.5) * pitch - size / 2, centre_z);
            c.steps.push_back({body_of(moved(solid(solid_kind::cylinder, r, length, 0, translate_transf(at)), turn)),
                               bool_subtract});
        }
    // Uses depth, the part of the tool inside the plate, rather than the tool's full length.
    c.expected = {size * size * thickness - holes * pi * r * r * depth, 0, true};
    return c;
}

boolean_case sequence_case(int index, std::mt19937_64& random) {
    static const int hole_counts[] = {1, 4, 16, 64};
    switch (index % 4) {
    // The remainder of the index by 4 selects the kind of sequence and the quotient its size.
    // Index 9 is a blind plate (9 % 4 = 1) with 16 holes (9 / 4 = 2). Each hole is a step of its
    // own, so 64 holes mean 64 Booleans on one blank.
    case 0: return drilled_plate(hole_counts[(index / 4) % 4], false, random);
    case 1: return drilled_plate(hole_counts[(index / 4) % 4], true, random);
    case 2: {  // three equal rods crossing at right angles
        const double r = uniform(random, 0.5, 1.5);
        const transf turn = maybe_rotation(random);
        const BOOL_TYPE type = pick(random, 2) == 0 ? bool_unite : bool_intersect;
        auto rod = [&](const transf& t) { return body_of(moved(solid(solid_kind::cylinder, r, 4 * r, 0, t), turn)); };
        boolean_case c{type == bool_unite ? "three_rods_united" : "three_rods_intersected",
                       rod(transf()),
                       {{rod(rotate_transf(pi / 2, vector(0, 1, 0))), type},
                        {rod(rotate_transf(pi / 2, vector(1, 0, 0))), type}},
                       {}};
        // The common volume of two equal cylinders crossing at right angles is 16/3 r^3, and of
        // three 8(2 - sqrt 2) r^3. Both need the rods to reach past the crossing, which a length
        // of 4r ensures. For r = 1 the union is 37.70 - 16 + 4.69, about 26.39, and the
        // intersection is 4.69.
        const double rod_volume = 4 * pi * r * r * r, two = 16.0 / 3.0 * r * r * r, three = 8 * (2 - std::sqrt(2.0)) * r * r * r;
        c.expected = {type == bool_unite ? 3 * rod_volume - 3 * two + three : three, 0, true};
        return c;
    }
    default: {  // a row of unit cubes, each half over the last, united one by one
        // Gives 2 to 6 cubes. Each one after the first adds half its volume, so three make 2.
        // Cubes two places apart also meet in a common plane: the first ends at x = 0.5, where the
        // third begins.
        const int n = 2 + (index / 4) % 5;
        const transf turn = maybe_rotation(random);
        auto cube = [&](int k) {
            return body_of(moved(solid(solid_kind::cuboid, 1, 1, 1, translate_transf(vector(0.5 * k, 0, 0))), turn));
        };
        boolean_case c{"row_of_cubes_" + std::to_string(n), cube(0), {}, {}};
        for (int k = 1; k < n; ++k) c.steps.push_back({cube(k), bool_unite});
        c.expected = {1 + 0.5 * (n - 1), 0, true};
        return c;
    }
    }
}

// A one-face sheet: the top face of a block of the size centred at `centre`, unhooked.
BODY* square_sheet(double size, const vector& centre) {
    // centre is the middle of the block, so the sheet lies size / 2 above it. Callers allow for
    // this when they choose the height.
    BODY* block = make_parallelepiped(size, size, size);
    api_apply_transf(block, translate_transf(centre));
    change_body_trans(block, nullptr);
    ENTITY_LIST faces;
    get_faces(block, faces);
    FACE* top = nullptr;
    double highest = -1e300;
    for (int i = 0; i < faces.count(); ++i) {
        // Compares the lowest z of each face's box. The side faces reach down to the bottom, so
        // only the top face has its lowest point at the top: for a size of 2 about the origin it
        // has 1 where the others have -1. This holds because the block is moved but not rotated.
        const double z = get_face_box(static_cast<FACE*>(faces[i])).z_range().start_pt();
        if (z > highest) highest = z, top = static_cast<FACE*>(faces[i]);
    }
    BODY* sheet = nullptr;
    // The face must be taken out before the block is deleted, as it belongs to the block until
    // then. The caller owns the sheet that is returned.
    api_unhook_face(top, sheet);
    delete_body(block);
    return sheet;
}

BODY* straight_wire(const position& from, const position& to) {
    position points[2] = {from, to};
    BODY* wire = nullptr;
    api_make_wire(nullptr, 2, points, wire);
    return wire;
}

boolean_case sheet_wire_case(int index, std::mt19937_64& random) {
    const BOOL_TYPE type = any_type(random);
    const double size = uniform(random, 1, 3);
    const random_solid block = solid(solid_kind::cuboid, size, size, size);
    // contains stays unset, because a sheet or wire encloses no points. The make functions below
    // capture by value, since they run in run_boolean_case after the locals here are gone.
    case_body tool;
    switch (index % 4) {
    case 0: {  // a sheet across the block
        // Subtracting 0.75 * size cancels the sheet's offset above its centre, so it cuts the
        // block between -0.4 and 0.4 of its size. It spans the block completely: half its width is
        // 0.75 and the shift at most 0.2, which still reaches 0.55, past the side at 0.5.
        const vector at(uniform(random, -0.2, 0.2) * size, 0, uniform(random, -0.4, 0.4) * size - 0.75 * size);
        tool.make = [=] { return square_sheet(1.5 * size, at); };
        tool.text = "sheet across the block";
        break;
    }
    case 1: {  // a wire through the block
        // Both ends lie outside the block, whose sides are at half its size, and y and z stay
        // within 0.3 of the size all along. The wire thus enters and leaves through the two x
        // faces, clear of the edges.
        const position from(-size, uniform(random, -0.3, 0.3) * size, uniform(random, -0.3, 0.3) * size);
        const position to(size, uniform(random, -0.3, 0.3) * size, uniform(random, -0.3, 0.3) * size);
        tool.make = [=] { return straight_wire(from, to); };
        tool.text = "wire through the block";
        break;
    }
    case 2: {  // a sheet lying on the block's top face
        // A sheet of half the block's size lies 0.25 * size above its centre, so this height puts
        // it at 0.5 * size, exactly in the top plane.
        const vector at(uniform(random, -0.2, 0.2) * size, uniform(random, -0.2, 0.2) * size, 0.25 * size);
        tool.make = [=] { return square_sheet(0.5 * size, at); };
        tool.text = "sheet on the top face";
        break;
    }
    default: {  // a sheet inside the block
        // With the sheet's own offset of 0.25 * size added, its height runs from -0.15 to 0.35 of
        // the block's size, so it touches no face of the block.
        const vector at(0, 0, uniform(random, -0.4, 0.1) * size);
        tool.make = [=] { return square_sheet(0.5 * size, at); };
        tool.text = "sheet inside the block";
        break;
    }
    }
    tool.bounds = box(position(-2 * size, -2 * size, -2 * size), position(2 * size, 2 * size, 2 * size));
    boolean_case c{tool.text, body_of(block), {{tool, type}}, {}};
    // A regularised Boolean takes no volume from a body without any.
    c.expected = {type == bool_intersect ? 0.0 : block.volume(), 0, true};
    return c;
}

bool saves_and_restores(BODY* body, double volume, double tolerance, std::string& why) {
    ENTITY_LIST list;
    list.add(body);
    std::FILE* fp = std::tmpfile();
    // Having no temporary file is a failure of the machine and not of the Boolean, so the check
    // passes without being made.
    if (fp == nullptr) return true;
    outcome saved = api_save_entity_list(fp, true, list);
    if (!saved.ok()) {
        std::fclose(fp);
        why = std::string("does not save: ") + saved.error_ident() + " " + saved.detail();
        return false;
    }
    std::rewind(fp);
    ENTITY_LIST restored;
    outcome back = api_restore_entity_list(fp, true, restored);
    std::fclose(fp);
    if (!back.ok() || restored.count() != 1) {
        why = std::string("does not restore: ") + back.error_ident();
        return false;
    }
    BODY* copy = static_cast<BODY*>(restored[0]);
    // The volume is taken before the copy is deleted, and compared with the one measured on the
    // body before saving, not with the expected volume. An error in the Boolean itself is thus not
    // reported as a restore fault.
    const double restored_volume = measure_volume(copy).value;
    delete_body(copy);
    if (std::fabs(restored_volume - volume) > tolerance) {
        why = "restores to volume " + std::to_string(restored_volume);
        return false;
    }
    return true;
}

}  // namespace

const char* family_name(boolean_family family) {
    switch (family) {
    case boolean_family::mixed: return "mixed";
    case boolean_family::coincident: return "coincident";
    case boolean_family::near_degenerate: return "near_degenerate";
    case boolean_family::scale: return "scale";
    case boolean_family::self: return "self";
    case boolean_family::sequences: return "sequences";
    case boolean_family::sheets_wires: return "sheets_wires";
    }
    return "?";
}

case_body body_of(const random_solid& s) {
    // The solid is captured by value, so the case can be stored and returned after s is gone. make
    // builds a new body at each call, which lets one case be run repeatedly.
    return {[s] { return s.make(); }, [s](const position& p) { return s.contains(p); }, s.bounds(), s.volume(),
            s.describe()};
}

boolean_case family_case(boolean_family family, int index) {
    // The seed depends only on family and index, so a single case can be run without those before
    // it. The multiplier keeps the seeds of different families apart for indices below 1000003.
    std::mt19937_64 random(1000003ull * (static_cast<unsigned>(family) + 1) + static_cast<unsigned>(index));
    boolean_case c;
    switch (family) {
    case boolean_family::mixed: c = mixed_case(random); break;
    case boolean_family::coincident: c = coincident_case(index, random); break;
    case boolean_family::near_degenerate: c = near_degenerate_case(index, random); break;
    case boolean_family::scale: c = scale_case(index, random); break;
    case boolean_family::self: c = self_case(random); break;
    case boolean_family::sequences: c = sequence_case(index, random); break;
    case boolean_family::sheets_wires: c = sheet_wire_case(index, random); break;
    }
    // A bound of 0 without the exact flag means that no expected volume is known yet. The sampling
    // goes on with the generator that built the case.
    if (c.expected.bound == 0 && !c.expected.exact) c.expected = monte_carlo(c, random);
    return c;
}

case_result run_boolean_case(const boolean_case& c) {
    const auto start = std::chrono::steady_clock::now();
    case_result result;
    // The sum of the input volumes sets the tolerances. The expected volume would not do, since it
    // can be 0, as when a solid is subtracted from itself.
    double scale = c.blank.volume;
    for (const boolean_step& s : c.steps) scale += s.tool.volume;
    BODY* blank = c.blank.make();
    for (std::size_t k = 0; k < c.steps.size() && result.verdict == case_verdict::right; ++k) {
        const boolean_step& step = c.steps[k];
        BODY* tool = step.tool.make();
        // Taken before the call, because api_boolean works on these bodies directly and a refusal
        // must be shown to have left both as they were.
        const body_summary blank_before = summarise_body(blank), tool_before = summarise_body(tool);
        const outcome r = api_boolean(tool, blank, step.type);
        // After a success the result is in blank, which the next step takes as its input, and the
        // tool is not deleted here. Only a refused call leaves the tool to be deleted below.
        if (r.ok()) continue;
        const double tolerance = 1e-9 * scale;
        const bool unchanged =
            summarise_body(blank).same_as(blank_before, tolerance) && summarise_body(tool).same_as(tool_before, tolerance);
        // A refusal counts as refused only when both bodies are unchanged; otherwise it is wrong.
        // Either verdict ends the loop and skips the checks of the result.
        result.verdict = unchanged ? case_verdict::refused : case_verdict::wrong;
        result.why = "step " + std::to_string(k + 1) + ": " + r.error_ident() + " (" + r.detail() + ")";
        if (!unchanged) result.why += ", bodies changed";
        delete_body(tool);
    }
    if (result.verdict == case_verdict::right) {
        const measured_volume m = measure_volume(blank);
        // Adds the uncertainty of the expected volume, that of the measurement and a relative
        // slack. Two half-overlapping unit cubes have a scale of 2 and an exact volume of 1.5, so
        // 2e-6 plus the measurement's accuracy is allowed.
        const double allowed = c.expected.bound + m.accuracy + 1e-6 * scale;
        // An empty result has no lump and gets a default report instead of a check. The chain
        // below stops at the first fault, and it recognises the permitted touching edge by the
        // opening words of closure.why, so that wording must stay in step with check_closure.
        const closure_report closure = blank->lump() != nullptr ? check_closure(blank) : closure_report{};
        if (!m.ok) {
            result.verdict = case_verdict::wrong, result.why = "volume not measurable";
        } else if (std::fabs(m.value - c.expected.value) > allowed) {
            result.verdict = case_verdict::wrong;
            result.why = "volume " + std::to_string(m.value) + " expected " + std::to_string(c.expected.value) + " +- " +
                         std::to_string(allowed);
        } else if (!closure.closed() && !(closure.why.rfind("an edge with", 0) == 0 && solid_closure_fault(blank).empty())) {
            // Bodies touching along a line meet at an edge of four coedges: closed, not manifold.
            result.verdict = case_verdict::wrong, result.why = closure.why;
        } else if (std::string why; !saves_and_restores(blank, m.value, 1e-6 * scale + 2 * m.accuracy, why)) {
            result.verdict = case_verdict::wrong, result.why = why;
        } else if (const pcurve_coverage_report pcurves = check_pcurve_coverage(blank); !pcurves.sound()) {
            result.verdict = case_verdict::wrong, result.why = "coedge parameter curves: " + pcurves.why;
        }
    }
    delete_body(blank);
    flush_lost_entities();
    // The time covers building the bodies, the Booleans, all the checks and the clean-up, not the
    // Booleans alone.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

double family_tally::median_seconds() const {
    if (seconds.empty()) return 0;
    // Sorts a copy, so that seconds stays in the order the cases ran. For an even count the upper
    // of the two middle values is returned: the third of four.
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

family_tally run_family(boolean_family family, int from, int to,
                        const std::function<void(int, const boolean_case&, const case_result&)>& report) {
    family_tally t;
    // The range excludes to. The report function may be empty; when given, it is called after the
    // case has been added to the tally.
    for (int i = from; i < to; ++i) {
        const boolean_case c = family_case(family, i);
        const case_result r = run_boolean_case(c);
        ++t.cases;
        t.seconds.push_back(r.seconds);
        if (r.verdict == case_verdict::right) ++t.right;
        if (r.verdict == case_verdict::refused) ++t.refused;
        if (r.verdict == case_verdict::wrong) ++t.wrong;
        if (report) report(i, c, r);
    }
    return t;
}
