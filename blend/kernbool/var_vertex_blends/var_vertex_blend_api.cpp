// The public functions for variable-radius and vertex blends: argument checks, then the
// setters of the attributes (var_blend_attrib.hxx, vblend_attrib.hxx).
#include "rondix/var_vertex_blend_api.hxx"

#include <cmath>

#include "rondix/const_round.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// "blend_make_simple" belongs to the blending library's start-up; looked up by name, and on
// when it is not registered (its default).
bool make_simple() {
    option_header* option = find_option("blend_make_simple");
    return option == nullptr || option->on();
}

// The walk uses the list's own cursor, which init() rewinds; without that it would begin wherever
// the last walk stopped. A caller in the middle of iterating the same list loses its place. An
// empty list passes.
void check_edges(const ENTITY_LIST& edges) {
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) check_edge(e);
}

// The automatic functions bound the bulge from below only, whereas api_set_vblend holds it between
// 0 and 2.
void check_bulge_non_negative(double bulge) { check_non_neg_value(bulge, "bulge", 0.0); }

}  // namespace

// The first function given to api_frame holds the argument checks and the second changes the
// model, so a new check belongs in the first, ahead of any edit.
outcome api_set_var_blends(const ENTITY_LIST& edges, double start_radius, double end_radius,
                           double setback_at_start, double setback_at_end, CURVE* def_curve, EDGE* first_edge,
                           EDGE* last_edge) {
    return api_frame(
        "api_set_var_blends",
        [&] {
            check_non_neg_length(start_radius, "length");
            check_non_neg_length(end_radius, "length");
            check_non_neg_length(setback_at_start, "setback");
            check_non_neg_length(setback_at_end, "setback");
            check_edges(edges);
        },
        [&] {
            // Radii closer than resabs become a constant round of the start radius while the
            // option is on: 2.0 and 2.0 give a round of 2.0, but 2.0 and 2.5 a variable blend. The
            // defining curve and the first and last edges are not used on the constant path.
            if (make_simple() && std::fabs(end_radius - start_radius) < resabs)
                set_const_rounds(edges, start_radius, setback_at_start, setback_at_end, 0.0, 0.0, 1, 1,
                                 bl_how_default);
            else
                set_var_blends(edges, start_radius, end_radius, setback_at_start, setback_at_end, def_curve,
                               first_edge, last_edge);
        });
}

// curve, first_edge and last_edge are references through which the setter hands back its results.
outcome api_smooth_edges_to_curve(const ENTITY_LIST& edges, CURVE*& curve, EDGE*& first_edge, EDGE*& last_edge) {
    return api_frame(
        "api_smooth_edges_to_curve",
        [&] {
            // An empty list needs its own refusal, because check_edges has nothing to visit in one
            // and would accept it.
            if (edges.count() == 0) sys_error(kernel_api_errmod.message_code(18));
            check_edges(edges);
        },
        [&] { smooth_edges_to_curve(edges, curve, first_edge, last_edge); });
}

// The setback is deliberately not among the checks: set_vblend takes a negative one to mean that
// the edges keep the setbacks they have.
outcome api_set_vblend(VERTEX* vertex, double bulge, double setback, bl_continuity continuity,
                       bl_v_property property) {
    return api_frame(
        "api_set_vblend",
        [&] {
            check_range(0.0, 2.0, bulge, "bulge");
            check_vertex(vertex);
        },
        [&] { set_vblend(vertex, bulge, setback, continuity, property); });
}

namespace {

// The frame of the two automatic-setback functions: the same checks, then the setter.
outcome automatic_vblend(const char* name, VERTEX* vertex, double bulge, bl_continuity continuity,
                         bl_v_property property,
                         void (*setter)(VERTEX*, double, bl_continuity, bl_v_property)) {
    return api_frame(
        name,
        [&] {
            check_bulge_non_negative(bulge);
            check_vertex(vertex);
        },
        [&] { setter(vertex, bulge, continuity, property); });
}

}  // namespace

// Setbacks are worked out from the blends on the edges round the vertex, which is why none is
// passed in.
outcome api_set_vblend_auto(VERTEX* vertex, double bulge, bl_continuity continuity, bl_v_property property) {
    return automatic_vblend("api_set_vblend_auto", vertex, bulge, continuity, property, set_vblend_auto);
}

// Differs from api_set_vblend_auto in its setter, which also attaches an ATTRIB_SYS to the new
// vertex blend.
outcome api_set_vblend_autoblend(VERTEX* vertex, double bulge, bl_continuity continuity, bl_v_property property) {
    return automatic_vblend("api_set_vblend_autoblend", vertex, bulge, continuity, property, set_vblend_autoblend);
}
