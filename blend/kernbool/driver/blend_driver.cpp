// The blending driver: the blend of one group (fix_blends), its three stages one by one, and
// the completion that joins the sheet to the blank through the Boolean stages.
#include "rondix/blend_driver.hxx"
#include "blend_result_edges.hxx"

#include <algorithm>
#include <functional>
#include <vector>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_support.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_record.hxx"
#include "rondix/const_round.hxx"
#include "rondix/rondext_hooks.hxx"
#include "setrix/boolean_driver.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "setrix/merging_lists.hxx"
#include "setrix/intersection_sewing.hxx"
#include "setrix/face_verdicts.hxx"
#include "setrix/imprinting.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"

blend_stop_fn blend_stop_hook = nullptr;

namespace {

bool trace(int level) { return blending_module_header.on(level); }

// The stop point of completion: asks the application's hook, never the console.
bool stop_requested(const char* question) {
    if (!trace(30)) return false;
    vorn_printf("%s", question);
    const bool stop = blend_stop_hook != nullptr && blend_stop_hook(question) != 0;
    vorn_printf(stop ? "y\n" : "n\n");
    return stop;
}

// Every face of every shell of every lump of the body.
void for_each_face(BODY* body, const std::function<void(FACE*)>& visit) {
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face()) visit(face);
}

// Loses every attribute of the kinds on the entity; the next is taken before each loss.
void lose_attribs(ENTITY* owner, int type) {
    ATTRIB* att = find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1);
    while (att != nullptr) {
        ATTRIB* next = find_next_attrib(att, ATTRIB_SYS_TYPE, type, -1, -1);
        att->lose();
        att = next;
    }
}

void lose_blinfo(ENTITY* owner) { lose_attribs(owner, ATTRIB_BLINFO_TYPE); }
void lose_cap_info(ENTITY* owner) { lose_attribs(owner, ATT_CAP_INFO_TYPE); }

// A zero-size round on the edge that a cross-vertex marker records goes with the marker.
void lose_zero_rounds_of_xverted(VERTEX* vertex) {
    ATTRIB* att = find_attrib(vertex, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XVERTED_TYPE, -1);
    for (; att != nullptr; att = find_next_attrib(att, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XVERTED_TYPE, -1)) {
        EDGE* zero_edge = static_cast<ATTRIB_XVERTED*>(att)->edge();
        if (zero_edge == nullptr) continue;
        ATTRIB* round = find_leaf_attrib(zero_edge, ATTRIB_CONST_ROUND_TYPE);
        if (round != nullptr && static_cast<ATTRIB_CONST_ROUND*>(round)->is_zero()) round->lose();
    }
}

// Clears the sheet of the markers that stages one and two left, so that Boolean stage two
// copies none of them onto the blank.
void clear_sheet_markers(BODY* sheet) {
    for_each_face(sheet, [](FACE* face) {
        lose_attribs(face, ATTRIB_FACEINT_TYPE);
        lose_blinfo(face);
        lose_cap_info(face);
        for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
            COEDGE* first = loop->start();
            COEDGE* c = first;
            do {
                lose_blinfo(c->edge());
                lose_cap_info(c->edge());
                lose_zero_rounds_of_xverted(c->start());
                lose_blinfo(c->start());
                lose_cap_info(c->start());
                lose_blinfo(c);
                c = c->next();
            } while (c != nullptr && c != first);
        }
    });
}

// "kernbool/merge": an absent option counts as on.
bool merge_option_on() {
    option_header* merge = find_option("kernbool/merge");
    return merge == nullptr || merge->on();
}

void merge_round_edges(ENTITY_LIST& edges) {
    if (trace(10)) vorn_printf("%g\nMerge edges\n", debug_time());
    ENTITY_LIST vertices;
    merge_edge_list(edges, vertices, nullptr);
    ENTITY_LIST lost;
    merge_vertex_list(vertices, nullptr, lost);
    lost.init();
    for (ENTITY* e = lost.next(); e != nullptr; e = lost.next()) edges.remove(e);
}

void normalise_blank_supports(BODY* blank) {
    for_each_face(blank, [](FACE* face) {
        ATTRIB* att = find_attrib(face, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1);
        while (att != nullptr) {
            ATTRIB* next = find_next_attrib(att, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1);
            static_cast<ATTRIB_BLEND*>(att)->normalise_supports();
            att = next;
        }
    });
}

// The body that owns the face of the coedge's loop, or null.
BODY* body_of_coedge(COEDGE* c) {
    if (c == nullptr || c->loop() == nullptr) return nullptr;
    FACE* face = c->loop()->face();
    if (face == nullptr || face->shell() == nullptr || face->shell()->lump() == nullptr) return nullptr;
    return face->shell()->lump()->body();
}

// The blank named by the first entity of a fix: an edge's or a vertex's body, or the body.
BODY* blank_of(ENTITY* first) {
    if (is_EDGE(first)) return body_of_coedge(static_cast<EDGE*>(first)->coedge());
    if (is_VERTEX(first)) {
        EDGE* edge = static_cast<VERTEX*>(first)->edge();
        return edge != nullptr ? body_of_coedge(edge->coedge()) : nullptr;
    }
    if (is_BODY(first)) return static_cast<BODY*>(first);
    return nullptr;
}

// The fixes under way, innermost last, and the last number given.
std::vector<int> running_fixes;
int last_fix = 0;

// Numbers a fix for the length of its call, however it ends.
struct running_fix {
    running_fix() { running_fixes.push_back(++last_fix); }
    ~running_fix() { running_fixes.pop_back(); }
    running_fix(const running_fix&) = delete;
    running_fix& operator=(const running_fix&) = delete;
};

// Owns the intersection edge list of one completion: deleted on every way out.
struct edge_list_holder {
    ENTITY_LIST* list = nullptr;
    ~edge_list_holder() { delete list; }
};

// The blend list of a fix: the first blend attribute of every listed entity, in order, and after
// it every further request on the same entity. A body holds entity-entity requests, and each one
// is made with the others, since the completion's clean-up removes them all from the body. An
// edge or a vertex gets one blend: a second request there could not be made with the first, and
// would be lost with the entity, so the fix is refused before anything is made.
void collect_blend_requests(const ENTITY_LIST& ents, ENTITY_LIST& blends) {
    ents.init();
    for (ENTITY* e = ents.next(); e != nullptr; e = ents.next()) {
        ATTRIB* att = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1);
        if (att == nullptr) continue;
        blends.add(att);
        for (ATTRIB* more = find_next_attrib(att, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1); more != nullptr;
             more = find_next_attrib(more, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1)) {
            if (is_ATTRIB_BLEND_SUPPORT(more)) continue;
            if (!is_BODY(e))
                sys_error(blending_error_code(BL_NOT_IMPLEM), is_EDGE(e) ? "more than one blend on one edge"
                                                                         : "more than one blend on one vertex");
            blends.add(more);
        }
    }
}

// The completion's clean-up (rondext_cleanup_function, when set) takes every request off the
// blank body, so a request the body carries that this fix does not make would be lost unmade: the fix is
// refused before anything is made, the body and its requests as they were.
void check_blank_requests_listed(BODY* blank, const ENTITY_LIST& blends) {
    if (rondext_cleanup_function == nullptr) return;
    for (ATTRIB* att = find_attrib(blank, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1); att != nullptr;
         att = find_next_attrib(att, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1))
        if (!is_ATTRIB_BLEND_SUPPORT(att) && blends.lookup(att) < 0)
            sys_error(blending_error_code(BL_NOT_IMPLEM),
                      "the body carries a blend request that the fix does not list (list the body)");
}

}  // namespace

int current_blend_fix() { return running_fixes.empty() ? 0 : running_fixes.back(); }

bool blend_fix_running(int fix) {
    return fix != 0 && std::find(running_fixes.begin(), running_fixes.end(), fix) != running_fixes.end();
}

void fix_blends(const ENTITY_LIST& ents) {
    const running_fix numbered;
    ENTITY_LIST blends;
    collect_blend_requests(ents, blends);
    // The blank is found before anything is made, so that a request without one is refused
    // rather than a null blank passed on.
    ents.init();
    ENTITY* first = ents.next();
    if (first == nullptr || blends.iteration_count() == 0)
        sys_error(blending_error_code(BL_EMPTY_SEQUENCE));
    BODY* blank = blank_of(first);
    if (blank == nullptr) sys_error(blending_error_code(BL_NON_EDVERT));
    check_blank_requests_listed(blank, blends);

    const blend_result_edges edges_before(blank);
    init_attrib_efint_list(1);
    BODY* sheet = make_sheet_from_blend_list(blends);
    if (sheet == nullptr) sys_error(blending_error_code(BL_EMPTY_SHEET));
    const blend_discarded_faces discarded(blank, sheet, blends);
    BODY* graph = blend_stage_two(sheet, blank);
    if (complete_blends(graph, sheet, blank) == 0) sys_error(kernel_api_errmod.message_code(0));
    edges_before.check_new_edges(blank);
    edges_before.check_changed_faces(blank);
    discarded.check(blank);
    // Edges the blend leaves off their faces (fitted springs, patches and sheets beside exact
    // faces) record how far, so that checks and later operations see the truth.
    edges_before.record_new_edge_tolerances(blank);
    // A made round takes its edge away with it: an edge that still carries its blend was not
    // blended, and the call must not report it made.
    blends.init();
    for (ENTITY* e = blends.next(); e != nullptr; e = blends.next()) {
        if (e->is_lost() || !is_ATTRIB_FFBLEND(e)) continue;
        auto* att = static_cast<ATTRIB_FFBLEND*>(e);
        ENTITY* owner = att->entity();
        if (owner != nullptr && is_EDGE(owner) && !owner->is_lost() && !att->is_zero())
            sys_error(kernel_api_errmod.message_code(0), "a blended edge was left in the body");
    }
    // A blend built in stages has left its next stage as a request on the blank: it is made by
    // the same call, so that the caller sees the whole blend or none of it.
    if (rondext_next_stage_function != nullptr && rondext_next_stage_function(blank) != 0) {
        ENTITY_LIST next_stage;
        next_stage.add(blank);
        fix_blends(next_stage);
    }
}

BODY* make_blend_sheet(ENTITY_LIST& blends) {
    init_attrib_efint_list(1);
    BODY* sheet = make_sheet_from_blend_list(blends);
    init_attrib_efint_list(1);
    return sheet;
}

BODY* make_blend_wire(BODY* sheet, BODY* blank) {
    init_attrib_efint_list(1);
    return blend_stage_two(sheet, blank);
}

int complete_blends(BODY* graph, BODY* sheet, BODY* blank) {
    if (trace(10)) vorn_printf("complete_blends: \n");
    if (graph == nullptr || graph->wire() == nullptr || graph->wire()->coedge() == nullptr)
        sys_error(blending_error_code(BL_EMPTY_INT_GRAPH));

    clear_sheet_markers(sheet);
    if (rondext_cleanup_function != nullptr) rondext_cleanup_function(blank);
    change_body_trans(sheet, blank->transform() ? &blank->transform()->transform() : nullptr, 0);

    if (trace(10)) vorn_printf("Stage 2\n");
    edge_list_holder edges;
    edges.list = bool_stage_two(graph);
    if (stop_requested("Stop after stage 2 ? ")) return 0;

    if (trace(10)) vorn_printf("Stage 3\n");
    auto* graph_att = static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE, -1, -1));
    if (trace(10)) vorn_printf("testbed/graph_att %s found\n", graph_att != nullptr ? "" : "not");
    ENTITY_LIST no_edges;
    const ENTITY_LIST& int_edges = edges.list != nullptr ? *edges.list : no_edges;
    BODY* result = bool_stage_three(sheet, blank, int_edges, graph_att != nullptr ? graph_att->sl_list() : nullptr,
                                    bool_unite);
    graph->lose();
    if (stop_requested("Stop after stage 3 ? ")) return 0;

    if (trace(10)) vorn_printf("Stage 4\n");
    result = bool_stage_four(int_edges, result);
    boolean_driver::lumps_into_blank(result, blank);
    result->lose();
    sheet->lose();

    if (edges.list != nullptr && merge_option_on()) merge_round_edges(*edges.list);
    if (edges.list != nullptr) boolean_driver::lose_unjoined_edges(*edges.list);
    normalise_blank_supports(blank);
    return 1;
}
