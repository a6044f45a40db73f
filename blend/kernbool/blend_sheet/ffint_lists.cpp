// The crossing lists of spring curves: making and freeing records, cutting a list down to the
// blended edge's stretch of boundary, and turning periodic lists to begin after an exit.
#include "crossor/intersections.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffint_processing.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

// Makes `head` the first record of the circular order of the list.
void rotate_to(face_face_int*& list, face_face_int* head) {
    if (head == nullptr || head == list) return;
    face_face_int* before = list;
    while (before != nullptr && before->next != head) before = before->next;
    if (before == nullptr) return;
    face_face_int* last = head;
    while (last->next != nullptr) last = last->next;
    last->next = list;
    before->next = nullptr;
    list = head;
}

// The record of the list whose coedge (entering or leaving) is x, with the extreme parameter
// along x: the first along a forward coedge when `first_along`, else the last.
face_face_int* extreme_record(face_face_int* list, COEDGE* x, bool entering, bool first_along) {
    face_face_int* best = nullptr;
    bool forward = x->sense() == FORWARD;
    // Along a forward coedge the edge parameter grows; along a reversed one it falls.
    bool smallest = first_along == forward;
    for (face_face_int* r = list; r != nullptr; r = r->next) {
        if ((entering ? r->coedge1 : r->coedge2) != x) continue;
        double p = entering ? r->edge_param : r->edge_param2;
        double b = best == nullptr ? 0.0 : (entering ? best->edge_param : best->edge_param2);
        if (best == nullptr || (smallest ? p < b : p > b)) best = r;
    }
    return best;
}

// Walks the loop from the blend coedge (forward for the start record, backward for the end
// record) until a coedge gives a record, the walk comes back, or a coedge's partner lies in the
// same loop.
face_face_int* boundary_record(face_face_int* list, COEDGE* bl_coedge, bool start) {
    face_face_int* found = nullptr;
    walk_loop(
        bl_coedge, walk_error(),
        [&](COEDGE* x) {
            found = extreme_record(list, x, /*entering=*/start, /*first_along=*/start);
            if (found != nullptr) return false;
            COEDGE* p = x->partner();
            return !(p != nullptr && p->owner() == x->owner());
        },
        /*backward=*/!start);
    return found;
}

} // namespace

int ffi_list_length(const face_face_int* list) {
    int n = 0;
    for (const face_face_int* r = list; r != nullptr; r = r->next) ++n;
    return n;
}

void del_ffi(face_face_int* list) {
    while (list != nullptr) {
        face_face_int* next = list->next;
        if (list->high_int != nullptr && list->high_int != list->low_int) delete list->high_int;
        delete list->low_int;
        delete list;
        list = next;
    }
}

face_face_int* make_spring_ffi(double t, const position& p) {
    auto* ef =
        new edge_face_int(nullptr, nullptr, new curve_surf_int(nullptr, p, t, curve_surf_rel(0), curve_surf_rel(0)));
    ef->int_point = p;
    ef->param = t;
    auto* r = new face_face_int(t, ef, nullptr, cont_on, 1);
    r->int_point = p;
    return r;
}

face_face_int* standardise_ffi_list(face_face_int*& list, const curve* spring, COEDGE* bl_coedge) {
    if (list == nullptr) return nullptr;
    bool periodic = spring != nullptr && spring->periodic();
    if (periodic) {
        interval range = spring->param_range();
        double respar = curve_respar(spring, range.end_pt());
        for (face_face_int* r = list; r != nullptr; r = r->next)
            if (r->param > range.end_pt() - respar) r->param -= range.length();
    }
    if (bl_coedge == nullptr) return list;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\nstandardise ffi list for blend coedge ");
        debug_pointer(bl_coedge, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\tcur is%s periodic\n", periodic ? "" : " not");
    }
    face_face_int* start = boundary_record(list, bl_coedge, true);
    face_face_int* end = boundary_record(list, bl_coedge, false);
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\n\t%sstart_ffi found", start != nullptr ? "" : "no ");
        if (start != nullptr) vorn_fprintf(debug_file_ptr, " (start param %.10g) ", start->param);
        vorn_fprintf(debug_file_ptr, "\n\t%send_ffi found", end != nullptr ? "" : "no ");
        if (end != nullptr) vorn_fprintf(debug_file_ptr, " (end param %.10g) ", end->param);
    }
    if (start == nullptr || end == nullptr || start == end) return list;
    if (start->coedge_order == 1 && end->coedge_order == 1 && (start->int_point - end->int_point).len() < resabs)
        return list;
    if (!periodic && start->param > end->param) return list;
    curve_interval inside(start->param, end->param, spring);
    face_face_int* kept_head = nullptr;
    face_face_int* kept_tail = nullptr;
    bool previous_was_kept_end = false;
    for (face_face_int* r = list; r != nullptr;) {
        face_face_int* next = r->next;
        bool drop = !(inside >> r->param) && r != start && r != end;
        if (next == start && r != end) drop = true;
        if (previous_was_kept_end && r != start) drop = true;
        if (drop) {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\tdeleting ffi  for param %.10g", r->param);
            r->next = nullptr;
            del_ffi(r);
        } else {
            r->next = nullptr;
            if (kept_tail != nullptr)
                kept_tail->next = r;
            else
                kept_head = r;
            kept_tail = r;
        }
        previous_was_kept_end = !drop && r == end;
        r = next;
    }
    list = kept_head;
    if (periodic) rotate_to(list, start);
    return list;
}

void rotate_periodic_ffi_list(face_face_int*& list, const curve* spring) {
    if (spring == nullptr || !spring->periodic() || list == nullptr || list->next == nullptr) return;
    auto entry = [](const face_face_int* r) { return r->low_cont == cont_out && r->high_cont != cont_out; };
    auto exit = [](const face_face_int* r) { return r->low_cont != cont_out && r->high_cont == cont_out; };
    if (entry(list)) return;
    if (ffi_list_length(list) == 2 && std::fabs(list->next->param - list->param) < curve_respar(spring, list->param))
        return;
    face_face_int* first_exit = nullptr;
    for (face_face_int* r = list; r != nullptr && first_exit == nullptr; r = r->next)
        if (exit(r)) first_exit = r;
    if (first_exit != nullptr && first_exit->next != nullptr) rotate_to(list, first_exit->next);
}
