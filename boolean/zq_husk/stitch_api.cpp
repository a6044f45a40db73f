// The public functions of stitching, and the joining of two wire bodies at coincident
// vertices.
#include "setrix/stitching.hxx"
#include "setrix/unstitching.hxx"

#include "makrin/wires.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <memory>

namespace {

// A null vertex, or one without geometry, yields a default position instead of failing.
position vertex_point(const VERTEX* v) {
    return v != nullptr && v->geometry() != nullptr ? v->geometry()->coords() : position();
}

// Looks only at the vertex's first edge and that edge's coedge; null as soon as one of these links
// is missing.
WIRE* wire_at(VERTEX* v) {
    EDGE* e = v != nullptr ? v->edge(0) : nullptr;
    COEDGE* c = e != nullptr ? e->coedge() : nullptr;
    return c != nullptr ? c->wire() : nullptr;
}

// Every coedge connected to the wire's first coedge becomes the wire's; the wires they came
// from let go of them.
void gather_wire_coedges(WIRE* wire) {
    if (wire == nullptr || wire->coedge() == nullptr) return;
    ENTITY_LIST coedges;
    coedges.add(wire->coedge());
    // The list is both the queue and the record of what was seen: count() is read again on each
    // pass, so coedges added below are visited in turn. The walk ends because adding a coedge
    // already listed does not lengthen the list.
    for (int k = 0; k < coedges.count(); ++k) {
        auto* c = static_cast<COEDGE*>(coedges[k]);
        coedges.add(c->next());
        coedges.add(c->previous());
        coedges.add(c->partner());
        if (wire_module_header.on(30)) {
            vorn_fprintf(debug_file_ptr, "\tenlist_vertices: coedge ");
            debug_pointer(c, debug_file_ptr);
            vorn_fprintf(debug_file_ptr, "\n");
        }
        ENTITY* owner = c->owner();
        if (owner != wire) {
            // The old wire must drop its coedge, or it would still point into a chain that now
            // belongs to `wire`. An owner that is not a wire is left as it is, but its coedge is
            // still taken over.
            if (auto* from = dynamic_cast<WIRE*>(owner); from != nullptr) {
                from->backup();
                from->set_coedge(nullptr);
            }
            c->set_wire(wire);
        }
    }
}

}  // namespace

// Returns 1 when the wires were joined, and the tool is then deleted; returns 0 when no vertices
// coincide or when a join reports 0.
int unite_wires(BODY* tool, BODY* blank) {
    std::unique_ptr<ENTITY_LIST> tool_vertices(enlist_vertices(tool, 1, 0));
    std::unique_ptr<ENTITY_LIST> blank_vertices(enlist_vertices(blank, 1, 0));
    const transf* blank_transf = blank->transform() != nullptr ? &blank->transform()->transform() : nullptr;
    // The distances below use raw vertex coordinates, so the tool must first share the blank's
    // transform, or have none if the blank has none.
    change_body_trans(tool, blank_transf, 0);
    ENTITY_LIST tool_matches, blank_matches;
    std::vector<std::pair<VERTEX*, VERTEX*>> pairs;
    for (int i = 0; i < tool_vertices->count(); ++i) {
        auto* t = static_cast<VERTEX*>((*tool_vertices)[i]);
        for (int j = 0; j < blank_vertices->count(); ++j) {
            auto* b = static_cast<VERTEX*>((*blank_vertices)[j]);
            // The test is strict: points exactly resabs apart do not coincide.
            if ((vertex_point(t) - vertex_point(b)).len() >= resabs) continue;
            pairs.push_back({t, b});
            if (wire_module_header.on(30)) {
                vorn_fprintf(debug_file_ptr, "unite_wire_vertices: coincidence at \n");
                const position p = vertex_point(t);
                vorn_fprintf(debug_file_ptr, "(%g, %g, %g)\n", p.x(), p.y(), p.z());
            }
        }
    }
    tool_vertices.reset();
    blank_vertices.reset();
    if (pairs.empty()) return 0;
    ENTITY_LIST wires;
    for (auto& [t, b] : pairs) {
        // A tool vertex met by several blank vertices is joined to the first only: the join
        // loses it.
        if (t->is_lost() || b->is_lost()) continue;
        // Looked up before the join, because afterwards `t` may be lost and no longer lead to its
        // wire.
        WIRE* from = wire_at(t);
        wires.add(wire_at(b));
        if (join_wire_vertices(t, b) == 0) return 0;
        // With its coedge cleared, the tool's wire no longer leads delete_body to coedges that are
        // now part of the blank.
        if (from != nullptr) {
            from->backup();
            from->set_coedge(nullptr);
        }
    }
    // Waits until every pair is joined, so that each walk sees the complete connections, and runs
    // before the tool goes.
    for (int k = 0; k < wires.count(); ++k) gather_wire_coedges(static_cast<WIRE*>(wires[k]));
    delete_body(tool);
    return 1;
}

outcome stitch_outcome(int joined) {
    return joined != 0 ? outcome() : outcome(stitch_error_code(NO_STITCHABLE_GEOM));
}

// A body whose first shell has no face makes zq_stitch return 0, which is reported as
// NO_STITCHABLE_GEOM just as when nothing joins.
outcome api_stitch(BODY* first, BODY* second, int split) {
    return api_frame(
        "api_stitch",
        [&] {
            check_body(first);
            check_body(second);
        },
        [&] { return stitch_outcome(zq_stitch(first, second, split)); });
}

outcome api_unite_wires(BODY* tool, BODY* blank) {
    return api_frame(
        "api_unite_wires",
        [&] {
            check_body(tool);
            check_body(blank);
        },
        [&] { return unite_wires(tool, blank); });
}

outcome api_unstitch_nonmani(BODY* body, BODY*& solids, BODY*& sheets, BODY*& laminae, BODY*& wires) {
    // Cleared before the body is checked, so a rejected call leaves no stale pointers with the
    // caller.
    solids = sheets = laminae = wires = nullptr;
    outcome result = api_frame(
        "api_unstitch_nonmani", [&] { check_body(body); },
        [&] { unstitch_nonmanifold(body, solids, sheets, laminae, wires); });
    // A failed call is rolled back: the results it had begun to build are gone.
    if (!result.ok()) solids = sheets = laminae = wires = nullptr;
    return result;
}
