// Imprint and stitch: the first two Boolean stages make every curve where two bodies meet an
// edge of each body, and the stitch joins the two bodies along those pairs of edges.
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/body_intersection.hxx"
#include "setrix/imprinting.hxx"
#include "setrix/stitching.hxx"
#include "stitch_state.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

#include <memory>

module_debug imprint_stitch_module_header("imprint_stitch");

namespace {

void trace(int level, const char* text) {
    if (imprint_stitch_module_header.on(level)) vorn_fprintf(debug_file_ptr, "%s", text);
}

bool has_first_face(BODY* b) {
    return b != nullptr && b->lump() != nullptr && b->lump()->shell() != nullptr && b->lump()->shell()->face() != nullptr;
}

template <class T>
T* sys_attrib(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1));
}

// A vertex whose point others share gets a point of its own, so the join moves nobody else's.
void own_point(VERTEX* v) {
    if (v != nullptr && v->geometry() != nullptr && v->geometry()->use_count() > 1)
        v->set_geometry(new APOINT(v->geometry()->coords()));
}

void lose_vertex_marks(VERTEX* v) {
    if (v == nullptr) return;
    if (auto* a = sys_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE); a != nullptr) a->lose();
}

void lose_coedge_marks(EDGE* e) {
    for (COEDGE* c : stitch_partner_ring(e->coedge()))
        if (auto* a = sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE); a != nullptr) a->lose();
}

// Readies one imprinted edge of the second body and finds its mirror on the first: private
// geometry, and the Boolean's marks lost. Null when the edge has no mirror.
EDGE* ready_edge_pair(EDGE* e) {
    own_point(e->start());
    own_point(e->end());
    if (CURVE* k = e->geometry(); k != nullptr && k->has_equation() && k->use_count() > 1)
        e->set_geometry(make_curve(k->equation()));
    auto* mark = sys_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE);
    ATTRIB_INTEDGE* mirror = mark != nullptr ? mark->partner() : nullptr;
    auto* m = mirror != nullptr ? static_cast<EDGE*>(mirror->entity()) : nullptr;
    if (mark != nullptr) mark->lose();
    if (mirror != nullptr && mirror != mark) mirror->lose();
    lose_coedge_marks(e);
    lose_vertex_marks(e->start());
    lose_vertex_marks(e->end());
    if (m == nullptr || !is_EDGE(m)) return nullptr;
    lose_coedge_marks(m);
    lose_vertex_marks(m->start());
    lose_vertex_marks(m->end());
    return m;
}

}  // namespace

int imprint_and_stitch(BODY* first, BODY* second) {
    if (first == second) return 0;
    if (!has_first_face(first) || !has_first_face(second)) {
        trace(30, "imprint_and_stitch: null or wire body\n");
        return 0;
    }
    init_attrib_efint_list(1);
    trace(10, "Stage 1\n");
    BODY* graph = bool_stage_one(first, second);
    trace(10, "Transform\n");
    const transf* placement = second->transform() != nullptr ? &second->transform()->transform() : nullptr;
    change_body_trans(first, placement, 0);
    trace(10, "Stage 2\n");
    std::unique_ptr<ENTITY_LIST> edges(bool_stage_two(graph));
    if (graph != nullptr) graph->lose();
    return stitch_imprinted_edges(first, second, edges.get());
}

int stitch_imprinted_edges(BODY* first, BODY* second, const ENTITY_LIST* edges) {
    ENTITY_LIST on_first, on_second;
    for (int k = 0; edges != nullptr && k < edges->count(); ++k) {
        check_stitch_interrupt();
        ENTITY* entry = (*edges)[k];
        if (entry == nullptr || entry == LIST_ENTRY_DELETED || entry->is_lost() || !is_EDGE(entry)) continue;
        auto* e = static_cast<EDGE*>(entry);
        EDGE* m = ready_edge_pair(e);
        if (m == nullptr || on_first.lookup(m) >= 0 || on_second.lookup(e) >= 0) continue;
        on_second.add(e);
        on_first.add(m);
    }
    return zq_stitch_with_list(first, second, on_first, on_second);
}

outcome api_imprint_stitch(BODY* first, BODY* second) {
    return api_frame(
        "api_imprint_stitch",
        [&] {
            check_body(first);
            check_body(second);
        },
        [&] { return stitch_outcome(imprint_and_stitch(first, second)); });
}
