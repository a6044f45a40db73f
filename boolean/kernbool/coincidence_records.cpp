// ev_int and e_e_coin records, primary records of points and graph vertex lookup.
#include "coincidence_records.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/intersections.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <cmath>

namespace {

// Both lists grow at the head and stay in memory until delete_ee runs. Their entries point at
// edge_face_int records held elsewhere, so a lookup made after those records are freed would read
// dead memory unless the lists were emptied first.
ev_int* ev_head = nullptr;
e_e_coin* eec_head = nullptr;

struct stop_registration {
    // The constructor runs during static initialisation, so the list clean-up is registered before
    // any record can be made through a normal call.
    stop_registration() { add_kernel_stop_callback(delete_ee); }
} const registration;

bool trace(int level) { return bool1_module_header.on(level); }

void print_position(const position& p) {
    vorn_printf("(%g, %g, %g)", p.x(), p.y(), p.z());
}

// "vertex V" for a record on a body vertex, "edge E" otherwise.
void print_record_place(const edge_face_int* r) {
    if (r->vertex != nullptr) {
        vorn_printf("vertex ");
        debug_pointer(r->vertex);
    } else {
        vorn_printf("edge ");
        debug_pointer(r->edge);
    }
}

void print_pair(const char* leader, const edge_face_int* tool, const edge_face_int* blank, bool places) {
    auto place = [places](const edge_face_int* r) {
        if (places) {
            print_record_place(r);
            return;
        }
        vorn_printf("edge ");
        debug_pointer(r->edge);
    };
    vorn_printf("%s", leader);
    place(tool);
    vorn_printf(" and ");
    place(blank);
    vorn_printf(" at ");
    print_position(tool->int_point);
    vorn_printf(" (%g, %g)", tool->param, blank->param);
}

// "<leader><record>, ef_ints <tool> and <blank>": one stored pair compared (level 35).
void print_compared(const char* leader, const void* record, const edge_face_int* tool,
                    const edge_face_int* blank) {
    vorn_printf("%s", leader);
    debug_pointer(record);
    vorn_printf(", ef_ints ");
    debug_pointer(tool);
    vorn_printf(" and ");
    debug_pointer(blank);
    vorn_printf("\n");
}

// The outcome of a lookup (level 30).
template <class Record>
Record* report_lookup(Record* found) {
    // The result passes through unchanged with tracing on or off, which lets the lookups return
    // this call directly.
    if (!bool1_module_header.on(30)) return found;
    if (found == nullptr) {
        vorn_printf("\tnot found\n");
        return found;
    }
    vorn_printf("\tef_ints found ");
    debug_pointer(found->tool);
    vorn_printf(" and ");
    debug_pointer(found->blank);
    vorn_printf("\n");
    return found;
}

// "<leader>...\n\tef_ints <tool> and <blank>, <kind> <record>\n" for a new record (level 30).
void print_new(const char* leader, const edge_face_int* tool, const edge_face_int* blank, bool places,
               const char* kind, const void* record) {
    print_pair(leader, tool, blank, places);
    vorn_printf("\n\tef_ints ");
    debug_pointer(tool);
    vorn_printf(" and ");
    debug_pointer(blank);
    vorn_printf(", %s ", kind);
    debug_pointer(record);
    vorn_printf("\n");
}

// The parameter tolerance of a record on its edge: resabs over the curve's speed there.
double param_tolerance(const edge_face_int* r) {
    // Without a curve there is no speed to scale by, so the distance tolerance itself serves as
    // the parameter tolerance.
    if (r->edge == nullptr || r->edge->geometry() == nullptr) return resabs;
    // A reversed edge runs against its curve, so its parameter is the curve's negated: a record at
    // 2 on such an edge is evaluated at -2.
    double t = r->edge->sense() == REVERSED ? -r->param : r->param;
    double speed = r->edge->geometry()->equation().eval_deriv(t).len();
    // Moving the parameter by dt moves the point by about speed * dt. At speed 4 the tolerance is
    // therefore resabs / 4; at speed 0 the division is avoided and resabs is used.
    return speed > 0 ? resabs / speed : resabs;
}

// The record of a point on a body vertex is the one the vertex shares for the other entity.
edge_face_int* primary_record(const face_face_int* point, ENTITY* other_entity) {
    if (point == nullptr) return nullptr;
    // The low record is preferred and the high one is the fallback; if both are null, the result
    // is null.
    edge_face_int* r = point->low_int != nullptr ? point->low_int : point->high_int;
    if (r != nullptr && r->vertex != nullptr) {
        // Several edges meet at a body vertex, and each may carry its own record of the same
        // point. Taking the head of the vertex's list for the other entity gives them all one
        // representative; a vertex record with no such list raises INCONS_VERT_INT.
        ATTRIB_EFINT* at_vertex = find_vfint(r->vertex, other_entity);
        if (at_vertex == nullptr || at_vertex->int_list() == nullptr)
            sys_error(boolean_error_code(INCONS_VERT_INT));
        r = at_vertex->int_list();
    }
    return r;
}

bool same_place(const edge_face_int* stored, const edge_face_int* given) {
    // Vertices must agree first, and two nulls count as agreeing. With a common vertex the edges
    // may differ, since any edge at that vertex reaches the same point; with no vertex the edges
    // must match.
    if (stored->vertex != given->vertex) return false;
    return given->vertex != nullptr || stored->edge == given->edge;
}

}  // namespace

const ev_int* ev_int_list() { return ev_head; }
const e_e_coin* e_e_coin_list() { return eec_head; }

// Running this has no effect. A reference to it from another object file makes a linker take this
// one out of a static library, and the static registration comes with it.
void link_in_coincidence_records() {}

// Frees the list nodes but not the edge_face_int records they name. Both heads end up null, so a
// second call finds nothing to do and new records can be added afterwards.
void delete_ee() {
    while (ev_head != nullptr) {
        ev_int* next = ev_head->next;
        delete ev_head;
        ev_head = next;
    }
    while (eec_head != nullptr) {
        e_e_coin* next = eec_head->next;
        delete eec_head;
        eec_head = next;
    }
}

ev_int* Lookup_ev(edge_face_int* tool_rec, edge_face_int* blank_rec) {
    if (tool_rec == nullptr || blank_rec == nullptr) return nullptr;
    if (trace(30)) {
        print_pair("Lookup_ev: ", tool_rec, blank_rec, true);
        vorn_printf("\n");
    }
    for (ev_int* e = ev_head; e != nullptr; e = e->next) {
        if (trace(35)) print_compared("\tev_int ", e, e->tool, e->blank);
        if (!same_place(e->tool, tool_rec) || !same_place(e->blank, blank_rec)) continue;
        // A vertex on either side already fixes the point. Two plain edges can meet more than
        // once, so there the positions must also agree: crossings 5 apart on the same pair of
        // edges remain two records.
        if (tool_rec->vertex != nullptr || blank_rec->vertex != nullptr ||
            (e->blank->int_point - blank_rec->int_point).len() <= resabs) {
            return report_lookup(e);
        }
    }
    // The template argument is spelled out because Record cannot be deduced from nullptr.
    return report_lookup<ev_int>(nullptr);
}

e_e_coin* Lookup_eec(edge_face_int* tool_rec, edge_face_int* blank_rec) {
    if (tool_rec == nullptr || blank_rec == nullptr) return nullptr;
    if (trace(30)) {
        print_pair("Lookup_eec: ", tool_rec, blank_rec, false);
        vorn_printf("\n");
    }
    // The tolerances come from the given records, are computed once, and apply to every stored
    // pair in the scan.
    double tool_tol = param_tolerance(tool_rec);
    double blank_tol = param_tolerance(blank_rec);
    for (e_e_coin* e = eec_head; e != nullptr; e = e->next) {
        if (trace(35)) print_compared("\teec_int ", e, e->tool, e->blank);
        // Here edges and parameters decide the match, not vertices or positions, and both sides
        // must agree within their own tolerance.
        if (e->tool->edge != tool_rec->edge || e->blank->edge != blank_rec->edge) continue;
        if (std::fabs(e->tool->param - tool_rec->param) > tool_tol) continue;
        if (std::fabs(e->blank->param - blank_rec->param) > blank_tol) continue;
        return report_lookup(e);
    }
    return report_lookup<e_e_coin>(nullptr);
}

void find_primary_ints(face_face_int* tool_point, ENTITY* tool_entity, face_face_int* blank_point,
                       ENTITY* blank_entity) {
    // The entities are crossed over: a tool vertex keeps its shared record under the blank entity,
    // and a blank vertex under the tool entity.
    edge_face_int* tool_rec = primary_record(tool_point, blank_entity);
    edge_face_int* blank_rec = primary_record(blank_point, tool_entity);
    // Pairing needs a record with an edge on both sides. Otherwise each side keeps the record
    // chosen above and the list is left alone.
    if (tool_rec != nullptr && blank_rec != nullptr && tool_rec->edge != nullptr &&
        blank_rec->edge != nullptr) {
        if (ev_int* found = Lookup_ev(tool_rec, blank_rec)) {
            // Both records are replaced by the stored pair, so a graph vertex already set on that
            // pair is found again by find_graph_vertex.
            tool_rec = found->tool;
            blank_rec = found->blank;
        } else {
            ev_head = new ev_int{ev_head, tool_rec, blank_rec};
            if (trace(30)) print_new("Making new ev_int: ", tool_rec, blank_rec, true, "ev_int", ev_head);
        }
    }
    // The record written may be null; find_graph_vertex accepts that on one side but not on both.
    if (tool_point != nullptr) tool_point->primary_int = tool_rec;
    if (blank_point != nullptr) blank_point->primary_int = blank_rec;
}

void find_graph_edge(edge_face_int* tool_rec, edge_face_int* blank_rec) {
    if (tool_rec == nullptr || blank_rec == nullptr) return;
    e_e_coin* found = Lookup_eec(tool_rec, blank_rec);
    if (found == nullptr) {
        eec_head = new e_e_coin{eec_head, tool_rec, blank_rec};
        if (trace(30)) print_new("Making new e_e_coin: ", tool_rec, blank_rec, false, "eec_int", eec_head);
        return;
    }
    // Copies towards whichever record lacks a graph edge, taking the reversed flag along so that
    // the two stay consistent. When both already have one, neither changes.
    auto share = [](edge_face_int* given, edge_face_int* stored) {
        if (given == stored) return;
        if (given->graph_edge == nullptr) {
            given->graph_edge = stored->graph_edge;
            given->graph_edge_reversed = stored->graph_edge_reversed;
        } else if (stored->graph_edge == nullptr) {
            stored->graph_edge = given->graph_edge;
            stored->graph_edge_reversed = given->graph_edge_reversed;
        }
    };
    share(tool_rec, found->tool);
    share(blank_rec, found->blank);
}

// Reads primary_int, so find_primary_ints must have run on these points first.
VERTEX* find_graph_vertex(face_face_int* tool_point, face_face_int* blank_point) {
    edge_face_int* p = tool_point != nullptr ? tool_point->primary_int : nullptr;
    edge_face_int* q = blank_point != nullptr ? blank_point->primary_int : nullptr;
    if (p == nullptr && q == nullptr) sys_error(boolean_error_code(NO_EF_INTS));
    // The tool record's vertex takes precedence, and the blank record's is used when the tool side
    // has none.
    VERTEX* v = p != nullptr && p->graph_vertex != nullptr ? p->graph_vertex
                                                           : (q != nullptr ? q->graph_vertex : nullptr);
    const position& at = p != nullptr ? p->int_point : q->int_point;
    if (v == nullptr) {
        v = new VERTEX(new APOINT(at));
        // A record on a vertex gives that vertex with parameter 0, one on an edge at 1.5 gives the
        // edge and 1.5, and a missing record gives null and 0.
        auto body_side = [](edge_face_int* r, ENTITY*& entity, double& param) {
            entity = nullptr;
            param = 0;
            if (r == nullptr) return;
            if (r->vertex != nullptr) {
                entity = r->vertex;
            } else {
                entity = r->edge;
                param = r->param;
            }
        };
        ENTITY* this_entity;
        ENTITY* other_entity;
        double this_param;
        double other_param;
        // The blank side fills the "this" arguments and the tool side the "other" ones; swapping
        // them would exchange the bodies in the attribute.
        body_side(q, this_entity, this_param);
        body_side(p, other_entity, other_param);
        new ATTRIB_INTVERT(v, this_entity, this_param, q, other_entity, other_param, p);
        if (trace(30)) vorn_printf("Creating new vertex ");
    } else if (trace(30)) {
        vorn_printf("Using old vertex ");
    }
    if (trace(30)) {
        debug_pointer(v);
        vorn_printf(" at ");
        print_position(at);
        vorn_printf("\n");
    }
    // Stored on both records, even when the vertex came from one of them, so a later face pair
    // that shares either record reuses this vertex instead of making a second one at the same
    // point.
    if (q != nullptr) q->graph_vertex = v;
    if (p != nullptr) p->graph_vertex = v;
    return v;
}
