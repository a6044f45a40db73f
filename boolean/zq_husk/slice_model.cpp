// Slices of a model: the bodies, faces and edges of a list cut down to the slab between two
// parallel planes, by intersecting a copy of each with a large block that fills the slab.
#include "setrix/slicing.hxx"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "makrin/primitives.hxx"
#include "makrin/edges.hxx"
#include "makrin/sheets.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

// The blocks reach this many times the diagonal of the model's box.
constexpr double block_size_factor = 10.0;

void warn(const char* text) {
    if (api_module_header.on(30)) vorn_fprintf(debug_file_ptr, "%s", text);
}

bool sliceable(const ENTITY* e) { return is_BODY(e) || is_FACE(e) || is_EDGE(e); }

// The entry at an index, null for a removed slot.
ENTITY* entry(const ENTITY_LIST& list, int i) {
    ENTITY* e = list[i];
    return e == LIST_ENTRY_DELETED ? nullptr : e;
}

// A new body made from a copy of a body, a face or an edge; the entity is not changed.
outcome body_from_copy(ENTITY* entity, BODY*& body) {
    body = nullptr;
    if (is_BODY(entity)) return api_copy_body(static_cast<BODY*>(entity), body);
    ENTITY* copy = nullptr;
    outcome result = api_copy_entity(entity, copy);
    if (!result.ok()) return result;
    if (is_FACE(entity)) {
        FACE* face = static_cast<FACE*>(copy);
        result = api_mk_by_faces(nullptr, 1, &face, body);
    } else {
        EDGE* edge = static_cast<EDGE*>(copy);
        result = api_make_ewire(1, &edge, body);
    }
    if (!result.ok()) api_del_entity(copy);
    return result;
}

// The unit axis along which n is largest (ties go to the later axis), with n's sign on it.
int dominant_axis(const vector& n) {
    int k = std::fabs(n.y()) < std::fabs(n.x()) ? 0 : 1;
    if (!(std::fabs(n.z()) < std::fabs(n[k]))) k = 2;
    return k;
}

// Bodies made during one slice, deleted whatever the outcome, and the slices themselves until
// the slice succeeds. The working bodies sit in a deque so that the references add() hands out
// stay valid; a body a Boolean has taken in as its tool is set back to null.
struct slice_work {
    std::deque<BODY*> working;
    std::vector<BODY*> slices;
    bool kept = false;
    ~slice_work() {
        for (BODY* b : working)
            if (b != nullptr) api_del_entity(b);
        if (!kept)
            for (BODY* b : slices) api_del_entity(b);
    }
    BODY*& add() { return working.emplace_back(nullptr); }
};

}  // namespace

outcome slice_of_model(const ENTITY_LIST& entities, ENTITY_LIST& slices, position root, vector normal,
                       double hither, double yon, int& done) {
    done = 0;
    for (int i = 0; i < entities.count(); ++i) {
        ENTITY* e = entry(entities, i);
        if (e != nullptr && e->is_lost())
            return outcome(kernel_api_errmod.message_code(9), "entities[" + std::to_string(i) + "] has been lost");
    }
    double d = yon - hither;
    if (d < 0) {
        warn("WARNING: hither and yon are reversed in slice_of_model.\n");
        d = -d;
        hither = yon;
    }
    if (d < resabs) {
        warn("WARNING: hither and yon within resabs in slice_of_model.\n");
        d = resabs;
    }
    vector n(1, 0, 0);
    if (normal.len() >= resabs) n = normalise(normal);
    else warn("WARNING: zero vector passed to slice_of_model !\n");

    position lo, hi;
    outcome result = api_get_entity_box(entities, lo, hi);
    if (!result.ok()) return result;
    const position centre = lo + (hi - lo) / 2.0;
    const double size = block_size_factor * (hi - lo).len();

    const int k = dominant_axis(n);
    vector a(0, 0, 0);
    a[k] = n[k] < 0 ? -1.0 : 1.0;

    slice_work work;
    BODY*& far_cube = work.add();
    BODY*& near_cube = work.add();
    BODY*& slab = work.add();
    double slab_sides[3] = {size, size, size};
    slab_sides[k] = d;
    if (!(result = api_make_cuboid(size, size, size, far_cube)).ok()) return result;
    if (!(result = api_make_cuboid(size, size, size, near_cube)).ok()) return result;
    if (!(result = api_make_cuboid(slab_sides[0], slab_sides[1], slab_sides[2], slab)).ok()) return result;

    // The rotation taking the block's axis a onto n.
    const double angle = std::acos(std::fmin(1.0, std::fmax(-1.0, a % n)));
    vector axis = a * normal;
    if (angle < resabs) {
        axis = vector(0, 0, 0);
        axis[(k + 1) % 3] = a[k];
    }
    const transf rotation = rotate_transf(angle, axis);

    // Q: the model box's centre dropped onto the hither plane.
    const position hither_point = root + hither * n;
    const position q = centre - ((centre - hither_point) % n) * n;
    auto place = [&](BODY* block, const vector& offset) {
        outcome placed = api_transform_entity(block, rotation);
        return placed.ok() ? api_transform_entity(block, translate_transf(offset)) : placed;
    };
    if (!(result = place(near_cube, (q - size / 2 * n) - position(0, 0, 0))).ok()) return result;
    if (!(result = place(far_cube, (q + (size / 2 + d) * n) - position(0, 0, 0))).ok()) return result;
    // The far cube's body becomes the region outside the slab; the near cube goes into it.
    if (!(result = api_unite(near_cube, far_cube)).ok()) return result;
    near_cube = nullptr;
    if (!(result = place(slab, (q + d / 2 * n) - position(0, 0, 0))).ok()) return result;

    int first = -1;
    for (int i = 0; i < entities.count() && first < 0; ++i)
        if (sliceable(entry(entities, i))) first = i;
    if (first < 0) {
        slices.clear();
        for (int i = 0; i < entities.count(); ++i) slices.add(entry(entities, i));
        return outcome();
    }

    // The outside region is intersected once with the first entity, so that a model the
    // Boolean cannot cut fails before any slice is made.
    BODY*& outside = work.add();
    BODY*& probe = work.add();
    if (!(result = api_copy_body(far_cube, outside)).ok()) return result;
    if (!(result = body_from_copy(entities[first], probe)).ok()) return result;
    if (!(result = api_intersect(outside, probe)).ok()) return result;
    outside = nullptr;

    for (int i = 0; i < entities.count(); ++i) {
        if (!sliceable(entry(entities, i))) continue;
        BODY*& cutter = work.add();
        BODY* piece = nullptr;
        if (!(result = api_copy_body(slab, cutter)).ok()) return result;
        if (!(result = body_from_copy(entities[i], piece)).ok()) return result;
        work.slices.push_back(piece);
        if (!(result = api_intersect(cutter, piece)).ok()) return result;
        cutter = nullptr;
    }
    work.kept = true;
    for (BODY* b : work.slices) slices.add(b);
    done = 1;
    return result;
}

outcome api_slice_of_model(const ENTITY_LIST& entities, ENTITY_LIST& slices, position root, vector normal,
                           double hither, double yon, int& done) {
    // Values that are not finite give no plane: refused, naming the argument, before any work.
    const outcome finite = api_frame("api_slice_of_model", [&] {
        check_finite(root, "root");
        check_finite(normal, "normal");
        check_finite(hither, "hither");
        check_finite(yon, "yon");
    });
    if (!finite.ok()) {
        done = 0;
        return finite;
    }
    return slice_of_model(entities, slices, root, normal, hither, yon, done);
}
