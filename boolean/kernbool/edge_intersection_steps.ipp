// Template bodies of edge_intersection_steps.hxx.
#pragma once

#include "setrix/boolean_errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

#include <type_traits>

namespace edge_intersection_steps {

template <class OnOther>
end_test test_end_vertex(const char* which, VERTEX* vertex, const position& point, ENTITY* entity,
                         const box& region, OnOther&& on_other) {
    bool found = false;
    end_test result = stored_end_answer(vertex, point, entity, found);
    if (found) trace_end_answer(which, vertex, result.on, /*known=*/true);
    if (found || !region.contains(point)) return result;
    result.on = on_other(point, result.uv);
    result.mark = mark_vertex_tested(vertex, entity);
    trace_end_answer(which, vertex, result.on, /*known=*/false);
    return result;
}

template <class Visit>
void for_each_face_coedge(FACE* face, Visit&& visit) {
    constexpr long loop_step_bound = 1000000;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        long steps = 0;
        for (COEDGE* c = first; c != nullptr;) {
            if (++steps > loop_step_bound) sys_error(boolean_error_code(INCONSISTENT_LOOPS));
            COEDGE* next = c->next();
            if constexpr (std::is_same_v<decltype(visit(c)), bool>) {
                if (!visit(c)) break;
            } else {
                visit(c);
            }
            if (next == first) break;
            c = next;
        }
    }
}

template <class Intersect, class CrossSine>
void intersect_face_edges(FACE* face, const transf& face_tf, const traced_other& other, Intersect&& intersect,
                          CrossSine&& cross_sine) {
    if (face == nullptr) sys_error(boolean_error_code(INCONS_FACE), "null face");
    trace_face_edges(face, other);
    BODY* body = face_body(face);
    for_each_face_coedge(face, [&](COEDGE* coedge) {
        for (edge_face_int* r = intersect(coedge->edge()); r != nullptr; r = r->next) {
            r->body = body;
            double t = coedge->sense() == REVERSED ? -r->param : r->param;
            r->cross_sine = cross_sine(coedge_param_norm(coedge, t, &face_tf), r);
        }
    });
}

}  // namespace edge_intersection_steps
