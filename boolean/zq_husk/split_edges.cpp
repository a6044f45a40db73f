// Splitting an edge at a vertex on it, for edges of faces and wires alike, and putting vertices
// on a face's boundary where its surface has poles.
#include <cmath>
#include <cstdio>
#include <vector>

#include "crossor/edge_relations.hxx"
#include "split_internal.hxx"
#include "setrix/loop_containment.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/surface_poles.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

using split_detail::trace_pointer;

bool tracing() { return split_detail::tracing(30); }

void trace_links(const char* title, COEDGE* c) {
    trace_pointer(title, c);
    trace_pointer(" prev = ", c->previous());
    trace_pointer(" next = ", c->next());
}

// The edge parameter of a point on the edge's curve, inside the edge's range (periodic curves
// are shifted by whole periods into it).
double edge_param_at(EDGE* edge, const position& point) {
    const curve& c = edge->geometry()->equation();
    const double t = c.param(point);
    double q = edge->sense() == REVERSED ? -t : t;
    const double period = c.param_period();
    const interval range = edge->param_range();
    if (period > 0.0) {
        while (q <= range.start_pt()) q += period;
        while (q >= range.end_pt()) q -= period;
        if (q <= range.start_pt()) q += period;  // a range of a whole period: stay above its start
    }
    return q;
}

// Links the new coedge C on the new piece next to c: after it along c's direction on the
// edge, so before c when c is reversed (the new piece comes first along it). A free wire end
// (c its own neighbour there) passes to C.
void link_new_coedge(COEDGE* c, COEDGE* made, bool open) {
    const bool reversed = c->sense() == REVERSED;
    auto ahead = [reversed](COEDGE* x) { return reversed ? x->previous() : x->next(); };
    auto set_ahead = [reversed](COEDGE* x, COEDGE* y) { reversed ? x->set_previous(y) : x->set_next(y); };
    auto set_behind = [reversed](COEDGE* x, COEDGE* y) { reversed ? x->set_next(y) : x->set_previous(y); };
    set_behind(made, c);
    if (open && ahead(c) == c) {
        set_ahead(made, made);
    } else {
        set_ahead(made, ahead(c));
        set_behind(ahead(c), made);
    }
    set_ahead(c, made);
}

}  // namespace

void zq_split_edge_at_vertex(EDGE* edge, VERTEX* vertex, ENTITY_LIST* new_coedges) {
    if (tracing()) {
        trace_pointer("zq_split_edge_at_vertex(old edge = ", edge);
        trace_pointer(", new vert = ", vertex);
        vorn_fprintf(debug_file_ptr, ")\n");
    }
    const bool open = edge->start() != edge->end();
    const interval range = edge->param_range();
    const double split = edge->geometry() != nullptr ? edge_param_at(edge, vertex->geometry()->coords()) : 0.0;
    const std::vector<COEDGE*> ring = split_detail::partner_ring_of(edge);
    if (ring.empty() || vertex == nullptr || vertex->geometry() == nullptr) sys_error(split_error_code(BROKEN_SPLIT_LOOP));

    VERTEX* old_end = edge->end();
    EDGE* made = new EDGE(vertex, old_end, edge->geometry(), edge->sense());
    split_attrib(edge, made);
    if (tracing()) {
        trace_pointer("new edge = ", made);
        vorn_fprintf(debug_file_ptr, "\n");
    }
    if (old_end->edge_linked(edge)) {
        old_end->delete_edge(edge);
        old_end->add_edge(made);
    }
    edge->set_end(vertex);
    if (edge->geometry() != nullptr) {
        const interval low(range.start_pt(), split);
        const interval high(split, range.end_pt());
        edge->set_param_range(&low);
        made->set_param_range(&high);
    }

    std::vector<COEDGE*> pieces;
    for (COEDGE* c : ring) {
        COEDGE* piece = new COEDGE(made, c->sense(), nullptr, nullptr);
        if (tracing()) {
            vorn_fprintf(debug_file_ptr, "rev = %c", c->sense() == REVERSED ? 'R' : 'F');
            trace_links(" old coedge = ", c);
            vorn_fprintf(debug_file_ptr, "\n");
        }
        link_new_coedge(c, piece, open);
        if (c->geometry() != nullptr) piece->set_geometry(c->geometry());
        if (tracing()) {
            trace_links("new coedge = ", piece);
            vorn_fprintf(debug_file_ptr, "\n");
            trace_links("old coedge = ", c);
            vorn_fprintf(debug_file_ptr, "\n");
        }
        if (c->owner() != nullptr) piece->set_owner(c->owner());
        if (new_coedges != nullptr) new_coedges->add(piece);
        pieces.push_back(piece);
        split_attrib(c, piece);
    }
    // One partner ring of the new coedges, in the old ring's order.
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i]->set_partner(pieces.size() > 1 ? pieces[(i + 1) % pieces.size()] : nullptr);
    if (!pieces.empty()) made->set_coedge(pieces.front());
    vertex->set_edge(made);
}

void zq_split_edge_at_vertex(EDGE* edge, VERTEX* vertex, ENTITY_LIST& new_coedges) {
    zq_split_edge_at_vertex(edge, vertex, &new_coedges);
}

namespace split_detail {

bool tracing(int level) { return zq_split_module_header.on(level); }

void trace_pointer(const char* title, const void* pointer) {
    vorn_fprintf(debug_file_ptr, "%s", title);
    debug_pointer(pointer);
}

void trace_coedge_links(const char* title, COEDGE* coedge) {
    trace_pointer(title, coedge);
    if (coedge == nullptr) {
        vorn_fprintf(debug_file_ptr, " next = NULL prev = NULL\n");
        return;
    }
    trace_pointer(" next = ", coedge->next());
    trace_pointer(" prev = ", coedge->previous());
    vorn_fprintf(debug_file_ptr, "\n");
}

int split_face_edges_at_points(FACE* face, int count, const position* points, bool trace_found) {
    int added = 0;
    for (int i = 0; i < count; ++i) {
        ENTITY* where = nullptr;
        if (!zq_point_on_boundary(points[i], face, where)) continue;
        if (trace_found && tracing(30))
            vorn_fprintf(debug_file_ptr, "new_pole=(%g,%g,%g) on boundary\n", points[i].x(), points[i].y(),
                         points[i].z());
        if (!is_COEDGE(where)) continue;  // a pole at a vertex needs nothing
        ENTITY_LIST made;
        zq_split_edge_at_vertex(static_cast<COEDGE*>(where)->edge(), new VERTEX(new APOINT(points[i])), made);
        added = 1;
    }
    return added;
}

}  // namespace split_detail

int zq_add_poles_to_boundary(const surface& surf, FACE* face, const transf& t) {
    int added = 0;
    error_block(
        [&] {
            position poles[2];
            const int count = zq_surface_get_poles(surf, poles);
            if (!is_null_ref(t))
                for (int i = 0; i < count; ++i) poles[i] = poles[i] * t.inverse();
            added = split_detail::split_face_edges_at_points(face, count, poles, /*trace_found=*/true);
        },
        [] {});
    return added;
}
