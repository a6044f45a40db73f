// Face-face intersection of stage one: curves of a face pair, their boundary point lists on
// both faces, coincident pairs and their free edges, and the hand-over to the graph edge walk.
#include "setrix/edge_intersections.hxx"
#include "shell_classification.hxx"
#include "wire_edge_intersections.hxx"
#include "setrix/face_face_intersection.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "graph_edge_walk.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/body_intersection.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/ssi_boundary.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

#include "face_coedges.hxx"

#include <memory>

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

// A missing transform arrives as a null reference; callees that take a pointer get nullptr for it
// instead.
const transf* as_ptr(const transf& t) { return is_null_ref(t) ? nullptr : &t; }

// The face's surface moved into the working space, reversed with the face; null without one.
surface* moved_surface(FACE* f, const transf& t) {
    if (f->geometry() == nullptr || !f->geometry()->has_equation()) return nullptr;
    // The result is a new surface that the caller owns; int_face_face holds it in a unique_ptr.
    return f->geometry()->trans_surface(as_ptr(t), f->sense() == REVERSED ? 1 : 0);
}

void print_curves(const char* title, const surf_surf_int* list) {
    vorn_printf("%s", title);
    if (list == nullptr) vorn_printf("\tnone\n");
    for (const surf_surf_int* r = list; r != nullptr; r = r->next) r->debug("\t", debug_file_ptr);
}

// Takes over the curves of a known face-face intersection; the attribute is lost.
surf_surf_int* take_known_curves(ATTRIB_FACEINT* a) {
    // The list is detached before lose because the attribute's destructor deletes whatever records
    // int_list still holds. The caller owns the returned records.
    surf_surf_int* list = a->int_list;
    a->int_list = nullptr;
    a->lose();
    return list;
}

// Builds one empty header per curve in curve order, so that curves and headers can be walked in
// step; the n-th header holds the points of the n-th curve.
ff_header* make_headers(const surf_surf_int* curves) {
    ff_header* head = nullptr;
    ff_header** tail = &head;
    for (const surf_surf_int* r = curves; r != nullptr; r = r->next) {
        *tail = new ff_header();
        tail = &(*tail)->next;
    }
    return head;
}

double param_tolerance(const surf_surf_int* r, double t) {
    // A record without a curve has no parameter speed to convert by, so the plain distance
    // tolerance is used.
    return r->cur == nullptr ? resabs : curve_param_tolerance_at(*r->cur, t);
}

// The data is created on first use and kept on the terminator, so curves that end at the same
// terminator share one pair of edge-face records.
bool1_ss_term_data* term_data_of(surf_surf_term* term) {
    if (term->term_data == nullptr) term->term_data = new bool1_ss_term_data(term->int_point);
    return static_cast<bool1_ss_term_data*>(term->term_data);
}

// Points at the curve's terminators that lie in the region and that no crossing stands for.
void add_terminator_points(surf_surf_int* r, ff_header* h, int index, const box& region) {
    // Remembers the point standing for the start, found or new, because a closed curve copies its
    // links to the end point below.
    face_face_int* start_point = nullptr;
    if (r->start_term != nullptr && (region >> r->start_term->int_point)) {
        face_face_int* p = h->ff_list;
        // The list is taken to be in rising parameter order, so the first point is the one to
        // test. With start_param 0 and tolerance 0.001, a first point at 0.0005 already stands for
        // the start; one at 0.5 does not, and a new point goes in front.
        if (p != nullptr && r->start_param + param_tolerance(r, r->start_param) > p->param) {
            start_point = p;
        } else {
            bool1_ss_term_data* d = term_data_of(r->start_term);
            start_point = new face_face_int(r->start_param, d->ef_ints[index], nullptr, cont_unknown, 1);
            start_point->next = h->ff_list;
            h->ff_list = start_point;
        }
    }
    if (r->end_term != nullptr && (region >> r->end_term->int_point)) {
        face_face_int* q = h->ff_list;
        while (q != nullptr && q->next != nullptr) q = q->next;
        // The mirror of the start test, on the last point: with end_param 10 and tolerance 0.001,
        // a last point at 9.9995 exceeds 9.999 and stands for the end. The last point may be the
        // start point just inserted above.
        if (q == nullptr || !(r->end_param - param_tolerance(r, r->end_param) < q->param)) {
            bool1_ss_term_data* d = term_data_of(r->end_term);
            auto* e = new face_face_int(r->end_param, d->ef_ints[index], nullptr, cont_unknown, 1);
            // Both ends of a closed curve meet at one terminator, so the end point takes over the
            // coedges, edge parameters and neighbouring records of the start point; otherwise the
            // two ends would describe the same place differently.
            if (r->end_term == r->start_term && start_point != nullptr) {
                e->low_int = start_point->low_int;
                e->high_int = start_point->high_int;
                e->coedge1 = start_point->coedge1;
                e->coedge2 = start_point->coedge2;
                e->edge_param = start_point->edge_param;
                e->edge_param2 = start_point->edge_param2;
            }
            if (q == nullptr) h->ff_list = e;
            else q->next = e;
        }
    }
}

void print_lists(int index, const surf_surf_int* curves, const ff_header* headers) {
    bool many = curves != nullptr && curves->next != nullptr;
    vorn_printf("\n%s face intersection list%s:\n", index == 0 ? "First" : "Second", many ? "s" : "");
    int n = 1;
    for (const ff_header* h = headers; h != nullptr; h = h->next, ++n) {
        if (many) vorn_printf("Curve %d:\n", n);
        print_ff_int_list(h->ff_list, debug_file_ptr);
    }
}

void trace_expand(EDGE* e, const ATTRIB_EFINT* a) {
    vorn_printf("make_ff_int_lists: edge ");
    debug_pointer(e);
    vorn_printf(a == nullptr ? " no EFINT attribute\n" : a->int_list() == nullptr ? " no efint list\n" : ": expand\n");
}

// Teaches the edges of `face` the points of the other side's curve lists; nonzero when any
// edge learnt a point.
int expand_edges(FACE* face, const transf& t, ENTITY* other, ff_header* other_headers, bool recompute,
                 surf_surf_int* curves, ff_header* own_headers, int index) {
    // Goes through the edges that already have records against the other face and offers them the
    // points of the other side's lists, one curve at a time.
    int any = 0;
    for (COEDGE* c : face_coedges(face)) {
        ATTRIB_EFINT* a = find_efint(c->edge(), other);
        if (trace(30)) trace_expand(c->edge(), a);
        if (a == nullptr || a->int_list() == nullptr) continue;
        int learnt = 0;
        for (ff_header* h = other_headers; h != nullptr; h = h->next) {
            // expand_ef_int_list may change the list head through its reference, so the head is
            // stored back after each curve; the next round reads it from the attribute again.
            edge_face_int* list = a->int_list();
            learnt |= expand_ef_int_list(list, h->ff_list, as_ptr(t));
            a->set_int_list(list);
        }
        // Needed when this side's points were collected before its edges learnt new ones: the
        // coedge is run through edge_ff_int again so that own_headers gains them. The infinite box
        // means that no region limit applies this time.
        if (recompute && learnt)
            a->set_int_list(edge_ff_int(a->int_list(), c, as_ptr(t), curves, own_headers, index, box::infinite()));
        any |= learnt;
    }
    return any;
}

void merge_lists(ff_header* headers, surf_surf_int* curves, const transf& t) {
    // Headers and curves advance together, as make_headers pairs them; the walk stops at the end
    // of the shorter chain.
    for (; headers != nullptr && curves != nullptr; headers = headers->next, curves = curves->next)
        headers->ff_list = merge_ff_list(headers->ff_list, curves, as_ptr(t));
}

void record_coincidence(FACE* f1, FACE* f2, const surf_surf_int* r) {
    // The new record is put at the front of the global ffc_list. Kind 1 is recorded as symmetric,
    // every other kind as antisymmetric.
    auto* record = new face_face_coincidence{ffc_list, f1, f2, r->kind == 1 ? face_symmetric : face_antisymmetric};
    ffc_list = record;
}

void intersect_free_coedges(surf_surf_int* r, FACE* f1, const transf& t1, const surface& s1, FACE* f2,
                            const transf& t2, const surface& s2, const box& region) {
    record_coincidence(f1, f2, r);
    if (trace(30)) vorn_printf("\tcoincident faces: look for free edges\n");
    // 0 for kind 1 and 1 otherwise; int_free_coedge combines it with the body index to choose the
    // curve's direction.
    int sense_flag = r->kind != 1 ? 1 : 0;
    for (int index = 0; index < 2; ++index) {
        FACE* own = index == 0 ? f1 : f2;
        for (COEDGE* c : face_coedges(own)) {
            // A coedge is free when it has no partner and its edge has geometry. The
            // all_free_edges option overrides both conditions, so edges without geometry can get
            // through; int_free_coedge turns those back itself.
            bool free = c->partner() == nullptr && c->edge()->geometry() != nullptr;
            if (free || all_free_edges.on())
                int_free_coedge(c, s1, f1, t1, s2, f2, t2, index, sense_flag, region);
        }
    }
}

// Steps 5 and 6 of the pair: point lists on both faces and the graph edges of every curve.
void build_curve_edges(FACE* f1, const transf& t1, FACE* f2, const transf& t2, surf_surf_int*& list,
                       const box& region) {
    // Both header chains must match list one to one, because the loop below takes one header from
    // each for every curve it removes.
    ff_header* h1 = make_headers(list);
    ff_header* h2 = make_headers(list);
    // Lives across the whole loop so that the build_edges calls for the different curves share
    // their split points.
    shared_split_points splits;
    error_block(
        [&] {
            make_ff_int_lists(f1, t1, f2, t2, list, h1, h2, region);
            bool many = list != nullptr && list->next != nullptr;
            for (int n = 1; list != nullptr; ++n) {
                if (trace(30) && many) vorn_printf("\nConstruct edges for curve %d:\n", n);
                surf_surf_int* r = list;
                // The point lists are taken out of the headers before these are deleted, since
                // build_edges still needs them. The heads h1 and h2 then move on, so the cleanup
                // sees just the headers not yet used.
                face_face_int* tool_points = h1->ff_list;
                face_face_int* blank_points = h2->ff_list;
                h1->ff_list = h2->ff_list = nullptr;
                ff_header* n1 = h1->next;
                ff_header* n2 = h2->next;
                delete h1;
                delete h2;
                h1 = n1;
                h2 = n2;
                // The curve is unlinked before build_edges runs: an error there leaves the cleanup
                // the remaining curves alone, while hold owns this one and frees it at the end of
                // the round.
                list = r->next;
                r->next = nullptr;
                std::unique_ptr<surf_surf_int> hold(r);
                build_edges(f1, t1, f2, t2, region, r, tool_points, blank_points, &splits);
            }
        },
        [&] {
            zq_delete_ss_list(list);
            zq_delete_ff_header(h1);
            zq_delete_ff_header(h2);
        });
}

}  // namespace

bool1_ss_term_data::bool1_ss_term_data(const position& p) {
    // Creates one record for each side, index 0 for the tool and 1 for the blank. They have no
    // edge or coedge, and their curve-surface part carries the terminator's position with unknown
    // relations on both sides.
    for (edge_face_int*& r : ef_ints) r = new edge_face_int(nullptr, nullptr, new curve_surf_int(nullptr, p, 0, curve_unknown, curve_unknown));
}

bool1_ss_term_data::~bool1_ss_term_data() {
    // A graph vertex may have an attribute that still points at these records. It is looked up
    // through the first record that has a vertex, and the pointers are cleared before the deletes
    // so that the attribute is not left with dangling ones.
    VERTEX* v = ef_ints[0] != nullptr && ef_ints[0]->graph_vertex != nullptr ? ef_ints[0]->graph_vertex
                : ef_ints[1] != nullptr ? ef_ints[1]->graph_vertex
                                        : nullptr;
    if (v != nullptr && !v->is_lost()) {
        auto* a = static_cast<ATTRIB_INTVERT*>(find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_INTVERT_TYPE, -1, -1));
        if (a != nullptr) {
            // The sides are fixed: record 0 is held as other_ef_int and record 1 as this_ef_int.
            // The comparison leaves alone an attribute that has since been given different
            // records.
            if (a->other_ef_int() == ef_ints[0]) a->kill_other_ef_int();
            if (a->this_ef_int() == ef_ints[1]) a->kill_this_ef_int();
        }
    }
    delete ef_ints[0];
    delete ef_ints[1];
}

// A face can carry one such attribute for each face it was intersected with, so the walk goes on
// until blank_face matches. The lookup is directional: find_faceint(f1, f2) does not find what is
// stored on f2 for f1.
ATTRIB_FACEINT* find_faceint(FACE* face, FACE* other) {
    for (ATTRIB* a = find_attrib(face, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE, -1, -1); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE, -1, -1)) {
        auto* fa = static_cast<ATTRIB_FACEINT*>(a);
        if (fa->blank_face == other) return fa;
    }
    return nullptr;
}

void int_face_face(FACE* f1, const transf& t1, FACE* f2, const transf& t2, const box& region) {
    if (trace(20)) {
        vorn_printf("\n******** Intersect face ");
        debug_pointer(f1);
        vorn_printf(" of tool with face ");
        debug_pointer(f2);
        vorn_printf(" of blank\n");
    }
    // The working-space copies serve the intersection steps and are released before the graph
    // edges are built.
    std::unique_ptr<surface> s1(moved_surface(f1, t1));
    std::unique_ptr<surface> s2(moved_surface(f2, t2));
    if (s1 == nullptr || s2 == nullptr) {
        sys_warning(boolean_error_code(FACE_NO_GEOMETRY));
        return;
    }
    surf_surf_int* list = nullptr;
    bool done = false;
    error_block(
        [&] {
            // Stored curves are preferred to a new intersection, first those on f1 for f2, then
            // those on f2 for f1. Taking them uses up the attribute, so a later call for the same
            // pair will not find it.
            if (ATTRIB_FACEINT* known = find_faceint(f1, f2)) {
                list = take_known_curves(known);
                // Existing split parameters are cleared first so that they can be rebuilt for the
                // current region.
                for (surf_surf_int* r = list; r != nullptr; r = r->next) r->set_split_params(0, nullptr);
                construct_split_points(list, region);
                if (trace(30)) print_curves("****** surface intersection already known:\n", list);
            } else if (ATTRIB_FACEINT* mirrored = as_ptr(t1) == nullptr && as_ptr(t2) == nullptr ? find_faceint(f2, f1) : nullptr) {
                list = take_known_curves(mirrored);
                // These curves were made with the faces in the other order, and slot 0 belongs to
                // the first face. Relations and surface data are swapped to match: a left_rel of
                // {A, B} for (f2, f1) becomes {B, A} for (f1, f2).
                for (surf_surf_int* r = list; r != nullptr; r = r->next) {
                    std::swap(r->left_rel[0], r->left_rel[1]);
                    std::swap(r->right_rel[0], r->right_rel[1]);
                    std::swap(r->surf_data[0], r->surf_data[1]);
                }
                if (trace(30)) print_curves("****** surface intersection already done:\n", list);
            } else {
                // The surface copies are already in the working space.
                list = int_surf_surf(*s1, f1, nullptr, *s2, f2, nullptr, region);
            }
            if (list == nullptr) {
                done = true;
                return;
            }
            // Intersects the edges of either face with the other's surface. This must come before
            // the curve points are collected, because collect_ff_ints and int_free_coedge look up
            // the edge-face records through find_efint.
            int_edges_surf(f1, t1, *s2, f2, t2, region);
            int_edges_surf(f2, t2, *s1, f1, t1, region);
            // A single record with no curve and a coincident relation means that the surfaces
            // overlap. There is no curve to build along, so graph edges come from the free coedges
            // and the pair is finished here.
            if (list->next == nullptr && list->cur == nullptr && list->left_rel[0] == ssi_rel_coincident) {
                intersect_free_coedges(list, f1, t1, *s1, f2, t2, *s2, region);
                zq_delete_ss_list(list);
                done = true;
            }
        },
        [&] { zq_delete_ss_list(list); });
    s1.reset();
    s2.reset();
    // Set when there were no curves or the faces coincide; otherwise list is still owned here and
    // passes to build_curve_edges, which consumes it.
    if (done) return;
    build_curve_edges(f1, t1, f2, t2, list, region);
}

void collect_ff_ints(FACE* face, const transf& t, ENTITY* other, surf_surf_int* curves, ff_header* headers, int index,
                     const box& region) {
    for (COEDGE* c : face_coedges(face)) {
        ATTRIB_EFINT* a = find_efint(c->edge(), other);
        edge_face_int* list = a != nullptr ? a->int_list() : nullptr;
        add_tangents(c->edge(), a, t, static_cast<unsigned>(index), curves, region);
        // Adds the coedge's points to the headers and returns the edge's list, whose head may have
        // changed; hence it goes back into the attribute.
        edge_face_int* result = edge_ff_int(list, c, as_ptr(t), curves, headers, index, region);
        if (a != nullptr) a->set_int_list(result);
    }
    // Terminators come after the whole coedge walk, because add_terminator_points has to see the
    // crossings to know whether one already stands for a curve end.
    ff_header* h = headers;
    for (surf_surf_int* r = curves; r != nullptr && h != nullptr; r = r->next, h = h->next)
        add_terminator_points(r, h, index, region);
    if (trace(30)) print_lists(index, curves, headers);
}

void make_ff_int_list(FACE* face, const transf& t, ENTITY* other, surf_surf_int* curves, ff_header* headers,
                      unsigned index, const box& region) {
    // The one-sided variant: collects and merges at once, without exchanging points between the
    // faces. int_free_coedge teaches the edges beforehand and then uses it for the other face.
    collect_ff_ints(face, t, other, curves, headers, static_cast<int>(index), region);
    merge_lists(headers, curves, t);
}

void make_ff_int_lists(ENTITY* tool_face, const transf& t1, ENTITY* blank_face, const transf& t2, surf_surf_int* curves,
                       ff_header* h1, ff_header* h2, const box& region) {
    auto* f1 = static_cast<FACE*>(tool_face);
    auto* f2 = static_cast<FACE*>(blank_face);
    // The tool's points are collected first and taught to the blank's edges, so the blank's
    // collection already includes them. The tool's edges then learn the blank's points, with
    // recompute set because h1 was filled before. Merging waits until both sides have exchanged
    // their unmerged points.
    collect_ff_ints(f1, t1, f2, curves, h1, 0, region);
    expand_edges(f2, t2, f1, h1, false, curves, h2, 1);
    collect_ff_ints(f2, t2, f1, curves, h2, 1, region);
    expand_edges(f1, t1, f2, h2, true, curves, h1, 0);
    merge_lists(h1, curves, t1);
    merge_lists(h2, curves, t2);
}

namespace {

// The stretch of the free coedge's edge that lies in the other face's surface: the first and
// last records, when the edge does not cross the surface in between.
bool coincident_stretch(const ATTRIB_EFINT* a, edge_face_int*& first, edge_face_int*& last) {
    // A stretch needs two ends, so fewer than two records give false.
    first = a != nullptr ? a->int_list() : nullptr;
    if (first == nullptr || first->next == nullptr) return false;
    for (edge_face_int* r = first; r != nullptr; r = r->next) {
        last = r;
        // The end records are exempt, as the edge may leave the surface there. With three records,
        // a middle one that is coincident below but off the surface above gives false; with two
        // records there is nothing to check and the result is true.
        if (r == first || r->next == nullptr) continue;
        for (curve_surf_rel rel : {r->cs_int->low_rel, r->cs_int->high_rel})
            if (rel != curve_unknown && rel != curve_coincident && rel != curve_dummy_coin) return false;
    }
    return true;
}

// The temporary face standing for the cross surface along a free coedge: it only keys the
// edge-face records of the other face's edges, so its coedge does not join the edge's ring.
struct cross_face {
    COEDGE* coedge;
    LOOP* loop;
    FACE* face;
    explicit cross_face(COEDGE* c) {
        coedge = new COEDGE();
        coedge->set_edge(c->edge());
        // The sense is the opposite of the free coedge's, as a partner across the edge would have.
        coedge->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        loop = new LOOP(coedge);
        face = new FACE(loop);
    }
    ~cross_face() {
        // The edge belongs to the model, so the coedge lets go of it before the temporary topology
        // is lost.
        coedge->set_edge(nullptr);
        face->lose();
    }
    // A copy would lose the same face a second time in its destructor.
    cross_face(const cross_face&) = delete;
    cross_face& operator=(const cross_face&) = delete;
};

void disable_cross_records(FACE* other, FACE* temp) {
    for (COEDGE* x : face_coedges(other)) {
        if (ATTRIB_EFINT* a = find_efint(x->edge(), temp)) a->disable();
        // Start vertices are visited just where a chain begins; elsewhere the start is the end of
        // the previous coedge and is handled there.
        if (x->previous() == nullptr && x->start() != nullptr)
            if (ATTRIB_EFINT* a = find_vfint(x->start(), temp)) a->disable();
        if (x->end() != nullptr)
            if (ATTRIB_EFINT* a = find_vfint(x->end(), temp)) a->disable();
    }
}

}  // namespace

void int_free_coedge(COEDGE* c, const surface& s1, FACE* f1, const transf& t1, const surface& s2, FACE* f2,
                     const transf& t2, int index, int sense_flag, const box& region) {
    // index says which face the coedge belongs to: 0 means f1 is its own face and f2 the other, 1
    // the reverse.
    FACE* own_face = index == 0 ? f1 : f2;
    FACE* other_face = index == 0 ? f2 : f1;
    const transf& own_tf = index == 0 ? t1 : t2;
    const transf& other_tf = index == 0 ? t2 : t1;
    const surface& own_surface = index == 0 ? s1 : s2;
    (void)own_face;
    if (trace(30)) {
        vorn_printf("Free coedge ");
        debug_pointer(c);
        vorn_printf(" on edge ");
        debug_pointer(c->edge());
        vorn_printf(" in %s body\n", index == 0 ? "tool" : "blank");
    }
    // Mesh surfaces are not intersected along free coedges.
    if (s1.type() == meshsurf_type || s2.type() == meshsurf_type) return;
    EDGE* e = c->edge();
    ATTRIB_EFINT* a = find_efint(e, other_face);
    edge_face_int* first = nullptr;
    edge_face_int* last = nullptr;
    if (a == nullptr || a->int_list() == nullptr) {
        if (trace(30)) vorn_printf("\tno intersections with face\n");
        return;
    }
    box edge_box = get_edge_box(e, as_ptr(own_tf));
    if (!(edge_box && region)) return;
    // The later steps are confined to the part of the region that the edge's box reaches.
    box work = edge_box;
    work &= region;
    if (!coincident_stretch(a, first, last)) return;
    if (e->geometry() == nullptr || !e->geometry()->has_equation()) return;

    const bool reflect = as_ptr(own_tf) != nullptr && own_tf.reflect();
    // True when coedge and edge senses differ, so two reversals cancel: a reversed coedge on a
    // forward edge gives true, on a reversed edge false.
    bool along_reversed = (c->sense() == REVERSED) != (e->sense() == REVERSED);
    curve* k = e->geometry()->equation().make_transformed_copy(as_ptr(own_tf), along_reversed);
    std::unique_ptr<curve> k_hold(k);
    std::unique_ptr<surface> cross(cross_surface(*k, own_surface, nullptr));
    if (cross == nullptr) return;
    if (reflect) cross->negate();

    // Declared outside the error block so that temp.face still exists when the cleanup disables
    // the records keyed to it.
    cross_face temp(c);
    surf_surf_int* record = nullptr;
    ff_header* own_header = new ff_header();
    ff_header* other_header = new ff_header();
    error_block(
        [&] {
            int_edges_surf(other_face, other_tf, *cross, temp.face, own_tf, work);
            cross.reset();
            interval range = e->param_range();
            // Reversing a curve negates its parameters and swaps the ends: an edge range of 2 to 5
            // becomes -5 to -2.
            if (c->sense() == REVERSED) range = interval(-range.end_pt(), -range.start_pt());
            k->limit(range);
            // True for index 0 with sense_flag 0 and for index 1 with sense_flag 1, false for the
            // mixed cases; a reflecting transform inverts the result.
            bool flag = (index == 0) != (sense_flag != 0);
            if (reflect) flag = !flag;
            if (flag) {
                k->negate();
                range = interval(-range.end_pt(), -range.start_pt());
            }
            if (trace(30)) {
                vorn_printf("\tbody index %d\n\tfaces %s sense\n\t%sreflection\n", index, sense_flag ? "opposite" : "same",
                            reflect ? "" : "no ");
                if (flag) vorn_printf("\t\treversing curve\n");
            }
            // The record takes over the curve, so k_hold gives it up here and the cleanup frees it
            // with the record.
            record = new surf_surf_int(k_hold.release());
            record->start_param = range.start_pt();
            record->end_param = range.end_pt();
            construct_split_points(record, work);
            int order = flag ? 2 : 0;
            auto* p1 = new face_face_int(first->param, first, c, cont_on, order);
            auto* p2 = new face_face_int(last->param, last, c, cont_on, order);
            bool c_reversed = c->sense() == REVERSED;
            // The edge records count along the edge, while the curve was negated once for a
            // reversed coedge and once for flag. If just one applies, parameters 2 and 5 become -2
            // and -5 and the points are swapped to keep rising order, -5 then -2; if both apply, 2
            // and 5 stand.
            if (flag != c_reversed) {
                p1->param = -p1->param;
                p2->param = -p2->param;
                std::swap(p1, p2);
            }
            p1->next = p2;
            // Beyond its two ends the stretch does not continue.
            p1->low_cont = cont_out;
            p2->high_cont = cont_out;
            own_header->ff_list = p1;
            if (trace(30)) {
                vorn_printf("\n%s face intersection list:\n", index == 0 ? "First" : "Second");
                print_ff_int_list(p1, debug_file_ptr);
            }
            // The other face's edges learn the ends of the stretch before make_ff_int_list
            // collects their points, so that those ends appear on that side too.
            for (COEDGE* x : face_coedges(other_face)) {
                ATTRIB_EFINT* b = find_efint(x->edge(), temp.face);
                if (b == nullptr || b->int_list() == nullptr) continue;
                edge_face_int* list = b->int_list();
                expand_ef_int_list(list, own_header->ff_list, as_ptr(own_tf));
                b->set_int_list(list);
            }
            make_ff_int_list(other_face, other_tf, temp.face, record, other_header, static_cast<unsigned>(1 - index), work);
            face_face_int* own_points = own_header->ff_list;
            face_face_int* other_points = other_header->ff_list;
            // The point lists are detached because the headers are deleted in the cleanup, while
            // the points go to build_edges, tool side first whatever the index.
            own_header->ff_list = other_header->ff_list = nullptr;
            build_edges(f1, t1, f2, t2, work, record, index == 0 ? own_points : other_points,
                        index == 0 ? other_points : own_points);
        },
        [&] {
            // This block also runs on success, so the record and both headers are freed here on
            // either path. Disabling the records keeps later lookups from relying on a face that
            // is about to be lost.
            delete record;
            delete own_header;
            delete other_header;
            disable_cross_records(other_face, temp.face);
        },
        /*always_cleanup=*/true);
}
