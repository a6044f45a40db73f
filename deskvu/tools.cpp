// The tool stack functions, MouseTool, EdgePositionMapper and CheckOutcome.
#include "deskvu/tools.hxx"

#include <memory>
#include <string>
#include <vector>

#include "drawix/picking.hxx"
#include "drawix/rubberband.hxx"
#include "hostkit/ui_services.hxx"
#include "solcore/application_services.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// Runs the stack of tools that receive input, turns mouse events into positions for them, and
// reports failed operations. PushTool and PopTool move the handler stack and the rubber-band stack
// together, so each tool's drivers stay apart from those of the tool beneath. A left-button down
// reaches MouseTool, which maps it through the position mapper stack and calls
// process_position_event. ToolsInit puts the edge-snapping mapper on that stack.
MouseTool::~MouseTool() = default;

int MouseTool::process_event(mouse_event_type type, const pick_event& event) {
    int result = 1;
    if (type == mouse_down && event.button() == 1) {
        input_position position;
        if (map_position(event, position, 0, nullptr)) result = process_position_event(position);
    }
    return result;
}

void MouseTool::activate() { ShowPrompt(); }
void MouseTool::ShowPrompt() {}

EdgePositionMapper::~EdgePositionMapper() = default;

// With a key held, the pick snaps to the edge under it: Shift and Control take the point nearest
// the ray, Shift a vertex, Control the middle. No edge then means refused rather than not_mapped.
position_mapper::EMappingStatus EdgePositionMapper::map_position(const pick_event& event, input_position& result, int) {
    result.set_type(0);
    // Without Shift or Control the pick passes on whatever edge lies under it: the pick (a
    // query over every displayed edge) is not made, so a rubber-band move costs no pick.
    if (!event.shift() && !event.control()) return not_mapped;
    ENTITY* picked = pick_edge_with_ray(event, nullptr, nullptr).entity();
    EDGE* edge = is_EDGE(picked) ? static_cast<EDGE*>(picked) : nullptr;
    // Tested first, since the single-key branches below would also match when both keys are down.
    if (event.shift() && event.control()) {
        if (edge == nullptr) return refused;
        std::unique_ptr<bounded_curve> curve(get_bounded_curve(edge, 1));
        if (!curve) return refused;
        double t = curve->eval_t(event.ray());
        result.set_position(curve->eval_position(t));
        result.set_data(edge);
        result.set_type(EDGE_NEAREST_POSITION);
        // The parameter is stored on a 0 to 1 scale, not as the curve's own t.
        result.set_parameter(param_to_01(*curve, t));
        return mapped;
    }
    if (event.shift()) {
        if (edge == nullptr) return refused;
        // The vertex search is given this edge alone, so it doesn't take a vertex of a
        // neighbouring edge.
        ENTITY_LIST only_edge;
        only_edge.add(edge);
        VERTEX* vertex = pick_vertex(event, event.ray(), nullptr, &only_edge);
        if (vertex == nullptr || vertex->geometry() == nullptr) return refused;
        position p = vertex->geometry()->coords();
        // Vertex coordinates are in the owner's local space; the owner's transform, if there is
        // one, brings them into model space.
        if (const transf* t = get_owner_transf_ptr(vertex)) p = p * *t;
        result.set_position(p);
        result.set_data(edge);
        result.set_type(EDGE_VERTEX_POSITION);
        return mapped;
    }
    if (event.control()) {
        if (edge == nullptr) return refused;
        std::unique_ptr<bounded_curve> curve(get_bounded_curve(edge, 1));
        if (!curve) return refused;
        // The middle is taken by parameter, which need not be half the curve's length.
        result.set_position(curve->eval_position(param_from_01(*curve, 0.5)));
        result.set_data(edge);
        result.set_type(EDGE_MIDPOINT_POSITION);
        result.set_parameter(0.5);
        return mapped;
    }
    return not_mapped;
}

namespace {
// The snapping mapper pushed by ToolsInit, owned here.
std::unique_ptr<EdgePositionMapper>& edge_mapper() {
    static std::unique_ptr<EdgePositionMapper> mapper;
    return mapper;
}
} // namespace

void ToolsInit() {
    // An existing mapper means it is already pushed; a second call must not push another.
    if (edge_mapper()) return;
    edge_mapper() = std::make_unique<EdgePositionMapper>();
    push_position_mapper(edge_mapper().get(), 0);
}

void ToolsExit() {}

void ClearAllTools() {
    clear_input_event_handlers();
    rb_clear_drivers(1);
    SetPrompt(0);
}

void PushTool(input_event_handler* handler, unsigned long tag) {
    // Returning before rb_push keeps the two stacks at equal depth.
    if (handler == nullptr) return;
    handler->set_tag(tag);
    push_input_event_handler(handler);
    rb_push();
}

// A null handler pops the top tool; a given one is removed wherever it stands.
void PopTool(input_event_handler* handler) {
    if (handler)
        remove_input_event_handler(handler);
    else
        pop_input_event_handler();
    rb_pop();
    if (get_first_input_event_handler() == nullptr) SetPrompt(0);
}

void SetTool(input_event_handler* handler, unsigned long tag) {
    if (handler) handler->set_tag(tag);
    ClearAllTools();
    push_input_event_handler(handler);
}

unsigned long CurrentTool() {
    input_event_handler* top = get_first_input_event_handler();
    // An empty stack gives 0, the same as a tool tagged 0; IsCurrentTool tells the two apart.
    return top ? top->tag() : 0;
}

int IsCurrentTool(unsigned long tag) {
    input_event_handler* top = get_first_input_event_handler();
    return top != nullptr && top->tag() == tag;
}

int IsActiveTool(unsigned long tag) {
    for (input_event_handler* h = get_first_input_event_handler(); h != nullptr; h = h->next_handler())
        if (h->tag() == tag) return 1;
    return 0;
}

void PushPositionMapper(position_mapper* mapper, unsigned int tag) { push_position_mapper(mapper, tag); }
void PopPositionMapper() { pop_position_mapper(); }
int IsCurrentPositionMapper(unsigned long tag) { return tag == get_position_mapper_tag(); }
void SetPrompt(unsigned long) {}

// Returns 1 on success; on failure it shows the error in a message box and returns 0.
int CheckOutcome(const outcome& result) {
    if (result.ok()) return 1;
    const char* message = find_err_mess(result.error_number());
    // An error without message text is shown by its number.
    std::string text = message && *message ? std::string(message) : std::to_string(result.error_number());
    MessageBox(nullptr, text.c_str(), "VORN Error", MB_ICONERROR);
    return 0;
}

void DeleteTool(input_event_handler* handler) { delete_input_event_handler(handler); }
