// The public functions of the blending library (include/rondix/blending_api.hxx).
#include "rondix/blending_api.hxx"

#include <functional>

#include "rondix/blend_driver.hxx"
#include "rondix/blend_graphs.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/blending_startup.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "rondix/var_vertex_blend_api.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/timing.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// Takes requests to round or chamfer edges and vertices and hands them to the blending kernel,
// mostly inside api_frame, with argument checks as a separate callable where there are any. The
// one-call route marks the edges, adds vertex blends where rounds meet, then repeats graph search
// and fix until the bodies carry no constant blend. A caller can also set the attributes itself
// and call api_fix_blends, or go in steps: api_make_blend_sheet gives a sheet, api_make_blend_wire
// makes a graph from it and the blank, and api_complete_blends takes all three. Entity lists hold
// their own cursor, so a loop begins with init().
option_header blend_make_simple_option("blend_make_s#imple", 1);

namespace {

outcome set_vertex_blend(VERTEX* v, double bulge, double setback, bool automatic) {
    // The automatic form takes no setback, so the caller's value is dropped here.
    if (automatic) return api_set_vblend_auto(v, bulge, slope_continuous, bl_v_unset);
    return api_set_vblend(v, bulge, setback, slope_continuous, bl_v_unset);
}

// The first face-face blend attribute of the edge, or null.
ATTRIB* first_ffblend(ENTITY* e) { return find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1); }

// Judges by the first face-face blend attribute alone; an edge without one hands null to the type
// test.
bool carries_const_round(ENTITY* e) { return is_ATTRIB_CONST_ROUND(first_ffblend(e)); }
bool carries_const_blend(ENTITY* e) {
    ATTRIB* a = first_ffblend(e);
    return is_ATTRIB_CONST_ROUND(a) || is_ATTRIB_CONST_CHAMFER(a);
}

// A vertex of at least two edges, every one of them rounded.
bool takes_vertex_blend(VERTEX* v) {
    ENTITY_LIST edges;
    get_edges(v, edges);
    // A vertex with a single edge has no rounds meeting at it. Above that one plain edge is enough
    // to refuse: of three edges with two rounded, the answer is false.
    if (edges.iteration_count() < 2) return false;
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
        if (!carries_const_round(e)) return false;
    return true;
}

// The first edge in the first of the bodies that still carries a constant round or chamfer,
// with the number of such edges in all the bodies.
EDGE* next_group_start(const ENTITY_LIST& bodies, int& remaining) {
    // The scan does not stop at the first hit, because fix_groups needs the full count to judge
    // its progress.
    EDGE* start = nullptr;
    remaining = 0;
    bodies.init();
    for (ENTITY* b = bodies.next(); b != nullptr; b = bodies.next()) {
        ENTITY_LIST edges;
        get_edges(b, edges);
        edges.init();
        for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
            if (!carries_const_blend(e)) continue;
            ++remaining;
            if (start == nullptr) start = static_cast<EDGE*>(e);
        }
    }
    return start;
}

// Checks the list (entry 11 empty, 8 not an edge, 13 an edge the kind refuses) and collects
// the bodies of its edges.
outcome check_edge_list(ENTITY_LIST& edges, bool solid_required, ENTITY_LIST& bodies) {
    // An empty list is refused here, which lets blend_or_chamfer take the first entry later
    // without a null test.
    if (edges.iteration_count() == 0) return outcome(kernel_geomhusk_errmod.message_code(11));
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        if (!is_EDGE(e)) return outcome(kernel_geomhusk_errmod.message_code(8));
        ENTITY* owner = get_owner(e);
        // A round needs an edge owned by a solid body. A chamfer needs only an edge with a coedge,
        // so its owner is not tested and may be something other than a BODY.
        const bool usable = solid_required ? is_BODY(owner) && is_solid_body(static_cast<BODY*>(owner))
                                           : static_cast<EDGE*>(e)->coedge() != nullptr;
        if (!usable) return outcome(kernel_geomhusk_errmod.message_code(13));
        // Adding an owner already in the list does not repeat it, so twelve edges of one body give
        // one entry and next_group_start counts each edge once.
        bodies.add(owner);
    }
    return outcome();
}

// Fixes the blended groups one after another, starting at the list's first entity. A pass
// that leaves as many blended edges as before would repeat for ever: it fails instead.
void fix_groups(ENTITY* first, const ENTITY_LIST& bodies) {
    ENTITY* start = first;
    int before = -1;
    // Only the count matters here; the edge found is ignored because the caller chose the start.
    next_group_start(bodies, before);
    // With five marked edges in groups of three and two, the first pass leaves 2, which is below
    // 5, and the second leaves none, so start is null and the loop ends. Had the second pass left
    // 2 again, it would raise the error.
    while (start != nullptr) {
        ENTITY_LIST graph;
        check_outcome(api_blend_graph(start, graph));
        // An empty graph fixes nothing, so the count stays as it was and the progress test below
        // ends the loop if blended edges remain.
        if (graph.iteration_count() > 0) check_outcome(api_fix_blends(graph));
        int after = 0;
        // The next start comes from the bodies and not from the caller's list, since the fix
        // changes the topology that list points into. It also means that constant blends set on
        // these bodies before the call are fixed along with the new ones.
        start = next_group_start(bodies, after);
        if (start != nullptr && after >= before) sys_error(kernel_api_errmod.message_code(0), "a blend pass made no progress");
        before = after;
    }
}

// Shared body of the two one-call functions: round chooses the attribute, the solid-body test and
// whether vertex blends are added, and size is the radius or the chamfer range.
outcome blend_or_chamfer(const char* name, ENTITY_LIST& edges, bool round, double size) {
    return api_frame(name, [&]() -> outcome {
        ENTITY_LIST bodies;
        outcome checked = check_edge_list(edges, round, bodies);
        // Returned before any attribute is set, so a refused list leaves the model unmarked.
        if (!checked.ok()) return checked;
        if (round) {
            // The rounds must be in place before the vertex loop, because takes_vertex_blend reads
            // the attributes set here.
            check_outcome(api_set_const_rounds(edges, size, 0.0, 0.0, 0.0, 0.0, 1, 1, bl_how_default));
            // Vertices are collected first and blended afterwards, so one shared by several listed
            // edges, or both ends of a closed edge, is set once.
            ENTITY_LIST vertices;
            edges.init();
            for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
                for (VERTEX* v : {static_cast<EDGE*>(e)->start(), static_cast<EDGE*>(e)->end()})
                    if (takes_vertex_blend(v)) vertices.add(v);
            vertices.init();
            // The bulge is 1.5 and the setback 0.0; automatic is false, so both are passed on.
            for (ENTITY* v = vertices.next(); v != nullptr; v = vertices.next())
                check_outcome(set_vertex_blend(static_cast<VERTEX*>(v), 1.5, 0.0, false));
        } else {
            // The same size on both sides gives equal ranges; unequal ones need a direct call to
            // api_set_const_chamfers.
            check_outcome(api_set_const_chamfers(edges, size, size, 0.0, 0.0, 0.0, 0.0, 1, 1));
        }
        // The loops above leave the cursor at the end; without this rewind next() would give null
        // as the first start.
        edges.init();
        fix_groups(edges.next(), bodies);
        return outcome();
    });
}

void check_edges(const ENTITY_LIST& edges) {
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) check_edge(e);
}

// The first blend attribute of every entity of the list, in order.
void blend_attribs_of(const ENTITY_LIST& entities, ENTITY_LIST& blends) {
    // Entities without a blend attribute are skipped, so the result can be shorter than the input
    // and positions in the two lists need not match.
    entities.init();
    for (ENTITY* e = entities.next(); e != nullptr; e = entities.next())
        if (ATTRIB* a = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1)) blends.add(a);
}

}  // namespace

outcome api_initialize_blending() {
    return api_frame("api_initialize_blending", [] { return initialize_blending(); });
}

outcome api_terminate_blending() {
    return api_frame("api_terminate_blending", [] { return terminate_blending(); });
}

outcome api_blend_edges(ENTITY_LIST& edges, double radius) {
    return blend_or_chamfer("api_blend_edges", edges, true, radius);
}

outcome api_chamfer_edges(ENTITY_LIST& edges, double range) {
    return blend_or_chamfer("api_chamfer_edges", edges, false, range);
}

outcome api_set_const_rounds(const ENTITY_LIST& edges, double radius, double setback_at_start, double setback_at_end,
                             double setback_diff_at_start, double setback_diff_at_end, int sbdiff_set_at_start,
                             int sbdiff_set_at_end, blend_how how) {
    return api_frame(
        "api_set_const_rounds",
        [&] {
            // Zero passes this test; only a negative length is refused.
            check_non_neg_length(radius, "length");
            check_edges(edges);
            check_non_neg_length(setback_at_start, "setback");
            check_non_neg_length(setback_at_end, "setback");
        },
        [&] {
            set_const_rounds(edges, radius, setback_at_start, setback_at_end, setback_diff_at_start,
                             setback_diff_at_end, sbdiff_set_at_start, sbdiff_set_at_end, how);
        });
}

outcome api_set_const_chamfers(const ENTITY_LIST& edges, double left_range, double right_range,
                               double setback_at_start, double setback_at_end, double setback_diff_at_start,
                               double setback_diff_at_end, int sbdiff_set_at_start, int sbdiff_set_at_end) {
    return api_frame(
        "api_set_const_chamfers",
        [&] {
            // The two ranges are tested separately because they may differ.
            check_non_neg_length(left_range, "length");
            check_non_neg_length(right_range, "length");
            check_edges(edges);
            check_non_neg_length(setback_at_start, "setback");
            check_non_neg_length(setback_at_end, "setback");
        },
        [&] {
            set_const_chamfers(edges, left_range, right_range, setback_at_start, setback_at_end,
                               setback_diff_at_start, setback_diff_at_end, sbdiff_set_at_start, sbdiff_set_at_end);
        });
}

outcome api_set_exp_const_round(FACE* face, FACE* left, FACE* right, const double& radius, const int& convex,
                                const plane& def_plane) {
    return api_frame(
        "api_set_exp_const_round",
        [&] {
            check_face(face);
            // A null reference marks a radius that was not given, so it must be tested before the
            // value is read. For the same reason the parameter has to stay a reference.
            if (!is_null_ref(radius)) check_non_neg_length(radius, "length");
        },
        [&] { return set_exp_const_round(face, left, right, radius, convex, def_plane); });
}

outcome api_set_exp_const_chamfer(FACE* face, FACE* left, FACE* right, const double& left_range,
                                  const double& right_range, const int& convex, const plane& def_plane) {
    return api_frame(
        "api_set_exp_const_chamfer",
        [&] {
            check_face(face);
            // Either range may be left out on its own, so each has its own null test.
            if (!is_null_ref(left_range)) check_non_neg_length(left_range, "length");
            if (!is_null_ref(right_range)) check_non_neg_length(right_range, "length");
        },
        [&] { return set_exp_const_chamfer(face, left, right, left_range, right_range, convex, def_plane); });
}

outcome api_delete_blends(const ENTITY_LIST& entities) {
    return api_frame(
        "api_delete_blends",
        [&] {
            entities.init();
            // The types are tested in a loop of their own, so that a wrong entity late in the list
            // is not discovered halfway through the deletions.
            for (ENTITY* e = entities.next(); e != nullptr; e = entities.next())
                check_entity_types(e, {VERTEX_TYPE, EDGE_TYPE, FACE_TYPE, BODY_TYPE});
        },
        [&] {
            // The check loop has run the cursor to the end; without the rewind nothing would be
            // deleted.
            entities.init();
            for (ENTITY* e = entities.next(); e != nullptr; e = entities.next()) delete_blend(e);
        });
}

outcome api_blend_graph(ENTITY* start, ENTITY_LIST& graph) {
    return api_frame("api_blend_graph", [&] { check_entity(start); }, [&] { find_blend_graph(start, graph); });
}

outcome api_blend_seq(EDGE* edge, ENTITY_LIST& sequence) {
    return api_frame("api_blend_seq", [&] { check_edge(edge); }, [&] { find_blend_seq(edge, 0, sequence); });
}

outcome api_smooth_edge_seq(EDGE* edge, ENTITY_LIST& sequence) {
    return api_frame(
        "api_smooth_edge_seq",
        [&] {
            check_edge(edge);
            // The edge must also have geometry, which api_blend_seq does not ask for.
            check_edge_geom(edge);
        },
        [&] { find_smooth_edge_seq(edge, sequence); });
}

outcome api_fix_blends(const ENTITY_LIST& entities) {
    return api_frame(
        "api_fix_blends",
        [&] {
            entities.init();
            // Faces are not accepted here, though api_delete_blends takes them.
            for (ENTITY* e = entities.next(); e != nullptr; e = entities.next())
                check_entity_types(e, {VERTEX_TYPE, EDGE_TYPE, BODY_TYPE});
        },
        [&] {
            // The option may not exist, hence the null test where the line is set up.
            option_header* timing = find_option("timing");
            // The line is written however the blend ends, so that failing blends are timed too.
            struct timing_line {
                // Read once before the blend, so a change of the option during the work does not
                // affect the line.
                bool on;
                abs_time started;
                ~timing_line() {
                    if (!on) return;
                    vorn_printf("time for api_fix_blends = ");
                    (abs_time() - started).debug(debug_file_ptr);
                    vorn_printf("\n");
                }
            } line{timing != nullptr && timing->on(), abs_time()};
            // Runs after the timing object is built, so its destructor measures the whole of this
            // call.
            fix_blends(entities);
        });
}

outcome api_make_blend_sheet(const ENTITY_LIST& entities, BODY*& sheet) {
    return api_frame("api_make_blend_sheet", [&] {
        ENTITY_LIST blends;
        blend_attribs_of(entities, blends);
        sheet = make_blend_sheet(blends);
        // The sheet leaves twice: through the reference for the caller, and as the value api_frame
        // turns into the outcome.
        return sheet;
    });
}

outcome api_make_blend_wire(BODY* sheet, BODY* blank, BODY*& graph) {
    return api_frame(
        "api_make_blend_wire",
        [&] {
            check_body(sheet, "sheet");
            check_body(blank, "blank");
        },
        [&] {
            // The graph made here is the one api_complete_blends expects, together with the same
            // sheet and blank.
            graph = make_blend_wire(sheet, blank);
            return graph;
        });
}

outcome api_complete_blends(BODY* graph, BODY* sheet, BODY* blank) {
    return api_frame(
        "api_complete_blends",
        [&] {
            check_body(graph, "graph");
            check_body(sheet, "sheet");
            check_body(blank, "blank");
        },
        [&] { return complete_blends(graph, sheet, blank); });
}

outcome api_init_blend_ss(ENTITY_LIST& blends, BODY*& sheet) {
    return api_frame("api_init_blend_ss", [&] {
        // Takes the blends as given, without the attribute lookup of api_make_blend_sheet. The
        // sheet returned is what api_do_one_blend_ss and api_concl_blend_ss work on.
        sheet = initialise_blend_one(blends);
        return sheet;
    });
}

outcome api_do_one_blend_ss(int index, BODY* sheet) {
    return api_frame("api_do_one_blend_ss", [&] { return do_one_blended_ent(index, sheet); });
}

outcome api_concl_blend_ss(BODY* sheet) {
    return api_frame("api_concl_blend_ss", [&] { return conclude_blend_one(sheet); });
}

outcome vertex_blends(ENTITY_LIST& vertices, double setback, double bulge, int automatic) {
    if (vertices.iteration_count() == 0) return outcome(kernel_geomhusk_errmod.message_code(11));
    // The whole list is tested before the first vertex is set, so a wrong entry changes nothing.
    vertices.init();
    for (ENTITY* e = vertices.next(); e != nullptr; e = vertices.next())
        if (!is_VERTEX(e)) return outcome(kernel_geomhusk_errmod.message_code(8));
    outcome last;
    vertices.init();
    for (ENTITY* e = vertices.next(); e != nullptr; e = vertices.next()) {
        // The order of the two values differs from this function's own parameters: bulge goes
        // before setback.
        last = set_vertex_blend(static_cast<VERTEX*>(e), bulge, setback, automatic != 0);
        if (last.ok()) continue;
        // Raised to the caller's mark when one is armed; a direct call gets the outcome.
        if (error_mark.armed) check_outcome(last);
        // The first failure ends the loop: if the second of three vertices fails, the first keeps
        // its blend and the third is never tried.
        return last;
    }
    return last;
}
