// Boolean stage one: the tool-to-blank transform, the box-filtered traversal of every tool face
// and wire edge against the blank, and the steps after it (coincident faces, clean-up, loss of
// the edge-face records, shell classification).
#include "setrix/edge_intersections.hxx"
#include "shell_classification.hxx"
#include "wire_edge_intersections.hxx"
#include "setrix/body_intersection.hxx"

#include "coincidence_records.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "body_intersection_settings.hxx"

#include "solcore/checks.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"


#include <algorithm>
#include <functional>
#include <vector>

// Turns a tool and a blank body into a graph body that carries their intersections. bool_stage_one
// checks the bodies, expresses the tool in the blank's space and starts one traversal over the
// tool; each tool entity that passes the box test starts a second traversal over the blank, and
// each overlapping pair goes to the intersection routine for its two kinds. Those routines are
// handed neither int_graph nor ffc_list: both are globals, prepared before the walk and read after
// it, so two runs must not overlap.
BODY* int_graph = nullptr;
face_face_coincidence* ffc_list = nullptr;

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

// The single storage behind the pointer from tool_to_blank_transf; the next call that computes a
// transform overwrites it.
transf tool_to_blank_value;

const transf* body_transf(BODY* b) { return b->transform() != nullptr ? &b->transform()->transform() : nullptr; }

// Exact comparison without tolerance: transforms that differ by rounding alone count as different.
bool same_transf(const transf& a, const transf& b) {
    return a.affine() == b.affine() && a.scaling() == b.scaling() && (a.translation() - b.translation()).len() == 0.0;
}

// A null pointer becomes NULL_REF, the marker for an absent reference argument, so the result is
// for passing on and not for reading.
const transf& as_ref(const transf* t) { return t != nullptr ? *t : static_cast<const transf&>(NULL_REF); }

// The edges of a wire in breadth-first order through their neighbours.
std::vector<EDGE*> wire_edges(WIRE* w) {
    std::vector<EDGE*> edges;
    if (w->coedge() == nullptr) return edges;
    auto add = [&edges](COEDGE* c) {
        if (c != nullptr && c->edge() != nullptr && std::find(edges.begin(), edges.end(), c->edge()) == edges.end())
            edges.push_back(c->edge());
    };
    add(w->coedge());
    // The list is also the queue, and add may reallocate it, hence the index instead of an
    // iterator. For a chain a-b-c entered at b, the list grows from b to b, a, c.
    for (size_t i = 0; i < edges.size(); ++i) {
        COEDGE* first = edges[i]->coedge();
        COEDGE* c = first;
        // The partner ring of an edge; bounded by the count of coedges already listed plus one
        // full turn, a ring that does not close stops at its start's revisit.
        std::vector<COEDGE*> seen;
        while (c != nullptr && std::find(seen.begin(), seen.end(), c) == seen.end()) {
            seen.push_back(c);
            add(c->previous());
            add(c->next());
            c = c->partner();
        }
    }
    return edges;
}

// What one side's topology holds that the traversal visits: faces and wire edges, with the box
// of the shell, subshell or wire that holds them for the filter.
struct traversal {
    const transf* t;
    // Held by reference, so the box must outlive the traversal.
    const box& against;
    std::function<void(ENTITY*)> visit;

    // Both operands are boxes, so this is the box class's own overlap operator and not a logical
    // "and" of two flags.
    bool overlaps(const box& b) const { return b && against; }

    void wire(WIRE* w) {
        if (!overlaps(get_wire_box(w, t))) return;
        for (EDGE* e : wire_edges(w)) visit(e);
    }
    void subshell(SUBSHELL* s) {
        // Siblings are taken by the loop and children by recursion. A subshell whose box misses is
        // skipped with its children, but its siblings are still tried.
        for (; s != nullptr; s = s->sibling()) {
            if (!overlaps(get_subshell_box(s, t))) continue;
            for (FACE* f = s->face(); f != nullptr; f = f->next()) visit(f);
            for (WIRE* w = s->wire(); w != nullptr; w = w->next()) wire(w);
            subshell(s->child());
        }
    }
    void body(BODY* b) {
        for (LUMP* l = b->lump(); l != nullptr; l = l->next())
            for (SHELL* s = l->shell(); s != nullptr; s = s->next()) {
                if (!overlaps(get_shell_box(s, t))) continue;
                for (FACE* f = s->face(); f != nullptr; f = f->next()) visit(f);
                for (WIRE* w = s->wire(); w != nullptr; w = w->next()) wire(w);
                subshell(s->subshell());
            }
        for (WIRE* w = b->wire(); w != nullptr; w = w->next()) wire(w);
    }
};

void print_box(const box& b) {
    vorn_printf("\n              : x [%g, %g] y [%g, %g] z [%g, %g]", b.x_range().start_pt(), b.x_range().end_pt(),
                b.y_range().start_pt(), b.y_range().end_pt(), b.z_range().start_pt(), b.z_range().end_pt());
}

void print_boxes(ENTITY* tool_entity, const box& e, ENTITY* blank_entity, const box& b) {
    vorn_printf(is_FACE(tool_entity) ? "Tool face box : " : "Tool entity box : ");
    print_box(e);
    vorn_printf(is_FACE(blank_entity) ? "\nBlank face box: " : "\nBlank edge box: ");
    print_box(b);
    vorn_printf("\n");
}

void print_transf(const transf& t) {
    vorn_printf("\n");
    for (int i = 0; i < 3; ++i) {
        vector r = t.affine().row(i);
        vorn_printf("\t%g %g %g\n", r.x(), r.y(), r.z());
    }
    vorn_printf("\tscaling %g translation %g %g %g", t.scaling(), t.translation().x(), t.translation().y(),
                t.translation().z());
}

void intersect_pair(ENTITY* tool_entity, const transf* t, const box& tool_box, ENTITY* blank_entity) {
    box blank_box = get_entity_box(blank_entity);
    if (!(blank_box && tool_box)) return;
    if (trace(35)) print_boxes(tool_entity, tool_box, blank_entity, blank_box);
    // The intersection is confined to the overlap of the boxes: blank x [0, 10] and tool x [6, 14]
    // leave x [6, 10]. Both boxes are already in the blank's space, which is why NULL_REF stands
    // for the blank's transform below.
    box region = blank_box;
    region &= tool_box;
    const transf& tt = as_ref(t);
    if (is_FACE(tool_entity)) {
        auto* tf = static_cast<FACE*>(tool_entity);
        if (is_FACE(blank_entity)) int_face_face(tf, tt, static_cast<FACE*>(blank_entity), NULL_REF, region);
        else int_face_edge(tf, tt, static_cast<EDGE*>(blank_entity), NULL_REF, region);
    } else {
        // The cast relies on the traversal visiting nothing but faces and edges.
        auto* te = static_cast<EDGE*>(tool_entity);
        if (is_FACE(blank_entity)) int_edge_face(te, tt, static_cast<FACE*>(blank_entity), NULL_REF, region);
        else int_edge_edge(te, tt, static_cast<EDGE*>(blank_entity), NULL_REF, region);
    }
}

void intersect_bodies(BODY* tool, const transf* t, BODY* blank) {
    box blank_box = get_body_box(blank);
    if (!(blank_box && get_body_box(tool, t))) return;
    traversal tool_side{t, blank_box, nullptr};
    tool_side.visit = [&](ENTITY* tool_entity) {
        box e = get_entity_box(tool_entity, t);
        if (!(e && blank_box)) return;
        // This tool entity's box, taken through t, becomes the filter for the walk over the blank,
        // so whole shells and wires away from it are skipped.
        traversal blank_side{nullptr, e, [&](ENTITY* blank_entity) { intersect_pair(tool_entity, t, e, blank_entity); }};
        blank_side.body(blank);
    };
    tool_side.body(tool);
}

bool has_topology(BODY* b) { return b->lump() != nullptr || b->wire() != nullptr; }

// Entries of kernel_geomhusk_errmod: WRONG_ENTITY_KIND and EMPTY_INPUT.
constexpr int geomhusk_wrong_entity_kind = 8;
constexpr int geomhusk_empty_input = 11;

void check_stage_one_bodies(BODY* tool, BODY* blank) {
    check_body(tool, "tool");
    check_body(blank, "blank");
    if (tool == blank)
        sys_error(kernel_geomhusk_errmod.message_code(geomhusk_wrong_entity_kind), "tool and blank are the same body");
    if (!has_topology(tool)) sys_error(kernel_geomhusk_errmod.message_code(geomhusk_empty_input), "tool body has no lumps or wires");
    if (!has_topology(blank)) sys_error(kernel_geomhusk_errmod.message_code(geomhusk_empty_input), "blank body has no lumps or wires");
}

}  // namespace

// Returns null when tool and blank coordinates already agree. The caller does not own the result.
const transf* tool_to_blank_transf(BODY* tool, BODY* blank) {
    const transf* tt = body_transf(tool);
    const transf* bt = body_transf(blank);
    if (tt != nullptr) {
        tool_to_blank_value = *tt;
        if (bt == nullptr) return &tool_to_blank_value;
        if (same_transf(*bt, tool_to_blank_value)) return nullptr;
        // Tool space to common space, then back through the blank's inverse: with a tool moved by
        // 5 along x and a blank moved by 2, the result moves by 3.
        tool_to_blank_value *= bt->inverse();
        return &tool_to_blank_value;
    }
    if (bt == nullptr) return nullptr;
    tool_to_blank_value = bt->inverse();
    return &tool_to_blank_value;
}

void free_ffc_list() {
    delete_face_face_coincidences(ffc_list);
    // The reset keeps a later call from freeing the same records again; stage one calls this at
    // its start and end, and a kernel stop can call it too.
    ffc_list = nullptr;
}

BODY* bool_stage_one(BODY* tool, BODY* blank) {
    check_stage_one_bodies(tool, blank);
    const transf* t = tool_to_blank_transf(tool, blank);
    if (trace(30)) {
        vorn_printf("Tool body to blank body transformation: ");
        if (t != nullptr) print_transf(*t);
        else vorn_printf("NULL");
        vorn_printf("\n");
    }
    int_graph = new BODY();
    // Intersections are computed in the blank's space, so the graph gets its own copy of the
    // blank's transform.
    if (const transf* bt = body_transf(blank)) int_graph->set_transform(new TRANSFORM(*bt));
    delete_ee();
    free_ffc_list();

    intersect_bodies(tool, t, blank);
    if (trace(35)) {
        vorn_printf("\n\n!!!! Intersection graph before cleanup:\n\n");
        int_graph->debug_ent(debug_file_ptr);
        vorn_printf("\n!!!!\n\n");
    }
    const transf& tt = as_ref(t);
    // Coincident faces are handled only after every pair has been intersected, when the list is
    // complete.
    for (face_face_coincidence* r = ffc_list; r != nullptr; r = r->next)
        fix_coincident_faces(r->tool_face, r->blank_face, tt, r->rel);
    clean_up_graph_wires(int_graph, t);
    check_faces_seen(int_graph);
    // Counterpart of the call with 1 that do_boolean, imprint and slice make before stage one.
    init_attrib_efint_list(0);
    delete_ee();
    ATTRIB_INTGRAPH* classification = classify_shells(tool, tt, blank, int_graph, ffc_list, 1);
    if (classification != nullptr) {
        classification->move(int_graph);
    } else if (int_graph->wire() == nullptr) {
        // With neither a classification nor a wire the graph holds nothing to pass on, so callers
        // get null. A classification alone is enough to keep a graph without wires.
        int_graph->lose();
        int_graph = nullptr;
    }
    // Freed only now because classify_shells still takes the list.
    free_ffc_list();
    return int_graph;
}

namespace {
// Frees what a stage one interrupted by the kernel's stop left behind.
struct stop_registration {
    stop_registration() { add_kernel_stop_callback(free_ffc_list); }
} const registration;
}  // namespace

// The empty body is enough: a reference to this function makes the linker take this object file
// from a static library, and the registration object above comes with it.
void link_in_bool_stage_one() {}
