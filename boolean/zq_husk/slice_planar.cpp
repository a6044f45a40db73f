// The planar section of a body: the body is sliced by a block that has one face in the
// cutting plane and reaches beyond the body everywhere else, so that only that face meets it.
#include "setrix/slicing.hxx"

#include "makrin/construction_faces.hxx"
#include "setrix/body_editing.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/wcs.hxx"

namespace {

// How far the cutting block reaches beyond the body's box, as a factor of the box's half sides.
constexpr double block_margin = 1.1;
// The half side used across a box that is flat in that direction.
constexpr double flat_half_side = 1.0;

// A box holds its entities with a margin of resabs on each side, so a flat body's box is
// 2 resabs thick across its plane: a half side within that margin counts as flat.
double half_side(double high, double centre) {
    double h = (high - centre) * block_margin;
    return is_zero(h, 2 * resabs) ? flat_half_side : h;
}

// The working bodies of one section, deleted whatever the outcome.
struct section_parts {
    WCS* system = nullptr;
    BODY* block = nullptr;
    ~section_parts() {
        if (system != nullptr) api_del_entity(system);
        if (block != nullptr) api_del_entity(block);
    }
};

outcome planar_section(BODY* body, const position& root, const unit_vector& normal, BODY*& section) {
    section_parts parts;
    unit_vector x_axis, y_axis;
    compute_axes_from_z(normal, x_axis, y_axis);
    outcome result = api_wcs_create(root, root + x_axis, root + y_axis, parts.system);
    if (!result.ok()) return result;

    ENTITY_LIST sliced;
    sliced.add(body);
    position low, high;
    result = api_get_entity_box(sliced, parts.system, low, high);
    if (!result.ok()) return result;
    const position lo = parts.system->to_wcs(low);
    const position hi = parts.system->to_wcs(high);

    // The block spans the box, 10 per cent wider, from the cutting plane (system z = 0) to
    // 10 per cent beyond the far side of the box.
    const position c = interpolate(0.5, lo, hi);
    const vector half(half_side(hi.x(), c.x()), half_side(hi.y(), c.y()), half_side(hi.z(), c.z()));
    position p = c - half;
    position q = c + half;
    if (q.z() < p.z()) q.set_z(0.0);
    else p.set_z(0.0);
    result = create_block(parts.system->to_model(p), parts.system->to_model(q), parts.system, parts.block);
    if (!result.ok()) return result;

    BODY* graph = nullptr;
    result = api_slice(parts.block, body, normal, graph);
    if (!result.ok()) return result;
    result = api_clean_wire(graph);
    if (!result.ok()) {
        api_del_entity(graph);
        return result;
    }
    section = graph;
    return result;
}

}  // namespace

outcome api_planar_slice(BODY* body, const position& root, const unit_vector& normal, BODY*& section) {
    section = nullptr;
    return api_frame("api_planar_slice", [&] {
        // The body is tested whether or not argument checking is on: every later step needs it.
        check_body(body, "body");
        BODY* made = nullptr;
        outcome result = planar_section(body, root, normal, made);
        section = made;
        return result;
    });
}
