// Checking the result of a regularised Boolean of two closed solids against its inputs: closure,
// bounded faces and volume bounds (docs/booleans.md, "The Boolean driver").
#include "setrix/boolean_result_check.hxx"

#include "crossor/containment.hxx"
#include "makrin/mass_properties.hxx"
#include "setrix/boolean_errors.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

// The relative accuracy the volumes are measured to, and the coarser one a result's volume is
// first measured to: when that already puts it well inside its bounds, the finer measurement
// could not put it outside them.
constexpr double volume_accuracy = 1e-6;
constexpr double coarse_volume_accuracy = 1e-3;
// How many times its reported error a coarse volume must lie inside the bounds to be taken.
constexpr double coarse_volume_margin = 10.0;

double body_volume(BODY* body, double& accuracy, bool& ok, double asked = volume_accuracy) {
    double volume = 0, relative = 0;
    position centroid;
    tensor inertia;
    ok = api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, asked, volume, centroid, inertia, nullptr,
                          nullptr, relative)
             .ok();
    accuracy = std::fabs(volume) * std::max(relative, 1e-9);
    return volume;
}

// Whether a coarse measurement already puts the body's volume inside [low, high] by a wide margin
// of its reported error (then a finer one, whose bounds are wider still, would too).
bool volume_clearly_within(BODY* body, double low, double high) {
    double accuracy = 0;
    bool ok = false;
    const double volume = body_volume(body, accuracy, ok, coarse_volume_accuracy);
    const double margin = coarse_volume_margin * accuracy;
    return ok && accuracy > 0 && volume - margin >= low && volume + margin <= high;
}

// Whether the edge's curve, over the edge's parameter range, ends at the edge's vertices.
bool edge_ends_at_vertices(EDGE* edge) {
    if (edge->geometry() == nullptr || edge->start() == nullptr || edge->end() == nullptr) return true;
    const double tolerance = 100 * resabs;
    return (edge_param_pos(edge, edge->start_param()) - edge->start()->geometry()->coords()).len() <= tolerance &&
           (edge_param_pos(edge, edge->end_param()) - edge->end()->geometry()->coords()).len() <= tolerance;
}

[[noreturn]] void refuse(const std::string& why) {
    sys_error(boolean_error_code(INTERNAL_INCONS), "result of the Boolean: " + why);
}

// How many points of each face are tested away from its boundary (from the places of its
// parameter box below) and how many beside its edges.
constexpr int points_per_face = 5;
constexpr int edge_points_per_face = 5;
constexpr double box_fractions[][2] = {{0.5, 0.5},   {0.25, 0.25},   {0.75, 0.75},   {0.25, 0.75},   {0.75, 0.25},
                                       {0.5, 0.25},  {0.5, 0.75},    {0.25, 0.5},    {0.75, 0.5},    {0.125, 0.125},
                                       {0.875, 0.875}, {0.125, 0.875}, {0.875, 0.125}, {0.375, 0.625}, {0.625, 0.375}};

// The finest grid (2^levels cells a side) searched for a face's interior point.
constexpr int interior_point_levels = 3;

// A point of a face with its outward normal, both in model space.
struct face_sample {
    position point;
    unit_vector normal;
};

// The parameter box of the face's loops (empty for a face without loops).
par_box loops_parameter_box(FACE* face) {
    par_box uv;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) uv = uv | classify_loop_box(l).uv_box;
    return uv;
}

// Up to `points_per_face` points strictly inside the face, spread over its parameter box, where
// its normal is defined.
std::vector<face_sample> sample_face(FACE* face, const transf* t) {
    std::vector<face_sample> samples;
    if (face->geometry() == nullptr) return samples;
    const surface& surf = face->geometry()->equation();
    auto take = [&](const par_pos& uv) {
        unit_vector normal = surf.eval_normal(uv);
        if (is_zero(vector(normal))) return;
        if (face->sense() == REVERSED) normal = unit_vector(-normal.x(), -normal.y(), -normal.z());
        samples.push_back({surf.eval_position(uv) * t, normal * t});
    };
    position point;
    par_pos uv;
    // The loops' box is found once for the interior point's search and the places below.
    const par_box loops_box = loops_parameter_box(face);
    // A coarse grid is enough to start from: a face too narrow for it is still tested at the
    // places below and beside its edges.
    if (find_interior_point(face, point, uv, interior_point_levels, &loops_box)) take(surf.param(point, &uv));
    // The parameter box of the face's loops, or of its surface for a face without loops.
    const par_box range = loops_box.empty() ? surf.param_range() : loops_box;
    if (!range.finite()) return samples;
    for (const auto& f : box_fractions) {
        if (static_cast<int>(samples.size()) >= points_per_face) break;
        const par_pos at{range.u_range().low() + f[0] * range.u_range().length(),
                         range.v_range().low() + f[1] * range.v_range().length()};
        const position p = surf.eval_position(at);
        if (point_in_face(p, face, nullptr, &at) == point_inside) take(at);
    }
    return samples;
}

// Up to `edge_points_per_face` points inside the face just beside the middles of coedges spread
// over its loops: a face whose boundary lies in the wrong place is wrong there first.
void sample_beside_edges(FACE* face, const transf* t, std::vector<face_sample>& samples) {
    if (face->geometry() == nullptr) return;
    const surface& surf = face->geometry()->equation();
    std::vector<COEDGE*> coedges;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        COEDGE* first = l->start();
        COEDGE* c = first;
        for (int steps = 0; c != nullptr && steps < longest_walk; ++steps) {
            coedges.push_back(c);
            c = c->next();
            if (c == first) break;
        }
    }
    const std::size_t count = coedges.size();
    const std::size_t step = std::max<std::size_t>(1, (count + edge_points_per_face - 1) / edge_points_per_face);
    for (std::size_t i = 0; i < count; i += step) {
        COEDGE* c = coedges[i];
        if (c->edge() == nullptr || c->edge()->geometry() == nullptr) continue;
        const interval range = coedge_param_range(c);
        if (!range.finite()) continue;
        const position start = coedge_param_pos(c, range.low()), middle = coedge_param_pos(c, range.mid_pt()),
                       end = coedge_param_pos(c, range.high());
        const double length = (middle - start).len() + (end - middle).len();
        if (length < 1000 * resabs) continue;
        const unit_vector along = coedge_param_dir(c, range.mid_pt());
        par_pos uv = surf.param(middle);
        vector normal = surf.eval_normal(uv);
        if (face->sense() == REVERSED) normal = -1.0 * normal;
        // The face lies to the left of its coedges seen from outside.
        const vector inward = normal * along;
        if (is_zero(inward)) continue;
        position foot;
        surf.point_perp(middle + 0.02 * length * vector(unit_vector(inward.x(), inward.y(), inward.z())), foot, &uv, &uv);
        if (point_in_face(foot, face, nullptr, &uv) != point_inside) continue;
        unit_vector n = surf.eval_normal(uv);
        if (is_zero(vector(n))) continue;
        if (face->sense() == REVERSED) n = unit_vector(-n.x(), -n.y(), -n.z());
        samples.push_back({foot * t, n * t});
    }
}

// The point against a body (through its query, built once for all the check's points), or
// point_unknown when the test cannot tell.
point_containment classify(const position& point, body_containment_query& body) {
    point_containment where = point_unknown;
    if (catch_error([&] { where = body.classify(point); }) != 0) return point_unknown;
    return where;
}

// Whether a point, given its places against the blank and the tool, lies strictly inside or
// strictly outside the Boolean's region.
bool strictly_inside(BOOL_TYPE type, point_containment blank, point_containment tool) {
    switch (type) {
    case bool_unite: return blank == point_inside || tool == point_inside;
    case bool_intersect: return blank == point_inside && tool == point_inside;
    default: return blank == point_inside && tool == point_outside;
    }
}
bool strictly_outside(BOOL_TYPE type, point_containment blank, point_containment tool) {
    switch (type) {
    case bool_unite: return blank == point_outside && tool == point_outside;
    case bool_intersect: return blank == point_outside || tool == point_outside;
    default: return blank == point_outside || tool == point_inside;
    }
}

// Whether a point lies on the boundary of the Boolean's region as its inputs' boundaries give it.
bool on_region_boundary(BOOL_TYPE type, point_containment blank, point_containment tool) {
    const bool on_blank = blank == point_boundary, on_tool = tool == point_boundary;
    switch (type) {
    case bool_unite: return (on_blank && tool != point_inside) || (on_tool && blank != point_inside);
    case bool_intersect: return (on_blank && tool != point_outside) || (on_tool && blank != point_outside);
    default: return (on_blank && tool != point_inside) || (on_tool && blank != point_outside);
    }
}

}  // namespace

boolean_input_copies::boolean_input_copies(BODY* tool, BODY* blank, const boolean_input_volumes& inputs) {
    if (!inputs.measured) return;
    tool_ = copy_body_from_body(tool);
    blank_ = copy_body_from_body(blank);
    change_body_trans(tool_, nullptr);
    change_body_trans(blank_, nullptr);
}

boolean_input_copies::~boolean_input_copies() {
    if (tool_ != nullptr) delete_entity(tool_);
    if (blank_ != nullptr) delete_entity(blank_);
}

void check_boolean_faces(BODY* result, BOOL_TYPE type, const boolean_input_copies& inputs) {
    if (!inputs.kept() || !regularised(type) || result == nullptr) return;
    const transf* t = result->transform() != nullptr ? &result->transform()->transform() : nullptr;
    // How far off the face the sides are tested: well beyond the containment tolerance, well
    // below any feature a Boolean of modelled solids keeps.
    const double offset = 100 * resabs;
    body_containment_query blank_query(inputs.blank()), tool_query(inputs.tool());
    ENTITY_LIST faces;
    get_faces(result, faces);
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next()) {
        std::vector<face_sample> samples = sample_face(static_cast<FACE*>(e), t);
        sample_beside_edges(static_cast<FACE*>(e), t, samples);
        for (const face_sample& s : samples) {
            const point_containment blank = classify(s.point, blank_query);
            const point_containment tool = classify(s.point, tool_query);
            if (blank == point_unknown || tool == point_unknown) continue;
            if (!on_region_boundary(type, blank, tool)) refuse("a face not on the boundary of the result");
            const position ahead = s.point + offset * vector(s.normal);
            const position behind = s.point - offset * vector(s.normal);
            const point_containment ahead_blank = classify(ahead, blank_query);
            const point_containment ahead_tool = classify(ahead, tool_query);
            const point_containment behind_blank = classify(behind, blank_query);
            const point_containment behind_tool = classify(behind, tool_query);
            if (ahead_blank == point_unknown || ahead_tool == point_unknown || behind_blank == point_unknown ||
                behind_tool == point_unknown)
                continue;
            if (strictly_inside(type, ahead_blank, ahead_tool) || strictly_outside(type, behind_blank, behind_tool))
                refuse("a face whose outward normal does not point out of the result");
        }
    }
}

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
    ENTITY_LIST edges;
    get_edges(result, edges);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
        if (!edge_ends_at_vertices(static_cast<EDGE*>(e))) refuse("an edge whose curve does not end at its vertices");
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
    if (volume_clearly_within(result, low - inputs.tolerance, high + inputs.tolerance)) return;
    const double volume = body_volume(result, accuracy, ok);
    if (!ok) return;  // nothing to compare with
    const double tolerance = inputs.tolerance + accuracy;
    if (volume < low - tolerance || volume > high + tolerance) {
        char text[160];
        std::snprintf(text, sizeof text, "volume %.9g outside [%.9g, %.9g]", volume, low, high);
        refuse(text);
    }
}
