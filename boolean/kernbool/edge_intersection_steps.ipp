// Template bodies of edge_intersection_steps.hxx.
#pragma once

#include "setrix/boolean_errors.hxx"
#include "solcore/topology.hxx"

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

}  // namespace edge_intersection_steps
