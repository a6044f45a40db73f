// The staged Boolean's state and its stage one: the start, the selective intersection of chosen
// face pairs into the open graph, the closing of stage one, and stage one for a single face
// pair (docs/booleans.md, "Staged Booleans").
#include "boolean_driver_steps.hxx"
#include "staged_boolean_state.hxx"

#include "coincidence_records.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "shell_classification.hxx"
#include "setrix/body_intersection.hxx"
#include "setrix/staged_booleans.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/debug.hxx"
#include "solcore/history.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

module_debug zq_boolean_module_header("zq_boolean");
module_debug zq_bool1_module_header("zq_bool1");

namespace staged_boolean {

staged_state state;

void require(stage wanted) {
    if (state.step != wanted || state.tool == nullptr || state.blank == nullptr)
        sys_error(boolean_staged_errmod.message_code(NO_STAGED_BOOLEAN));
}

void require_bodies(BODY* tool, BODY* blank) {
    require(stage::open);
    if (tool != state.tool || blank != state.blank)
        sys_error(boolean_staged_errmod.message_code(STAGED_BODY_MISMATCH));
}

void close() {
    state.step = stage::idle;
    state.tool = nullptr;
    state.blank = nullptr;
}

void zq_banner(const char* text, bool timed) {
    if (!zq_boolean_module_header.on(10)) return;
    if (timed) vorn_printf("time %.3f s\n", debug_time());
    vorn_printf("%s", text);
}

}  // namespace staged_boolean

namespace {

using namespace staged_boolean;

void print_box(const char* title, const box& b) {
    vorn_printf("%s", title);
    vorn_printf("x [%g, %g]\n              : y [%g, %g]\n              : z [%g, %g]", b.x_range().start_pt(),
                b.x_range().end_pt(), b.y_range().start_pt(), b.y_range().end_pt(), b.z_range().start_pt(),
                b.z_range().end_pt());
}

void print_pair_boxes(module_debug& header, const box& tool_box, const box& blank_box) {
    if (!header.on(35)) return;
    print_box("Tool face box : ", tool_box);
    print_box("\nBlank face box: ", blank_box);
    vorn_printf("\n");
}

void print_graph(BODY* graph) {
    if (!zq_bool1_module_header.on(35)) return;
    vorn_printf("\n\n!!!! Intersection graph before cleanup:\n\n");
    if (graph != nullptr) debug_entity(graph, debug_file_ptr);
    vorn_printf("\n!!!!\n\n");
}

const transf& as_ref(const transf* t) { return t != nullptr ? *t : static_cast<const transf&>(NULL_REF); }
const transf* as_ptr(const transf& t) { return is_null_ref(t) ? nullptr : &t; }

BODY* body_of(FACE* face) {
    SHELL* shell = face != nullptr ? face->shell() : nullptr;
    LUMP* lump = shell != nullptr ? shell->lump() : nullptr;
    return lump != nullptr ? lump->body() : nullptr;
}

// A new empty graph body carrying a copy of the transform, and empty coincidence lists.
void open_graph(const transf* t) {
    int_graph = new BODY();
    if (t != nullptr) int_graph->set_transform(new TRANSFORM(*t));
    delete_ee();
    free_ffc_list();
}

// Pairs the coincident faces and cleans the graph; the edge-face records are lost.
void close_graph(const transf* tool_to_blank) {
    print_graph(int_graph);
    const transf& t = as_ref(tool_to_blank);
    for (face_face_coincidence* r = ffc_list; r != nullptr; r = r->next)
        fix_coincident_faces(r->tool_face, r->blank_face, t, r->rel);
    if (int_graph != nullptr) {
        clean_up_graph_wires(int_graph, tool_to_blank);
        check_faces_seen(int_graph);
    }
    init_attrib_efint_list(0);
    delete_ee();
}

void lose_empty_graph() {
    if (int_graph != nullptr && int_graph->wire() == nullptr) {
        int_graph->lose();
        int_graph = nullptr;
    }
}

}  // namespace

bool staged_boolean_open() { return state.step != stage::idle; }

void zq_bool1_start(BODY*, BODY* blank) {
    if (zq_bool1_module_header.on(30)) vorn_printf("zq_bool1_start\n");
    // A graph left open by a start that was never completed would otherwise stay in the model.
    if (state.graph != nullptr && state.graph == int_graph && !state.graph->is_lost()) state.graph->lose();
    open_graph(blank != nullptr && blank->transform() != nullptr ? &blank->transform()->transform() : nullptr);
    state.graph = int_graph;
}

namespace {

// A roll of the history while a staged Boolean stands open takes its bodies to a state its
// intersections were not made in (or before its start): the staged Boolean is closed, so that a
// completion is refused rather than run on what the roll left. A graph still alive is lost by
// the next start; one the roll took away is forgotten.
class staged_roll_guard : public roll_callback {
public:
    void execute(int type) override {
        if (type != 1) return;
        if (state.step != stage::idle) close();
        // A graph the roll took away is freed with the lost entities later: it is forgotten
        // now, while it can still be asked, so that the next start does not lose it again.
        if (state.graph != nullptr && state.graph->is_lost()) {
            if (int_graph == state.graph) int_graph = nullptr;
            state.graph = nullptr;
        }
    }
};
staged_roll_guard roll_guard;

}  // namespace

int zq_boolean_start(BODY* tool, BODY* blank) {
    boolean_driver::check_distinct_bodies(tool, blank);
    get_roll_callback_list().add(&roll_guard);
    state.tool = tool;
    state.blank = blank;
    init_attrib_efint_list(1);
    zq_banner("\nStage 1\n");
    zq_bool1_start(tool, blank);
    state.step = stage::open;
    return 1;
}

int zq_selectively_intersect(int n, FACE** tool_faces, FACE** blank_faces) {
    require(stage::open);
    if (n <= 0) return 1;
    const transf* t = tool_to_blank_transf(state.tool, state.blank);
    for (int i = 0; i < n; ++i) {
        FACE* tool_face = tool_faces[i];
        FACE* blank_face = blank_faces[i];
        if (body_of(tool_face) != state.tool || body_of(blank_face) != state.blank)
            sys_error(boolean_staged_errmod.message_code(FACE_NOT_STAGED));
        const box tool_box = get_face_box(tool_face, t);
        box region = get_face_box(blank_face);
        if (!(tool_box && region)) continue;
        print_pair_boxes(zq_boolean_module_header, tool_box, region);
        region &= tool_box;
        int_face_face(tool_face, as_ref(t), blank_face, NULL_REF, region);
    }
    return 1;
}

BODY* zq_bool1_end(BODY* tool, BODY* blank) {
    if (zq_bool1_module_header.on(30)) vorn_printf("zq_bool1_end\n");
    const transf* t = tool_to_blank_transf(tool, blank);
    close_graph(t);
    ATTRIB_INTGRAPH* classification = classify_shells(tool, as_ref(t), blank, int_graph, ffc_list, 1);
    if (classification != nullptr) {
        if (int_graph != nullptr) classification->move(int_graph);
        else classification->lose();
    } else {
        lose_empty_graph();
    }
    free_ffc_list();
    state.graph = nullptr;
    return int_graph;
}

BODY* zq_bool1_face_face(FACE* tool_face, const transf& tool_transf, FACE* blank_face, const transf& blank_transf,
                         const box& region) {
    if (zq_bool1_module_header.on(30)) vorn_printf("zq_bool1_face_face\n");
    open_graph(as_ptr(blank_transf));
    const box tool_box = get_face_box(tool_face, as_ptr(tool_transf));
    box blank_box = get_face_box(blank_face, as_ptr(blank_transf));
    if (tool_box && blank_box && (blank_box && region)) {
        print_pair_boxes(zq_bool1_module_header, tool_box, blank_box);
        box common = blank_box;
        common &= region;
        common &= tool_box;
        int_face_face(tool_face, tool_transf, blank_face, blank_transf, common);
    }
    close_graph(as_ptr(tool_transf));
    lose_empty_graph();
    free_ffc_list();
    return int_graph;
}
