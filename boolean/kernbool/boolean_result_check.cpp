// Checking the result of a regularised Boolean of two closed solids against its inputs: closure,
// bounded faces and volume bounds (docs/booleans.md, "The Boolean driver").
#include "setrix/boolean_result_check.hxx"

#include "makrin/mass_properties.hxx"
#include "setrix/boolean_errors.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A ring or chain longer than this is taken as broken rather than walked for ever.
constexpr int longest_walk = 1000000;

std::string loop_fault(LOOP* loop) {
    COEDGE* first = loop->start();
    if (first == nullptr) return "a loop without coedges";
    COEDGE* c = first;
    for (int steps = 0; steps < longest_walk; ++steps) {
        COEDGE* n = c->next();
        if (n == nullptr) return "a loop coedge without next";
        if (n->previous() != c) return "a loop coedge whose next does not link back";
        if (n->start() != c->end()) return "a loop coedge whose next starts elsewhere";
        if (c->loop() != loop) return "a coedge of another loop in a loop's chain";
        c = n;
        if (c == first) return {};
    }
    return "a loop chain that does not come back";
}

std::string edge_fault(EDGE* edge) {
    COEDGE* first = edge->coedge();
    if (first == nullptr) return "an edge without coedges";
    if (edge->geometry() == nullptr) return {};
    int forward = 0, reversed = 0;
    COEDGE* c = first;
    for (int steps = 0; c != nullptr && steps < longest_walk; ++steps) {
        if (c->loop() == nullptr) return "an edge coedge outside any loop";
        (c->sense() == FORWARD ? forward : reversed)++;
        c = c->partner();
        if (c == first) break;
    }
    if (c != first) return "an edge whose coedge ring does not close";
    if (forward != reversed) return "an edge whose coedges do not pair in opposite senses";
    return {};
}

double body_volume(BODY* body, double& accuracy, bool& ok) {
    double volume = 0, relative = 0;
    position centroid;
    tensor inertia;
    ok = api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, 1e-6, volume, centroid, inertia, nullptr,
                          nullptr, relative)
             .ok();
    accuracy = std::fabs(volume) * std::max(relative, 1e-9);
    return volume;
}

[[noreturn]] void refuse(const std::string& why) {
    sys_error(boolean_error_code(INTERNAL_INCONS), "result of the Boolean: " + why);
}

}  // namespace

std::string solid_closure_fault(BODY* body) {
    if (body == nullptr) return "no body";
    ENTITY_LIST faces, edges;
    get_faces(body, faces);
    get_edges(body, edges);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
        if (std::string why = edge_fault(static_cast<EDGE*>(e)); !why.empty()) return why;
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next()) {
        FACE* face = static_cast<FACE*>(e);
        if (face->sides() == DOUBLE_SIDED) return "a double-sided face";
        for (LOOP* l = face->loop(); l != nullptr; l = l->next())
            if (std::string why = loop_fault(l); !why.empty()) return why;
    }
    return {};
}

boolean_input_volumes measure_boolean_inputs(BODY* tool, BODY* blank, BOOL_TYPE type) {
    boolean_input_volumes v;
    if (!regularised(type) || tool == nullptr || blank == nullptr) return v;
    if (tool->wire() != nullptr || blank->wire() != nullptr) return v;
    if (!solid_closure_fault(tool).empty() || !solid_closure_fault(blank).empty()) return v;
    double tool_accuracy = 0, blank_accuracy = 0;
    bool tool_ok = false, blank_ok = false;
    v.tool = body_volume(tool, tool_accuracy, tool_ok);
    v.blank = body_volume(blank, blank_accuracy, blank_ok);
    // An inside-out input (negative volume) has no bounds of this kind.
    v.measured = tool_ok && blank_ok && v.tool > 0 && v.blank > 0;
    // The bodies' sizes give the modelling tolerance of the result's volume.
    v.tolerance = tool_accuracy + blank_accuracy + 1e-6 * (v.tool + v.blank);
    return v;
}

void check_boolean_result(BODY* result, BOOL_TYPE type, const boolean_input_volumes& inputs) {
    if (!inputs.measured || !regularised(type)) return;
    if (std::string why = solid_closure_fault(result); !why.empty()) refuse(why);
    ENTITY_LIST faces;
    get_faces(result, faces);
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next())
        if (!get_face_box(static_cast<FACE*>(e)).finite()) refuse("a face without a bounded box");
    double low = 0, high = 0;
    switch (type) {
    case bool_unite: low = std::max(inputs.blank, inputs.tool), high = inputs.blank + inputs.tool; break;
    case bool_intersect: low = 0, high = std::min(inputs.blank, inputs.tool); break;
    default: low = inputs.blank - inputs.tool, high = inputs.blank; break;
    }
    if (result->lump() == nullptr) {
        if (low > inputs.tolerance) refuse("no lump left where some volume must be");
        return;
    }
    double accuracy = 0;
    bool ok = false;
    const double volume = body_volume(result, accuracy, ok);
    if (!ok) return;  // nothing to compare with
    const double tolerance = inputs.tolerance + accuracy;
    if (volume < low - tolerance || volume > high + tolerance) {
        char text[160];
        std::snprintf(text, sizeof text, "volume %.9g outside [%.9g, %.9g]", volume, low, high);
        refuse(text);
    }
}
