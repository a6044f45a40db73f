// Construction, ownership and printing of the intersection records (contracts in
// docs/intersections.md).

#include <cstdio>

#include "crossor/intersections.hxx"
#include "solcore/topology.hxx"

namespace {

// Builds, prints, frees and reverses the singly linked records that describe where curves, edges
// and faces meet. Each record carries its own next pointer, so a list is passed around as its head
// and a null head is an empty list. An edge-face record owns the curve-surface list it was built
// from, while a face-face record starts from an edge-face record whose point and parameter it
// copies. The debug methods write nothing when given a null stream, and the printing helpers rely
// on that.
void print_position(FILE* fp, const position& p) {
    std::fprintf(fp, "(%.9g, %.9g, %.9g)", p.x(), p.y(), p.z());
}

}  // namespace

const char* curve_surf_rel_name(curve_surf_rel rel) {
    switch (rel) {
        case curve_in: return "inside";
        case curve_out: return "outside";
        case curve_in_tangent: return "in-tangent";
        case curve_out_tangent: return "out-tangent";
        case curve_coincident: return "coincident";
        case curve_dummy_coin: return "dummy-coin";
        default: return "unknown";
    }
}

// The parameter interval starts collapsed onto t: low_param and high_param both equal param until
// something widens them.
curve_surf_int::curve_surf_int(curve_surf_int* next_record, const position& point, double t,
                               curve_surf_rel low, curve_surf_rel high)
    : next(next_record), int_point(point), param(t), low_param(t), high_param(t), low_rel(low),
      high_rel(high) {}

void curve_surf_int::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    // A null leader becomes an empty string, because passing null to %s is undefined.
    std::fprintf(fp, "%spoint ", leader ? leader : "");
    print_position(fp, int_point);
    std::fprintf(fp, " param %.9g [%.9g, %.9g] uv (%.9g, %.9g) %s/%s%s\n", param, low_param,
                 high_param, surf_uv.u, surf_uv.v, curve_surf_rel_name(low_rel),
                 curve_surf_rel_name(high_rel), fuzzy ? " fuzzy" : "");
}

void delete_curve_surf_ints(curve_surf_int* head) {
    while (head != nullptr) {
        // The link is read before the delete, since the node's memory is gone afterwards. The loop
        // also keeps stack use constant however long the list is.
        curve_surf_int* next = head->next;
        delete head;
        head = next;
    }
}

curve_curve_int::curve_curve_int(curve_curve_int* next_record, const position& point, double t1,
                                 double t2)
    : next(next_record), int_point(point), param1(t1), param2(t2) {}

void curve_curve_int::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    // Indexed directly by low_rel and high_rel, so the order of the names must follow the
    // enumerator values.
    static const char* names[] = {"unknown", "normal", "tangent", "coincident"};
    std::fprintf(fp, "%spoint ", leader ? leader : "");
    print_position(fp, int_point);
    std::fprintf(fp, " params %.9g %.9g %s/%s\n", param1, param2, names[low_rel], names[high_rel]);
}

void delete_curve_curve_ints(curve_curve_int* head) {
    while (head != nullptr) {
        curve_curve_int* next = head->next;
        delete head;
        head = next;
    }
}

curve_bounds::curve_bounds(bool s_on, const position& s_point, double s_param, bool e_on,
                           const position& e_point, double e_param)
    : start_on(s_on), start_point(s_point), start_param(s_param), end_on(e_on),
      end_point(e_point), end_param(e_param) {}

// Both parameters are taken from the range even when it is unbounded, but the end points are
// evaluated only for a finite range, as there is no position to compute at an infinite parameter.
curve_bounds::curve_bounds(const curve& c) {
    const interval r = c.param_range();
    start_param = r.start_pt();
    end_param = r.end_pt();
    if (r.finite()) {
        start_point = c.eval_position(start_param);
        end_point = c.eval_position(end_param);
    }
}

// Takes ownership of cs and copies its point and parameter, so those two stay readable directly on
// this record. With a null cs they fall back to a default position and 0.
edge_face_int::edge_face_int(edge_face_int* next_record, EDGE* e, curve_surf_int* cs)
    : next(next_record), cs_int(cs), int_point(cs ? cs->int_point : position()),
      param(cs ? cs->param : 0.0), edge(e) {}

// Frees the whole list headed by cs_int, not just its first record, so no two edge-face records
// may share one. The next edge-face record is not followed.
edge_face_int::~edge_face_int() { delete_curve_surf_ints(cs_int); }

void edge_face_int::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    // Indexed by the value of rel: 0 unknown, 1 outside, 2 inside.
    static const char* rels[] = {"unknown", "outside", "inside"};
    std::fprintf(fp, "%sedge-face point ", leader ? leader : "");
    print_position(fp, int_point);
    std::fprintf(fp, " param %.9g %s%s", param, rels[rel], vertex ? " at vertex" : "");
    if (coin_mark != ef_coin_ordinary) std::fprintf(fp, " coincidence mark %d", coin_mark);
    std::fprintf(fp, "\n");
    // Prints only the head of the curve-surface list.
    if (cs_int != nullptr) cs_int->debug(leader, fp);
}

void debug_ef_int(const edge_face_int* record, FILE* fp) {
    if (record == nullptr || fp == nullptr) return;
    record->debug("\t\t", fp);
}

const char* containment_name(containment c) {
    switch (c) {
        case cont_in: return "in";
        case cont_on: return "on";
        case cont_out: return "out";
        default: return "unknown";
    }
}

face_face_int::face_face_int() = default;

// Low and high sides start out identical, sharing one edge-face record and one containment, and
// both coedge fields get the same coedge. edge_param2 is initialised from edge_param, so
// edge_param must stay declared before it in the class.
face_face_int::face_face_int(double t, edge_face_int* ef, COEDGE* coedge, containment cont,
                             int order)
    : int_point(ef ? ef->int_point : position()), param(t), low_int(ef), low_cont(cont),
      high_int(ef), high_cont(cont), coedge1(coedge), coedge2(coedge),
      edge_param(ef ? ef->param : 0.0), edge_param2(edge_param), coedge_order(order) {}

void face_face_int::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    std::fprintf(fp, "%sparam %.9g at ", leader ? leader : "", param);
    print_position(fp, int_point);
    std::fprintf(fp, " %s%s -> %s%s order %d\n", containment_name(low_cont),
                 low_uncertain ? "?" : "", containment_name(high_cont), high_uncertain ? "?" : "",
                 coedge_order);
}

void delete_face_face_ints(face_face_int* head) {
    while (head != nullptr) {
        face_face_int* next = head->next;
        delete head;
        head = next;
    }
}

void print_ff_int(const face_face_int* record, FILE* fp) {
    if (record != nullptr) record->debug("\t", fp);
}

void print_ff_int_list(const face_face_int* head, FILE* fp) {
    for (; head != nullptr; head = head->next) print_ff_int(head, fp);
}

// Reverses the list in place for a curve traversed the other way, and returns the former last
// record as the new head. Negating the parameters while reversing the links keeps ascending order:
// 1, 2, 5 becomes -5, -2, -1. The old head pointer then refers to the tail.
face_face_int* reverse_ff_int_list(face_face_int* head) {
    face_face_int* reversed = nullptr;
    while (head != nullptr) {
        face_face_int* next = head->next;
        head->param = -head->param;
        // What lay before the point now lies after it, so record, containment and uncertainty must
        // change sides together.
        std::swap(head->low_int, head->high_int);
        std::swap(head->low_cont, head->high_cont);
        std::swap(head->low_uncertain, head->high_uncertain);
        // Orders 0 and 2 trade places and any other value stays. The else matters: two independent
        // tests would turn 0 into 2 and straight back into 0.
        if (head->coedge_order == 0) head->coedge_order = 2;
        else if (head->coedge_order == 2) head->coedge_order = 0;
        head->next = reversed;
        reversed = head;
        head = next;
    }
    return reversed;
}
